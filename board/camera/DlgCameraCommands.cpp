// The camera window's one command dispatcher and the commands it runs itself: rotation, the enlarge-area tool,
// freeze, focus, the Pan/Tilt and Drawing modes, the picture reset, white balance, the still image and Use
// current image; the window's private messages; the canvas placement; and the pen's window drags.
#include "board/camera/DlgCamera.h"

#include "board/panels/CameraCanvas.h"
#include "board/panels/DeviceInfo.h"
#include "board/panels/MainDialogServices.h"
#include "board/services/AppMessageBox.h"
#include "board/services/DIB.h"
#include "board/services/DpiPlacement.h"
#include "board/services/MgrSettingData.h"
#include "filters/orbiscale/Orbiscale.h"
#include "platform/media/CameraControls.h"
#include "platform/window/Clock.h"

#include <algorithm>

// Shared by every camera window, not per instance: ContinueDrag counts border moves in it from 0
// to 3 and resets it when it resizes at once.
int CDlgCamera::s_nResizeSteps = 0;

namespace {

constexpr UINT kSessionUnlock = 8;
// With a nonzero flags argument, MFC's ModifyStyleEx follows the style change with a SetWindowPos
// frame refresh; these flags keep that refresh from moving, sizing, reordering or activating the
// window.
constexpr UINT kNoChangeFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;

// The settings Pan/Tilt and Drawing lay the tool box out with, corrected in place when out of range.
void CorrectToolBarSettings(IMainDialogServices* main, int* size, int* orientation)
{
    *size = 1;
    *orientation = 0;
    CMgrSettingData* settings = main->GetSettings();
    if (!settings)
        return;
    if (settings->ToolBarOrientation < 0 || settings->ToolBarOrientation > 1)
        settings->ToolBarOrientation = 0;
    if (settings->ToolBarSize > 1)
        settings->ToolBarSize = 1;
    *size = settings->ToolBarSize;
    *orientation = settings->ToolBarOrientation;
}

// WS_EX_TRANSPARENT lets pointer input pass through the window to what lies below it. The call
// does nothing before the window exists.
void SetTransparent(CWnd* window, bool on)
{
    if (window && window->m_hWnd)
        window->ModifyStyleEx(on ? 0 : WS_EX_TRANSPARENT, on ? WS_EX_TRANSPARENT : 0, kNoChangeFlags);
}

// The order matters: buttons are invalidated, the panel is drawn into its layer bitmap, and only
// then is the layered window updated from that bitmap.
void RedrawPanel(CDlgToolBoxBase& panel)
{
    if (!panel.m_hWnd)
        return;
    panel.InvalidateButtons();
    panel.DrawLayer(&panel.m_dibLayer);
    panel.UpdateLayered();
}

} // namespace

// ---- the dispatcher --------------------------------------------------------------------------------------------

void CDlgCamera::PanelCommandCallback(void* context, COMMAND_DATA* command)
{
    // The command is copied so the handler works on its own record rather than the caller's.
    if (!context || !command)
        return;
    COMMAND_DATA copy = *command;
    static_cast<CDlgCamera*>(context)->OnToolCommand(&copy);
}

