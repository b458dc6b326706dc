// Case-insensitive equality of wide text, one character at a time as towlower folds it (no locale tables).
#pragma once

#include <cwctype>
#include <string_view>

inline bool EqualNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}
