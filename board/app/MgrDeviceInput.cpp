/*
 * Turns raw input, touch messages and the USB device tree into the whiteboard's device records.
 * CRawInput resolves the raw input functions once in Register and keeps, across calls, a table of
 * six contact slots and a list of known devices keyed by name. ParseHidReport uses both to turn a
 * HID report into points and press or release events. CWmTouch does the same for touch messages
 * with six slots of its own. CSetupAPI lists USB devices. CMgrDeviceInput combines the three:
 * ReadRawInput and ReadTouchInput fill a CDeviceInputData, and CheckPenUnitInterfaces inspects one
 * filtered device's interfaces.
 */
#include "board/app/MgrDeviceInput.h"

#include <cstring>
#include <memory>

#include "platform/input/Digitizer.h"
#include "platform/input/UsbTree.h"
#include "platform/window/OsVersion.h"

namespace pi = platform::input;

namespace {

// The value the raw input functions return on failure, as a UINT.
constexpr UINT kFailed = static_cast<UINT>(-1);

// The device's preparsed data as bytes; empty when it cannot be read.
std::vector<BYTE> ReadPreparsed(const pi::InputFunctions& fn, HANDLE device)
{
    // The first call passes no buffer and only asks for the size; a non-zero result or a size of 0
    // means there is no preparsed data.
    UINT size = 0;
    if (!fn.getRawInputDeviceInfoW || fn.getRawInputDeviceInfoW(device, RIDI_PREPARSEDDATA, nullptr, &size) != 0 ||
        size == 0)
        return {};
    std::vector<BYTE> bytes(size);
    if (fn.getRawInputDeviceInfoW(device, RIDI_PREPARSEDDATA, bytes.data(), &size) == kFailed)
        return {};
    return bytes;
}

// The report id of the first input button capability, -1 when there is none or nothing can be read.
int FirstButtonReportId(pi::PDIGITIZER_PREPARSED layout)
{
    pi::HIDP_CAPS caps{};
    if (!layout || pi::HidP_GetCaps(layout, &caps) != HIDP_STATUS_SUCCESS || caps.NumberInputButtonCaps == 0)
        return -1;
    std::vector<pi::HIDP_BUTTON_CAPS> buttons(caps.NumberInputButtonCaps);
    USHORT n = caps.NumberInputButtonCaps;
    if (pi::HidP_GetButtonCaps(HidP_Input, buttons.data(), &n, layout) != HIDP_STATUS_SUCCESS || n == 0)
        return -1;
    return buttons[0].ReportID;
}

BOOL IsUsageDown(USHORT usage, USHORT link, pi::PDIGITIZER_PREPARSED layout, const BYTE* report, ULONG length)
{
    // max is both the buffer length passed in and the count of usages read back, so the scan below
    // covers only the usages that are down.
    ULONG max = pi::HidP_MaxUsageListLength(HidP_Input, pi::kPageDigitizer, layout);
    if (max == 0)
        return FALSE;
    std::vector<USHORT> usages(max);
    if (pi::HidP_GetUsages(HidP_Input, pi::kPageDigitizer, link, usages.data(), &max, layout, report, length) !=
        HIDP_STATUS_SUCCESS)
        return FALSE;
    for (ULONG i = 0; i < max; ++i)
        if (usages[i] == usage)
            return TRUE;
    return FALSE;
}

CString Upper(const CString& s)
{
    CString u = s;
    u.MakeUpper();
    return u;
}

}  // namespace

// ---- CRawInput ----

CRawInput::CRawInput() = default;
CRawInput::~CRawInput() = default;

