/*
 * A rich edit control whose content can be moved as RTF through a byte buffer and drawn
 * off-screen. RichEditStreamCallback serves every stream: it counts, copies out or feeds in,
 * according to the RichEditStreamBuffer passed as the cookie. RenderToDC formats the whole text
 * into a DIB sized by m_rcRender. DrawContent builds on it and composes an ARGB picture, opaque or
 * with per-pixel alpha. The transparent path changes the content to render it, and puts the saved
 * RTF back twice. OnSize keeps m_rcRender and the wrap width in step with the window.
 */
#include "board/panels/CustomRichEditCtrl.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "board/services/DIB.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/system/Clipboard.h"

DWORD RichEditStreamCallback(DWORD_PTR cookie, LPBYTE bytes, LONG count, LONG* done)
{
    // Returning 0 lets the stream go on. Mode 0 only advances position, so after a StreamOut
    // position holds the RTF's size. Mode 1 copies up to size bytes and claims to take the rest so
    // the stream does not fail. Mode 2 hands out what is left of the buffer; once it is used up,
    // it reports 0 bytes and the stream-in ends.
    auto* b = reinterpret_cast<RichEditStreamBuffer*>(cookie);
    LONG n = 0;
    switch (b->mode) {
    case 0:
        b->position += count;
        n = count;
        break;
    case 1:
        if (b->position < b->size) {
            n = std::min<LONG>(count, b->size - b->position);
            std::memcpy(b->buffer + b->position, bytes, static_cast<size_t>(n));
            b->position += n;
        } else {
            n = count;  // the buffer is full: the rest is dropped
        }
        break;
    case 2:
        n = std::max<LONG>(0, std::min<LONG>(count, b->size - b->position));
        if (n > 0) {
            std::memcpy(bytes, b->buffer + b->position, static_cast<size_t>(n));
            b->position += n;
        }
        break;
    default:
        break;
    }
    if (done)
        *done = n;
    return 0;
}

// The token is kept for GdiplusShutdown in the destructor.
CCustomRichEditCtrl::CCustomRichEditCtrl()
{
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
}

CCustomRichEditCtrl::~CCustomRichEditCtrl()
{
    // The window and the composed bitmap go before GDI+ is shut down.
    if (m_hWnd)
        DestroyWindow();
    m_composed.reset();
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

void CCustomRichEditCtrl::OnSize(UINT type, int cx, int cy)
{
    // The render height is at least 32 pixels; the width follows the window.
    m_rcRender = RECT{0, 0, cx, std::max(cy, 32)};
    UpdateWrapWidth();
    CRichEditCtrl::OnSize(type, cx, cy);
}

// Sets the line width in twips for a 32-bit DIB as the target device, at m_nDpiX, or 96 when that
// is not positive. For example, 480 pixels at 96 DPI is 480 * 1440 / 96 = 7200 twips. The product
// is taken in 64 bits.
void CCustomRichEditCtrl::UpdateWrapWidth()
{
    CDIB image;
    image.Create(std::max<LONG>(1, m_rcRender.right - m_rcRender.left), std::max<LONG>(1, m_rcRender.bottom - m_rcRender.top), 32);
    const int dpiX = m_nDpiX > 0 ? m_nDpiX : 96;
    SetTargetDevice(image.m_hDC, static_cast<long>(static_cast<long long>(m_rcRender.right - m_rcRender.left) * 1440 / dpiX));
}

BOOL CCustomRichEditCtrl::PreTranslateMessage(MSG* msg)
{
    // Ctrl+V (virtual key 0x56 with Control held) in the focused control is taken here when plain
    // paste is on. This keeps the control's own formatted paste from running.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == 0x56 && GetKeyState(VK_CONTROL) < 0 && m_bPlainPaste && m_hWnd &&
        ::GetFocus() == m_hWnd) {
        PastePlainText();
        return TRUE;
    }
    return CRichEditCtrl::PreTranslateMessage(msg);
}

// Pastes the clipboard as CF_TEXT, with no formatting. The paste cannot be undone, and the caret
// is left at the start of the old selection.
void CCustomRichEditCtrl::PastePlainText()
{
    LONG start = 0, end = 0;
    GetSel(start, end);
    PasteSpecial(CF_TEXT);
    EmptyUndoBuffer();
    SetSel(start, start);
}

void CCustomRichEditCtrl::ApplyFormat(CHARFORMAT2W& format, BOOL toDefault)
{
    // cbSize is set here for every format the callers pass.
    format.cbSize = sizeof(CHARFORMAT2W);
    if (toDefault)
        SetDefaultCharFormat(format);
    else
        SetSelectionCharFormat(format);
}

