// Injected mouse and keyboard input, routed as the system routes it, and the other test seams of the layer.
#include <algorithm>
#include <cstdlib>

#include "platform/window/Clock.h"
#include "platform/window/Backend.h"
#include "platform/window/PopupMenuWindow.h"
#include "platform/window/Testing.h"
#include "platform/window/WindowCore.h"

using namespace platform::window::detail;

namespace platform::window::testing {
namespace {

// The last button press that could start a double click: its window, message, time in ms and
// screen point.
struct ClickMemory {
    HWND hwnd = nullptr;
    UINT msg = 0;
    uint64_t time = 0;
    POINT pt;
};
ClickMemory g_lastClick;

// Caller holds s.mx. Input is dropped silently for an unknown window or a dead queue; otherwise it
// joins the queue's input list, stamped with the clock and cursor, and waiting threads wake.
void PostInputLocked(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Wnd* w = Find(h);
    if (!w)
        return;
    auto q = QueueOf(w->tid);
    if (!q || !q->alive)
        return;
    MSG m;
    m.hwnd = h;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = static_cast<DWORD>(NowMs());
    m.pt = S().cursor;
    q->input.push_back(m);
    q->cv.notify_all();
}

// Builds the MK_ flags of mouse messages from the buttons and keys held now.
WPARAM KeyFlagsLocked()
{
    auto& s = S();
    WPARAM f = 0;
    if (s.buttons[0]) f |= MK_LBUTTON;
    if (s.buttons[1]) f |= MK_RBUTTON;
    if (s.buttons[2]) f |= MK_MBUTTON;
    if (s.keys[VK_SHIFT]) f |= MK_SHIFT;
    if (s.keys[VK_CONTROL]) f |= MK_CONTROL;
    return f;
}

// The window a mouse event goes to, with its hit-test code: the capture window takes everything.
HWND Target(POINT pt, LRESULT& hit)
{
    HWND h;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        if (Find(s.capture)) {
            hit = HTCLIENT;
            return s.capture;
        }
        // The lock is let go before WM_NCHITTEST is sent, since the window procedure may call back
        // into the layer.
        h = HitTestLocked(pt);
    }
    while (h) {
        hit = SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        if (hit != HTTRANSPARENT)
            return h;
        // An HTTRANSPARENT answer passes the point to the parent, but only for child windows; a
        // top-level window that answers so ends the walk with HTNOWHERE.
        HWND parent = (GetWindowLongW(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr;
        h = parent;
    }
    hit = HTNOWHERE;
    return nullptr;
}

void SendMouse(POINT pt, UINT clientMsg, UINT ncMsg)
{
    LRESULT hit = HTNOWHERE;
    HWND h = Target(pt, hit);
    auto& s = S();
    HWND leave = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        // Only a window that asked to track the mouse leaving gets WM_MOUSELEAVE, and only once,
        // since the flag is cleared here.
        if (s.hover != h) {
            if (Wnd* old = Find(s.hover); old && old->trackLeave) {
                old->trackLeave = false;
                leave = old->h;
            }
            s.hover = h;
        }
    }
    if (leave)
        PostMessageW(leave, WM_MOUSELEAVE, 0, 0);
    if (!h)
        return;
    if (clientMsg == WM_LBUTTONDOWN || clientMsg == WM_RBUTTONDOWN || clientMsg == WM_MBUTTONDOWN) {
        HWND root = GetAncestor(h, GA_ROOT);
        bool activate;
        {
            std::lock_guard<std::mutex> lock(s.mx);
            Wnd* r = Find(root);
            // A press activates only a window of our own process id that is not already active,
            // and never while some window holds the capture.
            activate = r && s.active != root && !Find(s.capture) && r->pid == s.processId;
        }
        if (activate) {
            const LRESULT ma = SendMessageW(h, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                                            MAKELPARAM(hit, clientMsg));
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT)
                ActivateWindow(root, WA_CLICKACTIVE);
            // The eat answers end here, so the click itself is never posted.
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT)
                return;
        }
    }
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    if (!w)
        return;
    if (hit == HTCLIENT) {
        UINT msg = clientMsg;
        const RECT c = ClientScreenRectLocked(*w);
        POINT cp{pt.x - c.left, pt.y - c.top};
        // In a right-to-left window x counts from the client's right edge: a client spanning 100
        // to 300 and a press at 280 gives x 20.
        if (w->exStyle & WS_EX_LAYOUTRTL)
            cp.x = c.right - pt.x;
        if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) {
            const uint64_t now = NowMs();
            // Left and right presses only. Example: a second left press 400 ms after the first,
            // one pixel away, in a window whose class has CS_DBLCLKS, becomes WM_LBUTTONDBLCLK.
            const bool dbl = g_lastClick.hwnd == h && g_lastClick.msg == msg && now - g_lastClick.time <= 500 &&
                             std::abs(g_lastClick.pt.x - pt.x) <= 2 && std::abs(g_lastClick.pt.y - pt.y) <= 2 &&
                             w->cls && (w->cls->style & CS_DBLCLKS);
            // After a double click the memory is cleared, so a third quick press counts as a new
            // single click, not another double.
            g_lastClick = dbl ? ClickMemory{} : ClickMemory{h, msg, now, pt};
            if (dbl)
                msg = msg == WM_LBUTTONDOWN ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
        }
        PostInputLocked(h, msg, KeyFlagsLocked(), MAKELPARAM(cp.x, cp.y));
    } else if (ncMsg) {
        // Outside the client area the hit-test code rides in wParam and the point stays in screen
        // coordinates.
        PostInputLocked(h, ncMsg, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y));
    }
}

}  // namespace

