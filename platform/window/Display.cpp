/*
 * Keeps a list of display adapters in memory and answers the Win32 display, monitor and
 * system-metric queries from it. SetDisplays replaces the list and keeps at most one primary
 * display. It then informs the drawing layer and can post WM_DISPLAYCHANGE to every top-level
 * window; ResetDisplays reloads the list from the active backend, or else from the default. Only
 * attached, non-mirroring displays count as monitors. An HMONITOR is a base value plus the
 * monitor's position among those, so handles are renumbered whenever the list changes. One mutex
 * guards the list and the swap flag; helpers named Locked expect it to be held, and callbacks run
 * after it is released.
 */
#include "platform/window/Display.h"

#include "platform/window/Backend.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "platform/window/WinUser.h"
#include "platform/window/WindowCore.h"

namespace platform::display {
namespace {

// std::mutex is not recursive, so functions that already hold it call only the Locked helpers,
// never the public getters that lock again.
std::mutex g_mx;
bool g_swap = false;

// The fallback layout: one 1920 x 1080 display at the origin, marked primary, with every other
// field at its DisplayDesc default.
std::vector<DisplayDesc> DefaultDisplays()
{
    DisplayDesc d;
    d.rect = RECT{0, 0, 1920, 1080};
    d.primary = true;
    return {d};
}

std::vector<DisplayDesc>& Displays()
{
    static std::vector<DisplayDesc> list = DefaultDisplays();
    return list;
}

// Names follow list position, so index 0 is \\.\DISPLAY1 and a display's name changes if the list
// is reordered.
std::wstring DeviceName(size_t index) { return L"\\\\.\\DISPLAY" + std::to_wstring(index + 1); }

bool HasMonitor(const DisplayDesc& d) { return d.attached && !d.mirroring; }

// An explicit work rect wins. Otherwise 40 pixels come off the bottom, so 0..1080 gives a work
// bottom of 1040, while a display 40 pixels high or less keeps its full height.
RECT WorkOf(const DisplayDesc& d)
{
    if (!IsRectEmpty(&d.work))
        return d.work;
    RECT w = d.rect;
    if (w.bottom - w.top > 40)
        w.bottom -= 40;
    return w;
}

// Monitors in list order: the indexes behind HMONITOR values.
std::vector<size_t> MonitorIndexesLocked()
{
    std::vector<size_t> out;
    const auto& list = Displays();
    for (size_t i = 0; i < list.size(); ++i)
        if (HasMonitor(list[i]))
            out.push_back(i);
    return out;
}

// The primary flag counts only on a monitor. Failing that the first monitor is used, and SIZE_MAX
// means no monitor; callers then fall back to 96 dpi, 32 bits or an empty rect.
size_t PrimaryIndexLocked()
{
    const auto& list = Displays();
    for (size_t i = 0; i < list.size(); ++i)
        if (HasMonitor(list[i]) && list[i].primary)
            return i;
    for (size_t i = 0; i < list.size(); ++i)
        if (HasMonitor(list[i]))
            return i;
    return SIZE_MAX;
}

// The argument is the position among monitors, not the display index. With the list [attached,
// mirroring, attached], the monitors are displays 0 and 2, and HandleOf(1) maps back to display 2
// through IndexOf.
HMONITOR HandleOf(size_t monitorOrdinal) { return reinterpret_cast<HMONITOR>(uintptr_t(0x40000 + monitorOrdinal)); }

bool IndexOf(HMONITOR h, size_t& displayIndex)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(h);
    // A null handle or any value below the base fails, as does one past the current monitor count.
    if (v < 0x40000)
        return false;
    const auto mons = MonitorIndexesLocked();
    if (v - 0x40000 >= mons.size())
        return false;
    displayIndex = mons[v - 0x40000];
    return true;
}

// Copies at most cap-1 characters and always terminates, so cap must be at least 1.
void CopyName(WCHAR* dst, size_t cap, const std::wstring& s)
{
    const size_t n = std::min(cap - 1, s.size());
    std::wmemcpy(dst, s.data(), n);
    dst[n] = 0;
}

// Gives the squared distance to the nearest pixel of r, which is 0 inside it. The right and bottom
// edges are exclusive, so with r 0..1920 and p.x=2000, dx=2000-1919=81.
long long DistanceSq(const RECT& r, POINT p)
{
    long long dx = 0, dy = 0;
    if (p.x < r.left)
        dx = r.left - p.x;
    else if (p.x >= r.right)
        dx = p.x - (r.right - 1);
    if (p.y < r.top)
        dy = r.top - p.y;
    else if (p.y >= r.bottom)
        dy = p.y - (r.bottom - 1);
    return dx * dx + dy * dy;
}

}  // namespace

