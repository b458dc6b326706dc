/*
 * Delivers WM_DEVICECHANGE notices to registered windows when entries appear in or leave the /dev
 * root. A single Watcher holds every registration; the first registration opens an inotify
 * descriptor and an eventfd and starts a thread that polls both, and the last removal signals the
 * eventfd and joins that thread outside the lock. Each named event becomes an interface path, read
 * from sysfs on arrival or taken from a node-to-path map on removal. That path is built into a
 * DEV_BROADCAST_DEVICEINTERFACE_W record, kept in a bounded deque, and posted to every window. One
 * mutex guards all of this state and is shared by the registration calls and the watcher thread.
 */
#include "platform/hid/DeviceNotify.h"

#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/hid/SetupAPI.h"

namespace platform::hid {
namespace {

// A posted record's bytes stay alive until 64 later notices have pushed it out of the deque.
constexpr size_t kKeptRecords = 64;

// A handle is a pointer to one of these, and the set looks handles up by that pointer value.
struct Registration {
    HWND window;
};

class Watcher {
public:
    static Watcher& Instance()
    {
        static Watcher w;
        return w;
    }

    // Each call allocates a new Registration, so a window registered twice gets two handles and
    // two messages per notice.
    HDEVNOTIFY Add(HWND window)
    {
        std::lock_guard<std::mutex> lock(m_mx);
        auto* r = new Registration{window};
        m_registrations.insert(r);
        if (m_registrations.size() == 1)
            StartLocked();
        return r;
    }

    // The watcher thread is moved out under the lock but joined only after the lock is released,
    // because Handle on that thread takes m_mx and a join made while holding it could block
    // forever.
    bool Remove(HDEVNOTIFY handle)
    {
        std::thread stopped;
        {
            std::lock_guard<std::mutex> lock(m_mx);
            auto* r = static_cast<Registration*>(handle);
            if (!m_registrations.erase(r))
                return false;
            delete r;
            if (m_registrations.empty())
                stopped = StopLocked();
        }
        if (stopped.joinable())
            stopped.join();
        return true;
    }

private:
    // Runs with m_mx held. On any failure it closes whatever it opened and leaves both descriptors
    // at -1, so no thread is started.
    void StartLocked()
    {
        m_inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_inotify < 0 || m_wake < 0) {
            CloseFds();
            return;
        }
        const std::string dev = CSetupAPI::Instance().DevRoot();
        if (::inotify_add_watch(m_inotify, dev.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
            CloseFds();
            return;
        }
        // The nodes present now, so a removal can name the interface even though its sysfs entry is gone.
        for (const HidInterface& i : CSetupAPI::Instance().ListInterfaces())
            m_known[i.node] = i.path;
        // The thread gets its own copies of the descriptors and closes them itself, so StopLocked
        // can reset the members and a later registration can start a fresh watcher before the old
        // thread is joined.
        m_thread = std::thread([this, in = m_inotify, wake = m_wake] { Run(in, wake); });
    }

    // Writing to the eventfd wakes the poll in Run, which then closes both descriptors; the caller
    // joins the returned thread.
    std::thread StopLocked()
    {
        if (m_wake >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
        }
        std::thread t = std::move(m_thread);
        m_inotify = m_wake = -1;
        return t;
    }

    void CloseFds()
    {
        if (m_inotify >= 0)
            ::close(m_inotify);
        if (m_wake >= 0)
            ::close(m_wake);
        m_inotify = m_wake = -1;
    }

    // A failed poll is simply retried. Any activity on the eventfd ends the loop, even when
    // inotify events are still pending.
    void Run(int in, int wake)
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            pollfd fds[2] = {{in, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                break;
            // The descriptor is non-blocking, so a read with nothing to return gives n < 0 and the
            // loop body is skipped.
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            for (ssize_t off = 0; n > 0 && off + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + off);
                // Each event is a header followed by len bytes of null-padded name, so the offset
                // advances before len is checked.
                off += sizeof(inotify_event) + e->len;
                if (e->len == 0)
                    continue;
                // IN_CREATE and IN_MOVED_TO count as an arrival; a named IN_DELETE or
                // IN_MOVED_FROM counts as a removal.
                Handle(e->name, (e->mask & (IN_CREATE | IN_MOVED_TO)) != 0);
            }
        }
        ::close(in);
        ::close(wake);
    }

    // An arrival posts only if the name passes ReadInterface, which filters out non-hidraw
    // entries, and a removal posts only for nodes in m_known. For example, creating "hidraw3"
    // stores and posts "\\?\hid#vid_3a9c&pid_5a21&hidraw3" as an arrival, and deleting it posts
    // that same path as a removal.
    void Handle(const std::string& node, bool arrived)
    {
        std::lock_guard<std::mutex> lock(m_mx);
        std::wstring path;
        if (arrived) {
            HidInterface i;
            if (!CSetupAPI::Instance().ReadInterface(node, i))
                return;
            m_known[node] = path = i.path;
        } else {
            auto it = m_known.find(node);
            if (it == m_known.end())
                return;
            path = it->second;
            m_known.erase(it);
        }
        m_records.push_back(BuildInterfaceBroadcast(path));
        if (m_records.size() > kKeptRecords)
            m_records.pop_front();
        // Points at the record just pushed; pop_front runs only once there are 65 records, so it
        // never removes this one.
        const LPARAM record = reinterpret_cast<LPARAM>(m_records.back().data());
        for (Registration* r : m_registrations)
            PostMessageW(r->window, WM_DEVICECHANGE, arrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE, record);
    }

    std::mutex m_mx;
    std::set<Registration*> m_registrations;
    // Maps a node name to its interface path, filled at start and on each arrival.
    std::map<std::string, std::wstring> m_known;
    std::deque<std::vector<uint8_t>> m_records;
    std::thread m_thread;
    int m_inotify = -1;
    int m_wake = -1;
};

}  // namespace

// dbcc_size is the header offset plus the path with its terminator. The buffer is at least the
// whole struct, so the fixed fields fit even when the path is short.
std::vector<uint8_t> BuildInterfaceBroadcast(const std::wstring& interfacePath)
{
    const size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (interfacePath.size() + 1) * sizeof(WCHAR);
    std::vector<uint8_t> bytes(std::max(size, sizeof(DEV_BROADCAST_DEVICEINTERFACE_W)), 0);
    auto* b = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(bytes.data());
    b->dbcc_size = static_cast<DWORD>(size);
    b->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    b->dbcc_classguid = GUID_DEVINTERFACE_HID;
    std::memcpy(b->dbcc_name, interfacePath.c_str(), (interfacePath.size() + 1) * sizeof(WCHAR));
    return bytes;
}

}  // namespace platform::hid

// The flags and the filter's class GUID are ignored: any device-interface filter registers the
// window for HID notices.
HDEVNOTIFY RegisterDeviceNotificationW(HWND recipient, void* filter, DWORD flags)
{
    if (!recipient || !IsWindow(recipient))
        return nullptr;
    const auto* f = static_cast<const DEV_BROADCAST_HDR*>(filter);
    if (!f || f->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return nullptr;
    return platform::hid::Watcher::Instance().Add(recipient);
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY handle)
{
    return handle && platform::hid::Watcher::Instance().Remove(handle) ? TRUE : FALSE;
}
