/*
 * Runs a link to a HID device on its own thread. Start spawns PjAccessProcess, which looks through
 * present HID interfaces and keeps the first whose vendor id, product id and a feature report id
 * match kProjectors. It then sends a five-byte feature report every two seconds until stopped,
 * woken, or a send fails. OnDeviceChange, given device broadcasts, restarts the thread when an
 * interface arrives and the old thread has ended or is ending. It wakes the thread when the
 * removed interface's path equals the open device's path. The path is shared between the two
 * threads under m_pathMx, and m_stop, m_done and m_finished carry state across them.
 */
#include "board/slideshow/SLWPjCollaboration.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <cwctype>
#include <system_error>
#include <vector>

#include "platform/hid/SetupAPI.h"
#include "platform/window/Clock.h"

using platform::hid::CloseHandle;
using platform::hid::CreateFileW;

namespace {

struct ProjectorModel {
    int vendorId;
    int productId;
    int reportId;
};

// The zero row ends the table for Matches.
const ProjectorModel kProjectors[] = {
    {0x3A9C, 0x5A21, 0x50},
    {0x3A9C, 0x5A42, 0x50},
    {0x3A9C, 0x5A43, 0x50},
    {0, 0, 0},
};

constexpr uint64_t kReportPeriodMs = 2000;
// Report id and ":K2\r": a shorter feature report cannot hold the command.
constexpr USHORT kCommandLength = 5;

}  // namespace

void CSLWPjCollaboration::DeviceRecord::Reset()
{
    // Safe to repeat: the handle is marked invalid after closing, so a second call closes nothing.
    path.clear();
    vendorId = productId = reportId = 0;
    attributes = HIDD_ATTRIBUTES{};
    caps = HIDP_CAPS{};
    if (device != INVALID_HANDLE_VALUE)
        CloseHandle(device);
    device = INVALID_HANDLE_VALUE;
}

void CSLWPjCollaboration::WakeEvent::Set()
{
    // Waiters are notified so any WaitFor rechecks the flag at once.
    m_set = true;
    platform::clock::NotifyWaiters();
}

void CSLWPjCollaboration::WakeEvent::Reset() { m_set = false; }

bool CSLWPjCollaboration::WakeEvent::WaitFor(uint64_t ms, std::atomic<int>& waitsBegun)
{
    // Returns true if the event is set before the deadline, false on timeout. Each begun wait is
    // counted and announced to clock waiters.
    const uint64_t deadline = platform::clock::NowMs() + ms;
    ++waitsBegun;
    platform::clock::NotifyWaiters();
    bool set = false;
    platform::clock::WaitUntil([&](uint64_t now, uint64_t& recheckAt) {
        set = m_set.load();
        recheckAt = deadline;
        return set || now >= deadline;
    });
    return set;
}

CSLWPjCollaboration::CSLWPjCollaboration() = default;

CSLWPjCollaboration::~CSLWPjCollaboration()
{
    // The thread is joined first, so it cannot touch the record while it is reset here.
    Stop();
    if (m_notifyHandle)
        UnregisterDeviceNotification(m_notifyHandle);
    m_notifyHandle = nullptr;
    m_device.Reset();
}

BOOL CSLWPjCollaboration::Start()
{
    // A finished thread is joined before reuse. A running one makes Start refuse.
    if (m_thread.joinable()) {
        if (!m_finished)
            return FALSE;  // one link thread at a time
        m_thread.join();
    }
    // Flags are cleared before the thread exists, so it cannot see a previous run's stop request.
    m_done = 0;
    m_stop = false;
    m_finished = false;
    m_exitCode = STILL_ACTIVE;
    try {
        m_thread = std::thread([this] {
            const int code = PjAccessProcess(this);
            // The exit code and finished flag are set before waiters are notified.
            m_exitCode = code;
            m_finished = true;
            platform::clock::NotifyWaiters();
        });
    } catch (const std::system_error&) {
        // Marked finished so later arrivals treat the link as ended.
        m_finished = true;
        return FALSE;
    }
    return TRUE;
}

