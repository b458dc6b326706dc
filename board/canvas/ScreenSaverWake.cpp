/*
 * Wakes the display from a running screen saver by injecting a Ctrl press and then its release,
 * one SendInput call per event, and does nothing when none is running.
 */
#include "board/canvas/ScreenSaverWake.h"

#include "platform/window/KeyInput.h"

void WakeScreenSaver()
{
    BOOL running = FALSE;
    if (!::SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0) || !running)
        return;
    INPUT keys[2] = {};
    for (int i = 0; i < 2; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = VK_CONTROL;
        keys[i].ki.wScan = static_cast<WORD>(::MapVirtualKeyW(VK_CONTROL, MAPVK_VK_TO_VSC));
        // The second event carries KEYEVENTF_KEYUP, so Ctrl is never left held down.
        keys[i].ki.dwFlags = KEYEVENTF_EXTENDEDKEY | (i == 1 ? KEYEVENTF_KEYUP : 0);
        keys[i].ki.dwExtraInfo = static_cast<ULONG_PTR>(::GetMessageExtraInfo());
        ::SendInput(1, &keys[i], sizeof(INPUT));
    }
}
