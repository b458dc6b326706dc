// Device input delivered by the main dialog beyond the canvases: the right-click behaviours, the camera window
// and its toolbar, the whiteboard's page list, the canvases' edit menus, the magnifier's use of the device's
// pointer window, and touch reaching the windows registered for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/app/DlgDrawingCheckMsg.h"
#include "board/app/SLW300Dlg.h"
#include "board/app/tests/MainDialogFixture.h"
#include "board/canvas/DlgThumbnail.h"
#include "board/panels/ToolBoxButton.h"
#include "board/panels/ToolBoxSubDlg.h"
#include "platform/input/Sources.h"
#include "platform/window/Testing.h"

namespace {

namespace pi = platform::input;
namespace wt = platform::window::testing;

// Records each pen call as a letter in `kinds` ('d' down, 'm' move, 'u' up) before it optionally
// reaches the real dialog. Notifications are collected in `notices` instead of being shown. The
// drawing check message is answered No without any dialog being shown, so a test can check which
// calls arrived without starting a stroke.
class DeliveryDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    void OnPenDown(int device, POINT point, int doubleTap, int absolute) override
    {
        kinds += 'd';
        // With `route` false the call is only recorded, and the base dialog's handling does not
        // run.
        if (route)
            CSLW300Dlg::OnPenDown(device, point, doubleTap, absolute);
    }
    void OnPenMove(int device, POINT point) override
    {
        kinds += 'm';
        if (route)
            CSLW300Dlg::OnPenMove(device, point);
    }
    void OnPenUp(int device, POINT point) override
    {
        kinds += 'u';
        if (route)
            CSLW300Dlg::OnPenUp(device, point);
    }
    // Packs each notification into one number so a test compares one list: kind 2 with action 4 is
    // stored as 24, the value the right-click pass-through case expects.
    void ShowNotification(int kind, int action) override { notices.push_back(kind * 10 + action); }
    INT_PTR RunCheckMessage(CDlgDrawingCheckMsg&) override { return IDNO; }
    std::string kinds;
    std::vector<int> notices;
    // The touch tests set this false, so the recorded letters are the whole effect of a contact.
    bool route = true;
};

// A function lookup that yields an empty function table; the last touch test installs it before
// Start so the dialog comes up without touch support.
pi::InputFunctions NoFunctions() { return {}; }

