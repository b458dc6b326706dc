/*
 * Wraps a DIB section selected into its own memory DC, so GDI calls on m_hDC and direct writes
 * through m_pBits reach the same pixels. Create always begins by releasing the previous section
 * and DC, and the destructor releases them through Release, so an object can be recreated any
 * number of times. BitBltTo and StretchBltTo copy through the two DCs. BlendOver composes
 * premultiplied 32-bit pixels by hand on the raw words, and CopyFrom recreates the bitmap at the
 * source's size and copies its memory.
 */
#include "board/services/DIB.h"

#include <algorithm>
#include <cstring>

CDIB::CDIB()
    : m_pBits(nullptr), m_hBitmap(nullptr), m_hOldBitmap(nullptr), m_bmi(), m_hDC(nullptr), m_nWidth(0), m_nHeight(0),
      m_nBitCount(0), m_nPitch(0), m_nLastRow(0), m_nBytesPerPixel(0)
{
}

CDIB::~CDIB()
{
    Release();
}

void CDIB::Create(int width, int height, int bitCount)
{
    Release();
    HDC screen = GetDC(nullptr);
    // Value-initialising clears the header and all 256 colour entries, so only the fields set
    // below differ from zero.
    m_bmi = BITMAPINFO256();
    BITMAPINFOHEADER& h = m_bmi.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    // A negative biHeight makes the section top-down.
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = BI_RGB;
    if (bitCount == 16) {
        // At 16 bits the first colour entries hold the red, green and blue masks of the 5-6-5
        // layout.
        h.biCompression = BI_BITFIELDS;
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(m_bmi.bmiColors, masks, sizeof(masks));
    }
    void* bits = nullptr;
    m_hBitmap = CreateDIBSection(screen, GetBitmapInfo(), DIB_RGB_COLORS, &bits, nullptr, 0);
    m_pBits = static_cast<BYTE*>(bits);
    m_hDC = CreateCompatibleDC(screen);
    // When the section could not be made, m_pBits stays null and nothing is selected, so Release
    // skips the restore.
    if (m_hBitmap)
        m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
    m_nWidth = width;
    // A negative height gives the same row count: -50 and 50 both give 50 rows and an m_nLastRow
    // of 49.
    m_nHeight = height < 0 ? -height : height;
    m_nBitCount = bitCount;
    // The pitch is counted in pixels, not bytes; BlendOver multiplies it by 4.
    m_nPitch = width;
    m_nLastRow = m_nHeight - 1;
    m_nBytesPerPixel = bitCount / 8;
    ReleaseDC(nullptr, screen);
}

void CDIB::Release()
{
    if (m_hDC) {
        // The original bitmap goes back into the DC before the DC is deleted, and the section is
        // deleted after that, when no DC holds it.
        if (m_hOldBitmap)
            SelectObject(m_hDC, m_hOldBitmap);
        DeleteDC(m_hDC);
        m_hOldBitmap = nullptr;
        m_hDC = nullptr;
    }
    if (m_hBitmap) {
        DeleteObject(m_hBitmap);
        m_hBitmap = nullptr;
    }
    // The memory went with the section; a stale pointer must not look usable.
    m_pBits = nullptr;
}

BOOL CDIB::BitBltTo(CDIB& dest, int x, int y, int width, int height, int srcX, int srcY)
{
    return BitBlt(dest.m_hDC, x, y, width, height, m_hDC, srcX, srcY, SRCCOPY);
}

void CDIB::StretchBltTo(CDIB& dest, int x, int width, int height, int srcX, int srcWidth, int srcHeight, int mode)
{
    // The mode is set on the destination DC, where StretchBlt does its resampling.
    SetStretchBltMode(dest.m_hDC, mode);
    StretchBlt(dest.m_hDC, x, 0, width, height, m_hDC, srcX, 0, srcWidth, srcHeight, SRCCOPY);
}

void CDIB::BlendOver(CDIB& dest, int destX, int destY, int srcX, int srcY, int width, int height)
{
    // Both sides are read as 32-bit words; anything else has no alpha to compose with.
    if (!m_pBits || !dest.m_pBits || m_nBitCount != 32 || dest.m_nBitCount != 32)
        return;
    // Only pixels inside both bitmaps change: the columns are clipped once for every row.
    const int x0 = std::max({srcX, 0, srcX - destX});
    const int x1 = std::min({srcX + width, m_nWidth, srcX - destX + dest.m_nWidth});
    if (x0 >= x1)
        return;
    for (int y = srcY; y < srcY + height; ++y) {
        if (y < 0 || y >= m_nHeight)
            continue;
        const int dy = destY + y - srcY;
        if (dy < 0 || dy >= dest.m_nHeight)
            continue;
        const auto* srcRow =
            reinterpret_cast<const uint32_t*>(m_pBits + static_cast<ptrdiff_t>(m_nLastRow - y) * m_nPitch * 4);
        auto* dstRow = reinterpret_cast<uint32_t*>(dest.m_pBits +
                                                   static_cast<ptrdiff_t>(dest.m_nLastRow - dy) * dest.m_nPitch * 4) +
                       (destX - srcX);
        for (int x = x0; x < x1; ++x) {
            const uint32_t sp = srcRow[x];
            // The common layer pixels, empty and opaque, give what the rule below gives for them.
            if (sp == 0) {
                dstRow[x] |= 0xFF000000u;
                continue;
            }
            if ((sp >> 24) == 255u) {
                dstRow[x] = sp;
                continue;
            }
            const auto* s = reinterpret_cast<const BYTE*>(&srcRow[x]);
            auto* d = reinterpret_cast<BYTE*>(&dstRow[x]);
            // Byte 3 is alpha, and t is the share the source lets through. Example: alpha 128 and
            // source byte 100 over destination 200 give t = 127 and 100 + 200 × 127 / 255 = 100 +
            // 99 = 199.
            const unsigned t = 255u - s[3];
            // Colour bytes: source plus the destination scaled by what the source leaves, rounded down. A source
            // that is not properly premultiplied cannot push a channel past 255.
            d[0] = static_cast<BYTE>(std::min(255u, s[0] + d[0] * t / 255u));
            d[1] = static_cast<BYTE>(std::min(255u, s[1] + d[1] * t / 255u));
            d[2] = static_cast<BYTE>(std::min(255u, s[2] + d[2] * t / 255u));
            d[3] = 255;
        }
    }
}

BOOL CDIB::CopyFrom(const CDIB& src)
{
    // Copying onto itself would release its own pixels in Create, so it only reports whether it
    // has any.
    if (&src == this)
        return m_pBits != nullptr;
    Create(src.m_nWidth, src.m_nHeight, src.m_nBitCount);
    if (!m_pBits || !src.m_pBits)
        return FALSE;
    // A size in bytes: a 32-bit 10 × 5 bitmap copies 4 × 5 × 10 = 200 bytes.
    std::memcpy(m_pBits, src.m_pBits,
                static_cast<size_t>(src.m_nBitCount / 8) * static_cast<size_t>(src.m_nHeight) * src.m_nWidth);
    return TRUE;
}
