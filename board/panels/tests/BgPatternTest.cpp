// Background dialog: what each button applies, the grid, a missing picture, and which keys and frame presses
// close or reach it.
#include <cstdlib>
#include <filesystem>

#include "board/panels/DlgBgPattern.h"
#include "board/panels/tests/PanelFixture.h"
#include "platform/base/testing/TestFiles.h"
#include "platform/window/Screen.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

class BgPatternTest : public PanelTest {
protected:
    // Returns the control's top-left corner in the dialog's client coordinates by converting its
    // screen window rectangle with ScreenToClient.
    POINT ClientPos(CDlgBgPattern& d, int control)
    {
        RECT rc;
        d.GetDlgItem(control)->GetWindowRect(&rc);
        d.ScreenToClient(&rc);
        return POINT{rc.left, rc.top};
    }
};

TEST_F(BgPatternTest, ButtonsApplyTheirBackground)
{
    CDlgBgPattern d;
    ASSERT_TRUE(d.Create(IDD_BG_PATTERN, nullptr));
    struct Case {
        int control;
        int kind;
        DWORD color;
    };
    // Each click must record exactly one background through ApplyBackgroundChoice: the first three
    // buttons give kind 0 with their colour, and the last four give their own kind with colour 0.
    const Case cases[] = {
        {1012, 0, 0xFF000000}, {1001, 0, 0xFFFFFFFF}, {1140, 0, 0xFF05300A}, {1143, 13, 0},
        {1146, 16, 0},         {1147, 17, 0},         {1148, 18, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Cleared before each click so the size check counts only that click.
        main_->m_backgrounds.clear();
        d.SendMessage(WM_COMMAND, MAKEWPARAM(c.control, BN_CLICKED),
                      reinterpret_cast<LPARAM>(d.GetDlgItem(c.control)->m_hWnd));
        ASSERT_EQ(main_->m_backgrounds.size(), 1u);
        EXPECT_EQ(main_->m_backgrounds[0].kind, c.kind);
        EXPECT_EQ(main_->m_backgrounds[0].color, c.color);
    }
    main_->m_backgrounds.clear();
    // No control window is passed in lParam, and no background may be recorded.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(1006, BN_CLICKED), 0);
    EXPECT_TRUE(main_->m_backgrounds.empty()) << "an id outside the table does nothing";
}

TEST_F(BgPatternTest, GridAndClientSize)
{
    // Fixes the desktop colour so the captured screen does not depend on the machine's current
    // desktop.
    platform::screen::SetDesktopColor(RGB(0, 0, 0));
    CDlgBgPattern d;
    ASSERT_TRUE(d.Create(IDD_BG_PATTERN, nullptr));
    d.ShowWindow(SW_SHOW);
    PumpMessages();
    TempFolder keep;
    // When SLW_KEEP_PANEL_PNG gives a prefix, a copy named prefix-bgpattern.png is kept outside
    // the temporary folder.
    ASSERT_TRUE(platform::screen::WritePng(keep.path() / "b.png"));
    if (const char* k = std::getenv("SLW_KEEP_PANEL_PNG"))
        std::filesystem::copy_file(keep.path() / "b.png", std::string(k) + "-bgpattern.png",
                                   std::filesystem::copy_options::overwrite_existing);
    RECT client;
    d.GetClientRect(&client);
    EXPECT_EQ(client.right, 453);
    EXPECT_EQ(client.bottom, 386);
    // The grid has a 42-point margin and a 63-point pitch, so 1014 (row 1, column 2) sits at
    // (42+126, 42+63) = (168, 105).
    const int rows[3][6] = {{1001, 1002, 1003, 1004, 1005, 1011},
                            {1012, 1013, 1014, 1015, 1016, 1017},
                            {1140, 1141, 1142, 1143, 1144, 1145}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c) {
            SCOPED_TRACE(rows[r][c]);
            const POINT p = ClientPos(d, rows[r][c]);
            EXPECT_EQ(p.x, 42 + 63 * c);
            EXPECT_EQ(p.y, 42 + 63 * r);
        }
    // The three source buttons share one row at y 290 and sit 123 apart, at x 42, 165 and 288.
    const int sources[3] = {1146, 1147, 1148};
    for (int i = 0; i < 3; ++i) {
        const POINT p = ClientPos(d, sources[i]);
        EXPECT_EQ(p.x, 42 + 123 * i);
        EXPECT_EQ(p.y, 290);
    }
    // The pictures show on their buttons: the plain white, black and green backgrounds.
    auto centre = [&](int control) {
        RECT rc;
        d.GetDlgItem(control)->GetWindowRect(&rc);
        return platform::screen::GetPixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    };
    // Only the low 24 bits are compared, so the pixel's top byte does not matter.
    EXPECT_EQ(centre(1001) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(centre(1012) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(centre(1140) & 0xFFFFFF, 0x05300Au);
    CString caption;
    d.GetWindowText(caption);
    EXPECT_EQ(caption, CString(L"Select background"));
    // 21 tools, matching the 18 grid buttons plus the 3 source buttons.
    EXPECT_EQ(d.m_toolTip.GetToolCount(), 21);
}

TEST_F(BgPatternTest, AMissingPictureShiftsTheRestOfItsRowLeft)
{
    TempFolder folder;
    // Every resource PNG except 880.png is linked into a fresh folder, and that folder becomes the
    // resource root, so one picture is missing.
    std::filesystem::create_directories(folder.path() / "png");
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(SLW_RESOURCE_DIR) / "png"))
        if (file.path().filename() != "880.png")
            std::filesystem::create_symlink(file.path(), folder.path() / "png" / file.path().filename());
    platform::gdi::SetResourceRoot(folder.path());
    CDlgBgPattern d;
    ASSERT_TRUE(d.Create(IDD_BG_PATTERN, nullptr));
    // 1002 keeps 105 while 1004 moves from 231 to the column-2 slot at 168, and 1011 moves from
    // 357 to 294.
    EXPECT_EQ(ClientPos(d, 1002).x, 105);
    EXPECT_EQ(ClientPos(d, 1004).x, 168) << "one step left";
    EXPECT_EQ(ClientPos(d, 1011).x, 294);
    EXPECT_EQ(ClientPos(d, 1012).x, 42) << "the next row is not affected";
    EXPECT_EQ(ClientPos(d, 1017).x, 357);
    // Puts the full resource set back for the tests that follow.
    platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
}

TEST_F(BgPatternTest, EnterKeepsItOpenEscAndTheSystemCloseEndIt)
{
    struct Case {
        const char* how;
        UINT message;
        WPARAM wParam;
        bool ends;
    };
    // The messages are posted and then pumped, so they pass through the queue like real input.
    const Case cases[] = {
        {"Enter", WM_COMMAND, IDOK, false},
        {"Esc", WM_COMMAND, IDCANCEL, true},
        {"system close", WM_SYSCOMMAND, SC_CLOSE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A fresh dialog for each case, because a case that ends the dialog leaves it hidden.
        CDlgBgPattern d;
        ASSERT_TRUE(d.Create(IDD_BG_PATTERN, nullptr));
        d.ShowWindow(SW_SHOW);
        d.PostMessage(c.message, c.wParam, 0);
        PumpMessages();
        EXPECT_EQ(!d.IsWindowVisible(), c.ends);
    }
}

TEST_F(BgPatternTest, FrameRightButtonOnlyOnTheDesktopScreen)
{
    // Counts the frame presses that reach the default handling.
    struct Counting : CDlgBgPattern {
        // Counts only the presses the dialog passes on to this handler.
        void OnNcRButtonDown(UINT, POINT) override { ++m_nSeen; }
        int m_nSeen = 0;
    };
    Counting d;
    ASSERT_TRUE(d.Create(IDD_BG_PATTERN, nullptr));
    // Kinds 0, 1 and then 0 again show that the check follows m_nScreenKind at each press; only
    // kind 0 lets the press through.
    for (int screen : {0, 1, 0}) {
        SCOPED_TRACE(screen);
        main_->m_nScreenKind = screen;
        const int before = d.m_nSeen;
        // HTCAPTION puts the press on the title bar.
        d.SendMessage(WM_NCRBUTTONDOWN, HTCAPTION, 0);
        EXPECT_EQ(d.m_nSeen - before, screen == 0 ? 1 : 0);
    }
}

}  // namespace
