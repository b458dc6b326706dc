// The tool box's sub-panels: pen settings, formatting and eraser. The tests open them as the main dialog does
// (size and orientation, layer and window sized, buttons built, placed and shown).
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "board/panels/DlgToolBoxSubPanelEraser.h"
#include "board/panels/DlgToolBoxSubPanelFormatting.h"
#include "board/panels/DlgToolBoxSubPanelPenSettings.h"
#include "board/panels/tests/PanelFixture.h"
#include "platform/window/Screen.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

// A straight-alpha ARGB picture pixel composed over an opaque desktop colour.
uint32_t Over(uint32_t straight, uint32_t desktop)
{
    const uint32_t a = straight >> 24;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t s = ((straight >> shift) & 0xFF) * a / 255;
        const uint32_t d = (desktop >> shift) & 0xFF;
        out |= std::min<uint32_t>(255, s + d * (255 - a) / 255) << shift;
    }
    return out;
}

// True when every one of the four bytes, alpha included, differs by at most tolerance, inclusive;
// with tolerance 3, 0xFF10203F and 0xFF13201D match on red and green but fail on blue (0x3F
// against 0x1D).
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

class SubPanelTest : public PanelTest {
protected:
    // Releases the three panels before the base fixture's own teardown, so no panel outlives what
    // PanelTest set up for it.
    void TearDown() override
    {
        pen_.reset();
        formatting_.reset();
        eraser_.reset();
        PanelTest::TearDown();
    }
    template <class Panel>
    void Create(std::unique_ptr<Panel>& panel)
    {
        if (panel)
            return;
        panel = std::make_unique<Panel>();
        ASSERT_TRUE(panel->Create(IDD_LAYERED_PANEL, nullptr));
        main_->InstallIn(*panel);
    }
    // Opens a panel in the order the main dialog uses: hidden while the layer is resized and the
    // buttons are rebuilt from the given table at the given size, then moved to (100, 100) at its
    // current size and shown without activation. The table and buttonSize must agree with the
    // panel's size fields set by the caller.
    template <class Panel>
    void Show(Panel& panel, SIZE size, CButtonInfoArray& table, int buttonSize)
    {
        panel.ShowWindow(SW_HIDE);
        panel.ResizeLayer(size.cx, size.cy);
        panel.CreateButtons(&table, buttonSize);
        panel.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        panel.ShowWindow(SW_SHOWNOACTIVATE);
        panel.UpdateLayered();
        PumpMessages();
    }
    // m_nSize must be set before Show, which reads the panel size for that index. The check and
    // the active row are applied after the buttons exist, and the layer is redrawn so the row mark
    // follows the new row.
    CDlgToolBoxSubPanelPenSettings& OpenPen(int size = 0, int row = 0, int check = 0)
    {
        Create(pen_);
        pen_->m_nSize = size;
        Show(*pen_, pen_->m_sizePanel[size], pen_->m_arrButtonInfo, size);
        pen_->CheckButton(check);
        pen_->m_nActiveRow = row;
        pen_->DrawLayer(&pen_->m_dibLayer);
        pen_->UpdateLayered();
        PumpMessages();
        return *pen_;
    }
    // The four sizes are stored as size * 2 + orientation, so normal portrait reads
    // m_sizePanel[3], while the button table is chosen by orientation alone.
    CDlgToolBoxSubPanelFormatting& OpenFormatting(int size = 0, int orientation = 0)
    {
        Create(formatting_);
        formatting_->m_nSize = size;
        formatting_->m_nOrientation = orientation;
        Show(*formatting_, formatting_->m_sizePanel[size * 2 + orientation], formatting_->m_arrButtonInfo[orientation],
             size);
        return *formatting_;
    }
    CDlgToolBoxSubPanelEraser& OpenEraser(int size = 0, int select = CDlgToolBoxSubPanelEraser::kSmall)
    {
        Create(eraser_);
        eraser_->m_nSize = size;
        Show(*eraser_, eraser_->m_sizePanel[size], eraser_->m_arrButtonInfo, size);
        eraser_->SelectEraser(select);
        PumpMessages();
        return *eraser_;
    }
    // Sends the command the way a button would, with its id raised by kButtonIdOffset, and
    // synchronously, so the results can be read right after. The COMMAND_DATA is created here and
    // not freed by the test.
    static void Press(CDlgToolBoxBase& panel, int id, int value = kCommandValueClick, int device = 0)
    {
        panel.SendMessage(WM_PANEL_COMMAND, kPanelCommand,
                          reinterpret_cast<LPARAM>(new COMMAND_DATA{id + kButtonIdOffset, value, device}));
    }
    // Returns -1 for an id with no button, so a missing button never passes as unchecked (0).
    static int Checked(CDlgToolBoxBase& panel, int id)
    {
        CToolBoxButton* button = panel.FindButton(id);
        return button ? button->m_bChecked : -1;
    }
    // Top-left corner of a button in the panel's client coordinates, or (-1, -1) when there is no
    // such button.
    static POINT Pos(CDlgToolBoxBase& panel, int id)
    {
        CToolBoxButton* button = panel.FindButton(id);
        if (!button)
            return POINT{-1, -1};
        RECT rc;
        button->GetWindowRect(&rc);
        panel.ScreenToClient(&rc);
        return POINT{rc.left, rc.top};
    }

