// The tool box: its 20 faces and their placement, the translation of presses into commands, the mirroring of a
// device's tool, the choice of layout for the room, and the background drag.
#include <filesystem>
#include <string>

#include "board/panels/DeviceInfo.h"
#include "board/panels/ToolBox.h"
#include "board/panels/tests/PanelFixture.h"
#include "board/services/MgrSettingData.h"
#include "board/services/RegistryAccess.h"
#include "platform/window/Screen.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

// Compares two packed 32-bit colours one 8-bit channel at a time, lowest byte first. It fails as
// soon as any channel differs by more than the tolerance. For example, 0xFF102030 against
// 0xFF10202E differs by 2 in the low byte only, so it passes with tolerance 3.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        // The bytes are widened to int before subtracting so a negative difference does not wrap
        // around.
        const int da = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (da > tolerance || da < -tolerance)
            return false;
    }
    return true;
}

class ToolBoxTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // The box reads and writes its stored position, display variant and registry through the
        // fake main dialog, so the settings point at this fixture's copy.
        main_->m_pSettings = &settings_;
    }
    void TearDown() override
    {
        box_.reset();
        eraser_.reset();
        PanelTest::TearDown();
    }
    CToolBox& ShowBox(int x = 20, int y = 100)
    {
        // Each call replaces any earlier box. It is created with no parent and hooked to the fake
        // main dialog by InstallIn. It is placed and shown without activation so focus stays where
        // the test put it.
        box_ = std::make_unique<CToolBox>();
        EXPECT_TRUE(box_->Create(IDD_LAYERED_PANEL, nullptr));
        main_->InstallIn(*box_);
        box_->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        box_->ShowWindow(SW_SHOWNOACTIVATE);
        PumpMessages();
        return *box_;
    }
    // A hidden window standing for the eraser sub-panel.
    void AddEraserPanel()
    {
        // The window is created hidden and registered as m_pEraserPanel. Tests show it to make the
        // eraser panel count as open.
        eraser_ = std::make_unique<CWnd>();
        eraser_->CreateEx(0, AfxWndClassName(), L"Eraser", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        main_->m_pEraserPanel = eraser_.get();
    }
    // A click of a tool-box button as its panel receives it.
    void Press(int id, int device = 0)
    {
        // The record is heap-allocated and passes to the box's panel-command handler like a real
        // button relay. SendMessage is synchronous, so every effect is visible on return. The
        // control id is the button id plus kButtonIdOffset.
        box_->SendMessage(WM_PANEL_COMMAND, kPanelCommand,
                          reinterpret_cast<LPARAM>(new COMMAND_DATA{id + kButtonIdOffset, kCommandValueClick, device}));
    }
    // Client position of a button.
    POINT Pos(int id)
    {
        // A missing button records a failure and yields (-1, -1), so later position checks fail
        // visibly instead of crashing.
        CToolBoxButton* button = box_->FindButton(id);
        EXPECT_NE(button, nullptr) << id;
        if (!button)
            return POINT{-1, -1};
        RECT rc;
        button->GetWindowRect(&rc);
        // The RECT overload converts both corners, and only the top-left is kept.
        box_->ScreenToClient(&rc);
        return POINT{rc.left, rc.top};
    }
    bool Visible(int id)
    {
        CToolBoxButton* button = box_->FindButton(id);
        return button && button->IsWindowVisible();
    }
    int Checked(int id)
    {
        CToolBoxButton* button = box_->FindButton(id);
        // -1 separates a missing button from an unchecked one (0).
        return button ? button->m_bChecked : -1;
    }
    // Layout 4 has no Pen Settings button, so -1 marks its absence.
    int PenSettingsState() { return box_->FindButton(138) ? box_->FindButton(138)->m_nState : -1; }
    // Device 0 using the highlighter in the given colour.
    void UseHighlighter(DWORD colour)
    {
        // The current tool is made a copy of the highlighter, so UpdateToolButtons sees device 0
        // holding the highlighter in that colour.
        main_->m_devices.resize(1);
        CMouseInfo& device = main_->m_devices[0];
        device.m_penHighlighter.crColor = colour;
        device.m_penCurrent = device.m_penHighlighter;
    }

    CMgrSettingData settings_;
    std::unique_ptr<CToolBox> box_;
    std::unique_ptr<CWnd> eraser_;
};

