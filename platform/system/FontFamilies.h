// The font families installed on this system, from fontconfig, described in the terms the system's font
// enumeration reports them in: a face name (at most 31 characters), whether the family has scalable outline
// fonts (reported as TrueType) or only bitmap ones, the character sets its coverage supports (charset numbers of
// the system, ANSI first; SYMBOL_CHARSET alone when none applies), and weight, slant and pitch of its most
// regular style.
//
// Every family name a font carries in English (or its first name) is a face of its own, as the legacy family
// names of the system are ("DejaVu Sans Condensed" beside "DejaVu Sans"). The list is read afresh on each call,
// so fonts installed while the program runs are included; it is sorted by face name.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

namespace platform {

struct FontFamily {
    std::wstring faceName;
    bool outline = false;
    std::vector<BYTE> charsets;
    LONG weight = 400;
    bool italic = false;
    bool fixedPitch = false;
};

std::vector<FontFamily> ListFontFamilies();

} // namespace platform