// Bit i of flags turns row i of the usage table on (registered to window with RIDEV_INPUTSINK) or
// off. If any of the four functions is missing, the table is cleared and m_bAvailable is left as
// it was, so every later call returns early.
void CRawInput::Register(HWND window, int flags)
{
    m_fn = pi::LookupFunctions();
    if (!m_fn.getRawInputDeviceList || !m_fn.getRawInputData || !m_fn.getRawInputDeviceInfoW ||
        !m_fn.registerRawInputDevices) {
        m_fn = pi::InputFunctions{};
        return;
    }
    m_bAvailable = 1;
    const USHORT usages[4][2] = {{0x01, 0x02}, {0x0D, 0x01}, {0x0D, 0x02}, {0x0D, 0x04}};
    RAWINPUTDEVICE devices[4];
    for (int i = 0; i < 4; ++i) {
        const bool on = (flags >> i) & 1;
        // RIDEV_REMOVE requires a null target window, so the window is passed only for rows that
        // are on.
        devices[i] = RAWINPUTDEVICE{usages[i][0], usages[i][1], static_cast<DWORD>(on ? RIDEV_INPUTSINK : RIDEV_REMOVE),
                                    on ? window : nullptr};
    }
    m_fn.registerRawInputDevices(devices, 4, sizeof(RAWINPUTDEVICE));
}

