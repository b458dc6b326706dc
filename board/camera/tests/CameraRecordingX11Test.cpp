// A recording on a real X display (a private Xvfb): the indicator's clock over the camera picture, written to
// PNG from the root window.
#include "board/camera/DlgCamera.h"
#include "board/camera/testing/FakeCameraCanvas.h"
#include "board/panels/testing/FakeMainDialog.h"
#include "board/services/MgrSettingData.h"
#include "platform/camera/CameraDevices.h"
#include "platform/gdi/Resources.h"
#include "platform/gdi/detail/Codecs.h"
#include "filters/orbiscale/Orbiscale.h"
#include "platform/camera/CameraCapture.h"
#include "platform/media/FilterRegistry.h"
#include "platform/media/FrameMapping.h"
#include "platform/media/testing/FakeCapture.h"
#include "platform/window/Clock.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
// X headers last: their macros would break the others.
#include "platform/window/tests/X11Env.h"
#include "board/camera/tests/RootWindowPng.h"

namespace {

using namespace slwtest;

const auto* g_env = RegisterX11Env();


} // namespace

TEST(RecordingX11, IndicatorShowsTheClockOverThePicture)
{
    platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
    RegisterPanelTemplates();
    platform::camera::FakeCameraNode node;
    node.node = "video0";
    node.card = "Cam";
    node.usbVendor = 0x046d;
    node.usbProduct = 0x0825;
    platform::camera::ScopedFakeCameraDevices cameras({node});
    platform::camera::RegisterCameraDeviceProvider();
    platform::media::SetFrameMappingName("/slw-recording-x11-" + std::to_string(getpid()));
    auto capture = std::make_shared<platform::media::testing::CFakeCapture>(640, 480, MEDIASUBTYPE_RGB24);
    capture->SetManualFrames(true);
    capture->SetNumberBlocks(true);
    platform::camera::SetCaptureFilterFactory(
        [capture](const platform::camera::CameraDevice&) { return std::static_pointer_cast<IBaseFilter>(capture); });
    const auto folder = std::filesystem::temp_directory_path() / ("slw-recording-x11-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    CMgrSettingData settings;
    CFakeMainDialog main;
    main.m_pSettings = &settings;
    Display* d = TestDpy();
    main.m_rcScreen = RECT{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    {
        CDlgCamera camera;
        ASSERT_TRUE(camera.Create(IDD_CAMERA, nullptr));
        CFakeCameraCanvas canvas(&camera);
        main.m_pCameraCanvas = &canvas;
        camera.m_pCanvas = &canvas;
        ShowCameraWindow(camera, nullptr);
        camera.m_cmbCamera.SetCurSel(0);
        ASSERT_EQ(camera.OnCbnSelchangeCamera(), 0);
        camera.KillTimer(0);
        ASSERT_EQ(camera.BuildPreviewGraph(), 1);
        capture->ReleaseFrames(1);
        RECT view;
        camera.m_view.GetWindowRect(&view);
        const int vw = view.right - view.left, vh = view.bottom - view.top;
        const int left = view.left + (vw - vh * 640 / 480) / 2;
        EXPECT_TRUE(PumpUntil([&] { return RootPixel(left + 10, view.top + 10) == 0xFF0000; }));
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
        main.m_pCameraCanvas = nullptr;
        camera.m_pCanvas = nullptr;
    }
    std::filesystem::remove_all(folder);
    platform::camera::SetCaptureFilterFactory({});
    platform::media::SetFrameMappingName("");
    SetDeviceProvider(CLSID_VideoInputDeviceCategory, {});
}
