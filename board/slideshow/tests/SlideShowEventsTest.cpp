/*
 * Tests OnSlideShowBegin and OnSlideShowEnd against a fake main dialog and a real bar. For each
 * combination of the slide-show tool setting, the screen kind and a running file operation, a
 * table gives the calls begin and end must make. It also checks whether the bar is shown, the
 * running flags, and the bar area. Further tests check that a missing or zero-width show window
 * starts nothing, and that the end closes the open-failure warning only when the bar owns it.
 */
#include "board/slideshow/tests/SlideShowFixture.h"

#include "board/panels/PanelText.h"
#include "board/slideshow/SlideShowEvents.h"

namespace slwtest {
namespace {

using Calls = std::vector<std::string>;
constexpr RECT kShow{100, 100, 900, 700};

TEST_F(SlideShowTest, BeginAndEndFollowTheSettingAndTheScreen)
{
    struct Case {
        int useTool;
        int screen;
        int fileOperation;
        Calls begin;
        bool bar;
        Calls end;
    };
    // Expected call lists, named by where the board is shown and what happens to its tools at
    // begin and end.
    const Calls framedToMouse = {"CloseCameraWindowForShow", "ShowMainDialogWindow 5", "ShowToolBoxForShow 4",
                                 "EnterAnnotationMode 0 0", "FallBackToMouseMode", "SetToolBoxLayout 4 1 0",
                                 "RegisterToolBoxTouchButtons", "ShowDeviceCursors 0"};
    const Calls desktopHidden = {"CloseCameraWindowForShow", "EndOverlayEditing", "CancelPointerStates",
                                 "FallBackToMouseMode", "SetToolBoxLayout 4 1 0", "RegisterToolBoxTouchButtons",
                                 "ShowToolBoxForShow 0", "SetOverlayPaintSuspended 1", "ClearOverlay"};
    const Calls framedHidden = {"CloseCameraWindowForShow", "ShowWhiteboardWindow 0", "ShowToolBoxForShow 0",
                                "ShowSubToolbar 0", "ShowPageControls 0"};
    const Calls desktopBack = {"ShowToolBoxForShow 4", "ShowOverlay 5", "SetOverlayPaintSuspended 0",
                               "RenderOverlayObjects", "InvalidateOverlay"};
    const Calls framedBack = {"ShowWhiteboardWindow 5", "ShowToolBoxForShow 4", "ShowSubToolbar 4",
                              "ShowPageControls 4"};
    // For most combinations, begin only closes the camera window. Tool 1 on screen 2 switches to
    // mouse mode and ends in whiteboard mode. Tool 0 on screen 0 or 2 hides the tools, shows the
    // bar, and restores the tools at the end.
    const Case cases[] = {
        {1, 0, 0, {"CloseCameraWindowForShow"}, false, {}},
        {1, 1, 0, {"CloseCameraWindowForShow"}, false, {}},
        {1, 2, 0, framedToMouse, false, {"EnterWhiteboardMode 0 1 0 0"}},
        {0, 0, 0, desktopHidden, true, desktopBack},
        {0, 1, 0, {"CloseCameraWindowForShow"}, false, {}},
        {0, 2, 0, framedHidden, true, framedBack},
        // A start during a file operation is not handled; the end still acts by the last handled start (none: 0).
        {0, 0, 1, {}, false, desktopBack},
        {1, 2, 1, {}, false, framedBack},
    };
    OpenShowWindow(kShow, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "UseSlideshowTool " << c.useTool << " screen " << c.screen << " file "
                                        << c.fileOperation);
        settings_->UseSlideshowTool = c.useTool;
        // Out-of-range starting values, so clamping to size 1 and orientation 0 can be seen.
        settings_->ToolBarSize = 7;
        settings_->ToolBarOrientation = -2;
        // A fresh main dialog for each case, so running flags and the remembered start do not
        // carry over from the previous case.
        main_ = std::make_unique<CFakeMainDialog>();
        main_->m_pSettings = settings_.get();
        main_->m_nScreenKind = c.screen;
        main_->m_nFileOperation = c.fileOperation;
        CDlgSlideShow& bar = MakeBar();
        main_->m_calls.clear();

        EXPECT_EQ(OnSlideShowBegin(*main_, bar), 0);
        EXPECT_EQ(main_->m_showCalls, c.begin);
        // The bar, the two running flags, and the single HideSubPanels and CloseQuickToolBars
        // calls are expected only in the cases that show the bar.
        EXPECT_EQ(bar.IsWindowVisible() != FALSE, c.bar);
        EXPECT_EQ(main_->m_nDialogRunning, c.bar ? 1 : 0);
        EXPECT_EQ(main_->m_nSlideShowRunning, c.bar ? 1 : 0);
        EXPECT_EQ(main_->CountCalls("HideSubPanels"), c.bar ? 1 : 0);
        EXPECT_EQ(main_->CountCalls("CloseQuickToolBars"), c.bar ? 1 : 0);
        if (c.bar) {
            // The stored bar area takes the show window's left and bottom edges, and the bar
            // itself must lie wholly inside the show window.
            const RECT r = main_->m_rcSlideShowBar;
            EXPECT_EQ(r.left, kShow.left);
            EXPECT_EQ(r.bottom, kShow.bottom);
            RECT b;
            bar.GetWindowRect(&b);
            EXPECT_TRUE(b.left >= kShow.left && b.right <= kShow.right && b.top >= kShow.top &&
                        b.bottom <= kShow.bottom);
        }
        // This selects the begin lists that take the mouse-mode layout, framedToMouse and
        // desktopHidden, but not framedHidden.
        if (c.begin.size() > 1 && c.begin[1] != "ShowWhiteboardWindow 0") {
            EXPECT_EQ(settings_->ToolBarSize, 1) << "clamped where the mouse-mode layout is taken";
            EXPECT_EQ(settings_->ToolBarOrientation, 0);
        }

        main_->m_showCalls.clear();
        // Set to 5 so the end can be seen resetting it to 1.
        bar.m_nPointerType = 5;
        EXPECT_EQ(OnSlideShowEnd(*main_, bar), 0);
        EXPECT_EQ(main_->m_showCalls, c.end);
        EXPECT_FALSE(bar.IsWindowVisible());
        EXPECT_EQ(bar.m_nPointerType, 1);
        EXPECT_EQ(main_->m_nDialogRunning, 0);
        EXPECT_EQ(main_->m_nSlideShowRunning, 0);
        // Every end must clear the running flags, the framed-window value and the bar area to
        // zero, whatever the begin did.
        EXPECT_EQ(main_->m_nFramedWindowLeft, 0);
        const RECT empty = main_->m_rcSlideShowBar;
        EXPECT_TRUE(empty.left == 0 && empty.right == 0 && empty.top == 0 && empty.bottom == 0);
        bar_.reset();
    }
    const auto lang = lang_.Log();
    // "1" is logged once for each of the 2 starts that show the bar, and "2" once for each of the
    // 8 ends.
    EXPECT_EQ(std::count(lang.begin(), lang.end(), "1"), 2) << "only the starts that show the bar";
    EXPECT_EQ(std::count(lang.begin(), lang.end(), "2"), 8) << "every end";
}

TEST_F(SlideShowTest, NoShowWindowOrAnEmptyOneStartsNothing)
{
    CDlgSlideShow& bar = MakeBar();
    settings_->UseSlideshowTool = 0;
    // With no show window open, begin must make no calls.
    OnSlideShowBegin(*main_, bar);
    EXPECT_TRUE(main_->m_showCalls.empty());
    // A rectangle with left equal to right has no width and must count as no show.
    OpenShowWindow(RECT{100, 100, 100, 500}, false);
    OnSlideShowBegin(*main_, bar);
    EXPECT_TRUE(main_->m_showCalls.empty());
    EXPECT_FALSE(bar.IsWindowVisible());
}

TEST_F(SlideShowTest, TheEndClosesTheOpenFailureWarningOwnedByTheBarOnly)
{
    CDlgSlideShow& bar = MakeBar();
    main_->m_nOpenFailureBoxShown = 1;
    std::vector<HWND> closed;
    // A dialog-class window that records SC_CLOSE instead of closing, so the test can see which
    // box was asked to close.
    struct Box : CWnd {
        std::vector<HWND>* closed;
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            if (m == WM_SYSCOMMAND && w == SC_CLOSE) {
                closed->push_back(m_hWnd);
                return 0;
            }
            return CWnd::WindowProc(m, w, l);
        }
    };
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"#32770";
    RegisterClassW(&wc);
    Box other, ours;
    other.closed = ours.closed = &closed;
    const CString caption = PanelText(517);
    // Two warning boxes with the same class and caption: one owned by the main window, one by the
    // bar.
    other.CreateEx(0, L"#32770", caption, WS_POPUP, 0, 0, 50, 50, main_->GetMainWindow(), nullptr);
    ours.CreateEx(0, L"#32770", caption, WS_POPUP, 0, 0, 50, 50, bar.m_hWnd, nullptr);
    OnSlideShowEnd(*main_, bar);
    // Only the box owned by the bar may be closed, and the end still logs its single "2".
    EXPECT_EQ(closed, std::vector<HWND>{ours.m_hWnd});
    EXPECT_EQ(lang_.Log(), std::vector<std::string>{"2"});
}

}  // namespace
}  // namespace slwtest
