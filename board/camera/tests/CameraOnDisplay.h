// The camera window shown on the test's own X display, as the main dialog shows it. Include after
// board/camera/tests/CameraFixture.h, platform/camera/CameraCapture.h, platform/media/testing/FakeCapture.h and
// platform/window/tests/X11Env.h.
#pragma once

#include <memory>
#include <vector>

namespace camtest {

class CameraOnDisplayTest : public CameraWindowTest {
  protected:
    void SetUp() override
    {
        CameraWindowTest::SetUp();
        Display* d = slwtest::TestDpy();
        main_->m_rcScreen = RECT{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    }
    void TearDown() override
    {
        CameraWindowTest::TearDown();
        platform::camera::SetCaptureFilterFactory({});
    }

    CDlgCamera& ShowCamera(std::vector<FakeCameraNode> cameras = {})
    {
        MakeCamera(std::move(cameras));
        ShowCameraWindow(*camera_, nullptr);
        return *camera_;
    }

    // One plugged-in camera whose scripted 640 x 480 picture (red marker top left) is previewed; its first frame
    // is let through.
    std::shared_ptr<platform::media::testing::CFakeCapture> ShowLivePreview()
    {
        auto capture = std::make_shared<platform::media::testing::CFakeCapture>(640, 480, MEDIASUBTYPE_RGB24);
        capture->SetManualFrames(true);
        capture->SetNumberBlocks(true);
        platform::camera::SetCaptureFilterFactory([capture](const platform::camera::CameraDevice&) {
            return std::static_pointer_cast<IBaseFilter>(capture);
        });
        CDlgCamera& camera = ShowCamera({Other("video0", "Cam", "1-1")});
        camera.m_cmbCamera.SetCurSel(0);
        EXPECT_EQ(camera.OnCbnSelchangeCamera(), 0);
        camera.KillTimer(0);
        EXPECT_EQ(camera.BuildPreviewGraph(), 1);
        capture->ReleaseFrames(1);
        return capture;
    }

    // Where the red marker of the preview's picture shows: aspect-fitted into the view, black at the sides.
    POINT PreviewMarker() const
    {
        RECT view;
        camera_->m_view.GetWindowRect(&view);
        const int vw = view.right - view.left, vh = view.bottom - view.top;
        return POINT{view.left + (vw - vh * 640 / 480) / 2 + 10, view.top + 10};
    }
};

} // namespace camtest
