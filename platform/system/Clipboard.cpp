/*
 * Keeps the process's clipboard in one ClipboardState that is never freed and is guarded by its
 * mutex. A caller opens the clipboard, may empty it and set formats, then closes it. Emptying,
 * setting and getting data need the clipboard open on the calling thread. Handles leaving the
 * clipboard are collected under the lock and released after it is dropped, and bridge calls also
 * happen outside the lock, since both run code that may call back in.
 */
#include "platform/system/Clipboard.h"

#include "platform/system/CaseFold.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Registered ids run from 0xC000 to 0xFFFF, so at most 16384 names fit.
constexpr UINT kFirstRegisteredFormat = 0xC000;
constexpr UINT kLastRegisteredFormat = 0xFFFF;

// openThread identifies who holds the clipboard. openedBy becomes owner on EmptyClipboard.
// emptiedWhileOpen tells CloseClipboard to notify the bridge.
struct ClipboardState {
    std::mutex mutex;
    std::vector<std::wstring> registeredNames; // index + 0xC000 is the format id
    std::map<UINT, HANDLE> data;
    std::map<UINT, void (*)(HANDLE)> releasers;
    bool open = false;
    std::thread::id openThread;
    HWND openedBy = nullptr;
    HWND owner = nullptr;
    bool emptiedWhileOpen = false;
    platform::ClipboardBridge* bridge = nullptr;
};

ClipboardState& State()
{
    // Never destroyed: what the clipboard holds at exit stays reachable, as on the system.
    static ClipboardState* state = new ClipboardState;
    return *state;
}

bool HeldOpenByCaller(const ClipboardState& s)
{
    // Holding goes by thread, not by window: any caller on the opening thread counts as the
    // holder.
    return s.open && s.openThread == std::this_thread::get_id();
}

// Called without the lock held: a releaser may be any code.
void Release(void (*releaser)(HANDLE), HANDLE data)
{
    // A global block is freed with GlobalFree even when a releaser is installed for its format;
    // any other handle with no releaser is left as it is.
    if (platform::IsGlobalBlock(data))
        GlobalFree(data);
    else if (releaser)
        releaser(data);
}

struct PendingRelease {
    void (*releaser)(HANDLE);
    HANDLE data;
};

} // namespace

UINT RegisterClipboardFormatW(LPCWSTR formatName)
{
    if (!formatName || !*formatName)
        return 0;
    ClipboardState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Linear search without regard to case; the spelling kept is the one registered first.
    for (size_t i = 0; i < s.registeredNames.size(); ++i) {
        if (platform::EqualsNoCase(s.registeredNames[i], formatName))
            return kFirstRegisteredFormat + static_cast<UINT>(i);
    }
    // With 16384 names stored, the next id would be 0x10000, past the range, so registration fails
    // with 0.
    if (kFirstRegisteredFormat + s.registeredNames.size() > kLastRegisteredFormat)
        return 0;
    s.registeredNames.emplace_back(formatName);
    return kFirstRegisteredFormat + static_cast<UINT>(s.registeredNames.size() - 1);
}

BOOL OpenClipboard(HWND newOwner)
{
    ClipboardState& s = State();
    platform::ClipboardBridge* bridge;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Reopening on the holding thread succeeds without changing openedBy.
        if (s.open)
            return HeldOpenByCaller(s) ? TRUE : FALSE;
        bridge = s.bridge;
    }
    // What another program copied meanwhile is brought in before the caller looks.
    if (bridge)
        bridge->Refresh();
    // The lock was dropped for Refresh, which may import data, so another thread may have opened
    // the clipboard meanwhile; hence the second check.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.open)
        return HeldOpenByCaller(s) ? TRUE : FALSE;
    s.emptiedWhileOpen = false;
    s.open = true;
    s.openThread = std::this_thread::get_id();
    s.openedBy = newOwner;
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& s = State();
    platform::ClipboardBridge* claim = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!HeldOpenByCaller(s))
            return FALSE;
        s.open = false;
        s.openThread = std::thread::id();
        s.openedBy = nullptr;
        // Only an opening that emptied the clipboard offers it to other programs.
        if (s.emptiedWhileOpen)
            claim = s.bridge;
        s.emptiedWhileOpen = false;
    }
    if (claim)
        claim->Claimed();
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& s = State();
    std::vector<PendingRelease> released;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!HeldOpenByCaller(s))
            return FALSE;
        for (const auto& [format, data] : s.data) {
            const auto r = s.releasers.find(format);
            // Each handle is paired with its format's releaser here, under the lock, so a releaser
            // changed later does not affect it.
            released.push_back({r == s.releasers.end() ? nullptr : r->second, data});
        }
        s.data.clear();
        s.owner = s.openedBy;
        s.emptiedWhileOpen = true;
    }
    for (const PendingRelease& p : released)
        Release(p.releaser, p.data);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    if (!data || format == 0)
        return nullptr;
    ClipboardState& s = State();
    PendingRelease old{nullptr, nullptr};
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!HeldOpenByCaller(s))
            return nullptr;
        const auto it = s.data.find(format);
        if (it != s.data.end()) {
            // Setting the handle already held changes nothing, so that handle is not released.
            if (it->second == data)
                return data;
            const auto r = s.releasers.find(format);
            old = {r == s.releasers.end() ? nullptr : r->second, it->second};
        }
        s.data[format] = data;
    }
    if (old.data)
        Release(old.releaser, old.data);
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!HeldOpenByCaller(s))
        return nullptr;
    const auto it = s.data.find(format);
    return it == s.data.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.data.count(format) ? TRUE : FALSE;
}

HWND GetClipboardOwner()
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.owner;
}

namespace platform {
void SetClipboardDataReleaser(UINT format, void (*release)(HANDLE data))
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (release)
        s.releasers[format] = release;
    else
        s.releasers.erase(format);
}

void SetClipboardBridge(ClipboardBridge* bridge)
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.bridge = bridge;
}

std::vector<UINT> ClipboardFormats()
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<UINT> out;
    for (const auto& [format, data] : s.data)
        out.push_back(format);
    return out;
}

bool CopyClipboardBytes(UINT format, std::vector<unsigned char>& out)
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.data.find(format);
    if (it == s.data.end() || !IsGlobalBlock(it->second))
        return false;
    const auto* p = static_cast<const unsigned char*>(GlobalLock(it->second));
    out.assign(p, p + GlobalSize(it->second));
    GlobalUnlock(it->second);
    return true;
}

HANDLE PeekClipboardHandle(UINT format)
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.data.find(format);
    return it == s.data.end() ? nullptr : it->second;
}

std::wstring ClipboardFormatName(UINT format)
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Ids below 0xC000 and ids never handed out give an empty name; 0xC002 gives the third
    // registered name.
    if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= s.registeredNames.size())
        return {};
    return s.registeredNames[format - kFirstRegisteredFormat];
}

// Needs no open clipboard and clears the owner. The old handles are released after the lock is
// dropped, and the new handles belong to the clipboard from then on.
void ImportClipboardData(const std::vector<std::pair<UINT, HANDLE>>& data)
{
    ClipboardState& s = State();
    std::vector<PendingRelease> released;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const auto& [format, old] : s.data) {
            const auto r = s.releasers.find(format);
            released.push_back({r == s.releasers.end() ? nullptr : r->second, old});
        }
        s.data.clear();
        for (const auto& [format, h] : data)
            s.data[format] = h;
        s.owner = nullptr;
    }
    for (const PendingRelease& p : released)
        Release(p.releaser, p.data);
}

} // namespace platform
