// The layer on a real X display: windows, stacking, painting, layered windows, input, device events, monitors.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/detail/Codecs.h"
#include "platform/system/Clipboard.h"
#include "platform/window/DeviceInput.h"
#include "platform/window/Display.h"
#include "platform/window/DisplayWindows.h"
#include "platform/window/LayeredExtras.h"
#include "platform/window/Screen.h"
// X headers last: their macros (None, Bool, Status) would break the others.
#include "DibSurface.h"
#include "X11Env.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

namespace {

using namespace slwtest;
namespace wt = platform::window::testing;

// Kept at namespace scope so the call runs during static initialization, before any test starts.
const auto* g_env = RegisterX11Env();

// One message as Proc saw it: the window it came to and its parameters.
struct Got {
    HWND h;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};
// g_mx guards g_got; every writer and reader locks it, and Received hands back a copy that callers
// can go through unlocked.
std::mutex g_mx;
std::vector<Got> g_got;

std::vector<Got> Received()
{
    std::lock_guard<std::mutex> lock(g_mx);
    return g_got;
}

// Paints its client area in the colour kept in GWLP_USERDATA and logs what input it gets.
LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // Logs every message in the WM_MOUSEFIRST to WM_MOUSELAST range (wheel messages included), key
    // downs, characters, display changes, system commands and capture changes; key ups and
    // everything else go unlogged.
    if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_KEYDOWN || msg == WM_CHAR ||
        msg == WM_DISPLAYCHANGE || msg == WM_SYSCOMMAND || msg == WM_CAPTURECHANGED) {
        std::lock_guard<std::mutex> lock(g_mx);
        g_got.push_back({h, msg, wp, lp});
    }
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        // The colour comes from GWLP_USERDATA, set by Make; a window made with 0 paints black.
        HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(h, GWLP_USERDATA)));
        FillRect(dc, &rc, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    // Returning 0 keeps WM_SYSCOMMAND away from DefWindowProcW, so the close command from the
    // manager is only logged and the window stays.
    if (msg == WM_SYSCOMMAND)
        return 0;
    return DefWindowProcW(h, msg, wp, lp);
}

// Registered once by the function-local static. CS_HREDRAW and CS_VREDRAW repaint the whole client
// area after a resize, so after SetWindowPos the corners show the window's colour.
const wchar_t* Class()
{
    static bool done = [] {
        WNDCLASSEXW wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = L"SlwX11Test";
        wc.style = CS_HREDRAW | CS_VREDRAW;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)done;
    return L"SlwX11Test";
}

// 0xRRGGBB as the display reports it, from a COLORREF.
constexpr uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Through Rgb, kRed reads back from the display as 0xDC1E28, kBlue as 0x1428E6 and kGreen as
// 0x0AC83C.
constexpr COLORREF kRed = RGB(220, 30, 40);
constexpr COLORREF kBlue = RGB(20, 40, 230);
constexpr COLORREF kGreen = RGB(10, 200, 60);

using Layer = DibSurface;

class X11Test : public ::testing::Test {
protected:
    // Every test starts from the real clock, a reset input state and an empty message log; without
    // a display it stops at the first assertion.
    void SetUp() override
    {
        ASSERT_NE(TestDpy(), nullptr);
        platform::clock::UseRealClock();
        wt::ResetInputState();
        std::lock_guard<std::mutex> lock(g_mx);
        g_got.clear();
    }
    // Besides destroying the test's windows, the pointer is parked near the bottom right corner,
    // away from where tests put their windows, so the next test does not start with the pointer
    // over one of its own.
    void TearDown() override
    {
        for (HWND h : made_)
            if (IsWindow(h))
                DestroyWindow(h);
        wt::PumpMessages();
        wt::ResetInputState();
        XTestFakeMotionEvent(TestDpy(), -1, 1900, 1060, CurrentTime);
        XSync(TestDpy(), False);
    }
    // The colour goes into GWLP_USERDATA after the window exists, so InvalidateRect makes it paint
    // again with that colour.
    HWND Make(RECT r, COLORREF color, DWORD style = WS_POPUP | WS_VISIBLE, DWORD ex = 0, HWND owner = nullptr,
              const wchar_t* title = L"")
    {
        HWND h = CreateWindowExW(ex, Class(), title, style, r.left, r.top, r.right - r.left, r.bottom - r.top, owner,
                                 nullptr, nullptr, nullptr);
        SetWindowLongPtrW(h, GWLP_USERDATA, static_cast<LONG_PTR>(color));
        InvalidateRect(h, nullptr, TRUE);
        made_.push_back(h);
        return h;
    }
    static Window XOf(HWND h) { return static_cast<Window>(wt::DisplayWindowOf(h)); }
    // Our X windows from the bottom of the stack to the top.
    static std::vector<Window> Stack()
    {
        // XQueryTree lists the root's children from the bottom of the stack to the top; windows of
        // other clients are among them too.
        Window rootRet, parent, *kids = nullptr;
        unsigned n = 0;
        XQueryTree(TestDpy(), DefaultRootWindow(TestDpy()), &rootRet, &parent, &kids, &n);
        std::vector<Window> out(kids, kids + n);
        if (kids)
            XFree(kids);
        return out;
    }
    // False when either window is missing from the root's children; otherwise the later index is
    // the higher window.
    static bool IsAbove(Window a, Window b)
    {
        auto s = Stack();
        auto ia = std::find(s.begin(), s.end(), a), ib = std::find(s.begin(), s.end(), b);
        return ia != s.end() && ib != s.end() && ia > ib;
    }
    // The XSync after each fake event makes sure the server has taken it before the call returns.
    static void Motion(int x, int y)
    {
        XTestFakeMotionEvent(TestDpy(), -1, x, y, CurrentTime);
        XSync(TestDpy(), False);
    }
    static void Press(unsigned b, bool down)
    {
        XTestFakeButtonEvent(TestDpy(), b, down ? True : False, CurrentTime);
        XSync(TestDpy(), False);
    }
    // Matches any logged message of that kind for that window, whenever it came.
    static bool Seen(HWND h, UINT msg)
    {
        for (const auto& g : Received())
            if (g.h == h && g.msg == msg)
                return true;
        return false;
    }
    std::vector<HWND> made_;
};

