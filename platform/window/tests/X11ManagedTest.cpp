// Windows on a display with and without a window manager: where the manager puts or moves a window is where the
// layer has it, managers are told the position, size and owner the layer wants, and dialogs open on screen.
// Built twice: SLW_X11_WITH_WM runs the same cases under openbox on the test's own display.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Display.h"
// X headers last: their macros (None, Bool, Status) would break the others.
#include "X11Env.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace slwtest;
namespace wt = platform::window::testing;

// Kept at namespace scope so the call runs during static initialization, before any test starts;
// the pointer itself is never read.
const auto* g_env = RegisterX11Env();

// Starts openbox on the test's display once the server runs, and waits until it manages the screen.
class ManagerEnv : public ::testing::Environment {
public:
    // Without SLW_X11_WITH_WM the body is empty and pid_ stays -1, so the same tests run on the
    // bare server. With it, openbox is pointed at the test's display, and the loop polls every 20
    // ms for up to 20 seconds until the root window names a supporting manager window. A failed
    // ASSERT_GT or ASSERT_LT returns from SetUp and ends the wait.
    void SetUp() override
    {
#ifdef SLW_X11_WITH_WM
        pid_ = Spawn({"openbox", "--sm-disable"}, nullptr, nullptr, {{"DISPLAY", X11Env::Instance()->Name()}});
        ASSERT_GT(pid_, 0);
        Display* d = TestDpy();
        const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Managed(d, check)) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "openbox did not start (is it installed?)";
            XSync(d, False);
            poll(nullptr, 0, 20);
        }
#endif
    }
    // Only a manager that was started is stopped; waitpid reaps it so no child process is left
    // behind when the tests end.
    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    // A manager announces itself by putting its check window in the root's
    // _NET_SUPPORTING_WM_CHECK property. Exactly one item of type WINDOW read back means it is
    // there; n stays 0 when the property is missing or has another type. Any returned data is
    // freed even when the count does not match.
    static bool Managed(Display* d, Atom check)
    {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data);
        if (data)
            XFree(data);
        return n == 1;
    }
    pid_t pid_ = -1;
};
// googletest owns the environment passed to AddGlobalTestEnvironment and sets environments up in
// the order they were added; this initializer follows g_env's in the same file, so it runs after
// that one.
const auto* g_manager = ::testing::AddGlobalTestEnvironment(new ManagerEnv);

// Taken from the same build switch as ManagerEnv, so a test can choose at compile time between
// asking the manager and asking the server.
constexpr bool kManaged =
#ifdef SLW_X11_WITH_WM
    true;
#else
    false;
#endif

// The order of the WM_MOVE and WM_LBUTTONDOWN messages Proc has seen; SetUp clears it, and so does
// each step of the move test.
std::vector<UINT> g_moves;

