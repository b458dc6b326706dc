// The platform side of the live preview: extension units from a camera's descriptors, the converter's pixel work,
// the V4L2 capture filter (on the machine's cameras when there are any, and on a node that cannot be opened),
// the button helper's start and the device-change message.
#include "platform/camera/CameraCapture.h"
#include "platform/camera/DeviceMonitor.h"
#include "platform/camera/HelperApps.h"
#include "platform/camera/PreviewFilters.h"
#include "platform/media/CameraControls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <jpeglib.h>

using namespace platform::camera;

namespace {

const uint8_t kGuid1[16] = {0x26, 0x52, 0x21, 0x5A, 0x89, 0x32, 0x56, 0x41,
                            0x89, 0x4A, 0x5C, 0x55, 0x7C, 0xDF, 0x96, 0x64};
const uint8_t kGuid2[16] = {0x0A, 0x3E, 0x18, 0x74, 0x82, 0x54, 0x1A, 0x48,
                            0xB4, 0x02, 0x48, 0xB8, 0xB8, 0xC4, 0x9C, 0xC8};

void Append(std::vector<uint8_t>& d, std::initializer_list<uint8_t> bytes)
{
    d.insert(d.end(), bytes);
}

void AppendUnit(std::vector<uint8_t>& d, uint8_t id, const uint8_t* guid)
{
    Append(d, {26, 0x24, 0x06, id});
    d.insert(d.end(), guid, guid + 16);
    Append(d, {1, 1, 2, 1, 0x01, 0});
}

// A camera's configuration: a VideoControl interface with a terminal and two extension units, then a
// VideoStreaming interface whose MJPG format descriptor has the same subtype as an extension unit.
std::vector<uint8_t> TwoUnitDescriptors()
{
    std::vector<uint8_t> d;
    Append(d, {9, 0x02, 0, 0, 2, 1, 0, 0x80, 250});         // configuration
    Append(d, {8, 0x0B, 0, 2, 0x0E, 0x03, 0, 0});          // interface association
    Append(d, {9, 0x04, 0, 0, 1, 0x0E, 0x01, 0, 0});       // VideoControl
    Append(d, {13, 0x24, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 1, 1}); // header
    Append(d, {18, 0x24, 0x02, 1, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0}); // camera terminal
    AppendUnit(d, 4, kGuid1);
    AppendUnit(d, 6, kGuid2);
    Append(d, {9, 0x04, 1, 0, 0, 0x0E, 0x02, 0, 0}); // VideoStreaming
    Append(d, {11, 0x24, 0x06, 1, 1, 1, 0, 0, 0, 0, 0}); // MJPG format (not a unit here)
    AppendUnit(d, 9, kGuid1);                           // a stray unit outside VideoControl
    Append(d, {40, 0x24, 0x06});                        // truncated: ends the walk
    return d;
}

} // namespace

TEST(CameraPreviewPlatform, ExtensionUnitsFromTheDescriptors)
{
    const auto units = ParseExtensionUnits(TwoUnitDescriptors());
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].unitId, 4);
    EXPECT_EQ(std::memcmp(units[0].guid.data(), kGuid1, 16), 0);
    EXPECT_EQ(units[1].unitId, 6);
    EXPECT_EQ(std::memcmp(units[1].guid.data(), kGuid2, 16), 0);
    // The GUID bytes are the GUID's own memory layout, so a request's set compares directly.
    const GUID model1 = {0x5A215226, 0x3289, 0x4156, {0x89, 0x4A, 0x5C, 0x55, 0x7C, 0xDF, 0x96, 0x64}};
    EXPECT_EQ(std::memcmp(&model1, kGuid1, 16), 0);
    EXPECT_TRUE(ParseExtensionUnits({}).empty());
    EXPECT_TRUE(ParseExtensionUnits({0, 0x24}).empty()); // a zero length never loops

    // The descriptors file of the node's USB device in a sysfs tree.
    ScopedFakeCameraDevices fake;
    FakeCameraNode node;
    node.node = "video0";
    node.card = "Cam";
    node.usbVendor = 0x3a9c;
    node.usbProduct = 0x0f01;
    fake.Replace({node});
    const auto device = std::filesystem::canonical(fake.Root() / "class/video4linux/video0/device").parent_path();
    const auto bytes = TwoUnitDescriptors();
    std::ofstream(device / "descriptors", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(ReadUsbDescriptors(fake.Root(), "video0"), bytes);
    EXPECT_TRUE(ReadUsbDescriptors(fake.Root(), "video9").empty());
}

