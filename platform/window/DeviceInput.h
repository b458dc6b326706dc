// Pointer, pen and touch events as the input devices report them, before they become mouse messages: which
// device sent them and every axis it has. The X11 display fills these from its device events; raw input and
// touch read them from here. Hooks run on the thread that reads the display, never with a layer lock held.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/WinUser.h"

namespace platform::window::devices {

enum class EventKind { Motion, ButtonDown, ButtonUp, TouchBegin, TouchUpdate, TouchEnd };

struct Axis {
    int number = 0;       // the device's valuator number
    std::string label;    // e.g. "Abs Pressure", "Rel X"; empty when the device names none
    double value = 0;
    double min = 0;
    double max = 0;
};

struct DeviceEvent {
    EventKind kind = EventKind::Motion;
    int deviceId = 0;    // the device the event went through (a master pointer)
    int sourceId = 0;    // the physical (or test) device that made it
    HWND hwnd = nullptr; // our top-level window the event was delivered to
    double x = 0;        // screen coordinates, with the device's sub-pixel part
    double y = 0;
    int button = 0;      // ButtonDown/ButtonUp: 1 left, 2 middle, 3 right, 4-7 wheel
    uint32_t touchId = 0;
    double pressure = -1;  // 0..1 from the pressure axis; -1 when the device has none
    DWORD time = 0;        // the display's milliseconds
    std::vector<Axis> axes;  // only the axes this event carries
};

using DeviceHook = std::function<void(const DeviceEvent&)>;
// Returns an id for RemoveDeviceHook. Every hook sees every device event, in order.
int AddDeviceHook(DeviceHook hook);
void RemoveDeviceHook(int id);

}  // namespace platform::window::devices
