// Which display the window layer runs on, and the device-event hooks every backend feeds.
#include "platform/window/Backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/window/DeviceInput.h"

namespace platform::window::detail {

Backend* ActiveBackend()
{
    // The lambda runs once, on the first call, under the language's guarantee for function-local
    // statics; every later call returns the same pointer, so the environment is read only once per
    // process.
    static Backend* backend = [] () -> Backend* {
        const char* choice = std::getenv("SLW_BACKEND");
        const char* display = std::getenv("DISPLAY");
        bool x11;
        // A non-empty SLW_BACKEND always wins over DISPLAY; any value other than the two names
        // ends the process instead of falling back to a guess.
        if (choice && *choice) {
            if (std::strcmp(choice, "headless") == 0) {
                x11 = false;
            } else if (std::strcmp(choice, "x11") == 0) {
                x11 = true;
            } else {
                std::fprintf(stderr, "SLW_BACKEND=\"%s\" is not a display backend; use \"headless\" or \"x11\".\n",
                             choice);
                std::exit(EXIT_FAILURE);
            }
        } else {
            // With SLW_BACKEND unset or empty, the X backend is chosen only when DISPLAY is
            // non-empty.
            x11 = display && *display;
        }
        // Headless is a null backend, so callers test the pointer before using it.
        if (!x11)
            return nullptr;
        Backend* b = MakeX11Backend();
        if (!b) {
            // A program nobody can see is no use: say why and stop.
            std::fprintf(stderr,
                         "Cannot open the X display \"%s\". Set DISPLAY to a running X server (Wayland sessions "
                         "provide one through Xwayland), or SLW_BACKEND=headless to run without a screen.\n",
                         display ? display : "");
            std::exit(EXIT_FAILURE);
        }
        return b;
    }();
    return backend;
}

HWND ForeignWindowHandle(unsigned long window)
{
    // Shifting the display's id left by 4 frees the low four bits for the 0x8 tag, e.g. window 0x1
    // becomes handle 0x18; window 0 maps to a null handle.
    return window ? reinterpret_cast<HWND>((static_cast<uintptr_t>(window) << 4) | 0x8) : nullptr;
}

unsigned long ForeignWindowOf(HWND h)
{
    const auto raw = reinterpret_cast<uintptr_t>(h);
    // Reverses ForeignWindowHandle: only handles whose low four bits are 0x8 are unpacked, 0x18
    // giving back 0x1; every other handle gives 0.
    return (raw & 0xF) == 0x8 ? static_cast<unsigned long>(raw >> 4) : 0;
}

}  // namespace platform::window::detail

namespace platform::window::devices {
namespace {
struct Hooks {
    std::mutex mx;
    // Ids start at 1 and only grow, so an id once removed is not handed out again.
    int next = 1;
    std::vector<std::pair<int, DeviceHook>> list;
};
Hooks& H()
{
    // Allocated once and never deleted, so the registry is not destroyed at exit while later code
    // may still add, remove or deliver.
    static Hooks* h = new Hooks;
    return *h;
}
}  // namespace

int AddDeviceHook(DeviceHook hook)
{
    std::lock_guard<std::mutex> lock(H().mx);
    const int id = H().next++;
    H().list.emplace_back(id, std::move(hook));
    return id;
}

void RemoveDeviceHook(int id)
{
    std::lock_guard<std::mutex> lock(H().mx);
    auto& l = H().list;
    // Linear search; an unknown or already removed id is ignored.
    for (auto it = l.begin(); it != l.end(); ++it)
        if (it->first == id) {
            l.erase(it);
            return;
        }
}

// Called by the backend for every device event.
void DeliverDeviceEvent(const DeviceEvent& e)
{
    // Hooks are copied out under the lock and called after it is released, so a hook may add or
    // remove hooks without deadlocking on the same lock; a hook removed meanwhile may still get
    // this event.
    std::vector<DeviceHook> hooks;
    {
        std::lock_guard<std::mutex> lock(H().mx);
        for (auto& [id, h] : H().list)
            hooks.push_back(h);
    }
    for (auto& h : hooks)
        h(e);
}

}  // namespace platform::window::devices
