// Page backgrounds: the kinds, the pattern painter and the names the document stores them under.
#pragma once

#include "platform/base/GdiplusTypes.h"

class CDIB;

// 0 colour; 1-15 patterns in white, black and dark green; 16 picture split per screen column; 17 and 18 one
// picture over the page; 19 plain white.
enum PageBackgroundType {
    BACKGROUND_COLOR = 0,
    BACKGROUND_PATTERN_FIRST = 1,
    BACKGROUND_PATTERN_LAST = 15,
    BACKGROUND_IMAGE_COLUMNS = 16,
    BACKGROUND_IMAGE = 17,
    BACKGROUND_IMAGE_OTHER = 18,
    BACKGROUND_WHITE = 19,
};

// Paints a colour or a pattern into `target`. `columns` is how many screen columns are drawn, `divisor` how
// many the width is divided into. Picture kinds draw nothing: the canvas draws pictures itself.
void DrawBackgroundPattern(CDIB& target, int kind, Gdiplus::ARGB color, int columns, int divisor);

// The "bg-type" name of a pattern kind (1-15), or nullptr.
const wchar_t* GetBackgroundPatternName(int kind);
// The pattern kind of a "bg-type" name, compared without regard to case; 0 when it names none.
int FindBackgroundPattern(const wchar_t* name);
