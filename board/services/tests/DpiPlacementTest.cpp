// Aspect-ratio fitting, dpi scaling of rectangles and child windows, and the screen's colour depth.
#include <gtest/gtest.h>

#include "board/services/DpiPlacement.h"
#include "platform/window/Display.h"

namespace {

// Installs a single primary 1920×1080 display with the given dpi and colour depth. Each call
// replaces the previous layout.
void UseScreen(int dpi, int bitsPerPixel = 32)
{
    platform::display::DisplayDesc d;
    d.rect = RECT{0, 0, 1920, 1080};
    d.primary = true;
    d.dpi = dpi;
    d.bitsPerPixel = bitsPerPixel;
    platform::display::SetDisplays({d});
}

class DpiPlacementTest : public ::testing::Test {
protected:
    void TearDown() override { platform::display::ResetDisplays(); }
};

TEST_F(DpiPlacementTest, AspectFitTable)
{
    struct Case {
        int w, h, rw, rh;
        RECT expected;
    };
    // For 1920×1200 at 16:9 the height is 1920·9/16 = 1080, centred with (1200 − 1080)/2 = 60
    // above. For 1000×1000 at 16:9 the height 562.5 truncates to 562, so the top is 219. A zero or
    // negative input gives an empty rectangle.
    const Case cases[] = {
        {1920, 1200, 16, 9, {0, 60, 1920, 1140}},
        {1920, 1080, 4, 3, {240, 0, 1680, 1080}},
        {1000, 1000, 32, 18, {0, 219, 1000, 781}},  // reduced to 16 : 9 first
        {1920, 1080, 16, 9, {0, 0, 1920, 1080}},
        {0, 100, 4, 3, {}},
        {100, -1, 4, 3, {}},
        {100, 100, 0, 3, {}},
        {100, 100, 4, -3, {}},
        {100000, 1000, 1, 1, {49500, 0, 50500, 1000}},  // wide areas do not overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcAspectFitRect(c.w, c.h, c.rw, c.rh), c.expected) << c.w << "x" << c.h << " " << c.rw << ":" << c.rh;
}

TEST_F(DpiPlacementTest, ScaleRectTable)
{
    struct Case {
        int dpi;
        double factor;
        RECT in;
        RECT expected;
    };
    // Coordinates are scaled by 96/dpi and truncated. At 144 dpi, 10 → 6.67 → 6 and 220 → 146.67 →
    // 146.
    const Case cases[] = {
        {144, 0, {10, 20, 110, 220}, {6, 13, 73, 146}},
        {96, 0, {10, 20, 110, 220}, {10, 20, 110, 220}},
        {0, 0, {10, 20, 110, 220}, {10, 20, 110, 220}},   // 0 dpi counts as 96
        {120, 0, {-10, -5, 15, 25}, {-8, -4, 12, 20}},    // truncation towards zero
        {144, 2.0, {1, 2, 3, 4}, {2, 4, 6, 8}},           // an explicit factor ignores the dpi
    };
    for (const auto& c : cases) {
        UseScreen(c.dpi);
        RECT r = c.in;
        ScaleRect(&r, c.factor);
        EXPECT_EQ(r, c.expected) << "dpi " << c.dpi << " factor " << c.factor;
    }
    // A null rectangle is accepted without effect.
    ScaleRect(nullptr, 0);
}

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST_F(DpiPlacementTest, ChildWindowsScaleInTheirParentsClientAreaMirroredOrNot)
{
    UseScreen(144);
    WNDCLASSEXW wc;
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = L"DpiTestWindow";
    RegisterClassExW(&wc);
    struct Case {
        DWORD parentEx;
        bool rtl;
        RECT childScreen;  // child's window rectangle on screen after the move
    };
    // Parent client area at (100, 50), 600 x 400; child at client (30, 60) .. (180, 90).
    for (const Case& c : {Case{0, false, {120, 90, 220, 110}}, Case{WS_EX_LAYOUTRTL, true, {580, 90, 680, 110}}}) {
        HWND parent = CreateWindowExW(c.parentEx, L"DpiTestWindow", L"", WS_POPUP | WS_VISIBLE, 100, 50, 600, 400,
                                      nullptr, nullptr, nullptr, nullptr);
        HWND child = CreateWindowExW(0, L"DpiTestWindow", L"", WS_CHILD | WS_VISIBLE, 30, 60, 150, 30, parent,
                                     nullptr, nullptr, nullptr);
        ScaleChildWindowToDpi(child, c.rtl);
        RECT r;
        GetWindowRect(child, &r);
        EXPECT_EQ(r, c.childScreen) << (c.rtl ? "mirrored" : "left to right");
        DestroyWindow(parent);
    }
    // A null window is accepted.
    ScaleChildWindowToDpi(nullptr);
}

TEST_F(DpiPlacementTest, ScreenColorDepthComesFromTheDesktopWindow)
{
    for (int bpp : {16, 24, 32}) {
        UseScreen(96, bpp);
        UINT depth = 0;
        // The depth reported is the bitsPerPixel given to the installed display.
        EXPECT_TRUE(GetScreenColorDepth(depth));
        EXPECT_EQ(depth, static_cast<UINT>(bpp));
    }
}

}  // namespace
