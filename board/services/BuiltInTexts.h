// The English texts carried inside the program, used when no language file can be loaded.
#pragma once

#include "board/services/TextId.h"

#include <span>

struct BuiltInText {
    TextId id;
    const wchar_t* text;
};

// In increasing id order, each id once.
std::span<const BuiltInText> BuiltInTexts();
