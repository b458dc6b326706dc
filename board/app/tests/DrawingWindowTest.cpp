// The framed whiteboard window and the full-screen host: placement and its storage, system commands and keys,
// the menu's states and commands, accelerators, tracking limits, and the rectangle helpers.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/app/DlgDrawingWindow.h"
#include "board/app/tests/AppWindowsFixture.h"
#include "board/canvas/DlgCanvas.h"
#include "board/document/SLWPage.h"
#include "board/document/UndoObject.h"
#include "platform/window/MenuBar.h"

using namespace slwtest;
namespace wt = platform::window::testing;

namespace {

// Formats a RECT as "{left,top,right,bottom}" so failure messages show all four edges.
std::string Show(const RECT& r)
{
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

// The program's loop: every message is offered to the windows' pre-translation before it is dispatched.
void PumpLikeTheProgram()
{
    MSG msg;
    // Drains only the messages already queued and returns once the queue is empty, so any message
    // a handler posts during the loop is handled in the same call.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A true result means some window in the pre-translation tree consumed the message, so it
        // is neither translated nor dispatched; accelerators and swallowed keys rely on this path.
        if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// A framed window whose placement writes can be made to fail at the n-th write (0: none fails).
class CScriptedWindow : public CDlgDrawingWindow {
public:
    // The name is recorded before the failure check, so a failing write still counts in m_writes.
    // With m_failAt 2, the first write reaches the base class and the second returns FALSE without
    // storing anything.
    BOOL WritePlacementValue(LPCWSTR name, int value) override
    {
        m_writes.emplace_back(name);
        if (m_writes.size() == m_failAt)
            return FALSE;
        return CDlgDrawingWindow::WritePlacementValue(name, value);
    }
    // Counted from 1 against the number of writes so far. The value 0 never matches, because the
    // vector holds at least one name by the time it is compared.
    size_t m_failAt = 0;
    std::vector<std::wstring> m_writes;
};

// The canvas the menu follows: in whiteboard mode the hosted one, else the main dialog's current canvas.
class CMenuFakeMain : public CShellFakeMain {
public:
    // Null until a test sets m_pCurrent, so by default the main dialog reports no current canvas.
    ICanvasServices* GetCurrentCanvas() const override { return m_pCurrent; }
    ICanvasServices* m_pCurrent = nullptr;
};

class DrawingWindowTest : public AppWindowsTest {
protected:
    void SetUp() override
    {
        AppWindowsTest::SetUp();
        // The base fixture's main dialog is dropped and replaced by the menu-aware fake. menuMain_
        // keeps a typed pointer to it, so tests can set the current canvas.
        main_.reset();
        auto main = std::make_unique<CMenuFakeMain>();
        menuMain_ = main.get();
        main_ = std::move(main);
        // Every test starts with a screen area of one display; tests that need two displays widen
        // it themselves.
        main_->m_rcScreen = RECT{0, 0, kDisplayWidth, kDisplayHeight};
        wt::ClearMenuLog();
    }
    void TearDown() override
    {
        // The windows are destroyed while main_ still exists, because they were given main_ as
        // their command callback target in Make.
        windows_.clear();
        AppWindowsTest::TearDown();
    }
    template <class T = CDlgDrawingWindow>
    T& Make()
    {
        auto window = std::make_unique<T>();
        // A failed Create is reported but does not stop the test. The callback is wired anyway, so
        // later expectations show the failure.
        EXPECT_TRUE(window->Create(nullptr));
        window->SetCommandCallback(&CFakeMainDialog::PanelCommandCallback, main_.get());
        T& ref = *window;
        // windows_ owns the window. The returned reference stays valid only until windows_ is
        // cleared, which several loops do at the end of each case.
        windows_.push_back(std::move(window));
        return ref;
    }
    static RECT WindowRect(CWnd& w)
    {
        RECT r{};
        w.GetWindowRect(&r);
        return r;
    }
    static SIZE SizeOf(const RECT& r) { return SIZE{r.right - r.left, r.bottom - r.top}; }
    // The window's rectangle with a drawing area of 800 x 500 at (left, top).
    static RECT DefaultSized(const CDlgDrawingWindow& w, int left, int top)
    {
        // Adds the frame's extra width and height to an 800 x 500 drawing area. For example, at
        // (10, 20) it gives {10, 20, 10 + extra width + 800, 20 + extra height + 500}.
        return RECT{left, top, left + w.m_nFrameExtraWidth + 800, top + w.m_nFrameExtraHeight + 500};
    }
    std::vector<int> Commands() const
    {
        std::vector<int> ids;
        // Every command raised through the panel callback must carry value 2 and device 0. The IDs
        // are returned in the order they were raised, so tests also compare the order.
        for (const COMMAND_DATA& c : main_->m_commands) {
            EXPECT_EQ(c.nValue, 2);
            EXPECT_EQ(c.nDevice, 0);
            ids.push_back(c.nID);
        }
        return ids;
    }
    int Received(UINT message) const
    {
        int n = 0;
        // The bool comparison adds 1 for each matching message, so the result is a plain count of
        // that message type.
        for (const auto& r : main_->m_received)
            n += r.message == message;
        return n;
    }
    // A canvas without a window holding `pages` empty pages, the first current.
    static std::unique_ptr<CDlgCanvas> CanvasWithPages(int pages)
    {
        auto canvas = std::make_unique<CDlgCanvas>(1, nullptr);
        for (int i = 0; i < pages; ++i)
            canvas->m_pages.m_pages.Add(new CSLWPage);
        // The first page becomes current. The tests always pass at least one page, because they
        // read the current page.
        canvas->m_pages.m_nCurrent = 0;
        return canvas;
    }
    // Opens the bar's popup at `position` (or the sub-menu at `sub` of it) the way the framework does and reads
    // an item's state.
    static bool Greyed(CDlgDrawingWindow& w, int position, UINT item, UINT flags = MF_BYCOMMAND, int sub = -1)
    {
        // The popup is found by its position on the bar. A non-negative sub goes one level
        // further, into a sub-menu of that popup.
        HMENU popup = ::GetSubMenu(::GetMenu(w.m_hWnd), position);
        if (sub >= 0)
            popup = ::GetSubMenu(popup, sub);
        // WM_INITMENUPOPUP is sent so the window sets the items' states before they are read. The
        // lParam always carries the top-level position, even when a sub-menu is examined.
        w.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(position, FALSE));
        return (::GetMenuState(popup, item, flags) & MF_GRAYED) != 0;
    }
    void ClickBarEntry(CDlgDrawingWindow& w, int position)
    {
        RECT entry{};
        // ASSERT_TRUE in a void helper returns early on failure, so no click happens for an entry
        // without a rectangle.
        ASSERT_TRUE(::GetMenuItemRect(w.m_hWnd, ::GetMenu(w.m_hWnd), static_cast<UINT>(position), &entry));
        // Clicks the centre of the entry in screen coordinates. The test pushes the menu choice
        // beforehand, so the popup that opens picks that item.
        wt::Click((entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2);
        // Pre-translation is needed here so that the menu's command follows the same route as in
        // the program.
        PumpLikeTheProgram();
    }

    CMenuFakeMain* menuMain_ = nullptr;
    std::vector<std::unique_ptr<CDlgDrawingWindow>> windows_;
};

TEST_F(DrawingWindowTest, OpensWithStoredPlacementOrCentredDefaultPerDisplaySelection)
{
    struct Case {
        const char* name;
        int selection;
        RECT screen;
        std::vector<std::pair<LPCWSTR, int>> stored;
        // Expected left and top; -1 for the centred default on the first display.
        int left, top;
        int width, height;  // 0: the default size
    };
    // For the centred cases, the expected left is w / 2 - width / 2, computed from one display's
    // width even when the screen area spans two displays.
    const int w = kDisplayWidth, h = kDisplayHeight;
    const Case cases[] = {
        {"selection 0 centres on the primary, not on the two-display area", 0, {0, 0, 2 * w, h}, {}, -1, -1, 0, 0},
        {"selection 1 centres on the screen area", 1, {0, 0, w, h}, {}, -1, -1, 0, 0},
        {"selection 2 centres on the second display", 2, {w, 0, 2 * w, h}, {}, -2, -1, 0, 0},
        {"all four stored values", 1, {0, 0, w, h},
         {{L"WhiteBoardWindowX", 40}, {L"WhiteBoardWindowY", 30}, {L"WhiteBoardWindowWidth", 900},
          {L"WhiteBoardWindowHeight", 640}}, 40, 30, 900, 640},
        {"one value missing gives the default", 1, {0, 0, w, h},
         {{L"WhiteBoardWindowX", 40}, {L"WhiteBoardWindowY", 30}, {L"WhiteBoardWindowWidth", 900}}, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The config tree is removed first, so values stored by an earlier case cannot change
        // where this case's window opens.
        RemoveTreeNoFollow(m_dir / "config");
        for (const auto& [name, value] : c.stored)
            Put(name, value);
        main_->m_nSelection = c.selection;
        main_->m_rcScreen = c.screen;
        CDlgDrawingWindow& window = Make();
        const RECT rect = WindowRect(window);
        const SIZE size = SizeOf(rect);
        RECT expected;
        // A non-zero width means the four stored values should be used exactly as stored. The last
        // case leaves out Height, so it must fall back to the centred default.
        if (c.width) {
            expected = RECT{c.left, c.top, c.left + c.width, c.top + c.height};
        } else {
            const int width = window.m_nFrameExtraWidth + 800, height = window.m_nFrameExtraHeight + 500;
            // -2 shifts the centred position by one display width. With a display 1000 wide and a
            // window 816 wide, left is 500 - 408 = 92, or 1092 on the second display.
            const int left = w / 2 - width / 2 + (c.left == -2 ? w : 0);
            expected = RECT{left, h / 2 - height / 2, left + width, h / 2 - height / 2 + height};
            const RECT drawing = window.GetDrawingRect();
            EXPECT_EQ(SizeOf(drawing).cx, 800);
            EXPECT_EQ(SizeOf(drawing).cy, 500);
        }
        EXPECT_TRUE(rect == expected) << Show(rect) << " " << Show(expected) << " " << size.cx;
        // The drawing host covers the drawing area.
        RECT host{};
        window.m_wndDrawingHost.GetWindowRect(&host);
        // The host's screen rectangle is converted into the window's client coordinates, which
        // shows that GetDrawingRect is expressed in client coordinates.
        window.ScreenToClient(&host);
        EXPECT_TRUE(host == window.GetDrawingRect());
        // Destroying the window here means the next Make creates a fresh window and reads the
        // placement again.
        windows_.clear();
    }
}

TEST_F(DrawingWindowTest, ShowingClampsTheWindowIntoTheScreenArea)
{
    struct Case {
        const char* name;
        RECT screenBefore;
        RECT placed;
        RECT screenAtShow;
        RECT expected;
    };
    const int w = kDisplayWidth, h = kDisplayHeight;
    // The probe window only supplies the default size d. It sits in windows_ for the whole test.
    CDlgDrawingWindow& probe = Make();
    const SIZE d = SizeOf(DefaultSized(probe, 0, 0));
    // The fourth case changes the screen area between placing and showing, so the clamp must use
    // the area current at show time. The third case places the window while the area is two
    // displays wide, so the 1500-wide rectangle fits before the area narrows.
    const Case cases[] = {
        {"partly right of and below the area", {0, 0, w, h}, {900, 600, 900 + d.cx, 600 + d.cy}, {0, 0, w, h},
         {w - d.cx, h - d.cy, w, h}},
        {"left of and above the area", {0, 0, w, h}, {-100, -50, -100 + d.cx, -50 + d.cy}, {0, 0, w, h},
         {0, 0, d.cx, d.cy}},
        {"wider than the area", {0, 0, 2 * w, h}, {300, 0, 1800, h}, {0, 0, w, h}, {0, 0, w, h}},
        {"moved onto the second display's area", {0, 0, w, h}, {0, 100, d.cx, 100 + d.cy}, {w, 0, 2 * w, h},
         {w, 100, w + d.cx, 100 + d.cy}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main_->m_rcScreen = c.screenBefore;
        CDlgDrawingWindow& window = Make();
        window.MoveWindow(&c.placed);
        // This holds only if MoveWindow alone does not clamp into the screen area; clamping must
        // happen when the window is shown.
        ASSERT_TRUE(WindowRect(window) == c.placed) << Show(WindowRect(window));
        main_->m_rcScreen = c.screenAtShow;
        window.ShowWindow(SW_SHOWNORMAL);
        Pump();
        EXPECT_TRUE(WindowRect(window) == c.expected) << Show(WindowRect(window));
        // m_rcLastWindow must hold the rectangle after clamping, not the one that was placed.
        EXPECT_TRUE(window.m_rcLastWindow == c.expected) << Show(window.m_rcLastWindow);
        window.ShowWindow(SW_HIDE);
    }
}

TEST_F(DrawingWindowTest, HidingStoresThePlacementAndStopsAtTheFirstFailedWrite)
{
    struct Case {
        size_t failAt;
        size_t writes;
        std::vector<bool> stored;  // X, Y, Width, Height present afterwards
    };
    // The writes run in the order X, Y, Width, Height and stop at the first failure. With failAt
    // 4, all four are attempted and only Height is missing. With failAt 1, nothing is stored and
    // no further write is tried.
    const Case cases[] = {
        {0, 4, {true, true, true, true}},
        {1, 1, {false, false, false, false}},
        {2, 2, {true, false, false, false}},
        {4, 4, {true, true, true, false}},
    };
    const LPCWSTR names[] = {L"WhiteBoardWindowX", L"WhiteBoardWindowY", L"WhiteBoardWindowWidth",
                             L"WhiteBoardWindowHeight"};
    for (const Case& c : cases) {
        SCOPED_TRACE("failing write " + std::to_string(c.failAt));
        RemoveTreeNoFollow(m_dir / "config");
        auto& window = Make<CScriptedWindow>();
        window.m_failAt = c.failAt;
        window.ShowWindow(SW_SHOWNORMAL);
        window.MoveWindow(30, 40, 900, 650);
        // ShowCursor returns the new display count, so this loop lowers the count until it is -3
        // before the window is hidden.
        while (::ShowCursor(FALSE) > -3) {
        }
        window.ShowWindow(SW_HIDE);
        EXPECT_EQ(window.m_writes.size(), c.writes);
        const int values[] = {30, 40, 900, 650};
        for (size_t i = 0; i < 4; ++i) {
            const auto value = Get(names[i]);
            EXPECT_EQ(value.has_value(), c.stored[i]) << i;
            if (value) {
                EXPECT_EQ(*value, values[i]);
            }
        }
        // Decrementing once more reads the count left after hiding, and the ShowCursor(TRUE) that
        // follows undoes that probe.
        EXPECT_EQ(::ShowCursor(FALSE), -1) << "hiding showed the system cursor";
        ::ShowCursor(TRUE);
        windows_.clear();
    }
    // The stored placement is where the next window opens.
    RemoveTreeNoFollow(m_dir / "config");
    auto& first = Make<CScriptedWindow>();
    first.ShowWindow(SW_SHOWNORMAL);
    first.MoveWindow(60, 70, 880, 620);
    first.ShowWindow(SW_HIDE);
    CDlgDrawingWindow& second = Make();
    // The first window's stored X 60, Y 70, width 880 and height 620 give the second window {60,
    // 70, 60 + 880, 70 + 620}.
    EXPECT_TRUE(WindowRect(second) == (RECT{60, 70, 940, 690})) << Show(WindowRect(second));
}

TEST_F(DrawingWindowTest, SystemCommandsAndKeysRaiseCommandsInsteadOfClosingOrMaximising)
{
    struct Case {
        const char* name;
        std::function<void(CDlgDrawingWindow&)> act;
        std::vector<int> commands;
    };
    // Each case must raise exactly the listed command IDs and leave the window existing, visible
    // and not maximised. The maximise box gives 103, every kind of close gives 120, and Esc and
    // Enter give nothing.
    const Case cases[] = {
        {"maximise box: the full-screen whiteboard",
         [](CDlgDrawingWindow& w) { w.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE); }, {103}},
        {"maximise by double click on the caption",
         [](CDlgDrawingWindow& w) { w.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE | 2); }, {103}},
        {"close box: exit", [](CDlgDrawingWindow& w) { w.PostMessage(WM_SYSCOMMAND, SC_CLOSE); }, {120}},
        {"Cancel: exit", [](CDlgDrawingWindow& w) { w.SendMessage(WM_COMMAND, IDCANCEL); }, {120}},
        {"File, Exit: exit",
         [this](CDlgDrawingWindow& w) {
             // 32817 is the File menu item that must end in the exit command 120.
             wt::PushMenuChoice(32817);
             ClickBarEntry(w, 0);
         },
         {120}},
        {"Esc: nothing",
         [](CDlgDrawingWindow&) {
             wt::KeyDown(VK_ESCAPE);
             wt::KeyUp(VK_ESCAPE);
         },
         {}},
        {"Enter: nothing",
         [](CDlgDrawingWindow&) {
             wt::KeyDown(VK_RETURN);
             wt::KeyUp(VK_RETURN);
         },
         {}},
    };
    CDlgDrawingWindow& window = Make();
    window.ShowWindow(SW_SHOWNORMAL);
    PumpLikeTheProgram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Focus is set again in every case, because the key cases depend on the window receiving
        // the presses.
        window.SetFocus();
        main_->m_commands.clear();
        main_->m_calls.clear();
        c.act(window);
        PumpLikeTheProgram();
        EXPECT_EQ(Commands(), c.commands);
        EXPECT_TRUE(::IsWindow(window.m_hWnd));
        EXPECT_TRUE(window.IsWindowVisible());
        EXPECT_FALSE(window.IsZoomed());
        if (!c.commands.empty()) {
            // Panels and edit menus close before the command runs.
            EXPECT_GE(main_->CountCalls("HideSubPanels"), 1);
            EXPECT_GE(main_->CountCalls("CloseEditMenus"), 1);
        }
    }
    // A record without a callback is dropped, and records still queued go with the window.
    window.SetCommandCallback(nullptr, nullptr);
    main_->m_commands.clear();
    EXPECT_EQ(window.PostCommand(103), 1);
    PumpLikeTheProgram();
    EXPECT_TRUE(main_->m_commands.empty());
    window.PostCommand(120);
    window.PostCommand(103);
    // The two records posted here are still queued when the window is destroyed, and the Pump
    // after it handles what remains.
    windows_.clear();
    Pump();
}

TEST_F(DrawingWindowTest, TrackingKeepsTheDrawingAreaAtLeast800By500AndTellsTheMainDialog)
{
    // The screen area spans two displays, so the later maximum track size can be checked against 2
    // * kDisplayWidth.
    main_->m_rcScreen = RECT{0, 0, 2 * kDisplayWidth, kDisplayHeight};
    CDlgDrawingWindow& window = Make();
    window.ShowWindow(SW_SHOWNORMAL);
    main_->m_received.clear();
    // A 300 x 200 request grows to the default size at the same origin. That equals the size
    // before the move, so only kMsgMoved is sent and kMsgResized is not.
    window.MoveWindow(10, 20, 300, 200);
    EXPECT_TRUE(WindowRect(window) == DefaultSized(window, 10, 20)) << Show(WindowRect(window));
    EXPECT_EQ(SizeOf(window.GetDrawingRect()).cx, 800);
    EXPECT_EQ(SizeOf(window.GetDrawingRect()).cy, 500);
    EXPECT_EQ(Received(CDlgDrawingWindow::kMsgResized), 0) << "the size did not change";
    EXPECT_EQ(Received(CDlgDrawingWindow::kMsgMoved), 1);
    window.MoveWindow(10, 20, 1300, 700);
    // The drawing area takes all of the extra width; the frame's share stays constant.
    EXPECT_EQ(SizeOf(window.GetDrawingRect()).cx, 1300 - window.m_nFrameExtraWidth);
    EXPECT_EQ(Received(CDlgDrawingWindow::kMsgResized), 1);
    EXPECT_TRUE(window.m_rcLastWindow == (RECT{10, 20, 1310, 720}));
    MINMAXINFO info{};
    // The maximum track size equals the screen area's size, which is why the 3000 x 2000 request
    // below ends up as two displays by one.
    window.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxTrackSize.x, 2 * kDisplayWidth);
    EXPECT_EQ(info.ptMaxTrackSize.y, kDisplayHeight);
    window.MoveWindow(0, 0, 3000, 2000);
    EXPECT_TRUE(WindowRect(window) == (RECT{0, 0, 2 * kDisplayWidth, kDisplayHeight}));
}

TEST_F(DrawingWindowTest, MinimisingHidesAVisibleMagnifierAndRestoringBringsItBack)
{
    CDlgDrawingWindow& window = Make();
    window.ShowWindow(SW_SHOWNORMAL);
    CWnd magnifier;
    ASSERT_TRUE(magnifier.CreateEx(0, AfxWndClassName(), L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    main_->m_pMagnifierInUse = &magnifier;
    // The visible pass runs first, so the hidden pass also shows that restoring cleared the flag:
    // a magnifier that was already hidden must not be shown again.
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "visible magnifier" : "hidden magnifier");
        magnifier.ShowWindow(visible ? SW_SHOWNOACTIVATE : SW_HIDE);
        window.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
        EXPECT_TRUE(window.IsIconic());
        EXPECT_FALSE(magnifier.IsWindowVisible());
        // The flag is set only when minimising actually hid a visible magnifier.
        EXPECT_EQ(CDlgDrawingWindow::s_bMagnifierHiddenByMinimize, visible ? 1 : 0);
        // While the window is iconic, the drawing rectangle is empty.
        EXPECT_TRUE(window.GetDrawingRect() == (RECT{0, 0, 0, 0}));
        window.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
        EXPECT_FALSE(window.IsIconic());
        EXPECT_EQ(magnifier.IsWindowVisible() != FALSE, visible);
        EXPECT_EQ(CDlgDrawingWindow::s_bMagnifierHiddenByMinimize, 0);
    }
    main_->m_pMagnifierInUse = nullptr;
}

TEST_F(DrawingWindowTest, MenuItemsFollowPagesSelectionClipboardCaptureAreaAndHistory)
{
    struct Case {
        const char* name;
        int mode;
        int hostedPages, overlayPages;
        bool selection, paste, largeArea, undo, redo;
        std::vector<UINT> greyed;  // of the items below
    };
    // Pairs of the bar position and the item ID. Positions 3 and 4 hold the page and capture
    // items, and position 1 holds the items that depend on the selection, the clipboard and the
    // history.
    const std::vector<std::pair<int, UINT>> items = {
        {3, 32821}, {3, 32822}, {3, 32823}, {4, 32825}, {4, 32826}, {1, 57634}, {1, 57637}, {1, 57643}, {1, 57644}};
    // 998 against 999 pages is the boundary for adding pages. 32823 is never greyed in these
    // cases. When the selection, clipboard, undo and redo are all present, no listed item is
    // greyed.
    const Case cases[] = {
        {"998 pages, nothing selected, copied or done", 2, 998, 1, false, false, true, false, false,
         {57634, 57637, 57643, 57644}},
        {"999 pages", 2, 999, 1, false, false, true, false, false,
         {32821, 32822, 32825, 32826, 57634, 57637, 57643, 57644}},
        {"capture area below 330 x 330", 2, 1, 1, false, false, false, false, false,
         {32826, 57634, 57637, 57643, 57644}},
        {"selection, clipboard, undo and redo", 2, 1, 1, true, true, true, true, true, {}},
        {"outside the whiteboard the overlay counts", 0, 999, 3, false, false, true, false, false,
         {57634, 57637, 57643, 57644}},
        {"the overlay at 999 pages", 0, 1, 999, false, false, true, false, false,
         {32821, 32822, 32825, 32826, 57634, 57637, 57643, 57644}},
    };
    CDlgDrawingWindow& window = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hosted = CanvasWithPages(c.hostedPages);
        auto overlay = CanvasWithPages(c.overlayPages);
        // In mode 2, the menu follows the hosted canvas; in any other mode, it follows the main
        // dialog's current canvas. The case's selection and history are therefore put on the
        // canvas whose state should count.
        CDlgCanvas* target = c.mode == 2 ? hosted.get() : overlay.get();
        CSLWPage* page = target->m_pages.GetCurrentPage();
        if (c.selection)
            page->m_selection.Add(1);
        if (c.undo)
            page->m_undo.AddRecord();
        if (c.redo)
            page->m_undo.m_redoList.push_back(std::make_unique<CUndoObject>());
        // Both canvases are offered every time, so a case fails if the menu reads the wrong one.
        window.m_pCanvas = hosted.get();
        menuMain_->m_pCurrent = overlay.get();
        main_->m_nMode = c.mode;
        main_->m_bCanPaste = c.paste;
        main_->m_bCaptureAreaLargeEnough = c.largeArea;
        for (const auto& [position, item] : items) {
            const bool expected = std::find(c.greyed.begin(), c.greyed.end(), item) != c.greyed.end();
            // The capture items live in the Capture sub-menu at the top of the Tool popup.
            const bool capture = item == 32825 || item == 32826;
            EXPECT_EQ(Greyed(window, position, item, MF_BYCOMMAND, capture ? 0 : -1), expected) << item;
        }
        // The Capture sub-menu is greyed by its first item's rule.
        const int targetPages = c.mode == 2 ? c.hostedPages : c.overlayPages;
        // Position 0 of the Tool popup is the Capture sub-menu itself, which is greyed only when
        // the canvas the menu follows has 999 pages.
        EXPECT_EQ(Greyed(window, 4, 0, MF_BYPOSITION), targetPages == 999);
        // Both pointers are cleared before the canvases are destroyed at the end of the iteration.
        window.m_pCanvas = nullptr;
        menuMain_->m_pCurrent = nullptr;
    }
}

