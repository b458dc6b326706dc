// Raw input and touch input as the product reads them: the device list, device names and descriptions, one
// message's report, window registration, and touch points. The devices come from the sources of Sources.h
// (XInput2, /dev/input, or a test's synthetic devices); every report a source hands in is kept under a handle that
// WM_INPUT or WM_TOUCH carries to the registered windows.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/window/WinUser.h"

struct HRAWINPUT__;
typedef HRAWINPUT__* HRAWINPUT;
struct HTOUCHINPUT__;
typedef HTOUCHINPUT__* HTOUCHINPUT;

#define RIM_TYPEMOUSE 0
#define RIM_TYPEKEYBOARD 1
#define RIM_TYPEHID 2
#define RIM_INPUT 0
#define RID_INPUT 0x10000003
#define RID_HEADER 0x10000005
#define RIDI_PREPARSEDDATA 0x20000005
#define RIDI_DEVICENAME 0x20000007
#define RIDI_DEVICEINFO 0x2000000b
#define RIDEV_REMOVE 0x00000001
#define RIDEV_INPUTSINK 0x00000100
#define MOUSE_MOVE_RELATIVE 0
#define MOUSE_MOVE_ABSOLUTE 1
#define RI_MOUSE_LEFT_BUTTON_DOWN 0x0001
#define RI_MOUSE_LEFT_BUTTON_UP 0x0002
#define RI_MOUSE_RIGHT_BUTTON_DOWN 0x0004
#define RI_MOUSE_RIGHT_BUTTON_UP 0x0008
#define TOUCHEVENTF_MOVE 0x0001
#define TOUCHEVENTF_DOWN 0x0002
#define TOUCHEVENTF_UP 0x0004
#ifndef DBT_DEVNODES_CHANGED
#define DBT_DEVNODES_CHANGED 0x0007
#endif

struct RAWINPUTDEVICELIST {
    HANDLE hDevice;
    DWORD dwType;
};

struct RAWINPUTDEVICE {
    USHORT usUsagePage;
    USHORT usUsage;
    DWORD dwFlags;
    HWND hwndTarget;
};

struct RAWINPUTHEADER {
    DWORD dwType;
    DWORD dwSize;
    HANDLE hDevice;
    WPARAM wParam;
};

struct RAWMOUSE {
    USHORT usFlags;
    ULONG ulButtons;  // button flags in the low 16 bits, button data in the high 16
    ULONG ulRawButtons;
    LONG lLastX;
    LONG lLastY;
    ULONG ulExtraInformation;
};

struct RAWHID {
    DWORD dwSizeHid;
    DWORD dwCount;
    BYTE bRawData[1];
};

struct RAWINPUT {
    RAWINPUTHEADER header;
    union {
        RAWMOUSE mouse;
        RAWHID hid;
    } data;
};

struct RID_DEVICE_INFO_HID {
    DWORD dwVendorId;
    DWORD dwProductId;
    DWORD dwVersionNumber;
    USHORT usUsagePage;
    USHORT usUsage;
};

struct RID_DEVICE_INFO {
    DWORD cbSize;
    DWORD dwType;
    RID_DEVICE_INFO_HID hid;  // for HID devices
};

struct TOUCHINPUT {
    LONG x;  // hundredths of a screen pixel
    LONG y;
    HANDLE hSource;
    DWORD dwID;
    DWORD dwFlags;
    DWORD dwMask;
    DWORD dwTime;
    ULONG_PTR dwExtraInfo;
    DWORD cxContact;
    DWORD cyContact;
};

UINT GetRawInputDeviceList(RAWINPUTDEVICELIST* list, UINT* count, UINT size);
UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size, UINT headerSize);
UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data, UINT* size);
BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size);
BOOL RegisterTouchWindow(HWND hwnd, ULONG flags);
BOOL GetTouchInputInfo(HTOUCHINPUT input, UINT count, TOUCHINPUT* points, int size);
BOOL CloseTouchInputHandle(HTOUCHINPUT input);

namespace platform::input {

// The functions a caller looks up by name. The product finds them at run time and copes with a system without
// them; tests return an empty set to stand for such a system.
struct InputFunctions {
    decltype(&::GetRawInputDeviceList) getRawInputDeviceList = nullptr;
    decltype(&::GetRawInputData) getRawInputData = nullptr;
    decltype(&::GetRawInputDeviceInfoW) getRawInputDeviceInfoW = nullptr;
    decltype(&::RegisterRawInputDevices) registerRawInputDevices = nullptr;
    decltype(&::RegisterTouchWindow) registerTouchWindow = nullptr;
    decltype(&::GetTouchInputInfo) getTouchInputInfo = nullptr;
    decltype(&::CloseTouchInputHandle) closeTouchInputHandle = nullptr;
};
using FunctionLookup = InputFunctions (*)();
InputFunctions LookupFunctions();
void SetFunctionLookup(FunctionLookup lookup);  // null restores the layer's functions

// Whether a window was registered for WM_TOUCH (tests).
bool IsTouchWindow(HWND hwnd);

}  // namespace platform::input
