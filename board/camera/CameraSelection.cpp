// Selection of a camera, the reset of the command buttons, showing and hiding, the window's message box and
// its question about the drawing, closing, destruction and power events.
#include "board/camera/DlgCamera.h"
#include "board/panels/CameraCanvas.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/MgrSettingData.h"
#include "platform/window/SessionNotify.h"
#include "platform/camera/SleepEvents.h"

// Returns 0 when the selected item's data is a path that ClassifyCameraDevice accepts, and -1 when
// nothing is selected, the item has no path or the path is rejected. A failure disables seven
// commands.
int CDlgCamera::OnCbnSelchangeCamera()
{
    const int selection = m_cmbCamera.GetCurSel();
    // The busy flag is cleared and the view repainted on both outcomes, before the selection is
    // even checked.
    m_view.m_bBusy = 0;
    m_view.InvalidateRect(nullptr, FALSE);
    if (selection >= 0) {
        const auto* path = reinterpret_cast<const std::wstring*>(m_cmbCamera.GetItemData(selection));
        if (path && ClassifyCameraDevice(*path)) {
            // Strokes stay suspended until OnPreviewStartTimer ends with SetStrokesSuspended(0).
            if (m_pCanvas)
                m_pCanvas->SetStrokesSuspended(1);
            // Timer 0 is the one OnPreviewStartTimer kills and re-arms. After a device re-scan
            // (m_bRescan, set by HandleLostCamera) it fires in 100 ms, otherwise in 2000 ms. The
            // flag is cleared on both paths, so it covers one call only.
            SetTimer(0, m_bRescan ? 100 : 2000);
            m_bDeviceReady = 1;
            m_bRescan = 0;
            return 0;
        }
    }
    m_bDeviceReady = 0;
    m_view.m_bRunning = 0;
    m_view.InvalidateRect(nullptr, FALSE);
    for (int command : {406, 402, 400, 401, 410, 412, 411})
        EnableCommand(command, FALSE);
    m_bRescan = 0;
    return -1;
}

void CDlgCamera::ApplyDrawingMode()
{
    ApplyDrawingMode(m_nDrawingMode);
}

// A nonzero keep only leaves full screen and recenters. Zero also rebuilds the command states from
// m_nCaptureMode.
void CDlgCamera::ResetToolStates(int keep)
{
    if (m_bFullScreen)
        LeaveFullScreen();
    if (keep == 0) {
        for (int command : {400, 401, 402, 410, 411, 412, 408, 409, 413, 414})
            EnableCommand(command, FALSE);
        EnableCommand(415, TRUE);
        EnableCommand(416, TRUE);
        ApplyDrawingMode();
        EnableCommand(403, FALSE);
        EnableCommand(404, FALSE);
        // With capture mode 0 (what ShowCameraWindow sets), button 407 is enabled and 406
        // disabled. Any other mode reverses this and takes back 415 and 416, which were enabled
        // just above.
        if (m_nCaptureMode == 0) {
            if (CCustomButton* full = FindCommandButton(407); full && full->m_hWnd)
                full->EnableWindow(TRUE);
            EnableCommand(406, FALSE);
        } else {
            if (CCustomButton* full = FindCommandButton(407); full && full->m_hWnd)
                full->EnableWindow(FALSE);
            EnableCommand(406, TRUE);
            EnableCommand(416, FALSE);
            EnableCommand(415, FALSE);
        }
    }
    // Recentering runs whatever keep is.
    if (IMainDialogServices* main = GetMainDialog())
        main->CenterWindowOnToolBoxMonitor(m_hWnd);
}

void CDlgCamera::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // A parent-opening notice only reshows the window, and a parent-closing notice is ignored.
    // Neither one touches the camera hand-over or the canvas.
    if (status == kSwParentOpening) {
        ShowWindow(SW_SHOW);
        return;
    }
    if (status == kSwParentClosing)
        return;
    IMainDialogServices* main = GetMainDialog();
    // HandOverCamera closes the maker's viewer on show and restarts it on hide. It runs before the
    // canvas work on both paths.
    HandOverCamera(show);
    if (show) {
        InvalidateViewFrame();
        if (m_pCanvas) {
            m_bShowCanvas = 1;
            // Timer 12 is among those OnCancel kills.
            SetTimer(12, 300);
        }
        if (main) {
            main->SetActiveCanvas(1);
            main->UpdateUndoRedoButtons();
        }
        return;
    }
    m_bShowCanvas = 0;
    ShowCanvas(0);
    if (main)
        main->SetActiveCanvas(0);
    // Edit menus, pending text and the selection are only settled when the canvas has a live
    // window.
    if (m_pCanvas && m_pCanvas->GetWindow() && m_pCanvas->GetWindow()->m_hWnd) {
        m_pCanvas->CloseEditMenuFor(-1);
        m_pCanvas->CommitTextInput();
        if (m_pCanvas->HasSelection())
            m_pCanvas->ClearSelection();
        m_pCanvas->RedrawAll();
    }
    if (main)
        main->UpdateUndoRedoButtons();
}