class InputDeliveryTest : public MainDialogTest<DeliveryDialog> {
protected:
    const char* TempPrefix() const override { return "input-delivery-test"; }
    // The input layer's devices are reset before each test, so synthetic devices added by one test
    // are gone in the next.
    void SetUp() override
    {
        MainDialogTest::SetUp();
        m_context.messageBox = nullptr;
        pi::ResetDevices();
    }
    // The base tear-down runs first, and the function lookup and devices are reset afterwards. A
    // lookup installed by one test therefore does not carry into the next.
    void TearDown() override
    {
        MainDialogTest::TearDown();
        pi::SetFunctionLookup(nullptr);
        pi::ResetDevices();
    }
    // The dialog on the desktop overlay in annotation mode, with the default device and two pen records.
    DeliveryDialog& Start()
    {
        DeliveryDialog& d = MainDialogTest::Start();
        // Startup blocking, mouse state, mode and screen are zeroed, so every test starts from the
        // same state whatever the settings hold; individual tests then set the ones they vary.
        d.m_bInputBlockedStartup = 0;
        d.m_nMouseState = 0;
        d.m_nMode = 0;
        d.m_nScreen = 0;
        // The default device comes first and the two pens follow; the tests address the default
        // device as index 0 of m_arrDevices and the pens as devices 1 and 2.
        d.EnsureMouseDevice();
        d.CreateDeviceRecord(L"PEN_A", L"\\\\?\\HID#VID_3A9C&PID_5A21#synthetic-1");
        d.CreateDeviceRecord(L"PEN_B", L"\\\\?\\HID#VID_3A9C&PID_5A42#synthetic-2");
        // Drops letters recorded during start-up, so a test sees only its own calls.
        d.kinds.clear();
        return d;
    }
    static void ShowOnTop(CWnd& w, RECT r)
    {
        w.MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        // Shown without activation and made topmost, so the window is what WindowFromPoint finds
        // at the test's points.
        w.ShowWindow(SW_SHOWNOACTIVATE);
        ::SetWindowPos(w.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Pumps messages so the new position and visibility are in place before any hit test.
        wt::PumpMessages();
    }
    static void ShowOverlay(DeliveryDialog& d)
    {
        // Clears WS_EX_TRANSPARENT and covers 1280 by 800; the right-click cases then assert that
        // WindowFromPoint finds this canvas, and the quick tool bar test keeps its bar inside that
        // area.
        d.m_dlgDesktopCanvas.ModifyStyleEx(WS_EX_TRANSPARENT, 0);
        ShowOnTop(d.m_dlgDesktopCanvas, RECT{0, 0, 1280, 800});
    }
    static POINT Centre(HWND w)
    {
        RECT r;
        ::GetWindowRect(w, &r);
        // A window at 100,50 to 140,70 gives the point 120,60.
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

// ---- right click ----

TEST_F(InputDeliveryTest, RightClickBehavioursReachTheirOperations)
{
    // Each case gives the right-click behaviour and mouse state and what one right click over the
    // overlay must leave. Behaviour 2 in mouse state 0 opens no bar, switches to mode 1, sets the
    // tool-box layout to 4 and posts notice 24. The same behaviour in mouse state 1 changes
    // nothing.
    struct Case {
        const char* name;
        int behaviour;
        int mouseState;
        int bars;         // quick tool bars open after the right click
        int mode;         // mode after it
        int toolBoxLayout;  // -1: unchanged
    } cases[] = {
        {"quick tool bar", 0, 0, 1, 0, -1},
        {"pass-through", 2, 0, 0, 1, 4},
        {"pass-through, not in the mouse state", 2, 1, 0, 0, -1},
        {"nothing", 3, 0, 0, 0, -1},
    };
    // The setting is written before Start, so each case gets a freshly started dialog that reads
    // it; the end of the loop destroys that dialog.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_settings.RightClickBehavior = c.behaviour;
        DeliveryDialog& d = Start();
        ShowOverlay(d);
        // Kept so that cases marked -1 can check that the layout did not change.
        const int layout = d.m_dlgToolBox.m_nLayout;
        d.m_nMouseState = c.mouseState;
        const POINT at{400, 300};
        ASSERT_EQ(::WindowFromPoint(at), d.m_dlgDesktopCanvas.m_hWnd);
        // Set before each OnPenButton call, as the quick tool bar test also does before every
        // click.
        d.m_bOverCanvas = 1;
        d.OnPenButton(1, at);
        EXPECT_EQ(d.m_arrQuickToolBars.GetSize(), c.bars);
        EXPECT_EQ(d.m_nMode, c.mode);
        EXPECT_EQ(d.m_dlgToolBox.m_nLayout, c.toolBoxLayout < 0 ? layout : c.toolBoxLayout);
        if (c.bars) {
            EXPECT_EQ(d.m_arrQuickToolBars[0]->m_nDevice, 1);
            RECT r;
            d.m_arrQuickToolBars[0]->GetWindowRect(&r);
            // The bar opens with its top-left corner at the click point.
            EXPECT_EQ(r.left, at.x);
            EXPECT_EQ(r.top, at.y);
            EXPECT_TRUE(d.m_arrQuickToolBars[0]->IsWindowVisible());
        }
        if (c.mode == 1) {
            EXPECT_EQ(d.notices, std::vector<int>{24});
        }
        d.DestroyWindow();
        m_dialog.reset();
        // Destroying and releasing the dialog and then pumping clears its windows before the next
        // case's Start builds another.
        wt::PumpMessages();
    }
}

TEST_F(InputDeliveryTest, ADevicesQuickToolBarIsReusedAndKeptOnTheScreen)
{
    m_settings.RightClickBehavior = 0;
    DeliveryDialog& d = Start();
    ShowOverlay(d);
    d.m_bOverCanvas = 1;
    d.OnPenButton(1, POINT{400, 300});
    ASSERT_EQ(d.m_arrQuickToolBars.GetSize(), 1);
    CDlgQuickToolBar* first = d.m_arrQuickToolBars[0];
    // A second right click of the same device near the corner moves its bar there, inside the screen.
    d.m_bOverCanvas = 1;
    // The point 1275,795 is 5 px from the corner of the 1280 by 800 overlay. A bar with its
    // top-left there would overhang, so right and bottom edges of 1280 and 800 show it was pushed
    // back inside.
    d.OnPenButton(1, POINT{1275, 795});
    ASSERT_EQ(d.m_arrQuickToolBars.GetSize(), 1);
    // The same object, so the device's bar was moved, not replaced.
    EXPECT_EQ(d.m_arrQuickToolBars[0], first);
    RECT r;
    first->GetWindowRect(&r);
    EXPECT_EQ(r.right, 1280);
    EXPECT_EQ(r.bottom, 800);
    // Another device gets its own.
    d.m_bOverCanvas = 1;
    d.OnPenButton(2, POINT{100, 100});
    EXPECT_EQ(d.m_arrQuickToolBars.GetSize(), 2);
    // A device without a record opens none.
    d.OpenQuickToolBar(9, POINT{100, 100});
    EXPECT_EQ(d.m_arrQuickToolBars.GetSize(), 2);
}

// ---- the camera window ----

TEST_F(InputDeliveryTest, ADeviceMovesAndSizesTheCameraWindowByItsFrame)
{
    DeliveryDialog& d = Start();
    CDlgCamera& camera = d.m_dlgCamera;
    ShowOnTop(camera, RECT{200, 150, 840, 630});
    RECT window, client;
    camera.GetWindowRect(&window);
    camera.GetClientRect(&client);
    POINT origin{0, 0};
    camera.ClientToScreen(&origin);
    // The press point sits halfway between the window's top and the client area's top, inside the
    // caption. With those at 150 and 180, its y is 165.
    ASSERT_GT(origin.y, window.top) << "the camera window has a caption";
    const POINT caption{origin.x + 100, (window.top + origin.y) / 2};
    ASSERT_EQ(::WindowFromPoint(caption), camera.m_hWnd);
    // Confirms the window reports that point as caption, so the press starts a move rather than a
    // resize.
    ASSERT_EQ(camera.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);

    d.OnPenDown(1, caption, 0, 1);
    EXPECT_EQ(d.m_nDragDevice, 1);
    EXPECT_EQ(camera.m_nDragDevice, 1);
    EXPECT_TRUE(camera.m_bDragging);
    EXPECT_EQ(camera.m_nDragMode, HTCAPTION);
    // Another device's move does not move it.
    d.OnPenMove(2, POINT{caption.x + 300, caption.y + 300});
    RECT after;
    camera.GetWindowRect(&after);
    EXPECT_EQ(after.left, window.left);
    // A move of 50,30 from the press point shifts the window by the same 50,30.
    d.OnPenMove(1, POINT{caption.x + 50, caption.y + 30});
    camera.GetWindowRect(&after);
    EXPECT_EQ(after.left, window.left + 50);
    EXPECT_EQ(after.top, window.top + 30);
    d.OnPenUp(1, POINT{caption.x + 50, caption.y + 30});
    EXPECT_FALSE(camera.m_bDragging);
    // -1 in both drag fields means no device is dragging.
    EXPECT_EQ(camera.m_nDragDevice, -1);
    EXPECT_EQ(d.m_nDragDevice, -1);

    // Cancelling the pointer states ends the device's drag of it.
    d.OnPenDown(1, POINT{caption.x + 50, caption.y + 30}, 0, 1);
    ASSERT_TRUE(camera.m_bDragging);
    d.CancelPointerStates();
    EXPECT_FALSE(camera.m_bDragging);
    EXPECT_EQ(d.m_nDragDevice, -1);

    // The right edge sizes it.
    if (camera.GetStyle() & WS_THICKFRAME) {
        camera.GetWindowRect(&window);
        POINT edge{window.right - 1, (window.top + window.bottom) / 2};
        // Sends the hit test for the current point and reads back the code the camera window
        // recorded.
        auto hit = [&] {
            camera.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y));
            return static_cast<int>(camera.m_nLastHitTest);
        };
        // Steps left one pixel at a time from the outer right edge until the right sizing border
        // is hit, stopping at the window's left side.
        while (edge.x > window.left && hit() != HTRIGHT)
            --edge.x;
        ASSERT_EQ(hit(), HTRIGHT);
        d.OnPenDown(1, edge, 0, 1);
        EXPECT_EQ(camera.m_nDragMode, HTRIGHT);
        for (int i = 1; i <= 4; ++i)  // every fourth move resizes at once
            d.OnPenMove(1, POINT{edge.x + 10 * i, edge.y});
        camera.GetWindowRect(&after);
        // Four moves of 10 px each widen the window by 40.
        EXPECT_EQ(after.right, window.right + 40);
        d.OnPenUp(1, POINT{edge.x + 40, edge.y});
        EXPECT_FALSE(camera.m_bDragging);
    }