// A face is one combination of layout 0 to 4, size (0 small, 1 normal) and orientation (0
// landscape, 1 portrait), with the pixel size of its background.
struct Face {
    int layout, size, orientation;
    int width, height;
};
// Every face with the size of its background.
const Face kFaces[] = {
    {0, 0, 0, 714, 40}, {0, 0, 1, 85, 440}, {0, 1, 0, 894, 50}, {0, 1, 1, 107, 552},
    {1, 0, 0, 636, 40}, {1, 0, 1, 85, 401}, {1, 1, 0, 796, 50}, {1, 1, 1, 107, 503},
    {2, 0, 0, 508, 40}, {2, 0, 1, 85, 337}, {2, 1, 0, 636, 50}, {2, 1, 1, 107, 423},
    {3, 0, 0, 792, 40}, {3, 0, 1, 85, 486}, {3, 1, 0, 992, 50}, {3, 1, 1, 107, 610},
    {4, 0, 0, 231, 40}, {4, 0, 1, 85, 149}, {4, 1, 0, 289, 50}, {4, 1, 1, 107, 187},
};
// Button counts indexed by layout: layout 3 has the most (22), layout 4 the fewest (4).
const int kFaceButtons[5] = {20, 18, 14, 22, 4};

std::string FaceName(const Face& f)
{
    return "layout " + std::to_string(f.layout) + (f.size ? " normal" : " small") +
           (f.orientation ? " portrait" : " landscape");
}

TEST_F(ToolBoxTest, EveryFaceHasItsBackgroundSizeAndAllButtonsInside)
{
    CToolBox& box = ShowBox();
    ASSERT_TRUE(box.m_bInitialized);
    for (const Face& f : kFaces) {
        SCOPED_TRACE(FaceName(f));
        // The same box is switched through every face. Each SetLayout must resize both the window
        // and the layered DIB and rebuild the buttons to the face's count.
        box.SetLayout(f.layout, f.size, f.orientation);
        RECT window;
        box.GetWindowRect(&window);
        EXPECT_EQ(window.right - window.left, f.width);
        EXPECT_EQ(window.bottom - window.top, f.height);
        EXPECT_EQ(box.m_dibLayer.m_nWidth, f.width);
        EXPECT_EQ(box.m_dibLayer.m_nHeight, f.height);
        ASSERT_EQ(box.m_arrButtons.GetSize(), kFaceButtons[f.layout]);
        for (INT_PTR i = 0; i < box.m_arrButtons.GetSize(); ++i) {
            auto* button = static_cast<CToolBoxButton*>(box.m_arrButtons[i]);
            RECT rc;
            button->GetWindowRect(&rc);
            // Control ids carry kButtonIdOffset, so subtracting it traces the plain button id.
            SCOPED_TRACE(button->GetDlgCtrlID() - kButtonIdOffset);
            EXPECT_GT(rc.right - rc.left, 0);
            EXPECT_GE(rc.left, window.left);
            EXPECT_GE(rc.top, window.top);
            EXPECT_LE(rc.right, window.right);
            EXPECT_LE(rc.bottom, window.bottom);
        }
    }
}

TEST_F(ToolBoxTest, WorkedExamplesPlaceEveryButton)
{
    CToolBox& box = ShowBox();
    struct Case {
        int layout, size, orientation;
        std::vector<std::pair<int, POINT>> positions;
    };
    // Positions are client top-left corners. In small landscape layout 0 the six colour slots 209
    // to 214 sit 32 pixels apart from x 252. Layout 4 has only Mode, Capture, Save-like 117 and
    // Exit.
    const Case cases[] = {
        {0, 0, 0, {{105, {25, 0}}, {109, {96, 4}}, {131, {135, 4}}, {117, {174, 4}}, {138, {220, 4}},
                   {209, {252, 4}}, {210, {284, 4}}, {211, {316, 4}}, {212, {348, 4}}, {213, {380, 4}},
                   {214, {412, 4}}, {223, {444, 4}}, {203, {490, 4}}, {206, {522, 4}}, {200, {554, 4}},
                   {201, {586, 4}}, {227, {618, 4}}, {120, {657, 4}}}},
        {0, 0, 1, {{120, {46, 25}}, {106, {0, 45}}, {109, {7, 92}}, {131, {46, 92}}, {117, {7, 131}},
                   {138, {7, 177}}, {223, {46, 177}}, {209, {7, 209}}, {210, {46, 209}}, {211, {7, 241}},
                   {212, {46, 241}}, {213, {7, 273}}, {214, {46, 273}}, {203, {7, 319}}, {206, {46, 319}},
                   {200, {7, 351}}, {201, {46, 351}}, {227, {7, 383}}}},
        {4, 1, 0, {{105, {31, 0}}, {131, {120, 5}}, {117, {169, 5}}, {120, {227, 5}}}},
    };
    for (const Case& c : cases) {
        box.SetLayout(c.layout, c.size, c.orientation);
        for (const auto& [id, expected] : c.positions) {
            SCOPED_TRACE(FaceName({c.layout, c.size, c.orientation, 0, 0}) + " button " + std::to_string(id));
            const POINT at = Pos(id);
            EXPECT_EQ(at.x, expected.x);
            EXPECT_EQ(at.y, expected.y);
        }
    }
}

