/*
 * Placement helpers built on the screen DC. DpiFactor reads the vertical logical dpi for ScaleRect
 * and ScaleChildWindowToDpi. CalcAspectFitRect centres a reduced ratio in an area using 64-bit
 * integer arithmetic. GetScreenColorDepth reads the desktop's bits per pixel.
 */
#include "board/services/DpiPlacement.h"

#include <algorithm>
#include <cstdint>

#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdi.h"

namespace {

// 96 / the screen's vertical dpi, as the placement code scales by it.
double DpiFactor()
{
    HDC screen = GetDC(nullptr);
    // A missing screen DC counts as 96 dpi, which gives a factor of 1; at 144 dpi the factor is
    // about 0.667.
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    if (dpi == 0)
        dpi = 96;
    const double factor = 96.0 / dpi;
    return factor > 0 ? factor : 1.0;
}

LONG Truncate(double v) { return static_cast<LONG>(v); }

int64_t Gcd(int64_t a, int64_t b)
{
    while (b != 0) {
        const int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

}  // namespace

void ScaleRect(RECT* rect, double factor)
{
    if (!rect)
        return;
    if (factor == 0)
        factor = DpiFactor();
    rect->left = Truncate(rect->left * factor);
    rect->top = Truncate(rect->top * factor);
    rect->right = Truncate(rect->right * factor);
    rect->bottom = Truncate(rect->bottom * factor);
}

void ScaleChildWindowToDpi(HWND child) { ScaleChildWindowToDpi(child, UiLanguageIsRightToLeft()); }

void ScaleChildWindowToDpi(HWND child, bool rightToLeft)
{
    if (!child || !IsWindow(child))
        return;
    HWND parent = GetParent(child);
    if (!parent)
        return;
    const double factor = DpiFactor();
    RECT r;
    GetWindowRect(child, &r);
    // In a mirrored parent the screen's left edge is the client's right edge, so the edges are
    // swapped before the conversion and put back in order after it.
    if (rightToLeft)
        std::swap(r.left, r.right);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ScreenToClient(parent, &tl);
    ScreenToClient(parent, &br);
    RECT c{tl.x, tl.y, br.x, br.y};
    if (c.right < c.left)
        std::swap(c.left, c.right);
    ScaleRect(&c, factor);
    MoveWindow(child, c.left, c.top, c.right - c.left, c.bottom - c.top, TRUE);
}

RECT CalcAspectFitRect(int areaWidth, int areaHeight, int ratioWidth, int ratioHeight)
{
    if (areaWidth <= 0 || areaHeight <= 0 || ratioWidth <= 0 || ratioHeight <= 0)
        return RECT{};
    // The ratio is reduced first, so 1920:1080 becomes 16:9.
    const int64_t g = Gcd(ratioWidth, ratioHeight);
    if (g <= 0)
        return RECT{};
    const int64_t rw = ratioWidth / g, rh = ratioHeight / g;
    if (rw <= 0 || rh <= 0)
        return RECT{};
    // The comparison of ratios in fixed point, in 64 bits so large areas cannot overflow.
    const int64_t W = areaWidth, H = areaHeight;
    int64_t w, h;
    // Example: a 1920 x 1200 area at 16:9 compares 104856 with 116506. The area is narrower than
    // the ratio, so w = 1920, h = 1080 and top = 60.
    if (W * 65535 / H > rw * 65535 / rh) {
        h = H;
        w = H * rw / rh;
    } else {
        w = W;
        h = W * rh / rw;
    }
    const LONG left = static_cast<LONG>((W - w) / 2), top = static_cast<LONG>((H - h) / 2);
    return RECT{left, top, left + static_cast<LONG>(w), top + static_cast<LONG>(h)};
}

BOOL GetScreenColorDepth(UINT& bitsPerPixel)
{
    // Cleared first, so every FALSE return leaves 0.
    bitsPerPixel = 0;
    HWND desktop = GetDesktopWindow();
    if (!desktop)
        return FALSE;
    HDC dc = GetDC(desktop);
    if (!dc)
        return FALSE;
    bitsPerPixel = static_cast<UINT>(GetDeviceCaps(dc, BITSPIXEL));
    ReleaseDC(desktop, dc);
    return TRUE;
}
