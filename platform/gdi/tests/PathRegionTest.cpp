// Path geometry (widening, bounds, point tests) and region arithmetic.
#include "platform/gdi/tests/TestSupport.h"

#include <gtest/gtest.h>

using namespace Gdiplus;

namespace {

// One probe point for the widened segment: the caps and join to use, and whether the point must
// fall inside the outline.
struct WidenCase {
    const char* name;
    LineCap cap;
    LineJoin join;
    REAL x, y;
    bool inside;
};

class WidenTest : public ::testing::TestWithParam<WidenCase> {};

// A horizontal segment from (20, 50) to (80, 50) widened by a 10-wide pen: half-width 5.
TEST_P(WidenTest, OutlineHoldsExactlyThePenArea)
{
    const WidenCase& c = GetParam();
    GraphicsPath path;
    path.AddLine(20.0f, 50.0f, 80.0f, 50.0f);
    Pen pen(Color(255, 0, 0, 0), 10.0f);
    pen.SetStartCap(c.cap);
    pen.SetEndCap(c.cap);
    pen.SetLineJoin(c.join);
    ASSERT_EQ(Ok, path.Widen(&pen, nullptr, 0.25f));
    EXPECT_EQ(c.inside, path.IsVisible(c.x, c.y) != FALSE) << c.name;
}

// The side cases lie 4.9 and 5.1 from the centre line y 50. The diagonal point is 3.46 times the
// square root of 2, about 4.89, from the end point (80, 50). A square cap carries the corner out
// to (85, 55), while a flat cap stops at x 80.
INSTANTIATE_TEST_SUITE_P(
    Edges, WidenTest,
    ::testing::Values(WidenCase{"side at 4.9", LineCapRound, LineJoinRound, 50, 54.9f, true},
                      WidenCase{"side at 5.1", LineCapRound, LineJoinRound, 50, 55.1f, false},
                      WidenCase{"other side at 4.9", LineCapRound, LineJoinRound, 50, 45.1f, true},
                      WidenCase{"other side at 5.1", LineCapRound, LineJoinRound, 50, 44.9f, false},
                      WidenCase{"round end at 4.9", LineCapRound, LineJoinRound, 84.9f, 50, true},
                      WidenCase{"round end at 5.1", LineCapRound, LineJoinRound, 85.1f, 50, false},
                      WidenCase{"round end diagonal 4.9", LineCapRound, LineJoinRound, 83.46f, 53.46f, true},
                      WidenCase{"flat end just past", LineCapFlat, LineJoinMiter, 80.5f, 50, false},
                      WidenCase{"square end at 4.9", LineCapSquare, LineJoinMiter, 84.9f, 54.9f, true}));

TEST(PathGeometry, WidenedPolylineKeepsOverlapsFilled)
{
    // A stroke that crosses itself: the crossing must stay inside (winding fill), not become a hole.
    GraphicsPath path;
    // The last segment runs from (50, 60) up to (50, 10). It crosses the first segment at (50,
    // 50).
    const PointF pts[] = {PointF(10, 50), PointF(90, 50), PointF(90, 60), PointF(50, 60), PointF(50, 10)};
    path.AddLines(pts, 5);
    Pen pen(Color(255, 0, 0, 0), 6.0f);
    pen.SetLineJoin(LineJoinRound);
    path.Widen(&pen);
    EXPECT_EQ(FillModeWinding, path.GetFillMode());
    EXPECT_TRUE(path.IsVisible(50.0f, 50.0f));
    EXPECT_TRUE(path.IsVisible(90.0f, 55.0f));
    // (70, 55) lies between the strokes along y 50 and y 60. With half-width 3, those strokes
    // cover up to y 53 and from y 57, leaving a gap.
    EXPECT_FALSE(path.IsVisible(70.0f, 55.0f));
}

TEST(PathGeometry, OutlineVisibilityMatchesTheWidenedPath)
{
    GraphicsPath path;
    path.AddEllipse(10.0f, 10.0f, 80.0f, 40.0f);
    Pen pen(Color(255, 0, 0, 0), 4.0f);
    // The ellipse's right edge is at x 90, and the 4-wide pen reaches 2 beyond it. So 91.5 is on
    // the outline and 92.5 is not.
    EXPECT_TRUE(path.IsOutlineVisible(90.0f + 1.5f, 30.0f, &pen));
    EXPECT_FALSE(path.IsOutlineVisible(90.0f + 2.5f, 30.0f, &pen));
    // The centre lies inside the filled ellipse but far from its outline, which is why the two
    // tests disagree there.
    EXPECT_FALSE(path.IsOutlineVisible(50.0f, 30.0f, &pen));
    EXPECT_TRUE(path.IsVisible(50.0f, 30.0f));
}

TEST(PathGeometry, BoundsFollowCurvesTransformsAndPens)
{
    GraphicsPath path;
    path.AddEllipse(10.0f, 20.0f, 40.0f, 30.0f);
    RectF b;
    path.GetBounds(&b);
    EXPECT_NEAR(10, b.X, 0.01);
    EXPECT_NEAR(20, b.Y, 0.01);
    EXPECT_NEAR(40, b.Width, 0.01);
    EXPECT_NEAR(30, b.Height, 0.01);

    Matrix m;
    m.Translate(5, -5);
    path.GetBounds(&b, &m);
    EXPECT_NEAR(15, b.X, 0.01);
    EXPECT_NEAR(15, b.Y, 0.01);

    Pen pen(Color(255, 0, 0, 0), 6.0f);
    path.GetBounds(&b, nullptr, &pen);
    // Half of the 6-wide pen, 3, is added on each side: 10 - 3 = 7 for X and 40 + 6 = 46 for the
    // width.
    EXPECT_NEAR(7, b.X, 0.05);
    EXPECT_NEAR(46, b.Width, 0.1);
}

TEST(PathGeometry, FigureRulesOfAddLineAndCloseFigure)
{
    GraphicsPath path;
    path.AddLine(0, 0, 10, 0);
    path.AddLine(10, 10, 20, 10); // continues the figure with a connecting line
    // The figure stays open, so both points of each line are kept: 2 + 2 gives 4.
    EXPECT_EQ(4, path.GetPointCount());
    path.CloseFigure();
    path.AddLine(50, 50, 60, 60); // a new figure
    std::vector<BYTE> types(path.GetPointCount());
    path.GetPathTypes(types.data(), path.GetPointCount());
    EXPECT_EQ(PathPointTypeStart, types[0]);
    // Closing marks the last point so far, at index 3. The next AddLine then starts a fresh figure
    // at index 4.
    EXPECT_TRUE(types[3] & PathPointTypeCloseSubpath);
    EXPECT_EQ(PathPointTypeStart, types[4]);
    // A null point array is refused even when a nonzero count is passed.
    EXPECT_EQ(InvalidParameter, path.AddPolygon(static_cast<const PointF*>(nullptr), 2));
    EXPECT_EQ(InvalidParameter, path.AddBeziers(static_cast<const PointF*>(nullptr), 5));
}

TEST(PathGeometry, AlternateAndWindingFillsDiffer)
{
    GraphicsPath path;
    path.AddRectangle(RectF(0, 0, 100, 100));
    path.AddRectangle(RectF(25, 25, 50, 50)); // same direction: a hole only under the alternate rule
    // Under the default alternate rule, a ray from (50, 50) crosses two edges, an even count, so
    // the point is outside. The winding rule adds the two same-direction rectangles to 2, which is
    // nonzero, so the point is inside.
    EXPECT_FALSE(path.IsVisible(50.0f, 50.0f));
    path.SetFillMode(FillModeWinding);
    EXPECT_TRUE(path.IsVisible(50.0f, 50.0f));
}

TEST(RegionArithmetic, SetOperationsOnPoints)
{
    // a covers x in [0, 10) and b covers [5, 15). So x 2 is only in a, x 7 is in both, and x 12 is
    // only in b.
    Region a(RectF(0, 0, 10, 10));
    Region b(RectF(5, 0, 10, 10));
    struct Case {
        CombineMode mode;
        bool at2, at7, at12;
    } cases[] = {
        {CombineModeIntersect, false, true, false},  {CombineModeUnion, true, true, true},
        {CombineModeXor, true, false, true},         {CombineModeExclude, true, false, false},
        {CombineModeComplement, false, false, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of a, so earlier combinations do not pile up.
        Region r(a);
        switch (c.mode) {
        case CombineModeIntersect:
            r.Intersect(&b);
            break;
        case CombineModeUnion:
            r.Union(&b);
            break;
        case CombineModeXor:
            r.Xor(&b);
            break;
        case CombineModeExclude:
            r.Exclude(&b);
            break;
        // With the cases listed above, only Complement reaches this branch.
        default:
            r.Complement(&b);
            break;
        }
        EXPECT_EQ(c.at2, r.IsVisible(2.0f, 5.0f) != FALSE) << c.mode;
        EXPECT_EQ(c.at7, r.IsVisible(7.0f, 5.0f) != FALSE) << c.mode;
        EXPECT_EQ(c.at12, r.IsVisible(12.0f, 5.0f) != FALSE) << c.mode;
    }
}

TEST(RegionArithmetic, EmptinessAndEqualityAtDeviceResolution)
{
    slwtest::Canvas cv(100, 100);
    // A 1 x 1 rectangle against a widened stroke: the hit test of the drawing surface.
    GraphicsPath stroke;
    stroke.AddLine(20.0f, 50.0f, 80.0f, 50.0f);
    Pen pen(Color(255, 0, 0, 0), 10.0f);
    pen.SetStartCap(LineCapRound);
    pen.SetEndCap(LineCapRound);
    stroke.Widen(&pen, nullptr, 0.25f);
    // Checks a one-pixel square against the stroke outline. Emptiness is judged at the canvas's
    // device resolution, which is why the graphics is passed in.
    auto hit = [&](int x, int y) {
        Region r(RectF(static_cast<REAL>(x), static_cast<REAL>(y), 1, 1));
        Region outline(&stroke);
        r.Intersect(&outline);
        return !r.IsEmpty(&cv.g);
    };
    // The outline reaches y 55 and x 85. The squares starting at 54 and 84 overlap it, while those
    // starting at 56 and 86 do not.
    EXPECT_TRUE(hit(50, 54));
    EXPECT_FALSE(hit(50, 56));
    EXPECT_TRUE(hit(84, 50));
    EXPECT_FALSE(hit(86, 50));

    Region whole(RectF(0, 0, 20, 10));
    Region halves(RectF(0, 0, 10, 10));
    halves.Union(RectF(10, 0, 10, 10));
    // Equality compares the covered area, not how the region was built.
    EXPECT_TRUE(whole.Equals(&halves, &cv.g));
    halves.Exclude(RectF(3, 3, 1, 1));
    EXPECT_FALSE(whole.Equals(&halves, &cv.g));

    Region empty(RectF(0, 0, 10, 10));
    empty.Intersect(RectF(20, 20, 5, 5));
    EXPECT_TRUE(empty.IsEmpty(&cv.g));
    // A default-constructed region is infinite, so it is not empty.
    Region inf;
    EXPECT_FALSE(inf.IsEmpty(&cv.g));
}

TEST(RegionArithmetic, TransformTurnsTheRegion)
{
    GraphicsPath tri;
    const PointF p[] = {PointF(0, 0), PointF(40, 0), PointF(0, 40)};
    tri.AddPolygon(p, 3);
    Region r(&tri);
    Matrix m;
    // A 180 degree turn about (20, 20) maps (x, y) to (40 - x, 40 - y). The triangle becomes (40,
    // 40), (0, 40), (40, 0), so (5, 5) empties and (35, 35) fills, while the bounds stay 0 to 40.
    m.RotateAt(180, PointF(20, 20));
    r.Transform(&m);
    EXPECT_FALSE(r.IsVisible(5.0f, 5.0f));
    EXPECT_TRUE(r.IsVisible(35.0f, 35.0f));
    RectF b;
    r.GetBounds(&b, nullptr);
    EXPECT_NEAR(0, b.X, 0.01);
    EXPECT_NEAR(40, b.Width, 0.01);
}

} // namespace
