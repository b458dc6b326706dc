/*
 * Shows one table of SUBMENU_ENTRY items as a popup of CToolBoxSubButton children. OnInitDialog
 * builds the buttons through CreateSubButtons, which also sizes the dialog, and then paints a
 * background with a gutter line into m_pMemDib; OnPaint copies that background and repaints the
 * buttons over it. Button commands arrive as WM_PANEL_COMMAND and are relayed to m_pOwner, which
 * takes over the record. A keep-active timer closes the menu once another thread's window becomes
 * active.
 */
#include "board/panels/ToolBoxSubDlg.h"

#include <algorithm>

#include "board/panels/PanelTypes.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/AfxGdi.h"
#include "platform/window/AfxWindowDC.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/DialogTemplate.h"

void CToolBoxSubDlg::RegisterTemplate()
{
    // The static initializer runs the registration only on the first call, so later calls do
    // nothing.
    static const bool registered = [] {
        platform::window::DialogTemplateDesc desc;
        desc.style = WS_POPUP | WS_BORDER | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;
        desc.cx = 158;
        desc.cy = 174;
        platform::window::RegisterDialogTemplate(IDD_TOOLBOX_SUBDLG, desc);
        return true;
    }();
    (void)registered;
}

CToolBoxSubDlg::CToolBoxSubDlg(const SUBMENU_ENTRY* table, int variant, CWnd* owner)
    : CDialog(IDD_TOOLBOX_SUBDLG, owner), m_pMenuTable(table), m_nVariant(variant), m_pOwner(owner)
{
}

CToolBoxSubDlg::~CToolBoxSubDlg()
{
    // Both cleanups are safe to repeat, because each pointer is set to null after delete.
    ReleaseMemDC();
    DeleteButtons();
}

void CToolBoxSubDlg::DeleteButtons()
{
    for (CToolBoxSubButton*& button : m_pButtons) {
        delete button;
        button = nullptr;
    }
}

void CToolBoxSubDlg::ReleaseMemDC()
{
    delete m_pMemDib;
    m_pMemDib = nullptr;
}

BOOL CToolBoxSubDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Buttons come first because CreateSubButtons resizes the dialog, and the background below is
    // made at the resized client size.
    CreateSubButtons(m_pMenuTable, m_nVariant, this);
    ReleaseMemDC();
    RECT rc;
    GetClientRect(&rc);
    // Each side is at least 1 pixel, so the DIB is never created empty.
    const int w = std::max<int>(1, rc.right - rc.left);
    const int h = std::max<int>(1, rc.bottom - rc.top);
    m_pMemDib = new CDIB;
    m_pMemDib->Create(w, h, 32);
    RECT all{0, 0, w, h};
    HBRUSH ground = ::CreateSolidBrush(0xF1F1F1);
    ::FillRect(m_pMemDib->m_hDC, &all, ground);
    ::DeleteObject(ground);
    // The gutter line moves to the right only for right-to-left text when the first entry is
    // gutter-styled; e.g. with w = 244 it lands at x = 228 instead of 16.
    const bool gutterRight = m_pMenuTable && m_pMenuTable[0].nID != kSubMenuEnd &&
                             m_pMenuTable[0].nStyle == kSubStyleGutter && UiLanguageIsRightToLeft();
    const int x = gutterRight ? w - 16 : 16;
    HPEN pen = ::CreatePen(PS_SOLID, 1, 0x9F9F9F);
    HGDIOBJ old = ::SelectObject(m_pMemDib->m_hDC, pen);
    ::MoveToEx(m_pMemDib->m_hDC, x, 0, nullptr);
    ::LineTo(m_pMemDib->m_hDC, x, h);
    ::SelectObject(m_pMemDib->m_hDC, old);
    ::DeleteObject(pen);
    return TRUE;
}

