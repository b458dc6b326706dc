// Text: strings drawn where they were measured, font families and units, and the DC text calls.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/tests/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Gdiplus;
using slwtest::Canvas;

namespace {

// Bounding box of painted pixels. It starts with left and top huge and right and bottom at -1, so
// the first painted pixel replaces all four values; right still at -1 means no ink.
struct InkBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

// Scans the top-left w x h area of the canvas for pixels that are not opaque white. w and h must
// not exceed the canvas size.
InkBox Ink(Canvas& cv, int w, int h)
{
    InkBox b;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (cv.Painted(x, y)) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

struct LayoutCase {
    const char* name;
    const wchar_t* text;
    StringAlignment align;
    StringAlignment lineAlign;
    INT flags;
    RectF rect;
};

class DrawStringTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DrawStringTest, InkLandsInsideTheMeasuredBox)
{
    const LayoutCase& c = GetParam();
    Canvas cv(400, 200);
    cv.g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    Font font(FontFamily::GenericSansSerif(), 14.0f, FontStyleRegular, UnitPoint);
    StringFormat fmt(c.flags);
    fmt.SetAlignment(c.align);
    fmt.SetLineAlignment(c.lineAlign);
    RectF box;
    INT chars = 0, lines = 0;
    // Measures the text first and then draws it with the same font, layout rectangle and format,
    // so the ink can be held to the measured box. chars and lines receive the number of characters
    // fitted and the number of lines used.
    ASSERT_EQ(Ok, cv.g.MeasureString(c.text, -1, &font, c.rect, &fmt, &box, &chars, &lines));
    SolidBrush black(Color(255, 0, 0, 0));
    ASSERT_EQ(Ok, cv.g.DrawString(c.text, -1, &font, c.rect, &fmt, &black));
    const InkBox ink = Ink(cv, 400, 200);
    ASSERT_FALSE(ink.Empty()) << c.name;
    // Anti-aliased edges may touch the pixel next to the box.
    EXPECT_GE(ink.left, static_cast<int>(box.X) - 1) << c.name;
    EXPECT_GE(ink.top, static_cast<int>(box.Y) - 1) << c.name;
    EXPECT_LE(ink.right, static_cast<int>(box.GetRight()) + 1) << c.name;
    EXPECT_LE(ink.bottom, static_cast<int>(box.GetBottom()) + 1) << c.name;
    // And the box is not wildly larger than the ink.
    EXPECT_LT(box.Width - (ink.right - ink.left), font.GetSize() * 2) << c.name;
    // Every character of the text must fit in the layout rectangle.
    EXPECT_EQ(static_cast<INT>(std::wcslen(c.text)), chars);
    EXPECT_GE(lines, 1);
}

// The zero-size rectangle of the last case lays text out from its corner, without bounds.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DrawStringTest,
    ::testing::Values(
        LayoutCase{"near", L"Hello, world", StringAlignmentNear, StringAlignmentNear, 0, RectF(10, 10, 380, 180)},
        LayoutCase{"centred both ways", L"Centre", StringAlignmentCenter, StringAlignmentCenter, 0,
                   RectF(10, 10, 380, 180)},
        LayoutCase{"far both ways", L"Far away", StringAlignmentFar, StringAlignmentFar, 0, RectF(10, 10, 380, 180)},
        LayoutCase{"wrapped", L"a rather long sentence that has to wrap over several lines of this box",
                   StringAlignmentNear, StringAlignmentNear, 0, RectF(20, 20, 150, 170)},
        LayoutCase{"right to left", L"Backwards", StringAlignmentNear, StringAlignmentNear,
                   StringFormatFlagsDirectionRightToLeft, RectF(10, 10, 380, 180)},
        LayoutCase{"from a point", L"Point", StringAlignmentNear, StringAlignmentNear, 0, RectF(50, 60, 0, 0)}));

TEST(Fonts, FamiliesReportWhetherTheyAreInstalled)
{
    const FontFamily* sans = FontFamily::GenericSansSerif();
    ASSERT_NE(nullptr, sans);
    EXPECT_TRUE(sans->IsAvailable());
    WCHAR name[LF_FACESIZE];
    sans->GetFamilyName(name);
    EXPECT_GT(std::wcslen(name), 0u);
    // The family name reported by the generic family must build a family again without error.
    FontFamily same(name);
    EXPECT_EQ(Ok, same.GetLastStatus());

    FontFamily missing(L"No Such Face At All");
    EXPECT_FALSE(missing.IsAvailable());
    EXPECT_EQ(FontFamilyNotFound, missing.GetLastStatus());

    // A font of a face that is not installed still draws, with the nearest installed face.
    Canvas cv(200, 50);
    Font f(L"No Such Face At All", 20.0f, FontStyleBold, UnitPixel);
    SolidBrush black(Color(255, 0, 0, 0));
    EXPECT_EQ(Ok, cv.g.DrawString(L"Mm", -1, &f, PointF(5, 5), &black));
    EXPECT_FALSE(Ink(cv, 200, 50).Empty());
}

