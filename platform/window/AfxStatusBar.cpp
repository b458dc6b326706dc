#include "platform/window/AfxStatusBar.h"

#include "platform/gdi/Gdi.h"
#include "platform/window/AfxWindowDC.h"

namespace {

// A parent with a sizing border gets the grip in the bar's right corner.
bool HasGrip(const CWnd* bar)
{
    const CWnd* parent = bar->GetParent();
    return parent && (parent->GetStyle() & WS_THICKFRAME) && !parent->IsZoomed();
}

}  // namespace

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    if (!parent || !parent->m_hWnd)
        return FALSE;
    RECT client{};
    parent->GetClientRect(&client);
    const RECT rect{0, client.bottom - kHeight, client.right, client.bottom};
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
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    HDC hdc = dc.GetSafeHdc();
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(hdc, &client, face);
    DeleteObject(face);
    HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    const RECT line{client.left, client.top, client.right, client.top + 1};
    FillRect(hdc, &line, shadow);
    if (HasGrip(this)) {
        // Three rows of dots rising to the right, as the size grip shows them.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col <= row; ++col) {
                const int x = client.right - 4 - col * 4;
                const int y = client.bottom - 4 - (2 - row) * 4;
                const RECT dot{x - 2, y - 2, x, y};
                FillRect(hdc, &dot, shadow);
            }
    }
    DeleteObject(shadow);
}

void AfxRepositionBars(CWnd* parent)
{
    if (!parent || !parent->m_hWnd)
        return;
    if (auto* bar = dynamic_cast<CStatusBar*>(CWnd::FromHandlePermanent(::GetDlgItem(parent->m_hWnd, AFX_IDW_STATUS_BAR))))
        bar->Reposition();
}
