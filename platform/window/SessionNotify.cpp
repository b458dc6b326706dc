/*
 * Delivers logind session lock and unlock signals as WM_WTSSESSION_CHANGE messages to registered
 * windows. The first registration starts a single process-wide watcher. It opens the system bus,
 * looks up this process's session object path, subscribes to that session's Lock and Unlock
 * signals, and runs a detached thread that processes and polls the bus. Signal callbacks run on
 * that thread and post to a copy of the window list taken under the mutex. If any setup step
 * fails, everything is released and no thread runs, yet registration still succeeds.
 */
#include "platform/window/SessionNotify.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace {

// One system-bus connection watching this process's session, shared by every registered window.
class SessionWatcher {
public:
    // Guards only the window list. The bus fields are set up in Start before the thread exists and
    // are afterwards used only by that thread.
    std::mutex mx;
    std::vector<HWND> windows;

    bool Start()
    {
        if (started)
            return true;
        started = true;
        if (sd_bus_open_system(&bus) < 0) {
            bus = nullptr;
            return true;
        }
        std::string path = SessionPath();
        // An empty path, meaning no session was found, is treated as a failure so the
        // subscriptions are skipped.
        int r = path.empty() ? -1 : 0;
        if (r >= 0)
            r = sd_bus_match_signal(bus, &lockSlot, "org.freedesktop.login1", path.c_str(),
                                    "org.freedesktop.login1.Session", "Lock", &OnLock, this);
        if (r >= 0)
            r = sd_bus_match_signal(bus, &unlockSlot, "org.freedesktop.login1", path.c_str(),
                                    "org.freedesktop.login1.Session", "Unlock", &OnUnlock, this);
        if (r >= 0)
            r = sd_bus_flush(bus);
        if (r >= 0)
            stopFd = eventfd(0, EFD_CLOEXEC);
        if (r < 0 || stopFd < 0) {
            lockSlot = sd_bus_slot_unref(lockSlot);
            unlockSlot = sd_bus_slot_unref(unlockSlot);
            bus = sd_bus_flush_close_unref(bus);
            return true;
        }
        // The thread keeps `this`, which stays valid because the watcher is never deleted.
        thread = std::thread([this] { Run(); });
        thread.detach();  // lives with the process, like the session it watches
        return true;
    }

    void Post(WPARAM event)
    {
        // The posting happens outside the lock. A window that unregisters meanwhile may still
        // receive this one message.
        std::vector<HWND> list;
        {
            std::lock_guard<std::mutex> lock(mx);
            list = windows;
        }
        for (HWND h : list)
            ::PostMessageW(h, WM_WTSSESSION_CHANGE, event, 0);
    }

private:
    std::string SessionPath()
    {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        std::string path;
        if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", "GetSessionByPID", &error, &reply, "u",
                               static_cast<uint32_t>(::getpid())) >= 0) {
            const char* p = nullptr;
            // The path is copied before the reply is released, because the string read from the
            // reply belongs to it.
            if (sd_bus_message_read(reply, "o", &p) >= 0 && p)
                path = p;
        }
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return path;
    }

    static int OnLock(sd_bus_message*, void* data, sd_bus_error*)
    {
        static_cast<SessionWatcher*>(data)->Post(WTS_SESSION_LOCK);
        return 0;
    }
    static int OnUnlock(sd_bus_message*, void* data, sd_bus_error*)
    {
        static_cast<SessionWatcher*>(data)->Post(WTS_SESSION_UNLOCK);
        return 0;
    }

    void Run()
    {
        for (;;) {
            int r;
            // Drains all queued bus work before waiting again.
            while ((r = sd_bus_process(bus, nullptr)) > 0) {
            }
            if (r < 0)
                return;
            // Waits with no timeout on whatever events sd-bus wants, plus the stop eventfd. A poll
            // interrupted by a signal loops again; any other poll or bus error ends the thread.
            pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
                             {stopFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents & POLLIN)
                return;
        }
    }

    bool started = false;
    sd_bus* bus = nullptr;
    sd_bus_slot* lockSlot = nullptr;
    sd_bus_slot* unlockSlot = nullptr;
    int stopFd = -1;
    std::thread thread;
};

SessionWatcher& W()
{
    static SessionWatcher* w = new SessionWatcher;  // its thread may outlive static destruction
    return *w;
}

}  // namespace

BOOL WTSRegisterSessionNotification(HWND window, DWORD flags)
{
    if (!window || flags != NOTIFY_FOR_THIS_SESSION)
        return FALSE;
    SessionWatcher& w = W();
    {
        std::lock_guard<std::mutex> lock(w.mx);
        // A duplicate registration is stored once.
        if (std::find(w.windows.begin(), w.windows.end(), window) == w.windows.end())
            w.windows.push_back(window);
    }
    static std::once_flag once;
    // call_once makes concurrent first registrations start the watcher exactly once.
    std::call_once(once, [&w] { w.Start(); });
    return TRUE;
}

BOOL WTSUnRegisterSessionNotification(HWND window)
{
    SessionWatcher& w = W();
    std::lock_guard<std::mutex> lock(w.mx);
    auto it = std::find(w.windows.begin(), w.windows.end(), window);
    // Unregistering a window that was never registered returns FALSE.
    if (it == w.windows.end())
        return FALSE;
    w.windows.erase(it);
    return TRUE;
}
