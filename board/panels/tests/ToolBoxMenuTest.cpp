// The tool box's own menus: composed items, the check of the current mode, equal widths, the capture menu at
// the normal size, the disabled Select Area and the mirrored look of right-to-left languages.
#include <filesystem>
#include <string>

#include "board/panels/ToolBoxMenu.h"
#include "board/panels/tests/PanelFixture.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/window/Screen.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

class ToolBoxMenuTest : public PanelTest {
protected:
    // The default texts are loaded and installed as the UI language before any menu is built,
    // since the items are composed from them.
    void SetUp() override
    {
        PanelTest::SetUp();
        language_.LoadDefaultTexts();
        SetUiLanguage(&language_);
    }
    void TearDown() override
    {
        menu_.reset();
        // Unset before the member language object is destroyed, so no later test is left pointing
        // at it.
        SetUiLanguage(nullptr);
        PanelTest::TearDown();
    }
    CToolBoxMenu& Create()
    {
        menu_ = std::make_unique<CToolBoxMenu>();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in a function
        // that returns void.
        EXPECT_TRUE(menu_->Create(IDD_LAYERED_PANEL, nullptr));
        main_->InstallIn(*menu_);
        return *menu_;
    }
    void Show(int kind, int size)
    {
        // Kind 1 is the mode menu and kind 2 the capture menu, as the tests below use them; size 0
        // is small and 1 normal.
        menu_->ShowMenu(kind, size);
        menu_->SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        menu_->ShowWindow(SW_SHOWNOACTIVATE);
        PumpMessages();
    }
    // Opaque-ish pixels of an item's picture in the columns [x0, x1).
    static int InkIn(Gdiplus::Bitmap* picture, int x0, int x1)
    {
        // Counts dark, mostly opaque pixels (alpha above 0x80, red below 0x60), leaving out two
        // rows at the top and bottom, with the columns clamped to the picture. For columns [2, 30)
        // of a 36-high picture, 28 columns × 32 rows are scanned.
        int n = 0;
        for (int x = std::max(0, x0); x < std::min<int>(x1, picture->GetWidth()); ++x)
            for (int y = 2; y < static_cast<int>(picture->GetHeight()) - 2; ++y) {
                Gdiplus::Color c;
                picture->GetPixel(x, y, &c);
                if (c.GetAlpha() > 0x80 && c.GetR() < 0x60)
                    ++n;
            }
        return n;
    }

    CMgrLanguage language_;
    std::unique_ptr<CToolBoxMenu> menu_;
};

TEST_F(ToolBoxMenuTest, ItemsOfAMenuShareTheWidestWidth)
{
    CToolBoxMenu& menu = Create();
    ASSERT_TRUE(menu.m_bInitialized);
    for (CButtonInfoArray* table : {&menu.m_arrModeItems, &menu.m_arrCaptureItems}) {
        for (int size = 0; size < 2; ++size) {
            SCOPED_TRACE(size);
            const LONG width = (*table)[0].m_layout[size].size.cx;
            // Each item must be wider than the check column (32 small, 40 normal) plus 25.
            EXPECT_GT(width, (size ? 40 : 32) + 25);
            for (INT_PTR i = 0; i < table->GetSize(); ++i) {
                EXPECT_EQ((*table)[i].m_layout[size].size.cx, width);
                EXPECT_EQ((*table)[i].m_layout[size].ptPos.x, 1);
                EXPECT_EQ((*table)[i].m_bHoverHighlight, 1);
            }
        }
    }
    ASSERT_EQ(menu.m_arrModeItems.GetSize(), 3);
    EXPECT_EQ(menu.m_arrModeItems[0].m_nID, 102);
    EXPECT_EQ(menu.m_arrModeItems[1].m_nID, 101);
    EXPECT_EQ(menu.m_arrModeItems[2].m_nID, 100);
    // At the normal size the items start 12 below the top and are 40 high, so the second item is
    // at y 52; the menu is the item width plus 1 on each side and 12 + 120 + 12 high.
    EXPECT_EQ(menu.m_arrModeItems[1].m_layout[1].ptPos.y, 12 + 40);
    EXPECT_EQ(menu.m_sizeMenu[1][1].cx, menu.m_arrModeItems[0].m_layout[1].size.cx + 2);
    EXPECT_EQ(menu.m_sizeMenu[1][1].cy, 12 + 3 * 40 + 12);
    EXPECT_EQ(menu.m_sizeMenu[0][2].cy, 21 + 2 * 40 + 21) << "the capture icons are 40 high at both sizes";
}

TEST_F(ToolBoxMenuTest, ModeMenuChecksTheCurrentModeOnly)
{
    CToolBoxMenu& menu = Create();
    for (int size = 0; size < 2; ++size)
        for (int mode : {100, 101, 102}) {
            SCOPED_TRACE(std::to_string(size) + " mode " + std::to_string(mode));
            menu.m_nCheckedMode = mode;
            Show(1, size);
            const int column = size ? 40 : 32;
            for (INT_PTR i = 0; i < menu.m_arrModeItems.GetSize(); ++i) {
                auto* picture = menu.m_arrModeItems[i].m_layout[size].pIcon;
                ASSERT_NE(picture, nullptr);
                // Only the checked mode may have ink in the check column, kept 2 away from each
                // edge.
                EXPECT_EQ(InkIn(picture, 2, column - 2) > 0, menu.m_arrModeItems[i].m_nID == mode)
                    << menu.m_arrModeItems[i].m_nID;
            }
            ASSERT_EQ(menu.m_arrButtons.GetSize(), 3);
            RECT rc;
            menu.GetWindowRect(&rc);
            EXPECT_EQ(rc.right - rc.left, menu.m_sizeMenu[size][1].cx);
        }
}