// Logs moves and left presses in g_moves and keeps the client point of the last left press in
// GWLP_USERDATA. It paints the client area in the colour held by the "colour" property, or in
// RGB(30, 160, 90) when that property is absent or zero, so black cannot be chosen this way. Every
// other message goes to DefWindowProcW.
LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_MOVE || msg == WM_LBUTTONDOWN)
        g_moves.push_back(msg);
    if (msg == WM_LBUTTONDOWN)
        SetWindowLongPtrW(h, GWLP_USERDATA, lp);
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        const auto colour = reinterpret_cast<uintptr_t>(GetPropW(h, L"colour"));
        // The brush is deleted right after FillRect, so a paint leaves no brush behind.
        HBRUSH b = CreateSolidBrush(colour ? static_cast<COLORREF>(colour) : RGB(30, 160, 90));
        FillRect(dc, &rc, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

// The function-local static registers the class once, on first use, whichever test runs first;
// later calls only return the name.
const wchar_t* Class()
{
    static bool done = [] {
        WNDCLASSEXW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = L"SlwX11Managed";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)done;
    return L"SlwX11Managed";
}

// Zero while the window has no display window, which Viewable then reports as not shown.
Window XOf(HWND h) { return static_cast<Window>(wt::DisplayWindowOf(h)); }

// Where the display shows a window: its top left corner in root coordinates and its size.
RECT DisplayRect(Window w)
{
    // Returns {-1, -1, -1, -1} when either query fails, for example for a destroyed window, so the
    // result never equals a real window rect. Translating the origin into root coordinates gives
    // the place on screen even when a manager has put the window inside its frame, where a.x and
    // a.y would be relative to that frame.
    Display* d = TestDpy();
    int x = 0, y = 0;
    Window child = 0;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return RECT{-1, -1, -1, -1};
    return RECT{x, y, x + a.width, y + a.height};
}

// X counts a window as viewable only when it and all its ancestors are mapped; a zero id fails
// before the server is asked.
bool Viewable(Window w)
{
    XWindowAttributes a{};
    return w && XGetWindowAttributes(TestDpy(), w, &a) && a.map_state == IsViewable;
}

class X11ManagedTest : public ::testing::Test {
protected:
    // Every test starts from the real clock, a reset input state and an empty move log. Without a
    // display the test stops at the first assertion.
    void SetUp() override
    {
        ASSERT_NE(TestDpy(), nullptr);
        platform::clock::UseRealClock();
        wt::ResetInputState();
        g_moves.clear();
    }
    // Destroys only the windows still alive, since some tests destroy their own, and pumps so that
    // those destructions are handled before the input state is reset.
    void TearDown() override
    {
        for (HWND h : made_)
            if (IsWindow(h))
                DestroyWindow(h);
        wt::PumpMessages();
        wt::ResetInputState();
    }
    // Takes a rect in screen coordinates and turns it into a position and a size; every window
    // made here is recorded so TearDown destroys it.
    HWND Make(RECT r, DWORD style, HWND owner = nullptr, const wchar_t* title = L"Managed", DWORD ex = 0)
    {
        HWND h = CreateWindowExW(ex, Class(), title, style, r.left, r.top, r.right - r.left, r.bottom - r.top, owner,
                                 nullptr, nullptr, nullptr);
        made_.push_back(h);
        return h;
    }
    // True only when the layer's window rect and the place the display shows the X window agree
    // exactly, both corners included.
    static bool InStep(HWND h)
    {
        RECT layer;
        GetWindowRect(h, &layer);
        const RECT shown = DisplayRect(XOf(h));
        return EqualRect(&layer, &shown);
    }
    std::vector<HWND> made_;
};

TEST_F(X11ManagedTest, ManagersAreToldThePlaceTheSizeAndTheOwnerTheLayerWants)
{
    HWND owner = Make(RECT{100, 100, 700, 500}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, L"Owner");
    HWND dialog = Make(RECT{250, 180, 550, 380}, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, owner, L"Question");
    // Hints are read only once both windows are viewable, so the checks below see what was sent
    // when they were mapped.
    ASSERT_TRUE(PumpUntil([&] { return Viewable(XOf(dialog)) && Viewable(XOf(owner)); }));
    Display* d = TestDpy();
    // The owner's WS_OVERLAPPEDWINDOW includes a sizing frame and the dialog's style has none, so
    // only the dialog should get equal minimum and maximum sizes.
    const struct {
        HWND h;
        bool fixed;
    } cases[] = {{owner, false}, {dialog, true}};
    for (const auto& c : cases) {
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(d, XOf(c.h), &hints, &supplied));
        EXPECT_TRUE(hints.flags & USPosition);
        EXPECT_TRUE(hints.flags & PWinGravity);
        // StaticGravity tells the manager that the requested position is that of the window
        // itself, not of its frame, so adding a frame must not shift the window.
        EXPECT_EQ(hints.win_gravity, StaticGravity);
        RECT r;
        GetWindowRect(c.h, &r);
        EXPECT_EQ(hints.width, r.right - r.left);
        EXPECT_EQ(hints.height, r.bottom - r.top);
        // True only when both PMinSize and PMaxSize are present; that must match whether the case
        // has a fixed size.
        EXPECT_EQ((hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize), c.fixed);
        if (c.fixed) {
            EXPECT_EQ(hints.min_width, r.right - r.left);
            EXPECT_EQ(hints.max_height, r.bottom - r.top);
        }
    }
    Window transientFor = 0;
    // The owner must reach the display as WM_TRANSIENT_FOR, naming the owner's own X window.
    ASSERT_TRUE(XGetTransientForHint(d, XOf(dialog), &transientFor));
    EXPECT_EQ(transientFor, XOf(owner));
    // The manager keeps what was asked for: the layer and the display agree, at the place asked for.
    ASSERT_TRUE(PumpUntil([&] { return InStep(dialog) && InStep(owner); })) << "the layer and the display differ";
    RECT r;
    GetWindowRect(dialog, &r);
    EXPECT_EQ(r.left, 250);
    EXPECT_EQ(r.top, 180);
    // A new size is a new fixed size.
    SetWindowPos(dialog, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
    // The new hints and the display's new size may arrive over several turns of the loop, so the
    // check is polled and not made once.
    ASSERT_TRUE(PumpUntil([&] {
        XSizeHints hints{};
        long supplied = 0;
        return XGetWMNormalHints(d, XOf(dialog), &hints, &supplied) && hints.min_width == 320 &&
               hints.max_height == 240 && InStep(dialog);
    }));
}

TEST_F(X11ManagedTest, AWindowMovedOnTheDisplayIsMovedInTheLayerAndTakesClicksThere)
{
    // WS_CAPTION gives it a frame, so under openbox it is a managed window.
    HWND h = Make(RECT{200, 200, 500, 400}, WS_POPUP | WS_CAPTION | WS_VISIBLE, nullptr, L"Moved");
    ASSERT_TRUE(PumpUntil([&] { return Viewable(XOf(h)) && InStep(h); }));
    Display* d = TestDpy();
    // Another client moves it: a manager answers with a synthetic configure notice, a bare server with a real one.
    const struct {
        int x, y;
    } steps[] = {{640, 300}, {900, 120}, {30, 600}};
    for (const auto& step : steps) {
        // Cleared on each step so that a WM_MOVE from an earlier step cannot end this step's wait.
        g_moves.clear();
        if (kManaged) {
            // As a pager or the user would: through the manager.
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = XOf(h);
            e.xclient.message_type = XInternAtom(d, "_NET_MOVERESIZE_WINDOW", False);
            e.xclient.format = 32;
            // In the EWMH request the low byte holds the gravity, bits 8 and 9 mark x and y as
            // given while width and height are left out, and the value 2 from bit 12 on marks the
            // source as a pager or the user.
            e.xclient.data.l[0] = StaticGravity | (1 << 8) | (1 << 9) | (2 << 12);
            e.xclient.data.l[1] = step.x;
            e.xclient.data.l[2] = step.y;
            // EWMH sends such requests to the root window with the substructure masks, where the
            // manager is listening.
            XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        } else {
            // With no manager, the server applies the move itself and the window gets a real
            // configure notice.
            XMoveWindow(d, XOf(h), step.x, step.y);
        }
        XSync(d, False);
        // The wait ends only when both the new place and at least one WM_MOVE have arrived; a
        // matching rect without the message keeps it waiting.
        ASSERT_TRUE(PumpUntil([&] {
            RECT r;
            GetWindowRect(h, &r);
            return r.left == step.x && r.top == step.y &&
                   std::find(g_moves.begin(), g_moves.end(), static_cast<UINT>(WM_MOVE)) != g_moves.end();
        })) << "the layer kept its old place for " << step.x << "," << step.y;
        EXPECT_TRUE(InStep(h));
        // A click at the new place reaches the window at the client point under the pointer.
        POINT client{0, 0};
        ClientToScreen(h, &client);
        // -1 is a marker: Proc overwrites it with the press's lp, so the wait below ends only once
        // a left press has arrived.
        SetWindowLongPtrW(h, GWLP_USERDATA, -1);
        XTestFakeMotionEvent(d, -1, client.x + 40, client.y + 30, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        ASSERT_TRUE(PumpUntil([&] { return GetWindowLongPtrW(h, GWLP_USERDATA) != -1; }));
        const LPARAM lp = GetWindowLongPtrW(h, GWLP_USERDATA);
        EXPECT_EQ(GET_X_LPARAM(lp), 40);
        EXPECT_EQ(GET_Y_LPARAM(lp), 30);
    }
}

TEST_F(X11ManagedTest, DialogsOpenWhollyInsideTheWorkAreaOfTheirMonitor)
{
    // The same template is reused for every case; only x and y change per owner.
    platform::window::DialogTemplateDesc desc;
    desc.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    desc.cx = 200;
    desc.cy = 120;
    // Owners near the corners put template positions (relative to the owner) off the screen.
    const struct {
        RECT owner;
        int x, y;
    } cases[] = {{RECT{0, 0, 1920, 1080}, 0, 0}, {RECT{600, 1000, 900, 1070}, 20, 10}, {RECT{1800, 10, 1900, 60}, 40, 0}};
    for (const auto& c : cases) {
        HWND owner = Make(c.owner, WS_POPUP | WS_VISIBLE, nullptr, L"Owner");
        desc.x = c.x;
        desc.y = c.y;
        // WS_VISIBLE shows the dialog as it is made; from the second pass on the bit is already
        // set.
        desc.style |= WS_VISIBLE;
        HWND dialog = platform::window::CreateDialogFromTemplate(desc, owner, nullptr, 0);
        ASSERT_NE(dialog, nullptr);
        made_.push_back(dialog);
        ASSERT_TRUE(PumpUntil([&] { return Viewable(XOf(dialog)) && InStep(dialog); }));
        RECT r;
        GetWindowRect(dialog, &r);
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        // MONITOR_DEFAULTTONEAREST gives a monitor even for an owner lying partly or wholly off
        // every monitor.
        GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &mi);
        RECT inside;
        // The intersection equals r only when r lies wholly inside the work area; a dialog
        // sticking out gives a smaller intersection and fails the check.
        IntersectRect(&inside, &r, &mi.rcWork);
        EXPECT_TRUE(EqualRect(&inside, &r)) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
        // Destroyed here so each case starts without the previous windows; TearDown then finds
        // them gone and skips them.
        DestroyWindow(dialog);
        DestroyWindow(owner);
    }
}

}  // namespace

