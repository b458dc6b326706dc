// Where raw input and touch input come from. Every source declares its devices to the device table here and hands
// in reports; the table keeps each report under a handle and posts WM_INPUT (or WM_TOUCH) to the windows
// registered for that kind of device. A change of the device list posts WM_DEVICECHANGE to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/Digitizer.h"
#include "platform/input/RawInput.h"

namespace platform::input {

enum class DeviceKind { Mouse, Pen, Digitizer, TouchScreen };

struct DeviceDesc {
    DeviceKind kind = DeviceKind::Mouse;
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::string source = "synthetic";  // the name's last part: "<source>-<id>"
    int contacts = 1;                  // collections of a digitizer or touch screen
    LONG maxX = 0xFFFF;
    LONG maxY = 0xFFFF;
    bool absolute = true;
    bool barrel = true;                // pens
    bool hasCount = false;             // reports carry a contact count
    bool named = true;                 // false: the device names nothing (the null device)
    int nameId = -1;                   // the name's number; -1: the next of the table's own
    // For odd devices in tests: the layout as given instead of the one built from the fields above.
    bool useLayout = false;
    DigitizerLayout layout;
};

// The device path the raw-input API names a device by: "\\?\HID#VID_%04X&PID_%04X#<source>-<id>", and the maker's
// 5A4B unit in its own spelling "\\?\HID#VID3A9C_PID5A4B#<source>-<id>".
std::wstring DevicePathOf(uint16_t vendor, uint16_t product, const std::string& source, int id);
DigitizerLayout LayoutOf(const DeviceDesc& desc);

// ---- the device table (used by the sources) ----
HANDLE AddDevice(const DeviceDesc& desc);
void RemoveDevice(HANDLE device);
// Keeps the report and posts WM_INPUT to each registered window; the handle (null when the device is unknown).
HRAWINPUT DeliverHidReport(HANDLE device, const std::vector<BYTE>& report);
HRAWINPUT DeliverMouse(HANDLE device, USHORT flags, ULONG buttons, LONG x, LONG y);
// Keeps the points and posts WM_TOUCH to the window when it is registered for touch; null otherwise.
HTOUCHINPUT DeliverTouch(HWND target, const std::vector<TOUCHINPUT>& points);
void PostDeviceChange();
// Forgets every device, report, registration and touch window (tests).
void ResetDevices();
// The registered touch window a window belongs to (itself or an ancestor), or null.
HWND TouchWindowOf(HWND hwnd);

// ---- the synthetic source: tests declare devices and feed exact reports ----
HANDLE AddSyntheticDevice(const DeviceDesc& desc);
HRAWINPUT FeedReport(HANDLE device, const DigitizerReport& report);
// A pen or one-contact digitizer: tip, barrel and position.
HRAWINPUT FeedPen(HANDLE device, bool tip, bool barrel, LONG x, LONG y);
// A touch screen: contacts as (tip, x, y, id), the count set when the device reports one.
HRAWINPUT FeedContacts(HANDLE device, const std::vector<ContactValues>& contacts);
// A mouse; device null for input that names no device.
HRAWINPUT FeedMouse(HANDLE device, USHORT flags, ULONG buttons, LONG x, LONG y);
HTOUCHINPUT FeedTouch(HWND target, const std::vector<TOUCHINPUT>& points);

// ---- the system's source ----
// XInput2 on the display the window layer uses: every slave device becomes a device of the table (a pointer with
// pressure a pen, a direct-touch device a touch screen, any other pointer a mouse; XTest devices name nothing),
// its raw events selected on the root become reports, touch on registered windows WM_TOUCH, and a change of the
// device hierarchy WM_DEVICECHANGE. False without an X display or XInput 2.2. Stops with StopXInputSource.
bool StartXInputSource();
void StopXInputSource();

}  // namespace platform::input
