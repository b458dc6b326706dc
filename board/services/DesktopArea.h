// The display adapters and the desktop area built from them: the union of the attached displays and the primary
// display's rectangle, with the mapping of absolute pen and touch x values onto screen pixels.
#pragma once

#include "platform/base/Collections.h"
#include "platform/window/AfxSync.h"
#include "platform/window/Display.h"

// One display adapter: its current mode (zero when it is not attached to the desktop) and how the system
// reported it.
struct _DISPLAYDEVICE_INFO {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    DISPLAY_DEVICEW device;
    int primary = 0;
};

typedef BOOL (*PFN_ENUMDISPLAYDEVICESW)(LPCWSTR, DWORD, PDISPLAY_DEVICEW, DWORD);
typedef BOOL (*PFN_ENUMDISPLAYSETTINGSEXW)(LPCWSTR, DWORD, DEVMODEW*, DWORD);

// The adapters of one rebuild, in enumeration order; the list owns its records.
class CDisplayDeviceList {
public:
    CDisplayDeviceList() = default;
    CDisplayDeviceList(const CDisplayDeviceList&) = delete;
    CDisplayDeviceList& operator=(const CDisplayDeviceList&) = delete;
    ~CDisplayDeviceList();

    // Enumerates the adapters again (mirroring drivers left out); always TRUE. Without the display functions the
    // list stays empty.
    BOOL Refresh();
    INT_PTR GetCount() const { return m_arrDevices.GetSize(); }
    const _DISPLAYDEVICE_INFO* GetAt(INT_PTR index) const
    {
        return static_cast<const _DISPLAYDEVICE_INFO*>(m_arrDevices.GetAt(index));
    }

    CPtrArray m_arrDevices;
    PFN_ENUMDISPLAYSETTINGSEXW m_pfnEnumDisplaySettingsEx = nullptr;
    PFN_ENUMDISPLAYDEVICESW m_pfnEnumDisplayDevices = nullptr;
    HMODULE m_hUser32 = nullptr;

    // Where the display functions come from: the system library on the original platform, the window layer
    // here. Tests replace it to stand for a system without them.
    struct DisplayFunctions {
        PFN_ENUMDISPLAYDEVICESW enumDisplayDevices = nullptr;
        PFN_ENUMDISPLAYSETTINGSEXW enumDisplaySettingsEx = nullptr;
    };
    using FunctionLookup = DisplayFunctions (*)();
    static void SetFunctionLookup(FunctionLookup lookup);  // null restores the layer's functions

private:
    void DeleteRecords();
};

class CDesktopArea {
public:
    CDesktopArea() = default;
    CDesktopArea(const CDesktopArea&) = delete;
    CDesktopArea& operator=(const CDesktopArea&) = delete;
    ~CDesktopArea() = default;

    // Rebuilds both rectangles from a fresh adapter list, under the lock.
    void Refresh();
    // Absolute x (0..65535) to a screen x for the display selection (0, 1, 2 or -1), under the lock.
    int MapDeviceX(int value, int selection);
    // Absolute y (0..65535) to a screen y; never shifted.
    int MapDeviceY(int value);

    RECT m_rcDesktop;
    RECT m_rcPrimary;
    CCriticalSection m_csArea;
};
