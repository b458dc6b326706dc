/*
 * Handles the start and end of a slide show for the main dialog. OnSlideShowBegin first checks for
 * a running show with a temporary CSlideShowControl. It then uses UseSlideshowTool and the screen
 * kind to choose one of two paths: keep the dialog shown with its tool box in mouse mode, or hide
 * the dialog's windows and show the slide-show bar over the show's rectangle. OnSlideShowEnd hides
 * the bar and reads the state that the start stored through SetSlideShowState and
 * SetFramedWindowLeft to decide what to bring back.
 */
#include "board/slideshow/SlideShowEvents.h"

#include <vector>

#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/MgrSettingData.h"
#include "board/slideshow/DlgSlideShow.h"
#include "board/slideshow/SlideShowControl.h"
#include "board/slideshow/SlideShowSeams.h"

namespace {

// The tool box's size and orientation as the mouse-mode layout takes them, clamped in the settings object.
void ClampToolBarSettings(CMgrSettingData* settings, int& size, int& orientation)
{
    // These are the values returned when there is no settings object.
    size = 1;
    orientation = 0;
    if (!settings)
        return;
    // The unsigned cast also catches negative sizes: -1 becomes a huge value and is clamped to 1,
    // while 0 and 1 pass unchanged.
    if (static_cast<unsigned>(settings->ToolBarSize) > 1)
        settings->ToolBarSize = 1;
    // Both clamps are written back into the settings, so later readers of the settings see the
    // same values as the layout.
    if (settings->ToolBarOrientation < 0 || settings->ToolBarOrientation > 1)
        settings->ToolBarOrientation = 0;
    size = settings->ToolBarSize;
    orientation = settings->ToolBarOrientation;
}

void UseMouseModeToolBox(IMainDialogServices& main)
{
    int size = 1, orientation = 0;
    ClampToolBarSettings(main.GetSettings(), size, orientation);
    main.SetToolBoxLayout(4, size, orientation);
    main.RegisterToolBoxTouchButtons();
}

struct BoxSearch {
    std::wstring caption;
    HWND owner;
    HWND found;
};

// EnumWindows callback. Returning TRUE continues the enumeration; returning FALSE stops it at the
// first dialog-class ("#32770") window whose caption and owner both match. The 16-character class
// buffer holds "#32770" with room to spare.
BOOL FindOwnedBox(HWND h, LPARAM context)
{
    auto* s = reinterpret_cast<BoxSearch*>(context);
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    if (std::wstring(cls) != L"#32770")
        return TRUE;
    wchar_t text[256] = {};
    GetWindowTextW(h, text, 256);
    // The caption is read into 256 characters, so a sought caption longer than 255 characters
    // never matches.
    if (s->caption != text || GetWindow(h, GW_OWNER) != s->owner)
        return TRUE;
    s->found = h;
    return FALSE;
}

}  // namespace

void ShowSlideShowBar(CDlgSlideShow& bar, int showCommand)
{
    // Each time the bar is shown, its pointer type is reset to 1 and the bar is kept topmost
    // without taking activation.
    bar.m_nPointerType = 1;
    bar.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    bar.ShowWindow(showCommand);
    bar.InvalidateButtons();
}

