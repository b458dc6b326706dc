// Legacy code pages as RTF uses them: a font's character set names the code page of its \'hh bytes, the
// document's \ansicpg serves fonts that name none.
#pragma once

#include "platform/base/WinTypes.h"

#include <iconv.h>
#include <map>
#include <string>
#include <string_view>

namespace richtext {

constexpr UINT kCodePageAnsiLatin = 1252;
// The symbol character set has no code page: its bytes map into the private-use block U+F000..U+F0FF.
constexpr UINT kCodePageSymbol = 42;

// The code page of a font character set (fcharset / bCharSet); `documentCodePage` for DEFAULT_CHARSET and for
// character sets with no code page of their own.
UINT CodePageFromCharset(BYTE charSet, UINT documentCodePage);

// Converts between wide text and code-page bytes. Keeps its iconv descriptors open between calls, so one
// converter serves a whole read or write; confined to one thread like the engine that owns it.
class CCodePageConverter {
  public:
    CCodePageConverter() = default;
    CCodePageConverter(const CCodePageConverter&) = delete;
    CCodePageConverter& operator=(const CCodePageConverter&) = delete;
    ~CCodePageConverter();

    // Never fails: a byte sequence that does not belong to the code page becomes U+FFFD, one per byte; an
    // unknown code page is read as 1252.
    std::wstring Decode(std::string_view bytes, UINT codePage);
    // Appends the bytes of `ch` in the code page; false (nothing appended) when the page cannot hold it.
    bool Encode(wchar_t ch, UINT codePage, std::string& bytes);

  private:
    iconv_t Descriptor(UINT codePage, bool toWide);

    std::map<std::pair<UINT, bool>, iconv_t> m_descriptors;
};

} // namespace richtext
