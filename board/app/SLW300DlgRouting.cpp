// Each device's down, move, up and right-button events delivered to the window under its point: panel buttons
// pressed on behalf of the device, panels dragged by it, strokes on a canvas or through a magnifier, and the
// right-click behaviours.
#include <algorithm>

#include "board/app/SLW300Dlg.h"
#include "board/panels/CustomControls.h"
#include "board/panels/ToolBoxButton.h"
#include "board/panels/ToolBoxSubDlg.h"
#include "board/services/MgrSettingData.h"

namespace {

// True only for a non-null handle whose window class name is exactly "Button"; any other class, or
// a failed lookup, gives false.
bool IsButtonClass(HWND w)
{
    wchar_t buf[32] = {};
    return w && ::GetClassNameW(w, buf, 32) > 0 && std::wstring(buf) == L"Button";
}

// Half-open test against the window's screen rectangle: the left and top edges count as inside,
// the right and bottom edges as outside. A window without a handle contains no point.
BOOL In(CWnd& w, POINT p)
{
    if (!w.GetSafeHwnd())
        return FALSE;
    RECT r;
    w.GetWindowRect(&r);
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// False both for a window that was never created and for one that exists but is hidden.
BOOL Visible(CWnd& w)
{
    return w.GetSafeHwnd() && w.IsWindowVisible();
}

// The screen point under a point of a magnifier's view.
POINT MapThroughLupe(CLupeDialog& lupe, POINT p)
{
    RECT client;
    lupe.GetClientRect(&client);
    // The offset is taken from the client area's top-left in screen coordinates, so the
    // magnifier's frame is left out.
    POINT origin{client.left, client.top};
    lupe.ClientToScreen(&origin);
    // A zoom of zero or below falls back to 1 so the division below can't be by zero. Example:
    // origin (100,50), zoom 2, source top-left (300,200), point (140,70) gives (20+300, 10+200) =
    // (320,210); the float result is truncated toward zero.
    const float zoom = lupe.m_fZoom > 0 ? lupe.m_fZoom : 1.0f;
    return POINT{static_cast<LONG>((p.x - origin.x) / zoom + lupe.m_rcSource.left),
                 static_cast<LONG>((p.y - origin.y) / zoom + lupe.m_rcSource.top)};
}

POINT RelativeTo(CWnd& w, POINT p)
{
    // Offsets are from the window rectangle, not the client area. With no handle the rectangle
    // stays zero and the point comes back unchanged. Example: window at (200,100), point (250,130)
    // gives (50,30).
    RECT r{0, 0, 0, 0};
    if (w.GetSafeHwnd())
        w.GetWindowRect(&r);
    return POINT{p.x - r.left, p.y - r.top};
}

// A routed press or release of a panel button for a device.
void PressButton(CWnd* target, int device, POINT screen, bool down)
{
    // A null target, such as a handle with no permanent MFC object, is ignored.
    if (!target)
        return;
    POINT client = screen;
    target->ScreenToClient(&client);
    // The three button types are tried in this order, and any other window gets nothing. The
    // device is stored only on a press, so a release keeps the device recorded at press time. The
    // routed flag is set only for the length of the handler call.
    if (auto* tool = dynamic_cast<CToolBoxButton*>(target)) {
        if (down)
            tool->m_nDevice = device;
        tool->m_bRouted = 1;
        down ? tool->OnLButtonDown(MK_LBUTTON, client) : tool->OnLButtonUp(0, client);
        tool->m_bRouted = 0;
    } else if (auto* sub = dynamic_cast<CToolBoxSubButton*>(target)) {
        // An edit-menu button takes the device's position as its press point.
        if (down) {
            sub->m_nDevice = device;
            sub->m_ptPressScreen = screen;
        }
        sub->m_bRouted = 1;
        down ? sub->OnLButtonDown(MK_LBUTTON, client) : sub->OnLButtonUp(0, client);
        sub->m_bRouted = 0;
    } else if (auto* custom = dynamic_cast<CCustomButton*>(target)) {
        if (down)
            custom->m_nDevice = device;
        custom->m_bRouted = TRUE;
        down ? custom->OnLButtonDown(MK_LBUTTON, client) : custom->OnLButtonUp(0, client);
        custom->m_bRouted = FALSE;
    }
}

}  // namespace

// ---- window tests ----

BOOL CSLW300Dlg::IsPanelButton(HWND w)
{
    // The handle must be a live window of class Button before its parents are examined.
    if (!w || !::IsWindow(w) || !IsButtonClass(w))
        return FALSE;
    HWND parent = ::GetParent(w);
    // The edit menus hang below their canvas too, but their buttons are the edit menu's own case.
    if (!parent || IsEditMenu(parent))
        return FALSE;
    // A button counts when its parent is one of these panels or a direct child of one. Panels that
    // aren't created are skipped.
    CWnd* owners[] = {&m_dlgDesktopCanvas, &m_dlgWhiteboardCanvas, &m_dlgCameraCanvas, &m_dlgCameraToolbar,
                      &m_dlgSlideShow,     &m_dlgPenSettings,      &m_dlgFormatting,   &m_dlgEraser,
                      &m_dlgOtherTools,    &m_dlgToolBoxMenu,      &m_dlgCameraAdjustment, &m_dlgToolBox,
                      &m_dlgTitleBar,      &m_dlgSubToolbar,       &m_dlgPageCtrl,     &m_dlgPageNumber,
                      &m_dlgWhiteboard,    &m_dlgCaptureRange};
    for (CWnd* o : owners)
        if (o->GetSafeHwnd() && (parent == o->m_hWnd || ::GetParent(parent) == o->m_hWnd))
            return TRUE;
    // Quick tool bars count only as the button's direct parent, not as its grandparent.
    for (int i = 0; i < m_arrQuickToolBars.GetSize(); ++i)
        if (m_arrQuickToolBars[i] && m_arrQuickToolBars[i]->GetSafeHwnd() == parent)
            return TRUE;
    return FALSE;
}

BOOL CSLW300Dlg::IsEditMenu(HWND w)
{
    if (!w)
        return FALSE;
    // Compares against the edit menu each of the three canvases reports. A canvas that reports
    // none is skipped.
    for (CDlgCanvas* c : {&m_dlgDesktopCanvas, &m_dlgWhiteboardCanvas, &m_dlgCameraCanvas})
        if (CToolBoxSubDlg* menu = c->GetEditMenu(); menu && menu->GetSafeHwnd() == w)
            return TRUE;
    return FALSE;
}

BOOL CSLW300Dlg::IsEditMenuButton(HWND w)
{
    // Only the direct parent is tested, so a button nested deeper inside an edit menu doesn't
    // count.
    return w && IsButtonClass(w) && IsEditMenu(::GetParent(w));
}

BOOL CSLW300Dlg::IsCameraButton(HWND w)
{
    // Only direct children of the camera dialog count.
    return w && ::IsWindow(w) && IsButtonClass(w) && m_dlgCamera.GetSafeHwnd() && ::GetParent(w) == m_dlgCamera.m_hWnd;
}

BOOL CSLW300Dlg::IsSubPanel(HWND w)
{
    // Matches the five panel handles themselves, not their children. Callers test the parent
    // separately to cover child windows.
    return w && (w == m_dlgPenSettings.GetSafeHwnd() || w == m_dlgFormatting.GetSafeHwnd() ||
                 w == m_dlgEraser.GetSafeHwnd() || w == m_dlgOtherTools.GetSafeHwnd() ||
                 w == m_dlgToolBoxMenu.GetSafeHwnd());
}

// ---- down ----

void CSLW300Dlg::OnPenDown(int device, POINT point, int doubleTap, int absolute)
{
    // An index out of range or an empty slot drops the event without any effect.
    CShellDeviceInfo* r = device >= 0 && device < m_arrDevices.GetSize() ? m_arrDevices[device] : nullptr;
    if (!r)
        return;
    CDlgCanvas& main = MainCanvas();
    // 2.
    if (PageListDragRuns())
        return;
    // 1.
    if (m_nScreen == 2) {
        // When m_nScreen is 2, the system cursor position replaces the reported point, except for
        // touch devices and for a null device reporting absolute coordinates.
        if (!r->m_bTouch && !(r->m_bNullDevice && absolute))
            ::GetCursorPos(&point);
        // The camera canvas is excluded only while it is visible, since it then lies over the
        // whiteboard canvas.
        m_bOverCanvas = In(m_dlgWhiteboardCanvas, point) && !(Visible(m_dlgCameraCanvas) && In(m_dlgCameraCanvas, point));
    } else {
        m_bOverCanvas = In(main, point);
    }
    // 3.
    HWND under = ::WindowFromPoint(point);
    if (!under)
        return;
    // This is null for windows without a permanent MFC object. PressButton ignores a null window,
    // and the other branches identify their window by its handle first.
    CWnd* window = CWnd::FromHandlePermanent(under);
    CDlgQuickToolBar* quickBar = nullptr;
    // If several bars matched, the loop would keep the last one.
    for (int i = 0; i < m_arrQuickToolBars.GetSize(); ++i)
        if (m_arrQuickToolBars[i] && m_arrQuickToolBars[i]->GetSafeHwnd() == under)
            quickBar = m_arrQuickToolBars[i];
    const bool toolBox = under == m_dlgToolBox.GetSafeHwnd();
    const bool capture = under == m_dlgCaptureRange.GetSafeHwnd();
    const bool spotShade = (m_pSpotlight && under == m_pSpotlight->GetSafeHwnd()) ||
                           (m_pShade && under == m_pShade->GetSafeHwnd());
    const bool lupe = under == m_dlgLupe.GetSafeHwnd() || (m_pLupeEx && under == m_pLupeEx->GetSafeHwnd());
    const bool panelButton = IsPanelButton(under);
    const bool pageList = IsPageListView(under);
    const bool cameraWindow = IsCameraWindow(under);
    const bool cameraPanel = IsCameraPanel(under);
    // 5.
    if (m_nScreen == 2) {
        // When m_nScreen is 2, presses on these windows are dropped entirely, so none of the later
        // steps, including edit-menu closing, run for them.
        if (panelButton || IsEditMenuButton(under) || IsCameraButton(under) || quickBar || capture || pageList ||
            cameraWindow || cameraPanel)
            return;
        if (toolBox) {
            m_dlgToolBox.UpdateToolButtons(-1, 1, -1);
            return;
        }
        if (spotShade && r->m_bTouch)
            r->SetSelectCursor();
    } else if (toolBox || quickBar || capture || pageList || cameraWindow || cameraPanel) {
        // One drag state: a second device pressing a draggable panel takes it over.
        m_nDragDevice = device;
        // The saved rectangle and point let OnPenMove place a directly moved window at start plus
        // offset. Example: left 400, press x 500, move to x 530 gives left 430. OnPenUp clears
        // these fields.
        m_hDraggedWindow = under;
        ::GetWindowRect(under, &m_rcDragStart);
        m_ptDragStart = point;
        if (r->m_bTouch)
            r->SetSelectCursor();
    } else if (spotShade && r->m_bTouch) {
        r->SetSelectCursor();
    }
    // 6.
    if (m_bOverCanvas) {
        m_bPressedOnOwnWindow = 1;
    } else {
        // Off the canvas, ownership is tested at the top-left of the device's cursor window when
        // it has one, otherwise at the press point.
        POINT corner = point;
        if (CDlgCursor* c = r->Cursor()) {
            RECT wr;
            c->GetWindowRect(&wr);
            corner = POINT{wr.left, wr.top};
        }
        m_bPressedOnOwnWindow = IsOwnWindowAt(corner);
    }
    // 7.
    auto follow = [&]() {
        if (m_nScreen != 2)
            ::SetCursorPos(point.x, point.y);
    };
    bool toCanvasOrMenu = false;
    // Branch order matters: the first matching window kind takes the press. Only the button
    // branches store the pressed handle, which the release in OnPenUp relies on.
    if (panelButton) {
        follow();
        PressButton(window, device, point, true);
        r->m_hPressedButton = under;
    } else if (IsEditMenu(under)) {
        // A press on the edit menu's own background delivers nothing and only keeps the menus from
        // closing in step 9.
        toCanvasOrMenu = true;
    } else if (IsEditMenuButton(under)) {
        // The menus stay open.
        toCanvasOrMenu = true;
        follow();
        PressButton(window, device, point, true);
        r->m_hPressedButton = under;
    } else if (IsCameraButton(under)) {
        follow();
        PressButton(window, device, point, true);
        r->m_hPressedButton = under;
    } else if (toolBox) {
        follow();
        // The tool box is activated and the cursor moved even when it is disabled. Only an enabled
        // tool box gets the press, with m_bDragRouted set; OnPenUp clears that flag after EndDrag.
        m_dlgToolBox.SetActiveWindow();
        if (m_dlgToolBox.IsWindowEnabled()) {
            POINT client = point;
            m_dlgToolBox.ScreenToClient(&client);
            m_dlgToolBox.m_nDragDevice = device;
            m_dlgToolBox.m_bDragRouted = 1;
            m_dlgToolBox.OnLButtonDown(MK_LBUTTON, client);
            m_dlgToolBox.UpdateToolButtons(device, 1, -1);
        }
    } else if (pageList) {
        follow();
        DeliverDownToPageList(device, point);
    } else if (cameraWindow) {
        follow();
        DeliverDownToCameraWindow(device, point);
    } else if (cameraPanel) {
        follow();
        DeliverDownToCameraPanel(under, device, point);
    } else if (quickBar) {
        follow();
        POINT client = point;
        quickBar->ScreenToClient(&client);
        quickBar->PenDown(device, MK_LBUTTON, client);
    } else if (capture) {
        follow();
        if (m_dlgCaptureRange.IsWindowEnabled()) {
            POINT client = point;
            m_dlgCaptureRange.ScreenToClient(&client);
            m_dlgCaptureRange.OnLButtonDown(MK_LBUTTON, client);
        }
    } else if (spotShade) {
        // The cast rests on the handle having matched the spotlight or the shade. This branch sets
        // the drag device itself because the drag block above doesn't list these windows. The
        // cursor is not moved here.
        auto* s = static_cast<CDlgSpotShade*>(window);
        m_nDragDevice = device;
        s->SetActiveWindow();
        s->BeginDrag(point);
        m_hDraggedWindow = under;
    } else if (lupe) {
        follow();
        // The extended magnifier is used only when it is in use and exists; otherwise the built-in
        // one is used.
        CLupeDialog& l = m_bLupeExInUse && m_pLupeEx ? static_cast<CLupeDialog&>(*m_pLupeEx)
                                                     : static_cast<CLupeDialog&>(m_dlgLupe);
        const POINT mapped = MapThroughLupe(l, point);
        const int kind = r->m_penCurrent.nKind;
        // A stroke starts only for pen kinds 1 to 7 and 9, and only when the mapped point is not
        // on a shade. The device joins m_arrLupeDevices once, and OnPenMove and OnPenUp treat it
        // as drawing through the magnifier. Double taps are not passed on here.
        const bool drawing = (kind >= 1 && kind <= 7) || kind == 9;
        if (!IsPointOnShade(mapped) && drawing) {
            if (std::find(m_arrLupeDevices.begin(), m_arrLupeDevices.end(), device) == m_arrLupeDevices.end())
                m_arrLupeDevices.push_back(device);
            if (m_bLupeOnCameraCanvas)
                m_dlgCameraCanvas.BeginStroke(device, RelativeTo(m_dlgCameraCanvas, mapped), 0);
            else
                main.BeginStroke(device, mapped, 0);
        }
    } else if (under != main.GetSafeHwnd() && under != m_dlgCameraCanvas.GetSafeHwnd()) {
        // For any other window, the press only moves the cursor, and only if the system cursor is
        // already inside the main canvas. The position is read before follow() runs.
        if (In(main, [] {
                POINT c{0, 0};
                ::GetCursorPos(&c);
                return c;
            }()))
            follow();
    } else if (m_bOverCanvas || under == m_dlgCameraCanvas.GetSafeHwnd()) {
        toCanvasOrMenu = true;
        if (under == m_dlgCameraCanvas.GetSafeHwnd()) {
            // m_nTarget records which canvas the stroke went to, 2 for the camera canvas and 1 for
            // the main one; OnPenMove and OnPenUp route by it. Pen kind 15 on the camera canvas,
            // or 16 on the main canvas, is swapped back to the saved pen first.
            r->m_nTarget = 2;
            if (r->m_penCurrent.nKind == 15)
                r->m_penCurrent = r->m_penSaved;
            m_dlgCameraCanvas.BeginStroke(device, RelativeTo(m_dlgCameraCanvas, point), doubleTap);
        } else {
            r->m_nTarget = 1;
            m_nActiveCanvas = 0;
            if (r->m_penCurrent.nKind == 16)
                r->m_penCurrent = r->m_penSaved;
            main.BeginStroke(device, point, doubleTap);
        }
    }
    // 8.
    if (IsSubPanel(::GetParent(under)) || IsSubPanel(under))
        m_dlgToolBox.UpdateToolButtons(m_nScreen == 2 ? 0 : device, 1, -1);
    // 9.
    if (!toCanvasOrMenu) {
        main.CloseEditMenuFor(device);
        if (m_dlgCameraCanvas.GetSafeHwnd())
            m_dlgCameraCanvas.CloseEditMenuFor(device);
    }
}

// ---- move ----

void CSLW300Dlg::OnPenMove(int device, POINT point)
{
    CShellDeviceInfo* r = device >= 0 && device < m_arrDevices.GetSize() ? m_arrDevices[device] : nullptr;
    if (!r)
        return;
    // Unlike OnPenDown, only touch devices keep their reported point here; there is no exception
    // for absolute null devices.
    if (m_nScreen == 2 && !r->m_bTouch)
        ::GetCursorPos(&point);
    auto follow = [&]() {
        if (m_nScreen != 2)
            ::SetCursorPos(point.x, point.y);
    };
    // 1.
    if (device == m_nDragDevice && m_hDraggedWindow && ::IsWindow(m_hDraggedWindow)) {
        CWnd* dragged = CWnd::FromHandlePermanent(m_hDraggedWindow);
        POINT client = point;
        ::ScreenToClient(m_hDraggedWindow, &client);
        if (dragged == &m_dlgToolBox) {
            follow();
            m_dlgToolBox.OnMouseMove(MK_LBUTTON, client);
        } else if (dragged && (dragged == m_pSpotlight || dragged == m_pShade)) {
            // The spotlight and shade take the screen point, not the client point.
            static_cast<CDlgSpotShade*>(dragged)->OnMouseMove(MK_LBUTTON, point);
        } else if (m_bDirectMove) {
            ::SetWindowPos(m_hDraggedWindow, nullptr, m_rcDragStart.left + point.x - m_ptDragStart.x,
                           m_rcDragStart.top + point.y - m_ptDragStart.y, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (dragged && (IsPageListView(m_hDraggedWindow) || IsCameraWindow(m_hDraggedWindow) ||
                               IsCameraPanel(m_hDraggedWindow))) {
            // The cursor is not moved while dragging a camera window.
            if (!IsCameraWindow(m_hDraggedWindow))
                follow();
            DeliverDragMove(dragged, device, point);
        } else if (dragged) {
            follow();
            dragged->OnMouseMove(MK_LBUTTON, client);
        }
        return;
    }
    // 2.
    if (DeliverHoverMove(device, point))
        return;
    // 3.
    if (m_nScreen == 2 && Visible(m_dlgCamera))
        return;
    // 4.
    CDlgCanvas& main = MainCanvas();
    m_bOverCanvas = In(main, point) && !(m_nScreen == 2 && In(m_dlgCameraCanvas, point));
    follow();
    // 5.
    if (std::find(m_arrLupeDevices.begin(), m_arrLupeDevices.end(), device) != m_arrLupeDevices.end()) {
        // Strokes through the magnifier continue at the mapped screen point, made relative when
        // the magnifier is on the camera canvas.
        CLupeDialog& l = m_bLupeExInUse && m_pLupeEx ? static_cast<CLupeDialog&>(*m_pLupeEx)
                                                     : static_cast<CLupeDialog&>(m_dlgLupe);
        const POINT mapped = MapThroughLupe(l, point);
        CDlgCanvas& canvas = m_bLupeOnCameraCanvas ? m_dlgCameraCanvas : main;
        canvas.ContinueStroke(device, m_bLupeOnCameraCanvas ? RelativeTo(m_dlgCameraCanvas, mapped) : mapped);
        // Repaints are throttled by one counter shared by all magnifier devices. It repaints once
        // the count exceeds ten per drawing device, then restarts at 1. With two devices that is
        // every 20 moves.
        if (++m_nLupeMoveCount > 10 * static_cast<int>(m_arrLupeDevices.size())) {
            canvas.Invalidate(FALSE);
            if (l.GetSafeHwnd())
                l.Invalidate(FALSE);
            m_nLupeMoveCount = 1;
        }
        return;
    }
    // 6.
    if (r->m_nTarget == 2)
        m_dlgCameraCanvas.ContinueStroke(device, RelativeTo(m_dlgCameraCanvas, point));
    else
        main.ContinueStroke(device, point);
    // Reached only by plain canvas moves; drags, hover moves and magnifier strokes return before
    // it.
    UpdateDeviceCursors();
}

// ---- up ----

void CSLW300Dlg::OnPenUp(int device, POINT point)
{
    CShellDeviceInfo* r = device >= 0 && device < m_arrDevices.GetSize() ? m_arrDevices[device] : nullptr;
    if (!r)
        return;
    if (m_nScreen == 2 && !r->m_bTouch)
        ::GetCursorPos(&point);
    auto follow = [&]() {
        if (m_nScreen != 2)
            ::SetCursorPos(point.x, point.y);
    };
    // 1.
    if (device == m_nDragDevice) {
        // Any release by the drag device ends the drag. If the window has since been destroyed,
        // only the state is reset.
        CWnd* dragged = m_hDraggedWindow && ::IsWindow(m_hDraggedWindow) ? CWnd::FromHandlePermanent(m_hDraggedWindow)
                                                                        : nullptr;
        if (dragged == &m_dlgToolBox) {
            follow();
            m_dlgToolBox.EndDrag(device);
            m_dlgToolBox.m_bDragRouted = 0;
        } else if (auto* bar = dynamic_cast<CDlgQuickToolBar*>(dragged)) {
            follow();
            bar->PenUp(device);
        } else if (dragged && (dragged == m_pSpotlight || dragged == m_pShade)) {
            static_cast<CDlgSpotShade*>(dragged)->EndDrag(point);
        } else if (dragged == &m_dlgCaptureRange) {
            follow();
            m_dlgCaptureRange.EndDrag(device);
        } else if (dragged) {
            follow();
            DeliverDragEnd(dragged, device, point);
        }
        // The return skips step 5, so this device's target and its pressed-button records stay as
        // they are.
        m_bDirectMove = 0;
        m_nDragDevice = -1;
        m_bPressedOnOwnWindow = 0;
        m_hDraggedWindow = nullptr;
        return;
    }
    // 2.
    HWND under = ::WindowFromPoint(point);
    const bool inLupeSet =
        std::find(m_arrLupeDevices.begin(), m_arrLupeDevices.end(), device) != m_arrLupeDevices.end();
    // A device drawing on a canvas or through the magnifier releases no panel button.
    const bool ignoreButtons = r->m_nTarget != 0 || inLupeSet;
    // 3. Only the button this device pressed is released, looked up again from its handle.
    CWnd* pressed = ignoreButtons ? nullptr : PressedButtonOf(device);
    if (pressed) {
        PressButton(pressed, device, point, false);
        // Only these three parents trigger a refresh of the tool box buttons after a release; the
        // pen settings and eraser panels do not.
        if (HWND parent = ::GetParent(pressed->m_hWnd);
            parent == m_dlgFormatting.GetSafeHwnd() || parent == m_dlgOtherTools.GetSafeHwnd() ||
            parent == m_dlgToolBoxMenu.GetSafeHwnd())
            m_dlgToolBox.UpdateToolButtons(device, 1, -1);
    } else if (r->m_nTarget || m_bPressedOnOwnWindow || (under && IsOwnWindowAt(point))) {
        // 4.
        CDlgCanvas& main = MainCanvas();
        const bool onLupe = under && (under == m_dlgLupe.GetSafeHwnd() || (m_pLupeEx && under == m_pLupeEx->GetSafeHwnd()));
        // A release over a magnifier ends the stroke there even if the device is not in the set.
        // The device is removed from the set either way.
        if (inLupeSet || onLupe) {
            CLupeDialog& l = m_bLupeExInUse && m_pLupeEx ? static_cast<CLupeDialog&>(*m_pLupeEx)
                                                         : static_cast<CLupeDialog&>(m_dlgLupe);
            const POINT mapped = MapThroughLupe(l, point);
            m_arrLupeDevices.erase(std::remove(m_arrLupeDevices.begin(), m_arrLupeDevices.end(), device),
                                   m_arrLupeDevices.end());
            if (m_bLupeOnCameraCanvas)
                m_dlgCameraCanvas.EndStroke(device, RelativeTo(m_dlgCameraCanvas, mapped));
            else
                main.EndStroke(device, mapped);
        } else if (r->m_nTarget == 2) {
            m_dlgCameraCanvas.EndStroke(device, RelativeTo(m_dlgCameraCanvas, point));
        } else if (r->m_nTarget == 1) {
            // With no target, for example a press that only set the own-window flag, no stroke is
            // ended.
            main.EndStroke(device, point);
        }
    } else {
        // Otherwise the cursor follows only if the system cursor is inside the main canvas.
        POINT cursor{0, 0};
        ::GetCursorPos(&cursor);
        if (In(MainCanvas(), cursor))
            follow();
    }
    // 5.
    m_bPressedOnOwnWindow = 0;
    // Every release that isn't a drag end clears the device's target and its pressed buttons, even
    // if nothing was delivered.
    r->m_nTarget = 0;
    ReleasePressedButtons(device);
}

// ---- right button ----

void CSLW300Dlg::OnPenButton(int device, POINT point)
{
    // The right button does nothing while m_nMode is 1.
    if (m_nMode == 1)
        return;
    // When m_nScreen is 2 every device is handled as device 0, before the lookup.
    if (m_nScreen == 2)
        device = 0;
    CShellDeviceInfo* r = device >= 0 && device < m_arrDevices.GetSize() ? m_arrDevices[device] : nullptr;
    if (!r)
        return;
    CDlgCanvas& main = MainCanvas();
    // 1.
    if (!(r->m_hold.state == 1 && r->m_penCurrent.nKind == 9)) {
        main.CancelStroke(device, point);
        if (m_dlgCameraCanvas.GetSafeHwnd())
            m_dlgCameraCanvas.CancelStroke(device, point);
        if (m_nScreen == 2)
            main.DiscardStroke(0);
    }
    // 2.
    if (m_nScreen == 2) {
        ::GetCursorPos(&point);
        HWND under = ::WindowFromPoint(point);
        if (under != m_dlgCameraCanvas.GetSafeHwnd()) {
            POINT page = point;
            // Over the whiteboard canvas, the action proceeds only when the point maps onto a
            // page. The camera canvas skips this test.
            if (!m_dlgWhiteboardCanvas.WindowToPage(page, TRUE, FALSE) || under != m_dlgWhiteboardCanvas.GetSafeHwnd() ||
                IsPanelButton(under))
                return;
        }
    } else {
        HWND under = ::WindowFromPoint(point);
        // Otherwise the press must be on the main or camera canvas window and also inside the main
        // canvas rectangle.
        if (!(under == main.GetSafeHwnd() || under == m_dlgCameraCanvas.GetSafeHwnd()) || !In(main, point))
            return;
    }
    // 3.
    const int behaviour = m_ctx.settings ? m_ctx.settings->RightClickBehavior : 0;
    switch (behaviour) {
    case 0:
        HideSubPanels();
        // Sub panels are hidden before the quick tool bar opens at the point.
        OpenQuickToolBar(device, point);
        break;
    case 1:
        if (r->m_penCurrent.nKind != 9) {
            // The current pen is saved before the command so the next right click can restore it.
            // The command ID follows the eraser width: 106 gives 224, 60 gives 225, 35 gives 226,
            // and any other width gives 223.
            for (CDlgCanvas* c : {&main, &m_dlgCameraCanvas})
                if (c->GetSafeHwnd())
                    c->ClearSelection();
            r->m_penSaved = r->m_penCurrent;
            const int width = r->m_penEraser.nWidth;
            COMMAND_DATA command{};
            command.nID = width == 106 ? 224 : width == 60 ? 225 : width == 35 ? 226 : 223;
            command.nValue = 2;
            command.nDevice = device;
            DispatchToolCommand(&command);
        } else if (r->m_penSaved.nKind != 9) {
            // With kind 9 current, the saved pen is restored unless it is also kind 9.
            r->m_penCurrent = r->m_penSaved;
        }
        UpdateDeviceCursors();
        break;
    case 2:
        // Nothing happens when m_nMode is 2 or m_nMouseState is set. The layout is 4 when m_nMode
        // is 0, otherwise 3.
        if (m_nMode != 2 && !m_nMouseState) {
            // The desktop goes over to mouse pass-through, so the tool box takes its mouse-mode layout.
            if (m_dlgToolBox.GetSafeHwnd()) {
                m_dlgToolBox.SetLayout(m_nMode == 0 ? 4 : 3, ToolBarSize(), ToolBarOrientation());
                RegisterTouchButtons(&m_dlgToolBox);
            }
            ToggleDesktopInput(device, 1);
        }
        break;
    case 4: {
        // The flag and point are set only for the length of RunDialogCommand, then reset to 0 and
        // (-1,-1).
        m_bPenButtonClear = 1;
        m_ptPenButton = point;
        COMMAND_DATA command{};
        command.nID = 227;
        command.nDevice = -1;
        RunDialogCommand(&command);
        m_bPenButtonClear = 0;
        m_ptPenButton = POINT{-1, -1};
        break;
    }
    // Behaviour 3 and any unlisted value do nothing after the stroke cancel.
    default:
        break;
    }
}
