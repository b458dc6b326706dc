// The select tool on a canvas: handle and object hit tests, the transform gestures with one undo step each,
// infinite cloning, the rubber band and automatic grouping.
#include <cmath>

#include "board/canvas/tests/CanvasFixture.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWText.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using namespace slwtest;

namespace {

class SelectionTest : public CanvasTest {
protected:
    void SetUp() override
    {
        // Four input devices are set up, each with the same pen, so tests can press with device
        // indices 0 to 3.
        CanvasTest::SetUp();
        main_->m_devices.resize(4);
        for (CMouseInfo& d : main_->m_devices)
            d.m_penCurrent = _PEN_INFO{11, 0xFFFF0000, 0, 4};
    }
    // The page the canvas currently shows; every helper and check works on it.
    static CSLWPage& Page(CDlgCanvas& canvas) { return *canvas.m_pages.GetCurrentPage(); }
    // Adds an object to the current page with a fresh id, its frame and handles ready.
    static CSLWGraphic* Add(CDlgCanvas& canvas, CSLWGraphic* object, int rotation = 0)
    {
        // Rotation and the committed copy of the points are set before the id, frame and handles
        // are computed. The object is added only after its frame and handles exist, so hit tests
        // on it work at once.
        object->m_nRotation = rotation;
        object->m_committed = object->m_points;
        object->AssignNewId(&Page(canvas), TRUE);
        object->UpdateFrame();
        object->UpdateHandles();
        return Page(canvas).AddGraphic(object, FALSE);
    }
    static void Select(CDlgCanvas& canvas, CSLWGraphic* object)
    {
        Page(canvas).m_selection.Add(static_cast<UINT>(object->m_nId));
    }
    // Rounds a page point to the nearest pixel for use as a stroke position.
    static POINT At(PointF p) { return POINT{static_cast<LONG>(std::lround(p.X)), static_cast<LONG>(std::lround(p.Y))}; }
    static void Drag(CDlgCanvas& canvas, int device, std::initializer_list<POINT> points)
    {
        // The list must hold at least one point. The first begins the stroke, every later one
        // continues it, and the last is also passed to EndStroke.
        const POINT* p = points.begin();
        canvas.BeginStroke(device, *p, 0);
        for (++p; p != points.end(); ++p)
            canvas.ContinueStroke(device, *p);
        canvas.EndStroke(device, *(points.end() - 1));
    }
    static int UndoGroups(CSLWPage& page)
    {
        // Counts records that start an undo group. One group per gesture means a single Undo call
        // reverts the whole gesture.
        int groups = 0;
        for (const auto& record : page.m_undo.m_undoList)
            groups += record->m_bGroupStart ? 1 : 0;
        return groups;
    }
    static RectF Bounds(CSLWGraphic* object) { return object->GetPointsBounds(); }
};

TEST_F(SelectionTest, HandleSquaresAreHalfOpenAndShrinkWithTheViewScale)
{
    CDlgCanvas& canvas = Make(0);
    CSLWGraphic* box = Add(canvas, Shape(GRAPHIC_RECTANGLE, {200, 200}, {400, 300}, 4, 0xFF000000));
    Select(canvas, box);
    struct Case {
        int handle;
        float side;
        int code;
    };
    // Each case pairs a handle index with the side of its square in screen pixels and the code
    // HitTestHandles reports for it.
    const Case cases[] = {{0, 17, 0}, {4, 17, 4}, {7, 17, 7}, {8, 40, 9}, {9, 28, 11}, {10, 22, 14}, {11, 40, 12}};
    for (float scale : {1.0f, 2.0f}) {
        canvas.m_viewScale = scale;
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " handle " << c.handle);
            const PointF h = box->m_handles[c.handle];
            // Half the side in page units. A side of 17 at scale 2 gives 17 / 2 / 2 = 4.25, so the
            // square shrinks on the page as the view zooms in.
            const float half = c.side / scale / 2;
            int code = -1, id = 0;
            // The left and top edges belong to the square, the right and bottom ones do not.
            ASSERT_TRUE(canvas.HitTestHandles(POINT{static_cast<LONG>(std::ceil(h.X - half)), static_cast<LONG>(h.Y)},
                                              &code, &id));
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(id, box->m_nId);
            // Probes just past the right and bottom edges. Another handle's square may still be
            // hit there, so only the same code is ruled out.
            const POINT right{static_cast<LONG>(std::ceil(h.X + half)), static_cast<LONG>(h.Y)};
            const POINT below{static_cast<LONG>(h.X), static_cast<LONG>(std::ceil(h.Y + half))};
            int other = -1;
            if (canvas.HitTestHandles(right, &other, &id)) {
                EXPECT_NE(other, c.code) << "right boundary";
            }
            if (canvas.HitTestHandles(below, &other, &id)) {
                EXPECT_NE(other, c.code) << "bottom boundary";
            }
        }
    }
    // Resets the view scale that the loop changed.
    canvas.m_viewScale = 1.0f;
}