void CDlgCamera::OnToolCommand(COMMAND_DATA* record)
{
    if (!record)
        return;
    // Kept as a const local so the cleanup calls below cannot change the command that the switch
    // dispatches.
    const COMMAND_DATA command = *record;
    IMainDialogServices* main = GetMainDialog();
    if (main) {
        // Whatever the command, the pending edit state of the main dialog and both canvases ends first.
        main->HideSubPanels();
        main->CloseEditMenus();
        main->CommitTextInputs();
        main->ClearScreenCanvasSelection();
        if (ICameraCanvas* canvas = main->GetCameraDrawingCanvas()) {
            canvas->ClearSelection();
            canvas->RedrawAll();
            if (CWnd* window = canvas->GetWindow(); window && window->m_hWnd)
                window->InvalidateRect(nullptr, TRUE);
        }
        main->CloseQuickToolBars(-1);
        // Only Record, Time-lapse and Use current image are counted through the main dialog.
        if (command.nID == 400 || command.nID == 410 || command.nID == 406)
            main->CountCameraCommand(command.nID);
    }
    switch (command.nID) {
    case 400: OnRecord(); break;
    // Timer 7 kills itself and calls FinishRecording, so the recording is finished on a later
    // message rather than inside this command.
    case 401: SetTimer(7, 1); break;
    case 402: ShowAdjustmentPanel(); break;
    case 403: ZoomIn(); break;
    case 404: ZoomOut(); break;
    case 405: LeaveFullScreen(); break;
    case 406: UseCurrentImage(); break;
    case 407: EnterFullScreen(); break;
    case 408: Rotate(); break;
    case 409: EnlargeArea(command); break;
    case 410: OnTimeLapse(); break;
    case 411: Freeze(); break;
    case 412: AutoFocus(); break;
    case 413: ResetZoom(); break;
    case 414: SaveStillImage(nullptr); break;
    case 415: EnterPanTiltMode(); break;
    case 416: EnterDrawingMode(command); break;
    case 420: ResetPicture(); break;
    case 421: AutoWhiteBalance(); break;
    default: break;
    }
}

// ---- camera settings -------------------------------------------------------------------------------------------

void CDlgCamera::Rotate()
{
    // For models 6 to 9 the roll is cycled: a roll at either end of its range goes back to the
    // default, and any other roll goes to the maximum. For example, with min 0, max 180 and
    // default 0, a roll of 0 becomes 0 (default) and a roll of 90 becomes 180.
    if (m_nModelCode >= 6 && m_nModelCode <= 9) {
        // These models turn the camera itself through its roll control.
        if (!m_pCaptureFilter)
            return;
        IBaseFilter* filter = m_pCaptureFilter.get();
        CAMERA_PROPERTY_RANGE range{};
        CAMERA_PROPERTY_VALUE roll{};
        if (m_cameraControl.GetPropertyRange(filter, IID_IAMCameraControl, CameraControl_Roll, &range) != 0 ||
            m_cameraControl.GetProperty(filter, IID_IAMCameraControl, CameraControl_Roll, &roll) != 0)
            return;
        // The roll is only set when its range reports manual control.
        if (!(range.nFlags & CameraControl_Flags_Manual))
            return;
        const int32_t next = roll.nValue == range.nMin || roll.nValue == range.nMax ? range.nDefault : range.nMax;
        const CAMERA_PROPERTY_VALUE value{next, roll.nFlags};
        m_cameraControl.SetProperty(filter, IID_IAMCameraControl, CameraControl_Roll, &value);
        return;
    }
    void* p = nullptr;
    // Other models rotate the picture through the Orbiscale filter instead, flipping it between 0
    // and 180 degrees. Any reading other than 0 becomes 0.
    if (!m_pOrbiscaleFilter || m_pOrbiscaleFilter->QueryInterface(IID_IIPOrbiscale, &p) != S_OK || !p)
        return;
    auto* orbiscale = static_cast<IIPOrbiscale*>(p);
    int32_t degrees = 0;
    orbiscale->GetRotation(&degrees);
    orbiscale->SetRotation(degrees == 0 ? 180 : 0);
}

void CDlgCamera::EnlargeArea(const COMMAND_DATA& command)
{
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return;
    // The command's own device is used only while drawing with the main dialog in mouse state 0;
    // otherwise device 0 gets the tool, which is the device RouteEnlargeArea follows in Pan/Tilt.
    const int device = main->GetMouseState() == 0 && m_nDrawingMode == 1 ? command.nDevice : 0;
    CMouseInfo* info = main->GetDeviceInfo(device);
    if (!info)
        return;
    // The pen in use is saved before the switch, but not when it is already the magnifier or this
    // tool, so repeated commands keep the earlier real pen in m_penSaved.
    if (info->m_penCurrent.nKind != kToolMagnifier && info->m_penCurrent.nKind != kToolCameraDrawing)
        info->m_penSaved = info->m_penCurrent;
    if (CWnd* magnifier = main->GetMagnifierInUse(); magnifier && magnifier->m_hWnd && magnifier->IsWindowVisible())
        main->HideMagnifier(FALSE);
    info->m_penCurrent.nKind = kToolCameraDrawing;
}

