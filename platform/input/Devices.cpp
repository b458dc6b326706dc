// The device table behind the raw-input and touch functions, and the synthetic source.
#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/input/Sources.h"

namespace platform::input {

namespace {

// One entry of the device table; handle is the key every lookup matches on.
struct Device {
    HANDLE handle = nullptr;
    // HID by default; AddDevice sets it to mouse for DeviceKind::Mouse.
    DWORD type = RIM_TYPEHID;
    std::wstring name;
    USHORT usagePage = 0;
    USHORT usage = 0;
    DWORD vendor = 0;
    DWORD product = 0;
    // Used only for HID devices; it is what RIDI_PREPARSEDDATA returns and what FeedReport encodes
    // with.
    DigitizerLayout layout;
};

// All state behind the raw-input and touch functions; every field is read and written under lock.
struct Table {
    std::mutex lock;
    std::vector<Device> devices;
    // At most one registration per usage page and usage pair; RegisterRawInputDevices replaces an
    // earlier one.
    std::vector<RAWINPUTDEVICE> registrations;
    std::set<HWND> touchWindows;
    // Reports stay readable until this many newer ones came in: a message handled late still finds its report.
    std::deque<std::pair<uintptr_t, std::vector<BYTE>>> inputs;
    // Touch points stay here until CloseTouchInputHandle erases them; nothing trims this map.
    std::map<uintptr_t, std::vector<TOUCHINPUT>> touches;
    // Input and touch ids start at 1, so their handles are never null; they are never reset, so a
    // handle from before ResetDevices does not match a newer entry.
    uintptr_t nextInput = 1;
    uintptr_t nextTouch = 1;
    // Device handles are counted from 0x100 and never reused.
    uintptr_t nextDevice = 0x100;
    int nextSynthetic = 1;
};

// With 1024 kept, a report is gone once its id is at least 1024 below the newest: after ids 1 to
// 1025, id 1 is no longer found.
constexpr size_t kKeptInputs = 1024;

Table& T()
{
    // The table is allocated once and never freed, so calls made during static destruction still
    // find it.
    static Table* t = new Table;
    return *t;
}

// Points each entry at the global functions this file defines at its end.
InputFunctions SystemFunctions()
{
    InputFunctions f;
    f.getRawInputDeviceList = &::GetRawInputDeviceList;
    f.getRawInputData = &::GetRawInputData;
    f.getRawInputDeviceInfoW = &::GetRawInputDeviceInfoW;
    f.registerRawInputDevices = &::RegisterRawInputDevices;
    f.registerTouchWindow = &::RegisterTouchWindow;
    f.getTouchInputInfo = &::GetTouchInputInfo;
    f.closeTouchInputHandle = &::CloseTouchInputHandle;
    return f;
}

// While null, LookupFunctions hands out SystemFunctions.
FunctionLookup g_lookup = nullptr;

// Caller must hold the table lock; returns a pointer into devices, which AddDevice or RemoveDevice
// can invalidate.
Device* FindLocked(HANDLE h)
{
    for (Device& d : T().devices)
        if (d.handle == h)
            return &d;
    return nullptr;
}

// Windows that asked for input of this usage.
std::vector<HWND> TargetsLocked(USHORT page, USHORT usage)
{
    // Caller must hold the lock; each window appears once even if it holds several matching
    // registrations.
    std::vector<HWND> out;
    for (const RAWINPUTDEVICE& r : T().registrations)
        if (r.usUsagePage == page && r.usUsage == usage && r.hwndTarget &&
            std::find(out.begin(), out.end(), r.hwndTarget) == out.end())
            out.push_back(r.hwndTarget);
    return out;
}

// Stores a finished report under a new id and posts WM_INPUT to every window registered for its
// usage; returns the id as the handle.
HRAWINPUT KeepAndPost(std::vector<BYTE> bytes, USHORT page, USHORT usage)
{
    uintptr_t id;
    std::vector<HWND> targets;
    {
        std::lock_guard<std::mutex> g(T().lock);
        id = T().nextInput++;
        auto* raw = reinterpret_cast<RAWINPUT*>(bytes.data());
        // The header size is set to the full buffer here, so callers need not fill it.
        raw->header.dwSize = static_cast<DWORD>(bytes.size());
        T().inputs.emplace_back(id, std::move(bytes));
        // Drops the oldest reports beyond kKeptInputs; GetRawInputData relies on ids staying
        // consecutive after this.
        while (T().inputs.size() > kKeptInputs)
            T().inputs.pop_front();
        targets = TargetsLocked(page, usage);
    }
    auto handle = reinterpret_cast<HRAWINPUT>(id);
    // Messages are posted after the lock is released; a report with no registered window is still
    // kept and its handle returned.
    for (HWND w : targets)
        ::PostMessageW(w, WM_INPUT, RIM_INPUT, reinterpret_cast<LPARAM>(handle));
    return handle;
}

}  // namespace

InputFunctions LookupFunctions()
{
    return g_lookup ? g_lookup() : SystemFunctions();
}

void SetFunctionLookup(FunctionLookup lookup)
{
    g_lookup = lookup;
}

bool IsTouchWindow(HWND hwnd)
{
    std::lock_guard<std::mutex> g(T().lock);
    return T().touchWindows.count(hwnd) != 0;
}

// Formats a device name with the ids as four upper-case hex digits and the source and id appended:
// vendor 0x046D, product 0xB01A, source "pen", id 3 give \\?\HID#VID_046D&PID_B01A#pen-3.
std::wstring DevicePathOf(uint16_t vendor, uint16_t product, const std::string& source, int id)
{
    wchar_t buf[96];
    // This one vendor and product pair gets a different format without the underscores and
    // ampersand.
    if (vendor == 0x3A9C && product == 0x5A4B)
        std::swprintf(buf, 96, L"\\\\?\\HID#VID3A9C_PID5A4B#%ls-%d", std::wstring(source.begin(), source.end()).c_str(),
                      id);
    else
        std::swprintf(buf, 96, L"\\\\?\\HID#VID_%04X&PID_%04X#%ls-%d", vendor, product,
                      std::wstring(source.begin(), source.end()).c_str(), id);
    // swprintf writes at most 96 characters, so a longer name comes back cut short.
    return buf;
}

// Returns the caller's layout when useLayout is set; otherwise builds one from the device kind.
DigitizerLayout LayoutOf(const DeviceDesc& desc)
{
    if (desc.useLayout)
        return desc.layout;
    DigitizerLayout l;
    l.usagePage = kPageDigitizer;
    // Touch screens get usage 4, pens 2 and every other kind 1, all on the digitizer page.
    l.usage = desc.kind == DeviceKind::TouchScreen ? 4 : desc.kind == DeviceKind::Pen ? 2 : 1;
    l.hasCount = desc.hasCount ? 1 : 0;
    // A pen always gets one collection; other kinds get contacts clamped to 1 through
    // kMaxCollections, so 0 contacts still gives one.
    const int n = std::clamp(desc.kind == DeviceKind::Pen ? 1 : desc.contacts, 1, kMaxCollections);
    l.collectionCount = static_cast<USHORT>(n);
    for (int i = 0; i < n; ++i) {
        DigitizerCollection& c = l.collections[i];
        // Link numbers start at 1, one per collection.
        c.link = static_cast<USHORT>(i + 1);
        c.barrel = desc.kind == DeviceKind::Pen && desc.barrel ? 1 : 0;
        c.contactId = desc.kind == DeviceKind::TouchScreen ? 1 : 0;
        c.absolute = desc.absolute ? 1 : 0;
        c.maxX = desc.maxX;
        c.maxY = desc.maxY;
    }
    return l;
}

HANDLE AddDevice(const DeviceDesc& desc)
{
    HANDLE h;
    {
        std::lock_guard<std::mutex> g(T().lock);
        Device d;
        // The handle is the counter value itself, so the first device added is 0x100.
        d.handle = h = reinterpret_cast<HANDLE>(T().nextDevice++);
        d.type = desc.kind == DeviceKind::Mouse ? RIM_TYPEMOUSE : RIM_TYPEHID;
        d.vendor = desc.vendor;
        d.product = desc.product;
        // Unnamed devices keep an empty name, and RIDI_DEVICENAME then fails for them; a negative
        // nameId takes the next synthetic number.
        if (desc.named)
            d.name = DevicePathOf(desc.vendor, desc.product, desc.source,
                                  desc.nameId >= 0 ? desc.nameId : T().nextSynthetic++);
        if (d.type == RIM_TYPEHID) {
            d.layout = LayoutOf(desc);
            d.usagePage = d.layout.usagePage;
            d.usage = d.layout.usage;
        } else {
            d.usagePage = kPageGeneric;
            d.usage = 2;
        }
        T().devices.push_back(std::move(d));
    }
    // Called after the lock is released because PostDeviceChange takes the same non-recursive
    // mutex.
    PostDeviceChange();
    return h;
}

// An unknown handle removes nothing, but the change message is still posted.
void RemoveDevice(HANDLE device)
{
    {
        std::lock_guard<std::mutex> g(T().lock);
        auto& v = T().devices;
        v.erase(std::remove_if(v.begin(), v.end(), [&](const Device& d) { return d.handle == device; }), v.end());
    }
    PostDeviceChange();
}

// Posts DBT_DEVNODES_CHANGED once to each window with any raw-input registration, whatever usage
// it asked for.
void PostDeviceChange()
{
    std::vector<HWND> targets;
    {
        std::lock_guard<std::mutex> g(T().lock);
        for (const RAWINPUTDEVICE& r : T().registrations)
            if (r.hwndTarget && std::find(targets.begin(), targets.end(), r.hwndTarget) == targets.end())
                targets.push_back(r.hwndTarget);
    }
    for (HWND w : targets)
        ::PostMessageW(w, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
}

// Wraps a report in a RAWINPUT buffer; returns nullptr for an unknown handle or a mouse.
HRAWINPUT DeliverHidReport(HANDLE device, const std::vector<BYTE>& report)
{
    USHORT page, usage;
    {
        std::lock_guard<std::mutex> g(T().lock);
        const Device* d = FindLocked(device);
        if (!d || d->type != RIM_TYPEHID)
            return nullptr;
        page = d->usagePage;
        usage = d->usage;
    }
    // The buffer is zero-filled and never shorter than RAWINPUT, so an empty or short report still
    // gives a full header and zeroed fields after it.
    std::vector<BYTE> bytes(std::max(offsetof(RAWINPUT, data.hid.bRawData) + report.size(), sizeof(RAWINPUT)), 0);
    auto* raw = reinterpret_cast<RAWINPUT*>(bytes.data());
    raw->header.dwType = RIM_TYPEHID;
    raw->header.hDevice = device;
    raw->data.hid.dwSizeHid = static_cast<DWORD>(report.size());
    // Always one report per input.
    raw->data.hid.dwCount = 1;
    if (!report.empty())
        std::memcpy(raw->data.hid.bRawData, report.data(), report.size());
    return KeepAndPost(std::move(bytes), page, usage);
}

// Does not look the device up, so any handle is accepted; it is posted to windows registered for
// the generic page with usage 2.
HRAWINPUT DeliverMouse(HANDLE device, USHORT flags, ULONG buttons, LONG x, LONG y)
{
    std::vector<BYTE> bytes(sizeof(RAWINPUT), 0);
    auto* raw = reinterpret_cast<RAWINPUT*>(bytes.data());
    raw->header.dwType = RIM_TYPEMOUSE;
    raw->header.hDevice = device;
    raw->data.mouse.usFlags = flags;
    raw->data.mouse.ulButtons = buttons;
    raw->data.mouse.lLastX = x;
    raw->data.mouse.lLastY = y;
    return KeepAndPost(std::move(bytes), kPageGeneric, 2);
}

// Returns nullptr, posting nothing, unless target was registered with RegisterTouchWindow and at
// least one point is given.
HTOUCHINPUT DeliverTouch(HWND target, const std::vector<TOUCHINPUT>& points)
{
    uintptr_t id;
    {
        std::lock_guard<std::mutex> g(T().lock);
        if (!T().touchWindows.count(target) || points.empty())
            return nullptr;
        id = T().nextTouch++;
        T().touches[id] = points;
    }
    auto handle = reinterpret_cast<HTOUCHINPUT>(id);
    ::PostMessageW(target, WM_TOUCH, points.size(), reinterpret_cast<LPARAM>(handle));
    return handle;
}

// Walks from hwnd up through its parents and returns the first registered touch window, hwnd
// itself included; nullptr when none is.
HWND TouchWindowOf(HWND hwnd)
{
    std::lock_guard<std::mutex> g(T().lock);
    for (HWND w = hwnd; w; w = ::GetParent(w))
        if (T().touchWindows.count(w))
            return w;
    return nullptr;
}

// The id counters are not reset, so handles from before the reset do not match anything added
// after it.
void ResetDevices()
{
    std::lock_guard<std::mutex> g(T().lock);
    T().devices.clear();
    T().registrations.clear();
    T().touchWindows.clear();
    T().inputs.clear();
    T().touches.clear();
}

// ---- synthetic source ----

HANDLE AddSyntheticDevice(const DeviceDesc& desc)
{
    return AddDevice(desc);
}

// The layout is copied under the lock and encoded outside it, since DeliverHidReport takes the
// lock again.
HRAWINPUT FeedReport(HANDLE device, const DigitizerReport& report)
{
    DigitizerLayout layout;
    {
        std::lock_guard<std::mutex> g(T().lock);
        const Device* d = FindLocked(device);
        if (!d)
            return nullptr;
        layout = d->layout;
    }
    return DeliverHidReport(device, EncodeReport(layout, report));
}

HRAWINPUT FeedPen(HANDLE device, bool tip, bool barrel, LONG x, LONG y)
{
    DigitizerReport r;
    // A pen report always holds one contact with count 1.
    r.count = 1;
    r.contacts.push_back(ContactValues{tip, barrel, x, y, 0});
    return FeedReport(device, r);
}

HRAWINPUT FeedContacts(HANDLE device, const std::vector<ContactValues>& contacts)
{
    DigitizerReport r;
    // The count is truncated to a byte, so 256 contacts would give a count of 0.
    r.count = static_cast<BYTE>(contacts.size());
    r.contacts = contacts;
    return FeedReport(device, r);
}

HRAWINPUT FeedMouse(HANDLE device, USHORT flags, ULONG buttons, LONG x, LONG y)
{
    return DeliverMouse(device, flags, buttons, x, y);
}

HTOUCHINPUT FeedTouch(HWND target, const std::vector<TOUCHINPUT>& points)
{
    return DeliverTouch(target, points);
}

}  // namespace platform::input

// ---- the functions ----

namespace pi = platform::input;

// Returns -1 for a null count or a size other than the struct's; with a null list it only stores
// the device count and returns 0.
UINT GetRawInputDeviceList(RAWINPUTDEVICELIST* list, UINT* count, UINT size)
{
    if (!count || size != sizeof(RAWINPUTDEVICELIST))
        return static_cast<UINT>(-1);
    std::lock_guard<std::mutex> g(pi::T().lock);
    const auto& devices = pi::T().devices;
    if (!list) {
        *count = static_cast<UINT>(devices.size());
        return 0;
    }
    // Too small a list stores the needed count and returns -1 without writing any entry.
    if (*count < devices.size()) {
        *count = static_cast<UINT>(devices.size());
        return static_cast<UINT>(-1);
    }
    for (size_t i = 0; i < devices.size(); ++i)
        list[i] = RAWINPUTDEVICELIST{devices[i].handle, devices[i].type};
    return static_cast<UINT>(devices.size());
}

// Only RID_INPUT and RID_HEADER are served; a null data pointer stores the size needed and returns
// 0.
UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size, UINT headerSize)
{
    if (!size || headerSize != sizeof(RAWINPUTHEADER) || (command != RID_INPUT && command != RID_HEADER))
        return static_cast<UINT>(-1);
    std::lock_guard<std::mutex> g(pi::T().lock);
    const auto id = reinterpret_cast<uintptr_t>(input);
    const auto& inputs = pi::T().inputs;
    // Handles are numbered in order, so a kept report is found by its distance from the oldest.
    if (!inputs.empty() && id >= inputs.front().first && id - inputs.front().first < inputs.size()) {
        const auto& [key, bytes] = inputs[id - inputs.front().first];
        // Extra check that the slot holds the requested id.
        if (key != id)
            return static_cast<UINT>(-1);
        // RID_HEADER copies only the first headerSize bytes of the stored report.
        const UINT need = command == RID_INPUT ? static_cast<UINT>(bytes.size()) : headerSize;
        if (!data) {
            *size = need;
            return 0;
        }
        // Too small a buffer returns -1 and leaves *size unchanged.
        if (*size < need)
            return static_cast<UINT>(-1);
        std::memcpy(data, bytes.data(), need);
        return need;
    }
    return static_cast<UINT>(-1);
}

