/*
 * Runs a modal popup menu with nested sub-menus. RunPopupMenu opens the first level, gives its
 * window the mouse capture and a keyboard grab, and pumps messages until MenuState is marked done.
 * Mouse and key input is handled in the first level's MenuProc, which hit-tests every open level
 * from the deepest, moves the hover, opens or closes sub-menus and records the choice. Each menu
 * window reaches the shared MenuState through a WindowLink in its user data, which is cleared
 * before the window is destroyed so later messages fall to DefWindowProcW. Items come from the
 * itemsOf callback for each HMENU, and notify decides whether the owner gets WM_INITMENUPOPUP,
 * WM_MENUSELECT and WM_UNINITMENUPOPUP.
 */
#include "platform/window/PopupMenuWindow.h"

#include <algorithm>
#include <atomic>
#include <memory>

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

// The first-level window of the running menu, read by MenuKeyTarget; RunPopupMenu swaps its window
// in and puts the previous value back when it ends.
std::atomic<HWND> g_keyTarget{nullptr};

// One open menu: the first, or a sub-menu opened from an item of the one before it.
struct Level {
    HWND h = nullptr;
    HMENU menu = nullptr;
    std::vector<PopupItem> items;
    std::vector<RECT> rects;  // client coordinates, one per item
    // Index of the highlighted item in items and rects; -1 for none.
    int hover = -1;
};

struct MenuState;

// What a menu window paints: its level of the running menu.
struct WindowLink {
    MenuState* state = nullptr;
    size_t level = 0;
};
// OpenLevel refuses a level past this cap, and RunPopupMenu reserves this many, so levels never
// reallocates while a Level reference is held across OpenSubMenu.
constexpr size_t kMaxLevels = 16;

struct MenuState {
    HWND owner = nullptr;
    PopupItemsOf itemsOf = nullptr;
    std::vector<Level> levels;  // levels[0] holds the capture and the keys
    UINT flags = 0;
    bool notify = true;
    bool rtl = false;
    bool done = false;
    UINT choice = 0;
    // Held by pointer so each link keeps its address while links grows, since the windows store
    // that address.
    std::vector<std::unique_ptr<WindowLink>> links;  // one per window made, freed with the menu
};


// Id 0 never counts, because RunPopupMenu returns 0 for a dismissed menu.
bool Pickable(const PopupItem& it)
{
    return !(it.flags & (MF_SEPARATOR | MF_POPUP | MF_GRAYED | MF_DISABLED)) && it.id != 0;
}

bool Opens(const PopupItem& it) { return (it.flags & MF_POPUP) && !(it.flags & (MF_GRAYED | MF_DISABLED)) && it.sub; }

