/*
 * Ties a window's device contexts to the lifetime of a CDC object. Each constructor gets a DC for
 * the window's handle and attaches it. Each destructor detaches it before handing it back with
 * EndPaint or ReleaseDC, so the base class never frees it.
 */
#include "platform/window/AfxWindowDC.h"

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr)
{
    if (HDC dc = ::BeginPaint(m_hWnd, &m_ps))
        Attach(dc);
}

CPaintDC::~CPaintDC()
{
    // EndPaint gives the DC back; the base class must not delete it again.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr)
{
    if (HDC dc = ::GetDC(m_hWnd))
        Attach(dc);
}

CClientDC::~CClientDC()
{
    if (HDC dc = Detach())
        ::ReleaseDC(m_hWnd, dc);
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr)
{
    if (HDC dc = ::GetWindowDC(m_hWnd))
        Attach(dc);
}

CWindowDC::~CWindowDC()
{
    if (HDC dc = Detach())
        ::ReleaseDC(m_hWnd, dc);
}