TEST_F(DrawingWindowTest, MenuAndAcceleratorsReachTheCommandsTheItemsAllow)
{
    CDlgDrawingWindow& window = Make();
    window.ShowWindow(SW_SHOWNORMAL);
    auto canvas = CanvasWithPages(998);
    window.m_pCanvas = canvas.get();
    main_->m_nMode = 2;
    PumpLikeTheProgram();
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<int> commands;
    };
    // Each case gets its own closure, which holds a copy of the key list.
    auto keys = [](std::vector<UINT> vks) {
        // The layer's key state is the one at the time of the press, so the presses are handled before letting go.
        return [vks] {
            for (UINT vk : vks)
                wt::KeyDown(vk);
            PumpLikeTheProgram();
            // Keys are released in reverse order, so the modifier is released last.
            for (auto it = vks.rbegin(); it != vks.rend(); ++it)
                wt::KeyUp(*it);
        };
    };
    CSLWPage* page = canvas->m_pages.GetCurrentPage();
    // The cases share one canvas and run in order. The undo record added for Ctrl+Z stays for
    // later cases, and the page added in the 999 case raises the canvas from 998 to 999 pages.
    const Case cases[] = {
        {"Ctrl+Z without history", keys({VK_CONTROL, 'Z'}), {}},
        {"Ctrl+Z with history",
         [&] {
             page->m_undo.AddRecord();
             keys({VK_CONTROL, 'Z'})();
         },
         {200}},
        {"Ctrl+N", keys({VK_CONTROL, 'N'}), {107}},
        {"Ctrl+S", keys({VK_CONTROL, 'S'}), {53}},
        {"Z alone", keys({'Z'}), {}},
        {"Page, New page at 998 pages",
         [&] {
             wt::PushMenuChoice(32821);
             ClickBarEntry(window, 3);
         },
         {112}},
        {"Page, New page at 999 pages",
         [&] {
             // At 999 pages, the New page item is greyed, so choosing it raises nothing.
             canvas->m_pages.m_pages.Add(new CSLWPage);
             wt::PushMenuChoice(32821);
             ClickBarEntry(window, 3);
         },
         {}},
        {"View, Maximize", [&] {
             // 32845 must raise the same full-screen command, 103, as the maximise box.
             wt::PushMenuChoice(32845);
             ClickBarEntry(window, 2);
         },
         {103}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.SetFocus();
        main_->m_commands.clear();
        c.act();
        PumpLikeTheProgram();
        EXPECT_EQ(Commands(), c.commands);
    }
    window.m_pCanvas = nullptr;
}