    // In the framed whiteboard window a press on the camera window does nothing.
    d.m_nScreen = 2;
    camera.GetWindowRect(&window);
    const POINT again{window.left + 150, window.top + 4};
    ::SetCursorPos(again.x, again.y);
    d.OnPenDown(1, again, 0, 1);
    EXPECT_EQ(d.m_nDragDevice, -1);
    EXPECT_FALSE(camera.m_bDragging);
}

TEST_F(InputDeliveryTest, TheCameraToolbarIsDraggedForTheDeviceThatPressedIt)
{
    DeliveryDialog& d = Start();
    ShowOnTop(d.m_dlgCamera, RECT{100, 100, 1100, 700});
    CDlgCameraToolbar& bar = d.m_dlgCameraToolbar;
    RECT r;
    bar.GetWindowRect(&r);
    // Keeps the bar's size and moves it to 300,500, over the camera window.
    ShowOnTop(bar, RECT{300, 500, 300 + (r.right - r.left), 500 + (r.bottom - r.top)});
    // A spot of the bar itself, between its buttons.
    POINT spot{-1, -1};
    bar.GetWindowRect(&r);
    // Scans the bar's top row every 2 px for a point whose window is the bar itself rather than
    // one of its buttons.
    for (int x = r.left + 1; x < r.right && spot.x < 0; x += 2)
        if (::WindowFromPoint(POINT{x, r.top + 1}) == bar.m_hWnd)
            spot = POINT{x, r.top + 1};
    ASSERT_GE(spot.x, 0);
    // Device 2 is used so that the drag fields must name that device rather than the default one.
    d.OnPenDown(2, spot, 0, 1);
    EXPECT_EQ(d.m_nDragDevice, 2);
    EXPECT_EQ(bar.m_nDragDevice, 2);
    EXPECT_TRUE(bar.m_bDragging);
    EXPECT_FALSE(bar.m_bRouted);  // marked only for the call
    d.OnPenUp(2, spot);
    EXPECT_FALSE(bar.m_bDragging);
    EXPECT_EQ(d.m_nDragDevice, -1);
}

