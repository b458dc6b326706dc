// The XInput2 source: a connection of its own to the display lists the slave devices and selects their raw events
// on the root window, so input arrives also while another program is in front. Touch on the program's own windows
// comes from the window layer's device events.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/input/Evdev.h"
#include "platform/input/Sources.h"
#include "platform/window/Backend.h"
#include "platform/window/DeviceInput.h"

namespace platform::input {

namespace {

// The source's view of one slave device: which valuators hold X, Y and pressure (-1 when it has
// none), and the last raw values seen. HandleRaw keeps these between events because each raw event
// carries only the valuators that changed.
struct XDevice {
    HANDLE handle = nullptr;
    DeviceKind kind = DeviceKind::Mouse;
    // The master device this slave is attached to; PointerPosition queries that master for mouse
    // positions.
    int master = 0;
    int xAxis = -1, yAxis = -1, pressureAxis = -1;
    double maxX = 0, maxY = 0;
    double x = 0, y = 0, pressure = 0;
    bool tip = false, barrel = false;
    ULONG buttons = 0;
    std::map<uint32_t, std::pair<double, double>> touches;
};

// The one running source, owned through g_source. It holds its own display connection, the XInput
// opcode used to match events, and a pipe whose write end wakes Run's poll at stop.
struct Source {
    Display* display = nullptr;
    int opcode = 0;
    int wake[2] = {-1, -1};
    std::thread thread;
    std::atomic<bool> stop{false};
    std::map<int, XDevice> devices;  // by XI device id; read and written on the source's thread only
    // The window layer's hook id for OnWindowDevice, removed at stop.
    int hook = -1;
};

// Guards g_source during start and stop.
std::mutex g_lock;
Source* g_source = nullptr;

// The vendor and product of a device from its "Device Product ID" property; false when it has none.
bool ProductIdOf(Display* d, int id, uint16_t& vendor, uint16_t& product)
{
    // With only_if_exists set to True the atom is not created, so None means no client has made
    // this property name.
    const Atom prop = XInternAtom(d, "Device Product ID", True);
    if (prop == None)
        return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XIGetProperty(d, id, prop, 0, 2, False, XA_INTEGER, &type, &format, &count, &after, &data) != Success ||
        !data)
        return false;
    // Two 32-bit items are expected, vendor then product; only the low 16 bits of each are kept.
    bool ok = format == 32 && count == 2;
    if (ok) {
        const auto* v = reinterpret_cast<const uint32_t*>(data);
        vendor = static_cast<uint16_t>(v[0]);
        product = static_cast<uint16_t>(v[1]);
    }
    XFree(data);
    return ok;
}

// The device file the server reads a device from ("Device Node"), or an empty text.
std::string DeviceNodeOf(Display* d, int id)
{
    const Atom prop = XInternAtom(d, "Device Node", True);
    if (prop == None)
        return {};
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so up to 4096 bytes of path are read.
    if (XIGetProperty(d, id, prop, 0, 1024, False, XA_STRING, &type, &format, &count, &after, &data) != Success ||
        !data)
        return {};
    std::string node = format == 8 ? std::string(reinterpret_cast<const char*>(data), count) : std::string();
    XFree(data);
    // Any trailing NUL bytes are dropped so the path compares equal to plain text.
    while (!node.empty() && node.back() == '\0')
        node.pop_back();
    return node;
}

std::string AtomName(Display* d, Atom a)
{
    if (a == None)
        return {};
    char* n = XGetAtomName(d, a);
    std::string s = n ? n : "";
    if (n)
        XFree(n);
    return s;
}

// Brings the table up to the server's slave devices: gone ones removed, new ones added, the others kept.
void ListDevices(Source& s)
{
    std::map<int, std::pair<XDevice, DeviceDesc>> found;
    std::vector<std::string> nodes;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(s.display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& di = info[i];
        // Nodes are gathered for keyboards as well as pointers, before the pointer filter below,
        // so the /dev/input source skips every node the server reads.
        if (di.use == XISlavePointer || di.use == XISlaveKeyboard || di.use == XIFloatingSlave)
            if (std::string node = DeviceNodeOf(s.display, di.deviceid); !node.empty())
                nodes.push_back(std::move(node));
        if (di.use != XISlavePointer && di.use != XIFloatingSlave)
            continue;
        XDevice dev;
        dev.master = di.attachment;
        bool direct = false;
        // Pressure is matched by label first. Otherwise valuator 0 or an X label is the X axis,
        // and valuator 1 or a Y label is the Y axis. For example, valuators 0 "Abs X", 1 "Abs Y"
        // and 2 "Abs Pressure" give X=0, Y=1 and pressure=2, and the device becomes a pen.
        for (int c = 0; c < di.num_classes; ++c) {
            const XIAnyClassInfo* any = di.classes[c];
            if (any->type == XIValuatorClass) {
                const auto* v = reinterpret_cast<const XIValuatorClassInfo*>(any);
                const std::string label = AtomName(s.display, v->label);
                if (label == "Abs Pressure")
                    dev.pressureAxis = v->number;
                else if (v->number == 0 || label == "Abs X" || label == "Abs MT Position X")
                    dev.xAxis = v->number, dev.maxX = v->max;
                else if (v->number == 1 || label == "Abs Y" || label == "Abs MT Position Y")
                    dev.yAxis = v->number, dev.maxY = v->max;
            } else if (any->type == XITouchClass) {
                direct = reinterpret_cast<const XITouchClassInfo*>(any)->mode == XIDirectTouch;
            }
        }
        DeviceDesc desc;
        desc.source = "xi2";
        desc.nameId = di.deviceid;
        // Direct touch wins over pressure: a touch screen with a pressure axis is still a touch
        // screen.
        desc.kind = direct ? DeviceKind::TouchScreen : dev.pressureAxis >= 0 ? DeviceKind::Pen : DeviceKind::Mouse;
        dev.kind = desc.kind;
        uint16_t vendor = 0, product = 0;
        const bool xtest = std::strstr(di.name, "XTEST") != nullptr;
        // XTEST devices and devices without a product id become devices that name nothing.
        desc.named = !xtest && ProductIdOf(s.display, di.deviceid, vendor, product);
        desc.vendor = vendor;
        desc.product = product;
        // Mice keep the default range. Pens and touch screens take the X and Y valuator maxima,
        // and touch screens also get six contacts and a contact count.
        if (desc.kind != DeviceKind::Mouse) {
            desc.maxX = static_cast<LONG>(dev.maxX);
            desc.maxY = static_cast<LONG>(dev.maxY);
            desc.contacts = desc.kind == DeviceKind::TouchScreen ? 6 : 1;
            desc.hasCount = desc.kind == DeviceKind::TouchScreen;
        }
        found[di.deviceid] = {dev, desc};
    }
    XIFreeDeviceInfo(info);
    // Devices still present keep their entry and handle, with their last position and button
    // state. Only ids the server no longer lists are removed.
    for (auto it = s.devices.begin(); it != s.devices.end();) {
        if (found.count(it->first)) {
            ++it;
            continue;
        }
        RemoveDevice(it->second.handle);
        it = s.devices.erase(it);
    }
    for (auto& [id, entry] : found) {
        if (s.devices.count(id))
            continue;
        // Each new device gets a table handle named "xi2-<deviceid>" through nameId.
        entry.first.handle = AddDevice(entry.second);
        s.devices[id] = entry.first;
    }
    // The /dev/input source leaves the server's nodes alone.
    SetNodesListedByX(std::move(nodes));
    // Rescanned right after the node list is replaced, so the /dev/input source sees the new set
    // of server nodes.
    RescanEvdevNodes();
}

// The master pointer's position as 0..65535 over the screen.
bool PointerPosition(Source& s, int master, LONG& x, LONG& y)
{
    Window root = DefaultRootWindow(s.display), child;
    double rx, ry, wx, wy;
    XIButtonState buttons{};
    XIModifierState mods{};
    XIGroupState group{};
    if (!XIQueryPointer(s.display, master, root, &root, &child, &rx, &ry, &wx, &wy, &buttons, &mods, &group))
        return false;
    // XIQueryPointer allocates the pressed-button mask and it is freed here; the button state
    // itself is not used.
    if (buttons.mask)
        XFree(buttons.mask);
    // On a 1920-pixel-wide screen, rx 960 gives (960*65535+1919)/1920 = 32768, and
    // 32768*1920/65535 scales back to 960. max(1, w) keeps a zero size from dividing by zero.
    const long w = DisplayWidth(s.display, DefaultScreen(s.display));
    const long h = DisplayHeight(s.display, DefaultScreen(s.display));
    // Rounded up, so that scaling back by the screen size gives the pixel itself.
    x = static_cast<LONG>((static_cast<long>(rx) * 65535 + w - 1) / std::max(1L, w));
    y = static_cast<LONG>((static_cast<long>(ry) * 65535 + h - 1) / std::max(1L, h));
    return true;
}

void HandleRaw(Source& s, int type, const XIRawEvent* e)
{
    // Raw events come from the slave and again from its master; the slave's own are the ones kept.
    auto it = s.devices.find(e->deviceid);
    if (it == s.devices.end())
        return;
    XDevice& dev = it->second;
    const double* value = e->raw_values;
    // raw_values holds one value per set mask bit, in bit order, so the pointer advances only on
    // set bits. Values for valuators other than X, Y and pressure are consumed but not kept.
    for (int i = 0; i < e->valuators.mask_len * 8; ++i) {
        if (!XIMaskIsSet(e->valuators.mask, i))
            continue;
        const double v = *value++;
        if (i == dev.xAxis)
            dev.x = v;
        else if (i == dev.yAxis)
            dev.y = v;
        else if (i == dev.pressureAxis)
            dev.pressure = v;
    }
    const HANDLE named = dev.handle;
    switch (dev.kind) {
    case DeviceKind::Mouse: {
        ULONG flags = 0;
        // Motion leaves flags at 0. Only buttons 1 and 3 map to left and right; any other button
        // returns without a report.
        if (type == XI_RawButtonPress || type == XI_RawButtonRelease) {
            const bool down = type == XI_RawButtonPress;
            if (e->detail == 1)
                flags = down ? RI_MOUSE_LEFT_BUTTON_DOWN : RI_MOUSE_LEFT_BUTTON_UP;
            else if (e->detail == 3)
                flags = down ? RI_MOUSE_RIGHT_BUTTON_DOWN : RI_MOUSE_RIGHT_BUTTON_UP;
            else
                return;
        }
        LONG x, y;
        // Raw events carry no screen position: the pointer's, as it is when the event is read.
        if (PointerPosition(s, dev.master, x, y)) {
            DeliverMouse(named, MOUSE_MOVE_ABSOLUTE, flags, x, y);
        }
        break;
    }
    case DeviceKind::Pen: {
        if (type == XI_RawButtonPress || type == XI_RawButtonRelease) {
            const bool down = type == XI_RawButtonPress;
            if (e->detail == 1)
                dev.tip = down;
            else if (e->detail == 2 || e->detail == 3)
                dev.barrel = down;
        }
        // The tip counts as down while button 1 is held or pressure is above zero. The position
        // goes out in the device's raw units, the range given as maxX and maxY when the device was
        // added.
        const bool tip = dev.tip || dev.pressure > 0;
        FeedPen(named, tip, dev.barrel, static_cast<LONG>(dev.x), static_cast<LONG>(dev.y));
        break;
    }
    default: {
        // Touch screens report only touch events; their motion and button events return without a
        // report. The position is the device's last raw X and Y.
        if (type != XI_RawTouchBegin && type != XI_RawTouchUpdate && type != XI_RawTouchEnd)
            return;
        const uint32_t id = static_cast<uint32_t>(e->detail);
        const bool end = type == XI_RawTouchEnd;
        // A touch's end goes out with the tip off so the contact reads as lifted. The touch id is
        // cut to 31 bits.
        FeedContacts(named, {ContactValues{!end, false, static_cast<LONG>(dev.x), static_cast<LONG>(dev.y),
                                           static_cast<LONG>(id & 0x7FFFFFFF)}});
        break;
    }
    }
}

void Run(Source* s)
{
    // Each pass first drains events Xlib has already queued, since poll only sees bytes still on
    // the socket. It then waits on the socket and the wake pipe with no timeout.
    const int fd = ConnectionNumber(s->display);
    while (!s->stop) {
        while (XPending(s->display) > 0) {
            XEvent ev;
            XNextEvent(s->display, &ev);
            // Only XInput generic events whose data can be fetched are handled, and each fetched
            // cookie is freed after use.
            if (ev.type != GenericEvent || ev.xcookie.extension != s->opcode ||
                !XGetEventData(s->display, &ev.xcookie))
                continue;
            if (ev.xcookie.evtype == XI_HierarchyChanged) {
                // A hierarchy change reconciles the table with the server's current devices.
                ListDevices(*s);
            } else {
                HandleRaw(*s, ev.xcookie.evtype, static_cast<const XIRawEvent*>(ev.xcookie.data));
            }
            XFreeEventData(s->display, &ev.xcookie);
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {s->wake[0], POLLIN, 0}};
        // An interrupted poll loops again; any other poll error ends the thread.
        if (poll(p, 2, -1) < 0 && errno != EINTR)
            break;
    }
}

// Touch on a registered window of the program becomes WM_TOUCH: one point per event, in hundredths of a pixel.
void OnWindowDevice(const window::devices::DeviceEvent& e)
{
    using K = window::devices::EventKind;
    if (e.kind != K::TouchBegin && e.kind != K::TouchUpdate && e.kind != K::TouchEnd)
        return;
    // Only windows registered for touch, or their descendants, get WM_TOUCH, and the point goes to
    // the registered window.
    HWND target = TouchWindowOf(e.hwnd);
    if (!target)
        return;
    TOUCHINPUT p{};
    // x = 10.257 pixels becomes 1026.
    p.x = static_cast<LONG>(std::lround(e.x * 100));
    p.y = static_cast<LONG>(std::lround(e.y * 100));
    p.dwID = e.touchId;
    p.dwFlags = e.kind == K::TouchBegin ? TOUCHEVENTF_DOWN : e.kind == K::TouchEnd ? TOUCHEVENTF_UP : TOUCHEVENTF_MOVE;
    p.dwTime = e.time;
    DeliverTouch(target, {p});
}

}  // namespace