TEST_F(X11Test, AWindowShownMovedResizedAndHiddenMatchesTheLayerOnTheDisplay)
{
    HWND h = Make(RECT{100, 120, 400, 320}, kRed);
    // The display window may appear only after some messages are pumped, so the test waits for it
    // first.
    ASSERT_TRUE(PumpUntil([&] { return XOf(h) != 0; }));
    XWindowAttributes a;
    const struct {
        RECT rc;
    } steps[] = {{RECT{100, 120, 400, 320}}, {RECT{500, 300, 900, 360}}, {RECT{40, 40, 90, 600}}};
    RECT previous{};
    for (const auto& step : steps) {
        // SWP_NOZORDER changes only the place and size, leaving the stacking alone.
        SetWindowPos(h, nullptr, step.rc.left, step.rc.top, step.rc.right - step.rc.left, step.rc.bottom - step.rc.top,
                     SWP_NOZORDER);
        wt::PumpMessages();
        ASSERT_TRUE(XGetWindowAttributes(TestDpy(), XOf(h), &a));
        EXPECT_EQ(a.x, step.rc.left);
        EXPECT_EQ(a.y, step.rc.top);
        EXPECT_EQ(a.width, step.rc.right - step.rc.left);
        EXPECT_EQ(a.height, step.rc.bottom - step.rc.top);
        EXPECT_EQ(a.map_state, IsViewable);
        // Corners and middle show what the window painted; where it was before shows the desktop again.
        const POINT probes[] = {{step.rc.left, step.rc.top},
                                {step.rc.right - 1, step.rc.bottom - 1},
                                {(step.rc.left + step.rc.right) / 2, (step.rc.top + step.rc.bottom) / 2}};
        for (POINT p : probes) {
            EXPECT_EQ(RootPixel(p.x, p.y), Rgb(kRed)) << p.x << "," << p.y;
            // platform::screen::GetPixel must read the same colour as the display; the mask drops
            // the top byte before comparing.
            EXPECT_EQ(platform::screen::GetPixel(p.x, p.y) & 0xFFFFFF, Rgb(kRed));
        }
        // The previous rect's bottom-right pixel must show the desktop, 0, unless the new rect
        // covers it. For example, on the second step previous is {100,120,400,320}, so old is
        // 399,319, outside {500,300,900,360}. The empty previous skips the first step.
        const POINT old{previous.right - 1, previous.bottom - 1};
        if (!IsRectEmpty(&previous) && !PtInRect(&step.rc, old)) {
            EXPECT_EQ(RootPixel(old.x, old.y), 0u);
        }
        previous = step.rc;
    }
    ShowWindow(h, SW_HIDE);
    wt::PumpMessages();
    ASSERT_TRUE(XGetWindowAttributes(TestDpy(), XOf(h), &a));
    EXPECT_EQ(a.map_state, IsUnmapped);
    // Point 50,50 lies inside the last rect {40,40,90,600}, so the hidden window must leave the
    // desktop showing there.
    EXPECT_EQ(RootPixel(50, 50), 0u);
}

TEST_F(X11Test, TitleOwnerAndTopmostBandAreTheWindowsProperties)
{
    HWND owner = Make(RECT{100, 100, 500, 400}, kBlue, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, L"Tafel \u00e4\u20ac");
    HWND owned = Make(RECT{150, 150, 350, 300}, kGreen, WS_CAPTION | WS_VISIBLE, 0, owner);
    HWND top = Make(RECT{600, 100, 700, 200}, kRed, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    wt::PumpMessages();
    Display* d = TestDpy();
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(d, XOf(owner), XInternAtom(d, "_NET_WM_NAME", False), 0, 64, False, AnyPropertyType,
                                 &type, &format, &n, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    // The title's ä and € must go out as UTF-8: C3 A4 and E2 82 AC.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), n), "Tafel \xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(type, XInternAtom(d, "UTF8_STRING", False));
    XFree(data);
    Window transientFor = 0;
    ASSERT_TRUE(XGetTransientForHint(d, XOf(owned), &transientFor));
    EXPECT_EQ(transientFor, XOf(owner));
    data = nullptr;
    // Up to 8 atoms are read; the topmost window must carry exactly one state,
    // _NET_WM_STATE_ABOVE.
    XGetWindowProperty(d, XOf(top), XInternAtom(d, "_NET_WM_STATE", False), 0, 8, False, XA_ATOM, &type, &format, &n,
                       &after, &data);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(reinterpret_cast<Atom*>(data)[0], XInternAtom(d, "_NET_WM_STATE_ABOVE", False));
    XFree(data);
    // Windows with a frame are left to a window manager; frameless popups are placed by us alone.
    XWindowAttributes a;
    XGetWindowAttributes(d, XOf(owner), &a);
    EXPECT_FALSE(a.override_redirect);
    XGetWindowAttributes(d, XOf(top), &a);
    EXPECT_TRUE(a.override_redirect);
}

// Another program's windows: found by a class name of ours through the matcher given for it, placed by
// GetWindowRect, and kept under our topmost windows once those are set topmost again.
TEST_F(X11Test, OtherProgramsWindowsAreFoundByAnAliasedClassAndStayUnderOurTopmostBand)
{
    Display* d = TestDpy();
    XSetWindowAttributes over{};
    over.override_redirect = True;
    // plain is an ordinary window with a class hint and a name, standing at 50,60 with a size of
    // 300 by 200.
    const Window plain = XCreateSimpleWindow(d, DefaultRootWindow(d), 50, 60, 300, 200, 0, 0, 0x123456);
    XClassHint hint{const_cast<char*>("someprogram"), const_cast<char*>("Someprogram")};
    XSetClassHint(d, plain, &hint);
    XStoreName(d, plain, "Some Program");
    // full is screen-sized and override-redirect, with no class hint and no name.
    const Window full = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1920, 1080, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect, &over);
    XMapWindow(d, plain);
    XMapWindow(d, full);
    XSync(d, False);

    // The matcher picks windows that are override-redirect, have an empty class and share their
    // client with a window whose class is "Someprogram"; the test expects the screen-sized window
    // full to be the match.
    platform::window::SetDisplayWindowClass(L"SlwOtherShow", [](const platform::window::DisplayWindow& w,
                                                                 const std::vector<platform::window::DisplayWindow>& all) {
        const bool sibling = std::any_of(all.begin(), all.end(), [&](const platform::window::DisplayWindow& o) {
            return o.client == w.client && o.klass == "Someprogram";
        });
        return w.overrideRedirect && w.klass.empty() && sibling;
    });
    // Every window on the display is listed, and plain is looked up by its X id.
    const auto list = platform::window::DisplayWindows();
    const auto named = std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.id == plain; });
    ASSERT_NE(named, list.end());
    EXPECT_EQ(named->instance, "someprogram");
    EXPECT_EQ(named->title, "Some Program");
    EXPECT_EQ(named->rect.left, 50);
    // 260 is plain's top of 60 plus its height of 200.
    EXPECT_EQ(named->rect.bottom, 260);

    // The alias class gives a handle for the matched window even though it belongs to no window of
    // ours, so IsWindow is false while GetWindowRect still works.
    HWND show = FindWindowW(L"SlwOtherShow", nullptr);
    ASSERT_NE(show, nullptr);
    EXPECT_FALSE(IsWindow(show)) << "another program's window is none of ours";
    RECT r{};
    ASSERT_TRUE(GetWindowRect(show, &r));
    EXPECT_EQ(r.right - r.left, 1920);
    EXPECT_EQ(r.bottom - r.top, 1080);
    // A title filter excludes full, which has no name.
    EXPECT_EQ(FindWindowW(L"SlwOtherShow", L"Another title"), nullptr);

    // The other program raises its window over our topmost one; HWND_TOPMOST puts ours above it again.
    HWND top = Make(RECT{600, 100, 700, 200}, kRed, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    ASSERT_TRUE(PumpUntil([&] { return XOf(top) != 0; }));
    // Raised directly, as another client could do, so it ends above our topmost window on the
    // display.
    XRaiseWindow(d, full);
    XSync(d, False);
    EXPECT_TRUE(IsAbove(full, XOf(top)));
    // HWND_TOPMOST is given to a window that is already topmost, and it must still restack that
    // window above full.
    SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    wt::PumpMessages();
    EXPECT_TRUE(PumpUntil([&] { return IsAbove(XOf(top), full); }));
    // Point 650,150 lies inside top, so once restacked the display shows its red there.
    EXPECT_EQ(RootPixel(650, 150), Rgb(kRed));

    // Once full is unmapped, the alias finds nothing, since only mapped windows count.
    XUnmapWindow(d, full);
    XSync(d, False);
    EXPECT_EQ(FindWindowW(L"SlwOtherShow", nullptr), nullptr) << "hidden windows do not count";
    XMapWindow(d, full);
    XSync(d, False);
    // An empty function removes the alias.
    platform::window::SetDisplayWindowClass(L"SlwOtherShow", {});
    EXPECT_EQ(FindWindowW(L"SlwOtherShow", nullptr), nullptr) << "the alias is gone";
    XDestroyWindow(d, full);
    XDestroyWindow(d, plain);
    XSync(d, False);
    // After the X windows are destroyed, the handle got earlier no longer yields a rect.
    EXPECT_FALSE(GetWindowRect(show, &r)) << "the window is gone";
}

