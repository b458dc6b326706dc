// The eraser: cutting, trimming and removing strokes, whole shapes and text, groups tidied up afterwards.
#include "board/document/EraseGeometry.h"
#include "board/document/SLWBezierPath.h"
#include "board/document/SLWCircle.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWLine.h"
#include "board/document/SLWRectangle.h"
#include "board/document/SLWText.h"
#include "board/document/SLWTriangle.h"
#include "board/document/tests/ObjectTestUtil.h"
#include "board/document/tests/PageTestUtil.h"

#include <gtest/gtest.h>
#include <memory>

using Gdiplus::PointF;
using slwtest::Ids;
using slwtest::Rec;
using slwtest::Records;
using slwtest::Shape;

namespace {

// Builds the Win32 POINT that CSLWPage::Erase takes as the eraser centre.
POINT At(int x, int y)
{
    POINT p;
    p.x = x;
    p.y = y;
    return p;
}

// Every test gets a fresh page and a fresh undo batch, so the object ids start again and
// Records(batch) lists only what that test erased.
class EraseTest : public ::testing::Test {
  protected:
    // Adds an object on top of the page and returns it.
    template <class T> T* Add(T* object)
    {
        page.AddGraphic(object, FALSE);
        return object;
    }

    // One eraser position over every object of the page, as the canvas walks them.
    bool EraseAt(int x, int y, int radius)
    {
        // The count is read again on each pass because Erase can remove objects or insert cut
        // pieces. The index is then moved by the shift that Erase reports, so the walk neither
        // visits an object twice nor skips one.
        bool any = false;
        for (int i = 0; i < page.GetGraphicCount(); ++i) {
            int shift = 0;
            // The last argument FALSE makes Erase change the page and record undo steps; Touches
            // passes TRUE instead.
            if (CSLWPage::Erase(&page, batch, &shift, page.GetGraphic(i), i, nullptr, nullptr, radius, At(x, y), FALSE))
                any = true;
            i += shift;
        }
        return any;
    }

    // Makes the same call as EraseAt with the final flag TRUE, for one object only.
    // TestOnlyChangesNothing shows that this only reports a hit: points, object count and batch
    // stay as they were. The shift is not used.
    bool Touches(int index, int x, int y, int radius)
    {
        int shift = 0;
        return CSLWPage::Erase(&page, batch, &shift, page.GetGraphic(index), index, nullptr, nullptr, radius, At(x, y),
                               TRUE) != FALSE;
    }

