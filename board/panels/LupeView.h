// The enlargement both magnifiers show: the source rectangle (in screen coordinates), the zoom and the view it
// fills, kept within 85% of the screen area.
#pragma once

#include "platform/window/WinUser.h"

struct LUPE_VIEW {
    RECT source{0, 0, 100, 100};
    RECT view{0, 0, 680, 510};  // (0, 0, view width, view height): the magnifier's client size
    float zoom = 1.0f;
    int maxWidth = 680;
    int maxHeight = 510;
};

// The view of `source` (the whole area when null; normalised and widened to at least 70 x 70) on an area of
// width x height, in single precision as the magnifiers always computed it: the zoom of the longer side when the
// other still fits, else the other side's, else 1, never below 1; a source too large for the view is cut around
// its centre.
LUPE_VIEW ComputeLupeView(int areaWidth, int areaHeight, const RECT* source);
