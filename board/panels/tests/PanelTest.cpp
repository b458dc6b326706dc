// Tool panel base: the WM_APP+100 messages, button creation, keeping panels on screen, keys and system commands
// that pass through a panel, hiding on deactivation, and the cost of a button's new look.
#include <filesystem>

#include "board/panels/tests/PanelFixture.h"
#include "platform/base/testing/TestFiles.h"
#include "platform/window/Screen.h"

using namespace slwtest;
using platform::window::testing::LayeredPushCount;
using platform::window::testing::PumpMessages;

namespace {

// Each case sends one WM_PANEL_COMMAND and measures three changes from values read just before it:
// commands seen by OnButtonCommand, DrawLayer calls and layered pushes. A repaint, whatever its
// id, is expected to cost exactly one push and no DrawLayer call. A command record costs neither.
// A null record or an unknown wParam changes nothing.
TEST_F(PanelTest, PanelMessagesRepaintOrCommandAndIgnoreTheRest)
{
    CTestPanel& panel = ShowPanel();
    const int pen = CTestPanel::kPen + kButtonIdOffset;
    struct Case {
        const char* name;
        WPARAM wParam;
        bool record;  // lParam is a heap record
        COMMAND_DATA data;
        // commands is the expected growth of m_seen; pushes is the expected growth of the panel's
        // layered push count.
        size_t commands;
        int pushes;
    };
    const Case cases[] = {
        {"repaint request", kPanelRepaint, false, {pen, 0, 0}, 0, 1},
        {"repaint for an id without a button still shows the layer", kPanelRepaint, false, {4711, 0, 0}, 0, 1},
        {"record with value 1 is a repaint", kPanelCommand, true, {pen, kCommandValueRepaint, -1}, 0, 1},
        {"command record", kPanelCommand, true, {pen, kCommandValueClick, 4}, 1, 0},
        {"null record", kPanelCommand, false, {0, 0, 0}, 0, 0},
        {"unknown wParam", 3, true, {pen, kCommandValueClick, -1}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.m_seen.clear();
        const int draws = panel.m_drawLayerCalls;
        const int pushes = LayeredPushCount(panel.m_hWnd);
        // Only record cases allocate. For kPanelCommand the record goes to the panel with the
        // message and the test never frees it, so the receiving side owns it.
        COMMAND_DATA* heap = c.record ? new COMMAND_DATA(c.data) : nullptr;
        // Without a record, a repaint carries the button id itself in lParam (kPen +
        // kButtonIdOffset, or 4711 for no button). Any other kind gets 0, which makes the
        // null-record case.
        LPARAM lParam = heap ? reinterpret_cast<LPARAM>(heap) : (c.wParam == kPanelRepaint ? c.data.nID : 0);
        panel.SendMessage(WM_PANEL_COMMAND, c.wParam, lParam);
        if (heap && c.wParam != kPanelRepaint && c.wParam != kPanelCommand)
            delete heap;  // nobody takes a record of an unknown kind
        EXPECT_EQ(panel.m_seen.size(), c.commands);
        // This holds for every case, so neither a repaint nor a command may call DrawLayer.
        EXPECT_EQ(panel.m_drawLayerCalls, draws) << "a repaint never redraws the whole face";
        EXPECT_EQ(LayeredPushCount(panel.m_hWnd) - pushes, c.pushes);
    }
    // Across all six cases only the command record reaches the main dialog. Its id arrives as
    // kPen, with kButtonIdOffset taken off, while the value and device 4 pass through unchanged.
    ASSERT_EQ(main_->m_commands.size(), 1u);
    EXPECT_EQ(main_->m_commands[0].nID, CTestPanel::kPen);
    EXPECT_EQ(main_->m_commands[0].nValue, kCommandValueClick);
    EXPECT_EQ(main_->m_commands[0].nDevice, 4);
}

// With no command context the panel still hands the record to OnButtonCommand, so m_seen grows,
// but ForwardCommand then delivers nothing to the main dialog. The record passes with the message,
// as in the command case above.
TEST_F(PanelTest, CommandsWithoutCallbackAreDropped)
{
    CTestPanel& panel = ShowPanel();
    panel.m_pCommandContext = nullptr;
    panel.SendMessage(WM_PANEL_COMMAND, kPanelCommand,
                      reinterpret_cast<LPARAM>(new COMMAND_DATA{CTestPanel::kPen + kButtonIdOffset, 2, -1}));
    EXPECT_EQ(panel.m_seen.size(), 1u);
    EXPECT_TRUE(main_->m_commands.empty());
}

// ShowPanel has already built the three buttons with size index 0, the only layout AddButton
// fills.
TEST_F(PanelTest, CreateButtonsOutsideTheTwoSizesMakesNoneButShowsTheLayer)
{
    CTestPanel& panel = ShowPanel();
    ASSERT_EQ(panel.m_arrButtons.GetSize(), 3);
    const int draws = panel.m_drawLayerCalls;
    const int pushes = LayeredPushCount(panel.m_hWnd);

    // A null table returns before anything else, leaving the buttons and the DrawLayer count
    // untouched.
    panel.CreateButtons(nullptr, 0);
    EXPECT_EQ(panel.m_arrButtons.GetSize(), 3) << "a null table changes nothing";
    EXPECT_EQ(panel.m_drawLayerCalls, draws);

    // Index 2 is outside the two sizes. The old buttons are removed and none are made, yet the
    // layer is still drawn once and pushed once.
    panel.CreateButtons(&panel.m_table, 2);
    EXPECT_EQ(panel.m_arrButtons.GetSize(), 0);
    EXPECT_EQ(panel.FindButton(CTestPanel::kPen), nullptr);
    EXPECT_EQ(panel.m_drawLayerCalls, draws + 1);
    EXPECT_EQ(LayeredPushCount(panel.m_hWnd), pushes + 1);
}

TEST_F(PanelTest, ClampToWorkAreaKeepsThePanelInsideTheArea)
{
    // Width and height are read once from the shown panel and reused for every MoveWindow, so only
    // the position changes between cases.
    CTestPanel& panel = ShowPanel();
    RECT own;
    panel.GetWindowRect(&own);
    const int w = own.right - own.left;
    const int h = own.bottom - own.top;
    struct Case {
        const char* name;
        RECT area;
        POINT at;
        BOOL moved;
        POINT expected;
    };
    // Each case tests one edge against main_->m_rcScreen. A left edge below area.left moves to it,
    // and a right edge past area.right puts left at area.right - w (1000 becomes 1024 - w). A top
    // above area.top moves to it, and a bottom past area.bottom puts top at area.bottom - h. The
    // result is TRUE only when the panel moved.
    const Case cases[] = {
        {"inside", {0, 0, 1024, 768}, {100, 100}, FALSE, {100, 100}},
        {"negative x", {0, 0, 1024, 768}, {-40, 100}, TRUE, {0, 100}},
        {"right edge", {0, 0, 1024, 768}, {1000, 100}, TRUE, {1024 - w, 100}},
        // A monitor below the primary one: the area starts at 300, and the panel stays on it.
        {"area top 300", {0, 300, 1024, 1068}, {100, 100}, TRUE, {100, 300}},
        {"below the bottom of an area at 300", {0, 300, 1024, 1068}, {100, 1060}, TRUE, {100, 1068 - h}},
        {"inside an area at 300", {0, 300, 1024, 1068}, {100, 500}, FALSE, {100, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main_->m_rcScreen = c.area;
        panel.MoveWindow(c.at.x, c.at.y, w, h, FALSE);
        EXPECT_EQ(panel.ClampToWorkArea(), c.moved);
        RECT rc;
        panel.GetWindowRect(&rc);
        EXPECT_EQ(rc.left, c.expected.x);
        EXPECT_EQ(rc.top, c.expected.y);
        EXPECT_EQ(rc.right - rc.left, w);
    }
}

// A TRUE return from PreTranslateMessage stops the message there, so the panel consumes Escape.
TEST_F(PanelTest, EscapeIsSwallowedAndCloseGoesToTheMainDialog)
{
    CTestPanel& panel = ShowPanel();
    MSG esc{panel.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(panel.PreTranslateMessage(&esc));

    // SC_CLOSE is consumed as well, but turns into a WM_CLOSE with zero parameters for the main
    // dialog, checked after pumping; the panel itself stays visible.
    MSG close{panel.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0, 0, {}};
    EXPECT_TRUE(panel.PreTranslateMessage(&close));
    PumpMessages();
    ASSERT_EQ(main_->m_received.size(), 1u);
    EXPECT_EQ(main_->m_received[0].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(main_->m_received[0].wParam, 0u);
    EXPECT_EQ(main_->m_received[0].lParam, 0);
    EXPECT_TRUE(panel.IsWindowVisible()) << "the panel itself stays open";

    // Any other system command returns FALSE and goes on to normal dispatch.
    MSG other{panel.m_hWnd, WM_SYSCOMMAND, SC_CLOSE + 1, 0, 0, {}};
    EXPECT_FALSE(panel.PreTranslateMessage(&other));
}

TEST_F(PanelTest, TimerOneHidesThePanelWhenAnotherApplicationIsActive)
{
    // The foreign window serves both rounds and is destroyed at the end; each round calls
    // ShowPanel, which replaces the previous panel.
    HWND foreign = platform::window::testing::CreateForeignWindow(L"Other", L"Other", {600, 600, 700, 700});
    for (bool otherApplication : {false, true}) {
        SCOPED_TRACE(otherApplication ? "another application" : "our main dialog");
        CTestPanel& panel = ShowPanel();
        HWND ours = main_->GetMainWindow();
        ::ShowWindow(ours, SW_SHOW);
        ::SetForegroundWindow(ours);
        ::SetActiveWindow(ours);
        if (otherApplication)
            platform::window::testing::ActivateForeignApplication(foreign);
        // The kTimerHideInactive timer at 500 ms is run by advancing time and pumping. The panel
        // must hide only when another application holds the foreground, not when the main dialog
        // is active.
        panel.SetTimer(CDlgToolBoxBase::kTimerHideInactive, 500);
        platform::window::testing::AdvanceAndPump(500, 100);
        EXPECT_EQ(panel.IsWindowVisible() != FALSE, !otherApplication);
    }
    ::DestroyWindow(foreign);
}

TEST_F(PanelTest, TouchGoesToTheOwnerWindow)
{
    CTestPanel& panel = ShowPanel();
    // With the owner set to the main dialog's window, WM_TOUCH sent to the panel or to one of its
    // buttons returns 0 and reaches the owner with lParam unchanged, in sending order.
    panel.m_hOwnerWnd = main_->GetMainWindow();
    EXPECT_EQ(panel.SendMessage(WM_TOUCH, 2, 77), 0);
    CToolBoxButton* button = panel.FindButton(CTestPanel::kPen);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->SendMessage(WM_TOUCH, 3, 88), 0);
    ASSERT_EQ(main_->m_received.size(), 2u);
    EXPECT_EQ(main_->m_received[0].message, static_cast<UINT>(WM_TOUCH));
    EXPECT_EQ(main_->m_received[0].lParam, 77);
    EXPECT_EQ(main_->m_received[1].lParam, 88);
}

TEST_F(PanelTest, ANewButtonLookCostsOnePushAndNoRedraw)
{
    CTestPanel& panel = ShowPanel();
    const int draws = panel.m_drawLayerCalls;
    const int pushes = LayeredPushCount(panel.m_hWnd);
    // Checking the Line toggle through SetButtonCheck changes its state and costs one layered
    // push, but no DrawLayer call.
    panel.SetButtonCheck(CTestPanel::kLine, 1);
    PumpMessages();
    EXPECT_EQ(panel.FindButton(CTestPanel::kLine)->m_bChecked, 1);
    EXPECT_EQ(panel.m_drawLayerCalls, draws);
    EXPECT_EQ(LayeredPushCount(panel.m_hWnd), pushes + 1);

    // A push button has no checked state to set.
    panel.SetButtonCheck(CTestPanel::kPen, 1);
    PumpMessages();
    EXPECT_EQ(panel.FindButton(CTestPanel::kPen)->m_bChecked, 0);
    EXPECT_EQ(LayeredPushCount(panel.m_hWnd), pushes + 1);
}

TEST_F(PanelTest, LayerResizedWithoutDrawingShowsEmpty)
{
    CTestPanel& panel = ShowPanel(300, 300);
    platform::screen::SetDesktopColor(RGB(10, 20, 30));
    const int draws = panel.m_drawLayerCalls;
    // ResizeLayer gives the panel a new 50 by 40 layer that nothing has drawn into, and
    // UpdateLayered shows it without calling DrawLayer.
    panel.ResizeLayer(50, 40);
    panel.UpdateLayered();
    EXPECT_EQ(panel.m_drawLayerCalls, draws);
    RECT rc;
    panel.GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, 50);
    // The probe at (320, 320) lies 20 pixels into the panel placed at (300, 300), so inside the
    // layer. It shows the desktop colour RGB(10, 20, 30) unchanged, which means the fresh layer
    // has zero alpha there.
    EXPECT_EQ(platform::screen::GetPixel(320, 320), 0xFF0A141Eu) << "a new layer is fully transparent";

    // WM_PAINT pushes the layer as it is.
    const int pushes = LayeredPushCount(panel.m_hWnd);
    // Invalidate(FALSE) leads to WM_PAINT, which pushes the existing layer once and still does not
    // call DrawLayer.
    panel.Invalidate(FALSE);
    PumpMessages();
    EXPECT_EQ(panel.m_drawLayerCalls, draws);
    EXPECT_EQ(LayeredPushCount(panel.m_hWnd), pushes + 1);
}

TEST_F(PanelTest, DestroyedPanelFreesTheRecordsStillQueuedForIt)
{
    CTestPanel& panel = ShowPanel();
    // The records are posted, not sent, so they are still queued when panel_.reset() destroys the
    // panel, and the pump after it must deliver none of them to the main dialog.
    for (int i = 0; i < 3; ++i)
        panel.PostMessage(WM_PANEL_COMMAND, kPanelCommand,
                          reinterpret_cast<LPARAM>(new COMMAND_DATA{CTestPanel::kPen + kButtonIdOffset, 2, i}));
    panel_.reset();  // LeakSanitizer reports the records if the panel leaves them behind
    PumpMessages();
    EXPECT_TRUE(main_->m_commands.empty());
}

// Premultiplied colour `c` with alpha `a` over an opaque desktop colour.
uint32_t Over(uint32_t straight, uint32_t desktop)
{
    const uint32_t a = straight >> 24;
    uint32_t out = 0xFF000000u;
    // Each of the three colour bytes is scaled by a/255 with rounding, the desktop byte scaled by
    // (255 - a)/255 is added, and the sum is capped at 255. The alpha byte stays 0xFF. For
    // 0xF2F2F2F2 over 0xFF0080FF, a = 242: the colour part is (242 * 242 + 127) / 255 = 230, and
    // the desktop adds 13 to blue and 6 to green, giving 0xFFE6ECF3.
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t s = (((straight >> shift) & 0xFF) * a + 127) / 255;
        const uint32_t d = (desktop >> shift) & 0xFF;
        out |= std::min<uint32_t>(255, s + d * (255 - a) / 255) << shift;
    }
    return out;
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    // All four bytes are compared, alpha included, and the check fails as soon as one differs by
    // more than tolerance.
    for (int shift = 0; shift <= 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST_F(PanelTest, PanelFaceShowsEachButtonInItsStateOverTheDesktop)
{
    // The same colour as RGB(0, 128, 255) in 0xAARRGGBB form, so probes of bare desktop compare
    // against it directly.
    const uint32_t desktop = 0xFF0080FF;
    platform::screen::SetDesktopColor(RGB(0, 128, 255));
    CTestPanel& panel = ShowPanel(200, 150);
    ASSERT_NO_FATAL_FAILURE(SetEachState(panel));

    // The screen is written to a PNG in a temporary folder, and a WritePng failure stops the test.
    // Setting SLW_KEEP_PANEL_PNG copies the file to that path for inspection.
    TempFolder folder;
    const std::filesystem::path png = folder.path() / "panel.png";
    ASSERT_TRUE(platform::screen::WritePng(png));
    if (const char* keep = std::getenv("SLW_KEEP_PANEL_PNG"))
        std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);

    const uint32_t plate = Over(0xF2F2F2F2, desktop);
    struct Probe {
        const char* what;
        int x, y;  // relative to the panel
        uint32_t expected;
    };
    // Offsets add a point inside a button to that button's position from OnInitDialog (16, 64 or
    // 112 across, 20 down). The panel is at (200, 150), so each probe reads screen pixel (200 + x,
    // 150 + y) within 3 per byte.
    const Probe probes[] = {
        {"desktop beside the panel", -5, 5, desktop},
        {"background", 5, 80, plate},
        {"background under a normal button's clear corner", 16 + 1, 20 + 1, plate},
        {"pen tip of the normal button", 16 + 9, 20 + 24, 0xFF303030},
        {"dark plate of the checked toggle", 64 + 3, 20 + 16, 0xFF4B4B4B},
        {"light line on the checked toggle", 64 + 16, 20 + 16, 0xFFFFFFFF},
        {"disabled undo arrow in grey", 112 + 7, 20 + 14, 0xFFA8A8A8},
        {"disabled undo without a plate", 112 + 3, 20 + 29, plate},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const uint32_t px = platform::screen::GetPixel(200 + p.x, 150 + p.y);
        EXPECT_TRUE(Near(px, p.expected, 3)) << std::hex << px << " expected " << p.expected;
    }
}

}  // namespace

namespace {

TEST_F(PanelTest, LayeredWindowShowsItsColourAndPassesMouseMessagesOn)
{
    platform::screen::SetDesktopColor(RGB(0, 0, 0));
    // A plain CDlgLayeredWindow rather than the test panel, created with WS_EX_NOACTIVATE, filled
    // with one colour and given a mouse target.
    CDlgLayeredWindow window;
    ASSERT_TRUE(window.Create(IDD_LAYERED_PANEL, nullptr));
    EXPECT_NE(window.GetExStyle() & WS_EX_NOACTIVATE, 0u);
    window.m_nBackKind = 2;
    window.m_crBack = 0x80FF0000;  // half-transparent red
    window.m_hMouseTarget = main_->GetMainWindow();
    window.SetWindowPos(nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    window.ResizeLayer(30, 20);
    window.ShowWindow(SW_SHOWNOACTIVATE);
    window.RedrawLayer();
    // Half-transparent red over a black desktop gives red (255 * 128 + 127) / 255 = 128, so
    // 0xFF800000 within 1. (60, 70) is 10 pixels into the window at (50, 60); (85, 70) is 35
    // pixels across, beyond the 30-pixel layer, so it must be bare desktop.
    EXPECT_TRUE(Near(platform::screen::GetPixel(60, 70), 0xFF800000, 1));
    EXPECT_EQ(platform::screen::GetPixel(85, 70), 0xFF000000u) << "the window has the layer's size";

    // A press on the window reaches the mouse target with the same lParam, not converted into the
    // target's coordinates.
    window.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
    ASSERT_EQ(main_->m_received.size(), 1u);
    EXPECT_EQ(main_->m_received[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(main_->m_received[0].lParam, MAKELPARAM(3, 4)) << "coordinates stay those of the layered window";
}

}  // namespace
