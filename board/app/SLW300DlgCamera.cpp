// What the camera window's commands, full screen, still image and recording ask of the main dialog: its camera
// canvas, the mode and pointer values Pan/Tilt and Drawing switch, the still save's result, the panels around a
// minimise, the recording's check messages and the camera's usage counters.
#include "board/app/SLW300Dlg.h"
#include "board/services/AppMessageBox.h"

#include <memory>
#include <utility>

namespace {

constexpr UINT_PTR kTimerCursors = 5;

CWnd* IfCreated(CWnd& window) { return window.GetSafeHwnd() ? &window : nullptr; }

// The canvas is held by a base so that it is built before the link that refers to it and goes after it.
struct OwnedCanvas {
    std::unique_ptr<CDlgCanvas> canvas;
};

// A camera canvas link that owns its canvas: the modal camera window deletes it when it goes.
class COwnedCameraCanvasLink : private OwnedCanvas, public CCameraCanvasLink {
public:
    explicit COwnedCameraCanvasLink(std::unique_ptr<CDlgCanvas> owned)
        : OwnedCanvas{std::move(owned)}, CCameraCanvasLink(*canvas)
    {
    }
    ~COwnedCameraCanvasLink() override
    {
        if (canvas->GetSafeHwnd())
            canvas->DestroyWindow();
    }
};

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

ICameraCanvas* CSLW300Dlg::CreateCameraCanvas(CWnd* owner)
{
    if (!owner || !owner->GetSafeHwnd())
        return nullptr;
    // Like the main camera canvas: a solid fill of black at alpha 1, so that the canvas takes the pointer while the
    // picture under it shows through.
    auto canvas = std::make_unique<CDlgCanvas>(2, owner);
    canvas->m_backgroundKind = 2;
    canvas->m_backgroundImage = nullptr;
    canvas->m_backgroundColor = 0x01000000;
    if (!canvas->Create(IDD_LAYERED_PANEL, owner) || !canvas->GetSafeHwnd())
        return nullptr;
    canvas->ShowWindow(SW_HIDE);
    // Its touch reaches the main dialog like the other canvases'.
    if (m_hWnd)
        canvas->SetOwnerWindow(m_hWnd);
    return new COwnedCameraCanvasLink(std::move(canvas));
}

HWND CSLW300Dlg::GetDevicePointerWindow(int device) const
{
    if (device < 0 || device >= m_arrDevices.GetSize())
        return nullptr;
    const CShellDeviceInfo* r = m_arrDevices[device];
    return r && r->m_hPointerWindow && ::IsWindow(r->m_hPointerWindow) ? r->m_hPointerWindow : nullptr;
}

void CSLW300Dlg::MoveDevicePointer(int device, POINT screen, BOOL fullScreen)
{
    // In the framed whiteboard window the pointer keeps its place in the z-order.
    if (CShellDeviceInfo* r = device >= 0 && device < m_arrDevices.GetSize() ? m_arrDevices[device] : nullptr)
        r->MoveCursorWindow(screen, fullScreen, m_nScreen);
}

void CSLW300Dlg::SetDevicePointerArrow(int device)
{
    if (CShellDeviceInfo* r = device >= 0 && device < m_arrDevices.GetSize() ? m_arrDevices[device] : nullptr)
        r->SetSelectCursor();
}

void CSLW300Dlg::UpdateDevicePointerShape(int device)
{
    if (CShellDeviceInfo* r = device >= 0 && device < m_arrDevices.GetSize() ? m_arrDevices[device] : nullptr)
        r->UpdateCursorShape(FALSE, FALSE, nullptr, FALSE);
}

BOOL CSLW300Dlg::TakeTemporarySystemCursor()
{
    const BOOL lent = m_nMouseStateOverTool != 0;
    m_nMouseStateOverTool = 0;
    return lent;
}

int CSLW300Dlg::ShowMessageBox(HWND owner, LPCWSTR text, UINT flags)
{
    if (m_ctx.messageBox)
        return m_ctx.messageBox->ShowMessageBox(owner, text ? text : L"", flags, 0);
    return ::MessageBoxW(owner, text ? text : L"", L"", flags);
}

void CSLW300Dlg::SetMouseState(int state)
{
    m_nMouseState = state;
    if (state == 0)
        m_nMouseStateOverTool = 0;
}

int CSLW300Dlg::GetCameraWindowStateFlag() const
{
    const CDlgCamera* camera = nullptr;
    if (m_nScreen == 0)
        camera = &m_dlgCamera;
    else if (m_nScreen == 1 || m_nScreen == 2)
        camera = m_bWhiteboardCameraOpen && m_pWhiteboardCamera ? static_cast<const CDlgCamera*>(m_pWhiteboardCamera)
                                                                : &m_dlgCamera;
    if (!camera || !camera->GetSafeHwnd())
        return -1;
    return camera->m_nDrawingMode != 0 ? 1 : 0;
}
