// What the camera window's commands, full screen, still image and recording ask of the main dialog: its camera
// canvas, the mode and pointer values Pan/Tilt and Drawing switch, the still save's result, the panels around a
// minimise, the recording's check messages and the camera's usage counters.
#include "board/app/SLW300Dlg.h"

namespace {

constexpr UINT_PTR kTimerCursors = 5;

CWnd* IfCreated(CWnd& window) { return window.GetSafeHwnd() ? &window : nullptr; }

} // namespace

ICameraCanvas* CSLW300Dlg::GetCameraDrawingCanvas()
{
    if (!m_dlgCameraCanvas.GetSafeHwnd())
        return nullptr;
    if (!m_pCameraCanvasLink)
        m_pCameraCanvasLink = std::make_unique<CCameraCanvasLink>(m_dlgCameraCanvas);
    return m_pCameraCanvasLink.get();
}

void CSLW300Dlg::EndScreenCanvasEditing()
{
    CDlgCanvas& canvas = ScreenCanvas();
    if (!canvas.GetSafeHwnd())
        return;
    canvas.EndEditing(FALSE);
    canvas.CloseEditMenuFor(-1);
}

void CSLW300Dlg::ShowRememberedPanels()
{
    if ((m_nRememberedPanels & 0x01) && m_dlgToolBox.GetSafeHwnd())
        m_dlgToolBox.ShowWindow(SW_SHOW);
    if ((m_nRememberedPanels & 0x10) && m_dlgSlideShow.GetSafeHwnd())
        m_dlgSlideShow.ShowWindow(SW_SHOW);
}

INT_PTR CSLW300Dlg::ShowRecordingCheckMessage(HWND owner, int kind, const CString& text)
{
    return ShowCheckMessage(owner ? CWnd::FromHandle(owner) : GetDialogOwner(), kind, text);
}

void CSLW300Dlg::ClearScreenCanvasSelection()
{
    CDlgCanvas& canvas = ScreenCanvas();
    if (!canvas.GetSafeHwnd())
        return;
    canvas.ClearSelection();
    canvas.m_rerender = 1;
    canvas.Invalidate(TRUE);
}

CWnd* CSLW300Dlg::GetDesktopCanvasWindow() { return IfCreated(m_dlgDesktopCanvas); }

void CSLW300Dlg::StartPointerTimer()
{
    if (m_hWnd)
        SetTimer(kTimerCursors, 100);
}

CWnd* CSLW300Dlg::GetWhiteboardTitleBar() { return IfCreated(m_dlgTitleBar); }

CWnd* CSLW300Dlg::GetSlideShowBarWindow() { return IfCreated(m_dlgSlideShow); }

void CSLW300Dlg::CountCameraCommand(int command)
{
    switch (command) {
    case 400: ++m_nCameraRecordCount; break;
    case 410: ++m_nCameraTimeLapseCount; break;
    case 406: ++m_nCameraUseImageCount; break;
    default: break;
    }
}