TEST_F(DrawingWindowTest, PressesCloseTheTransientPanelsAndFramePressesCommitText)
{
    CDlgDrawingWindow& window = Make();
    window.ShowWindow(SW_SHOWNORMAL);
    PumpLikeTheProgram();
    RECT status{}, client{};
    window.m_wndStatusBar.GetWindowRect(&status);
    window.GetClientRect(&client);
    window.ClientToScreen(&client);
    RECT frame{};
    window.GetWindowRect(&frame);
    struct Case {
        const char* name;
        POINT at;
        std::vector<std::string> calls;
    };
    // The sequences are compared exactly, in order. Only presses on the frame, meaning the caption
    // and the status bar, commit text input. On the status bar, the quick toolbars close last.
    const Case cases[] = {
        {"drawing area", {client.left + 5, client.top + 5}, {"HideSubPanels", "CloseQuickToolBars -1", "CloseEditMenus"}},
        {"caption", {frame.left + 100, frame.top + 10},
         {"HideSubPanels", "CloseQuickToolBars -1", "CloseEditMenus", "CommitTextInputs"}},
        {"status bar", {status.left + 100, status.top + 5},
         {"HideSubPanels", "CloseEditMenus", "CommitTextInputs", "CloseQuickToolBars -1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main_->m_calls.clear();
        wt::Click(c.at.x, c.at.y);
        PumpLikeTheProgram();
        EXPECT_EQ(main_->m_calls, c.calls);
    }
}

TEST_F(DrawingWindowTest, WindowPictureShowsMenuBarDrawingAreaAndStatusBar)
{
    CDlgDrawingWindow& window = Make();
    window.ShowWindow(SW_SHOWNORMAL);
    Pump();
    platform::screen::Compose();
    // The picture is written to the test output directory so it can be looked at. The write must
    // succeed.
    EXPECT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "whiteboard-window.png"));
    // The bar's six entries in the language's words, each with text on white.
    HMENU bar = ::GetMenu(window.m_hWnd);
    ASSERT_EQ(::GetMenuItemCount(bar), 6);
    const wchar_t* titles[] = {L"File", L"Edit", L"View", L"Page", L"Tool", L"Help"};
    for (int i = 0; i < 6; ++i) {
        wchar_t text[32] = {};
        ::GetMenuStringW(bar, static_cast<UINT>(i), text, 32, MF_BYPOSITION);
        EXPECT_STREQ(text, titles[i]);
        RECT entry{};
        ASSERT_TRUE(::GetMenuItemRect(window.m_hWnd, bar, static_cast<UINT>(i), &entry));
        int dark = 0;
        for (int y = entry.top; y < entry.bottom; ++y)
            for (int x = entry.left; x < entry.right; ++x)
                dark += (platform::screen::GetPixel(x, y) & 0xFF) < 0x60;
        EXPECT_GT(dark, 5) << i;
        // The entry's corner pixel must be pure white, with the top byte ignored.
        EXPECT_EQ(platform::screen::GetPixel(entry.left + 1, entry.top + 1) & 0xFFFFFF, 0xFFFFFFu);
    }
    wchar_t text[64] = {};
    ::GetMenuStringW(bar, 57600, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"New\tCtrl+N");
    ::GetMenuStringW(::GetSubMenu(bar, 4), 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Capture");
    // The status bar along the bottom with its size grip.
    RECT status{};
    window.m_wndStatusBar.GetWindowRect(&status);
    RECT client{};
    window.GetClientRect(&client);
    window.ClientToScreen(&client);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(status.right - status.left, client.right - client.left);
    // The expected grey is sampled 5 pixels inside the status bar's bottom-right corner, where the
    // size grip is.
    EXPECT_EQ(platform::screen::GetPixel(status.right - 5, status.bottom - 5) & 0xFFFFFF, 0xA0A0A0u);
    wchar_t caption[32] = {};
    ::GetWindowTextW(window.m_hWnd, caption, 32);
    EXPECT_STREQ(caption, L"White board");
}

TEST_F(DrawingWindowTest, FullScreenHostSwallowsEscAndPassesCloseToTheMainDialog)
{
    CDlgDrawingWindowFull full;
    ASSERT_TRUE(full.Create(nullptr));
    // The full-screen host has no caption.
    EXPECT_FALSE(full.GetStyle() & WS_CAPTION);
    MSG esc{full.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    // A true result means the host swallows Esc, so it never reaches the window's own handling.
    EXPECT_TRUE(full.PreTranslateMessage(&esc));
    MSG close{full.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0, 0, {0, 0}};
    // SC_CLOSE is consumed as well, and it turns into one WM_CLOSE to the main dialog instead of
    // closing the host.
    EXPECT_TRUE(full.PreTranslateMessage(&close));
    Pump();
    EXPECT_EQ(Received(WM_CLOSE), 1);
    // The host still exists after the close has been passed on.
    EXPECT_TRUE(::IsWindow(full.m_hWnd));
}

TEST(DrawingRectangles, ClampRectToScreenShrinksThenShiftsInside)
{
    CFakeMainDialog main;
    struct Case {
        RECT screen, in, out;
    };
    // An oversized rectangle shrinks to the screen area, and one that lies partly outside shifts
    // without changing size. For example, {900, 700, 1100, 900} in 1000 x 800 moves back by 100 on
    // each axis to {800, 600, 1000, 800}. The last two cases put the area on a second display
    // starting at x 1000.
    const Case cases[] = {
        {{0, 0, 1000, 800}, {100, 100, 300, 300}, {100, 100, 300, 300}},
        {{0, 0, 1000, 800}, {-50, -20, 150, 180}, {0, 0, 200, 200}},
        {{0, 0, 1000, 800}, {900, 700, 1100, 900}, {800, 600, 1000, 800}},
        {{0, 0, 1000, 800}, {-100, -100, 1500, 1200}, {0, 0, 1000, 800}},
        {{1000, 0, 2000, 800}, {0, 0, 200, 200}, {1000, 0, 1200, 200}},
        {{1000, 0, 2000, 800}, {1900, 100, 2100, 300}, {1800, 100, 2000, 300}},
    };
    for (const Case& c : cases) {
        main.m_rcScreen = c.screen;
        RECT r = c.in;
        // No screen is passed in, so the result follows main.m_rcScreen as set for each case.
        ClampRectToScreen(&r);
        EXPECT_TRUE(r == c.out) << Show(c.in) << " -> " << Show(r);
    }
}

TEST(DrawingRectangles, FitRectToAspectInsetLetterboxesAndInsetsByOne)
{
    struct Case {
        RECT area;
        int w, h;
        RECT out;
    };
    // An 800 x 500 page in a 1000 x 500 area keeps the full height. Its width is 500 * 800 / 500 =
    // 800, centred at left 100, giving {100, 0, 900, 500}, and the 1-pixel inset makes it {101, 1,
    // 899, 499}. An area with no width, or a page with a zero or negative side, gives an all-zero
    // rectangle.
    const Case cases[] = {
        {{0, 0, 1000, 500}, 800, 500, {101, 1, 899, 499}},    // narrower page: bars left and right
        {{0, 0, 800, 800}, 800, 500, {1, 151, 799, 649}},    // wider page: bars above and below
        {{10, 20, 810, 520}, 800, 500, {11, 21, 809, 519}},  // same aspect
        {{0, 0, 0, 500}, 800, 500, {0, 0, 0, 0}},
        {{0, 0, 100, 100}, 0, 500, {0, 0, 0, 0}},
        {{0, 0, 100, 100}, 800, -1, {0, 0, 0, 0}},
        {{0, 0, 2000000000, 1000}, 2000000000, 7, {1, 497, 1999999999, 503}},  // no overflow in the products
    };
    for (const Case& c : cases) {
        const RECT r = FitRectToAspectInset(c.area, c.w, c.h);
        EXPECT_TRUE(r == c.out) << Show(c.area) << " " << c.w << "x" << c.h << " -> " << Show(r);
    }
}

}  // namespace