void MouseMove(int x, int y)
{
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        s.cursor = POINT{x, y};
    }
    SendMouse(POINT{x, y}, WM_MOUSEMOVE, WM_NCMOUSEMOVE);
}

void MouseDown(Button b, int x, int y)
{
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        s.cursor = POINT{x, y};
        s.buttons[static_cast<int>(b)] = true;
    }
    static const UINT client[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    // The middle button has no non-client message: 0 posts nothing when it is pressed outside a
    // client area.
    static const UINT nc[] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, 0};
    SendMouse(POINT{x, y}, client[static_cast<int>(b)], nc[static_cast<int>(b)]);
}

void MouseUp(Button b, int x, int y)
{
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        s.cursor = POINT{x, y};
        s.buttons[static_cast<int>(b)] = false;
    }
    static const UINT client[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const UINT nc[] = {WM_NCLBUTTONUP, WM_NCRBUTTONUP, 0};
    SendMouse(POINT{x, y}, client[static_cast<int>(b)], nc[static_cast<int>(b)]);
}

void Click(int x, int y)
{
    MouseDown(Button::Left, x, y);
    MouseUp(Button::Left, x, y);
}

void MouseWheel(int delta, int x, int y)
{
    LRESULT hit = HTNOWHERE;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        s.cursor = POINT{x, y};
    }
    HWND h = Target(POINT{x, y}, hit);
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    // The wheel delta is cut to a signed 16-bit value in the high word; the point stays in screen
    // coordinates.
    if (h)
        PostInputLocked(h, WM_MOUSEWHEEL, MAKEWPARAM(KeyFlagsLocked(), static_cast<WORD>(static_cast<SHORT>(delta))),
                        MAKELPARAM(x, y));
}

namespace {
void Key(UINT vk, bool down)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    if (vk < 256)
        s.keys[vk] = down;
    // Keys go to the focus window, else the active one, else nowhere.
    HWND target = Find(s.focus) ? s.focus : (Find(s.active) ? s.active : nullptr);
    if (HWND menu = MenuKeyTarget(); Find(menu))
        target = menu;  // an open popup menu takes the keys
    // Shift and Ctrl as they were when the key went down ride in reserved bits of lParam (25 and 26): the
    // built-in controls read them when the message comes, by when the keys may be up again.
    LPARAM lp = down ? 1 : static_cast<LPARAM>(0xC0000001u);
    if (s.keys[VK_CONTROL])
        lp |= LPARAM{1} << 25;
    if (s.keys[VK_SHIFT])
        lp |= LPARAM{1} << 26;
    if (target)
        PostInputLocked(target, down ? WM_KEYDOWN : WM_KEYUP, vk, lp);
}
}  // namespace