TEST_F(X11Test, StackingFollowsTheLayerThroughSetWindowPosSequences)
{
    HWND owner = Make(RECT{100, 100, 500, 400}, kBlue);
    HWND owned = Make(RECT{150, 150, 350, 300}, kGreen, WS_POPUP | WS_VISIBLE, 0, owner);
    HWND normal = Make(RECT{300, 200, 700, 500}, kRed);
    HWND topmost = Make(RECT{600, 300, 800, 600}, kGreen, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    wt::PumpMessages();
    const struct {
        HWND h;
        HWND after;
    } moves[] = {{owner, HWND_TOP}, {normal, HWND_TOP}, {normal, HWND_TOPMOST}, {normal, HWND_NOTOPMOST},
                 {owner, HWND_TOP}, {topmost, HWND_BOTTOM}};
    for (const auto& m : moves) {
        SetWindowPos(m.h, m.after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        wt::PumpMessages();
        // The owned window must stay above its owner after every step, whatever was raised.
        EXPECT_TRUE(IsAbove(XOf(owned), XOf(owner)));
        // The display's order is the layer's.
        for (HWND a : {owner, owned, normal, topmost})
            for (HWND b : {owner, owned, normal, topmost}) {
                if (a == b)
                    continue;
                // Walking GW_HWNDPREV from b reaches every window above b in the layer's order, so
                // layerAbove tells whether a is anywhere above it; this is compared with the X
                // stack for every ordered pair of the four.
                bool layerAbove = false;
                for (HWND w = GetWindow(b, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
                    layerAbove = layerAbove || w == a;
                EXPECT_EQ(IsAbove(XOf(a), XOf(b)), layerAbove);
            }
        // Only while topmost keeps its topmost flag and normal is without it must topmost be above
        // normal.
        if ((GetWindowLongW(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST) && !(GetWindowLongW(normal, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
            EXPECT_TRUE(IsAbove(XOf(topmost), XOf(normal)));
        }
    }
    // A frameless popup (a menu, a tooltip) stands where the layer put it, above all of them.
    HWND popup = Make(RECT{620, 320, 720, 380}, kBlue, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    wt::PumpMessages();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(TestDpy(), XOf(popup), &a));
    EXPECT_TRUE(a.override_redirect);
    EXPECT_EQ(a.x, 620);
    EXPECT_EQ(a.y, 320);
    // The last entry of the stack is the top of the display.
    EXPECT_EQ(Stack().back(), XOf(popup));
    EXPECT_EQ(RootPixel(650, 350), Rgb(kBlue));
}

TEST_F(X11Test, PartialRepaintsReachTheDisplay)
{
    HWND h = Make(RECT{200, 200, 600, 500}, kRed);
    wt::PumpMessages();
    ASSERT_EQ(RootPixel(300, 300), Rgb(kRed));
    // Painting through GetDC happens outside WM_PAINT, so it shows only if such drawing reaches
    // the display by itself.
    HDC dc = GetDC(h);
    RECT small{10, 10, 30, 30};
    HBRUSH b = CreateSolidBrush(kGreen);
    FillRect(dc, &small, b);
    DeleteObject(b);
    ReleaseDC(h, dc);
    wt::PumpMessages();
    // The window has no frame and stands at 200,200, so the client rect {10,10,30,30} covers
    // screen x and y from 210 to 229; 215 lies inside it and 240 outside.
    EXPECT_EQ(RootPixel(215, 215), Rgb(kGreen));
    EXPECT_EQ(RootPixel(240, 240), Rgb(kRed));
}

TEST_F(X11Test, WithoutACompositorClearAndAlmostClearPixelsShowWhatIsBeneathButOnlyAlmostClearOnesTakeClicks)
{
    HWND under = Make(RECT{100, 100, 500, 300}, kBlue);
    // The overlay covers the same place as under, in the topmost band.
    HWND overlay = Make(RECT{100, 100, 500, 300}, 0, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST);
    Layer layer(400, 200);
    layer.Fill(0, 100, 0x00000000);    // clear
    layer.Fill(100, 200, 0x01000000);  // almost clear: the pen's catching area
    layer.Fill(200, 400, 0xFF000000u | Rgb(kGreen));
    // Pushed at 100,100, layer column c lands at screen x 100 + c, so the probes at 150, 250 and
    // 350 read columns 50, 150 and 250: clear, almost clear and green.
    ASSERT_TRUE(layer.Push(overlay, POINT{100, 100}));
    wt::PumpMessages();
    EXPECT_EQ(RootPixel(150, 200), Rgb(kBlue));
    EXPECT_EQ(RootPixel(250, 200), Rgb(kBlue));
    EXPECT_EQ(RootPixel(350, 200), Rgb(kGreen));
    // The input region matches WindowFromPoint: the clear pixel goes through, the almost clear one does not.
    const struct {
        int x;
        HWND expected;
    } clicks[] = {{150, under}, {250, overlay}, {350, overlay}};
    for (const auto& c : clicks) {
        {
            std::lock_guard<std::mutex> lock(g_mx);
            g_got.clear();
        }
        // The layer's own hit test comes first, then a real click checks that the display's input
        // region agrees.
        EXPECT_EQ(WindowFromPoint(POINT{c.x, 200}), c.expected);
        Motion(c.x, 200);
        Press(1, true);
        Press(1, false);
        ASSERT_TRUE(PumpUntil([&] { return Seen(c.expected, WM_LBUTTONUP); })) << c.x;
        EXPECT_TRUE(Seen(c.expected, WM_LBUTTONDOWN));
        // The other window must not get the press as well.
        EXPECT_FALSE(Seen(c.expected == under ? overlay : under, WM_LBUTTONDOWN));
    }
    // A click-through overlay takes none.
    SetWindowLongW(overlay, GWL_EXSTYLE, WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TRANSPARENT);
    wt::PumpMessages();
    {
        std::lock_guard<std::mutex> lock(g_mx);
        g_got.clear();
    }
    Motion(360, 210);
    Press(1, true);
    Press(1, false);
    ASSERT_TRUE(PumpUntil([&] { return Seen(under, WM_LBUTTONUP); }));
    EXPECT_FALSE(Seen(overlay, WM_LBUTTONDOWN));
}

// A pen stroke changes a few pixels of a screen-sized overlay at a time: each change shows, with what it made
// clear letting clicks through and what it inked taking them, and everything else stays as it was.
TEST_F(X11Test, SmallChangesOfALayeredOverlayReachTheDisplayAndItsShapes)
{
    HWND under = Make(RECT{100, 100, 500, 300}, kBlue);
    HWND overlay = Make(RECT{100, 100, 500, 300}, 0, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST);
    Layer layer(400, 200);
    layer.Fill(0, 200, 0x00000000);
    layer.Fill(200, 400, 0xFF000000u | Rgb(kGreen));
    ASSERT_TRUE(layer.Push(overlay, POINT{100, 100}));
    wt::PumpMessages();
    ASSERT_EQ(RootPixel(150, 200), Rgb(kBlue));
    ASSERT_EQ(RootPixel(350, 200), Rgb(kGreen));
    // Writes straight into the layer's pixels, row by row with width layer.w; nothing shows until
    // the layer is given to the window again.
    auto set = [&](int x0, int y0, int x1, int y1, uint32_t px) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                layer.bits[y * layer.w + x] = px;
    };
    const uint32_t red = 0xFF000000u | Rgb(kRed);
    POINT src{0, 0}, at{100, 100};
    SIZE size{layer.w, layer.h};
    // Source over with a constant alpha of 255, so only the per-pixel alpha counts.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // With a dirty rectangle: ink on the clear half, a hole in the green one.
    set(40, 90, 50, 100, red);
    set(300, 90, 310, 100, 0);
    // One rectangle in layer coordinates, 270 by 10, covers both changes.
    RECT dirty{40, 90, 310, 100};
    // In order: size of the struct, no destination DC, screen position, size, source DC, source
    // origin, no colour key, blend, ULW_ALPHA and the dirty rectangle.
    UPDATELAYEREDWINDOWINFO info{sizeof(info), nullptr, &at, &size, layer.dc, &src, 0, &bf, ULW_ALPHA, &dirty};
    ASSERT_TRUE(UpdateLayeredWindowIndirect(overlay, &info));
    wt::PumpMessages();
    EXPECT_TRUE(PumpUntil([&] { return RootPixel(145, 195) == Rgb(kRed); }));
    EXPECT_TRUE(PumpUntil([&] { return RootPixel(405, 195) == Rgb(kBlue); }));
    // Without one: two changes far apart, one of them clearing the ink again.
    set(40, 90, 50, 100, 0);
    set(10, 10, 20, 20, red);
    set(390, 190, 400, 200, red);
    // The whole layer goes out again without a dirty rectangle; the cases check both the changed
    // spots and the untouched ones.
    ASSERT_TRUE(layer.Push(overlay, POINT{100, 100}));
    wt::PumpMessages();
    const struct {
        int x, y;
        COLORREF shows;
        HWND takesClicks;
    } cases[] = {
        {145, 195, kBlue, under},    // ink cleared again
        {115, 115, kRed, overlay},   // new ink on the clear half
        {495, 295, kRed, overlay},   // new ink on the green half
        {405, 195, kBlue, under},    // the hole
        {350, 150, kGreen, overlay}, // untouched
        {150, 250, kBlue, under},    // untouched and clear
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(PumpUntil([&] { return RootPixel(c.x, c.y) == Rgb(c.shows); })) << c.x << "," << c.y;
        {
            std::lock_guard<std::mutex> lock(g_mx);
            g_got.clear();
        }
        Motion(c.x, c.y);
        Press(1, true);
        Press(1, false);
        ASSERT_TRUE(PumpUntil([&] { return Seen(c.takesClicks, WM_LBUTTONUP); })) << c.x << "," << c.y;
        EXPECT_FALSE(Seen(c.takesClicks == under ? overlay : under, WM_LBUTTONDOWN)) << c.x << "," << c.y;
    }
}

// The window stands at 300,200 with no frame, so client points are screen points minus 300 and
// 200.
TEST_F(X11Test, PointerButtonsAndWheelArriveInOrderWithClientCoordinates)
{
    HWND h = Make(RECT{300, 200, 700, 500}, kBlue);
    wt::PumpMessages();
    Motion(350, 260);
    Press(1, true);
    Motion(360, 270);
    Press(1, false);
    Press(4, true);
    Press(4, false);
    Press(5, true);
    Press(5, false);
    Press(3, true);
    Press(3, false);
    ASSERT_TRUE(PumpUntil([&] { return Seen(h, WM_RBUTTONUP); }));
    std::vector<Got> got;
    // Keeps every message to h except moves; a move is kept only when it is the first entry,
    // follows a message that is not a move, or lies at a point different from the move before it,
    // so repeated moves at one point count once.
    for (const auto& g : Received())
        if (g.h == h && g.msg != WM_MOUSEMOVE)
            got.push_back(g);
        else if (g.h == h && (got.empty() || got.back().msg != WM_MOUSEMOVE || got.back().lp != g.lp))
            got.push_back(g);
    // For example, the press at screen 350,260 reads as client 50,60 and the release after the
    // move as 60,70. Wheel messages carry screen points, 360,270; button 4 gives a delta of 120
    // and button 5 of -120.
    const struct {
        UINT msg;
        int x, y;
        int wheel;
    } expected[] = {{WM_MOUSEMOVE, 50, 60, 0},   {WM_LBUTTONDOWN, 50, 60, 0}, {WM_MOUSEMOVE, 60, 70, 0},
                    {WM_LBUTTONUP, 60, 70, 0},   {WM_MOUSEWHEEL, 360, 270, 120},
                    {WM_MOUSEWHEEL, 360, 270, -120}, {WM_RBUTTONDOWN, 60, 70, 0}, {WM_RBUTTONUP, 60, 70, 0}};
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].msg, expected[i].msg) << i;
        EXPECT_EQ(static_cast<short>(LOWORD(got[i].lp)), expected[i].x) << i;
        EXPECT_EQ(static_cast<short>(HIWORD(got[i].lp)), expected[i].y) << i;
        if (expected[i].wheel) {
            EXPECT_EQ(static_cast<short>(HIWORD(got[i].wp)), expected[i].wheel) << i;
        }
    }
    POINT pt;
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 360);
    EXPECT_EQ(pt.y, 270);
}

TEST_F(X11Test, CaptureKeepsTheDragOutsideTheWindowAndSetCursorPosMovesThePointer)
{
    HWND h = Make(RECT{300, 200, 500, 400}, kBlue);
    HWND other = Make(RECT{800, 200, 1000, 400}, kRed);
    wt::PumpMessages();
    Motion(350, 250);
    Press(1, true);
    ASSERT_TRUE(PumpUntil([&] { return Seen(h, WM_LBUTTONDOWN); }));
    // Capture is taken only after the press has been seen, so it applies to the drag that follows.
    SetCapture(h);
    Motion(900, 300);  // over the other window
    Motion(1200, 700);
    Press(1, false);
    ASSERT_TRUE(PumpUntil([&] { return Seen(h, WM_LBUTTONUP); }));
    EXPECT_FALSE(Seen(other, WM_MOUSEMOVE));
    const auto got = Received();
    const auto up = std::find_if(got.begin(), got.end(), [&](const Got& g) { return g.msg == WM_LBUTTONUP; });
    // The release at screen 1200,700 comes to h at client 900,500, 1200 - 300 and 700 - 200,
    // outside its 200-by-200 client area.
    EXPECT_EQ(static_cast<short>(LOWORD(up->lp)), 900);
    EXPECT_EQ(static_cast<short>(HIWORD(up->lp)), 500);
    ReleaseCapture();
    Motion(900, 300);
    ASSERT_TRUE(PumpUntil([&] { return Seen(other, WM_MOUSEMOVE); }));

    // Screen 420,330 must reach h as a move at client 120,130, and the pointer on the display must
    // end up there too.
    SetCursorPos(420, 330);
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& g : Received())
            if (g.h == h && g.msg == WM_MOUSEMOVE && LOWORD(g.lp) == 120 && HIWORD(g.lp) == 130)
                return true;
        return false;
    }));
    Window r, c;
    int rx, ry, wx, wy;
    unsigned mask;
    XQueryPointer(TestDpy(), DefaultRootWindow(TestDpy()), &r, &c, &rx, &ry, &wx, &wy, &mask);
    EXPECT_EQ(rx, 420);
    EXPECT_EQ(ry, 330);
}