    // One panel of each kind per test, made by Create on first use and kept across the Open calls.
    std::unique_ptr<CDlgToolBoxSubPanelPenSettings> pen_;
    std::unique_ptr<CDlgToolBoxSubPanelFormatting> formatting_;
    std::unique_ptr<CDlgToolBoxSubPanelEraser> eraser_;
};

TEST_F(SubPanelTest, PanelSizesFollowTheirButtons)
{
    // Only created, never shown: the panel sizes and m_bInitialized are checked as creation leaves
    // them.
    Create(pen_);
    Create(formatting_);
    Create(eraser_);
    struct Case {
        const char* name;
        SIZE got, expected;
    };
    const Case cases[] = {
        {"pen settings small", pen_->m_sizePanel[0], {287, 110}},
        {"pen settings normal", pen_->m_sizePanel[1], {362, 138}},
        {"formatting small landscape", formatting_->m_sizePanel[0], {188, 40}},
        {"formatting small portrait", formatting_->m_sizePanel[1], {85, 124}},
        {"formatting normal landscape", formatting_->m_sizePanel[2], {236, 50}},
        {"formatting normal portrait", formatting_->m_sizePanel[3], {107, 156}},
        {"eraser small", eraser_->m_sizePanel[0], {54, 142}},
        {"eraser normal", eraser_->m_sizePanel[1], {66, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.cx, c.expected.cx);
        EXPECT_EQ(c.got.cy, c.expected.cy);
    }
    EXPECT_TRUE(pen_->m_bInitialized && formatting_->m_bInitialized && eraser_->m_bInitialized);
}

TEST_F(SubPanelTest, PenSettingsRowsAreLedByTheirKind)
{
    struct Case {
        int size, id;
        POINT pos;
    };
    // Row leaders 207, 208 and 202 sit at x 8 on rows y 7, 39, 71 (step 32) at the small size, and
    // at x 11 on y 9, 49, 89 (step 40) at the normal size.
    const Case cases[] = {
        {0, 207, {8, 7}},   {0, 422, {55, 7}},  {0, 427, {215, 7}},  {0, 208, {8, 39}},  {0, 428, {55, 39}},
        {0, 202, {8, 71}},  {0, 229, {55, 71}}, {0, 233, {247, 71}}, {1, 207, {11, 9}},  {1, 208, {11, 49}},
        {1, 430, {151, 49}}, {1, 202, {11, 89}}, {1, 233, {311, 89}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.id));
        CDlgToolBoxSubPanelPenSettings& panel = OpenPen(c.size);
        EXPECT_EQ(Pos(panel, c.id).x, c.pos.x);
        EXPECT_EQ(Pos(panel, c.id).y, c.pos.y);
    }
}

