// Questions about the display a program asks before and while it shows windows.
#pragma once

#include <string>

namespace platform::window {

// Whether this process can show windows: always when SLW_BACKEND is "headless"; otherwise the X display named
// by DISPLAY must open (a test connection, closed again). `why` gets one line for the user when it cannot.
bool CanShowWindows(std::string* why);

// Whether a compositing manager runs (an owner of the _NET_WM_CM_S<screen> selection on X11). Headless: what a
// test set, false by default.
bool IsCompositingManagerRunning();

namespace testing {
void SetHeadlessCompositing(bool running);
}  // namespace testing

}  // namespace platform::window
