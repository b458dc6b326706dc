/*
 * Gives top-level windows a menu bar drawn in the non-client row just above the client area,
 * builds menus from entry trees registered by id, and keeps one system menu per window. Resources
 * and system menus sit in maps under this file's own mutex, while the bar's position comes from
 * window state read under the shared window lock. Painting and hit-testing each recompute the
 * entry layout from the menu's current texts, so both agree as long as the texts don't change
 * between the two calls. A click on an entry sends WM_INITMENU, then either posts the entry's
 * WM_COMMAND or tracks its popup with the entry highlighted.
 */
#include "platform/window/MenuBar.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/gdi/Gdi.h"
#include "platform/window/WindowCore.h"

using namespace platform::window::detail;

namespace {

// Guards only g_resources and g_systemMenus; window state is read under S().mx instead.
std::mutex g_mx;
std::map<UINT, std::vector<platform::window::MenuItemDesc>> g_resources;
// One lazily built system menu per window handle; it is dropped only by a revert call.
std::map<HWND, HMENU> g_systemMenus;

// Applied on both sides: a text measuring 30 pixels gives an entry 46 pixels wide.
constexpr int kEntryPadding = 8;

// Recursive: only the outermost call can make a bar (CreateMenu); every nested level is a popup.
HMENU Build(const std::vector<platform::window::MenuItemDesc>& entries, bool bar)
{
    HMENU menu = bar ? CreateMenu() : CreatePopupMenu();
    for (const auto& e : entries) {
        // The separator test comes first, so a separator entry that also has items still becomes a
        // plain separator.
        if (e.flags & MF_SEPARATOR) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else if (!e.items.empty() || (e.flags & MF_POPUP)) {
            // An entry flagged MF_POPUP with no items still gets an empty popup.
            HMENU sub = Build(e.items, false);
            // For a popup the submenu handle takes the place of the id, so e.id is ignored.
            AppendMenuW(menu, (e.flags & ~MF_POPUP) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), e.text.c_str());
        } else {
            AppendMenuW(menu, e.flags, e.id, e.text.c_str());
        }
    }
    return menu;
}

// The bar's row in screen coordinates and its menu; false for a window without a bar.
bool BarOf(HWND window, RECT& bar, HMENU& menu)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(window);
    // Child windows never report a bar, even when menuBar is set.
    if (!w || !w->menuBar || (w->style & WS_CHILD))
        return false;
    const RECT cr = ClientScreenRectLocked(*w);
    // The row sits directly above the client area: a client top of 100 gives a bar from 80 to 100
    // with kMenuBarHeight 20.
    bar = RECT{cr.left, cr.top - kMenuBarHeight, cr.right, cr.top};
    menu = w->menuBar;
    return true;
}

std::wstring EntryText(HMENU menu, int position)
{
    // Zero-filled so a failed lookup yields an empty string; longer texts are cut to 255
    // characters.
    wchar_t buffer[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), buffer, 256, MF_BYPOSITION);
    return buffer;
}

// The entries' rectangles, left to right from the bar's left edge.
std::vector<RECT> LayoutEntries(HMENU menu, const RECT& bar)
{
    std::vector<RECT> rects;
    HDC dc = GetDC(nullptr);
    // The same stock font Paint draws with, so measured widths match the drawn text.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int x = bar.left;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const std::wstring text = EntryText(menu, i);
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        const int width = static_cast<int>(size.cx) + 2 * kEntryPadding;
        // Each rectangle spans the full bar height; entries past bar.right are not clipped.
        rects.push_back(RECT{x, bar.top, x + width, bar.bottom});
        x += width;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return rects;
}

// hot is the position of the entry to highlight, or -1 for none.
void Paint(HWND window, int hot)
{
    RECT bar{};
    HMENU menu = nullptr;
    if (!BarOf(window, bar, menu))
        return;
    const std::vector<RECT> entries = LayoutEntries(menu, bar);
    RECT wr{};
    GetWindowRect(window, &wr);
    // A window DC has its origin at the window's top-left corner, hence the offsets by -wr below.
    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    RECT row = bar;
    // Example: a bar starting at screen x 110 in a window whose left edge is at 100 is drawn from
    // x 10.
    OffsetRect(&row, -wr.left, -wr.top);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &row, face);
    DeleteObject(face);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < entries.size(); ++i) {
        RECT r = entries[i];
        OffsetRect(&r, -wr.left, -wr.top);
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        const bool grey = (state & (MF_GRAYED | MF_DISABLED)) != 0;
        // A greyed or disabled entry is never highlighted, even when it is the hot one.
        const bool lit = static_cast<int>(i) == hot && !grey;
        if (lit) {
            HBRUSH hl = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &r, hl);
            DeleteObject(hl);
        }
        SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT : (lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)));
        const std::wstring text = EntryText(menu, static_cast<int>(i));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
}

}  // namespace

namespace platform::window {

void RegisterMenuResource(UINT id, const std::vector<MenuItemDesc>& entries)
{
    std::lock_guard<std::mutex> lock(g_mx);
    // Menus already built keep their items, since Build works from a copy.
    g_resources[id] = entries;
}

}  // namespace platform::window

