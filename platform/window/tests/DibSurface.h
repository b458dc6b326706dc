// A 32-bit top-down DIB section selected into a memory DC: the premultiplied pixels the layered-window tests push.
#pragma once

#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"

namespace slwtest {

struct DibSurface {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int w = 0, h = 0;

    DibSurface(int width, int height) : w(width), h(height)
    {
        // Room for three colour masks after the header: the drawing layer reads them whatever the compression.
        struct {
            BITMAPINFO info;
            RGBQUAD more[2];
        } bix{};
        bix.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bix.info.bmiHeader.biWidth = w;
        bix.info.bmiHeader.biHeight = -h;
        bix.info.bmiHeader.biPlanes = 1;
        bix.info.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bm = CreateDIBSection(dc, &bix.info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, bm);
    }
    DibSurface(int width, int height, uint32_t fill) : DibSurface(width, height) { Fill(0, w, fill); }
    ~DibSurface()
    {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    // Columns x0 to x1 (excluded) of every row.
    void Fill(int x0, int x1, uint32_t px)
    {
        for (int y = 0; y < h; ++y)
            for (int x = x0; x < x1; ++x)
                bits[y * w + x] = px;
    }
    // The whole surface to the layered window at `at`, per-pixel alpha times `constantAlpha`.
    bool Push(HWND hwnd, POINT at, BYTE constantAlpha = 255)
    {
        POINT src{0, 0};
        SIZE size{w, h};
        BLENDFUNCTION bf;
        bf.BlendOp = AC_SRC_OVER;
        bf.SourceConstantAlpha = constantAlpha;
        bf.AlphaFormat = AC_SRC_ALPHA;
        return UpdateLayeredWindow(hwnd, nullptr, &at, &size, dc, &src, 0, &bf, ULW_ALPHA) != FALSE;
    }
};

}  // namespace slwtest
