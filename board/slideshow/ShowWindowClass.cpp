/*
 * Picks out the presentation program's full-screen show window from the display's windows and
 * registers that test under the class name "screenClass", so FindWindowW with that name can return
 * it. IsImpressShowWindow checks three things in order: the window is override-redirect or
 * full-screen, its rectangle covers its whole monitor, and it or another window of the same client
 * has an office instance or class name.
 */
#include "board/slideshow/ShowWindowClass.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>

#include "platform/window/Display.h"

namespace {

using platform::window::DisplayWindow;

bool IsOfficeClass(const DisplayWindow& w)
{
    // Both the instance and the class name are tried. Lowercasing lets "LibreOffice" match too.
    // rfind at position 0 is a prefix test, so "soffice.bin" matches but "xsoffice" does not.
    for (const std::string* name : {&w.instance, &w.klass}) {
        std::string lower(*name);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.rfind("libreoffice", 0) == 0 || lower.rfind("soffice", 0) == 0)
            return true;
    }
    return false;
}

bool CoversItsMonitor(const RECT& r)
{
    // MONITOR_DEFAULTTONULL gives null for a rectangle that lies on no monitor, so such a window
    // is rejected instead of being measured against the nearest monitor.
    HMONITOR monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONULL);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return false;
    const RECT& m = info.rcMonitor;
    // The window must reach or pass every edge. A 0,0,1920,1080 window on a 0,0,1920,1080 monitor
    // passes, and so does a larger one; a window one pixel short on any side fails.
    return r.left <= m.left && r.top <= m.top && r.right >= m.right && r.bottom >= m.bottom;
}

}  // namespace

bool IsImpressShowWindow(const DisplayWindow& window, const std::vector<DisplayWindow>& all)
{
    if (!window.overrideRedirect && !window.fullscreen)
        return false;
    if (!CoversItsMonitor(window.rect))
        return false;
    if (IsOfficeClass(window))
        return true;
    // If the window's own names don't match, any window of the same client with an office name is
    // enough.
    return std::any_of(all.begin(), all.end(),
                       [&](const DisplayWindow& other) { return other.client == window.client && IsOfficeClass(other); });
}

void RegisterShowWindowClass()
{
    // call_once makes the repeated calls from every FindWindow lookup register the class only
    // once, even across threads.
    static std::once_flag once;
    std::call_once(once, [] { platform::window::SetDisplayWindowClass(L"screenClass", &IsImpressShowWindow); });
}
