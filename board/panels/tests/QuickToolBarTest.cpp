// Quick tool bars: the tools a device's records show, the four mode layouts, the commands a click becomes, Close,
// and presses without a device while several bars are open.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "board/panels/DlgQuickToolBar.h"
#include "board/panels/tests/PanelFixture.h"
#include "platform/base/testing/TestFiles.h"
#include "platform/window/Screen.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

DEVICE_TOOLS Tools(_PEN_INFO current)
{
    // Every stored tool gets fixed settings and only the current tool varies, so each case changes
    // just what the bar should show. The pen and highlighter colours are those PenColorToIndex and
    // HighlighterColorToIndex map to 2 and 3 below.
    DEVICE_TOOLS t{};
    t.current = current;
    t.pen = {1, 0xFF0078FF, 0, 10};
    t.highlighter = {1, 0x80FF99C8, 0, 20};
    t.shape = {5, 0xFF12B489, 1, 2};
    t.eraser = {9, 0xFF000000, 0, 60};
    return t;
}

// A device record of the main dialog's table holding those tools.
CMouseInfo Device(const DEVICE_TOOLS& t)
{
    // The current tool and each stored tool are copied into the matching CMouseInfo fields, so the
    // main dialog's table holds the tools the bar is loaded with.
    CMouseInfo info;
    info.m_penCurrent = t.current;
    info.m_penPen = t.pen;
    info.m_penHighlighter = t.highlighter;
    info.m_penShape = t.shape;
    info.m_penEraser = t.eraser;
    return info;
}

