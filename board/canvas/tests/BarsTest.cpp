// The whiteboard's title bar, sub bar, page bar and page-number badge.
#include <filesystem>

#include "board/canvas/DlgDrawingBars.h"
#include "board/canvas/tests/CanvasFixture.h"
#include "board/panels/ToolBoxButton.h"
#include "platform/window/Screen.h"

using namespace slwtest;

namespace {

// Canvas fixture plus helpers that bring up a layered bar the way the main dialog would and read
// where its buttons ended up.
class BarsTest : public CanvasTest {
protected:
    template <typename Bar>
    Bar& Show(Bar& bar, int x, int y)
    {
        EXPECT_TRUE(bar.Create(IDD_LAYERED_PANEL, nullptr));
        main_->InstallIn(bar);
        bar.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        bar.ShowWindow(SW_SHOWNOACTIVATE);
        bar.RedrawLayer();
        platform::window::testing::PumpMessages();
        return bar;
    }
    // Returns the button's window rectangle in the bar's client coordinates. If the bar has no
    // button with that id, it returns an empty rectangle at the origin.
    static RECT ButtonRect(CDlgToolBoxBase& bar, int id)
    {
        RECT rc{0, 0, 0, 0};
        if (CToolBoxButton* button = bar.FindButton(id)) {
            button->GetWindowRect(&rc);
            bar.ScreenToClient(&rc);
        }
        return rc;
    }
};

}  // namespace

// Layout 1 sizes: the sub bar is one 40-px column and the page bar one 40-px row. The page-number
// badge fills x 40 to 160 between the back and next buttons.
TEST_F(BarsTest, SubBarAndPageBarLayOutTheirButtons)
{
    CDlgDrawingSubToolbar sub;
    Show(sub, 10, 100);
    EXPECT_EQ(sub.m_bInitialized, 1);
    EXPECT_EQ(sub.m_panelSize[1].cx, 40);
    EXPECT_EQ(sub.m_panelSize[1].cy, 122);
    CDlgDrawingPageCtrlToolbar pages;
    Show(pages, 300, 700);
    EXPECT_EQ(pages.m_panelSize[1].cx, 245);
    EXPECT_EQ(pages.m_panelSize[1].cy, 40);
    const RECT badge = pages.m_badgeRect[1];
    EXPECT_EQ(badge.left, 40);
    EXPECT_EQ(badge.right, 160);
    EXPECT_EQ(badge.bottom, 40);

    // As the main dialog does: sized to layout 1, then the buttons.
    sub.ResizeLayer(sub.m_panelSize[1].cx, sub.m_panelSize[1].cy);
    // Buttons are created only after the layer has the layout-1 size, the same order the main
    // dialog uses.
    sub.CreateButtons(&sub.m_buttons, 1);
    pages.ResizeLayer(pages.m_panelSize[1].cx, pages.m_panelSize[1].cy);
    pages.CreateButtons(&pages.m_buttons, 1);
    struct Case {
        CDlgToolBoxBase* bar;
        int id;
        POINT at;
    };
    // Sub-bar buttons step down by 41 px (three 40-px buttons plus two 1-px gaps make 122). On the
    // page bar, 116 starts at the badge's right edge (160), and 112 takes the last 40 px (205 + 40
    // = 245).
    const Case cases[] = {{&sub, 125, {0, 0}},    {&sub, 124, {0, 41}},    {&sub, 110, {0, 82}},
                          {&pages, 115, {0, 0}},  {&pages, 116, {160, 0}}, {&pages, 112, {205, 0}}};
    for (const Case& c : cases) {
        const RECT rc = ButtonRect(*c.bar, c.id);
        EXPECT_EQ(rc.left, c.at.x) << c.id;
        EXPECT_EQ(rc.top, c.at.y) << c.id;
    }
}

