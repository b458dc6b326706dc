#include "platform/window/TestingCounters.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
std::map<HWND, int> g_pushes;

}  // namespace

namespace platform::window::detail {

// Called by UpdateLayeredWindow once the window holds the new layer.
void CountLayeredPush(HWND window)
{
    std::lock_guard lock(g_mutex);
    ++g_pushes[window];
}

}  // namespace platform::window::detail

namespace platform::window::testing {

int LayeredPushCount(HWND window)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_pushes.find(window);
    return it == g_pushes.end() ? 0 : it->second;
}

void ResetLayeredPushCounts()
{
    std::lock_guard lock(g_mutex);
    g_pushes.clear();
}

}  // namespace platform::window::testing
