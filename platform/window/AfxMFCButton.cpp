/*
 * Implements the self-drawn button. PreSubclassWindow records whether the window was a check,
 * radio or auto button and then makes it owner-drawn; from then on the mouse handlers keep the
 * pushed, highlighted and check state in the button's own fields. m_bPushed is set on button down
 * and cleared on button up or when the capture moves away. A release inside the client area while
 * pushed toggles an auto check box or checks an auto radio button. DrawItem paints from these
 * fields, and the tooltip is created lazily by SetTooltip and deleted in the destructor.
 */
#include "platform/window/AfxMFCButton.h"

#include "platform/gdi/AfxGdi.h"

CMFCButton::~CMFCButton()
{
    delete m_pToolTip;
    m_pToolTip = nullptr;
}

BOOL CMFCButton::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CButton::Create(caption, style, rect, parent, id);
}

void CMFCButton::PreSubclassWindow()
{
    // The button draws itself: its own check behaviour is kept before the window turns owner-drawn.
    const DWORD type = GetStyle() & BS_TYPEMASK;
    // A window that is already owner-drawn is left as it is, so its check, radio and auto flags
    // stay FALSE and clicks never change its check state.
    if (type == BS_OWNERDRAW)
        return;
    // The type is compared as a whole value: BS_AUTO3STATE sets the check and auto flags, while
    // BS_PUSHBUTTON sets none of the three.
    m_bCheckButton = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
    m_bRadioButton = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    m_bAutoCheck = type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON || type == BS_AUTO3STATE;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>((GetStyle() & ~BS_TYPEMASK) | BS_OWNERDRAW));
}

void CMFCButton::SetTooltip(LPCWSTR text)
{
    m_strTooltip = text ? text : L"";
    if (m_strTooltip.IsEmpty()) {
        if (m_pToolTip && m_pToolTip->m_hWnd)
            m_pToolTip->DelTool(this);
        return;
    }
    if (!m_pToolTip) {
        m_pToolTip = new CToolTipCtrl;
        // On failure the object is freed and m_pToolTip stays null, so the next non-empty
        // SetTooltip tries to create it again.
        if (!m_pToolTip->Create(this, TTS_ALWAYSTIP)) {
            delete m_pToolTip;
            m_pToolTip = nullptr;
            return;
        }
        // The first text goes in through AddTool; each later non-empty text takes the
        // UpdateTipText path below.
        m_pToolTip->AddTool(this, m_strTooltip);
        return;
    }
    m_pToolTip->UpdateTipText(m_strTooltip, this);
}

BOOL CMFCButton::PreTranslateMessage(MSG* msg)
{
    if (m_pToolTip && m_pToolTip->m_hWnd && msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST)
        m_pToolTip->RelayEvent(msg);
    return CButton::PreTranslateMessage(msg);
}

void CMFCButton::OnLButtonDown(UINT flags, POINT point)
{
    m_bPushed = TRUE;
    CButton::OnLButtonDown(flags, point);
}

void CMFCButton::OnLButtonUp(UINT flags, POINT point)
{
    RECT rc;
    GetClientRect(&rc);
    // This runs before m_bPushed is cleared. A radio button only ever becomes checked, while a
    // check box flips between checked and unchecked; an indeterminate box becomes checked.
    if (m_bPushed && PtInRect(&rc, point) && m_bAutoCheck) {
        if (m_bRadioButton)
            SetCheck(BST_CHECKED);
        else if (m_bCheckButton)
            SetCheck(GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    }
    m_bPushed = FALSE;
    CButton::OnLButtonUp(flags, point);
}

void CMFCButton::OnMouseMove(UINT flags, POINT point)
{
    RECT rc;
    GetClientRect(&rc);
    const BOOL over = PtInRect(&rc, point);
    // Only a change between inside and outside repaints, so moves within the button cause no
    // redraw. TME_LEAVE is requested on entry so OnMouseLeave can clear the highlight.
    if (over != m_bHighlighted) {
        m_bHighlighted = over;
        if (over) {
            TRACKMOUSEEVENT tme;
            tme.dwFlags = TME_LEAVE;
            tme.hwndTrack = m_hWnd;
            ::TrackMouseEvent(&tme);
        }
        Invalidate(FALSE);
    }
    CButton::OnMouseMove(flags, point);
}

void CMFCButton::OnMouseLeave()
{
    if (m_bHighlighted) {
        m_bHighlighted = FALSE;
        Invalidate(FALSE);
    }
    CButton::OnMouseLeave();
}

void CMFCButton::OnCaptureChanged(CWnd* wnd)
{
    // Losing the capture in the middle of a press drops the pushed state, so a later button-up is
    // not taken as a click.
    m_bPushed = FALSE;
    CButton::OnCaptureChanged(wnd);
}

void CMFCButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (!dis || !dis->hDC)
        return;
    CDC dc;
    // The handle is attached only while painting and detached before returning, so it stays the
    // caller's.
    dc.Attach(dis->hDC);
    if (!m_bTransparent)
        OnFillBackground(&dc, dis->rcItem);
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty())
        OnDrawText(&dc, dis->rcItem, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, dis->itemState);
    dc.Detach();
}

void CMFCButton::OnFillBackground(CDC* dc, const RECT& client)
{
    // Pushed or checked buttons are filled with the shadow colour and all others with the face
    // colour; the brush is deleted right after use.
    HBRUSH brush = ::CreateSolidBrush(::GetSysColor(m_bPushed || GetCheck() == BST_CHECKED ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    ::FillRect(dc->GetSafeHdc(), &client, brush);
    ::DeleteObject(brush);
    // Every flat style except BUTTONSTYLE_NOBORDERS gets a frame in the shadow colour around the
    // client area.
    if (m_nFlatStyle != BUTTONSTYLE_NOBORDERS) {
        HBRUSH edge = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
        ::FrameRect(dc->GetSafeHdc(), &client, edge);
        ::DeleteObject(edge);
    }
}

void CMFCButton::OnDrawText(CDC* dc, const RECT& client, const CString& text, UINT format, UINT state)
{
    RECT r = client;
    ::SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
    ::SetTextColor(dc->GetSafeHdc(), ::GetSysColor((state & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    ::DrawTextW(dc->GetSafeHdc(), text, text.GetLength(), &r, format);
}
