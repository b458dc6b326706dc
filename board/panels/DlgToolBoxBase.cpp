/*
 * Implements the tool-panel base, a layered window whose DIB layer holds the derived panel's
 * background and every tool button's face; UpdateLayered pushes that layer to the screen. Buttons
 * are built from a CButtonInfoArray table, with their ids shifted by kButtonIdOffset. Their
 * commands arrive as posted heap records, which WindowProc copies, frees and passes to
 * OnPanelCommand. OnPanelCommand strips the offset and calls the panel's OnButtonCommand, which
 * usually ends in ForwardCommand and the owner's callback. Records still queued are freed at
 * destroy time, and the resource array owns its bitmaps. CDlgLayeredWindow adds a plain colour or
 * picture background.
 */
#include "board/panels/DlgToolBoxBase.h"

#include "board/panels/MainDialogServices.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/AfxWindowDC.h"

CDlgToolBoxBase::CDlgToolBoxBase(UINT templateId, CWnd* parent) : CDlgLayeredBase(templateId, parent) {}

CDlgToolBoxBase::~CDlgToolBoxBase()
{
    DeleteButtons();
    // Destroyed here, while this class's OnDestroy still runs, so that queued records are freed.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    // AddResource hands each bitmap to this array, and each one is deleted here after the window
    // is gone.
    for (RESOURCE_DATA& r : m_arrResources)
        delete r.pBitmap;
    m_arrResources.RemoveAll();
}

BOOL CDlgToolBoxBase::OnInitDialog()
{
    CDialog::OnInitDialog();
    RECT rc;
    GetWindowRect(&rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    // The layer covers the whole window rectangle, frame included, at 32 bits per pixel.
    m_dibLayer.Create(width, height, 32);
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A click on a panel never activates it.
    ModifyStyleEx(0, WS_EX_NOACTIVATE);
    return TRUE;
}

BOOL CDlgToolBoxBase::PreTranslateMessage(MSG* msg)
{
    // Escape is swallowed before the dialog manager sees it, so it cannot close the panel through
    // OnCancel.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return TRUE;
    if (msg->message == WM_SYSCOMMAND && msg->wParam == SC_CLOSE) {
        // The panel stays; closing is the main dialog's decision.
        if (IMainDialogServices* main = GetMainDialog(); main && main->GetMainWindow())
            ::PostMessageW(main->GetMainWindow(), WM_CLOSE, 0, 0);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CDlgToolBoxBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PANEL_COMMAND) {
        // A repaint request carries the button's control id in lParam and no heap record. It is
        // handed on as a repaint-valued record with device -1.
        if (wParam == kPanelRepaint) {
            COMMAND_DATA repaint{static_cast<int>(lParam), kCommandValueRepaint, -1};
            OnPanelCommand(&repaint, wParam);
        } else if (wParam == kPanelCommand && lParam) {
            // A posted command is a heap record owned by this window. It is copied to the stack
            // and freed before the handler runs, so it is freed exactly once here. Records never
            // delivered are freed by FreeQueuedCommands.
            auto* posted = reinterpret_cast<COMMAND_DATA*>(lParam);
            COMMAND_DATA copy = *posted;
            delete posted;
            OnPanelCommand(&copy, wParam);
        }
        // Both kinds still reach the base procedure with the original arguments.
        return CDlgLayeredBase::WindowProc(message, wParam, lParam);
    }
    // Touch input goes to the owner synchronously and is not handled by this panel.
    if (message == WM_TOUCH && m_hOwnerWnd) {
        ::SendMessageW(m_hOwnerWnd, message, wParam, lParam);
        return 0;
    }
    return CDlgLayeredBase::WindowProc(message, wParam, lParam);
}

void CDlgToolBoxBase::OnPanelCommand(COMMAND_DATA* command, WPARAM)
{
    if (command->nValue == kCommandValueRepaint) {
        // For a repaint, only the matching button's face is copied into the layer, and the loop
        // stops at the first control id that matches.
        for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i) {
            auto* button = static_cast<CToolBoxButton*>(m_arrButtons[i]);
            if (!button || !button->m_hWnd || button->GetDlgCtrlID() != command->nID)
                continue;
            RECT rc;
            button->GetWindowRect(&rc);
            ScreenToClient(&rc);
            ::BitBlt(m_dibLayer.m_hDC, rc.left, rc.top, button->m_dibFace.m_nWidth, button->m_dibFace.m_nHeight,
                     button->m_dibFace.m_hDC, 0, 0, SRCCOPY);
            break;
        }
        {
            // The whole layer is then copied to the client area before the layered window is
            // refreshed.
            CPaintDC dc(this);
            ::BitBlt(dc.GetSafeHdc(), 0, 0, m_dibLayer.m_nWidth, m_dibLayer.m_nHeight, m_dibLayer.m_hDC, 0, 0,
                     SRCCOPY);
        }
        UpdateLayered();
        return;
    }
    // Buttons carry their table id plus kButtonIdOffset (see CreateButtons). The offset is removed
    // here, so a button created for table id 224 reaches OnButtonCommand as 224.
    COMMAND_DATA copy{command->nID - kButtonIdOffset, command->nValue, command->nDevice};
    OnButtonCommand(&copy);
}