TEST_F(X11Test, KeysGiveKeyDownAndCharactersForAsciiAndOtherLetters)
{
    HWND h = Make(RECT{300, 200, 500, 400}, kBlue);
    // The window is made the foreground window and given the focus so the keys reach it.
    SetForegroundWindow(h);
    SetFocus(h);
    wt::PumpMessages();
    Display* d = TestDpy();
    // A free key code types a letter the default keyboard does not have.
    int minCode, maxCode;
    XDisplayKeycodes(d, &minCode, &maxCode);
    KeySym eacute[1] = {XK_eacute};
    // maxCode - 1 is taken as a key code the default map leaves free, and it is given the single
    // keysym é.
    const KeyCode spare = static_cast<KeyCode>(maxCode - 1);
    XChangeKeyboardMapping(d, spare, 1, eacute, 1);
    XSync(d, False);
    // Each of the three keys is pressed and released in turn: a, the spare key, Return.
    for (KeyCode code : {XKeysymToKeycode(d, XK_a), spare, XKeysymToKeycode(d, XK_Return)}) {
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
    }
    XSync(d, False);
    // The carriage return is the last character expected, so its arrival ends the wait.
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& g : Received())
            if (g.msg == WM_CHAR && g.wp == '\r')
                return true;
        return false;
    }));
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const auto& g : Received())
        if (g.h == h && (g.msg == WM_KEYDOWN || g.msg == WM_CHAR))
            keys.emplace_back(g.msg, g.wp);
    // 'a' gives a key down for 'A' and the character 'a'; the é key gives only the character 0xE9
    // with no key down in the expected log; Return gives both.
    const std::vector<std::pair<UINT, WPARAM>> expected{{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_CHAR, 0xE9},
                                                        {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}};
    EXPECT_EQ(keys, expected);
}