    // Objects added through Add get ids 1, 2, 3… in the order they are added, as the Ids checks
    // below show.
    CSLWPage page;
    // Collects the undo records; Records(batch) reads them as {kind, index, id}, where 1 is an
    // insertion, 2 a removal and 3 a change.
    CUndoBatch batch;
};

// The second argument of Shape is the stroke width, so every stroke here has a half width of 1
// that adds to the eraser radius.
CSLWBezierPath* Stroke(std::initializer_list<PointF> points)
{
    return Shape<CSLWBezierPath>(points, 2);
}

// A hit needs a distance from the centre to the segment strictly below the radius. For example,
// (50, 5) is 5 away, so it hits with radius 6 but not with radius 5. The ends count as well: (103,
// 3) is about 4.24 from (100, 0) and hits, while (104, 4) is about 5.66 away and misses.
TEST(EraseGeometry, SegmentHitTable)
{
    const PointF a(0, 0), b(100, 0);
    const struct {
        PointF centre;
        float radius;
        int rotation;
        bool hit;
    } cases[] = {
        {PointF(50, 5), 6, 0, true},   {PointF(50, 5), 5, 0, false},  {PointF(-4, 0), 5, 0, true},
        {PointF(-6, 0), 5, 0, false},  {PointF(103, 3), 5, 0, true},  {PointF(104, 4), 5, 0, false},
        {PointF(50, 50), 5, 90, true}, {PointF(50, 50), 5, 0, false},
    };
    for (const auto& c : cases) {
        // Turned by 90 about (50, 0), the segment runs from (50, -50) to (50, 50).
        EXPECT_EQ(PointToSegmentHit(c.centre, c.radius, a, b, c.rotation, PointF(50, 0)) != FALSE, c.hit)
            << c.centre.X << "," << c.centre.Y << " r" << c.radius << " rot" << c.rotation;
    }
    // A segment of zero length never hits, not even with the centre right on it.
    EXPECT_FALSE(PointToSegmentHit(PointF(0, 0), 5, a, a, 0, PointF(0, 0)));
}

// kind 2 means the circle lies inside the segment and splits it: a..b keeps the first piece and
// a2..b2 gets the second. kind 1 trims one end in place, and kind 0 means the whole segment lies
// inside the circle. A miss returns false.
TEST(EraseGeometry, ClipKinds)
{
    PointF a(0, 0), b(100, 0), a2, b2;
    int kind = -1;
    ASSERT_TRUE(ClipSegmentByCircle(PointF(50, 0), 10, &a, &b, &a2, &b2, &kind));
    EXPECT_EQ(kind, 2);
    // The circle of radius 10 about (50, 0) crosses the segment at x = 40 and x = 60.
    slwtest::ExpectPoint(b, 40, 0);
    slwtest::ExpectPoint(a2, 60, 0);
    slwtest::ExpectPoint(b2, 100, 0);
    slwtest::ExpectPoint(a, 0, 0);

    a = PointF(0, 0);
    b = PointF(100, 0);
    // A centre 6 above the axis with radius 10 meets the axis at x = ±8 (8 = sqrt(100 - 36)), so
    // only the start moves, to (8, 0).
    ASSERT_TRUE(ClipSegmentByCircle(PointF(0, 6), 10, &a, &b, &a2, &b2, &kind));
    EXPECT_EQ(kind, 1);
    slwtest::ExpectPoint(a, 8, 0);

    a = PointF(0, 0);
    b = PointF(100, 0);
    // At the far end the circle cuts back the end point from 100 to 90, and the start stays.
    ASSERT_TRUE(ClipSegmentByCircle(PointF(100, 0), 10, &a, &b, &a2, &b2, &kind));
    EXPECT_EQ(kind, 1);
    slwtest::ExpectPoint(b, 90, 0);

    a = PointF(0, 0);
    b = PointF(10, 0);
    // Both ends, 5 away from the centre, lie inside radius 10, so nothing of the segment is left.
    ASSERT_TRUE(ClipSegmentByCircle(PointF(5, 0), 10, &a, &b, &a2, &b2, &kind));
    EXPECT_EQ(kind, 0);

    a = PointF(0, 0);
    b = PointF(100, 0);
    // At a distance of 20 with radius 10 the circle misses the segment, and false is returned.
    EXPECT_FALSE(ClipSegmentByCircle(PointF(50, 20), 10, &a, &b, &a2, &b2, &kind));
}

// The only stroke has id 1, and that id is put into the selection. The eraser passes over the
// selected object, so nothing is removed and nothing is recorded.
TEST_F(EraseTest, SelectedObjectsAreLeftAlone)
{
    Add(Stroke({PointF(0, 0), PointF(10, 0)}));
    page.m_selection.Add(1);
    EXPECT_FALSE(EraseAt(5, 0, 20));
    EXPECT_EQ(page.GetGraphicCount(), 1);
    EXPECT_TRUE(batch.empty());
}

// (40, 30) lies on the right edge of the unfilled rectangle, which counts as a hit. (200, 200) is
// far from everything.
TEST_F(EraseTest, TestOnlyChangesNothing)
{
    Add(Stroke({PointF(0, 0), PointF(100, 0)}));
    Add(Shape<CSLWRectangle>({PointF(0, 20), PointF(40, 40)}));
    EXPECT_TRUE(Touches(0, 50, 0, 5));
    EXPECT_TRUE(Touches(1, 40, 30, 5));
    EXPECT_FALSE(Touches(1, 200, 200, 5));
    EXPECT_EQ(page.GetGraphic(0)->m_points.size(), 2u);
    EXPECT_EQ(page.GetGraphicCount(), 2);
    EXPECT_TRUE(batch.empty());
}

// Both ends of the first stroke are within 10 + 1 of (3, 0), so it is removed whole, as record {2,
// 0, 1} shows. The one-point stroke, though only 3 away, survives.
TEST_F(EraseTest, ShortStrokeInsideTheCircleIsDeleted)
{
    Add(Stroke({PointF(0, 0), PointF(6, 0)}));
    Add(Stroke({PointF(3, 3)})); // a single point is never cut or deleted
    EXPECT_TRUE(EraseAt(3, 0, 10));
    EXPECT_EQ(Ids(page), (std::vector<int>{2}));
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{2, 0, 1}}));
}

