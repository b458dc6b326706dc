// Stroke input on the canvas: the shapes each tool's press, moves and release make, the commit 32 ms after the
// pen-up on the window's thread as one undo step, automatic grouping (also after its anchor left the page),
// erasing as one undo group, the exclusive tools and the screen-saver wake.
#include <cmath>
#include <thread>

#include "board/canvas/tests/CanvasFixture.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWPage.h"
#include "board/panels/DlgLupe.h"
#include "platform/window/KeyInput.h"

using Gdiplus::PointF;
using namespace slwtest;

namespace {

// Fixture on top of CanvasTest with six device records, all drawing with pen kind 1 in red at
// width 4. Sent key inputs are cleared and the screen saver is reported off, so each test starts
// from the same state.
class StrokeTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        // Sent key inputs are recorded across tests, so the screen-saver test would count earlier
        // sends without this reset.
        platform::window::testing::ResetSentKeyInputs();
        platform::window::testing::SetScreenSaverRunning(false);
        // Devices 0 to 5 are valid. The refused-press test relies on 7 lying outside this table.
        main_->m_devices.resize(6);
        for (CMouseInfo& d : main_->m_devices)
            d.m_penCurrent = _PEN_INFO{1, 0xFFFF0000, 0, 4};
    }
    void TearDown() override
    {
        // Switched off again so that a test that turned the screen saver on does not leave it on
        // for the next one.
        platform::window::testing::SetScreenSaverRunning(false);
        CanvasTest::TearDown();
    }
    // Gives a device a new current pen of the given kind in red. Kind 9, the tool these tests
    // erase with, also gets its eraser width set, because the erasing path reads that width rather
    // than the pen's.
    void Tool(int device, int kind, int width = 4)
    {
        CMouseInfo& record = main_->m_devices[static_cast<size_t>(device)];
        record.m_penCurrent = _PEN_INFO{kind, 0xFFFF0000, 0, width};
        if (kind == 9)
            record.m_penEraser.nWidth = width;
    }
    // A drag of a device through the points (the first is the press, the last the release).
    static void Drag(CDlgCanvas& canvas, int device, std::initializer_list<POINT> points)
    {
        // The list must hold at least one point. Every point after the first is sent as a move,
        // the last one included, and then the release repeats the last point.
        const POINT* p = points.begin();
        canvas.BeginStroke(device, *p, 0);
        for (++p; p != points.end(); ++p)
            canvas.ContinueStroke(device, *p);
        canvas.EndStroke(device, *(points.end() - 1));
    }
    // Moves the clock and lets the watcher's pass and the window's commit run.
    static void Wait(CDlgCanvas& canvas, uint64_t ms)
    {
        // The clock moves before the pass so that the watcher sees the elapsed time. StrokeEndPass
        // runs the watcher's check directly. Pumping then runs the commit it posted to the window.
        platform::clock::Advance(ms);
        canvas.StrokeEndPass();
        platform::window::testing::PumpMessages();
    }
    static CSLWPage& Page(CDlgCanvas& canvas) { return *canvas.m_pages.GetCurrentPage(); }
    static int UndoGroups(CSLWPage& page)
    {
        // Counts the records that start a group, which is the number of undo steps, not the number
        // of records.
        int groups = 0;
        for (const auto& record : page.m_undo.m_undoList)
            groups += record->m_bGroupStart ? 1 : 0;
        return groups;
    }
};

