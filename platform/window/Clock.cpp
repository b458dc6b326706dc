/*
 * Keeps one clock for the layer: real milliseconds since its first reading, or a manual value that
 * tests set and move. Waiting threads block on a single condition variable; switching clocks or
 * advancing notifies it and then wakes every message loop under the window lock, so both waits and
 * timers re-read the time. On the manual clock Sleep advances the clock instead of blocking.
 */
#include "platform/window/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/window/WindowCore.h"

namespace platform::clock {
namespace {
std::atomic<bool> g_manual{false};
std::atomic<uint64_t> g_manualNow{0};
std::mutex g_waitMx;
std::condition_variable g_waitCv;

uint64_t RealNow()
{
    // The start is fixed at the first reading, so real time counts from the first call rather than
    // from process start.
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}
}  // namespace

uint64_t NowMs() { return g_manual ? g_manualNow.load() : RealNow(); }

void UseManualClock(uint64_t startMs)
{
    g_manualNow = startMs;
    g_manual = true;
    // Advance(0) leaves the value as set but wakes waiters and loops so they re-read against the
    // new clock.
    Advance(0);
}

void UseRealClock()
{
    g_manual = false;
    Advance(0);
}

bool IsManual() { return g_manual; }

void NotifyWaiters()
{
    std::lock_guard<std::mutex> lock(g_waitMx);
    g_waitCv.notify_all();
}

void WaitUntil(const std::function<bool(uint64_t nowMs, uint64_t& recheckAtMs)>& ready)
{
    std::unique_lock<std::mutex> lock(g_waitMx);
    for (;;) {
        uint64_t recheckAt = UINT64_MAX;
        const uint64_t now = NowMs();
        if (ready(now, recheckAt))
            return;
        // On the manual clock, or with no recheck time, the wait has no timeout: only a notify
        // ends it. A recheck time already passed waits 1 ms.
        if (IsManual() || recheckAt == UINT64_MAX)
            g_waitCv.wait(lock);
        else
            g_waitCv.wait_for(lock, std::chrono::milliseconds(recheckAt > now ? recheckAt - now : 1));
    }
}

void Advance(uint64_t ms)
{
    g_manualNow += ms;
    NotifyWaiters();
    auto& s = platform::window::detail::S();
    std::lock_guard<std::mutex> lock(s.mx);
    platform::window::detail::WakeAll();
}

}  // namespace platform::clock

DWORD GetTickCount() { return static_cast<DWORD>(platform::clock::NowMs()); }
ULONGLONG GetTickCount64() { return platform::clock::NowMs(); }

void Sleep(DWORD milliseconds)
{
    if (platform::clock::IsManual()) {
        platform::clock::Advance(milliseconds);
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