// Looks the device up under the lock; unknown handles and unknown commands return -1.
UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data, UINT* size)
{
    if (!size)
        return static_cast<UINT>(-1);
    std::lock_guard<std::mutex> g(pi::T().lock);
    const pi::Device* d = pi::FindLocked(device);
    if (!d)
        return static_cast<UINT>(-1);
    switch (command) {
    case RIDI_DEVICENAME: {
        if (d->name.empty())
            return static_cast<UINT>(-1);
        // Counted in characters with the terminator: a 30-character name needs 31.
        const UINT need = static_cast<UINT>(d->name.size() + 1);  // characters
        if (!data) {
            *size = need;
            return 0;
        }
        if (*size < need) {
            *size = need;
            return static_cast<UINT>(-1);
        }
        std::memcpy(data, d->name.c_str(), need * sizeof(wchar_t));
        return need;
    }
    // Hands out the device's DigitizerLayout bytes as its preparsed data; mouse devices have none.
    case RIDI_PREPARSEDDATA: {
        if (d->type != RIM_TYPEHID)
            return static_cast<UINT>(-1);
        const UINT need = sizeof(pi::DigitizerLayout);
        if (!data) {
            *size = need;
            return 0;
        }
        if (*size < need) {
            *size = need;
            return static_cast<UINT>(-1);
        }
        std::memcpy(data, &d->layout, need);
        return need;
    }
    case RIDI_DEVICEINFO: {
        // A null buffer stores the size and returns 0, while a buffer too small stores the size
        // and returns -1.
        if (!data || *size < sizeof(RID_DEVICE_INFO)) {
            *size = sizeof(RID_DEVICE_INFO);
            return data ? static_cast<UINT>(-1) : 0;
        }
        RID_DEVICE_INFO info{};
        info.cbSize = sizeof info;
        info.dwType = d->type;
        info.hid.dwVendorId = d->vendor;
        info.hid.dwProductId = d->product;
        info.hid.usUsagePage = d->usagePage;
        info.hid.usUsage = d->usage;
        std::memcpy(data, &info, sizeof info);
        return sizeof info;
    }
    default:
        return static_cast<UINT>(-1);
    }
}