TEST_F(StrokeTest, EachToolsPressMovesAndReleaseGiveItsShape)
{
    struct Case {
        const char* name;
        int tool;
        float scale;  // 1: the 1:1 view
        std::vector<POINT> path;
        PointF p0, p1;
    };
    // Case table, where p1 is the last point. A text tap gives the 174 x 80 default box (300 + 174
    // = 474, 300 + 80 = 380). Squares and circles take the larger side and keep each direction's
    // sign: (100,100) to (70,110) has sides 30 and 10, so the last point is (70,130). A pen tap
    // and a flat rectangle each gain one pixel.
    const Case cases[] = {
        {"pen tap", 1, 1, {{100, 100}}, {100, 100}, {101, 101}},
        {"text tap", 14, 1, {{300, 300}}, {300, 300}, {474, 380}},
        {"short text drag", 14, 1, {{300, 300}, {310, 305}}, {300, 300}, {474, 380}},
        {"text drag over 20 px", 14, 1, {{300, 300}, {330, 310}}, {300, 300}, {332, 332}},
        {"text drag under 40 px at half scale", 14, 0.5f, {{300, 300}, {325, 305}}, {300, 300}, {474, 380}},
        {"text drag to the left edge", 14, 1, {{10, 300}, {0, 300}}, {174, 300}, {0, 380}},
        {"square down-right", 5, 1, {{100, 100}, {140, 120}}, {100, 100}, {140, 140}},
        {"square up-left", 5, 1, {{100, 100}, {70, 110}}, {100, 100}, {70, 130}},
        {"circle", 3, 1, {{200, 200}, {180, 250}}, {200, 200}, {150, 250}},
        {"horizontal rectangle", 6, 1, {{100, 100}, {200, 100}}, {100, 100}, {200, 101}},
    };
    CDlgCanvas& canvas = Make(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scale is set for each case and reset to 1 at the end of the loop, so the half-scale
        // case affects only itself.
        canvas.m_viewScale = c.scale;
        Tool(0, c.tool);
        canvas.BeginStroke(0, c.path.front(), 0);
        for (size_t i = 1; i < c.path.size(); ++i)
            canvas.ContinueStroke(0, c.path[i]);
        canvas.EndStroke(0, c.path.back());
        ASSERT_NE(canvas.m_strokes[0], nullptr);
        const auto& pts = canvas.m_strokes[0]->m_points;
        ASSERT_GE(pts.size(), 2u);
        EXPECT_EQ(pts.front().X, c.p0.X);
        EXPECT_EQ(pts.front().Y, c.p0.Y);
        EXPECT_EQ(pts.back().X, c.p1.X);
        EXPECT_EQ(pts.back().Y, c.p1.Y);
        // Discarding the stroke and clearing the ended-stroke list stops the next case's press
        // from committing this stroke first.
        canvas.DiscardStroke(0);
        canvas.m_strokeEnds.RemoveAll();
        canvas.m_viewScale = 1.0f;
    }
}

TEST_F(StrokeTest, MovingStraightBackIsNudgedOnePixelAndMovesAfterPenUpAreDropped)
{
    CDlgCanvas& canvas = Make(0);
    // Going to 110 and back to 100 would repeat the point (100,100), so the third point is
    // expected one pixel up at y 99.
    canvas.BeginStroke(0, POINT{100, 100}, 0);
    canvas.ContinueStroke(0, POINT{110, 100});
    canvas.ContinueStroke(0, POINT{100, 100});
    ASSERT_EQ(canvas.m_strokes[0]->m_points.size(), 3u);
    EXPECT_EQ(canvas.m_strokes[0]->m_points[2].X, 100);
    EXPECT_EQ(canvas.m_strokes[0]->m_points[2].Y, 99) << "a horizontal reversal moves up";
    canvas.ContinueStroke(0, POINT{100, 120});
    canvas.ContinueStroke(0, POINT{100, 100});
    EXPECT_EQ(canvas.m_strokes[0]->m_points.back().X, 99) << "a vertical reversal moves left";
    canvas.EndStroke(0, POINT{100, 100});
    // The point count is taken at the release. A move after pen-up must leave it unchanged.
    const size_t ended = canvas.m_strokes[0]->m_points.size();
    canvas.ContinueStroke(0, POINT{300, 300});
    EXPECT_EQ(canvas.m_strokes[0]->m_points.size(), ended);
}