LRESULT OnSlideShowBegin(IMainDialogServices& main, CDlgSlideShow& bar)
{
    if (main.GetFileOperation())
        return 0;
    CSlideShowControl probe;  // asks the version afresh
    RECT show{0, 0, 0, 0};
    // A show window with a zero or inverted width or height is treated as no show.
    if (!probe.IsShowRunning() || !probe.GetShowWindowRect(&show) || show.right <= show.left || show.bottom <= show.top)
        return 0;
    main.CloseCameraWindowForShow();
    CMgrSettingData* settings = main.GetSettings();
    // With no settings object, the start takes the UseSlideshowTool 1 path.
    const int useTool = settings ? settings->UseSlideshowTool : 1;
    // The choice is stored so that OnSlideShowEnd takes the matching path even if the settings
    // change during the show.
    main.SetSlideShowState(useTool);
    const int screen = main.GetScreenKind();
    // On the tool path, only screen kind 2 does anything. The dialog stays visible in mouse mode,
    // the bar is not shown, and the framed flag tells the end to re-enter whiteboard mode.
    if (useTool == 1) {
        if (screen != 2)
            return 0;
        main.ShowMainDialogWindow(SW_SHOW);
        main.ShowToolBoxForShow(SW_SHOWNOACTIVATE);
        main.EnterAnnotationMode(0, 0);
        main.FallBackToMouseMode();
        UseMouseModeToolBox(main);
        main.ShowDeviceCursors(0);
        main.SetFramedWindowLeft(1);
        return 0;
    }
    if (screen == 1)
        return 0;
    main.HideSubPanels();
    main.CloseQuickToolBars(-1);
    // Screen kind 2 hides the whiteboard's windows. Every other kind that gets here ends overlay
    // editing, suspends overlay painting and clears the overlay; OnSlideShowEnd restores kinds 2
    // and 0.
    if (screen == 2) {
        main.ShowWhiteboardWindow(SW_HIDE);
        main.ShowToolBoxForShow(SW_HIDE);
        main.ShowSubToolbar(SW_HIDE);
        main.ShowPageControls(SW_HIDE);
    } else {
        main.EndOverlayEditing();
        main.CancelPointerStates();
        main.FallBackToMouseMode();
        UseMouseModeToolBox(main);
        main.ShowToolBoxForShow(SW_HIDE);
        main.SetOverlayPaintSuspended(1);
        main.ClearOverlay();
    }
    SlwLang().Ordinal1();
    main.SetDialogRunning(1);
    main.SetSlideShowRunning(1);
    // The bar's rectangle is set to the show's rectangle before the bar is made visible.
    main.SetSlideShowBarRect(show);
    ShowSlideShowBar(bar, SW_SHOW);
    return 0;
}

LRESULT OnSlideShowEnd(IMainDialogServices& main, CDlgSlideShow& bar)
{
    SlwLang().Ordinal2();
    // Before the bar is hidden, any open failure box owned by the bar with caption PanelText(517)
    // is closed.
    if (main.GetOpenFailureBoxShown() && bar.m_hWnd) {
        BoxSearch search{std::wstring(PanelText(517)), bar.m_hWnd, nullptr};
        EnumWindows(&FindOwnedBox, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            SendMessageW(search.found, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    bar.m_nPointerType = 1;
    bar.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    bar.ShowWindow(SW_HIDE);
    bar.InvalidateButtons();
    main.SetDialogRunning(0);
    main.SetSlideShowRunning(0);
    main.SetSlideShowBarRect(RECT{0, 0, 0, 0});
    // The tool path restores nothing but whiteboard mode, and only when the start set the framed
    // flag (screen kind 2). The flag is then cleared so the next show starts clean.
    if (main.GetSlideShowState() == 1) {
        if (main.GetFramedWindowLeft()) {
            main.EnterWhiteboardMode(0, 1, 0, 0);
            main.SetFramedWindowLeft(0);
        }
        return 0;
    }
    // Screen kinds other than 0 and 2 get nothing re-shown here.
    const int screen = main.GetScreenKind();
    if (screen == 2) {
        main.ShowWhiteboardWindow(SW_SHOW);
        main.ShowToolBoxForShow(SW_SHOWNOACTIVATE);
        main.ShowSubToolbar(SW_SHOWNOACTIVATE);
        main.ShowPageControls(SW_SHOWNOACTIVATE);
    } else if (screen == 0) {
        main.ShowToolBoxForShow(SW_SHOWNOACTIVATE);
        main.ShowOverlay(SW_SHOW);
        main.SetOverlayPaintSuspended(0);
        main.RenderOverlayObjects();
        main.InvalidateOverlay();
    }
    return 0;
}
