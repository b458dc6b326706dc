// The layer's clock: tick counts, sleeps and window timers all read it. In the program it is real time since
// start; tests switch to a manual clock and move it forward by hand, so timer behaviour is exact and fast.
#pragma once

#include <cstdint>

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

}  // namespace platform::clock
