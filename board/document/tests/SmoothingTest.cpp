// Stroke smoothing, flattening, and the two-contact drag classifier.
#include "board/document/BezierSmoothing.h"
#include "board/document/DragClassifier.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using Gdiplus::PointF;
using P = bzc::PointT<double>;

namespace {

// Factor from degrees to radians, used to place the third point of the 119 and 121 degree cases at
// an exact turning angle from the incoming side.
const double kRad = 3.14159265358979323846 / 180.0;

// Compares two point lists within 1e-9 per coordinate. The size check is an ASSERT so that a
// length mismatch stops the helper before it indexes past the shorter list; the index is streamed
// so a failure names the point.
void ExpectPoints(const std::vector<P>& actual, const std::vector<P>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << i;
    }
}

TEST(Smoothing, CollinearPointsGiveTheWorkedExample)
{
    std::vector<P> pts = {P(0, 0), P(30, 0), P(60, 0)};
    // Fitting rewrites the vector in place, so n anchors become 3n-2 points: 3 anchors give 7. The
    // middle anchor at 30 gets controls a third of each 30-long neighbour distance away, at 20 and
    // 40.
    ASSERT_TRUE(FitBezierControlPoints(pts));
    // A0, out0, in1, A1, out1, in2, A2: the end anchors keep their controls on themselves.
    ExpectPoints(pts, {P(0, 0), P(0, 0), P(20, 0), P(30, 0), P(40, 0), P(60, 0), P(60, 0)});
    // Each four-point segment is sampled. The first, (0, 20, 30) after the start at 0, has a
    // control polygon 30 long, so m = 2 and the one sample at t = 1/2 is (0 + 3·0 + 3·20 + 30) / 8
    // = 11.25. The second segment gives (30 + 120 + 180 + 60) / 8 = 48.75.
    ASSERT_TRUE(FlattenBezier(pts));
    ExpectPoints(pts, {P(0, 0), P(11.25, 0), P(30, 0), P(48.75, 0), P(60, 0)});
}