// The page-list button is one button, 110, whose outgoing command and look alternate with each
// press. Any other button's command passes through unchanged.
TEST_F(BarsTest, PageListButtonSendsShowOrHideAndTurnsToWhatItWillDo)
{
    CDlgDrawingSubToolbar sub;
    Show(sub, 10, 100);
    sub.ResizeLayer(40, 122);
    sub.CreateButtons(&sub.m_buttons, 1);
    CToolBoxButton* button = sub.FindButton(110);
    ASSERT_NE(button, nullptr);
    struct Step {
        int sentId;
        int stateAfter;
        const wchar_t* tipAfter;
    };
    // Each press sends what the button currently offers: 110 first, which flips it to state 1 with
    // the tip "Close list". The next press sends 111 and flips it back to state 0 with "Page
    // list".
    const Step steps[] = {{110, 1, L"Close list"}, {111, 0, L"Page list"}, {110, 1, L"Close list"}};
    for (const Step& s : steps) {
        main_->m_commands.clear();
        // Always pressed as 110. The third field comes back as nDevice in the forwarded command,
        // so the device that pressed travels with it.
        COMMAND_DATA press{110, 2, 3};
        sub.OnButtonCommand(&press);
        ASSERT_EQ(main_->m_commands.size(), 1u);
        EXPECT_EQ(main_->m_commands[0].nID, s.sentId);
        EXPECT_EQ(main_->m_commands[0].nDevice, 3);
        EXPECT_EQ(button->m_nState, s.stateAfter);
        EXPECT_EQ(button->GetTooltip(), CString(s.tipAfter));
    }
    main_->m_commands.clear();
    COMMAND_DATA other{125, 2, 0};
    sub.OnButtonCommand(&other);
    ASSERT_EQ(main_->m_commands.size(), 1u);
    EXPECT_EQ(main_->m_commands[0].nID, 125);
}

// SetButtonStates takes disable flags: a nonzero flag disables back (115), next (116) or add
// (112). For add, the flag is also mirrored in m_bDisabled.
TEST_F(BarsTest, PageBarStatesDisableTheirButtons)
{
    CDlgDrawingPageCtrlToolbar pages;
    Show(pages, 300, 700);
    pages.ResizeLayer(245, 40);
    pages.CreateButtons(&pages.m_buttons, 1);
    struct Case {
        int back, next, add;
    };
    for (const Case& c : {Case{1, 1, 0}, Case{0, 0, 1}}) {
        pages.SetButtonStates(c.back, c.next, c.add);
        EXPECT_EQ(pages.FindButton(115)->IsWindowEnabled(), !c.back);
        EXPECT_EQ(pages.FindButton(116)->IsWindowEnabled(), !c.next);
        EXPECT_EQ(pages.FindButton(112)->IsWindowEnabled(), !c.add);
        EXPECT_EQ(pages.FindButton(112)->m_bDisabled, c.add);
    }
}

