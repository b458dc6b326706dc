// The system's default language as a language identifier: the locale the system starts users with
// (/etc/default/locale), else the LANG of this process.
#pragma once

#include <filesystem>
#include <string>

#include "platform/base/WinTypes.h"

#ifndef MAKELANGID
#define MAKELANGID(primary, sub) static_cast<WORD>((static_cast<WORD>(sub) << 10) | static_cast<WORD>(primary))
#define PRIMARYLANGID(id) static_cast<WORD>((id) & 0x3FF)
#define SUBLANGID(id) static_cast<WORD>(static_cast<WORD>(id) >> 10)
#endif

// 0x0409 (English, United States) when no locale names a language this table knows.
WORD GetSystemDefaultLangID();

namespace platform::langid {

// The identifier of a locale name ("ja_JP.UTF-8", "zh_TW", "de"); 0 for an unknown or empty name.
WORD FromLocaleName(const std::string& locale);
// Tests point the system locale file elsewhere (an empty path restores /etc/default/locale), or fix the answer
// (0 lets the files and LANG decide again).
void SetLocaleFile(const std::filesystem::path& file);
void SetSystemDefaultLangID(WORD id);

}  // namespace platform::langid
