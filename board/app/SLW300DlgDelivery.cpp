// Device input delivered to the camera window and its two panels, to the whiteboard's page list and to the
// canvases' edit menus, and the registration of the program's windows for touch input.
#include "board/app/SLW300App.h"
#include "board/app/SLW300Dlg.h"
#include "board/canvas/DlgThumbnail.h"
#include "board/panels/ToolBoxSubDlg.h"
#include "platform/window/OsVersion.h"

namespace {

// Routes a pen or touch device's press, move and release to the whiteboard's page list view, the
// camera window's frame and the camera's toolbar and adjustment panels by calling those windows'
// own mouse handlers, and registers the program's windows for touch. Each target stores the device
// that began its drag (m_routedDevice or m_nDragDevice), and moves from any other device are
// dropped. A routed flag is raised only for the length of each handler call. The window tests let
// the caller pick a target on a press, and later moves and the release go to the window the caller
// passes as dragged.
POINT ToClient(HWND w, POINT screen)
{
    ::ScreenToClient(w, &screen);
    return screen;
}

// A camera panel's own mouse handlers run for a device: its drag device set and the call marked as routed.
template <class Panel>
void PressPanelFor(Panel& panel, int device, POINT screen)
{
    // The device is stored before the handler runs, so MovePanelFor afterwards forwards moves only
    // from this device.
    panel.m_nDragDevice = device;
    panel.m_bRouted = 1;
    // The handler expects client coordinates, so the screen point is converted against the panel's
    // own window.
    panel.OnLButtonDown(MK_LBUTTON, ToClient(panel.m_hWnd, screen));
    panel.m_bRouted = 0;
}

template <class Panel>
void MovePanelFor(Panel& panel, int device, POINT screen)
{
    // A move from a device other than the one that pressed the panel is dropped; e.g. device 3
    // pressed and device 5 moving does nothing.
    if (panel.m_nDragDevice != device)
        return;
    panel.m_bRouted = 1;
    panel.OnMouseMove(MK_LBUTTON, ToClient(panel.m_hWnd, screen));
    panel.m_bRouted = 0;
}

}  // namespace

// ---- window tests ----

CThumbnailView* CSLW300Dlg::PageListView()
{
    // Screen 0 has no page list; on the other screens the view counts only when both the list
    // dialog and its inner view have windows.
    CDlgThumbnail* list = m_nScreen == 0 ? nullptr : m_dlgWhiteboardCanvas.GetPageList();
    return list && list->GetSafeHwnd() && list->m_view && list->m_view->GetSafeHwnd() ? list->m_view : nullptr;
}

BOOL CSLW300Dlg::IsPageListView(HWND w)
{
    CThumbnailView* view = PageListView();
    // A null handle never matches, and nothing matches while no page list view exists.
    return w && view && w == view->m_hWnd;
}

BOOL CSLW300Dlg::IsPageListDialog(HWND w)
{
    CDlgThumbnail* list = m_nScreen == 0 ? nullptr : m_dlgWhiteboardCanvas.GetPageList();
    return w && list && list->GetSafeHwnd() && w == list->m_hWnd;
}

BOOL CSLW300Dlg::IsCameraWindow(HWND w)
{
    return w && m_dlgCamera.GetSafeHwnd() && w == m_dlgCamera.m_hWnd;
}

BOOL CSLW300Dlg::IsCameraPanel(HWND w)
{
    return w && ((m_dlgCameraToolbar.GetSafeHwnd() && w == m_dlgCameraToolbar.m_hWnd) ||
                 (m_dlgCameraAdjustment.GetSafeHwnd() && w == m_dlgCameraAdjustment.m_hWnd));
}

// ---- tip down ----

BOOL CSLW300Dlg::PageListDragRuns()
{
    CThumbnailView* view = PageListView();
    // True only while the window recorded as dragged is the page list view and the view itself
    // reports an active drag.
    return view && m_hDraggedWindow == view->m_hWnd && view->m_dragActive;
}

void CSLW300Dlg::DeliverDownToPageList(int device, POINT point)
{
    CThumbnailView* view = PageListView();
    if (!view)
        return;
    const POINT client = ToClient(view->m_hWnd, point);
    RECT rc;
    view->GetClientRect(&rc);
    // Presses outside the view's client rectangle are not delivered to the list.
    if (!::PtInRect(&rc, client))
        return;
    // Another device's drag in the list keeps the list.
    if (view->m_routedDevice >= 0 && view->m_routedDevice != device)
        return;
    // The view is claimed for this device; DeliverDragMove forwards list moves only from the
    // device stored here.
    view->m_routedDevice = device;
    view->m_routed = 1;
    view->OnLButtonDown(MK_LBUTTON, client);
    view->m_routed = 0;
}

