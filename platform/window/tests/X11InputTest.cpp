// A person at a real X display: popup menus drawn by the layer (picked with the pointer or keys, dismissed by Esc
// or a click outside), activation that follows the focus and the window manager, cursors and text input.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/detail/Codecs.h"
#include "platform/window/Cursors.h"
#include "platform/window/KeyInput.h"
#include "platform/window/Menu.h"
#include "platform/window/Screen.h"
// X headers last: their macros (None, Bool, Status) would break the others.
#include "X11Env.h"
#include <X11/extensions/XTest.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

namespace {

using namespace slwtest;
namespace wt = platform::window::testing;

// The call's value is kept only so that it runs during static initialisation, before main; by then
// the Xvfb server is up and the test's own connection is open for every test below.
const auto* g_env = RegisterX11Env();

// This is the owner's client fill. Read back from the root window it is 0x285AA0 (40 = 0x28, 90 =
// 0x5A, 160 = 0xA0), which is the value the drawing test waits for where the menu was.
constexpr COLORREF kOwnerColour = RGB(40, 90, 160);

// OwnerProc writes into this record through g_log and the tests read it. Each SetUp replaces it
// with a fresh one, and cases within a test clear only the parts they check.
struct OwnerLog {
    std::vector<UINT> selected;      // ids of WM_MENUSELECT, 0xFFFF0000 for the menu's end
    std::vector<UINT> commands;
    std::vector<UINT> activations;   // LOWORD of each WM_ACTIVATE
    std::wstring typed;              // WM_CHAR
    // Runs at the menu loop's first idle with the menu window: what the person does.
    std::function<void(HWND)> act;
    // This flag is set before act runs, so act fires once per TrackPopupMenu. An act that sets it
    // back to false asks to be called again at the next idle, as the sub-menu test does.
    bool acted = false;
    // This is the menu window's screen rectangle at the idle that ran act. It is taken before act,
    // so a test can check where the menu opened.
    RECT menuRect{};
};
OwnerLog g_log;

// Paints its client area in kOwnerColour so that pixels under a menu can be told apart, and logs
// menu, command, activation and character messages into g_log. All other messages go to
// DefWindowProcW.
LRESULT OwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH b = CreateSolidBrush(kOwnerColour);
        RECT rc;
        GetClientRect(h, &rc);
        FillRect(dc, &rc, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_MENUSELECT:
        // HIWORD 0xFFFF marks the menu closing. It is logged as 0xFFFF0000 so that it cannot be
        // mistaken for id 0, which the tests treat as a separator.
        g_log.selected.push_back(HIWORD(wp) == 0xFFFF ? 0xFFFF0000u : LOWORD(wp));
        return 0;
    case WM_COMMAND:
        g_log.commands.push_back(LOWORD(wp));
        return 0;
    case WM_ACTIVATE:
        g_log.activations.push_back(LOWORD(wp));
        return 0;
    case WM_CHAR:
        g_log.typed.push_back(static_cast<wchar_t>(wp));
        return 0;
    case WM_ENTERIDLE:
        // wParam 2 (MSGF_MENU) marks an idle of the menu loop, and lParam is taken as the menu's
        // window. acted keeps act from running again at every later idle while the loop continues.
        if (wp == 2 && !g_log.acted && g_log.act) {
            g_log.acted = true;
            GetWindowRect(reinterpret_cast<HWND>(lp), &g_log.menuRect);
            g_log.act(reinterpret_cast<HWND>(lp));
        }
        return 0;
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

// Moves the pointer to absolute root coordinates through XTest; screen -1 means the current
// screen. XSync returns only once the server has taken the request.
void Motion(int x, int y)
{
    XTestFakeMotionEvent(TestDpy(), -1, x, y, CurrentTime);
    XSync(TestDpy(), False);
}

// Moves first so that the press lands at (x, y), then presses and releases button 1. Both requests
// have reached the server before the function returns.
void Click(int x, int y)
{
    Motion(x, y);
    XTestFakeButtonEvent(TestDpy(), 1, True, CurrentTime);
    XTestFakeButtonEvent(TestDpy(), 1, False, CurrentTime);
    XSync(TestDpy(), False);
}

// Uses the key that the server's current mapping gives for sym. A keysym on no key yields keycode
// 0, so such keysyms must be mapped first, as MapSpareKey does.
void Key(KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(TestDpy(), sym);
    XTestFakeKeyEvent(TestDpy(), code, True, CurrentTime);
    XTestFakeKeyEvent(TestDpy(), code, False, CurrentTime);
    XSync(TestDpy(), False);
}

// Each test gets a fresh owner window and a four-item popup menu: an item, a separator, a grey
// item and a checked item. The row-counting helpers and the cases rely on that order.
class X11InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(TestDpy(), nullptr);
        platform::clock::UseRealClock();
        wt::ResetInputState();
        // g_log is global, so it is reset before the owner exists. Otherwise an act left by an
        // earlier test could fire in this test's first menu.
        g_log = OwnerLog{};
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = L"SlwMenuOwner";
        WNDCLASSEXW existing;
        // The class outlives each test within the process, so it is registered only when its name
        // is not yet known.
        if (!GetClassInfoExW(nullptr, wc.lpszClassName, &existing))
            RegisterClassExW(&wc);
        // The owner covers (200,150)-(800,550). The menus at (300,200) open over it, Settle's
        // points (250..289, 300) lie on it, and WindowFromPoint at (300,200) finds it.
        owner_ = CreateWindowExW(0, wc.lpszClassName, L"Owner", WS_POPUP | WS_VISIBLE, 200, 150, 600, 400, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        // The activation and typing tests start from the owner being in front.
        SetForegroundWindow(owner_);
        menu_ = CreatePopupMenu();
        AppendMenuW(menu_, MF_STRING, 101, L"Open the first file");
        AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu_, MF_STRING | MF_GRAYED, 102, L"(None)");
        AppendMenuW(menu_, MF_STRING | MF_CHECKED, 103, L"Second");
        // Lets the layer handle creation and activation before the test begins, so the owner is
        // shown.
        wt::PumpMessages();
    }
    void TearDown() override
    {
        DestroyMenu(menu_);
        if (IsWindow(owner_))
            DestroyWindow(owner_);
        // Handles the destruction before the next test. The pointer is then parked at (1900,1060),
        // far from where the next owner and its menus open.
        wt::PumpMessages();
        wt::ResetInputState();
        Motion(1900, 1060);
    }
    HWND owner_ = nullptr;
    HMENU menu_ = nullptr;
};