TEST_F(X11Test, TheDeviceHookSeesTheTestDevicesIdWithEveryEvent)
{
    Display* d = TestDpy();
    int xtest = -1, n = 0;
    // The X server's XInput2 device list names the device that carries XTest pointer events; its
    // id is what every hooked event must report.
    XIDeviceInfo* info = XIQueryDevice(d, XIAllDevices, &n);
    for (int i = 0; i < n; ++i)
        if (std::strcmp(info[i].name, "Virtual core XTEST pointer") == 0)
            xtest = info[i].deviceid;
    XIFreeDeviceInfo(info);
    ASSERT_GE(xtest, 0);
    HWND h = Make(RECT{300, 200, 500, 400}, kBlue);
    wt::PumpMessages();
    std::mutex mx;
    std::vector<platform::window::devices::DeviceEvent> events;
    // The hook stores each event under its own mutex, which is locked again before reading.
    const int hook = platform::window::devices::AddDeviceHook([&](const auto& e) {
        std::lock_guard<std::mutex> lock(mx);
        events.push_back(e);
    });
    Motion(320, 220);
    Press(1, true);
    Press(1, false);
    ASSERT_TRUE(PumpUntil([&] { return Seen(h, WM_LBUTTONUP); }));
    // Removed before the check, so no event is added while the list is read.
    platform::window::devices::RemoveDeviceHook(hook);
    std::lock_guard<std::mutex> lock(mx);
    ASSERT_GE(events.size(), 3u);
    using K = platform::window::devices::EventKind;
    for (const auto& e : events) {
        EXPECT_EQ(e.sourceId, xtest);
        EXPECT_EQ(e.hwnd, h);
    }
    EXPECT_EQ(events.front().kind, K::Motion);
    EXPECT_EQ(events.front().x, 320);
    EXPECT_EQ(events.back().kind, K::ButtonUp);
    EXPECT_EQ(events.back().button, 1);
}