void CSLW300Dlg::DeliverDownToCameraWindow(int device, POINT point)
{
    CDlgCamera& camera = m_dlgCamera;
    const POINT client = ToClient(camera.m_hWnd, point);
    RECT rc;
    camera.GetClientRect(&rc);
    // Presses inside the client area return here; only presses on the frame start a routed move or
    // resize.
    if (::PtInRect(&rc, client))
        return;
    // The frame: the window's own hit test names a move or an edge. While devices are routed the window answers
    // edges as client (so that the system sizes nothing) and keeps the real code.
    camera.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    // The code is read back from m_nLastHitTest rather than from the message result, because the
    // result may be the substituted client code.
    const int code = static_cast<int>(camera.m_nLastHitTest);
    // Only HTCAPTION and the edge and corner codes HTLEFT through HTBOTTOMRIGHT start a drag; any
    // other code leaves the press unhandled.
    if (code != HTCAPTION && (code < HTLEFT || code > HTBOTTOMRIGHT))
        return;
    RECT window;
    camera.GetWindowRect(&window);
    camera.m_nDragDevice = device;
    camera.m_bDragging = 1;
    camera.m_nDragMode = code;
    if (code == HTCAPTION) {
        // A move keeps the grab offset from the window's top-left corner; e.g. a press at (500,
        // 300) on a window at (400, 250) stores (100, 50).
        camera.m_ptGrab = POINT{point.x - window.left, point.y - window.top};
        // When m_nOsCode is 600 or 601 and desktop composition is off, the camera canvas is hidden
        // for the move.
        if ((m_nOsCode == 600 || m_nOsCode == 601) && !CSLW300App::IsDwmCompositionEnabled())
            camera.ShowCanvas(0);
    } else {
        // A resize keeps the press point and the window rectangle at the press instead of a grab
        // offset.
        camera.m_ptDragStart = point;
        camera.m_rcDragStart = window;
    }
}

void CSLW300Dlg::DeliverDownToCameraPanel(HWND under, int device, POINT point)
{
    // A handle that matches neither panel is ignored.
    if (under == m_dlgCameraToolbar.GetSafeHwnd())
        PressPanelFor(m_dlgCameraToolbar, device, point);
    else if (under == m_dlgCameraAdjustment.GetSafeHwnd())
        PressPanelFor(m_dlgCameraAdjustment, device, point);
}

// ---- moves of the drag device ----

void CSLW300Dlg::DeliverDragMove(CWnd* dragged, int device, POINT point)
{
    if (!dragged)
        return;
    if (CThumbnailView* view = PageListView(); view && dragged == view) {
        // On screen 2 list moves are not forwarded, and on other screens only the device that
        // claimed the list in DeliverDownToPageList moves it.
        if (m_nScreen != 2 && view->m_routedDevice == device) {
            view->m_routed = 1;
            view->OnMouseMove(MK_LBUTTON, ToClient(view->m_hWnd, point));
            view->m_routed = 0;
        }
    } else if (dragged == &m_dlgCamera) {
        m_dlgCamera.ContinueDrag(device, point);
    } else if (dragged == &m_dlgCameraToolbar) {
        MovePanelFor(m_dlgCameraToolbar, device, point);
    } else if (dragged == &m_dlgCameraAdjustment) {
        MovePanelFor(m_dlgCameraAdjustment, device, point);
    }
}

BOOL CSLW300Dlg::DeliverHoverMove(int device, POINT point)
{
    (void)device;
    // While a press that began on one of the program's own windows is held, hover is left to the
    // caller and FALSE is returned.
    if (m_bPressedOnOwnWindow)
        return FALSE;
    HWND under = ::WindowFromPoint(point);
    if (!under)
        return FALSE;
    // Over the page list dialog the system cursor follows the device except on screen 2, and TRUE
    // is returned either way.
    if (IsPageListDialog(under)) {
        if (m_nScreen != 2)
            ::SetCursorPos(point.x, point.y);
        return TRUE;
    }
    CDlgCamera* camera = GetCameraWindowOfScreen();
    const bool cameraShown = camera && camera->GetSafeHwnd() && camera->IsWindowVisible();
    // Hover is handled only over a camera window that is shown and has a nonzero m_nDrawingMode.
    if (!cameraShown || camera->m_nDrawingMode == 0)
        return FALSE;
    CWnd* lupe = MagnifierWindowInUse();
    // Child windows of the camera or of the magnifier in use count as over them.
    const bool overCamera = under == camera->m_hWnd || ::IsChild(camera->m_hWnd, under);
    const bool overLupe = lupe && lupe->GetSafeHwnd() && lupe->IsWindowVisible() &&
                          (under == lupe->m_hWnd || ::IsChild(lupe->m_hWnd, under));
    if (!overCamera && !overLupe)
        return FALSE;
    // With no mouse state active, the system cursor is shown and m_nMouseStateOverTool records
    // that it was shown over a tool.
    if (!m_nMouseState) {
        ShowSystemCursor(1);
        m_nMouseStateOverTool = 1;
    }
    if (m_nScreen != 2)
        ::SetCursorPos(point.x, point.y);
    return TRUE;
}

