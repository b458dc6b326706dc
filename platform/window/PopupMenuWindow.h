// The popup menu a person picks from on a real display: a window of the layer drawn by the layer, above every
// other window, run in its own loop. Internal to the layer (Menu.cpp shows it when no scripted choice waits).
#pragma once

#include <string>
#include <vector>

#include "platform/window/WinUser.h"

namespace platform::window::detail {

struct PopupItem {
    UINT id = 0;  // 0 for separators and sub-menus
    UINT flags = 0;
    std::wstring text;
    HMENU sub = nullptr;  // the sub-menu of an MF_POPUP item
};

// A menu's items as they are now (the owner may change them in WM_INITMENUPOPUP).
using PopupItemsOf = std::vector<PopupItem> (*)(HMENU menu);

// Shows the menu at (x, y) as TrackPopupMenu's flags place it and runs the menu's loop until the person picks an
// item (its id) or dismisses the menu (0: Esc, a click outside, the owner gone, capture taken away). Hovering an
// item sends WM_MENUSELECT to the owner unless `notify` is false; hovering a sub-menu's item (or the right arrow)
// opens it beside the item, after WM_INITMENUPOPUP. WM_ENTERIDLE (MSGF_MENU) goes to the owner whenever the loop
// waits.
UINT RunPopupMenu(HMENU menu, PopupItemsOf itemsOf, UINT flags, int x, int y, HWND owner, bool notify);

// While a menu runs, keys go to its window instead of the focus window.
HWND MenuKeyTarget();

}  // namespace platform::window::detail
