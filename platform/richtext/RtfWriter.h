// RTF output in the form rich edit controls and word processors write and read: \ansicpg1252, a font table with
// character sets, a colour table, \fs in half points, \'hh for what the run's font code page holds and \uN with
// a one-byte fallback (\uc1) for the rest, \par for paragraph marks.
#pragma once

#include "platform/richtext/RichCharFormat.h"

#include <string>
#include <vector>

namespace richtext {

// The whole document: the runs, then the final paragraph mark every such document ends with (a reader drops it
// again). `defaultFormat` gives font 0, the document's default font.
std::string WriteRtf(const std::vector<RichTextRun>& runs, const RichCharFormat& defaultFormat);

} // namespace richtext
