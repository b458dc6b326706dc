// The class library's drawing wrappers: handle ownership, selection, point fonts.
#include "platform/gdi/AfxGdi.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(AfxGdi, WrappersOwnTheirHandles)
{
    HGDIOBJ handle;
    {
        CBrush brush(RGB(1, 2, 3));
        handle = brush.GetSafeHandle();
        EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(handle));
    }
    EXPECT_EQ(0u, GetObjectType(handle));

    CPen pen;
    EXPECT_TRUE(pen.CreatePen(PS_SOLID, 2, RGB(0, 0, 0)));
    HGDIOBJ detached = pen.Detach();
    EXPECT_EQ(nullptr, pen.GetSafeHandle());
    EXPECT_EQ(static_cast<DWORD>(OBJ_PEN), GetObjectType(detached));
    DeleteObject(detached);
}

TEST(AfxGdi, MemoryDcSelectionHandsBackThePreviousObject)
{
    CDC screen;
    screen.Attach(GetDC(nullptr));
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 8, 4));
    CBitmap* old = mem.SelectObject(&bmp);
    ASSERT_NE(nullptr, old);
    BITMAP bm;
    ASSERT_EQ(static_cast<int>(sizeof(bm)), bmp.GetBitmap(&bm));
    EXPECT_EQ(8, bm.bmWidth);
    mem.FillSolidRect(1, 1, 2, 2, RGB(10, 20, 30));
    EXPECT_EQ(RGB(10, 20, 30), mem.GetPixel(2, 2));
    EXPECT_EQ(RGB(10, 20, 30), mem.GetBkColor()); // left set, as the class library leaves it
    mem.SelectObject(old);
    // The borrowed wrapper never deletes the DC's original bitmap.
    mem.DeleteDC();
    ReleaseDC(nullptr, screen.Detach());
}

TEST(AfxGdi, PointFontsUseTheScreenResolution)
{
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(120, L"DejaVu Sans"));
    LOGFONTW lf;
    ASSERT_EQ(static_cast<int>(sizeof(lf)), font.GetLogFont(&lf));
    EXPECT_EQ(-16, lf.lfHeight); // 12 points at 96 dots per inch
    EXPECT_STREQ(L"DejaVu Sans", lf.lfFaceName);
}

} // namespace