void CToolBoxSubDlg::CreateSubButtons(const SUBMENU_ENTRY* table, int variant, CWnd* parent)
{
    DeleteButtons();
    if (!parent)
        parent = this;
    // Any non-zero variant picks the second set of positions and icons.
    const int v = variant ? 1 : 0;
    int right = 0;
    int bottom = 0;
    bool gutter = false;
    // At most 25 entries are read, ending early at the 999 mark; a null table gives no buttons.
    for (int i = 0; table && i < kSubMenuMaxEntries && table[i].nID != kSubMenuEnd; ++i) {
        const SUBMENU_ENTRY& entry = table[i];
        if (entry.nStyle == kSubStyleSkipped)
            continue;
        gutter = gutter || entry.nStyle == kSubStyleGutter;
        // Item 130 is a double-height row, items 131 to 136 are 32-pixel squares, and every other
        // item is a 240 by 25 row.
        SIZE size{240, 25};
        if (entry.nID == 130)
            size = SIZE{240, 52};
        else if (entry.nID >= 131 && entry.nID <= 136)
            size = SIZE{32, 32};
        const POINT pos = entry.ptPos[v];
        const RECT rc{pos.x, pos.y, pos.x + size.cx, pos.y + size.cy};
        auto* button = new CToolBoxSubButton;
        button->m_nFlatStyle = CMFCButton::BUTTONSTYLE_NOBORDERS;
        // The control id is the table id plus kButtonIdOffset; a button that cannot be created
        // leaves its slot empty.
        if (!button->Create(L"", WS_VISIBLE, rc, parent, static_cast<UINT>(entry.nID + kButtonIdOffset))) {
            delete button;
            continue;
        }
        // No press-and-hold, no tap or barrel feedback and no flicks on these buttons.
        ::SetPropW(button->m_hWnd, L"MicrosoftTabletPenServiceProperty", reinterpret_cast<HANDLE>(0x10019));
        button->m_nCommandID = entry.nID + kButtonIdOffset;
        button->m_nIcon = v ? entry.nIcon1 : entry.nIcon0;
        button->m_nPressedIcon = v ? entry.nPressedIcon1 : entry.nPressedIcon0;
        button->m_nDisabledIcon = v ? entry.nDisabledIcon1 : entry.nDisabledIcon0;
        button->ApplyStyle(entry.nID, entry.nStyle);
        // The text is cut at 64 characters, so an entry without a terminator is still read safely.
        CString text(entry.szText, static_cast<int>(wcsnlen(entry.szText, 64)));
        if (entry.nStyle == kSubStyleSeparator) {
            button->SetTooltip(L"");
            button->EnableWindow(FALSE);
        } else {
            button->SetTooltip(text.GetString());
            // Only items 101 to 119 paint their text as a label; the others show it only as a
            // tooltip.
            if (entry.nID >= 101 && entry.nID <= 119)
                button->m_strText = text;
        }
        button->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
        // Slots keep the table index, so skipped or failed entries leave null gaps in m_pButtons.
        m_pButtons[i] = button;
        right = std::max<int>(right, rc.right);
        // Field-style entries never push the bottom edge out, so they can hang below without
        // enlarging the dialog.
        if (entry.nStyle != kSubStyleField)
            bottom = std::max<int>(bottom, rc.bottom);
    }
    // A button whose rectangle ends at 240 by 25 gives a 244 by 29 dialog, or 258 wide when a
    // gutter is shown right to left.
    const int extra = gutter && UiLanguageIsRightToLeft() ? 18 : 4;
    SetWindowPos(nullptr, 0, 0, right + extra, bottom + 4, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CToolBoxSubDlg::EnableButton(int id, BOOL enable)
{
    // Callers pass the table id; the offset is added here to match the control ids.
    for (CToolBoxSubButton* button : m_pButtons)
        if (button && button->GetDlgCtrlID() == id + kButtonIdOffset)
            button->EnableWindow(enable);
}

int CToolBoxSubDlg::GetButtonCount() const
{
    // Returns one past the last filled slot, so gaps count: buttons in slots 0 and 3 give 4.
    for (int i = kSubMenuMaxEntries - 1; i >= 0; --i)
        if (m_pButtons[i])
            return i + 1;
    return 0;
}

void CToolBoxSubDlg::Close()
{
    EndDialog(IDOK);
    KillTimer(kTimerKeepActive);
}

void CToolBoxSubDlg::OnOK() { DestroyWindow(); }

void CToolBoxSubDlg::OnPaint()
{
    {
        CPaintDC dc(this);
        if (m_pMemDib)
            ::BitBlt(dc.GetSafeHdc(), 0, 0, m_pMemDib->m_nWidth, m_pMemDib->m_nHeight, m_pMemDib->m_hDC, 0, 0,
                     SRCCOPY);
    }
    // The background is copied without clipping the buttons out, so they paint themselves again on top.
    for (CToolBoxSubButton* button : m_pButtons)
        if (button && button->m_hWnd && button->IsWindowVisible())
            button->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

BOOL CToolBoxSubDlg::OnHelpInfo(HELPINFO*) { return TRUE; }

void CToolBoxSubDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // The low four bits of a system command are masked off before comparing with SC_CLOSE.
    if ((id & 0xFFF0) == SC_CLOSE) {
        Close();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

BOOL CToolBoxSubDlg::PreTranslateMessage(MSG* msg)
{
    // Escape closes only when m_bEscCloses is set; the message still goes on to the base class.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && m_bEscCloses)
        Close();
    return CDialog::PreTranslateMessage(msg);
}

void CToolBoxSubDlg::OnTimer(UINT_PTR idEvent)
{
    if (idEvent == kTimerKeepActive) {
        DWORD own = 0;
        DWORD active = 0;
        ::GetWindowThreadProcessId(m_hWnd, &own);
        if (HWND activeWnd = ::GetActiveWindow())
            ::GetWindowThreadProcessId(activeWnd, &active);
        // While the active window belongs to this dialog's thread, the menu takes back activation
        // and focus unless a child already holds focus; when another thread's window is active,
        // the menu closes.
        if (own == active) {
            if (IsWindowVisible() && ::GetActiveWindow() != m_hWnd)
                SetActiveWindow();
            if (IsWindowVisible() && ::GetFocus() != m_hWnd && !::IsChild(m_hWnd, ::GetFocus()))
                SetFocus();
        } else {
            Close();
        }
    }
    CDialog::OnTimer(idEvent);
}

LRESULT CToolBoxSubDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PANEL_COMMAND) {
        // The owner deletes a relayed record; one that cannot be relayed is freed here.
        const bool relayed = m_pOwner && m_pOwner->m_hWnd && m_pOwner->PostMessage(message, wParam, lParam);
        if (!relayed && wParam == kPanelCommand && lParam)
            delete reinterpret_cast<COMMAND_DATA*>(lParam);
        // The base class gets a zero lParam, so it never sees the record that was relayed or
        // freed.
        return CDialog::WindowProc(message, wParam, 0);
    }
    // Touch messages go to m_hTouchTarget only when one is set; otherwise the dialog handles them
    // itself.
    if (message == WM_TOUCH && m_hTouchTarget) {
        ::SendMessageW(m_hTouchTarget, message, wParam, lParam);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