TEST_F(ToolBoxTest, ColourSlotZeroFollowsTheSlotTable)
{
    CToolBox& box = ShowBox();
    struct Case {
        int size, orientation;
        int layout0, layout12, layout3;  // x0 in landscape, y0 in portrait
        int other;                       // y0 in landscape, x0 in portrait
    };
    const Case cases[] = {{0, 0, 252, 174, 330, 4}, {0, 1, 209, 170, 255, 7}, {1, 0, 316, 218, 414, 5},
                          {1, 1, 263, 214, 321, 9}};
    for (const Case& c : cases)
        for (int layout = 0; layout < 4; ++layout) {
            SCOPED_TRACE(FaceName({layout, c.size, c.orientation, 0, 0}));
            box.SetLayout(layout, c.size, c.orientation);
            // Layouts 1 and 2 share a slot-0 offset along the bar, while layouts 0 and 3 each have
            // their own.
            const int along = layout == 0 ? c.layout0 : layout == 3 ? c.layout3 : c.layout12;
            const POINT slot0 = Pos(209);
            // Portrait swaps the axes: the along value becomes y and the cross value becomes x.
            const POINT expected = c.orientation ? POINT{c.other, along} : POINT{along, c.other};
            EXPECT_EQ(slot0.x, expected.x);
            EXPECT_EQ(slot0.y, expected.y);
            const int w = c.size ? 40 : 32;
            // Slot 5 (White) closes the set: last of the row, or the right column of the third row.
            const POINT slot5 = Pos(214);
            // In landscape White is five slot widths on, for example 252 + 5 × 32 = 412 in small
            // layout 0. In portrait the slots form two columns, so White is in the right column of
            // the third row. In small portrait layout 0 that is x 7 + 32 + 7 = 46 and y 209 + 2 ×
            // 32 = 273, matching the worked example.
            EXPECT_EQ(slot5.x, c.orientation ? expected.x + w + expected.x : expected.x + 5 * w);
            EXPECT_EQ(slot5.y, c.orientation ? expected.y + 2 * w : expected.y);
        }
}

TEST_F(ToolBoxTest, PressesAreTranslatedByThePenKind)
{
    CToolBox& box = ShowBox();
    struct Case {
        const char* name;
        int penKind;
        int pressed;
        COMMAND_DATA sent;
    };
    const Case cases[] = {
        {"Aqua with the highlighter", 1, 215, {221, 2, 0}},
        {"Red with the pen", 0, 210, {220, 1, 0}},
        {"Yellow with the highlighter", 1, 213, {221, 0, 0}},
        {"White with the shapes", 2, 214, {222, 5, 0}},
        {"Pen Settings with the pen", 0, 138, {138, 207, 0}},
        {"Pen Settings with the highlighter", 1, 138, {138, 208, 0}},
        {"Pen Settings with the shapes", 2, 138, {138, 202, 0}},
        {"Save passes as it is", 0, 109, {109, 2, 0}},
        {"Exit passes as it is", 0, 120, {120, 2, 0}},
    };
    // Colour presses become command 220, 221 or 222 by pen kind, with the slot's index in the
    // visible set as the value. Red is index 1 of the pen set 209–214. Aqua (215) is index 2 of
    // the highlighter set 213, 212, 215, 216, 210, 211. Pen Settings keeps id 138 with a value
    // chosen by kind, and Save and Exit arrive unchanged with the offset removed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.m_nPenKind = c.penKind;
        // Setting m_nPenKind alone does not reorder the slots. ArrangeColorButtons puts the kind's
        // set in place so the pressed id has the expected index.
        box.ArrangeColorButtons(c.penKind);
        main_->m_commands.clear();
        Press(c.pressed);
        ASSERT_EQ(main_->m_commands.size(), 1u);
        EXPECT_EQ(main_->m_commands[0].nID, c.sent.nID);
        EXPECT_EQ(main_->m_commands[0].nValue, c.sent.nValue);
        EXPECT_EQ(main_->m_commands[0].nDevice, c.sent.nDevice);
    }
}

TEST_F(ToolBoxTest, PenSettingsAndExitDoNotRefreshTheToolButtons)
{
    ShowBox();
    // Pen Settings and Exit must not ask the main dialog for the device's tool buttons, while Undo
    // asks exactly once.
    for (int id : {138, 120}) {
        main_->m_calls.clear();
        Press(id);
        EXPECT_EQ(main_->CountCalls("GetDeviceToolButtons"), 0) << id;
    }
    main_->m_calls.clear();
    Press(200);
    EXPECT_EQ(main_->CountCalls("GetDeviceToolButtons"), 1) << "Undo refreshes them";
}

