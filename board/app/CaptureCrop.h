// Where a partial capture's frame lies on the page: the frame's clear interior mapped into page pixels.
#pragma once

#include "platform/window/WinUser.h"

// The page of pageWidth x pageHeight letterboxed into `area` (no inset), integer division throughout, in the
// area's own coordinates (from 0). Empty when the area or the page has no positive size.
RECT LetterboxPageInto(RECT area, int pageWidth, int pageHeight);
// The crop rectangle in the picture's pixels. Without a page area the interior is taken as it is; with one, the
// interior is mapped from that area onto a picture of targetWidth x targetHeight with single-precision factors
// truncated toward zero. An empty page area gives an empty rectangle: there is nothing to capture.
RECT CaptureCropRect(RECT interior, const RECT* pageArea, int targetWidth, int targetHeight);
