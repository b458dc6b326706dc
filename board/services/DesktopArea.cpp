/*
 * CDisplayDeviceList::Refresh enumerates the display adapters through a replaceable pair of
 * enumeration functions and records each adapter's current mode. CDesktopArea::Refresh builds a
 * throwaway list and folds the displays that have a size into the desktop union and the primary
 * rectangle. The mapping methods then turn absolute 0..65535 device values into screen coordinates
 * relative to the primary display's origin. All three CDesktopArea methods hold m_csArea, so a
 * mapping never sees rectangles that are only half rebuilt.
 */
#include "board/services/DesktopArea.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

CDisplayDeviceList::DisplayFunctions LayerFunctions()
{
    return {&EnumDisplayDevicesW, &EnumDisplaySettingsExW};
}

// Held atomically so that SetFunctionLookup and a Refresh on another thread can read and write it
// without tearing; each Refresh loads it once.
std::atomic<CDisplayDeviceList::FunctionLookup> g_lookup{&LayerFunctions};

// Stands for the loaded system library while a refresh runs.
HMODULE const kLibraryHandle = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x7FF00000));

}  // namespace

void CDisplayDeviceList::SetFunctionLookup(FunctionLookup lookup) { g_lookup = lookup ? lookup : &LayerFunctions; }

CDisplayDeviceList::~CDisplayDeviceList() { DeleteRecords(); }

void CDisplayDeviceList::DeleteRecords()
{
    // The records are raw pointers in an untyped array, so they are deleted here before the array
    // drops them; the destructor relies on this as well.
    for (void* p : m_arrDevices)
        delete static_cast<_DISPLAYDEVICE_INFO*>(p);
    m_arrDevices.RemoveAll();
}

BOOL CDisplayDeviceList::Refresh()
{
    // m_hUser32 is null on every entry because the end of Refresh clears it, so the lookup runs on
    // each refresh and a replaced lookup takes effect on the next one.
    if (!m_hUser32) {
        const DisplayFunctions f = g_lookup.load()();
        m_hUser32 = kLibraryHandle;
        m_pfnEnumDisplaySettingsEx = f.enumDisplaySettingsEx;
        m_pfnEnumDisplayDevices = f.enumDisplayDevices;
    }
    DeleteRecords();
    if (m_pfnEnumDisplayDevices) {
        // The first pass collects every adapter that is not a mirroring driver, until the
        // enumerator reports no more. The second pass fills in the mode of the adapters attached
        // to the desktop and leaves the others at zero size, which CDesktopArea::Refresh then
        // skips.
        for (DWORD i = 0;; ++i) {
            DISPLAY_DEVICEW device{};
            device.cb = SLW_DISPLAY_DEVICEW_CB;
            if (!m_pfnEnumDisplayDevices(nullptr, i, &device, 0))
                break;
            if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER)
                continue;
            auto* info = new _DISPLAYDEVICE_INFO{};
            info->primary = (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) ? 1 : 0;
            info->device = device;
            m_arrDevices.Add(info);
        }
        for (void* p : m_arrDevices) {
            auto* info = static_cast<_DISPLAYDEVICE_INFO*>(p);
            DEVMODEW mode{};
            mode.dmSize = SLW_DEVMODEW_CB;
            if ((info->device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) && m_pfnEnumDisplaySettingsEx &&
                m_pfnEnumDisplaySettingsEx(info->device.DeviceName, ENUM_CURRENT_SETTINGS, &mode, EDS_RAWMODE)) {
                info->width = static_cast<int>(mode.dmPelsWidth);
                info->height = static_cast<int>(mode.dmPelsHeight);
                info->x = mode.dmPosition.x;
                info->y = mode.dmPosition.y;
            }
        }
    }
    m_hUser32 = nullptr;
    m_pfnEnumDisplaySettingsEx = nullptr;
    m_pfnEnumDisplayDevices = nullptr;
    return TRUE;
}

void CDesktopArea::Refresh()
{
    CSingleLock lock(&m_csArea, TRUE);
    CDisplayDeviceList list;
    list.Refresh();
    m_rcDesktop = RECT{};
    m_rcPrimary = RECT{};
    for (INT_PTR i = 0; i < list.GetCount(); ++i) {
        const _DISPLAYDEVICE_INFO* d = list.GetAt(i);
        if (d->width == 0 || d->height == 0)
            continue;
        const RECT r{d->x, d->y, d->x + d->width, d->y + d->height};
        // Grown from the empty rectangle at the origin, so the origin always lies inside.
        m_rcDesktop.left = std::min(m_rcDesktop.left, r.left);
        m_rcDesktop.top = std::min(m_rcDesktop.top, r.top);
        m_rcDesktop.right = std::max(m_rcDesktop.right, r.right);
        m_rcDesktop.bottom = std::max(m_rcDesktop.bottom, r.bottom);
        if (d->primary)
            m_rcPrimary = r;
    }
}

namespace {
// value x extent / 65535 in 64 bits, truncated towards zero: no overflow on very wide desktops.
int32_t Scale(int value, LONG from, LONG to)
{
    return static_cast<int32_t>(static_cast<int64_t>(value) * (static_cast<int64_t>(to) - from) / 65535);
}
}  // namespace

int CDesktopArea::MapDeviceX(int value, int selection)
{
    CSingleLock lock(&m_csArea, TRUE);
    // Example: with a desktop of 0..3840 and a primary display of 0..1920, the value 49151 scales
    // to 2879. That lies right of the primary display, so selection 0 gives 959.
    int x = static_cast<int>(Scale(value, m_rcDesktop.left, m_rcDesktop.right) + m_rcDesktop.left - m_rcPrimary.left);
    // Side by side (selection 0 or 1), a point right of the primary display is shifted back by its width.
    if (m_rcPrimary.right < x && static_cast<unsigned>(selection) <= 1)
        x -= m_rcPrimary.right - m_rcPrimary.left;
    return x;
}

int CDesktopArea::MapDeviceY(int value)
{
    CSingleLock lock(&m_csArea, TRUE);
    return static_cast<int>(Scale(value, m_rcDesktop.top, m_rcDesktop.bottom) + m_rcDesktop.top - m_rcPrimary.top);
}
