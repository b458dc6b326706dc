// The canvas core: painting each kind of object, the view mappings, the layered display with its half windows
// and retry, selection frames during gestures, keys, the click guard, the settings it reads and its watcher.
#include <filesystem>
#include <memory>

#include "board/canvas/tests/CanvasFixture.h"
#include "platform/base/testing/TestFiles.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWText.h"
#include "board/services/MgrSettingData.h"
#include "board/services/RegistryAccess.h"
#include "platform/window/LayeredExtras.h"
#include "platform/window/Screen.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using namespace slwtest;

namespace {

// Opaque red as 0xAARRGGBB, the stroke colour of most objects below.
constexpr DWORD kRed = 0xFFFF0000;
// The empty pixel of an overlay canvas's layers, as the alpha test further down shows.
constexpr DWORD kEmpty = 0x01000000;

// A window that records the WM_CLOSE it is sent or posted and stays.
class CCloseRecorder : public CWnd {
public:
    // Swallows WM_CLOSE, so the window survives for the closes to be counted.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CLOSE) {
            ++m_closes;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int m_closes = 0;
};

int CountClose(const CFakeMainDialog& main)
{
    int n = 0;
    for (const auto& posted : main.m_received)
        n += posted.message == WM_CLOSE;
    return n;
}

// Pixels near the frame colour along a row of a layer.
int FramePixelsInRow(const CDIB& layer, int y, int x0, int x1)
{
    // Each colour channel may differ by up to 40 from the selection-frame colour.
    int n = 0;
    for (int x = x0; x < x1; ++x)
        n += Near(LayerPixel(layer, x, y), 0xFF91B1DA, 40);
    return n;
}

}  // namespace

