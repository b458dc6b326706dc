// RTF input as rich edit controls and word processors write it: code pages from \ansicpg and the font
// character sets for \'hh bytes and raw 8-bit text, \uN with \ucN fallback skipping, font and colour tables,
// \plain, \par and the other special characters, \bin data, and every destination the engine has no use for
// ({\*\...}, style sheets, pictures, headers, document information, list texts) skipped whole.
#pragma once

#include "platform/richtext/RichCharFormat.h"

#include <string_view>
#include <vector>

namespace richtext {

// False when the bytes do not begin with an RTF header ("{\rtf", blanks before it allowed); `runs` is then left
// empty. Otherwise the text read, as runs of equal format; the document's final paragraph mark is not part of
// the text. A document cut short (groups left open) gives what was read up to its end.
bool ReadRtf(std::string_view rtf, std::vector<RichTextRun>& runs);

} // namespace richtext