void SetDisplays(const std::vector<DisplayDesc>& displays, bool notify)
{
    {
        std::lock_guard<std::mutex> lock(g_mx);
        Displays() = displays;
        // At most one primary display, and only one that shows the desktop.
        bool anyPrimary = false;
        // Only the first primary that is a monitor keeps its flag. If none does,
        // PrimaryIndexLocked still falls back to the first monitor.
        for (auto& d : Displays()) {
            if (d.primary && HasMonitor(d) && !anyPrimary)
                anyPrimary = true;
            else
                d.primary = false;
        }
    }
    // The drawing layer's screen DC reports the new primary display (size, dpi, depth).
    platform::window::detail::InstallGdiHooks();
    platform::window::detail::ScreenChanged();
    // wParam is the primary display's bits per pixel, and lParam packs its width (low word) and
    // height (high word). ctx is on the stack and read only during EnumWindows; the posted
    // messages carry copies of the values.
    if (notify) {
        const int bpp = ScreenBitsPerPixel();
        const RECT p = PrimaryRect();
        struct Ctx {
            WPARAM wp;
            LPARAM lp;
        } ctx{static_cast<WPARAM>(bpp), MAKELPARAM(p.right - p.left, p.bottom - p.top)};
        EnumWindows(
            [](HWND h, LPARAM l) -> BOOL {
                auto* c = reinterpret_cast<Ctx*>(l);
                PostMessageW(h, WM_DISPLAYCHANGE, c->wp, c->lp);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&ctx));
    }
}

void ResetDisplays()
{
    // On a real display the layout is the display's own.
    if (auto* b = platform::window::detail::ActiveBackend())
        b->LoadMonitors(false);
    else
        SetDisplays(DefaultDisplays());
    SetSwapButtons(false);
}

std::vector<DisplayDesc> GetDisplays()
{
    // Returns a copy, so callers may keep it while the list changes.
    std::lock_guard<std::mutex> lock(g_mx);
    return Displays();
}

int ScreenDpi()
{
    std::lock_guard<std::mutex> lock(g_mx);
    const size_t p = PrimaryIndexLocked();
    // With no monitor at all, 96 dpi is reported.
    return p == SIZE_MAX ? 96 : Displays()[p].dpi;
}

int ScreenBitsPerPixel()
{
    std::lock_guard<std::mutex> lock(g_mx);
    const size_t p = PrimaryIndexLocked();
    return p == SIZE_MAX ? 32 : Displays()[p].bitsPerPixel;
}

RECT PrimaryRect()
{
    std::lock_guard<std::mutex> lock(g_mx);
    const size_t p = PrimaryIndexLocked();
    return p == SIZE_MAX ? RECT{} : Displays()[p].rect;
}

RECT VirtualScreenRect()
{
    std::lock_guard<std::mutex> lock(g_mx);
    RECT u{};
    bool first = true;
    // The first monitor is assigned rather than unioned, so the result never depends on how
    // UnionRect treats the empty starting rect. With no monitors the result is empty.
    for (size_t i : MonitorIndexesLocked()) {
        const RECT& r = Displays()[i].rect;
        if (first)
            u = r;
        else
            UnionRect(&u, &u, &r);
        first = false;
    }
    return u;
}

void SetSwapButtons(bool swapped)
{
    std::lock_guard<std::mutex> lock(g_mx);
    g_swap = swapped;
}

bool SwapButtons()
{
    std::lock_guard<std::mutex> lock(g_mx);
    return g_swap;
}

}  // namespace platform::display

