// Window geometry, z-order, capture, activation and hit testing.
#include <functional>

#include "platform/window/tests/TestWindow.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

class WindowsTest : public WindowTest {
protected:
    // Walks all top-level windows from the front and keeps only those in among, so the result is
    // their relative z-order, front first.
    std::vector<HWND> ZOrder(const std::vector<HWND>& among)
    {
        std::vector<HWND> out;
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
            if (std::find(among.begin(), among.end(), h) != among.end())
                out.push_back(h);
        return out;
    }
};

TEST_F(WindowsTest, ZOrderOfOwnedAndTopmostWindowsFollowsEachSetWindowPos)
{
    HWND a = Make({0, 0, 50, 50});
    HWND b = Make({0, 0, 50, 50}, WS_POPUP | WS_VISIBLE, 0, a);  // owned by a
    HWND c = Make({0, 0, 50, 50});
    const std::vector<HWND> all{a, b, c};
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // One SetWindowPos call and the front-first order and WS_EX_TOPMOST flags it must leave.
    struct Step {
        HWND hwnd;
        HWND after;
        std::vector<HWND> expected;
        std::vector<bool> topmost;  // of a, b, c
    };
    // Each step starts from the previous step's state; for example, the first puts a on top and b,
    // owned by a, comes along above it, giving b, a, c.
    const std::vector<Step> steps = {
        {a, HWND_TOP, {b, a, c}, {false, false, false}},       // the owner brings its owned window along
        {c, HWND_TOPMOST, {c, b, a}, {false, false, true}},    // c enters the topmost band
        {a, HWND_TOP, {c, b, a}, {false, false, true}},        // the top of the normal band is below it
        {b, HWND_BOTTOM, {c, b, a}, {false, false, true}},     // an owned window never goes below its owner
        {a, HWND_TOPMOST, {b, a, c}, {true, true, true}},      // owned windows become topmost with their owner
        {c, HWND_NOTOPMOST, {b, a, c}, {true, true, false}},   // c leaves the band: top of the normal band
        {a, HWND_NOTOPMOST, {b, a, c}, {false, false, false}},
        {c, HWND_TOP, {c, b, a}, {false, false, false}},
        {c, a, {b, a, c}, {false, false, false}},              // inserted after a
        {a, HWND_BOTTOM, {c, b, a}, {false, false, false}},
        {c, HWND_BOTTOM, {b, a, c}, {false, false, false}},    // a window that owns nothing moves alone
        {c, b, {b, c, a}, {false, false, false}},              // after a window owned by another
    };
    int n = 0;
    for (const auto& s : steps) {
        SetWindowPos(s.hwnd, s.after, 0, 0, 0, 0, keep);
        EXPECT_EQ(ZOrder(all), s.expected) << "step " << n;
        // The topmost flag is checked on every window, including those the step did not name,
        // because owned windows change band with their owner.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ((GetWindowLongW(all[i], GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, s.topmost[i])
                << "step " << n << " window " << i;
        ++n;
    }
}

// The layer keeps the top-level records between reorders: windows made, destroyed, hidden and given owned windows
// in between are still found where they are (ASan sees any record kept past its window).
TEST_F(WindowsTest, ReordersAndHitTestsFollowWindowsMadeAndDestroyedInBetween)
{
    const RECT r{10, 10, 60, 60};
    const POINT in{30, 30};
    HWND a = Make(r);
    HWND b = Make(r);
    HWND c = Make(r);
    HWND d = nullptr, e = nullptr;
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<std::vector<HWND>()> expected;  // front first
    };
    // Each step builds on the last; after "b topmost", d is made at the top of the normal band, so
    // it lands between the topmost b and the normal c.
    const std::vector<Step> steps = {
        {"a to the top", [&] { SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, keep); }, [&] { return std::vector{a, c, b}; }},
        {"a destroyed", [&] { DestroyWindow(a); }, [&] { return std::vector{c, b}; }},
        {"b topmost", [&] { SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, keep); }, [&] { return std::vector{b, c}; }},
        {"d made", [&] { d = Make(r); }, [&] { return std::vector{b, d, c}; }},
        {"c topmost", [&] { SetWindowPos(c, HWND_TOPMOST, 0, 0, 0, 0, keep); }, [&] { return std::vector{c, b, d}; }},
        {"c hidden", [&] { SetWindowPos(c, nullptr, 0, 0, 0, 0, keep | SWP_NOZORDER | SWP_HIDEWINDOW); },
         [&] { return std::vector{b, d}; }},
        {"e owned by d", [&] { e = Make(r, WS_POPUP | WS_VISIBLE, 0, d); }, [&] { return std::vector{b, e, d}; }},
        {"d topmost with e", [&] { SetWindowPos(d, HWND_TOPMOST, 0, 0, 0, 0, keep); },
         [&] { return std::vector{e, d, b}; }},
        {"b destroyed", [&] { DestroyWindow(b); }, [&] { return std::vector{e, d}; }},
        {"c to the top while hidden", [&] { SetWindowPos(c, HWND_TOPMOST, 0, 0, 0, 0, keep); },
         [&] { return std::vector{e, d}; }},
        {"c shown", [&] { ShowWindow(c, SW_SHOWNOACTIVATE); }, [&] { return std::vector{c, e, d}; }},
    };
    for (const Step& step : steps) {
        step.change();
        std::vector<HWND> shown;
        // Only visible windows made by this test count, so hidden ones and any other top-level
        // windows are left out of the order.
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
            if (IsWindowVisible(h) && std::find(made_.begin(), made_.end(), h) != made_.end())
                shown.push_back(h);
        const std::vector<HWND> expected = step.expected();
        EXPECT_EQ(shown, expected) << step.what;
        // All windows share the rect r and in lies inside it, so the hit test must give the front
        // visible window.
        EXPECT_EQ(WindowFromPoint(in), expected.front()) << step.what;
    }
}

