// The USB device tree as the device-installation functions list it, read from sysfs: each USB device with its
// interfaces as children and, below an interface, the input devices the kernel made of it. The root can be moved
// so tests read a tree of their own.
#pragma once

#include <string>
#include <vector>

namespace platform::input {

inline constexpr const wchar_t* kUsbClassGuid = L"{36FC9E60-C465-11CF-8056-444553540000}";
inline constexpr const wchar_t* kHidClassGuid = L"{745A17A0-74D3-11D0-B6FE-00A0C90F57DA}";
inline constexpr const wchar_t* kKeyboardClassGuid = L"{4D36E96B-E325-11CE-BFC1-08002BE10318}";
inline constexpr const wchar_t* kMouseClassGuid = L"{4D36E96F-E325-11CE-BFC1-08002BE10318}";

struct UsbNode {
    std::wstring hardwareId;   // "USB\VID_3A9C&PID_5A21&REV_0100", "USB\VID_3A9C&PID_5A21&MI_00", "HID\..."
    std::wstring classGuid;    // braces, upper case
    std::wstring description;  // the product text, the interface's text, or the input device's name
    std::wstring pdoName;      // "\Device\USBPDO-<sysfs name>"
    std::vector<UsbNode> children;
};

// The devices below <root>/bus/usb/devices; false when that folder cannot be read.
bool ListUsbDevices(std::vector<UsbNode>& out);
// "/sys" unless a test set another; an empty text restores it.
void SetSysfsRoot(const std::string& root);
std::string SysfsRoot();

}  // namespace platform::input
