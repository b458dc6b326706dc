// Device contexts and DIB sections: orientation, depths, blits, stretch modes, alpha composition, device caps,
// GDI shapes, regions and object lifetimes.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/gdi/VirtualScreen.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A DIB section in its own memory DC.
struct Section {
    Section(int w, int h, int bpp = 32, bool bitfields565 = false)
    {
        struct {
            BITMAPINFOHEADER h;
            DWORD masks[3];
        } info{};
        info.h.biSize = sizeof(BITMAPINFOHEADER);
        info.h.biWidth = w;
        info.h.biHeight = h; // the caller's sign: negative = top-down
        info.h.biPlanes = 1;
        info.h.biBitCount = static_cast<WORD>(bpp);
        if (bitfields565) {
            info.h.biCompression = BI_BITFIELDS;
            info.masks[0] = 0xF800;
            info.masks[1] = 0x07E0;
            info.masks[2] = 0x001F;
        }
        bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bmp);
        width = w;
        height = h < 0 ? -h : h;
        stride = ((w * bpp + 31) / 32) * 4;
    }
    ~Section()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    // Memory row r, pixel x, as a 32-bit word.
    uint32_t Mem(int r, int x) const
    {
        uint32_t v;
        std::memcpy(&v, static_cast<uint8_t*>(bits) + r * stride + x * 4, 4);
        return v;
    }
    void SetMem(int r, int x, uint32_t v) { std::memcpy(static_cast<uint8_t*>(bits) + r * stride + x * 4, &v, 4); }
    HBITMAP bmp;
    HDC dc;
    HGDIOBJ old;
    void* bits = nullptr;
    int width, height, stride;
};

// A bottom-up section keeps the picture's top row last in memory, so with height 3 picture row 0
// is memory row 2. RGB(10, 20, 30) lands in the little-endian word as 0x000A141E, with red in bits
// 16 to 23 and alpha left at zero by SetPixel.
TEST(DeviceContext, OrientationDecidesWhichMemoryRowIsTheTop)
{
    Section bottomUp(4, 3);
    Section topDown(4, -3);
    ASSERT_NE(nullptr, bottomUp.bits);
    SetPixel(bottomUp.dc, 1, 0, RGB(10, 20, 30));
    SetPixel(topDown.dc, 1, 0, RGB(10, 20, 30));
    EXPECT_EQ(0x000A141Eu, bottomUp.Mem(2, 1)); // the picture's top row is the last memory row
    EXPECT_EQ(0x000A141Eu, topDown.Mem(0, 1));
    EXPECT_EQ(RGB(10, 20, 30), GetPixel(bottomUp.dc, 1, 0));
    // x = 4 is one past the last column of a 4-wide section, so GetPixel reports CLR_INVALID
    // instead of a colour.
    EXPECT_EQ(CLR_INVALID, GetPixel(bottomUp.dc, 4, 0));

    // Graphics draws in picture coordinates on both.
    Gdiplus::Graphics g(bottomUp.dc);
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, 1, 2, 3));
    // Picture row 2 of a bottom-up section is memory row 0, and the graphics writes full alpha,
    // unlike SetPixel above.
    g.FillRectangle(&brush, 0, 2, 4, 1);
    EXPECT_EQ(0xFF010203u, bottomUp.Mem(0, 3));
}

// Sixteen-bit sections use the 5-6-5 masks, so a pure red or green fill can be read back as one
// word.
TEST(DeviceContext, SixteenBitSectionsPackFiveSixFive)
{
    Section s(3, -2, 16, true);
    ASSERT_NE(nullptr, s.bits);
    // Three 16-bit pixels are 48 bits, rounded up to 64 bits, which gives 8 bytes per row.
    EXPECT_EQ(8, s.stride); // rows stay DWORD-aligned
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT rc{0, 0, 1, 1};
    FillRect(s.dc, &rc, red);
    DeleteObject(red);
    uint16_t v;
    std::memcpy(&v, s.bits, 2);
    EXPECT_EQ(0xF800, v);
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(s.dc, 0, 0));
    // Drawing through a graphics works on the packed pixels too.
    Gdiplus::Graphics g(s.dc);
    Gdiplus::SolidBrush green(Gdiplus::Color(255, 0, 255, 0));
    g.FillRectangle(&green, 1, 1, 1, 1);
    // Byte offset 8 starts memory row 1, and the extra 2 bytes select pixel 1 on that row, which
    // is picture pixel (1, 1) in this top-down section.
    std::memcpy(&v, static_cast<uint8_t*>(s.bits) + 8 + 2, 2);
    EXPECT_EQ(0x07E0, v);
}

