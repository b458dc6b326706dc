// Tool buttons: a click becomes exactly one command after the release, routed presses carry their device, and
// presses and releases by mouse state, position and kind.
#include <functional>

#include "board/panels/tests/PanelFixture.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

// Records every command the panel's OnButtonCommand sees, and what the button was doing at that moment.
TEST_F(PanelTest, ClickGivesOneCommandAfterTheReleaseHasReturned)
{
    CTestPanel& panel = ShowPanel();
    CToolBoxButton* pen = panel.FindButton(CTestPanel::kPen);
    ASSERT_NE(pen, nullptr);
    const POINT at = Centre(pen);
    platform::window::testing::Click(at.x, at.y);
    PumpMessages();
    EXPECT_TRUE(panel.m_seen.empty()) << "the command waits for the timer that follows the release";
    // The release has already cleared the pressed flag while the command still waits.
    EXPECT_EQ(pen->m_bPressed, 0);
    // Running the pending command timers delivers the one command, both to the panel and to the
    // main dialog's m_commands, with device -1 for the real mouse.
    RunCommandTimers();
    ASSERT_EQ(panel.m_seen.size(), 1u);
    EXPECT_EQ(panel.m_seen[0].nID, CTestPanel::kPen);
    EXPECT_EQ(panel.m_seen[0].nValue, kCommandValueClick);
    EXPECT_EQ(panel.m_seen[0].nDevice, -1);
    ASSERT_EQ(main_->m_commands.size(), 1u);
    EXPECT_EQ(main_->m_commands[0].nID, CTestPanel::kPen);
    // A second run of the timers finds nothing pending, so the click is not delivered twice.
    RunCommandTimers();
    EXPECT_EQ(panel.m_seen.size(), 1u) << "exactly one command";
}

TEST_F(PanelTest, RoutedPressCarriesItsDevice)
{
    CTestPanel& panel = ShowPanel();
    // Mouse state 0 is the routed-input mode, under which presses arrive through OnPenDown.
    main_->m_nMouseState = 0;
    CToolBoxButton* pen = panel.FindButton(CTestPanel::kPen);
    const POINT at = Centre(pen);
    // Device 3 goes down on the button's centre, and its id must come back unchanged in the
    // command's nDevice.
    main_->OnPenDown(3, pen, at);
    EXPECT_EQ(pen->m_bPressed, 1);
    EXPECT_EQ(pen->m_bRouted, 0) << "the routed flag is set only during the call";
    EXPECT_EQ(::GetCapture(), nullptr) << "pen input never takes the real mouse's capture";
    PumpMessages();
    // With 32 pixel words per face row, the index reads row 16, column 3, left of the centre.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(pen->m_dibFace.m_pBits)[16 * 32 + 3], 0xFF4B4B4Bu)
        << "a routed press shows the pressed plate";
    // Lifting device 3 at the same point completes the click, and the command then waits for the
    // timers just as a mouse click does.
    main_->OnPenUp(3, at);
    RunCommandTimers();
    ASSERT_EQ(panel.m_seen.size(), 1u);
    EXPECT_EQ(panel.m_seen[0].nID, CTestPanel::kPen);
    EXPECT_EQ(panel.m_seen[0].nValue, kCommandValueClick);
    EXPECT_EQ(panel.m_seen[0].nDevice, 3);
}