bool StartXInputSource()
{
    std::lock_guard<std::mutex> g(g_lock);
    // Starting again while running succeeds without doing anything.
    if (g_source)
        return true;
    // Nothing starts without an active window backend.
    if (!window::detail::ActiveBackend())
        return false;
    // A connection of its own, so its selections and events stay apart from the window layer's
    // queue.
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    // 2.2 is sent as the requested version and the server answers with the version it supports.
    // Anything below 2.2, the first version with touch events, is refused.
    int opcode, event, error, major = 2, minor = 2;
    if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &error) || XIQueryVersion(d, &major, &minor) != Success ||
        major < 2 || (major == 2 && minor < 2)) {
        XCloseDisplay(d);
        return false;
    }
    auto* s = new Source;
    s->display = d;
    s->opcode = opcode;
    if (pipe2(s->wake, O_CLOEXEC) != 0) {
        XCloseDisplay(d);
        delete s;
        return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XISetMask(bits, XI_RawTouchBegin);
    XISetMask(bits, XI_RawTouchUpdate);
    XISetMask(bits, XI_RawTouchEnd);
    XISetMask(bits, XI_HierarchyChanged);
    // Events of every device, masters included, are selected; the mask also brings hierarchy
    // changes to Run.
    XIEventMask mask{XIAllDevices, sizeof bits, bits};
    XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
    // Listed before the thread starts, so the map still has a single user and the table is filled
    // when start returns.
    ListDevices(*s);
    // Flushed so the selection reaches the server before Run waits on the socket.
    XFlush(d);
    // Touch on the program's windows arrives through this hook, apart from the raw events Run
    // reads.
    s->hook = window::devices::AddDeviceHook(&OnWindowDevice);
    s->thread = std::thread(Run, s);
    // g_source is set only after every step that can fail has passed.
    g_source = s;
    // Pens and touch screens the server does not list, when their nodes can be read.
    StartEvdevSource();
    return true;
}

void StopXInputSource()
{
    Source* s;
    {
        std::lock_guard<std::mutex> g(g_lock);
        // g_source is cleared under the lock so a second stop finds no source; the teardown below
        // runs unlocked.
        s = g_source;
        g_source = nullptr;
    }
    if (!s)
        return;
    // The evdev source and the hook are removed first, so nothing more arrives through them during
    // the teardown.
    StopEvdevSource();
    window::devices::RemoveDeviceHook(s->hook);
    s->stop = true;
    // The stop flag is set before the byte is written, so Run sees it when poll wakes.
    const char c = 1;
    (void)!write(s->wake[1], &c, 1);
    // Joined before the device map is read, since only the source's thread used it until now.
    s->thread.join();
    for (auto& [id, dev] : s->devices)
        RemoveDevice(dev.handle);
    // The server's nodes are forgotten so the /dev/input source no longer skips them.
    SetNodesListedByX({});
    // The display is closed only after the thread that reads it has ended.
    XCloseDisplay(s->display);
    close(s->wake[0]);
    close(s->wake[1]);
    delete s;
}

}  // namespace platform::input
