/*
 * Folds single wide characters to upper case and compares names with that fold. ASCII letters are
 * folded by arithmetic; every other character goes through towupper_l with a UTF-8 locale made
 * once, without touching the process locale.
 */
#include "platform/system/CaseFold.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace platform {

namespace {

// A UTF-8 locale gives the Unicode case tables; the process locale is left alone.
locale_t UnicodeCaseLocale()
{
    // Built once on first use. The first locale name that exists wins; if none does, characters
    // above ASCII are left as they are.
    static const locale_t loc = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0)))
                return l;
        }
        return static_cast<locale_t>(0);
    }();
    return loc;
}

} // namespace

wchar_t FoldCase(wchar_t ch)
{
    if (ch < 0x80)
        return (ch >= L'a' && ch <= L'z') ? static_cast<wchar_t>(ch - L'a' + L'A') : ch;
    const locale_t loc = UnicodeCaseLocale();
    return loc ? static_cast<wchar_t>(towupper_l(static_cast<wint_t>(ch), loc)) : ch;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Equal code units skip folding. The comparison is per code unit, so each character folds
        // to exactly one.
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix)
{
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

} // namespace platform
