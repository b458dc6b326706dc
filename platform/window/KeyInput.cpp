#include "platform/window/KeyInput.h"

#include <atomic>
#include <mutex>

#include "platform/window/Backend.h"
#include "platform/window/X11KeyInput.h"

namespace {

std::atomic<bool> g_screenSaver{false};
std::mutex g_mutex;
std::vector<KEYBDINPUT> g_sent;

}  // namespace

UINT SendInput(UINT count, INPUT* inputs, int size)
{
    if (!inputs || size != static_cast<int>(sizeof(INPUT)))
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    UINT done = 0;
    namespace detail = platform::window::detail;
    for (UINT i = 0; i < count; ++i) {
        if (inputs[i].type == INPUT_MOUSE) {
            // Mouse input reaches whatever window is under the point, also another program's, through XTEST;
            // headless there is nothing to reach.
            const MOUSEINPUT& m = inputs[i].mi;
            POINT at{m.dx, m.dy};
            if (!(m.dwFlags & MOUSEEVENTF_ABSOLUTE)) {
                POINT cursor{0, 0};
                ::GetCursorPos(&cursor);
                at = POINT{cursor.x + m.dx, cursor.y + m.dy};
            }
            if (!detail::ActiveBackend() || !detail::X11SendMouse(m.dwFlags, at))
                break;
            ++done;
            continue;
        }
        if (inputs[i].type != INPUT_KEYBOARD)
            continue;
        // On a display the key goes out through XTEST; headless the record is all there is.
        if (detail::ActiveBackend() &&
            !detail::X11SendKey(inputs[i].ki.wVk, (inputs[i].ki.dwFlags & KEYEVENTF_KEYUP) != 0))
            break;
        g_sent.push_back(inputs[i].ki);
        ++done;
    }
    return done;
}

UINT MapVirtualKeyW(UINT code, UINT mapType)
{
    // The scan codes of the keys the program synthesises (set 1).
    if (mapType != MAPVK_VK_TO_VSC)
        return 0;
    switch (code) {
    case VK_CONTROL:
        return 0x1D;
    case VK_ESCAPE:
        return 0x01;
    default:
        return 0;
    }
}

LPARAM GetMessageExtraInfo() { return 0; }

namespace platform::window {
bool IsScreenSaverRunning()
{
    // On a display the MIT-SCREEN-SAVER extension answers; without it, or headless, what a test set.
    if (detail::ActiveBackend()) {
        const int state = detail::X11ScreenSaverState();
        if (state >= 0)
            return state == 1;
    }
    return g_screenSaver.load();
}
}  // namespace platform::window

namespace platform::window::testing {

void SetScreenSaverRunning(bool running) { g_screenSaver = running; }

std::vector<KEYBDINPUT> SentKeyInputs()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_sent;
}

void ResetSentKeyInputs()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sent.clear();
}

}  // namespace platform::window::testing
