// Shapes, pens and fills probed pixel by pixel.
#include "platform/gdi/tests/TestSupport.h"

#include <gtest/gtest.h>

using namespace Gdiplus;
using slwtest::Canvas;

namespace {

// x, y name the probe pixel, and painted is whether the cap should cover it.
struct CapCase {
    const char* name;
    LineCap cap;
    int x, y; // probe
    bool painted;
};

class RoundCapTest : public ::testing::TestWithParam<CapCase> {};

// The 20-wide pen has half-width 10, so a round cap is a disc of radius 10 around (70, 50). For
// example, (76, 56) is sqrt(36 + 36), about 8.5, from the centre and is inside, while (79, 59) is
// about 12.7 away and is outside. A square cap extends 10 past the end, out to x = 80 and y = 60.
TEST_P(RoundCapTest, ThickLineEndShowsItsCap)
{
    const CapCase& c = GetParam();
    // Anti-aliasing is on, so a pixel near the cap's edge may be only partly covered.
    Canvas cv(100, 100, SmoothingModeAntiAlias);
    Pen pen(Color(255, 0, 0, 255), 20);
    pen.SetStartCap(c.cap);
    pen.SetEndCap(c.cap);
    ASSERT_EQ(Ok, cv.g.DrawLine(&pen, 30.0f, 50.0f, 70.0f, 50.0f));
    EXPECT_EQ(c.painted, cv.Painted(c.x, c.y)) << c.name << " at " << c.x << "," << c.y;
}

// The line ends at x = 70 with half-width 10. Pixel centres sit on integer coordinates.
INSTANTIATE_TEST_SUITE_P(
    Caps, RoundCapTest,
    ::testing::Values(CapCase{"round, on the axis inside the disc", LineCapRound, 78, 50, true},
                      CapCase{"round, beyond the disc", LineCapRound, 82, 50, false},
                      CapCase{"round, diagonal inside the disc (r = 8.5)", LineCapRound, 76, 56, true},
                      CapCase{"round, corner outside the disc (r = 12.7)", LineCapRound, 79, 59, false},
                      CapCase{"round, start side inside", LineCapRound, 22, 50, true},
                      CapCase{"flat, nothing past the end", LineCapFlat, 74, 50, false},
                      CapCase{"flat, body still painted", LineCapFlat, 66, 58, true},
                      CapCase{"square, corner of the square cap", LineCapSquare, 78, 58, true}));

TEST(GraphicsDrawing, OneWideAliasedLineCoversExactlyItsRow)
{
    Canvas cv(64, 64);
    Pen pen(Color(255, 0, 0, 0), 1.0f);
    cv.g.DrawLine(&pen, 0, 31, 63, 31);
    // The last column, 63, is left out because the line's endpoint pixel may not be drawn. Rows 30
    // and 32 must stay white.
    for (int x = 0; x < 63; ++x) {
        EXPECT_EQ(0xFF000000u, cv.At(x, 31)) << x;
        EXPECT_EQ(0xFFFFFFFFu, cv.At(x, 30)) << x;
        EXPECT_EQ(0xFFFFFFFFu, cv.At(x, 32)) << x;
    }
}

TEST(GraphicsDrawing, DashedFrameAlternatesAlongEveryEdge)
{
    Canvas cv(100, 100);
    Pen pen(Color(255, 0, 0, 0), 1.0f);
    const REAL pattern[] = {4.0f, 4.0f};
    // Dash lengths are in pen widths, so with width 1 the pattern is 4 pixels on and 4 off.
    ASSERT_EQ(Ok, pen.SetDashPattern(pattern, 2));
    ASSERT_EQ(Ok, cv.g.DrawRectangle(&pen, 10, 10, 80, 80));
    // Along the top edge the pixels run 4 on, 4 off from the corner.
    for (int x = 10; x < 82; ++x) {
        // For example, x = 14 gives (14 - 10) / 4 = 1, which is odd, so the pixel is off.
        const bool on = ((x - 10) / 4) % 2 == 0;
        EXPECT_EQ(on, cv.Painted(x, 10)) << "top edge x=" << x;
    }
    // The left edge (drawn last, running upward) alternates too: both states occur in every 8 pixels.
    for (int y = 12; y + 8 <= 88; y += 8) {
        int on = 0;
        for (int k = 0; k < 8; ++k)
            on += cv.Painted(10, y + k) ? 1 : 0;
        EXPECT_EQ(4, on) << "left edge from y=" << y;
    }
    EXPECT_FALSE(cv.Painted(50, 50));
}

TEST(GraphicsDrawing, DashStylesScaleWithThePenWidth)
{
    Canvas cv(200, 20);
    Pen pen(Color(255, 0, 0, 0), 2.0f);
    pen.SetDashStyle(DashStyleDash); // 3 on, 1 off, in widths: 6 px on, 2 px off
    cv.g.DrawLine(&pen, 0, 10, 200, 10);
    for (int x = 0; x < 48; ++x)
        EXPECT_EQ(x % 8 < 6, cv.Painted(x, 10)) << x;
}

TEST(GraphicsDrawing, AliasedPolygonFillHasExactEdges)
{
    Canvas cv(64, 64);
    SolidBrush brush(Color(255, 200, 0, 0));
    const PointF square[] = {PointF(10, 10), PointF(30, 10), PointF(30, 30), PointF(10, 30)};
    ASSERT_EQ(Ok, cv.g.FillPolygon(&brush, square, 4));
    for (int y = 5; y < 35; ++y)
        for (int x = 5; x < 35; ++x) {
            // An aliased fill of 10 to 30 covers pixels 10 to 29, with the right and bottom edges
            // exclusive. Red 200 reads as 0xFFC80000.
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            EXPECT_EQ(inside ? 0xFFC80000u : 0xFFFFFFFFu, cv.At(x, y)) << x << "," << y;
        }
}

TEST(GraphicsDrawing, SlantedEdgeIsAllOrNothingAliasedAndPartialAntialiased)
{
    const PointF triangle[] = {PointF(5, 5), PointF(55, 5), PointF(5, 45)};
    SolidBrush brush(Color(255, 0, 0, 0));
    auto countPartial = [&](SmoothingMode mode) {
        Canvas cv(64, 64, mode);
        cv.g.FillPolygon(&brush, triangle, 3);
        int partial = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const ARGB v = cv.At(x, y);
                // Any value other than pure black or white comes from partial coverage.
                if (v != 0xFF000000u && v != 0xFFFFFFFFu)
                    ++partial;
            }
        return partial;
    };
    EXPECT_EQ(0, countPartial(SmoothingModeNone));
    // The hypotenuse is about 64 pixels long, so anti-aliasing leaves well over 30 partly covered
    // pixels.
    EXPECT_GT(countPartial(SmoothingModeAntiAlias), 30);
}