TEST_F(SelectionTest, TheObjectSelectedLastWinsAHandleTest)
{
    CDlgCanvas& canvas = Make(0);
    CSLWGraphic* a = Add(canvas, Shape(GRAPHIC_RECTANGLE, {200, 200}, {400, 300}, 4, 0xFF000000));
    CSLWGraphic* b = Add(canvas, Shape(GRAPHIC_RECTANGLE, {200, 200}, {400, 300}, 4, 0xFF0000FF));
    // Both boxes share their geometry, so their handles coincide. Each box is selected last once
    // and must be the one reported.
    for (CSLWGraphic* last : {b, a}) {
        Page(canvas).m_selection.RemoveAll();
        Select(canvas, last == a ? b : a);
        Select(canvas, last);
        int code = -1, id = 0;
        ASSERT_TRUE(canvas.HitTestHandles(At(a->m_handles[0]), &code, &id));
        EXPECT_EQ(id, last->m_nId);
    }
}

TEST_F(SelectionTest, ObjectsAreHitOnTheirWidenedOutlines)
{
    CDlgCanvas& canvas = Make(0);
    CSLWGraphic* thin = Add(canvas, Shape(GRAPHIC_LINE, {100, 100}, {300, 100}, 3, 0xFF000000));
    CSLWGraphic* wide = Add(canvas, Shape(GRAPHIC_LINE, {100, 300}, {300, 300}, 30, 0xFF000000));
    auto* text = static_cast<CSLWText*>(CSLWGraphic::CreateForType(GRAPHIC_TEXT));
    text->m_points = {PointF(500, 100), PointF(700, 200)};
    // With stroke and fill both 0, only the text's line boxes answer a hit test.
    text->m_clrStroke = text->m_clrFill = 0;
    text->m_lines = {RectF(0, 0, 60, 20), RectF(0, 25, 40, 20)};
    Add(canvas, text);
    struct Case {
        POINT at;
        CSLWGraphic* expected;
    };
    // The thin line, width 3 at y 100, is hit 4 px below and 5 above and missed at 6 and 7. The
    // wide line, width 30 at y 300, is hit 14 px to either side and missed at 16 and 17. The
    // text's line boxes are read as offsets from (500, 100), so they cover 500 to 560 by 100 to
    // 120 and 500 to 540 by 125 to 145. That leaves (650, 180) in the box but in no line, and
    // (580, 110) past the first line's end.
    const Case cases[] = {
        {{200, 104}, thin}, {{200, 95}, thin},  {{200, 106}, nullptr}, {{200, 93}, nullptr},
        {{200, 314}, wide}, {{200, 286}, wide}, {{200, 316}, nullptr}, {{200, 283}, nullptr},
        {{510, 110}, text}, {{530, 40 + 100}, text}, {{650, 180}, nullptr}, {{580, 110}, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canvas.ObjectAt(c.at), c.expected) << c.at.x << "," << c.at.y;
    // With a background the whole box answers.
    text->m_clrStroke = text->m_clrFill = 0xFFFFFFFF;
    EXPECT_EQ(canvas.ObjectAt(POINT{650, 180}), text);
}

TEST_F(SelectionTest, ResizeHandlesFollowTheScreenAtAnyRotation)
{
    struct Case {
        int rotation;
        int handle;
        float distance;  // outward along the handle's screen direction
        float width, height;
    };
    // Handle 4 points to the object's right, 6 to its bottom, 0 to its top-left corner.
    const Case cases[] = {
        {0, 4, 50, 250, 100},   {0, 6, 30, 200, 130},   {0, 0, 20, 220, 120},   {0, 3, -40, 160, 100},
        {90, 4, 50, 250, 100},  {90, 6, 30, 200, 130},  {200, 4, 50, 250, 100}, {200, 6, 30, 200, 130},
    };
    // Sizes start from 200 by 100. Handle 4 moved out 50 gives width 250, handle 6 moved 30 gives
    // height 130, handle 0 moved 20 on both axes gives 220 by 120, and handle 3 moved 40 inward
    // gives 160. The same sizes at 90 and 200 degrees show that the drag is read along the
    // handle's direction on screen.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rotation " << c.rotation << " handle " << c.handle);
        CDlgCanvas& canvas = Make(0);
        CSLWGraphic* box = Add(canvas, Shape(GRAPHIC_RECTANGLE, {200, 200}, {400, 300}, 4, 0xFF000000), c.rotation);
        Select(canvas, box);
        const PointF centre = box->m_ptCenter;
        const PointF h = box->m_handles[c.handle];
        // The outward direction is the unit vector from the centre to the handle, scaled to the
        // case's distance.
        float dx = h.X - centre.X, dy = h.Y - centre.Y;
        const float length = std::sqrt(dx * dx + dy * dy);
        dx = dx / length * c.distance;
        dy = dy / length * c.distance;
        if (c.handle == 0) {  // along the diagonal, both edges by the distance
            // For the corner, the sign of each component is kept and each axis moves the full
            // distance, instead of the distance being split along the diagonal.
            dx = dx / std::fabs(dx) * c.distance;
            dy = dy / std::fabs(dy) * c.distance;
        }
        const POINT start = At(h);
        const auto step = [&](float fx, float fy) {
            return POINT{static_cast<LONG>(start.x + std::lround(fx)), static_cast<LONG>(start.y + std::lround(fy))};
        };
        // A half-way point is included so the gesture sees a move before it ends.
        Drag(canvas, 0, {start, step(dx / 2, dy / 2), step(dx, dy)});
        CSLWGraphic* now = Page(canvas).GetGraphic(0);
        EXPECT_NEAR(Bounds(now).Width, c.width, 2.0f);
        EXPECT_NEAR(Bounds(now).Height, c.height, 2.0f);
        EXPECT_EQ(now->m_nRotation, c.rotation);
        // The resize forms one undo group, so a single Undo brings the width back to 200.
        EXPECT_EQ(UndoGroups(Page(canvas)), 1);
        Page(canvas).m_undo.Undo(&canvas, &Page(canvas));
        EXPECT_NEAR(Bounds(Page(canvas).GetGraphic(0)).Width, 200, 0.01f);
    }
}