TEST_F(X11Test, RandrMonitorsFillTheDisplayListAndAChangeIsAnnounced)
{
    HWND h = Make(RECT{100, 100, 200, 200}, kBlue);
    wt::PumpMessages();
    const std::string disp = X11Env::Instance()->Name();
    // Runs xrandr on the test's display and reports whether it exited with status 0.
    auto xrandr = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "xrandr");
        const pid_t pid = Spawn(args, nullptr, nullptr, {{"DISPLAY", disp}});
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    // The geometry is width/mm x height/mm +x+y: 960 pixels over 254 mm, which is 10 inches, gives
    // the 96 dpi checked below; two halves of a 1920-wide screen.
    ASSERT_TRUE(xrandr({"--setmonitor", "left", "960/254x1080/286+0+0", "screen"}));
    ASSERT_TRUE(xrandr({"--setmonitor", "right", "960/254x1080/286+960+0", "none"}));
    // The result is kept and not asserted yet, so the monitors are deleted below even when the
    // wait fails.
    const bool announced = PumpUntil([&] {
        return Seen(h, WM_DISPLAYCHANGE) && platform::display::GetDisplays().size() == 2;
    });
    auto list = platform::display::GetDisplays();
    // Read before the monitors are deleted, while there are still two.
    const int monitors = GetSystemMetrics(SM_CMONITORS);
    xrandr({"--delmonitor", "right"});
    xrandr({"--delmonitor", "left"});
    ASSERT_TRUE(announced);
    ASSERT_EQ(list.size(), 2u);
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.rect.left < b.rect.left; });
    EXPECT_EQ(list[0].rect.left, 0);
    EXPECT_EQ(list[0].rect.right, 960);
    EXPECT_EQ(list[0].rect.bottom, 1080);
    EXPECT_EQ(list[1].rect.left, 960);
    EXPECT_EQ(list[1].rect.right, 1920);
    EXPECT_EQ(list[0].dpi, 96);
    EXPECT_EQ(monitors, 2);
    // With both monitors deleted, the list must go back to a single display.
    ASSERT_TRUE(PumpUntil([&] { return platform::display::GetDisplays().size() == 1; }));
}

TEST_F(X11Test, CloseFromTheWindowManagerIsTheCloseCommand)
{
    HWND h = Make(RECT{100, 100, 300, 300}, kBlue, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    wt::PumpMessages();
    Display* d = TestDpy();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = XOf(h);
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // Sent straight to the window with no event mask, so it goes to the client that made the
    // window, the way an ICCCM manager asks a window to close.
    XSendEvent(d, XOf(h), False, NoEventMask, &e);
    XSync(d, False);
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& g : Received())
            if (g.h == h && g.msg == WM_SYSCOMMAND && g.wp == SC_CLOSE)
                return true;
        return false;
    }));
}

}  // namespace

namespace {

// Starts a compositing manager on the test display and waits until it owns the compositing selection.
class Compositor {
public:
    // Asks for selection owner notices on _NET_WM_CM_S0 before xcompmgr starts, so the change of
    // owner arrives as an event and wakes the poll. Events are only drained; the owner is asked
    // again each turn, for up to 10 seconds, and running_ records whether anyone owns the
    // selection at the end.
    Compositor()
    {
        Display* d = TestDpy();
        const Atom cm = XInternAtom(d, "_NET_WM_CM_S0", False);
        XFixesSelectSelectionInput(d, DefaultRootWindow(d), cm, XFixesSetSelectionOwnerNotifyMask);
        XSync(d, False);
        pid_ = Spawn({"xcompmgr"}, nullptr, nullptr, {{"DISPLAY", X11Env::Instance()->Name()}});
        int fixesEvent, fixesError;
        XFixesQueryExtension(d, &fixesEvent, &fixesError);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (XGetSelectionOwner(d, cm) == None && std::chrono::steady_clock::now() < end) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 1000);
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
            }
        }
        running_ = XGetSelectionOwner(d, cm) != None;
    }
    // Stops and reaps xcompmgr whether or not it ever took the selection.
    ~Compositor()
    {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool Running() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};