TEST_F(PanelTest, PressAndReleaseRules)
{
    using platform::window::testing::Button;
    using platform::window::testing::MouseDown;
    using platform::window::testing::MouseUp;
    struct Case {
        const char* name;
        int mouseState;
        int button;  // command id
        // Acts on the button; `at` is its centre, `outside` a point on the panel beside it.
        std::function<void(CFakeMainDialog&, CToolBoxButton*, POINT at, POINT outside)> act;
        size_t commands;
        int pressedAfter;
        int checkedAfter;
    };
    // In these cases, a real mouse click under routed input (state 0) gives nothing and a release
    // outside the button gives no command. A routed release outside leaves the button pressed
    // until its device is released, and only the toggle clicked inside sets m_bChecked.
    const Case cases[] = {
        {"plain mouse press while input is routed", 0, CTestPanel::kPen,
         [](CFakeMainDialog&, CToolBoxButton*, POINT at, POINT) { platform::window::testing::Click(at.x, at.y); },
         0, 0, 0},
        {"release outside with the real mouse", 1, CTestPanel::kPen,
         [](CFakeMainDialog&, CToolBoxButton*, POINT at, POINT outside) {
             MouseDown(Button::Left, at.x, at.y);
             PumpMessages();  // the press takes the capture before the release is routed
             MouseUp(Button::Left, outside.x, outside.y);
         },
         0, 0, 0},
        {"routed release outside stays pressed", 0, CTestPanel::kPen,
         [](CFakeMainDialog& main, CToolBoxButton* b, POINT at, POINT outside) {
             // Device 1 presses, and its release is then routed to a point off the button.
             main.OnPenDown(1, b, at);
             main.RouteRelease(1, outside);
         },
         0, 1, 0},
        {"routed release outside, then the device lifts", 0, CTestPanel::kPen,
         [](CFakeMainDialog& main, CToolBoxButton* b, POINT at, POINT outside) {
             main.OnPenDown(1, b, at);
             main.RouteRelease(1, outside);
             // Releasing device 1's presses is what clears the pressed flag left by the outside
             // release.
             main.ReleasePressedButtons(1);
         },
         0, 0, 0},
        {"toggle released outside", 1, CTestPanel::kLine,
         [](CFakeMainDialog&, CToolBoxButton*, POINT at, POINT outside) {
             MouseDown(Button::Left, at.x, at.y);
             PumpMessages();  // the press takes the capture before the release is routed
             MouseUp(Button::Left, outside.x, outside.y);
         },
         0, 0, 0},
        {"toggle clicked", 1, CTestPanel::kLine,
         [](CFakeMainDialog&, CToolBoxButton*, POINT at, POINT) { platform::window::testing::Click(at.x, at.y); },
         1, 0, 1},
        {"double click counts twice", 1, CTestPanel::kPen,
         [](CFakeMainDialog&, CToolBoxButton*, POINT at, POINT) {
             platform::window::testing::Click(at.x, at.y);
             // With only 10 ms between them, the second click lands as a double click; both must
             // count, which gives two commands.
             platform::window::testing::AdvanceAndPump(10);  // the first command is posted in between
             platform::window::testing::Click(at.x, at.y);
         },
         2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case shows the panel anew and sets the mouse state before acting, and it expects
        // m_seen to hold only its own commands.
        CTestPanel& panel = ShowPanel();
        main_->m_nMouseState = c.mouseState;
        CToolBoxButton* button = panel.FindButton(c.button);
        ASSERT_NE(button, nullptr);
        const POINT at = Centre(button);
        const POINT outside{at.x, at.y + 40};
        c.act(*main_, button, at, outside);
        PumpMessages();
        // Pumping first lets queued input reach the button; the timers then turn any finished
        // click into its command.
        RunCommandTimers();
        EXPECT_EQ(panel.m_seen.size(), c.commands);
        EXPECT_EQ(button->m_bPressed, c.pressedAfter);
        EXPECT_EQ(button->m_bChecked, c.checkedAfter);
        // Clears any press the case left behind, such as the routed release outside, before the
        // next case starts.
        main_->ReleasePressedButtons(-1);
        platform::window::testing::ResetInputState();
        platform::window::testing::AdvanceAndPump(1000);  // no double click across cases
    }
}

// A button that notes when its tooltip timer runs.
class CTimerButton : public CToolBoxButton {
public:
    // Counts the tooltip timer's runs, then lets the base class handle every timer as usual.
    void OnTimer(UINT_PTR id) override
    {
        if (id == kTimerToolTip)
            ++m_tooltipTimers;
        CToolBoxButton::OnTimer(id);
    }
    int m_tooltipTimers = 0;
};

TEST_F(PanelTest, TooltipTimerStartsOnceForTheSamePoint)
{
    CTestPanel& panel = ShowPanel();
    auto* button = new CTimerButton;
    // The button is created on the panel and added to m_arrButtons beside the panel's own buttons.
    ASSERT_TRUE(button->Create(L"", WS_VISIBLE, RECT{160, 20, 192, 52}, &panel, 1999));
    panel.m_arrButtons.Add(button);
    // The point (5, 6) is in the button's client coordinates.
    const LPARAM point = MAKELPARAM(5, 6);
    button->SendMessage(WM_MOUSEMOVE, 0, point);
    platform::window::testing::AdvanceAndPump(60);
    button->SendMessage(WM_MOUSEMOVE, 0, point);  // the same point: the timer keeps its first start
    platform::window::testing::AdvanceAndPump(40);
    // 100 ms after the first move the timer has run once; had the repeat at 60 ms restarted it,
    // the count would still be 0.
    EXPECT_EQ(button->m_tooltipTimers, 1);

    button->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
    platform::window::testing::AdvanceAndPump(60);
    button->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(7, 6));  // a new point starts it again
    platform::window::testing::AdvanceAndPump(60);
    // Only 60 ms have passed since the move to (7, 6) restarted the timer, and 120 since (6, 6),
    // so there is no second run yet.
    EXPECT_EQ(button->m_tooltipTimers, 1);
    platform::window::testing::AdvanceAndPump(40);
    // 100 ms after the restart the timer runs a second time.
    EXPECT_EQ(button->m_tooltipTimers, 2);
}

TEST_F(PanelTest, MultiStateIndexBeyondTheIconsShowsOnlyTheBackground)
{
    CTestPanel& panel = ShowPanel();
    CButtonInfoArray table;
    // A single multi-state entry that supplies, for layout slot 1, only a state-0 icon, its
    // pressed icon and a normal background.
    CButtonInfo info(300, kButtonMultiState, L"");
    info.m_layout[1].ptPos = POINT{0, 0};
    info.m_layout[1].size = SIZE{32, 32};
    info.m_layout[1].pStateIcons[0] = panel.Load(355);
    info.m_layout[1].pPressedStateIcons[0] = panel.Load(356);
    info.m_layout[1].pBackNormal = panel.Load(446);
    table.Add(info);
    panel.CreateButtons(&table, 1);
    CToolBoxButton* button = panel.FindButton(300);
    ASSERT_NE(button, nullptr);
    // Each array holds one icon, so state index 1 lies past both of them.
    EXPECT_EQ(button->m_arrIcons.GetSize(), 1);
    EXPECT_EQ(button->m_arrPressedIcons.GetSize(), 1);
    button->m_nState = 1;
    button->Invalidate();
    PumpMessages();
    // The swatch of state 0 would be blue-grey in the middle; the background is light grey there.
    const uint32_t centre = reinterpret_cast<uint32_t*>(button->m_dibFace.m_pBits)[16 * 32 + 16];
    // The alpha byte is the background's 0xF2, and the blue byte is 0xF2 premultiplied by that
    // alpha and rounded: (242 × 242 + 127) / 255 = 58691 / 255 = 230.
    EXPECT_EQ(centre >> 24, 0xF2u);
    EXPECT_EQ(centre & 0xFF, (0xF2u * 0xF2u + 127) / 255);
}

}  // namespace
