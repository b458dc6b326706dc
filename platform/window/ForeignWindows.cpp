/*
 * Lets the program find, show, close and check the visibility of other programs' top-level
 * windows. Headless, a foreign window is one of the layer's own windows owned by another process
 * id, handled with the layer's window calls. On a display the work goes to the active backend,
 * with handles turned into native window ids by detail::ForeignWindowOf and back by
 * ForeignWindowHandle. Finding by class looks at the backend first and falls back to the headless
 * windows; the front window is only found through a backend. Calls that find nothing give null or
 * FALSE.
 */
#include "platform/window/ForeignWindows.h"

#include "platform/base/StrConv.h"
#include "platform/window/Backend.h"
#include "platform/window/DisplayWindows.h"
#include "platform/window/WinUser.h"

namespace platform::window {

namespace {

unsigned long Native(HWND window)
{
    return detail::ForeignWindowOf(window);
}

// Headless, other programs' windows are the layer's windows of another process id (tests make them).
bool OtherProgramsLayerWindow(HWND window)
{
    DWORD pid = 0;
    // pid stays 0 if GetWindowThreadProcessId fails, and the test needs a live window of a
    // different process id, so the layer's own windows never count as foreign here.
    return window && ::IsWindow(window) && ::GetWindowThreadProcessId(window, &pid) && pid != ::GetCurrentProcessId();
}

}  // namespace

bool IsOnDisplay()
{
    return detail::ActiveBackend() != nullptr;
}

HWND FindForeignWindowByClass(LPCWSTR className)
{
    if (!className || !*className)
        return nullptr;
    detail::Backend* b = detail::ActiveBackend();
    if (b)
        return detail::ForeignWindowHandle(b->FindForeignWindowByClass(WideToUtf8(className)));
    // Headless search: steps through every top-level window of the class in turn and returns the
    // first owned by another process id.
    for (HWND w = ::FindWindowExW(nullptr, nullptr, className, nullptr); w;
         w = ::FindWindowExW(nullptr, w, className, nullptr))
        if (OtherProgramsLayerWindow(w))
            return w;
    return nullptr;
}

BOOL IsForeignWindowVisible(HWND window)
{
    if (OtherProgramsLayerWindow(window))
        return ::IsWindowVisible(window);
    detail::Backend* b = detail::ActiveBackend();
    // Native(window) is 0 for a handle that stands for no backend window, which gives FALSE before
    // the backend is asked.
    return b && Native(window) && b->ForeignWindowViewable(Native(window)) ? TRUE : FALSE;
}

HWND FrontForeignWindow()
{
    detail::Backend* b = detail::ActiveBackend();
    if (!b)
        return nullptr;
    const std::vector<DisplayWindow> all = DisplayWindows();
    // Walks the list from its end, so the window returned is the last one in DisplayWindows that
    // is kept.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        // A window of ours the layer has already let go (a closed question still on its way off the screen).
        DWORD pid = 0;
        // Our own windows are skipped only when the backend can name the process; one whose
        // process it cannot tell is returned.
        if (it->overrideRedirect || (b->ForeignWindowProcess(it->id, &pid) && pid == ::GetCurrentProcessId()))
            continue;
        return detail::ForeignWindowHandle(it->id);
    }
    return nullptr;
}

BOOL ShowForeignWindow(HWND window)
{
    if (OtherProgramsLayerWindow(window)) {
        ::ShowWindow(window, SW_SHOW);
        // The result is whether the window became the foreground one; ShowWindow's result is not
        // used.
        return ::SetForegroundWindow(window);
    }
    detail::Backend* b = detail::ActiveBackend();
    return b && Native(window) && b->ShowForeignWindow(Native(window)) ? TRUE : FALSE;
}

BOOL CloseForeignWindow(HWND window)
{
    // The layer's stand-in for the window manager's close request.
    if (OtherProgramsLayerWindow(window))
        return ::PostMessageW(window, WM_CLOSE, 0, 0);
    detail::Backend* b = detail::ActiveBackend();
    return b && Native(window) && b->CloseForeignWindow(Native(window)) ? TRUE : FALSE;
}

}  // namespace platform::window
