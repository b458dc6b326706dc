// Cursors made from the program's own pictures: CreateIconIndirect with a 32-bit colour bitmap (straight alpha)
// and a hot spot. SetCursor takes them like the system's shapes; on an X display they show as ARGB cursors.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/WinUser.h"

struct HBITMAP__;
typedef HBITMAP__* HBITMAP;

struct ICONINFO {
    BOOL fIcon = FALSE;  // FALSE: a cursor with the hot spot below
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;   // used only when the colour bitmap has no alpha: set bits are clear
    HBITMAP hbmColor = nullptr;
};
using PICONINFO = ICONINFO*;

// The bitmaps stay the caller's; the cursor keeps a copy of their pixels. Null without a readable colour bitmap.
HICON CreateIconIndirect(PICONINFO info);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);

namespace platform::window::detail {

struct CursorPicture {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint32_t> argb;  // premultiplied 0xAARRGGBB, top row first
};

// False for the system's shapes (LoadCursorW) and for handles that are not (or no longer) cursors.
bool CursorPictureOf(HCURSOR cursor, CursorPicture& out);
// An icon of straight 0xAARRGGBB pixels, top row first (the program's own icons); null for an empty or
// oversized picture.
HICON CreatePictureIcon(int width, int height, const uint32_t* straightArgb);

}  // namespace platform::window::detail
