#include "board/services/FontList.h"

#include <cwchar>

namespace {

// The UTF-16 code unit at which a character begins: characters beyond the basic plane start with a high
// surrogate, which sorts below U+E000..U+FFFF.
unsigned FirstUtf16Unit(wchar_t c)
{
    const auto v = static_cast<unsigned>(c);
    return v < 0x10000 ? v : 0xD800 + ((v - 0x10000) >> 10);
}

unsigned SecondUtf16Unit(wchar_t c)
{
    const auto v = static_cast<unsigned>(c);
    return v < 0x10000 ? 0 : 0xDC00 + ((v - 0x10000) & 0x3FF);
}

} // namespace

bool FaceNameLess::operator()(const CString& a, const CString& b) const
{
    const std::wstring& x = a.Str();
    const std::wstring& y = b.Str();
    const size_t n = x.size() < y.size() ? x.size() : y.size();
    for (size_t i = 0; i < n; ++i) {
        if (x[i] == y[i])
            continue;
        const unsigned ux = FirstUtf16Unit(x[i]), uy = FirstUtf16Unit(y[i]);
        if (ux != uy)
            return ux < uy;
        // Same high surrogate: the low surrogates decide.
        return SecondUtf16Unit(x[i]) < SecondUtf16Unit(y[i]);
    }
    return x.size() < y.size();
}

int EnumFontFamExProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM lParam)
{
    auto* faces = reinterpret_cast<CFontFaceMap*>(lParam);
    if (!faces || !font || fontType != TRUETYPE_FONTTYPE)
        return TRUE;
    const CString name(font->lfFaceName, static_cast<int>(wcsnlen(font->lfFaceName, LF_FACESIZE)));
    if (name.IsEmpty() || name[0] == L'@')
        return TRUE;
    faces->emplace(name, *font);
    return TRUE;
}