using namespace platform::display;

BOOL EnumDisplayDevicesW(LPCWSTR device, DWORD devNum, PDISPLAY_DEVICEW dd, DWORD)
{
    if (!dd)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_mx);
    const auto& list = Displays();
    // cb is saved because the structure is cleared, and the caller's size is written back.
    const DWORD cb = dd->cb;
    if (device == nullptr) {
        // With no device name, devNum indexes every adapter in the list, including detached and
        // mirroring ones.
        if (devNum >= list.size())
            return FALSE;
        const DisplayDesc& d = list[devNum];
        *dd = DISPLAY_DEVICEW{};
        dd->cb = cb;
        CopyName(dd->DeviceName, 32, DeviceName(devNum));
        CopyName(dd->DeviceString, 128, d.adapterString);
        dd->StateFlags = (d.attached ? DISPLAY_DEVICE_ATTACHED_TO_DESKTOP : 0) |
                         (d.primary ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0) |
                         (d.mirroring ? DISPLAY_DEVICE_MIRRORING_DRIVER : 0);
        // The ID counts from 1 like the device name, while the key counts from 0.
        CopyName(dd->DeviceID, 128, L"SLW\\VIRTUAL_DISPLAY_" + std::to_wstring(devNum + 1));
        CopyName(dd->DeviceKey, 128, L"\\Registry\\Machine\\System\\Video\\" + std::to_wstring(devNum));
        return TRUE;
    }
    // The monitors of one adapter: each adapter here drives at most one.
    for (size_t i = 0; i < list.size(); ++i) {
        if (DeviceName(i) != device)
            continue;
        // A named adapter reports only monitor 0, and only if it counts as a monitor.
        if (devNum != 0 || !HasMonitor(list[i]))
            return FALSE;
        *dd = DISPLAY_DEVICEW{};
        dd->cb = cb;
        CopyName(dd->DeviceName, 32, DeviceName(i) + L"\\Monitor0");
        CopyName(dd->DeviceString, 128, L"Generic Monitor");
        dd->StateFlags = DISPLAY_DEVICE_ACTIVE | DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
        return TRUE;
    }
    return FALSE;
}

BOOL EnumDisplaySettingsExW(LPCWSTR deviceName, DWORD modeNum, DEVMODEW* dm, DWORD)
{
    if (!dm)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_mx);
    const auto& list = Displays();
    size_t index = SIZE_MAX;
    // With no name, the primary display is described. With a name, the last display of that name
    // wins.
    if (deviceName == nullptr)
        index = PrimaryIndexLocked();
    else
        for (size_t i = 0; i < list.size(); ++i)
            if (DeviceName(i) == deviceName)
                index = i;
    if (index == SIZE_MAX || index >= list.size())
        return FALSE;
    const DisplayDesc& d = list[index];
    // Only the current mode exists; an adapter off the desktop has no current mode.
    const bool current = modeNum == ENUM_CURRENT_SETTINGS || modeNum == ENUM_REGISTRY_SETTINGS || modeNum == 0;
    if (!current || !d.attached)
        return FALSE;
    const WORD size = dm->dmSize;
    // The caller's structure must be at least sizeof(DEVMODEW), because that much is cleared. The
    // caller's dmSize is kept, or SLW_DEVMODEW_CB is used when it was 0.
    std::memset(static_cast<void*>(dm), 0, sizeof(DEVMODEW));
    dm->dmSize = size ? size : static_cast<WORD>(SLW_DEVMODEW_CB);
    CopyName(dm->dmDeviceName, CCHDEVICENAME, DeviceName(index));
    dm->dmFields = DM_POSITION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY | DM_DISPLAYFLAGS;
    dm->dmPosition.x = d.rect.left;
    dm->dmPosition.y = d.rect.top;
    dm->dmBitsPerPel = static_cast<DWORD>(d.bitsPerPixel);
    dm->dmPelsWidth = static_cast<DWORD>(d.rect.right - d.rect.left);
    dm->dmPelsHeight = static_cast<DWORD>(d.rect.bottom - d.rect.top);
    dm->dmDisplayFrequency = static_cast<DWORD>(d.frequency);
    dm->dmLogPixels = static_cast<WORD>(d.dpi);
    return TRUE;
}

