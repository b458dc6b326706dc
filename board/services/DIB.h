// CDIB: an off-screen picture. A DIB section selected into a memory DC of its own, so the same pixels can be
// reached through the DC (GDI), by a Graphics made on the DC, and directly through m_pBits.
#pragma once

#include "platform/gdi/Gdi.h"

// The bitmap header with room for 256 colour entries (at 16 bits per pixel the first three hold the masks).
struct BITMAPINFO256 {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};

class CDIB {
  public:
    CDIB();
    ~CDIB();
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    // A positive height makes a top-down section, a negative one a bottom-up section. Pixels start at zero.
    void Create(int width, int height, int bitCount);
    void Release();
    BOOL BitBltTo(CDIB& dest, int x, int y, int width, int height, int srcX, int srcY);
    // Both rectangles start at the top row whatever the offsets.
    void StretchBltTo(CDIB& dest, int x, int width, int height, int srcX, int srcWidth, int srcHeight, int stretchMode);
    // Composes a rectangle of this 32-bit bitmap, whose colours are premultiplied by alpha, over `dest`.
    void BlendOver(CDIB& dest, int destX, int destY, int srcX, int srcY, int width, int height);
    // Becomes a top-down copy of `src`'s pixel memory at its size and depth.
    BOOL CopyFrom(const CDIB& src);

    const BITMAPINFO* GetBitmapInfo() const { return reinterpret_cast<const BITMAPINFO*>(&m_bmi); }

    BYTE* m_pBits;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOldBitmap;
    BITMAPINFO256 m_bmi;
    HDC m_hDC;
    int m_nWidth;
    int m_nHeight;
    int m_nBitCount;
    int m_nPitch;
    int m_nLastRow;
    int m_nBytesPerPixel;
};