TEST_F(StrokeTest, WatcherCommitsOnTheWindowsThreadMoreThan32msAfterPenUp)
{
    CDlgCanvas& canvas = Make(0);
    Drag(canvas, 0, {{100, 100}, {150, 120}, {200, 100}});
    // 31 ms is still inside the 32 ms wait, so the stroke stays pending and nothing is on the
    // page.
    Wait(canvas, 31);
    EXPECT_NE(canvas.m_strokes[0], nullptr) << "31 ms after the pen-up the stroke waits";
    EXPECT_EQ(Page(canvas).GetGraphicCount(), 0);
    // 31 + 2 = 33 ms, which is past the wait, so the watcher's commit has run by the time the pump
    // returns.
    Wait(canvas, 2);
    EXPECT_EQ(canvas.m_strokes[0], nullptr) << "33 ms after it, it is committed";
    ASSERT_EQ(Page(canvas).GetGraphicCount(), 1);
    EXPECT_GT(Page(canvas).GetGraphic(0)->m_points.size(), 3u) << "smoothed into more points";
    EXPECT_EQ(UndoGroups(Page(canvas)), 1);
    // The commit must run on the thread that owns the window, here the test thread, not on the
    // watcher's thread.
    EXPECT_EQ(canvas.m_lastCommitThread, std::this_thread::get_id());
    EXPECT_EQ(canvas.m_contentModified, 1);
    EXPECT_GE(main_->CountCalls("UpdateUndoRedoButtons"), 1);

    // A press of the same device 10 ms after its pen-up commits the ended stroke at once.
    canvas.ResetAllAutoGroups();
    // Automatic groups were reset just before, so this stroke stands as its own object instead of
    // joining the first one.
    Drag(canvas, 1, {{300, 300}, {350, 300}});
    // 10 ms is under the 32 ms wait. The count of 2 at the press shows that the press itself
    // committed the ended stroke.
    platform::clock::Advance(10);
    canvas.BeginStroke(1, POINT{400, 400}, 0);
    EXPECT_EQ(Page(canvas).GetGraphicCount(), 2);
    EXPECT_EQ(UndoGroups(Page(canvas)), 2) << "one undo step per stroke";
    canvas.EndStroke(1, POINT{400, 400});
    // The stroke begun at (400,400) is left to the watcher, which makes the third undo step.
    Wait(canvas, 40);
    EXPECT_EQ(UndoGroups(Page(canvas)), 3);
}

TEST_F(StrokeTest, StrokesOfADeviceGroupUntilItsToolChanges)
{
    CDlgCanvas& canvas = Make(0);
    auto stroke = [&](int device, int y) {
        Drag(canvas, device, {{100, y}, {200, y + 5}});
        Wait(canvas, 40);
    };
    stroke(0, 100);
    // After its commit the first stroke becomes the device's anchor, and the next stroke of the
    // same device joins it.
    EXPECT_NE(canvas.m_autoGroups[0].nAnchorId, 0);
    stroke(0, 150);
    CSLWPage& page = Page(canvas);
    ASSERT_EQ(page.GetGraphicCount(), 1);
    ASSERT_EQ(page.GetGraphic(0)->m_nType, GRAPHIC_GROUP);
    EXPECT_EQ(static_cast<CSLWGroup*>(page.GetGraphic(0))->GetChildCount(), 2);

    // A stroke added to an existing group is expected to add exactly one UNDO_CHANGED record, not
    // a new object.
    const size_t before = page.m_undo.m_undoList.size();
    stroke(0, 200);
    ASSERT_EQ(page.GetGraphicCount(), 1);
    EXPECT_EQ(static_cast<CSLWGroup*>(page.GetGraphic(0))->GetChildCount(), 3);
    ASSERT_EQ(page.m_undo.m_undoList.size(), before + 1) << "the third stroke is one changed record";
    EXPECT_EQ(page.m_undo.m_undoList.back()->m_nAction, UNDO_CHANGED);

    // Stands in for a tool change: the anchor is dropped, so the next stroke is not grouped.
    canvas.ResetAutoGroup(0);
    stroke(0, 300);
    EXPECT_EQ(page.GetGraphicCount(), 2) << "after a tool change a new stroke stands alone";

    // Two touch contacts share the slot of the first touch record.
    main_->m_devices[2].m_isTouch = 1;
    main_->m_devices[3].m_isTouch = 1;
    // Both touch records point at record 2's slot, so devices 2 and 3 share one anchor and their
    // strokes form one group (count 3, the third being a group).
    main_->m_nTouchDevice = 2;
    stroke(2, 400);
    stroke(3, 450);
    EXPECT_EQ(page.GetGraphicCount(), 3);
    EXPECT_EQ(page.GetGraphic(2)->m_nType, GRAPHIC_GROUP);
}

