/*
 * Places a child window kHeight pixels tall across the full width of the bottom of its parent's
 * client area. Create and Reposition compute the same rectangle, and AfxRepositionBars finds the
 * bar by AFX_IDW_STATUS_BAR to place it again, e.g. after the parent changes size.
 */
#include "platform/window/AfxStatusBar.h"

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    if (!parent || !parent->m_hWnd)
        return FALSE;
    RECT client{};
    parent->GetClientRect(&client);
    const RECT rect{0, client.bottom - kHeight, client.right, client.bottom};
    // CBRS_BOTTOM is removed from the style and WS_CHILD added before the window is made.
    return CreateEx(0, AfxWndClassName(), L"", (style & ~CBRS_BOTTOM) | WS_CHILD, rect, parent, id);
}

void CStatusBar::Reposition()
{
    CWnd* parent = GetParent();
    if (!m_hWnd || !parent)
        return;
    RECT client{};
    parent->GetClientRect(&client);
    MoveWindow(0, client.bottom - kHeight, client.right, kHeight);
}

void CStatusBar::OnPaint()
{
    CWnd::OnPaint();
}

void AfxRepositionBars(CWnd* parent)
{
    if (!parent || !parent->m_hWnd)
        return;
    if (auto* bar = dynamic_cast<CStatusBar*>(parent->GetDlgItem(AFX_IDW_STATUS_BAR)))
        bar->Reposition();
}