void CDlgCamera::Freeze()
{
    if (!m_pCaptureFilter)
        return;
    // Privacy is a plain camera control here; a camera without it changes nothing.
    CAMERA_PROPERTY_VALUE privacy{};
    if (m_cameraControl.GetProperty(m_pCaptureFilter.get(), IID_IAMCameraControl, CameraControl_Privacy, &privacy) !=
        0)
        return;
    // Privacy is toggled: a reading of 0 sets it to 1, and any nonzero reading sets it to 0.
    m_cameraControl.SetPrivacyMode(m_pCaptureFilter.get(), privacy.nValue == 0 ? 1 : 0);
}

void CDlgCamera::AutoFocus()
{
    if (!m_pCaptureFilter)
        return;
    IBaseFilter* filter = m_pCaptureFilter.get();
    CAMERA_PROPERTY_RANGE range{};
    // Focus is only touched when the camera reports an automatic mode. The current value is
    // written back with the auto flag, so only the mode changes.
    if (m_cameraControl.GetPropertyRange(filter, IID_IAMCameraControl, CameraControl_Focus, &range) != 0 ||
        !(range.nFlags & CameraControl_Flags_Auto))
        return;
    CAMERA_PROPERTY_VALUE focus{};
    if (m_cameraControl.GetProperty(filter, IID_IAMCameraControl, CameraControl_Focus, &focus) != 0)
        return;
    const CAMERA_PROPERTY_VALUE value{focus.nValue, CameraControl_Flags_Auto};
    m_cameraControl.SetProperty(filter, IID_IAMCameraControl, CameraControl_Focus, &value);
}

void CDlgCamera::ResetPicture()
{
    if (!m_pCaptureFilter)
        return;
    IBaseFilter* filter = m_pCaptureFilter.get();
    // White balance comes last, so its early return below only skips its own reset after contrast
    // and brightness are done. A property that fails to read is skipped and the next one is tried.
    const long properties[3] = {VideoProcAmp_Contrast, VideoProcAmp_Brightness, VideoProcAmp_WhiteBalance};
    for (long property : properties) {
        CAMERA_PROPERTY_RANGE range{};
        CAMERA_PROPERTY_VALUE current{};
        if (m_cameraControl.GetPropertyRange(filter, IID_IAMVideoProcAmp, property, &range) != 0 ||
            m_cameraControl.GetProperty(filter, IID_IAMVideoProcAmp, property, &current) != 0)
            continue;
        // An automatic white balance is the camera's own: left alone.
        if (property == VideoProcAmp_WhiteBalance && (current.nFlags & CameraControl_Flags_Auto))
            return;
        // Each property goes back to the camera's default and keeps its current flags.
        const CAMERA_PROPERTY_VALUE value{range.nDefault, current.nFlags};
        m_cameraControl.SetProperty(filter, IID_IAMVideoProcAmp, property, &value);
        if (!m_pAdjustment)
            continue;
        // Any property that is neither contrast nor brightness maps to the white balance slider,
        // which covers the third element of the array.
        CAMERA_SLIDER& slider = property == VideoProcAmp_Contrast     ? m_pAdjustment->m_contrast
                                : property == VideoProcAmp_Brightness ? m_pAdjustment->m_brightness
                                                                      : m_pAdjustment->m_whiteBalance;
        // The device default is converted to the slider's scale, the thumb is placed from that
        // value, and the panel is redrawn for each property that was reset.
        slider.nValue = SliderRuleValue(slider, range.nDefault);
        slider.nThumbX = SliderThumbX(slider);
        RedrawPanel(*m_pAdjustment);
    }
}