TEST_F(StrokeTest, AnAnchorThatLeftThePageIsNoAnchor)
{
    CDlgCanvas& canvas = Make(0);
    auto stroke = [&](int y) {
        Drag(canvas, 0, {{100, y}, {200, y}});
        Wait(canvas, 40);
    };
    // Undone.
    stroke(100);
    // Undo removes the anchor from the page. The next stroke must not be grouped with the removed
    // object.
    Page(canvas).m_undo.Undo(&canvas, &Page(canvas));
    ASSERT_EQ(Page(canvas).GetGraphicCount(), 0);
    stroke(150);
    ASSERT_EQ(Page(canvas).GetGraphicCount(), 1);
    EXPECT_NE(Page(canvas).GetGraphic(0)->m_nType, GRAPHIC_GROUP);

    // Erased.
    canvas.ResetAllAutoGroups();
    // The page is cleared so the erasing part starts with only the new anchor stroke at y 200.
    canvas.ClearPage();
    stroke(200);
    // A 60 px eraser swept back and forth along y 200 covers the whole stroke from 100 to 200, so
    // it is removed entirely and the next stroke stands alone.
    Tool(1, 9, 60);
    Drag(canvas, 1, {{150, 200}, {100, 200}, {150, 200}, {200, 200}});
    ASSERT_EQ(Page(canvas).GetGraphicCount(), 0);
    stroke(250);
    EXPECT_EQ(Page(canvas).GetGraphicCount(), 1);

    // On another page.
    canvas.AddPage(1);
    // The anchor stays on the previous page, so the first stroke on the new page is not grouped.
    stroke(300);
    EXPECT_EQ(Page(canvas).GetGraphicCount(), 1);
    EXPECT_NE(Page(canvas).GetGraphic(0)->m_nType, GRAPHIC_GROUP);
}

TEST_F(StrokeTest, ErasingIsOneUndoGroupAndExclusiveToolsWaitTheirTurn)
{
    CDlgCanvas& canvas = Make(0);
    Drag(canvas, 0, {{100, 100}, {300, 100}});
    Wait(canvas, 40);
    canvas.ResetAllAutoGroups();
    Drag(canvas, 0, {{100, 200}, {300, 200}});
    Wait(canvas, 40);
    CSLWPage& page = Page(canvas);
    // Baseline of undo steps from the two committed horizontal strokes at y 100 and y 200.
    const int groups = UndoGroups(page);

    Tool(1, 9, 20);
    Tool(2, 9, 20);
    canvas.BeginStroke(1, POINT{200, 50}, 0);
    EXPECT_EQ(canvas.m_erasingDevice, 1);
    // Only one eraser runs at a time. Device 2's press is refused and m_erasingDevice stays 1.
    canvas.BeginStroke(2, POINT{200, 250}, 0);
    EXPECT_EQ(canvas.m_erasingDevice, 1) << "a second eraser is refused";
    // The vertical sweep at x 200 from y 50 to 220 crosses both strokes, cutting each in two (2 ×
    // 2 = 4 objects). The cuts form one undo step, so a single undo restores the 2 strokes.
    canvas.ContinueStroke(1, POINT{200, 100});
    canvas.ContinueStroke(1, POINT{200, 150});
    canvas.ContinueStroke(1, POINT{200, 200});
    canvas.EndStroke(1, POINT{200, 220});
    EXPECT_EQ(page.GetGraphicCount(), 4) << "both strokes cut in two";
    EXPECT_EQ(UndoGroups(page), groups + 1);
    page.m_undo.Undo(&canvas, &page);
    EXPECT_EQ(page.GetGraphicCount(), 2);

    // A text area holds the canvas; another device's text press is ignored.
    Tool(3, 14);
    // Device 3's text press holds the canvas, so device 4's text press creates no stroke.
    Tool(4, 14);
    canvas.BeginStroke(3, POINT{400, 400}, 0);
    canvas.BeginStroke(4, POINT{500, 400}, 0);
    EXPECT_EQ(canvas.m_strokes[4], nullptr);
    canvas.EndStroke(3, POINT{400, 400});

    // While the camera canvas holds an exclusive device, the overlay refuses exclusive tools.
    CDlgCanvas& camera = Make(2);
    // While another canvas, registered as the camera, holds exclusive device 5, this canvas
    // refuses device 2's eraser but still takes device 0's pen. Both values are restored so the
    // fixture does not keep pointing at the camera canvas.
    main_->m_pCamera = &camera;
    camera.m_exclusiveDevice = 5;
    canvas.BeginStroke(2, POINT{200, 250}, 0);
    EXPECT_EQ(canvas.m_erasingDevice, -1);
    canvas.BeginStroke(0, POINT{200, 250}, 0);
    EXPECT_NE(canvas.m_strokes[0], nullptr) << "the pen is no exclusive tool";
    camera.m_exclusiveDevice = -1;
    main_->m_pCamera = nullptr;
}