// ---- the page list ----

TEST_F(InputDeliveryTest, ThePageListTakesADevicesPressAndReleasesItAtTheUp)
{
    DeliveryDialog& d = Start();
    // Two added pages leave a page other than the first as current, so a press on the first cell
    // shows as m_nCurrent going to 0.
    d.EnterWhiteboardMode(0, 0, 0, 0);
    d.NewDocument();
    d.m_dlgWhiteboardCanvas.AddPage(0);
    d.m_dlgWhiteboardCanvas.AddPage(0);
    d.ShowPageList(TRUE);
    wt::PumpMessages();
    d.m_nMouseState = 0;
    CThumbnailView* view = d.PageListView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsWindowVisible());
    const int current = d.m_dlgWhiteboardCanvas.m_pages.m_nCurrent;
    ASSERT_NE(current, 0);
    // The first page's cell.
    POINT cell{CThumbnailView::kCellLeft + 60, CThumbnailView::kFirstRow + 50};
    view->ClientToScreen(&cell);
    ASSERT_EQ(::WindowFromPoint(cell), view->m_hWnd);
    d.OnPenDown(1, cell, 0, 1);
    EXPECT_EQ(d.m_nDragDevice, 1);
    EXPECT_EQ(view->m_routedDevice, 1);
    // The press alone already selects the page, before the up arrives.
    EXPECT_EQ(d.m_dlgWhiteboardCanvas.m_pages.m_nCurrent, 0);
    d.OnPenUp(1, cell);
    EXPECT_EQ(view->m_routedDevice, -1);
    EXPECT_EQ(d.m_nDragDevice, -1);

    // Cancelling the pointer states gives the list back.
    d.OnPenDown(2, cell, 0, 1);
    ASSERT_EQ(view->m_routedDevice, 2);
    d.CancelPointerStates();
    EXPECT_EQ(view->m_routedDevice, -1);
    EXPECT_EQ(d.m_nDragDevice, -1);

    // In the framed whiteboard window the list is not pressed by a device.
    d.m_nScreen = 2;
    ::SetCursorPos(cell.x, cell.y);
    d.OnPenDown(1, cell, 0, 1);
    EXPECT_EQ(view->m_routedDevice, -1);
}