WindowLink* LinkOf(HWND h) { return reinterpret_cast<WindowLink*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

int ItemAt(const Level& l, POINT client)
{
    for (size_t i = 0; i < l.rects.size(); ++i)
        if (PtInRect(&l.rects[i], client))
            return static_cast<int>(i);
    return -1;
}

// The deepest open level under a screen point, and the item there (-1 between items); false outside them all.
bool HitTest(const MenuState& s, POINT screen, size_t& level, int& item)
{
    // From the deepest level down, so where a sub-menu covers its parent, the sub-menu wins.
    for (size_t i = s.levels.size(); i-- > 0;) {
        RECT r;
        GetWindowRect(s.levels[i].h, &r);
        if (!PtInRect(&r, screen))
            continue;
        POINT c = screen;
        ScreenToClient(s.levels[i].h, &c);
        level = i;
        item = ItemAt(s.levels[i], c);
        return true;
    }
    return false;
}

void Finish(MenuState& s, UINT choice)
{
    s.done = true;
    s.choice = choice;
}

// Closes the levels deeper than keep, newest first; keep 0 leaves only the first level, which
// RunPopupMenu destroys itself.
void CloseLevelsAbove(MenuState& s, size_t keep)
{
    while (s.levels.size() > keep + 1) {
        Level& l = s.levels.back();
        if (s.notify)
            SendMessageW(s.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(l.menu), 0);
        if (IsWindow(l.h)) {
            // Cleared before DestroyWindow so messages during destruction find no link.
            SetWindowLongPtrW(l.h, GWLP_USERDATA, 0);
            DestroyWindow(l.h);
        }
        s.levels.pop_back();
    }
}

void Hover(MenuState& s, size_t level, int index)
{
    Level& l = s.levels[level];
    // Repeated mouse moves over the same item neither repaint nor resend WM_MENUSELECT.
    if (index == l.hover)
        return;
    l.hover = index;
    InvalidateRect(l.h, nullptr, FALSE);
    // Clearing the hover, landing on a separator, or notify off sends nothing to the owner.
    if (index < 0 || !s.notify || (l.items[static_cast<size_t>(index)].flags & MF_SEPARATOR))
        return;
    const PopupItem& it = l.items[static_cast<size_t>(index)];
    // A sub-menu item reports its position instead of an id; the high word carries the item flags
    // plus MF_HILITE, cut to 16 bits.
    const UINT id = (it.flags & MF_POPUP) ? static_cast<UINT>(index) : it.id;
    SendMessageW(s.owner, WM_MENUSELECT, MAKEWPARAM(id, (it.flags | MF_HILITE) & 0xFFFF),
                 reinterpret_cast<LPARAM>(l.menu));
}

// The next item the keyboard can land on, from `from` in steps of `step`; -1 when none.
int NextSelectable(const Level& l, int from, int step)
{
    const int n = static_cast<int>(l.items.size());
    for (int k = 1; k <= n; ++k) {
        // Wraps both ways: with 5 items, from 0 and step -1 gives ((-1 % 5) + 5) % 5 = 4. Only
        // separators are skipped, so greyed items can be reached; with no items the loop never
        // runs.
        const int i = ((from + step * k) % n + n) % n;
        if (!(l.items[static_cast<size_t>(i)].flags & MF_SEPARATOR))
            return i;
    }
    return -1;
}

HWND OpenLevel(MenuState& s, HMENU menu, UINT alignFlags, int x, int y, HWND parent);

// Opens the sub-menu of the hovered item of a level beside it (closing any other), when it has one.
void OpenSubMenu(MenuState& s, size_t level)
{
    // Deeper levels close even when the hovered item has no sub-menu, so moving onto a plain item
    // closes a sibling's sub-menu.
    CloseLevelsAbove(s, level);
    Level& l = s.levels[level];
    if (l.hover < 0 || !Opens(l.items[static_cast<size_t>(l.hover)]))
        return;
    RECT r = l.rects[static_cast<size_t>(l.hover)];
    // Two points: both corners of the item's rect go to screen coordinates.
    MapWindowPoints(l.h, nullptr, reinterpret_cast<POINT*>(&r), 2);
    HMENU sub = l.items[static_cast<size_t>(l.hover)].sub;
    // Beside the item's right edge (left edge right to left) and 3 pixels up: Layout puts the
    // first item at y = kBorder + 2 = 3, so the sub-menu's first item lines up with the hovered
    // one.
    OpenLevel(s, sub, s.rtl ? TPM_RIGHTALIGN : 0, s.rtl ? r.left : r.right, r.top - 3, l.h);
}

// A two-segment tick in a 2-pixel pen, centred in r; the old object goes back before the pen is
// deleted.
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

// A filled triangle 4 pixels wide and 8 high, centred in r, pointing left for right-to-left menus.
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

void Paint(HWND h, const MenuState& s, const Level& l)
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
    // This brush frames the window and draws every separator, so it is deleted only after the
    // loop.
    HBRUSH edge = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FrameRect(dc, &client, edge);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < l.items.size(); ++i) {
        const PopupItem& it = l.items[i];
        const RECT& r = l.rects[i];
        if (it.flags & MF_SEPARATOR) {
            RECT line{r.left + 4, (r.top + r.bottom) / 2, r.right - 4, (r.top + r.bottom) / 2 + 1};
            FillRect(dc, &line, edge);
            continue;
        }
        const bool grey = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        // Greyed items never show the highlight, though the hover may rest on them.
        const bool lit = static_cast<int>(i) == l.hover && !grey;
        if (lit) {
            HBRUSH hl = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &r, hl);
            DeleteObject(hl);
        }
        const COLORREF ink = grey ? GetSysColor(COLOR_GRAYTEXT)
                                  : GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        SetTextColor(dc, ink);
        // Right to left mirrors the row: check area on the right, arrow area on the left, text
        // between.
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
    WindowLink* link = LinkOf(h);
    // Windows whose link was cleared, or whose level is gone, get default handling.
    if (!link || !link->state || link->level >= link->state->levels.size())
        return DefWindowProcW(h, msg, wp, lp);
    MenuState& s = *link->state;
    if (msg == WM_PAINT) {
        Paint(h, s, s.levels[link->level]);
        return 0;
    }
    // The erase is skipped because Paint fills the whole client area itself.
    if (msg == WM_ERASEBKGND)
        return 1;
    if (link->level != 0)
        return DefWindowProcW(h, msg, wp, lp);  // input reaches the first level, which holds the capture
    // Under capture the coordinates are relative to this window and may be negative, hence the
    // signed read; in screen terms they can be tested against every level.
    POINT screen{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    ClientToScreen(h, &screen);
    size_t level = 0;
    int item = -1;
    const bool inside = HitTest(s, screen, level, item);
    switch (msg) {
    case WM_MOUSEMOVE:
        // Over a gap between items or outside every level, the hover and open sub-menus stay as
        // they are.
        if (inside && item >= 0) {
            Hover(s, level, item);
            OpenSubMenu(s, level);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (!inside)
            Finish(s, 0);  // a click outside dismisses the menu and goes nowhere else
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // A right-button release picks only with TPM_RIGHTBUTTON; presses inside never pick.
        if (msg == WM_RBUTTONUP && !(s.flags & TPM_RIGHTBUTTON))
            return 0;
        // A release over a separator, a greyed, sub-menu or id-0 item, or outside leaves the menu
        // open.
        if (inside && item >= 0 && Pickable(s.levels[level].items[static_cast<size_t>(item)]))
            Finish(s, s.levels[level].items[static_cast<size_t>(item)].id);
        return 0;
    case WM_KEYDOWN: {
        // Keys act on the deepest open level.
        const size_t top = s.levels.size() - 1;
        Level& l = s.levels[top];
        const WPARAM opens = s.rtl ? VK_LEFT : VK_RIGHT, closes = s.rtl ? VK_RIGHT : VK_LEFT;
        if (wp == VK_ESCAPE) {
            if (top == 0)
                Finish(s, 0);
            else
                CloseLevelsAbove(s, top - 1);  // Esc closes the last sub-menu first
        } else if (wp == VK_UP || wp == VK_DOWN) {
            // With nothing hovered, Down starts from -1, so it lands on the first item that is not
            // a separator.
            const int from = l.hover < 0 && wp == VK_DOWN ? -1 : l.hover;
            if (const int i = NextSelectable(l, from, wp == VK_UP ? -1 : 1); i >= 0)
                Hover(s, top, i);
        } else if (wp == opens || wp == VK_RETURN) {
            if (l.hover >= 0 && Opens(l.items[static_cast<size_t>(l.hover)])) {
                OpenSubMenu(s, top);
                // OpenSubMenu may open nothing (empty sub-menu or level cap); the new level's
                // first item is hovered only if one opened.
                if (s.levels.size() > top + 1)
                    Hover(s, top + 1, NextSelectable(s.levels[top + 1], -1, 1));
            } else if (wp == VK_RETURN && l.hover >= 0 && Pickable(l.items[static_cast<size_t>(l.hover)])) {
                Finish(s, l.items[static_cast<size_t>(l.hover)].id);
            }
        } else if (wp == closes && top > 0) {
            CloseLevelsAbove(s, top - 1);
        }
        return 0;
    }
    case WM_CANCELMODE:
        Finish(s, 0);
        return 0;
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

void RegisterMenuClass()
{
    // Registered once per process on first use; a failed registration is not retried.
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
SIZE Layout(Level& s)
{
    // Measured in the same stock font Paint selects, so widths match the drawing.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // At least 40 pixels of text and a 16-pixel line, even for short items.
    int textWidth = 40;
    int lineHeight = 16;
    for (const PopupItem& it : s.items) {
        if (it.flags & MF_SEPARATOR)
            continue;
        SIZE sz{0, 0};
        // An empty text is measured as one space so its item still gets the font's height.
        const std::wstring text = it.text.empty() ? std::wstring(L" ") : it.text;
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &sz);
        textWidth = std::max<int>(textWidth, sz.cx);
        lineHeight = std::max<int>(lineHeight, sz.cy);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const int itemHeight = lineHeight + 8;
    // With the minimums: items are 16 + 8 = 24 high and the menu 2 + 24 + 40 + 20 = 86 wide; the
    // first item starts at y = 3.
    const int width = kBorder * 2 + kCheckArea + textWidth + kArrowArea;
    int y = kBorder + 2;
    s.rects.clear();
    for (const PopupItem& it : s.items) {
        const int hgt = (it.flags & MF_SEPARATOR) ? kSeparatorHeight : itemHeight;
        s.rects.push_back(RECT{kBorder, y, width - kBorder, y + hgt});
        y += hgt;
    }
    // Two items around a separator end at 3 + 24 + 9 + 24 = 60, so the menu is 86 by 63.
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
    // The monitor nearest the requested point, not the placed menu.
    if (GetMonitorInfoW(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &mi)) {
        const RECT& m = mi.rcMonitor;
        if (at.x + size.cx > m.right)
            at.x = m.right - size.cx;
        // Running off the bottom flips the menu above the point when it fits: bottom 1080, height
        // 200 and y 1000 put it at 800.
        if (at.y + size.cy > m.bottom)
            at.y = (y - size.cy >= m.top) ? y - size.cy : m.bottom - size.cy;
        // Left and top are applied last, so a menu larger than the monitor keeps its top-left
        // corner on it.
        at.x = std::max<LONG>(at.x, m.left);
        at.y = std::max<LONG>(at.y, m.top);
    }
    return at;
}

// Opens a menu level's window at (x, y) as the alignment flags place it; its items as they are after
// WM_INITMENUPOPUP (sub-menus; the first level's came before the loop).
HWND OpenLevel(MenuState& s, HMENU menu, UINT alignFlags, int x, int y, HWND parent)
{
    // Sent for sub-menus only, before their items are read so the owner can change them; the low
    // word is the parent's hovered index. It goes out even when the level then fails to open.
    if (!s.levels.empty() && s.notify)
        SendMessageW(s.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                     MAKELPARAM(static_cast<WORD>(s.levels.back().hover), FALSE));
    if (s.levels.size() >= kMaxLevels)
        return nullptr;
    Level l;
    l.menu = menu;
    l.items = s.itemsOf(menu);
    // An empty menu opens no window.
    if (l.items.empty())
        return nullptr;
    const SIZE size = Layout(l);
    const POINT at = Place(alignFlags, x, y, size);
    // Shown without activation; the parent is the level before, or the owner for the first level.
    l.h = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClassName, L"", WS_POPUP, at.x,
                          at.y, size.cx, size.cy, parent, nullptr, nullptr, nullptr);
    if (!l.h)
        return nullptr;
    // The link's level is the index the new Level takes, since size() is read before the push.
    s.links.push_back(std::make_unique<WindowLink>(WindowLink{&s, s.levels.size()}));
    SetWindowLongPtrW(l.h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s.links.back().get()));
    s.levels.push_back(std::move(l));
    HWND h = s.levels.back().h;
    ShowWindow(h, SW_SHOWNOACTIVATE);
    UpdateWindow(h);
    return h;
}

}  // namespace

HWND MenuKeyTarget() { return g_keyTarget.load(); }

UINT RunPopupMenu(HMENU menu, PopupItemsOf itemsOf, UINT flags, int x, int y, HWND owner, bool notify)
{
    // An empty first menu returns 0 with no window and no capture.
    if (!itemsOf || itemsOf(menu).empty())
        return 0;
    RegisterMenuClass();
    MenuState s;
    s.owner = owner;
    s.itemsOf = itemsOf;
    s.flags = flags;
    s.notify = notify;
    s.rtl = (flags & TPM_LAYOUTRTL) != 0;
    s.levels.reserve(kMaxLevels);
    // OpenLevel skips WM_INITMENUPOPUP here because levels is still empty.
    HWND h = OpenLevel(s, menu, flags, x, y, owner);
    if (!h)
        return 0;
    Backend* backend = ActiveBackend();
    // On the display before the grabs: the server grabs only for windows that are viewable.
    if (backend)
        backend->Sync();
    // All mouse input goes to the first level; HitTest sorts out the others.
    SetCapture(h);
    if (backend)
        backend->GrabKeyboard(h);
    // The previous target comes back on exit, so an enclosing menu's target is restored.
    HWND previousKeys = g_keyTarget.exchange(h);
    while (!s.done) {
        MSG m;
        // Only when the queue is empty; the owner's WM_ENTERIDLE handler may end the menu itself,
        // hence the check after it.
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            if (backend)
                backend->Sync();  // what the owner sees at idle is on the display
            SendMessageW(owner, WM_ENTERIDLE, kMsgfMenu, reinterpret_cast<LPARAM>(h));
            if (s.done)
                break;
        }
        const BOOL got = GetMessageW(&m, nullptr, 0, 0);
        // On WM_QUIT the quit is posted again with its code, and the menu returns 0.
        if (got <= 0) {
            PostQuitMessage(static_cast<int>(m.wParam));  // the loop that called us ends too
            break;
        }
        // The owner or the menu window going away ends the menu with 0.
        if (!IsWindow(owner) || !IsWindow(h))
            break;
        // Keys addressed to other windows go straight to the first level, without
        // TranslateMessage.
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST && m.hwnd != h) {
            SendMessageW(h, m.message, m.wParam, m.lParam);
            continue;
        }
        if ((m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN) &&
            m.hwnd != h) {
            // The press is not dispatched, so it never reaches the window it was sent to.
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
    if (IsWindow(h) && GetCapture() == h)
        ReleaseCapture();
    // Sub-menus close with WM_UNINITMENUPOPUP; the first level is destroyed without it.
    CloseLevelsAbove(s, 0);
    if (IsWindow(h)) {
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        DestroyWindow(h);
    }
    return s.done ? s.choice : 0;
}

}  // namespace platform::window::detail