// Returns 0 without showing anything when a non-modal window is asked without alwaysShow while the
// main dialog has tool windows disabled. AskSaveDrawing and OnPreviewStartTimer treat 0 as
// unanswered and keep the drawing.
int CDlgCamera::ShowMessage(const CString& text, UINT flags, BOOL alwaysShow)
{
    IMainDialogServices* main = GetMainDialog();
    if (!m_bModal && !alwaysShow && main && main->AreToolWindowsDisabled())
        return 0;
    // The dialog is disabled for the box's lifetime and re-enabled afterwards whatever the answer.
    EnableWindow(FALSE);
    int result;
    if (main) {
        // Screen-canvas editing, camera-canvas editing and pointer states are ended before the box
        // opens, so none of them is left open behind it.
        main->EndScreenCanvasEditing();
        if (m_pCanvas) {
            m_pCanvas->EndEditing(FALSE);
            m_pCanvas->CloseEditMenuFor(-1);
        }
        main->CancelPointerStates();
        result = main->ShowMessageBox(m_hWnd, text, flags);
    } else {
        // Without a main dialog, a plain box with an empty caption is used.
        result = ::MessageBoxW(m_hWnd, text, L"", flags);
    }
    EnableWindow(TRUE);
    return result;
}

void CDlgCamera::ClearDrawing()
{
    IMainDialogServices* main = GetMainDialog();
    // Without a main dialog nothing is cleared, not even the canvas.
    if (!main)
        return;
    if (m_pCanvas)
        m_pCanvas->ResetDocument();
    main->UpdateUndoRedoButtons();
}

// Returns IDYES, IDNO, or 2 when the drawing is kept. A missing canvas or an empty page gives
// IDYES without clearing anything.
int CDlgCamera::AskSaveDrawing(BOOL withCancel, int* asked, BOOL force)
{
    if (!m_pCanvas || m_pCanvas->IsPageEmpty())
        return IDYES;
    // If the preview is not running, or nothing is modified, the drawing is dropped without a
    // question.
    if (!m_bPreviewRunning || !m_pCanvas->IsModified()) {
        ClearDrawing();
        return IDYES;
    }
    IMainDialogServices* main = GetMainDialog();
    CMgrSettingData* settings = main ? main->GetSettings() : nullptr;
    int answer = IDYES;
    // The question is shown when forced, when there are no settings, or when
    // RecordSaveInputSetting is off. With that setting on and force off, the drawing is saved
    // without asking.
    if (force || !settings || !settings->RecordSaveInputSetting) {
        // The caller's flag survives the question: a close keeps it up through the save that follows.
        const int message = m_bMessage;
        m_bMessage = 1;
        answer = ShowMessage(PanelText(static_cast<TextId>(449)),
                             MB_ICONQUESTION | (withCancel ? MB_YESNOCANCEL : MB_YESNO), FALSE);
        m_bMessage = message;
        // This is set only when the question was shown and is never reset here, so callers must
        // start it at 0.
        if (asked)
            *asked = 1;
        if (answer == IDNO) {
            ClearDrawing();
            return IDNO;
        }
        // Cancel, and a question that could not be shown, keep the drawing.
        if (answer != IDYES)
            return 2;
    }
    // SaveStillImage may clear saved. A failed save returns 2 only when Cancel was offered; with
    // withCancel FALSE the drawing is cleared and IDYES returned anyway.
    int saved = 1;
    SaveStillImage(&saved);
    if (withCancel && saved == 0)
        return 2;
    ClearDrawing();
    return IDYES;
}

void CDlgCamera::OnCancel()
{
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return;
    // Leaving full screen uses up a user's close, and the window stays open. A close by the
    // application goes on.
    if (m_bFullScreen) {
        LeaveFullScreen();
        if (!m_bClosingByApplication)
            return;
    }
    // When minimised, m_bShowCanvas is cleared before SW_RESTORE and put back only if the close is
    // cancelled.
    int showCanvas = m_bShowCanvas;
    const bool wasMinimised = IsIconic();
    if (wasMinimised) {
        showCanvas = m_bShowCanvas;
        m_bShowCanvas = 0;
        ShowWindow(SW_RESTORE);
    }
    if (m_pAdjustment && m_pAdjustment->m_hWnd)
        m_pAdjustment->ShowWindow(SW_HIDE);
    main->HideMagnifier(TRUE);
    const BOOL temporaryCursor = main->TakeTemporarySystemCursor();
    if ((main->GetMode() == 2 && main->GetScreenKind() == 1 && !main->IsModalCameraRunning()) ||
        (main->GetMode() == 0 && temporaryCursor))
        main->HideSystemCursor(-1);
    // Every close asks; closing by the application offers no Cancel.
    // The message flag keeps a device re-scan from taking the preview down while the question and its save run.
    m_bMessage = 1;
    const int kept = AskSaveDrawing(!m_bClosingByApplication, nullptr, TRUE);
    m_bMessage = 0;
    // Cancel (2) aborts the close with the window left as it is.
    if (kept == 2) {
        if (wasMinimised)
            m_bShowCanvas = showCanvas;
        return;
    }
    if (IsZoomed())
        ShowWindow(SW_RESTORE);
    // This is read before StopRecording, so the saved message can follow the teardown.
    const int wasRecording = m_bRecording;
    // Timers 0, 6, 9 and 12 are killed before the preview graph goes, so none fires for a hidden
    // window.
    for (UINT_PTR timer : {0, 6, 9, 12})
        KillTimer(timer);
    StopRecording();
    TearDownPreviewGraph();
    if (wasRecording) {
        m_bMessage = 1;
        ShowRecordingSavedMessage(0);
        m_bMessage = 0;
    }
    ShowWindow(SW_HIDE);
    CString camera;
    // The usage name is empty when the combo has no window or no selection.
    if (m_cmbCamera.m_hWnd && m_cmbCamera.GetCurSel() >= 0)
        m_cmbCamera.GetLBText(m_cmbCamera.GetCurSel(), camera);
    main->SetUsageCameraName(camera);
    if (main->GetMode() == 2 && main->GetScreenKind() == 2)
        main->BringToForeground();
    CDialog::OnCancel();
}