// Returns a zeroed buffer that the caller frees with delete[]; ReadRawInput holds it in a
// unique_ptr<BYTE[]>. Returns null when input is unavailable or when the size query or the read
// fails.
BYTE* CRawInput::GetRawInput(HRAWINPUT input)
{
    if (!m_bAvailable || !input)
        return nullptr;
    UINT size = 0;
    if (m_fn.getRawInputData(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0 || size == 0)
        return nullptr;
    // At least a whole RAWINPUT, so the header and mouse fields can be read whatever the report's length.
    const UINT room = std::max<UINT>(size, sizeof(RAWINPUT));
    auto* bytes = new BYTE[room]();
    if (m_fn.getRawInputData(input, RID_INPUT, bytes, &size, sizeof(RAWINPUTHEADER)) == kFailed) {
        delete[] bytes;
        return nullptr;
    }
    return bytes;
}

// For RIDI_DEVICENAME the size is counted in characters; the extra zeroed element keeps the name
// terminated even if the returned text is not.
BOOL CRawInput::GetDeviceName(HANDLE device, CString& name)
{
    name.Empty();
    if (!m_bAvailable || !device)
        return FALSE;
    UINT size = 0;
    if (m_fn.getRawInputDeviceInfoW(device, RIDI_DEVICENAME, nullptr, &size) != 0 || size == 0)
        return FALSE;
    std::vector<wchar_t> text(size + 1, 0);
    if (m_fn.getRawInputDeviceInfoW(device, RIDI_DEVICENAME, text.data(), &size) == kFailed)
        return FALSE;
    name = text.data();
    return TRUE;
}

BOOL CRawInput::GetDeviceUsage(HANDLE device, USHORT* page, USHORT* usage)
{
    if (!m_bAvailable || !device)
        return FALSE;
    RID_DEVICE_INFO info{};
    UINT size = sizeof info;
    info.cbSize = sizeof info;
    // Only HID devices carry a usage page and usage; a mouse or keyboard handle gives FALSE.
    if (m_fn.getRawInputDeviceInfoW(device, RIDI_DEVICEINFO, &info, &size) == kFailed || info.dwType != RIM_TYPEHID)
        return FALSE;
    *page = info.hid.usUsagePage;
    *usage = info.hid.usUsage;
    return TRUE;
}

// Returns FALSE only when the preparsed data cannot be read. A device without input button
// capabilities still returns TRUE with a report id of -1.
BOOL CRawInput::ReadReportId(HANDLE device, int* reportId)
{
    const std::vector<BYTE> pre = ReadPreparsed(m_fn, device);
    pi::PDIGITIZER_PREPARSED layout = pi::AsLayout(pre.data(), pre.size());
    if (!layout)
        return FALSE;
    *reportId = FirstButtonReportId(layout);
    return TRUE;
}

// data.name must be set before the call, because step 6 finds the device's stored entries by that
// name. Returns TRUE with no points when the report is not on the digitizer page.
BOOL CRawInput::ParseHidReport(HANDLE device, CRawInputData& data, const BYTE* report, ULONG length,
                               std::vector<CMouseData>& points)
{
    points.clear();
    if (!m_bAvailable || !device || !report || length == 0)
        return FALSE;
    // 1.
    const std::vector<BYTE> pre = ReadPreparsed(m_fn, device);
    pi::PDIGITIZER_PREPARSED layout = pi::AsLayout(pre.data(), pre.size());
    pi::HIDP_CAPS caps{};
    if (!layout || pi::HidP_GetCaps(layout, &caps) != HIDP_STATUS_SUCCESS)
        return FALSE;
    // 2.
    data.reportId = FirstButtonReportId(layout);
    data.usagePage = caps.UsagePage;
    data.usage = caps.Usage;
    // 3.
    if (caps.UsagePage != pi::kPageDigitizer)
        return TRUE;
    // 4.
    ULONG count = 1;
    // A report without a contact count usage is treated as holding one contact.
    const NTSTATUS s =
        pi::HidP_GetUsageValue(HidP_Input, pi::kPageDigitizer, 0, pi::kUsageContactCount, &count, layout, report, length);
    if (s == HIDP_STATUS_USAGE_NOT_FOUND)
        count = 1;
    else if (s != HIDP_STATUS_SUCCESS)
        return FALSE;
    // 5.
    USHORT tipCount = 0;
    // This first call only sizes tipCount and its status is not checked. Only the second call,
    // which fills the buffer, can fail the parse.
    pi::HidP_GetSpecificButtonCaps(HidP_Input, pi::kPageDigitizer, 0, pi::kUsageTipSwitch, nullptr, &tipCount, layout);
    std::vector<pi::HIDP_BUTTON_CAPS> tips(tipCount);
    if (tipCount &&
        pi::HidP_GetSpecificButtonCaps(HidP_Input, pi::kPageDigitizer, 0, pi::kUsageTipSwitch, tips.data(), &tipCount,
                                       layout) != HIDP_STATUS_SUCCESS)
        return FALSE;
    data.contactCount = tipCount;
    std::vector<pi::HIDP_VALUE_CAPS> values(caps.NumberInputValueCaps);
    USHORT valueCount = caps.NumberInputValueCaps;
    if (valueCount && pi::HidP_GetValueCaps(HidP_Input, values.data(), &valueCount, layout) != HIDP_STATUS_SUCCESS)
        valueCount = 0;
    std::vector<int> freed;
    // The loop stops at whichever is smaller, the number of tip switch capabilities or the
    // reported contact count; a report with 3 tips but a count of 2 yields at most 2 points.
    for (size_t i = 0; i < tips.size() && i < count; ++i) {
        const pi::HIDP_BUTTON_CAPS& tip = tips[i];
        const USHORT usage = tip.IsRange ? tip.UsageMax : tip.UsageMin;
        if (usage != pi::kUsageTipSwitch)
            continue;
        const USHORT link = tip.LinkCollection;
        ULONG x = 0, y = 0;
        if (pi::HidP_GetUsageValue(HidP_Input, pi::kPageGeneric, link, pi::kUsageX, &x, layout, report, length) !=
                HIDP_STATUS_SUCCESS ||
            pi::HidP_GetUsageValue(HidP_Input, pi::kPageGeneric, link, pi::kUsageY, &y, layout, report, length) !=
                HIDP_STATUS_SUCCESS)
            continue;
        CMouseData p;
        p.x = static_cast<int>(x);
        p.y = static_cast<int>(y);
        p.absolute = tip.IsAbsolute ? 1 : 0;
        // The range of an absolute point is the LogicalMax of the generic X and Y values in the
        // same link collection. If either is missing, both ranges are -1.
        if (tip.IsAbsolute) {
            p.maxX = p.maxY = -1;
            bool haveX = false, haveY = false;
            for (USHORT v = 0; v < valueCount; ++v)
                if (values[v].LinkCollection == link && values[v].UsagePage == pi::kPageGeneric) {
                    if (values[v].Usage == pi::kUsageX)
                        p.maxX = values[v].LogicalMax, haveX = true;
                    if (values[v].Usage == pi::kUsageY)
                        p.maxY = values[v].LogicalMax, haveY = true;
                }
            if (!haveX || !haveY)
                p.maxX = p.maxY = -1;
        }
        const BOOL down = IsUsageDown(pi::kUsageTipSwitch, link, layout, report, length);
        // For usage 4, contacts are tracked by contact id in m_slots. A known id keeps its slot,
        // an unknown id takes the first free slot only on a press, and an unknown release is
        // dropped. flags become 1 for down and 2 for up.
        if (caps.Usage == 4) {
            ULONG contact = 0;
            if (pi::HidP_GetUsageValue(HidP_Input, pi::kPageDigitizer, link, pi::kUsageContactId, &contact, layout,
                                       report, length) != HIDP_STATUS_SUCCESS)
                continue;
            int slot = -1;
            for (int k = 0; k < 6 && slot < 0; ++k)
                if (m_slots[k] == static_cast<int>(contact))
                    slot = k;
            if (slot < 0 && down)
                for (int k = 0; k < 6 && slot < 0; ++k)
                    if (m_slots[k] == -1) {
                        slot = k;
                        m_slots[k] = static_cast<int>(contact);
                    }
            if (slot < 0)
                continue;
            p.id = slot;
            p.flags = down ? 1 : 2;
            if (!down)
                freed.push_back(slot);
        } else if (caps.Usage == 1 || caps.Usage == 2) {
            // For usages 1 and 2, bit 1 is the tip and bit 4 is the barrel switch. For any other
            // usage, flags and id keep their defaults.
            p.flags = (down ? 1 : 0) | (IsUsageDown(pi::kUsageBarrelSwitch, link, layout, report, length) ? 4 : 0);
        }
        points.push_back(p);
    }
    // Released slots are freed only after the loop, so a press later in the same report cannot
    // take a slot that this report just released. For example, if contact 7 is released from slot
    // 0 and contact 9 is pressed, contact 9 gets slot 1.
    for (int slot : freed)
        m_slots[slot] = -1;
    // 6.
    CRawInputData* stored = nullptr;
    for (CRawInputData& k : m_known)
        if (k.name == data.name) {
            stored = &k;
            break;
        }
    // A device seen for the first time is stored with one free entry (id -1) per tip switch
    // capability.
    if (!stored) {
        CRawInputData copy = data;
        copy.entries.assign(tipCount, CRawInputTipInfo{-1, 0, 0, 0, 0, 0, 0});
        m_known.push_back(std::move(copy));
        stored = &m_known.back();
    }
    // 7. Contact states into events: a barrel press from idle wins over the tip, a second press while a contact
    // is down gives nothing, releases come one by one.
    for (CMouseData& p : points) {
        CRawInputTipInfo* entry = nullptr;
        for (auto& e : stored->entries)
            if (e.id == p.id) {
                entry = &e;
                break;
            }
        // An unmatched point takes the first free entry, which is filled from the point with its
        // state cleared. When no entry is free, the point keeps its contact flags unchanged.
        if (!entry)
            for (auto& e : stored->entries)
                if (e.id == -1) {
                    entry = &e;
                    *entry = p;
                    entry->flags = 0;
                    break;
                }
        if (!entry)
            continue;
        // Worked through: from state 0, flags 5 give state 4 and event 4. Flags 1 next give event
        // 8 and state 0. Flags 1 again give event 1. Releasing the tip and barrel together from
        // state 5 gives event 10.
        const int f = p.flags;
        int& state = entry->flags;
        int event = 0;
        if (state == 0) {
            if (f & 4) {
                state = 4;
                event = 4;
            } else if (f & 1) {
                state = 1;
                event = 1;
            }
        } else {
            if ((state & 1) && !(f & 1)) {
                state &= ~1;
                event = 2;
            }
            if ((state & 4) && !(f & 4)) {
                state &= ~4;
                event += 8;
            }
        }
        p.flags = event;
    }
    return TRUE;
}

// Drops every known device whose name does not begin with the name of a HID device present now.
// When raw input is unavailable or the list cannot be read, all known devices are dropped.
void CRawInput::RefreshHidList()
{
    std::vector<std::pair<HANDLE, CString>> hids;
    if (m_bAvailable) {
        UINT count = 0;
        if (m_fn.getRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) == 0 && count) {
            std::vector<RAWINPUTDEVICELIST> list(count);
            if (m_fn.getRawInputDeviceList(list.data(), &count, sizeof(RAWINPUTDEVICELIST)) != kFailed)
                for (UINT i = 0; i < count && i < list.size(); ++i)
                    if (list[i].dwType == RIM_TYPEHID) {
                        CString name;
                        if (GetDeviceName(list[i].hDevice, name))
                            hids.emplace_back(list[i].hDevice, name);
                    }
        }
    }
    std::erase_if(m_known, [&](const CRawInputData& k) {
        for (const auto& [h, name] : hids)
            if (!name.IsEmpty() && k.name.Find(name) == 0)
                return false;
        return true;
    });
}

