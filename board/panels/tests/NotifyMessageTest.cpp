// The notification popup (its kinds, with and without its background picture) and the display-change message box.
#include <cstdlib>
#include <filesystem>

#include "board/panels/DlgMessage.h"
#include "board/panels/DlgNotify.h"
#include "board/panels/tests/PanelFixture.h"
#include "platform/base/testing/TestFiles.h"
#include "platform/window/Screen.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

// Writes the screen to a PNG in a temporary folder, failing the calling test if that fails. When
// SLW_KEEP_PANEL_PNG is set, copies the picture to that value plus the suffix, overwriting any
// earlier file. ASSERT_TRUE here returns only from this helper, not from the test.
void KeepPng(const char* suffix)
{
    TempFolder folder;
    const std::filesystem::path png = folder.path() / "face.png";
    ASSERT_TRUE(platform::screen::WritePng(png));
    if (const char* keep = std::getenv("SLW_KEEP_PANEL_PNG"))
        std::filesystem::copy_file(png, std::string(keep) + suffix, std::filesystem::copy_options::overwrite_existing);
}

// Counts pixels in a box of the screen that differ from a colour.
int Differing(int left, int top, int right, int bottom, uint32_t from)
{
    // Right and bottom are exclusive, so the text box (130,125)-(300,186) covers 170 x 61 = 10370
    // pixels.
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            n += platform::screen::GetPixel(x, y) != from;
    return n;
}

using NotifyTest = PanelTest;

TEST_F(NotifyTest, KindsShowTheirTextAndIconOverTheBackground)
{
    // The value GetPixel gives for the black desktop, with the top byte set.
    const uint32_t desktop = 0xFF000000;
    platform::screen::SetDesktopColor(RGB(0, 0, 0));
    CDlgNotify notify;
    ASSERT_TRUE(notify.Create(IDD_LAYERED_PANEL, nullptr));
    EXPECT_EQ(notify.m_nWidth, 230);
    EXPECT_EQ(notify.m_nHeight, 180);
    Gdiplus::RectF text;
    Gdiplus::RectF icon;
    ASSERT_TRUE(notify.GetLayoutRects(&text, &icon));
    // With the panel placed at (100,100), the text rectangle starts at screen x 130 and is 170
    // wide and 61 high. That is where the box (130,125)-(300,186) used below comes from. The icon
    // at (75,93) gives the 80 x 80 box from (175,193).
    EXPECT_EQ(text.X, 30);
    EXPECT_EQ(text.Width, 170);
    EXPECT_EQ(text.Height, 61);
    EXPECT_EQ(icon.X, 75);
    EXPECT_EQ(icon.Y, 93);
    // Both outputs null is reported as failure.
    EXPECT_FALSE(notify.GetLayoutRects(nullptr, nullptr));
    notify.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    notify.ShowWindow(SW_SHOWNOACTIVATE);

    // Kind 0 serves as the baseline. The plate colour is sampled inside the panel at (115,50), and
    // the counts of pixels differing from it in the text and icon boxes are what each later kind
    // must exceed by 20 and 200.
    notify.SetKind(0);
    PumpMessages();
    const uint32_t plate = platform::screen::GetPixel(100 + 115, 100 + 50);
    EXPECT_NE(plate, desktop) << "the background shows";
    const int plainText = Differing(130, 125, 300, 186, plate);
    const int plainIcon = Differing(175, 193, 255, 273, plate);
    for (int kind = 1; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        notify.SetKind(kind);
        PumpMessages();
        if (kind == 1)
            KeepPng("-notify.png");
        EXPECT_GT(Differing(130, 125, 300, 186, plate), plainText + 20) << "text drawn";
        EXPECT_GT(Differing(175, 193, 255, 273, plate), plainIcon + 200) << "icon drawn";
    }
    // An unknown kind such as 9 must draw exactly what kind 0 drew, pixel count for pixel count.
    notify.SetKind(9);
    PumpMessages();
    EXPECT_EQ(Differing(130, 125, 300, 186, plate), plainText);
    EXPECT_EQ(Differing(175, 193, 255, 273, plate), plainIcon);
}

