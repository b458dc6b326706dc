// Suspend and resume for the camera window: logind's PrepareForSleep signal on the system bus becomes
// WM_POWERBROADCAST posted to a window, PBT_APMSUSPEND (4) before the machine sleeps and PBT_APMRESUMESUSPEND (7)
// after it woke up.
#pragma once

#include "platform/window/WinUser.h"

#include <memory>
#include <string>

namespace platform::camera {

inline constexpr UINT kPowerBroadcastMessage = 0x0218; // WM_POWERBROADCAST
inline constexpr WPARAM kPowerSuspend = 4;             // PBT_APMSUSPEND
inline constexpr WPARAM kPowerResume = 7;              // PBT_APMRESUMESUSPEND

// The event a PrepareForSleep signal stands for: its argument is true before sleeping, false after waking.
inline WPARAM PowerEventForSleep(bool goingToSleep)
{
    return goingToSleep ? kPowerSuspend : kPowerResume;
}

class SleepWatcher {
  public:
    // Watches the system bus (or the bus at `address`) for PrepareForSleep from `sender` (any sender when empty)
    // on its own thread. Without a bus it watches nothing; Running() tells.
    explicit SleepWatcher(HWND target, const std::string& address = {},
                          const std::string& sender = "org.freedesktop.login1");
    ~SleepWatcher();
    SleepWatcher(const SleepWatcher&) = delete;
    SleepWatcher& operator=(const SleepWatcher&) = delete;

    bool Running() const;

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform::camera