BOOL CSLWPjCollaboration::Stop()
{
    if (m_thread.joinable()) {
        m_stop = true;
        platform::clock::NotifyWaiters();  // for observers only: the thread sees it after its current wait
        // m_stop is read only between waits, so this join can take up to one report period plus a
        // send.
        m_thread.join();
    }
    return TRUE;
}

LRESULT CSLWPjCollaboration::OnDeviceChange(WPARAM event, LPARAM data)
{
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return 0;
    if (event == DBT_DEVICEARRIVAL) {
        // An arrival starts the thread if none exists and restarts it if it has ended or is
        // ending. It is ignored while the thread runs.
        if (!m_thread.joinable()) {
            Start();
        } else if (m_finished || m_done) {
            // Ended, or just ending: its last steps are short.
            m_thread.join();
            Start();
        }
        return 0;
    }
    if (event == DBT_DEVICEREMOVECOMPLETE) {
        const auto* b = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data);
        const size_t head = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
        // A record too short for any name character is ignored.
        if (b->dbcc_size <= head)
            return 0;
        // The name is read only within the record's size, terminated or not.
        const size_t room = (b->dbcc_size - head) / sizeof(WCHAR);
        // For example, a record 10 bytes past the name's offset yields at most 5 characters.
        const std::wstring name(b->dbcc_name, std::find(b->dbcc_name, b->dbcc_name + room, L'\0'));
        bool ours = false;
        {
            std::lock_guard<std::mutex> lock(m_pathMx);
            // Compared exactly, including letter case, under the lock because the link thread
            // writes the path.
            ours = !m_device.path.empty() && name == m_device.path;
        }
        if (ours)
            m_wake.Set();
    }
    return 0;
}

int CSLWPjCollaboration::PjAccessProcess(CSLWPjCollaboration* link)
{
    // -1 means no device found, 0 means stopped or woken, and -2 means a send failed.
    int code = -1;
    {
        std::lock_guard<std::mutex> lock(link->m_pathMx);
        link->m_device.Reset();
    }
    if (link->FindDevice()) {
        // Cleared before the loop so an earlier wake does not end it at once.
        link->m_wake.Reset();
        code = 0;
        while (!link->m_stop) {
            // The wait comes first, so the first report goes out one period after the device is
            // found.
            if (link->m_wake.WaitFor(kReportPeriodMs, link->m_waitsBegun))
                break;
            if (!SendCommand(link->m_device)) {
                code = -2;
                break;
            }
        }
    }
    // Set before the final reset so OnDeviceChange can already restart the link.
    link->m_done = 1;
    {
        std::lock_guard<std::mutex> lock(link->m_pathMx);
        link->m_device.Reset();
    }
    return code;
}

void CSLWPjCollaboration::SetPath(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(m_pathMx);
    m_device.path = path;
}

BOOL CSLWPjCollaboration::FindDevice()
{
    GUID hidGuid;
    HidD_GetHidGuid(&hidGuid);
    HDEVINFO set = SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return FALSE;
    // Reset each round so a rejected candidate's handle is closed before the next is tried.
    for (DWORD i = 0;; ++i) {
        {
            std::lock_guard<std::mutex> lock(m_pathMx);
            m_device.Reset();
        }
        SP_DEVINFO_DATA info{};
        info.cbSize = sizeof info;
        // The loop ends at the first index with no device info, and the same index is used for the
        // interface.
        if (!SetupDiEnumDeviceInfo(set, i, &info))
            break;
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &hidGuid, i, &data))
            continue;
        DWORD needed = 0;
        // The first call only reports the size needed; anything smaller than the fixed header is
        // skipped.
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr);
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            continue;
        std::vector<uint8_t> buffer(needed, 0);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr))
            continue;
        const size_t room = (needed - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(WCHAR);
        SetPath(std::wstring(detail->DevicePath, std::find(detail->DevicePath, detail->DevicePath + room, L'\0')));

        // Ids are read from the path text, for example "vid_3a9c&" gives 0x3A9C. An id not found
        // stays 0 from the reset.
        ReadIdFromPath(m_device.path, L"vid_", L"&", m_device.vendorId);
        ReadIdFromPath(m_device.path, L"pid_", L"&", m_device.productId);
        m_device.device = CreateFileW(m_device.path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (m_device.device == INVALID_HANDLE_VALUE)
            continue;
        // On a match the handle stays open and the path stays set for the send loop.
        if (CheckDevice()) {
            SetupDiDestroyDeviceInfoList(set);
            return TRUE;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_pathMx);
        m_device.Reset();
    }
    SetupDiDestroyDeviceInfoList(set);
    return FALSE;
}

