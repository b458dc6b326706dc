// A recording on a real X display (a private Xvfb): the indicator's clock over the camera picture, written to
// PNG from the root window.
#include "board/camera/tests/CameraFixture.h"
#include "platform/camera/CameraCapture.h"
#include "platform/media/FrameMapping.h"
#include "platform/media/testing/FakeCapture.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
// X headers last: their macros would break the others.
#include "platform/window/tests/X11Env.h"
#include "board/camera/tests/CameraOnDisplay.h"
#include "board/camera/tests/RootWindowPng.h"

namespace {

using namespace slwtest;

const auto* g_env = RegisterX11Env();

using RecordingX11 = camtest::CameraOnDisplayTest;

} // namespace

TEST_F(RecordingX11, IndicatorShowsTheClockOverThePicture)
{
    Display* d = TestDpy();
    platform::media::SetFrameMappingName("/slw-recording-x11-" + std::to_string(getpid()));
    const auto folder = std::filesystem::temp_directory_path() / ("slw-recording-x11-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    ShowLivePreview();
    CDlgCamera& camera = *camera_;
    const POINT marker = PreviewMarker();
    EXPECT_TRUE(PumpUntil([&] { return RootPixel(marker.x, marker.y) == 0xFF0000; }));
    camera.m_strOutputPath = (folder / "0001.avi").wstring().c_str();
    ASSERT_TRUE(camera.BuildRecordingGraph(0));
    EXPECT_EQ(std::wstring(camera.m_strClockText), L"00:00");
    RECT indicator;
    camera.m_indicator.GetWindowRect(&indicator);
    // White clock digits inside the indicator, over the picture.
    auto whiteInIndicator = [&] {
        XImage* img = XGetImage(d, DefaultRootWindow(d), indicator.left, indicator.top,
                                indicator.right - indicator.left, indicator.bottom - indicator.top, AllPlanes,
                                ZPixmap);
        if (!img)
            return false;
        bool white = false;
        for (int y = 0; y < img->height && !white; ++y)
            for (int x = 0; x < img->width && !white; ++x)
                white = (XGetPixel(img, x, y) & 0xFFFFFF) == 0xFFFFFF;
        XDestroyImage(img);
        return white;
    };
    EXPECT_TRUE(PumpUntil(whiteInIndicator));
    // Record gives up its red while the recording runs.
    RECT record;
    camera.FindCommandButton(400)->GetWindowRect(&record);
    EXPECT_TRUE(PumpUntil([&] {
        const uint32_t p = RootPixel((record.left + record.right) / 2, (record.top + record.bottom) / 2);
        return ((p >> 16) & 0xFF) < 0xC0 || ((p >> 8) & 0xFF) > 0x80;
    }));
    EXPECT_TRUE(WriteRootPng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "camera-recording-x11.png"));
    camera.StopRecording();
    camera.TearDownPreviewGraph();
    std::filesystem::remove_all(folder);
    platform::media::SetFrameMappingName("");
}