// Forgets every tracked contact, so the next press of any contact id takes a fresh slot.
void CRawInput::FreeContactSlots()
{
    for (int& s : m_slots)
        s = -1;
}

// ---- CWmTouch ----

BOOL CWmTouch::IsAvailable()
{
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!::GetVersionExW(&v))
        return FALSE;
    // True for version 6.1 and later.
    return v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion >= 1);
}

// The three touch functions are kept only together. If any one is missing, all three pointers are
// cleared and m_bAvailable is false.
void CWmTouch::Bind()
{
    const pi::InputFunctions fn = pi::LookupFunctions();
    m_pfnRegister = fn.registerTouchWindow;
    m_pfnGetInfo = fn.getTouchInputInfo;
    m_pfnClose = fn.closeTouchInputHandle;
    m_bAvailable = m_pfnRegister && m_pfnGetInfo && m_pfnClose;
    if (!m_bAvailable)
        m_pfnRegister = nullptr, m_pfnGetInfo = nullptr, m_pfnClose = nullptr;
}

BOOL CWmTouch::RegisterWindow(HWND window)
{
    return m_bAvailable && window ? m_pfnRegister(window, 0) : FALSE;
}

// Reports only the source of the first point in the message.
BOOL CWmTouch::GetTouchSource(HTOUCHINPUT input, UINT count, HANDLE* source)
{
    if (!m_bAvailable || !input || count == 0 || !source)
        return FALSE;
    std::vector<TOUCHINPUT> points(count);
    if (!m_pfnGetInfo(input, count, points.data(), sizeof(TOUCHINPUT)))
        return FALSE;
    *source = points[0].hSource;
    return TRUE;
}

