// Displays and monitors: a configurable list of display adapters behind EnumDisplayDevices, EnumDisplaySettings,
// EnumDisplayMonitors, MonitorFromPoint/Rect/Window, GetMonitorInfo and GetSystemMetrics. Headless by default:
// one 1920 x 1080 primary display at 96 dpi; tests describe other layouts with platform::display::SetDisplays.
#pragma once

#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/window/WinHandles.h"

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001

#define DISPLAY_DEVICE_ATTACHED_TO_DESKTOP 0x00000001
#define DISPLAY_DEVICE_MULTI_DRIVER 0x00000002
#define DISPLAY_DEVICE_PRIMARY_DEVICE 0x00000004
#define DISPLAY_DEVICE_MIRRORING_DRIVER 0x00000008
#define DISPLAY_DEVICE_VGA_COMPATIBLE 0x00000010
#define DISPLAY_DEVICE_ACTIVE 0x00000001

#define ENUM_CURRENT_SETTINGS ((DWORD)-1)
#define ENUM_REGISTRY_SETTINGS ((DWORD)-2)
#define EDS_RAWMODE 0x00000002

#define DM_POSITION 0x00000020L
#define DM_BITSPERPEL 0x00040000L
#define DM_PELSWIDTH 0x00080000L
#define DM_PELSHEIGHT 0x00100000L
#define DM_DISPLAYFLAGS 0x00200000L
#define DM_DISPLAYFREQUENCY 0x00400000L

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXFIXEDFRAME 7
#define SM_CYFIXEDFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSIZEFRAME 32
#define SM_CYSIZEFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CMOUSEBUTTONS 43
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SAMEDISPLAYFORMAT 81
#define SM_TABLETPC 86
#define SM_CXPADDEDBORDER 92
#define SM_DIGITIZER 94
#define SM_MAXIMUMTOUCHES 95
#define SM_REMOTESESSION 0x1000

struct POINTL {
    LONG x;
    LONG y;
};

struct MONITORINFO {
    DWORD cbSize = 0;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags = 0;
};
typedef MONITORINFO* LPMONITORINFO;

struct tagMONITORINFOEXW {
    DWORD cbSize = 0;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags = 0;
    WCHAR szDevice[CCHDEVICENAME] = {};
};
typedef tagMONITORINFOEXW MONITORINFOEXW;

// The documented sizes of the records on the original system; callers may pass either these or sizeof.
#define SLW_MONITORINFO_CB 40
#define SLW_MONITORINFOEXW_CB 104
#define SLW_DISPLAY_DEVICEW_CB 840
#define SLW_DEVMODEW_CB 220

struct DISPLAY_DEVICEW {
    DWORD cb = 0;
    WCHAR DeviceName[32] = {};
    WCHAR DeviceString[128] = {};
    DWORD StateFlags = 0;
    WCHAR DeviceID[128] = {};
    WCHAR DeviceKey[128] = {};
};
typedef DISPLAY_DEVICEW* PDISPLAY_DEVICEW;

// Plain record (clear it with `DEVMODEW dm{}` or memset) because of its unions.
struct DEVMODEW {
    WCHAR dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    union {
        struct {
            short dmOrientation;
            short dmPaperSize;
            short dmPaperLength;
            short dmPaperWidth;
            short dmScale;
            short dmCopies;
            short dmDefaultSource;
            short dmPrintQuality;
        };
        struct {
            POINTL dmPosition;
            DWORD dmDisplayOrientation;
            DWORD dmDisplayFixedOutput;
        };
    };
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    WCHAR dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    union {
        DWORD dmDisplayFlags;
        DWORD dmNup;
    };
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
typedef DEVMODEW* LPDEVMODEW;

typedef BOOL (*MONITORENUMPROC)(HMONITOR, HDC, LPRECT, LPARAM);

BOOL EnumDisplayDevicesW(LPCWSTR device, DWORD devNum, PDISPLAY_DEVICEW displayDevice, DWORD flags);
BOOL EnumDisplaySettingsExW(LPCWSTR deviceName, DWORD modeNum, DEVMODEW* devMode, DWORD flags);
BOOL EnumDisplaySettingsW(LPCWSTR deviceName, DWORD modeNum, DEVMODEW* devMode);
BOOL EnumDisplayMonitors(HDC hdc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data);
HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info);
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFOEXW* info);
int GetSystemMetrics(int index);

namespace platform::display {

// One display adapter with its monitor. Mirroring adapters and adapters not attached to the desktop are listed
// by EnumDisplayDevices but have no monitor.
struct DisplayDesc {
    std::wstring adapterString = L"Slatewise Virtual Display Adapter";
    RECT rect;            // monitor rectangle in virtual-screen pixels
    RECT work;            // work area; empty means the monitor rectangle less a 40-pixel task bar at the bottom
    bool primary = false;
    bool attached = true;
    bool mirroring = false;
    int dpi = 96;         // logical pixels per inch
    int bitsPerPixel = 32;
    int frequency = 60;
};

// Replaces the display layout. Names are \\.\DISPLAY1, \\.\DISPLAY2, ... in list order. When no entry is primary
// the first attached one is. With `notify` every top-level window is posted WM_DISPLAYCHANGE.
void SetDisplays(const std::vector<DisplayDesc>& displays, bool notify = false);
void ResetDisplays();
std::vector<DisplayDesc> GetDisplays();

// Logical dpi and colour depth of the screen (the primary display), as the screen device context reports them.
int ScreenDpi();
int ScreenBitsPerPixel();
RECT PrimaryRect();
RECT VirtualScreenRect();

// Whether the mouse buttons are swapped (SM_SWAPBUTTON).
void SetSwapButtons(bool swapped);

}  // namespace platform::display