// Whole, clipped-destination and clipped-source blits all write raw 32-bit words, including the
// top byte.
TEST(DeviceContext, BitBltCopiesAllFourBytesAndClipsAtTheEdges)
{
    Section src(4, -4), dst(4, -4);
    src.SetMem(1, 1, 0x80402010u);
    src.SetMem(3, 3, 0x01020304u);
    dst.SetMem(0, 0, 0xDEADBEEFu);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(0x80402010u, dst.Mem(1, 1));
    // The source pixel (0, 0) is zero, so the full copy overwrites 0xDEADBEEF there.
    EXPECT_EQ(0u, dst.Mem(0, 0));
    // Off the destination's edge: only what fits is written.
    ASSERT_TRUE(BitBlt(dst.dc, 2, 2, 4, 4, src.dc, 1, 1, SRCCOPY));
    // Only the 2x2 part that fits at (2, 2) is copied, and it starts from source (1, 1).
    EXPECT_EQ(0x80402010u, dst.Mem(2, 2));
    // Source partly outside its bitmap: those destination pixels stay as they were.
    dst.SetMem(3, 3, 0x11111111u);
    // Of the 2x2 source block at (3, 3), only (3, 3) itself lies inside the 4x4 source, so only
    // destination (2, 2) changes.
    ASSERT_TRUE(BitBlt(dst.dc, 2, 2, 2, 2, src.dc, 3, 3, SRCCOPY));
    EXPECT_EQ(0x01020304u, dst.Mem(2, 2));
    EXPECT_EQ(0x11111111u, dst.Mem(3, 3));
}