// Slot assignment follows the same rules as ParseHidReport, with six slots and releases freed
// after the loop.
BOOL CWmTouch::GetTouchPoints(HTOUCHINPUT input, UINT count, CWmTouchPoints& out)
{
    out = CWmTouchPoints{};
    if (!m_bAvailable || !input || count == 0)
        return FALSE;
    std::vector<TOUCHINPUT> points(count);
    if (!m_pfnGetInfo(input, count, points.data(), sizeof(TOUCHINPUT)))
        return FALSE;
    std::vector<int> freed;
    for (const TOUCHINPUT& t : points) {
        int slot = -1;
        for (int k = 0; k < 6 && slot < 0; ++k)
            if (m_slots[k] == static_cast<int>(t.dwID))
                slot = k;
        if (slot < 0 && (t.dwFlags & TOUCHEVENTF_DOWN))
            for (int k = 0; k < 6 && slot < 0; ++k)
                if (m_slots[k] == -1) {
                    slot = k;
                    m_slots[k] = static_cast<int>(t.dwID);
                }
        // An unknown contact that is not a down, or no free slot, ends this message.
        if (slot < 0)
            break;
        CWmTouchTipInfo tip;
        tip.slot = slot;
        // Touch coordinates come in hundredths of a pixel; 123456 becomes 1234.
        tip.x = t.x / 100;
        tip.y = t.y / 100;
        // Bit 1 marks a press and bit 2 a release. A move sets neither.
        tip.flags = ((t.dwFlags & TOUCHEVENTF_DOWN) ? 1 : 0) | ((t.dwFlags & TOUCHEVENTF_UP) ? 2 : 0);
        if (t.dwFlags & TOUCHEVENTF_UP)
            freed.push_back(slot);
        out.points.push_back(tip);
    }
    for (int slot : freed)
        m_slots[slot] = -1;
    return TRUE;
}