BOOL CDlgCamera::DestroyWindow()
{
    // The sleep watcher is dropped and session notifications unregistered while m_hWnd is still
    // valid; only then are the list and window destroyed.
    m_pSleepWatcher.reset();
    if (m_hWnd)
        ::WTSUnRegisterSessionNotification(m_hWnd);
    ClearCameraList();
    return CDialog::DestroyWindow();
}

LRESULT CDlgCamera::OnPowerBroadcast(WPARAM event, LPARAM data)
{
    // Suspend acts only on a visible window. A recording stopped here is flagged so that timer 14
    // can report it after resume.
    if (event == kPbtApmSuspend && IsWindowVisible()) {
        if (m_bRecording) {
            StopRecording();
            m_bStoppedBySuspend = 1;
        }
        TearDownPreviewGraph();
    } else if (event == kPbtApmResumeSuspend) {
        // Resume arms timer 14 even when hidden. Timer 14 checks visibility itself.
        SetTimer(14, 1000);
    }
    return Default();
}

void ShowCameraWindow(CDlgCamera& camera, CDIB* captureTarget)
{
    IMainDialogServices* main = GetMainDialog();
    if (!main || !camera.m_hWnd)
        return;
    // An already visible window is only restored from minimised; none of the setup below is
    // repeated.
    if (camera.IsWindowVisible()) {
        if (camera.IsIconic())
            camera.ShowWindow(SW_RESTORE);
        return;
    }
    main->HideMagnifier(FALSE);
    main->BringToForeground();
    camera.m_nCaptureMode = 0;
    camera.m_pCaptureTarget = captureTarget;
    // A canvas already held is kept. Only a missing one is taken from the main dialog.
    if (!camera.m_pCanvas)
        camera.m_pCanvas = main->GetCameraDrawingCanvas();
    if (camera.m_pAdjustment) {
        camera.m_pAdjustment->m_pfnCommand = &CDlgCamera::PanelCommandCallback;
        camera.m_pAdjustment->m_pCommandContext = &camera;
        camera.m_pAdjustment->m_pfnValue = reinterpret_cast<PictureValueCallbackFn>(&CDlgCamera::PictureValueCallback);
        camera.m_pAdjustment->m_pValueContext = &camera;
    }
    // The list is refilled when flagged or empty, and the first item is selected.
    // m_view.m_bRunning is set only if the list had items before the refill.
    if (camera.m_bListRefill || camera.m_cmbCamera.GetCount() == 0) {
        const bool hadItems = camera.m_cmbCamera.GetCount() > 0;
        camera.m_bListRefill = 0;
        camera.EnumCameraDevices();
        if (camera.m_cmbCamera.GetCount() > 0)
            camera.m_cmbCamera.SetCurSel(0);
        if (hadItems)
            camera.m_view.m_bRunning = 1;
    }
    if (CMgrSettingData* settings = main->GetSettings())
        camera.m_nAspect = settings->CameraAspectRatio;
    camera.ResetLayout();
    camera.LayoutView();
    if (camera.m_pCanvas)
        camera.m_pCanvas->ResetDocument();
    // Runs after layout and the document reset, so the selected camera arms the preview start
    // timer against a cleared page.
    camera.OnCbnSelchangeCamera();
    // The window is topmost except in mode 2 with screen kind 2. It is made topmost before showing
    // and again after.
    const bool topmost = !(main->GetMode() == 2 && main->GetScreenKind() == 2);
    if (topmost)
        camera.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Drawing mode 1 is set first, because ResetToolStates(0) applies it through ApplyDrawingMode.
    camera.m_nDrawingMode = 1;
    camera.ResetToolStates(0);
    camera.PlaceCanvas();
    // Screen kind 1 removes the minimise box; every other kind adds it.
    if (main->GetScreenKind() == 1)
        camera.ModifyStyle(WS_MINIMIZEBOX, 0);
    else
        camera.ModifyStyle(0, WS_MINIMIZEBOX);
    camera.m_bShowCanvas = 1;
    camera.ShowWindow(SW_SHOWNORMAL);
    if (topmost)
        camera.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
