#include "board/panels/LupeView.h"

#include <utility>

namespace {

constexpr int kMinSource = 70;

// The factor of one side when the other side scaled by it (truncated) still fits its maximum.
bool Fits(float factor, int otherSide, int otherMax)
{
    return static_cast<int>(static_cast<float>(otherSide) * factor) <= otherMax;
}

float ChooseZoom(int w, int h, int maxW, int maxH)
{
    const float zx = static_cast<float>(maxW) / static_cast<float>(w);
    const float zy = static_cast<float>(maxH) / static_cast<float>(h);
    float zoom = 1.0f;
    if (!(zx < 1.0f && zy < 1.0f)) {
        if (w >= h)
            zoom = Fits(zx, h, maxH) ? zx : (Fits(zy, w, maxW) ? zy : 1.0f);
        else
            zoom = Fits(zy, w, maxW) ? zy : (Fits(zx, h, maxH) ? zx : 1.0f);
    }
    return zoom < 1.0f ? 1.0f : zoom;
}

// Cuts one side to the maximum around its centre; returns the view extent.
int FitSide(LONG& low, LONG& high, float zoom, int maximum)
{
    int extent = static_cast<int>(static_cast<float>(high - low) * zoom);
    if (extent > maximum) {
        low += (extent - maximum) / 2;
        high = low + maximum;
        extent = maximum;
    }
    return extent;
}

}  // namespace

LUPE_VIEW ComputeLupeView(int areaWidth, int areaHeight, const RECT* source)
{
    LUPE_VIEW v;
    v.maxWidth = static_cast<int>(static_cast<float>(areaWidth) * 0.85f);
    v.maxHeight = static_cast<int>(static_cast<float>(areaHeight) * 0.85f);
    RECT r = source ? *source : RECT{0, 0, areaWidth, areaHeight};
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    if (r.right - r.left < kMinSource)
        r.right = r.left + kMinSource;
    if (r.bottom - r.top < kMinSource)
        r.bottom = r.top + kMinSource;
    // An area too small for any view keeps zoom 1 and a view of at least one pixel.
    const int maxW = v.maxWidth > 0 ? v.maxWidth : 1;
    const int maxH = v.maxHeight > 0 ? v.maxHeight : 1;
    v.zoom = ChooseZoom(r.right - r.left, r.bottom - r.top, maxW, maxH);
    const int viewW = FitSide(r.left, r.right, v.zoom, maxW);
    const int viewH = FitSide(r.top, r.bottom, v.zoom, maxH);
    v.source = r;
    v.view = RECT{0, 0, viewW, viewH};
    return v;
}