// Each case paints one object on a fresh layer and probes pixels inside, on and beyond its
// outline, then checks the left edge of the bounds PaintObject returns.
TEST_F(CanvasTest, ShapesPaintAsTheirKindAndSmallOnesAsDots)
{
    CDlgCanvas& canvas = Make(0);
    struct Probe {
        int x, y;
        DWORD expected;
    };
    struct Case {
        const char* name;
        int type;
        PointF p0, p1;
        int width;
        DWORD fill;
        std::vector<Probe> probes;
        float boundsLeft;  // painted bounds: left edge in layer coordinates
    };
    // boundsLeft is the start x minus the margin the painter reports. For the width-20 dot, 100 -
    // 10 - 20 = 70. For the width-4 circle outline, 100 - 4 = 96.
    const Case cases[] = {
        {"circle smaller than its pen is a filled dot", 3, {100, 100}, {104, 104}, 20, 0,
         {{102, 102, kRed}, {110, 102, kRed}, {118, 102, kEmpty}}, 100 - 10 - 20},
        {"circle outline keeps its inside clear", 3, {100, 200}, {200, 300}, 4, 0,
         {{150, 250, kEmpty}, {100, 250, kRed}}, 100 - 4},
        {"filled ellipse", 4, {300, 200}, {400, 260}, 4, 0xFF00FF00, {{350, 230, 0xFF00FF00}}, 300 - 4},
        {"rectangle smaller than its pen is a dot", 6, {300, 100}, {303, 102}, 20, 0,
         {{301, 101, kRed}, {310, 101, kRed}}, 300 - 10 - 20},
        {"flat triangle is a dot at apex x, mid y", 7, {100, 400}, {180, 404}, 16, 0, {{140, 402, kRed}}, 100 - 96},
        {"triangle outline", 7, {300, 400}, {400, 500}, 4, 0, {{350, 470, kEmpty}, {300, 500, kRed}}, 300 - 24},
        {"line", 2, {500, 500}, {600, 500}, 6, 0, {{550, 500, kRed}, {550, 510, kEmpty}}, 500 - 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CSLWGraphic> object(Shape(c.type, c.p0, c.p1, c.width, kRed, c.fill));
        // PaintObject returns the painted bounds in layer coordinates.
        const RectF bounds = canvas.PaintObject(&canvas.m_objectLayer, object.get());
        for (const Probe& p : c.probes)
            EXPECT_TRUE(Near(LayerPixel(canvas.m_objectLayer, p.x, p.y), p.expected))
                << p.x << "," << p.y << " " << std::hex << LayerPixel(canvas.m_objectLayer, p.x, p.y);
        EXPECT_FLOAT_EQ(bounds.X, c.boundsLeft);
    }
}

// A text object's rendered bitmap is drawn only over its own width and height. The rest of the
// object's box shows the fill, or the empty pixel when there is no fill.
TEST_F(CanvasTest, TextIsClippedToItsBitmapOverItsFill)
{
    CDlgCanvas& canvas = Make(0);
    // Run once with a blue fill and once with none.
    for (DWORD fill : {0xFF0000FFu, 0u}) {
        SCOPED_TRACE(fill);
        // Re-rendering gives each pass a clean layer, so the first pass's blue cannot show through
        // in the second.
        canvas.RenderObjects();  // a clean layer
        std::unique_ptr<CSLWGraphic> object(Shape(14, {100, 100}, {300, 200}, 1, 0xFF000000, fill));
        Gdiplus::Bitmap rendered(50, 30, PixelFormat32bppARGB);
        {
            Gdiplus::Graphics g(&rendered);
            g.Clear(Gdiplus::Color(kRed));
        }
        const std::vector<RectF> lines{RectF(0, 0, 50, 30)};
        // The 50 × 30 red bitmap lands at the object's top-left (100,100). It therefore covers
        // 100..149 × 100..129, which is why 149,129 is red and 160 or 140 is not.
        static_cast<CSLWText*>(object.get())->SetRenderedBitmap(&rendered, &lines, TRUE);
        canvas.PaintObject(&canvas.m_objectLayer, object.get());
        EXPECT_TRUE(Near(LayerPixel(canvas.m_objectLayer, 110, 110), kRed));
        EXPECT_TRUE(Near(LayerPixel(canvas.m_objectLayer, 149, 129), kRed));
        const DWORD outside = fill ? fill : kEmpty;
        EXPECT_TRUE(Near(LayerPixel(canvas.m_objectLayer, 160, 110), outside)) << "beyond the bitmap's width";
        EXPECT_TRUE(Near(LayerPixel(canvas.m_objectLayer, 110, 140), outside)) << "beyond the bitmap's height";
    }
}

// The picture's left 20 columns are fully clear and its right 20 opaque green. With m_bAlpha set,
// the clear part leaves the layer untouched.
TEST_F(CanvasTest, PictureWithAlphaKeepsItsTransparencyAndItsCopyIsMadeOnce)
{
    CDlgCanvas& canvas = Make(0);
    CDIB picture;
    picture.Create(40, 20, 32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            reinterpret_cast<DWORD*>(picture.m_pBits)[y * 40 + x] = x < 20 ? 0x00000000 : 0xFF00FF00;
    std::unique_ptr<CSLWGraphic> object(Shape(8, {400, 400}, {440, 420}, 0, 0));
    auto* image = static_cast<CSLWImage*>(object.get());
    ASSERT_TRUE(image->SetPicture(picture));
    // Setting m_bAlpha makes the painter honour the picture's alpha channel.
    image->m_bAlpha = 1;
    const RectF bounds = canvas.PaintObject(&canvas.m_objectLayer, object.get());
    EXPECT_EQ(bounds.X, 400);
    EXPECT_EQ(bounds.Width, 40);
    EXPECT_EQ(LayerPixel(canvas.m_objectLayer, 405, 410), kEmpty) << "clear pixels leave the layer as it was";
    EXPECT_TRUE(Near(LayerPixel(canvas.m_objectLayer, 435, 410), 0xFF00FF00));
    // The cached ARGB bitmap is compared by address, so a second paint that made a new copy would
    // fail.
    Gdiplus::Bitmap* copy = image->GetCachedBitmap();
    ASSERT_NE(copy, nullptr);
    canvas.PaintObject(&canvas.m_objectLayer, object.get());
    EXPECT_EQ(image->GetCachedBitmap(), copy) << "the ARGB copy is made once";
}

// Object types 19 and 20 both paint as a white box with a grey left edge and a mark in the middle.
TEST_F(CanvasTest, VideoAndLinkShowAWhiteBoxWithTheMarkAndAGreyFrame)
{
    CDlgCanvas& canvas = Make(0);
    for (int type : {19, 20}) {
        SCOPED_TRACE(type);
        canvas.RenderObjects();
        std::unique_ptr<CSLWGraphic> object(Shape(type, {500, 100}, {700, 250}, 1, kRed));
        canvas.PaintObject(&canvas.m_objectLayer, object.get());
        EXPECT_EQ(LayerPixel(canvas.m_objectLayer, 505, 105), 0xFFFFFFFFu);
        EXPECT_TRUE(Near(LayerPixel(canvas.m_objectLayer, 500, 175), 0xFF7F7F7F, 30));
        EXPECT_NE(LayerPixel(canvas.m_objectLayer, 600, 175), 0xFFFFFFFFu) << "the placeholder mark";
    }
}

// The whiteboard is 1:1 at the screen's size. In a 1000 × 700 window, the 1024 × 768 page is
// scaled by height and centred across, leaving side bars.
TEST_F(CanvasTest, ViewMappingsAtActualSizeAndLetterboxed)
{
    CDlgCanvas& canvas = Make(1);
    EXPECT_TRUE(canvas.IsActualSize());
    POINT p{300, 200};
    EXPECT_TRUE(canvas.WindowToPage(p, FALSE, FALSE));
    EXPECT_EQ(p.x, 300);
    EXPECT_TRUE(canvas.PageToScreen(p));
    EXPECT_EQ(p.y, 200);

    canvas.SetWindowPos(nullptr, 100, 50, 1000, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    platform::window::testing::PumpMessages();
    EXPECT_FALSE(canvas.IsActualSize());
    // Height decides: 700 * 1024 / 768 = 933.3, rounded up to 934 px of page width. The leftover
    // 66 px splits into 33 on each side.
    EXPECT_FLOAT_EQ(canvas.m_viewScale, 934.0f / 1024.0f);
    const RECT box = canvas.GetLetterbox();
    EXPECT_EQ(box.left, 33);
    EXPECT_EQ(box.right, 967);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, 700);
    struct Case {
        POINT in;
        BOOL screen, allowOutside, ok;
        POINT out;
    };
    // Window (500,350) → (467 * 1024 / 934, 350 * 1024 / 934) = (512, 383.7) → (512, 383),
    // truncated. Screen (600,400) minus the window origin (100,50) is the same point. A point
    // outside the letterbox fails and stays unchanged unless allowOutside is set: (10 - 33) * 1024
    // / 934 = -25.2 → -25.
    const Case cases[] = {
        {{33, 0}, FALSE, FALSE, TRUE, {0, 0}},
        {{500, 350}, FALSE, FALSE, TRUE, {512, 383}},
        {{600, 400}, TRUE, FALSE, TRUE, {512, 383}},
        {{10, 10}, FALSE, FALSE, FALSE, {10, 10}},
        {{10, 10}, FALSE, TRUE, TRUE, {-25, 10}},
    };
    for (const Case& c : cases) {
        POINT q = c.in;
        EXPECT_EQ(canvas.WindowToPage(q, c.screen, c.allowOutside), c.ok) << c.in.x << "," << c.in.y;
        EXPECT_EQ(q.x, c.out.x);
        EXPECT_EQ(q.y, c.out.y);
    }
    // The reverse mapping: 512 * 934 / 1024 = 467 and 384 * 934 / 1024 = 350.25 → 350, plus the
    // window origin and the 33-px left bar.
    POINT page{512, 384};
    EXPECT_TRUE(canvas.PageToScreen(page));
    EXPECT_EQ(page.x, 100 + 33 + 467);
    EXPECT_EQ(page.y, 50 + 350);

    struct Fit {
        RECT rect;
        int w, h;
        RECT out;
    };
    // A tall 400 × 1000 box is limited by width: 400 * 768 / 1024 = 300 high, centred at 350..650.
    // A zero-width box or a zero-width page gives an empty rectangle.
    const Fit fits[] = {
        {{0, 0, 1000, 700}, 1024, 768, {33, 0, 967, 700}},
        {{0, 0, 400, 1000}, 1024, 768, {0, 350, 400, 650}},
        {{0, 0, 0, 700}, 1024, 768, {0, 0, 0, 0}},
        {{0, 0, 1000, 700}, 0, 768, {0, 0, 0, 0}},
    };
    for (const Fit& f : fits) {
        const RECT r = CDlgCanvas::FitRectToAspect(f.rect, f.w, f.h);
        EXPECT_EQ(r.left, f.out.left);
        EXPECT_EQ(r.top, f.out.top);
        EXPECT_EQ(r.right, f.out.right);
        EXPECT_EQ(r.bottom, f.out.bottom);
    }
}

// Empty pixels differ by kind: the overlay (0) uses alpha 1 in both layers, the whiteboard (1)
// uses zero, and kind 2 at 16-bit colour depth uses alpha 8. ReplaceOverlayAlpha rewrites only the
// alpha byte of existing empty pixels.
TEST_F(CanvasTest, EmptyPixelsAreNearlyClearAndAlphaEightAtSixteenBits)
{
    CDlgCanvas& overlay = Make(0);
    EXPECT_EQ(LayerPixel(overlay.m_objectLayer, 5, 5), 0x01000000u);
    EXPECT_EQ(LayerPixel(overlay.m_committedLayer, 5, 5), 0x01000000u);
    CDlgCanvas& whiteboard = Make(1);
    EXPECT_EQ(LayerPixel(whiteboard.m_objectLayer, 5, 5), 0u);
    main_->m_nColorDepth = 16;
    CDlgCanvas& deep16 = Make(2);
    EXPECT_EQ(LayerPixel(deep16.m_objectLayer, 5, 5), 0x08000000u);
    overlay.ReplaceOverlayAlpha(8, 1);
    EXPECT_EQ(LayerPixel(overlay.m_objectLayer, 5, 5), 0x08000000u) << "only the alpha byte changes";
}

// The horizontal line at page y 384 lands at 384 * 934 / 1024 = 350 in the 1000 × 700 window, on
// the page between the 0x606060 side bars. Scaling blends its colour, hence the wider tolerance.
TEST_F(CanvasTest, LetterboxedWhiteboardSitsOnTheGreyBackdrop)
{
    CDlgCanvas& canvas = Make(1);
    canvas.SetWindowPos(nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    canvas.m_pages.GetCurrentPage()->AddGraphic(Shape(2, {0, 384}, {1024, 384}, 8, kRed), FALSE);
    canvas.m_rerender = 1;
    Repaint(canvas);
    platform::screen::Compose();
    EXPECT_TRUE(Near(platform::screen::GetPixel(10, 350), 0xFF606060, 2)) << "backdrop left of the page";
    EXPECT_TRUE(Near(platform::screen::GetPixel(990, 350), 0xFF606060, 2)) << "backdrop right of the page";
    EXPECT_TRUE(Near(platform::screen::GetPixel(500, 100), 0xFFFFFFFF, 2)) << "the page";
    EXPECT_TRUE(Near(platform::screen::GetPixel(500, 350), kRed, 40)) << "the line, scaled";
    EXPECT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "whiteboard-letterbox.png"));
}

// With two 1024-px displays and selection 0, the canvas splits into two half windows. After the
// first paint, a change confined to the left display pushes only the left half. Neither the right
// half nor the canvas window itself is pushed.
TEST_F(CanvasTest, StrokeOnTheLeftDisplayPushesOnlyTheLeftHalf)
{
    SetScreen(1024, 768, 2);
    main_->m_rcScreen = RECT{0, 0, 2048, 768};
    main_->m_nSelection = 0;
    CDlgCanvas& canvas = Make(0);
    ASSERT_EQ(canvas.m_columns, 2);
    ASSERT_NE(canvas.m_halfWindows[0].m_hWnd, nullptr);
    ASSERT_NE(canvas.m_halfWindows[1].m_hWnd, nullptr);
    CSLWGraphic* stroke = Shape(1, {100, 100}, {200, 150}, 4, kRed);
    canvas.m_strokes[0] = stroke;
    Repaint(canvas);  // the first change of halves pushes both
    platform::window::testing::ResetLayeredPushCounts();
    stroke->m_points.push_back(PointF(220, 160));
    Repaint(canvas);
    using platform::window::testing::LayeredPushCount;
    EXPECT_EQ(LayeredPushCount(canvas.m_halfWindows[0].m_hWnd), 1);
    EXPECT_EQ(LayeredPushCount(canvas.m_halfWindows[1].m_hWnd), 0);
    EXPECT_EQ(LayeredPushCount(canvas.m_hWnd), 0);
    platform::screen::Compose();
    EXPECT_TRUE(Near(platform::screen::GetPixel(150, 125), kRed, 60)) << "the left half window shows the stroke";
    EXPECT_TRUE(Near(platform::screen::GetPixel(215, 157), kRed, 60)) << "and the part that only this paint added";

    // Across the middle both halves change and both show it.
    stroke->m_points.push_back(PointF(1300, 300));
    Repaint(canvas);
    platform::screen::Compose();
    EXPECT_TRUE(Near(platform::screen::GetPixel(1250, 295), kRed, 60));
}

// Activating a canvas sets the main dialog's active-canvas index. Activating the overlay also ends
// the camera canvas's selection and marks that canvas for re-rendering.
TEST_F(CanvasTest, ActivationChoosesWhichCanvasEditsAddress)
{
    CDlgCanvas& overlay = Make(0);
    CDlgCanvas& camera = Make(2);
    main_->m_pCamera = &camera;
    CSLWPage* page = camera.m_pages.GetCurrentPage();
    CSLWGraphic* object = page->AddGraphic(Shape(6, {10, 10}, {50, 50}, 2, kRed), FALSE);
    page->m_selection.Add(static_cast<UINT>(object->m_nId));
    camera.OnActivate(WA_ACTIVE, nullptr, FALSE);
    EXPECT_EQ(main_->m_nActiveCanvas, 1);
    EXPECT_TRUE(camera.HasSelection());
    overlay.OnActivate(WA_ACTIVE, nullptr, FALSE);
    EXPECT_EQ(main_->m_nActiveCanvas, 0);
    EXPECT_FALSE(camera.HasSelection()) << "the camera canvas's selection ends";
    EXPECT_EQ(camera.m_rerender, 1);
    main_->m_pCamera = nullptr;
}

// Timeline with two forced failures: the repaint fails, the retry at 1000 ms fails, and the retry
// at 2000 ms succeeds. After that no further pushes happen, because the retry timer stops.
TEST_F(CanvasTest, FailedLayeredUpdateIsRetriedEverySecondUntilItWorks)
{
    CDlgCanvas& canvas = Make(0);
    using namespace platform::window::testing;
    ResetLayeredPushCounts();
    FailLayeredUpdates(canvas.m_hWnd, 2);
    Repaint(canvas);
    EXPECT_EQ(LayeredPushCount(canvas.m_hWnd), 0);
    AdvanceAndPump(999);
    EXPECT_EQ(LayeredPushCount(canvas.m_hWnd), 0);
    AdvanceAndPump(1);  // second failure
    EXPECT_EQ(LayeredPushCount(canvas.m_hWnd), 0);
    AdvanceAndPump(1000);
    EXPECT_EQ(LayeredPushCount(canvas.m_hWnd), 1);
    AdvanceAndPump(3000);
    EXPECT_EQ(LayeredPushCount(canvas.m_hWnd), 1) << "the retry timer ends with the first success";
}

// Selection frames depend on the current gesture. With none, every selected object shows a frame.
// With operation 2, labelled resize, only the text object does. With operation 9, labelled move,
// none does.
TEST_F(CanvasTest, SelectionFramesFollowTheRunningGesture)
{
    CDlgCanvas& canvas = Make(0);
    CSLWPage* page = canvas.m_pages.GetCurrentPage();
    CSLWGraphic* rect = page->AddGraphic(Shape(6, {100, 100}, {200, 200}, 2, kRed), FALSE);
    CSLWGraphic* text = page->AddGraphic(Shape(14, {400, 100}, {500, 200}, 1, 0xFF000000), FALSE);
    for (CSLWGraphic* o : {rect, text}) {
        o->UpdateFrame();
        o->UpdateHandles();
        page->m_selection.Add(static_cast<UINT>(o->m_nId));
    }
    struct Case {
        const char* name;
        int device, operation;
        bool rectFrame, textFrame;
    };
    const Case cases[] = {
        {"no gesture: every frame", -1, CDlgCanvas::kNoGesture, true, true},
        {"resize: text frames only", 0, 2, false, true},
        {"move: no frames", 0, 9, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.m_selPrimaryDevice = c.device;
        canvas.m_selOperation = c.operation;
        canvas.RenderObjects();
        // Each frame's top row is taken from the object's own frame rectangle and scanned inside
        // its width. More than 10 frame-coloured pixels count as a drawn frame.
        const int rectTop = static_cast<int>(rect->m_rcFrame.Y);
        const int textTop = static_cast<int>(text->m_rcFrame.Y);
        EXPECT_EQ(FramePixelsInRow(canvas.m_objectLayer, rectTop, 110, 190) > 10, c.rectFrame);
        EXPECT_EQ(FramePixelsInRow(canvas.m_objectLayer, textTop, 410, 490) > 10, c.textFrame);
    }
}

TEST_F(CanvasTest, EscAndCloseGoWhereEachKindSends)
{
    CCloseRecorder camera;
    ASSERT_TRUE(camera.CreateEx(0, AfxWndClassName(), L"Camera", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    CDlgCanvas* canvases[3] = {&Make(0), &Make(1), &Make(2, &camera)};
    struct Case {
        int kind;
        bool esc;
        int mainCloses, cameraCloses;
    };
    // Esc is consumed by every kind. It closes nothing for kinds 0 and 1 but closes the parent
    // camera window for kind 2. The system Close command goes to the main dialog for kinds 0 and 1
    // and to the camera window for kind 2.
    const Case cases[] = {{0, true, 0, 0}, {0, false, 1, 0}, {1, true, 0, 0},
                          {1, false, 1, 0}, {2, true, 0, 1}, {2, false, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.esc);
        main_->m_received.clear();
        camera.m_closes = 0;
        CDlgCanvas& canvas = *canvases[c.kind];
        MSG msg{};
        msg.hwnd = canvas.m_hWnd;
        msg.message = c.esc ? WM_KEYDOWN : WM_SYSCOMMAND;
        msg.wParam = c.esc ? VK_ESCAPE : SC_CLOSE;
        EXPECT_TRUE(canvas.PreTranslateMessage(&msg));
        platform::window::testing::PumpMessages();
        EXPECT_EQ(CountClose(*main_), c.mainCloses);
        EXPECT_EQ(camera.m_closes, c.cameraCloses);
    }
    // The canvas parented to the camera window is destroyed first, while that window still exists.
    canvases_.pop_back();
    camera.DestroyWindow();
}

// A press within 100 ms of the guard's tick is ignored and only clears the guard. At exactly 100
// ms it acts and captures the mouse.
TEST_F(CanvasTest, ClickGuardIgnoresOnePressWithinAHundredMilliseconds)
{
    main_->m_nMode = 2;
    main_->m_nScreenKind = 2;
    CDlgCanvas& canvas = Make(1);
    struct Case {
        const char* name;
        uint64_t clockStart;
        uint64_t after;
        bool ignored;
    };
    // The wrap case starts at 0xFFFFFFF0 and moves 0x20 ms, so the tick becomes 0x10. Unsigned
    // subtraction gives 0x10 - 0xFFFFFFF0 = 0x20 (32 ms), which is under 100, so the press is
    // still ignored.
    const Case cases[] = {
        {"99 ms", 5000, 99, true},
        {"100 ms", 5000, 100, false},
        {"across the wrap of the tick count", 0xFFFFFFF0ull, 0x20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::clock::UseManualClock(c.clockStart);
        canvas.m_clickGuard = 1;
        canvas.m_clickGuardTick = ::GetTickCount();
        platform::clock::Advance(c.after);
        // Cleared before each press so that a later 1 shows this press captured the mouse.
        canvas.m_mouseCaptured = 0;
        canvas.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(500, 300));
        // An ignored press clears the guard; any other press commits the text entry, which clears it too.
        EXPECT_EQ(canvas.m_clickGuard, 0);
        EXPECT_EQ(canvas.m_mouseCaptured, c.ignored ? 0 : 1);
        canvas.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(500, 300));
        canvas.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(500, 300));
        EXPECT_EQ(canvas.m_mouseCaptured, 1) << "the next press acts";
        canvas.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(500, 300));
    }
}

// The gesture distance is read from the settings store on creation: 20 when absent, and the stored
// "mgn" value when present. The angle keeps its value of 7 in both cases.
TEST_F(CanvasTest, GestureThresholdsComeFromTheSettingsWhenPresent)
{
    // A store of its own, never the user's.
    slwtest::TempFolder store;
    ::setenv("SLW_REGISTRY_DIR", store.path().c_str(), 1);
    CMgrSettingData settings;
    delete settings.Registry;
    // The settings object's own registry accessor is replaced by one on a test key, which is wiped
    // below so that no earlier run's value is read.
    settings.Registry = new CRegistryAccess(HKEY_CURRENT_USER, L"Software\\SlatewiseTest\\Canvas");
    CRegistryAccess& registry = *settings.Registry;
    main_->m_pSettings = &settings;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\SlatewiseTest\\Canvas");
    EXPECT_EQ(Make(0).m_gestureDistance, 20);
    ASSERT_TRUE(registry.WriteDWord(L"mgn", 40));
    CDlgCanvas& withValue = Make(0);
    EXPECT_EQ(withValue.m_gestureDistance, 40);
    EXPECT_EQ(withValue.m_gestureAngle, 7);
    // Detached again, so later canvases do not read a store that is about to go away.
    main_->m_pSettings = nullptr;
    ::unsetenv("SLW_REGISTRY_DIR");
}

// Destroying a canvas whose watcher thread is waiting must return without advancing the manual
// clock.
TEST_F(CanvasTest, CanvasGoesAtOnceWhileItsWatcherWaits)
{
    // On the manual clock the watcher's next pass never comes by itself; the destructor must wake and join it.
    auto canvas = std::make_unique<CDlgCanvas>(0, nullptr);
    ASSERT_TRUE(canvas->Create(IDD_LAYERED_PANEL, nullptr));
    ASSERT_TRUE(canvas->m_stopWatcher == false);
    const uint64_t before = platform::clock::NowMs();
    canvas.reset();
    EXPECT_EQ(platform::clock::NowMs(), before) << "stopping never moves the test's clock";
}

// Without the main dialog, creation sets up no pages and no layer, and a press on the canvas is
// still handled.
TEST_F(CanvasTest, WithoutTheMainDialogTheCanvasStaysEmpty)
{
    main_.reset();
    CDlgCanvas canvas(0, nullptr);
    canvas.Create(IDD_LAYERED_PANEL, nullptr);
    EXPECT_EQ(canvas.m_pages.GetPageCount(), 0);
    EXPECT_EQ(canvas.m_objectLayer.m_pBits, nullptr);
    canvas.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    canvas.DestroyWindow();
    main_ = std::make_unique<CCanvasFakeMain>();
}

TEST_F(CanvasTest, CameraPageIsThePictureFittedIntoTheDisplayArea)
{
    struct Case {
        const char* name;
        int selection;
        RECT screen;
        SIZE picture;
        SIZE page;
        int columns;
    };
    // An 800 × 400 picture (ratio 2) fitted to 1024 width gives a 1024 × 512 page. With two
    // displays and selection 0, the 2048-wide area is halved to 1024 first, and there is still one
    // column. With no picture, the page is the display area.
    const Case cases[] = {
        {"one display", 1, {0, 0, 1024, 768}, {800, 400}, {1024, 512}, 1},
        {"two displays side by side: half the width", 0, {0, 0, 2048, 768}, {800, 400}, {1024, 512}, 1},
        {"no camera picture: the display area", 1, {0, 0, 1024, 768}, {0, 0}, {1024, 768}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main_->m_nSelection = c.selection;
        main_->m_rcScreen = c.screen;
        main_->m_szCameraImage = c.picture;
        CDlgCanvas& camera = Make(2);
        EXPECT_EQ(camera.m_pageWidth, c.page.cx);
        EXPECT_EQ(camera.m_pageHeight, c.page.cy);
        EXPECT_EQ(camera.m_columns, c.columns);
        EXPECT_EQ(camera.m_objectLayer.m_nWidth, c.page.cx);
        // Each case makes its own canvas, so the previous one is dropped before the next settings
        // apply.
        canvases_.clear();
    }
}