// The display's pixels of a screen rectangle (0xRRGGBB), read in one request.
struct Shot {
    // The rectangle is in root coordinates. px is row-major, with right - left pixels per row.
    RECT r{};
    std::vector<uint32_t> px;
    // Takes screen coordinates. With r = (300,200,400,260), At(310,205) reads index 5 * 100 + 10 =
    // 510. There is no range check, so points must lie inside r.
    uint32_t At(int x, int y) const
    {
        return px[static_cast<size_t>(y - r.top) * static_cast<size_t>(r.right - r.left) + (x - r.left)];
    }
};

// Reads the whole rectangle of the root with one XGetImage. If that returns null, every pixel
// stays 0.
Shot Grab(const RECT& r)
{
    Shot s;
    s.r = r;
    const int w = r.right - r.left, h = r.bottom - r.top;
    s.px.assign(static_cast<size_t>(w) * h, 0);
    XImage* img = XGetImage(TestDpy(), DefaultRootWindow(TestDpy()), r.left, r.top, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!img)
        return s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.px[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF;
    XDestroyImage(img);
    return s;
}

// Writes what a person sees there to a PNG.
void WriteShot(const Shot& s, const std::filesystem::path& file)
{
    platform::gdi::codec::Picture pic;
    pic.width = s.r.right - s.r.left;
    pic.height = s.r.bottom - s.r.top;
    for (uint32_t p : s.px)
        pic.pixels.push_back(p | 0xFF000000u);
    std::vector<uint8_t> bytes;
    // An ASSERT inside a void helper returns only from this helper; the test that called it goes
    // on.
    ASSERT_TRUE(platform::gdi::codec::Encode(platform::gdi::codec::Format::Png, pic, false, 0, bytes));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Rows of the menu's items on the display: runs of lines that hold something other than the face colour.
std::vector<std::pair<int, int>> InkRows(const Shot& s)
{
    std::vector<std::pair<int, int>> rows;
    const RECT& r = s.r;
    // The face colour is sampled 3 px in from the top-left corner. The scan keeps 2 px off every
    // edge, so the menu's frame is not counted as ink.
    const uint32_t face = s.At(r.left + 3, r.top + 3);
    bool in = false;
    for (int y = r.top + 2; y < r.bottom - 2; ++y) {
        bool ink = false;
        for (int x = r.left + 2; x < r.right - 2 && !ink; ++x)
            ink = s.At(x, y) != face;
        // A run starts only where a line without ink is followed by one with ink; after that each
        // further ink line moves the run's end down.
        if (ink && !in)
            rows.push_back({y, y});
        if (ink)
            rows.back().second = y;
        in = ink;
    }
    return rows;
}

// The centre of the n-th row of ink (an item) of the menu on the display.
POINT RowCentre(const RECT& menu, size_t n)
{
    // Grabs the screen afresh on each call, so it sees the menu as drawn at that moment. With
    // fewer runs than n+1, it returns a point 200 px past the bottom-right corner, outside the
    // menu.
    const auto rows = InkRows(Grab(menu));
    if (n >= rows.size())
        return POINT{menu.right + 200, menu.bottom + 200};
    // x is the menu's middle and y the middle of the run. A run {205,214} in a menu spanning x =
    // 300..420 gives (360, 209).
    return POINT{(menu.left + menu.right) / 2, (rows[n].first + rows[n].second) / 2};
}

// Each case opens the menu at (300,200) and acts from the first idle. With TPM_RETURNCMD,
// TrackPopupMenu returns the chosen id, or 0 when the menu is dismissed.
TEST_F(X11InputTest, APointerPickHoversThenCommandsAndEscOrAClickOutsideDismisses)
{
    struct Case {
        const char* name;
        std::function<void(const RECT&)> act;  // given the menu's rectangle on screen
        UINT picked;
    };
    // Rows of ink: the first item, the separator, the grey item, the checked item.
    const auto clickRow = [](const RECT& r, size_t n) {
        const POINT p = RowCentre(r, n);
        Click(p.x, p.y);
    };
    const Case cases[] = {
        {"click on the first item", [&](const RECT& r) { clickRow(r, 0); }, 101},
        {"click on the checked item", [&](const RECT& r) { clickRow(r, 3); }, 103},
        {"a grey item takes no pick; Esc dismisses",
         [&](const RECT& r) {
             clickRow(r, 2);
             Key(XK_Escape);
         },
         0},
        {"a click outside", [](const RECT& r) { Click(r.right + 100, r.bottom + 100); }, 0},
        {"keys: down to the third item (over the separator), return", [](const RECT&) {
             // With nothing highlighted at the start, the three presses land on 101, then on the
             // grey 102 (stepping over the separator), then on 103, which Return picks.
             Key(XK_Down);
             Key(XK_Down);
             Key(XK_Down);
             Key(XK_Return);
         },
         103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.selected.clear();
        // Reset for each case so that act runs once per TrackPopupMenu.
        g_log.acted = false;
        // The lambda holds c by reference. It runs only inside the TrackPopupMenu call below,
        // while c is alive.
        g_log.act = [&](HWND menu) {
            RECT r;
            GetWindowRect(menu, &r);
            c.act(r);
        };
        // TrackPopupMenu returns BOOL; with TPM_RETURNCMD that value carries the picked id.
        const UINT got = static_cast<UINT>(TrackPopupMenu(menu_, TPM_RETURNCMD, 300, 200, 0, owner_, nullptr));
        EXPECT_EQ(got, c.picked);
        ASSERT_TRUE(g_log.acted);
        // No alignment flags are given, so the menu's top-left must sit at the point asked for.
        EXPECT_EQ(g_log.menuRect.left, 300);
        EXPECT_EQ(g_log.menuRect.top, 200);
        ASSERT_FALSE(g_log.selected.empty());
        EXPECT_EQ(g_log.selected.back(), 0xFFFF0000u) << "the menu's end is announced last";
        if (c.picked) {
            EXPECT_NE(std::find(g_log.selected.begin(), g_log.selected.end(), c.picked), g_log.selected.end())
                << "the picked item was announced while hovered";
        }
        // Separators have id 0, so a 0 here would mean a separator was announced. The close notice
        // was logged as 0xFFFF0000 to keep it out of this check.
        EXPECT_EQ(std::find(g_log.selected.begin(), g_log.selected.end(), 0u), g_log.selected.end())
            << "separators are never announced";
        // The menu loop must release its pointer capture when it ends.
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // The pick as a posted command, as the recent-files menu uses it.
    g_log.acted = false;
    // Without TPM_RETURNCMD the pick reaches the owner as WM_COMMAND. TPM_RIGHTBUTTON lets either
    // button pick.
    g_log.act = [&](HWND menu) {
        RECT r;
        GetWindowRect(menu, &r);
        clickRow(r, 0);
    };
    EXPECT_TRUE(TrackPopupMenu(menu_, TPM_RIGHTBUTTON, 300, 200, 0, owner_, nullptr));
    // The command is posted, so OwnerProc sees it only once the queue is pumped after the menu
    // returns.
    wt::PumpMessages();
    EXPECT_EQ(g_log.commands, std::vector<UINT>{101});
}

TEST_F(X11InputTest, TheMenuIsDrawnAboveEverythingWithGreyTextAndMirroredRightToLeft)
{
    // Screenshots of the open menus are written into this directory for a person to inspect.
    const std::filesystem::path dir = std::filesystem::path(SLW_PNG_OUT_DIR);
    std::filesystem::create_directories(dir);
    struct Case {
        const char* name;
        UINT flags;
        int x, y;
        bool rtl;
    };
    const Case cases[] = {
        {"left-to-right", TPM_RETURNCMD, 300, 200, false},
        {"right-aligned, right to left", TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_LAYOUTRTL, 700, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT seen{};
        std::vector<std::pair<int, int>> rows;
        int inkLeft = 0, inkRight = 0;  // ink of the short checked item in the left and right half of the menu
        uint32_t greyInk = 0, firstInk = 0;
        g_log.acted = false;
        g_log.act = [&](HWND menu) {
            GetWindowRect(menu, &seen);
            const Shot shot = Grab(seen);
            rows = InkRows(shot);
            const uint32_t face = shot.At(seen.left + 3, seen.top + 3);
            // Darkness is 765 minus the sum of R, G and B: 0 for white and 765 for black. For
            // example, 0x808080 gives 765 - 384 = 381.
            const auto darkness = [](uint32_t p) { return 765u - ((p >> 16) & 0xFF) - ((p >> 8) & 0xFF) - (p & 0xFF); };
            // With fewer than four rows every measure stays 0, and the ASSERT after TrackPopupMenu
            // reports the row count.
            if (rows.size() >= 4) {
                // The darkest pixel of the first, normal item is the level the grey item must stay
                // below.
                for (int y = rows[0].first; y <= rows[0].second; ++y)
                    for (int x = seen.left + 2; x < seen.right - 2; ++x)
                        if (shot.At(x, y) != face)
                            firstInk = std::max(firstInk, darkness(shot.At(x, y)));
                // Row 3 is the short "Second" item. Counting its ink on each side of the menu's
                // middle shows which side the text starts from.
                for (int y = rows[3].first; y <= rows[3].second; ++y)
                    for (int x = seen.left + 2; x < seen.right - 2; ++x)
                        if (shot.At(x, y) != face)
                            (x < (seen.left + seen.right) / 2 ? inkLeft : inkRight)++;
                for (int y = rows[2].first; y <= rows[2].second; ++y)
                    for (int x = seen.left + 2; x < seen.right - 2; ++x)
                        if (shot.At(x, y) != face)
                            greyInk = std::max(greyInk, darkness(shot.At(x, y)));
            }
            RECT around = seen;
            InflateRect(&around, 20, 20);
            // The shot is written before Esc, so the file shows the open menu over the owner with
            // a 20 px margin around it.
            WriteShot(Grab(around), dir / (std::string(c.rtl ? "rtl" : "ltr") + ".png"));
            // Esc closes the menu without a pick, so both cases expect 0 from TrackPopupMenu.
            Key(XK_Escape);
        };
        EXPECT_EQ(TrackPopupMenu(menu_, c.flags, c.x, c.y, 0, owner_, nullptr), 0);
        ASSERT_TRUE(g_log.acted);
        // A right-to-left menu is anchored at its right edge, and a left-to-right one at its left
        // edge.
        EXPECT_EQ(c.rtl ? seen.right : seen.left, c.x);
        // Four rows: the first item, the separator, the grey item, the checked item.
        ASSERT_EQ(rows.size(), 4u);
        // A separator's ink run spans at most two lines.
        EXPECT_LE(rows[1].second - rows[1].first, 1) << "the separator is a line";
        EXPECT_LT(greyInk, firstInk) << "grey text is lighter than normal text";
        // More than three times as much ink must lie on the side where the text starts. For
        // example, 300 right against 90 left passes for right to left.
        if (c.rtl)
            EXPECT_GT(inkRight, inkLeft * 3) << "text reads from the right";
        else
            EXPECT_GT(inkLeft, inkRight * 3) << "text reads from the left";
        // The owner shows again where the menu was.
        // (the server exposes the owner once the menu window is gone; each look brings our windows in step)
        uint32_t under = 0;
        // Up to 2000 rounds of Compose, XSync and a read at (5,5) inside where the menu was, until
        // that point shows the owner's colour.
        for (int i = 0; i < 2000 && under != 0x285AA0u; ++i) {
            platform::screen::Compose();
            XSync(TestDpy(), False);
            under = RootPixel(seen.left + 5, seen.top + 5);
        }
        EXPECT_EQ(under, 0x285AA0u);
    }
}

}  // namespace

namespace {

// Handles messages until the layer has seen the pointer at a new point over the owner: every X event the test
// caused before has been handled by then.
bool Settle()
{
    // The counter only grows, so successive calls target different points along y = 300. If the
    // pointer were already at the target, GetCursorPos would match at once and the wait would
    // prove nothing.
    static int n = 0;
    const POINT p{250 + (n++ % 40), 300};
    platform::screen::Compose();
    Motion(p.x, p.y);
    // The server delivers events in order, so once the layer reports this last motion it has read
    // the earlier events too. The result is false after PumpUntil's 5 s default.
    return PumpUntil([&] {
        POINT c;
        GetCursorPos(&c);
        return c.x == p.x && c.y == p.y;
    });
}

TEST_F(X11InputTest, ActivationFollowsTheDisplaysFocusAndTheWindowManagersActiveWindow)
{
    Display* d = TestDpy();
    const Window root = DefaultRootWindow(d);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(GetForegroundWindow(), owner_);
    // This is the X window behind the owner; 0 would mean there is none.
    const Window ours = static_cast<Window>(wt::DisplayWindowOf(owner_));
    ASSERT_NE(ours, 0u);
    // Another program's window.
    const Window other = XCreateSimpleWindow(d, root, 1000, 100, 100, 100, 0, 0, 0xFFFFFF);
    XMapWindow(d, other);
    XSync(d, False);
    const Atom netActive = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    // Writes _NET_ACTIVE_WINDOW on the root as a window manager would: one 32-bit WINDOW value,
    // where 0 means no active window.
    const auto announce = [&](Window w) {
        XChangeProperty(d, root, netActive, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&w), 1);
        XSync(d, False);
    };
    // The foreground: ours, none, or the other program's window (a handle that is none of ours).
    enum class Front { Ours, Nobody, Other };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool ourWindowActive;
        Front front;
    };
    // The steps run in order, each starting from the state the one before left. For example, "the
    // focus comes back" needs the focus to have left first.
    const Step steps[] = {
        {"another program takes the focus", [&] { XSetInputFocus(d, other, RevertToParent, CurrentTime); }, false,
         Front::Nobody},
        {"the focus comes back", [&] { XSetInputFocus(d, ours, RevertToParent, CurrentTime); }, true, Front::Ours},
        {"the window manager activates another program", [&] { announce(other); }, false, Front::Other},
        {"the window manager activates ours", [&] { announce(ours); }, true, Front::Ours},
        {"the window manager activates none", [&] { announce(0); }, false, Front::Nobody},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        g_log.activations.clear();
        step.act();
        XSync(d, False);
        ASSERT_TRUE(Settle());
        const HWND front = GetForegroundWindow();
        // Another program's window is a handle that is not null, is not the owner, and is not a
        // window of this program (IsWindow is false).
        if (step.front == Front::Other)
            EXPECT_TRUE(front && front != owner_ && !IsWindow(front));
        else
            EXPECT_EQ(front, step.front == Front::Ours ? owner_ : nullptr);
        // Each step must produce exactly one WM_ACTIVATE, so a step that changed nothing or
        // reported twice fails here.
        EXPECT_EQ(g_log.activations, std::vector<UINT>{step.ourWindowActive ? static_cast<UINT>(WA_ACTIVE)
                                                                             : static_cast<UINT>(WA_INACTIVE)});
    }
    // A popup menu's keyboard grab moves the focus for a while; that is no deactivation.
    SetForegroundWindow(owner_);
    ASSERT_TRUE(Settle());
    g_log.activations.clear();
    g_log.acted = false;
    // Esc at the first idle closes the menu with no pick. The keyboard grab the menu held must not
    // produce any WM_ACTIVATE.
    g_log.act = [](HWND) { Key(XK_Escape); };
    EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 300, 200, 0, owner_, nullptr), 0);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(GetForegroundWindow(), owner_);
    EXPECT_TRUE(g_log.activations.empty());
    XDestroyWindow(d, other);
    XSync(d, False);
}

TEST_F(X11InputTest, SetForegroundWindowOnAnotherProgramsWindowAsksTheWindowManager)
{
    Display* d = TestDpy();
    const Window root = DefaultRootWindow(d);
    ASSERT_TRUE(Settle());
    const Window ours = static_cast<Window>(wt::DisplayWindowOf(owner_));
    const Window other = XCreateSimpleWindow(d, root, 1000, 100, 100, 100, 0, 0, 0xFFFFFF);
    XMapWindow(d, other);
    // The test plays the window manager: it hears requests sent to the root window and names the active window.
    XWindowAttributes attrs;
    XGetWindowAttributes(d, root, &attrs);
    // EWMH clients send _NET_ACTIVE_WINDOW requests to the root with SubstructureNotify/Redirect
    // masks, so adding this mask lets the test's connection receive them as ClientMessage events.
    // The old mask is kept to be restored at the end.
    XSelectInput(d, root, attrs.your_event_mask | SubstructureNotifyMask);
    const Atom netActive = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    const auto announce = [&](Window w) {
        XChangeProperty(d, root, netActive, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&w), 1);
        XSync(d, False);
    };
    // The window manager names the other window first, so the layer makes a handle for it. That
    // handle is what SetForegroundWindow is given below.
    announce(other);
    ASSERT_TRUE(Settle());
    const HWND stand = GetForegroundWindow();
    ASSERT_TRUE(stand && !IsWindow(stand));
    announce(ours);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(GetForegroundWindow(), owner_);
    // Discarding the queue drops every event received so far, so only the requests that
    // SetForegroundWindow causes are counted.
    XSync(d, True);  // earlier notices are not requests

    // The call returns TRUE once the request is sent. The foreground changes only when the window
    // manager announces it.
    EXPECT_TRUE(SetForegroundWindow(stand));
    XSync(d, False);
    std::vector<XClientMessageEvent> requests;
    XEvent e;
    // Drains the queued ClientMessage events without blocking; events of other types stay queued.
    while (XCheckTypedEvent(d, ClientMessage, &e))
        if (e.xclient.message_type == netActive)
            requests.push_back(e.xclient);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].window, other);
    EXPECT_EQ(requests[0].format, 32);
    // In EWMH, data.l[0] is the source indication: 1 for an application, 2 for a pager or similar
    // tool.
    EXPECT_EQ(requests[0].data.l[0], 2) << "source indication: a pager's request";
    // The window manager grants it; ours is no longer in front.
    g_log.activations.clear();
    announce(other);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(GetForegroundWindow(), stand);
    EXPECT_EQ(g_log.activations, std::vector<UINT>{static_cast<UINT>(WA_INACTIVE)});

    // Restores the root's mask and names ours active again, then settles so the layer has seen
    // that before the next test.
    XSelectInput(d, root, attrs.your_event_mask);
    announce(ours);
    XDestroyWindow(d, other);
    XSync(d, False);
    ASSERT_TRUE(Settle());
}