TEST(DeviceContext, OverlappingBlitWithinOneBitmapSeesTheOldPixels)
{
    Section s(4, -1);
    for (int x = 0; x < 4; ++x)
        s.SetMem(0, x, 0x100u + x);
    // Shifting the row right by one in place gives 0x100, 0x100, 0x101, 0x102. A plain
    // left-to-right copy would instead smear 0x100 across every pixel.
    BitBlt(s.dc, 1, 0, 3, 1, s.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(0x100u, s.Mem(0, 1));
    EXPECT_EQ(0x101u, s.Mem(0, 2));
    EXPECT_EQ(0x102u, s.Mem(0, 3));
}

// Bitmaps made on given memory may share it: a blit between two of them is a copy within one memory and must not
// read what it has just written.
TEST(DeviceContext, OverlappingBlitBetweenBitmapsOnOneMemorySeesTheOldPixels)
{
    // The buffer is 16 zeroed bytes, one row of four 32-bit pixels. The array deleter matches
    // new[].
    std::shared_ptr<uint8_t> memory(new uint8_t[4 * 4](), std::default_delete<uint8_t[]>());
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    // Both bitmaps are made on the same buffer, so a blit from one to the other reads and writes
    // the same bytes.
    HBITMAP ba = platform::gdi::CreateDibOnMemory(4, 1, memory), bb = platform::gdi::CreateDibOnMemory(4, 1, memory);
    HGDIOBJ oldA = SelectObject(a, ba), oldB = SelectObject(b, bb);
    for (int x = 0; x < 4; ++x) {
        const uint32_t v = 0x100u + static_cast<uint32_t>(x);
        std::memcpy(memory.get() + x * 4, &v, 4);
    }
    // The pixels are written through the shared buffer before the blit and read back through it
    // afterwards, so the result is checked on the memory itself.
    ASSERT_TRUE(BitBlt(b, 1, 0, 3, 1, a, 0, 0, SRCCOPY));
    uint32_t px[4];
    std::memcpy(px, memory.get(), sizeof(px));
    EXPECT_EQ(0x100u, px[1]);
    EXPECT_EQ(0x101u, px[2]);
    EXPECT_EQ(0x102u, px[3]);
    // Each bitmap is selected out of its DC before the DCs and bitmaps are deleted.
    SelectObject(a, oldA);
    SelectObject(b, oldB);
    DeleteDC(a);
    DeleteDC(b);
    DeleteObject(ba);
    DeleteObject(bb);
}

TEST(DeviceContext, StretchModesNearestAndAreaAverage)
{
    // The source is a 2x2 checkerboard, with black on the diagonal and white off it.
    Section src(2, -2), big(4, -4), small(1, -1);
    src.SetMem(0, 0, 0xFF000000u);
    src.SetMem(0, 1, 0xFFFFFFFFu);
    src.SetMem(1, 0, 0xFFFFFFFFu);
    src.SetMem(1, 1, 0xFF000000u);
    SetStretchBltMode(big.dc, COLORONCOLOR);
    // COLORONCOLOR doubles each source pixel into a 2x2 block. Memory row 1, column 2 therefore
    // comes from source row 0, column 1, which is white.
    ASSERT_TRUE(StretchBlt(big.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(0xFF000000u, big.Mem(1, 1));
    EXPECT_EQ(0xFFFFFFFFu, big.Mem(1, 2));
    EXPECT_EQ(0xFFFFFFFFu, big.Mem(2, 1));
    EXPECT_EQ(0xFF000000u, big.Mem(3, 3));

    // The previous mode of a fresh memory DC is returned, and the test expects it to be
    // BLACKONWHITE.
    EXPECT_EQ(BLACKONWHITE, SetStretchBltMode(small.dc, HALFTONE));
    EXPECT_EQ(HALFTONE, GetStretchBltMode(small.dc));
    ASSERT_TRUE(StretchBlt(small.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 2, SRCCOPY));
    const uint32_t avg = small.Mem(0, 0);
    // HALFTONE averages two black and two white pixels to (0 + 0 + 255 + 255) / 4 = 127.5, so blue
    // is checked at 128 plus or minus 1, while alpha stays 0xFF.
    EXPECT_NEAR(128, static_cast<int>(avg & 0xFF), 1);
    EXPECT_EQ(0xFFu, avg >> 24);

    // A negative destination width mirrors.
    Section row(2, -1), mirrored(2, -1);
    row.SetMem(0, 0, 1);
    row.SetMem(0, 1, 2);
    SetStretchBltMode(mirrored.dc, COLORONCOLOR);
    // Starting at x = 2 with width -2 writes right to left, so the source words 1, 2 come out as
    // 2, 1.
    StretchBlt(mirrored.dc, 2, 0, -2, 1, row.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(2u, mirrored.Mem(0, 0));
    EXPECT_EQ(1u, mirrored.Mem(0, 1));
}

TEST(DeviceContext, AlphaBlendComposesPremultipliedSourceOver)
{
    Section src(2, -1), dst(2, -1);
    src.SetMem(0, 0, 0x80402010u);
    src.SetMem(0, 1, 0x00000000u);
    dst.SetMem(0, 0, 0xFF808080u);
    dst.SetMem(0, 1, 0xFF808080u);
    // AC_SRC_ALPHA with constant alpha 255 treats the source as premultiplied and uses only its
    // per-pixel alpha.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, bf));
    const uint32_t p = dst.Mem(0, 0);
    // The result is src + dst * (255 - 128) / 255 = 0x40 + 128 * 127 / 255, which is about 0x40 +
    // 64. Alpha becomes 128 + 255 * 127 / 255 = 255.
    EXPECT_NEAR(0x40 + 64, static_cast<int>((p >> 16) & 0xFF), 1);
    EXPECT_NEAR(0x20 + 64, static_cast<int>((p >> 8) & 0xFF), 1);
    EXPECT_NEAR(0x10 + 64, static_cast<int>(p & 0xFF), 1);
    EXPECT_EQ(0xFFu, p >> 24);
    EXPECT_EQ(0xFF808080u, dst.Mem(0, 1)); // a clear source pixel changes nothing
    // A source rectangle outside the source bitmap is refused, as the system refuses it.
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 1, 0, 2, 1, bf));
}

TEST(DeviceContext, DeviceCapsFollowTheConfiguredScreen)
{
    // The caps are saved and put back at the end so that later tests see the original screen.
    const platform::gdi::ScreenCaps saved = platform::gdi::GetScreenCaps();
    platform::gdi::ScreenCaps caps = saved;
    caps.dpiX = caps.dpiY = 144;
    caps.bitsPerPixel = 16;
    caps.width = 800;
    caps.height = 600;
    platform::gdi::SetScreenCaps(caps);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(144, GetDeviceCaps(screen, LOGPIXELSX));
    EXPECT_EQ(144, GetDeviceCaps(screen, LOGPIXELSY));
    EXPECT_EQ(16, GetDeviceCaps(screen, BITSPIXEL));
    EXPECT_EQ(800, GetDeviceCaps(screen, HORZRES));
    EXPECT_EQ(600, GetDeviceCaps(screen, VERTRES));
    // The screen DC draws into the screen picture.
    SetPixel(screen, 5, 5, RGB(1, 2, 3));
    HDC probe = CreateCompatibleDC(screen);
    BITMAP bm;
    // GetObjectW must fill the whole BITMAP so that bmBits and bmWidthBytes can be used below.
    ASSERT_EQ(static_cast<int>(sizeof(BITMAP)), GetObjectW(platform::gdi::GetScreenBitmap(), sizeof(bm), &bm));
    EXPECT_EQ(800, bm.bmWidth);
    uint32_t v;
    // Memory row 5 holds picture row 5 here, so the test expects the screen bitmap to be top-down.
    std::memcpy(&v, static_cast<uint8_t*>(bm.bmBits) + 5 * bm.bmWidthBytes + 5 * 4, 4);
    EXPECT_EQ(0x00010203u, v);
    DeleteDC(probe);
    ReleaseDC(nullptr, screen);
    platform::gdi::SetScreenCaps(saved);
    HDC again = GetDC(nullptr);
    // After the restore, the test expects the saved caps to report 96 dpi.
    EXPECT_EQ(96, GetDeviceCaps(again, LOGPIXELSY));
    ReleaseDC(nullptr, again);
}

TEST(DeviceContext, GdiShapesWriteColourWithAlphaCleared)
{
    Section s(10, -10);
    Gdiplus::Graphics g(s.dc);
    // Clearing through a graphics makes every pixel opaque white, so the alpha that GDI drops
    // stands out.
    g.Clear(Gdiplus::Color(255, 255, 255, 255));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(s.dc, brush);
    HGDIOBJ oldPen = SelectObject(s.dc, pen);
    // The brush selected out of a new DC is the stock white brush.
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), oldBrush);
    Rectangle(s.dc, 2, 2, 8, 8);
    // Rectangle(2, 2, 8, 8) outlines columns and rows 2 to 7 with the pen and fills the inside
    // with the brush. Both write alpha 0.
    EXPECT_EQ(0x00FF0000u, s.Mem(2, 2)); // outline
    EXPECT_EQ(0x00FF0000u, s.Mem(7, 7));
    EXPECT_EQ(0x000000FFu, s.Mem(4, 4)); // inside
    EXPECT_EQ(0xFFFFFFFFu, s.Mem(8, 8)); // right and bottom edges are outside
    MoveToEx(s.dc, 0, 0, nullptr);
    LineTo(s.dc, 5, 0);
    EXPECT_EQ(0x00FF0000u, s.Mem(0, 4));
    // The line from x = 0 to x = 5 paints pixels 0 to 4.
    EXPECT_EQ(0xFFFFFFFFu, s.Mem(0, 5)); // a line leaves out its last pixel
    SelectObject(s.dc, oldBrush);
    SelectObject(s.dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// A wide pen is centred on the outline through the edge pixels; an inside-frame pen keeps within the box.
TEST(DeviceContext, WidePensAreCentredOnTheOutlineUnlessInsideFrame)
{
    // Each case records the painted span on row 20. A width-6 solid pen reaches from 3 pixels left
    // to 2 pixels right of the edge pixel, so the left edge at 10 gives 7 to 12 and the right edge
    // at 29 gives 26 to 31. Width 5 gives 8 to 12 and 27 to 31. Inside frame keeps 10 to 29.
    struct Case {
        int style;
        int width;
        int firstPainted;  // leftmost painted column on the middle row of Rectangle(10, 10, 30, 30)
        int lastPainted;   // rightmost
    } cases[] = {
        {PS_SOLID, 6, 7, 31},
        {PS_SOLID, 5, 8, 31},
        {PS_INSIDEFRAME, 6, 10, 29},
    };
    for (const Case& c : cases) {
        for (bool ellipse : {false, true}) {
            Section s(40, -40);
            Gdiplus::Graphics g(s.dc);
            g.Clear(Gdiplus::Color(255, 255, 255, 255));
            HPEN pen = CreatePen(c.style, c.width, RGB(255, 0, 0));
            HGDIOBJ oldPen = SelectObject(s.dc, pen);
            // With the null brush only the pen paints, so the scan finds the outer extent of the
            // stroke.
            HGDIOBJ oldBrush = SelectObject(s.dc, GetStockObject(NULL_BRUSH));
            if (ellipse)
                Ellipse(s.dc, 10, 10, 30, 30);
            else
                Rectangle(s.dc, 10, 10, 30, 30);
            int first = -1;
            int last = -1;
            for (int x = 0; x < 40; ++x) {
                // Alpha is masked off because GDI clears it on the pixels it paints.
                if ((s.Mem(20, x) & 0xFFFFFF) != 0xFFFFFF) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
            EXPECT_EQ(first, c.firstPainted) << c.style << "/" << c.width << (ellipse ? " ellipse" : " rectangle");
            EXPECT_EQ(last, c.lastPainted) << c.style << "/" << c.width << (ellipse ? " ellipse" : " rectangle");
            SelectObject(s.dc, oldPen);
            SelectObject(s.dc, oldBrush);
            DeleteObject(pen);
        }
    }
}

TEST(DeviceContext, ClipRegionsAndViewportOrigin)
{
    Section s(10, -10);
    HRGN a = CreateRectRgn(0, 0, 4, 10);
    HRGN b = CreateRectRgn(6, 0, 10, 10);
    HRGN both = CreateRectRgn(0, 0, 0, 0);
    // The two bands 0 to 4 and 6 to 10 do not touch, so their union cannot be a single rectangle.
    EXPECT_EQ(COMPLEXREGION, CombineRgn(both, a, b, RGN_OR));
    EXPECT_TRUE(PtInRegion(both, 7, 3));
    EXPECT_FALSE(PtInRegion(both, 5, 3));
    SelectClipRgn(s.dc, both);
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    RECT all{0, 0, 10, 10};
    FillRect(s.dc, &all, brush);
    EXPECT_EQ(0x00090909u, s.Mem(5, 1));
    // Column 5 lies in the gap between the bands, so it keeps the zeroed start value.
    EXPECT_EQ(0u, s.Mem(5, 5));
    SelectClipRgn(s.dc, nullptr);
    // With the viewport origin at (3, 4), logical (0, 0) maps to device column 3, row 4.
    SetViewportOrgEx(s.dc, 3, 4, nullptr);
    RECT one{0, 0, 1, 1};
    FillRect(s.dc, &one, brush);
    EXPECT_EQ(0x00090909u, s.Mem(4, 3));
    DeleteObject(brush);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(both);
}

TEST(DeviceContext, ObjectLifetimes)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 2;
    bmi.bmiHeader.biHeight = 2;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    // The bitmap selected out of a new memory DC is its default bitmap.
    EXPECT_EQ(static_cast<DWORD>(OBJ_BITMAP), GetObjectType(old));
    // A bitmap lives in one DC at a time.
    HDC other = CreateCompatibleDC(nullptr);
    // Selecting a bitmap that is already held by another DC returns null.
    EXPECT_EQ(nullptr, SelectObject(other, bmp));
    DeleteDC(other);
    // Deleting it while selected keeps the DC working until it lets go.
    EXPECT_TRUE(DeleteObject(bmp));
    // SetPixel returns the colour it set, which shows the deleted bitmap is still usable while it
    // stays selected.
    EXPECT_EQ(RGB(7, 7, 7), SetPixel(dc, 0, 0, RGB(7, 7, 7)));
    SelectObject(dc, old);
    // Once the DC lets go, the pending delete completes and the handle no longer names an object.
    EXPECT_EQ(0u, GetObjectType(bmp));
    // A bitmap handle passed as a DC is refused, and a second DeleteDC on the same DC fails.
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(bmp)));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(nullptr, CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0));
    bmi.bmiHeader.biBitCount = 7;
    EXPECT_EQ(nullptr, CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
    // A refused creation also sets the bits pointer to null.
    EXPECT_EQ(nullptr, bits);
}

