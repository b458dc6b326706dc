/*
 * Turns logind's PrepareForSleep signal into power-broadcast messages posted to a window. The
 * constructor connects to the system bus or to a given address, adds a signal match whose callback
 * is State::OnSignal, flushes, and creates an eventfd. Only after all of that succeeds does it
 * start a thread running State::Run; any failure frees the bus and starts no thread. Run and
 * OnSignal share one State, which keeps its address inside the unique_ptr. The destructor wakes
 * Run through the eventfd and joins the thread, and only then releases the slot and bus.
 */
#include "platform/camera/SleepEvents.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <thread>
#include <unistd.h>

namespace platform::camera {

struct SleepWatcher::State {
    HWND target = nullptr;
    sd_bus* bus = nullptr;
    sd_bus_slot* slot = nullptr;
    int stopFd = -1;
    std::thread thread;

    // Called from sd_bus_process on Run's thread. A message whose boolean cannot be read is
    // ignored. For example, true posts wParam 4 and false posts 7.
    static int OnSignal(sd_bus_message* message, void* data, sd_bus_error*)
    {
        int sleeping = 0;
        if (sd_bus_message_read(message, "b", &sleeping) < 0)
            return 0;
        auto* state = static_cast<State*>(data);
        ::PostMessageW(state->target, kPowerBroadcastMessage, PowerEventForSleep(sleeping != 0), 0);
        return 0;
    }

    void Run()
    {
        for (;;) {
            int r;
            // Drains every queued message before waiting, since poll would not wake again for data
            // already read into the bus.
            while ((r = sd_bus_process(bus, nullptr)) > 0) {
            }
            if (r < 0)
                return;
            uint64_t usec = UINT64_MAX;
            sd_bus_get_timeout(bus, &usec);
            pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {stopFd, POLLIN, 0}};
            // The length of a pending bus timeout does not set the wait: any finite timeout polls
            // for at most one second and then processes again.
            const int timeout = usec == UINT64_MAX ? -1 : 1000;
            if (poll(fds, 2, timeout) < 0 && errno != EINTR)
                return;
            if (fds[1].revents & POLLIN)
                return;
        }
    }
};

SleepWatcher::SleepWatcher(HWND target, const std::string& address, const std::string& sender)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.target = target;
    int r;
    if (address.empty()) {
        r = sd_bus_open_system(&s.bus);
    } else {
        r = sd_bus_new(&s.bus);
        if (r >= 0)
            r = sd_bus_set_address(s.bus, address.c_str());
        if (r >= 0)
            r = sd_bus_set_bus_client(s.bus, 1);
        if (r >= 0)
            r = sd_bus_start(s.bus);
    }
    if (r >= 0)
        r = sd_bus_match_signal(s.bus, &s.slot, sender.empty() ? nullptr : sender.c_str(), "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "PrepareForSleep", &State::OnSignal, &s);
    // The match is in place once the bus has answered it.
    if (r >= 0)
        r = sd_bus_flush(s.bus);
    if (r >= 0)
        s.stopFd = eventfd(0, EFD_CLOEXEC);
    // Running() reports false from here on, because no thread was started.
    if (r < 0 || s.stopFd < 0) {
        s.slot = sd_bus_slot_unref(s.slot);
        s.bus = sd_bus_flush_close_unref(s.bus);
        return;
    }
    // Capturing s by reference holds because State lives on the heap for the watcher's whole life.
    s.thread = std::thread([&s] { s.Run(); });
}

SleepWatcher::~SleepWatcher()
{
    State& s = *m_state;
    if (s.thread.joinable()) {
        const uint64_t one = 1;
        // The write makes the eventfd readable, which ends Run's poll. The bus is released only
        // after the join, because Run uses it until then.
        if (write(s.stopFd, &one, sizeof one) < 0) {
        }
        s.thread.join();
    }
    if (s.stopFd >= 0)
        close(s.stopFd);
    s.slot = sd_bus_slot_unref(s.slot);
    s.bus = sd_bus_flush_close_unref(s.bus);
}

bool SleepWatcher::Running() const
{
    return m_state->thread.joinable();
}

} // namespace platform::camera
