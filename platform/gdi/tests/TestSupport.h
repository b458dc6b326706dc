// Small helpers shared by the drawing tests: an ARGB canvas with pixel probes.
#pragma once

#include "platform/gdi/Gdiplus.h"

#include <memory>

namespace slwtest {

// A 32-bit ARGB bitmap with a graphics on it, cleared to opaque white.
struct Canvas {
    explicit Canvas(int w = 100, int h = 100, Gdiplus::SmoothingMode mode = Gdiplus::SmoothingModeNone)
        : bmp(w, h, PixelFormat32bppARGB), g(&bmp)
    {
        g.Clear(Gdiplus::Color(255, 255, 255, 255));
        g.SetSmoothingMode(mode);
    }
    Gdiplus::ARGB At(int x, int y)
    {
        Gdiplus::Color c;
        bmp.GetPixel(x, y, &c);
        return c.GetValue();
    }
    bool Painted(int x, int y) { return At(x, y) != 0xFFFFFFFF; }
    Gdiplus::Bitmap bmp;
    Gdiplus::Graphics g;
};

} // namespace slwtest
