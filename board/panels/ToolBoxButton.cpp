/*
 * Holds the button table records and the owner-drawn tool button. A CButtonInfo record, with an
 * id, a kind, a tooltip and a layout for each of the two sizes, is copied field by field.
 * CToolBoxButton takes its pictures from one layout through SetPictures and tracks its own pressed
 * state from mouse messages or routed calls. A release inside the button posts a COMMAND_DATA
 * record to the parent through a zero-delay timer. DrawItem composes the face off-screen, copies
 * it into m_dibFace and the item DC, then posts a repaint notice carrying the control id.
 */
#include "board/panels/ToolBoxButton.h"

#include <new>

#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelTypes.h"
#include "platform/gdi/Gdiplus.h"

using namespace Gdiplus;

// ---- CButtonInfo --------------------------------------------------------------------------------------------

CButtonInfo::CButtonInfo() : m_nID(0), m_nType(kButtonPush), m_bHoverHighlight(0)
{
    // Both layouts are value-initialised, so every picture pointer starts null; SetPictures and
    // DrawItem skip null pictures.
    m_layout[0] = BUTTON_LAYOUT{};
    m_layout[1] = BUTTON_LAYOUT{};
}

// Delegating first zeroes both layouts; a null tooltip becomes an empty string.
CButtonInfo::CButtonInfo(int id, int type, LPCWSTR toolTip) : CButtonInfo()
{
    m_nID = id;
    m_nType = type;
    m_strToolTip = toolTip ? toolTip : L"";
}

// The layouts are copied as plain structs of pointers, so a copy shares the same borrowed pictures
// and owns none of them.
CButtonInfo::CButtonInfo(const CButtonInfo& other)
    : m_nID(other.m_nID), m_nType(other.m_nType), m_strToolTip(other.m_strToolTip),
      m_bHoverHighlight(other.m_bHoverHighlight)
{
    m_layout[0] = other.m_layout[0];
    m_layout[1] = other.m_layout[1];
}

CButtonInfo& CButtonInfo::operator=(const CButtonInfo& other)
{
    if (this == &other)
        return *this;
    m_nID = other.m_nID;
    m_nType = other.m_nType;
    m_strToolTip = other.m_strToolTip;
    m_layout[0] = other.m_layout[0];
    m_layout[1] = other.m_layout[1];
    m_bHoverHighlight = other.m_bHoverHighlight;
    return *this;
}

// ---- CToolBoxButton -----------------------------------------------------------------------------------------

CToolBoxButton::CToolBoxButton() = default;

// The icon arrays hold borrowed pointers, so RemoveAll only empties them; the window is destroyed
// before the face DIB is released.
CToolBoxButton::~CToolBoxButton()
{
    m_arrIcons.RemoveAll();
    m_arrPressedIcons.RemoveAll();
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    m_dibFace.Release();
}

BOOL CToolBoxButton::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The face DIB gets the creation rectangle's size at 32 bits per pixel before the window
    // exists, so the first DrawItem has somewhere to copy the face.
    m_dibFace.Create(rect.right - rect.left, rect.bottom - rect.top, 32);
    return CMFCButton::Create(caption, style, rect, parent, id);
}

// m_arrIcons gets pIcon, then pIcon2 if set, then each state icon; m_arrPressedIcons gets
// pPressedIcon, then each pressed state icon. DrawItem indexes both lists by m_nState, so with
// pIcon, no pIcon2 and state icons A and B, state 1 draws A. The disabled picture is replaced only
// when this layout has one.
void CToolBoxButton::SetPictures(const BUTTON_LAYOUT& layout)
{
    m_arrIcons.RemoveAll();
    m_arrPressedIcons.RemoveAll();
    if (layout.pIcon)
        m_arrIcons.Add(layout.pIcon);
    if (layout.pIcon2)
        m_arrIcons.Add(layout.pIcon2);
    if (layout.pPressedIcon)
        m_arrPressedIcons.Add(layout.pPressedIcon);
    if (layout.pDisabledIcon)
        m_pDisabledIcon = layout.pDisabledIcon;
    // The scan stops at the first slot where both the state and the pressed state picture are
    // null, so later slots are never read.
    for (int j = 0; j < kButtonStateIcons; ++j) {
        if (!layout.pStateIcons[j] && !layout.pPressedStateIcons[j])
            break;
        if (layout.pStateIcons[j])
            m_arrIcons.Add(layout.pStateIcons[j]);
        if (layout.pPressedStateIcons[j])
            m_arrPressedIcons.Add(layout.pPressedStateIcons[j]);
    }
    m_pBackNormal = layout.pBackNormal;
    m_pBackPressed = layout.pBackPressed;
}

