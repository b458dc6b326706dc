// The camera window over one whole monitor with the floating toolbar, and its pointer handling: the pan/tilt drag
// on the picture, the toolbar kept fresh in full screen, activation, clicks, hit tests while the main dialog
// routes pen input, and the panels around a minimise.
#include "board/camera/DlgCamera.h"

#include "board/panels/CameraCanvas.h"
#include "board/panels/DeviceInfo.h"
#include "board/panels/MainDialogServices.h"
#include "filters/orbiscale/Orbiscale.h"
#include "platform/media/CameraControls.h"
#include "platform/window/Clock.h"

namespace {

int RectWidth(const RECT& r)
{
    // RectWidth is used both to compare the window's overlap with each monitor half and to centre
    // the toolbar.
    return r.right - r.left;
}

} // namespace

void CDlgCamera::EnterFullScreen()
{
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return;
    main->HideMagnifier(FALSE);
    m_bFullScreen = 1;
    RECT target;
    main->GetScreenRect(&target);
    RECT window;
    GetWindowRect(&window);
    if (main->GetDisplaySelection() == 0) {
        // Two monitors side by side: the one holding the strictly larger part of the window, else the left.
        const LONG mid = target.right - (target.right - target.left) / 2;
        const RECT left{target.left, target.top, mid, target.bottom};
        // The right half's top is 0 and its bottom is the screen height, so it matches the left
        // half only when the screen rectangle starts at top 0.
        const RECT right{mid, 0, 2 * mid - target.left, target.bottom - target.top};
        RECT onLeft{0, 0, 0, 0};
        RECT onRight{0, 0, 0, 0};
        ::IntersectRect(&onLeft, &left, &window);
        ::IntersectRect(&onRight, &right, &window);
        target = RectWidth(onRight) > RectWidth(onLeft) ? right : left;
    }
    // The window rectangle is saved before the style change, so LeaveFullScreen can put the framed
    // window back where it was.
    m_rcSavedWindow = window;
    ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0);
    MoveWindow(&target, TRUE);
    LayoutView();
    m_cmbCamera.ShowWindow(SW_HIDE);
    for (CCustomButton& button : m_buttons)
        button.ShowWindow(SW_HIDE);

    CWnd* toolBox = main->GetToolBoxWindow();
    // The tool box's visibility is recorded before it is shown, because LeaveFullScreen restores
    // what was visible before, not what full screen showed.
    m_bToolBoxWasVisible = toolBox && toolBox->m_hWnd && toolBox->IsWindowVisible() ? 1 : 0;
    const int screen = main->GetScreenKind();
    // With screen kind 2 the tool box is not shown.
    if (screen != 2 && toolBox && toolBox->m_hWnd) {
        toolBox->ShowWindow(SW_SHOWNOACTIVATE);
        if (CDlgToolBoxBase* panel = main->GetToolBoxPanel(); panel && panel->m_hWnd)
            panel->InvalidateButtons();
    }
    if (screen == 1) {
        if (CWnd* title = main->GetWhiteboardTitleBar(); title && title->m_hWnd) {
            title->ShowWindow(SW_HIDE);
            title->Invalidate(TRUE);
        }
    }
    if (m_pToolbar && m_pToolbar->m_hWnd) {
        m_pToolbar->ShowWindow(SW_SHOW);
        m_pToolbar->InvalidateButtons();
        m_pToolbar->DrawLayer(&m_pToolbar->m_dibLayer);
        m_pToolbar->UpdateLayered();
        RECT bar;
        m_pToolbar->GetWindowRect(&bar);
        const int w = RectWidth(bar), h = bar.bottom - bar.top;
        // The toolbar is centred across the chosen monitor, with its bottom 60 pixels above the
        // monitor's bottom edge. The second call only raises it to topmost without activating it.
        const int x = target.left + (RectWidth(target) - w) / 2;
        const int y = target.bottom - 60 - h;
        m_pToolbar->MoveWindow(x, y, w, h, TRUE);
        m_pToolbar->SetWindowPos(&CWnd::wndTopMost, x, y, w, h, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }
}

