/*
 * Arms named failure points in one process-wide table guarded by a mutex, and an atomic flag lets
 * ShouldFail return without locking while nothing is armed. Each check of an armed point uses up
 * one allowed pass and then fails every later check. Destroying the ScopedFault disarms the point
 * whatever its remaining count, and arming a name that is already armed replaces its count.
 */
#include "platform/base/FaultInjection.h"

#include <atomic>
#include <map>
#include <mutex>

namespace platform::fault {
namespace {

std::mutex g_mutex;
std::map<std::string, int, std::less<>> g_armed;  // point -> checks still allowed to pass
std::atomic<bool> g_any{false};

}  // namespace

bool ShouldFail(std::string_view point)
{
    if (!g_any.load(std::memory_order_relaxed))
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_armed.find(point);
    if (it == g_armed.end())
        return false;
    if (it->second > 0) {
        --it->second;
        return false;
    }
    return true;
}

ScopedFault::ScopedFault(std::string point, int afterCalls) : m_point(std::move(point))
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_armed[m_point] = afterCalls;
    g_any = true;
}

ScopedFault::~ScopedFault()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_armed.erase(m_point);
    g_any = !g_armed.empty();
}

}  // namespace platform::fault