TEST_F(StrokeTest, PressesThatAreRefusedOnEntry)
{
    CDlgCanvas& canvas = Make(0);
    // Each press is refused on entry: indices 16, -1 and 7 lie outside the table, and the last two
    // are blocked by the main dialog's flag and then by the canvas's own flag. No stroke slot may
    // be filled.
    canvas.BeginStroke(16, POINT{10, 10}, 0);
    canvas.BeginStroke(-1, POINT{10, 10}, 0);
    canvas.BeginStroke(7, POINT{10, 10}, 0);  // outside the main dialog's table of 6
    main_->m_nStrokeInputBlocked = 1;
    canvas.BeginStroke(0, POINT{10, 10}, 0);
    main_->m_nStrokeInputBlocked = 0;
    canvas.m_inputBlocked = 1;
    canvas.BeginStroke(0, POINT{10, 10}, 0);
    canvas.m_inputBlocked = 0;
    for (CSLWGraphic* stroke : canvas.m_strokes)
        EXPECT_EQ(stroke, nullptr);
}

TEST_F(StrokeTest, CameraCanvasInMouseModeDrawsWithDeviceZerosTool)
{
    // Mode 1 with the camera open makes the camera canvas take real mouse input as device 0.
    main_->m_nMode = 1;
    main_->m_bCameraOpened = TRUE;
    CMouseInfo& mouse = main_->m_devices[0];
    // Device 0 holds the magnifier, with a blue width-6 pen saved. The press is expected to swap
    // in the saved pen, and the committed stroke is blue and starts at the press point x 200.
    mouse.m_penCurrent = _PEN_INFO{kToolMagnifier, 0, 0, 1};
    mouse.m_penSaved = _PEN_INFO{1, 0xFF0000FF, 0, 6};
    CDlgCanvas& camera = Make(2);
    using platform::window::testing::Button;
    platform::window::testing::MouseDown(Button::Left, 200, 200);
    platform::window::testing::MouseMove(300, 250);
    platform::window::testing::MouseUp(Button::Left, 300, 250);
    platform::window::testing::PumpMessages();
    EXPECT_EQ(mouse.m_penCurrent.nKind, 1) << "the magnifier gave way to the saved tool";
    Wait(camera, 40);
    ASSERT_EQ(Page(camera).GetGraphicCount(), 1);
    EXPECT_EQ(Page(camera).GetGraphic(0)->m_clrStroke, 0xFF0000FFu);
    EXPECT_EQ(Page(camera).GetGraphic(0)->m_points.front().X, 200);
}

TEST_F(StrokeTest, RunningScreenSaverGetsOneControlDownAndUp)
{
    CDlgCanvas& canvas = Make(0);
    // Without a running screen saver a press sends no keys. With one running, a press sends a
    // single Control down and up, both with the extended-key flag, and scan code 0x1D.
    canvas.BeginStroke(0, POINT{10, 10}, 0);
    EXPECT_TRUE(platform::window::testing::SentKeyInputs().empty());
    canvas.EndStroke(0, POINT{10, 10});
    platform::window::testing::SetScreenSaverRunning(true);
    canvas.BeginStroke(0, POINT{20, 20}, 0);
    const auto sent = platform::window::testing::SentKeyInputs();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].wVk, VK_CONTROL);
    EXPECT_EQ(sent[0].dwFlags, static_cast<DWORD>(KEYEVENTF_EXTENDEDKEY));
    EXPECT_EQ(sent[1].wVk, VK_CONTROL);
    EXPECT_EQ(sent[1].dwFlags, static_cast<DWORD>(KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP));
    EXPECT_EQ(sent[0].wScan, 0x1D);
}

