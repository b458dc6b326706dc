// Other programs' top-level windows on the display, found by their window class (X11 WM_CLASS), shown and asked
// to close: how slwboard works the on-screen keyboard program. Headless they are the layer's windows of another
// process id (see Testing.h's CreateForeignWindow).
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/window/WinHandles.h"

namespace platform::window {

// Whether the windows are on a display, where other programs' windows are (false headless).
bool IsOnDisplay();
// A handle standing for the window (as GetForegroundWindow gives for other programs' windows; IsWindow is FALSE
// for it): a viewable one first, else the largest. Null when no such window exists.
HWND FindForeignWindowByClass(LPCWSTR className);
BOOL IsForeignWindowVisible(HWND window);
// The shown top-level window of another program in front of the others (override-redirect ones such as menus
// and tooltips left out); null headless or when there is none.
HWND FrontForeignWindow();
// Maps and raises the window and asks the window manager to activate it.
BOOL ShowForeignWindow(HWND window);
// Sends the window WM_DELETE_WINDOW, the request its program gets from a close button of the window manager.
BOOL CloseForeignWindow(HWND window);

}  // namespace platform::window