void CWmTouch::FreeContactSlots()
{
    for (int& s : m_slots)
        s = -1;
}

// ---- CSetupAPI ----

namespace {

// Copies the node and its whole subtree recursively.
CEnumDeviceData ToEnumData(const pi::UsbNode& node)
{
    CEnumDeviceData d;
    d.hardwareId = node.hardwareId.c_str();
    d.classGuid = node.classGuid.c_str();
    d.description = node.description.c_str();
    d.pdoName = node.pdoName.c_str();
    for (const pi::UsbNode& c : node.children)
        d.children.push_back(ToEnumData(c));
    return d;
}

}  // namespace

// Returns 255 when out is null, 254 when the USB list cannot be read, and 0 otherwise. The filter
// is a case-insensitive substring of a top-level node's hardware id, and an empty filter keeps
// every node. The children of a kept node are copied unfiltered.
int CSetupAPI::EnumerateDevices(const CString& filter, std::vector<CEnumDeviceData>* out)
{
    if (!out)
        return 255;
    out->clear();
    std::vector<pi::UsbNode> nodes;
    if (!pi::ListUsbDevices(nodes))
        return 254;
    const CString wanted = Upper(filter);
    for (const pi::UsbNode& n : nodes) {
        if (!wanted.IsEmpty() && Upper(CString(n.hardwareId.c_str())).Find(wanted) < 0)
            continue;
        out->push_back(ToEnumData(n));
    }
    return 0;
}

// ---- CMgrDeviceInput ----

BOOL CMgrDeviceInput::GetDeviceList(std::vector<CDeviceInputData>& out)
{
    out.clear();
    CRawInput& raw = m_rawInput;
    if (!raw.m_bAvailable)
        return FALSE;
    // With no devices the list is empty and the result is TRUE.
    UINT count = 0;
    if (raw.m_fn.getRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) != 0)
        return FALSE;
    std::vector<RAWINPUTDEVICELIST> list(count);
    if (count && raw.m_fn.getRawInputDeviceList(list.data(), &count, sizeof(RAWINPUTDEVICELIST)) == kFailed)
        return FALSE;
    for (UINT i = 0; i < count && i < list.size(); ++i) {
        CDeviceInputData d;
        d.device = list[i].hDevice;
        d.type = static_cast<int>(list[i].dwType);
        // Name failures are ignored: the record keeps an empty name and path. reportId is set only
        // when ReadReportId succeeds, and may then be -1.
        raw.GetDeviceName(d.device, d.name);
        d.path = d.name;
        int id = -1;
        if (raw.ReadReportId(d.device, &id))
            d.reportId = id;
        out.push_back(std::move(d));
    }
    return TRUE;
}