void CDlgCamera::LeaveFullScreen()
{
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return;
    // The magnifier is hidden only when it is over the camera window.
    if (main->IsMagnifierOverCamera())
        main->HideMagnifier(TRUE);
    ModifyStyle(0, WS_CAPTION | WS_THICKFRAME);
    MoveWindow(&m_rcSavedWindow, TRUE);
    m_bFullScreen = 0;
    LayoutView();
    if (m_pToolbar && m_pToolbar->m_hWnd)
        m_pToolbar->ShowWindow(SW_HIDE);
    m_cmbCamera.ShowWindow(SW_SHOW);
    for (CCustomButton& button : m_buttons)
        button.ShowWindow(SW_SHOW);
    // The tool box shown for full screen stays; what was visible before comes back.
    const int screen = main->GetScreenKind();
    // The title bar returns only for screen kind 1, and the tool box only for kinds 0 and 1. Both
    // return only when the tool box was visible before full screen.
    if (m_bToolBoxWasVisible) {
        if (screen == 1) {
            if (CWnd* title = main->GetWhiteboardTitleBar(); title && title->m_hWnd) {
                title->ShowWindow(SW_SHOWNOACTIVATE);
                title->Invalidate(TRUE);
            }
        }
        if (screen == 0 || screen == 1) {
            if (CWnd* toolBox = main->GetToolBoxWindow(); toolBox && toolBox->m_hWnd) {
                toolBox->ShowWindow(SW_SHOWNOACTIVATE);
                if (CDlgToolBoxBase* panel = main->GetToolBoxPanel(); panel && panel->m_hWnd)
                    panel->InvalidateButtons();
            }
        }
    }
    // Cleared so a later full screen records visibility afresh.
    m_bToolBoxWasVisible = 0;
    MoveWindow(&m_rcSavedWindow, TRUE);
    LayoutView();
}

void CDlgCamera::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    // Becoming active makes the camera canvas the one that takes edit commands.
    if (state != WA_INACTIVE) {
        // The camera canvas takes the edit commands; the screen's canvas ends its edit state.
        if (IMainDialogServices* main = GetMainDialog())
            main->SetActiveCanvas(1);
    }
    // Timer 11 refreshes undo/redo and the view frame after 50 ms, whether the window gained or
    // lost activation.
    SetTimer(11, 50);
}

// This is the cleanup from OnToolCommand without the canvas selection steps. Any click on the
// window or its frame ends floating menus, sub panels and text input first.
void CDlgCamera::CloseFloatingEditState()
{
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return;
    main->HideSubPanels();
    main->CloseEditMenus();
    main->CommitTextInputs();
    main->CloseQuickToolBars(-1);
}

void CDlgCamera::OnLButtonDown(UINT flags, POINT point)
{
    CloseFloatingEditState();
    CDialog::OnLButtonDown(flags, point);
}

void CDlgCamera::OnRButtonDown(UINT flags, POINT point)
{
    CloseFloatingEditState();
    CDialog::OnRButtonDown(flags, point);
}

void CDlgCamera::OnNcRButtonDown(UINT hitTest, POINT point)
{
    CloseFloatingEditState();
    CDialog::OnNcRButtonDown(hitTest, point);
}

void CDlgCamera::OnNcLButtonDown(UINT hitTest, POINT point)
{
    CloseFloatingEditState();
    IMainDialogServices* main = GetMainDialog();
    const bool buttonOrBorder = hitTest == HTMINBUTTON || hitTest == HTMAXBUTTON || hitTest == HTCLOSE ||
                                (hitTest >= HTLEFT && hitTest <= HTBOTTOMRIGHT);
    // Minimise, maximise, close and borders keep the default handling, as does every press while
    // the main dialog is in mouse state 1.
    if (!main || main->GetMouseState() == 1 || buttonOrBorder) {
        CDialog::OnNcLButtonDown(hitTest, point);
        return;
    }
    // While the main dialog routes pen input it moves the window itself: a caption press only activates.
    if (hitTest == HTCAPTION)
        SetActiveWindow();
}

LRESULT CDlgCamera::OnNcHitTest(POINT point)
{
    // The real hit code is kept in m_nLastHitTest even when the system is told otherwise below.
    const LRESULT code = CDialog::OnNcHitTest(point);
    m_nLastHitTest = static_cast<UINT>(code);
    IMainDialogServices* main = GetMainDialog();
    // In mouse state 0 the borders are reported as client area, so the system starts no resize
    // loop and the pen's drags go through ContinueDrag instead.
    if (main && main->GetMouseState() == 0 && code >= HTLEFT && code <= HTBOTTOMRIGHT)
        return HTCLIENT;
    return code;
}