void CDlgToolBoxBase::ForwardCommand(COMMAND_DATA* command)
{
    // With no callback or no context the command is dropped silently. The callback gets a copy, so
    // changes it makes never reach the caller's record.
    if (!m_pfnCommand || !m_pCommandContext)
        return;
    COMMAND_DATA copy = *command;
    m_pfnCommand(m_pCommandContext, &copy);
}

void CDlgToolBoxBase::DrawLayer(CDIB* layer)
{
    if (!layer)
        return;
    // Each visible button's face is copied to its client position over the background a derived
    // class drew first; hidden buttons leave that background showing.
    for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i) {
        auto* button = static_cast<CToolBoxButton*>(m_arrButtons[i]);
        if (!button || !button->m_hWnd || !button->IsWindowVisible())
            continue;
        RECT rc;
        button->GetWindowRect(&rc);
        ScreenToClient(&rc);
        ::BitBlt(layer->m_hDC, rc.left, rc.top, button->m_dibFace.m_nWidth, button->m_dibFace.m_nHeight,
                 button->m_dibFace.m_hDC, 0, 0, SRCCOPY);
    }
}

void CDlgToolBoxBase::OnTimer(UINT_PTR idEvent)
{
    if (idEvent == kTimerHideInactive) {
        // GetWindowThreadProcessId fills in process ids here. If this thread has no active window,
        // active stays 0 and the panel hides as well. The timer is killed on hiding, so this
        // happens once.
        DWORD own = 0;
        DWORD active = 0;
        ::GetWindowThreadProcessId(m_hWnd, &own);
        if (HWND activeWnd = ::GetActiveWindow())
            ::GetWindowThreadProcessId(activeWnd, &active);
        if (own != active) {
            ShowWindow(SW_HIDE);
            KillTimer(kTimerHideInactive);
        }
    }
    CDlgLayeredBase::OnTimer(idEvent);
}

BOOL CDlgToolBoxBase::OnHelpInfo(HELPINFO*) { return TRUE; }

void CDlgToolBoxBase::OnDestroy()
{
    // Queued records are freed before the base teardown, while m_hWnd still names this window.
    FreeQueuedCommands();
    CDlgLayeredBase::OnDestroy();
}

void CDlgToolBoxBase::FreeQueuedCommands()
{
    if (!m_hWnd)
        return;
    MSG msg;
    // Only kPanelCommand messages carry a heap record; repaint messages are drained without
    // freeing anything.
    while (::PeekMessageW(&msg, m_hWnd, WM_PANEL_COMMAND, WM_PANEL_COMMAND, PM_REMOVE)) {
        if (msg.wParam == kPanelCommand)
            delete reinterpret_cast<COMMAND_DATA*>(msg.lParam);
    }
}

void CDlgToolBoxBase::AddResource(UINT id, Gdiplus::Bitmap* bitmap)
{
    m_arrResources.Add(RESOURCE_DATA{id, bitmap});
}

void CDlgToolBoxBase::CreateButtons(CButtonInfoArray* table, int size)
{
    if (!table)
        return;
    RECT panel;
    GetWindowRect(&panel);
    // Existing buttons are deleted first, so a second call replaces the set instead of adding to
    // it.
    DeleteButtons();
    for (INT_PTR i = 0; i < table->GetSize(); ++i) {
        // Only layout slots 0 and 1 exist; any other size creates no buttons and leaves the panel
        // empty.
        if (size != 0 && size != 1)
            continue;
        const CButtonInfo& entry = (*table)[i];
        const BUTTON_LAYOUT& layout = entry.m_layout[size];
        // Layout positions are offsets from the window's outer top-left corner, turned into client
        // coordinates. For example, with a 3-pixel frame an offset of (8,14) lands at client
        // (5,11).
        RECT rc{panel.left + layout.ptPos.x, panel.top + layout.ptPos.y,
                panel.left + layout.ptPos.x + layout.size.cx, panel.top + layout.ptPos.y + layout.size.cy};
        ScreenToClient(&rc);
        auto* button = new CToolBoxButton;
        button->m_nFlatStyle = CMFCButton::BUTTONSTYLE_NOBORDERS;
        // A button that fails to create is deleted and skipped. Its control id is the table id
        // plus kButtonIdOffset, which OnPanelCommand relies on.
        if (!button->Create(L"", WS_VISIBLE, rc, this, static_cast<UINT>(entry.m_nID + kButtonIdOffset))) {
            delete button;
            continue;
        }
        button->SetPictures(layout);
        button->m_info = entry;
        // The stored record keeps the offset id so that FindButton can match it.
        button->m_info.m_nID = entry.m_nID + kButtonIdOffset;
        button->SetTooltip(entry.m_strToolTip);
        m_arrButtons.Add(button);
    }
    // The layer is drawn and pushed to the screen once, after all buttons exist.
    DrawLayer(&m_dibLayer);
    UpdateLayered();
}

