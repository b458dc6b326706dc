// The capture frame's placement, dragging and drawing, and the pointer marks.
#include <filesystem>
#include <memory>

#include "board/canvas/DlgCaptureRange.h"
#include "board/canvas/tests/CanvasFixture.h"
#include "platform/window/Screen.h"

using namespace slwtest;

namespace {

// Tests for the capture frame and the pointer marks: a CaptureTest fixture creates a
// CDlgCaptureRange, installs the fake main dialog in it, and calls ShowCaptureRange to place it,
// after which the tests drive its mouse handlers and drag fields directly. The tables of cases set
// the expected frame rectangles in screen pixels, starting from a 400 x 400 frame on a 1024 x 768
// screen. Other tests read pixels back from the frame's and the mark's layer bitmaps, check the
// commands sent to the main dialog, and map shape, colour and fill to picture ids.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Formats a rectangle as "left,top,right,bottom" for failure messages.
std::string Str(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

class CaptureTest : public CanvasTest {
protected:
    // Each call makes a new frame, and the one made before it is destroyed when frame_ is
    // replaced.
    CDlgCaptureRange& Frame()
    {
        frame_ = std::make_unique<CDlgCaptureRange>();
        EXPECT_TRUE(frame_->Create(IDD_LAYERED_PANEL, nullptr));
        main_->InstallIn(*frame_);
        return *frame_;
    }
    void TearDown() override
    {
        frame_.reset();
        CanvasTest::TearDown();
    }
    // A drag as the frame receives it in client coordinates.
    void Drag(CDlgCaptureRange& frame, POINT from, POINT to)
    {
        // A single move between press and release, so each case checks the result of one step.
        frame.OnLButtonDown(MK_LBUTTON, from);
        frame.OnMouseMove(MK_LBUTTON, to);
        frame.OnLButtonUp(0, to);
    }
    std::unique_ptr<CDlgCaptureRange> frame_;
};

}  // namespace

TEST_F(CaptureTest, FrameStartsCentredInItsThreeCases)
{
    struct Case {
        const char* name;
        int mode, screenKind;
        RECT whiteboardWindow;
        int pageWidth, pageHeight;
        RECT limit, start;
    };
    // Desktop: (1024 - 400) / 2 = 312 and (768 - 400) / 2 = 184. Letterboxed: the 2048 x 768 page
    // is halved to 1024 x 384, centred at y 192 to 576; 384 is under 400, so the frame takes that
    // full height. Framed: the limit is 598 x 448, so left = 101 + 99 = 200 and top = 101 + 24 =
    // 125.
    const Case cases[] = {
        {"desktop: the tool box's monitor", 0, 0, {0, 0, 1024, 768}, 1024, 768, {0, 0, 1024, 768},
         {312, 184, 712, 584}},
        {"full-screen whiteboard not at actual size: the letterboxed page, smaller than 400", 2, 1,
         {0, 0, 1024, 768}, 2048, 768, {0, 192, 1024, 576}, {312, 192, 712, 576}},
        {"framed whiteboard: the page in the drawing host, less one pixel", 2, 2, {100, 100, 700, 550}, 1024, 768,
         {101, 101, 699, 549}, {200, 125, 600, 525}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main_->m_nMode = c.mode;
        main_->m_nScreenKind = c.screenKind;
        CDlgCanvas& whiteboard = Make(1);
        whiteboard.m_pageWidth = c.pageWidth;
        whiteboard.m_pageHeight = c.pageHeight;
        const RECT& w = c.whiteboardWindow;
        whiteboard.SetWindowPos(nullptr, w.left, w.top, w.right - w.left, w.bottom - w.top,
                                SWP_NOZORDER | SWP_NOACTIVATE);
        CDlgCaptureRange& frame = Frame();
        ShowCaptureRange(main_.get(), &frame, &whiteboard);
        EXPECT_TRUE(SameRect(frame.m_rcLimit, c.limit)) << Str(frame.m_rcLimit);
        EXPECT_TRUE(SameRect(frame.m_rcCapture, c.start)) << Str(frame.m_rcCapture);
        EXPECT_TRUE(frame.IsWindowVisible());
        // Drops this case's whiteboard so each case starts with a fresh one.
        canvases_.clear();
    }
    // One call for each of the three cases.
    EXPECT_EQ(main_->CountCalls("SetToolWindowsTopMost"), 3);
}

TEST_F(CaptureTest, ResizingKeepsTheMinimumTheLimitAndTheWindow)
{
    CDlgCaptureRange& frame = Frame();
    ShowCaptureRange(main_.get(), &frame, nullptr);
    ASSERT_TRUE(SameRect(frame.m_rcCapture, RECT{312, 184, 712, 584}));
    struct Case {
        const char* name;
        int part;
        POINT grab, to;
        RECT expected;
    };
    // 632 and 504 are 312 + 320 and 184 + 320; growing to (5000, 5000) clamps to the 1024 x 768
    // limit; the left edge moved by -100 gives 212.
    const Case cases[] = {
        {"shrinking stops at 320 x 320", 7, {712, 584}, {400, 300}, {312, 184, 632, 504}},
        {"growing stops at the limit", 7, {712, 584}, {5000, 5000}, {312, 184, 1024, 768}},
        {"the left edge", 3, {312, 384}, {212, 384}, {212, 184, 712, 584}},
        {"a grab on the fixed edge gives the minimum", 4, {312, 384}, {600, 384}, {312, 184, 632, 584}},
        {"never wider than the window", 4, {313, 384}, {400, 384}, {312, 184, 1024, 584}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the range and sets the drag state by hand, so the part being dragged
        // comes from the case rather than from hit-testing a press.
        frame.SetRange(RECT{312, 184, 712, 584});
        frame.m_nActivePart = c.part;
        frame.m_rcDragStart = frame.m_rcCapture;
        frame.m_ptDragStart = c.grab;
        frame.m_bDragging = 1;
        frame.OnMouseMove(MK_LBUTTON, c.to);
        EXPECT_TRUE(SameRect(frame.m_rcCapture, c.expected)) << Str(frame.m_rcCapture);
        frame.OnLButtonUp(0, c.to);
        // Releasing the button leaves no active part, shown as -1.
        EXPECT_EQ(frame.m_nActivePart, -1);
    }
}

TEST_F(CaptureTest, PressInsideTheInsetMovesWithinTheLimit)
{
    CDlgCaptureRange& frame = Frame();
    ShowCaptureRange(main_.get(), &frame, nullptr);
    struct Case {
        const char* name;
        POINT from, to;
        RECT expected;
    };
    // A move by (50, 30) shifts all four edges; dragging to (-500, -500) stops at the top-left
    // corner and keeps the 400 x 400 size.
    const Case cases[] = {
        {"inside the inset: a move", {330, 200}, {380, 230}, {362, 214, 762, 614}},
        {"a move stops at the limit", {330, 200}, {-500, -500}, {0, 0, 400, 400}},
        {"in the 8-pixel band away from a handle: nothing", {315, 250}, {400, 300}, {312, 184, 712, 584}},
        {"on the darkened area: nothing", {50, 50}, {400, 300}, {312, 184, 712, 584}},
        {"a corner handle resizes", {712, 184}, {812, 184}, {312, 184, 812, 584}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.SetRange(RECT{312, 184, 712, 584});
        Drag(frame, c.from, c.to);
        EXPECT_TRUE(SameRect(frame.m_rcCapture, c.expected)) << Str(frame.m_rcCapture);
    }

    // While the main dialog routes the pen, a plain mouse press is not the frame's; a routed one is.
    main_->m_nMouseState = 0;
    frame.SetRange(RECT{312, 184, 712, 584});
    Drag(frame, {330, 200}, {380, 230});
    // Left unchanged at 312, so the plain press was ignored.
    EXPECT_EQ(frame.m_rcCapture.left, 312);
    frame.m_bRouted = 1;
    frame.m_nRoutedDevice = 2;
    frame.OnLButtonDown(MK_LBUTTON, {330, 200});
    frame.OnMouseMove(MK_LBUTTON, {380, 230});
    frame.EndDrag(2);
    // 312 + 50: the routed press and move from device 2 moved the frame, and EndDrag(2) ended the
    // drag.
    EXPECT_EQ(frame.m_rcCapture.left, 362);
    EXPECT_EQ(frame.m_bDragging, 0);
}

TEST_F(CaptureTest, FrameIsDarkOutsideClearInsideWithADashedEdge)
{
    // A known desktop colour behind the frame for the PNG written at the end.
    platform::screen::SetDesktopColor(RGB(230, 230, 230));
    CDlgCaptureRange& frame = Frame();
    ShowCaptureRange(main_.get(), &frame, nullptr);
    platform::window::testing::PumpMessages();
    const CDIB& layer = frame.m_dibLayer;
    // Outside the frame the layer is black at alpha 0xC8.
    EXPECT_EQ(LayerPixel(layer, 50, 50), 0xC8000000u);
    EXPECT_EQ(LayerPixel(layer, 340, 260), 0x01000000u) << "clear inside, still taking the pointer";
    EXPECT_EQ(LayerPixel(layer, 315, 260) >> 24, 0xC8u) << "the 8-pixel band stays dark";
    int light = 0, dark = 0;
    // Along the top edge (y = 184), pixels with red above 0x80 count as light and the rest as
    // dark; more than 50 of each shows the edge alternates rather than being one colour.
    for (int x = 330; x < 690; ++x) {
        const DWORD p = LayerPixel(layer, x, 184);
        (((p >> 16) & 0xFF) > 0x80 ? light : dark)++;
    }
    EXPECT_GT(light, 50) << "the dashes";
    EXPECT_GT(dark, 50) << "the gaps between them";
    // The clear inside, at alpha one, still belongs to the frame's window when hit-tested.
    EXPECT_EQ(::WindowFromPoint(POINT{340, 260}), frame.m_hWnd);
    platform::screen::Compose();
    EXPECT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "capture-frame.png"));
}

TEST_F(CaptureTest, ButtonsRaiseTheCaptureCommandAndDeactivationCancelsInTheFramedWindow)
{
    CDlgCaptureRange& frame = Frame();
    struct Case {
        COMMAND_DATA press;
        COMMAND_DATA sent;
    };
    // The first two presses each send command 134, with values 1 and 0; the third press is sent on
    // unchanged.
    const Case cases[] = {{{131, 2, 4}, {134, 1, 4}}, {{228, 2, 4}, {134, 0, 4}}, {{131, 1, 4}, {131, 1, 4}}};
    for (const Case& c : cases) {
        main_->m_commands.clear();
        COMMAND_DATA press = c.press;
        frame.OnButtonCommand(&press);
        ASSERT_EQ(main_->m_commands.size(), 1u);
        EXPECT_EQ(main_->m_commands[0].nID, c.sent.nID);
        EXPECT_EQ(main_->m_commands[0].nValue, c.sent.nValue);
        EXPECT_EQ(main_->m_commands[0].nDevice, c.sent.nDevice);
    }
    // Counts the WM_APP + 611 messages the main dialog received, which this test treats as the
    // cancel.
    auto cancels = [&] {
        int n = 0;
        for (const auto& posted : main_->m_received)
            n += posted.message == WM_APP + 611;
        return n;
    };
    frame.m_bDragging = 1;
    // Deactivation ends the drag in any mode, but posts nothing unless the mode is 2 and the
    // screen kind is 2.
    frame.OnActivate(WA_INACTIVE, nullptr, FALSE);
    platform::window::testing::PumpMessages();
    EXPECT_EQ(frame.m_bDragging, 0);
    EXPECT_EQ(cancels(), 0) << "only in the framed whiteboard";
    main_->m_nMode = 2;
    main_->m_nScreenKind = 2;
    frame.OnActivate(WA_INACTIVE, nullptr, FALSE);
    platform::window::testing::PumpMessages();
    EXPECT_EQ(cancels(), 1);
}

TEST_F(CaptureTest, PointerMarksTakeTheirSideHotSpotAndPremultipliedPicture)
{
    CDlgCursor mark;
    ASSERT_TRUE(mark.Create(CDlgCursor::kTemplateId, nullptr));
    EXPECT_TRUE(mark.GetExStyle() & WS_EX_TRANSPARENT);
    EXPECT_TRUE(mark.GetExStyle() & WS_EX_NOACTIVATE);
    struct Case {
        int kind, width;
        int side;
        POINT hot;
    };
    // The expected side and hot spot for each kind and width; the hot spots are given as offsets
    // from the (5, 5) passed to SetShape.
    const Case cases[] = {
        {1, 2, 21, {5 + 8, 5 + 8}}, {1, 10, 21, {5 + 4, 5 + 4}}, {1, 30, 36, {5 + 2, 5 + 2}},
        {3, 60, 62, {5, 5}},        {3, 106, 108, {5, 5}},       {0, 0, 34, {6, 6}},
        {5, 0, 34, {16, 16}},       {6, 0, 34, {16, 16}},        {7, 0, 34, {16, 16}},
        {8, 0, 34, {16, 16}},       {4, 24, 42, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " width " + std::to_string(c.width));
        mark.SetShape(c.kind, c.width, 5, 5, 0xFFFF643C, 6, 1);
        EXPECT_EQ(mark.m_nMarkWidth, c.side);
        RECT wr;
        mark.GetWindowRect(&wr);
        EXPECT_EQ(wr.right - wr.left, c.side);
        EXPECT_EQ(mark.m_nHotX, c.hot.x);
        EXPECT_EQ(mark.m_nHotY, c.hot.y);
        int drawn = 0;
        bool premultiplied = true;
        // Each drawn pixel must have no colour byte above its alpha, which is the rule for
        // premultiplied pixels.
        for (int y = 0; y < c.side; ++y) {
            for (int x = 0; x < c.side; ++x) {
                const DWORD p = LayerPixel(mark.m_dibLayer, x, y);
                drawn += (p >> 24) != 0;
                for (int shift = 0; shift < 24; shift += 8)
                    premultiplied = premultiplied && ((p >> shift) & 0xFF) <= (p >> 24);
            }
        }
        EXPECT_GT(drawn, 0);
        EXPECT_TRUE(premultiplied);
    }
    // Checks the layer left by the last case, kind 4.
    EXPECT_EQ(LayerPixel(mark.m_dibLayer, 20, 20), 0x01000000u) << "the invisible mark at 32 bits";
    // Kind 9 is above the highest kind in the table above, and leaves m_pMark null.
    mark.SetShape(9, 4, 0, 0, 0, 0, 0);
    EXPECT_EQ(mark.m_pMark, nullptr) << "a kind above 8 leaves no mark";
    mark.DestroyWindow();
}

TEST_F(CaptureTest, ShapeMarksPickTheirPictureByShapeFillAndColour)
{
    struct Case {
        int shape;
        DWORD colour;
        int filled, id;
    };
    // The id depends on colour and fill as well as shape, as the two shape 7 cases show (744 and
    // 745); shapes 1 and 8 give 0.
    const Case cases[] = {{2, 0xFFF5F5F5, 1, 763}, {2, 0xFF3C3C3C, 0, 768}, {3, 0xFF12B489, 1, 752},
                          {4, 0xFFFF643C, 0, 759}, {5, 0xFF0078FF, 1, 730}, {6, 0xFFFFFF00, 0, 737},
                          {7, 0xFF123456, 1, 744}, {7, 0xFFF5F5F5, 0, 745}, {1, 0xFFF5F5F5, 0, 0},
                          {8, 0xFFF5F5F5, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CDlgCursor::ShapeImageId(c.shape, c.colour, c.filled), c.id) << c.shape << " " << c.filled;
}