class QuickToolBarTest : public PanelTest {
protected:
    std::unique_ptr<CDlgQuickToolBar> MakeBar(int x = 100, int y = 100)
    {
        // Built as ShowPanel builds the test panel, with SetUpButtons between placing and showing.
        // The bar's position (x, y) is what the pixel checks add their offsets to.
        auto bar = std::make_unique<CDlgQuickToolBar>();
        EXPECT_TRUE(bar->Create(IDD_LAYERED_PANEL, nullptr));
        main_->InstallIn(*bar);
        bar->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        bar->SetUpButtons();
        bar->ShowWindow(SW_SHOWNOACTIVATE);
        bar->UpdateLayered();
        PumpMessages();
        return bar;
    }
    // The checked buttons the user sees.
    static std::vector<int> Checked(CDlgQuickToolBar& bar)
    {
        // Ids are reported without kButtonIdOffset. Only visible checked buttons count, so a
        // checked button hidden by the current mode is ignored, and sorting lets cases list ids in
        // any order.
        std::vector<int> ids;
        for (INT_PTR i = 0; i < bar.m_arrButtons.GetSize(); ++i) {
            auto* b = static_cast<CToolBoxButton*>(bar.m_arrButtons[i]);
            if (b->m_bChecked && b->IsWindowVisible())
                ids.push_back(b->m_info.m_nID - kButtonIdOffset);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static std::vector<int> Visible(CDlgQuickToolBar& bar, int from, int to)
    {
        // Ids from..to, inclusive and without the offset, that have a visible button, in
        // increasing order.
        std::vector<int> ids;
        for (int id = from; id <= to; ++id)
            if (CToolBoxButton* b = bar.FindButton(id); b && b->IsWindowVisible())
                ids.push_back(id);
        return ids;
    }
    static POINT Pos(CDlgQuickToolBar& bar, int id)
    {
        // Returns the button's top-left corner in the bar's client coordinates.
        RECT rc;
        bar.FindButton(id)->GetWindowRect(&rc);
        bar.ScreenToClient(&rc);
        return POINT{rc.left, rc.top};
    }
};

TEST_F(QuickToolBarTest, IndexTablesCompareColoursAtFullAlpha)
{
    // Lookups outside a table give -1, and colour lookups ignore alpha: 0x400078FF finds the same
    // entry as 0xFF0078FF.
    EXPECT_EQ(CDlgQuickToolBar::WidthToIndex(30), 5);
    EXPECT_EQ(CDlgQuickToolBar::WidthToIndex(5), -1);
    EXPECT_EQ(CDlgQuickToolBar::PenColorToIndex(0xFF0078FF), 2);
    EXPECT_EQ(CDlgQuickToolBar::PenColorToIndex(0x400078FF), 2) << "alpha ignored";
    EXPECT_EQ(CDlgQuickToolBar::PenColorToIndex(0xFF123456), -1);
    EXPECT_EQ(CDlgQuickToolBar::HighlighterColorToIndex(0xFFFF99C8), 3);
    // Each row is {shape kind, fill, expected index}; kind 7 gives 1 unfilled and 4 filled.
    const int shapes[][3] = {{2, 0, 0}, {3, 0, 3}, {4, 1, 6}, {5, 0, 2}, {6, 1, 5}, {7, 0, 1}, {7, 1, 4}};
    for (const auto& s : shapes)
        EXPECT_EQ(CDlgQuickToolBar::ShapeKindToIndex(s[0], s[1]), s[2]) << s[0] << "/" << s[1];
}

TEST_F(QuickToolBarTest, DeviceToolsChooseTheModeAndTheCheckedButtons)
{
    auto bar = MakeBar();
    struct Case {
        const char* name;
        _PEN_INFO current;
        int mode;
        std::vector<int> checked;
    };
    // 435..438 are the mode buttons, 444..449 the colours and 450..459 the row. Blue pen width 10
    // gives colour 444 + 2 = 446 and 452. Pink highlighter gives 447 and, for width 20, 454. An
    // unknown colour and width 5 both map to -1, leaving only 435. A filled oval (kind 4, fill 1)
    // maps to shape index 6, so 456. Kinds 11 and 14 keep mode 3 and check 440 or 439.
    const Case cases[] = {
        {"highlighter pink", {1, 0x80FF99C8, 0, 20}, 1, {436, 447, 454}},
        {"pen of an unknown colour and width 5", {1, 0xFF123456, 0, 5}, 0, {435}},
        {"pen blue 10", {1, 0xFF0078FF, 0, 10}, 0, {435, 446, 452}},
        {"filled oval", {4, 0xFFFF643C, 1, 2}, 2, {437, 445, 456}},
        {"line", {2, 0xFF3C3C3C, 0, 2}, 2, {437, 444, 450}},
        {"eraser 35", {9, 0, 0, 35}, 3, {438, 457}},
        {"eraser 60", {9, 0, 0, 60}, 3, {438, 458}},
        {"eraser 106", {9, 0, 0, 106}, 3, {438, 459}},
        {"select keeps the eraser mode", {11, 0, 0, 2}, 3, {438, 440}},
        {"text", {14, 0, 0, 2}, 3, {438, 439}},
        {"magnifier drawing shows the pen's tool", {15, 0xFF0078FF, 0, 10}, 0, {435, 446, 452}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->LoadDeviceTools(Tools(c.current), 4);
        EXPECT_EQ(bar->m_nDevice, 4);
        EXPECT_EQ(bar->m_nMode, c.mode);
        EXPECT_EQ(Checked(*bar), c.checked);
    }
}

TEST_F(QuickToolBarTest, ModeLayouts)
{
    platform::screen::SetDesktopColor(RGB(0, 0, 0));
    auto bar = MakeBar();
    struct Case {
        int mode;
        std::vector<int> colours;
        std::vector<int> row;
        POINT first;
        int step;
    };
    // Modes 0 and 1 share one layout: six colours and six widths from (24, 110), every 30 pixels.
    // Mode 2 adds 456 and starts the row at x 9. Mode 3 hides the colours and shows only the three
    // eraser sizes from (31, 82), every 59 pixels.
    const Case cases[] = {
        {0, {444, 445, 446, 447, 448, 449}, {450, 451, 452, 453, 454, 455}, {24, 110}, 30},
        {1, {444, 445, 446, 447, 448, 449}, {450, 451, 452, 453, 454, 455}, {24, 110}, 30},
        {2, {444, 445, 446, 447, 448, 449}, {450, 451, 452, 453, 454, 455, 456}, {9, 110}, 30},
        {3, {}, {457, 458, 459}, {31, 82}, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        bar->SetMode(c.mode);
        PumpMessages();
        TempFolder keep;
        ASSERT_TRUE(platform::screen::WritePng(keep.path() / "q.png"));
        if (const char* k = std::getenv("SLW_KEEP_PANEL_PNG"))
            std::filesystem::copy_file(keep.path() / "q.png",
                                       std::string(k) + "-quickbar" + std::to_string(c.mode) + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(Visible(*bar, 444, 449), c.colours);
        EXPECT_EQ(Visible(*bar, 450, 459), c.row);
        if (!c.colours.empty()) {
            // The first colour lines up with the row's start: x 9 in mode 2, 24 otherwise.
            EXPECT_EQ(Pos(*bar, 444).x, c.mode == 2 ? 9 : 24);
        }
        for (size_t i = 0; i < c.row.size(); ++i) {
            EXPECT_EQ(Pos(*bar, c.row[i]).x, c.first.x + static_cast<int>(i) * c.step) << c.row[i];
            EXPECT_EQ(Pos(*bar, c.row[i]).y, c.first.y);
        }
        // The layer shows a picture where the first button of the row stands.
        const POINT p = Pos(*bar, c.row[0]);
        // The bar is at (100, 100), so this reads the screen 15 pixels into the first row button;
        // over the black desktop, any drawn picture differs from 0xFF000000.
        EXPECT_NE(platform::screen::GetPixel(100 + p.x + 15, 100 + p.y + 15), 0xFF000000u);
    }
    // Button 453 is a shape in mode 2, with the tooltip Oval, and a width in mode 0, without one,
    // so the tooltip follows the mode.
    bar->SetMode(2);
    EXPECT_EQ(bar->FindButton(453)->GetTooltip(), CString(L"Oval"));
    bar->SetMode(0);
    EXPECT_TRUE(bar->FindButton(453)->GetTooltip().IsEmpty()) << "widths have no tooltip";
}

TEST_F(QuickToolBarTest, ClicksBecomeTheDispatchersCommands)
{
    auto bar = MakeBar();
    // The main dialog's table must hold device 2 for clicks to be forwarded; the unknown-device
    // check at the end depends on this.
    main_->m_devices.resize(3);
    main_->m_devices[2] = Device(Tools({1, 0xFF0078FF, 0, 10}));
    bar->LoadDeviceTools(Tools({1, 0xFF0078FF, 0, 10}), 2);
    struct Case {
        const char* name;
        int id;
        COMMAND_DATA sent;
    };
    // Order matters, because each mode click precedes its colour and width clicks. Mode buttons,
    // undo and eraser sizes go out unchanged. A colour or width click becomes an id that depends
    // on the mode, with the button's index as value: pen colour 449 becomes 461 with 5 (449 -
    // 444), and pen width 454 becomes 460 with 4. Device 2 is carried through.
    const Case cases[] = {
        {"highlighter mode", 436, {436, 2, 2}},  {"highlighter colour 3", 447, {463, 3, 2}},
        {"highlighter width 1", 451, {462, 1, 2}}, {"shapes mode", 437, {437, 2, 2}},
        {"shape code 6", 456, {464, 6, 2}},       {"shape colour 0", 444, {465, 0, 2}},
        {"pen mode", 435, {435, 2, 2}},           {"pen colour 5", 449, {461, 5, 2}},
        {"pen width 4", 454, {460, 4, 2}},        {"undo", 441, {441, 2, 2}},
        {"eraser mode", 438, {438, 2, 2}},        {"eraser 106", 459, {459, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main_->m_commands.clear();
        COMMAND_DATA click{c.id, kCommandValueClick, 2};
        bar->OnButtonCommand(&click);
        ASSERT_EQ(main_->m_commands.size(), 1u);
        EXPECT_EQ(main_->m_commands[0].nID, c.sent.nID);
        EXPECT_EQ(main_->m_commands[0].nValue, c.sent.nValue);
        EXPECT_EQ(main_->m_commands[0].nDevice, c.sent.nDevice);
    }
    // After the last two clicks the bar shows the eraser mode with size 106 checked, so clicks
    // also update the bar's own state.
    EXPECT_EQ(Checked(*bar), (std::vector<int>{438, 459}));
    // A device the main dialog does not know sends nothing.
    main_->m_commands.clear();
    // Device 7 lies past the end of m_devices, which has three entries.
    COMMAND_DATA unknown{444, kCommandValueClick, 7};
    bar->OnButtonCommand(&unknown);
    EXPECT_TRUE(main_->m_commands.empty());
}

TEST_F(QuickToolBarTest, CloseHidesAndPostsWithoutSending)
{
    auto bar = MakeBar();
    main_->m_received.clear();
    COMMAND_DATA close{CDlgQuickToolBar::kClose, kCommandValueClick, 0};
    bar->OnButtonCommand(&close);
    EXPECT_FALSE(bar->IsWindowVisible());
    // Right after OnButtonCommand the bar is hidden but the main dialog has received nothing. The
    // message arrives only after pumping, with the bar's window handle as wParam, and no command
    // is forwarded.
    EXPECT_TRUE(main_->m_received.empty()) << "posted, not sent";
    PumpMessages();
    ASSERT_EQ(main_->m_received.size(), 1u);
    EXPECT_EQ(main_->m_received[0].message, 0x8262u);
    EXPECT_EQ(main_->m_received[0].wParam, reinterpret_cast<WPARAM>(bar->m_hWnd));
    EXPECT_TRUE(main_->m_commands.empty());
}

TEST_F(QuickToolBarTest, UndoRedoEnableState)
{
    auto bar = MakeBar();
    // Undo's state is the first argument and redo's the second; FALSE sets m_bDisabled and also
    // disables the button window.
    bar->EnableUndoRedo(FALSE, TRUE);
    EXPECT_EQ(bar->FindButton(441)->m_bDisabled, 1);
    EXPECT_FALSE(bar->FindButton(441)->IsWindowEnabled());
    EXPECT_EQ(bar->FindButton(442)->m_bDisabled, 0);
    bar->EnableUndoRedo(TRUE, FALSE);
    EXPECT_EQ(bar->FindButton(441)->m_bDisabled, 0);
    EXPECT_EQ(bar->FindButton(442)->m_bDisabled, 1);
}

// Three open bars; a harsh main dialog deletes the bars of a closed device at once. A press without a device
// on one bar belongs to the last input's device; that bar stays and shows that device's tools.
TEST_F(QuickToolBarTest, APressWithoutADeviceNeverClosesTheBarHandlingIt)
{
    std::vector<std::unique_ptr<CDlgQuickToolBar>> bars;
    main_->m_devices.resize(4);
    // Bars for devices 1 to 3 stand at x 300, 550 and 800, each loaded with the same dark pen.
    for (int device = 1; device <= 3; ++device) {
        main_->m_devices[device] = Device(Tools({1, 0xFF3C3C3C, 0, 2}));
        bars.push_back(MakeBar(50 + 250 * device, 100));
        bars.back()->LoadDeviceTools(Tools({1, 0xFF3C3C3C, 0, 2}), device);
    }
    // This makes device 2's record differ from the tools its bars were loaded with.
    main_->m_devices[2].m_penCurrent = {1, 0xFFFF643C, 0, 30};
    std::vector<int> closed;
    // The callback deletes bars at once, as a harsh main dialog would: it resets every bar of the
    // given device, or all bars for -1, and records each call.
    main_->m_onCloseQuickToolBars = [&](int device) {
        closed.push_back(device);
        for (auto& bar : bars)
            if (bar && (device == -1 || bar->m_nDevice == device))
                bar.reset();
    };
    main_->m_nLastInputDevice = 2;
    // first stays valid only while bars[0] is never reset, which the loop asserts after each
    // press.
    CDlgQuickToolBar* first = bars[0].get();

    struct Press {
        const char* how;
        std::function<void()> run;
    };
    const Press presses[] = {
        {"unrouted click on a colour",
         [&] {
             COMMAND_DATA click{445, kCommandValueClick, -1};
             first->OnButtonCommand(&click);
         }},
        {"direct mouse press on the surface", [&] { first->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 150)); }},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.how);
        p.run();
        PumpMessages();
        // Both presses leave bar 0 open, visible and now bound to device 2, the last input's
        // device.
        ASSERT_NE(bars[0], nullptr);
        EXPECT_TRUE(bars[0]->IsWindowVisible());
        EXPECT_EQ(bars[0]->m_nDevice, 2);
        // The button-up ends the press, so the next one starts without a press in progress.
        first->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 150));
    }
    // Across both presses the callback ran once, for device 2, deleting bars[1] and leaving device
    // 3's bar.
    EXPECT_EQ(closed, (std::vector<int>{2})) << "only the device's other bar, once";
    EXPECT_EQ(bars[1], nullptr);
    EXPECT_NE(bars[2], nullptr);
}

TEST_F(QuickToolBarTest, RoutedDragMovesTheBarInsideTheScreen)
{
    auto bar = MakeBar(100, 100);
    main_->m_devices.resize(4);
    main_->m_devices[3] = Device(Tools({1, 0xFF3C3C3C, 0, 2}));
    // m_nMouseState is cleared before PenDown; PenDown from device 3 starts a drag and binds the
    // bar to that device.
    main_->m_nMouseState = 0;
    bar->PenDown(3, MK_LBUTTON, POINT{10, 150});
    EXPECT_EQ(bar->m_bDragging, 1);
    EXPECT_EQ(bar->m_nDevice, 3);
    // A move to the far right is held at the screen's edge.
    bar->m_bRouted = 1;
    bar->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5000, 150));
    bar->m_bRouted = 0;
    RECT rc;
    bar->GetWindowRect(&rc);
    EXPECT_EQ(rc.right, main_->m_rcScreen.right);
    // A release from device 4 leaves the drag going; only device 3's release ends it and resets
    // m_nRoutedDevice to -1.
    bar->PenUp(4);
    EXPECT_EQ(bar->m_bDragging, 1) << "another device's release";
    bar->PenUp(3);
    EXPECT_EQ(bar->m_bDragging, 0);
    EXPECT_EQ(bar->m_nRoutedDevice, -1);
}

}  // namespace