// ---- the edit menu ----

TEST_F(InputDeliveryTest, AnEditMenuButtonIsPressedForTheDeviceAndTheMenuStaysOpen)
{
    DeliveryDialog& d = Start();
    ShowOverlay(d);
    CDlgCanvas& canvas = d.m_dlgDesktopCanvas;
    // Opened for device 1 at 300,300; device 1 is the one that then presses a button.
    canvas.OpenEditMenu(1, -1, POINT{300, 300});
    wt::PumpMessages();
    CToolBoxSubDlg* menu = canvas.GetEditMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(d.IsEditMenu(menu->m_hWnd));
    CToolBoxSubButton* button = nullptr;
    // Takes the first visible button whose centre is not covered by another window, so the press
    // lands on that button.
    for (CToolBoxSubButton* b : menu->m_pButtons)
        if (!button && b && b->GetSafeHwnd() && b->IsWindowVisible() && ::WindowFromPoint(Centre(b->m_hWnd)) == b->m_hWnd)
            button = b;
    ASSERT_NE(button, nullptr);
    const POINT at = Centre(button->m_hWnd);
    EXPECT_TRUE(d.IsEditMenuButton(button->m_hWnd));

    // Edit menu buttons are a separate kind and not counted as panel buttons.
    EXPECT_FALSE(d.IsPanelButton(button->m_hWnd));

    // The device that opened the menu presses its button; the menu stays open.
    d.OnPenDown(1, at, 0, 1);
    EXPECT_TRUE(button->m_bPressed);
    EXPECT_EQ(button->m_nDevice, 1);
    EXPECT_EQ(button->m_ptPressScreen.x, at.x);
    EXPECT_EQ(d.m_arrDevices[1]->m_hPressedButton, button->m_hWnd);
    EXPECT_EQ(canvas.GetEditMenu(), menu);
    // The other device's release leaves the press alone.
    d.OnPenUp(2, at);
    EXPECT_TRUE(button->m_bPressed);
    d.OnPenUp(1, at);
    EXPECT_FALSE(button->m_bPressed);
    EXPECT_EQ(button->m_nAction, kCommandValueClick);
    EXPECT_EQ(d.m_arrDevices[1]->m_hPressedButton, nullptr);

    // A press on the menu itself does nothing and starts no stroke.
    RECT mr;
    menu->GetWindowRect(&mr);
    POINT background{-1, -1};
    // Looks along the menu's top row for a point that belongs to the menu and not to a button; the
    // check below runs only when one exists.
    for (int x = mr.left; x < mr.right && background.x < 0; ++x)
        if (::WindowFromPoint(POINT{x, mr.top}) == menu->m_hWnd)
            background = POINT{x, mr.top};
    if (background.x >= 0) {
        d.OnPenDown(1, background, 0, 1);
        EXPECT_EQ(d.m_arrDevices[1]->m_nTarget, 0);
        EXPECT_EQ(canvas.GetEditMenu(), menu);
        d.OnPenUp(1, background);
    }
}

// ---- the magnifier ----