TEST(DeviceContext, ObjectsDeletedWhileAnotherThreadSelectsThemOutAreFreedOnce)
{
    // One thread deletes pens that DCs of a drawing thread hold while that thread selects them out: whichever lets
    // go last frees each pen, exactly once, and neither thread touches it afterwards.
    constexpr int kPens = 256;
    // 400 rounds of 256 pens give many chances for the delete and the select-out to interleave.
    for (int round = 0; round < 400; ++round) {
        std::vector<HPEN> pens(kPens);
        std::vector<HDC> dcs(kPens);
        std::vector<HGDIOBJ> olds(kPens);
        for (int k = 0; k < kPens; ++k) {
            pens[k] = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
            dcs[k] = CreateCompatibleDC(nullptr);
            olds[k] = SelectObject(dcs[k], pens[k]);
        }
        // Both threads count up and spin until the count reaches 2, so the deletes and the
        // select-outs start together.
        std::atomic<int> ready{0};
        std::thread drawer([&] {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            for (int k = 0; k < kPens; ++k)
                SelectObject(dcs[k], olds[k]);
        });
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (int k = 0; k < kPens; ++k)
            EXPECT_TRUE(DeleteObject(pens[k]));
        drawer.join();
        for (int k = 0; k < kPens; ++k) {
            // After both threads finish, each pen must be gone whichever thread let go last.
            EXPECT_EQ(0u, GetObjectType(pens[k]));
            DeleteDC(dcs[k]);
        }
    }
}

