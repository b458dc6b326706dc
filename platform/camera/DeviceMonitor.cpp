/*
 * Watches udev for video4linux and sound events and turns each one into a window message. The
 * constructor opens a netlink monitor filtered to those two subsystems, then starts a thread that
 * polls the monitor's socket together with an eventfd. Every received device results in
 * PostDeviceChange, which posts WM_DEVICECHANGE to all top-level windows. The destructor signals
 * the eventfd, joins the thread, and only then frees the eventfd and udev objects the thread uses.
 */
#include "platform/camera/DeviceMonitor.h"

#include <atomic>
#include <thread>

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::camera {

void PostDeviceChange()
{
    ::EnumWindows(
        [](HWND window, LPARAM) -> BOOL {
            ::PostMessageW(window, WM_DEVICECHANGE, kDbtDevNodesChanged, 0);
            return TRUE;
        },
        0);
}

struct DeviceMonitor::State {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    int wake = -1;
    std::thread thread;
};

DeviceMonitor::DeviceMonitor() : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.context = udev_new();
    if (!s.context)
        return;
    s.monitor = udev_monitor_new_from_netlink(s.context, "udev");
    // On any failure the monitor is released and no thread starts, so Running() reports false.
    if (!s.monitor || udev_monitor_filter_add_match_subsystem_devtype(s.monitor, "video4linux", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(s.monitor, "sound", nullptr) < 0 ||
        udev_monitor_enable_receiving(s.monitor) < 0) {
        if (s.monitor)
            udev_monitor_unref(s.monitor);
        s.monitor = nullptr;
        return;
    }
    s.wake = eventfd(0, EFD_CLOEXEC);
    if (s.wake < 0)
        return;
    const int fd = udev_monitor_get_fd(s.monitor);
    // The thread holds a reference to State, which stays alive until the destructor has joined it.
    s.thread = std::thread([&s, fd] {
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {s.wake, POLLIN, 0}};
            // A failed poll is simply retried.
            if (poll(fds, 2, -1) < 0)
                continue;
            // The wake descriptor is checked first, so a stop request wins over pending udev
            // events.
            if (fds[1].revents)
                return;
            if (fds[0].revents & POLLIN) {
                udev_device* dev = udev_monitor_receive_device(s.monitor);
                if (dev) {
                    // The device's details are not used; any event counts as one change
                    // notification.
                    udev_device_unref(dev);
                    PostDeviceChange();
                }
            }
        }
    });
}

DeviceMonitor::~DeviceMonitor()
{
    State& s = *m_state;
    if (s.thread.joinable()) {
        const uint64_t one = 1;
        (void)!write(s.wake, &one, sizeof(one));
        s.thread.join();
    }
    if (s.wake >= 0)
        close(s.wake);
    if (s.monitor)
        udev_monitor_unref(s.monitor);
    if (s.context)
        udev_unref(s.context);
}

bool DeviceMonitor::Running() const
{
    return m_state->thread.joinable();
}

} // namespace platform::camera
