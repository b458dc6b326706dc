// Picture storage: premultiplied drawing against straight alpha through LockBits, clones and DIB conversions.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/tests/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace Gdiplus;

namespace {

int Channel(uint32_t v, int shift)
{
    return static_cast<int>((v >> shift) & 0xFF);
}

void ExpectArgbNear(uint32_t want, uint32_t got, int tolerance)
{
    for (int s = 0; s < 32; s += 8)
        EXPECT_NEAR(Channel(want, s), Channel(got, s), tolerance) << std::hex << "want " << want << " got " << got;
}

// A 32-bit top-down DIB section selected into its own memory DC.
struct Dib {
    // Negative biHeight makes the section top-down, so row y starts y * width * 4 bytes into the
    // memory, which At relies on; 32-bit rows need no padding.
    Dib(int w, int h)
    {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = w;
        bmi.bmiHeader.biHeight = -h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        // The original bitmap is kept so the destructor can select it back before deleting,
        // leaving the DIB unheld by the DC when DeleteObject runs.
        old = SelectObject(dc, bmp);
        width = w;
    }
    ~Dib()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    // memcpy reads the word without assuming the memory is aligned for uint32_t.
    uint32_t At(int x, int y) const
    {
        uint32_t v;
        std::memcpy(&v, static_cast<const uint8_t*>(bits) + (static_cast<size_t>(y) * width + x) * 4, 4);
        return v;
    }
    HBITMAP bmp;
    HDC dc;
    HGDIOBJ old;
    void* bits = nullptr;
    int width;
};

TEST(BitmapPixels, DrawingOnADibStoresPremultipliedPixels)
{
    Dib dib(8, 8);
    {
        Graphics g(dib.dc);
        SolidBrush brush(Color(0x80, 0xFF, 0x40, 0x00));
        ASSERT_EQ(Ok, g.FillRectangle(&brush, 0, 0, 8, 8));
    }
    // Each colour byte carries alpha already: 0xFF * 0x80 / 0xFF = 0x80, 0x40 * 0x80 / 0xFF = 0x20.
    ExpectArgbNear(0x80802000u, dib.At(3, 3), 1);
}

TEST(BitmapPixels, LockBitsHandsOutStraightAlphaOfWhatWasDrawn)
{
    Bitmap bmp(8, 8, PixelFormat32bppARGB);
    {
        Graphics g(&bmp);
        SolidBrush brush(Color(0x80, 0xFF, 0x40, 0x00));
        g.FillRectangle(&brush, 0, 0, 8, 8);
    }
    BitmapData data;
    Rect all(0, 0, 8, 8);
    ASSERT_EQ(Ok, bmp.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data));
    uint32_t straight;
    // Scan0 + 3 * Stride + 3 * 4 is pixel (3, 3); the lock's own Stride is used rather than an
    // assumed width * 4.
    std::memcpy(&straight, static_cast<uint8_t*>(data.Scan0) + 3 * data.Stride + 3 * 4, 4);
    bmp.UnlockBits(&data);
    ExpectArgbNear(0x80FF4000u, straight, 2);

    // The same pixels locked as PARGB come back premultiplied, matching what the DIB test above
    // sees stored.
    ASSERT_EQ(Ok, bmp.LockBits(&all, ImageLockModeRead, PixelFormat32bppPARGB, &data));
    uint32_t premult;
    std::memcpy(&premult, static_cast<uint8_t*>(data.Scan0) + 3 * data.Stride + 3 * 4, 4);
    bmp.UnlockBits(&data);
    ExpectArgbNear(0x80802000u, premult, 2);
}

TEST(BitmapPixels, StraightPixelsWrittenThroughLockBitsSurviveExactly)
{
    // Low alpha with bright colour is exactly what premultiplied storage cannot keep.
    Bitmap bmp(4, 1, PixelFormat32bppARGB);
    // Expected after drawing: 0x01FFFFFF gives 0xFF * 1 / 255 = 1 per channel; 0x80123456 gives
    // 0x12 * 0x80 / 0xFF = 9, 0x34 -> 0x1A and 0x56 -> 0x2B; alpha 0 gives all zero; opaque pixels
    // pass unchanged.
    const uint32_t in[4] = {0x01FFFFFFu, 0x80123456u, 0x00ABCDEFu, 0xFF010203u};
    BitmapData data;
    Rect all(0, 0, 4, 1);
    ASSERT_EQ(Ok, bmp.LockBits(&all, ImageLockModeWrite, PixelFormat32bppARGB, &data));
    std::memcpy(data.Scan0, in, sizeof(in));
    ASSERT_EQ(Ok, bmp.UnlockBits(&data));
    ASSERT_EQ(Ok, bmp.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data));
    EXPECT_EQ(0, std::memcmp(data.Scan0, in, sizeof(in)));
    bmp.UnlockBits(&data);

    // Drawn onto a DIB, the same pixels arrive premultiplied and composed.
    Dib dib(4, 1);
    Graphics g(dib.dc);
    // SourceCopy replaces destination pixels instead of blending, so whatever the DIB held before
    // cannot affect the expected values.
    g.SetCompositingMode(CompositingModeSourceCopy);
    g.DrawImage(&bmp, 0, 0);
    ExpectArgbNear(0x01010101u, dib.At(0, 0), 1);
    ExpectArgbNear(0x80091A2Bu, dib.At(1, 0), 1);
    EXPECT_EQ(0u, dib.At(2, 0));
    EXPECT_EQ(0xFF010203u, dib.At(3, 0));
}