TEST(CameraPreviewPlatform, ConverterPixels)
{
    // YUY2 rows run top-down, the target bottom-up; studio white and black become 255 and 0.
    const uint8_t yuy2[8] = {235, 128, 16, 128, 16, 128, 235, 128}; // 2 x 2: row 0 white, black; row 1 black, white
    uint8_t bgra[16] = {};
    Yuy2ToBgra(yuy2, 2, 2, bgra);
    const uint8_t expected[16] = {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255};
    EXPECT_EQ(std::memcmp(bgra, expected, 16), 0);

    // A JPEG decodes into bottom-up rows; a broken one or another size is refused without harm.
    const int w = 64, h = 32;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = p[1] = p[2] = y < h / 2 ? 255 : 0; // top half white
        }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[static_cast<size_t>(cinfo.next_scanline) * w * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> jpeg(out, out + outSize);
    free(out);

    std::vector<uint8_t> target(static_cast<size_t>(w) * h * 4, 0x7F);
    ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), w, h, 4, target.data()));
    EXPECT_LT(target[0], 20);                                    // first row in memory: the picture's bottom
    EXPECT_GT(target[(static_cast<size_t>(h - 1) * w) * 4], 235); // last row: its top
    EXPECT_FALSE(DecodeJpeg(jpeg.data(), jpeg.size(), w * 2, h, 4, target.data()));
    std::vector<uint8_t> broken(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 3));
    broken.resize(jpeg.size(), 0xFF);
    DecodeJpeg(broken.data(), broken.size(), w, h, 4, target.data()); // either way: no crash, no overrun
    EXPECT_FALSE(DecodeJpeg(jpeg.data(), 3, w, h, 4, target.data()));
}

TEST(CameraPreviewPlatform, V4L2FilterOnAMissingNodeAndOnTheMachinesCameras)
{
    // A node that cannot be opened: no formats, no controls, and Run reports the failure.
    auto missing = MakeV4L2CaptureFilter({L"Gone", L"\\\\?\\v4l#gone#0", "video-slw-missing"});
    void* p = nullptr;
    ASSERT_EQ(missing->QueryInterface(IID_IAMStreamConfig, &p), S_OK);
    int count = -1, size = 0;
    EXPECT_EQ(static_cast<IAMStreamConfig*>(p)->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(missing->QueryInterface(IID_IAMCameraControl, &p), S_OK);
    long min = 0, max = 0, step = 0, def = 0, flags = 0;
    EXPECT_TRUE(FAILED(static_cast<IAMCameraControl*>(p)->GetRange(CameraControl_Zoom, &min, &max, &step, &def, &flags)));
    EXPECT_TRUE(FAILED(missing->Run(0)));
    EXPECT_EQ(missing->State(), State_Stopped);

    // The machine's cameras, when it has any: formats listed, roll never offered (V4L2 has no roll control).
    const auto devices = ListCameraDevices();
    if (devices.empty())
        std::printf("No V4L2 camera on this machine: the V4L2 filter was tried on a missing node only.\n");
    for (const CameraDevice& device : devices) {
        SCOPED_TRACE(device.node);
        auto filter = MakeV4L2CaptureFilter(device);
        ASSERT_EQ(filter->QueryInterface(IID_IAMStreamConfig, &p), S_OK);
        auto* config = static_cast<IAMStreamConfig*>(p);
        config->GetNumberOfCapabilities(&count, &size);
        EXPECT_EQ(size, static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)));
        for (int i = 0; i < count; ++i) {
            AM_MEDIA_TYPE* mt = nullptr;
            VIDEO_STREAM_CONFIG_CAPS caps{};
            ASSERT_EQ(config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)), S_OK);
            EXPECT_GT(caps.InputSize.cx, 0);
            DeleteMediaType(mt);
        }
        ASSERT_EQ(filter->QueryInterface(IID_IAMCameraControl, &p), S_OK);
        EXPECT_TRUE(FAILED(
            static_cast<IAMCameraControl*>(p)->GetRange(CameraControl_Roll, &min, &max, &step, &def, &flags)));
    }
}

TEST(CameraPreviewPlatform, ButtonHelperAndViewerOnLinux)
{
    // None ships: starting it beside the program fails, and nothing is found.
    auto helper = SystemButtonHelper();
    EXPECT_FALSE(helper->Find());
    EXPECT_FALSE(helper->Start({"/nonexistent-slw-folder/slwbm", "\\\\?\\usb#vid_3a9c&pid_0f01#1-1&mi_00#0"}));
    EXPECT_FALSE(helper->Start({}));
    // A program that does start is one child, reaped when it ends.
    EXPECT_TRUE(helper->Start({"/bin/true"}));
    helper->Close();
    std::string path, folder;
    EXPECT_FALSE(SystemViewerApp()->Find(&path, &folder));
    // The monitor starts (or reports that udev is not there) and stops cleanly.
    DeviceMonitor monitor;
    (void)monitor.Running();
}