BOOL EnumDisplaySettingsW(LPCWSTR deviceName, DWORD modeNum, DEVMODEW* dm)
{
    return EnumDisplaySettingsExW(deviceName, modeNum, dm, 0);
}

BOOL EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC proc, LPARAM data)
{
    // The HDC is ignored. Each monitor's rect is cut to clip, monitors outside clip are skipped,
    // and handles keep their ordinal among all monitors.
    if (!proc)
        return FALSE;
    std::vector<std::pair<HMONITOR, RECT>> mons;
    {
        std::lock_guard<std::mutex> lock(g_mx);
        const auto idx = MonitorIndexesLocked();
        for (size_t k = 0; k < idx.size(); ++k) {
            RECT r = Displays()[idx[k]].rect;
            if (clip) {
                RECT x;
                if (!IntersectRect(&x, &r, clip))
                    continue;
                r = x;
            }
            mons.emplace_back(HandleOf(k), r);
        }
    }
    // The callback runs outside the lock: it may call GetMonitorInfo.
    for (auto& [h, r] : mons)
        if (!proc(h, nullptr, &r, data))
            return FALSE;
    return TRUE;
}

namespace {
HMONITOR MonitorFromRectImpl(const RECT& rect, DWORD flags)
{
    std::lock_guard<std::mutex> lock(g_mx);
    const auto idx = MonitorIndexesLocked();
    long long bestArea = 0;
    size_t best = SIZE_MAX;
    // The largest overlap wins. Ties go to the earlier monitor because the comparison is strict.
    // With monitors 0..1920 and 1920..3840, a rect spanning 1800..2100 overlaps them by 120 and
    // 180 pixels, so the second wins.
    for (size_t k = 0; k < idx.size(); ++k) {
        RECT x;
        if (IntersectRect(&x, &Displays()[idx[k]].rect, &rect)) {
            const long long a = static_cast<long long>(x.right - x.left) * (x.bottom - x.top);
            if (a > bestArea) {
                bestArea = a;
                best = k;
            }
        }
    }
    if (best != SIZE_MAX)
        return HandleOf(best);
    // No overlap: DEFAULTTOPRIMARY returns the primary's handle, DEFAULTTONEAREST the monitor
    // nearest the rect's centre, and any other flag nullptr.
    if (flags == MONITOR_DEFAULTTOPRIMARY) {
        const size_t p = PrimaryIndexLocked();
        for (size_t k = 0; k < idx.size(); ++k)
            if (idx[k] == p)
                return HandleOf(k);
    } else if (flags == MONITOR_DEFAULTTONEAREST) {
        long long bestD = -1;
        const POINT c{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        for (size_t k = 0; k < idx.size(); ++k) {
            const long long d = DistanceSq(Displays()[idx[k]].rect, c);
            if (bestD < 0 || d < bestD) {
                bestD = d;
                best = k;
            }
        }
        if (best != SIZE_MAX)
            return HandleOf(best);
    }
    return nullptr;
}
}  // namespace

HMONITOR MonitorFromPoint(POINT pt, DWORD flags)
{
    // A point is a one-pixel rectangle: the monitor containing it wins, otherwise the default rule.
    const RECT r{pt.x, pt.y, pt.x + 1, pt.y + 1};
    return MonitorFromRectImpl(r, flags);
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags)
{
    if (!rect)
        return nullptr;
    RECT r = *rect;
    // An empty rect becomes one pixel at its top-left corner, so it can still intersect a monitor.
    if (IsRectEmpty(&r)) {
        r.right = r.left + 1;
        r.bottom = r.top + 1;
    }
    return MonitorFromRectImpl(r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags)
{
    RECT r;
    if (!GetWindowRect(hwnd, &r))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    return MonitorFromRect(&r, flags);
}

namespace {
BOOL FillMonitorInfo(HMONITOR monitor, MONITORINFO* base, WCHAR* device)
{
    std::lock_guard<std::mutex> lock(g_mx);
    size_t i;
    if (!IndexOf(monitor, i))
        return FALSE;
    const DisplayDesc& d = Displays()[i];
    base->rcMonitor = d.rect;
    base->rcWork = WorkOf(d);
    // The flag compares display indexes, so it matches the same primary that ScreenDpi and
    // PrimaryRect use.
    base->dwFlags = i == PrimaryIndexLocked() ? MONITORINFOF_PRIMARY : 0;
    if (device)
        CopyName(device, CCHDEVICENAME, DeviceName(i));
    return TRUE;
}
}  // namespace

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info)
{
    // Only the two MONITORINFO sizes are accepted; anything else fails without touching info.
    if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != SLW_MONITORINFO_CB))
        return FALSE;
    return FillMonitorInfo(monitor, info, nullptr);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFOEXW* info)
{
    if (!info)
        return FALSE;
    const DWORD cb = info->cbSize;
    MONITORINFO base;
    BOOL ok = FALSE;
    // szDevice is written only for the extended sizes. The rest is filled through a local
    // MONITORINFO, so cbSize is left as the caller set it.
    if (cb == sizeof(MONITORINFOEXW) || cb == SLW_MONITORINFOEXW_CB)
        ok = FillMonitorInfo(monitor, &base, info->szDevice);
    else if (cb == sizeof(MONITORINFO) || cb == SLW_MONITORINFO_CB)
        ok = FillMonitorInfo(monitor, &base, nullptr);
    if (!ok)
        return FALSE;
    info->rcMonitor = base.rcMonitor;
    info->rcWork = base.rcWork;
    info->dwFlags = base.dwFlags;
    return TRUE;
}

