// The display's screen saver and synthesised keys on an X display (MIT-SCREEN-SAVER and XTEST), used by
// SendInput and SystemParametersInfo when the layer runs on X11. Internal to the layer.
#pragma once

#include <string>
#include <vector>

#include "platform/window/WinUser.h"

namespace platform::window::detail {

// 1: the display's screen saver is on, 0: off, -1: the display cannot tell (no extension, no display).
int X11ScreenSaverState();
// Sends a key press or release through XTEST; false when the key has no key on the display or XTEST is missing.
bool X11SendKey(UINT vk, bool up);
// Moves the pointer to a screen point and / or presses or releases buttons 1 and 3 through XTEST, as the
// MOUSEEVENTF_ flags say; false when XTEST is missing.
bool X11SendMouse(DWORD flags, POINT at);


}  // namespace platform::window::detail