TEST(Fonts, AMissingFaceIsTheGeneralSansFaceAndStockFontsNameInstalledFaces)
{
    // The stock fonts name faces that font lists hold, so a list that falls back to them finds its entry.
    for (int stock : {DEFAULT_GUI_FONT, SYSTEM_FONT, ANSI_VAR_FONT, ANSI_FIXED_FONT}) {
        LOGFONTW lf{};
        // GetObjectW returns the number of bytes written and 0 on failure.
        ASSERT_NE(0, GetObjectW(GetStockObject(stock), sizeof lf, &lf));
        FontFamily family(lf.lfFaceName);
        EXPECT_TRUE(family.IsAvailable()) << stock;
    }
    // A face that is not installed draws exactly as the face fontconfig gives "sans-serif".
    WCHAR generic[LF_FACESIZE];
    FontFamily::GenericSansSerif()->GetFamilyName(generic);
    // Draws a fixed string in the given face on a fresh 240 x 50 canvas. It returns one painted
    // flag per pixel in row order, so two faces can be compared pixel for pixel. The accented e
    // also covers a non-ASCII glyph.
    auto draw = [](const wchar_t* face) {
        Canvas cv(240, 50);
        Font f(face, 24.0f, FontStyleRegular, UnitPixel);
        SolidBrush black(Color(255, 0, 0, 0));
        cv.g.DrawString(L"Mg\u00e9 Tx", -1, &f, PointF(4, 4), &black);
        std::vector<bool> ink;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 240; ++x)
                ink.push_back(cv.Painted(x, y));
        return ink;
    };
    // Identical masks mean the missing face resolved to the same font as the generic sans-serif
    // family.
    EXPECT_EQ(draw(L"Calibri Not Installed"), draw(generic));
}

TEST(Fonts, PointSizesFollowTheResolution)
{
    Font points(FontFamily::GenericSansSerif(), 36.0f, FontStyleRegular, UnitPoint);
    Font pixels(FontFamily::GenericSansSerif(), 48.0f, FontStyleRegular, UnitPixel);
    // 36 points at 96 dpi are 36 * 96 / 72 = 48 pixels, and at 144 dpi they are 72 pixels.
    EXPECT_FLOAT_EQ(48.0f, points.EmPixels(96));
    EXPECT_FLOAT_EQ(72.0f, points.EmPixels(144));
    EXPECT_NEAR(points.GetHeight(96.0f), pixels.GetHeight(96.0f), 0.01);
    // Line height includes spacing beyond the em. So a 48-pixel font is taller than 48 but shorter
    // than one and a half times that.
    EXPECT_GT(pixels.GetHeight(96.0f), 48.0f);
    EXPECT_LT(pixels.GetHeight(96.0f), 48.0f * 1.5f);
}

// A 32 bpp DIB section in a memory DC, with a 20-pixel font selected and the surface filled white.
// DC text calls can then be checked by reading the pixels straight from bits.
struct TextDib {
    TextDib(int w, int h) : width(w), height(h)
    {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = w;
        // A negative height stores rows top-down, so row y starts at byte y * width * 4, as At
        // assumes. Rows at 32 bpp need no padding.
        bmi.bmiHeader.biHeight = -h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        // The previous bitmap and font are kept so that the destructor can select them back before
        // the new objects are deleted.
        old = SelectObject(dc, bmp);
        // A negative height asks for a character height of 20 pixels, not a cell height.
        font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, 0, 0,
                           FF_SWISS | DEFAULT_PITCH, L"DejaVu Sans");
        oldFont = SelectObject(dc, font);
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        RECT all{0, 0, w, h};
        FillRect(dc, &all, white);
        DeleteObject(white);
    }
    ~TextDib()
    {
        // Restoring the original objects first means the bitmap and font are no longer selected
        // into the DC when they are deleted.
        SelectObject(dc, oldFont);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
        DeleteObject(font);
    }
    uint32_t At(int x, int y) const
    {
        uint32_t v;
        std::memcpy(&v, static_cast<uint8_t*>(bits) + (static_cast<size_t>(y) * width + x) * 4, 4);
        return v;
    }
    // Looks only at the colour bytes, because GDI drawing leaves the alpha byte at 0 while the
    // colour stays white where nothing is painted.
    InkBox Ink() const
    {
        InkBox b;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((At(x, y) & 0x00FFFFFF) != 0x00FFFFFF) {
                    b.left = std::min(b.left, x);
                    b.top = std::min(b.top, y);
                    b.right = std::max(b.right, x);
                    b.bottom = std::max(b.bottom, y);
                }
        return b;
    }
    int width, height;
    HBITMAP bmp;
    HDC dc;
    HGDIOBJ old, oldFont;
    HFONT font;
    void* bits = nullptr;
};