// Another program's windows are found by point and by title, in the display's stacking order, and a right click
// sent as mouse input reaches the one under the point as a button-3 press there.
TEST_F(X11InputTest, AnotherProgramsWindowIsFoundAndAMouseClickThroughSendInputReachesIt)
{
    Display* d = TestDpy();
    const Window root = DefaultRootWindow(d);
    ASSERT_TRUE(Settle());
    // Each window is 200x150 at y = 100 with a title and a WM_CLASS, and it selects button events
    // so that presses sent to it reach the test's connection.
    const auto make = [&](const char* title, int x) {
        const Window w = XCreateSimpleWindow(d, root, x, 100, 200, 150, 0, 0, 0xFFFFFF);
        XStoreName(d, w, title);
        XClassHint hint{const_cast<char*>("viewer"), const_cast<char*>("Viewer")};
        XSetClassHint(d, w, &hint);
        XSelectInput(d, w, ButtonPressMask | ButtonReleaseMask);
        XMapWindow(d, w);
        return w;
    };
    const Window below = make("Foreign notes", 950);
    const Window above = make("Foreign viewer", 1000); // mapped later: above without a window manager
    XSync(d, False);
    ASSERT_TRUE(Settle());

    // At (1050,150) both windows overlap: below spans 950..1150 and above spans 1000..1200. At
    // (960,150) only below is present.
    const HWND hit = WindowFromPoint(POINT{1050, 150});
    ASSERT_NE(hit, nullptr);
    EXPECT_FALSE(IsWindow(hit)) << "not one of ours";
    // FindWindowW's first argument is the class, matched here against WM_CLASS's class part
    // "Viewer".
    EXPECT_EQ(FindWindowW(nullptr, L"Foreign viewer"), hit);
    EXPECT_EQ(FindWindowW(L"Viewer", L"Foreign viewer"), hit);
    EXPECT_NE(FindWindowW(nullptr, L"Foreign notes"), hit);
    EXPECT_EQ(FindWindowW(nullptr, L"No such window"), nullptr);
    EXPECT_EQ(WindowFromPoint(POINT{300, 200}), owner_) << "our own window where it is";
    EXPECT_EQ(WindowFromPoint(POINT{960, 150}), FindWindowW(nullptr, L"Foreign notes"));

    // Press and release of the right button at a point of the front window.
    INPUT click[2]{};
    click[0].type = click[1].type = INPUT_MOUSE;
    // The layer takes these as screen pixels: (1070,160) is (70,60) from above's origin
    // (1000,100), which is what the press is checked against.
    click[0].mi.dx = click[1].mi.dx = 1070;
    click[0].mi.dy = click[1].mi.dy = 160;
    click[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_RIGHTDOWN;
    // The release carries no MOVE flag, so it happens where the press left the pointer.
    click[1].mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_RIGHTUP;
    EXPECT_EQ(SendInput(2, click, sizeof(INPUT)), 2u);
    XEvent e{};
    bool pressed = false;
    // Polls with a round trip each time, up to 200000 times. The press reaches the test's
    // connection only after the layer's input has reached the server.
    for (int i = 0; i < 200000 && !pressed; ++i) {
        XSync(d, False);
        pressed = XCheckTypedWindowEvent(d, above, ButtonPress, &e);
    }
    ASSERT_TRUE(pressed);
    EXPECT_EQ(e.xbutton.button, 3u);
    EXPECT_EQ(e.xbutton.x, 70);
    EXPECT_EQ(e.xbutton.y, 60);
    XDestroyWindow(d, above);
    XDestroyWindow(d, below);
    XSync(d, False);
    ASSERT_TRUE(Settle());
}

TEST_F(X11InputTest, TheDisplaysScreenSaverIsReportedAndAControlKeyThroughSendInputWakesIt)
{
    Display* d = TestDpy();
    // Starts at -1, so a call that leaves the value unset reads as neither TRUE nor FALSE.
    const auto running = [] {
        BOOL on = -1;
        EXPECT_TRUE(SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &on, 0));
        return on;
    };
    // ScreenSaverReset turns the saver off and ScreenSaverActive turns it on. Each XSync makes the
    // change happen before the layer is asked.
    XForceScreenSaver(d, ScreenSaverReset);
    XSync(d, False);
    EXPECT_EQ(running(), FALSE);
    XForceScreenSaver(d, ScreenSaverActive);
    XSync(d, False);
    ASSERT_EQ(running(), TRUE);
    // Ctrl down and up, as a press on a canvas sends them.
    platform::window::testing::ResetSentKeyInputs();
    INPUT keys[2]{};
    for (int i = 0; i < 2; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = VK_CONTROL;
        keys[i].ki.wScan = static_cast<WORD>(MapVirtualKeyW(VK_CONTROL, MAPVK_VK_TO_VSC));
        keys[i].ki.dwFlags = KEYEVENTF_EXTENDEDKEY | (i ? KEYEVENTF_KEYUP : 0);
    }
    EXPECT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
    XSync(d, False);
    // Checked right after XSync, with no messages pumped, so SendInput itself must have woken the
    // saver.
    EXPECT_EQ(running(), FALSE);
    EXPECT_EQ(platform::window::testing::SentKeyInputs().size(), 2u);
    ASSERT_TRUE(Settle());
}

}  // namespace