// Only the listed pictures are copied into a fresh resource root, so loading the background fails.
// The panel must keep its 230 x 180 size and draw straight over the black desktop.
TEST_F(NotifyTest, WithoutItsBackgroundItKeepsItsSizeAndStillShowsTextAndIcon)
{
    // The program's pictures except the background.
    TempFolder folder;
    std::filesystem::create_directories(folder.path() / "png");
    for (int id : {888, 889, 887, 890, 256})
        std::filesystem::copy_file(std::filesystem::path(SLW_RESOURCE_DIR) / "png" / (std::to_string(id) + ".png"),
                                   folder.path() / "png" / (std::to_string(id) + ".png"));
    platform::gdi::SetResourceRoot(folder.path());
    platform::screen::SetDesktopColor(RGB(0, 0, 0));
    CDlgNotify notify;
    ASSERT_TRUE(notify.Create(IDD_LAYERED_PANEL, nullptr));
    EXPECT_EQ(notify.m_pBackground, nullptr);
    notify.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    notify.ShowWindow(SW_SHOWNOACTIVATE);
    notify.SetKind(4);
    PumpMessages();
    RECT rc;
    notify.GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, 230);
    EXPECT_EQ(rc.bottom - rc.top, 180);
    // Pixel (5,5) of the panel stays desktop black because nothing paints a background there.
    EXPECT_EQ(platform::screen::GetPixel(100 + 5, 100 + 5), 0xFF000000u) << "no background";
    EXPECT_GT(Differing(130, 125, 300, 186, 0xFF000000), 20) << "text drawn";
    EXPECT_GT(Differing(175, 193, 255, 273, 0xFF000000), 200) << "icon drawn";
    // Puts the resource root back so later tests load the full picture set.
    platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
}

using MessageTest = PanelTest;

TEST_F(MessageTest, KindsJoinTheirTextsWithALineBreak)
{
    struct Case {
        int kind;
        const wchar_t* text;
    };
    // Kinds 1 and 2 are two sentences joined by "\r\n", and kind 3 has no text.
    const Case cases[] = {
        {0, L"The screen resolution has been changed."},
        {1, L"You cannot perform operations on the specified screen because the display environment has been "
            L"changed.\r\nWhen using the Quiltcast function, you need to create a multi-display installation "
            L"environment."},
        {2, L"The display connection has been disconnected.\r\nWhen using the Quiltcast function, you need to "
            L"create a multi-display installation environment."},
        {3, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(CDlgMessage::TextOfKind(c.kind), CString(c.text));
    }
}

TEST_F(MessageTest, ShowsTheWarningIconAndOkOrTheSystemCloseOnlyHideIt)
{
    platform::screen::SetDesktopColor(RGB(0, 0, 0));
    CDlgMessage box;
    // The kind is set before Create, so the static text already holds it when the box first shows.
    box.m_nKind = 2;
    ASSERT_TRUE(box.Create(IDD_MESSAGE, nullptr));
    box.ShowWindow(SW_SHOW);
    PumpMessages();
    CString text;
    box.m_stcText.GetWindowText(text);
    EXPECT_EQ(text, CDlgMessage::TextOfKind(2));

    RECT client;
    box.GetClientRect(&client);
    POINT origin{0, 0};
    box.ClientToScreen(&origin);
    KeepPng("-message.png");
    // The sampled points are offsets from (20,15) in the client area, converted to screen
    // coordinates through the client origin.
    EXPECT_EQ(platform::screen::GetPixel(origin.x + 20 + 16, origin.y + 15 + 20), 0xFF000000u)
        << "the exclamation mark";
    EXPECT_EQ(platform::screen::GetPixel(origin.x + 20 + 10, origin.y + 15 + 24), 0xFFFFCC00u) << "the triangle";

    struct Close {
        const char* how;
        UINT message;
        WPARAM wParam;
    };
    // OK and the system close must both only hide the box: the window still exists afterwards and
    // shows the same text again.
    const Close closes[] = {{"OK", WM_COMMAND, IDOK}, {"system close", WM_SYSCOMMAND, SC_CLOSE}};
    for (const Close& c : closes) {
        SCOPED_TRACE(c.how);
        box.ShowWindow(SW_SHOW);
        box.PostMessage(c.message, c.wParam, 0);
        PumpMessages();
        EXPECT_TRUE(::IsWindow(box.m_hWnd));
        EXPECT_FALSE(box.IsWindowVisible());
    }
    box.ShowWindow(SW_SHOW);
    box.m_stcText.GetWindowText(text);
    EXPECT_EQ(text, CDlgMessage::TextOfKind(2)) << "the same text when shown again";
}

}  // namespace