void KeyDown(UINT vk) { Key(vk, true); }
void KeyUp(UINT vk) { Key(vk, false); }

void TypeChar(wchar_t c)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    HWND target = Find(s.focus) ? s.focus : (Find(s.active) ? s.active : nullptr);
    if (target)
        PostInputLocked(target, WM_CHAR, static_cast<WPARAM>(c), 1);
}

int PumpMessages()
{
    int count = 0;
    MSG msg;
    // The cap ends a loop of messages that keep posting more.
    while (count < 1000000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // WM_QUIT is posted again so a message loop of the caller still sees it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++count;
    }
    return count;
}

void AdvanceAndPump(uint64_t ms, uint64_t stepMs)
{
    // A step of 0 is taken as 1 ms so the loop always moves forward.
    if (stepMs == 0)
        stepMs = 1;
    PumpMessages();
    for (uint64_t done = 0; done < ms;) {
        // The last step shrinks to what is left: 25 ms in steps of 10 advances 10, 10, then 5,
        // pumping after each.
        const uint64_t step = std::min(stepMs, ms - done);
        platform::clock::Advance(step);
        done += step;
        PumpMessages();
    }
}

HWND CreateForeignWindow(LPCWSTR className, LPCWSTR title, RECT rect, bool topmost, DWORD processId)
{
    WNDCLASSEXW wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = className;
    WNDCLASSEXW existing;
    // The class is registered only once; later foreign windows reuse it.
    if (!GetClassInfoExW(nullptr, className, &existing))
        RegisterClassExW(&wc);
    HWND h = CreateWindowExW(topmost ? WS_EX_TOPMOST : 0, className, title, WS_POPUP, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    if (!h)
        return nullptr;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        if (Wnd* w = Find(h))
            w->pid = processId ? processId : s.processId + 1;
    }
    // SW_SHOWNA shows it without taking activation from our windows.
    ShowWindow(h, SW_SHOWNA);
    return h;
}

void ActivateForeignApplication(HWND foreignWindow)
{
    if (foreignWindow) {
        SetForegroundWindow(foreignWindow);
        return;
    }
    // With no window given, our windows lose activation and nothing is in the foreground.
    ActivateWindow(nullptr, WA_INACTIVE);
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    s.foreground = nullptr;
}

unsigned long DisplayWindowOf(HWND h)
{
    Backend* b = ActiveBackend();
    return b ? b->NativeWindow(h) : 0;
}

void ResetMessageBoxSeams();
void ResetMenuSeams();

// Returns the seams, capture, cursor, buttons, keys, hover and double-click memory to their start,
// so one test's input cannot leak into the next.
void ResetInputState()
{
    ResetMessageBoxSeams();
    ResetMenuSeams();
    ReleaseCapture();
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    s.cursor = POINT{};
    s.cursorCount = 0;
    std::fill(std::begin(s.buttons), std::end(s.buttons), false);
    std::fill(std::begin(s.keys), std::end(s.keys), false);
    s.hover = nullptr;
    g_lastClick = ClickMemory{};
}

}  // namespace platform::window::testing

// With a backend only the stored cursor changes here; the mouse move comes later from the
// display's motion event.
BOOL SetCursorPos(int x, int y)
{
    if (Backend* b = ActiveBackend()) {
        // The display moves the pointer; its motion event becomes the mouse move.
        {
            auto& s = S();
            std::lock_guard<std::mutex> lock(s.mx);
            s.cursor = POINT{x, y};
        }
        b->WarpPointer(x, y);
        return TRUE;
    }
    // The system turns a cursor move into a mouse move for the window under it.
    platform::window::testing::MouseMove(x, y);
    return TRUE;
}