// The 300 by 300 captioned window has a 3-pixel border at the left, right and bottom and 26 pixels
// above the client area, so the client area is 294 by 271 and starts at screen point 103, 76.
TEST_F(WindowsTest, ClientAndScreenMappingIncludesFramesAndMirroredParents)
{
    HWND top = Make({100, 50, 400, 350}, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    RECT cr;
    GetClientRect(top, &cr);
    EXPECT_EQ(cr.right, 300 - 6);
    EXPECT_EQ(cr.bottom, 300 - 3 - 26);
    POINT p{0, 0};
    ClientToScreen(top, &p);
    EXPECT_EQ(p.x, 103);
    EXPECT_EQ(p.y, 76);
    HWND child = Make({10, 20, 60, 40}, WS_CHILD | WS_VISIBLE, 0, top);
    RECT wr;
    GetWindowRect(child, &wr);
    // The child's rect is relative to the parent's client origin: 103 + 10 and 76 + 20.
    EXPECT_EQ(wr.left, 113);
    EXPECT_EQ(wr.top, 96);

    HWND rtl = Make({0, 0, 200, 100}, WS_POPUP | WS_VISIBLE, WS_EX_LAYOUTRTL);
    HWND mirrored = Make({10, 0, 50, 20}, WS_CHILD | WS_VISIBLE, 0, rtl);
    GetWindowRect(mirrored, &wr);
    // The mirrored parent has no frame and is 200 wide, so child x 10 to 50 maps to screen 200 -
    // 50 = 150 through 200 - 10 = 190.
    EXPECT_EQ(wr.left, 150) << "client x counts from the right edge of a mirrored parent";
    EXPECT_EQ(wr.right, 190);
    POINT q{190, 5};
    ScreenToClient(rtl, &q);
    EXPECT_EQ(q.x, 10);
}

TEST_F(WindowsTest, CaptureTakesTheMouseUntilReleased)
{
    HWND left = Make({0, 0, 100, 100});
    HWND right = Make({100, 0, 200, 100});
    PumpMessages();
    ClearLog();
    SetCapture(left);
    // Screen point 150, 20 is over right, yet the capture sends it to left, whose client origin is
    // 0, 0, so x stays 150.
    platform::window::testing::MouseMove(150, 20);
    PumpMessages();
    auto seen = Taken();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().hwnd, left);
    EXPECT_EQ(seen.back().msg, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(GET_X_LPARAM(seen.back().lParam), 150) << "coordinates are in the capturing window's client area";

    SetCapture(right);  // the old capturer is told who took it
    // Checked without pumping: WM_CAPTURECHANGED reaches left during SetCapture, with the new
    // capturing window in lParam.
    seen = Taken();
    EXPECT_EQ(seen.back().hwnd, left);
    EXPECT_EQ(seen.back().msg, static_cast<UINT>(WM_CAPTURECHANGED));
    EXPECT_EQ(reinterpret_cast<HWND>(seen.back().lParam), right);

    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    ClearLog();
    platform::window::testing::MouseMove(50, 20);
    PumpMessages();
    seen = Taken();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().hwnd, left);
    // After release, the move goes to the window under the pointer, and right, though it held the
    // capture, has no logged message.
    EXPECT_EQ(MessagesOf(right), (std::vector<UINT>{}));
}

