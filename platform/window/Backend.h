// The display behind the window layer. Headless (no backend object): windows live on the virtual screen in memory.
// X11: every top-level window is also a window on the X display, kept in step when a message loop goes idle.
// Internal to the layer. None of these may be called with the window lock (S().mx) held: they take it themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/window/DisplayWindows.h"
#include "platform/window/WinUser.h"

namespace platform::window::detail {

class Backend {
public:
    virtual ~Backend() = default;
    // Brings the display in step with the layer: windows made, moved, shown, stacked; damaged pixels pushed.
    virtual void Sync() = 0;
    // Reads the display's pixels of a screen rectangle as 0xAARRGGBB words (opaque), row after row.
    virtual bool ReadScreen(const RECT& r, uint32_t* out) = 0;
    // The capture window changed (null: released).
    virtual void CaptureChanged(HWND capture) = 0;
    virtual void WarpPointer(int x, int y) = 0;
    virtual void CursorShown(bool shown) = 0;
    // The cursor over our windows (a handle from LoadCursorW).
    virtual void CursorChanged(HCURSOR cursor) = 0;
    // Reads the monitors of the display into the layer's display list.
    virtual void LoadMonitors(bool notify) = 0;
    // The display's own id of the window showing a top-level window; 0 when it has none yet.
    virtual unsigned long NativeWindow(HWND h) = 0;
    // Pixel memory for a top-level window's surface (width * 4 bytes a row) that the display can read without a
    // copy; null to let the surface have ordinary memory. Called with the screen lock held: takes no other lock
    // of the layer.
    virtual std::shared_ptr<uint8_t> SurfaceMemory(int width, int height) = 0;
    // Keys go to this top-level window's display window whatever has the focus (an open popup menu); null
    // gives them back.
    virtual void GrabKeyboard(HWND window) { (void)window; }
    // Other programs' windows: the window the display's window manager names active when it is not one of ours
    // (0: ours or none), and the process id a window of another program publishes (0 when it publishes none).
    // False when there is no such window (any more).
    virtual unsigned long ForeignActiveWindow() { return 0; }
    virtual bool ForeignWindowProcess(unsigned long window, DWORD* pid)
    {
        (void)window;
        (void)pid;
        return false;
    }
    // Asks the window manager to activate another program's window (EWMH _NET_ACTIVE_WINDOW); false when the
    // display has no way to ask.
    virtual bool RequestForeignActivation(unsigned long window)
    {
        (void)window;
        return false;
    }
    // Another program's top-level window whose WM_CLASS class (its second string) is `className`: a viewable one
    // first, else the largest. 0 for none.
    virtual unsigned long FindForeignWindowByClass(const std::string& className)
    {
        (void)className;
        return 0;
    }
    virtual bool ForeignWindowViewable(unsigned long window)
    {
        (void)window;
        return false;
    }
    // Maps and raises the window and asks the window manager to activate it.
    virtual bool ShowForeignWindow(unsigned long window)
    {
        (void)window;
        return false;
    }
    // Asks the window's program to close it (ICCCM WM_DELETE_WINDOW).
    virtual bool CloseForeignWindow(unsigned long window)
    {
        (void)window;
        return false;
    }
    // On the next Sync, our topmost windows go above every other program's window (those kept out of the window
    // manager included), as HWND_TOPMOST asks.
    virtual void RaiseTopmost() {}
    // Other programs' shown top-level windows, bottom first.
    virtual std::vector<DisplayWindow> ForeignTopLevelWindows() { return {}; }
    // The screen rectangle of another program's window; false when it is gone.
    virtual bool ForeignWindowRect(unsigned long window, RECT* rect)
    {
        (void)window;
        (void)rect;
        return false;
    }
};

// Another program's window on the display as a handle of the layer: never one of the layer's own handles (those
// are multiples of 16), so IsWindow is false for it; GetForegroundWindow and GetWindowThreadProcessId know it.
HWND ForeignWindowHandle(unsigned long window);
// The display window a handle made by ForeignWindowHandle stands for; 0 for any other handle.
unsigned long ForeignWindowOf(HWND h);

// DisplayWindows.cpp: FindWindowExW's and GetWindowRect's part for other programs' windows.
HWND FindDisplayWindow(LPCWSTR className, LPCWSTR windowName, HWND childAfter);
HWND DisplayWindowFromPoint(POINT pt);
BOOL DisplayWindowRect(HWND h, RECT* rect);

// The backend this process runs on, chosen on first use from SLW_BACKEND ("headless" or "x11") or, unset, from
// DISPLAY. Null for headless.
Backend* ActiveBackend();
Backend* MakeX11Backend();  // null when the display cannot be opened

// Screen.cpp: the damaged part of a top-level window's surface, for the backend to push.
// Calls `use` under the screen lock with the surface pixels (premultiplied BGRA, top row first) and the damaged
// rectangle in window coordinates, then clears the damage. `all` damages the whole surface first. False when the
// window has no surface (it never drew).
using SurfaceUse = void (*)(void* ctx, const uint32_t* bits, int width, int height, const RECT& damage);
bool TakeSurfaceDamage(HWND root, bool all, SurfaceUse use, void* ctx);
void DamageSurface(HWND root, const RECT& r);

}  // namespace platform::window::detail