TEST_F(SelectionTest, ALeftHandleDraggedPastTheRightEdgeStopsAtTheMinimumFrame)
{
    CDlgCanvas& canvas = Make(0);
    CSLWGraphic* box = Add(canvas, Shape(GRAPHIC_RECTANGLE, {200, 200}, {400, 300}, 4, 0xFF000000));
    Select(canvas, box);
    // Handle 3 is the left edge handle at x 200. Dragging it 500 to the right takes it to 700,
    // past the right edge at 400.
    const POINT left = At(box->m_handles[3]);
    Drag(canvas, 0, {left, POINT{left.x + 200, left.y}, POINT{left.x + 500, left.y}});
    CSLWGraphic* now = Page(canvas).GetGraphic(0);
    // The width clamps to GetMinFrameSize rather than flipping, while the right edge stays at 400.
    EXPECT_NEAR(now->m_rcFrame.Width, static_cast<float>(now->GetMinFrameSize()), 1.0f);
    EXPECT_NEAR(now->GetPointsBounds().X + now->GetPointsBounds().Width, 400, 1.0f) << "the right edge stays";
}

TEST_F(SelectionTest, RotateHandleTurnsByTheAngleAboutTheCentre)
{
    CDlgCanvas& canvas = Make(0);
    CSLWGraphic* box = Add(canvas, Shape(GRAPHIC_RECTANGLE, {200, 200}, {400, 300}, 4, 0xFF000000));
    Select(canvas, box);
    // Handle 8 is the rotate grip.
    const POINT grip = At(box->m_handles[8]);
    const PointF c = box->m_ptCenter;
    // Through the centre itself (no angle there) to the right of it: a quarter turn clockwise.
    Drag(canvas, 0, {grip, At(c), POINT{static_cast<LONG>(std::lround(c.X) + 91), static_cast<LONG>(std::lround(c.Y))}});
    EXPECT_EQ(Page(canvas).GetGraphic(0)->m_nRotation, 90);
    EXPECT_EQ(UndoGroups(Page(canvas)), 1);
}