// A drag moves the window under the pointer while later motion is already queued: each message's client point
// is taken where the window is when the message is handled.
TEST_F(WindowsTest, QueuedMouseMessagesGetClientPointsWhereTheWindowIsWhenTaken)
{
    HWND h = Make({100, 100, 300, 200});
    PumpMessages();
    SetCapture(h);
    ClearLog();
    platform::window::testing::MouseMove(150, 120);
    platform::window::testing::MouseMove(170, 130);
    // The window moves from 100, 100 to 120, 110 after both moves are queued but before either is
    // handled.
    SetWindowPos(h, nullptr, 120, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    ReleaseCapture();
    std::vector<POINT> points;
    for (const auto& m : Taken())
        if (m.hwnd == h && m.msg == WM_MOUSEMOVE)
            points.push_back(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
    ASSERT_EQ(points.size(), 2u);
    // Screen 150, 120 minus the new origin 120, 110 gives 30, 10; against the old origin it would
    // have been 50, 20.
    EXPECT_EQ(points[0].x, 30);
    EXPECT_EQ(points[0].y, 10);
    EXPECT_EQ(points[1].x, 50);
    EXPECT_EQ(points[1].y, 20);
}

TEST_F(WindowsTest, ClickActivatesUnlessTheWindowRefusesActivation)
{
    HWND a = Make({0, 0, 100, 100});
    HWND panel = Make({200, 0, 300, 100}, WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE);
    // a, a visible popup made first, is active; making the WS_EX_NOACTIVATE panel did not change
    // that.
    EXPECT_EQ(GetActiveWindow(), a);
    platform::window::testing::Click(250, 50);
    PumpMessages();
    EXPECT_EQ(GetActiveWindow(), a) << "a WS_EX_NOACTIVATE panel takes clicks without activation";
    EXPECT_FALSE(MessagesOf(panel).empty());

    HWND foreign = platform::window::testing::CreateForeignWindow(L"ForeignApp", L"", {400, 0, 500, 100});
    platform::window::testing::ActivateForeignApplication(foreign);
    // GetActiveWindow only reports this application's windows, so it gives null while the foreign
    // one is in the foreground.
    EXPECT_EQ(GetActiveWindow(), nullptr) << "another application is active";
    EXPECT_EQ(GetForegroundWindow(), foreign);
    DWORD pid = 0;
    GetWindowThreadProcessId(foreign, &pid);
    EXPECT_NE(pid, GetCurrentProcessId());
    DestroyWindow(foreign);
}

TEST_F(WindowsTest, CursorShowCountIsASignedCounter)
{
    int count = 0;
    // ShowCursor returns the count after the change; the loop stops at the first value below -10,
    // and the second loop counts back up to the first non-negative value.
    while ((count = ShowCursor(FALSE)) >= -10) {
    }
    EXPECT_EQ(count, -11);
    while ((count = ShowCursor(TRUE)) < 0) {
    }
    EXPECT_EQ(count, 0);
    SetCursorPos(12, 34);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
}

TEST_F(WindowsTest, PropertiesSearchAndEnumeration)
{
    HWND a = Make({0, 0, 10, 10}, WS_POPUP | WS_VISIBLE, 0, nullptr, L"Alpha");
    // The handle value is arbitrary; the property only stores and returns it.
    EXPECT_TRUE(SetPropW(a, L"MicrosoftTabletPenServiceProperty", reinterpret_cast<HANDLE>(0x10019)));
    EXPECT_EQ(GetPropW(a, L"MicrosoftTabletPenServiceProperty"), reinterpret_cast<HANDLE>(0x10019));
    EXPECT_EQ(RemovePropW(a, L"MicrosoftTabletPenServiceProperty"), reinterpret_cast<HANDLE>(0x10019));
    EXPECT_EQ(GetPropW(a, L"MicrosoftTabletPenServiceProperty"), nullptr);
    // A property set by its atom is the one of the atom's name, whatever the letter case.
    const ATOM atom = GlobalAddAtomW(L"MicrosoftTabletPenServiceProperty");
    ASSERT_NE(atom, 0);
    // Atom names ignore letter case, so the second add returns the same atom and adds a second
    // reference.
    EXPECT_EQ(GlobalAddAtomW(L"microsofttabletpenserviceproperty"), atom);
    SetPropW(a, MAKEINTRESOURCEW(atom), reinterpret_cast<HANDLE>(1));
    EXPECT_EQ(GetPropW(a, L"MICROSOFTTABLETPENSERVICEPROPERTY"), reinterpret_cast<HANDLE>(1));
    GlobalDeleteAtom(atom);
    EXPECT_EQ(GlobalFindAtomW(L"MicrosoftTabletPenServiceProperty"), atom) << "one reference is left";
    GlobalDeleteAtom(atom);
    EXPECT_EQ(GlobalFindAtomW(L"MicrosoftTabletPenServiceProperty"), 0);
    EXPECT_EQ(FindWindowW(L"SlwTestWindow", L"Alpha"), a);
    EXPECT_EQ(FindWindowW(L"SlwTestWindow", L"Beta"), nullptr);
    wchar_t name[64];
    // The returned length leaves out the terminating null: "SlwTestWindow" has 13 characters.
    EXPECT_EQ(GetClassNameW(a, name, 64), 13);
    EXPECT_STREQ(name, L"SlwTestWindow");
    std::vector<HWND> found;
    // The lambda captures nothing, so it converts to the callback function pointer; the vector is
    // passed through the LPARAM.
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    EXPECT_NE(std::find(found.begin(), found.end(), a), found.end());
}

TEST_F(WindowsTest, HidingTheActiveWindowActivatesItsOwner)
{
    HWND owner = Make({0, 0, 100, 100});
    HWND popup = Make({10, 10, 50, 50}, WS_POPUP | WS_VISIBLE, 0, owner);
    // The owned popup, shown last, took activation from its owner when it was made.
    EXPECT_EQ(GetActiveWindow(), popup);
    EXPECT_EQ(GetLastActivePopup(owner), popup);
    ShowWindow(popup, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetLastActivePopup(owner), owner) << "a hidden popup is not the last active one";
    EXPECT_FALSE(IsWindowVisible(popup));
    DestroyWindow(owner);
    // TearDown's IsWindow check then skips popup, which went with its owner.
    EXPECT_FALSE(IsWindow(popup)) << "owned windows are destroyed with their owner";
}

TEST_F(WindowsTest, ResizableWindowsKeepWithinTheSizesTheyReport)
{
    HWND h = Make({0, 0, 400, 300}, WS_POPUP | WS_VISIBLE | WS_THICKFRAME);
    HWND fixed = Make({0, 0, 400, 300});
    // Both windows report the same limits; only the one with WS_THICKFRAME is expected to be held
    // to them.
    for (HWND w : {h, fixed})
        OnMessage(w, [](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT&) {
            if (msg != WM_GETMINMAXINFO)
                return false;
            auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
            mmi->ptMinTrackSize = POINT{320, 240};
            mmi->ptMaxTrackSize = POINT{800, 600};
            mmi->ptMaxSize = POINT{1000, 700};
            return true;
        });
    RECT r;
    SetWindowPos(h, nullptr, 0, 0, 100, 100, SWP_NOZORDER | SWP_NOMOVE);
    GetWindowRect(h, &r);
    // The asked-for 100 by 100 is raised to the minimum tracking size 320 by 240; below, 5000 is
    // cut to the maximum tracking width 800.
    EXPECT_EQ(r.right - r.left, 320);
    EXPECT_EQ(r.bottom - r.top, 240);
    MoveWindow(h, 0, 0, 5000, 5000, TRUE);
    GetWindowRect(h, &r);
    EXPECT_EQ(r.right - r.left, 800);
    ShowWindow(h, SW_SHOWMAXIMIZED);
    GetWindowRect(h, &r);
    EXPECT_EQ(r.right - r.left, 1000) << "the maximised size is the one asked for, beyond the tracking size";
    EXPECT_TRUE(IsZoomed(h));
    SetWindowPos(fixed, nullptr, 0, 0, 100, 100, SWP_NOZORDER | SWP_NOMOVE);
    GetWindowRect(fixed, &r);
    EXPECT_EQ(r.right - r.left, 100) << "a window without a sizing frame takes any size";
}

TEST_F(WindowsTest, PaintComesFromTheInvalidRegionAndUpdateWindowPaintsAtOnce)
{
    HWND h = Make({0, 0, 100, 100});
    PumpMessages();
    ClearLog();
    // Both invalidations merge into one update region, so a single WM_PAINT is expected.
    InvalidateRect(h, nullptr, TRUE);
    RECT r{10, 10, 20, 20};
    InvalidateRect(h, &r, FALSE);
    UpdateWindow(h);
    // Logged before any pump: UpdateWindow sends WM_PAINT at once instead of queuing it.
    EXPECT_EQ(MessagesOf(h), (std::vector<UINT>{WM_PAINT}));
    PumpMessages();
    EXPECT_EQ(MessagesOf(h), (std::vector<UINT>{WM_PAINT})) << "painting validated the window";
    ShowWindow(h, SW_HIDE);
    ClearLog();
    InvalidateRect(h, nullptr, TRUE);
    PumpMessages();
    EXPECT_TRUE(MessagesOf(h).empty()) << "hidden windows get no WM_PAINT";
}

}  // namespace
