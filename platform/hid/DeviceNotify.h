// Device-interface notices: windows registered here get WM_DEVICECHANGE when a HID interface arrives or goes.
// A watcher thread follows the /dev root of CSetupAPI with inotify; the notice's record stays valid after the
// message is handled (the layer keeps the most recent ones), so receivers read it and never free it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hid/Hid.h"
#include "platform/window/WinUser.h"

typedef void* HDEVNOTIFY;

#define DBT_DEVICEARRIVAL 0x8000
#define DBT_DEVICEREMOVECOMPLETE 0x8004
#define DBT_DEVTYP_DEVICEINTERFACE 0x00000005
#define DEVICE_NOTIFY_WINDOW_HANDLE 0x00000000
#define DEVICE_NOTIFY_ALL_INTERFACE_CLASSES 0x00000004

struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};

struct DEV_BROADCAST_DEVICEINTERFACE_W {
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    GUID dbcc_classguid;
    WCHAR dbcc_name[1];
};

// The filter is a DEV_BROADCAST_DEVICEINTERFACE_W; with DEVICE_NOTIFY_ALL_INTERFACE_CLASSES its class is ignored.
HDEVNOTIFY RegisterDeviceNotificationW(HWND recipient, void* filter, DWORD flags);
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle);

namespace platform::hid {

// A DEV_BROADCAST_DEVICEINTERFACE_W of the HID class naming the interface, as the notices carry it.
std::vector<uint8_t> BuildInterfaceBroadcast(const std::wstring& interfacePath);

}  // namespace platform::hid
