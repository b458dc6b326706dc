// Cameras and sound devices coming and going: a udev monitor on "video4linux" and "sound" watched on its own
// thread, each event posted as WM_DEVICECHANGE to the process's top-level windows.
#pragma once

#include "platform/window/WinUser.h"

#include <memory>

namespace platform::camera {

inline constexpr WPARAM kDbtDevNodesChanged = 0x0007; // DBT_DEVNODES_CHANGED

// Posts WM_DEVICECHANGE (DBT_DEVNODES_CHANGED) to every top-level window of the process.
void PostDeviceChange();

class DeviceMonitor {
  public:
    // Starts watching; without udev (no netlink socket, as in containers) nothing is watched and Running()
    // tells. The thread ends and is joined when the monitor is destroyed.
    DeviceMonitor();
    ~DeviceMonitor();
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;
    bool Running() const;

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform::camera