TEST_F(ToolBoxTest, ModeAndCaptureOpenTheMenuAndAreNeverSent)
{
    ShowBox();
    main_->m_nLastInputDevice = 3;
    struct Case {
        int id;
        const char* menu;
    };
    // Mode (105, 106) and Capture (131) open the tool-box menu instead of sending a command.
    // Sub-panels are hidden first, and the quick tool bars of the pressing device (2) are closed.
    for (const Case& c : {Case{105, "ShowToolBoxMenu 1 4"}, Case{106, "ShowToolBoxMenu 1 4"},
                          Case{131, "ShowToolBoxMenu 2 4"}}) {
        SCOPED_TRACE(c.id);
        main_->m_calls.clear();
        main_->m_commands.clear();
        // The device is preset to -1, so reading 3 afterwards proves the box copied
        // m_nLastInputDevice, not the pressing device.
        main_->m_nCommandDevice = -1;
        Press(c.id, 2);
        EXPECT_TRUE(main_->m_commands.empty());
        EXPECT_EQ(main_->CountCalls("HideSubPanels"), 1);
        EXPECT_EQ(main_->CountCalls("CloseQuickToolBars 2"), 1);
        EXPECT_EQ(main_->CountCalls(c.menu), 1);
        EXPECT_EQ(main_->m_nCommandDevice, 3);
    }
}

TEST_F(ToolBoxTest, ModeClickWithoutMainDialogOnlyRefreshesTheButtons)
{
    CToolBox& box = ShowBox();
    // With no main dialog the Mode click still consumes the record and records 105 as the tool
    // button.
    main_.reset();
    box.SendMessage(WM_PANEL_COMMAND, kPanelCommand,
                    reinterpret_cast<LPARAM>(new COMMAND_DATA{105 + kButtonIdOffset, kCommandValueClick, 0}));
    EXPECT_EQ(box.m_nToolButton, 105) << "an unknown device counts as the pen with the id itself";
    // A fresh fake is restored because TearDown and the next test use main_.
    main_ = std::make_unique<CFakeMainDialog>();
}

TEST_F(ToolBoxTest, HighlighterSwapsTheColourSetAndPenAndShapesKeepIt)
{
    CToolBox& box = ShowBox();
    box.SetLayout(0, 0, 0);
    const std::vector<std::pair<int, int>> penSlots = {{209, 252}, {210, 284}, {211, 316},
                                                       {212, 348}, {213, 380}, {214, 412}};
    // The pen set shows 209 to 214 at their landscape slots, with the highlighter-only 215 and 216
    // hidden.
    auto expectPenSet = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const auto& [id, x] : penSlots) {
            EXPECT_TRUE(Visible(id)) << id;
            EXPECT_EQ(Pos(id).x, x) << id;
        }
        EXPECT_FALSE(Visible(215));
        EXPECT_FALSE(Visible(216));
    };
    expectPenSet("at start");

    UseHighlighter(0x8098BBE3);  // Aqua
    // Updating with the highlighter swaps in its set: 209 and 214 hide, and Aqua's button 215 is
    // checked. The Pen Settings picture is written as 6 + 2, which matches Aqua's index 2 in that
    // set.
    box.UpdateToolButtons(0, 0, 208);
    EXPECT_EQ(box.m_nPenKind, 1);
    EXPECT_FALSE(Visible(209));
    EXPECT_FALSE(Visible(214));
    const std::vector<std::pair<int, int>> highlighterSlots = {{213, 252}, {212, 284}, {215, 316},
                                                               {216, 348}, {210, 380}, {211, 412}};
    for (const auto& [id, x] : highlighterSlots) {
        EXPECT_TRUE(Visible(id)) << id;
        EXPECT_EQ(Pos(id).x, x) << id;
    }
    EXPECT_EQ(Checked(215), 1);
    EXPECT_EQ(PenSettingsState(), 6 + 2);

    // Back to the pen, then to the shapes: one colour set for both.
    main_->m_devices[0].m_penCurrent = main_->m_devices[0].m_penPen;
    box.UpdateToolButtons(0, 0, 207);
    expectPenSet("pen");
    EXPECT_EQ(Checked(209), 1);
    EXPECT_EQ(PenSettingsState(), 0);
    // A kind-5 shape with a fill selects shape button 234. It checks 211 in the pen set shared
    // with shapes and gives picture 12 + 5.
    main_->m_devices[0].m_penCurrent = _PEN_INFO{5, 0xFF0078FF, 0xFF0078FF, 10};
    box.UpdateToolButtons(0, 0, 202);
    expectPenSet("shapes");
    EXPECT_EQ(box.m_nPenKind, 2);
    EXPECT_EQ(box.m_nShapeButton, 234);
    EXPECT_EQ(Checked(211), 1);
    EXPECT_EQ(PenSettingsState(), 12 + 5) << "the filled rectangle";
}