TEST_F(ToolBoxMenuTest, CaptureMenuIsAlwaysNormalSizeAndGreysSelectArea)
{
    CToolBoxMenu& menu = Create();
    menu.m_bCaptureAreaDisabled = 0;
    Show(2, 0);
    // A small capture request is raised to the normal size, and the window takes the normal
    // capture menu's size.
    EXPECT_EQ(menu.m_nMenuSize, 1);
    RECT rc;
    menu.GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, menu.m_sizeMenu[1][2].cx);
    EXPECT_EQ(rc.bottom - rc.top, menu.m_sizeMenu[1][2].cy);
    auto* selectArea = menu.m_arrCaptureItems[1].m_layout[1].pIcon;
    const int width = static_cast<int>(selectArea->GetWidth());
    EXPECT_GT(InkIn(selectArea, 0, width), 0) << "black text and icon";
    menu.m_bCaptureAreaDisabled = 1;
    Show(2, 1);
    EXPECT_EQ(InkIn(selectArea, 0, width), 0) << "grey text and the grey icon";
    // Disabling Select Area greys only that item; Full Screen, item 0, keeps its dark ink.
    EXPECT_GT(InkIn(menu.m_arrCaptureItems[0].m_layout[1].pIcon, 0, width), 0) << "Full Screen stays black";
}

TEST_F(ToolBoxMenuTest, ChosenItemGoesOnAsItsCommand)
{
    CToolBoxMenu& menu = Create();
    Show(1, 1);
    // Device 3 and the click must come through with id 102, value 2 and device 3.
    menu.SendMessage(WM_PANEL_COMMAND, kPanelCommand,
                     reinterpret_cast<LPARAM>(new COMMAND_DATA{102 + kButtonIdOffset, kCommandValueClick, 3}));
    ASSERT_EQ(main_->m_commands.size(), 1u);
    EXPECT_EQ(main_->m_commands[0].nID, 102);
    EXPECT_EQ(main_->m_commands[0].nValue, 2);
    EXPECT_EQ(main_->m_commands[0].nDevice, 3);
}

TEST_F(ToolBoxMenuTest, RightToLeftMirrorsCheckColumnAndLine)
{
    // Set before Create, so the menu is built mirrored.
    language_.RightToLeft = true;
    CToolBoxMenu& menu = Create();
    menu.m_nCheckedMode = 102;
    Show(1, 1);
    auto* picture = menu.m_arrModeItems[0].m_layout[1].pIcon;
    const int w = static_cast<int>(picture->GetWidth());
    EXPECT_EQ(InkIn(picture, 2, 28), 0) << "nothing left of the text";
    // Mirrored: the left columns 2 to 28 hold no ink, while the last 36 columns hold the check.
    EXPECT_GT(InkIn(picture, w - 38, w - 2), 0) << "the check on the right";
    platform::screen::SetDesktopColor(RGB(0, 128, 255));
    platform::screen::Compose();
    RECT rc;
    menu.GetWindowRect(&rc);
    // The line probed 41 in from the right must differ from the spot 41 in from the left and be
    // less blue there (the low byte of an ARGB pixel is blue) than the bare ground.
    const uint32_t line = platform::screen::GetPixel(rc.right - 41, rc.top + 4);
    const uint32_t ground = platform::screen::GetPixel(rc.left + 41, rc.top + 4);
    EXPECT_NE(line, ground);
    EXPECT_LT(line & 0xFF, ground & 0xFF) << std::hex << line << " " << ground;
}

// Both menus on the virtual screen, written to PNG for a person to look at and probed at an item centre.
TEST_F(ToolBoxMenuTest, MenusShowTheirArtwork)
{
    const std::filesystem::path folder = SLW_PNG_OUT_DIR;
    std::filesystem::create_directories(folder);
    platform::screen::SetDesktopColor(RGB(0, 128, 255));
    CToolBoxMenu& menu = Create();
    struct Shot {
        const char* name;
        int kind, size;
    };
    for (const Shot& shot : {Shot{"menu-mode-small", 1, 0}, Shot{"menu-mode-normal", 1, 1},
                             Shot{"menu-capture", 2, 1}}) {
        SCOPED_TRACE(shot.name);
        // The checked mode and the disabled Select Area are set before every Show, so each shot
        // starts from the same state.
        menu.m_nCheckedMode = 101;
        menu.m_bCaptureAreaDisabled = 1;
        Show(shot.kind, shot.size);
        ASSERT_TRUE(platform::screen::WritePng(folder / (std::string(shot.name) + ".png")));
        auto* first = static_cast<CToolBoxButton*>(menu.m_arrButtons[0]);
        RECT rc;
        first->GetWindowRect(&rc);
        // The centre of the first item must not be the bare desktop colour, so something was drawn
        // there.
        EXPECT_NE(platform::screen::GetPixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2), 0xFF0080FFu);
    }
}

}  // namespace
