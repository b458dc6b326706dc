// The desktop overlay on a real X display without a compositing manager: what it draws shows, its empty pixels
// show the desktop, and a click on them still reaches the overlay (the pen's catching area).
#include <memory>
#include <deque>
#include <mutex>

#include "board/canvas/DlgCanvas.h"
#include "board/document/SLWGraphic.h"
#include "board/document/SLWPage.h"
#include "board/panels/PanelTypes.h"
#include "board/panels/testing/FakeMainDialog.h"
#include "platform/gdi/Resources.h"
#include "platform/window/DeviceInput.h"
#include "platform/window/tests/X11Env.h"
#include "board/canvas/tests/DesktopWindow.h"

#include <X11/extensions/XTest.h>

namespace {

using namespace slwtest;
namespace wt = platform::window::testing;

// Two tests on a real X display, each building a fake main dialog, an 800 x 600 desktop window
// and, over it, a topmost layered canvas whose pixels are read back from the root window. The
// desktop is painted and pumped first so its colour, kDesktop, is the reference for "empty"
// pixels. The first test adds a graphic straight to the page and clicks with XTest; the second
// turns XTest pointer input, caught by a device hook, into BeginStroke, ContinueStroke and
// EndStroke calls, then undoes the stroke. Teardown releases the canvas first, then the desktop,
// and the main dialog last.
const auto* g_env = RegisterX11Env();

// Counts left-button presses and then forwards each one to CDlgCanvas, so the canvas behaves as
// usual while the test can see whether a press reached it.
class CRecordingCanvas : public CDlgCanvas {
public:
    CRecordingCanvas() : CDlgCanvas(0, nullptr) {}
    void OnLButtonDown(UINT flags, POINT point) override
    {
        ++m_presses;
        CDlgCanvas::OnLButtonDown(flags, point);
    }
    // Atomic, because the count is polled from the PumpUntil predicate while messages are being
    // pumped.
    std::atomic<int> m_presses{0};
};

// Compares only the low three bytes, one channel at a time, so the top (alpha) byte is ignored;
// for example 0xF80505 against 0xFF0000 with tolerance 8 gives channel differences of 5, 5 and -7,
// all in range, so the result is true.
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
    // Paints the desktop and lets it settle before the overlay covers it.
    desktop.Invalidate(TRUE);
    wt::PumpMessages();

    auto canvas = std::make_unique<CRecordingCanvas>();
    // An alpha of one leaves the canvas all but see-through, yet its pixels are not fully
    // transparent, which is what lets the click further down land on the canvas.
    canvas->m_backgroundKind = 2;
    canvas->m_backgroundColor = 0x01000000;
    ASSERT_TRUE(canvas->Create(IDD_LAYERED_PANEL, nullptr));
    canvas->SetWindowPos(&CWnd::wndTopMost, 0, 0, 800, 600, SWP_NOACTIVATE);
    canvas->ShowWindow(SW_SHOWNOACTIVATE);
    CSLWGraphic* line = CSLWGraphic::CreateForType(2);
    // A horizontal line at y = 300, 16 pixels wide, so it covers about y 292 to 308: (400, 300) is
    // on it and (400, 340) is 40 pixels below, on empty overlay.
    line->m_points = {Gdiplus::PointF(100, 300), Gdiplus::PointF(700, 300)};
    line->m_nStrokeWidth = 16;
    line->m_clrStroke = 0xFFFF0000;
    canvas->m_pages.GetCurrentPage()->AddGraphic(line, FALSE);
    // Asks the canvas to rebuild its layer on the paint that Invalidate and UpdateWindow start.
    canvas->m_rerender = 1;
    canvas->Invalidate(FALSE);
    canvas->UpdateWindow();
    wt::PumpMessages();

    const uint32_t ink = RootPixelWhen(400, 300, [](uint32_t p) { return NearRgb(p, 0xFF0000, 8); });
    EXPECT_TRUE(NearRgb(ink, 0xFF0000, 8)) << std::hex << ink;
    const uint32_t beside = RootPixelWhen(400, 340, [](uint32_t p) { return NearRgb(p, kDesktop, 4); });
    EXPECT_TRUE(NearRgb(beside, kDesktop, 4)) << "the empty overlay shows the desktop: " << std::hex << beside;

    // A screen number of -1 means XTest uses the current screen; (400, 450) is well clear of the
    // line.
    XTestFakeMotionEvent(TestDpy(), -1, 400, 450, CurrentTime);
    XTestFakeButtonEvent(TestDpy(), 1, True, CurrentTime);
    XTestFakeButtonEvent(TestDpy(), 1, False, CurrentTime);
    // Flushes the fake events to the server before the wait, so PumpUntil has something to
    // receive.
    XSync(TestDpy(), False);
    EXPECT_TRUE(PumpUntil([&] { return canvas->m_presses.load() > 0; })) << "the empty overlay takes the press";
    // The press was taken by the overlay and did not go through to the desktop below it.
    EXPECT_EQ(desktop.m_presses.load(), 0);

    canvas.reset();
    desktop.DestroyWindow();
    wt::PumpMessages();
    main.reset();
}

