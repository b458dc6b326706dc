// The /dev/input source: event nodes through libevdev, one thread waiting on the nodes, on inotify for the folder
// and on a wake pipe.
#include "platform/input/Evdev.h"

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace platform::input {

namespace {

// Treats a libevdev result of zero as absent and any other value as present.
bool Has(const libevdev* d, unsigned type, unsigned code)
{
    return libevdev_has_event_code(d, type, code) != 0;
}

// A value from the axis minimum. Devices may report any 32-bit values: the difference is held in range.
LONG FromMinimum(long long value, long long minimum)
{
    // The subtraction is done in 64 bits so that two extreme 32-bit values cannot overflow. For
    // example, minimum -100 and value 50 give 150, while value INT32_MAX with minimum -1 gives
    // 2^31, which is clamped to INT32_MAX.
    return static_cast<LONG>(std::clamp<long long>(value - minimum, INT32_MIN, INT32_MAX));
}

// The range of an axis as 0..maximum (the device's minimum taken off), and that minimum.
LONG RangeOf(const libevdev* d, unsigned code, LONG& minimum)
{
    // An axis without absinfo gives minimum 0 and range 0.
    const input_absinfo* a = libevdev_get_abs_info(d, code);
    minimum = a ? a->minimum : 0;
    return a ? FromMinimum(a->maximum, a->minimum) : 0;
}

bool IsMultiTouch(const libevdev* d)
{
    // Only devices with slots and tracking ids are decoded per slot. Others with a touch button
    // fall back to single-touch handling.
    return Has(d, EV_ABS, ABS_MT_SLOT) && Has(d, EV_ABS, ABS_MT_TRACKING_ID) && Has(d, EV_ABS, ABS_MT_POSITION_X) &&
           Has(d, EV_ABS, ABS_MT_POSITION_Y);
}

LONG ContactId(int tracking)
{
    // Clears the sign bit so the id fits a non-negative LONG. It is only called for tracking ids
    // of 0 or more, so for example 5 stays 5.
    return static_cast<LONG>(static_cast<unsigned>(tracking) & 0x7FFFFFFFu);
}

}  // namespace

EvdevKind ClassifyEvdev(const libevdev* d)
{
    if (!d)
        return EvdevKind::Other;
    const bool absXY = Has(d, EV_ABS, ABS_X) && Has(d, EV_ABS, ABS_Y);
    // Tested before touch, so a direct device that also has a stylus tool counts as a pen.
    if (absXY && (Has(d, EV_KEY, BTN_TOOL_PEN) || Has(d, EV_KEY, BTN_STYLUS)))
        return EvdevKind::Pen;
    // Touch pads and other indirect devices move the pointer; only a screen's touch is read here.
    if (libevdev_has_property(d, INPUT_PROP_DIRECT) && (IsMultiTouch(d) || (absXY && Has(d, EV_KEY, BTN_TOUCH))))
        return EvdevKind::TouchScreen;
    return EvdevKind::Other;
}

// ---- decoder ----

EvdevDecoder::EvdevDecoder(const libevdev* d, int node)
{
    // Other returns before AddDevice, leaving m_device null, so Feed ignores every event and the
    // destructor removes nothing.
    m_kind = ClassifyEvdev(d);
    if (m_kind == EvdevKind::Other)
        return;
    DeviceDesc desc;
    desc.source = "evdev";
    desc.nameId = node;
    desc.vendor = static_cast<uint16_t>(libevdev_get_id_vendor(d));
    desc.product = static_cast<uint16_t>(libevdev_get_id_product(d));
    desc.absolute = true;
    // The state as the node has it now: a contact already down when the node is opened is reported down.
    m_x = libevdev_get_event_value(d, EV_ABS, ABS_X);
    m_y = libevdev_get_event_value(d, EV_ABS, ABS_Y);
    m_touch = libevdev_get_event_value(d, EV_KEY, BTN_TOUCH) != 0;
    if (m_kind == EvdevKind::Pen) {
        desc.kind = DeviceKind::Pen;
        desc.maxX = RangeOf(d, ABS_X, m_minX);
        desc.maxY = RangeOf(d, ABS_Y, m_minY);
        desc.barrel = Has(d, EV_KEY, BTN_STYLUS) || Has(d, EV_KEY, BTN_STYLUS2);
        m_hasTouch = Has(d, EV_KEY, BTN_TOUCH);
        m_pressure = libevdev_get_event_value(d, EV_ABS, ABS_PRESSURE);
        m_stylus = libevdev_get_event_value(d, EV_KEY, BTN_STYLUS) || libevdev_get_event_value(d, EV_KEY, BTN_STYLUS2);
    } else {
        desc.kind = DeviceKind::TouchScreen;
        desc.hasCount = true;
        m_multiTouch = IsMultiTouch(d);
        if (m_multiTouch) {
            desc.maxX = RangeOf(d, ABS_MT_POSITION_X, m_minMtX);
            desc.maxY = RangeOf(d, ABS_MT_POSITION_Y, m_minMtY);
            // The clamp keeps at least one slot and at most kMaxCollections. When the device
            // reports no slots (a value of 0 or less), the values read from libevdev are not
            // trusted, and every slot starts with no contact.
            const int slots = libevdev_get_num_slots(d);
            // A contact beyond the device's collections is not read.
            m_slots.resize(static_cast<size_t>(std::clamp(slots, 1, kMaxCollections)));
            for (size_t i = 0; i < m_slots.size(); ++i) {
                Slot& s = m_slots[i];
                s.tracking = libevdev_get_slot_value(d, static_cast<unsigned>(i), ABS_MT_TRACKING_ID);
                s.x = FromMinimum(libevdev_get_slot_value(d, static_cast<unsigned>(i), ABS_MT_POSITION_X), m_minMtX);
                s.y = FromMinimum(libevdev_get_slot_value(d, static_cast<unsigned>(i), ABS_MT_POSITION_Y), m_minMtY);
                if (slots <= 0)
                    s.tracking = -1;
            }
            // A negative current slot falls back to slot 0.
            m_slot = std::max(0, libevdev_get_current_slot(d));
            desc.contacts = static_cast<int>(m_slots.size());
        } else {
            desc.maxX = RangeOf(d, ABS_X, m_minX);
            desc.maxY = RangeOf(d, ABS_Y, m_minY);
            desc.contacts = 1;
            // A contact already down at open gets the first id.
            if (m_touch)
                m_singleId = m_nextSingle++;
        }
    }
    // The handle is null if AddDevice fails, and then the decoder stays silent.
    m_device = AddDevice(desc);
}

EvdevDecoder::~EvdevDecoder()
{
    if (m_device)
        RemoveDevice(m_device);
}

void EvdevDecoder::Feed(const input_event& e)
{
    // Events only accumulate state here. Nothing is reported until the SYN_REPORT that closes the
    // frame.
    if (!m_device)
        return;
    switch (e.type) {
    case EV_SYN:
        // After a dropped stretch the reader hands in the events that bring the state up to date, ending with a
        // report of their own; the drop marker itself carries nothing.
        if (e.code == SYN_REPORT)
            Frame();
        return;
    case EV_KEY:
        if (e.code == BTN_TOUCH) {
            const bool down = e.value != 0;
            // Only up and down transitions count. A repeated down keeps its id, and a lift keeps
            // the id so Frame can report it once more with the tip up.
            if (m_kind == EvdevKind::TouchScreen && !m_multiTouch && down != m_touch) {
                if (down)
                    m_singleId = m_nextSingle++;
                else
                    m_singleEnded = true;
            }
            m_touch = down;
            m_changed = true;
        } else if (e.code == BTN_STYLUS || e.code == BTN_STYLUS2) {
            m_stylus = e.value != 0;
            m_changed = true;
        } else if (e.code >= BTN_TOOL_PEN && e.code <= BTN_TOOL_LENS) {
            m_changed = true;  // in and out of range: a hover report
        }
        return;
    case EV_ABS:
        break;
    default:
        return;
    }
    // Chosen once per event. ABS_MT_SLOT only changes m_slot, and the new slot applies from the
    // next event. A slot number beyond the slots kept makes the following MT events of that slot
    // ignored.
    Slot* slot = m_slot >= 0 && m_slot < static_cast<int>(m_slots.size()) ? &m_slots[m_slot] : nullptr;
    switch (e.code) {
    case ABS_X:
        m_x = e.value;
        m_changed = true;
        break;
    case ABS_Y:
        m_y = e.value;
        m_changed = true;
        break;
    case ABS_PRESSURE:
        m_pressure = e.value;
        m_changed = true;
        break;
    case ABS_MT_SLOT:
        // Selecting a slot is not itself a change, so it does not set m_changed.
        m_slot = e.value;
        break;
    case ABS_MT_TRACKING_ID:
        if (!slot)
            break;
        // A contact lifted and a new one put down in the same slot within one frame: both are reported.
        if (slot->tracking >= 0 && slot->tracking != e.value) {
            // Also catches a plain lift: the -1 that follows differs from the live id, so the
            // lifted contact and its last position are remembered for one more report.
            slot->ended = slot->tracking;
            slot->endedX = slot->x;
            slot->endedY = slot->y;
        }
        slot->tracking = e.value < 0 ? -1 : e.value;
        slot->changed = m_changed = true;
        break;
    case ABS_MT_POSITION_X:
        if (slot) {
            slot->x = FromMinimum(e.value, m_minMtX);
            slot->changed = m_changed = true;
        }
        break;
    case ABS_MT_POSITION_Y:
        if (slot) {
            slot->y = FromMinimum(e.value, m_minMtY);
            slot->changed = m_changed = true;
        }
        break;
    default:
        break;
    }
}

void EvdevDecoder::Frame()
{
    // A frame with no state change sends no report.
    if (!m_changed)
        return;
    m_changed = false;
    if (m_kind == EvdevKind::Pen) {
        // Devices without BTN_TOUCH report the tip as down whenever the pressure is above zero.
        const bool tip = m_hasTouch ? m_touch : m_pressure > 0;
        FeedPen(m_device, tip, m_stylus, FromMinimum(m_x, m_minX), FromMinimum(m_y, m_minY));
        return;
    }
    std::vector<ContactValues> contacts;
    if (m_multiTouch) {
        // Every contact down, and those lifted since the last frame once more with the tip up.
        for (Slot& s : m_slots) {
            if (s.ended >= 0)
                contacts.push_back(ContactValues{false, false, s.endedX, s.endedY, ContactId(s.ended)});
            if (s.tracking >= 0)
                contacts.push_back(ContactValues{true, false, s.x, s.y, ContactId(s.tracking)});
            s.ended = -1;
            s.changed = false;
        }
        // Lifted and new contacts together can outnumber the slots, and the device has only as
        // many collections as slots. The truncation keeps the first entries in slot order.
        if (contacts.size() > m_slots.size())
            contacts.resize(m_slots.size());
    } else {
        if (m_touch)
            contacts.push_back(ContactValues{true, false, FromMinimum(m_x, m_minX), FromMinimum(m_y, m_minY), m_singleId});
        else if (m_singleEnded)
            contacts.push_back(ContactValues{false, false, FromMinimum(m_x, m_minX), FromMinimum(m_y, m_minY), m_singleId});
        // A lift is reported in one frame only, and only if no contact is down again by then.
        m_singleEnded = false;
    }
    // Frames with nothing down and nothing lifted send no report.
    if (!contacts.empty())
        FeedContacts(m_device, contacts);
}

// ---- the kernel's nodes ----

namespace {

class KernelNode : public EvdevNode {
public:
    KernelNode(int fd, libevdev* dev) : m_fd(fd), m_dev(dev) {}
    // The libevdev context is freed before its descriptor is closed.
    ~KernelNode() override
    {
        libevdev_free(m_dev);
        close(m_fd);
    }
    int Fd() const override { return m_fd; }
    const libevdev* Description() const override { return m_dev; }
    bool Read(std::vector<input_event>& out) override
    {
        // Reads until the node has nothing more. The descriptor is opened non-blocking, so -EAGAIN
        // marks the end of what is readable now.
        for (;;) {
            input_event ev{};
            int rc = libevdev_next_event(m_dev, LIBEVDEV_READ_FLAG_NORMAL, &ev);
            if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
                out.push_back(ev);
                continue;
            }
            if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                // Events were dropped: libevdev hands out the changes since, then reading goes on.
                while ((rc = libevdev_next_event(m_dev, LIBEVDEV_READ_FLAG_SYNC, &ev)) == LIBEVDEV_READ_STATUS_SYNC)
                    out.push_back(ev);
                // Once the catch-up events are drained, normal reading resumes in the same call.
                if (rc == -EAGAIN)
                    continue;
            }
            if (rc == -EAGAIN)
                return true;
            if (rc == -EINTR)
                continue;
            return false;  // ENODEV: unplugged
        }
    }

private:
    int m_fd;
    libevdev* m_dev;
};

}  // namespace