TEST_F(ToolBoxTest, UndoWithTheLastDeviceSwitchesToThePenSetAndKeepsTheLooks)
{
    CToolBox& box = ShowBox();
    UseHighlighter(0x80FF99C8);  // Pink
    box.UpdateToolButtons(0, 0, 208);
    ASSERT_EQ(box.m_nPenKind, 1);
    const int state = PenSettingsState();
    main_->m_commands.clear();
    // Device -1 sends Undo for the last device. The box falls back to the pen set but leaves the
    // Pen Settings picture and the hidden 216's check as they were.
    Press(200, -1);
    ASSERT_EQ(main_->m_commands.size(), 1u);
    EXPECT_EQ(main_->m_commands[0].nID, 200);
    EXPECT_EQ(main_->m_commands[0].nDevice, -1);
    EXPECT_EQ(box.m_nPenKind, 0);
    EXPECT_TRUE(Visible(209));
    EXPECT_FALSE(Visible(216));
    EXPECT_EQ(PenSettingsState(), state);
    EXPECT_EQ(Checked(216), 1) << "a hidden button keeps its check";
}

TEST_F(ToolBoxTest, HighlighterOfNoButtonColourKeepsThePenSettingsPicture)
{
    CToolBox& box = ShowBox();
    // This colour matches no slot, so the kind still changes to the highlighter but the picture
    // stays 0.
    UseHighlighter(0x80123456);
    box.UpdateToolButtons(0, 0, 208);
    EXPECT_EQ(box.m_nPenKind, 1);
    EXPECT_EQ(PenSettingsState(), 0) << "not the picture of the white pen (state 5)";
}

TEST_F(ToolBoxTest, EraserButtonFollowsTheToolOnlyWhileItsPanelIsHidden)
{
    CToolBox& box = ShowBox();
    AddEraserPanel();
    // Checking the Eraser unchecks the first colour slot.
    box.CheckToolButton(223);
    EXPECT_EQ(Checked(223), 1);
    EXPECT_EQ(Checked(209), 0);
    // While the eraser panel is visible, checking a colour leaves the Eraser checked. A colour
    // press hides the panel, after which the next check clears the Eraser.
    eraser_->ShowWindow(SW_SHOWNOACTIVATE);
    box.CheckToolButton(210);
    EXPECT_EQ(Checked(210), 1);
    EXPECT_EQ(Checked(223), 1) << "the open eraser panel keeps the Eraser button";
    Press(211);
    EXPECT_FALSE(eraser_->IsWindowVisible()) << "a colour press closes the eraser panel";
    box.CheckToolButton(211);
    EXPECT_EQ(Checked(223), 0);
}

TEST_F(ToolBoxTest, LayoutFourHasNoColoursAndIgnoresToolUpdates)
{
    CToolBox& box = ShowBox();
    // Layout 4 has no Pen Settings button, and Mode shows state 2. Tool updates change nothing
    // there and query no device.
    box.SetLayout(4, 1, 0);
    EXPECT_EQ(box.FindButton(138), nullptr);
    EXPECT_EQ(box.FindButton(105)->m_nState, 2);
    UseHighlighter(0x80FFFF00);
    box.UpdateToolButtons(0, 0, 208);
    EXPECT_EQ(box.m_nPenKind, 0);
    EXPECT_EQ(main_->CountCalls("GetDeviceToolButtons"), 0);
    // Layout 3 marks Mode 106 active (1) and 117 inactive. Layout 2 does the reverse.
    box.SetLayout(3, 1, 1);
    EXPECT_EQ(box.FindButton(106)->m_nState, 1);
    EXPECT_EQ(box.FindButton(117)->m_nState, 0);
    box.SetLayout(2, 1, 1);
    EXPECT_EQ(box.FindButton(106)->m_nState, 0);
    EXPECT_EQ(box.FindButton(117)->m_nState, 1);
    // Each pass rebuilds small landscape layout 3. Of these buttons only 203 activates the parent
    // when pressed.
    for (int id : {115, 116, 200, 201, 203}) {
        box.SetLayout(3, 0, 0);
        EXPECT_EQ(box.FindButton(id)->m_bActivateParent, id == 203 ? 1 : 0) << id;
    }
}

TEST_F(ToolBoxTest, GetLayoutRectByScreenKind)
{
    CToolBox box;
    // Before the box is created, the layout rectangle is empty.
    EXPECT_EQ(box.GetLayoutRect(1, 1, 0).right, 0) << "empty before initialisation";
    CToolBox& shown = ShowBox();
    struct Case {
        int layout, screenKind, width;
    };
    // The returned width matches a normal landscape face: 289 is layout 4, 894 layout 0, 636
    // layout 2 and 992 layout 3. The pairs show which face each screen kind yields for the current
    // layout, including an out-of-range kind 7 that gives 992.
    for (const Case& c : {Case{4, 0, 289}, Case{2, 0, 992}, Case{2, 1, 894}, Case{2, 2, 636}, Case{4, 2, 992},
                          Case{1, 7, 992}}) {
        shown.SetLayout(c.layout, 1, 0);
        const RECT rc = shown.GetLayoutRect(c.screenKind, 1, 0);
        EXPECT_EQ(rc.right, c.width) << c.layout << " " << c.screenKind;
        EXPECT_EQ(rc.bottom, 50);
    }
}

