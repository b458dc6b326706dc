// Bounds, frame, handles and the move/resize/rotate requests of single objects.
#include "board/document/SLWBezierPath.h"
#include "board/document/SLWCircle.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWLine.h"
#include "board/document/SLWRectangle.h"
#include "board/document/SLWText.h"
#include "board/document/SLWTriangle.h"
#include "board/document/tests/ObjectTestUtil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using Gdiplus::PointF;
using Gdiplus::RectF;
using slwtest::ExpectPoint;
using slwtest::ExpectPoints;
using slwtest::ExpectRect;
using slwtest::Shape;

namespace {

// Each side is the spread of the points, but never less than 1 once there is a point. With no
// points the box is all zero.
TEST(Bounds, PointsBoundsOfNoneOneAndManyPoints)
{
    CSLWBezierPath path;
    ExpectRect(path.GetPointsBounds(), 0, 0, 0, 0);
    path.m_points = {PointF(5, 7)};
    ExpectRect(path.GetPointsBounds(), 5, 7, 1, 1);
    path.m_points = {PointF(5, 7), PointF(5, 20)};
    ExpectRect(path.GetPointsBounds(), 5, 7, 1, 13);
    path.m_points = {PointF(-3, 4), PointF(10, -2), PointF(4, 9)};
    ExpectRect(path.GetPointsBounds(), -3, -2, 13, 11);
}

TEST(Bounds, StrokeWidensAndTurnedPolylineGrowsAgain)
{
    std::unique_ptr<CSLWBezierPath> path(Shape<CSLWBezierPath>({PointF(0, 0), PointF(100, 0), PointF(100, 50)}, 10));
    // FALSE gives the bare points box. TRUE widens it by half the stroke width, 5, on every side.
    ExpectRect(path->GetRotatedBounds(FALSE, 0), 0, 0, 100, 50);
    ExpectRect(path->GetRotatedBounds(TRUE, 0), -5, -5, 110, 60);
    // Turned by 90 about the centre (50, 25) of the widened box, the points span x 25..75, y -25..75; the
    // stroke then widens that box by 5 again.
    ExpectRect(path->GetRotatedBounds(TRUE, 90), 20, -30, 60, 110);
    // Without the stroke, only the turned points count: x 25..75 and y -25..75.
    ExpectRect(path->GetRotatedBounds(FALSE, 90), 25, -25, 50, 100);
}

TEST(Bounds, TurnedShapesUseTheirOutline)
{
    // With stroke width 2 the stroked box grows by 1 on each side before it is turned.
    std::unique_ptr<CSLWRectangle> rect(Shape<CSLWRectangle>({PointF(0, 0), PointF(100, 50)}, 2));
    // The stroked box (-1,-1)-(101,51) turned by 90 about (50,25).
    ExpectRect(rect->GetRotatedBounds(TRUE, 90), 24, -26, 52, 102);
    std::unique_ptr<CSLWCircle> circle(Shape<CSLWCircle>({PointF(0, 0), PointF(100, 100)}, 0));
    // A circle looks the same turned: its 16 outline points span the same box.
    ExpectRect(circle->GetRotatedBounds(TRUE, 45), 0, 0, 100, 100, 1e-2f);
    CSLWGroup group; // no outline of its own: the box stays
    ExpectRect(group.GetRotatedBounds(FALSE, 45), 0, 0, 0, 0);
}

TEST(Bounds, TriangleMiterIsCappedAtFiveWidths)
{
    for (int width : {1, 4, 9}) {
        SCOPED_TRACE(width);
        // A very sharp triangle, 1 wide and 1000 high, has its apex miter held at five stroke
        // widths. A zero-sized one stays within that limit too.
        const float apex = CSLWGraphic::GetMiterOffset(width, 1.0f, 1000.0f, TRUE);
        EXPECT_FLOAT_EQ(apex, 5.0f * width);
        EXPECT_LE(CSLWGraphic::GetMiterOffset(width, 0.0f, 0.0f, TRUE), 5.0f * width);
    }
    // A right isosceles apex: half angle atan(1/2); apex d = hw / sin, base d = hw * tan(90 - (90 - a) / 2).
    EXPECT_NEAR(CSLWGraphic::GetMiterOffset(2, 1.0f, 1.0f, TRUE), 2.2360680f, 1e-5);
    EXPECT_NEAR(CSLWGraphic::GetMiterOffset(2, 1.0f, 1.0f, FALSE), 1.6180340f, 1e-5);
    // Apex at the top (second point lower): the apex side grows by the miter, the base by half the width.
    std::unique_ptr<CSLWTriangle> tri(Shape<CSLWTriangle>({PointF(0, 0), PointF(100, 100)}, 4));
    const float k = CSLWGraphic::GetMiterOffset(4, 100, 100, FALSE);
    const float j = CSLWGraphic::GetMiterOffset(4, 100, 100, TRUE);
    // The sides grow by the base miter k, the top grows by the apex miter j, and the bottom grows
    // only by half the width, 2.
    ExpectRect(tri->GetRotatedBounds(TRUE, 0), -k, -j, 100 + 2 * k, 100 + j + 2);
}

TEST(FrameAndHandles, HandlesSitAroundTheFrame)
{
    std::unique_ptr<CSLWRectangle> rect(Shape<CSLWRectangle>({PointF(0, 0), PointF(100, 50)}, 2));
    // The frame is the stroked box (-1, -1, 102, 52) padded by 10 on every side. Centre and pivot
    // both start at its middle.
    ExpectRect(rect->m_rcFrame, -11, -11, 122, 72);
    ExpectPoint(rect->m_ptCenter, 50, 25);
    ExpectPoint(rect->m_ptPivot, 50, 25);
    const PointF expected[HANDLE_COUNT] = {
        PointF(-11, -11), PointF(50, -11), PointF(111, -11), PointF(-11, 25), PointF(111, 25),  PointF(-11, 61),
        PointF(50, 61),   PointF(111, 61), PointF(50, -42),  PointF(136, 88), PointF(133, -33), PointF(50, 25),
    };
    for (int i = 0; i < HANDLE_COUNT; ++i) {
        SCOPED_TRACE(i);
        ExpectPoint(rect->m_handles[i], expected[i].X, expected[i].Y);
    }
    // Turned by 90 about the centre every handle goes round with it: (x, y) -> (cx - dy, cy + dx).
    rect->m_nRotation = 90;
    rect->UpdateHandles();
    for (int i = 0; i < HANDLE_COUNT; ++i) {
        SCOPED_TRACE(i);
        ExpectPoint(rect->m_handles[i], 50 - (expected[i].Y - 25), 25 + (expected[i].X - 50));
    }
}

TEST(FrameAndHandles, MinimumFrameSizes)
{
    CSLWGroup group;
    // A group takes 64 as its minimum. A rectangle with stroke width 3 takes 24, and a path with
    // the default width takes 22.
    EXPECT_EQ(group.GetMinFrameSize(), 64);
    CSLWRectangle rect;
    rect.m_nStrokeWidth = 3;
    EXPECT_EQ(rect.GetMinFrameSize(), 24);
    CSLWBezierPath path;
    EXPECT_EQ(path.GetMinFrameSize(), 22);
    CSLWTriangle tri;
    tri.m_nStrokeWidth = 2;
    // max(2 x 1.618, 2.236 + 1) + 21 = 24.236, rounded up.
    EXPECT_EQ(tri.GetMinFrameSize(), 25);
}

// Each quarter is centred on an axis: 315..44 gives 0, 45..134 gives 1, and so on. Angles are
// wrapped first, so -90 acts as 270, -45 as 315 and 450 as 90.
TEST(Quadrants, AnglesFallIntoTheirQuarters)
{
    const struct {
        int degrees, quadrant;
    } cases[] = {{0, 0},   {44, 0},  {45, 1},  {134, 1}, {135, 2}, {224, 2}, {225, 3}, {314, 3},
                 {315, 0}, {359, 0}, {360, 0}, {-90, 3}, {-45, 0}, {450, 1}, {-720, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetQuadrant(c.degrees), c.quadrant) << c.degrees;
}

// Only the first two points are used. Each coordinate is cut toward zero (10.9 → 10, -2.5 → -2,
// -3.7 → -3), then ordered into left/right and top/bottom. The third point, (100, 100), does not
// count.
TEST(LineRect, TruncatesTheFirstTwoPoints)
{
    CSLWLine line;
    line.m_points = {PointF(10.9f, -3.7f), PointF(-2.5f, 8.2f), PointF(100, 100)};
    const RECT rc = line.GetLineRect();
    EXPECT_EQ(rc.left, -2);
    EXPECT_EQ(rc.right, 10);
    EXPECT_EQ(rc.top, -3);
    EXPECT_EQ(rc.bottom, 8);
}

TEST(Transform, NothingPendingAndCheckOnlyChangeNothing)
{
    std::unique_ptr<CSLWRectangle> rect(Shape<CSLWRectangle>({PointF(0, 0), PointF(100, 50)}));
    RectF ref;
    // With nothing pending, FALSE comes back and ref gets the points box.
    EXPECT_FALSE(rect->ApplyTransform(nullptr, &ref, FALSE));
    ExpectRect(ref, 0, 0, 100, 50);

    rect->m_ptPendingMove = PointF(5, 5);
    const std::vector<PointF> before = rect->m_points;
    // In check-only mode a pending move makes the call return TRUE, but the points, the pending
    // move and the offset all stay as they were.
    EXPECT_TRUE(rect->ApplyTransform(nullptr, &ref, TRUE));
    EXPECT_EQ(rect->m_points, before);
    EXPECT_EQ(rect->m_ptPendingMove, PointF(5, 5));
    EXPECT_EQ(rect->m_ptOffset, PointF(0, 0));
}

// With a turn of 90 the request (10, 0) moves the points by (0, 10) on the page. The centre moves
// from (50, 25) to (50, 35), and the request is then cleared.
TEST(Transform, MoveIsTakenInTheObjectsOwnAxes)
{
    std::unique_ptr<CSLWRectangle> rect(Shape<CSLWRectangle>({PointF(0, 0), PointF(100, 50)}));
    rect->m_nRotation = 90;
    rect->m_ptPendingMove = PointF(10, 0);
    EXPECT_TRUE(rect->ApplyTransform(nullptr, nullptr, FALSE));
    ExpectPoints(rect->m_points, {PointF(0, 10), PointF(100, 60)});
    EXPECT_EQ(rect->m_ptPendingMove, PointF(0, 0));
    ExpectPoint(rect->m_ptCenter, 50, 35);
}

TEST(Transform, PendingRotationWrapsIntoWholeTurn)
{
    std::unique_ptr<CSLWRectangle> rect(Shape<CSLWRectangle>({PointF(0, 0), PointF(100, 50)}));
    rect->m_nRotation = 10;
    rect->m_nPendingRotation = -30;
    // 10 - 30 = -20, which wraps to 340.
    EXPECT_TRUE(rect->ApplyTransform(nullptr, nullptr, FALSE));
    EXPECT_EQ(rect->m_nRotation, 340);
    EXPECT_EQ(rect->m_nPendingRotation, 0);
    // Turning never touches the points.
    ExpectPoints(rect->m_points, {PointF(0, 0), PointF(100, 50)});
}

TEST(Transform, RegularShapeAtTheTopLeftCornerStaysSquare)
{
    // Dragging the top-left corner to a box 40 wide and 60 high: the square keeps its right and bottom edges.
    CSLWRectangle rect;
    PointF d(60, 40);
    // Taking 60 from the width and 40 from the height leaves 40 × 60. The square takes the larger
    // side, 60, and keeps its right and bottom edges at 100, so its corner is at (40, 40).
    ExpectRect(rect.ResizeFrame(RectF(0, 0, 100, 100), TRUE, HANDLE_TOP_LEFT, &d, PointF(0, 0)), 40, 40, 60, 60);

    std::unique_ptr<CSLWRectangle> square(Shape<CSLWRectangle>({PointF(0, 0), PointF(100, 100)}));
    square->SetRegular(TRUE);
    square->m_nGrabbedHandle = HANDLE_TOP_LEFT;
    square->m_ptResizeDelta = PointF(60, 40);
    square->m_ptPendingResize = PointF(-60, -40);
    EXPECT_TRUE(square->ApplyTransform(nullptr, nullptr, FALSE));
    ExpectPoints(square->m_points, {PointF(40, 40), PointF(100, 100)});
    EXPECT_TRUE(square->IsRegular());
    EXPECT_EQ(square->m_nGrabbedHandle, HANDLE_TOP_LEFT); // only the canvas resets it
}

TEST(Transform, ResizeFrameEdgesAndLimits)
{
    // Edge handles move only their own edge. With regular set, the other dimension grows by the
    // same amount, split over both of its sides: for example, +20 in width gives 10 more above and
    // 10 more below. HANDLE_ROTATE grows the box about its centre, and HANDLE_NONE leaves it as it
    // is.
    CSLWRectangle rect;
    const RectF in(10, 10, 100, 50);
    const struct {
        int handle;
        PointF d;
        BOOL regular;
        RectF out;
    } cases[] = {
        {HANDLE_LEFT, PointF(20, 0), FALSE, RectF(30, 10, 80, 50)},
        {HANDLE_RIGHT, PointF(20, 0), FALSE, RectF(10, 10, 120, 50)},
        {HANDLE_TOP, PointF(0, -10), FALSE, RectF(10, 0, 100, 60)},
        {HANDLE_BOTTOM, PointF(0, 10), FALSE, RectF(10, 10, 100, 60)},
        {HANDLE_BOTTOM_RIGHT, PointF(20, 10), FALSE, RectF(10, 10, 120, 60)},
        {HANDLE_RIGHT, PointF(20, 0), TRUE, RectF(10, 0, 120, 70)}, // grows both ways about the middle
        {HANDLE_BOTTOM, PointF(0, 10), TRUE, RectF(5, 10, 110, 60)},
        {HANDLE_ROTATE, PointF(20, 10), FALSE, RectF(0, 5, 120, 60)}, // about the centre
        {HANDLE_NONE, PointF(20, 10), FALSE, RectF(10, 10, 100, 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        PointF d = c.d;
        ExpectRect(rect.ResizeFrame(in, c.regular, c.handle, &d, PointF(0, 0)), c.out.X, c.out.Y, c.out.Width,
                   c.out.Height);
    }
    // The maximum holds an edge drag and tells the caller how far it really went.
    PointF d(500, 0);
    ExpectRect(rect.ResizeFrame(in, FALSE, HANDLE_RIGHT, &d, PointF(300, 300)), 10, 10, 300, 50);
    // The right edge is held at a width of 300, so d is cut from 500 to 300 - 100 = 200.
    EXPECT_EQ(d.X, 200);
}

TEST(Transform, CentreResizeOfTextNeverGoesBelow32)
{
    CSLWText box;
    PointF d(-500, -500);
    const RectF r = box.ResizeFrame(RectF(0, 0, 100, 60), FALSE, HANDLE_ROTATE, &d, PointF(0, 0));
    // Each side stops at 32, kept around the old centre: x = 50 - 16 = 34 and y = 30 - 16 = 14. d
    // is cut back to 32 - 100 = -68 and 32 - 60 = -28.
    ExpectRect(r, 34, 14, 32, 32);
    EXPECT_EQ(d, PointF(-68, -28));

    std::unique_ptr<CSLWText> text(Shape<CSLWText>({PointF(0, 0), PointF(100, 100)}));
    text->m_nGrabbedHandle = HANDLE_ROTATE;
    text->m_ptResizeDelta = PointF(-400, -400);
    text->m_ptPendingResize = PointF(-400, -400);
    EXPECT_TRUE(text->ApplyTransform(nullptr, nullptr, FALSE));
    ExpectRect(text->GetPointsBounds(), 34, 34, 32, 32);
}

TEST(Transform, ScaleNeverFallsBelowOneThousandth)
{
    // Dragging by -150 across a width of 100 would give a scale of -0.5. It is held at 0.001
    // instead.
    std::unique_ptr<CSLWRectangle> rect(Shape<CSLWRectangle>({PointF(0, 0), PointF(100, 100)}));
    rect->m_nGrabbedHandle = HANDLE_BOTTOM_RIGHT;
    rect->m_ptResizeDelta = PointF(-150, -150);
    rect->m_ptPendingResize = PointF(-150, -150);
    EXPECT_TRUE(rect->ApplyTransform(nullptr, nullptr, FALSE));
    EXPECT_FLOAT_EQ(rect->m_fScaleX, 0.001f);
    EXPECT_FLOAT_EQ(rect->m_fScaleY, 0.001f);
}

// Runs one request through ApplyTransform as the canvas does during a drag.
void Rotate(CSLWGraphic& g, int degrees)
{
    g.m_nPendingRotation = degrees;
    ASSERT_TRUE(g.ApplyTransform(nullptr, nullptr, FALSE));
}

void Resize(CSLWGraphic& g, int handle, PointF d)
{
    g.m_nGrabbedHandle = handle;
    g.m_ptResizeDelta = d;
    g.m_ptPendingResize = d;
    ASSERT_TRUE(g.ApplyTransform(nullptr, nullptr, FALSE));
}

void Move(CSLWGraphic& g, PointF d)
{
    g.m_ptPendingMove = d;
    ASSERT_TRUE(g.ApplyTransform(nullptr, nullptr, FALSE));
}

TEST(Transform, ResizeGrowsAwayFromTheGrabbedCorner)
{
    std::unique_ptr<CSLWRectangle> rect(Shape<CSLWRectangle>({PointF(0, 0), PointF(100, 50)}));
    Resize(*rect, HANDLE_BOTTOM_RIGHT, PointF(40, 20));
    // The far corner moves by the whole drag, giving a scale of 140 / 100 = 1.4. The offset is
    // half the drag, (20, 10). The frame is the stroked box, with half width 0.5, padded by 10 on
    // each side: 140 + 1 + 20 = 161.
    ExpectPoints(rect->m_points, {PointF(0, 0), PointF(140, 70)});
    EXPECT_FLOAT_EQ(rect->m_fScaleX, 1.4f);
    ExpectPoint(rect->m_ptOffset, 20, 10);
    ExpectRect(rect->m_rcFrame, -10.5f, -10.5f, 161, 91);
}

TEST(Transform, SequencesThatUndoEachOtherComeBackToTheStart)
{
    std::unique_ptr<CSLWRectangle> rect(Shape<CSLWRectangle>({PointF(10, 20), PointF(110, 70)}, 2));
    const std::vector<PointF> points = rect->m_points;
    const RectF frame = rect->m_rcFrame;
    const PointF centre = rect->m_ptCenter;

    // The resizes and moves here undo each other in reverse order. The turns add up to 30 - 30 +
    // 359 + 1 = 360, which wraps to 0.
    Rotate(*rect, 30);
    Resize(*rect, HANDLE_BOTTOM_RIGHT, PointF(40, 20));
    Move(*rect, PointF(15, -5));
    Resize(*rect, HANDLE_LEFT, PointF(-25, 0));
    Resize(*rect, HANDLE_LEFT, PointF(25, 0));
    Move(*rect, PointF(-15, 5));
    Resize(*rect, HANDLE_BOTTOM_RIGHT, PointF(-40, -20));
    Rotate(*rect, -30);
    Rotate(*rect, 359);
    Rotate(*rect, 1);

    EXPECT_EQ(rect->m_nRotation, 0);
    ExpectPoints(rect->m_points, points, 1e-3f);
    EXPECT_NEAR(rect->m_fScaleX, 1.0f, 1e-5f);
    EXPECT_NEAR(rect->m_fScaleY, 1.0f, 1e-5f);
    ExpectPoint(rect->m_ptOffset, 0, 0, 1e-3f);
    ExpectRect(rect->m_rcFrame, frame.X, frame.Y, frame.Width, frame.Height, 1e-3f);
    ExpectPoint(rect->m_ptCenter, centre.X, centre.Y, 1e-3f);
}

TEST(Transform, MoveByShiftsPointsFrameAndHandles)
{
    std::unique_ptr<CSLWBezierPath> path(Shape<CSLWBezierPath>({PointF(0, 0), PointF(30, 10), PointF(60, 0)}));
    const PointF d(7, -3);
    const RectF frame = path->m_rcFrame;
    // Moving shifts the shown points and the frame by d, but the committed points keep their old
    // values.
    path->MoveBy(&d);
    ExpectPoints(path->m_points, {PointF(7, -3), PointF(37, 7), PointF(67, -3)});
    ExpectRect(path->m_rcFrame, frame.X + 7, frame.Y - 3, frame.Width, frame.Height);
    EXPECT_EQ(path->m_committed[1], PointF(30, 10));
}

TEST(Transform, NormalizeGeometryKeepsTheTurnedShapeInPlace)
{
    // A turned stroke that lost its last point: after normalising it turns about its new frame centre and every
    // point is shown where it was shown before.
    std::unique_ptr<CSLWBezierPath> path(Shape<CSLWBezierPath>({PointF(0, 0), PointF(100, 0), PointF(100, 100)}));
    path->m_nRotation = 90;
    path->m_fScaleX = 1.5f;
    path->m_ptOffset = PointF(3, 4);
    path->RecomputePoints();
    path->UpdateFrame();
    // Gives where point i is shown: the point turned by 90 degrees about the current centre.
    auto shown = [](const CSLWGraphic& g, size_t i) {
        const float a = 3.1415927f / 2;
        const PointF c = g.m_ptCenter, p = g.m_points[i];
        return PointF(c.X + (p.X - c.X) * std::cos(a) - (p.Y - c.Y) * std::sin(a),
                      c.Y + (p.Y - c.Y) * std::cos(a) + (p.X - c.X) * std::sin(a));
    };
    const PointF first = shown(*path, 0), second = shown(*path, 1);
    path->m_points.pop_back();
    path->NormalizeGeometry();
    // After normalising, the committed points match the shown ones, the scale is back to 1 and the
    // offset to 0.
    EXPECT_EQ(path->m_committed, path->m_points);
    EXPECT_EQ(path->m_fScaleX, 1.0f);
    EXPECT_EQ(path->m_ptOffset, PointF(0, 0));
    ExpectPoint(shown(*path, 0), first.X, first.Y, 1e-3f);
    ExpectPoint(shown(*path, 1), second.X, second.Y, 1e-3f);
}

TEST(Transform, ResizePreviewHonoursTheMinimumFrame)
{
    std::unique_ptr<CSLWRectangle> rect(Shape<CSLWRectangle>({PointF(0, 0), PointF(100, 50)}, 3));
    // Frame (-11.5, -11.5, 123, 73); minimum side 24.
    rect->m_ptPendingResize = PointF(-200, 10);
    rect->m_ptPendingMove = PointF(200, 0);
    PointF minimum(0, 0), maximum(1000, 1000);
    // The minimum comes out as 24 on both sides, and the maximum grows by 20. A resize of -200
    // would give a negative width, so the width is held at 24 with the right edge kept at 111.5.
    // The height grows by 10 to 83. While the resize is pending, the move of 200 does not shift
    // the result.
    const RectF r = rect->GetResizeRect(&minimum, &maximum);
    EXPECT_EQ(minimum, PointF(24, 24));
    EXPECT_EQ(maximum, PointF(1020, 1020));
    ExpectRect(r, 111.5f - 24, -11.5f, 24, 83);

    rect->m_ptPendingResize = PointF(0, 0);
    minimum = PointF(0, 0);
    // With no resize pending, only the move counts: the frame shifts by 200, from -11.5 to 188.5.
    ExpectRect(rect->GetResizeRect(&minimum, &maximum), 188.5f, -11.5f, 123, 73);
}

} // namespace