TEST_F(X11Test, WithACompositorLayeredWindowsBlendAsTheLayerComputes)
{
    Compositor cm;
    ASSERT_TRUE(cm.Running());
    Make(RECT{100, 100, 700, 400}, kBlue);
    HWND half = Make(RECT{150, 150, 350, 350}, 0, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST);
    HWND faint = Make(RECT{400, 150, 600, 350}, 0, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST);
    Layer red(200, 200), green(200, 200);
    // 0x80800000 is alpha 128 and red 128, already multiplied by the alpha, with green and blue 0.
    red.Fill(0, 200, 0x80800000);  // red at half alpha, premultiplied
    green.Fill(0, 200, 0xFF000000u | Rgb(kGreen));
    ASSERT_TRUE(red.Push(half, POINT{150, 150}));
    // The 64 scales the opaque green by 64/255 before it is blended.
    ASSERT_TRUE(green.Push(faint, POINT{400, 150}, 64));
    wt::PumpMessages();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(TestDpy(), XOf(half), &a));
    // Depth 32 gives the layered window an alpha channel the compositor can blend with.
    EXPECT_EQ(a.depth, 32);
    // d = s + d * (255 - sa) / 255 over the blue window, the constant alpha scaling the source first.
    const struct {
        int x, y;
        uint32_t expected;
    } probes[] = {{250, 250, (138u << 16) | (20u << 8) | 115u}, {500, 250, (18u << 16) | (80u << 8) | 187u},
                  {650, 380, Rgb(kBlue)}};
    // Each of the three colour channels may differ by at most 2, which absorbs rounding in the
    // blend.
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    for (const auto& p : probes) {
        const uint32_t got = RootPixelWhen(p.x, p.y, [&](uint32_t v) { return near(v, p.expected); });
        EXPECT_TRUE(near(got, p.expected)) << p.x << "," << p.y << ": " << std::hex << got << " for " << p.expected;
    }
    // The screen image is saved to the temporary directory for a look after a run.
    platform::screen::WritePng(std::filesystem::temp_directory_path() / "slw_x11_compositor.png");
}

}  // namespace

namespace {

TEST(X11Connection, AServerThatGoesAwayEndsTheLoopWithAMessageAndAFailureStatus)
{
    XServer server;
    ASSERT_FALSE(server.Display().empty());
    int out = -1, err = -1;
    // The helper runs on a server of its own, with its standard output and error piped back to the
    // test.
    const pid_t pid = Spawn({SLW_X11_LOOP_HELPER}, &out, &err, {{"DISPLAY", server.Display()}, {"SLW_BACKEND", "x11"}});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(ReadLine(out), "ready");
    server.Stop();
    // Reading to the end of standard error returns once the helper has closed it, that is when it
    // exits.
    const std::string said = ReadAll(err);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out);
    close(err);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(said.find("connection to the X display \"" + server.Display() + "\" was lost"), std::string::npos)
        << said;
}

}  // namespace

