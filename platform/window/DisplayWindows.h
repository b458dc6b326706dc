// Other programs' top-level windows on the display, found by a class name of ours: FindWindowW / FindWindowExW on
// the desktop fall back to them when no window of ours has the class, and GetWindowRect reads their place.
// Headless there are none. The handles are those of the other programs' windows (IsWindow is FALSE for them).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window/WinUser.h"

namespace platform::window {

// One top-level window of another program as the display describes it (X11: a child of the root window, or the
// client window inside a window manager's frame).
struct DisplayWindow {
    unsigned long id = 0;       // the display's id of the window
    unsigned long client = 0;   // the connection that made it (windows of one program share it)
    std::string instance;       // WM_CLASS instance and class names (empty when the window sets none)
    std::string klass;
    std::string title;          // _NET_WM_NAME, else WM_NAME
    RECT rect{};                // screen rectangle (the frame's, under a window manager)
    bool overrideRedirect = false;
    bool fullscreen = false;    // _NET_WM_STATE_FULLSCREEN
};

// Decides whether `window` stands for the class; `all` holds every shown top-level window of other programs, so
// a matcher can look at the program's other windows.
using DisplayWindowMatcher = std::function<bool(const DisplayWindow& window, const std::vector<DisplayWindow>& all)>;

// Lets `className` find other programs' windows the matcher accepts; an empty matcher takes the alias away.
void SetDisplayWindowClass(const std::wstring& className, DisplayWindowMatcher matcher);

// Whether the layer runs on a display that has other programs' windows (false headless).
bool DisplayWindowsAvailable();

// The shown top-level windows of other programs, bottom first; empty headless.
std::vector<DisplayWindow> DisplayWindows();

}  // namespace platform::window
