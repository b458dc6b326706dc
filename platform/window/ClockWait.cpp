/*
 * Builds a deadline-or-stop wait on WaitUntil: the condition checks the stop flag first and
 * otherwise asks to be rechecked at the deadline, so a stop wins even when the deadline has also
 * passed.
 */
#include "platform/window/ClockWait.h"

#include "platform/window/Clock.h"

namespace platform::clock {

bool WaitUntilOrStop(uint64_t deadlineMs, const std::atomic<bool>& stop)
{
    WaitUntil([&](uint64_t nowMs, uint64_t& recheckAtMs) {
        if (stop.load())
            return true;
        if (nowMs >= deadlineMs)
            return true;
        recheckAtMs = deadlineMs;
        return false;
    });
    return stop.load();
}

void StopWait(std::atomic<bool>& stop)
{
    stop.store(true);
    NotifyWaiters();
}

}  // namespace platform::clock
