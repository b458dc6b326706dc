// The shown camera window on a real X display (a private Xvfb): the frame, the status text and the buttons as
// the display shows them, written to PNG from the root window.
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
#include "platform/media/testing/FakeCapture.h"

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

TEST(CameraX11, ShownWindowOnTheDisplay)
{
    platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
    RegisterPanelTemplates();
    platform::camera::ScopedFakeCameraDevices cameras;
    platform::camera::RegisterCameraDeviceProvider();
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
        RECT view;
        camera.m_view.GetWindowRect(&view);
        const int midY = (view.top + view.bottom) / 2;
        EXPECT_TRUE(PumpUntil([&] { return RootPixel(view.left - 3, midY) == 0x32AFFF; }));
        EXPECT_EQ(RootPixelWhen(view.left + 4, view.top + 4, [](uint32_t p) { return p == 0; }), 0u);
        bool white = false;
        for (int y = midY - 20; y <= midY + 20 && !white; y += 2) {
            XImage* row =
                XGetImage(d, DefaultRootWindow(d), view.left, y, view.right - view.left, 1, AllPlanes, ZPixmap);
            ASSERT_NE(row, nullptr);
            for (int x = 0; x < view.right - view.left && !white; ++x)
                white = (XGetPixel(row, x, 0) & 0xFFFFFF) == 0xFFFFFF;
            XDestroyImage(row);
        }
        EXPECT_TRUE(white);
        RECT pen;
        camera.FindCommandButton(416)->GetWindowRect(&pen);
        EXPECT_EQ(RootPixelWhen((pen.left + pen.right) / 2 - 20, (pen.top + pen.bottom) / 2,
                                [](uint32_t p) { return p == 0x4B4B4B; }),
                  0x4B4B4Bu); // the checked Drawing button shows its pressed face
        EXPECT_TRUE(WriteRootPng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "camera-window-x11.png"));
        main.SetActiveCanvas(0);
        camera.InvalidateViewFrame();
        EXPECT_TRUE(PumpUntil([&] { return RootPixel(view.left - 3, midY) == 0x7F7F7F; }));
        main.m_pCameraCanvas = nullptr;
        camera.m_pCanvas = nullptr;
    }
    SetDeviceProvider(CLSID_VideoInputDeviceCategory, {});
}

TEST(CameraX11, LivePreviewOnTheDisplay)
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
    orbiscale::DllRegisterServer();
    auto capture = std::make_shared<platform::media::testing::CFakeCapture>(640, 480, MEDIASUBTYPE_RGB24);
    capture->SetManualFrames(true);
    capture->SetNumberBlocks(true);
    platform::camera::SetCaptureFilterFactory(
        [capture](const platform::camera::CameraDevice&) { return std::static_pointer_cast<IBaseFilter>(capture); });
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
        // The red marker of the fake's picture, aspect-fitted into the view with black at the sides.
        EXPECT_TRUE(PumpUntil([&] { return RootPixel(left + 10, view.top + 10) == 0xFF0000; }));
        EXPECT_EQ(RootPixel(view.left + 3, view.top + vh / 2), 0u);
        EXPECT_TRUE(WriteRootPng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "camera-preview-x11.png"));
        camera.TearDownPreviewGraph();
        main.m_pCameraCanvas = nullptr;
        camera.m_pCanvas = nullptr;
    }
    platform::camera::SetCaptureFilterFactory({});
    orbiscale::DllUnregisterServer();
    SetDeviceProvider(CLSID_VideoInputDeviceCategory, {});
}