DWORD CCustomRichEditCtrl::ReadFormat(CHARFORMAT2W& format, BOOL fromDefault) const
{
    // The format is zeroed first; the return value is the mask of attributes that are the same
    // over the whole selection.
    format = CHARFORMAT2W();
    return fromDefault ? GetDefaultCharFormat(format) : GetSelectionCharFormat(format);
}

void CCustomRichEditCtrl::SetFontFace(const LOGFONTW& font, BOOL toDefault)
{
    CHARFORMAT2W cf;
    cf.dwMask = CFM_FACE | CFM_CHARSET;
    // At most 31 characters of the face name are copied into szFaceName.
    const size_t n = wcsnlen(font.lfFaceName, LF_FACESIZE);
    std::copy_n(font.lfFaceName, std::min<size_t>(n, 31), cf.szFaceName);
    cf.bCharSet = font.lfCharSet;
    cf.bPitchAndFamily = font.lfPitchAndFamily;
    ApplyFormat(cf, toDefault);
}

LOGFONTW CCustomRichEditCtrl::GetFontFace() const
{
    CHARFORMAT2W cf;
    ReadFormat(cf, FALSE);
    LOGFONTW lf{};
    // The face name is copied up to its terminator and cut so that lfFaceName keeps a closing NUL.
    std::copy_n(cf.szFaceName, std::min<size_t>(wcsnlen(cf.szFaceName, 32), LF_FACESIZE - 1), lf.lfFaceName);
    lf.lfCharSet = cf.bCharSet;
    lf.lfPitchAndFamily = cf.bPitchAndFamily;
    return lf;
}

void CCustomRichEditCtrl::SetFontSize(float size, BOOL toDefault)
{
    CHARFORMAT2W cf;
    cf.dwMask = CFM_SIZE;
    cf.yHeight = richtext::FontSizeToTwips(size, m_nDpiY);
    // At 192 DPI 8 and 9 pixels both come to 60 twips: 8 takes 50 so that the two read back apart.
    if (m_nDpiY == 192 && size == 8.0f)
        cf.yHeight = 50;
    ApplyFormat(cf, toDefault);
}

void CCustomRichEditCtrl::SetTextColor(COLORREF color, BOOL toDefault)
{
    CHARFORMAT2W cf;
    // The current format is read first. Only CFM_COLOR is applied, and CFE_AUTOCOLOR is cleared so
    // the given colour takes effect.
    ReadFormat(cf, toDefault);
    cf.dwMask = CFM_COLOR;
    cf.dwEffects &= ~CFE_AUTOCOLOR;
    cf.crTextColor = color;
    ApplyFormat(cf, toDefault);
}

COLORREF CCustomRichEditCtrl::GetTextColor() const
{
    CHARFORMAT2W cf;
    ReadFormat(cf, FALSE);
    return cf.crTextColor;
}

namespace {
// CFM_BOLD, CFM_ITALIC and CFM_UNDERLINE equal their CFE_ effect bits, so the same bit serves as
// mask and effect.
void SetEffect(CCustomRichEditCtrl& ctl, DWORD bit, BOOL on)
{
    CHARFORMAT2W cf;
    cf.dwMask = bit;
    cf.dwEffects = on ? bit : 0;
    ctl.SetSelectionCharFormat(cf);
}
}  // namespace

void CCustomRichEditCtrl::SetBold(BOOL on) { SetEffect(*this, CFM_BOLD, on); }
void CCustomRichEditCtrl::SetItalic(BOOL on) { SetEffect(*this, CFM_ITALIC, on); }
void CCustomRichEditCtrl::SetUnderline(BOOL on) { SetEffect(*this, CFM_UNDERLINE, on); }

BOOL CCustomRichEditCtrl::IsBold() const
{
    CHARFORMAT2W cf;
    ReadFormat(cf, FALSE);
    return (cf.dwEffects & CFE_BOLD) ? 1 : 0;
}
BOOL CCustomRichEditCtrl::IsItalic() const
{
    CHARFORMAT2W cf;
    ReadFormat(cf, FALSE);
    return (cf.dwEffects & CFE_ITALIC) ? 1 : 0;
}
BOOL CCustomRichEditCtrl::IsUnderline() const
{
    CHARFORMAT2W cf;
    ReadFormat(cf, FALSE);
    return (cf.dwEffects & CFE_UNDERLINE) ? 1 : 0;
}