// Against a coloured desktop, the badge draws dark digits ringed by a light halo, leaves the rest
// of its layer fully clear, and passes clicks to the window beneath. Here that window spans
// 200..500 × 200..300, which covers the whole badge.
TEST_F(BarsTest, BadgeShowsDarkNumbersWithALightHaloAndLetsClicksThrough)
{
    platform::screen::SetDesktopColor(RGB(40, 90, 160));
    CWnd below;
    ASSERT_TRUE(below.CreateEx(0, AfxWndClassName(), L"Canvas", WS_POPUP | WS_VISIBLE, 200, 200, 300, 100, nullptr,
                               nullptr));
    CDlgDrawingPageNumber badge;
    Show(badge, 240, 230);
    badge.ResizeLayer(120, 40);
    badge.SetPageNumbers(3, 7);
    platform::window::testing::PumpMessages();
    platform::screen::Compose();
    EXPECT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "badge.png"));
    int dark = 0, light = 0;
    POINT glyph{-1, -1};
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            const DWORD p = LayerPixel(badge.m_dibLayer, x, y);
            // Fully clear pixels are skipped, so only drawn pixels are classified.
            if ((p >> 24) == 0)
                continue;
            // Glyph ink has alpha 0xFE and is near 0x4B grey. The last such pixel is kept for the
            // hit test below.
            if ((p >> 24) == 0xFE && Near(p, 0xFE4B4B4B, 2)) {
                ++dark;
                glyph = POINT{x, y};
            } else if ((p >> 24) >= 0x80 && ((p >> 16) & 0xFF) * 255 / (p >> 24) >= 0xB0) {
                ++light;  // the halo, mostly at partial coverage: a one-pixel outline
            }
        }
    }
    EXPECT_GT(dark, 20);
    EXPECT_GT(light, 20);
    // Even the ink stays below full opacity.
    EXPECT_LE((LayerPixel(badge.m_dibLayer, glyph.x, glyph.y) >> 24), 0xFEu);
    ASSERT_GE(glyph.x, 0);
    EXPECT_EQ(LayerPixel(badge.m_dibLayer, 2, 2), 0u) << "clear around the text";
    // The glyph's layer position plus the badge's screen origin (240, 230) must still hit the
    // window underneath.
    EXPECT_EQ(::WindowFromPoint(POINT{240 + glyph.x, 230 + glyph.y}), below.m_hWnd) << "a click falls through";
    badge.DestroyWindow();
    below.DestroyWindow();
}

// In full screen the title bar spans the 1024-px display at the top, its button 104 sits 18 px in
// from the right edge, and it snaps back when moved or resized.
TEST_F(BarsTest, TitleBarStaysAcrossTheTopAndShowsItsTitle)
{
    CDlgDrawingTitleBar title;
    title.m_strTitle = L"Lesson plan";
    Show(title, 0, 0);
    // Its width follows the fixture's single 1024 × 768 display.
    title.EnterFullScreen();
    platform::window::testing::PumpMessages();
    RECT wr;
    title.GetWindowRect(&wr);
    EXPECT_EQ(wr.right - wr.left, 1024);
    EXPECT_EQ(wr.bottom - wr.top, CDlgDrawingTitleBar::kHeight);
    const RECT button = ButtonRect(title, 104);
    // Button 104 is 32 px wide and ends 18 px before the right edge, so it starts at 974.
    EXPECT_EQ(button.left, 1024 - 32 - 18);
    EXPECT_EQ(button.top, 2);
    // Layers hold premultiplied pixels.
    EXPECT_TRUE(Near(LayerPixel(title.m_dibLayer, 300, 12), 0xFEDCDCDC, 2)) << "the bar's ground";
    // Only the colour bytes are compared at the left edge, so the frame check ignores its alpha.
    EXPECT_TRUE(Near(LayerPixel(title.m_dibLayer, 0, 12) & 0xFFFFFF, 0xB4B4B4, 2)) << "its frame";
    int ink = 0;
    // The packed 24-bit value is compared, so the red byte mostly decides. 0x3FFFFF counts as ink,
    // while 0x410000 does not.
    for (int x = 24; x < 1000; ++x)
        for (int y = 4; y < 25; ++y)
            ink += (LayerPixel(title.m_dibLayer, x, y) & 0xFFFFFF) < 0x404040;
    EXPECT_GT(ink, 10) << "the title text";
    platform::screen::Compose();
    EXPECT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "titlebar.png"));

    // Both a move with resize and a full-width move lower down are undone. The window returns to
    // 0,0 at 1024 × 25, 25 being the bar's height checked above.
    for (RECT to : {RECT{100, 200, 600, 260}, RECT{0, 300, 1024, 325}}) {
        title.SetWindowPos(nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        title.GetWindowRect(&wr);
        EXPECT_EQ(wr.left, 0);
        EXPECT_EQ(wr.top, 0);
        EXPECT_EQ(wr.right, 1024);
        EXPECT_EQ(wr.bottom, 25);
    }
    title.DestroyWindow();
}
