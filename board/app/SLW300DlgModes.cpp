// The main dialog's operating modes and screens: annotation, mouse pass-through and the whiteboard in full screen
// or in its framed window, the windows each screen shows and the tool box's layout for it; the mode commands; the
// sub panels next to the tool box; the notification; the small helpers other windows call.
#include "board/app/SLW300Dlg.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include "board/app/DocumentRules.h"
#include "board/app/SLW300App.h"
#include "board/canvas/DlgThumbnail.h"
#include "board/options/DlgOptMainSheet.h"
#include "board/panels/PenInfo.h"
#include "board/services/FileDialogFilter.h"
#include "board/services/ImageFiles.h"
#include "board/services/RegistryAccess.h"
#include "platform/window/FileDialogs.h"
#include "platform/window/ForeignWindows.h"
#include "board/panels/PanelTypes.h"
#include "board/panels/ToolBoxButton.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/base/StrConv.h"
#include "platform/window/Clock.h"

// The process environment, passed unchanged to each program SpawnDetached starts.
extern char** environ;

namespace {

// Timer id 5 on this dialog, started at 100 ms each time the cursor is hidden deeply.
constexpr UINT_PTR kTimerCursors = 5;
// Timer id 25, started for 2000 ms when a notification shows and killed when it is hidden.
constexpr UINT_PTR kTimerHideNotification = 25;
// Page count at and above which the capture buttons are disabled: 999 pages disable them, 998 do
// not.
constexpr int kMaxPages = 999;

// Empty text when no language manager is set, so callers need no null check.
CString Text(const CMgrLanguage* language, TextId id)
{
    return language ? GetLangText(*language, id) : CString();
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Each ShowCursor(FALSE) lowers the display counter by one and returns it; the loop stops at -11,
// so ten later ShowCursor(TRUE) calls from anywhere still leave the counter below zero and the
// cursor hidden.
void HideCursorDeep()
{
    while (::ShowCursor(FALSE) >= -10) {
    }
}

// False for a window never created, so it works on any member window.
bool Visible(CWnd& w)
{
    return w.GetSafeHwnd() && w.IsWindowVisible();
}

// A record is touch by its flag or when its key begins with WM_TOUCH_DEVICE; Find returning 0
// means a match at the start only.
bool IsTouchRecord(const CShellDeviceInfo* r)
{
    return r && (r->m_bTouch || r->m_strKey.Find(L"WM_TOUCH_DEVICE") == 0);
}

// Copies the six pen slots only; the device's other fields stay as they were.
void CopyTools(CMouseInfo& to, const CMouseInfo& from)
{
    to.m_penCurrent = from.m_penCurrent;
    to.m_penPen = from.m_penPen;
    to.m_penHighlighter = from.m_penHighlighter;
    to.m_penShape = from.m_penShape;
    to.m_penEraser = from.m_penEraser;
    to.m_penSaved = from.m_penSaved;
}

}  // namespace

// ---- leaving a state, the magnifier around a switch ------------------------------------------------------------

void CSLW300Dlg::LeaveCurrentState(int oldScreen)
{
    // Screens 1 and 2 use the whiteboard canvas, screen 0 the desktop canvas; pointer states are
    // cancelled in both branches, after EndEditing when the canvas exists.
    CDlgCanvas& old = oldScreen == 1 || oldScreen == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas;
    if (old.GetSafeHwnd()) {
        old.EndEditing(0);
        CancelPointerStates();
        old.CloseEditMenuFor(-1);
    } else {
        CancelPointerStates();
    }
    // The camera canvas, when one exists, ends editing too, so no edit stays open on any canvas.
    if (CDlgCanvas* camera = CameraCanvasIfAny()) {
        camera->EndEditing(0);
        camera->CloseEditMenuFor(-1);
    }
    CloseQuickToolBars(-1);
    // The closing flag is set only around OnCancel, so the camera window can tell this close from
    // one the user makes.
    if (m_dlgCamera.GetSafeHwnd() && m_dlgCamera.IsWindowVisible()) {
        m_dlgCamera.m_bClosingByApplication = 1;
        m_dlgCamera.OnCancel();
        m_dlgCamera.m_bClosingByApplication = 0;
    }
    // An armed right click ends with the state it was armed in.
    if (m_bPickPending) {
        m_bPickPending = 0;
        m_bPickCapture = 0;
        if (m_dlgPickCursor.GetSafeHwnd())
            m_dlgPickCursor.ShowWindow(SW_HIDE);
        // Capture is released only if this dialog holds it; another window's capture is left
        // alone.
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
}

void CSLW300Dlg::HideMagnifierWindow()
{
    // One magnifier is in use at a time; only the extended one also has its timer 0 killed here.
    if (!m_bLupeExInUse) {
        if (m_dlgLupe.GetSafeHwnd() && m_dlgLupe.IsWindowVisible())
            m_dlgLupe.ShowWindow(SW_HIDE);
    } else if (m_pLupeEx && m_pLupeEx->GetSafeHwnd() && m_pLupeEx->IsWindowVisible()) {
        m_pLupeEx->KillTimer(0);
        m_pLupeEx->ShowWindow(SW_HIDE);
    }
}

void CSLW300Dlg::RearmMagnifier()
{
    // The classic magnifier's timer 0 restarts at 1000 ms, and only while it is visible; the
    // extended magnifier is untouched.
    if (!m_bLupeExInUse && m_dlgLupe.GetSafeHwnd() && m_dlgLupe.IsWindowVisible())
        m_dlgLupe.SetTimer(0, 1000);
}

void CSLW300Dlg::FrontFirstPointerWindow()
{
    // The first visible pointer window in device order gets the foreground, and the search stops
    // there.
    for (int i = 0; i < m_arrDevices.GetSize(); ++i)
        if (auto* r = m_arrDevices[i]; r && r->m_hPointerWindow && ::IsWindowVisible(r->m_hPointerWindow)) {
            ::SetForegroundWindow(r->m_hPointerWindow);
            return;
        }
}

void CSLW300Dlg::SetOverlayClickThrough(BOOL through)
{
    if (!m_dlgDesktopCanvas.GetSafeHwnd())
        return;
    // Adding WS_EX_TRANSPARENT lets mouse input pass through the desktop canvas to the windows
    // below; removing it makes the canvas take input again. The position flags keep its place,
    // size and z-order.
    m_dlgDesktopCanvas.ModifyStyleEx(through ? 0 : WS_EX_TRANSPARENT, through ? WS_EX_TRANSPARENT : 0,
                                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSLW300Dlg::RecreateSpotShade(CDlgToolBoxBase* owner, BOOL topmost)
{
    // Nothing happens when neither spotlight nor shade exists; otherwise ToggleSpotShade gets the
    // new owner and topmost flag.
    if ((m_pSpotlight && m_pSpotlight->GetSafeHwnd()) || (m_pShade && m_pShade->GetSafeHwnd()))
        ToggleSpotShade(0, owner, topmost);
}

BOOL CSLW300Dlg::IsTabletModeNow()
{
    return CSLW300App::IsTabletMode();
}

// ---- the mode switches ----------------------------------------------------------------------------------------

void CSLW300Dlg::EnterMouseMode(int device, int notify)
{
    (void)device;
    // A second call in mouse mode does nothing.
    if (m_nMode == 1)
        return;
    const int oldMode = m_nMode;
    const int oldScreen = m_nScreen;
    // Mode and screen change before LeaveCurrentState, which gets the old screen to choose the
    // canvas to close.
    m_nMode = 1;
    m_nScreen = 0;
    LeaveCurrentState(oldScreen);
    HideMagnifierWindow();
    // Only leaving annotation mode asks about clearing the screen.
    if (oldMode == 0)
        AskAutoClearScreen();
    RecreateSpotShade(&m_dlgTitleBar, TRUE);
    SetScreen(0, 0, 0, 0);
    if (m_dlgDesktopCanvas.GetSafeHwnd()) {
        m_dlgDesktopCanvas.RenderObjects();
        m_dlgDesktopCanvas.m_rerender = 1;
        m_dlgDesktopCanvas.Invalidate(FALSE);
    }
    ForceForeground(this);
    if (m_dlgDesktopCanvas.GetSafeHwnd())
        ::SetWindowPos(m_dlgDesktopCanvas.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The calls above may have changed m_nMode, so click-through and the system cursor are set
    // only while it is not whiteboard mode.
    if (m_nMode != 2) {
        m_nMode = 1;
        SetOverlayClickThrough(TRUE);
        ShowSystemCursor(1);
        m_nMouseState = 1;
    }
    ShowWindow(SW_SHOW);
    UpdateDeviceCursors();
    RearmMagnifier();
    FrontFirstPointerWindow();
    // Kind 2 with action 4 shows the notification beside the tool box for 2000 ms.
    if (notify)
        ShowNotification(2, 4);
}

void CSLW300Dlg::EnterAnnotationMode(int device, int notify)
{
    // A second call in annotation mode does nothing.
    if (m_nMode == 0)
        return;
    const int oldScreen = m_nScreen;
    m_nMode = 0;
    m_nScreen = 0;
    LeaveCurrentState(oldScreen);
    // An index outside the array gives no record, and the pen handling below is skipped.
    CShellDeviceInfo* r = device >= 0 && device < m_arrDevices.GetSize() ? m_arrDevices[device] : nullptr;
    if (r && !IsTouchRecord(r) && r->m_penCurrent.nKind == 11) {
        // The select tool has no use on the live desktop: the pen comes back in its default form.
        r->m_penPen = _PEN_INFO{1, 0xFF3C3C3C, 0, 2};
        r->m_penCurrent = r->m_penPen;
        // Tool buttons are refreshed here only when coming from the full-screen whiteboard.
        if (oldScreen == 1 && m_dlgToolBox.GetSafeHwnd())
            m_dlgToolBox.UpdateToolButtons(device, 0, 0);
    }
    HideMagnifierWindow();
    RecreateSpotShade(&m_dlgTitleBar, TRUE);
    SetScreen(0, 0, 0, 0);
    if (m_dlgDesktopCanvas.GetSafeHwnd()) {
        m_dlgDesktopCanvas.RenderObjects();
        m_dlgDesktopCanvas.m_rerender = 1;
        m_dlgDesktopCanvas.Invalidate(FALSE);
    }
    ForceForeground(this);
    SetToolWindowsTopMost();
    // ActivateOverlayInput sets mode 0, removes click-through and hides the system cursor for this
    // device.
    ActivateOverlayInput(device);
    ShowWindow(SW_SHOW);
    // Only the dummy device's pointer window is hidden here.
    if (r && r->m_strKey == CString(L"SLW_DUMMY_DEVICE") && r->m_hPointerWindow)
        ::ShowWindow(r->m_hPointerWindow, SW_HIDE);
    UpdateDeviceCursors();
    RearmMagnifier();
    FrontFirstPointerWindow();
    if (notify)
        ShowNotification(1, 4);
}

void CSLW300Dlg::EnterWhiteboardMode(int device, int variant, int checkSlideShow, int notify)
{
    // -1 takes the variant from the settings, or 0 without settings.
    if (variant == -1)
        variant = m_ctx.settings ? m_ctx.settings->WhiteBoardDisplayVariant : 0;
    // Variant 0 selects screen 1, the full-screen whiteboard; any other value selects screen 2. A
    // call for the screen already shown returns, while a switch between screens 1 and 2 goes on.
    const int screen = variant == 0 ? 1 : 2;
    if (screen == m_nScreen)
        return;
    const int oldScreen = m_nScreen;
    const int oldMode = m_nMode;
    // Switching between the two whiteboard screens shows no notification.
    if (oldScreen == 1 || oldScreen == 2)
        notify = 0;
    // Only the framed window checks for a running slide show, and only with checkSlideShow set;
    // the message then stops the switch before any state changes.
    if (screen == 2 && checkSlideShow && IsSlideShowRunningNow()) {
        MessageBox(Text(m_ctx.language, 275).Str().c_str(), MB_ICONINFORMATION);
        return;
    }
    // The desktop snapshot is taken only when coming from outside whiteboard mode, with two
    // columns for display selection 0 and one otherwise.
    if (oldMode != 2) {
        TakePageSnapshot(oldMode, &m_dibDesktopSnapshot, nullptr, 0, 0, 0, 0, nullptr);
        m_nDesktopSnapshotColumns = m_nDisplaySelection == 0 ? 2 : 1;
    }
    HideMagnifierWindow();
    LeaveCurrentState(oldScreen);
    CShellDeviceInfo* r = device >= 0 && device < m_arrDevices.GetSize() ? m_arrDevices[device] : nullptr;
    // Kind 10 on the switching device becomes kind 1.
    if (r && r->m_penCurrent.nKind == 10)
        r->m_penCurrent.nKind = 1;
    // Mode 2 is set before SetScreen, whose layout reads the mode.
    m_nMode = 2;
    if (m_ctx.settings)
        m_ctx.settings->SaveWhiteBoardWindowRect(nullptr, variant);
    SetScreen(screen, 0, 0, 0);
    m_nMouseState = 0;
    UpdateDeviceCursors();
    // The cursor is hidden deeply and the cursor timer started; the framed branch below shows the
    // system cursor again.
    HideCursorDeep();
    SetTimer(kTimerCursors, 100);
    if (r && r->m_hPointerWindow) {
        const bool dummy = r->m_strKey == CString(L"SLW_DUMMY_DEVICE");
        // The pointer window shows unless it is the dummy device on the full-screen whiteboard; a
        // touch record shows it only with kind 9 or on screen 2.
        if (!(screen == 1 && dummy) && (!IsTouchRecord(r) || r->m_penCurrent.nKind == 9 || m_nScreen == 2))
            ::ShowWindow(r->m_hPointerWindow, SW_SHOWNOACTIVATE);
    }
    UpdateDeviceCursors();
    RearmMagnifier();
    if (variant == 1) {
        if (oldScreen != 2) {
            COMMAND_DATA check{56, 0, device};
            RunDialogCommand(&check);
        }
        RecreateSpotShade(&m_dlgToolBox, FALSE);
        // The main dialog hides unless the system is in tablet mode.
        if (!IsTabletModeNow())
            ShowWindow(SW_HIDE);
        // In the framed window the system cursor shows and the device cursors hide, the reverse of
        // full screen.
        ShowSystemCursor(1);
        m_nMouseState = 1;
        ShowDeviceCursors(0);
        if (m_dlgWhiteboard.GetSafeHwnd()) {
            ::SetForegroundWindow(m_dlgWhiteboard.m_hWnd);
            ::SetActiveWindow(m_dlgWhiteboard.m_hWnd);
        }
        if (m_wndHiddenOwner.GetSafeHwnd())
            ::SetWindowPos(m_wndHiddenOwner.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // The framed window is one-user: it draws with the tool of the device that opened it.
        if (device != 0 && r && m_arrDevices.GetSize() > 0 && m_arrDevices[0]) {
            CopyTools(*m_arrDevices[0], *r);
            UpdateDeviceCursors();
            if (m_dlgToolBox.GetSafeHwnd())
                m_dlgToolBox.UpdateToolButtons(device, 0, 0);
        }
    } else {
        // Leaving the framed window clears the last command device.
        if (oldScreen == 2)
            m_nLastCommandDevice = -1;
        SetToolWindowsTopMost();
        RecreateSpotShade(&m_dlgToolBox, TRUE);
        if (m_dlgWhiteboardFull.GetSafeHwnd()) {
            ::SetForegroundWindow(m_dlgWhiteboardFull.m_hWnd);
            ::SetActiveWindow(m_dlgWhiteboardFull.m_hWnd);
        }
        if (!IsTabletModeNow())
            ShowWindow(SW_HIDE);
        // Full screen hides the system cursor again and restarts the cursor timer after its
        // windows were ordered.
        m_nMouseState = 0;
        HideCursorDeep();
        SetTimer(kTimerCursors, 100);
    }
    FrontFirstPointerWindow();
    if (m_dlgWhiteboardCanvas.GetSafeHwnd()) {
        m_dlgWhiteboardCanvas.m_rerender = 1;
        m_dlgWhiteboardCanvas.Invalidate(FALSE);
    }
    // Only a switch from the desktop screen with notify set shows kind 3.
    if (oldScreen == 0 && notify)
        ShowNotification(3, 4);
}

void CSLW300Dlg::ToggleDesktopInput(int device, int notify)
{
    // An index outside the array gives a null record; both branches then skip the per-record
    // steps.
    CShellDeviceInfo* r = device >= 0 && device < m_arrDevices.GetSize() ? m_arrDevices[device] : nullptr;
    // Mouse mode switches to annotation input, annotation mode to mouse mode; in whiteboard mode
    // the call does nothing.
    if (m_nMode == 1) {
        ActivateOverlayInput(device);
        if (r && r->m_penCurrent.nKind == 10)
            r->m_penCurrent.nKind = 1;
        // A pending pick is dropped with its cursor window and any capture this dialog holds.
        m_bPickPending = 0;
        if (m_dlgPickCursor.GetSafeHwnd())
            m_dlgPickCursor.ShowWindow(SW_HIDE);
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        if (notify)
            ShowNotification(1, 4);
    } else if (m_nMode == 0) {
        // Before the overlay lets input through, pressed buttons are released and any selection on
        // the screen and camera canvases is cleared and redrawn.
        ReleasePressedButtons(-1);
        CDlgCanvas& c = ScreenCanvas();
        if (c.GetSafeHwnd()) {
            c.EndEditing(0);
            CancelPointerStates();
            if (c.HasSelection()) {
                c.CloseEditMenuFor(-1);
                c.ClearSelection();
                c.m_rerender = 1;
                c.Invalidate(FALSE);
            }
        }
        if (CDlgCanvas* camera = CameraCanvasIfAny()) {
            camera->EndEditing(0);
            if (camera->HasSelection()) {
                camera->CloseEditMenuFor(-1);
                camera->ClearSelection();
                camera->m_rerender = 1;
                camera->Invalidate(FALSE);
            }
        }
        // The clear-screen question is skipped while the camera shows full screen.
        if (!(m_dlgCamera.GetSafeHwnd() && m_dlgCamera.IsWindowVisible() && m_dlgCamera.m_bFullScreen))
            AskAutoClearScreen();
        if (m_nMode != 2) {
            m_nMode = 1;
            SetOverlayClickThrough(TRUE);
            ShowSystemCursor(1);
            m_nMouseState = 1;
        }
        // The mouse goes on with the tool of the device that switched.
        if (device != 0 && r && m_arrDevices.GetSize() > 0 && m_arrDevices[0] &&
            m_arrDevices[0]->m_strKey == CString(L"SLW_DUMMY_DEVICE")) {
            // Only four pen slots pass to the mouse record; its eraser and saved pens stay.
            CShellDeviceInfo* mouse = m_arrDevices[0];
            mouse->m_penCurrent = r->m_penCurrent;
            mouse->m_penPen = r->m_penPen;
            mouse->m_penHighlighter = r->m_penHighlighter;
            mouse->m_penShape = r->m_penShape;
        }
        if (notify)
            ShowNotification(2, 4);
    }
}

void CSLW300Dlg::FallBackToMouseMode()
{
    // The same mouse-mode set-up as in EnterMouseMode, skipped in whiteboard mode.
    if (m_nMode == 2)
        return;
    m_nMode = 1;
    SetOverlayClickThrough(TRUE);
    ShowSystemCursor(1);
    m_nMouseState = 1;
}

void CSLW300Dlg::ShowPointerOf(int device)
{
    CShellDeviceInfo* r = device >= 0 && device < m_arrDevices.GetSize() ? m_arrDevices[device] : nullptr;
    // A touch record's pointer window shows only with kind 9 or on the framed screen; other
    // records show theirs whenever it exists.
    if (r && r->m_hPointerWindow && (!IsTouchRecord(r) || r->m_penCurrent.nKind == 9 || m_nScreen == 2))
        ::ShowWindow(r->m_hPointerWindow, SW_SHOWNOACTIVATE);
}

void CSLW300Dlg::HideSystemCursor(int device)
{
    // The state is zeroed before UpdateDeviceCursors, which may set it again; the branch below
    // reads the result.
    m_nMouseState = 0;
    m_bPanTiltCursor = 0;
    m_nMouseStateOverTool = 0;
    UpdateDeviceCursors();
    if (m_nMouseState) {
        // A nonzero state raises the counter to zero so the system cursor shows; otherwise the
        // cursor is hidden deeply and the cursor timer started.
        while (::ShowCursor(TRUE) < 0) {
        }
    } else {
        HideCursorDeep();
        SetTimer(kTimerCursors, 100);
    }
    ShowPointerOf(device);
}

void CSLW300Dlg::ActivateOverlayInput(int device)
{
    // Whiteboard mode leaves the overlay and cursors unchanged.
    if (m_nMode == 2)
        return;
    m_nMode = 0;
    SetOverlayClickThrough(FALSE);
    UpdateUndoRedoButtons();
    m_nMouseState = 0;
    UpdateDeviceCursors();
    if (m_nMouseState) {
        while (::ShowCursor(TRUE) < 0) {
        }
    } else {
        HideCursorDeep();
        SetTimer(kTimerCursors, 100);
    }
    ShowPointerOf(device);
}

// ---- screens ----------------------------------------------------------------------------------------------------

void CSLW300Dlg::SetScreen(int screen, int keepWindows, int refresh, int placeDefault)
{
    // m_nScreen is set first because ToolBarSize and ApplyScreenLayout read it.
    m_nScreen = screen;
    ToolBarSize();
    ApplyScreenLayout(keepWindows, refresh, placeDefault);
    // The capture button follows the whiteboard's page count on every screen change.
    SetCaptureButtonDisabled(m_dlgWhiteboardCanvas.m_pages.GetPageCount() >= kMaxPages);
    // A refresh leaves the undo and redo buttons as they are.
    if (refresh == 0)
        UpdateUndoRedoButtons();
}

void CSLW300Dlg::SetCaptureButtonDisabled(int disabled)
{
    if (!m_dlgToolBox.GetSafeHwnd())
        return;
    if (CToolBoxButton* b = m_dlgToolBox.FindButton(131)) {
        // The flag is set even when the button has no window; only enabling and repaint are
        // skipped then.
        b->m_bDisabled = disabled ? 1 : 0;
        if (b->GetSafeHwnd()) {
            b->EnableWindow(!disabled);
            b->Invalidate(FALSE);
        }
    }
}

void CSLW300Dlg::GreyLayer(CDIB& layer)
{
    // A layer without bits or with no width is left as it is.
    if (!layer.m_pBits || layer.m_nWidth <= 0)
        return;
    // biHeight is negative for a top-down bitmap, so its absolute value is the row count.
    const int height = std::abs(layer.GetBitmapInfo()->bmiHeader.biHeight);
    BYTE* p = layer.m_pBits;
    // The loop steps four bytes per pixel over width times height pixels.
    const size_t count = static_cast<size_t>(layer.m_nWidth) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i, p += 4) {
        // Weights 29, 150 and 77 for bytes 0, 1 and 2 add up to 256, so the shift by 8 gives a
        // weighted mean: byte 2 at 255 with the others 0 becomes 76 in all three. Byte 3, the
        // alpha, is never written.
        const BYTE g = static_cast<BYTE>((150 * p[1] + 77 * p[2] + 29 * p[0]) >> 8);
        p[0] = p[1] = p[2] = g;
    }
}

void CSLW300Dlg::ApplyScreenLayout(int keepWindows, int refresh, int placeDefault)
{
    const RECT s = GetScreenRect();
    const int w = Width(s);
    const int size = ToolBarSize();
    const int orientation = ToolBarOrientation();
    CDlgCamera* camera = GetCameraWindowOfScreen();
    // Whether the current screen's camera fills the screen; during a refresh this hides the title
    // bar and the whiteboard bars.
    const bool cameraFull =
        camera && camera->GetSafeHwnd() && camera->IsWindowVisible() && camera->m_bFullScreen;
    // 2.
    if (!keepWindows) {
        // Without keepWindows every screen window hides before ShowScreenWindows shows the current
        // screen's; with keepWindows only the framed screen is shown again, so its drawing area is
        // laid out anew.
        for (CWnd* wnd : {static_cast<CWnd*>(&m_dlgWhiteboardFull), static_cast<CWnd*>(&m_dlgWhiteboard),
                          static_cast<CWnd*>(&m_dlgDesktopCanvas), static_cast<CWnd*>(&m_dlgWhiteboardCanvas)})
            if (wnd->GetSafeHwnd())
                wnd->ShowWindow(SW_HIDE);
        ShowScreenWindows(m_nScreen);
    } else if (m_nScreen == 2) {
        ShowScreenWindows(2);
    }
    // 3. The title bar of the full-screen whiteboard.
    if (!keepWindows && m_dlgTitleBar.GetSafeHwnd()) {
        if (m_nScreen == 1) {
            // The title bar spans the screen width at 25 pixels; button 104 sits 18 pixels from
            // its right end, centred on y 12.
            m_dlgTitleBar.ResizeLayer(w, 25);
            if (CToolBoxButton* b = m_dlgTitleBar.FindButton(104); b && b->GetSafeHwnd()) {
                RECT br;
                b->GetWindowRect(&br);
                ::SetWindowPos(b->m_hWnd, nullptr, w - Width(br) - 18, 12 - Height(br) / 2, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            m_dlgTitleBar.RedrawLayer();
            ::SetWindowPos(m_dlgTitleBar.m_hWnd, nullptr, s.left, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            m_dlgTitleBar.ShowWindow(refresh && cameraFull ? SW_HIDE : SW_SHOWNOACTIVATE);
        } else {
            m_dlgTitleBar.ShowWindow(SW_HIDE);
        }
        m_dlgTitleBar.InvalidateButtons();
    }
    // 4. The whiteboard bars.
    const int barShow = m_nScreen == 1 || m_nScreen == 2 ? (refresh && cameraFull ? SW_HIDE : SW_SHOWNOACTIVATE)
                                                          : SW_HIDE;
    // The bars are placed before they are shown, so they never appear at an old position; screen 0
    // hides them.
    if (barShow != SW_HIDE) {
        PlaceSubToolbar();
        PlacePageControls();
    }
    if (m_dlgSubToolbar.GetSafeHwnd()) {
        m_dlgSubToolbar.SetPageListButton(m_ctx.settings && m_ctx.settings->PageListVisible);
        m_dlgSubToolbar.ShowWindow(barShow);
        if (barShow != SW_HIDE)
            m_dlgSubToolbar.InvalidateButtons();
    }
    for (CWnd* wnd : {static_cast<CWnd*>(&m_dlgPageCtrl), static_cast<CWnd*>(&m_dlgPageNumber)})
        if (wnd->GetSafeHwnd())
            wnd->ShowWindow(barShow);
    // 5. The tool box.
    if (!m_dlgToolBox.GetSafeHwnd())
        return;
    // The tool box hides during its relayout and comes back at the end unless the slide show
    // condition keeps it hidden.
    m_dlgToolBox.ShowWindow(SW_HIDE);
    RECT host{0, 0, 0, 0};
    if (m_dlgWhiteboard.GetSafeHwnd() && m_dlgWhiteboard.m_wndDrawingHost.GetSafeHwnd())
        m_dlgWhiteboard.m_wndDrawingHost.GetWindowRect(&host);
    // Without settings the saved position is the screen's left edge at y 0.
    const POINT saved{m_ctx.settings ? m_ctx.settings->ToolBoxX : s.left, m_ctx.settings ? m_ctx.settings->ToolBoxY : 0};
    POINT target = saved;
    // A full layout fits and registers the tool box; a refresh only resizes its layer to the
    // layout rectangle, and target stays the saved position.
    if (!refresh) {
        m_dlgToolBox.FitLayout(m_nMode, size, orientation, host);
        RegisterTouchButtons(&m_dlgToolBox);
        const RECT r = m_dlgToolBox.GetLayoutRect(m_nScreen, size, orientation);
        if (placeDefault) {
            RECT a = s;
            if (m_nScreen == 2) {
                // On the framed screen the area is the drawing host fitted to the screen's aspect
                // ratio, moved to the host's screen position.
                a = CDlgCanvas::FitRectToAspect(RECT{0, 0, Width(host), Height(host)}, m_nScreenWidth,
                                                m_nScreenHeight);
                ::OffsetRect(&a, host.left, host.top);
            }
            // Default places: horizontal tool box centred and 10 pixels above the area's bottom,
            // vertical one 10 pixels from the right edge. Example: a 1920-wide screen and a
            // 600-wide box give x = 660.
            if (orientation == 0) {
                target.x = a.left + (Width(a) - Width(r)) / 2;
                target.y = a.bottom - Height(r) - 10;
            } else {
                target.x = a.right - Width(r) - 10;
                target.y = m_nScreen == 2 ? host.top + (Height(host) - Height(r)) / 2 : (s.bottom - Height(r)) / 2;
            }
        }
    } else {
        const RECT r = m_dlgToolBox.GetLayoutRect(m_nScreen, size, orientation);
        m_dlgToolBox.ResizeLayer(Width(r), Height(r));
    }
    // The framed screen takes the default target or, without placeDefault, the saved position
    // adjusted to the host; other screens take the target, clamped to the work area.
    if (m_nScreen == 2 && placeDefault) {
        ::SetWindowPos(m_dlgToolBox.m_hWnd, nullptr, target.x, target.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (m_nScreen == 2) {
        ::SetWindowPos(m_dlgToolBox.m_hWnd, nullptr, saved.x, saved.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_dlgToolBox.RestorePosition(host);
        // m_rcToolBoxSaved is updated only after the whiteboard window moved.
        if (m_bWhiteboardMoved)
            m_dlgToolBox.GetWindowRect(&m_rcToolBoxSaved);
    } else {
        ::SetWindowPos(m_dlgToolBox.m_hWnd, nullptr, target.x, target.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_dlgToolBox.ClampToWorkArea();
    }
    m_dlgToolBox.RedrawLayer();
    if (m_bToolWindowsDisabled) {
        // Disabled tool windows show in grey levels; alpha stays.
        GreyLayer(m_dlgToolBox.m_dibLayer);
        m_dlgToolBox.UpdateLayered();
    }
    // The tool box stays hidden only during a refresh while a slide show runs and the slide show
    // tool setting is 0.
    const bool showBar = !(refresh && IsSlideShowRunningNow() && m_ctx.settings && m_ctx.settings->UseSlideshowTool == 0);
    if (showBar) {
        m_dlgToolBox.ShowWindow(SW_SHOWNOACTIVATE);
        m_dlgToolBox.InvalidateButtons();
    }
}

// Shows and sizes one screen's windows: 0 the desktop canvas over the screen, 1 the full-screen
// whiteboard with the canvas over its client area, 2 the framed whiteboard with the canvas on its
// drawing host. Other values return after the tray window is foregrounded.
void CSLW300Dlg::ShowScreenWindows(int screen)
{
    const RECT s = GetScreenRect();
    const int w = Width(s);
    const int h = Height(s);
    ToolBarSize();
    if (HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr))
        ::SetForegroundWindow(tray);
    RECT area{0, 0, 0, 0};
    CWnd* host = nullptr;
    switch (screen) {
    case 0:
        if (m_dlgWhiteboardFull.GetSafeHwnd())
            m_dlgWhiteboardFull.ShowWindow(SW_HIDE);
        if (m_dlgWhiteboard.GetSafeHwnd())
            m_dlgWhiteboard.ShowWindow(SW_HIDE);
        if (m_dlgDesktopCanvas.GetSafeHwnd()) {
            m_dlgDesktopCanvas.ResizeLayer(w, h);
            m_dlgDesktopCanvas.RedrawLayer();
            ::SetWindowPos(m_dlgDesktopCanvas.m_hWnd, nullptr, s.left, s.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
            m_dlgDesktopCanvas.ShowWindow(SW_SHOW);
        }
        if (m_dlgWhiteboardCanvas.GetSafeHwnd())
            m_dlgWhiteboardCanvas.ShowWindow(SW_HIDE);
        return;
    case 1:
        if (m_dlgWhiteboardFull.GetSafeHwnd()) {
            ::SetWindowPos(m_dlgWhiteboardFull.m_hWnd, nullptr, s.left, s.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
            m_dlgWhiteboardFull.ShowWindow(SW_SHOW);
        }
        if (m_dlgWhiteboard.GetSafeHwnd())
            m_dlgWhiteboard.ShowWindow(SW_HIDE);
        area = RECT{0, 0, w, h};
        host = &m_dlgWhiteboardFull;
        break;
    case 2:
        if (m_dlgWhiteboardFull.GetSafeHwnd())
            m_dlgWhiteboardFull.ShowWindow(SW_HIDE);
        if (m_dlgWhiteboard.GetSafeHwnd()) {
            m_dlgWhiteboard.ShowWindow(SW_SHOWNORMAL);
            m_dlgWhiteboard.LayoutDrawingArea(ToolBarSize());
            if (m_dlgWhiteboard.m_wndDrawingHost.GetSafeHwnd()) {
                m_dlgWhiteboard.m_wndDrawingHost.GetWindowRect(&area);
                // The host's screen rectangle becomes client coordinates of the framed window,
                // which is set as the canvas's owner below.
                m_dlgWhiteboard.ScreenToClient(&area);
            }
        }
        host = &m_dlgWhiteboard;
        break;
    default:
        return;
    }
    if (!m_dlgWhiteboardCanvas.GetSafeHwnd())
        return;
    // The layer is at least 1 x 1, so an empty drawing area still gives a layer.
    m_dlgWhiteboardCanvas.ResizeLayer(std::max(1, Width(area)), std::max(1, Height(area)));
    m_dlgWhiteboardCanvas.RedrawLayer();
    if (host && host->GetSafeHwnd())
        m_dlgWhiteboardCanvas.SetOwnerWindow(host->m_hWnd);
    ::SetWindowPos(m_dlgWhiteboardCanvas.m_hWnd, nullptr, area.left, area.top, Width(area), Height(area),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // The view scale is updated once the canvas has its new size.
    m_dlgWhiteboardCanvas.UpdateViewScale();
    if (m_dlgDesktopCanvas.GetSafeHwnd())
        m_dlgDesktopCanvas.ShowWindow(SW_HIDE);
    m_dlgWhiteboardCanvas.ShowWindow(SW_SHOW);
}

// ---- mode commands ------------------------------------------------------------------------------------------------

void CSLW300Dlg::RunModeCommand(COMMAND_DATA* command)
{
    const int id = command->nID;
    const int device = command->nDevice;
    const int size = ToolBarSize();
    const int orientation = ToolBarOrientation();
    CDlgCanvas* screenAtStart = &ScreenCanvas();
    // Command 100 in mouse mode and 101 in annotation mode end at once; 101 counts its usage even
    // then.
    if (id == 100 && m_nMode == 1)
        return;
    if (id == 101) {
        CountModeUsage(2);
        if (m_nMode == 0)
            return;
    }
    // The early returns above come before TryBeginCommand, so EndCommand runs only for a begun
    // command.
    if (!TryBeginCommand())
        return;
    // The page limit is read before the switch.
    const bool pageLimit = m_dlgWhiteboardCanvas.m_pages.GetPageCount() >= kMaxPages;
    switch (id) {
    case 100:
        CountModeUsage(1);
        // From the whiteboard, 100 enters mouse mode; elsewhere it sets tool box layout 4 and
        // toggles desktop input, which from annotation mode goes to mouse mode.
        if (m_nMode == 2) {
            EnterMouseMode(device, 1);
        } else {
            CloseQuickToolBars(-1);
            if (m_dlgToolBox.GetSafeHwnd())
                m_dlgToolBox.SetLayout(4, size, orientation);
            ToggleDesktopInput(device, 1);
            SetCaptureButtonDisabled(pageLimit);
        }
        break;
    case 101:
        // From the whiteboard, 101 enters annotation mode; elsewhere layout 3 and the toggle lead
        // from mouse mode to annotation.
        if (m_nMode == 2) {
            EnterAnnotationMode(device, 1);
            SetToolWindowsTopMost();
        } else {
            if (m_dlgToolBox.GetSafeHwnd())
                m_dlgToolBox.SetLayout(3, size, orientation);
            RegisterTouchButtons(&m_dlgToolBox);
            ToggleDesktopInput(device, 1);
            SetCaptureButtonDisabled(pageLimit);
        }
        break;
    case 102:
        CountModeUsage(0);
        // 102 takes the variant from the settings; 103 forces full screen without the slide show
        // check; 104 forces the framed window with it.
        EnterWhiteboardMode(device, -1, 1, 1);
        break;
    case 103:
        EnterWhiteboardMode(device, 0, 0, 1);
        break;
    case 104:
        EnterWhiteboardMode(device, 1, 1, 1);
        break;
    default:
        break;
    }
    // The canvas of the screen at the start, which a switch may have hidden, and the camera canvas
    // both reset their automatic groups.
    for (CDlgCanvas* c : {screenAtStart, CameraCanvasIfAny()})
        if (c && c->GetSafeHwnd())
            c->ResetAllAutoGroups();
    EndCommand();
}

// ---- notification -------------------------------------------------------------------------------------------------

void CSLW300Dlg::ShowNotification(int kind, int action)
{
    if (!m_dlgNotify.GetSafeHwnd())
        return;
    // Action 0 hides the notification and kills its timer, action 4 shows it; any other action
    // does nothing.
    if (action == 0) {
        KillTimer(kTimerHideNotification);
        m_dlgNotify.ShowWindow(SW_HIDE);
        return;
    }
    if (action != 4)
        return;
    m_nNotificationKind = kind;
    m_dlgNotify.SetKind(kind);
    // Beside the tool box, inside the screen.
    RECT box{0, 0, 0, 0};
    if (m_dlgToolBox.GetSafeHwnd())
        m_dlgToolBox.GetWindowRect(&box);
    const RECT s = GetScreenRect();
    RECT n;
    m_dlgNotify.GetWindowRect(&n);
    // Example: a tool box from 660 to 1260 with top 1000 and a 200 x 50 notification give x 860
    // and y 940; if y would lie above the screen top, the notification goes 10 pixels below the
    // box.
    int x = (box.left + box.right) / 2 - Width(n) / 2;
    int y = box.top - Height(n) - 10;
    if (y < s.top)
        y = box.bottom + 10;
    // The upper bounds never fall below the lower ones, so a notification larger than the screen
    // is pinned to its left or top edge.
    x = std::clamp(x, static_cast<int>(s.left), std::max(static_cast<int>(s.left), static_cast<int>(s.right) - Width(n)));
    y = std::clamp(y, static_cast<int>(s.top), std::max(static_cast<int>(s.top), static_cast<int>(s.bottom) - Height(n)));
    ::SetWindowPos(m_dlgNotify.m_hWnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    m_dlgNotify.ShowWindow(SW_SHOWNOACTIVATE);
    // Each show restarts the 2000 ms hide timer.
    SetTimer(kTimerHideNotification, 2000);
}

BOOL CSLW300Dlg::IsCaptureAreaLargeEnough()
{
    // The area a capture frame may cover: the page as the whiteboard shows it, else the screen.
    const CDlgCanvas& board = m_dlgWhiteboardCanvas;
    RECT area = GetScreenRect();
    if (m_nMode == 2 && m_nScreen == 2) {
        // Framed: the drawing rectangle fitted to the page's aspect and inset; scaled full screen:
        // the page letterboxed into the screen; otherwise the whole screen.
        const RECT host = m_dlgWhiteboard.GetSafeHwnd() ? m_dlgWhiteboard.GetDrawingRect() : RECT{0, 0, 0, 0};
        area = FitRectToAspectInset(host, board.m_pageWidth, board.m_pageHeight);
    } else if (m_nMode == 2 && m_nScreen == 1 && m_dlgWhiteboardCanvas.GetSafeHwnd() &&
               !m_dlgWhiteboardCanvas.IsActualSize()) {
        area = LetterboxPageInto(area, board.m_pageWidth, board.m_pageHeight);
    }
    // Both sides must reach 330 pixels; a 1920 x 300 area fails.
    return Width(area) >= 330 && Height(area) >= 330;
}

// ---- sub panels -----------------------------------------------------------------------------------------------------

void CSLW300Dlg::PlaceSubPanel(CWnd& panel, int id, int width, int height, int orientation, POINT proposal)
{
    (void)orientation;
    // Without the tool box or the button, b stays empty and the fallback edges below use 0.
    RECT b{0, 0, 0, 0};
    if (m_dlgToolBox.GetSafeHwnd())
        if (CToolBoxButton* button = m_dlgToolBox.FindButton(id); button && button->GetSafeHwnd())
            button->GetWindowRect(&b);
    const RECT s = GetScreenRect();
    int x = proposal.x;
    int y = proposal.y;
    // A proposal left of the screen moves to the button's right edge; one past the right edge,
    // except on the framed screen, ends at the button's right edge.
    if (x < s.left)
        x = b.right;
    else if (x + width > s.right && m_nScreen != 2)
        x = b.right - width;
    // A proposal above the screen starts at the button's bottom and is pulled up if it then passes
    // the screen bottom; one past the bottom ends at the button's bottom.
    if (y < s.top) {
        y = b.bottom;
        if (y + height > s.bottom)
            y = s.bottom - height;
    } else if (y + height > s.bottom) {
        y = b.bottom - height;
    }
    if (panel.GetSafeHwnd())
        ::SetWindowPos(panel.m_hWnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

POINT CSLW300Dlg::ProposeSubPanel(int panel, int id, int width, int height, int size, int orientation)
{
    RECT b{0, 0, 0, 0};
    RECT t{0, 0, 0, 0};
    if (m_dlgToolBox.GetSafeHwnd()) {
        m_dlgToolBox.GetWindowRect(&t);
        if (CToolBoxButton* button = m_dlgToolBox.FindButton(id); button && button->GetSafeHwnd())
            button->GetWindowRect(&b);
    }
    // Horizontal tool box: the panel sits above the button, panel 0 left-aligned, 1 centred, 2
    // shifted left by 8 or 11 with the size, others right-aligned with the tool box. Example for
    // 1: a button from 100 to 140 and a 120-wide panel give x = 60.
    if (orientation == 0) {
        switch (panel) {
        case 0: return POINT{b.left, b.top - height};
        case 1: return POINT{b.left - (width - Width(b)) / 2, b.top - height};
        case 2: return POINT{b.left - (size == 0 ? 8 : 11), b.top - height};
        default: return POINT{t.right - width, b.top - height};
        }
    }
    // Vertical tool box: left of the button, panel 2 raised by 7 or 9, panels beyond 2
    // bottom-aligned with the tool box.
    if (orientation == 1) {
        switch (panel) {
        case 0:
        case 1: return POINT{b.left - width, b.top};
        case 2: return POINT{b.left - width, b.top - (size == 0 ? 7 : 9)};
        default: return POINT{b.left - width, t.bottom - height};
        }
    }
    // Any other orientation proposes the origin, which PlaceSubPanel then corrects only against
    // the screen edges.
    return POINT{0, 0};
}

void CSLW300Dlg::ShowOtherToolsPanel(int screen, int size, COMMAND_DATA* command, int orientation)
{
    (void)screen, (void)command;
    CDlgOtherTools& p = m_dlgOtherTools;
    if (!p.GetSafeHwnd())
        return;
    p.ShowWindow(SW_HIDE);
    // The tool box layout picks the panel variant: layout 0 gives 0, 1 and 2 give 1, 3 and 4 give
    // 2; any other layout leaves the panel hidden.
    const int layout = m_dlgToolBox.m_nLayout;
    int variant = -1;
    if (layout == 0)
        variant = 0;
    else if (layout == 1 || layout == 2)
        variant = 1;
    else if (layout == 3 || layout == 4)
        variant = 2;
    if (variant < 0)
        return;
    const bool cameraFull = m_dlgCamera.GetSafeHwnd() && m_dlgCamera.IsWindowVisible() && m_dlgCamera.m_bFullScreen;
    const bool pageLimit = m_dlgWhiteboardCanvas.m_pages.GetPageCount() >= kMaxPages;
    p.m_bPasteDisabled = !CanPaste();
    p.m_bMagnifierDisabled = cameraFull;
    p.m_bHelpDisabled = layout == 3;
    p.m_bCaptureDisabled = pageLimit;
    p.m_nLayout = variant;
    p.m_nSize = std::clamp(size, 0, 1);
    p.ApplyLayout();
    // m_sizePanel holds two sizes per variant, so variant 2 at size 1 reads entry 5.
    const SIZE sz = p.m_sizePanel[variant * 2 + p.m_nSize];
    PlaceSubPanel(p, 117, sz.cx, sz.cy, orientation, ProposeSubPanel(0, 117, sz.cx, sz.cy, size, orientation));
    p.ShowWindow(SW_SHOW);
    p.SetTimer(1, 500);
    // The disabled flags set above are mirrored into the buttons, each enabled or disabled and
    // repainted.
    auto state = [&](int id, bool disabled) {
        if (CToolBoxButton* b = p.FindButton(id)) {
            b->m_bDisabled = disabled ? 1 : 0;
            if (b->GetSafeHwnd()) {
                b->EnableWindow(!disabled);
                b->Invalidate(FALSE);
            }
        }
    };
    state(135, p.m_bPasteDisabled);
    state(121, cameraFull);
    state(137, layout == 3);
    state(131, pageLimit);
    p.InvalidateButtons();
}

void CSLW300Dlg::ShowEraserPanel(int size, COMMAND_DATA* command, int orientation)
{
    CDlgToolBoxSubPanelEraser& p = m_dlgEraser;
    if (!p.GetSafeHwnd())
        return;
    p.ShowWindow(SW_HIDE);
    p.m_nSize = std::clamp(size, 0, 1);
    const SIZE sz = p.m_sizePanel[p.m_nSize];
    p.ResizeLayer(sz.cx, sz.cy);
    p.CreateButtons(&p.m_arrButtonInfo, p.m_nSize);
    RegisterTouchButtons(&p);
    PlaceSubPanel(p, 223, sz.cx, sz.cy, orientation, ProposeSubPanel(1, 223, sz.cx, sz.cy, size, orientation));
    if (CMouseInfo* r = command ? GetDeviceInfo(command->nDevice) : nullptr) {
        const int width = r->m_penEraser.nWidth;
        // Eraser width 106 selects button 224, 60 selects 225, every other width 226.
        p.SelectEraser(width == 106 ? 224 : width == 60 ? 225 : 226);
    }
    p.ShowWindow(SW_SHOW);
    p.SetTimer(1, 500);
    p.InvalidateButtons();
}

void CSLW300Dlg::ShowPenSettingsPanel(int size, COMMAND_DATA* command, int orientation)
{
    CDlgToolBoxSubPanelPenSettings& p = m_dlgPenSettings;
    if (!p.GetSafeHwnd())
        return;
    p.ShowWindow(SW_HIDE);
    p.m_nSize = std::clamp(size, 0, 1);
    const SIZE sz = p.m_sizePanel[p.m_nSize];
    p.ResizeLayer(sz.cx, sz.cy);
    p.CreateButtons(&p.m_arrButtonInfo, p.m_nSize);
    RegisterTouchButtons(&p);
    PlaceSubPanel(p, 138, sz.cx, sz.cy, orientation, ProposeSubPanel(2, 138, sz.cx, sz.cy, size, orientation));
    if (CMouseInfo* r = command ? GetDeviceInfo(command->nDevice) : nullptr) {
        int group = 0;
        int button = 0;
        // The active row and checked button come from the device's current pen.
        PenSettingsSelection(*r, &group, &button);
        p.m_nActiveRow = group;
        p.CheckButton(button);
        p.RedrawLayer();
    }
    p.ShowWindow(SW_SHOW);
    p.SetTimer(1, 500);
    p.InvalidateButtons();
}

void PenSettingsSelection(const CMouseInfo& r, int* group, int* button)
{
    static constexpr int kWidths[6] = {1, 2, 10, 15, 20, 30};
    const _PEN_INFO& c = r.m_penCurrent;
    // Kinds 15 and 16 choose the group by the saved pen's kind, while width and colour are still
    // read from the current pen.
    const int kind = c.nKind == 15 || c.nKind == 16 ? r.m_penSaved.nKind : c.nKind;
    // The button is first plus the width's index in kWidths, or 0 when the width is none of the
    // six.
    auto widthButton = [&](int first) {
        for (int i = 0; i < 6; ++i)
            if (c.nWidth == kWidths[i])
                return first + i;
        return 0;
    };
    *group = 0;
    *button = 0;
    // Example: the pen colour with width 15 gives 425; the highlighter colour with width 2 gives
    // group 1 and 429; a colour matching neither leaves group 0 and button 0.
    if (kind == 1) {
        if (c.crColor == r.m_penPen.crColor) {
            *button = widthButton(422);
        } else if (c.crColor == r.m_penHighlighter.crColor) {
            *group = 1;
            *button = widthButton(428);
        }
    } else if (kind >= 2 && kind <= 7) {
        *group = 2;
        *button = ShapeKindToButtonId(c.nKind, c.crFill);
    } else if (kind == 9) {
        *group = 3;
        *button = 223;
    } else if (kind == 14) {
        *group = 4;
        *button = 203;
    } else if (kind == 11) {
        *group = 5;
        *button = 206;
    }
}

void CSLW300Dlg::ShowFormattingPanel(int size, COMMAND_DATA* command, int orientation)
{
    CDlgToolBoxSubPanelFormatting& p = m_dlgFormatting;
    if (!p.GetSafeHwnd())
        return;
    p.ShowWindow(SW_HIDE);
    p.m_nSize = std::clamp(size, 0, 1);
    p.m_nOrientation = std::clamp(orientation, 0, 1);
    // Four sizes, two per size step times two orientations, so size 1 with orientation 1 reads
    // entry 3.
    const SIZE sz = p.m_sizePanel[p.m_nSize * 2 + p.m_nOrientation];
    p.ResizeLayer(sz.cx, sz.cy);
    p.CreateButtons(&p.m_arrButtonInfo[p.m_nOrientation], p.m_nSize);
    RegisterTouchButtons(&p);
    // Buttons 1200 and 1201 lose their pressed state before the undo and redo buttons are updated.
    for (int id : {1200, 1201})
        if (CToolBoxButton* b = p.FindButton(id))
            b->m_bPressed = 0;
    UpdateUndoRedoButtons();
    PlaceSubPanel(p, 141, sz.cx, sz.cy, orientation, ProposeSubPanel(3, 141, sz.cx, sz.cy, size, orientation));
    if (CMouseInfo* r = command ? GetDeviceInfo(command->nDevice) : nullptr) {
        const _PEN_INFO& c = r->m_penCurrent;
        int checked = 0;
        // Kinds 14 and 11 check their tool buttons directly, 15 and 16 check by the saved kind,
        // any other kind checks nothing.
        if (c.nKind == 14) {
            checked = 203;
        } else if (c.nKind == 11) {
            checked = 206;
        } else if (c.nKind == 15 || c.nKind == 16) {
            const int kind = r->m_penSaved.nKind;
            if (kind == 1)
                checked = c.crColor == r->m_penPen.crColor         ? GetColorButton(0, command->nDevice)
                          : c.crColor == r->m_penHighlighter.crColor ? GetColorButton(1, command->nDevice)
                                                                     : 0;
            else if (kind >= 2 && kind <= 7)
                checked = GetColorButton(0, command->nDevice);
            else if (kind == 9)
                checked = 223;
            else if (kind == 14)
                checked = 203;
            else if (kind == 11)
                checked = 206;
        }
        p.CheckToolButton(checked);
    }
    p.ShowWindow(SW_SHOWNOACTIVATE);
    p.SetTimer(1, 500);
    p.InvalidateButtons();
}

void CSLW300Dlg::HideSubPanels()
{
    if (m_dlgOtherTools.GetSafeHwnd()) {
        m_dlgOtherTools.KillTimer(1);
        m_dlgOtherTools.ShowWindow(SW_HIDE);
    }
    if (m_dlgToolBoxMenu.GetSafeHwnd())
        m_dlgToolBoxMenu.ShowWindow(SW_HIDE);
    if (m_dlgEraser.GetSafeHwnd()) {
        m_dlgEraser.KillTimer(1);
        // A visible eraser panel checks the tool box's button 223 as it hides.
        if (m_dlgEraser.IsWindowVisible() && m_dlgToolBox.GetSafeHwnd())
            m_dlgToolBox.CheckToolButton(223);
        m_dlgEraser.ShowWindow(SW_HIDE);
    }
    for (CDlgToolBoxBase* p : {static_cast<CDlgToolBoxBase*>(&m_dlgFormatting),
                               static_cast<CDlgToolBoxBase*>(&m_dlgPenSettings)})
        if (p->GetSafeHwnd()) {
            p->KillTimer(1);
            p->ShowWindow(SW_HIDE);
        }
    // Panel buttons lose their checks and the notification is hidden last.
    ResetPanelButtons();
    ShowNotification(0, 0);
}

void CSLW300Dlg::ResetPanelButtons()
{
    if (!m_dlgToolBox.GetSafeHwnd())
        return;
    for (int id : {138, 141})
        if (CToolBoxButton* b = m_dlgToolBox.FindButton(id); b && (b->m_info.m_nType == 1 || b->m_info.m_nType == 2)) {
            b->m_bChecked = 0;
            b->m_nState = 0;
            if (b->GetSafeHwnd())
                b->Invalidate(FALSE);
        }
}

void CSLW300Dlg::CloseEditMenus()
{
    // The screen canvas and, when present, the camera canvas, in that order.
    for (CDlgCanvas* c : {&ScreenCanvas(), CameraCanvasIfAny()})
        if (c && c->GetSafeHwnd())
            c->CloseEditMenuFor(-1);
}

void CSLW300Dlg::CommitTextInputs()
{
    for (CDlgCanvas* c : {&ScreenCanvas(), CameraCanvasIfAny()})
        if (c && c->GetSafeHwnd())
            c->CommitTextInput();
}

// ---- whiteboard bars ----------------------------------------------------------------------------------------------

void CSLW300Dlg::PlaceSubToolbar()
{
    if (!m_dlgSubToolbar.GetSafeHwnd() || !m_dlgWhiteboardCanvas.GetSafeHwnd())
        return;
    RECT w;
    m_dlgWhiteboardCanvas.GetWindowRect(&w);
    // On the full-screen whiteboard the bar follows the canvas's client height, starting 25 pixels
    // lower while the title bar shows.
    if (m_nScreen == 1) {
        RECT c;
        m_dlgWhiteboardCanvas.GetClientRect(&c);
        m_dlgWhiteboardCanvas.ClientToScreen(&c);
        w.top = c.top;
        w.bottom = c.bottom;
        if (m_dlgTitleBar.GetSafeHwnd() && m_dlgTitleBar.IsWindowVisible())
            w.top += 25;
    }
    // A visible page list pushes the bar inward by its width.
    int list = 0;
    if (CDlgThumbnail* pages = m_dlgWhiteboardCanvas.GetPageList();
        pages && pages->GetSafeHwnd() && pages->IsWindowVisible()) {
        RECT l;
        pages->GetWindowRect(&l);
        list = Width(l);
    }
    RECT bar;
    m_dlgSubToolbar.GetWindowRect(&bar);
    // Position 0 places the bar 20 pixels from the left, 1 from the right; 2 or more counts as 0.
    // Example: a window from 0 to 1920, a 300-wide list and a 400-wide bar at position 1 give x =
    // 1200.
    int position = m_ctx.settings ? m_ctx.settings->WhiteModeListPosition : 0;
    if (position >= 2)
        position = 0;
    const int x = position == 0 ? w.left + 20 + list : w.right - Width(bar) - list - 20;
    const int y = w.bottom - Height(bar) - 20;
    ::SetWindowPos(m_dlgSubToolbar.m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSLW300Dlg::PlacePageControls()
{
    if (!m_dlgPageCtrl.GetSafeHwnd() || !m_dlgWhiteboardCanvas.GetSafeHwnd())
        return;
    // The page is the screen size except on a scaled whiteboard, where the canvas's own page size
    // is fitted.
    int pw = m_nScreenWidth;
    int ph = m_nScreenHeight;
    if (m_nMode == 2 && !m_dlgWhiteboardCanvas.IsActualSize()) {
        pw = m_dlgWhiteboardCanvas.m_pageWidth;
        ph = m_dlgWhiteboardCanvas.m_pageHeight;
    }
    RECT client;
    m_dlgWhiteboardCanvas.GetClientRect(&client);
    // A zero page or client size leaves the bar where it is.
    if (pw <= 0 || ph <= 0 || Width(client) <= 0 || Height(client) <= 0)
        return;
    RECT r = CDlgCanvas::FitRectToAspect(client, pw, ph);
    m_dlgWhiteboardCanvas.ClientToScreen(&r);
    RECT bar;
    m_dlgPageCtrl.GetWindowRect(&bar);
    const int x = r.left + Width(r) / 2 - Width(bar) / 2;
    // Centred on the page as shown, 65 pixels above its bottom.
    const int y = r.bottom - Height(bar) - 65;
    ::SetWindowPos(m_dlgPageCtrl.m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The badge sits on the page bar's badge rectangle.
    if (const RECT badge = m_dlgPageCtrl.m_badgeRect[m_dlgPageCtrl.m_nLayout ? 1 : 0];
        m_dlgPageNumber.GetSafeHwnd() && !::IsRectEmpty(&badge)) {
        RECT now;
        m_dlgPageNumber.GetWindowRect(&now);
        // The badge's layer is rebuilt only when its size changes; a plain move keeps it.
        const bool resized = Width(now) != Width(badge) || Height(now) != Height(badge);
        ::SetWindowPos(m_dlgPageNumber.m_hWnd, nullptr, x + badge.left, y + badge.top, Width(badge), Height(badge),
                       SWP_NOZORDER | SWP_NOACTIVATE);
        if (resized) {
            m_dlgPageNumber.ResizeLayer(Width(badge), Height(badge));
            m_dlgPageNumber.RedrawLayer();
        }
    }
}

// ---- help, keyboard, converter, foreign windows ---------------------------------------------------------------------

BOOL SpawnDetached(const std::string& program, const std::vector<std::string>& args)
{
    // argv points into prog and copies, which outlive the spawn call.
    std::vector<char*> argv;
    std::string prog = program;
    argv.push_back(prog.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // A process group of its own: Ctrl+C in slwboard's terminal ends slwboard, not the programs it started.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    // A name without a slash is searched on PATH by posix_spawnp; one with a slash is run as
    // given.
    const bool path = program.find('/') == std::string::npos;
    const int rc = path ? ::posix_spawnp(&pid, prog.c_str(), nullptr, &attributes, argv.data(), environ)
                        : ::posix_spawn(&pid, prog.c_str(), nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    // Only a failed spawn returns FALSE; the program's exit status is never reported.
    if (rc != 0)
        return FALSE;
    // Reaped when it ends, so that no finished program lingers while slwboard runs.
    std::thread([pid] {
        int status = 0;
        // waitpid is retried only when a signal interrupted it.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return TRUE;
}

void CSLW300Dlg::OpenHelp()
{
    // The help root wins over the module folder; with neither, no help opens.
    CString folder;
    if (!m_strHelpRoot.IsEmpty())
        folder = m_strHelpRoot;
    else if (!GetModuleFolder(folder))
        return;
    std::wstring root = folder.Str();
    // A trailing slash is added once so the paths below join correctly.
    if (!root.empty() && root.back() != L'/')
        root += L'/';
    // Without settings the language folder is EN.
    const std::wstring language = m_ctx.settings ? m_ctx.settings->Language.Str() : std::wstring(L"EN");
    std::wstring path = root + L"HELP/" + language + L"/index.htm";
    std::error_code ec;
    // The error_code form does not throw: a filesystem error counts as missing and the EN page is
    // used.
    if (!std::filesystem::exists(std::filesystem::path(WideToUtf8(path)), ec))
        path = root + L"HELP/EN/index.htm";
    // Without a shell opener nothing opens.
    if (m_pfnOpenWithShell)
        m_pfnOpenWithShell(CString(path));
}

namespace {

// Debian's on-screen keyboard and the class of its windows.
constexpr char kOnScreenKeyboardProgram[] = "onboard";
constexpr wchar_t kOnScreenKeyboardClass[] = L"Onboard";

HWND OnScreenKeyboardWindow()
{
    return platform::window::FindForeignWindowByClass(kOnScreenKeyboardClass);
}

}  // namespace

BOOL CSLW300Dlg::ShowOnScreenKeyboard(BOOL bringToFront)
{
    // A running keyboard is shown when asked or hidden, and the call returns FALSE because nothing
    // was started.
    if (HWND keyboard = OnScreenKeyboardWindow()) {
        if (bringToFront || !platform::window::IsForeignWindowVisible(keyboard))
            platform::window::ShowForeignWindow(keyboard);
        return FALSE;
    }
    // Not reported when it cannot start.
    if (!SpawnDetached(kOnScreenKeyboardProgram, {}))
        return FALSE;
    // Like the system's keyboard it comes up above the program's topmost windows: a window manager keeps a newly
    // mapped window under them otherwise.
    if (m_hWnd) {
        // The try counter starts at zero for each start; the timer checks every 250 ms.
        m_nKeyboardFrontTries = 0;
        SetTimer(kTimerKeyboardFront, 250);
    }
    return TRUE;
}

void CSLW300Dlg::OnKeyboardFrontTimer()
{
    // The keyboard takes a few seconds to start; a minute on a loaded machine at most.
    constexpr int kTries = 240;
    // 240 tries at 250 ms each is 60 seconds.
    HWND keyboard = OnScreenKeyboardWindow();
    // The first check that finds it visible brings it forward once and stops the timer.
    if (keyboard && platform::window::IsForeignWindowVisible(keyboard)) {
        platform::window::ShowForeignWindow(keyboard);
        KillTimer(kTimerKeyboardFront);
    } else if (++m_nKeyboardFrontTries >= kTries) {
        KillTimer(kTimerKeyboardFront);
    }
}

void CSLW300Dlg::CloseOnScreenKeyboard()
{
    if (HWND keyboard = OnScreenKeyboardWindow())
        platform::window::CloseForeignWindow(keyboard);
}

void CSLW300Dlg::ToggleOnScreenKeyboard()
{
    HWND keyboard = OnScreenKeyboardWindow();
    // On the full-screen whiteboard it opens without being brought to front; other screens bring
    // it forward.
    if (keyboard && platform::window::IsForeignWindowVisible(keyboard))
        CloseOnScreenKeyboard();
    else
        ShowOnScreenKeyboard(m_nScreen != 1);
}

void CSLW300Dlg::StartKwfConverter()
{
    // Nothing starts without the module folder.
    CString folder;
    if (!GetModuleFolder(folder))
        return;
    std::wstring root = folder.Str();
    if (!root.empty() && root.back() != L'/')
        root += L'/';
    SpawnDetached(WideToUtf8(root + L"Tools/kwfconverter"), {"/StartUpSLW"});
}

void CSLW300Dlg::ActivateForeignWindow()
{
    HWND found = nullptr;
    // The remembered window is used while it still exists or is visible.
    if (m_hForeignForeground && (::IsWindow(m_hForeignForeground) ||
                                 platform::window::IsForeignWindowVisible(m_hForeignForeground))) {
        found = m_hForeignForeground;
    } else {
        const DWORD self = ::GetCurrentProcessId();
        // Otherwise the z-order is walked from the foreground window to the first visible window
        // of another process.
        for (HWND w = ::GetForegroundWindow(); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(w, &pid);
            if (pid != self && ::IsWindowVisible(w)) {
                found = w;
                break;
            }
        }
    }
    // Other programs' windows on the display are not in our own window list: the one in front of them.
    if (!found)
        found = platform::window::FrontForeignWindow();
    if (!found)
        return;
    ::SetForegroundWindow(found);
    // After switching, the call waits 100 ms, except under the manual clock.
    if (!platform::clock::IsManual())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// ---- the camera ------------------------------------------------------------------------------------------------------

void CSLW300Dlg::OpenCamera(int purpose, BOOL modal)
{
    // In whiteboard mode a modal request runs the modal camera instead.
    if (modal && m_nMode == 2) {
        RunModalCamera(purpose);
        return;
    }
    if (!m_dlgCamera.GetSafeHwnd())
        return;
    // An open camera window is only restored when minimised, with nothing else changed.
    if (m_dlgCamera.IsWindowVisible()) {
        if (m_dlgCamera.IsIconic())
            m_dlgCamera.ShowWindow(SW_RESTORE);
        return;
    }
    HideMagnifierWindow();
    BringToForeground();
    m_dlgCamera.m_nCaptureMode = 0;
    m_dlgCamera.m_pCaptureTarget = &m_dibCameraStill;
    // The adjustment panel talks to the window that is open now.
    m_dlgCamera.m_pAdjustment = &m_dlgCameraAdjustment;
    BindCameraAdjustment(&m_dlgCamera);
    // The list-refill flag, not the re-scan flag: a re-scan just before keeps its short preview start.
    if (m_dlgCamera.m_bListRefill || m_dlgCamera.m_cmbCamera.GetCount() == 0) {
        // The list is refilled when flagged or empty; the first item is selected when there were
        // items before or nothing is selected after the refill, and the running flag is set only
        // when there were items before.
        const bool hadItems = m_dlgCamera.m_cmbCamera.GetCount() > 0;
        m_dlgCamera.m_bListRefill = 0;
        m_dlgCamera.EnumCameraDevices();
        // A camera plugged in while the list was empty is taken too, not only a previously listed one.
        if (m_dlgCamera.m_cmbCamera.GetCount() > 0 && (hadItems || m_dlgCamera.m_cmbCamera.GetCurSel() < 0))
            m_dlgCamera.m_cmbCamera.SetCurSel(0);
        if (hadItems)
            m_dlgCamera.m_view.m_bRunning = 1;
    }
    if (m_ctx.settings)
        m_dlgCamera.m_nAspect = m_ctx.settings->CameraAspectRatio;
    m_dlgCamera.ResetLayout();
    m_dlgCamera.LayoutView();
    // A new show starts with an empty camera drawing.
    if (m_dlgCameraCanvas.GetSafeHwnd())
        m_dlgCameraCanvas.ResetDocument();
    m_dlgCamera.OnCbnSelchangeCamera();
    const bool framed = m_nMode == 2 && m_nScreen == 2;
    // Topmost before and after showing, except in the framed whiteboard, where the camera keeps
    // its normal z-order.
    if (!framed)
        ::SetWindowPos(m_dlgCamera.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_dlgCamera.m_nDrawingMode = 1;
    m_dlgCamera.ResetToolStates(0);
    m_dlgCamera.PlaceCanvas();
    // On the full-screen whiteboard the camera has no minimize box.
    if (m_nScreen == 1)
        m_dlgCamera.ModifyStyle(WS_MINIMIZEBOX, 0);
    else
        m_dlgCamera.ModifyStyle(0, WS_MINIMIZEBOX);
    m_dlgCamera.m_bShowCanvas = 1;
    m_bCameraWindowOpened = TRUE;
    m_dlgCamera.ShowWindow(SW_SHOWNORMAL);
    if (!framed)
        ::SetWindowPos(m_dlgCamera.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CSLW300Dlg::BindCameraAdjustment(CDlgCamera* camera)
{
    CDlgCameraAdjustment& panel = m_dlgCameraAdjustment;
    // A null camera clears both callbacks and their contexts.
    panel.m_pfnCommand = camera ? &CDlgCamera::PanelCommandCallback : nullptr;
    panel.m_pCommandContext = camera;
    // The unary + turns the capture-less lambda into a plain function pointer for m_pfnValue.
    panel.m_pfnValue = camera ? +[](void* context, CAMERA_PICTURE_VALUE* value) {
        CDlgCamera::PictureValueCallback(context, value);
    } : nullptr;
    panel.m_pValueContext = camera;
}

// ---- display changes ---------------------------------------------------------------------------------------------------

void CSLW300Dlg::RelayoutDisplays()
{
    OnDisplayChange();
}

void CSLW300Dlg::ShowDisplayChangeNotice()
{
    // Created once and kept; if creation left no window the object is released and nothing shows.
    if (!m_pDisplayNotice) {
        m_pDisplayNotice = std::make_unique<CDlgDrawingCheckMsg>(GetDialogOwner());
        m_pDisplayNotice->m_nKind = CDlgDrawingCheckMsg::kDisplayChanged;
        m_pDisplayNotice->Create(GetDialogOwner());
    }
    if (!m_pDisplayNotice->GetSafeHwnd()) {
        m_pDisplayNotice.reset();
        return;
    }
    ::SetWindowPos(m_pDisplayNotice->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Centred only when ShowNotice returns nonzero.
    if (m_pDisplayNotice->ShowNotice())
        CenterWindowOnToolBoxMonitor(m_pDisplayNotice->m_hWnd);
}

void CSLW300Dlg::OnDisplayChange()
{
    // 1. Nothing half-done survives a new display arrangement.
    HideSubPanels();
    CloseEditMenus();
    CommitTextInputs();
    CloseQuickToolBars(-1);
    if (!m_bLupeExInUse && m_dlgLupe.GetSafeHwnd() && m_dlgLupe.IsWindowVisible())
        m_dlgLupe.OnCancel();
    if (m_dlgCaptureRange.GetSafeHwnd() && m_dlgCaptureRange.IsWindowVisible()) {
        COMMAND_DATA cancel{134, 0, -1};
        PartialCapture(&cancel);
    }
    // 2.
    const int oldCount = static_cast<int>(m_arrMonitors.GetSize());
    // The old values are kept to compare with the new arrangement.
    const int oldSelection = m_nDisplaySelection;
    const int oldWidth = m_nScreenWidth;
    const int oldHeight = m_nScreenHeight;
    const int oldDepth = m_nColorDepth;
    const int setting = m_ctx.settings ? m_ctx.settings->ScreenEnhanceMode : 1;
    CMonitorInfoArray monitors;
    m_nDisplaySelection = ResolveDisplaySelection(setting, &monitors);
    CopyMonitorList(&monitors, &m_arrMonitors);
    const int selection = m_nDisplaySelection;
    // 3.
    const bool lost = static_cast<int>(m_arrMonitors.GetSize()) < oldCount && (oldSelection == 0 || oldSelection == 2);
    // lost: fewer monitors while the old selection was 0 or 2; unusable: the setting could not be
    // met and the selection changed; restored: the setting is met again after differing. Example:
    // setting 2, old 2, new 1 is unusable; then setting 2, old 1, new 2 is restored.
    const bool unusable = setting != selection && selection != oldSelection;
    const bool restored = setting == selection && oldSelection != selection;
    // 4.
    const RECT s = GetScreenRect();
    int depth = m_nColorDepth;
    // The depth comes from a screen DC; without one the previous depth stays.
    if (HDC screen = ::GetDC(nullptr)) {
        depth = ::GetDeviceCaps(screen, BITSPIXEL);
        ::ReleaseDC(nullptr, screen);
    }
    m_rcScreen = s;
    const int columns = selection == 0 ? 2 : 1;
    m_dlgDesktopCanvas.m_pageWidth = Width(s);
    m_dlgDesktopCanvas.m_pageHeight = Height(s);
    m_dlgDesktopCanvas.m_colorDepth = depth;
    m_dlgDesktopCanvas.m_columns = columns;
    m_dlgWhiteboardCanvas.m_colorDepth = depth;
    m_dlgWhiteboardCanvas.m_columns = columns;
    // The whiteboard page follows the new screen size only while its document is unsaved and
    // unmodified; an open or edited document keeps its page size.
    if (m_dlgWhiteboardCanvas.m_documentPath.IsEmpty() && !m_dlgWhiteboardCanvas.m_contentModified &&
        !m_dlgWhiteboardCanvas.m_documentModified) {
        m_dlgWhiteboardCanvas.m_pageWidth = Width(s);
        m_dlgWhiteboardCanvas.m_pageHeight = Height(s);
    }
    // 5. Empty pixels keep receiving the mouse at the new depth.
    if (oldDepth != depth && (oldDepth == 32 || oldDepth == 16) && (depth == 16 || depth == 32)) {
        // Only a change between 16 and 32 bits swaps the empty-pixel alpha: to 16 bits the call
        // gets 8 and 1, to 32 bits 1 and 8.
        const int from = depth == 16 ? 1 : 8;
        const int to = depth == 16 ? 8 : 1;
        for (CDlgCanvas* c : {&m_dlgDesktopCanvas, CameraCanvasIfAny()})
            if (c)
                c->ReplaceOverlayAlpha(to, from);
    }
    // 6.
    const bool resized = Width(s) != oldWidth || Height(s) != oldHeight || selection != oldSelection;
    // A new resolution or display selection rebuilds the layers.
    if (resized) {
        if (m_dlgDesktopCanvas.GetSafeHwnd())
            m_dlgDesktopCanvas.CreateLayers(Width(s), Height(s));
        if (m_dlgWhiteboardCanvas.GetSafeHwnd())
            m_dlgWhiteboardCanvas.CreateLayers(m_dlgWhiteboardCanvas.m_pageWidth, m_dlgWhiteboardCanvas.m_pageHeight);
        // The new size is stored before SetScreen with refresh 1, so the layout uses it.
        m_nScreenWidth = Width(s);
        m_nScreenHeight = Height(s);
        SetScreen(m_nScreen, 0, 1, 0);
        if (m_nScreen == 0) {
            // On the desktop screen annotation mode reactivates input for each device index; any
            // other mode falls back to mouse mode.
            if (m_nMode == 0)
                for (int i = 0; i < m_arrDevices.GetSize(); ++i)
                    ActivateOverlayInput(i);
            else
                FallBackToMouseMode();
        } else if (m_dlgWhiteboardCanvas.GetSafeHwnd()) {
            m_dlgWhiteboardCanvas.UpdateViewScale();
        }
        for (CDlgCanvas* c : {&m_dlgDesktopCanvas, &m_dlgWhiteboardCanvas})
            if (c->GetSafeHwnd()) {
                c->LayoutPageList();
                c->ResetHorzScroll();
            }
    }
    // 7.
    if (depth != oldDepth && m_dlgPickCursor.GetSafeHwnd())
        m_dlgPickCursor.SetShape(4, 24, 12, 12, 0, 0, 0);
    // 8.
    m_nScreenWidth = Width(s);
    m_nScreenHeight = Height(s);
    m_nColorDepth = depth;
    if (m_nMode != 2 && m_dlgDesktopCanvas.GetSafeHwnd()) {
        m_dlgDesktopCanvas.Invalidate(FALSE);
        m_dlgDesktopCanvas.UpdateLayered(-1, FALSE);
    }
    // 9. Pointer marks left outside the new area come back inside it.
    for (int i = 0; i < m_arrDevices.GetSize(); ++i) {
        CShellDeviceInfo* r = m_arrDevices[i];
        if (!r)
            continue;
        // Without a pointer window p stays at -1, -1 and counts as outside, but only an existing
        // window is moved.
        POINT p{-1, -1};
        if (r->m_hPointerWindow) {
            RECT w;
            ::GetWindowRect(r->m_hPointerWindow, &w);
            p = POINT{w.left, w.top};
        }
        if (p.x < s.left || p.x >= s.right || p.y < s.top || p.y >= s.bottom) {
            // The clamp lets p reach s.right and s.bottom themselves.
            p.x = std::clamp(p.x, static_cast<LONG>(s.left), static_cast<LONG>(s.right));
            p.y = std::clamp(p.y, static_cast<LONG>(s.top), static_cast<LONG>(s.bottom));
            if (r->m_hPointerWindow && (!IsTouchRecord(r) || r->m_penCurrent.nKind == 9 || m_nScreen == 2))
                ::SetWindowPos(r->m_hPointerWindow, HWND_TOPMOST, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        }
        // The loop ends at the first visible pointer window, which gets the foreground.
        if (r->m_hPointerWindow && ::IsWindowVisible(r->m_hPointerWindow)) {
            ::SetForegroundWindow(r->m_hPointerWindow);
            break;
        }
    }
    // 10.-12.
    RelayoutWindows();
    SetTimer(22, 700);
    // 13.
    if (!restored) {
        // One message at most: a lost monitor before an unusable setting before a resize; none
        // when the setting was restored.
        if (lost)
            ShowDisplayMessage(2);
        else if (unusable)
            ShowDisplayChangeNotice();
        else if (resized)
            ShowDisplayMessage(0);
    }
    // 14.
    SetTimer(21, 700);
}

void CSLW300Dlg::ShowDisplayMessage(int kind)
{
    // One message object per kind is created once and shown again on later calls.
    std::unique_ptr<CDlgMessage>& message = m_pDisplayMessages[kind];
    if (!message) {
        // The camera canvas owns the message while the camera shows, otherwise the tool box.
        CWnd* owner = Visible(m_dlgCamera) && m_dlgCameraCanvas.GetSafeHwnd() ? static_cast<CWnd*>(&m_dlgCameraCanvas)
                                                                              : static_cast<CWnd*>(&m_dlgToolBox);
        message = std::make_unique<CDlgMessage>(owner);
        message->m_nKind = kind;
        // A failed create releases the object, so the next call tries again.
        if (!message->Create(IDD_MESSAGE, owner)) {
            message.reset();
            return;
        }
    }
    ::SetWindowPos(message->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    message->ShowWindow(SW_SHOW);
    CenterWindowOnToolBoxMonitor(message->m_hWnd);
    m_nDisplayMessageShown = kind;
}

void CSLW300Dlg::RelayoutWindows()
{
    const RECT s = GetScreenRect();
    // 1. Spotlight and shade are made for the old area.
    for (CDlgSpotShade** slot : {&m_pShade, &m_pSpotlight})
        if (CDlgSpotShade* w = *slot) {
            *slot = nullptr;
            // The member slot is already cleared, so it never points at a destroyed window.
            if (w->GetSafeHwnd())
                w->DestroyWindow();
        }
    // 2.
    if (m_dlgToolBox.GetSafeHwnd())
        m_dlgToolBox.ClampToWorkArea();
    // 3.
    if (m_nMode == 2) {
        // The framed window is clamped to the screen and the tool box restored relative to its
        // drawing host.
        if (m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd()) {
            RECT w;
            m_dlgWhiteboard.GetWindowRect(&w);
            ClampRectToScreen(&w);
            m_dlgWhiteboard.MoveWindow(&w, TRUE);
            RECT host{0, 0, 0, 0};
            if (m_dlgWhiteboard.m_wndDrawingHost.GetSafeHwnd())
                m_dlgWhiteboard.m_wndDrawingHost.GetWindowRect(&host);
            if (m_dlgToolBox.GetSafeHwnd())
                m_dlgToolBox.RestorePosition(host);
        } else if (m_nScreen == 1 && m_dlgWhiteboardCanvas.GetSafeHwnd()) {
            ::SetWindowPos(m_dlgWhiteboardCanvas.m_hWnd, nullptr, 0, 0, Width(s), Height(s),
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
        PlaceSubToolbar();
        PlacePageControls();
    }
    // 4. Open dialogs and messages come back inside the area.
    auto outside = [&](HWND w) {
        RECT r;
        ::GetWindowRect(w, &r);
        return r.left < s.left || r.top < s.top || r.right > s.right || r.bottom > s.bottom;
    };
    // Only windows with an edge outside the new area are centred again.
    for (auto& message : m_pDisplayMessages)
        if (message && message->GetSafeHwnd() && message->IsWindowVisible() && outside(message->m_hWnd))
            CenterWindowOnToolBoxMonitor(message->m_hWnd);
    for (CWnd* w : m_pOpenModal)
        if (w && w->GetSafeHwnd() && w->IsWindowVisible() && outside(w->m_hWnd))
            CenterWindowOnToolBoxMonitor(w->m_hWnd);
    // 5.
    if (Visible(m_dlgCamera)) {
        // A minimised or maximised camera is restored first.
        if (m_dlgCamera.IsIconic() || m_dlgCamera.IsZoomed())
            m_dlgCamera.ShowWindow(SW_RESTORE);
        m_dlgCamera.ResetToolStates(1);
    }
}

// ---- quick tool bars ------------------------------------------------------------------------------------------------

void CSLW300Dlg::OpenQuickToolBar(int device, POINT point)
{
    CMouseInfo* r = GetDeviceInfo(device);
    if (!r)
        return;
    // A device's open bar is used again.
    CDlgQuickToolBar* bar = nullptr;
    // The last matching open bar in the array is reused.
    for (int i = 0; i < m_arrQuickToolBars.GetSize(); ++i)
        if (m_arrQuickToolBars[i] && m_arrQuickToolBars[i]->m_nDevice == device && m_arrQuickToolBars[i]->GetSafeHwnd())
            bar = m_arrQuickToolBars[i];
    if (!bar) {
        // At most three bars: a further device takes the oldest one's place.
        while (m_arrQuickToolBars.GetSize() >= 3) {
            // At most three bars exist; a new device's bar removes the oldest at index 0, first in
            // first out.
            CDlgQuickToolBar* oldest = m_arrQuickToolBars[0];
            m_arrQuickToolBars.RemoveAt(0);
            DestroyQuickToolBar(oldest);
        }
        bar = new CDlgQuickToolBar();
        // A bar that fails to create is deleted and nothing shows.
        if (!bar->Create(IDD_LAYERED_PANEL, &m_dlgToolBox)) {
            delete bar;
            return;
        }
        bar->m_pfnCommand = &CSLW300Dlg::PanelCommandCallback;
        bar->m_pCommandContext = this;
        bar->m_nDevice = device;
        bar->SetUpButtons();
        // The owner handle is set only when m_nOsCode is at least 601 and touch registration
        // succeeds.
        if (m_nOsCode >= 601 && RegisterForTouch(bar->m_hWnd))
            bar->m_hOwnerWnd = m_hWnd;
        m_arrQuickToolBars.Add(bar);
    }
    const DEVICE_TOOLS tools{r->m_penCurrent, r->m_penPen, r->m_penHighlighter, r->m_penShape, r->m_penEraser};
    bar->LoadDeviceTools(tools, device);
    // Inside the screen area, outside the framed whiteboard window.
    if (!(m_nMode == 2 && m_nScreen == 2)) {
        // The left and top clamps run first, then right and bottom. Example: bounds 0 to 1920 and
        // a 300-wide bar at x 1800 give x 1620.
        RECT bounds = GetScreenRect(), own;
        bar->GetWindowRect(&own);
        const LONG w = own.right - own.left, h = own.bottom - own.top;
        point.x = std::max(point.x, bounds.left);
        if (point.x + w > bounds.right)
            point.x = bounds.right - w;
        point.y = std::max(point.y, bounds.top);
        if (point.y + h > bounds.bottom)
            point.y = bounds.bottom - h;
    }
    ::SetWindowPos(bar->m_hWnd, HWND_TOPMOST, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    bar->UpdateLayered();
    bar->ShowWindow(SW_SHOWNOACTIVATE);
}

BOOL CSLW300Dlg::IsQuickToolBar(CWnd* window) const
{
    // A null window never matches.
    for (int i = 0; i < m_arrQuickToolBars.GetSize(); ++i)
        if (window && m_arrQuickToolBars[i] == window)
            return TRUE;
    return FALSE;
}

// ---- the options sheet ------------------------------------------------------------------------------------------------

void CSLW300Dlg::ShowSettings(COMMAND_DATA* command)
{
    // A command without an options start page does nothing.
    if (!command || OptionsStartPage(command->nID) < 0)
        return;
    // Both flags stay set for the whole modal sheet and are cleared at the end.
    m_bOptionsOpen = 1;
    m_bDialogRunning = 1;
    CWnd* owner = Visible(m_dlgCamera) && m_dlgCameraCanvas.GetSafeHwnd() ? static_cast<CWnd*>(&m_dlgCameraCanvas)
                                                                          : static_cast<CWnd*>(&m_dlgToolBox);
    // The classic magnifier hides and the camera window is disabled only while the sheet runs;
    // both come back after it.
    const bool magnifier = !m_bLupeExInUse && Visible(m_dlgLupe);
    if (magnifier)
        m_dlgLupe.ShowWindow(SW_HIDE);
    CDlgCamera* camera = GetCameraWindowOfScreen();
    if (camera && camera->GetSafeHwnd())
        camera->EnableWindow(FALSE);
    const OptionsSheetResult changes = RunOptionsSheet(command->nID, m_ctx.settings, owner, m_ctx.usage);
    if (camera && camera->GetSafeHwnd())
        camera->EnableWindow(TRUE);
    if (magnifier)
        m_dlgLupe.ShowWindow(SW_SHOWNOACTIVATE);
    // A size or orientation change lays out again keeping windows; default placement only after an
    // orientation change.
    if (changes.toolBoxSizeChanged || changes.toolBoxOrientationChanged)
        SetScreen(m_nScreen, 1, 0, changes.toolBoxOrientationChanged ? 1 : 0);
    if (changes.pageListPositionChanged) {
        m_dlgWhiteboardCanvas.LayoutPageList();
        PlaceSubToolbar();
        PlacePageControls();
    }
    if (changes.screenUseChanged && m_ctx.settings) {
        CMonitorInfoArray monitors;
        // A different resolved selection forces OnDisplayChange.
        if (ResolveDisplaySelection(m_ctx.settings->ScreenEnhanceMode, &monitors) != m_nDisplaySelection) {
            m_nDisplaySelection = -1;  // force the relayout to see a change
            OnDisplayChange();
        }
    }
    if (m_dlgToolBox.GetSafeHwnd())
        m_dlgToolBox.Invalidate(FALSE);
    m_bDialogRunning = 0;
    m_bOptionsOpen = 0;
}

// ---- pictures from files ------------------------------------------------------------------------------------------------

void CSLW300Dlg::InsertImage(CWnd* owner, BOOL asBackground)
{
    const CRegistryAccess registry(HKEY_CURRENT_USER, SLW_SETTINGS_KEY);
    int useLast = 0;
    // A missing value counts as 0, so the dialog opens in Pictures under HOME until a file was
    // chosen once.
    if (!registry.ReadDWord(L"UseOpenFilePathIP", useLast))
        useLast = 0;
    std::wstring pictures;
    if (const char* home = ::getenv("HOME"))
        pictures = Utf8ToWide(std::string(home) + "/Pictures");
    wchar_t filter[1024] = {};
    if (m_ctx.language)
        BuildImageFileFilter(*m_ctx.language, filter);
    // 260 wide characters for the chosen path, matching nMaxFile.
    wchar_t file[260] = {};
    const CString title = Text(m_ctx.language, 245);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner && owner->GetSafeHwnd() ? owner->m_hWnd : m_hWnd;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrTitle = title.GetString();
    // Once a picture was chosen the dialog opens where the last one was.
    if (useLast == 0 && !pictures.empty())
        ofn.lpstrInitialDir = pictures.c_str();
    const bool magnifier = !m_bLupeExInUse && Visible(m_dlgLupe);
    if (magnifier)
        m_dlgLupe.ShowWindow(SW_HIDE);
    // The companion runs only around the dialog and is stopped only if it started.
    const BOOL companion = StartFileDialogCompanion();
    const BOOL chosen = ::GetOpenFileNameW(&ofn);
    if (companion)
        StopFileDialogCompanion();
    if (magnifier)
        m_dlgLupe.ShowWindow(SW_SHOWNOACTIVATE);
    if (!chosen)
        return;
    CDlgCanvas& canvas = ModeCanvas();
    BOOL loaded = FALSE;
    // A background is loaded at the page width per column and the page height: 3840 wide with two
    // columns gives 1920.
    if (asBackground) {
        CSLWPage* page = canvas.m_pages.GetCurrentPage();
        CDIB picture;
        const int columns = std::max(1, canvas.m_columns);
        if (page && LoadImageFileToDib(file, picture, TRUE, canvas.m_pageWidth / columns, canvas.m_pageHeight, nullptr)) {
            page->SetBackgroundImage(picture, picture.m_nWidth, picture.m_nHeight, FALSE, -1);
            // Success means the page's background type is 17 afterward.
            loaded = page->m_nBackType == 17;
        }
        if (canvas.GetSafeHwnd()) {
            canvas.RedrawBackground(FALSE);
            canvas.UpdateThumbnail(-1);
        }
    } else {
        // The path reaches InsertImageFile through m_strChosenPicture, which is cleared right
        // after.
        m_strChosenPicture = CString(file);
        loaded = canvas.GetSafeHwnd() && canvas.InsertImageFile();
        m_strChosenPicture = CString();
    }
    if (!loaded)
        MessageBox(Text(m_ctx.language, 265).Str().c_str(), MB_ICONWARNING);
    // The flag is written after every chosen file, loaded or not, so later dialogs no longer start
    // in Pictures.
    registry.WriteDWord(L"UseOpenFilePathIP", 1);
}
