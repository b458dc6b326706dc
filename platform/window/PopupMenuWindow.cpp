#include "platform/window/PopupMenuWindow.h"

#include <algorithm>
#include <atomic>

#include "platform/gdi/Gdi.h"
#include "platform/window/Backend.h"
#include "platform/window/Display.h"
#include "platform/window/Menu.h"

namespace platform::window::detail {
namespace {

constexpr WPARAM kMsgfMenu = 2;  // MSGF_MENU
constexpr int kBorder = 1;
constexpr int kCheckArea = 24;   // room for the check mark before the text (after it, right to left)
constexpr int kArrowArea = 20;   // room for a sub-menu's arrow
constexpr int kSeparatorHeight = 9;
const wchar_t kClassName[] = L"#32768";

std::atomic<HWND> g_keyTarget{nullptr};

struct MenuState {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    std::vector<PopupItem> items;
    std::vector<RECT> rects;  // client coordinates, one per item
    UINT flags = 0;
    bool notify = true;
    bool rtl = false;
    int hover = -1;
    bool done = false;
    UINT choice = 0;
};

bool Pickable(const PopupItem& it)
{
    return !(it.flags & (MF_SEPARATOR | MF_POPUP | MF_GRAYED | MF_DISABLED)) && it.id != 0;
}

MenuState* StateOf(HWND h) { return reinterpret_cast<MenuState*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

int ItemAt(const MenuState& s, POINT pt)
{
    for (size_t i = 0; i < s.rects.size(); ++i)
        if (PtInRect(&s.rects[i], pt))
            return static_cast<int>(i);
    return -1;
}

void Finish(MenuState& s, UINT choice)
{
    s.done = true;
    s.choice = choice;
}

void Hover(HWND h, MenuState& s, int index)
{
    if (index == s.hover)
        return;
    s.hover = index;
    InvalidateRect(h, nullptr, FALSE);
    if (index < 0 || !s.notify || (s.items[static_cast<size_t>(index)].flags & MF_SEPARATOR))
        return;
    const PopupItem& it = s.items[static_cast<size_t>(index)];
    const UINT id = (it.flags & MF_POPUP) ? static_cast<UINT>(index) : it.id;
    SendMessageW(s.owner, WM_MENUSELECT, MAKEWPARAM(id, (it.flags | MF_HILITE) & 0xFFFF),
                 reinterpret_cast<LPARAM>(s.menu));
}

// The next item the keyboard can land on, from `from` in steps of `step`; -1 when none.
int NextSelectable(const MenuState& s, int from, int step)
{
    const int n = static_cast<int>(s.items.size());
    for (int k = 1; k <= n; ++k) {
        const int i = ((from + step * k) % n + n) % n;
        if (!(s.items[static_cast<size_t>(i)].flags & MF_SEPARATOR))
            return i;
    }
    return -1;
}

void DrawCheck(HDC dc, const RECT& r, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 2, color);
    HGDIOBJ old = SelectObject(dc, pen);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const POINT pts[3] = {{cx - 5, cy}, {cx - 2, cy + 3}, {cx + 5, cy - 4}};
    Polyline(dc, pts, 3);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawArrow(HDC dc, const RECT& r, bool left, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const POINT right[3] = {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
    const POINT leftPts[3] = {{cx + 2, cy - 4}, {cx - 2, cy}, {cx + 2, cy + 4}};
    Polygon(dc, left ? leftPts : right, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void Paint(HWND h, MenuState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc)
        return;
    RECT client;
    GetClientRect(h, &client);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &client, face);
    DeleteObject(face);
    HBRUSH edge = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FrameRect(dc, &client, edge);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < s.items.size(); ++i) {
        const PopupItem& it = s.items[i];
        const RECT& r = s.rects[i];
        if (it.flags & MF_SEPARATOR) {
            RECT line{r.left + 4, (r.top + r.bottom) / 2, r.right - 4, (r.top + r.bottom) / 2 + 1};
            FillRect(dc, &line, edge);
            continue;
        }
        const bool grey = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        const bool lit = static_cast<int>(i) == s.hover && !grey;
        if (lit) {
            HBRUSH hl = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &r, hl);
            DeleteObject(hl);
        }
        const COLORREF ink = grey ? GetSysColor(COLOR_GRAYTEXT)
                                  : GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        SetTextColor(dc, ink);
        RECT check = s.rtl ? RECT{r.right - kCheckArea, r.top, r.right, r.bottom}
                           : RECT{r.left, r.top, r.left + kCheckArea, r.bottom};
        if (it.flags & MF_CHECKED)
            DrawCheck(dc, check, ink);
        RECT text = s.rtl ? RECT{r.left + kArrowArea, r.top, r.right - kCheckArea, r.bottom}
                          : RECT{r.left + kCheckArea, r.top, r.right - kArrowArea, r.bottom};
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (s.rtl ? DT_RIGHT | DT_RTLREADING : DT_LEFT);
        DrawTextW(dc, it.text.c_str(), static_cast<int>(it.text.size()), &text, format);
        if (it.flags & MF_POPUP) {
            RECT arrow = s.rtl ? RECT{r.left, r.top, r.left + kArrowArea, r.bottom}
                               : RECT{r.right - kArrowArea, r.top, r.right, r.bottom};
            DrawArrow(dc, arrow, s.rtl, ink);
        }
    }
    SelectObject(dc, oldFont);
    DeleteObject(edge);
    EndPaint(h, &ps);
}

LRESULT MenuProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    MenuState* s = StateOf(h);
    if (!s)
        return DefWindowProcW(h, msg, wp, lp);
    const POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    switch (msg) {
    case WM_PAINT:
        Paint(h, *s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
        Hover(h, *s, ItemAt(*s, pt));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        RECT client;
        GetClientRect(h, &client);
        if (!PtInRect(&client, pt))
            Finish(*s, 0);  // a click outside dismisses the menu and goes nowhere else
        else
            Hover(h, *s, ItemAt(*s, pt));
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        if (msg == WM_RBUTTONUP && !(s->flags & TPM_RIGHTBUTTON))
            return 0;
        const int i = ItemAt(*s, pt);
        if (i >= 0 && Pickable(s->items[static_cast<size_t>(i)]))
            Finish(*s, s->items[static_cast<size_t>(i)].id);
        return 0;
    }
    case WM_KEYDOWN:
        switch (wp) {
        case VK_ESCAPE:
            Finish(*s, 0);
            break;
        case VK_UP:
        case VK_DOWN:
            if (const int i = NextSelectable(*s, s->hover < 0 && wp == VK_DOWN ? -1 : s->hover, wp == VK_UP ? -1 : 1);
                i >= 0)
                Hover(h, *s, i);
            break;
        case VK_RETURN:
            if (s->hover >= 0 && Pickable(s->items[static_cast<size_t>(s->hover)]))
                Finish(*s, s->items[static_cast<size_t>(s->hover)].id);
            break;
        default:
            break;
        }
        return 0;
    case WM_CANCELMODE:
        Finish(*s, 0);
        return 0;
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

void RegisterMenuClass()
{
    static const bool done = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = MenuProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)done;
}

// Lays the items out and returns the menu's size.
SIZE Layout(MenuState& s)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int textWidth = 40;
    int lineHeight = 16;
    for (const PopupItem& it : s.items) {
        if (it.flags & MF_SEPARATOR)
            continue;
        SIZE sz{0, 0};
        const std::wstring text = it.text.empty() ? std::wstring(L" ") : it.text;
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &sz);
        textWidth = std::max<int>(textWidth, sz.cx);
        lineHeight = std::max<int>(lineHeight, sz.cy);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const int itemHeight = lineHeight + 8;
    const int width = kBorder * 2 + kCheckArea + textWidth + kArrowArea;
    int y = kBorder + 2;
    s.rects.clear();
    for (const PopupItem& it : s.items) {
        const int hgt = (it.flags & MF_SEPARATOR) ? kSeparatorHeight : itemHeight;
        s.rects.push_back(RECT{kBorder, y, width - kBorder, y + hgt});
        y += hgt;
    }
    return SIZE{width, y + 2 + kBorder};
}

// Where TrackPopupMenu's alignment flags put a menu of this size, kept on the monitor of the point.
POINT Place(UINT flags, int x, int y, SIZE size)
{
    POINT at{x, y};
    if (flags & TPM_RIGHTALIGN)
        at.x = x - size.cx;
    else if (flags & TPM_CENTERALIGN)
        at.x = x - size.cx / 2;
    if (flags & TPM_BOTTOMALIGN)
        at.y = y - size.cy;
    else if (flags & TPM_VCENTERALIGN)
        at.y = y - size.cy / 2;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &mi)) {
        const RECT& m = mi.rcMonitor;
        if (at.x + size.cx > m.right)
            at.x = m.right - size.cx;
        if (at.y + size.cy > m.bottom)
            at.y = (y - size.cy >= m.top) ? y - size.cy : m.bottom - size.cy;
        at.x = std::max<LONG>(at.x, m.left);
        at.y = std::max<LONG>(at.y, m.top);
    }
    return at;
}

}  // namespace

