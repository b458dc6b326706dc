// The class library's wrappers of drawing objects and DCs: each owns its handle and deletes it with itself.
// CPaintDC and CClientDC (which need windows) derive from CDC in the window layer.
#pragma once

#include "platform/gdi/Gdi.h"

#include <memory>
#include <vector>

// Base of the drawing-object wrappers. It holds one handle and deletes it with itself unless the
// handle is borrowed. It cannot be copied, so no two wrappers delete the same handle.
class CGdiObject {
  public:
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // Lets a wrapper be passed where the system calls take a handle; the derived classes add
    // conversions to their own handle types.
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ obj);
    HGDIOBJ Detach();
    // Deletes the handle this object holds (nothing for a borrowed one).
    BOOL DeleteObject();
    // Fills `out` with up to `size` bytes describing the object, as GetObjectW does.
    int GetObject(int size, void* out) const { return ::GetObjectW(m_hObject, size, out); }

    // Public, so code may read or set the handle directly; setting it bypasses Attach and deletes
    // nothing.
    HGDIOBJ m_hObject = nullptr;

  protected:
    friend class CDC;
    // True only for the wrappers CDC::Wrap makes for previously selected objects; Attach and
    // Detach reset it.
    bool m_borrowed = false;
};

class CPen : public CGdiObject {
  public:
    CPen() = default;
    // The result of CreatePen is dropped, so on failure the pen simply holds no handle.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    // Going through Attach deletes a handle the pen already owned, and keeps the old one if
    // creation fails.
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
  public:
    CBrush() = default;
    // explicit, so a COLORREF never turns into a brush by accident.
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    BOOL CreateHatchBrush(int index, COLORREF color) { return Attach(::CreateHatchBrush(index, color)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

// Forward declaration for the DC parameter of the point-font methods.
class CDC;

class CFont : public CGdiObject {
  public:
    // The whole LOGFONTW is taken as given; here lfHeight is in logical units, unlike in the
    // point-font methods.
    BOOL CreateFontIndirect(const LOGFONTW* lf) { return Attach(::CreateFontIndirectW(lf)); }
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCWSTR faceName)
    {
        return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                                    charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
    }
    // Size in tenths of a point, converted with the resolution of `dc` (the screen's without one).
    BOOL CreatePointFont(int pointSize, LPCWSTR faceName, CDC* dc = nullptr);
    // Reads the height of `lf` as tenths of a point and leaves every other field as given.
    BOOL CreatePointFontIndirect(const LOGFONTW* lf, CDC* dc = nullptr);
    // Returns the number of bytes written, or 0 on failure.
    int GetLogFont(LOGFONTW* lf) const { return ::GetObjectW(m_hObject, sizeof(LOGFONTW), lf); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
  public:
    // Compatible with `dc`, or with the screen when `dc` is null.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
    {
        return Attach(::CreateBitmap(width, height, planes, bitCount, bits));
    }
    // Fills `bm` with the bitmap's size, depth and layout, and returns the bytes written.
    int GetBitmap(BITMAP* bm) const { return ::GetObjectW(m_hObject, sizeof(BITMAP), bm); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CRgn : public CGdiObject {
  public:
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(const RECT* rc) { return Attach(::CreateRectRgnIndirect(rc)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    // This region receives the result, so it must already hold one. `b` may be null for modes that
    // use one source, such as a copy.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode)
    {
        // Passing *this goes through operator HRGN.
        return ::CombineRgn(*this, static_cast<HRGN>(a->m_hObject), b ? static_cast<HRGN>(b->m_hObject) : nullptr,
                            mode);
    }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

// Wraps a device context. Copying is deleted, so the handle and the wrappers of selected objects
// have one owner.
class CDC {
  public:
    CDC() = default;
    // Virtual, as the window-layer DCs derive from this one.
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    BOOL Attach(HDC hdc);
    HDC Detach();

    // Selecting returns a wrapper of the object selected before; the wrapper belongs to this DC and lives until
    // the DC is deleted or detached.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectStockObject(int index);
    // The raw overload returns the previous handle as is: no wrapper is made and nothing is kept.
    HGDIOBJ SelectObject(HGDIOBJ obj) { return ::SelectObject(m_hDC, obj); }

    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    int SaveDC() { return ::SaveDC(m_hDC); }
    // `saved` is a value that SaveDC returned, or a negative number to count back from the latest
    // save, as the system call takes it.
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    DWORD SetLayout(DWORD layout) { return ::SetLayout(m_hDC, layout); }
    POINT SetViewportOrg(int x, int y);
    // A null region removes the clipping region.
    int SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(*rgn) : nullptr); }
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    // `rc` must not be null; it is read without a check.
    int IntersectClipRect(const RECT* rc)
    {
        return ::IntersectClipRect(m_hDC, rc->left, rc->top, rc->right, rc->bottom);
    }

    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop)
    {
        // A null source passes a null DC, which only raster operations that use no source accept.
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, rop);
    }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }

    // A null brush passes a null HBRUSH on to the system call.
    void FillRect(const RECT* rc, CBrush* brush)
    {
        ::FillRect(m_hDC, rc, brush ? static_cast<HBRUSH>(*brush) : nullptr);
    }
    // Fills with a colour by way of the background colour, which it leaves set, as the class library does.
    void FillSolidRect(const RECT* rc, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(const RECT* rc, CBrush* brush)
    {
        ::FrameRect(m_hDC, rc, brush ? static_cast<HBRUSH>(*brush) : nullptr);
    }
    void DrawFocusRect(const RECT* rc) { ::DrawFocusRect(m_hDC, rc); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT* rc) { return ::Rectangle(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(const RECT* rc) { return ::Ellipse(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
    POINT MoveTo(int x, int y);
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL Polyline(const POINT* pts, int n) { return ::Polyline(m_hDC, pts, n); }
    BOOL Polygon(const POINT* pts, int n) { return ::Polygon(m_hDC, pts, n); }
    // Draws a system control frame, such as a button, into `rc`.
    BOOL DrawFrameControl(LPRECT rc, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, rc, type, state); }

    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    // A count of -1 means a null-terminated text, as DrawTextW takes it.
    int DrawText(LPCWSTR text, int count, LPRECT rc, UINT format)
    {
        return ::DrawTextW(m_hDC, text, count, rc, format);
    }
    BOOL TextOut(int x, int y, LPCWSTR text, int count) { return ::TextOutW(m_hDC, x, y, text, count); }
    SIZE GetTextExtent(LPCWSTR text, int count) const;
    BOOL GetTextMetrics(TEXTMETRICW* tm) const { return ::GetTextMetricsW(m_hDC, tm); }

    // Public like m_hObject; setting it directly bypasses Attach and leaves m_ownsDC as it was.
    HDC m_hDC = nullptr;

  protected:
    // Whether DeleteDC (and the destructor) may delete m_hDC: only for a DC this object created.
    bool m_ownsDC = false;

  private:
    // Stores a borrowed wrapper of `old` in m_temps and returns it, or returns null for a null
    // handle.
    template <class T> T* Wrap(HGDIOBJ old);
    // Owns the wrappers that SelectObject returned. DeleteDC, Detach and the destructor clear it,
    // which invalidates those pointers.
    std::vector<std::unique_ptr<CGdiObject>> m_temps;
};
