// The layer's clock: tick counts, sleeps and window timers all read it. In the program it is real time since
// start; tests switch to a manual clock and move it forward by hand, so timer behaviour is exact and fast.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/base/WinTypes.h"

DWORD GetTickCount();
ULONGLONG GetTickCount64();
// On the manual clock a sleep moves the clock forward by the time asked for instead of waiting.
void Sleep(DWORD milliseconds);

namespace platform::clock {

// Milliseconds on the layer's clock.
uint64_t NowMs();
// Switches to a manual clock starting at `startMs` (tests), or back to real time.
void UseManualClock(uint64_t startMs = 0);
void UseRealClock();
bool IsManual();
// Moves the manual clock forward and wakes every waiting message loop so due timers fire.
void Advance(uint64_t ms);

// Blocks the calling thread until `ready(nowMs, recheckAtMs)` returns true. `ready` runs under the layer's own
// waiting lock, so it must only read atomics. It is asked again after every NotifyWaiters(), every move of the
// manual clock and, on the real clock, once the time it put into `recheckAtMs` (UINT64_MAX: none) has come. On the
// manual clock nothing passes by itself, so a waiting thread never moves a clock that a test owns.
void WaitUntil(const std::function<bool(uint64_t nowMs, uint64_t& recheckAtMs)>& ready);
// Wakes every WaitUntil so it asks its condition again; call it after changing what a condition reads.
void NotifyWaiters();

}  // namespace platform::clock