TEST(CanvasX11Test, PenDragDrawsInkThatStaysAfterItsCommitAndGoesWithUndo)
{
    platform::clock::UseRealClock();
    platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
    auto main = std::make_unique<CFakeMainDialog>();
    main->m_rcScreen = RECT{0, 0, 800, 600};
    main->m_devices.resize(1);
    // Gives device 0 a current pen whose colour, 0xFFFF0000, is the red the ink checks look for.
    main->m_devices[0].m_penCurrent = _PEN_INFO{1, 0xFFFF0000, 0, 12};

    CDesktop desktop;
    ASSERT_TRUE(desktop.CreateEx(0, AfxWndClassName(), L"Desktop", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                 nullptr));
    desktop.Invalidate(TRUE);
    wt::PumpMessages();
    auto canvas = std::make_unique<CDlgCanvas>(0, nullptr);
    canvas->m_backgroundKind = 2;
    canvas->m_backgroundColor = 0x01000000;
    ASSERT_TRUE(canvas->Create(IDD_LAYERED_PANEL, nullptr));
    canvas->SetWindowPos(&CWnd::wndTopMost, 0, 0, 800, 600, SWP_NOACTIVATE);
    canvas->ShowWindow(SW_SHOWNOACTIVATE);
    wt::PumpMessages();

    // The main dialog's routing of device 0, as the pen routing will do it: device events to the stroke calls.
    std::mutex mutex;
    std::deque<platform::window::devices::DeviceEvent> events;
    // The hook only queues events under the mutex; route drains them on the test's own thread,
    // where the canvas's messages are pumped.
    const int hook = platform::window::devices::AddDeviceHook([&](const platform::window::devices::DeviceEvent& e) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(e);
    });
    bool down = false;
    int ups = 0;
    auto route = [&] {
        std::deque<platform::window::devices::DeviceEvent> taken;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Swaps the queue out under the lock so the hook can keep appending while the events
            // taken are routed.
            taken.swap(events);
        }
        for (const auto& e : taken) {
            const POINT p{static_cast<LONG>(e.x), static_cast<LONG>(e.y)};
            using platform::window::devices::EventKind;
            if (e.kind == EventKind::ButtonDown && e.button == 1) {
                canvas->BeginStroke(0, p, 0);
                down = true;
            } else if (e.kind == EventKind::Motion && down) {
                canvas->ContinueStroke(0, p);
            } else if (e.kind == EventKind::ButtonUp && e.button == 1 && down) {
                canvas->EndStroke(0, p);
                down = false;
                ++ups;
            }
        }
        wt::PumpMessages();
    };
    // Routes pending input and samples (x, y) again on each try, returning whether red was seen
    // before PumpUntil stopped.
    auto inkAt = [&](int x, int y) {
        uint32_t seen = 0;
        PumpUntil([&] {
            route();
            seen = RootPixelWhen(x, y, [](uint32_t p) { return NearRgb(p, 0xFF0000, 40); }, 20);
            return NearRgb(seen, 0xFF0000, 40);
        });
        return NearRgb(seen, 0xFF0000, 40);
    };

    XTestFakeMotionEvent(TestDpy(), -1, 150, 200, CurrentTime);
    XTestFakeButtonEvent(TestDpy(), 1, True, CurrentTime);
    for (int x = 160; x <= 650; x += 10)
        XTestFakeMotionEvent(TestDpy(), -1, x, 200 + (x - 150) / 5, CurrentTime);
    XSync(TestDpy(), False);
    // Checked while the button is still held, so this is the stroke in progress, not the committed
    // graphic.
    EXPECT_TRUE(inkAt(300, 230)) << "ink along the path before the pen-up";
    EXPECT_TRUE(inkAt(600, 290));
    XTestFakeButtonEvent(TestDpy(), 1, False, CurrentTime);
    XSync(TestDpy(), False);
    // Committed means EndStroke has run and the page holds exactly one graphic.
    EXPECT_TRUE(PumpUntil([&] {
        route();
        return ups > 0 && canvas->m_pages.GetCurrentPage()->GetGraphicCount() == 1;
    })) << "committed";
    EXPECT_TRUE(inkAt(300, 230)) << "the ink stays after the commit";

    CSLWPage* page = canvas->m_pages.GetCurrentPage();
    // After the undo the layer is rebuilt and repainted, and the sample point must go back to the
    // desktop colour.
    page->m_undo.Undo(canvas.get(), page);
    canvas->m_rerender = 1;
    canvas->Invalidate(FALSE);
    canvas->UpdateWindow();
    wt::PumpMessages();
    uint32_t after = 0;
    EXPECT_TRUE(PumpUntil([&] {
        after = RootPixelWhen(300, 230, [](uint32_t p) { return NearRgb(p, kDesktop, 4); }, 20);
        return NearRgb(after, kDesktop, 4);
    })) << "undone: " << std::hex << after;

    // Removed before the canvas and the locals the hook captures by reference are gone.
    platform::window::devices::RemoveDeviceHook(hook);
    canvas.reset();
    desktop.DestroyWindow();
    wt::PumpMessages();
    main.reset();
}
