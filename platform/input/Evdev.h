// The /dev/input source: pens and touch screens the X server does not list, read from their event nodes through
// libevdev. Each node becomes a device of the table (named "<...>#evdev-<n>" after its node eventN) and each frame
// of its events (up to SYN_REPORT) one report, as the other sources hand them in. New and removed nodes are
// noticed by inotify on the folder and post WM_DEVICECHANGE.
#pragma once

#include <linux/input.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/Sources.h"

struct libevdev;

namespace platform::input {

// What a node is to this source: a pen (a stylus tool with absolute X and Y), a touch screen (direct, with
// multi-touch slots or a touch button on absolute X and Y), or nothing it reads (keyboards, mice, touch pads).
enum class EvdevKind { Other, Pen, TouchScreen };
EvdevKind ClassifyEvdev(const libevdev* dev);

// Turns the events of one node into reports of its device. The device is declared to the table on construction
// and removed on destruction.
class EvdevDecoder {
public:
    // `node` is the number of eventN; a node that is neither pen nor touch screen declares nothing.
    EvdevDecoder(const libevdev* dev, int node);
    ~EvdevDecoder();
    EvdevDecoder(const EvdevDecoder&) = delete;
    EvdevDecoder& operator=(const EvdevDecoder&) = delete;

    HANDLE Device() const { return m_device; }
    EvdevKind Kind() const { return m_kind; }
    void Feed(const input_event& e);

private:
    struct Slot {
        int tracking = -1;  // the contact's id while it touches
        int ended = -1;     // the id of a contact lifted in this frame, and where it was lifted
        LONG endedX = 0, endedY = 0;
        LONG x = 0, y = 0;
        bool changed = false;
    };
    void Frame();

    EvdevKind m_kind = EvdevKind::Other;
    HANDLE m_device = nullptr;
    bool m_multiTouch = false;
    bool m_hasTouch = false;  // pens: BTN_TOUCH tells the tip, else the pressure does
    LONG m_minX = 0, m_minY = 0, m_minMtX = 0, m_minMtY = 0;
    // Pen and single-touch state.
    LONG m_x = 0, m_y = 0, m_pressure = 0;
    bool m_touch = false, m_stylus = false;
    int m_singleId = 0;   // single-touch screens: the id of the current contact
    int m_nextSingle = 1;
    bool m_singleEnded = false;
    // Touch screens: the slots (at most as many as a device has collections).
    std::vector<Slot> m_slots;
    int m_slot = 0;
    bool m_changed = false;
};

// An opened event node: a descriptor to wait on, the device's description and its events.
class EvdevNode {
public:
    virtual ~EvdevNode() = default;
    virtual int Fd() const = 0;
    virtual const libevdev* Description() const = 0;
    // Appends the events readable now (after a dropped stretch, the events that bring the state up to date).
    // False once the node is gone.
    virtual bool Read(std::vector<input_event>& out) = 0;
};
// The kernel's node through libevdev; null when it cannot be opened (no permission) or is no event device.
std::unique_ptr<EvdevNode> OpenEvdevNode(const std::string& path);

struct EvdevOptions {
    std::string root = "/dev/input";
    // How a node is opened; empty: OpenEvdevNode.
    std::function<std::unique_ptr<EvdevNode>(const std::string& path)> open;
    // Whether another source already lists the node; empty: the nodes the X server lists.
    std::function<bool(const std::string& path)> listedElsewhere;
};

// Reads the root's eventN nodes on a thread of its own; false when the root cannot be watched. Stops with
// StopEvdevSource. The XInput source starts it with the defaults.
bool StartEvdevSource(const EvdevOptions& options = {});
void StopEvdevSource();
// Looks at the nodes again (the X server's list changed).
void RescanEvdevNodes();

// The device nodes the X server lists ("Device Node" of its devices), kept by the XInput source.
void SetNodesListedByX(std::vector<std::string> nodes);
bool IsNodeListedByX(const std::string& path);

}  // namespace platform::input