namespace {

TEST_F(X11ManagedTest, AnOwnedDialogShowsAboveItsTopmostFramelessOwner)
{
    // A full-screen board without a frame in the topmost band, and the question it owns, with a frame.
    HWND board = Make(RECT{0, 0, 1920, 1080}, WS_POPUP | WS_VISIBLE, nullptr, L"Board", WS_EX_TOPMOST);
    // The board paints almost white; the dialog paints RGB(200, 30, 40), which the display reports
    // as 0xC81E28, since 0xC8 is 200, 0x1E is 30 and 0x28 is 40.
    SetPropW(board, L"colour", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(RGB(250, 250, 250))));
    InvalidateRect(board, nullptr, TRUE);
    ASSERT_TRUE(PumpUntil([&] { return Viewable(XOf(board)); }));
    HWND dialog = Make(RECT{700, 400, 1100, 650}, WS_POPUP | WS_CAPTION | WS_VISIBLE, board, L"Save As");
    SetPropW(dialog, L"colour", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(RGB(200, 30, 40))));
    InvalidateRect(dialog, nullptr, TRUE);
    // Point 900,600 lies inside the dialog (700..1100 by 400..650) and inside the board, so its
    // colour tells which of the two is on top.
    const uint32_t shown = RootPixelWhen(900, 600, [](uint32_t p) { return p == 0xC81E28; });
    EXPECT_EQ(shown, 0xC81E28u) << "the dialog is beneath its owner";
    // Clicked, the board comes forward but its dialog stays above it.
    XTestFakeMotionEvent(TestDpy(), -1, 100, 100, CurrentTime);
    XTestFakeButtonEvent(TestDpy(), 1, True, CurrentTime);
    XTestFakeButtonEvent(TestDpy(), 1, False, CurrentTime);
    XSync(TestDpy(), False);
    wt::PumpMessages();
    EXPECT_EQ(RootPixelWhen(900, 600, [](uint32_t p) { return p == 0xC81E28; }), 0xC81E28u);
}

}  // namespace