// Streams twice: once to measure, then once to copy. The copy is limited to the measured size, and
// *size is left as the caller gave it.
int CCustomRichEditCtrl::GetRtf(BYTE* buffer, int* size)
{
    if (!size)
        return -1;
    RichEditStreamBuffer measure;
    EDITSTREAM es;
    es.dwCookie = reinterpret_cast<DWORD_PTR>(&measure);
    es.pfnCallback = RichEditStreamCallback;
    StreamOut(SF_RTF, es);
    if (!buffer) {
        *size = measure.position;
        return 0;
    }
    if (*size < measure.position)
        return -1;
    RichEditStreamBuffer out;
    out.mode = 1;
    out.buffer = buffer;
    out.size = measure.position;
    es.dwCookie = reinterpret_cast<DWORD_PTR>(&out);
    StreamOut(SF_RTF, es);
    return 0;
}

int CCustomRichEditCtrl::SetRtf(const BYTE* buffer, int length)
{
    // Replaces the whole content; the stream ends when the callback has handed out all length
    // bytes.
    if (!buffer || length <= 0)
        return -1;
    RichEditStreamBuffer in;
    in.mode = 2;
    in.buffer = const_cast<BYTE*>(buffer);
    in.size = length;
    EDITSTREAM es;
    es.dwCookie = reinterpret_cast<DWORD_PTR>(&in);
    es.pfnCallback = RichEditStreamCallback;
    StreamIn(SF_RTF, es);
    return 0;
}

// Converts the render rectangle to twips at the control's DPI, or 96 when that is not positive.
// The height is doubled so the text is not cut at the bottom of the rectangle. For example,
// 300x100 pixels at 96 DPI gives 4500 x 3000 twips. The range covers all the text.
FORMATRANGE CCustomRichEditCtrl::RenderRange(HDC dc) const
{
    const int w = m_rcRender.right - m_rcRender.left, h = m_rcRender.bottom - m_rcRender.top;
    const int dpiX = m_nDpiX > 0 ? m_nDpiX : 96, dpiY = m_nDpiY > 0 ? m_nDpiY : 96;
    FORMATRANGE fr;
    fr.hdc = dc;
    fr.hdcTarget = dc;
    fr.rc = RECT{0, 0, static_cast<LONG>(w * 1440 / dpiX), static_cast<LONG>(h * 1440 / dpiY * 2)};
    fr.rcPage = fr.rc;
    fr.chrg = CHARRANGE{0, -1};
    return fr;
}

int CCustomRichEditCtrl::RenderToDC(HDC dc, COLORREF background)
{
    if (!dc)
        return -1;
    const int w = m_rcRender.right - m_rcRender.left, h = m_rcRender.bottom - m_rcRender.top;
    // The control's background is switched to the given colour for the render and restored at the
    // end.
    const COLORREF previous = SetBackgroundColor(FALSE, background);
    {
        Gdiplus::Graphics g(dc);
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(background), GetGValue(background), GetBValue(background)));
        g.FillRectangle(&brush, 0, 0, w, h);
    }
    CDIB image;
    image.Create(std::max(1, w), std::max(1, h), 32);
    HPEN pen = CreatePen(PS_SOLID, 1, background);
    HBRUSH brush = CreateSolidBrush(background);
    HGDIOBJ oldPen = SelectObject(image.m_hDC, pen);
    HGDIOBJ oldBrush = SelectObject(image.m_hDC, brush);
    // The DIB is filled with the background colour, since the formatted text may not cover every
    // pixel.
    Rectangle(image.m_hDC, 0, 0, w, h);
    SelectObject(image.m_hDC, oldPen);
    SelectObject(image.m_hDC, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    FORMATRANGE fr = RenderRange(image.m_hDC);
    FormatRange(&fr, TRUE);
    RECT client{};
    GetClientRect(&client);
    DisplayBand(&client);
    // Releases the formatting information the control cached for the render.
    FormatRange(nullptr, FALSE);
    // The picture lands one pixel to the right in dc; DrawContent relies on this offset.
    BitBlt(dc, 1, 0, w, h, image.m_hDC, 0, 0, SRCCOPY);
    SetBackgroundColor(FALSE, previous);
    return 0;
}

void CCustomRichEditCtrl::BackColorFromTextColor(LONG from, LONG to)
{
    // A stretch of one colour is set with one selection; a mixed one is split until its parts are.
    SetSel(from, to);
    CHARFORMAT2W cf;
    const DWORD same = ReadFormat(cf, FALSE);
    // When the colour differs within the range, the range is halved: [0, 10) splits into [0, 5)
    // and [5, 10). A single character always ends the recursion.
    if (to - from > 1 && !(same & CFM_COLOR)) {
        const LONG middle = from + (to - from) / 2;
        BackColorFromTextColor(from, middle);
        BackColorFromTextColor(middle, to);
        return;
    }
    CHARFORMAT2W back;
    back.dwMask = CFM_BACKCOLOR;
    back.dwEffects = 0;
    // Automatic text colour becomes a black background.
    back.crBackColor = (cf.dwEffects & CFE_AUTOCOLOR) ? RGB(0, 0, 0) : cf.crTextColor;
    SetSelectionCharFormat(back);
}

