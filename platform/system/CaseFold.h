// Case-insensitive comparison of names the way the system compares file names and registered names: each
// character is mapped to its upper-case form (full Unicode, independent of the user's locale), then compared by
// code. Plain "C"-locale towupper only knows ASCII, which would let "Ä" and "ä" name two different things.
#pragma once

#include <string_view>

namespace platform {

wchar_t FoldCase(wchar_t ch);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix);

} // namespace platform