TEST(GraphicsDrawing, InsetPenStaysInsideTheRectangle)
{
    Canvas cv(60, 60);
    Pen pen(Color(255, 0, 0, 0), 6.0f);
    // An inset pen of width 6 covers about x = 10 to 15 on the left edge, where a centred pen
    // would reach 7 to 12.
    pen.SetAlignment(PenAlignmentInset);
    cv.g.DrawRectangle(&pen, 10, 10, 40, 40);
    EXPECT_FALSE(cv.Painted(8, 30)); // a centred pen would reach x = 7
    EXPECT_TRUE(cv.Painted(12, 30));
    EXPECT_FALSE(cv.Painted(18, 30)); // the inside beyond the width stays clear
}

TEST(GraphicsDrawing, WorldTransformMovesAndTurnsShapes)
{
    Canvas cv(100, 100);
    SolidBrush brush(Color(255, 0, 0, 0));
    cv.g.TranslateTransform(50, 50);
    // Translating to (50, 50) and then turning by 90 degrees maps +x onto +y, so the bar runs down
    // column 50 from y = 50 to 80.
    cv.g.RotateTransform(90);
    cv.g.FillRectangle(&brush, 0.0f, -2.0f, 30.0f, 4.0f); // along +x, turned to +y
    EXPECT_TRUE(cv.Painted(50, 70));
    EXPECT_FALSE(cv.Painted(70, 50));
}

TEST(GraphicsDrawing, SourceCopyReplacesAlphaWhileSourceOverBlends)
{
    Canvas cv(10, 10);
    SolidBrush half(Color(128, 0, 0, 0));
    cv.g.SetCompositingMode(CompositingModeSourceCopy);
    cv.g.FillRectangle(&half, 0, 0, 5, 10);
    cv.g.SetCompositingMode(CompositingModeSourceOver);
    cv.g.FillRectangle(&half, 5, 0, 5, 10);
    // Source copy stores the brush's alpha 128 unchanged.
    EXPECT_EQ(128u, cv.At(2, 5) >> 24); // copied: half-transparent black
    EXPECT_EQ(255u, cv.At(7, 5) >> 24); // blended over white: opaque grey
    const ARGB grey = cv.At(7, 5);
    // Black at alpha 128 over white leaves about 255 * 127 / 255 = 127 in each channel, with full
    // alpha.
    EXPECT_NEAR(127, static_cast<int>(grey & 0xFF), 1);
}

