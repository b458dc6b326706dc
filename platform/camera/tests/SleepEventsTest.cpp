/*
 * Runs the sleep watcher against a private dbus-daemon. busctl emits PrepareForSleep true and then
 * false, and a popup window records the wParam of each power-broadcast message the watcher posts.
 * The test pumps messages until two have arrived or a ten-second timer fires. A second test points
 * the watcher at a socket that does not exist and expects it not to run.
 */
#include "platform/camera/SleepEvents.h"

#include "platform/window/AfxWnd.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform::camera;

namespace {

// A private message bus for the test: dbus-daemon on a socket in a temporary folder.
class PrivateBus {
  public:
    PrivateBus()
    {
        std::string dir = (std::filesystem::temp_directory_path() / "slw-bus-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so dir then names the created folder. On any early
        // return Address() stays empty, and the test asserts on that.
        if (!mkdtemp(dir.data()))
            return;
        m_dir = dir;
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        const std::string listen = "--address=unix:path=" + dir + "/bus";
        m_pid = fork();
        if (m_pid == 0) {
            // The daemon's stdout becomes the pipe, where --print-address=1 writes the address it
            // listens on.
            dup2(out[1], 1);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", listen.c_str(),
                   static_cast<char*>(nullptr));
            // Reached only when exec fails. _exit leaves the child without running the parent's
            // exit handlers.
            _exit(127);
        }
        close(out[1]);
        char c;
        // The address is the first line. If the daemon ends first, read returns 0 at the end of
        // the pipe and the loop stops.
        while (read(out[0], &c, 1) == 1 && c != '\n')
            m_address += c;
        close(out[0]);
    }
    ~PrivateBus()
    {
        if (m_pid > 0) {
            // Stops and reaps the daemon before its socket folder is removed.
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ec);
    }
    const std::string& Address() const { return m_address; }

    bool SendPrepareForSleep(bool sleeping) const
    {
        // busctl registers on the bus before it emits (a signal of an unregistered sender is not delivered).
        const std::string command = "busctl --address='" + m_address +
                                    "' emit /org/freedesktop/login1 org.freedesktop.login1.Manager PrepareForSleep b " +
                                    (sleeping ? "true" : "false");
        // True only when busctl exits with status 0.
        return std::system(command.c_str()) == 0;
    }

  private:
    pid_t m_pid = -1;
    std::string m_dir;
    std::string m_address;
};

class Target : public CWnd {
  public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kPowerBroadcastMessage)
            events.push_back(wParam);
        // Passed on to the base class so every message keeps its usual handling.
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<WPARAM> events;
};

} // namespace

TEST(SleepEvents, PrepareForSleepBecomesSuspendAndResume)
{
    EXPECT_EQ(PowerEventForSleep(true), 4u);
    EXPECT_EQ(PowerEventForSleep(false), 7u);
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    Target target;
    ASSERT_TRUE(target.CreateEx(0, AfxWndClassName(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // An empty sender matches any sender, which is needed because the signal comes from busctl's
    // connection, not from the login1 name.
    SleepWatcher watcher(target.m_hWnd, bus.Address(), "");
    ASSERT_TRUE(watcher.Running());
    ASSERT_TRUE(bus.SendPrepareForSleep(true));
    ASSERT_TRUE(bus.SendPrepareForSleep(false));
    // The watcher posts from its own thread; GetMessage waits for the two events (a timer ends a lost wait).
    const UINT_PTR guard = ::SetTimer(nullptr, 0, 10000, nullptr);
    MSG msg;
    while (target.events.size() < 2 && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The guard is a thread timer with no window, which is how its WM_TIMER is told apart from
        // other messages.
        if (msg.message == WM_TIMER && msg.hwnd == nullptr)
            break;
        ::DispatchMessageW(&msg);
    }
    ::KillTimer(nullptr, guard);
    // 4 is the suspend event and 7 the resume event, in the order they were emitted.
    EXPECT_EQ(target.events, (std::vector<WPARAM>{4, 7}));
}

TEST(SleepEvents, NoBusWatchesNothing)
{
    Target target;
    ASSERT_TRUE(target.CreateEx(0, AfxWndClassName(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Connecting to the missing socket fails in the constructor, so no thread starts.
    SleepWatcher watcher(target.m_hWnd, "unix:path=/nonexistent/slw-bus");
    EXPECT_FALSE(watcher.Running());
}