namespace {

// Returns TRUE only for WM_INITDIALOG and FALSE for everything else, leaving every other message
// to the dialog's default handling.
INT_PTR QuietDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

// Each character is used directly as a keysym, which matches for ASCII letters and digits since
// their keysyms equal their codes; every key is pressed and released, and one XSync sends them
// all.
void TypeKeys(const char* text)
{
    Display* d = TestDpy();
    for (const char* p = text; *p; ++p) {
        const KeyCode code = XKeysymToKeycode(d, static_cast<KeySym>(*p));
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
    }
    XSync(d, False);
}

TEST_F(X11ManagedTest, TheNameBoxAndTheTypeListOfADialogTakeTheMouseAndTheKeyboard)
{
    platform::window::DialogTemplateDesc desc;
    desc.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    desc.x = 100;
    desc.y = 100;
    desc.cx = 240;
    desc.cy = 120;
    desc.caption = L"Save As";
    // IDs 1152 and 1136 are the ones GetDlgItem looks up below for the name box and the type list.
    desc.items = {
        {L"Edit", L"0001", 1152, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 10, 10, 200, 13},
        {L"ComboBox", L"", 1136, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 10, 30, 200, 80},
        {L"Button", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 50, 50, 14},
    };
    HWND dialog = platform::window::CreateDialogFromTemplate(desc, nullptr, QuietDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    made_.push_back(dialog);
    HWND edit = GetDlgItem(dialog, 1152), combo = GetDlgItem(dialog, 1136);
    // Three entries with the first chosen, so the indices in use are 0, 1 and 2.
    for (const wchar_t* s : {L"Slatewise (*.slw)", L"PDF File (*.pdf)", L"PNG (*.png)"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Viewable(XOf(dialog)) && InStep(dialog); }));
    Display* d = TestDpy();
    auto click = [&](int x, int y) {
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
    };
    // The name box: a click gives it the keys, Ctrl+A chooses its text, typing replaces it, a copy of the text
    // pasted at its end doubles it.
    SetFocus(GetDlgItem(dialog, IDOK));
    RECT r;
    GetWindowRect(edit, &r);
    // Five pixels inside the right edge and halfway down, so the click lands inside the box's text
    // area.
    click(r.right - 5, (r.top + r.bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == edit; })) << "a click does not give the name box the keys";
    // The modifier is held around the key's press and release and let go last, as a person
    // pressing a shortcut does.
    auto chord = [&](KeySym modifier, KeySym key) {
        const KeyCode m = XKeysymToKeycode(d, modifier), k = XKeysymToKeycode(d, key);
        XTestFakeKeyEvent(d, m, True, CurrentTime);
        XTestFakeKeyEvent(d, k, True, CurrentTime);
        XTestFakeKeyEvent(d, k, False, CurrentTime);
        XTestFakeKeyEvent(d, m, False, CurrentTime);
        XSync(d, False);
    };
    auto text = [&] {
        wchar_t t[64] = {};
        GetWindowTextW(edit, t, 64);
        return std::wstring(t);
    };
    // Ctrl+A chooses the template's text "0001", so the typed word replaces it instead of joining
    // it.
    chord(XK_Control_L, XK_a);
    TypeKeys("lesson");
    ASSERT_TRUE(PumpUntil([&] { return text() == L"lesson"; })) << "the name box did not take the keys";
    chord(XK_Control_L, XK_a);
    chord(XK_Control_L, XK_c);
    // End collapses the choice to the end of the text, so the paste that follows adds to "lesson"
    // instead of replacing it; these events go out with the next chord's XSync.
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_End), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_End), False, CurrentTime);
    chord(XK_Control_L, XK_v);
    EXPECT_TRUE(PumpUntil([&] { return text() == L"lessonlesson"; })) << "paste gave " << text().size();

    // The type list: opened by a click, an entry chosen by a click, then a step by the keyboard.
    GetWindowRect(combo, &r);
    click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    HWND list = nullptr;
    // EnumWindows walks the top-level windows; the lambda captures nothing, so it converts to the
    // callback pointer, and the LPARAM carries where to store the last visible ComboLBox found.
    // list is reset on every poll so that a list seen once but gone since no longer counts.
    ASSERT_TRUE(PumpUntil([&] {
        list = nullptr;
        EnumWindows(
            [](HWND h, LPARAM p) -> BOOL {
                wchar_t cls[32] = {};
                GetClassNameW(h, cls, 32);
                if (std::wstring(cls) == L"ComboLBox" && IsWindowVisible(h))
                    *reinterpret_cast<HWND*>(p) = h;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&list));
        return list && Viewable(XOf(list));
    })) << "the list did not open: " << (list ? "made" : "none") << " " << (list ? XOf(list) : 0) << " dropped " << SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0);
    RECT lr;
    GetWindowRect(list, &lr);
    // One pixel past the list's top edge, then one 16-pixel row and half of another, lands in the
    // middle of the second entry, index 1, which is what the wait below expects; choosing it must
    // also close the list.
    click(lr.left + 20, lr.top + 1 + 16 + 8);
    ASSERT_TRUE(PumpUntil([&] { return SendMessageW(combo, CB_GETCURSEL, 0, 0) == 1 && !IsWindow(list); })) << "cur " << SendMessageW(combo, CB_GETCURSEL, 0, 0) << " list " << IsWindow(list) << " at " << lr.left << "," << lr.top << " combo " << r.left << "," << r.bottom;
    // An empty string sends no key; only the XSync runs.
    TypeKeys("");
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Down), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Down), False, CurrentTime);
    XSync(d, False);
    // Down moves the choice from index 1 to index 2, the last entry.
    EXPECT_TRUE(PumpUntil([&] { return SendMessageW(combo, CB_GETCURSEL, 0, 0) == 2; })) << "the arrow key did not step";
    // Where the list was, the dialog shows itself again.
    const int x = lr.left + 20, y = lr.top + 1 + 16 + 8;
    RECT dr;
    GetWindowRect(dialog, &dr);
    // The probe is compared only when it lies above the dialog's bottom edge; below it the desktop
    // shows and the colour says nothing about the dialog.
    if (y < dr.bottom)
        EXPECT_NE(RootPixelWhen(x, y, [](uint32_t p) { return p != 0xFFFFFF; }), 0xFFFFFFu);
    GetWindowRect(edit, &r);
    // A drag over the text chooses part of it.
    const POINT from{r.left + 4, (r.top + r.bottom) / 2};
    XTestFakeMotionEvent(d, -1, from.x, from.y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeMotionEvent(d, -1, from.x + 30, from.y, CurrentTime);
    XTestFakeMotionEvent(d, -1, from.x + 60, from.y, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(PumpUntil([&] {
        DWORD a = 0, b = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        // A choice from 0 to somewhere between 3 and 11 means part of the 12 characters of
        // "lessonlesson" is chosen, neither none of them nor all.
        return a == 0 && b > 2 && b < 12;
    })) << "a drag did not choose part of the text";
    // After the release the name box must give the mouse back, or later clicks would all go to it.
    ASSERT_TRUE(PumpUntil([&] { return GetCapture() == nullptr; })) << "the name box kept the mouse";
}

}  // namespace