TEST_F(StrokeTest, CommittedInkLooksAsTheWholeStrokePaintedAtOnce)
{
    // The incremental drawing while the pen moves ends in the same layer as painting the committed stroke.
    CDlgCanvas& canvas = Make(0);
    // Half-transparent yellow at width 20, so any place drawn twice where incremental pieces meet
    // would show darker.
    main_->m_devices[0].m_penCurrent = _PEN_INFO{1, 0x80FFFF00, 0, 20};
    canvas.BeginStroke(0, POINT{100, 300}, 0);
    // Sixty moves, 9 px apart, along a sine wave of amplitude 80. Painting after each one builds
    // the object layer piece by piece.
    for (int i = 1; i <= 60; ++i) {
        canvas.ContinueStroke(0, POINT{100 + i * 9, 300 + static_cast<LONG>(80 * std::sin(i / 6.0))});
        canvas.OnPaint();
    }
    // While the pen moves: as the whole stroke in progress painted at once, but for the edges where pieces meet.
    CDIB whole;
    // A negative height makes a top-down 32-bit bitmap, the same row order as the object layer.
    whole.Create(canvas.m_objectLayer.m_nWidth, -canvas.m_objectLayer.m_nHeight, 32);
    // The reference starts from the committed layer, then has the whole stroke in progress painted
    // over it once.
    canvas.m_committedLayer.BitBltTo(whole, 0, 0, whole.m_nWidth, whole.m_nHeight, 0, 0);
    canvas.m_paintingInProgress = true;
    canvas.PaintObject(&whole, canvas.m_strokes[0]);
    canvas.m_paintingInProgress = false;
    // Sampled every 3 px. inked counts reference pixels with alpha above 0x10, and off counts
    // those differing by more than 48. Seams may differ, but on fewer than 1 in 50 inked samples.
    int inked = 0, off = 0;
    for (int y = 150; y < 450; y += 3)
        for (int x = 50; x < 800; x += 3) {
            const DWORD a = LayerPixel(canvas.m_objectLayer, x, y), b = LayerPixel(whole, x, y);
            inked += (b >> 24) > 0x10;
            off += !Near(a, b, 48);
        }
    EXPECT_GT(inked, 400);
    EXPECT_LT(off, inked / 50) << off << " of " << inked;
    // After the commit and repaints, the layer must equal a fresh render of all objects at every 5
    // px sample, with no tolerance.
    canvas.EndStroke(0, POINT{700, 300});
    Repaint(canvas);
    Wait(canvas, 40);
    Repaint(canvas);
    CDIB expected;
    expected.Create(canvas.m_objectLayer.m_nWidth, -canvas.m_objectLayer.m_nHeight, 32);
    canvas.RenderObjects(nullptr, &expected);
    int differing = 0;
    for (int y = 150; y < 450; y += 5)
        for (int x = 50; x < 800; x += 5)
            differing += LayerPixel(canvas.m_objectLayer, x, y) != LayerPixel(expected, x, y);
    EXPECT_EQ(differing, 0);
}

// The snapshot magnifier, noting when its redraw timer fires.
class TimedLupe : public CDlgLupe {
public:
    // Timer 0 is the redraw timer. Other ids go to the base class. Timer 0 is killed on its first
    // firing, so each arming is recorded once, with the clock time.
    void OnTimer(UINT_PTR id) override
    {
        if (id != 0) {
            CDlgLupe::OnTimer(id);
            return;
        }
        KillTimer(0);
        fired.push_back(platform::clock::NowMs());
    }
    std::vector<uint64_t> fired;
};

TEST_F(StrokeTest, AVisibleSnapshotMagnifierRedraws64msAfterACommit)
{
    CDlgCanvas& canvas = Make(0);
    RegisterLupeTemplate();
    TimedLupe lupe;
    ASSERT_TRUE(lupe.Create(CDlgLupe::kTemplateId, nullptr));
    lupe.ShowWindow(SW_SHOWNOACTIVATE);
    platform::window::testing::PumpMessages();
    // Showing the magnifier may arm timer 0. It is killed and the record cleared, so only a timer
    // armed by the commit is counted.
    lupe.KillTimer(0);
    lupe.fired.clear();
    main_->m_pMagnifierInUse = &lupe;

    Drag(canvas, 0, {{100, 100}, {150, 120}});
    // 33 ms passes the 32 ms wait, so the stroke is committed here and the commit time is read
    // next.
    Wait(canvas, 33);
    ASSERT_EQ(canvas.m_strokes[0], nullptr) << "committed";
    const uint64_t committed = platform::clock::NowMs();
    // 63 ms after the commit the redraw has not fired. One more millisecond fires it, exactly 64
    // ms after the commit.
    platform::window::testing::AdvanceAndPump(63);
    EXPECT_TRUE(lupe.fired.empty());
    platform::window::testing::AdvanceAndPump(1);
    ASSERT_EQ(lupe.fired.size(), 1u);
    EXPECT_EQ(lupe.fired[0] - committed, 64u);

    // A hidden magnifier is left alone.
    lupe.ShowWindow(SW_HIDE);
    // With the magnifier hidden, a commit arms no redraw: 200 ms later there is still only the one
    // earlier firing.
    Drag(canvas, 0, {{300, 300}, {350, 320}});
    Wait(canvas, 33);
    platform::window::testing::AdvanceAndPump(200);
    EXPECT_EQ(lupe.fired.size(), 1u);
    main_->m_pMagnifierInUse = nullptr;
    lupe.DestroyWindow();
}

}  // namespace