// The middle stroke has index 1 and id 2. The reach of 10 cuts it at x = 140 and x = 160. The part
// after the cut becomes id 4, the next id after the three already used, and goes in at index 2.
// The insertion is recorded before the change.
TEST_F(EraseTest, CrossingTheMiddleSplitsTheStroke)
{
    Add(Shape<CSLWRectangle>({PointF(0, 50), PointF(10, 60)}));
    CSLWBezierPath* stroke = Add(Stroke({PointF(0, 0), PointF(100, 0), PointF(200, 0)}));
    Add(Shape<CSLWRectangle>({PointF(300, 50), PointF(310, 60)}));
    EXPECT_TRUE(EraseAt(150, 0, 9)); // h = 1 + 9
    // The piece after the cut sits directly above the old stroke, with the next free id.
    EXPECT_EQ(Ids(page), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{1, 2, 4}, {3, 1, 2}}));
    slwtest::ExpectPoints(stroke->m_points, {PointF(0, 0), PointF(100, 0), PointF(140, 0)});
    slwtest::ExpectPoints(page.GetGraphic(2)->m_points, {PointF(160, 0), PointF(200, 0)});
    // After the cut the committed points match the shown points again.
    EXPECT_EQ(stroke->m_committed, stroke->m_points);
    // The changed record remembers the whole stroke.
    EXPECT_EQ(batch[1].m_pBefore->m_points.size(), 3u);
}

// A reach of 9 + 1 moves the first point to (10, 0). The object keeps id 1 and gets one change
// record, with no insertion.
TEST_F(EraseTest, OverTheStartTheStrokeIsTrimmed)
{
    CSLWBezierPath* stroke = Add(Stroke({PointF(0, 0), PointF(100, 0), PointF(100, 100)}));
    EXPECT_TRUE(EraseAt(0, 0, 9));
    EXPECT_EQ(stroke->m_nId, 1);
    slwtest::ExpectPoints(stroke->m_points, {PointF(10, 0), PointF(100, 0), PointF(100, 100)});
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{3, 0, 1}}));
}

// The last point is cut back by the radius plus the half width, from 100 to 90.
TEST_F(EraseTest, OverTheEndTheStrokeEndsOnTheCircle)
{
    CSLWBezierPath* stroke = Add(Stroke({PointF(0, 0), PointF(100, 0)}));
    EXPECT_TRUE(EraseAt(100, 0, 9));
    slwtest::ExpectPoints(stroke->m_points, {PointF(0, 0), PointF(90, 0)});
    EXPECT_EQ(page.GetGraphicCount(), 1);
}

TEST_F(EraseTest, TurnedStrokesAreCutWhereTheyAreShown)
{
    // (0,0)-(100,0) turned by 90 about its centre (50, 0) is shown from (50, -50) to (50, 50).
    CSLWBezierPath* stroke = Add(Stroke({PointF(0, 0), PointF(100, 0)}));
    stroke->m_nRotation = 90;
    // In its turned position the stroke passes 50 away from (0, 0), so nothing is cut there. (50,
    // 0) is on its shown middle, so it splits, and both pieces keep the turn of 90.
    EXPECT_FALSE(EraseAt(0, 0, 5));
    EXPECT_TRUE(EraseAt(50, 0, 9));
    ASSERT_EQ(page.GetGraphicCount(), 2);
    EXPECT_EQ(page.GetGraphic(0)->m_nRotation, 90);
    EXPECT_EQ(page.GetGraphic(1)->m_nRotation, 90);
}

// An unfilled rectangle, and one filled with alpha 0, are only hit near their outline. The opaque
// one is hit anywhere inside and goes whole. (100, 50) lies on the right edge of the first
// rectangle.
TEST_F(EraseTest, ShapesGoWholeButUnfilledOnesOnlyAtTheirOutline)
{
    Add(Shape<CSLWRectangle>({PointF(0, 0), PointF(100, 100)}));
    CSLWRectangle* filled = Add(Shape<CSLWRectangle>({PointF(200, 0), PointF(300, 100)}));
    filled->m_clrFill = 0xFF00FF00;
    CSLWRectangle* clearFill = Add(Shape<CSLWRectangle>({PointF(400, 0), PointF(500, 100)}));
    clearFill->m_clrFill = 0x00FFFFFF; // alpha 0 counts as unfilled

    EXPECT_FALSE(EraseAt(50, 50, 10));
    EXPECT_FALSE(EraseAt(450, 50, 10));
    EXPECT_TRUE(EraseAt(250, 50, 10));
    EXPECT_EQ(Ids(page), (std::vector<int>{1, 3}));
    EXPECT_TRUE(EraseAt(100, 50, 10));
    EXPECT_EQ(Ids(page), (std::vector<int>{3}));
    // The filled rectangle went first, from index 1. The outlined one then went from index 0.
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{2, 1, 2}, {2, 0, 1}}));
}