LRESULT CToolBoxButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Touch input is sent on to the parent and never reaches the button's own class handling.
    if (message == WM_TOUCH) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(message, wParam, lParam);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// A routed call comes from the main dialog's handling of device input, not from a mouse message: it changes the
// pushed look only, and never takes the real mouse's capture.
void CToolBoxButton::BasePress(UINT flags, POINT point)
{
    m_bPushed = TRUE;
    if (m_bRouted)
        Invalidate(FALSE);
    else
        DefWindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void CToolBoxButton::BaseRelease(UINT flags, POINT point)
{
    m_bPushed = FALSE;
    if (m_bRouted)
        Invalidate(FALSE);
    else
        DefWindowProc(WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y));
}

void CToolBoxButton::OnLButtonDown(UINT flags, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    // While the main dialog routes device input itself, plain mouse messages never press a button.
    if (main && main->GetMouseState() == 0 && !m_bRouted)
        return;
    // A second press while one is open is ignored, so m_ptPress keeps the first point.
    if (m_bPressed)
        return;
    // With m_bActivateParent, which defaults to 1, the panel is brought to the foreground on each
    // press.
    if (m_bActivateParent)
        if (CWnd* parent = GetParent())
            parent->SetForegroundWindow();
    m_ptPress = point;
    m_bPressed = 1;
    BasePress(flags, point);
}

void CToolBoxButton::OnLButtonUp(UINT flags, POINT point)
{
    if (!m_bPressed)
        return;
    RECT rc;
    GetClientRect(&rc);
    // Only a release inside the client area completes a click: a toggle button flips m_bChecked,
    // and m_nAction is later read by OnTimer to build the command record.
    if (PtInRect(&rc, point)) {
        m_bPressed = 0;
        if (m_info.m_nType == kButtonToggle)
            m_bChecked = !m_bChecked;
        m_nAction = kCommandValueClick;
        // The command is posted from the timer, after this release has been handled completely.
        SetTimer(kTimerCommand, 0);
    } else {
        // A release outside the button cancels the press without a command, but only while the
        // main dialog reports mouse state 1.
        IMainDialogServices* main = GetMainDialog();
        if (!main || main->GetMouseState() != 1)
            return;  // stays pressed until the main dialog releases it for the device that lifted
        m_bPressed = 0;
    }
    BaseRelease(flags, point);
}

void CToolBoxButton::OnLButtonDblClk(UINT flags, POINT point)
{
    // A double click counts as a new press only when none is open, so a fast second click still
    // presses the button.
    if (!m_bPressed)
        OnLButtonDown(flags, point);
}

void CToolBoxButton::OnMouseMove(UINT, POINT point)
{
    // Hover is judged from the screen cursor, not the passed point. The mouse is captured while
    // the cursor is over the button so the move that leaves it still arrives, and capture is
    // released on leaving unless the button is pressed.
    if (m_info.m_bHoverHighlight) {
        POINT cursor;
        ::GetCursorPos(&cursor);
        const int wasHover = m_bHover;
        if (::WindowFromPoint(cursor) == m_hWnd) {
            m_bHover = 1;
            SetCapture();
        } else {
            m_bHover = 0;
            if (!m_bPressed && ::GetCapture() == m_hWnd)
                ::ReleaseCapture();
        }
        if (wasHover != m_bHover)
            Invalidate(TRUE);
    }
    // The tooltip timer restarts on each real move, so it fires 100 ms after the cursor stops.
    if (point.x != m_ptLastMove.x || point.y != m_ptLastMove.y) {
        m_ptLastMove = point;
        SetTimer(kTimerToolTip, 100);
    }
}

