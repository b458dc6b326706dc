// The tooltip control's showing: mouse messages relayed to it show a tool's text after the initial delay, below the
// pointer and inside the monitor, sized to the text; another tool starts over, leaving every tool, a press, TTM_POP
// and the pop-up time hide it; TTM_UPDATE shows it at once; TTM_SETDELAYTIME changes both delays.
#include "platform/window/CommCtrl.h"
#include "platform/window/tests/TestWindow.h"

using namespace slwtest;

namespace {

class TooltipTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        owner_ = Make(RECT{100, 100, 500, 300});
        tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, owner_,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(tip_, nullptr);
        AddTool(1, RECT{0, 0, 100, 50}, L"First");
        AddTool(2, RECT{200, 0, 300, 50}, L"Second tool");
    }
    void TearDown() override
    {
        DestroyWindow(tip_);
        WindowTest::TearDown();
    }
    void AddTool(UINT_PTR id, RECT rect, const wchar_t* text)
    {
        TOOLINFOW ti;
        ti.hwnd = owner_;
        ti.uId = id;
        ti.rect = rect;
        ti.lpszText = const_cast<LPWSTR>(text);
        SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    // A mouse message at a point of the owner's client area, relayed as its loop would.
    void Relay(UINT message, int x, int y)
    {
        MSG m{};
        m.hwnd = owner_;
        m.message = message;
        m.lParam = MAKELPARAM(x, y);
        SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    static void Wait(uint64_t ms) { platform::window::testing::AdvanceAndPump(ms); }
    bool Shown() const { return IsWindowVisible(tip_) != FALSE; }
    std::wstring Text() const
    {
        wchar_t buffer[64] = {};
        GetWindowTextW(tip_, buffer, 64);
        return buffer;
    }
    HWND owner_ = nullptr;
    HWND tip_ = nullptr;
};

TEST_F(TooltipTest, ARestOverAToolShowsItsTextBelowThePointerAfterTheInitialDelay)
{
    Relay(WM_MOUSEMOVE, 20, 20);
    Wait(499);
    EXPECT_FALSE(Shown());
    Wait(1);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Text(), L"First");
    RECT first;
    GetWindowRect(tip_, &first);
    EXPECT_EQ(first.left, 120);
    EXPECT_GE(first.top, 120 + 16) << "below the pointer";
    // Moves inside the tool keep it; another tool starts the delay over with its own text and size.
    Relay(WM_MOUSEMOVE, 30, 25);
    Wait(10);
    EXPECT_TRUE(Shown());
    Relay(WM_MOUSEMOVE, 250, 20);
    EXPECT_FALSE(Shown());
    Wait(500);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Text(), L"Second tool");
    RECT second;
    GetWindowRect(tip_, &second);
    EXPECT_GT(second.right - second.left, first.right - first.left) << "sized to the longer text";
    // Off every tool it goes.
    Relay(WM_MOUSEMOVE, 150, 20);
    EXPECT_FALSE(Shown());
    Wait(1000);
    EXPECT_FALSE(Shown());
}

TEST_F(TooltipTest, APressTheUpdateMessagePopAndThePopUpTime)
{
    // A press hides it until the pointer leaves the tool.
    Relay(WM_MOUSEMOVE, 20, 20);
    Wait(500);
    ASSERT_TRUE(Shown());
    Relay(WM_LBUTTONDOWN, 20, 20);
    EXPECT_FALSE(Shown());
    Relay(WM_LBUTTONUP, 20, 20);
    Relay(WM_MOUSEMOVE, 22, 20);
    Wait(1000);
    EXPECT_FALSE(Shown());
    // TTM_UPDATE shows the tool under the pointer at once; TTM_POP hides it.
    Relay(WM_MOUSEMOVE, 150, 20);
    Relay(WM_MOUSEMOVE, 20, 20);
    SendMessageW(tip_, TTM_UPDATE, 0, 0);
    EXPECT_TRUE(Shown());
    SendMessageW(tip_, TTM_POP, 0, 0);
    EXPECT_FALSE(Shown());
    // Left alone it pops after 5000 ms; the delays can be set.
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(50, 0));
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(800, 0));
    Relay(WM_MOUSEMOVE, 150, 20);
    Relay(WM_MOUSEMOVE, 20, 20);
    Wait(50);
    ASSERT_TRUE(Shown());
    Wait(799);
    EXPECT_TRUE(Shown());
    Wait(1);
    EXPECT_FALSE(Shown());
    // Deactivated, nothing shows.
    SendMessageW(tip_, TTM_ACTIVATE, FALSE, 0);
    Relay(WM_MOUSEMOVE, 150, 20);
    Relay(WM_MOUSEMOVE, 20, 20);
    Wait(1000);
    EXPECT_FALSE(Shown());
}

TEST_F(TooltipTest, ATipAtTheScreensCornerStaysOnTheMonitor)
{
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(owner_, nullptr, w - 100, h - 50, 100, 50, SWP_NOZORDER | SWP_NOACTIVATE);
    AddTool(1, RECT{0, 0, 100, 50}, L"A tip with a long text near the corner");
    Relay(WM_MOUSEMOVE, 95, 45);
    Wait(500);
    ASSERT_TRUE(Shown());
    RECT r;
    GetWindowRect(tip_, &r);
    EXPECT_LE(r.right, w);
    EXPECT_LE(r.bottom, h);
    EXPECT_LE(r.bottom, h - 50 + 45) << "above the pointer when there is no room below";
}

}  // namespace