TEST_F(SubPanelTest, PenSettingsTranslatesEveryButton)
{
    CDlgToolBoxSubPanelPenSettings& panel = OpenPen();
    // One device so that device 0, sent by Press, exists.
    main_->m_devices.resize(1);
    struct Case {
        int pressed;
        int id, value;  // sent; id 0: nothing
        int row;
    };
    // Widths 422 to 427 become 217 and 428 to 433 become 218 with values 0 to 5; shape buttons
    // become 219 with values that do not follow id order (232 gives 1, 233 gives 6). 223 and 138
    // send nothing, and their row 2 is the one left by the press of 233 before them, so the order
    // of the cases matters.
    const Case cases[] = {
        {207, 207, 2, 0}, {208, 208, 2, 1}, {202, 202, 2, 2},
        {422, 217, 0, 0}, {423, 217, 1, 0}, {424, 217, 2, 0}, {425, 217, 3, 0}, {426, 217, 4, 0}, {427, 217, 5, 0},
        {428, 218, 0, 1}, {429, 218, 1, 1}, {430, 218, 2, 1}, {431, 218, 3, 1}, {432, 218, 4, 1}, {433, 218, 5, 1},
        {229, 219, 0, 2}, {232, 219, 1, 2}, {231, 219, 2, 2}, {230, 219, 3, 2}, {235, 219, 4, 2}, {234, 219, 5, 2},
        {233, 219, 6, 2}, {223, 0, 0, 2}, {138, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressed);
        main_->m_commands.clear();
        Press(panel, c.pressed);
        if (c.id == 0) {
            EXPECT_TRUE(main_->m_commands.empty());
        } else {
            ASSERT_EQ(main_->m_commands.size(), 1u);
            EXPECT_EQ(main_->m_commands[0].nID, c.id);
            EXPECT_EQ(main_->m_commands[0].nValue, c.value);
            EXPECT_EQ(main_->m_commands[0].nDevice, 0);
        }
        EXPECT_EQ(panel.m_nActiveRow, c.row);
        // Every button translated into 217, 218 or 219 must end up checked itself.
        if (c.id == 217 || c.id == 218 || c.id == 219) {
            EXPECT_EQ(Checked(panel, c.pressed), 1);
        }
    }
    main_->m_commands.clear();
    // A value other than a click takes the untranslated path, so 425 arrives as 425, not as 217.
    Press(panel, 425, kCommandValueRepaint + 2);
    ASSERT_EQ(main_->m_commands.size(), 1u);
    EXPECT_EQ(main_->m_commands[0].nID, 425) << "a record that is no click passes untranslated";
}

TEST_F(SubPanelTest, PenSettingsRowButtonsCheckTheDevicePreset)
{
    // Normal size, row 2 and 231 checked, so every later check change is visible against 231.
    CDlgToolBoxSubPanelPenSettings& panel = OpenPen(1, 2, 231);
    main_->m_devices.resize(1);
    CMouseInfo& device = main_->m_devices[0];
    device.m_penPen.nWidth = 5;
    // Device -1 with a pen width of 5: the row still becomes 0 and 207 is forwarded, but no width
    // button matches, so 231 stays checked.
    Press(panel, 207, kCommandValueClick, -1);
    EXPECT_EQ(panel.m_nActiveRow, 0);
    EXPECT_EQ(Checked(panel, 231), 1) << "width 5 has no button: the checks stay";
    EXPECT_EQ(main_->m_commands.back().nID, 207);

    device.m_penHighlighter.nWidth = 30;
    // A highlighter width of 30 checks 433, the last highlighter width, and unchecks the shape
    // 231.
    Press(panel, 208);
    EXPECT_EQ(Checked(panel, 433), 1);
    EXPECT_EQ(Checked(panel, 231), 0);

    device.m_penShape = _PEN_INFO{3, 0xFF0078FF, 0xFF0078FF, 10};
    Press(panel, 202);
    EXPECT_EQ(Checked(panel, 233), 1) << "the filled oval";
    EXPECT_EQ(Checked(panel, 433), 0);

    // Device 9 lies beyond the single entry of m_devices, so the checks are left as they are.
    Press(panel, 207, kCommandValueClick, 9);
    EXPECT_EQ(Checked(panel, 233), 1) << "an unknown device leaves the checks";
}

TEST_F(SubPanelTest, HighlighterWidthUnchecksPenWidthsAndShapes)
{
    CDlgToolBoxSubPanelPenSettings& panel = OpenPen();
    // Two checks at once, a width and a stray shape, so the press of 430 must clear both groups,
    // not just the last check.
    panel.CheckButton(424);
    panel.SetButtonCheck(231, 1);  // a stray second check
    Press(panel, 430);
    for (int id = 422; id <= 433; ++id)
        EXPECT_EQ(Checked(panel, id), id == 430 ? 1 : 0) << id;
    for (int id = 229; id <= 235; ++id)
        EXPECT_EQ(Checked(panel, id), 0) << id;
    // 203 is outside both ranges, so CheckButton leaves 430 checked.
    panel.CheckButton(203);
    EXPECT_EQ(Checked(panel, 430), 1) << "an id outside the widths and shapes changes nothing";
}