void CToolBoxButton::OnTimer(UINT_PTR idEvent)
{
    if (idEvent == kTimerToolTip) {
        KillTimer(kTimerToolTip);
        POINT cursor;
        ::GetCursorPos(&cursor);
        // The tooltip is updated only if the cursor is still over this button and the tooltip
        // exists and is hidden.
        if (::WindowFromPoint(cursor) == m_hWnd && m_pToolTip && m_pToolTip->m_hWnd &&
            !m_pToolTip->IsWindowVisible())
            m_pToolTip->SendMessage(TTM_UPDATE, 0, 0);
    } else if (idEvent == kTimerCommand) {
        KillTimer(kTimerCommand);
        // The record is allocated without throwing. It is deleted here when there is no parent or
        // the post fails; once posted, it is left to the receiver of the message.
        auto* command = new (std::nothrow) COMMAND_DATA{m_info.m_nID, m_nAction, m_nDevice};
        CWnd* parent = GetParent();
        if (command && (!parent || !parent->PostMessage(WM_PANEL_COMMAND, kPanelCommand,
                                                        reinterpret_cast<LPARAM>(command))))
            delete command;
    }
    // The base handler still runs for both timer ids.
    CMFCButton::OnTimer(idEvent);
}

void CToolBoxButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (!dis)
        return;
    const int width = dis->rcItem.right - dis->rcItem.left;
    const int height = dis->rcItem.bottom - dis->rcItem.top;
    if (width <= 0 || height <= 0)
        return;
    Bitmap face(width, height, PixelFormat32bppARGB);
    {
        Graphics g(&face);
        IMainDialogServices* main = GetMainDialog();
        // The pressed look comes from the system's selected state, or from this button's own press
        // while the main dialog reports mouse state 0 or screen kind 2. The background is then
        // chosen in order: disabled uses the normal plate, pressed or checked uses the pressed
        // plate, hover gets a flat fill with no plate, and anything else uses the normal plate.
        const bool pressedLook = (dis->itemState & ODS_SELECTED) ||
                                 (m_bPressed && main && (main->GetMouseState() == 0 || main->GetScreenKind() == 2));
        Bitmap* back = nullptr;
        if (m_bDisabled) {
            back = m_pBackNormal;
        } else if (pressedLook || m_bChecked) {
            back = m_pBackPressed;
        } else if (m_bHover) {
            SolidBrush hover{Color(static_cast<ARGB>(kHoverColor))};
            g.FillRectangle(&hover, 0, 0, width, height);
        } else {
            back = m_pBackNormal;
        }
        if (back)
            g.DrawImage(back, 0, 0, static_cast<INT>(back->GetWidth()), static_cast<INT>(back->GetHeight()));

        // Only multi-state buttons use m_nState; the others always draw icon 0. The disabled
        // picture overrides everything, and a pressed picture is used only if one exists at the
        // same index.
        const int index = m_info.m_nType == kButtonMultiState ? m_nState : 0;
        if (index >= 0 && index < m_arrIcons.GetSize()) {
            auto* icon = static_cast<Bitmap*>(m_arrIcons[index]);
            if (m_bDisabled && m_pDisabledIcon)
                icon = m_pDisabledIcon;
            else if ((pressedLook || m_bChecked) && index < m_arrPressedIcons.GetSize())
                icon = static_cast<Bitmap*>(m_arrPressedIcons[index]);
            if (icon) {
                const int w = static_cast<int>(icon->GetWidth());
                const int h = static_cast<int>(icon->GetHeight());
                // The icon is centred: a 24x24 icon on a 40x40 button lands at (8, 8).
                g.DrawImage(icon, width / 2 - w / 2, height / 2 - h / 2, w, h);
            }
        }
    }
    {
        Graphics g(m_dibFace.m_hDC);
        // Clearing to transparent first means the DIB holds exactly the latest face and nothing of
        // an earlier one.
        g.Clear(Color(0, 0, 0, 0));
        g.DrawImage(&face, 0, 0, width, height);
    }
    if (dis->hDC) {
        Graphics g(dis->hDC);
        g.DrawImage(&face, dis->rcItem.left, dis->rcItem.top, width, height);
    }
    // The parent is told which control repainted, by its id, after the DIB already holds the new
    // face.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_PANEL_COMMAND, kPanelRepaint, static_cast<LPARAM>(GetDlgCtrlID()));
}