void CDlgCamera::AutoWhiteBalance()
{
    if (!m_pCaptureFilter || !m_pAdjustment)
        return;
    CDlgCameraAdjustment& panel = *m_pAdjustment;
    // The panel switched its button before it handed the command on: state 0 is automatic.
    CToolBoxButton* button = panel.m_hWnd ? panel.FindButton(421) : nullptr;
    // A missing button, or one that is not multi-state, gives -1, which counts as manual below.
    // Only state 0 gives automatic.
    const int state = button && button->m_info.m_nType == kButtonMultiState ? button->m_nState : -1;
    panel.m_bWhiteBalanceManual = state != 0 ? 1 : 0;
    RedrawPanel(panel);
    CAMERA_PROPERTY_VALUE current{};
    if (m_cameraControl.GetProperty(m_pCaptureFilter.get(), IID_IAMVideoProcAmp, VideoProcAmp_WhiteBalance,
                                    &current) != 0)
        return;
    // The current white balance value is kept and only its auto/manual flag follows the button.
    // The slider is then re-synced to that value.
    const CAMERA_PROPERTY_VALUE value{current.nValue,
                                      static_cast<int32_t>(state == 0 ? CameraControl_Flags_Auto : CameraControl_Flags_Manual)};
    m_cameraControl.SetProperty(m_pCaptureFilter.get(), IID_IAMVideoProcAmp, VideoProcAmp_WhiteBalance, &value);
    panel.m_whiteBalance.nValue = SliderRuleValue(panel.m_whiteBalance, current.nValue);
    panel.m_whiteBalance.nThumbX = SliderThumbX(panel.m_whiteBalance);
}

// ---- Pan/Tilt and Drawing --------------------------------------------------------------------------------------

void CDlgCamera::ApplyDrawingMode(int on)
{
    // Only 0 (Pan/Tilt) and 1 (Drawing) are applied; any other value changes nothing.
    if (on != 0 && on != 1)
        return;
    const bool drawing = on == 1;
    for (int command : {415, 416}) {
        // Exactly one of the two mode buttons ends up checked: 416 while drawing and 415 in
        // Pan/Tilt, in both the window's button row and the floating toolbar.
        const bool checked = (command == 416) == drawing;
        if (CCustomButton* row = FindCommandButton(command)) {
            row->m_bToggled = checked;
            if (row->m_hWnd)
                row->Invalidate(TRUE);
        }
        if (m_pToolbar && m_pToolbar->m_hWnd) {
            CToolBoxButton* bar = m_pToolbar->FindButton(command);
            if (bar && (bar->m_info.m_nType == kButtonToggle || bar->m_info.m_nType == kButtonMultiState)) {
                bar->m_bChecked = checked;
                bar->InvalidateRect(nullptr, TRUE);
            }
        }
    }
    if (m_pToolbar)
        m_pToolbar->m_nLastModeCommand = drawing ? 416 : 415;
    // The view's Pan/Tilt flag is always the inverse of the drawing mode.
    m_view.m_bPanTiltMode = drawing ? 0 : 1;
    if (m_pCanvas) {
        m_pCanvas->SetTakesInput(drawing);
        // Pan/Tilt: pointer input passes the canvas and reaches the picture below it.
        SetTransparent(m_pCanvas->GetWindow(), !drawing);
    }
}

