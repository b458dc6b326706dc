/*
 * Provides the shared base of floating panels. OnInitDialog makes a 32-bit layer at the window's
 * template size. RedrawLayer has the derived class draw into the layer and pushes it to the
 * screen. OnPaint copies the layer into the window and pushes it again.
 */
#include "board/panels/DlgLayeredBase.h"

#include "platform/window/AfxWindowDC.h"

CDlgLayeredBase::CDlgLayeredBase(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CDlgLayeredBase::~CDlgLayeredBase() { m_dibLayer.Release(); }

BOOL CDlgLayeredBase::OnInitDialog()
{
    CDialog::OnInitDialog();
    RECT rc;
    GetWindowRect(&rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    // The layer is sized from the whole window rectangle, caption and borders included.
    m_dibLayer.Create(width, height, 32);
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void CDlgLayeredBase::UpdateLayered()
{
    RECT rc;
    GetWindowRect(&rc);
    POINT dst{rc.left, rc.top};
    SIZE size{m_dibLayer.m_nWidth, m_dibLayer.m_nHeight};
    POINT src{0, 0};
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = 255;
    blend.AlphaFormat = AC_SRC_ALPHA;
    HDC screen = ::GetDC(nullptr);
    ::UpdateLayeredWindow(m_hWnd, screen, &dst, &size, m_dibLayer.m_hDC, &src, 0, &blend, ULW_ALPHA);
    ::ReleaseDC(nullptr, screen);
}

void CDlgLayeredBase::ResizeLayer(int width, int height)
{
    // Any earlier layer contents are lost.
    m_dibLayer.Create(width, height, 32);
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgLayeredBase::RedrawLayer()
{
    DrawLayer(&m_dibLayer);
    UpdateLayered();
}

void CDlgLayeredBase::OnPaint()
{
    {
        CPaintDC dc(this);
        ::BitBlt(dc.GetSafeHdc(), 0, 0, m_dibLayer.m_nWidth, m_dibLayer.m_nHeight, m_dibLayer.m_hDC, 0, 0, SRCCOPY);
    }
    UpdateLayered();
}
