/*
 * Creates a view window of a class registered once under a private name, with DefWindowProcW as
 * class procedure. CreateView goes through CreateEx, PreCreateWindow strips border styles, and
 * OnPaint hands a paint DC to OnDraw.
 */
#include "platform/window/AfxView.h"

#include "platform/window/AfxWindowDC.h"

namespace {

const wchar_t* ViewClassName()
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.lpszClassName = L"SlwView";
        wc.style = CS_DBLCLKS;
        return ::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return L"SlwView";
}

}  // namespace

BOOL CView::CreateView(CWnd* parent, DWORD style, const RECT& rect, UINT id)
{
    return CreateEx(0, ViewClassName(), L"", style, rect, parent, id);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    // A view has no border of its own.
    cs.style &= ~WS_BORDER;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return CWnd::PreCreateWindow(cs);
}

void CView::OnPaint()
{
    // The paint DC lives for this scope, so OnDraw must finish drawing before OnPaint returns.
    CPaintDC dc(this);
    OnDraw(&dc);
}