std::unique_ptr<EvdevNode> OpenEvdevNode(const std::string& path)
{
    // Non-blocking, because Read loops until -EAGAIN and the source's single thread must not block
    // on one node.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    libevdev* dev = nullptr;
    // Only character devices that libevdev accepts are kept, and the descriptor is closed on every
    // failure.
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || libevdev_new_from_fd(fd, &dev) < 0) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<KernelNode>(fd, dev);
}

// ---- nodes the X server lists ----

namespace {

std::mutex g_listedLock;
std::set<std::string>& Listed()
{
    // Allocated once and never destroyed, so calls made while static objects are being destroyed
    // still find it.
    static auto* s = new std::set<std::string>;
    return *s;
}

}  // namespace

void SetNodesListedByX(std::vector<std::string> nodes)
{
    std::lock_guard<std::mutex> g(g_listedLock);
    // Replaces the whole set, so a node the X server stops listing is no longer excluded.
    Listed() = std::set<std::string>(nodes.begin(), nodes.end());
}

bool IsNodeListedByX(const std::string& path)
{
    std::lock_guard<std::mutex> g(g_listedLock);
    return Listed().count(path) != 0;
}

// ---- the source ----

namespace {

struct Held {
    // Inode and device number identify the node, so a node replaced under the same path is
    // noticed.
    ino_t inode = 0;
    dev_t rdev = 0;
    std::unique_ptr<EvdevNode> node;
    // Declared after node, so it is destroyed first: the device leaves the table before the node
    // is closed.
    std::unique_ptr<EvdevDecoder> decoder;
};

struct EvSource {
    EvdevOptions options;
    // The folder's inotify descriptor; -1 until created.
    int inotify = -1;
    // A pipe written by Stop and RescanEvdevNodes to break the thread out of poll.
    int wake[2] = {-1, -1};
    std::atomic<bool> stop{false};
    // Set by RescanEvdevNodes and cleared by the thread with exchange.
    std::atomic<bool> rescan{false};
    std::thread thread;
    std::map<std::string, Held> nodes;  // by path; the source's thread only, once it runs
};

std::mutex g_sourceLock;
// The running source; read and replaced only under g_sourceLock.
EvSource* g_evSource = nullptr;

// The number of a node named eventN, or -1.
int NodeNumber(const char* name)
{
    // Requires "event" followed by at least one character, all of them digits. For example,
    // "event12" gives 12, while "event" and "event3a" give -1.
    if (std::strncmp(name, "event", 5) != 0 || !name[5])
        return -1;
    long n = 0;
    for (const char* p = name + 5; *p; ++p) {
        // Stops before the number grows far past int range.
        if (*p < '0' || *p > '9' || n > INT_MAX / 10)
            return -1;
        n = n * 10 + (*p - '0');
    }
    return static_cast<int>(n);
}

// Brings the held nodes up to the folder: gone, replaced or now otherwise listed nodes let go, new readable pens
// and touch screens opened.
void Rescan(EvSource& s)
{
    // Keyed by path, with the stat result and the eventN number of each node found. lstat does not
    // follow links, so a link named eventN is judged by the link itself.
    std::map<std::string, std::pair<struct stat, int>> present;
    if (DIR* dir = opendir(s.options.root.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const int number = NodeNumber(e->d_name);
            if (number < 0)
                continue;
            const std::string path = s.options.root + "/" + e->d_name;
            struct stat st {};
            // Nodes that cannot be stat-ed are treated as gone.
            if (lstat(path.c_str(), &st) == 0)
                present[path] = {st, number};
        }
        closedir(dir);
    }
    auto listed = [&](const std::string& path) {
        return s.options.listedElsewhere ? s.options.listedElsewhere(path) : IsNodeListedByX(path);
    };
    // Erasing a Held entry removes its device from the table and closes its node.
    for (auto it = s.nodes.begin(); it != s.nodes.end();) {
        const auto p = present.find(it->first);
        const bool keep = p != present.end() && p->second.first.st_ino == it->second.inode &&
                          p->second.first.st_rdev == it->second.rdev && !listed(it->first);
        // A held node is let go when it is gone, when another inode or device now has its path, or
        // when another source now lists it.
        it = keep ? std::next(it) : s.nodes.erase(it);
    }
    for (const auto& [path, entry] : present) {
        // Nodes already held, and nodes another source lists, are skipped.
        if (s.nodes.count(path) || listed(path))
            continue;
        std::unique_ptr<EvdevNode> node = s.options.open ? s.options.open(path) : OpenEvdevNode(path);
        // Nothing is remembered for a failed node, so each later rescan tries it again.
        if (!node)
            continue;  // not readable (yet: the node's group is set after it appears) or no event device
        auto decoder = std::make_unique<EvdevDecoder>(node->Description(), entry.second);
        // Keyboards, mice and touch pads are closed here; their decoder declared nothing.
        if (decoder->Kind() == EvdevKind::Other)
            continue;
        Held& h = s.nodes[path];
        h.inode = entry.first.st_ino;
        h.rdev = entry.first.st_rdev;
        h.node = std::move(node);
        h.decoder = std::move(decoder);
    }
}

// Whether the pending inotify events name an event node.
bool DrainNotify(int fd)
{
    bool nodes = false;
    // Aligned so each record can be read in place.
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        // The descriptor is non-blocking, so the loop ends at -EAGAIN once the queue is empty.
        if (n <= 0)
            return nodes;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            if (e->len && NodeNumber(e->name) >= 0)
                nodes = true;
            // After an overflow events were lost, so a rescan is asked for whatever the names say.
            if (e->mask & IN_Q_OVERFLOW)
                nodes = true;
            // Each record is a fixed header followed by len name bytes.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
}

void Run(EvSource* s)
{
    std::vector<pollfd> fds;
    std::vector<std::string> paths;
    std::vector<input_event> events;
    while (!s->stop) {
        // Rebuilt on every pass because the held nodes change. Slot 0 is the wake pipe, slot 1 is
        // inotify, and the rest follow paths in the same order.
        fds.assign({{s->wake[0], POLLIN, 0}, {s->inotify, POLLIN, 0}});
        paths.clear();
        for (const auto& [path, held] : s->nodes) {
            fds.push_back({held.node->Fd(), POLLIN, 0});
            paths.push_back(path);
        }
        // Any poll failure other than EINTR ends the thread, and no nodes are read after that.
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents) {
            char c[64];
            // Drained completely so that poll does not return at once on the next pass.
            while (read(s->wake[0], c, sizeof c) > 0) {
            }
        }
        // Checked after the wake so that Stop is not delayed by a rescan or by reads.
        if (s->stop)
            break;
        const bool changed = fds[1].revents && DrainNotify(s->inotify);
        // The rescan runs before reading, so events from a node let go this pass are never fed to
        // a decoder that has been removed.
        if (s->rescan.exchange(false) || changed)
            Rescan(*s);
        // Only folder changes post a device change; a rescan asked for through RescanEvdevNodes
        // does not.
        if (changed)
            PostDeviceChange();
        for (size_t i = 0; i < paths.size(); ++i) {
            if (!fds[i + 2].revents)
                continue;
            const auto it = s->nodes.find(paths[i]);
            // Looked up by path and checked by descriptor, because the rescan may have erased the
            // entry or replaced it with a new node.
            if (it == s->nodes.end() || it->second.node->Fd() != fds[i + 2].fd)
                continue;  // let go by the rescan above
            events.clear();
            // Events read before a node fails are still fed before the node is dropped.
            const bool alive = it->second.node->Read(events);
            for (const input_event& e : events)
                it->second.decoder->Feed(e);
            if (!alive)
                s->nodes.erase(it);
        }
    }
}