TEST_F(SelectionTest, TwoFingersPinchInsideTheFrameAndPressAnewOutsideIt)
{
    CDlgCanvas& canvas = Make(0);
    // Both devices are touch, so a second press can join the first as a pinch.
    for (int d : {0, 1})
        main_->m_devices[static_cast<size_t>(d)].m_isTouch = 1;
    // The box is filled, so a press in its interior hits the body.
    CSLWGraphic* box = Add(canvas, Shape(GRAPHIC_RECTANGLE, {200, 200}, {400, 300}, 4, 0xFF000000, 0xFF00FF00));
    canvas.BeginStroke(0, POINT{250, 250}, 0);
    EXPECT_EQ(canvas.m_selOperation, 13);
    // The second finger, at 350, 250, is inside the frame, so it becomes the secondary device.
    canvas.BeginStroke(1, POINT{350, 250}, 0);
    ASSERT_EQ(canvas.m_selSecondaryDevice, 1);
    // The second finger moves away along the line between them: scaling.
    for (int x = 360; x <= 420; x += 10)
        canvas.ContinueStroke(1, POINT{x, 250});
    // The gap between the fingers grows from 100 to 170 px, which is enough to grow the box past
    // 230 by 110.
    EXPECT_EQ(canvas.m_selOperation, 8);
    canvas.EndStroke(1, POINT{420, 250});
    EXPECT_EQ(canvas.m_selOperation, CDlgCanvas::kNoGesture) << "either finger ends the gesture";
    const RectF after = Bounds(Page(canvas).GetGraphic(0));
    EXPECT_GT(after.Width, 230.0f);
    EXPECT_GT(after.Height, 110.0f);
    EXPECT_EQ(UndoGroups(Page(canvas)), 1);
    // Finger 0 is still down and must be released before the second part begins.
    canvas.EndStroke(0, POINT{250, 250});

    // A second finger outside the frame is an ordinary press: it ends no gesture of its own and starts none.
    canvas.BeginStroke(0, POINT{250, 250}, 0);
    EXPECT_EQ(canvas.m_selOperation, 13);
    canvas.BeginStroke(1, POINT{900, 700}, 0);
    EXPECT_EQ(canvas.m_selSecondaryDevice, -1);
    EXPECT_EQ(canvas.m_selPrimaryDevice, 0);
    canvas.EndStroke(1, POINT{900, 700});
    canvas.EndStroke(0, POINT{250, 250});
    (void)box;
}