TEST_F(EraseTest, EllipsesTrianglesAndLines)
{
    // Each hit below removes its object whole, so after the three hits on outlines the page is
    // empty.
    Add(Shape<CSLWCircle>({PointF(0, 0), PointF(100, 100)}));
    Add(Shape<CSLWTriangle>({PointF(200, 0), PointF(300, 100)}));
    Add(Shape<CSLWLine>({PointF(400, 0), PointF(500, 100)}));
    EXPECT_FALSE(EraseAt(50, 50, 10));  // inside the circle
    EXPECT_FALSE(EraseAt(250, 70, 10)); // inside the triangle
    EXPECT_FALSE(EraseAt(480, 20, 10)); // beside the line
    EXPECT_TRUE(EraseAt(250, 100, 5));  // on the triangle's base
    EXPECT_TRUE(EraseAt(0, 50, 4));     // on the circle's left edge
    // (450, 50) is the middle of the line from (400, 0) to (500, 100).
    EXPECT_TRUE(EraseAt(450, 50, 3));
    EXPECT_EQ(page.GetGraphicCount(), 0);
}

TEST_F(EraseTest, PicturesAreNeverErased)
{
    CSLWImage* image = new CSLWImage();
    // An opaque image that covers the eraser completely is still neither erased nor reported as
    // touched, in either mode.
    image->m_points = image->m_committed = {PointF(0, 0), PointF(100, 100)};
    image->m_clrFill = 0xFFFFFFFF;
    Add(image);
    EXPECT_FALSE(EraseAt(50, 50, 40));
    EXPECT_FALSE(Touches(0, 50, 50, 40));
    EXPECT_EQ(page.GetGraphicCount(), 1);
}

TEST_F(EraseTest, TextIsHitOnItsLinesUnlessTheBoxIsFilled)
{
    CSLWText* text = Add(Shape<CSLWText>({PointF(100, 100), PointF(300, 200)}));
    // The line rectangles are taken from the box's top left corner. The first covers 100..250 ×
    // 100..120, and the third would cover y 122..142. The second, at y 400, lies outside the box,
    // which is 100 high.
    text->m_lines = {Gdiplus::RectF(0, 0, 150, 20), Gdiplus::RectF(0, 400, 150, 20), Gdiplus::RectF(0, 22, 150, 20)};
    EXPECT_FALSE(EraseAt(200, 180, 5));   // below the lines
    EXPECT_FALSE(EraseAt(200, 130, 5));   // the third line comes after one outside the box: not looked at
    EXPECT_TRUE(Touches(0, 200, 110, 5)); // on the first line
    // Once the box has an opaque fill, any point inside it hits, and the whole text goes.
    text->m_clrFill = 0xFFFFFFFF;
    EXPECT_TRUE(EraseAt(200, 180, 5));
    EXPECT_EQ(page.GetGraphicCount(), 0);
}

// A group of three small strokes far apart, turned by `rotation`.
CSLWGroup* ThreeStrokes(CSLWPage& page, int rotation)
{
    // The ids are set by hand and the group goes straight into m_graphics without AddGraphic.
    // m_nLastId is set to the highest id used, so that later pieces and records carry the ids the
    // tests expect.
    CSLWGroup* group = new CSLWGroup();
    group->m_children.Add(Stroke({PointF(0, 0), PointF(4, 0)}));
    group->m_children.Add(Stroke({PointF(100, 0), PointF(104, 0)}));
    group->m_children.Add(Stroke({PointF(200, 50), PointF(204, 50)}));
    for (int i = 0; i < 3; ++i)
        group->GetChild(i)->m_nId = i + 1;
    group->m_nId = 4;
    page.m_nLastId = 4;
    // The frame and handles are built while the group is still unturned. Any turn is then applied
    // through the pending rotation, as a drag would apply it.
    group->UpdateFrame();
    group->UpdateHandles();
    if (rotation != 0) {
        group->m_nPendingRotation = rotation;
        group->ApplyTransform(nullptr, nullptr, FALSE);
    }
    page.m_graphics.Add(group);
    return group;
}

TEST_F(EraseTest, AGroupKeepsItsOtherMembersInANewFrame)
{
    CSLWGroup* group = ThreeStrokes(page, 0);
    // The eraser at (202, 50) reaches only the third stroke. The other two span x 0..104 at y 0,
    // which widened by the half width 1 gives (-1, -1, 106, 3).
    EXPECT_TRUE(EraseAt(202, 50, 5));
    ASSERT_EQ(page.GetGraphicCount(), 1);
    EXPECT_EQ(group->GetChildCount(), 2);
    slwtest::ExpectRect(group->m_rcUnion, -1, -1, 106, 3);
    // The group is recorded only as changed, and its before copy still holds all three members.
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{3, 0, 4}}));
    EXPECT_EQ(static_cast<const CSLWGroup*>(batch[0].m_pBefore)->GetChildCount(), 3);
}