namespace platform::display {
bool SwapButtons();
}

int GetSystemMetrics(int index)
{
    // Both rects are read first, each under its own lock. The cases that lock below therefore
    // never hold g_mx twice.
    const RECT p = PrimaryRect();
    const RECT v = VirtualScreenRect();
    switch (index) {
    case SM_CXSCREEN: return p.right - p.left;
    case SM_CYSCREEN: return p.bottom - p.top;
    case SM_CXVSCROLL:
    case SM_CXHSCROLL: return 17;
    case SM_CYHSCROLL:
    case SM_CYVSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME: return 3;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME: return 4;
    case SM_CXPADDEDBORDER: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 23;
    case SM_CYMENU: return 20;
    case SM_CXFULLSCREEN: return p.right - p.left;
    // The primary height less 40 and one caption of 23, so 1080 gives 1017.
    case SM_CYFULLSCREEN: return p.bottom - p.top - 40 - 23;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return platform::display::SwapButtons() ? 1 : 0;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_CXSIZE:
    case SM_CYSIZE: return 23;
    case SM_CXMINTRACK: return 136;
    case SM_CYMINTRACK: return 39;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMAXIMIZED: return p.right - p.left + 16;
    // 1080 gives 1080-40+16=1056; SM_CXMAXIMIZED likewise gives 1920+16=1936.
    case SM_CYMAXIMIZED: return p.bottom - p.top - 40 + 16;
    case SM_XVIRTUALSCREEN: return v.left;
    case SM_YVIRTUALSCREEN: return v.top;
    case SM_CXVIRTUALSCREEN: return v.right - v.left;
    case SM_CYVIRTUALSCREEN: return v.bottom - v.top;
    case SM_CMONITORS: {
        std::lock_guard<std::mutex> lock(g_mx);
        return static_cast<int>(MonitorIndexesLocked().size());
    }
    // Returns 1 when all monitors share one bit depth, including when there are none.
    case SM_SAMEDISPLAYFORMAT: {
        std::lock_guard<std::mutex> lock(g_mx);
        int bpp = -1;
        for (size_t i : MonitorIndexesLocked()) {
            if (bpp >= 0 && Displays()[i].bitsPerPixel != bpp)
                return 0;
            bpp = Displays()[i].bitsPerPixel;
        }
        return 1;
    }
    // Any index not listed returns 0.
    default: return 0;
    }
}
