// Groups: union geometry, ids, copies and the transforms passed on to the members.
#include "board/document/SLWCircle.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWRectangle.h"
#include "board/document/tests/ObjectTestUtil.h"

#include <gtest/gtest.h>
#include <memory>

using Gdiplus::PointF;
using Gdiplus::RectF;
using slwtest::ExpectPoint;
using slwtest::ExpectPoints;
using slwtest::ExpectRect;
using slwtest::Shape;

namespace {

// The worked example: two rectangles (0,0)-(10,10) and (20,0)-(30,10), stroke width 2.
CSLWGroup* TwoRectangles(int firstId = 1)
{
    CSLWGroup* group = new CSLWGroup();
    CSLWRectangle* a = Shape<CSLWRectangle>({PointF(0, 0), PointF(10, 10)}, 2);
    CSLWRectangle* b = Shape<CSLWRectangle>({PointF(20, 0), PointF(30, 10)}, 2);
    a->m_nId = firstId;
    b->m_nId = firstId + 1;
    group->m_children.Add(a);
    group->m_children.Add(b);
    group->m_nId = firstId + 2;
    group->UpdateFrame();
    group->UpdateHandles();
    return group;
}

// Each rectangle spans its outline widened by half its stroke of 2. So the union runs from (-1,-1)
// to (31,11), which gives a width of 32 and a height of 12.
TEST(GroupGeometry, UnionOfTheMembersWithTheirStrokes)
{
    std::unique_ptr<CSLWGroup> group(TwoRectangles());
    ExpectRect(group->m_rcUnion, -1, -1, 32, 12);
    // The frame is the union grown by 10 on every side: -1 - 10 = -11, and 32 + 20 = 52 by 12 + 20
    // = 32.
    ExpectRect(group->m_rcFrame, -11, -11, 52, 32);
    // The centre is the middle of the union: -1 + 32 / 2 = 15 and -1 + 12 / 2 = 5. The pivot
    // starts at the same point.
    ExpectPoint(group->m_ptCenter, 15, 5);
    ExpectPoint(group->m_ptPivot, 15, 5);
    ExpectPoint(group->m_handles[HANDLE_ROTATE], 15, -42);
    // A group keeps no outline points of its own. Its geometry lives only in its members and in
    // the union.
    EXPECT_TRUE(group->m_points.empty());
}

TEST(GroupGeometry, UpdateFrameOnlyWorksForGroupTypes)
{
    std::unique_ptr<CSLWGroup> group(TwoRectangles());
    // Once the type value is no longer the group's, UpdateFrame leaves the frame exactly as it was
    // set.
    group->m_nType = GRAPHIC_RECTANGLE;
    group->m_rcFrame = RectF(1, 2, 3, 4);
    group->UpdateFrame();
    ExpectRect(group->m_rcFrame, 1, 2, 3, 4);
}

TEST(GroupIds, AssignNewIdRenumbersNestedMembersWhenAsked)
{
    // Page ids start at 10, the outer group's tree holds ids 1, 2 and 3, and the inner group's
    // tree holds 4, 5 and 6.
    CSLWPage page;
    page.m_nLastId = 10;
    std::unique_ptr<CSLWGroup> outer(TwoRectangles(1));
    CSLWGroup* inner = TwoRectangles(4);
    outer->m_children.Add(inner);

    // AssignNewId returns the id it took from the page. With FALSE only the outer group is
    // renumbered, so the nested members keep 4, 5 and 6.
    EXPECT_EQ(outer->AssignNewId(&page, FALSE), 11);
    EXPECT_EQ(inner->m_nId, 6);
    // With TRUE the whole tree is renumbered depth first in member order. The outer group takes
    // 12, its rectangles 13 and 14, the inner group 15 before its own members 16 and 17, and the
    // page's last id follows to 17.
    EXPECT_EQ(outer->AssignNewId(&page, TRUE), 12);
    EXPECT_EQ(outer->GetChild(0)->m_nId, 13);
    EXPECT_EQ(outer->GetChild(1)->m_nId, 14);
    EXPECT_EQ(inner->m_nId, 15);
    EXPECT_EQ(inner->GetChild(0)->m_nId, 16);
    EXPECT_EQ(inner->GetChild(1)->m_nId, 17);
    EXPECT_EQ(page.m_nLastId, 17);
}

TEST(GroupIds, DuplicateOfACloneRenumbersAndMovesEverything)
{
    CSLWPage page;
    page.m_nLastId = 3;
    std::unique_ptr<CSLWGroup> group(TwoRectangles());
    // Clone hands back a base pointer to an independent copy. It is cast back because the type
    // value is the group's.
    std::unique_ptr<CSLWGraphic> copy(group->Clone());
    auto* dup = static_cast<CSLWGroup*>(copy.get());
    ASSERT_EQ(dup->GetChildCount(), 2);
    EXPECT_NE(dup->GetChild(0), group->GetChild(0)); // members are cloned, not shared
    // Duplicate takes ids from the page, last id 3: the members get 4 and 5 first, then the group
    // gets 6. It also moves everything by (20,20).
    dup->Duplicate(&page);

    EXPECT_EQ(dup->GetChild(0)->m_nId, 4);
    EXPECT_EQ(dup->GetChild(1)->m_nId, 5);
    EXPECT_EQ(dup->m_nId, 6);
    ExpectPoints(dup->GetChild(0)->m_points, {PointF(20, 20), PointF(30, 30)});
    ExpectPoints(dup->GetChild(1)->m_points, {PointF(40, 20), PointF(50, 30)});
    // The frame moves with its members: -11 + 20 = 9 on both axes, with the same 52 by 32 size.
    // The centre (15,5) becomes (35,25).
    ExpectRect(dup->m_rcFrame, 9, 9, 52, 32);
    ExpectPoint(dup->m_ptCenter, 35, 25);
    // The source group keeps its id 3 and its points, which shows the copy shares no members with
    // it.
    EXPECT_EQ(group->m_nId, 3);
    ExpectPoints(group->GetChild(0)->m_points, {PointF(0, 0), PointF(10, 10)});
}

TEST(GroupCopy, SameIdCopyWithOtherMemberCountsTakesOnlyTheGroupState)
{
    std::unique_ptr<CSLWGroup> a(TwoRectangles());
    std::unique_ptr<CSLWGroup> b(TwoRectangles());
    b->RemoveChildAt(1);
    // An index past the end is ignored rather than removing anything.
    b->RemoveChildAt(5); // outside: nothing
    b->m_rcUnion = RectF(1, 1, 1, 1);
    b->m_clrStroke = 0xFF00FF00;
    b->GetChild(0)->m_clrStroke = 0xFF0000FF;
    // b now has one member against a's two. Only the group's own fields are taken (stroke colour
    // and union), and a's members keep their default black stroke.
    a->CopyIfSameId(*b);
    EXPECT_EQ(a->GetChildCount(), 2);
    EXPECT_EQ(a->m_clrStroke, 0xFF00FF00u);
    ExpectRect(a->m_rcUnion, 1, 1, 1, 1);
    EXPECT_EQ(a->GetChild(0)->m_clrStroke, 0xFF000000u);

    // Same member count: members with matching ids are refreshed.
    std::unique_ptr<CSLWGroup> c(TwoRectangles());
    c->GetChild(0)->m_clrStroke = 0xFF0000FF;
    // c has the same member count, so members are paired up and refreshed only where their ids
    // match. Member 1, now id 99, is skipped and keeps id 2 and black.
    c->GetChild(1)->m_nId = 99;
    c->GetChild(1)->m_clrStroke = 0xFF0000FF;
    a->CopyIfSameId(*c);
    EXPECT_EQ(a->GetChild(0)->m_clrStroke, 0xFF0000FFu);
    EXPECT_EQ(a->GetChild(1)->m_clrStroke, 0xFF000000u);
    EXPECT_EQ(a->GetChild(1)->m_nId, 2);
}

TEST(GroupCopy, NestedFramesFollowTheirMembers)
{
    std::unique_ptr<CSLWGroup> outer(TwoRectangles(1));
    CSLWGroup* inner = TwoRectangles(7);
    outer->m_children.Add(inner);
    outer->UpdateFrame();
    // A member of the inner group grows (as a laid-out text box does); both frames follow.
    CSLWGraphic* member = inner->GetChild(1);
    // Committed and current points are set together so that the member's own UpdateFrame sees the
    // grown shape and does not fall back to the old one.
    member->m_committed = member->m_points = {PointF(20, 0), PointF(80, 40)};
    member->UpdateFrame();
    // One call on the outer group refreshes the inner group's union as well. Both become (-1,-1)
    // to (81,41), the stroke-widened box around (0,0)-(80,40), and the centre handle sits at its
    // middle, (40,20).
    outer->UpdateNestedFrames();
    ExpectRect(inner->m_rcUnion, -1, -1, 82, 42);
    ExpectRect(outer->m_rcUnion, -1, -1, 82, 42);
    ExpectPoint(outer->m_handles[HANDLE_CENTRE], 40, 20);
}

TEST(GroupTransform, EmptyAndIdleGroupsReportNothing)
{
    CSLWGroup empty;
    empty.m_ptPendingMove = PointF(5, 5);
    // An empty group reports no work even when a move is pending.
    EXPECT_FALSE(empty.ApplyTransform(nullptr, nullptr, FALSE));
    std::unique_ptr<CSLWGroup> group(TwoRectangles());
    // With nothing pending, the call returns FALSE whichever value the last argument has.
    EXPECT_FALSE(group->ApplyTransform(nullptr, nullptr, TRUE));
    EXPECT_FALSE(group->ApplyTransform(nullptr, nullptr, FALSE));
    group->m_ptPendingMove = PointF(1, 0);
    // A pending move makes the call report TRUE. With TRUE as the last argument, though, the
    // members' points are left where they were.
    EXPECT_TRUE(group->ApplyTransform(nullptr, nullptr, TRUE));
    ExpectPoints(group->GetChild(0)->m_points, {PointF(0, 0), PointF(10, 10)});
}

TEST(GroupTransform, MovePassesToEveryMember)
{
    std::unique_ptr<CSLWGroup> group(TwoRectangles());
    group->m_ptPendingMove = PointF(5, -2);
    // The move reaches every member, and the frame goes from (-11,-11) to (-6,-13). The pending
    // move is reset to zero so the next call does not apply it again.
    EXPECT_TRUE(group->ApplyTransform(nullptr, nullptr, FALSE));
    ExpectPoints(group->GetChild(0)->m_points, {PointF(5, -2), PointF(15, 8)});
    ExpectPoints(group->GetChild(1)->m_points, {PointF(25, -2), PointF(35, 8)});
    ExpectRect(group->m_rcFrame, -6, -13, 52, 32);
    EXPECT_EQ(group->m_ptPendingMove, PointF(0, 0));

    const PointF back(-5, 2);
    // MoveBy shifts at once by the given amount without going through the pending move, and it
    // brings the frame back to (-11,-11).
    group->MoveBy(&back);
    ExpectPoints(group->GetChild(1)->m_points, {PointF(20, 0), PointF(30, 10)});
    ExpectRect(group->m_rcFrame, -11, -11, 52, 32);
}

TEST(GroupTransform, MembersTurnAboutTheGroupPivot)
{
    std::unique_ptr<CSLWGroup> group(TwoRectangles());
    group->m_nPendingRotation = 90;
    // The group's angle becomes 90, and each member's own angle grows by the same 90.
    EXPECT_TRUE(group->ApplyTransform(nullptr, nullptr, FALSE));
    EXPECT_EQ(group->m_nRotation, 90);
    // The first square's centre (5,5) goes round (15,5) to (15,-5); its own rotation follows the group's.
    const CSLWGraphic* a = group->GetChild(0);
    EXPECT_EQ(a->m_nRotation, 90);
    ExpectPoint(a->m_ptCenter, 15, -5);
    // The second square's centre (25,5) lies 10 to the right of the pivot (15,5). After the
    // quarter turn it lies 10 below it, at (15,15).
    ExpectPoint(group->GetChild(1)->m_ptCenter, 15, 15);
    // The group's frame stays the union in its own unturned axes.
    ExpectRect(group->m_rcUnion, -1, -1, 32, 12);
    ExpectPoint(group->m_ptCenter, 15, 5);
}

TEST(GroupTransform, FourQuarterTurnsComeBackToTheStart)
{
    std::unique_ptr<CSLWGroup> group(TwoRectangles());
    // A member with its own angle of 30 checks that the group's turns add onto, and later give
    // back, each member's own angle.
    group->GetChild(1)->m_nRotation = 30;
    group->UpdateFrame();
    const RectF frame = group->m_rcFrame;
    for (int i = 0; i < 4; ++i) {
        group->m_nPendingRotation = 90;
        ASSERT_TRUE(group->ApplyTransform(nullptr, nullptr, FALSE));
    }
    // Four turns of 90 make 360, and the group's angle comes back as 0 rather than 360. The 1e-3
    // tolerances absorb the rounding built up over the four turns.
    EXPECT_EQ(group->m_nRotation, 0);
    EXPECT_EQ(group->GetChild(0)->m_nRotation, 0);
    EXPECT_EQ(group->GetChild(1)->m_nRotation, 30);
    ExpectPoints(group->GetChild(0)->m_points, {PointF(0, 0), PointF(10, 10)}, 1e-3f);
    ExpectPoints(group->GetChild(1)->m_points, {PointF(20, 0), PointF(30, 10)}, 1e-3f);
    ExpectRect(group->m_rcFrame, frame.X, frame.Y, frame.Width, frame.Height, 1e-3f);
}

TEST(GroupTransform, ResizeStretchesMembersInTheGroupFrame)
{
    std::unique_ptr<CSLWGroup> group(TwoRectangles());
    // Stretch the group to twice its union width by the right edge: 32 -> 64.
    group->m_nGrabbedHandle = HANDLE_RIGHT;
    // The grabbed handle, the resize delta and the pending resize are set together. Dragging the
    // right edge by 32 doubles the union width of 32, so the horizontal scale is 2 and the
    // vertical scale stays 1.
    group->m_ptResizeDelta = PointF(32, 0);
    group->m_ptPendingResize = PointF(32, 0);
    EXPECT_TRUE(group->ApplyTransform(nullptr, nullptr, FALSE));
    const CSLWGraphic* a = group->GetChild(0);
    const CSLWGraphic* b = group->GetChild(1);
    EXPECT_NEAR(a->m_fScaleX, 2.0f, 1e-5f);
    EXPECT_NEAR(a->m_fScaleY, 1.0f, 1e-5f);
    // Member centres keep their relative place in the union: x' = -1 + 2 (x + 1).
    ExpectPoint(a->m_ptCenter, 11, 5);
    // The second centre is -1 + 2 × (25 + 1) = 51. Each stretched outline is 20 wide, so the union
    // runs from 11 - 10 - 1 = 0 to 51 + 10 + 1 = 62.
    ExpectPoint(b->m_ptCenter, 51, 5);
    // The strokes do not stretch: the new union is that of the stretched outlines with their own strokes.
    ExpectRect(group->m_rcUnion, 0, -1, 62, 12, 1e-3f);
}

TEST(GroupTransform, ResizeMapsTheHandleForTurnedMembersAndDropsRegularity)
{
    std::unique_ptr<CSLWGroup> group(new CSLWGroup());
    CSLWCircle* circle = Shape<CSLWCircle>({PointF(0, 0), PointF(20, 20)});
    // The circle is made regular and turned a quarter so that the group's horizontal stretch lands
    // on the circle's own vertical axis.
    circle->SetRegular(TRUE);
    circle->m_nRotation = 90;
    CSLWRectangle* rect = Shape<CSLWRectangle>({PointF(40, 0), PointF(60, 20)});
    group->m_children.Add(circle);
    group->m_children.Add(rect);
    group->UpdateFrame();
    // Widen the group at its bottom-right corner, horizontally only.
    group->m_nGrabbedHandle = HANDLE_BOTTOM_RIGHT;
    group->m_ptResizeDelta = PointF(30, 0);
    group->m_ptPendingResize = PointF(30, 0);
    EXPECT_TRUE(group->ApplyTransform(nullptr, nullptr, FALSE));
    // An uneven stretch cannot keep the circle regular, so its regular flag is dropped.
    EXPECT_FALSE(circle->IsRegular());
    // The circle is turned a quarter: the group's horizontal is its own vertical.
    EXPECT_NEAR(circle->m_fScaleX, 1.0f, 1e-5f);
    // Only the growth on each axis is checked, not an exact factor, because the factor depends on
    // the widened union of both members.
    EXPECT_GT(circle->m_fScaleY, 1.2f);
    EXPECT_GT(rect->m_fScaleX, 1.2f);
    EXPECT_NEAR(rect->m_fScaleY, 1.0f, 1e-5f);
}

} // namespace
