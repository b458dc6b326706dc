// Pan/Tilt on a real X display (a private Xvfb): the canvas over the picture lets a press through to the view.
#include "board/camera/tests/CameraFixture.h"
#include "platform/camera/CameraCapture.h"
#include "platform/media/testing/FakeCapture.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
// X headers last: their macros would break the others.
#include "platform/window/tests/X11Env.h"
#include <X11/extensions/XTest.h>
#include "board/camera/tests/CameraOnDisplay.h"

namespace {

using namespace slwtest;

const auto* g_env = RegisterX11Env();

// Messages as the application's loop hands them out (each window on the way up may take one first), until
// `done` holds; false after `ms` of real time.
bool PumpThroughPreTranslateUntil(const std::function<bool()>& done, unsigned ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const UINT_PTR t = SetTimer(nullptr, 0, static_cast<UINT>(left.count()), nullptr);
        MSG m;
        const BOOL got = GetMessageW(&m, nullptr, 0, 0);
        KillTimer(nullptr, t);
        if (got <= 0)
            return done();
        if (!CWnd::WalkPreTranslateTree(nullptr, &m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    return true;
}

using CameraCommandsX11 = camtest::CameraOnDisplayTest;

} // namespace

TEST_F(CameraCommandsX11, PanTiltPressReachesThePictureThroughTheCanvas)
{
    Display* d = TestDpy();
    CDlgCamera& camera = ShowCamera();
    CFakeCameraCanvas& canvas = *canvas_;
    camera.ShowCanvas(1);
    const RECT picture = camera.PictureRectOnScreen();
    const POINT centre{(picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2};
    ASSERT_TRUE(PumpUntil([&] { return canvas.GetWindow()->IsWindowVisible() != FALSE; }));
    // Over the window it is owned by, as the main dialog keeps it.
    canvas.m_window.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A faint layer: its pixels take the pointer, as the camera canvas's do.
    CDIB& layer = canvas.m_window.m_dibLayer;
    ASSERT_NE(layer.m_pBits, nullptr);
    std::fill_n(reinterpret_cast<uint32_t*>(layer.m_pBits), static_cast<size_t>(layer.m_nWidth) * layer.m_nHeight,
                0x20000000u);
    canvas.m_window.UpdateLayered();
    // Drawing: the canvas takes the pointer.
    EXPECT_EQ(::WindowFromPoint(centre), canvas.GetWindow()->m_hWnd);

    COMMAND_DATA panTilt{415, kCommandValueClick, 0};
    CDlgCamera::PanelCommandCallback(&camera, &panTilt);
    EXPECT_TRUE(canvas.GetWindow()->GetExStyle() & WS_EX_TRANSPARENT);
    EXPECT_EQ(::WindowFromPoint(centre), camera.m_view.m_hWnd);
    XTestFakeMotionEvent(d, -1, centre.x, centre.y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    // The press reached the view below the canvas and started a pan/tilt drag.
    EXPECT_TRUE(PumpThroughPreTranslateUntil([&] { return camera.m_bPanDrag == 1; }));
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    EXPECT_TRUE(PumpThroughPreTranslateUntil([&] { return camera.m_bPanDrag == 0; }));
}