void CDlgToolBoxBase::DeleteButtons()
{
    for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i)
        delete static_cast<CToolBoxButton*>(m_arrButtons[i]);
    m_arrButtons.RemoveAll();
}

CToolBoxButton* CDlgToolBoxBase::FindButton(int id)
{
    for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i) {
        auto* button = static_cast<CToolBoxButton*>(m_arrButtons[i]);
        // Callers pass table ids, while the stored id carries the offset.
        if (button && button->m_info.m_nID == id + kButtonIdOffset)
            return button;
    }
    return nullptr;
}

void CDlgToolBoxBase::SetButtonCheck(int id, int checked)
{
    CToolBoxButton* button = FindButton(id);
    // Push buttons and unknown ids are ignored. The checked value is stored as given.
    if (!button || (button->m_info.m_nType != kButtonToggle && button->m_info.m_nType != kButtonMultiState))
        return;
    button->m_bChecked = checked;
    button->Invalidate(TRUE);
}

void CDlgToolBoxBase::InvalidateButtons()
{
    for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i)
        if (auto* button = static_cast<CToolBoxButton*>(m_arrButtons[i]); button && button->m_hWnd)
            button->Invalidate(TRUE);
}

void CDlgToolBoxBase::SetButtonsNoActivate()
{
    for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i)
        if (auto* button = static_cast<CToolBoxButton*>(m_arrButtons[i]))
            button->m_bActivateParent = 0;
}

void CDlgToolBoxBase::MoveButton(int id, POINT position)
{
    CToolBoxButton* button = FindButton(id);
    if (!button)
        return;
    RECT rc;
    // The button keeps its current size, and the position is in this panel's client coordinates.
    button->GetClientRect(&rc);
    button->ShowWindow(SW_HIDE);
    button->MoveWindow(position.x, position.y, rc.right - rc.left, rc.bottom - rc.top, TRUE);
    button->ShowWindow(SW_SHOW);
}

BOOL CDlgToolBoxBase::ClampToWorkArea()
{
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return FALSE;
    RECT area;
    main->GetScreenRect(&area);
    RECT w;
    GetWindowRect(&w);
    const int width = w.right - w.left;
    const int height = w.bottom - w.top;
    BOOL moved = FALSE;
    // Each axis is pulled in from one side only, with left and top tested first. For example, with
    // an area of 0..1920 and a 200-wide panel at 1800, the right edge is 2000 > 1920, so left
    // becomes 1720.
    if (w.left < area.left) {
        w.left = area.left;
        moved = TRUE;
    } else if (w.right > area.right) {
        w.left = area.right - width;
        moved = TRUE;
    }
    // Bounded by the area's own top and bottom: a monitor placed below or above the primary one has a top
    // other than 0.
    if (w.top < area.top) {
        w.top = area.top;
        moved = TRUE;
    } else if (w.bottom > area.bottom) {
        w.top = area.bottom - height;
        moved = TRUE;
    }
    // The window is moved even when nothing changed; the return value only reports whether a clamp
    // was needed.
    MoveWindow(w.left, w.top, width, height, TRUE);
    return moved;
}

// ---- CDlgLayeredWindow -------------------------------------------------------------------------------------

CDlgLayeredWindow::CDlgLayeredWindow() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) {}

CDlgLayeredWindow::~CDlgLayeredWindow() { m_dibBack.Release(); }

BOOL CDlgLayeredWindow::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    ModifyStyleEx(0, WS_EX_NOACTIVATE);
    return TRUE;
}

void CDlgLayeredWindow::DrawLayer(CDIB* layer)
{
    if (!layer)
        return;
    // Kind 2 fills the whole layer with m_crBack as ARGB. Kind 3 copies m_dibBack at its own size
    // from the origin. Any other kind leaves the layer's pixels as they were before the buttons
    // are drawn.
    if (m_nBackKind == 2) {
        Gdiplus::Graphics g(layer->m_hDC);
        Gdiplus::SolidBrush brush{Gdiplus::Color(m_crBack)};
        g.FillRectangle(&brush, 0, 0, layer->m_nWidth, layer->m_nHeight);
    } else if (m_nBackKind == 3) {
        ::BitBlt(layer->m_hDC, 0, 0, m_dibBack.m_nWidth, m_dibBack.m_nHeight, m_dibBack.m_hDC, 0, 0, SRCCOPY);
    }
    CDlgToolBoxBase::DrawLayer(layer);
}

LRESULT CDlgLayeredWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Mouse messages are sent to the target with this window's client coordinates unchanged, and
    // this panel still handles them afterwards.
    if (m_hMouseTarget && (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP))
        ::SendMessageW(m_hMouseTarget, message, wParam, lParam);
    return CDlgToolBoxBase::WindowProc(message, wParam, lParam);
}

// There is no translation here: the command goes straight to the owner's callback.
void CDlgLayeredWindow::OnButtonCommand(COMMAND_DATA* command) { ForwardCommand(command); }