TEST_F(SelectionTest, ABodyPressMovesOnlyOnceItTravelledTheGestureDistance)
{
    CDlgCanvas& canvas = Make(0);
    CSLWGraphic* box = Add(canvas, Shape(GRAPHIC_RECTANGLE, {200, 200}, {400, 300}, 4, 0xFF000000, 0xFF00FF00));
    canvas.BeginStroke(0, POINT{230, 220}, 0);
    EXPECT_EQ(canvas.m_selOperation, 13);
    // A move of 10 px from the press keeps it a press; at 30 px it crosses the gesture distance
    // and becomes a move.
    canvas.ContinueStroke(0, POINT{240, 220});
    EXPECT_EQ(canvas.m_selOperation, 13) << "10 px: still a press";
    canvas.ContinueStroke(0, POINT{260, 220});
    EXPECT_EQ(canvas.m_selOperation, 12);
    canvas.ContinueStroke(0, POINT{280, 240});
    canvas.EndStroke(0, POINT{280, 240});
    // The offset is measured from the press at (230, 220) to (280, 240), which is 50 and 20, not
    // from where the threshold was crossed.
    EXPECT_FLOAT_EQ(Bounds(Page(canvas).GetGraphic(0)).X, 200 + 50) << "the whole way from the press";
    EXPECT_FLOAT_EQ(Bounds(Page(canvas).GetGraphic(0)).Y, 200 + 20);
    EXPECT_EQ(UndoGroups(Page(canvas)), 1);
    // The device's exclusive hold is released when the stroke ends.
    EXPECT_EQ(canvas.m_exclusiveDevice, -1);
    (void)box;
}

TEST_F(SelectionTest, InfiniteCloningMovesACopyAndOneUndoRemovesIt)
{
    CDlgCanvas& canvas = Make(0);
    CSLWGraphic* box = Add(canvas, Shape(GRAPHIC_RECTANGLE, {200, 200}, {400, 300}, 4, 0xFF000000, 0xFF00FF00));
    // Marks the box infinite: dragging it moves a copy and leaves the original in place.
    box->m_bInfinite = 1;
    const int originalId = box->m_nId;
    // The drag covers 100, 10 from the press point.
    Drag(canvas, 0, {{300, 250}, {330, 250}, {400, 260}});
    CSLWPage& page = Page(canvas);
    ASSERT_EQ(page.GetGraphicCount(), 2);
    CSLWGraphic* original = page.FindGraphic(originalId);
    ASSERT_NE(original, nullptr);
    EXPECT_FLOAT_EQ(Bounds(original).X, 200);
    EXPECT_FLOAT_EQ(Bounds(original).Y, 200);
    CSLWGraphic* copy = page.GetGraphic(1);
    EXPECT_NE(copy->m_nId, originalId);
    // The copy is offset by 20 on each axis and then moved by the drag: 200 + 20 + 100 = 320 and
    // 200 + 20 + 10 = 230.
    EXPECT_FLOAT_EQ(Bounds(copy).X, 200 + 20 + 100);
    EXPECT_FLOAT_EQ(Bounds(copy).Y, 200 + 20 + 10);
    // The copy does not carry the infinite flag.
    EXPECT_EQ(copy->m_bInfinite, 0);
    // Creating and moving the copy form one undo group, so a single Undo leaves only the original.
    EXPECT_EQ(UndoGroups(page), 1);
    page.m_undo.Undo(&canvas, &page);
    ASSERT_EQ(page.GetGraphicCount(), 1);
    EXPECT_FLOAT_EQ(Bounds(page.GetGraphic(0)).X, 200);
}