HMENU LoadMenuW(HINSTANCE, LPCWSTR name)
{
    // Only integer ids (MAKEINTRESOURCEW) are looked up; named resources always give null.
    if (!IS_INTRESOURCE(name))
        return nullptr;
    std::vector<platform::window::MenuItemDesc> entries;
    {
        std::lock_guard<std::mutex> lock(g_mx);
        auto it = g_resources.find(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
        if (it == g_resources.end())
            return nullptr;
        // Copied so Build and its menu calls run without holding g_mx.
        entries = it->second;
    }
    return Build(entries, true);
}

HMENU GetMenu(HWND window)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(window);
    return w && !(w->style & WS_CHILD) ? w->menuBar : nullptr;
}

BOOL SetMenu(HWND window, HMENU menu)
{
    // A null menu removes the bar; a non-null one must be a live menu.
    if (menu && !IsMenu(menu))
        return FALSE;
    bool changed = false;
    RECT client{};
    UINT sizeType = SIZE_RESTORED;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(window);
        if (!w || (w->style & WS_CHILD))
            return FALSE;
        // WM_SIZE is needed only when the bar appears or disappears; swapping one bar for another
        // keeps the client size.
        changed = (w->menuBar != nullptr) != (menu != nullptr);
        w->menuBar = menu;
        // Read after menuBar is assigned, so the size sent reflects the bar just set.
        const RECT cr = ClientScreenRectLocked(*w);
        client = RECT{0, 0, cr.right - cr.left, cr.bottom - cr.top};
        if (w->style & WS_MINIMIZE)
            sizeType = SIZE_MINIMIZED;
        else if (w->style & WS_MAXIMIZE)
            sizeType = SIZE_MAXIMIZED;
    }
    // The bar takes its row from the client area, as a frame change does.
    if (changed)
        SendMessageW(window, WM_SIZE, sizeType, MAKELPARAM(client.right, client.bottom));
    // The client is repainted in every case, including when only the bar's menu changed.
    InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

BOOL DrawMenuBar(HWND window)
{
    if (!GetMenu(window))
        return FALSE;
    // Draws at once with no entry highlighted, rather than waiting for a paint message.
    Paint(window, -1);
    return TRUE;
}

BOOL GetMenuItemRect(HWND window, HMENU menu, UINT item, LPRECT rect)
{
    RECT bar{};
    HMENU own = nullptr;
    // The menu must be the window's own bar; item is a position, and the rectangle is in screen
    // coordinates.
    if (!rect || !BarOf(window, bar, own) || own != menu)
        return FALSE;
    const std::vector<RECT> entries = LayoutEntries(menu, bar);
    if (item >= entries.size())
        return FALSE;
    *rect = entries[item];
    return TRUE;
}

HMENU GetSystemMenu(HWND window, BOOL revert)
{
    if (!IsWindow(window))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mx);
    auto it = g_systemMenus.find(window);
    // Reverting destroys the window's copy, so the next non-revert call builds a fresh one.
    if (revert) {
        if (it != g_systemMenus.end()) {
            DestroyMenu(it->second);
            g_systemMenus.erase(it);
        }
        return nullptr;
    }
    if (it != g_systemMenus.end())
        return it->second;
    // Built once per window in this fixed order, with a separator before Close.
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, SC_RESTORE, L"Restore");
    AppendMenuW(menu, MF_STRING, SC_MOVE, L"Move");
    AppendMenuW(menu, MF_STRING, SC_SIZE, L"Size");
    AppendMenuW(menu, MF_STRING, SC_MINIMIZE, L"Minimize");
    AppendMenuW(menu, MF_STRING, SC_MAXIMIZE, L"Maximize");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, SC_CLOSE, L"Close");
    g_systemMenus[window] = menu;
    return menu;
}

namespace platform::window::detail {

void PaintMenuBar(HWND window) { Paint(window, -1); }

void TrackMenuBar(HWND window, POINT screen)
{
    RECT bar{};
    HMENU menu = nullptr;
    if (!BarOf(window, bar, menu))
        return;
    const std::vector<RECT> entries = LayoutEntries(menu, bar);
    for (size_t i = 0; i < entries.size(); ++i) {
        // The first entry containing the screen point wins; a point outside every entry does
        // nothing.
        if (!PtInRect(&entries[i], screen))
            continue;
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        // A click on a greyed or disabled entry is ignored without WM_INITMENU.
        if (state & (MF_GRAYED | MF_DISABLED))
            return;
        SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        HMENU sub = GetSubMenu(menu, static_cast<int>(i));
        if (!sub) {
            // An entry without a popup acts as a command at once; posting delivers it through the
            // queue after tracking returns.
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(GetMenuItemID(menu, static_cast<int>(i)), 0), 0);
            return;
        }
        Paint(window, static_cast<int>(i));
        // The popup opens at the entry's bottom-left corner, in screen coordinates.
        TrackPopupMenu(sub, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, entries[i].left, entries[i].bottom, 0,
                       window, nullptr);
        // The window may be destroyed while the popup is tracked, so the highlight is cleared only
        // if it still exists.
        if (IsWindow(window))
            Paint(window, -1);
        return;
    }
}

}  // namespace platform::window::detail