TEST_F(SubPanelTest, RowMarkBesideTheActiveRow)
{
    struct Case {
        int size, row, markY;
    };
    // Rows 0 to 2 put the mark at y 14, 46, 78 (small) or 18, 58, 98 (normal); any row above 2
    // expects the mark colour at y 2.
    const Case cases[] = {{0, 0, 14}, {0, 1, 46}, {0, 2, 78}, {0, 3, 1}, {0, 4, 1}, {0, 5, 1},
                          {1, 0, 18}, {1, 1, 58}, {1, 2, 98}, {1, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " row " + std::to_string(c.row));
        CDlgToolBoxSubPanelPenSettings& panel = OpenPen(c.size, c.row, 223);
        const BYTE* bits = panel.m_dibLayer.m_pBits;
        ASSERT_NE(bits, nullptr);
        auto at = [&](int x, int y) {
            uint32_t px;
            // The layer is read as 4-byte pixels, row after row, m_nWidth pixels per row.
            std::memcpy(&px, bits + (static_cast<size_t>(y) * panel.m_dibLayer.m_nWidth + x) * 4, 4);
            return px;
        };
        EXPECT_EQ(at(3, c.markY + 1), 0xFF646464u);
        for (int other : {1, 14, 46, 78, 18, 58, 98}) {
            // Only other mark positions clear of this mark are checked: from 2 above it to 20
            // (small) or 24 (normal) below. For small row 1 (markY 46), 58 is skipped since 58 ≤
            // 66, while 1, 14, 18, 78 and 98 must not show the mark colour.
            if (other != c.markY && (other + 2 < c.markY || other > c.markY + (c.size ? 24 : 20))) {
                EXPECT_NE(at(3, other + 1), 0xFF646464u) << other;
            }
        }
    }
}

TEST_F(SubPanelTest, FormattingRowsByOrientation)
{
    struct Case {
        int size, orientation;
        POINT positions[5];  // 203, 206, 200, 201, 227
    };
    // Landscape is one row stepping 32 (small) or 40 (normal) along x; portrait is two columns
    // over three rows, with 227 alone on the last row.
    const Case cases[] = {
        {0, 0, {{14, 4}, {46, 4}, {78, 4}, {110, 4}, {142, 4}}},
        {1, 0, {{18, 5}, {58, 5}, {98, 5}, {138, 5}, {178, 5}}},
        {0, 1, {{7, 12}, {46, 12}, {7, 44}, {46, 44}, {7, 76}}},
        {1, 1, {{9, 15}, {58, 15}, {9, 55}, {58, 55}, {9, 95}}},
    };
    const int ids[5] = {203, 206, 200, 201, 227};
    for (const Case& c : cases) {
        CDlgToolBoxSubPanelFormatting& panel = OpenFormatting(c.size, c.orientation);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.orientation) + " " + std::to_string(ids[i]));
            EXPECT_EQ(Pos(panel, ids[i]).x, c.positions[i].x);
            EXPECT_EQ(Pos(panel, ids[i]).y, c.positions[i].y);
        }
    }
}

TEST_F(SubPanelTest, FormattingChecksTextOrSelectAndPassesItsFive)
{
    CDlgToolBoxSubPanelFormatting& panel = OpenFormatting();
    struct Case {
        int pressed;
        bool sent;
        int text, select;
    };
    // 203 checks the text button; the other four check the select button 206. 209 sends nothing
    // and keeps the checks that 227 left.
    const Case cases[] = {{203, true, 1, 0}, {206, true, 0, 1}, {200, true, 0, 1}, {201, true, 0, 1},
                          {227, true, 0, 1}, {209, false, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressed);
        main_->m_commands.clear();
        Press(panel, c.pressed);
        EXPECT_EQ(main_->m_commands.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(main_->m_commands[0].nID, c.pressed);
        }
        EXPECT_EQ(Checked(panel, 203), c.text);
        EXPECT_EQ(Checked(panel, 206), c.select);
    }
    // Passing 0 clears the select button.
    panel.CheckToolButton(0);
    EXPECT_EQ(Checked(panel, 206), 0);
}

TEST_F(SubPanelTest, HidingPenSettingsOrFormattingResetsTheToolBoxButtons)
{
    // Hiding pen settings or formatting must call ResetPanelButtons once; hiding the eraser must
    // not call it. m_calls is cleared between panels so each count covers one panel only.
    OpenPen().ShowWindow(SW_HIDE);
    EXPECT_EQ(main_->CountCalls("ResetPanelButtons"), 1);
    main_->m_calls.clear();
    OpenFormatting().ShowWindow(SW_HIDE);
    EXPECT_EQ(main_->CountCalls("ResetPanelButtons"), 1);
    main_->m_calls.clear();
    OpenEraser().ShowWindow(SW_HIDE);
    EXPECT_EQ(main_->CountCalls("ResetPanelButtons"), 0);
}

