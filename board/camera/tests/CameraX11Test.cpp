// The shown camera window on a real X display (a private Xvfb): the frame, the status text and the buttons as
// the display shows them, written to PNG from the root window.
#include "board/camera/tests/CameraFixture.h"
#include "filters/orbiscale/Orbiscale.h"
#include "platform/camera/CameraCapture.h"
#include "platform/media/testing/FakeCapture.h"

#include <filesystem>
#include <gtest/gtest.h>
// X headers last: their macros would break the others.
#include "platform/window/tests/X11Env.h"
#include "board/camera/tests/CameraOnDisplay.h"
#include "board/camera/tests/RootWindowPng.h"

namespace {

using namespace slwtest;

const auto* g_env = RegisterX11Env();

using CameraX11 = camtest::CameraOnDisplayTest;

} // namespace

TEST_F(CameraX11, ShownWindowOnTheDisplay)
{
    Display* d = TestDpy();
    CDlgCamera& camera = ShowCamera();
    RECT view;
    camera.m_view.GetWindowRect(&view);
    const int midY = (view.top + view.bottom) / 2;
    EXPECT_TRUE(PumpUntil([&] { return RootPixel(view.left - 3, midY) == 0x32AFFF; }));
    EXPECT_EQ(RootPixelWhen(view.left + 4, view.top + 4, [](uint32_t p) { return p == 0; }), 0u);
    bool white = false;
    for (int y = midY - 20; y <= midY + 20 && !white; y += 2) {
        XImage* row = XGetImage(d, DefaultRootWindow(d), view.left, y, view.right - view.left, 1, AllPlanes, ZPixmap);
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
    main_->SetActiveCanvas(0);
    camera.InvalidateViewFrame();
    EXPECT_TRUE(PumpUntil([&] { return RootPixel(view.left - 3, midY) == 0x7F7F7F; }));
}

TEST_F(CameraX11, LivePreviewOnTheDisplay)
{
    orbiscale::DllRegisterServer();
    ShowLivePreview();
    RECT view;
    camera_->m_view.GetWindowRect(&view);
    const POINT marker = PreviewMarker();
    EXPECT_TRUE(PumpUntil([&] { return RootPixel(marker.x, marker.y) == 0xFF0000; }));
    EXPECT_EQ(RootPixel(view.left + 3, (view.top + view.bottom) / 2), 0u);
    EXPECT_TRUE(WriteRootPng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "camera-preview-x11.png"));
    camera_->TearDownPreviewGraph();
    orbiscale::DllUnregisterServer();
}