int CCustomRichEditCtrl::DrawContent(Gdiplus::Graphics* graphics, COLORREF background, BOOL transparent)
{
    if (!graphics)
        return -1;
    const int w = std::max<LONG>(1, m_rcRender.right - m_rcRender.left), h = std::max<LONG>(1, m_rcRender.bottom - m_rcRender.top);
    CDIB a, b;
    // Holds one byte per output pixel, with w * h bytes in all.
    std::vector<uint8_t> inCell;  // transparent only: 1 where a character cell covers the pixel
    if (!transparent) {
        // The opaque path renders once on the given background, with alpha 255 everywhere.
        a.Create(w, -h, 32);
        RenderToDC(a.m_hDC, background);
    } else {
        int size = 0;
        GetRtf(nullptr, &size);
        // The buffer is one byte longer than the RTF and zero-filled, so the copy ends in a NUL
        // that SetRtf streams in with it.
        std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[static_cast<size_t>(size) + 1]());
        if (!copy)
            return -1;
        GetRtf(copy.get(), &size);
        // Each character cell becomes a block of the character's own colour.
        const int lines = GetLineCount();
        for (int line = 0; line < lines; ++line) {
            const int first = LineIndex(line);
            const int length = LineLength(first);
            if (length > 0)
                BackColorFromTextColor(first, first + length);
        }
        a.Create(w, -h, 32);
        // With each cell filled in its text colour, this render gives the colour of every text
        // pixel.
        RenderToDC(a.m_hDC, RGB(127, 127, 127));
        // Which pixels are text is told by the layout's character cells, not by the grey of the background, so
        // text of that very grey is drawn like any other. The render lies one pixel to the right.
        inCell.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        for (RECT cell : platform::window::GetRichEditCharCells(m_hWnd, RenderRange(a.m_hDC))) {
            OffsetRect(&cell, 1, 0);
            for (LONG y = std::max<LONG>(0, cell.top); y < std::min<LONG>(h, cell.bottom); ++y)
                for (LONG x = std::max<LONG>(0, cell.left); x < std::min<LONG>(w, cell.right); ++x)
                    inCell[static_cast<size_t>(y) * w + x] = 1;
        }
        // Restores the content, then renders all of it in black on white. That render gives the
        // glyph shapes.
        SetRtf(copy.get(), size + 1);
        SetSel(0, -1);
        SetTextColor(RGB(0, 0, 0), FALSE);
        b.Create(w, -h, 32);
        RenderToDC(b.m_hDC, RGB(255, 255, 255));
        // Restores the content and formats the caller had.
        SetRtf(copy.get(), size + 1);
    }
    // Finishes pending GDI drawing before the DIB bits are read.
    GdiFlush();
    // Every pixel is written below, so a picture of the last call serves as well as a new one.
    if (!m_composed || static_cast<int>(m_composed->GetWidth()) != w || static_cast<int>(m_composed->GetHeight()) != h)
        m_composed = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    Gdiplus::Bitmap& out = *m_composed;
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, w, h);
    if (out.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return -1;
    for (int y = 0; y < h; ++y) {
        // Output row y comes from row m_nLastRow - y of each DIB, whose pitch is counted in 4-byte
        // pixels.
        const BYTE* rowA = a.m_pBits + static_cast<ptrdiff_t>(a.m_nLastRow - y) * a.m_nPitch * 4;
        const BYTE* rowB = transparent ? b.m_pBits + static_cast<ptrdiff_t>(b.m_nLastRow - y) * b.m_nPitch * 4 : nullptr;
        BYTE* dst = static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
        for (int x = 0; x < w; ++x) {
            dst[x * 4 + 0] = rowA[x * 4 + 0];
            dst[x * 4 + 1] = rowA[x * 4 + 1];
            dst[x * 4 + 2] = rowA[x * 4 + 2];
            BYTE alpha = 255;
            if (transparent) {
                if (!inCell[static_cast<size_t>(y) * w + x]) {
                    alpha = 0;
                } else {
                    const int r = rowB[x * 4 + 2], g = rowB[x * 4 + 1], bl = rowB[x * 4 + 0];
                    // Alpha is 255 minus the luminance of the black-on-white render. Black ink
                    // gives 255, white gives 0, and a pixel at grey 128 gives 127. Pixels outside
                    // every character cell are fully transparent.
                    alpha = static_cast<BYTE>(255 - (299 * r + 587 * g + 114 * bl) / 1000);
                }
            }
            dst[x * 4 + 3] = alpha;
        }
    }
    out.UnlockBits(&data);
    graphics->DrawImage(&out, 0, 0);
    return 0;
}
