// The screen the drawing layer knows: a 32-bit picture of the virtual desktop that the window layer composites
// into, the device capabilities reported for it, and the hook through which windows hand out their DCs.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/Gdi.h"

namespace platform::gdi {

struct ScreenCaps {
    int width = 1920;
    int height = 1080;
    int dpiX = 96;
    int dpiY = 96;
    // Colour depth reported by BITSPIXEL; the screen bitmap stays 32-bit whatever this says.
    int bitsPerPixel = 32;
    int refreshRate = 60;
};

// Replaces the screen's capabilities. A new size re-creates the screen bitmap (cleared to black); DCs on the
// old one keep drawing into the old one until they are released.
void SetScreenCaps(const ScreenCaps& caps);
ScreenCaps GetScreenCaps();
// The screen picture: a 32-bit top-down DIB section (BGRA, premultiplied as layered windows deliver it).
// Owned by the layer; never delete it.
HBITMAP GetScreenBitmap();

// Window DCs. The window layer installs these; without them GetDC of a window fails.
using WindowDcProvider = HDC (*)(HWND hwnd);
using WindowDcReleaser = int (*)(HWND hwnd, HDC hdc);
void SetWindowDcHooks(WindowDcProvider provider, WindowDcReleaser releaser);

// A DC fixed on a bitmap that stays the caller's (a window's backing store): SelectObject of another bitmap
// fails on it and DeleteDC leaves the bitmap alone. `origin` is where the DC's (0, 0) lies in the bitmap, `clip`
// the part of the bitmap (in bitmap pixels) the DC may touch; nullptr means all of it.
HDC CreateDcOnBitmap(HBITMAP bitmap, POINT origin, const RECT* clip);

// A 32-bit top-down DIB section over memory the caller provides (width * 4 bytes a row, at least `height` rows),
// such as memory a display reads directly. The memory is let go when the bitmap and every drawing surface on it
// are gone.
HBITMAP CreateDibOnMemory(int width, int height, std::shared_ptr<uint8_t> memory);

} // namespace platform::gdi