void CDlgCamera::OnSysCommand(UINT id, LPARAM lParam)
{
    IMainDialogServices* main = GetMainDialog();
    // The low four bits of a system command are masked off, as the SC_ codes require.
    if ((id & 0xFFF0) == SC_MINIMIZE && main) {
        int bits = 0;
        // Bit 0x01 records a visible tool box and bit 0x10 a visible slide show bar. They are
        // handed to the main dialog before the window minimises.
        if (CWnd* toolBox = main->GetToolBoxWindow(); toolBox && toolBox->m_hWnd && toolBox->IsWindowVisible())
            bits |= 0x01;
        if (CWnd* bar = main->GetSlideShowBarWindow(); bar && bar->m_hWnd && bar->IsWindowVisible())
            bits |= 0x10;
        main->SetRememberedPanels(bits);
        CWnd* magnifier = main->GetMagnifierInUse();
        if (main->IsMagnifierOverCamera() && magnifier && magnifier->m_hWnd && magnifier->IsWindowVisible()) {
            main->HideMagnifier(TRUE);
            m_bMagnifierHiddenByMinimise = 1;
        }
    } else if ((id & 0xFFF0) == SC_RESTORE) {
        CWnd* magnifier = main ? main->GetMagnifierInUse() : nullptr;
        // Only a magnifier that this window hid on minimise is shown again on restore, and the
        // flag is cleared either way.
        if (m_bMagnifierHiddenByMinimise && magnifier && magnifier->m_hWnd)
            magnifier->ShowWindow(SW_SHOW);
        m_bMagnifierHiddenByMinimise = 0;
    }
    CDialog::OnSysCommand(id, lParam);
}

BOOL CDlgCamera::RouteEnlargeArea(UINT message, POINT p)
{
    IMainDialogServices* main = GetMainDialog();
    CWnd* canvas = m_pCanvas ? m_pCanvas->GetWindow() : nullptr;
    CMouseInfo* first = main ? main->GetDeviceInfo(0) : nullptr;
    // Applies only in Pan/Tilt with a canvas window, and only when device 0 holds the enlarge-area
    // tool.
    if (m_nDrawingMode != 0 || !canvas || !canvas->m_hWnd || !first || first->m_penCurrent.nKind != kToolCameraDrawing)
        return FALSE;
    // The canvas lets the pointer through in Pan/Tilt, so the area the tool drags is handed to it here, as the
    // first device's, with the device's own pointer mark instead of the system cursor.
    RECT area{0, 0, 0, 0};
    canvas->GetWindowRect(&area);
    const BOOL inside = ::PtInRect(&area, p);
    HWND pointer = main->GetDevicePointerWindow(0);
    if (inside) {
        // The cursor counter is driven below -10 while the pointer is over the canvas, and the
        // device's pointer mark follows instead. Capture keeps later mouse messages coming to this
        // window.
        while (::ShowCursor(FALSE) >= -10) {
        }
        main->MoveDevicePointer(0, p, FALSE);
        main->UpdateDevicePointerShape(0);
        if (pointer && !::IsWindowVisible(pointer) &&
            (!first->m_isTouch || first->m_penCurrent.nKind == 9 || main->GetScreenKind() == 2))
            ::ShowWindow(pointer, SW_SHOWNOACTIVATE);
        m_bCaptured = 1;
        SetCapture();
    } else if (m_pCanvas->IsStrokeInProgress(0)) {
        main->MoveDevicePointer(0, p, FALSE);
    } else if (m_bCaptured) {
        m_bCaptured = 0;
        ::ReleaseCapture();
        // On leaving the canvas with no stroke, the counter is raised until it is at least 0, so
        // the system cursor is visible again.
        while (::ShowCursor(TRUE) < 0) {
        }
        if (pointer)
            ::ShowWindow(pointer, SW_HIDE);
    }
    POINT client = p;
    canvas->ScreenToClient(&client);
    // A stroke starts only from a press inside the canvas. Moves continue it only while it is
    // running, and a release ends it. All three use canvas client coordinates.
    if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) && inside) {
        m_bAreaStroke = 1;
        m_pCanvas->BeginStroke(0, client);
    } else if (message == WM_LBUTTONUP) {
        if (m_bAreaStroke)
            m_pCanvas->EndStroke(0, client);
        m_bAreaStroke = 0;
    } else if (message == WM_MOUSEMOVE && m_bAreaStroke) {
        m_pCanvas->ContinueStroke(0, client);
    }
    // TRUE whenever the tool is active, so PreTranslateMessage skips the pan/tilt handling for
    // these messages.
    return TRUE;
}