TEST_F(SubPanelTest, EraserSizes)
{
    using E = CDlgToolBoxSubPanelEraser;
    // At the normal size the three sizes stack at y 18, 66 and 114, 48 apart, large at the top.
    CDlgToolBoxSubPanelEraser& panel = OpenEraser(1, E::kMedium);
    EXPECT_EQ(Pos(panel, E::kLarge).x, 9);
    EXPECT_EQ(Pos(panel, E::kLarge).y, 18);
    EXPECT_EQ(Pos(panel, E::kMedium).y, 66);
    EXPECT_EQ(Pos(panel, E::kSmall).y, 114);
    EXPECT_EQ(Checked(panel, E::kMedium), 1);

    // A real click on the checked size: the button's own toggle unchecks it, the panel checks it again.
    CToolBoxButton* medium = panel.FindButton(E::kMedium);
    // The click goes through the platform input at the button centre, and its command is checked
    // only after RunCommandTimers.
    platform::window::testing::Click(Centre(medium).x, Centre(medium).y);
    RunCommandTimers();
    EXPECT_EQ(Checked(panel, E::kMedium), 1);
    ASSERT_EQ(main_->m_commands.size(), 1u);
    EXPECT_EQ(main_->m_commands[0].nID, E::kMedium);

    Press(panel, E::kLarge);
    EXPECT_EQ(Checked(panel, E::kLarge), 1);
    EXPECT_EQ(Checked(panel, E::kMedium), 0);
    // 223 is not an eraser id, so the count stays at the one command from the click.
    Press(panel, 223);
    EXPECT_EQ(main_->m_commands.size(), 2u) << "an id of another panel sends nothing";
    // Selecting 0 leaves none of the three sizes checked.
    panel.SelectEraser(0);
    for (int id : {E::kLarge, E::kMedium, E::kSmall})
        EXPECT_EQ(Checked(panel, id), 0);
}

// Each panel on the virtual screen, written to PNG for a person to look at and probed at a button centre
// against its picture.
TEST_F(SubPanelTest, PanelsShowTheirArtwork)
{
    // The desktop RGB(0, 128, 255) is 0xFF0080FF as an ARGB pixel, the colour that Over composes
    // the icon onto.
    const std::filesystem::path folder = SLW_PNG_OUT_DIR;
    std::filesystem::create_directories(folder);
    platform::screen::SetDesktopColor(RGB(0, 128, 255));
    struct Shot {
        std::string name;
        std::function<CDlgToolBoxBase&()> open;
        int probe;  // a button whose face is its plain icon
    };
    const std::vector<Shot> shots = {
        {"pensettings-small", [&]() -> CDlgToolBoxBase& { return OpenPen(0, 1, 430); }, 207},
        {"pensettings-normal", [&]() -> CDlgToolBoxBase& { return OpenPen(1, 2, 233); }, 232},
        {"formatting-small-landscape", [&]() -> CDlgToolBoxBase& { return OpenFormatting(0, 0); }, 227},
        {"formatting-small-portrait", [&]() -> CDlgToolBoxBase& { return OpenFormatting(0, 1); }, 227},
        {"formatting-normal-landscape", [&]() -> CDlgToolBoxBase& { return OpenFormatting(1, 0); }, 200},
        {"formatting-normal-portrait", [&]() -> CDlgToolBoxBase& { return OpenFormatting(1, 1); }, 201},
        {"eraser-small", [&]() -> CDlgToolBoxBase& { return OpenEraser(0, 224); }, 226},
        {"eraser-normal", [&]() -> CDlgToolBoxBase& { return OpenEraser(1, 225); }, 224},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        // Every panel opened for an earlier shot is hidden first, so each picture and probe sees
        // only the current panel.
        if (pen_)
            pen_->ShowWindow(SW_HIDE);
        if (formatting_)
            formatting_->ShowWindow(SW_HIDE);
        if (eraser_)
            eraser_->ShowWindow(SW_HIDE);
        CDlgToolBoxBase& panel = shot.open();
        PumpMessages();
        ASSERT_TRUE(platform::screen::WritePng(folder / (shot.name + ".png")));
        CToolBoxButton* button = panel.FindButton(shot.probe);
        ASSERT_NE(button, nullptr);
        auto* icon = static_cast<Gdiplus::Bitmap*>(button->m_arrIcons[0]);
        RECT rc;
        button->GetWindowRect(&rc);
        // The icon is read at the button's own centre offset, which treats icon pixels and button
        // pixels as the same grid; the screen pixel must match the icon composed over the desktop
        // to within 3 per channel.
        const int cx = (rc.right - rc.left) / 2;
        const int cy = (rc.bottom - rc.top) / 2;
        Gdiplus::Color expected;
        icon->GetPixel(cx, cy, &expected);
        const uint32_t px = platform::screen::GetPixel(rc.left + cx, rc.top + cy);
        EXPECT_TRUE(Near(px, Over(expected.GetValue(), 0xFF0080FF), 3)) << std::hex << px;
    }
}

}  // namespace