// Each case is a single bend at the middle anchor. The incoming side always runs along +x, so the
// direction to the next point is the turning angle. Smoothing holds at 119 degrees and is dropped
// at 121, so the cut lies between them. A hairpin, or a zero-length incoming side, also leaves the
// anchor unsmoothed.
TEST(Smoothing, ControlPointsByTurningAngle)
{
    struct Case {
        const char* name;
        P prev, anchor, next;
        bool smoothed;
    };
    const Case cases[] = {
        {"straight", P(0, 0), P(30, 0), P(60, 0), true},
        {"right angle", P(0, 0), P(30, 0), P(30, 30), true},
        {"119 degrees", P(0, 0), P(30, 0), P(30 + 30 * std::cos(119 * kRad), 30 * std::sin(119 * kRad)), true},
        {"121 degrees", P(0, 0), P(30, 0), P(30 + 30 * std::cos(121 * kRad), 30 * std::sin(121 * kRad)), false},
        {"hairpin", P(0, 0), P(30, 0), P(0, 5), false},
        {"repeated point", P(0, 0), P(0, 0), P(30, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bzc::ArrayList<P> in;
        in.Add(c.prev);
        in.Add(c.anchor);
        in.Add(c.next);
        bzc::ArrayList<bzc::BezierPoint<double>> out;
        ASSERT_TRUE(bzc::ComputeBezierControls(bzc::BezierSettings(), in, out));
        ASSERT_EQ(out.size(), 3u);
        const bzc::BezierPoint<double>& mid = *out.GetAt(1);
        // An unsmoothed anchor keeps its controls on itself, so a control-in that has left the
        // anchor is how the test detects smoothing.
        const bool moved = mid.controlIn.x != c.anchor.x || mid.controlIn.y != c.anchor.y;
        EXPECT_EQ(moved, c.smoothed);
        // Whatever the middle does, the first and last anchors keep their controls on themselves;
        // only x of control-in and y of control-out are checked.
        for (int end : {0, 2}) {
            EXPECT_EQ(out.GetAt(end)->controlIn.x, out.GetAt(end)->anchor.x);
            EXPECT_EQ(out.GetAt(end)->controlOut.y, out.GetAt(end)->anchor.y);
        }
        if (c.smoothed) {
            // The two controls lie on one line through the anchor, a third of each neighbour's distance away.
            const double lin = std::hypot(c.anchor.x - c.prev.x, c.anchor.y - c.prev.y);
            const double lout = std::hypot(c.next.x - c.anchor.x, c.next.y - c.anchor.y);
            EXPECT_NEAR(std::hypot(mid.controlIn.x - c.anchor.x, mid.controlIn.y - c.anchor.y), lin / 3, 1e-9);
            EXPECT_NEAR(std::hypot(mid.controlOut.x - c.anchor.x, mid.controlOut.y - c.anchor.y), lout / 3, 1e-9);
            // A zero cross product of the two control offsets means both controls lie on one line
            // through the anchor. This gives the curve one tangent there.
            const double cross = (mid.controlIn.x - c.anchor.x) * (mid.controlOut.y - c.anchor.y) -
                                 (mid.controlIn.y - c.anchor.y) * (mid.controlOut.x - c.anchor.x);
            EXPECT_NEAR(cross, 0.0, 1e-9);
        }
    }
}

// Forty samples of a sine wave, with a 30-unit spike on every fifth point, mix gentle bends with
// sharp ones. The fitted chain is then checked point for point against the control computation it
// is built from.
TEST(Smoothing, ChainMatchesTheControlComputation)
{
    std::vector<P> pts;
    for (int i = 0; i < 40; ++i)
        pts.emplace_back(i * 7.3, 40 * std::sin(i * 0.4) + (i % 5 == 0 ? 30 : 0));
    bzc::ArrayList<P> in;
    for (const P& p : pts)
        in.Add(p);
    bzc::ArrayList<bzc::BezierPoint<double>> controls;
    ASSERT_TRUE(bzc::ComputeBezierControls(bzc::BezierSettings(), in, controls));
    // The chain runs A0, out0, then in, anchor, out for each later anchor, leaving out the last
    // out. The end anchors therefore carry one control each, not two.
    std::vector<P> expected = {controls[0].anchor, controls[0].controlOut};
    for (size_t k = 1; k < controls.size(); ++k) {
        expected.push_back(controls[k].controlIn);
        expected.push_back(controls[k].anchor);
        if (k + 1 < controls.size())
            expected.push_back(controls[k].controlOut);
    }
    ASSERT_TRUE(FitBezierControlPoints(pts));
    // 40 anchors produce 3·40 − 2 = 118 points.
    EXPECT_EQ(pts.size(), 3 * 40 - 2u);
    ExpectPoints(pts, expected);
}

TEST(Smoothing, EdgeCasesOfFlattening)
{
    std::vector<P> none;
    // Empty input is a success for both calls and stays empty.
    EXPECT_TRUE(FitBezierControlPoints(none));
    EXPECT_TRUE(FlattenBezier(none));
    EXPECT_TRUE(none.empty());

    std::vector<P> one = {P(12.7, -3.9)};
    FitBezierControlPoints(one);
    FlattenBezier(one);
    // Flattened output is whole numbers truncated toward zero: 12.7 becomes 12 and -3.9 becomes
    // -3.
    ExpectPoints(one, {P(12, -3)});

    // A segment whose control polygon is under 30 long emits only its end point.
    std::vector<P> shortSeg = {P(0, 0), P(5, 0), P(10, 0), P(29.9, 0)};
    FlattenBezier(shortSeg);
    // The polygon is 5 + 5 + 19.9 = 29.9 long, so only the end is emitted, and 29.9 truncates to
    // 29.
    ExpectPoints(shortSeg, {P(0, 0), P(29, 0)});

    // Points after the last whole segment are dropped.
    std::vector<P> leftover = {P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0), P(5, 0)};
    FlattenBezier(leftover);
    // Six points hold one whole segment (0..3). The three points after it cannot make another,
    // because a segment needs its start plus three more. The segment's polygon is 3 long, so only
    // its end, 3, is emitted.
    ExpectPoints(leftover, {P(0, 0), P(3, 0)});

    // A long straight segment is sampled every 1/m with m = length / 15.
    std::vector<P> longSeg = {P(0, 0), P(0, 0), P(90, 0), P(90, 0)};
    FlattenBezier(longSeg);
    // The polygon length is 90, so m = 6 and samples fall at t = 1/6 .. 5/6. At t = 1/2 the point
    // is (0 + 0 + 270 + 90) / 8 = 45.
    ASSERT_EQ(longSeg.size(), 7u); // start, 5 samples (t = 1/6 .. 5/6), end
    EXPECT_NEAR(longSeg[3].x, 45.0, 1e-9);
}

// GetAt returns a pointer and throws std::out_of_range for the index equal to the size and for -1.
// SetAt checks its index the same way.
TEST(Smoothing, ArrayListChecksItsIndex)
{
    bzc::ArrayList<P> list;
    list.Add(P(1, 2));
    EXPECT_EQ(list.GetAt(0)->y, 2);
    list.SetAt(0, P(3, 4));
    EXPECT_EQ(list[0].x, 3);
    EXPECT_THROW(list.GetAt(1), std::out_of_range);
    EXPECT_THROW(list.GetAt(-1), std::out_of_range);
    EXPECT_THROW(list.SetAt(5, P()), std::out_of_range);
    list.Clear();
    EXPECT_TRUE(list.empty());
    bzc::ArrayList<bzc::BezierPoint<double>> out;
    out.Add(bzc::BezierPoint<double>(P(9, 9)));
    // With no input points, ComputeBezierControls returns false and does not clear the output list
    // first.
    EXPECT_FALSE(bzc::ComputeBezierControls(bzc::BezierSettings(), list, out));
    EXPECT_EQ(out.size(), 1u); // untouched
}

TEST(DragAngles, VectorAngleTable)
{
    const struct {
        PointF from, to;
        float degrees;
    } cases[] = {
        {PointF(0, 0), PointF(10, 10), 45},        {PointF(0, 0), PointF(-10, 10), 135},
        {PointF(0, 0), PointF(10, -10), 315},      {PointF(3, 3), PointF(3, 3), 0},
        {PointF(0, 0), PointF(10, 0), 0},          {PointF(0, 0), PointF(-10, 0), 180},
        {PointF(5, 5), PointF(15, 5 + 5.78f), 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VectorAngle(c.from, c.to), c.degrees) << c.to.X << "," << c.to.Y;
}

// The second contact starts 100 units along +x from the first. With 20 and 7 passed, the results
// are: 0 when both moves are short, 1 for moves along the line between the contacts (apart or
// together), 2 for moves across it, and 3 otherwise. The 2-degree case passes as parallel while
// the 15-degree case does not.
TEST(DragAngles, ClassifierTable)
{
    const PointF a0(100, 100), b0(200, 100);
    const struct {
        const char* name;
        PointF a1, b1;
        int result;
    } cases[] = {
        {"both below the minimum", PointF(105, 100), PointF(195, 103), 0},
        {"moving apart along the line", PointF(70, 100), PointF(230, 100), 1},
        {"pinching together", PointF(130, 101), PointF(170, 99), 1},
        {"turning about each other", PointF(100, 60), PointF(200, 140), 2},
        {"one contact across, the other still", PointF(100, 100), PointF(200, 70), 2},
        {"diagonal drift", PointF(130, 130), PointF(230, 130), 3},
        {"2 degrees off the line", PointF(100 - 40 * std::cos(0.0349f), 100 + 40 * std::sin(0.0349f)), PointF(200, 100),
         1},
        {"15 degrees off the line", PointF(100 - 40 * std::cos(0.2618f), 100 + 40 * std::sin(0.2618f)),
         PointF(200, 100), 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyDragDirection(a0, b0, c.a1, c.b1, 20, 7), c.result) << c.name;
}

TEST(DragAngles, NearlyFullTurnCountsAsParallel)
{
    // Reference 1 degree, movement 359 degrees: the relative angle is 358, within 3.5 of 360.
    const PointF a0(0, 0), b0(100, 1.76f);            // just over 1 degree
    const PointF a1(40 * 0.99996f, -40 * 0.0087265f); // 359.5 degrees
    EXPECT_EQ(VectorAngle(a0, b0), 1);
    EXPECT_EQ(VectorAngle(a0, a1), 359);
    // The reference direction is 1 degree and the movement is 359, since 359.5 truncates. Their
    // difference of 358 is close enough to a full turn to count as parallel.
    EXPECT_EQ(ClassifyDragDirection(a0, b0, a1, b0, 20, 7), 1);
    // Relative 345: no longer parallel.
    const PointF a2(40 * 0.96815f, -40 * 0.25038f); // 345.5 degrees
    EXPECT_EQ(VectorAngle(a0, a2), 345);
    const PointF zero(100, 0);
    // With a reference of 0 and a movement of 345 degrees, the 15-degree gap falls outside the
    // parallel window.
    EXPECT_EQ(ClassifyDragDirection(a0, zero, a2, zero, 20, 7), 3);
}

} // namespace
