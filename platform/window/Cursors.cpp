/*
 * Keeps one process-wide table of cursor pictures, keyed by tagged handles. CreateIconIndirect and
 * CreatePictureIcon turn caller pixels into premultiplied ARGB, choose a hot spot and store the
 * picture under a fresh handle. CursorPictureOf copies a stored picture out for the display code,
 * and DestroyIcon or DestroyCursor drop it. One mutex guards the table and the counter. It is
 * taken only around the table work, so bitmap reading and pixel conversion run unlocked. Handles
 * not in the table are simply not found, such as system shapes or destroyed cursors.
 */
#include "platform/window/Cursors.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/gdi/Gdi.h"

namespace {

// Handles of our own cursors: a tag the system shapes (0x100000 | id) and icons (0x200000 | id) do not use.
constexpr uintptr_t kCursorTag = 0x40000000;

std::mutex g_mx;
std::map<uintptr_t, platform::window::detail::CursorPicture> g_cursors;
// Counts up from 1 and is never reset, so a destroyed handle's number is not handed out by the
// next creation.
uintptr_t g_next = 1;

// The bitmap's pixels as 32-bit BGRA words, top row first; false when it cannot be read.
bool ReadBitmap(HBITMAP bitmap, int& width, int& height, std::vector<uint32_t>& px)
{
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight == 0)
        return false;
    width = bm.bmWidth;
    // A top-down bitmap reports a negative height, so the absolute value is used.
    height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    if (static_cast<long long>(width) * height > 256LL * 256LL)
        return false;  // larger than any cursor a display shows
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // A negative height asks GetDIBits for top-down rows, matching the top-row-first order of px.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    px.assign(static_cast<size_t>(width) * height, 0);
    HDC dc = GetDC(nullptr);
    const int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // Succeeds only when every row was copied.
    return lines == height;
}

}  // namespace

HICON CreateIconIndirect(PICONINFO info)
{
    if (!info)
        return nullptr;
    platform::window::detail::CursorPicture pic;
    std::vector<uint32_t> color;
    if (!ReadBitmap(info->hbmColor, pic.width, pic.height, color))
        return nullptr;
    // Any nonzero alpha byte makes the whole bitmap count as carrying alpha; an all-zero alpha
    // channel falls back to the mask, or to fully opaque.
    bool alpha = false;
    for (uint32_t p : color)
        alpha = alpha || (p >> 24) != 0;
    std::vector<uint32_t> mask;
    int mw = 0, mh = 0;
    // The mask must be exactly as wide and at least as tall, so mask[i] stays in range for every
    // colour pixel.
    const bool masked = !alpha && ReadBitmap(info->hbmMask, mw, mh, mask) && mw == pic.width && mh >= pic.height;
    pic.argb.resize(color.size());
    for (size_t i = 0; i < color.size(); ++i) {
        uint32_t p = color[i];
        // Worked premultiply example: alpha 0x80 and red 0xFF give (255*128+127)/255 = 128.
        uint32_t a = alpha ? p >> 24 : ((masked && (mask[i] & 0xFFFFFF)) ? 0 : 255);
        const auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
        pic.argb[i] = (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) | scale(p & 0xFF);
    }
    // An icon's hot spot is its centre.
    pic.hotX = info->fIcon ? pic.width / 2 : std::min<int>(static_cast<int>(info->xHotspot), pic.width - 1);
    pic.hotY = info->fIcon ? pic.height / 2 : std::min<int>(static_cast<int>(info->yHotspot), pic.height - 1);
    std::lock_guard<std::mutex> lock(g_mx);
    const uintptr_t h = kCursorTag | g_next++;
    g_cursors[h] = std::move(pic);
    return reinterpret_cast<HICON>(h);
}

BOOL DestroyIcon(HICON icon)
{
    std::lock_guard<std::mutex> lock(g_mx);
    // erase returns the count removed, so an unknown or already destroyed handle gives FALSE.
    return g_cursors.erase(reinterpret_cast<uintptr_t>(icon)) ? TRUE : FALSE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

namespace platform::window::detail {

bool CursorPictureOf(HCURSOR cursor, CursorPicture& out)
{
    std::lock_guard<std::mutex> lock(g_mx);
    auto it = g_cursors.find(reinterpret_cast<uintptr_t>(cursor));
    if (it == g_cursors.end())
        return false;
    // The picture is copied out under the lock, so a later DestroyIcon does not affect the
    // caller's copy.
    out = it->second;
    return true;
}

HICON CreatePictureIcon(int width, int height, const uint32_t* straightArgb)
{
    // Same 256x256-pixel cap as bitmaps. The caller must supply width*height pixels.
    if (!straightArgb || width <= 0 || height <= 0 || static_cast<long long>(width) * height > 256LL * 256LL)
        return nullptr;
    CursorPicture pic;
    pic.width = width;
    pic.height = height;
    pic.hotX = width / 2;
    pic.hotY = height / 2;
    pic.argb.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pic.argb.size(); ++i) {
        const uint32_t p = straightArgb[i];
        const uint32_t a = p >> 24;
        const auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
        pic.argb[i] = (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) | scale(p & 0xFF);
    }
    std::lock_guard<std::mutex> lock(g_mx);
    const uintptr_t h = kCursorTag | g_next++;
    g_cursors[h] = std::move(pic);
    return reinterpret_cast<HICON>(h);
}

}  // namespace platform::window::detail
