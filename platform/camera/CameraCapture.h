// The capture filter of a V4L2 camera: its formats as IAMStreamConfig capabilities (MJPG, YUYV as YUY2, RGB24),
// mmap streaming on its own thread, the camera and picture controls over V4L2 controls, and the UVC extension
// units of the camera as topology nodes. Tests put a scripted fake in its place through the factory.
#pragma once

#include "platform/camera/CameraDevices.h"
#include "platform/media/BaseFilter.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace platform::camera {

// Makes the capture filter a device entry binds to. The default opens the V4L2 node.
using CaptureFilterFactory = std::function<std::shared_ptr<IBaseFilter>(const CameraDevice& device)>;
// Installs a factory (tests: a scripted fake); an empty one restores the V4L2 filter.
void SetCaptureFilterFactory(CaptureFilterFactory factory);
std::shared_ptr<IBaseFilter> MakeCaptureFilter(const CameraDevice& device);

// One extension unit of a camera's VideoControl interface.
struct ExtensionUnit {
    int unitId;
    std::array<uint8_t, 16> guid; // as stored in the descriptor (the GUID's memory layout)
};
// The extension units in a USB device's raw configuration descriptors (sysfs "descriptors"), in order. Only
// units inside a VideoControl interface count; a truncated descriptor ends the walk.
std::vector<ExtensionUnit> ParseExtensionUnits(const std::vector<uint8_t>& descriptors);
// The USB device's "descriptors" file of a video node below `sysfsRoot`; empty when there is none.
std::vector<uint8_t> ReadUsbDescriptors(const std::filesystem::path& sysfsRoot, const std::string& node);

// The V4L2 capture filter.
std::shared_ptr<IBaseFilter> MakeV4L2CaptureFilter(const CameraDevice& device);

} // namespace platform::camera
