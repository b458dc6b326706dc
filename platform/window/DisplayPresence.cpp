/*
 * Reports two facts about the display. The first is whether windows can be shown at all: with the
 * headless backend chosen in the environment the answer is yes, otherwise an X connection is
 * opened as a test and closed again. The second is whether a compositing manager owns the screen's
 * selection, which headless reads from a flag set by tests.
 */
#include "platform/window/DisplayPresence.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>

#include "platform/window/Backend.h"

namespace platform::window {
namespace {
std::atomic<bool> g_headlessCompositing{false};

bool HeadlessChosen()
{
    const char* choice = std::getenv("SLW_BACKEND");
    return choice && std::strcmp(choice, "headless") == 0;
}
}  // namespace

bool CanShowWindows(std::string* why)
{
    if (HeadlessChosen())
        return true;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        if (why)
            *why = "No X display: set DISPLAY to a running X server.";
        return false;
    }
    Display* d = XOpenDisplay(display);
    if (!d) {
        if (why)
            *why = std::string("Cannot open the X display \"") + display + "\".";
        return false;
    }
    XCloseDisplay(d);
    return true;
}

bool IsCompositingManagerRunning()
{
    // With no active backend there is no X connection to ask, so the answer is the test flag.
    // XOpenDisplay(nullptr) below takes DISPLAY from the environment.
    if (!detail::ActiveBackend())
        return g_headlessCompositing.load();
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    char name[64];
    // One selection name per screen, e.g. screen 0 gives _NET_WM_CM_S0.
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(d));
    const bool owned = XGetSelectionOwner(d, XInternAtom(d, name, False)) != None;
    XCloseDisplay(d);
    return owned;
}

namespace testing {
void SetHeadlessCompositing(bool running)
{
    g_headlessCompositing = running;
}
}  // namespace testing

}  // namespace platform::window
