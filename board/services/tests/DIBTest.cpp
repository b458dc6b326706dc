// CDIB: header fields, orientation and pixel addressing, the blend arithmetic, stretch and copy.
#include "board/services/DIB.h"

#include "platform/gdi/Gdiplus.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

uint32_t& Px(CDIB& d, int x, int y)
{
    // The addressing the memory-level operations use.
    return *reinterpret_cast<uint32_t*>(d.m_pBits + ((d.m_nLastRow - y) * d.m_nPitch + x) * d.m_nBytesPerPixel);
}

TEST(DIB, CreateFillsTheHeaderAndFieldsForBothOrientations)
{
    struct Case {
        int height;
        LONG headerHeight;
    } cases[] = {{-50, 50}, {50, -50}};
    for (const Case& c : cases) {
        CDIB d;
        d.Create(100, c.height, 32);
        ASSERT_NE(nullptr, d.m_pBits);
        EXPECT_NE(nullptr, d.m_hBitmap);
        EXPECT_NE(nullptr, d.m_hDC);
        EXPECT_EQ(100, d.m_nWidth);
        EXPECT_EQ(50, d.m_nHeight);
        EXPECT_EQ(49, d.m_nLastRow);
        EXPECT_EQ(100, d.m_nPitch);
        EXPECT_EQ(4, d.m_nBytesPerPixel);
        EXPECT_EQ(40u, d.m_bmi.bmiHeader.biSize);
        EXPECT_EQ(c.headerHeight, d.m_bmi.bmiHeader.biHeight);
        EXPECT_EQ(BI_RGB, d.m_bmi.bmiHeader.biCompression);
        for (int i = 0; i < 100 * 50; ++i)
            ASSERT_EQ(0u, reinterpret_cast<uint32_t*>(d.m_pBits)[i]);
    }
}

TEST(DIB, SixteenBitsUseBitFieldsFiveSixFive)
{
    CDIB d;
    d.Create(8, 4, 16);
    ASSERT_NE(nullptr, d.m_pBits);
    EXPECT_EQ(BI_BITFIELDS, d.m_bmi.bmiHeader.biCompression);
    DWORD masks[3];
    std::memcpy(masks, d.m_bmi.bmiColors, sizeof(masks));
    EXPECT_EQ(0xF800u, masks[0]);
    EXPECT_EQ(0x07E0u, masks[1]);
    EXPECT_EQ(0x001Fu, masks[2]);
    EXPECT_EQ(2, d.m_nBytesPerPixel);
    CDIB d24;
    d24.Create(8, 4, 24);
    EXPECT_EQ(BI_RGB, d24.m_bmi.bmiHeader.biCompression);
}

TEST(DIB, DcDrawingAndMemoryAddressingAgree)
{
    // Bottom-up: row y of the addressing is row y from the top of the picture, as drawn through the DC.
    CDIB up;
    up.Create(10, -10, 32);
    SetPixel(up.m_hDC, 3, 2, RGB(1, 2, 3));
    EXPECT_EQ(0x00010203u, Px(up, 3, 2));
    // Top-down: the addressing counts rows from the bottom.
    CDIB down;
    down.Create(10, 10, 32);
    SetPixel(down.m_hDC, 3, 2, RGB(1, 2, 3));
    EXPECT_EQ(0x00010203u, Px(down, 3, 7));
}

TEST(DIB, BlendOverUsesTheIntegerSourceOverRule)
{
    struct Case {
        uint32_t src, dst, want;
    } cases[] = {
        {0x80402010u, 0xFF808080u, 0xFF7F5F4Fu}, // t = 127: 128 * 127 / 255 = 63, rounded down
        {0xFF112233u, 0x00FFFFFFu, 0xFF112233u}, // opaque source: copied
        {0x00000000u, 0x10203040u, 0xFF203040u}, // clear source: destination colour kept, made opaque
        {0x00FFFFFFu, 0x10203040u, 0xFFFFFFFFu}, // not premultiplied: channels stop at 255
    };
    CDIB src, dst;
    src.Create(4, 1, 32);
    dst.Create(4, 1, 32);
    for (int i = 0; i < 4; ++i) {
        Px(src, i, 0) = cases[i].src;
        Px(dst, i, 0) = cases[i].dst;
    }
    src.BlendOver(dst, 0, 0, 0, 0, 4, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cases[i].want, Px(dst, i, 0)) << i;
}

