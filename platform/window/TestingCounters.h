// Counters of the window system for tests that check what a change costs: how often each window's layer was
// handed over with UpdateLayeredWindow.
#pragma once

#include "platform/window/WinUser.h"

namespace platform::window::testing {

// Successful UpdateLayeredWindow calls for the window since the last reset.
int LayeredPushCount(HWND window);
void ResetLayeredPushCounts();

}  // namespace platform::window::testing
