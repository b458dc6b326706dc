// The tooltip's showing: a rest over a tool for the initial delay (500 ms unless set) shows the tool's text below
// the pointer; moving onto another tool starts over, leaving every tool or a press hides it, and it pops by itself
// after the pop-up time (5000 ms unless set). Timers run on the layer's clock.
#include "platform/window/TooltipHover.h"

#include <algorithm>
#include <map>

#include "platform/gdi/Gdi.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/Display.h"

namespace platform::window::detail {

namespace {

constexpr UINT_PTR kTimerInitial = 0x7101;
constexpr UINT_PTR kTimerPop = 0x7102;
constexpr int kPadX = 4;
constexpr int kPadY = 2;
// Below the pointer's hot spot, clear of the arrow.
constexpr int kBelowCursor = 20;

struct HoverState {
    int initial = 500;
    int autopop = 5000;
    bool hasTool = false;    // the pointer is over a tool
    HWND toolHwnd = nullptr;  // which one
    UINT_PTR toolId = 0;
    bool pressed = false;  // a press over the tool: it stays hidden until the pointer leaves it
    POINT at{0, 0};        // screen point of the last move over the tool
};

// One tooltip per window, used on the window's own thread.
std::map<HWND, HoverState>& States()
{
    static std::map<HWND, HoverState> states;
    return states;
}

int FindView(const std::vector<TipToolView>& tools, HWND hwnd, UINT_PTR id)
{
    for (size_t i = 0; i < tools.size(); ++i)
        if (tools[i].hwnd == hwnd && tools[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// The tool under a screen point of a message to `window`; -1 none. Tracked tools only show on request.
int ToolAt(const std::vector<TipToolView>& tools, HWND window, POINT screen)
{
    for (size_t i = 0; i < tools.size(); ++i) {
        const TipToolView& t = tools[i];
        if (t.flags & TTF_TRACK)
            continue;
        if (t.flags & TTF_IDISHWND) {
            const HWND toolWindow = reinterpret_cast<HWND>(t.id);
            if (window == toolWindow || ::IsChild(toolWindow, window))
                return static_cast<int>(i);
            continue;
        }
        if (!t.hwnd || (window != t.hwnd && !::IsChild(t.hwnd, window)))
            continue;
        POINT p = screen;
        ::ScreenToClient(t.hwnd, &p);
        if (::PtInRect(&t.rect, p))
            return static_cast<int>(i);
    }
    return -1;
}

void Hide(HWND tip)
{
    ::KillTimer(tip, kTimerInitial);
    ::KillTimer(tip, kTimerPop);
    if (::IsWindowVisible(tip))
        ::ShowWindow(tip, SW_HIDE);
}

SIZE TextSize(HWND tip, const std::wstring& text, int maxWidth)
{
    HDC dc = ::GetDC(tip);
    SIZE s{0, 0};
    if (dc) {
        HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        RECT r{0, 0, maxWidth > 0 ? maxWidth : 32767, 0};
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                    DT_CALCRECT | DT_NOPREFIX | (maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
        s = SIZE{r.right - r.left, r.bottom - r.top};
        ::SelectObject(dc, old);
        ::ReleaseDC(tip, dc);
    }
    return SIZE{s.cx + 2 * kPadX + 2, s.cy + 2 * kPadY + 2};
}

// Shows the text of tool `index` below `at`, kept on the monitor that holds the point.
void ShowAt(HWND tip, const TipToolView& tool, POINT at, int maxWidth, int autopop)
{
    const std::wstring text = tool.text ? *tool.text : std::wstring();
    if (text.empty())
        return;
    ::DefWindowProcW(tip, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    const SIZE size = TextSize(tip, text, maxWidth);
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (HMONITOR monitor = ::MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST)) {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        if (::GetMonitorInfoW(monitor, &info))
            area = info.rcMonitor;
    }
    int x = at.x;
    int y = at.y + kBelowCursor;
    x = std::max<int>(area.left, std::min<int>(x, area.right - size.cx));
    // Above the pointer when there is no room below it.
    if (y + size.cy > area.bottom)
        y = at.y - size.cy;
    y = std::max<int>(area.top, y);
    ::SetWindowPos(tip, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::InvalidateRect(tip, nullptr, TRUE);
    ::SetTimer(tip, kTimerPop, static_cast<UINT>(autopop), nullptr);
}

void Paint(HWND tip)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(tip, &ps);
    RECT rc{};
    ::GetClientRect(tip, &rc);
    HBRUSH back = ::CreateSolidBrush(RGB(255, 255, 225));
    ::FillRect(dc, &rc, back);
    ::DeleteObject(back);
    HBRUSH frame = ::CreateSolidBrush(RGB(118, 118, 118));
    ::FrameRect(dc, &rc, frame);
    ::DeleteObject(frame);
    wchar_t text[1024];
    const int n = static_cast<int>(::DefWindowProcW(tip, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text)));
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    RECT tr{rc.left + 1 + kPadX, rc.top + 1 + kPadY, rc.right - 1 - kPadX, rc.bottom - 1 - kPadY};
    ::DrawTextW(dc, text, n, &tr, DT_NOPREFIX | DT_WORDBREAK);
    ::SelectObject(dc, old);
    ::EndPaint(tip, &ps);
}

}  // namespace

void TipFitToText(HWND tip, int maxWidth)
{
    wchar_t text[1024];
    const int n = static_cast<int>(::DefWindowProcW(tip, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text)));
    const SIZE size = TextSize(tip, std::wstring(text, static_cast<size_t>(n)), maxWidth);
    ::SetWindowPos(tip, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(tip, nullptr, TRUE);
}

LRESULT TipHoverMessage(HWND tip, UINT msg, WPARAM wp, LPARAM lp, const std::vector<TipToolView>& tools, bool active,
                        int maxWidth, bool& handled)
{
    handled = true;
    HoverState& s = States()[tip];
    switch (msg) {
    case TTM_RELAYEVENT: {
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        if (!m || !m->hwnd)
            return 0;
        const bool move = m->message == WM_MOUSEMOVE;
        const bool press = m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN ||
                           m->message == WM_MBUTTONDOWN;
        if (!move && !press && m->message != WM_LBUTTONUP && m->message != WM_RBUTTONUP &&
            m->message != WM_MBUTTONUP)
            return 0;
        POINT at{static_cast<short>(LOWORD(m->lParam)), static_cast<short>(HIWORD(m->lParam))};
        ::ClientToScreen(m->hwnd, &at);
        const int index = ToolAt(tools, m->hwnd, at);
        if (index < 0) {
            s.hasTool = false;
            s.pressed = false;
            Hide(tip);
            return 0;
        }
        const TipToolView& t = tools[static_cast<size_t>(index)];
        const bool same = s.hasTool && s.toolHwnd == t.hwnd && s.toolId == t.id;
        if (press) {
            s.pressed = true;
            Hide(tip);
        } else if (!same) {
            s.pressed = false;
            Hide(tip);
        }
        s.hasTool = true;
        s.toolHwnd = t.hwnd;
        s.toolId = t.id;
        if (move) {
            s.at = at;
            if (!s.pressed && !::IsWindowVisible(tip) && active)
                ::SetTimer(tip, kTimerInitial, static_cast<UINT>(s.initial), nullptr);
        }
        return 0;
    }
    case TTM_UPDATE: {
        // Shown at once for the tool under the pointer (the owner's own short hover wait has passed).
        const int index = s.hasTool ? FindView(tools, s.toolHwnd, s.toolId) : -1;
        if (index >= 0 && active && !s.pressed && !::IsWindowVisible(tip)) {
            ::KillTimer(tip, kTimerInitial);
            ShowAt(tip, tools[static_cast<size_t>(index)], s.at, maxWidth, s.autopop);
        }
        return 0;
    }
    case TTM_POP:
        Hide(tip);
        return 0;
    case TTM_SETDELAYTIME: {
        const int ms = static_cast<short>(LOWORD(lp));
        if (wp == TTDT_INITIAL || wp == TTDT_AUTOMATIC)
            s.initial = ms < 0 ? 500 : ms;
        if (wp == TTDT_AUTOPOP || wp == TTDT_AUTOMATIC)
            s.autopop = ms < 0 ? 5000 : (wp == TTDT_AUTOMATIC ? ms * 10 : ms);
        return 0;
    }
    case WM_TIMER:
        if (wp == kTimerInitial) {
            ::KillTimer(tip, kTimerInitial);
            const int index = s.hasTool ? FindView(tools, s.toolHwnd, s.toolId) : -1;
            if (index >= 0 && active && !s.pressed)
                ShowAt(tip, tools[static_cast<size_t>(index)], s.at, maxWidth, s.autopop);
            return 0;
        }
        if (wp == kTimerPop) {
            Hide(tip);
            return 0;
        }
        handled = false;
        return 0;
    case WM_PAINT:
        Paint(tip);
        return 0;
    case WM_NCDESTROY:
        States().erase(tip);
        handled = false;
        return 0;
    default:
        handled = false;
        return 0;
    }
}

}  // namespace platform::window::detail