TEST_F(ToolBoxTest, FitLayoutPicksTheLayoutForTheRoom)
{
    CToolBox& box = ShowBox();
    CRegistryAccess* registry = settings_.Registry;
    ASSERT_NE(registry, nullptr);
    struct Case {
        const char* name;
        int mode, variant, orientation;
        RECT area;
        int layout;
    };
    // In whiteboard mode (2) with variant 1, the room picks the layout. For example, 800 is below
    // layout 1's 796 plus 10, so layout 2 is chosen, while 806 fits layout 1. In portrait, 503
    // equals layout 1's height and fits with no margin, while 502 drops to layout 2. Variant 0 and
    // the other modes ignore the room.
    const Case cases[] = {
        {"landscape 800: narrower than layout 1 + 10", 2, 1, 0, {0, 0, 800, 600}, 2},
        {"landscape 806", 2, 1, 0, {0, 0, 806, 600}, 1},
        {"landscape 894", 2, 1, 0, {0, 0, 894, 600}, 0},
        {"portrait 503 without margin", 2, 1, 1, {0, 0, 1000, 503}, 1},
        {"portrait 502", 2, 1, 1, {0, 0, 1000, 502}, 2},
        {"variant 0 ignores the room", 2, 0, 0, {0, 0, 300, 300}, 0},
        {"mouse mode", 1, 1, 0, {0, 0, 300, 300}, 4},
        {"annotation", 0, 1, 0, {0, 0, 300, 300}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.WhiteBoardDisplayVariant = c.variant;
        box.FitLayout(c.mode, 1, c.orientation, c.area);
        EXPECT_EQ(box.m_nLayout, c.layout);
        EXPECT_EQ(box.m_nOrientation, c.orientation);
    }
    settings_.Registry = nullptr;
    // Without a registry the sizes and orientations of 999 are not applied: the box falls back to
    // layout 0 and normal size.
    box.FitLayout(2, 999, 999, RECT{0, 0, 300, 300});
    EXPECT_EQ(box.m_nLayout, 0) << "without a registry no room is checked";
    EXPECT_EQ(box.m_nSize, 1);

    settings_.Registry = registry;
    settings_.WhiteBoardDisplayVariant = 1;
    // A rebuilt button is a new window: the mark on the old one is gone (a freed button's address or handle may
    // come back for the new one, so neither tells).
    const auto mark = [&] {
        CToolBoxButton* b = box.FindButton(138);
        ASSERT_TRUE(b && b->GetSafeHwnd());
        ::SetWindowLongPtrW(b->m_hWnd, GWLP_USERDATA, 0x5157);
    };
    const auto marked = [&] {
        CToolBoxButton* b = box.FindButton(138);
        return b && b->GetSafeHwnd() && ::GetWindowLongPtrW(b->m_hWnd, GWLP_USERDATA) == 0x5157;
    };
    box.FitLayout(2, 1, 0, RECT{0, 0, 806, 600});
    mark();
    // In whiteboard mode the same room and layout leave the buttons as they are, so the mark
    // survives.
    box.FitLayout(2, 999, 999, RECT{0, 0, 806, 600});
    EXPECT_TRUE(marked()) << "unchanged in whiteboard mode: no rebuild";
    box.FitLayout(0, 999, 999, RECT{});
    mark();
    // Mode 0 rebuilds even when nothing changed, so the mark is gone.
    box.FitLayout(0, 999, 999, RECT{});
    EXPECT_FALSE(marked()) << "other modes always rebuild";
}

TEST_F(ToolBoxTest, RestorePositionKeepsTheBoxInsideTheArea)
{
    CToolBox& box = ShowBox();
    box.SetLayout(4, 1, 0);
    const RECT area{100, 100, 1100, 700};
    struct Case {
        POINT stored;
        POINT placed;
    };
    // Layout 4 keeps layout 3's width (992) from the right edge.
    for (const Case& c : {Case{{50, 50}, {100, 100}}, Case{{500, 690}, {108, 650}}, Case{{105, 200}, {105, 200}}}) {
        settings_.ToolBoxX = c.stored.x;
        settings_.ToolBoxY = c.stored.y;
        box.RestorePosition(area);
        RECT rc;
        box.GetWindowRect(&rc);
        EXPECT_EQ(rc.left, c.placed.x);
        EXPECT_EQ(rc.top, c.placed.y);
        EXPECT_EQ(rc.right - rc.left, 289) << "the window keeps its own size";
    }
    EXPECT_EQ(settings_.ToolBoxX, 105) << "every move is remembered";
    // Hiding the box saves where it was last moved, so the settings follow the SetWindowPos.
    box.SetWindowPos(nullptr, 300, 310, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    box.ShowWindow(SW_HIDE);
    EXPECT_EQ(settings_.ToolBoxX, 300);
    EXPECT_EQ(settings_.ToolBoxY, 310);
}

TEST_F(ToolBoxTest, MouseDragStopsAtEveryEdge)
{
    using namespace platform::window::testing;
    CToolBox& box = ShowBox(200, 200);
    box.SetLayout(4, 1, 0);  // 289 x 50
    main_->m_rcScreen = RECT{0, 0, 1000, 700};
    struct Case {
        const char* name;
        POINT to;  // where the pressed point goes
        POINT top_left;
    };
    // The press at (205, 205) is 5 pixels inside the box's corner, so the top-left follows the
    // pointer minus 5 and is clamped to the 1000 × 700 screen. The right limit is 1000 − 289 =
    // 711, the bottom limit 700 − 50 = 650, and a pointer at (400, 400) puts the box at (395,
    // 395).
    const Case cases[] = {
        {"left", {-100, 300}, {0, 295}},          {"top", {500, 2}, {495, 0}},
        {"right", {1500, 300}, {711, 295}},       {"bottom", {500, 900}, {495, 650}},
        {"inside", {400, 400}, {395, 395}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.SetWindowPos(nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        MouseDown(Button::Left, 205, 205);  // the grip, left of the Mode button
        PumpMessages();
        EXPECT_TRUE(box.m_bDragging);
        MouseMove(c.to.x, c.to.y);
        PumpMessages();
        MouseUp(Button::Left, c.to.x, c.to.y);
        PumpMessages();
        EXPECT_FALSE(box.m_bDragging);
        RECT rc;
        box.GetWindowRect(&rc);
        EXPECT_EQ(rc.left, c.top_left.x);
        EXPECT_EQ(rc.top, c.top_left.y);
        // Each drag hides the sub-panels exactly once.
        EXPECT_EQ(main_->CountCalls("HideSubPanels"), 1);
        main_->m_calls.clear();
        ResetInputState();
    }
}

TEST_F(ToolBoxTest, RoutedDragEndsOnlyThroughEndDrag)
{
    CToolBox& box = ShowBox(200, 200);
    box.SetLayout(4, 1, 0);
    // A mouse state of 0 means the main dialog routes input, so a direct press on the grip starts
    // no drag.
    main_->m_nMouseState = 0;

    box.OnLButtonDown(MK_LBUTTON, POINT{5, 5});
    EXPECT_FALSE(box.m_bDragging) << "a direct press with the cursor hidden does not drag";

    // A routed press by device 4 followed by a move of (100, 50) takes the box from (200, 200) to
    // (300, 250). It also closes that device's quick tool bars.
    box.m_nDragDevice = 4;
    box.m_bDragRouted = 1;
    box.OnLButtonDown(MK_LBUTTON, POINT{5, 5});
    box.OnMouseMove(0, POINT{105, 55});
    box.m_bDragRouted = 0;
    EXPECT_TRUE(box.m_bDragging);
    EXPECT_EQ(main_->CountCalls("CloseQuickToolBars 4"), 1);
    RECT rc;
    box.GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 300);
    EXPECT_EQ(rc.top, 250);

    // Once the routing flag is cleared, direct moves and releases neither move the box nor end the
    // drag.
    box.OnMouseMove(0, POINT{5, 5});
    box.OnLButtonUp(0, POINT{5, 5});
    EXPECT_TRUE(box.m_bDragging) << "direct input does not move or end a routed drag";
    box.GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 300);

    box.m_bDragRouted = 1;
    // EndDrag returns true for device 3 as well, but only the device that started the drag ends it
    // and releases the mouse capture.
    EXPECT_TRUE(box.EndDrag(3));
    EXPECT_TRUE(box.m_bDragging) << "another device";
    EXPECT_TRUE(box.EndDrag(4));
    EXPECT_FALSE(box.m_bDragging);
    EXPECT_EQ(::GetCapture(), nullptr);
    box.m_bDragRouted = 0;
}

TEST_F(ToolBoxTest, ClosingAMenuReRendersTheCanvas)
{
    CToolBox& box = ShowBox();
    // Closing any popup menu owned by the box makes the main dialog re-render the canvas once.
    box.SendMessage(WM_UNINITMENUPOPUP, 0, 0);
    EXPECT_EQ(main_->CountCalls("RerenderCanvas"), 1);
}

TEST_F(ToolBoxTest, DeviceToolsMapToGroupsAndButtons)
{
    struct Case {
        const char* name;
        _PEN_INFO current;
        _PEN_INFO saved;
        int group, button, shape;
    };
    const _PEN_INFO pen{1, 0xFF3C3C3C, 0, 2};
    // Groups by tool kind: shape kinds 4 and 7 give 2, eraser 9 gives 3, text 14 gives 4 and
    // select 11 gives 5. Kind 1 yields group 0 or 1 as these cases show. A colour on no button
    // gives button 0. For the magnifier (15) the saved tool decides, so a yellow line gives group
    // 2 and button 213. The shape id is 229 unless a shape kind maps elsewhere, such as the filled
    // triangle to 235 or the empty oval to 230.
    const Case cases[] = {
        {"pen in red", {1, 0xFFFF643C, 0, 2}, pen, 0, 210, 229},
        {"highlighter in blue", {1, 0x800078FF, 0, 20}, pen, 1, 211, 229},
        {"pen colour of no button", {1, 0xFF010203, 0, 2}, pen, 0, 0, 229},
        {"filled triangle in green", {7, 0xFF12B489, 0xFF12B489, 10}, pen, 2, 212, 235},
        {"empty oval", {4, 0xFFF5F5F5, 0, 10}, pen, 2, 214, 230},
        {"eraser", {9, 0xFF000000, 0, 35}, pen, 3, 223, 229},
        {"text", {14, 0, 0, 0}, pen, 4, 203, 229},
        {"select", {11, 0, 0, 0}, pen, 5, 206, 229},
        {"magnifier over a line", {15, 0, 0, 0}, {2, 0xFFFFFF00, 0, 10}, 2, 213, 229},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMouseInfo device;
        device.m_penHighlighter.crColor = 0x800078FF;
        device.m_penCurrent = c.current;
        device.m_penSaved = c.saved;
        int group = -1, button = -1;
        GetToolButtonsOfDevice(device, &group, &button);
        EXPECT_EQ(group, c.group);
        EXPECT_EQ(button, c.button);
        // The magnifier maps its shape through the saved tool, like the group lookup.
        const _PEN_INFO& tool = c.current.nKind == 15 ? c.saved : c.current;
        EXPECT_EQ(ShapeKindToButtonId(tool.nKind, c.current.crFill), c.shape);
    }
}

// Every face on the virtual screen, written to PNG for a person to look at, probed at button centres.
TEST_F(ToolBoxTest, FacesShowTheirArtwork)
{
    CToolBox& box = ShowBox(10, 10);
    const std::filesystem::path folder = SLW_PNG_OUT_DIR;
    std::filesystem::create_directories(folder);
    for (const Face& f : kFaces) {
        SCOPED_TRACE(FaceName(f));
        // Every face is drawn over the same known desktop colour, so the grip probe can tell
        // artwork from backdrop.
        platform::screen::SetDesktopColor(RGB(0, 128, 255));
        box.SetLayout(f.layout, f.size, f.orientation);
        box.SetWindowPos(nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        PumpMessages();
        const std::string name = "toolbox-" + std::to_string(f.layout) + (f.size ? "-normal" : "-small") +
                                 (f.orientation ? "-portrait" : "-landscape") + ".png";
        ASSERT_TRUE(platform::screen::WritePng(folder / name));
        // The Exit button's face equals its picture at the centre; the middle of the grip is not the desktop.
        CToolBoxButton* exitButton = box.FindButton(120);
        ASSERT_NE(exitButton, nullptr);
        // The Exit button's first icon is its picture. Its centre pixel must reach the screen
        // within 3 per channel to allow for blending.
        Gdiplus::Bitmap* icon = static_cast<Gdiplus::Bitmap*>(exitButton->m_arrIcons[0]);
        RECT rc;
        exitButton->GetWindowRect(&rc);
        const int cx = (rc.right - rc.left) / 2;
        const int cy = (rc.bottom - rc.top) / 2;
        Gdiplus::Color expected;
        icon->GetPixel(cx, cy, &expected);
        const uint32_t px = platform::screen::GetPixel(rc.left + cx, rc.top + cy);
        EXPECT_TRUE(Near(px, expected.GetValue(), 3)) << std::hex << px << " " << expected.GetValue();
        // The grip sits 9 pixels (normal) or 7 (small) plus 2 in from the leading edge, at half
        // the cross size, offset by the box's (10, 10) position. Landscape uses x for the leading
        // edge and portrait uses y.
        const int grip = f.orientation ? 10 + f.width / 2 : 10 + (f.size ? 9 : 7) + 2;
        const int gripY = f.orientation ? 10 + (f.size ? 9 : 7) + 2 : 10 + f.height / 2;
        // RGB(0, 128, 255) reads back as opaque ARGB 0xFF0080FF, so any other value means the grip
        // was drawn there.
        EXPECT_NE(platform::screen::GetPixel(grip, gripY), 0xFF0080FFu);
    }
}

}  // namespace