TEST(BitmapPixels, LockRulesAndSubRectangles)
{
    Bitmap bmp(10, 10, PixelFormat32bppARGB);
    BitmapData data;
    Rect inside(2, 3, 4, 5);
    Rect outside(8, 8, 4, 4);
    // 8 + 4 runs past the 10-pixel width.
    EXPECT_EQ(InvalidParameter, bmp.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data));
    ASSERT_EQ(Ok, bmp.LockBits(&inside, ImageLockModeWrite, PixelFormat32bppARGB, &data));
    // A second lock while one is active fails; the size checks that follow read the description of
    // the first lock.
    EXPECT_EQ(WrongState, bmp.LockBits(&inside, ImageLockModeRead, PixelFormat32bppARGB, &data));
    EXPECT_EQ(4u, data.Width);
    EXPECT_EQ(5u, data.Height);
    const uint32_t red = 0xFFFF0000u;
    // Scan0 points at the rectangle's top-left, so this word lands on picture pixel (2, 3) and (1,
    // 3) stays untouched.
    std::memcpy(data.Scan0, &red, 4);
    bmp.UnlockBits(&data);
    Color c;
    bmp.GetPixel(2, 3, &c);
    EXPECT_EQ(red, c.GetValue());
    bmp.GetPixel(1, 3, &c);
    EXPECT_EQ(0u, c.GetValue());
    // Once unlocked, a further UnlockBits has nothing to release.
    EXPECT_EQ(WrongState, bmp.UnlockBits(&data));
}

TEST(BitmapPixels, CloneCopiesAPartInTheAskedFormat)
{
    Bitmap bmp(10, 10, PixelFormat32bppARGB);
    bmp.SetPixel(4, 4, Color(0x40, 1, 2, 3));
    // Picture pixel (4, 4) becomes (0, 0) of the clone; alpha 0x40 with colour 1, 2, 3 must
    // survive exactly, which premultiplied storage could not do (1 * 0x40 / 255 rounds to 0).
    std::unique_ptr<Bitmap> part(bmp.Clone(Rect(4, 4, 3, 3), PixelFormat32bppARGB));
    ASSERT_EQ(Ok, part->GetLastStatus());
    EXPECT_EQ(3u, part->GetWidth());
    Color c;
    part->GetPixel(0, 0, &c);
    EXPECT_EQ(0x40010203u, c.GetValue());
    // 8 + 5 exceeds 10: the clone object still exists but reports a failed status and a zero
    // width.
    std::unique_ptr<Bitmap> bad(bmp.Clone(Rect(8, 8, 5, 5), PixelFormat32bppARGB));
    EXPECT_NE(Ok, bad->GetLastStatus());
    EXPECT_EQ(0u, bad->GetWidth());
}

TEST(BitmapPixels, BitmapFromDibHonoursOrientationAndIgnoresAlphaByte)
{
    // 2 x 2 bottom-up: the first memory row is the bottom of the picture.
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 2;
    bmi.bmiHeader.biHeight = 2;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    // Bottom-up, so picture (0, 0) is the first word of memory row 1 (0x00778899) and picture (1,
    // 1) the second word of memory row 0 (0x00445566); the zero alpha bytes read as opaque.
    uint32_t bits[4] = {0x00112233u, 0x00445566u, 0x00778899u, 0x00AABBCCu};
    Bitmap* bmp = nullptr;
    ASSERT_EQ(Ok, GdipCreateBitmapFromGdiDib(&bmi, bits, &bmp));
    std::unique_ptr<Bitmap> own(bmp);
    Color c;
    bmp->GetPixel(0, 0, &c);
    EXPECT_EQ(0xFF778899u, c.GetValue());
    bmp->GetPixel(1, 1, &c);
    EXPECT_EQ(0xFF445566u, c.GetValue());
    EXPECT_EQ(PixelFormat32bppRGB, bmp->GetPixelFormat());

    // With the sign flipped the first memory row is the top, so (0, 0) is now 0x00112233.
    bmi.bmiHeader.biHeight = -2;
    Bitmap top(&bmi, bits);
    top.GetPixel(0, 0, &c);
    EXPECT_EQ(0xFF112233u, c.GetValue());
}

TEST(BitmapPixels, BitmapFromSixteenBitDibReadsWideAndNarrowColourMasks)
{
    // Masks of nine, five and two bits: each channel is scaled to eight bits, full scale to 255.
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = 3;
    info.header.biHeight = -1;
    info.header.biPlanes = 1;
    info.header.biBitCount = 16;
    info.header.biCompression = BI_BITFIELDS;
    // Red takes bits 7 to 15 (nine bits), green bits 2 to 6 (five), blue bits 0 and 1 (two).
    // 0x8000 sets only red's top bit, 256 of 511, which scales to 0x80.
    info.masks[0] = 0xFF80;
    info.masks[1] = 0x007C;
    info.masks[2] = 0x0003;
    // Three 16-bit pixels fill 6 bytes; the fourth zero pads the row to the 4-byte boundary DIB
    // rows use.
    uint16_t bits[4] = {0xFFFF, 0x8000, 0x0003, 0};
    Bitmap* bmp = nullptr;
    ASSERT_EQ(Ok, GdipCreateBitmapFromGdiDib(reinterpret_cast<const BITMAPINFO*>(&info), bits, &bmp));
    std::unique_ptr<Bitmap> own(bmp);
    const uint32_t want[3] = {0xFFFFFFFFu, 0xFF800000u, 0xFF0000FFu};
    for (int x = 0; x < 3; ++x) {
        Color c;
        ASSERT_EQ(Ok, bmp->GetPixel(x, 0, &c));
        EXPECT_EQ(want[x], c.GetValue()) << x;
    }
}

} // namespace
