// The desktop overlay on a real X display without a compositing manager: what it draws shows, its empty pixels
// show the desktop, and a click on them still reaches the overlay (the pen's catching area).
#include <memory>
#include <mutex>

#include "board/canvas/DlgCanvas.h"
#include "board/document/SLWGraphic.h"
#include "board/document/SLWPage.h"
#include "board/panels/PanelTypes.h"
#include "board/panels/testing/FakeMainDialog.h"
#include "platform/gdi/Resources.h"
#include "platform/window/tests/X11Env.h"

#include <X11/extensions/XTest.h>

namespace {

using namespace slwtest;
namespace wt = platform::window::testing;

const auto* g_env = RegisterX11Env();

constexpr uint32_t kDesktop = 0x2050A0;  // the window standing for the desktop, 0xRRGGBB

// A window painted in one colour: the desktop under the overlay.
class CDesktop : public CWnd {
public:
    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT rc;
        GetClientRect(&rc);
        HBRUSH brush = ::CreateSolidBrush(RGB(0x20, 0x50, 0xA0));
        ::FillRect(dc, &rc, brush);
        ::DeleteObject(brush);
        ::EndPaint(m_hWnd, &ps);
    }
    void OnLButtonDown(UINT, POINT) override { ++m_presses; }
    std::atomic<int> m_presses{0};
};

class CRecordingCanvas : public CDlgCanvas {
public:
    CRecordingCanvas() : CDlgCanvas(0, nullptr) {}
    void OnLButtonDown(UINT flags, POINT point) override
    {
        ++m_presses;
        CDlgCanvas::OnLButtonDown(flags, point);
    }
    std::atomic<int> m_presses{0};
};

bool NearRgb(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

}  // namespace

TEST(CanvasX11Test, OverlayShowsItsInkOverTheDesktopAndItsEmptyPixelsTakeThePen)
{
    platform::clock::UseRealClock();
    platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
    auto main = std::make_unique<CFakeMainDialog>();
    main->m_rcScreen = RECT{0, 0, 800, 600};

    CDesktop desktop;
    ASSERT_TRUE(desktop.CreateEx(0, AfxWndClassName(), L"Desktop", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                 nullptr));
    desktop.Invalidate(TRUE);
    wt::PumpMessages();

    auto canvas = std::make_unique<CRecordingCanvas>();
    canvas->m_backgroundKind = 2;
    canvas->m_backgroundColor = 0x01000000;
    ASSERT_TRUE(canvas->Create(IDD_LAYERED_PANEL, nullptr));
    canvas->SetWindowPos(&CWnd::wndTopMost, 0, 0, 800, 600, SWP_NOACTIVATE);
    canvas->ShowWindow(SW_SHOWNOACTIVATE);
    CSLWGraphic* line = CSLWGraphic::CreateForType(2);
    line->m_points = {Gdiplus::PointF(100, 300), Gdiplus::PointF(700, 300)};
    line->m_nStrokeWidth = 16;
    line->m_clrStroke = 0xFFFF0000;
    canvas->m_pages.GetCurrentPage()->AddGraphic(line, FALSE);
    canvas->m_rerender = 1;
    canvas->Invalidate(FALSE);
    canvas->UpdateWindow();
    wt::PumpMessages();

    const uint32_t ink = RootPixelWhen(400, 300, [](uint32_t p) { return NearRgb(p, 0xFF0000, 8); });
    EXPECT_TRUE(NearRgb(ink, 0xFF0000, 8)) << std::hex << ink;
    const uint32_t beside = RootPixelWhen(400, 340, [](uint32_t p) { return NearRgb(p, kDesktop, 4); });
    EXPECT_TRUE(NearRgb(beside, kDesktop, 4)) << "the empty overlay shows the desktop: " << std::hex << beside;

    XTestFakeMotionEvent(TestDpy(), -1, 400, 450, CurrentTime);
    XTestFakeButtonEvent(TestDpy(), 1, True, CurrentTime);
    XTestFakeButtonEvent(TestDpy(), 1, False, CurrentTime);
    XSync(TestDpy(), False);
    EXPECT_TRUE(PumpUntil([&] { return canvas->m_presses.load() > 0; })) << "the empty overlay takes the press";
    EXPECT_EQ(desktop.m_presses.load(), 0);

    canvas.reset();
    desktop.DestroyWindow();
    wt::PumpMessages();
    main.reset();
}