// ---- tip up of the drag device ----

void CSLW300Dlg::DeliverDragEnd(CWnd* dragged, int device, POINT point)
{
    if (!dragged)
        return;
    if (CThumbnailView* view = PageListView(); view && dragged == view)
        view->EndDeviceDrag(device, ToClient(view->m_hWnd, point));
    else if (dragged == &m_dlgCamera)
        m_dlgCamera.EndDrag(device);
    else if (dragged == &m_dlgCameraToolbar)
        m_dlgCameraToolbar.EndDrag(device);
    else if (dragged == &m_dlgCameraAdjustment)
        m_dlgCameraAdjustment.EndDrag(device);
}

// ---- touch registration ----

BOOL CSLW300Dlg::HasTouchSupport() const
{
    return m_input.m_wmTouch.m_bAvailable;
}

BOOL CSLW300Dlg::RegisterForTouch(HWND window)
{
    return m_input.m_wmTouch.RegisterWindow(window);
}

void CSLW300Dlg::RegisterToolBoxTouchButtons()
{
    RegisterTouchButtons(&m_dlgToolBox);
}

void CSLW300Dlg::RegisterTouchWindows()
{
    // Registration is skipped when m_nOsCode is below 601 or the touch input reports it is not
    // available.
    if (m_nOsCode < 601 || !HasTouchSupport())
        return;
    CWnd* windows[] = {this,           &m_dlgTitleBar,    &m_dlgWhiteboardCanvas, &m_dlgDesktopCanvas,
                       &m_dlgCameraCanvas, &m_dlgToolBox, &m_dlgOtherTools,       &m_dlgEraser,
                       &m_dlgFormatting, &m_dlgPenSettings, &m_dlgCameraToolbar,  &m_dlgCameraAdjustment,
                       &m_dlgPageCtrl,   &m_dlgPageNumber,  &m_dlgSubToolbar};
    // Windows not yet created are skipped, so calling this before some panels exist leaves them
    // unregistered.
    for (CWnd* w : windows)
        if (w->GetSafeHwnd())
            RegisterForTouch(w->m_hWnd);
    // The buttons of these bars are registered in addition to the bar windows themselves.
    for (CWnd* bar : {static_cast<CWnd*>(&m_dlgTitleBar), static_cast<CWnd*>(&m_dlgSubToolbar),
                      static_cast<CWnd*>(&m_dlgPageNumber), static_cast<CWnd*>(&m_dlgPageCtrl),
                      static_cast<CWnd*>(&m_dlgToolBox)})
        RegisterTouchButtons(bar);
    // These pass the touch they receive on to the main dialog.
    m_dlgWhiteboardCanvas.SetOwnerWindow(m_hWnd);
    m_dlgDesktopCanvas.SetOwnerWindow(m_hWnd);
    m_dlgCameraCanvas.SetOwnerWindow(m_hWnd);
    CDlgToolBoxBase* panels[] = {&m_dlgTitleBar,        &m_dlgToolBox,      &m_dlgOtherTools, &m_dlgEraser,
                                 &m_dlgFormatting,      &m_dlgPenSettings,  &m_dlgCameraToolbar,
                                 &m_dlgCameraAdjustment, &m_dlgToolBoxMenu, &m_dlgSubToolbar, &m_dlgPageCtrl,
                                 &m_dlgPageNumber};
    // Each panel's m_hOwnerWnd and the camera window's m_hTouchTarget point at the main dialog,
    // like the canvases' owner windows above.
    for (CDlgToolBoxBase* p : panels)
        p->m_hOwnerWnd = m_hWnd;
    m_dlgCamera.m_hTouchTarget = m_hWnd;
}