TEST(DeviceContext, DcsMadeOnABitmapThatAnotherThreadRetiresEitherHoldItOrFail)
{
    // Window surfaces: one thread makes DCs on bitmaps while another deletes them, as a resize retires a surface.
    // Each DC either keeps its bitmap alive until it is deleted or is not made at all.
    constexpr int kBitmaps = 256;
    for (int round = 0; round < 400; ++round) {
        std::vector<HBITMAP> bitmaps(kBitmaps);
        std::vector<HDC> dcs(kBitmaps, nullptr);
        for (auto& b : bitmaps) {
            BITMAPINFO bmi{};
            bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bmi.bmiHeader.biWidth = 2;
            bmi.bmiHeader.biHeight = -2;
            bmi.bmiHeader.biPlanes = 1;
            bmi.bmiHeader.biBitCount = 32;
            void* bits = nullptr;
            b = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_NE(nullptr, b);
        }
        std::atomic<int> ready{0};
        std::thread painter([&] {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            // A DC that comes back non-null must still draw; a null DC is accepted as the bitmap
            // having been retired first.
            for (int k = 0; k < kBitmaps; ++k)
                dcs[k] = platform::gdi::CreateDcOnBitmap(bitmaps[k], POINT{0, 0}, nullptr);
        });
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (HBITMAP b : bitmaps)
            EXPECT_TRUE(DeleteObject(b));
        painter.join();
        for (HDC dc : dcs) {
            if (!dc)
                continue;
            // SetPixel returning the colour shows that the DC's bitmap is still alive after its
            // DeleteObject.
            EXPECT_EQ(RGB(1, 2, 3), SetPixel(dc, 1, 1, RGB(1, 2, 3)));
            EXPECT_TRUE(DeleteDC(dc));
        }
    }
}