void CDlgCamera::EnterPanTiltMode()
{
    IMainDialogServices* main = GetMainDialog();
    // Runs only when the window is in Drawing mode; a second Pan/Tilt command does nothing.
    if (!main || m_nDrawingMode != 1)
        return;
    // Contacts are released before the mode changes, so strokes in progress do not continue into
    // Pan/Tilt.
    main->ReleaseAllContacts();
    m_nDrawingMode = 0;
    ApplyDrawingMode(0);
    const int mode = main->GetMode();
    // In main mode 0 the tool box is laid out with layout 4, the main mode becomes 1 and the
    // desktop canvas is made transparent, so pointer input reaches the desktop and the system
    // cursor shows. EnterDrawingMode reverses these steps with layout 3 and mode 0.
    if (mode == 0) {
        int size = 1, orientation = 0;
        CorrectToolBarSettings(main, &size, &orientation);
        main->SetToolBoxLayout(4, size, orientation);
        main->RegisterToolBoxTouchButtons();
        main->SetModeValue(1);
        SetTransparent(main->GetDesktopCanvasWindow(), true);
        main->ShowSystemCursor(1);
    } else if (mode == 2 && main->GetScreenKind() == 1 && main->GetMouseState() == 0) {
        main->SetPanTiltCursor(1);
        main->ShowSystemCursor(1);
    }
}

void CDlgCamera::EnterDrawingMode(const COMMAND_DATA& command)
{
    IMainDialogServices* main = GetMainDialog();
    // Runs only when the window is not already drawing.
    if (!main || m_nDrawingMode == 1)
        return;
    m_nDrawingMode = 1;
    ApplyDrawingMode(1);
    const int mode = main->GetMode();
    const int screen = main->GetScreenKind();
    if (mode == 1) {
        int size = 1, orientation = 0;
        CorrectToolBarSettings(main, &size, &orientation);
        main->SetToolBoxLayout(3, size, orientation);
        main->RegisterToolBoxTouchButtons();
        main->SetModeValue(0);
        SetTransparent(main->GetDesktopCanvasWindow(), false);
        main->UpdateUndoRedoButtons();
        main->SetMouseStateValue(0);
        main->UpdateDeviceCursors();
        // ShowCursor keeps a display counter and returns its new value. The loop keeps
        // decrementing until the counter drops below -10, so the cursor is hidden whatever the
        // count was before.
        while (::ShowCursor(FALSE) >= -10) {
        }
        main->StartPointerTimer();
        CMouseInfo* info = main->GetDeviceInfo(command.nDevice);
        HWND pointer = info ? main->GetDevicePointerWindow(command.nDevice) : nullptr;
        // The device's pointer mark is shown for a non-touch device, for pen kind 9, or when the
        // screen kind is 2.
        if (pointer && (!info->m_isTouch || info->m_penCurrent.nKind == 9 || screen == 2))
            ::ShowWindow(pointer, SW_SHOWNOACTIVATE);
    } else if (mode == 0 || (mode == 2 && screen == 1)) {
        if (main->GetPanTiltCursor())
            main->HideSystemCursor(command.nDevice);
    }
}

// ---- still image and Use current image -------------------------------------------------------------------------

namespace {

// Ends the input in progress on both canvases before their drawing is taken.
void EndAllInput(IMainDialogServices* main, ICameraCanvas* canvas)
{
    // The screen canvas's edit ends, the camera canvas's edit ends and its edit menus close, and
    // then the pointer states are cancelled, so an unfinished stroke or text is not left out of
    // the taken image.
    main->EndScreenCanvasEditing();
    if (canvas) {
        canvas->EndEditing(FALSE);
        canvas->CloseEditMenuFor(-1);
    }
    main->CancelPointerStates();
}

} // namespace

