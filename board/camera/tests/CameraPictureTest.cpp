// The shown camera window and its panels as pictures: written to PNG beside the test binary and probed.
#include "board/camera/tests/CameraFixture.h"

#include <filesystem>

using namespace camtest;
namespace wt = platform::window::testing;

namespace {

uint32_t Rgb(uint32_t argb)
{
    return argb & 0xFFFFFF;
}

std::filesystem::path PictureFile(const char* name)
{
    return std::filesystem::path(SLW_TEST_OUTPUT_DIR) / name;
}

} // namespace

TEST_F(CameraTest, ShownWindowPicture)
{
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    wt::AdvanceAndPump(300);
    platform::screen::Compose();
    ASSERT_TRUE(platform::screen::WritePng(PictureFile("camera-window.png")));

    RECT view;
    camera.m_view.GetWindowRect(&view);
    const int midY = (view.top + view.bottom) / 2;
    // Black view with the no-camera text centred in white.
    EXPECT_EQ(Rgb(platform::screen::GetPixel(view.left + 5, view.top + 5)), 0u);
    int whiteLeft = -1;
    int whiteRight = -1;
    for (int y = midY - 20; y <= midY + 20; ++y)
        for (int x = view.left; x < view.right; ++x)
            if (Rgb(platform::screen::GetPixel(x, y)) == 0xFFFFFF) {
                whiteLeft = whiteLeft < 0 ? x : std::min(whiteLeft, x);
                whiteRight = std::max(whiteRight, x);
            }
    ASSERT_GE(whiteLeft, 0);
    EXPECT_NEAR((whiteLeft + whiteRight) / 2, (view.left + view.right) / 2, 6);
    // The frame is blue while the camera canvas is active, grey otherwise.
    EXPECT_EQ(Rgb(platform::screen::GetPixel(view.left - 3, midY)), 0x32AFFFu);
    main_->SetActiveCanvas(0);
    camera.InvalidateViewFrame();
    wt::PumpMessages();
    platform::screen::Compose();
    EXPECT_EQ(Rgb(platform::screen::GetPixel(view.left - 3, midY)), 0x7F7F7Fu);
    // Every button shows its picture at its place.
    for (int i = 0; i < kCameraButtons; ++i) {
        RECT b;
        camera.m_buttons[i].GetWindowRect(&b);
        RECT client = b;
        camera.ScreenToClient(&client);
        const int w = camera.m_nPictureWidth;
        const CameraButtonEntry& entry = kCameraButtonTable[i];
        EXPECT_EQ(client.left, entry.x < 0 ? w + entry.x : entry.x);
        bool ink = false;
        for (int y = b.top + 4; y < b.bottom - 4 && !ink; ++y)
            for (int x = b.left + 4; x < b.right - 4 && !ink; ++x) {
                const uint32_t c = Rgb(platform::screen::GetPixel(x, y));
                ink = ((c >> 8) & 0xFF) < 0xC0;
            }
        EXPECT_TRUE(ink) << entry.command;
    }
    // Busy: the busy text wins over the running picture.
    camera.m_view.m_bRunning = 1;
    camera.m_view.m_bBusy = 1;
    camera.m_view.Invalidate(FALSE);
    wt::PumpMessages();
    platform::screen::Compose();
    ASSERT_TRUE(platform::screen::WritePng(PictureFile("camera-window-busy.png")));
    bool white = false;
    for (int x = view.left; x < view.right && !white; ++x)
        white = Rgb(platform::screen::GetPixel(x, midY)) == 0xFFFFFF ||
                Rgb(platform::screen::GetPixel(x, midY + 4)) == 0xFFFFFF;
    EXPECT_TRUE(white);
}
