// The video capture devices of the machine (V4L2), as the camera list shows them: one entry per capture node
// under /sys/class/video4linux whose device capabilities include video capture, with its card name and a device
// path that stays the same when the camera is plugged in again. Also the video input device category of the
// media layer's device enumerator.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::camera {

struct CameraDevice {
    std::wstring friendlyName; // the driver's card name
    // "\\?\usb#vid_%04x&pid_%04x#<port>&mi_<interface>#<index>" for USB cameras, "\\?\v4l#<name>#<index>"
    // for other nodes. Built from the sysfs topology, never from the /dev number, which changes on replug.
    std::wstring devicePath;
    std::string node; // "video0": the /dev node that opens it
};

// What VIDIOC_QUERYCAP reported of a node.
struct NodeCaps {
    std::string card;
    uint32_t deviceCaps = 0;
};

// The capture devices below `sysfsRoot` (a tree shaped like /sys: class/video4linux/<node>), in node order.
// Nodes that cannot be opened or queried, and nodes without video capture (UVC metadata nodes), are left out.
std::vector<CameraDevice> ListCameraDevices(const std::filesystem::path& sysfsRoot);
// The same below the real /sys, or below the tree of a live ScopedFakeCameraDevices.
std::vector<CameraDevice> ListCameraDevices();

// Installs the list above as the provider of the video input device category (CLSID_VideoInputDeviceCategory):
// every entry carries "FriendlyName" and "DevicePath", and binding it gives a capture filter for its node.
void RegisterCameraDeviceProvider();

// The capture filter a device entry binds to: which node it opens and its name.
class CCameraCaptureInfo {
  public:
    virtual ~CCameraCaptureInfo() = default;
    virtual const std::string& Node() const = 0;
    virtual const std::wstring& DevicePath() const = 0;
};

// One camera of a fake machine: the sysfs entries a test tree gets and what QUERYCAP answers for its node.
struct FakeCameraNode {
    std::string node;          // "video0"
    std::string card;          // card name
    uint32_t deviceCaps = 0x1; // V4L2_CAP_VIDEO_CAPTURE; a UVC metadata node has V4L2_CAP_META_CAPTURE only
    int usbVendor = -1;        // -1: not on USB
    int usbProduct = -1;
    std::string usbPort = "1-1"; // the USB device's sysfs name (bus and port chain)
    int usbInterface = 0;
    int index = 0;       // the node's index among the nodes of its device
    std::string sysName; // the node's sysfs "name" (non-USB paths); the card when empty
};

// Tests: while one is alive, ListCameraDevices() reads a sysfs tree built in a temporary folder from the nodes
// given, and QUERYCAP answers from the same table instead of opening /dev.
class ScopedFakeCameraDevices {
  public:
    explicit ScopedFakeCameraDevices(std::vector<FakeCameraNode> nodes = {});
    ~ScopedFakeCameraDevices();
    ScopedFakeCameraDevices(const ScopedFakeCameraDevices&) = delete;
    ScopedFakeCameraDevices& operator=(const ScopedFakeCameraDevices&) = delete;

    // Unplugs every camera and plugs in these (a replug may give the same camera another node).
    void Replace(std::vector<FakeCameraNode> nodes);
    const std::filesystem::path& Root() const { return m_root; }

  private:
    std::filesystem::path m_root;
};

// Writes a sysfs tree for `nodes` below `root` (test helper, also used by the scoped fake).
void WriteFakeSysfsTree(const std::filesystem::path& root, const std::vector<FakeCameraNode>& nodes);

} // namespace platform::camera
