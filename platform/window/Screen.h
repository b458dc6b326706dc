// The virtual screen: every visible top-level window composited in z-order (layered windows with their per-pixel
// and constant alpha) into one picture of the whole virtual desktop, which tests probe and can write to PNG.
// The primary display's part is also copied into the drawing layer's screen bitmap, so GetDC(NULL) reads it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/base/WinTypes.h"

struct HWND__;

namespace platform::screen {

// Composites the screen now. The layer does this itself when a thread's message loop goes idle after a change
// that shows on screen, and before every probe; code that reads the screen through GetDC(NULL) in between (a
// capture right after moving windows) calls this first.
void Compose();
// Composites only when something changed since the last composition.
void ComposeIfChanged();
// The virtual-desktop rectangle the picture covers (the union of all monitors).
RECT Bounds();
// The pixel at screen coordinates as a BGRA word (0xAARRGGBB), or 0 outside the virtual desktop.
uint32_t GetPixel(int x, int y);
// Writes the picture as an RGBA PNG; written beside the target and renamed over it, false on any failure.
bool WritePng(const std::filesystem::path& file);
// The pixels (0xAARRGGBB, row by row) of `area` in screen coordinates as the screen shows them without the
// windows in `leaveOut`; parts outside the virtual desktop show the desktop colour (black on a display).
// Headless the windows are composed for the area; on a real display the display is read, and listed windows
// cannot be left out there.
bool ReadArea(const RECT& area, const std::vector<HWND__*>& leaveOut, std::vector<uint32_t>& out);
// Colour of the desktop behind all windows (opaque black by default).
void SetDesktopColor(COLORREF color);

}  // namespace platform::screen
