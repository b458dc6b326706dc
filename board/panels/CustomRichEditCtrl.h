// The rich edit control of the text tool: formats the selection or the default format, keeps the content as RTF,
// pastes plain text, wraps at its own width and renders its text opaque or with per-pixel alpha.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/window/RichEdit.h"

#include <memory>

namespace Gdiplus {
class Bitmap;
class Graphics;
}

// The cookie of the stream callbacks: mode 0 only counts, 1 streams out into the buffer, 2 streams in from it.
struct RichEditStreamBuffer {
    int mode = 0;
    BYTE* buffer = nullptr;
    int position = 0;
    int size = 0;
};

DWORD RichEditStreamCallback(DWORD_PTR cookie, LPBYTE bytes, LONG count, LONG* done);

class CCustomRichEditCtrl : public CRichEditCtrl {
public:
    CCustomRichEditCtrl();
    ~CCustomRichEditCtrl() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    void OnSize(UINT type, int cx, int cy) override;

    void UpdateWrapWidth();
    void PastePlainText();
    // `toDefault`: the default format; otherwise the selection's.
    void SetFontFace(const LOGFONTW& font, BOOL toDefault);
    LOGFONTW GetFontFace() const;
    // Size in pixels at m_nDpiY.
    void SetFontSize(float size, BOOL toDefault);
    void SetTextColor(COLORREF color, BOOL toDefault);
    COLORREF GetTextColor() const;
    void SetBold(BOOL on);
    void SetItalic(BOOL on);
    void SetUnderline(BOOL on);
    BOOL IsBold() const;
    BOOL IsItalic() const;
    BOOL IsUnderline() const;
    // Without a buffer: *size = the RTF's size in bytes. With one: -1 (nothing written) when *size is smaller than
    // the RTF, else the RTF, not NUL-terminated.
    int GetRtf(BYTE* buffer, int* size);
    // -1 for no buffer or length <= 0; else the content becomes the RTF.
    int SetRtf(const BYTE* buffer, int length);
    int RenderToDC(HDC dc, COLORREF background);
    // Draws the text at (0, 0) of `graphics`: on `background`, or with `transparent` in the text colours with
    // alpha from the glyph shapes and nothing outside the character cells. Content and formats are as before.
    int DrawContent(Gdiplus::Graphics* graphics, COLORREF background, BOOL transparent);

    ULONG_PTR m_gdiplusToken = 0;
    int m_nDpiX = 96;
    int m_nDpiY = 96;
    RECT m_rcRender{0, 0, 1, 1};
    BOOL m_bPlainPaste = TRUE;

private:
    void ApplyFormat(CHARFORMAT2W& format, BOOL toDefault);
    DWORD ReadFormat(CHARFORMAT2W& format, BOOL fromDefault) const;
    FORMATRANGE RenderRange(HDC dc) const;
    // Gives each character of [from, to) a cell background of its own text colour.
    void BackColorFromTextColor(LONG from, LONG to);

    // The composed picture of DrawContent, kept from one call to the next of the same size.
    std::unique_ptr<Gdiplus::Bitmap> m_composed;
};
