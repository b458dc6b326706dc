// Layered windows composited into the virtual screen, and hit testing through their pixels.
#include <cstdlib>
#include <cstring>

#include "platform/base/PrivateDir.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/Screen.h"
#include "platform/window/tests/DibSurface.h"
#include "platform/window/tests/TestWindow.h"

using namespace slwtest;

namespace {

using Layer = DibSurface;

class LayeredTest : public WindowTest {};

TEST_F(LayeredTest, TwoLayeredWindowsCompositeWithPerPixelAndConstantAlpha)
{
    // On a display without a compositing manager nothing blends; the X11 tests cover blending with one.
    if (const char* b = std::getenv("SLW_BACKEND"); b && std::strcmp(b, "x11") == 0)
        GTEST_SKIP() << "blending over a display needs a compositing manager";
    // A black desktop makes the expected values plain blends over zero.
    platform::screen::SetDesktopColor(RGB(0, 0, 0));
    HWND below = Make({0, 0, 1, 1}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
    // Topmost puts `above` over `below` wherever the two layers overlap.
    HWND above = Make({0, 0, 1, 1}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST);
    // Alpha 128 with red 128, already multiplied by the alpha, as premultiplied layers need.
    Layer red(40, 40, 0x80800000);   // half-transparent red, premultiplied
    Layer blue(40, 40, 0xFF0000FF);  // opaque blue
    ASSERT_TRUE(red.Push(below, {100, 100}));
    // The third argument is the constant alpha, which scales every pixel of the layer, alpha
    // included.
    ASSERT_TRUE(blue.Push(above, {120, 120}, 128));  // shown at constant alpha 128
    RECT r;
    GetWindowRect(above, &r);
    EXPECT_EQ(r.right - r.left, 40) << "the window takes the layer's size";

    struct Probe {
        int x, y;
        uint32_t expected;
    };
    // Red covers 100..139 and blue covers 120..159. The probes hit no layer, red only, blue only,
    // and the overlap.
    const Probe probes[] = {
        {50, 50, 0xFF000000},    // desktop only
        {105, 105, 0xFF800000},  // red over black: r = 128, a = 128 + 255 * 127 / 255
        // blue scaled by 128 / 255: (255 * 128 + 127) / 255 = 128 in alpha and blue
        {150, 150, 0xFF000080},
        // blue (a 128) over red-over-black: r = 128 * 127 / 255 = 63.75 -> 64, b = 128
        {125, 125, 0xFF400080},
    };
    for (const auto& p : probes)
        EXPECT_EQ(platform::screen::GetPixel(p.x, p.y), p.expected) << p.x << "," << p.y;

    // With blue hidden, the overlap pixel must fall back to red over black.
    ShowWindow(above, SW_HIDE);
    EXPECT_EQ(platform::screen::GetPixel(125, 125), 0xFF800000u) << "hiding recomposes the screen";

    // The PNG goes to a private temporary directory that is removed at the end of the test.
    const auto dir = MakePrivateTempDir("screen-");
    const auto png = dir / "screen.png";
    ASSERT_TRUE(platform::screen::WritePng(png));
    FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    // These are the eight signature bytes that open every PNG file.
    EXPECT_EQ(std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8), 0);
    RemoveTreeNoFollow(dir);
}

TEST_F(LayeredTest, WindowFromPointSkipsFullyClearPixelsButNotAlmostClearOnes)
{
    HWND back = Make({0, 0, 300, 300});
    HWND panel = Make({0, 0, 1, 1}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST);
    // The 2x1 layer pushed at (10,10) puts pixel 0 at x=10 and pixel 1 at x=11; x=12 lies outside
    // it.
    Layer face(2, 1, 0);
    face.bits[0] = 0x00000000;  // alpha 0: clicks go through
    face.bits[1] = 0x01010101;  // alpha 1: invisible to the eye, still takes clicks
    ASSERT_TRUE(face.Push(panel, {10, 10}));
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), back);
    EXPECT_EQ(WindowFromPoint(POINT{11, 10}), panel);
    EXPECT_EQ(WindowFromPoint(POINT{12, 10}), back) << "outside the layer";

    // WS_EX_TRANSPARENT is added on top of the layered style, so even the alpha 1 pixel no longer
    // takes the hit.
    SetWindowLongW(panel, GWL_EXSTYLE, GetWindowLongW(panel, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
    EXPECT_EQ(WindowFromPoint(POINT{11, 10}), back) << "a transparent layered window lets every click through";
}

TEST_F(LayeredTest, UpdateLayeredWindowRefusesOrdinaryAndAttributeWindows)
{
    HWND plain = Make({0, 0, 10, 10});
    HWND attrs = Make({0, 0, 10, 10}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
    Layer face(2, 2, 0xFFFFFFFF);
    POINT src{0, 0}, at{0, 0};
    SIZE size{2, 2};
    BLENDFUNCTION bf;
    bf.AlphaFormat = AC_SRC_ALPHA;
    // A window without WS_EX_LAYERED is refused.
    EXPECT_FALSE(UpdateLayeredWindow(plain, nullptr, &at, &size, face.dc, &src, 0, &bf, ULW_ALPHA));
    ASSERT_TRUE(SetLayeredWindowAttributes(attrs, RGB(0, 255, 0), 230, LWA_COLORKEY | LWA_ALPHA));
    // Once SetLayeredWindowAttributes has run, UpdateLayeredWindow is refused and the attributes
    // stay as set.
    EXPECT_FALSE(UpdateLayeredWindow(attrs, nullptr, &at, &size, face.dc, &src, 0, &bf, ULW_ALPHA));
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(attrs, &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(0, 255, 0));
    EXPECT_EQ(alpha, 230);
}

TEST_F(LayeredTest, WindowDcDrawsIntoTheWindowOnTheScreen)
{
    // The screen checks below expect the DC origin at the window's corner (50,60). The fill at
    // 0..9 lands at 50..59 by 60..69, so (55,65) is inside and (65,75) is outside.
    HWND h = Make({50, 60, 150, 160});
    HDC dc = GetDC(h);
    ASSERT_NE(dc, nullptr);
    RECT fill{0, 0, 10, 10};
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &fill, brush);
    DeleteObject(brush);
    ReleaseDC(h, dc);
    EXPECT_EQ(platform::screen::GetPixel(55, 65), 0xFF0000FFu);
    // The alpha byte is masked off, so only the dialog face colour 0xF0F0F0 is compared.
    EXPECT_EQ(platform::screen::GetPixel(65, 75) & 0xFFFFFF, 0xF0F0F0u) << "the rest keeps the dialog face";
}

TEST_F(LayeredTest, ColourKeyPixelsNeitherShowNorTakeClicks)
{
    HWND back = Make({0, 0, 300, 300});
    HWND shade = Make({50, 50, 150, 150}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST);
    // Key only: LWA_ALPHA is not set, so the 255 plays no part, and pixels in exactly RGB(0,255,0)
    // are cut out.
    ASSERT_TRUE(SetLayeredWindowAttributes(shade, RGB(0, 255, 0), 255, LWA_COLORKEY));
    HDC dc = GetDC(shade);
    // The window spans 50..150, so screen (60,60) falls in the green hole and (120,60) in the red
    // half.
    RECT hole{0, 0, 50, 100}, solid{50, 0, 100, 100};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &hole, green);
    FillRect(dc, &solid, red);
    DeleteObject(green);
    DeleteObject(red);
    ReleaseDC(shade, dc);
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), back);
    EXPECT_EQ(WindowFromPoint(POINT{120, 60}), shade);
    EXPECT_EQ(platform::screen::GetPixel(60, 60), 0xFFF0F0F0u) << "the window behind shows through the key colour";
    EXPECT_EQ(platform::screen::GetPixel(120, 60), 0xFFFF0000u);
}

TEST_F(LayeredTest, ControlsPaintWithTheBrushTheirParentChooses)
{
    // Static, so the handler, which captures nothing, can reach the brush.
    static HBRUSH blue = nullptr;
    blue = CreateSolidBrush(RGB(0, 0, 255));
    HWND parent = Make({0, 0, 200, 200});
    // Answers WM_CTLCOLORSTATIC with the blue brush and leaves every other message to the default
    // handling.
    OnMessage(parent, [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_CTLCOLORSTATIC)
            return false;
        r = reinterpret_cast<LRESULT>(blue);
        return true;
    });
    HWND label = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, parent, nullptr, nullptr,
                                 nullptr);
    // Pumping lets the label paint itself with the brush its parent returns.
    platform::window::testing::PumpMessages();
    // The label spans 10..49 by 10..29 in a parent at the screen origin, so (20,20) is inside it
    // and (100,100) is not.
    EXPECT_EQ(platform::screen::GetPixel(20, 20), 0xFF0000FFu);
    EXPECT_EQ(platform::screen::GetPixel(100, 100), 0xFFF0F0F0u);
    DestroyWindow(label);
    DeleteObject(blue);
}

}  // namespace