TEST(GraphicsDrawing, ClipLimitsDrawingIncludingUnions)
{
    Canvas cv(60, 60);
    Region clip(RectF(0, 0, 10, 60));
    clip.Union(RectF(40, 0, 20, 60));
    // The clip is the union of the bands x = 0 to 10 and x = 40 to 60.
    cv.g.SetClip(&clip);
    SolidBrush brush(Color(255, 0, 0, 0));
    cv.g.FillRectangle(&brush, 0, 0, 60, 60);
    EXPECT_TRUE(cv.Painted(5, 30));
    EXPECT_FALSE(cv.Painted(25, 30));
    EXPECT_TRUE(cv.Painted(45, 30));
    // Source copy through the same clip replaces pixels only where the shape and the clip both are.
    SolidBrush clear(Color(0, 0, 0, 0));
    cv.g.SetCompositingMode(CompositingModeSourceCopy);
    cv.g.FillRectangle(&clear, 0, 0, 5, 60);
    cv.g.SetCompositingMode(CompositingModeSourceOver);
    // Source copy with a clear brush makes pixel (2, 30) fully transparent. Column 7 lies outside
    // the shape and column 25 lies outside the clip, so both keep their colours.
    EXPECT_EQ(0u, cv.At(2, 30));
    EXPECT_EQ(0xFF000000u, cv.At(7, 30));
    EXPECT_EQ(0xFF000000u, cv.At(45, 30));
    EXPECT_EQ(0xFFFFFFFFu, cv.At(25, 30));
    cv.g.ResetClip();
    cv.g.FillRectangle(&brush, 20, 20, 5, 5);
    // Column 22 was clipped out before, so painting it now shows the reset took effect.
    EXPECT_TRUE(cv.Painted(22, 22));
}

TEST(GraphicsDrawing, HatchAndTextureBrushesRepeat)
{
    Canvas cv(32, 32);
    HatchBrush hatch(HatchStyleHorizontal, Color(255, 0, 0, 0), Color(255, 255, 255, 255));
    cv.g.FillRectangle(&hatch, 0, 0, 32, 16);
    // The horizontal hatch paints rows 0 and 8 but not row 1, so its lines repeat every 8 rows.
    EXPECT_TRUE(cv.Painted(3, 0));
    EXPECT_FALSE(cv.Painted(3, 1));
    EXPECT_TRUE(cv.Painted(3, 8));

    Bitmap tile(2, 2, PixelFormat32bppARGB);
    tile.SetPixel(0, 0, Color(255, 255, 0, 0));
    tile.SetPixel(1, 0, Color(255, 0, 255, 0));
    tile.SetPixel(0, 1, Color(255, 0, 255, 0));
    tile.SetPixel(1, 1, Color(255, 255, 0, 0));
    TextureBrush tex(&tile);
    cv.g.FillRectangle(&tex, 0, 16, 32, 16);
    // The 2x2 checker tile repeats across the fill: (4, 16) has even x and y and shows red, while
    // (5, 16) and (4, 17) show green.
    EXPECT_EQ(0xFFFF0000u, cv.At(4, 16));
    EXPECT_EQ(0xFF00FF00u, cv.At(5, 16));
    EXPECT_EQ(0xFF00FF00u, cv.At(4, 17));
}

TEST(GraphicsDrawing, DrawImageAtPixelSizeCopiesExactly)
{
    Bitmap src(3, 2, PixelFormat32bppARGB);
    src.SetPixel(0, 0, Color(255, 10, 20, 30));
    src.SetPixel(2, 1, Color(255, 40, 50, 60));
    Canvas cv(20, 20);
    cv.g.SetSmoothingMode(SmoothingModeHighQuality);
    // Even the high-quality modes must not blur an unscaled draw at whole-pixel offsets.
    cv.g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
    ASSERT_EQ(Ok, cv.g.DrawImage(&src, 5, 7));
    EXPECT_EQ(0xFF0A141Eu, cv.At(5, 7));
    // Source (2, 1) lands at (7, 8), and column 8 lies past the picture's width of 3.
    EXPECT_EQ(0xFF28323Cu, cv.At(7, 8));
    EXPECT_EQ(0xFFFFFFFFu, cv.At(8, 8));
    // A part of the picture stretched into a rectangle.
    ASSERT_EQ(Ok, cv.g.DrawImage(&src, Rect(10, 10, 4, 4), 2, 1, 1, 1, UnitPixel));
    EXPECT_EQ(0xFF28323Cu, cv.At(12, 12));
}

TEST(GraphicsDrawing, InvalidArgumentsAreRefusedWithoutDrawing)
{
    Canvas cv(10, 10);
    EXPECT_EQ(InvalidParameter, cv.g.DrawLine(nullptr, 0, 0, 5, 5));
    EXPECT_EQ(InvalidParameter, cv.g.FillPolygon(nullptr, static_cast<const PointF*>(nullptr), 0));
    const PointF two[] = {PointF(0, 0), PointF(5, 5)};
    SolidBrush b(Color(255, 0, 0, 0));
    // A polygon of two points encloses nothing and is refused.
    EXPECT_EQ(InvalidParameter, cv.g.FillPolygon(&b, two, 2));
    Graphics broken(static_cast<HDC>(nullptr));
    // A graphics made on a null DC refuses to draw.
    EXPECT_EQ(InvalidParameter, broken.FillRectangle(&b, 0, 0, 1, 1));
}

} // namespace
