// The screen tools on a real X display: a click in the spotlight's hole reaches the window below, and the
// magnifiers show the display's pixels (there the live one cannot leave listed windows out).
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "board/panels/DlgLupe.h"
#include "board/panels/DlgSpotShade.h"
#include "board/panels/testing/ScreenToolsFakes.h"
#include "platform/gdi/Resources.h"
#include "platform/window/Screen.h"
// X headers last: their macros would break the others.
#include "platform/window/tests/X11Env.h"
#include <X11/extensions/XTest.h>

namespace {

using namespace slwtest;
namespace wt = platform::window::testing;

const auto* g_env = RegisterX11Env();

// Paints itself in one colour, or in four 100 x 100 blocks, and counts the left presses it gets.
class CPainted : public CWnd {
public:
    explicit CPainted(bool blocks) : m_bBlocks(blocks) {}
    static constexpr COLORREF kColors[4] = {RGB(220, 30, 30), RGB(30, 200, 60), RGB(40, 60, 230), RGB(240, 220, 20)};
    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        for (int i = 0; i < (m_bBlocks ? 4 : 1); ++i) {
            HBRUSH b = ::CreateSolidBrush(m_bBlocks ? kColors[i] : RGB(240, 240, 240));
            RECT r = m_bBlocks ? RECT{(i % 2) * 100, (i / 2) * 100, (i % 2) * 100 + 100, (i / 2) * 100 + 100} : ps.rcPaint;
            ::FillRect(dc, &r, b);
            ::DeleteObject(b);
        }
        ::EndPaint(m_hWnd, &ps);
    }
    void OnLButtonDown(UINT, POINT point) override
    {
        ++m_nPresses;
        m_ptLast = point;
    }
    // A second quick press at one point is a double click.
    void OnLButtonDblClk(UINT flags, POINT point) override { OnLButtonDown(flags, point); }
    bool m_bBlocks;
    int m_nPresses = 0;
    POINT m_ptLast{};
};

void ClickAt(int x, int y)
{
    XTestFakeMotionEvent(TestDpy(), -1, x, y, CurrentTime);
    XTestFakeButtonEvent(TestDpy(), 1, True, CurrentTime);
    XTestFakeButtonEvent(TestDpy(), 1, False, CurrentTime);
    XSync(TestDpy(), False);
}

bool Near(uint32_t rgb, COLORREF c)
{
    return std::abs(static_cast<int>(rgb >> 16 & 255) - GetRValue(c)) <= 3 && std::abs(static_cast<int>(rgb >> 8 & 255) - GetGValue(c)) <= 3 &&
           std::abs(static_cast<int>(rgb & 255) - GetBValue(c)) <= 3;
}

class ScreenToolsX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
        main_ = std::make_unique<CScreenToolsFakeMain>();
        main_->m_rcScreen = RECT{0, 0, 1920, 1080};
        main_->m_rcToolBoxMonitor = RECT{400, 0, 1920, 1080};
        main_->m_rcPage = RECT{0, 0, 1920, 1080};
    }
    void TearDown() override
    {
        wt::PumpMessages();
        main_.reset();
    }
    std::unique_ptr<CScreenToolsFakeMain> main_;
};

TEST_F(ScreenToolsX11Test, AClickInTheSpotlightsHoleReachesTheWindowBelow)
{
    CPainted below(false);
    ASSERT_TRUE(below.CreateEx(0, AfxWndClassName(), L"below", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return wt::DisplayWindowOf(below.m_hWnd) != 0 && Near(RootPixel(960, 540), RGB(240, 240, 240)); }));
    auto* spot = new CDlgSpotShade(CDlgSpotShade::kSpotRectangle, nullptr, nullptr, nullptr);
    spot->ShowWindow(SW_SHOWNOACTIVATE);
    spot->UpdateWindow();
    EXPECT_TRUE(PumpUntil([&] { return wt::DisplayWindowOf(spot->m_hWnd) != 0 && (RootPixel(50, 50) & 0xFF) < 100; }));
    // The hole shows the window below; the rest is darkened.
    EXPECT_TRUE(Near(RootPixel(960, 540), RGB(240, 240, 240)));
    EXPECT_EQ(::WindowFromPoint(POINT{960, 540}), below.m_hWnd);

    ClickAt(960, 540);
    EXPECT_TRUE(PumpUntil([&] { return below.m_nPresses == 1; }));
    EXPECT_EQ(below.m_ptLast.x, 960);
    EXPECT_EQ(below.m_ptLast.y, 540);
    // A click on the dark part stays with the overlay: after one more click in the hole, the window below has two.
    ClickAt(50, 50);
    EXPECT_TRUE(PumpUntil([&] { return spot->m_ptDragStart.x == 50 && spot->m_ptDragStart.y == 50 && ::GetCapture() == nullptr; }));
    ClickAt(960, 540);
    EXPECT_TRUE(PumpUntil([&] { return below.m_nPresses >= 2; }));
    wt::PumpMessages();
    EXPECT_EQ(below.m_nPresses, 2);

    spot->DestroyWindow();  // deletes itself
    below.DestroyWindow();
}

TEST_F(ScreenToolsX11Test, MagnifiersShowTheDisplaysPixelsAndTheLiveOneCannotLeaveWindowsOut)
{
    CPainted pattern(true);
    ASSERT_TRUE(pattern.CreateEx(0, AfxWndClassName(), L"pattern", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return Near(RootPixel(150, 150), CPainted::kColors[3]); }));
    const RECT source{0, 0, 200, 200};
    main_->m_rcScreen = RECT{0, 0, 800, 600};  // zoom 2.55, view 510 x 510
    main_->m_rcToolBoxMonitor = RECT{400, 0, 1200, 600};

    CDlgLupe lupe;
    ASSERT_TRUE(lupe.Create(CDlgLupe::kTemplateId, nullptr));
    lupe.SetSourceRect(&source, FALSE);
    lupe.ShowWindow(SW_SHOWNOACTIVATE);
    POINT view{382, 127};  // source (149, 49): the green block
    lupe.ClientToScreen(&view);
    EXPECT_TRUE(PumpUntil([&] { return Near(RootPixel(view.x, view.y), CPainted::kColors[1]); })) << std::hex << RootPixel(view.x, view.y);
    lupe.DestroyWindow();

    auto ex = std::make_unique<CDlgLupeEx>();
    ASSERT_TRUE(ex->Create(CDlgLupeEx::kTemplateId, nullptr));
    ex->SetSourceRect(&source, FALSE, FALSE);
    ex->AddExcludedWindow(pattern.m_hWnd);
    ex->ShowWindow(SW_SHOWNOACTIVATE);
    ex->UpdateSource();
    view = POINT{127, 382};  // source (49, 149): the blue block, shown although its window is listed
    ex->ClientToScreen(&view);
    EXPECT_TRUE(PumpUntil([&] {
        ex->UpdateSource();
        return Near(RootPixel(view.x, view.y), CPainted::kColors[2]);
    })) << std::hex << RootPixel(view.x, view.y);
    ex->DestroyWindow();
    pattern.DestroyWindow();
}

}  // namespace
