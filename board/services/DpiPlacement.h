// Placement helpers: aspect-ratio fitting, scaling rectangles and child windows by the screen's dpi, and the
// screen's colour depth.
#pragma once

#include "platform/window/WinUser.h"

// Multiplies the four edges by `factor`, truncating towards zero. A factor of 0 means 96 / the screen's vertical
// logical dpi (0 dpi counts as 96; a non-positive result becomes 1).
void ScaleRect(RECT* rect, double factor);
// Moves the child so that its rectangle in the parent's client area is scaled by 96 / the screen's dpi. In a
// right-to-left user interface the parent's client area is mirrored, which the conversion takes into account.
void ScaleChildWindowToDpi(HWND child);
void ScaleChildWindowToDpi(HWND child, bool rightToLeft);
// The largest rectangle of the ratio rw : rh centred in a W x H area; empty for any non-positive input.
RECT CalcAspectFitRect(int areaWidth, int areaHeight, int ratioWidth, int ratioHeight);
// Bits per pixel of the desktop window's DC; 0 and FALSE when it is not available.
BOOL GetScreenColorDepth(UINT& bitsPerPixel);
