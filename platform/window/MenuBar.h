// Window menus: the menu bar of a top-level window (SetMenu), menu resources described in code (LoadMenuW) and
// the system menu (GetSystemMenu). The bar takes a row of the non-client area under the caption; a click on one
// of its entries opens that entry's popup as a TrackPopupMenu popup owned by the window (WM_INITMENU first, then
// WM_INITMENUPOPUP from the popup), and a pick arrives as WM_COMMAND.
#pragma once

#include <string>
#include <vector>

#include "platform/window/Menu.h"

#define SC_SIZE 0xF000
#ifndef HTMENU
#define HTMENU 5
#endif
#define SC_MOVE 0xF010

namespace platform::window {

// One entry of a menu resource: an item (id), a separator (MF_SEPARATOR) or a popup (its own entries).
struct MenuItemDesc {
    std::wstring text;
    UINT id = 0;
    UINT flags = MF_STRING;
    std::vector<MenuItemDesc> items;  // a popup's entries
};

// The program's menu resources, by id: the bar's entries. Registering an id again replaces it.
void RegisterMenuResource(UINT id, const std::vector<MenuItemDesc>& entries);

}  // namespace platform::window

// A new menu bar built from a registered resource (MAKEINTRESOURCEW(id)); null for an unknown id.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
// The menu bar of a top-level window, or null. Setting one (or none) changes the client area at once.
HMENU GetMenu(HWND window);
BOOL SetMenu(HWND window, HMENU menu);
// Paints the window's menu bar again after its items changed.
BOOL DrawMenuBar(HWND window);
// The screen rectangle of an entry of the window's menu bar (by position).
BOOL GetMenuItemRect(HWND window, HMENU menu, UINT item, LPRECT rect);
// The window's own copy of the system menu (restore, move, size, minimise, maximise, close), made on first use;
// revert TRUE puts the items back as they were and returns null.
HMENU GetSystemMenu(HWND window, BOOL revert);

namespace platform::window::detail {
// The height of a menu bar row.
inline constexpr int kMenuBarHeight = 20;
// For the default window procedure and the painting of the layer.
void PaintMenuBar(HWND window);
void TrackMenuBar(HWND window, POINT screen);
}  // namespace platform::window::detail