namespace {

// The cursor the display shows now, once it is `width` pixels wide (the layer's request may still be on its way).
XFixesCursorImage* ShownCursor(unsigned width)
{
    for (int i = 0; i < 2000; ++i) {
        XFixesCursorImage* img = XFixesGetCursorImage(TestDpy());
        if (img && img->width == width)
            return img;
        if (img)
            XFree(img);
    }
    return XFixesGetCursorImage(TestDpy());
}

TEST_F(X11InputTest, ACursorMadeFromAPictureShowsWithItsPixelsAndHotSpot)
{
    // 32 x 32: a red disc on clear ground with a half-clear blue dot, as the program draws its marks.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 32;
    // A negative height makes the DIB top-down, so row y of px is screen row y.
    bi.bmiHeader.biHeight = -32;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            px[y * 32 + x] = (x - 16) * (x - 16) + (y - 16) * (y - 16) <= 100 ? 0xFFFF0000u : 0u;
    // Pixel (16,2) lies 14 from the centre, outside the disc, and is set to half-alpha blue.
    px[2 * 32 + 16] = 0x800000FFu;
    ICONINFO info;
    info.xHotspot = 5;
    info.yHotspot = 7;
    info.hbmColor = bitmap;
    HCURSOR cursor = CreateIconIndirect(&info);
    DeleteObject(bitmap);
    ASSERT_NE(cursor, nullptr);

    ASSERT_TRUE(Settle());  // the pointer over our window
    SetCursor(cursor);
    XFixesCursorImage* shown = ShownCursor(32);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 32u);
    EXPECT_EQ(shown->height, 32u);
    EXPECT_EQ(shown->xhot, 5u);
    EXPECT_EQ(shown->yhot, 7u);
    // XFixes gives one unsigned long per pixel holding ARGB; the cast keeps its 32 bits.
    const auto at = [&](int x, int y) { return static_cast<uint32_t>(shown->pixels[y * 32 + x]); };
    EXPECT_EQ(at(16, 16), 0xFFFF0000u) << "the disc";
    EXPECT_EQ(at(0, 0) >> 24, 0u) << "clear ground";
    // Premultiplied: blue 0xFF at alpha 0x80 becomes 0xFF * 0x80 / 0xFF = 0x80, hence 0x80000080.
    EXPECT_EQ(at(16, 2), 0x80000080u) << "half-clear blue, premultiplied";
    {
        platform::gdi::codec::Picture pic;
        pic.width = 32;
        pic.height = 32;
        pic.hasAlpha = true;
        for (int i = 0; i < 32 * 32; ++i) {
            const uint32_t p = static_cast<uint32_t>(shown->pixels[i]);
            const uint32_t a = p >> 24;
            // Undoes the premultiplication for the PNG as c * 255 / a, capped at 255. For example,
            // blue 0x80 at a = 0x80 gives 128 * 255 / 128 = 255, while a clear pixel gets colour
            // 0.
            const auto un = [a](uint32_t c) { return a ? std::min(255u, c * 255 / a) : 0u; };
            pic.pixels.push_back((a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF));
        }
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::gdi::codec::Encode(platform::gdi::codec::Format::Png, pic, true, 0, bytes));
        std::filesystem::create_directories(SLW_PNG_OUT_DIR);
        std::ofstream(std::filesystem::path(SLW_PNG_OUT_DIR) / "cursor.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    XFree(shown);

    // A system shape replaces it; a destroyed cursor is gone once.
    SetCursor(LoadCursorW(nullptr, IDC_CROSS));
    // Width 0 matches no cursor, so this polls the full count and returns what is shown at the
    // end.
    shown = ShownCursor(0);  // whatever width the cursor font gives
    // Keeps reading, up to 2000 more times, while the image still looks like ours (32 wide with
    // hot spot x = 5).
    for (int i = 0; i < 2000 && shown && shown->width == 32 && shown->xhot == 5; ++i) {
        XFree(shown);
        shown = XFixesGetCursorImage(TestDpy());
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->width == 32 && shown->xhot == 5 && shown->yhot == 7);
    XFree(shown);
    EXPECT_TRUE(DestroyCursor(cursor));
    // A second DestroyCursor on the same handle must fail.
    EXPECT_FALSE(DestroyCursor(cursor));
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace

namespace {

// A keycode the server maps to nothing, given the keysym for the test; the mapping is put back by the caller.
KeyCode MapSpareKey(KeySym sym)
{
    Display* d = TestDpy();
    int low = 0, high = 0;
    XDisplayKeycodes(d, &low, &high);
    int per = 0;
    // The map holds `per` keysyms for each keycode from low to high, so level i of keycode k is
    // map[(k - low) * per + i].
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &per);
    KeyCode spare = 0;
    for (int k = high; k >= low && !spare; --k) {
        bool empty = true;
        for (int i = 0; i < per; ++i)
            empty = empty && map[(k - low) * per + i] == NoSymbol;
        if (empty)
            spare = static_cast<KeyCode>(k);
    }
    XFree(map);
    if (spare) {
        KeySym syms[2] = {sym, sym};
        // Two keysyms on one keycode: the key gives sym with or without shift.
        XChangeKeyboardMapping(d, spare, 2, syms, 1);
        XSync(d, False);
    }
    return spare;
}

// Shift is held around a key when its flag is set. Keycodes are looked up at call time, so keys
// bound by MapSpareKey are found.
void Type(const std::vector<std::pair<KeySym, bool>>& keys)  // keysym, with shift
{
    Display* d = TestDpy();
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    for (const auto& [sym, shifted] : keys) {
        const KeyCode code = XKeysymToKeycode(d, sym);
        if (shifted)
            XTestFakeKeyEvent(d, shift, True, CurrentTime);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(d, shift, False, CurrentTime);
    }
    XSync(d, False);
}

TEST_F(X11InputTest, TheComposeKeyAndDeadKeysTypeOneCharacterThroughTheInputMethod)
{
    const KeyCode compose = MapSpareKey(XK_Multi_key);
    ASSERT_NE(compose, 0);
    const KeyCode dead = MapSpareKey(XK_dead_acute);
    ASSERT_NE(dead, 0);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(GetForegroundWindow(), owner_);
    struct Case {
        const char* name;
        std::vector<std::pair<KeySym, bool>> keys;
        std::wstring typed;
    };
    const Case cases[] = {
        {"compose ' e", {{XK_Multi_key, false}, {XK_apostrophe, false}, {XK_e, false}}, L"\u00E9"},
        {"compose o c", {{XK_Multi_key, false}, {XK_o, false}, {XK_c, false}}, L"\u00A9"},
        {"compose s s", {{XK_Multi_key, false}, {XK_s, false}, {XK_s, false}}, L"\u00DF"},
        {"dead acute, shifted E", {{XK_dead_acute, false}, {XK_e, true}}, L"\u00C9"},
        {"plain keys, Enter and Backspace", {{XK_a, false}, {XK_b, true}, {XK_Return, false}, {XK_BackSpace, false}},
         L"aB\r\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.typed.clear();
        Type(c.keys);
        // Settle guarantees that the layer has handled every key event before the typed text is
        // compared.
        ASSERT_TRUE(Settle());
        EXPECT_EQ(g_log.typed, c.typed);
    }
    // Back to the server's keyboard.
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(TestDpy(), compose, 2, none, 1);
    XChangeKeyboardMapping(TestDpy(), dead, 2, none, 1);
    XSync(TestDpy(), False);
}

}  // namespace

namespace {

TEST_F(X11InputTest, ASubMenuOpensBesideItsItemAndItsItemsArePicked)
{
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 201, L"Inner first");
    AppendMenuW(sub, MF_STRING, 202, L"Inner second");
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 101, L"Outer");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"More");
    struct Case {
        const char* name;
        bool pointer;  // else keys
        UINT picked;
    };
    const Case cases[] = {{"hover and click", true, 202}, {"keys: down, down, right, return", false, 201}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int step = 0;
        RECT first{};
        POINT more{};
        g_log.acted = false;
        // act works in steps. The first idle opens the sub-menu from row 1 ("More") by pointer or
        // by keys, and later idles wait until the sub-menu is beside the item and then pick in it.
        g_log.act = [&](HWND root) {
            if (step == 0) {
                GetWindowRect(root, &first);
                const POINT p = RowCentre(first, 1);
                more = p;
                if (c.pointer) {
                    Motion(p.x, p.y);
                } else {
                    // Down to Outer, Down to More, then Right opens the sub-menu with its first
                    // item highlighted, which is why Return later picks 201.
                    Key(XK_Down);
                    Key(XK_Down);
                    Key(XK_Right);
                }
                step = 1;
            } else {
                // Once the sub-menu shows beside the item, pick in it (the second row, or the first with Enter).
                const POINT beside{first.right + 20, more.y};
                HWND there = WindowFromPoint(beside);
                if (!there || there == root) {
                    g_log.acted = false;  // not open yet: look again at the next idle
                    return;
                }
                RECT r;
                GetWindowRect(there, &r);
                if (c.pointer) {
                    RECT both;
                    UnionRect(&both, &first, &r);
                    InflateRect(&both, 10, 10);
                    WriteShot(Grab(both), std::filesystem::path(SLW_PNG_OUT_DIR) / "submenu.png");
                    const POINT p = RowCentre(r, 1);
                    // The move comes first so that the hover highlights the item before the click
                    // picks 202.
                    Motion(p.x, p.y);
                    Click(p.x, p.y);
                } else {
                    Key(XK_Return);
                }
                return;
            }
            // Reached after step 0, so OwnerProc calls act again at the next idle.
            g_log.acted = false;
        };
        EXPECT_EQ(static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 300, 200, 0, owner_, nullptr)), c.picked);
        EXPECT_EQ(step, 1);
    }
    // Esc closes the sub-menu first, then the menu.
    g_log.acted = false;
    // Right opens the sub-menu and Esc closes only that, leaving More highlighted. Up then moves
    // to Outer, and Return picks 101.
    g_log.act = [&](HWND) {
        Key(XK_Down);
        Key(XK_Down);
        Key(XK_Right);
        Key(XK_Escape);
        Key(XK_Up);
        Key(XK_Return);
    };
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 300, 200, 0, owner_, nullptr), 101);
    // sub is attached to menu as its MF_POPUP item, so destroying menu destroys sub too.
    DestroyMenu(menu);
}

}  // namespace