// The picture at the camera's frame size into the capture target, the drawing blended over it. The frame path's
// own bitmaps are only read, under its lock: the grabber callback and the time-lapse pump may be using them.
static BOOL ComposeStillImage(CDlgCamera& camera)
{
    int w = camera.m_nPictureWidth;
    int h = camera.m_nPictureHeight;
    // The frame rectangle takes priority over the picture size once the device is ready and a
    // frame exists.
    if (camera.m_bDeviceReady && !::IsRectEmpty(&camera.m_rcFrame)) {
        w = camera.m_rcFrame.right - camera.m_rcFrame.left;
        h = camera.m_rcFrame.bottom - camera.m_rcFrame.top;
    }
    CDIB* target = camera.m_pCaptureTarget;
    if (!target || w <= 0 || h <= 0)
        return FALSE;
    target->Create(w, -h, 32);
    ConvertFrameToBgra(&camera, target, nullptr, 0);
    if (camera.m_pCanvas) {
        CDIB drawing;
        drawing.Create(w, -h, 32);
        int pageW = 0, pageH = 0;
        camera.m_pCanvas->GetPageSize(&pageW, &pageH);
        // The drawing is rendered at the ratio of frame width to page width, so it lines up with
        // the picture. For example, a 1920-wide frame over a 960-wide page gives a scale of 2.0. A
        // page width of 0 falls back to 1.0.
        const float scale = pageW > 0 ? static_cast<float>(w) / static_cast<float>(pageW) : 1.0f;
        camera.m_pCanvas->RenderPage(&drawing, scale);
        // The drawing is blended over the picture covering the whole w by h area.
        drawing.BlendOver(*target, 0, 0, 0, 0, w, h);
    }
    return TRUE;
}

int CDlgCamera::SaveStillImage(int* result)
{
    IMainDialogServices* main = GetMainDialog();
    if (!main || !m_pGrabber)
        return 0;
    long size = 0;
    // The call asks only for the buffer size, with no copy. An empty or unreadable buffer means no
    // frame has arrived yet, and nothing is saved.
    if (m_pGrabber->GetCurrentBuffer(&size, nullptr) != S_OK || size <= 0)
        return 0;
    EndAllInput(main, m_pCanvas);
    if (!ComposeStillImage(*this))
        return 0;
    // The result is cleared before command 414 is handed on, so the value read back afterwards
    // belongs to this save. The method returns 1 once the image was composed; the outcome of the
    // save itself goes only into the result.
    if (result)
        main->SetStillSaveResult(0);
    if (m_pfnCommand && m_pCommandContext) {
        COMMAND_DATA save{414, kCommandValueClick, 0};
        m_pfnCommand(m_pCommandContext, &save);
    }
    if (result)
        *result = main->GetStillSaveResult();
    return 1;
}

void CDlgCamera::UseCurrentImage()
{
    IMainDialogServices* main = GetMainDialog();
    if (!main || !m_pCaptureTarget || !m_bDeviceReady || !m_pGrabber)
        return;
    long size = 0;
    if (m_pGrabber->GetCurrentBuffer(&size, nullptr) != S_OK || size <= 0)
        return;
    EndAllInput(main, m_pCanvas);
    // The magnifier is hidden before composing, so it is not part of the taken image.
    main->HideMagnifier(TRUE);
    if (!ComposeStillImage(*this))
        return;
    // The recording state is read before StopRecording, so the saved-recording message below
    // depends on whether a recording was running when the command came.
    const int wasRecording = m_bRecording;
    StopRecording();
    TearDownPreviewGraph();
    if (IsZoomed()) {
        ShowWindow(SW_RESTORE);
        KillTimer(12);
    }
    RestartCameraViewerApp();
    if (wasRecording) {
        // m_bMessage is 1 only while the message is shown.
        m_bMessage = 1;
        ShowRecordingSavedMessage(0);
        m_bMessage = 0;
    }
    ClearDrawing();
    if (m_bFullScreen) {
        // m_bShowCanvas is cleared before leaving full screen, so the camera canvas is not brought
        // back on the way out.
        m_bShowCanvas = 0;
        LeaveFullScreen();
    }
    if (m_pfnCommand && m_pCommandContext) {
        // Command 119 hands the composed image to the command's receiver before the canvases are
        // hidden and the dialog closes.
        COMMAND_DATA use{119, kCommandValueClick, 0};
        m_pfnCommand(m_pCommandContext, &use);
    }
    if (m_pCanvas && m_pCanvas->GetWindow() && m_pCanvas->GetWindow()->m_hWnd)
        m_pCanvas->GetWindow()->ShowWindow(SW_HIDE);
    // Edit commands go back to the screen canvas. The camera drawing canvas then commits its
    // pending text and drops any selection.
    main->SetActiveCanvas(0);
    if (ICameraCanvas* canvas = main->GetCameraDrawingCanvas();
        canvas && canvas->GetWindow() && canvas->GetWindow()->m_hWnd) {
        canvas->CloseEditMenuFor(-1);
        canvas->CommitTextInput();
        if (canvas->HasSelection()) {
            canvas->ClearSelection();
            canvas->RedrawAll();
            canvas->GetWindow()->InvalidateRect(nullptr, TRUE);
        }
    }
    main->UpdateUndoRedoButtons();
    // The dialog ends as OK only after all the steps above have run.
    CDialog::OnOK();
}