TEST_F(SelectionTest, RubberBandTakesWholeObjectsAndGroupsWithAChildInside)
{
    CDlgCanvas& canvas = Make(0);
    CSLWPage& page = Page(canvas);
    // This box lies wholly within the band from (85, 85) to (300, 300). The next one reaches x
    // 450, so the band does not take it.
    CSLWGraphic* inside = Add(canvas, Shape(GRAPHIC_RECTANGLE, {110, 110}, {150, 150}, 2, 0xFF000000));
    CSLWGraphic* half = Add(canvas, Shape(GRAPHIC_RECTANGLE, {250, 110}, {450, 150}, 2, 0xFF000000));
    // A group of one child inside the band and one far outside.
    CUIntArray ids;
    // Line a lies inside the band and b far outside it. Their group is still taken because one
    // child is inside.
    CSLWGraphic* a = Add(canvas, Shape(GRAPHIC_LINE, {120, 250}, {180, 250}, 2, 0xFF000000));
    CSLWGraphic* b = Add(canvas, Shape(GRAPHIC_LINE, {600, 600}, {700, 600}, 2, 0xFF000000));
    ids.Add(static_cast<UINT>(a->m_nId));
    ids.Add(static_cast<UINT>(b->m_nId));
    CUndoBatch batch;
    CSLWGroup* group = page.GroupSelection(ids, batch, nullptr);
    ASSERT_NE(group, nullptr);
    const int groupId = group->m_nId;
    // The inside object selected already: the band over it does not list it twice.
    page.m_selection.RemoveAll();
    Select(canvas, inside);
    // Automatic grouping in entry 0 is set to continue into the group, anchored on a.
    canvas.m_autoGroups[0] = _AUTOGROUP_INFO{a->m_nId, groupId};
    Drag(canvas, 0, {{85, 85}, {200, 200}, {300, 300}});
    // The press on empty space emptied the selection first; the band then took what lies wholly inside.
    std::vector<int> selected;
    for (INT_PTR i = 0; i < page.m_selection.GetSize(); ++i)
        selected.push_back(static_cast<int>(page.m_selection[i]));
    // The box appears first and only once, then the group; the band lists neither the half-covered
    // box nor the group's children.
    EXPECT_EQ(selected, (std::vector<int>{inside->m_nId, groupId}));
    (void)half;
    EXPECT_EQ(canvas.m_autoGroups[0].nGroupId, 0) << "selecting the group ends automatic grouping into it";

    // A second band over the same objects adds no id twice.
    canvas.SelectInBand(0, RECT{100, 100, 300, 300});
    // Banding the same objects again leaves the count at 2.
    EXPECT_EQ(page.m_selection.GetSize(), 2);
}

TEST_F(SelectionTest, PressingAStrokeEndsAutomaticGroupingIntoIt)
{
    CDlgCanvas& canvas = Make(0);
    CSLWGraphic* line = Add(canvas, Shape(GRAPHIC_LINE, {100, 100}, {300, 100}, 4, 0xFF000000));
    // Entry 2 is anchored on the line. Device 0 presses it, yet entry 2 is cleared, so the match
    // is by anchor id.
    canvas.m_autoGroups[2] = _AUTOGROUP_INFO{line->m_nId, 0};
    canvas.BeginStroke(0, POINT{200, 100}, 0);
    canvas.EndStroke(0, POINT{200, 100});
    EXPECT_EQ(canvas.m_autoGroups[2].nAnchorId, 0);
    // The press also selects the line alone.
    ASSERT_EQ(Page(canvas).m_selection.GetSize(), 1);
    EXPECT_EQ(static_cast<int>(Page(canvas).m_selection[0]), line->m_nId);
}

TEST_F(SelectionTest, AngleOfAVectorIsClockwiseInWholeDegrees)
{
    struct Case {
        double dx, dy;
        int degrees;
    };
    // pi is taken in single precision and the angle truncated, so exact diagonals and the downward axis land a
    // degree low; turns are differences of two such angles.
    const Case cases[] = {{1, 0, 0}, {0, 1, 89}, {-1, 0, 180}, {0, -1, 270}, {1, 1, 44}, {-1, -1, 224}, {0, 0, 0}};
    // Angles grow clockwise on screen, where y points down: (0, 1) points down and gives 89, (0,
    // -1) points up and gives 270, and the zero vector gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(CDlgCanvas::AngleDegrees(c.dx, c.dy), c.degrees) << c.dx << "," << c.dy;
}

}  // namespace