BOOL CMgrDeviceInput::ReadRawInput(HRAWINPUT input, CDeviceInputData& out)
{
    CRawInput& raw = m_rawInput;
    if (!raw.m_bAvailable || !input)
        return FALSE;
    // 1.
    std::unique_ptr<BYTE[]> bytes(raw.GetRawInput(input));
    if (!bytes)
        return FALSE;
    const auto* ri = reinterpret_cast<const RAWINPUT*>(bytes.get());
    // 2.
    CRawInputData data;
    // The name is read before parsing, because ParseHidReport matches stored device entries by
    // data.name.
    data.device = ri->header.hDevice;
    data.type = static_cast<int>(ri->header.dwType);
    raw.GetDeviceName(data.device, data.name);
    std::vector<CMouseData> points;
    int contacts = 0;
    if (ri->header.dwType == RIM_TYPEHID) {
        // 3. The report's bytes never reach past what the message holds.
        const size_t offset = offsetof(RAWINPUT, data.hid.bRawData);
        const size_t have = ri->header.dwSize > offset ? ri->header.dwSize - offset : 0;
        const unsigned long long claimed =
            static_cast<unsigned long long>(ri->data.hid.dwSizeHid) * ri->data.hid.dwCount;
        if (claimed > have)
            return FALSE;
        if (!raw.ParseHidReport(data.device, data, ri->data.hid.bRawData, static_cast<ULONG>(claimed), points))
            return FALSE;
        contacts = data.contactCount;
    } else if (ri->header.dwType == RIM_TYPEMOUSE) {
        // 4.
        CMouseData p;
        p.x = ri->data.mouse.lLastX;
        p.y = ri->data.mouse.lLastY;
        // Mouse coordinates are given the range 0xFFFF, and flags carry ulButtons unchanged.
        p.maxX = p.maxY = 0xFFFF;
        p.absolute = (ri->data.mouse.usFlags & MOUSE_MOVE_ABSOLUTE) ? 1 : 0;
        p.flags = static_cast<int>(ri->data.mouse.ulButtons);
        points.push_back(p);
        contacts = 1;
        int id = -1;
        if (raw.ReadReportId(data.device, &id))
            data.reportId = id;
    } else {
        return FALSE;
    }
    // 6.
    out.device = data.device;
    out.type = data.type;
    out.name = data.name;
    out.path = data.name;
    out.reportId = data.reportId;
    out.contacts = contacts;
    out.points = std::move(points);
    return TRUE;
}

// Touch records have no device handle and type -1. The name comes from the first point's source
// and stays empty when that source cannot be named.
BOOL CMgrDeviceInput::ReadTouchInput(UINT count, HTOUCHINPUT input, CDeviceInputData& out)
{
    CWmTouchPoints points;
    if (!m_wmTouch.GetTouchPoints(input, count, points))
        return FALSE;
    CString name;
    HANDLE source = nullptr;
    if (m_wmTouch.GetTouchSource(input, count, &source) && source)
        m_rawInput.GetDeviceName(source, name);
    out.device = nullptr;
    out.type = -1;
    out.name = name;
    out.path = name;
    out.contacts = points.maxContacts;
    out.points.clear();
    for (const CWmTouchTipInfo& t : points.points)
        out.points.push_back(CMouseData{t.slot, t.x, t.y, 0xFFFF, 0xFFFF, 1, t.flags});
    return TRUE;
}

// Does nothing until Bind has found the close function.
void CMgrDeviceInput::CloseTouchInput(HTOUCHINPUT input)
{
    if (input && m_wmTouch.m_pfnClose)
        m_wmTouch.m_pfnClose(input);
}

// For each top-level node matching the filter, each HID-class child adds bit 1 if any of its own
// children is of the keyboard class and bit 2 otherwise. A device with one child of each kind
// gives 3. Returns 0 when enumeration fails or nothing matches.
int CMgrDeviceInput::CheckPenUnitInterfaces()
{
    const CString filter = L"VID_3A9C&PID_5A21";
    std::vector<CEnumDeviceData> list;
    if (m_setupApi.EnumerateDevices(filter, &list) != 0 || list.empty())
        return 0;
    const CString hid = Upper(CString(pi::kHidClassGuid));
    const CString keyboard = Upper(CString(pi::kKeyboardClassGuid));
    int result = 0;
    for (const CEnumDeviceData& node : list) {
        if (Upper(node.hardwareId).Find(filter) < 0)
            continue;
        for (const CEnumDeviceData& child : node.children) {
            if (Upper(child.classGuid) != hid)
                continue;
            bool hasKeyboard = false;
            for (const CEnumDeviceData& grand : child.children)
                hasKeyboard = hasKeyboard || Upper(grand.classGuid) == keyboard;
            result |= hasKeyboard ? 1 : 2;
        }
    }
    return result;
}