// ---- private messages and the canvas placement -----------------------------------------------------------------

BOOL CDlgCamera::OnCommandMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_CAMERA_ADJUSTMENT_SHOWN:
        // Timer 9 runs every second while the adjustment panel is shown and stops when it hides.
        // Only messages naming this window's own panel count.
        if (m_pAdjustment && m_pAdjustment->m_hWnd && reinterpret_cast<HWND>(lParam) == m_pAdjustment->m_hWnd) {
            if (wParam)
                SetTimer(9, 1000);
            else
                KillTimer(9);
        }
        // FALSE lets the message continue to default handling; only the forwarded WM_TOUCH is
        // reported as consumed.
        return FALSE;
    case WM_TOUCH:
        if (!m_hTouchTarget)
            return FALSE;
        ::SendMessageW(m_hTouchTarget, WM_TOUCH, wParam, lParam);
        *result = 0;
        return TRUE;
    case WM_WTSSESSION_CHANGE:
        // After an unlock, a window whose preview was not running retries through timer 14 after a
        // second. A running preview that is not recording is rebuilt by selecting the camera
        // again.
        if (wParam == kSessionUnlock && IsWindowVisible()) {
            if (!m_bPreviewRunning)
                SetTimer(14, 1000);
            else if (!m_bRecording)
                OnCbnSelchangeCamera();
        }
        return FALSE;
    case WM_NCMOUSEMOVE:
        m_nLastHitTest = static_cast<UINT>(wParam);
        return FALSE;
    default:
        return FALSE;
    }
}

void CDlgCamera::ShowCanvas(int show)
{
    if (!m_bInitialised)
        return;
    CWnd* window = m_pCanvas ? m_pCanvas->GetWindow() : nullptr;
    // A canvas object without a window counts as no canvas.
    if (window && !window->m_hWnd)
        window = nullptr;
    if (show == 0) {
        // Hidden for a move: the main dialog is not told.
        if (window)
            window->ShowWindow(SW_HIDE);
        return;
    }
    // Show 1 shows the canvas and places it; show 2 only places it over the picture, leaving its
    // visibility as it is.
    if (show != 1 && show != 2)
        return;
    if (window) {
        if (show == 1)
            window->ShowWindow(SW_SHOWNOACTIVATE);
        const RECT picture = PictureRectOnScreen();
        window->MoveWindow(&picture, TRUE);
        InvalidateViewFrame();
    }
    // The main dialog is told of the move even when there is no canvas window.
    if (IMainDialogServices* main = GetMainDialog(); main && main->GetMainWindow())
        ::SendMessageW(main->GetMainWindow(), WM_CAMERA_MOVED, 0, 0);
}

// ---- the pen's window drags ------------------------------------------------------------------------------------

