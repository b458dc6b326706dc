// The frame the layer draws for top-level windows with a caption: their title in the caption row, grey while
// inactive, gone with an empty title; windows without a caption get no frame.
#include <cstdlib>
#include <filesystem>

#include "platform/window/Screen.h"
#include "platform/window/tests/TestWindow.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

struct Ink {
    int dark = 0;  // text in the active colour
    int grey = 0;  // text in the inactive colour
};

// Pixels of the title's glyphs in a caption row: black-ish (active) or mid grey (inactive) on the white face.
Ink InkIn(const RECT& r)
{
    Ink ink;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t p = platform::screen::GetPixel(x, y) & 0xFFFFFF;
            const int g = static_cast<int>(p & 0xFF);
            if (g < 0x60)
                ++ink.dark;
            else if (g > 0x80 && g < 0xC0)
                ++ink.grey;
        }
    return ink;
}

class CaptionTest : public WindowTest {};

TEST_F(CaptionTest, WindowsWithACaptionDrawTheirTitle)
{
    const RECT frame{100, 100, 500, 300};
    HWND h = Make(frame, WS_OVERLAPPEDWINDOW, 0, nullptr, L"Slatewise caption");
    ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
    PumpMessages();
    RECT client{};
    GetClientRect(h, &client);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    const int border = origin.x - frame.left;
    const RECT caption{frame.left + border, frame.top + border, frame.right - border, origin.y};
    ASSERT_EQ(caption.bottom - caption.top, 23);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "slw-caption-test";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(platform::screen::WritePng(dir / "caption-active.png"));

    const Ink active = InkIn(caption);
    EXPECT_GT(active.dark, 40) << "the title's glyphs";
    EXPECT_EQ(platform::screen::GetPixel(caption.right - 4, caption.top + 2) & 0xFFFFFF, 0xFFFFFFu) << "the face";
    EXPECT_EQ(platform::screen::GetPixel(frame.left, frame.top + 100) & 0xFFFFFF, 0xAAAAAAu) << "the outline";
    EXPECT_EQ(platform::screen::GetPixel(frame.left + 3, frame.bottom - 3) & 0xFFFFFF, 0xFFFFFFu) << "the frame";

    // Another program takes the foreground: the title greys.
    platform::window::testing::ActivateForeignApplication(nullptr);
    PumpMessages();
    ASSERT_TRUE(platform::screen::WritePng(dir / "caption-inactive.png"));
    const Ink inactive = InkIn(caption);
    EXPECT_EQ(inactive.dark, 0);
    EXPECT_GT(inactive.grey, 40);

    // A new title replaces the old at once; an empty one leaves the face.
    SetWindowTextW(h, L"");
    PumpMessages();
    const Ink none = InkIn(caption);
    EXPECT_EQ(none.dark + none.grey, 0);

    // Without a caption there is no frame: the top row is the window's own.
    HWND plain = Make(RECT{600, 100, 800, 200}, WS_POPUP | WS_VISIBLE, 0, nullptr, L"No caption");
    PumpMessages();
    EXPECT_NE(platform::screen::GetPixel(600, 100) & 0xFFFFFF, 0xAAAAAAu);
    EXPECT_EQ(InkIn(RECT{608, 100, 790, 123}).dark, 0);
    DestroyWindow(plain);
}

}  // namespace