void Free(EvSource* s)
{
    // The nodes go first, so their devices leave the table before the descriptors are closed.
    s->nodes.clear();
    if (s->inotify >= 0)
        close(s->inotify);
    for (int fd : s->wake)
        if (fd >= 0)
            close(fd);
    delete s;
}

}  // namespace

bool StartEvdevSource(const EvdevOptions& options)
{
    std::lock_guard<std::mutex> g(g_sourceLock);
    // A second start keeps the running source and its first options.
    if (g_evSource)
        return true;
    auto* s = new EvSource;
    s->options = options;
    s->inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // IN_ATTRIB is watched as well, so a node whose permissions change after it appears is tried
    // again.
    if (s->inotify < 0 || pipe2(s->wake, O_NONBLOCK | O_CLOEXEC) != 0 ||
        inotify_add_watch(s->inotify, options.root.c_str(),
                          IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR) < 0) {
        Free(s);
        return false;
    }
    // The first scan runs before the thread starts; after that only the thread touches nodes.
    Rescan(*s);
    s->thread = std::thread(Run, s);
    // Published only after the thread runs, so Stop and RescanEvdevNodes never see a half-built
    // source.
    g_evSource = s;
    return true;
}

void StopEvdevSource()
{
    EvSource* s;
    {
        std::lock_guard<std::mutex> g(g_sourceLock);
        s = g_evSource;
        // Cleared under the lock so that no later call can wake a source that is being freed.
        g_evSource = nullptr;
        if (!s)
            return;
        s->stop = true;
        // The write result is ignored: the pipe is non-blocking, and a full pipe already holds a
        // pending wake.
        const char c = 1;
        (void)!write(s->wake[1], &c, 1);
    }
    // The join happens after the lock is released, so Start and RescanEvdevNodes calls made during
    // it are not blocked.
    s->thread.join();
    Free(s);
}

void RescanEvdevNodes()
{
    std::lock_guard<std::mutex> g(g_sourceLock);
    if (!g_evSource)
        return;
    // Set before the write, so the thread sees the flag once the wake reaches it.
    g_evSource->rescan = true;
    const char c = 1;
    (void)!write(g_evSource->wake[1], &c, 1);
}

}  // namespace platform::input