void CDlgCamera::ContinueDrag(int device, POINT point)
{
    // Ignored while maximised, when no drag is running, or when the points come from another
    // device than the one that started the drag.
    if (IsZoomed() || device != m_nDragDevice || !m_bDragging)
        return;
    if (m_nDragMode == HTCAPTION) {
        RECT rc;
        GetWindowRect(&rc);
        // A caption drag keeps the offset between the pen and the window corner, and the window
        // keeps its size.
        MoveWindow(point.x - m_ptGrab.x, point.y - m_ptGrab.y, rc.right - rc.left, rc.bottom - rc.top, TRUE);
        return;
    }
    if (m_nDragMode < HTLEFT || m_nDragMode > HTBOTTOMRIGHT)
        return;
    const int mode = m_nDragMode;
    const RECT start = m_rcDragStart;
    RECT next = start;
    if (mode == HTLEFT || mode == HTTOPLEFT || mode == HTBOTTOMLEFT)
        next.left = std::min<LONG>(point.x, start.right - m_nMinTrackWidth);
    if (mode == HTTOP || mode == HTTOPLEFT || mode == HTTOPRIGHT)
        next.top = std::min<LONG>(point.y, start.bottom - m_nMinTrackHeight);
    if (mode == HTRIGHT || mode == HTTOPRIGHT || mode == HTBOTTOMRIGHT)
        next.right = start.right + (point.x - m_ptDragStart.x);
    if (mode == HTBOTTOM || mode == HTBOTTOMLEFT || mode == HTBOTTOMRIGHT)
        next.bottom = start.bottom + (point.y - m_ptDragStart.y);
    m_rcPending = next;
    // Every fourth move resizes at once; between them the window follows after a short pause.
    if (s_nResizeSteps < 3) {
        SetTimer(13, 66);
        ++s_nResizeSteps;
    } else {
        KillTimer(13);
        MoveWindow(&m_rcPending, TRUE);
        s_nResizeSteps = 0;
    }
}

void CDlgCamera::EndDrag(int device)
{
    if (device != m_nDragDevice || !m_bDragging)
        return;
    if (m_nDragMode == HTCAPTION) {
        // Only where the canvas was hidden at pen down (no desktop composition) is it shown again here.
        const int os = GetOSVersionCode();
        if ((os == 600 || os == 601) && m_bInitialised)
            ShowCanvas(1);
    } else if (m_nDragMode >= HTLEFT && m_nDragMode <= HTBOTTOMRIGHT) {
        // The stored start rectangle and point are cleared only for border drags.
        m_rcDragStart = RECT{0, 0, 0, 0};
        m_ptDragStart = POINT{0, 0};
    }
    m_bDragging = 0;
    m_ptGrab = POINT{0, 0};
    // A drag device of -1 means no device owns a drag.
    m_nDragDevice = -1;
}

BOOL CDlgCamera::OnCommandTimer(UINT_PTR id)
{
    switch (id) {
    // Timer 3 fires after two seconds without a mouse move over the window in full screen. If the
    // cursor is then off the toolbar, the time is stored, and PreTranslateMessage uses it to bring
    // the toolbar back after a move.
    case 3: {
        KillTimer(3);
        if (!m_bFullScreen)
            return TRUE;
        POINT cursor{0, 0};
        ::GetCursorPos(&cursor);
        RECT bar{0, 0, 0, 0};
        if (m_pToolbar && m_pToolbar->m_hWnd)
            m_pToolbar->GetWindowRect(&bar);
        if (!::PtInRect(&bar, cursor))
            m_dwToolbarLeaveTick = ::GetTickCount();
        return TRUE;
    }
    case 7:
        KillTimer(7);
        FinishRecording();
        return TRUE;
    case 11:
        KillTimer(11);
        if (IMainDialogServices* main = GetMainDialog())
            main->UpdateUndoRedoButtons();
        InvalidateViewFrame();
        return TRUE;
    case 13:
        KillTimer(13);
        MoveWindow(&m_rcPending, TRUE);
        return TRUE;
    default:
        // FALSE leaves any other timer to the caller.
        return FALSE;
    }
}