namespace {

// Writes each character low byte first, then a two-byte terminator; only characters that fit in 16
// bits come out whole. For example, ä, 0x00E4, gives E4 00.
std::vector<unsigned char> Utf16(const std::wstring& w)
{
    std::vector<unsigned char> out;
    for (wchar_t c : w) {
        out.push_back(static_cast<unsigned char>(c & 0xFF));
        out.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// A moveable block of exactly the given size, filled with those bytes and left unlocked, as
// clipboard data.
HGLOBAL Block(const std::vector<unsigned char>& bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

// Returns the block's whole content, or nothing when the handle cannot be locked.
std::vector<unsigned char> BytesOf(HANDLE h)
{
    std::vector<unsigned char> out;
    if (const auto* p = static_cast<const unsigned char*>(GlobalLock(h))) {
        out.assign(p, p + GlobalSize(h));
        GlobalUnlock(h);
    }
    return out;
}

// A picture whose every pixel differs, so it does not compress: large enough to travel in parts.
HBITMAP Picture(int w, int h)
{
    struct {
        BITMAPINFO info;
        RGBQUAD more[2];
    } bix{};
    bix.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bix.info.bmiHeader.biWidth = w;
    // A negative height makes the rows run from top to bottom.
    bix.info.bmiHeader.biHeight = -h;
    bix.info.bmiHeader.biPlanes = 1;
    bix.info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bix.info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    // A linear congruential generator with its low byte dropped and alpha forced to 0xFF; the seed
    // differs from the helper's 777.
    uint32_t v = 12345;
    for (int i = 0; i < w * h; ++i) {
        v = v * 1103515245u + 12345u;
        px[i] = 0xFF000000u | (v >> 8);
    }
    return bm;
}

// Flips the row for bottom-up pictures and steps by bmWidthBytes, so it works for either row
// order.
uint32_t PixelOf(HBITMAP bm, int x, int y)
{
    DIBSECTION ds;
    GetObjectW(bm, sizeof(ds), &ds);
    const bool topDown = ds.dsBmih.biHeight < 0;
    const int row = topDown ? y : ds.dsBm.bmHeight - 1 - y;
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(ds.dsBm.bmBits) +
                                             static_cast<ptrdiff_t>(row) * ds.dsBm.bmWidthBytes)[x];
}

// Runs a program on the test display; its standard output.
std::string RunProgram(std::vector<std::string> argv)
{
    int out = -1;
    const pid_t pid = Spawn(argv, &out, nullptr, {{"DISPLAY", X11Env::Instance()->Name()}});
    // The output is read to its end before waitpid, so a program writing more than the pipe holds
    // is never left blocked.
    std::string s = ReadAll(out);
    close(out);
    waitpid(pid, nullptr, 0);
    return s;
}

// Copies a file's content as another program would, and waits until that program owns the clipboard; it stays
// behind to serve it, and ends with the display.
void CopyFromOutside(const std::filesystem::path& file, const char* type)
{
    Display* d = TestDpy();
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    // The owner before the copy, to tell when the new program has taken the clipboard.
    const Window before = XGetSelectionOwner(d, clipboard);
    XFixesSelectSelectionInput(d, DefaultRootWindow(d), clipboard, XFixesSetSelectionOwnerNotifyMask);
    XSync(d, False);
    const pid_t pid = Spawn({"xclip", "-selection", "clipboard", "-t", type, "-i", file.string()}, nullptr, nullptr,
                            {{"DISPLAY", X11Env::Instance()->Name()}});
    // The exited process need not be the one holding the clipboard, so the change of owner is
    // awaited separately, for up to 10 seconds; on timeout the function returns and the test's
    // checks fail.
    waitpid(pid, nullptr, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (XGetSelectionOwner(d, clipboard) == before && std::chrono::steady_clock::now() < end) {
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 1000);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
    }
}

TEST_F(X11Test, ClipboardObjectsPicturesAndTextGoBetweenOurWindowsAndOtherPrograms)
{
    HWND from = Make(RECT{100, 100, 300, 300}, kBlue);
    HWND to = Make(RECT{400, 100, 600, 300}, kRed);
    const UINT objects = RegisterClipboardFormatW(L"SLW300_OBJECT_DATA");
    const std::vector<unsigned char> record{'o', 'b', 'j', 0, 1, 2, 0xFF};
    const std::wstring text = L"Tafel \u00e4\u20ac";
    HBITMAP picture = Picture(400, 300);
    // In a top-down 400-by-300 picture, 399,299 is the last pixel written.
    const uint32_t corner = PixelOf(picture, 399, 299);
    ASSERT_TRUE(OpenClipboard(from));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(objects, Block(record));
    SetClipboardData(CF_UNICODETEXT, Block(Utf16(text)));
    SetClipboardData(CF_BITMAP, picture);
    ASSERT_TRUE(CloseClipboard());

    // Another of our windows pastes all three.
    ASSERT_TRUE(OpenClipboard(to));
    EXPECT_EQ(BytesOf(GetClipboardData(objects)), record);
    EXPECT_EQ(BytesOf(GetClipboardData(CF_UNICODETEXT)), Utf16(text));
    // Within one program the same bitmap handle comes back.
    EXPECT_EQ(GetClipboardData(CF_BITMAP), picture);
    CloseClipboard();

    // Other programs see the targets, the text as UTF-8 and the picture as PNG (in parts: it is large).
    const std::string targets = RunProgram({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"});
    for (const char* t : {"SLW300_OBJECT_DATA", "UTF8_STRING", "text/plain;charset=utf-8", "image/png"})
        EXPECT_NE(targets.find(t), std::string::npos) << t << " in " << targets;
    EXPECT_EQ(RunProgram({"xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"}), "Tafel \xC3\xA4\xE2\x82\xAC");
    const std::string png = RunProgram({"xclip", "-selection", "clipboard", "-o", "-t", "image/png"});
    // Larger than 64 KiB, so the data cannot arrive in one piece.
    ASSERT_GT(png.size(), 65536u);
    platform::gdi::codec::Picture decoded;
    ASSERT_TRUE(platform::gdi::codec::DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), decoded));
    EXPECT_EQ(decoded.width, 400);
    EXPECT_EQ(decoded.height, 300);
    EXPECT_EQ(decoded.pixels.back(), corner);

    // What another program copies pastes into ours: text, and a large picture sent in parts.
    const auto dir = std::filesystem::temp_directory_path() / ("slw_x11_clip_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        FILE* f = std::fopen((dir / "text").c_str(), "wb");
        // The literal is split so that "en" is not read as further hex digits of the \x9F escape.
        std::fputs("drau\xC3\x9F" "en", f);
        std::fclose(f);
        f = std::fopen((dir / "picture.png").c_str(), "wb");
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
    CopyFromOutside(dir / "text", "UTF8_STRING");
    ASSERT_TRUE(OpenClipboard(to));
    EXPECT_EQ(BytesOf(GetClipboardData(CF_UNICODETEXT)), Utf16(L"drau\u00dfen"));
    // The outside copy replaced the clipboard, so our object format is gone.
    EXPECT_EQ(GetClipboardData(objects), nullptr);
    CloseClipboard();
    CopyFromOutside(dir / "picture.png", "image/png");
    ASSERT_TRUE(OpenClipboard(to));
    HBITMAP pasted = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(PixelOf(pasted, 399, 299), corner);
    CloseClipboard();
    std::filesystem::remove_all(dir);
}

TEST_F(X11Test, ObjectsAndALargePictureCopiedByAnotherInstancePasteHere)
{
    // Formats come in only under names this program registered, as the product does when it starts.
    const UINT objects = RegisterClipboardFormatW(L"SLW300_OBJECT_DATA");
    int out = -1;
    const pid_t pid = Spawn({SLW_X11_LOOP_HELPER, "copy"}, &out, nullptr,
                            {{"DISPLAY", X11Env::Instance()->Name()}, {"SLW_BACKEND", "x11"}});
    // The helper prints "ready" only after it has copied, so the clipboard is its own by now.
    ASSERT_EQ(ReadLine(out), "ready");
    HWND to = Make(RECT{400, 100, 600, 300}, kRed);
    ASSERT_TRUE(OpenClipboard(to));
    const auto record = BytesOf(GetClipboardData(objects));
    // 29 is the record's 28 characters plus the terminating NUL, since the helper copies sizeof
    // record.
    EXPECT_EQ(std::string(record.begin(), record.end()), std::string("record from another instance", 29));
    HBITMAP pasted = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(pasted, nullptr);
    // Runs the helper's generator from its seed 777 through all 400 * 300 steps; the last value is
    // the pixel at 399,299.
    uint32_t v = 777, last = 0;
    for (int i = 0; i < 400 * 300; ++i) {
        v = v * 1103515245u + 12345u;
        last = 0xFF000000u | (v >> 8);
    }
    EXPECT_EQ(PixelOf(pasted, 399, 299), last);
    CloseClipboard();
    // The helper runs its loop until it is killed.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(out);
}

}  // namespace

namespace {

// The timer callback gets no context, so the display reaches it through this global.
Display* g_clickDpy = nullptr;

// Runs inside the message box's modal loop: clicks the box's No button as a person would.
void ClickNo(HWND, UINT, UINT_PTR id, DWORD)
{
    // The message box is found as the active window; until it has a No button and a display window
    // nothing is done, and the timer keeps running.
    HWND box = GetActiveWindow();
    HWND no = box ? GetDlgItem(box, IDNO) : nullptr;
    if (!no || !wt::DisplayWindowOf(box))
        return;  // not on the display yet: the next tick looks again
    KillTimer(nullptr, id);
    RECT r;
    GetWindowRect(no, &r);
    XTestFakeMotionEvent(g_clickDpy, -1, (r.left + r.right) / 2, (r.top + r.bottom) / 2, CurrentTime);
    XTestFakeButtonEvent(g_clickDpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(g_clickDpy, 1, False, CurrentTime);
    XFlush(g_clickDpy);
}

TEST_F(X11Test, AMessageBoxOnTheDisplayWaitsForThePersonsClick)
{
    HWND owner = Make(RECT{100, 100, 800, 600}, kBlue, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    wt::PumpMessages();
    g_clickDpy = TestDpy();
    // With no window, the timer id is chosen by the system and passed to ClickNo, which kills it
    // by that id; it fires every 20 ms.
    SetTimer(nullptr, 0, 20, ClickNo);
    // MessageBoxW runs its own modal loop, which dispatches the timer, so the click happens while
    // the box is waiting and IDNO comes back.
    EXPECT_EQ(MessageBoxW(owner, L"Save the changes?", L"Slatewise", MB_YESNOCANCEL), IDNO);
    const auto log = wt::MessageBoxLog();
    ASSERT_FALSE(log.empty());
    // The log's last entry must record the same answer.
    EXPECT_EQ(log.back().result, IDNO);
}

}  // namespace