TEST(DIB, BlendOverChangesOnlyPixelsInsideBothBitmaps)
{
    CDIB src, dst;
    src.Create(4, 4, 32);
    dst.Create(4, 4, 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            Px(src, x, y) = 0xFF000000u | (y << 8) | x;
    // Hangs over the destination's right and bottom edges and starts left of the source.
    src.BlendOver(dst, 2, 2, -1, 0, 5, 5);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int sx = x - 2 - 1, sy = y - 2;
            const bool inside = x >= 2 && y >= 2 && sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
            EXPECT_EQ(inside ? (0xFF000000u | (sy << 8) | sx) : 0u, Px(dst, x, y)) << x << "," << y;
        }
    // Negative destination offsets simply skip what falls outside.
    CDIB dst2;
    dst2.Create(4, 4, 32);
    src.BlendOver(dst2, -3, -3, 0, 0, 4, 4);
    EXPECT_EQ(0xFF000303u, Px(dst2, 0, 0));
    EXPECT_EQ(0u, Px(dst2, 1, 1));
}

TEST(DIB, StretchAlwaysStartsAtTheTopRow)
{
    CDIB src, dst;
    src.Create(2, -2, 32);
    dst.Create(4, -4, 32);
    SetPixel(src.m_hDC, 0, 0, RGB(255, 0, 0));
    SetPixel(src.m_hDC, 1, 1, RGB(0, 0, 255));
    src.StretchBltTo(dst, 0, 4, 4, 0, 2, 2, COLORONCOLOR);
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dst.m_hDC, 1, 1));
    EXPECT_EQ(RGB(0, 0, 255), GetPixel(dst.m_hDC, 3, 3));
    EXPECT_EQ(COLORONCOLOR, GetStretchBltMode(dst.m_hDC));
}

TEST(DIB, CopyFromKeepsMemoryRowsAndBecomesTopDown)
{
    CDIB src;
    src.Create(3, -2, 32);
    reinterpret_cast<uint32_t*>(src.m_pBits)[0] = 0x11223344u;
    CDIB copy;
    ASSERT_TRUE(copy.CopyFrom(src));
    EXPECT_EQ(-2, copy.m_bmi.bmiHeader.biHeight);
    EXPECT_EQ(0x11223344u, reinterpret_cast<uint32_t*>(copy.m_pBits)[0]);
    EXPECT_EQ(3, copy.m_nWidth);
    EXPECT_EQ(2, copy.m_nHeight);

    CDIB empty, target;
    EXPECT_FALSE(target.CopyFrom(empty));
}

TEST(DIB, ReleaseLeavesSizesAndNoSection)
{
    CDIB d;
    d.Create(5, 6, 32);
    d.Release();
    EXPECT_EQ(nullptr, d.m_hBitmap);
    EXPECT_EQ(nullptr, d.m_hDC);
    EXPECT_EQ(nullptr, d.m_pBits);
    EXPECT_EQ(5, d.m_nWidth);
    d.Release(); // twice is harmless
    // A graphics on the DC draws premultiplied into the section, which panels push to the screen as is.
    d.Create(2, 2, 32);
    {
        Gdiplus::Graphics g(d.m_hDC);
        Gdiplus::SolidBrush half(Gdiplus::Color(0x80, 0xFF, 0xFF, 0xFF));
        g.FillRectangle(&half, 0, 0, 2, 2);
    }
    EXPECT_EQ(0x80808080u, reinterpret_cast<uint32_t*>(d.m_pBits)[0]);
}

} // namespace
