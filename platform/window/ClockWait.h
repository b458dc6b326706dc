// A wait on the layer's clock for worker threads that loop with a period: it returns at its deadline or at once
// when the owner asks the thread to stop. On the manual clock of tests the deadline comes only when the test
// moves the clock, so such a worker never runs the clock away the way Sleep would.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::clock {

// Waits until NowMs() >= deadlineMs or `stop` is true; returns true when it ended because of `stop`. Whoever sets
// `stop` calls StopWait() (or NotifyWaiters()) so the waiting thread sees it.
bool WaitUntilOrStop(uint64_t deadlineMs, const std::atomic<bool>& stop);
// Sets `stop` and wakes every thread in WaitUntilOrStop.
void StopWait(std::atomic<bool>& stop);

}  // namespace platform::clock