// Each entry first drops any registration with the same page and usage, then adds itself unless
// RIDEV_REMOVE is set; when the array names a pair twice, the later entry wins.
BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size)
{
    if (!devices || size != sizeof(RAWINPUTDEVICE))
        return FALSE;
    std::lock_guard<std::mutex> g(pi::T().lock);
    auto& regs = pi::T().registrations;
    for (UINT i = 0; i < count; ++i) {
        const RAWINPUTDEVICE& r = devices[i];
        regs.erase(std::remove_if(regs.begin(), regs.end(),
                                  [&](const RAWINPUTDEVICE& o) {
                                      return o.usUsagePage == r.usUsagePage && o.usUsage == r.usUsage;
                                  }),
                   regs.end());
        if (!(r.dwFlags & RIDEV_REMOVE))
            regs.push_back(r);
    }
    return TRUE;
}

// The flags argument is ignored; registering a window twice keeps one entry.
BOOL RegisterTouchWindow(HWND hwnd, ULONG)
{
    if (!hwnd || !::IsWindow(hwnd))
        return FALSE;
    std::lock_guard<std::mutex> g(pi::T().lock);
    pi::T().touchWindows.insert(hwnd);
    return TRUE;
}

// Copies at most the points stored for the handle even when count is larger; the handle stays
// valid until CloseTouchInputHandle.
BOOL GetTouchInputInfo(HTOUCHINPUT input, UINT count, TOUCHINPUT* points, int size)
{
    if (!points || size != static_cast<int>(sizeof(TOUCHINPUT)) || count == 0)
        return FALSE;
    std::lock_guard<std::mutex> g(pi::T().lock);
    const auto it = pi::T().touches.find(reinterpret_cast<uintptr_t>(input));
    if (it == pi::T().touches.end())
        return FALSE;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(it->second.size()));
    std::memcpy(points, it->second.data(), n * sizeof(TOUCHINPUT));
    return TRUE;
}

// FALSE for an unknown handle or one already closed.
BOOL CloseTouchInputHandle(HTOUCHINPUT input)
{
    std::lock_guard<std::mutex> g(pi::T().lock);
    return pi::T().touches.erase(reinterpret_cast<uintptr_t>(input)) ? TRUE : FALSE;
}
