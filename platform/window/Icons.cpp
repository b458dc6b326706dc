// The standard icons, drawn by the drawing layer: a handle carries the icon's id, DrawIcon paints a 32 x 32
// picture of it (the warning triangle, round badges for the others).
#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Resources.h"
#include "platform/gdi/detail/Codecs.h"
#include "platform/window/Cursors.h"
#include "platform/window/WinUser.h"

namespace {

constexpr uintptr_t kIconTag = 0x200000;

uintptr_t IconId(HICON icon)
{
    const auto raw = reinterpret_cast<uintptr_t>(icon);
    return (raw & ~uintptr_t{0xFFFF}) == kIconTag ? (raw & 0xFFFF) : 0;
}

void FillShape(HDC hdc, COLORREF fill, COLORREF edge, bool ellipse, const POINT* pts, int count, RECT box)
{
    HBRUSH brush = ::CreateSolidBrush(fill);
    HPEN pen = ::CreatePen(PS_SOLID, 1, edge);
    HGDIOBJ oldBrush = ::SelectObject(hdc, brush);
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    if (ellipse)
        ::Ellipse(hdc, box.left, box.top, box.right, box.bottom);
    else
        ::Polygon(hdc, pts, count);
    ::SelectObject(hdc, oldBrush);
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(brush);
    ::DeleteObject(pen);
}

void FillBox(HDC hdc, int left, int top, int right, int bottom, COLORREF color)
{
    HBRUSH brush = ::CreateSolidBrush(color);
    RECT rc{left, top, right, bottom};
    ::FillRect(hdc, &rc, brush);
    ::DeleteObject(brush);
}

// The program's icons are its PNG resources of the same id, loaded once and shared, as loaded icons are.
HICON ProgramIcon(int id)
{
    static std::mutex mx;
    static std::map<int, HICON> icons;
    std::lock_guard<std::mutex> lock(mx);
    if (auto it = icons.find(id); it != icons.end())
        return it->second;
    std::vector<uint8_t> bytes;
    platform::gdi::codec::Picture picture;
    HICON icon = nullptr;
    if (platform::gdi::LoadResourceData(L"PNG", id, bytes) &&
        platform::gdi::codec::DecodePng(bytes.data(), bytes.size(), picture))
        icon = platform::window::detail::CreatePictureIcon(picture.width, picture.height, picture.pixels.data());
    if (icon)
        icons[id] = icon;
    return icon;
}

BOOL DrawPictureIcon(HDC hdc, int x, int y, const platform::window::detail::CursorPicture& picture)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = picture.width;
    bi.bmiHeader.biHeight = -picture.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return FALSE;
    std::copy(picture.argb.begin(), picture.argb.end(), static_cast<uint32_t*>(bits));
    HDC memory = ::CreateCompatibleDC(hdc);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BOOL ok = ::AlphaBlend(hdc, x, y, picture.width, picture.height, memory, 0, 0, picture.width,
                                 picture.height, blend);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteObject(bitmap);
    return ok;
}

}  // namespace

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    const auto id = reinterpret_cast<uintptr_t>(name);
    if (id >= 32512 && id <= 32516 && !instance)
        return reinterpret_cast<HICON>(kIconTag | id);
    return ProgramIcon(static_cast<int>(id));
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon)
{
    const uintptr_t id = IconId(icon);
    platform::window::detail::CursorPicture picture;
    if (hdc && !id && platform::window::detail::CursorPictureOf(icon, picture))
        return DrawPictureIcon(hdc, x, y, picture);
    if (!hdc || !id)
        return FALSE;
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF white = RGB(255, 255, 255);
    switch (id) {
    case 32515: {  // warning: a yellow triangle with a black exclamation mark
        // Row by row, so the edges are exact at every size of pixel: a dark rim, then the yellow inside.
        for (int row = 0; row < 30; ++row) {
            const int half = row * 15 / 29;
            FillBox(hdc, x + 16 - half - 1, y + 1 + row, x + 16 + half + 1, y + 2 + row, RGB(120, 90, 0));
            if (row > 1 && row < 29 && half > 0)
                FillBox(hdc, x + 16 - half, y + 1 + row, x + 16 + half, y + 2 + row, RGB(255, 204, 0));
        }
        FillBox(hdc, x + 14, y + 9, x + 18, y + 21, black);
        FillBox(hdc, x + 14, y + 24, x + 18, y + 28, black);
        break;
    }
    case 32513:  // error: a red disc with a white bar
        FillShape(hdc, RGB(220, 40, 40), RGB(150, 20, 20), true, nullptr, 0, {x + 1, y + 1, x + 31, y + 31});
        FillBox(hdc, x + 8, y + 14, x + 24, y + 18, white);
        break;
    case 32514:  // question and information: a blue disc with a white mark
    case 32516:
        FillShape(hdc, RGB(30, 110, 220), RGB(20, 70, 150), true, nullptr, 0, {x + 1, y + 1, x + 31, y + 31});
        FillBox(hdc, x + 14, y + 13, x + 18, y + 26, white);
        FillBox(hdc, x + 14, y + 6, x + 18, y + 10, white);
        break;
    default: {  // the application: a grey window
        const POINT frame[] = {{x + 2, y + 4}, {x + 29, y + 4}, {x + 29, y + 27}, {x + 2, y + 27}};
        FillShape(hdc, RGB(200, 200, 200), RGB(90, 90, 90), false, frame, 4, {});
        FillBox(hdc, x + 3, y + 5, x + 29, y + 10, RGB(30, 110, 220));
        break;
    }
    }
    return TRUE;
}
