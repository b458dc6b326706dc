/*
 * Draws and drives one owner-drawn edit-menu button. ApplyStyle sets the ground colours, frame
 * flag and separator flag that FillBackground and DrawItem read later. DrawItem paints the ground,
 * then either a separator line or the frame, label and picture. A press sets m_bPressed; a release
 * inside the button, or any routed release, arms a zero-delay timer whose OnTimer posts a newly
 * allocated COMMAND_DATA to the parent, which then owns it. Touch messages go to the parent, and a
 * pause of the mouse refreshes the tooltip.
 */
#include "board/panels/ToolBoxSubButton.h"

#include <new>

#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelTypes.h"
#include "board/services/ImageFiles.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/AfxGdi.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/CommCtrl.h"

void CToolBoxSubButton::ApplyStyle(int id, int style)
{
    // Styles other than the four named ones, including skipped and plain entries, fall to the
    // white default.
    switch (style) {
    case kSubStyleFramed:
        m_crNormal = 0xF5F5F5;
        m_crPressed = m_crChecked = 0x4B4B4B;
        m_bFrame = 1;
        break;
    case kSubStyleField:
        m_crNormal = m_crPressed = m_crChecked = 0xF1F1F1;
        break;
    case kSubStyleGutter:
        m_crNormal = 0xF5F5F5;
        m_crPressed = m_crChecked = 0x4B4B4B;
        break;
    case kSubStyleSeparator:
        m_crNormal = 0xF5F5F5;
        m_crPressed = m_crChecked = 0xFFFFFF;
        m_bSeparator = 1;
        break;
    default:
        m_crNormal = m_crPressed = m_crChecked = 0xFFFFFF;
        break;
    }
    // The line-width buttons keep one light ground.
    if (id >= 131 && id <= 136)
        m_crNormal = m_crPressed = m_crChecked = 0xF5F5F5;
}

LRESULT CToolBoxSubButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Touch input is handled by the parent dialog; returning 0 here keeps the button's own
    // handling out of it.
    if (message == WM_TOUCH) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(message, wParam, lParam);
        return 0;
    }
    return CMFCButton::WindowProc(message, wParam, lParam);
}

BOOL CToolBoxSubButton::PreTranslateMessage(MSG* msg)
{
    // A quick second press is a press like the first.
    if (msg->message == WM_LBUTTONDBLCLK && msg->hwnd == m_hWnd) {
        // Returning TRUE stops the double-click from being dispatched, so the button never sees it
        // and the second press follows the normal press path.
        SendMessage(WM_LBUTTONDOWN, msg->wParam, msg->lParam);
        return TRUE;
    }
    return CMFCButton::PreTranslateMessage(msg);
}

void CToolBoxSubButton::FillBackground(HDC dc, const RECT& client, bool selected)
{
    // Order of choice: the pressed colour while selected, then the checked colour, then the normal
    // colour.
    COLORREF colour = m_crNormal;
    if (selected)
        colour = m_crPressed;
    else if (m_bChecked && m_nPressedIcon == m_nIcon)
        colour = m_crChecked;
    // The mask drops any high byte, so only the red, green and blue parts reach the brush.
    HBRUSH brush = ::CreateSolidBrush(colour & 0xFFFFFF);
    ::FillRect(dc, &client, brush);
    ::DeleteObject(brush);
}

void CToolBoxSubButton::OnFillBackground(CDC* dc, const RECT& client)
{
    if (dc)
        FillBackground(dc->GetSafeHdc(), client, m_bSelected);
}

void CToolBoxSubButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (!dis || !dis->hDC)
        return;
    HDC dc = dis->hDC;
    const RECT rc = dis->rcItem;
    IMainDialogServices* main = GetMainDialog();
    // A button still held counts as selected only while the main dialog reports mouse state 0;
    // without a main dialog only ODS_SELECTED counts.
    m_bSelected = (dis->itemState & ODS_SELECTED) || (m_bPressed && main && main->GetMouseState() == 0);
    FillBackground(dc, rc, m_bSelected);
    // A separator draws only its line two pixels below the top and skips frame, label and picture.
    if (m_bSeparator) {
        HPEN pen = ::CreatePen(PS_SOLID, 1, 0xB4A0A0);
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, rc.left, rc.top + 2, nullptr);
        ::LineTo(dc, rc.right, rc.top + 2);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
        return;
    }
    if (m_bFrame) {
        HBRUSH frame = ::CreateSolidBrush(m_crFrame);
        ::FrameRect(dc, &rc, frame);
        ::DeleteObject(frame);
    }
    const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
    if (!m_strText.IsEmpty()) {
        HDC screen = ::GetDC(nullptr);
        const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen)
            ::ReleaseDC(nullptr, screen);
        // A 10-point font at the screen's vertical DPI, as a negative character height: at 96 DPI
        // MulDiv(10, 96, 72) gives 13 pixels, at 144 DPI 20.
        HFONT font = ::CreateFontW(-::MulDiv(10, dpi > 0 ? dpi : 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0,
                                   0, ANTIALIASED_QUALITY, 0, L"Tahoma");
        HGDIOBJ old = ::SelectObject(dc, font);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, disabled ? 0x969696 : 0x000000);
        RECT text = rc;
        UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
        if (UiLanguageIsRightToLeft())
            format |= DT_RTLREADING;
        ::DrawTextW(dc, m_strText.GetString(), m_strText.GetLength(), &text, format);
        ::SelectObject(dc, old);
        ::DeleteObject(font);
    }
    // The disabled picture wins over the pressed one; either is used only when its id is non-zero,
    // otherwise the normal picture stays.
    int icon = m_nIcon;
    if (disabled && m_nDisabledIcon)
        icon = m_nDisabledIcon;
    else if ((m_bSelected || m_bChecked) && m_nPressedIcon)
        icon = m_nPressedIcon;
    Gdiplus::Bitmap* picture = nullptr;
    if (icon && LoadPngResource(icon, &picture) && picture) {
        Gdiplus::Graphics g(dc);
        // The picture is stretched over the whole item rectangle, on top of the ground and label.
        g.DrawImage(picture, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    }
    // The loaded bitmap is freed after every paint; deleting a null pointer does nothing.
    delete picture;
}

void CToolBoxSubButton::OnLButtonDown(UINT flags, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    // While the main dialog reports mouse state 0, only routed presses (m_bRouted set) are taken;
    // plain mouse presses are dropped.
    if (main && main->GetMouseState() == 0 && !m_bRouted)
        return;
    SetFocus();
    // A negative device takes the current cursor position; for device zero or above, the screen
    // point already in m_ptPressScreen is used.
    if (m_nDevice < 0)
        ::GetCursorPos(&m_ptPressScreen);
    m_ptPress = m_ptPressScreen;
    ScreenToClient(&m_ptPress);
    m_bPressed = 1;
    CMFCButton::OnLButtonDown(flags, point);
}

void CToolBoxSubButton::OnLButtonUp(UINT flags, POINT point)
{
    // A release without an earlier accepted press does nothing.
    if (!m_bPressed)
        return;
    RECT rc;
    GetClientRect(&rc);
    // A mouse release outside keeps the press; a routed release counts wherever the pen lifts.
    if (!m_bRouted && !PtInRect(&rc, point))
        return;
    m_bPressed = 0;
    m_nAction = kCommandValueClick;
    // The command goes out on a zero-delay timer, so it is posted after this release has been
    // handled.
    SetTimer(kTimerCommand, 0);
    CMFCButton::OnLButtonUp(flags, point);
}

void CToolBoxSubButton::OnMouseMove(UINT flags, POINT point)
{
    // Repeated moves to the same point do not restart the 100 ms tooltip delay.
    if (point.x != m_ptLastMove.x || point.y != m_ptLastMove.y) {
        m_ptLastMove = point;
        SetTimer(kTimerToolTip, 100);
    }
    CMFCButton::OnMouseMove(flags, point);
}

void CToolBoxSubButton::OnTimer(UINT_PTR idEvent)
{
    if (idEvent == kTimerToolTip) {
        KillTimer(kTimerToolTip);
        POINT cursor;
        ::GetCursorPos(&cursor);
        // The tip is refreshed only if the cursor is still over this button and the tip is hidden.
        if (::WindowFromPoint(cursor) == m_hWnd && m_pToolTip && m_pToolTip->m_hWnd && !m_pToolTip->IsWindowVisible())
            m_pToolTip->SendMessage(TTM_UPDATE, 0, 0);
    } else if (idEvent == kTimerCommand) {
        KillTimer(kTimerCommand);
        // When the post succeeds, the parent owns the record; with no parent or a failed post it
        // is deleted here. A failed allocation sends nothing.
        auto* command = new (std::nothrow) COMMAND_DATA{m_nCommandID, m_nAction, m_nDevice};
        CWnd* parent = GetParent();
        if (command && (!parent || !parent->PostMessage(WM_PANEL_COMMAND, kPanelCommand,
                                                        reinterpret_cast<LPARAM>(command))))
            delete command;
        // This timer is handled in full here and never reaches the base class.
        return;
    }
    CMFCButton::OnTimer(idEvent);
}