bool CSLWPjCollaboration::Matches() const
{
    // Stops at the zero-vendor row.
    for (const ProjectorModel* m = kProjectors; m->vendorId != 0; ++m)
        if (m->vendorId == m_device.vendorId && m->productId == m_device.productId && m->reportId == m_device.reportId)
            return true;
    return false;
}

BOOL CSLWPjCollaboration::CheckDevice()
{
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetAttributes(m_device.device, &m_device.attributes) ||
        !HidD_GetPreparsedData(m_device.device, &preparsed))
        return FALSE;
    BOOL match = FALSE;
    // The command needs the report id and four bytes; a shorter feature report would be written past its end.
    if (HidP_GetCaps(preparsed, &m_device.caps) == HIDP_STATUS_SUCCESS &&
        m_device.caps.FeatureReportByteLength >= kCommandLength) {
        struct Kind {
            USHORT count;
            NTSTATUS (*get)(HIDP_REPORT_TYPE, HIDP_CAPS_ITEM*, USHORT*, PHIDP_PREPARSED_DATA);
        };
        // Feature button capabilities are tried first, then value capabilities. Each item's report
        // id is stored and tested until one matches, so on success reportId holds the matching id.
        const Kind kinds[] = {{m_device.caps.NumberFeatureButtonCaps, HidP_GetButtonCaps},
                              {m_device.caps.NumberFeatureValueCaps, HidP_GetValueCaps}};
        for (const Kind& k : kinds) {
            if (match || k.count == 0)
                continue;
            std::vector<HIDP_CAPS_ITEM> caps(k.count);
            USHORT n = k.count;
            // If a list cannot be read, the remaining kinds are skipped too.
            if (k.get(HidP_Feature, caps.data(), &n, preparsed) != HIDP_STATUS_SUCCESS)
                break;
            for (USHORT c = 0; c < n && !match; ++c) {
                m_device.reportId = caps[c].ReportID;
                match = Matches() ? TRUE : FALSE;
            }
        }
    }
    // Freed on every path once it was obtained.
    HidD_FreePreparsedData(preparsed);
    return match;
}

int CSLWPjCollaboration::SendCommand(DeviceRecord& record)
{
    const USHORT n = record.caps.FeatureReportByteLength;
    if (n < kCommandLength)
        return 0;
    // The report is the device's full feature length, zero after the five command bytes.
    std::vector<uint8_t> report(n, 0);
    report[0] = static_cast<uint8_t>(record.reportId);
    report[1] = ':';
    report[2] = 'K';
    report[3] = '2';
    report[4] = '\r';
    return HidD_SetFeature(record.device, report.data(), n) ? 1 : 0;
}

void CSLWPjCollaboration::ReadIdFromPath(const std::wstring& path, const wchar_t* key, const wchar_t* terminator, int& id)
{
    // Path, key and terminator are lowercased, so matching ignores case.
    auto lower = [](std::wstring s) {
        std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
        return s;
    };
    const std::wstring p = lower(path);
    const std::wstring k = lower(key);
    const size_t at = p.find(k);
    if (at == std::wstring::npos)
        return;
    const size_t from = at + k.size();
    const size_t end = p.find(lower(terminator), from);
    if (end == std::wstring::npos)
        return;
    const std::wstring digits = p.substr(from, end - from);
    // Parsed as hex up to the first non-hex character; an empty id gives 0.
    id = static_cast<int>(std::wcstol(digits.c_str(), nullptr, 16));
}
