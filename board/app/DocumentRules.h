// Rules of the file and capture commands: whether a save writes in place, and where a partial capture's frame
// lies on the page.
#pragma once

#include "platform/window/WinUser.h"

// The page of pageWidth x pageHeight letterboxed into `area` (no inset), integer division throughout, in the
// area's own coordinates (from 0). Empty when the area or the page has no positive size.
RECT LetterboxPageInto(RECT area, int pageWidth, int pageHeight);
// The crop rectangle in the picture's pixels. Without a page area the interior is taken as it is; with one, the
// interior is mapped from that area onto a picture of targetWidth x targetHeight with single-precision factors
// truncated toward zero. An empty page area gives an empty rectangle: there is nothing to capture.
RECT CaptureCropRect(RECT interior, const RECT* pageArea, int targetWidth, int targetHeight);
// Whether a save writes the current document again in place (TRUE) or makes a new file. `command` is the save
// command as the dispatcher gives it (109 and negative values are read as the save command mode stands for),
// `mode` the canvas's mode (2 whiteboard), `ask` whether the Save As dialog is shown for a new file,
// `currentType` the canvas's document type (-1 none) and `targetType` the configured type.
BOOL IsDirectSave(int command, int mode, BOOL ask, int currentType, int targetType);