BOOL CDlgCamera::PreTranslateMessage(MSG* msg)
{
    const UINT message = msg->message;
    const bool mouse = message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
                       message == WM_LBUTTONDBLCLK;
    IMainDialogServices* main = GetMainDialog();
    // Only mouse messages for this window or its children are handled. The point is read from the
    // cursor in screen coordinates, not from the message.
    if (mouse && main && m_hWnd && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        POINT p{0, 0};
        ::GetCursorPos(&p);
        if (RouteEnlargeArea(message, p))
            return CDialog::PreTranslateMessage(msg);
        RECT view{0, 0, 0, 0};
        m_view.GetWindowRect(&view);
        bool onPicture = false;
        if (::PtInRect(&view, p)) {
            const HWND under = ::WindowFromPoint(p);
            const HWND canvas = m_pCanvas && m_pCanvas->GetWindow() ? m_pCanvas->GetWindow()->m_hWnd : nullptr;
            // The picture counts as hit when the window under the cursor is this dialog, the
            // canvas, the view or the view's first child.
            onPicture = under == m_hWnd || (canvas && under == canvas) || under == m_view.m_hWnd ||
                        (under && under == ::GetWindow(m_view.m_hWnd, GW_CHILD));
        }
        if (!onPicture && m_bCaptured) {
            m_bCaptured = 0;
            ::ReleaseCapture();
        }
        if (m_nDrawingMode == 0 && onPicture) {
            // Capture and the move cursor are applied whenever the view allows pan dragging and
            // the cursor is over the picture in Pan/Tilt, even without a press.
            if (m_view.m_bPanDragAllowed) {
                m_bCaptured = 1;
                SetCapture();
                ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEALL));
            }
            if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
                m_ptPanAnchor = p;
                long pan = 0, tilt = 0;
                // The starting pan and tilt come from the camera control for models 7 to 9 and
                // from the Orbiscale filter otherwise. A reading that fails leaves 0.
                if (m_nModelCode >= 7 && m_nModelCode <= 9) {
                    CAMERA_PROPERTY_VALUE value{};
                    if (m_cameraControl.GetProperty(m_pCaptureFilter.get(), IID_IAMCameraControl, CameraControl_Pan,
                                                    &value) == 0)
                        pan = value.nValue;
                    if (m_cameraControl.GetProperty(m_pCaptureFilter.get(), IID_IAMCameraControl, CameraControl_Tilt,
                                                    &value) == 0)
                        tilt = value.nValue;
                } else if (void* q = nullptr;
                           m_pOrbiscaleFilter && m_pOrbiscaleFilter->QueryInterface(IID_IIPOrbiscale, &q) == S_OK && q) {
                    int32_t x = 0, y = 0;
                    if (static_cast<IIPOrbiscale*>(q)->GetPan(&x, &y) == S_OK)
                        pan = x, tilt = y;
                }
                m_nPanTarget = pan;
                m_nTiltTarget = tilt;
                // Readings one off the targets: the follow timer sees movement at first.
                m_nLastPan = pan + 1;
                m_nLastTilt = tilt + 1;
                SetCapture();
                m_bPanDrag = 1;
            }
        }
        if (message == WM_MOUSEMOVE) {
            // Models other than 9 pan by each move's delta while the button is held, and the
            // anchor follows the cursor.
            if (m_bPanDrag && m_nModelCode != 9 && (msg->wParam & MK_LBUTTON)) {
                PanTiltByDrag(p.x - m_ptPanAnchor.x, p.y - m_ptPanAnchor.y);
                m_ptPanAnchor = p;
            }
            if (m_bFullScreen) {
                // In full screen, a move that comes more than a second after the cursor left the
                // toolbar redraws the toolbar. Each move restarts timer 3.
                if (::GetTickCount() - m_dwToolbarLeaveTick > 1000 && m_pToolbar && m_pToolbar->m_hWnd &&
                    m_pToolbar->IsWindowVisible()) {
                    m_pToolbar->ShowWindow(SW_SHOW);
                    m_pToolbar->InvalidateButtons();
                    m_pToolbar->RedrawLayer();
                }
                SetTimer(3, 2000);
            }
        } else if (message == WM_LBUTTONUP && m_bPanDrag) {
            ::ReleaseCapture();
            m_bPanDrag = 0;
            // Model 9 moves once per drag, by the whole movement.
            if (m_nModelCode == 9)
                PanTiltByDrag(p.x - m_ptPanAnchor.x, p.y - m_ptPanAnchor.y);
        }
    }
    // A close from the system menu is turned into OnCancel and is not passed on.
    if (message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE) {
        OnCancel();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}