TEST(DeviceContext, ScreenDcsTakenWhileTheScreenChangesSizeStayUsable)
{
    // A display change on one thread retires the screen bitmap while another thread takes and draws on screen DCs.
    const platform::gdi::ScreenCaps original = platform::gdi::GetScreenCaps();
    for (int round = 0; round < 8; ++round) {
        std::atomic<bool> started{false};
        std::atomic<bool> stop{false};
        // The painter takes, draws on and releases screen DCs until told to stop, racing each
        // screen change.
        std::thread painter([&] {
            started = true;
            while (!stop.load()) {
                HDC dc = GetDC(nullptr);
                ASSERT_NE(nullptr, dc);
                SetPixel(dc, 0, 0, RGB(1, 2, 3));
                ReleaseDC(nullptr, dc);
            }
        });
        // Resizing starts only after the painter is running, so the two overlap.
        while (!started.load()) {
        }
        platform::gdi::ScreenCaps caps = original;
        for (int i = 0; i < 100000; ++i) {
            // Alternating the width between 64 and 65 makes every call a real size change that
            // retires the screen bitmap.
            caps.width = 64 + i % 2;
            caps.height = 48;
            platform::gdi::SetScreenCaps(caps);
        }
        stop = true;
        painter.join();
    }
    platform::gdi::SetScreenCaps(original);
}

} // namespace
