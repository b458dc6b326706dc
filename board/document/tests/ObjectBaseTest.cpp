// Construction defaults, copy, clone and id rules of the drawn objects.
#include "board/document/SLWBezierPath.h"
#include "board/document/SLWCircle.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWLine.h"
#include "board/document/SLWNonSupport.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWRectangle.h"
#include "board/document/SLWText.h"
#include "board/document/SLWTriangle.h"
#include "board/document/tests/ObjectTestUtil.h"

#include <gtest/gtest.h>
#include <memory>
#include <typeinfo>

using Gdiplus::PointF;
using slwtest::Shape;

namespace {

// The base state every new object must start in: id 0, opaque black stroke of width 1, no fill,
// unit scale, no angle or offset, grabbed handle 15, and no snapshot buffer.
void ExpectBaseDefaults(const CSLWGraphic& g)
{
    EXPECT_EQ(g.m_nId, 0);
    EXPECT_EQ(g.m_clrStroke, 0xFF000000u);
    EXPECT_EQ(g.m_nStrokeWidth, 1);
    EXPECT_TRUE(g.m_strDashArray.IsEmpty());
    EXPECT_TRUE(g.m_strLineCap.IsEmpty());
    EXPECT_TRUE(g.m_strStartShape.IsEmpty());
    EXPECT_TRUE(g.m_strEndShape.IsEmpty());
    EXPECT_EQ(g.m_clrFill, 0u);
    EXPECT_TRUE(g.m_points.empty());
    EXPECT_TRUE(g.m_committed.empty());
    EXPECT_EQ(g.m_fScaleX, 1.0f);
    EXPECT_EQ(g.m_fScaleY, 1.0f);
    EXPECT_EQ(g.m_nRotation, 0);
    EXPECT_EQ(g.m_ptOffset, PointF(0, 0));
    EXPECT_EQ(g.m_nPendingRotation, 0);
    EXPECT_EQ(g.m_nGrabbedHandle, 15);
    EXPECT_EQ(g.m_bInfinite, 0);
    EXPECT_EQ(g.GetSnapshotBuffer(), nullptr);
}

TEST(ObjectDefaults, EveryKindStartsWithTheBaseDefaultsAndItsOwnType)
{
    struct Case {
        std::unique_ptr<CSLWGraphic> object;
        int type;
    };
    // Each class sets its own type value. The placeholder class takes whatever value it is
    // constructed with, here 19 and 20.
    Case cases[] = {
        {std::make_unique<CSLWBezierPath>(), 1},    {std::make_unique<CSLWLine>(), 2},
        {std::make_unique<CSLWCircle>(), 4},        {std::make_unique<CSLWRectangle>(), 6},
        {std::make_unique<CSLWTriangle>(), 7},      {std::make_unique<CSLWImage>(), 8},
        {std::make_unique<CSLWGroup>(), 12},        {std::make_unique<CSLWText>(), 14},
        {std::make_unique<CSLWNonSupport>(19), 19}, {std::make_unique<CSLWNonSupport>(20), 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.object->m_nType, c.type);
        ExpectBaseDefaults(*c.object);
        EXPECT_FALSE(c.object->IsRegular());
    }
}

TEST(ObjectDefaults, SubclassFieldsStartAtZero)
{
    CSLWBezierPath path;
    CSLWLine line;
    CSLWCircle circle;
    CSLWRectangle rect;
    CSLWTriangle tri;
    CSLWImage image;
    CSLWText text;
    CSLWNonSupport link(20);
    EXPECT_EQ(path.m_bFinished, 0);
    EXPECT_EQ(line.m_bFinished, 0);
    EXPECT_EQ(circle.m_bRegular, 0);
    EXPECT_EQ(rect.m_bRegular, 0);
    EXPECT_EQ(tri.m_nTriangleType, 0);
    EXPECT_EQ(image.m_pData, nullptr);
    EXPECT_EQ(image.m_bAlpha, 0);
    EXPECT_EQ(image.GetCachedBitmap(), nullptr);
    EXPECT_EQ(text.GetRtfLength(), 0);
    EXPECT_EQ(text.GetRenderedBitmap(), nullptr);
    EXPECT_TRUE(text.m_lines.empty());
    EXPECT_TRUE(link.m_strLink.IsEmpty() && link.m_strText.IsEmpty() && link.m_strImage.IsEmpty());
    // A text box has a minimum size of 32 by 32, while a rectangle has no minimum width.
    EXPECT_EQ(text.GetMinWidth(), 32.0f);
    EXPECT_EQ(text.GetMinHeight(), 32.0f);
    EXPECT_EQ(rect.GetMinWidth(), 0.0f);
}

TEST(ObjectDefaults, SetRegularOnlyMeansSomethingForEllipsesAndRectangles)
{
    CSLWCircle circle;
    CSLWRectangle rect;
    CSLWText text;
    CSLWTriangle tri;
    // Any non-zero value is stored as 1. In every case here the return value matches the regular
    // flag after the call: FALSE for a circle set back, and FALSE for a triangle that cannot be
    // regular.
    EXPECT_TRUE(circle.SetRegular(7));
    EXPECT_EQ(circle.m_bRegular, 1);
    EXPECT_TRUE(circle.IsRegular());
    EXPECT_FALSE(circle.SetRegular(FALSE));
    EXPECT_TRUE(rect.SetRegular(TRUE));
    EXPECT_TRUE(text.SetRegular(TRUE)); // the rectangle's flag, inherited
    EXPECT_TRUE(text.IsRegular());
    EXPECT_FALSE(tri.SetRegular(TRUE));
    EXPECT_FALSE(tri.IsRegular());
}

TEST(ObjectClone, EachTypeCodeGivesItsClassAndKeepsTypeAndId)
{
    struct Case {
        int type;
        const std::type_info* cls; // nullptr: no object
    };
    // Clone chooses the class from the type value alone. 3 and 4 both give a circle, 5 and 6 a
    // rectangle, and any value without a class (gaps, 21, 0, -1) gives no object.
    const Case cases[] = {
        {1, &typeid(CSLWBezierPath)},
        {2, &typeid(CSLWLine)},
        {3, &typeid(CSLWCircle)},
        {4, &typeid(CSLWCircle)},
        {5, &typeid(CSLWRectangle)},
        {6, &typeid(CSLWRectangle)},
        {7, &typeid(CSLWTriangle)},
        {8, &typeid(CSLWImage)},
        {9, nullptr},
        {10, nullptr},
        {11, nullptr},
        {12, &typeid(CSLWGroup)},
        {13, nullptr},
        {14, &typeid(CSLWText)},
        {15, nullptr},
        {16, nullptr},
        {17, nullptr},
        {18, nullptr},
        {19, &typeid(CSLWNonSupport)},
        {20, &typeid(CSLWNonSupport)},
        {21, nullptr},
        {0, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CSLWRectangle source; // any class: Clone goes by the type value
        source.m_nType = c.type;
        source.m_nId = 42;
        source.m_points = {PointF(1, 2), PointF(3, 4)};
        // A snapshot is built on the source so the test can check that a clone starts without one.
        source.BuildSnapshot(TRUE);
        std::unique_ptr<CSLWGraphic> clone(source.Clone());
        if (c.cls == nullptr) {
            EXPECT_EQ(clone, nullptr);
            continue;
        }
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(typeid(*clone), *c.cls);
        EXPECT_EQ(clone->m_nType, c.type);
        EXPECT_EQ(clone->m_nId, 42);
        EXPECT_EQ(clone->m_points, source.m_points);
        EXPECT_EQ(clone->GetSnapshotBuffer(), nullptr);
    }
}

TEST(ObjectCopy, AssignmentCopiesEveryFieldAndTheSubclassPayload)
{
    std::unique_ptr<CSLWCircle> src(Shape<CSLWCircle>({PointF(0, 0), PointF(40, 20)}, 3));
    src->m_nId = 9;
    src->m_clrStroke = 0xFF112233;
    src->m_clrFill = 0x80445566;
    src->m_strDashArray = L"4,4";
    src->m_strLineCap = L"round";
    src->m_strStartShape = L"arrow";
    src->m_strEndShape = L"dot";
    src->m_fScaleX = 2.0f;
    src->m_nRotation = 30;
    src->m_ptOffset = PointF(5, 6);
    src->m_ptPendingMove = PointF(1, 1);
    src->m_nGrabbedHandle = 3;
    src->m_bInfinite = 1;
    src->m_bRegular = 1;
    CSLWCircle dst;
    // Assignment copies every base field, including geometry, handles, pending state and the
    // infinite flag, and also the subclass's regular flag.
    dst = *src;
    EXPECT_EQ(dst.m_nId, 9);
    EXPECT_EQ(dst.m_clrStroke, 0xFF112233u);
    EXPECT_EQ(dst.m_clrFill, 0x80445566u);
    EXPECT_EQ(dst.m_nStrokeWidth, 3);
    EXPECT_EQ(dst.m_strDashArray, CString(L"4,4"));
    EXPECT_EQ(dst.m_strEndShape, CString(L"dot"));
    EXPECT_EQ(dst.m_points, src->m_points);
    EXPECT_EQ(dst.m_committed, src->m_committed);
    EXPECT_EQ(dst.m_fScaleX, 2.0f);
    EXPECT_EQ(dst.m_nRotation, 30);
    EXPECT_EQ(dst.m_ptOffset, PointF(5, 6));
    EXPECT_TRUE(dst.m_rcFrame.Equals(src->m_rcFrame));
    EXPECT_EQ(dst.m_handles[7], src->m_handles[7]);
    EXPECT_EQ(dst.m_ptPendingMove, PointF(1, 1));
    EXPECT_EQ(dst.m_nGrabbedHandle, 3);
    EXPECT_EQ(dst.m_bInfinite, 1);
    EXPECT_EQ(dst.m_bRegular, 1);
}

TEST(ObjectCopy, CopyIfSameIdIgnoresOtherObjectsAndKeepsThePayload)
{
    CSLWCircle a, b;
    a.m_nId = 1;
    a.m_bRegular = 1;
    a.m_clrStroke = 0xFFFF0000;
    b.m_nId = 2;
    b.m_clrStroke = 0xFF00FF00;
    b.m_bRegular = 0;

    // CopyIfSameId does nothing when the ids differ, not even for the base fields.
    a.CopyIfSameId(b); // different ids: nothing at all
    EXPECT_EQ(a.m_clrStroke, 0xFFFF0000u);
    EXPECT_EQ(a.m_bRegular, 1);

    b.m_nId = 1;
    b.m_points = {PointF(7, 7)};
    // With matching ids the base fields and points are copied, but the subclass flag m_bRegular
    // keeps a's value.
    a.CopyIfSameId(b); // same object, other state: base fields only
    EXPECT_EQ(a.m_clrStroke, 0xFF00FF00u);
    EXPECT_EQ(a.m_points, b.m_points);
    EXPECT_EQ(a.m_bRegular, 1);

    CSLWNonSupport p(20), q(20);
    p.m_nId = q.m_nId = 5;
    p.m_strLink = L"a.mp4";
    q.m_strLink = L"b.mp4";
    q.m_nStrokeWidth = 4;
    // For placeholders too, only base fields such as the stroke width are taken, and the link
    // string stays p's own.
    p.CopyIfSameId(q);
    EXPECT_EQ(p.m_nStrokeWidth, 4);
    EXPECT_EQ(p.m_strLink, CString(L"a.mp4"));
}

TEST(ObjectCopy, PlaceholderCloneKeepsItsThreeStrings)
{
    CSLWNonSupport link(20);
    link.m_strLink = L"folder/file.pdf";
    link.m_strText = L"Open";
    link.m_strImage = L"preview.png";
    std::unique_ptr<CSLWGraphic> clone(link.Clone());
    auto* copy = dynamic_cast<CSLWNonSupport*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_nType, 20);
    EXPECT_EQ(copy->m_strLink, link.m_strLink);
    EXPECT_EQ(copy->m_strText, link.m_strText);
    EXPECT_EQ(copy->m_strImage, link.m_strImage);
}

TEST(ObjectIds, DuplicateOfACloneTakesTheNextIdAndMovesBy20)
{
    CSLWPage page;
    page.m_nLastId = 7;
    std::unique_ptr<CSLWRectangle> rect(Shape<CSLWRectangle>({PointF(10, 10), PointF(60, 40)}, 2));
    rect->m_nId = 3;
    rect->m_nRotation = 30;
    rect->UpdateHandles();
    std::unique_ptr<CSLWGraphic> dup(rect->Clone());
    // Duplicate takes the page's next id, 7 + 1 = 8, and advances the page to it. The 30 degree
    // turn makes the handles non-axis-aligned, so the shift of 20 is checked on turned positions
    // too.
    dup->Duplicate(&page);

    EXPECT_EQ(dup->m_nId, 8);
    EXPECT_EQ(page.m_nLastId, 8);
    EXPECT_EQ(rect->m_nId, 3);
    EXPECT_EQ(dup->m_ptOffset, PointF(20, 20));
    // The committed points are unchanged, because the move is held in the offset of (20,20) rather
    // than baked into the committed shape.
    EXPECT_EQ(dup->m_committed, rect->m_committed);
    for (size_t i = 0; i < rect->m_points.size(); ++i)
        slwtest::ExpectPoint(dup->m_points[i], rect->m_points[i].X + 20, rect->m_points[i].Y + 20);
    slwtest::ExpectRect(dup->m_rcFrame, rect->m_rcFrame.X + 20, rect->m_rcFrame.Y + 20, rect->m_rcFrame.Width,
                        rect->m_rcFrame.Height);
    for (int i = 0; i < HANDLE_COUNT; ++i)
        slwtest::ExpectPoint(dup->m_handles[i], rect->m_handles[i].X + 20, rect->m_handles[i].Y + 20);

    // The moved points still follow from the committed points, scale and offset.
    std::vector<PointF> before = dup->m_points;
    // Recomputing from the committed points, scale, angle and offset must give back the same moved
    // points. This means the offset alone carries the duplicate's shift.
    dup->RecomputePoints();
    slwtest::ExpectPoints(dup->m_points, before);
}

} // namespace