HWND MenuKeyTarget() { return g_keyTarget.load(); }

UINT RunPopupMenu(HMENU menu, const std::vector<PopupItem>& items, UINT flags, int x, int y, HWND owner, bool notify)
{
    if (items.empty())
        return 0;
    RegisterMenuClass();
    MenuState s;
    s.menu = menu;
    s.owner = owner;
    s.items = items;
    s.flags = flags;
    s.notify = notify;
    s.rtl = (flags & TPM_LAYOUTRTL) != 0;
    const SIZE size = Layout(s);
    const POINT at = Place(flags, x, y, size);
    HWND h = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClassName, L"", WS_POPUP, at.x,
                             at.y, size.cx, size.cy, owner, nullptr, nullptr, nullptr);
    if (!h)
        return 0;
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
    ShowWindow(h, SW_SHOWNOACTIVATE);
    UpdateWindow(h);
    Backend* backend = ActiveBackend();
    // On the display before the grabs: the server grabs only for windows that are viewable.
    if (backend)
        backend->Sync();
    HWND previousCapture = SetCapture(h);
    (void)previousCapture;
    if (backend)
        backend->GrabKeyboard(h);
    HWND previousKeys = g_keyTarget.exchange(h);
    while (!s.done) {
        MSG m;
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            if (backend)
                backend->Sync();  // what the owner sees at idle is on the display
            SendMessageW(owner, WM_ENTERIDLE, kMsgfMenu, reinterpret_cast<LPARAM>(h));
            if (s.done)
                break;
        }
        const BOOL got = GetMessageW(&m, nullptr, 0, 0);
        if (got <= 0) {
            PostQuitMessage(static_cast<int>(m.wParam));  // the loop that called us ends too
            break;
        }
        if (!IsWindow(owner) || !IsWindow(h))
            break;
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST && m.hwnd != h) {
            SendMessageW(h, m.message, m.wParam, m.lParam);
            continue;
        }
        if ((m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN) &&
            m.hwnd != h) {
            Finish(s, 0);
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
        if (!s.done && GetCapture() != h)
            Finish(s, 0);  // another window took the mouse
    }
    g_keyTarget.store(previousKeys);
    if (backend)
        backend->GrabKeyboard(nullptr);
    if (IsWindow(h)) {
        if (GetCapture() == h)
            ReleaseCapture();
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        DestroyWindow(h);
    }
    return s.done ? s.choice : 0;
}

}  // namespace platform::window::detail