TEST_F(InputDeliveryTest, TheMagnifierMovesShowsAndHidesTheDefaultDevicesPointer)
{
    DeliveryDialog& d = Start();
    d.m_nScreen = 2;
    d.m_bLupeExInUse = 0;
    CDlgLupe& lupe = d.m_dlgLupe;
    ASSERT_TRUE(lupe.GetSafeHwnd());
    ShowOnTop(lupe, RECT{300, 200, 700, 500});
    CShellDeviceInfo& pointer = *d.m_arrDevices[0];
    ASSERT_NE(pointer.Cursor(), nullptr);
    // Hidden first, so the visibility check below shows that the mouse move made it visible.
    pointer.Cursor()->ShowWindow(SW_HIDE);
    lupe.m_nHitTest = HTCLIENT;
    POINT screen{40, 30};
    // Client point 40,30 in screen coordinates. The pointer window is expected to sit with its hot
    // spot there: at 340,230 with hot spot 5,5, its top-left is 335,225.
    lupe.ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    lupe.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(40, 30));
    RECT r;
    pointer.Cursor()->GetWindowRect(&r);
    EXPECT_EQ(r.left, screen.x - pointer.Cursor()->m_nHotX);
    EXPECT_EQ(r.top, screen.y - pointer.Cursor()->m_nHotY);
    EXPECT_TRUE(pointer.Cursor()->IsWindowVisible());
    EXPECT_EQ(pointer.m_ptPosition.x, screen.x);
    // Outside the view the pointer is hidden and takes the arrow mark.
    pointer.m_nMarkKind = 1;
    lupe.m_nHitTest = HTCAPTION;
    // A y of -10 lies above the client area, which the HTCAPTION hit code also marks as outside
    // the view.
    lupe.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(40, -10));
    EXPECT_FALSE(pointer.Cursor()->IsWindowVisible());
    EXPECT_EQ(pointer.m_nMarkKind, 0);
    ::ReleaseCapture();
}

// ---- touch ----

class TouchDeliveryTest : public InputDeliveryTest {
protected:
    // A touch screen whose touch arrives as WM_TOUCH, and one message of it to a window.
    HTOUCHINPUT TouchAt(HWND window, DWORD id)
    {
        // The synthetic touch screen is added on first use and reused for every later contact in
        // the test.
        if (!m_screen) {
            pi::DeviceDesc desc;
            desc.kind = pi::DeviceKind::TouchScreen;
            desc.vendor = 0x2222;
            desc.product = 0x0001;
            desc.maxX = desc.maxY = 1000;
            m_screen = pi::AddSyntheticDevice(desc);
        }
        TOUCHINPUT p{};
        // Win32 TOUCHINPUT coordinates are in hundredths of a pixel, so this is the screen point
        // 300,200.
        p.x = 30000;
        p.y = 20000;
        p.hSource = m_screen;
        p.dwID = id;
        p.dwFlags = TOUCHEVENTF_DOWN;
        // Handle of the delivered down message, or null when nothing was delivered; the last test
        // expects null when touch is unavailable.
        HTOUCHINPUT h = pi::FeedTouch(window, {p});
        wt::PumpMessages();
        // Lifted again, so that the contact slots do not run out.
        p.dwFlags = TOUCHEVENTF_UP;
        // The up is fed only when the down was delivered.
        if (h && pi::FeedTouch(window, {p}))
            wt::PumpMessages();
        return h;
    }
    HANDLE m_screen = nullptr;
};

TEST_F(TouchDeliveryTest, PanelsAndTheirButtonsPassTouchToTheMainDialog)
{
    DeliveryDialog& d = Start();
    // With routing off, a contact only records letters and draws nothing on any canvas.
    d.route = false;
    CWnd* panels[] = {&d.m_dlgTitleBar,   &d.m_dlgWhiteboardCanvas, &d.m_dlgDesktopCanvas, &d.m_dlgCameraCanvas,
                      &d.m_dlgToolBox,    &d.m_dlgOtherTools,       &d.m_dlgEraser,        &d.m_dlgFormatting,
                      &d.m_dlgPenSettings, &d.m_dlgCameraToolbar,   &d.m_dlgCameraAdjustment, &d.m_dlgPageCtrl,
                      &d.m_dlgPageNumber, &d.m_dlgSubToolbar};
    // Each panel gets its own contact id, which also names the panel in failure messages.
    DWORD id = 1;
    for (CWnd* panel : panels) {
        ASSERT_TRUE(panel->GetSafeHwnd());
        EXPECT_TRUE(pi::IsTouchWindow(panel->m_hWnd)) << id;
        d.kinds.clear();
        EXPECT_NE(TouchAt(panel->m_hWnd, id), nullptr) << id;
        // "du" means exactly one down and one up reached the main dialog, with no move between
        // them.
        EXPECT_EQ(d.kinds, "du") << "panel " << id;
        ++id;
    }
    // A tool-box button, and a sub panel's buttons built again when it opens.
    HWND button = ::GetWindow(d.m_dlgToolBox.m_hWnd, GW_CHILD);
    ASSERT_NE(button, nullptr);
    d.kinds.clear();
    EXPECT_NE(TouchAt(button, 50), nullptr);
    EXPECT_EQ(d.kinds, "du");
    COMMAND_DATA command{223, 2, 0};
    // Opening the eraser panel builds its buttons again; its first child must still be registered
    // for touch.
    d.ShowEraserPanel(1, &command, 0);
    HWND eraserButton = ::GetWindow(d.m_dlgEraser.m_hWnd, GW_CHILD);
    ASSERT_NE(eraserButton, nullptr);
    EXPECT_TRUE(pi::IsTouchWindow(eraserButton));
    // A quick tool bar.
    d.OpenQuickToolBar(1, POINT{200, 200});
    ASSERT_EQ(d.m_arrQuickToolBars.GetSize(), 1);
    d.kinds.clear();
    EXPECT_NE(TouchAt(d.m_arrQuickToolBars[0]->m_hWnd, 51), nullptr);
    EXPECT_EQ(d.kinds, "du");
}