TEST(DcText, MeasuringAgreesWithDrawing)
{
    TextDib d(300, 60);
    SetBkMode(d.dc, TRANSPARENT);
    SetTextColor(d.dc, RGB(0, 0, 0));
    RECT calc{10, 10, 10, 10};
    // With DT_CALCRECT, calc grows from the empty rectangle at (10, 10) to the extent of the text,
    // and nothing is drawn. The return value is the text height.
    const int h = DrawTextW(d.dc, L"Hello", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    SIZE ext;
    ASSERT_TRUE(GetTextExtentPoint32W(d.dc, L"Hello", 5, &ext));
    EXPECT_EQ(ext.cx, calc.right - calc.left);
    EXPECT_NEAR(ext.cy, h, 2);
    EXPECT_TRUE(d.Ink().Empty()); // measuring draws nothing

    // Draws into the rectangle just computed, so the ink can be held to it.
    DrawTextW(d.dc, L"Hello", -1, &calc, DT_SINGLELINE | DT_NOCLIP);
    const InkBox ink = d.Ink();
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, calc.left - 1);
    EXPECT_LE(ink.right, calc.right + 1);
    EXPECT_GE(ink.top, calc.top);
    EXPECT_LE(ink.bottom, calc.bottom);

    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(d.dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 20);
    WCHAR face[LF_FACESIZE];
    // 11 is the number of characters in "DejaVu Sans".
    EXPECT_EQ(11, GetTextFaceW(d.dc, LF_FACESIZE, face));
    EXPECT_STREQ(L"DejaVu Sans", face);
}

TEST(DcText, CentredTextWithTheSystemsAlphaRule)
{
    TextDib d(200, 60);
    SetBkMode(d.dc, TRANSPARENT);
    SetTextColor(d.dc, RGB(0, 0, 255));
    RECT rc{0, 0, 200, 60};
    DrawTextW(d.dc, L"Middle", -1, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    const InkBox ink = d.Ink();
    ASSERT_FALSE(ink.Empty());
    // The centre of the ink must fall within 4 pixels of x 100 and within 7 pixels of y 30.
    EXPECT_NEAR(100, (ink.left + ink.right) / 2, 4);
    EXPECT_NEAR(30, (ink.top + ink.bottom) / 2, 7);
    // Raster text, like every GDI drawing, leaves the alpha byte at 0.
    for (int y = ink.top; y <= ink.bottom; ++y)
        for (int x = ink.left; x <= ink.right; ++x)
            EXPECT_EQ(0u, d.At(x, y) >> 24);
}

// Enumeration callback that appends each face name and font type to the vector behind lParam. It
// returns nonzero so that enumeration continues.
int CountFaces(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lParam)
{
    auto* seen = reinterpret_cast<std::vector<std::pair<std::wstring, DWORD>>*>(lParam);
    seen->emplace_back(lf->lfFaceName, type);
    return 1;
}

// Counts its calls in the int behind lParam and returns 0 to stop enumeration after the first
// face.
int StopAtOnce(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM lParam)
{
    ++*reinterpret_cast<int*>(lParam);
    return 0;
}

TEST(DcText, FontEnumerationListsInstalledFaces)
{
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW all;
    all.lfCharSet = DEFAULT_CHARSET;
    std::vector<std::pair<std::wstring, DWORD>> seen;
    EnumFontFamiliesExW(dc, &all, CountFaces, reinterpret_cast<LPARAM>(&seen), 0);
    bool dejavu = false;
    for (const auto& [name, type] : seen) {
        // Every enumerated face must be reported as TrueType.
        EXPECT_EQ(static_cast<DWORD>(TRUETYPE_FONTTYPE), type);
        dejavu = dejavu || name == L"DejaVu Sans";
    }
    EXPECT_TRUE(dejavu);

    LOGFONTW one;
    std::wcscpy(one.lfFaceName, L"dejavu sans");
    seen.clear();
    // The lower-case name must match exactly one family, which is reported with its installed
    // capitalisation.
    EnumFontFamiliesExW(dc, &one, CountFaces, reinterpret_cast<LPARAM>(&seen), 0);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(L"DejaVu Sans", seen[0].first);

    int calls = 0;
    // EnumFontFamiliesExW returns the last value the callback returned. A callback returning 0
    // therefore ends it after one call, with 0 as the result.
    EXPECT_EQ(0, EnumFontFamiliesExW(dc, &all, StopAtOnce, reinterpret_cast<LPARAM>(&calls), 0));
    EXPECT_EQ(1, calls);
    DeleteDC(dc);
}

} // namespace