TEST_F(EraseTest, ATurnedGroupKeepsItsCentreTurned)
{
    // Turned by 90 about (102, 25.5), the third stroke is shown upright around (77.5, 125.5).
    CSLWGroup* group = ThreeStrokes(page, 90);
    // A reach of 6 + 1 around (77, 125) covers the shown third stroke and neither of the others.
    EXPECT_TRUE(EraseAt(77, 125, 6));
    ASSERT_EQ(group->GetChildCount(), 2);
    // The frame shrinks to the two left; its new centre (52, 0.5) is turned 90 about the old one to (127, -24.5),
    // so that the members are shown where they were.
    slwtest::ExpectPoint(group->m_ptCenter, 127, -24.5f, 1e-3f);
    slwtest::ExpectRect(group->m_rcUnion, 74, -26, 106, 3, 1e-3f);
    Gdiplus::RectF again(0, 0, 0, 0);
    // Working out the bounds afresh around the new centre gives the same box as the stored
    // m_rcUnion.
    group->UnionBounds(FALSE, TRUE, &again, group->m_nRotation, &group->m_ptCenter);
    slwtest::ExpectRect(again, 74, -26, 106, 3, 1e-3f);
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{3, 0, 4}}));
}

TEST_F(EraseTest, AGroupLeftWithOneMemberBecomesThatMember)
{
    ThreeStrokes(page, 0);
    // A radius of 60 around (50, 0) covers the strokes at x 0..4 and x 100..104. The third one is
    // at y 50 and x 200..204, out of reach.
    EXPECT_TRUE(EraseAt(50, 0, 60)); // the two upper strokes go
    ASSERT_EQ(page.GetGraphicCount(), 1);
    const CSLWGraphic* survivor = page.GetGraphic(0);
    EXPECT_EQ(survivor->m_nType, GRAPHIC_FREEHAND);
    EXPECT_EQ(survivor->m_nId, 3);
    // The group is removed and its last member is put in its place at index 0, as a new graphic
    // with its own id 3.
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{2, 0, 4}, {1, 0, 3}}));
}

TEST_F(EraseTest, AnEmptiedGroupGoesAndTheWalkGoesOn)
{
    ThreeStrokes(page, 0);
    CSLWBezierPath* after = Add(Stroke({PointF(1000, 0), PointF(1004, 0)}));
    after->m_nId = 9;
    // A radius of 2000 covers every stroke. The emptied group is recorded as one removal, with no
    // records for its members, and the walk still reaches the stroke with id 9 after it.
    EXPECT_TRUE(EraseAt(100, 0, 2000));
    EXPECT_EQ(page.GetGraphicCount(), 0);
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{2, 0, 4}, {2, 0, 9}}));
}

TEST_F(EraseTest, RemoveFromGroupFindsMembersAtAnyDepth)
{
    CSLWGroup* outer = ThreeStrokes(page, 0);
    CSLWGroup* inner = new CSLWGroup();
    inner->m_nId = 10;
    inner->m_children.Add(Stroke({PointF(0, 100), PointF(4, 100)}));
    inner->m_children.Add(Stroke({PointF(50, 100), PointF(54, 100)}));
    inner->GetChild(0)->m_nId = 11;
    inner->GetChild(1)->m_nId = 12;
    inner->UpdateFrame();
    outer->m_children.Add(inner);
    outer->UpdateFrame();
    // An id that is in neither group returns false and leaves the batch empty.
    EXPECT_FALSE(CSLWPage::RemoveFromGroup(&page, batch, 99, 0, outer, nullptr, outer->Clone()));
    EXPECT_TRUE(batch.empty());
    EXPECT_TRUE(CSLWPage::RemoveFromGroup(&page, batch, 11, 0, outer, nullptr, outer->Clone()));
    // The inner group, left with one member, became that member; the outer group was re-framed and recorded.
    ASSERT_EQ(outer->GetChildCount(), 4);
    // The remaining member, id 12, takes the inner group's place after the three original strokes.
    EXPECT_EQ(outer->GetChild(3)->m_nId, 12);
    EXPECT_EQ(outer->GetChild(3)->m_nType, GRAPHIC_FREEHAND);
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{3, 0, 4}}));
}

} // namespace
