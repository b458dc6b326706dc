/*
 * Gives the drawing-object and DC wrappers their ownership rules. A CGdiObject deletes its handle
 * unless it is marked borrowed, and a CDC deletes its DC only when it made that DC itself.
 * Selecting into a CDC wraps the previously selected handle in a borrowed object that the DC keeps
 * in m_temps. Those wrappers are dropped whenever the DC is deleted, detached, re-attached,
 * recreated or destroyed, so pointers returned by SelectObject go stale at that point.
 */
#include "platform/gdi/AfxGdi.h"

#include "platform/gdi/detail/GdiCore.h"

#include <cwchar>

// A null handle is refused and leaves the current one untouched. Otherwise the current one is
// deleted first and the new one is owned.
BOOL CGdiObject::Attach(HGDIOBJ obj)
{
    if (!obj)
        return FALSE;
    DeleteObject();
    m_hObject = obj;
    m_borrowed = false;
    return TRUE;
}

// Hands the handle to the caller without deleting it, even a borrowed one.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    m_borrowed = false;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // A borrowed handle is only forgotten, and the call reports success.
    const BOOL ok = m_borrowed ? TRUE : ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    m_borrowed = false;
    return ok;
}

BOOL CFont::CreatePointFont(int pointSize, LPCWSTR faceName, CDC* dc)
{
    LOGFONTW lf;
    // lfHeight carries the size in tenths of a point through to CreatePointFontIndirect, which
    // converts it.
    lf.lfHeight = pointSize;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (faceName)
        std::wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lfIn, CDC* dc)
{
    if (!lfIn)
        return FALSE;
    LOGFONTW lf = *lfIn;
    // The screen DC is fetched here only when no DC is given, and is released right after its
    // resolution is read.
    HDC hdc = dc ? dc->m_hDC : ::GetDC(nullptr);
    // Tenths of a point to pixels: the height is negative, a character (em) height.
    const int dpi = ::GetDeviceCaps(hdc, LOGPIXELSY);
    // 120 tenths (12 points) at 96 dpi gives MulDiv(120, 96, 720) = 16, so lfHeight becomes -16. A
    // resolution of 0 or less falls back to 96.
    lf.lfHeight = -::MulDiv(lfIn->lfHeight, dpi > 0 ? dpi : 96, 720);
    if (!dc)
        ::ReleaseDC(nullptr, hdc);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

CDC::~CDC()
{
    // The borrowed wrappers go first; destroying them deletes nothing.
    m_temps.clear();
    if (m_ownsDC && m_hDC)
        ::DeleteDC(m_hDC);
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    // The new DC is made before the old one is let go, so a failure leaves this object as it was.
    HDC hdc = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    if (!hdc)
        return FALSE;
    DeleteDC();
    m_hDC = hdc;
    m_ownsDC = true;
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    // The wrappers go even when there is no DC; the result is then FALSE.
    m_temps.clear();
    if (!m_hDC)
        return FALSE;
    const BOOL ok = m_ownsDC ? ::DeleteDC(m_hDC) : TRUE;
    m_hDC = nullptr;
    m_ownsDC = false;
    return ok;
}

BOOL CDC::Attach(HDC hdc)
{
    if (!hdc)
        return FALSE;
    DeleteDC();
    m_hDC = hdc;
    // An attached DC belongs to the caller and is never deleted here.
    m_ownsDC = false;
    return TRUE;
}

HDC CDC::Detach()
{
    // The wrappers describe selections in this handle, so they are dropped with it.
    m_temps.clear();
    HDC h = m_hDC;
    m_hDC = nullptr;
    m_ownsDC = false;
    return h;
}

template <class T> T* CDC::Wrap(HGDIOBJ old)
{
    if (!old)
        return nullptr;
    // Marked borrowed so that dropping the wrapper never deletes the object that was selected
    // before. A null result from the selection returns null and stores nothing.
    auto w = std::make_unique<T>();
    w->m_hObject = old;
    w->m_borrowed = true;
    T* out = w.get();
    m_temps.push_back(std::move(w));
    return out;
}

CPen* CDC::SelectObject(CPen* pen)
{
    return pen ? Wrap<CPen>(::SelectObject(m_hDC, pen->m_hObject)) : nullptr;
}
CBrush* CDC::SelectObject(CBrush* brush)
{
    return brush ? Wrap<CBrush>(::SelectObject(m_hDC, brush->m_hObject)) : nullptr;
}
CFont* CDC::SelectObject(CFont* font)
{
    return font ? Wrap<CFont>(::SelectObject(m_hDC, font->m_hObject)) : nullptr;
}
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return bitmap ? Wrap<CBitmap>(::SelectObject(m_hDC, bitmap->m_hObject)) : nullptr;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return Wrap<CGdiObject>(::SelectObject(m_hDC, ::GetStockObject(index)));
}

POINT CDC::SetViewportOrg(int x, int y)
{
    POINT old{};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}

POINT CDC::MoveTo(int x, int y)
{
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

void CDC::FillSolidRect(const RECT* rc, COLORREF color)
{
    if (!rc)
        return;
    ::SetBkColor(m_hDC, color);
    // Only the rectangle moves by the DC's offsets. A handle that ToDc doesn't resolve still gets
    // its background colour set, but nothing is filled.
    if (auto* dc = platform::gdi::detail::ToDc(m_hDC)) {
        const RECT d{rc->left + dc->OffsetX(), rc->top + dc->OffsetY(), rc->right + dc->OffsetX(),
                     rc->bottom + dc->OffsetY()};
        platform::gdi::detail::FillDeviceRectGdi(dc, d, color);
    }
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // Width and height become right and bottom: (10, 20, 5, 5) gives {10, 20, 15, 25}.
    const RECT rc{x, y, x + cx, y + cy};
    FillSolidRect(&rc, color);
}

SIZE CDC::GetTextExtent(LPCWSTR text, int count) const
{
    SIZE s{};
    ::GetTextExtentPoint32W(m_hDC, text, count, &s);
    return s;
}