TEST_F(TouchDeliveryTest, TheEditMenuAndThePageListPassTouchToTheMainDialog)
{
    DeliveryDialog& d = Start();
    d.route = false;
    ShowOverlay(d);
    d.m_dlgDesktopCanvas.OpenEditMenu(1, -1, POINT{300, 300});
    CToolBoxSubDlg* menu = d.m_dlgDesktopCanvas.GetEditMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(TouchAt(menu->m_hWnd, 1), nullptr);
    EXPECT_EQ(d.kinds, "du");
    int buttons = 0;
    for (CToolBoxSubButton* b : menu->m_pButtons)
        if (b && b->GetSafeHwnd()) {
            ++buttons;
            EXPECT_TRUE(pi::IsTouchWindow(b->m_hWnd));
        }
    ASSERT_GT(buttons, 0);
    d.kinds.clear();
    EXPECT_NE(TouchAt(menu->m_pButtons[0]->m_hWnd, 2), nullptr);
    EXPECT_EQ(d.kinds, "du");

    // The whiteboard's page list, with the main dialog as the window it passes touch to.
    CDlgThumbnail* list = d.m_dlgWhiteboardCanvas.GetPageList();
    ASSERT_NE(list, nullptr);
    // Makes the main dialog the window the page list passes touch to, before contacts are fed to
    // it.
    d.m_dlgWhiteboardCanvas.SetOwnerWindow(d.m_hWnd);
    // Both the list window and its view must pass touch on.
    for (HWND w : {list->m_hWnd, list->m_view->m_hWnd}) {
        d.kinds.clear();
        EXPECT_NE(TouchAt(w, 3), nullptr);
        EXPECT_EQ(d.kinds, "du");
    }
}

TEST_F(TouchDeliveryTest, WithoutTheTouchFunctionsNothingIsRegistered)
{
    // Installed before Start, so the dialog is created with no touch functions.
    pi::SetFunctionLookup(&NoFunctions);
    DeliveryDialog& d = Start();
    EXPECT_FALSE(d.HasTouchSupport());
    for (CWnd* w : {static_cast<CWnd*>(&d), static_cast<CWnd*>(&d.m_dlgToolBox), static_cast<CWnd*>(&d.m_dlgTitleBar)})
        EXPECT_FALSE(pi::IsTouchWindow(w->m_hWnd));
    ShowOverlay(d);
    d.m_dlgDesktopCanvas.OpenEditMenu(1, -1, POINT{300, 300});
    ASSERT_NE(d.m_dlgDesktopCanvas.GetEditMenu(), nullptr);
    EXPECT_FALSE(pi::IsTouchWindow(d.m_dlgDesktopCanvas.GetEditMenu()->m_hWnd));
    d.OpenQuickToolBar(1, POINT{200, 200});
    // No window was registered, so the contact is not delivered and no handle comes back.
    EXPECT_EQ(TouchAt(d.m_arrQuickToolBars[0]->m_hWnd, 1), nullptr);
}

}  // namespace
