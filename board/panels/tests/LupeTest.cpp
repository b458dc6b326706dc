// The two magnifiers: their view of a source rectangle, what they show of the screen, the live one without its
// library, and strokes drawn through the view onto the canvas.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "board/panels/DlgLupe.h"
#include "board/panels/testing/ScreenToolsFakes.h"
#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/Magnification.h"
#include "platform/window/Screen.h"
#include "platform/window/Testing.h"

namespace {

using platform::window::testing::PumpMessages;

// A window painted in four 100 x 100 blocks: red, green / blue, yellow.
class CPatternWnd : public CWnd {
public:
    // Colours are indexed row by row: entry i fills column i % 2, row i / 2 of the 2 x 2 grid.
    static constexpr COLORREF kColors[4] = {RGB(220, 30, 30), RGB(30, 200, 60), RGB(40, 60, 230), RGB(240, 220, 20)};
    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        for (int i = 0; i < 4; ++i) {
            // Each block gets its own brush, deleted right after use, so painting does not leak
            // GDI objects.
            HBRUSH b = ::CreateSolidBrush(kColors[i]);
            RECT r{(i % 2) * 100, (i / 2) * 100, (i % 2) * 100 + 100, (i / 2) * 100 + 100};
            ::FillRect(dc, &r, b);
            ::DeleteObject(b);
        }
        ::EndPaint(m_hWnd, &ps);
    }
};

class LupeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A manual clock starting at 1000 makes timer-driven refreshes advance only when a test
        // moves it.
        platform::clock::UseManualClock(1000);
        platform::display::ResetDisplays();
        platform::window::testing::ResetInputState();
        // Every test starts with the magnification functions available. The test that removes them
        // relies on TearDown restoring this.
        platform::window::SetMagnificationLookup(true);
        main_ = std::make_unique<CScreenToolsFakeMain>();
        main_->m_rcScreen = RECT{0, 0, 800, 600};
        main_->m_rcToolBoxMonitor = RECT{300, 0, 1100, 600};  // the magnifier stands clear of the pattern
        main_->m_rcPage = RECT{0, 0, 800, 600};
        main_->m_nMode = 2;
        main_->m_nScreenKind = 2;
        main_->m_devices.resize(1);
        main_->m_pCanvas = &canvas_;
        main_->m_pCameraCanvas = &camera_;
    }
    void TearDown() override
    {
        // Only tests that call ShowPattern create the pattern window.
        if (pattern_.m_hWnd)
            pattern_.DestroyWindow();
        PumpMessages();
        main_.reset();
        platform::window::SetMagnificationLookup(true);
        platform::window::testing::ResetInputState();
        platform::clock::UseRealClock();
    }
    void ShowPattern()
    {
        // A borderless popup at screen (0, 0) with size 200 x 200, so screen and source
        // coordinates coincide with the pattern's own.
        ASSERT_TRUE(pattern_.CreateEx(0, AfxWndClassName(), L"pattern", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
        pattern_.UpdateWindow();
        PumpMessages();
    }
    // The screen point of a client point of a window.
    static POINT OnScreen(CWnd& wnd, POINT client)
    {
        wnd.ClientToScreen(&client);
        return client;
    }
    // Presses at a and moves to b, but releases at c, so the end of a stroke can be checked apart
    // from its last move.
    void Stroke(CWnd& wnd, POINT a, POINT b, POINT c)
    {
        using namespace platform::window::testing;
        const POINT pa = OnScreen(wnd, a), pb = OnScreen(wnd, b), pc = OnScreen(wnd, c);
        MouseMove(pa.x, pa.y);
        MouseDown(Button::Left, pa.x, pa.y);
        MouseMove(pb.x, pb.y);
        MouseUp(Button::Left, pc.x, pc.y);
        PumpMessages();
    }

    std::unique_ptr<CScreenToolsFakeMain> main_;
    CRecordingCanvas canvas_;
    CRecordingCanvas camera_;
    CPatternWnd pattern_;
};

// A source rectangle as passed in, together with the zoom, normalised source and view the test
// expects afterwards.
struct SourceCase {
    RECT source;
    float zoom;
    RECT expectSource;
    RECT expectView;
};

TEST_F(LupeTest, SourceRectangleSetsZoomViewAndWindowSizeInBoth)
{
    // The view side is 510. A 30 x 30 source grows to 70 x 70 from its top-left, giving zoom 510 /
    // 70. A full 800 x 600 source is cut to 680 x 510 around its centre: (800 − 680) / 2 = 60 and
    // (600 − 510) / 2 = 45. A 790 x 100 source keeps zoom 1, with its width cut to 55..735.
    const SourceCase cases[] = {
        {{10, 10, 110, 110}, 5.1f, {10, 10, 110, 110}, {0, 0, 510, 510}},   // 510 / 100
        {{110, 110, 10, 10}, 5.1f, {10, 10, 110, 110}, {0, 0, 510, 510}},   // reversed
        {{10, 20, 40, 50}, 510.0f / 70, {10, 20, 80, 90}, {0, 0, 510, 510}}, // under 70 x 70
        {{0, 0, 800, 600}, 1.0f, {60, 45, 740, 555}, {0, 0, 680, 510}},      // over 85%: cut around its centre
        {{0, 0, 790, 100}, 1.0f, {55, 0, 735, 100}, {0, 0, 680, 100}},       // never below 1
    };
    CDlgLupe lupe;
    ASSERT_TRUE(lupe.Create(CDlgLupe::kTemplateId, nullptr));
    auto ex = std::make_unique<CDlgLupeEx>();
    ASSERT_TRUE(ex->Create(CDlgLupeEx::kTemplateId, nullptr));
    for (const SourceCase& c : cases) {
        lupe.SetSourceRect(&c.source, FALSE);
        ex->SetSourceRect(&c.source, FALSE, TRUE);
        // Both windows derive from LupeState, so the same fields are checked on each.
        for (const LupeState* s : {static_cast<LupeState*>(&lupe), static_cast<LupeState*>(ex.get())}) {
            EXPECT_FLOAT_EQ(s->m_fZoom, c.zoom) << c.source.left << "," << c.source.right;
            EXPECT_TRUE(::EqualRect(&s->m_rcSource, &c.expectSource)) << s->m_rcSource.left << " " << s->m_rcSource.right;
            EXPECT_TRUE(::EqualRect(&s->m_rcView, &c.expectView)) << s->m_rcView.right << " x " << s->m_rcView.bottom;
        }
        RECT client{};
        lupe.GetClientRect(&client);
        EXPECT_TRUE(::EqualRect(&client, &c.expectView));
        ex->GetClientRect(&client);
        EXPECT_TRUE(::EqualRect(&client, &c.expectView));
        // The live view's control fills the client area with the zoom as its transform.
        platform::window::MagnifierState state;
        ASSERT_TRUE(platform::window::GetMagnifierState(ex->m_hMagnifier, &state));
        // The magnifier's transform has the zoom on its diagonal, in both x and y.
        EXPECT_FLOAT_EQ(state.transform.v[0][0], c.zoom);
        EXPECT_FLOAT_EQ(state.transform.v[1][1], c.zoom);
    }
    // With the primary and the monitor right of it, the live view measures against one half unless spanning both.
    main_->m_nDisplaySelection = 0;
    const RECT whole{0, 0, 800, 600};
    ex->SetSourceRect(&whole, TRUE, FALSE);
    // 340 is half of 680. The third argument decides whether the live view may span both monitors.
    EXPECT_EQ(ex->m_nMaxWidth, 340);
    ex->SetSourceRect(&whole, TRUE, TRUE);
    EXPECT_EQ(ex->m_nMaxWidth, 680);
    // No whiteboard page: the geometry is kept, the window is neither sized nor moved.
    main_->m_rcPage = RECT{0, 0, 0, 0};
    RECT before{};
    lupe.GetWindowRect(&before);
    const RECT small{0, 0, 100, 100};
    // The window rectangle is unchanged, yet the zoom still becomes 510 / 100 = 5.1 for this
    // 100-pixel source. The last loop case had left it at 1.0.
    lupe.SetSourceRect(&small, FALSE);
    RECT after{};
    lupe.GetWindowRect(&after);
    EXPECT_TRUE(::EqualRect(&before, &after));
    EXPECT_FLOAT_EQ(lupe.m_fZoom, 5.1f);
    ex->DestroyWindow();
    lupe.DestroyWindow();
}

// Whether the screen shows about that colour at a client point of the window.
::testing::AssertionResult Shows(CWnd& wnd, POINT client, COLORREF color)
{
    wnd.ClientToScreen(&client);
    const uint32_t px = platform::screen::GetPixel(client.x, client.y);
    // Reads the pixel as 0xAARRGGBB and accepts a difference of up to 3 per channel, allowing for
    // scaling and blending.
    const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    if (std::abs(r - GetRValue(color)) <= 3 && std::abs(g - GetGValue(color)) <= 3 && std::abs(b - GetBValue(color)) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << client.x << "," << client.y << " the screen shows " << std::hex << px;
}

TEST_F(LupeTest, BothShowTheSourceEnlargedAtTheMappedPixels)
{
    ShowPattern();
    const RECT source{0, 0, 200, 200};  // zoom 2.55, view 510 x 510
    CDlgLupe lupe;
    ASSERT_TRUE(lupe.Create(CDlgLupe::kTemplateId, nullptr));
    lupe.SetSourceRect(&source, FALSE);
    lupe.ShowWindow(SW_SHOWNOACTIVATE);
    PumpMessages();
    platform::screen::Compose();
    // View pixel (x, y) shows source pixel (x / 2.55, y / 2.55); 250 and 258 lie either side of source column 100.
    struct Probe {
        POINT view;
        int block;
    };
    const Probe probes[] = {{{127, 127}, 0}, {{250, 250}, 0}, {{258, 20}, 1}, {{20, 258}, 2}, {{258, 258}, 3}, {{500, 500}, 3}};
    for (const Probe& p : probes)
        EXPECT_TRUE(Shows(lupe, p.view, CPatternWnd::kColors[p.block])) << "snapshot view " << p.view.x << "," << p.view.y;
    EXPECT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "lupe-snapshot.png"));
    lupe.DestroyWindow();
    PumpMessages();

    auto ex = std::make_unique<CDlgLupeEx>();
    ASSERT_TRUE(ex->Create(CDlgLupeEx::kTemplateId, nullptr));
    ex->SetSourceRect(&source, FALSE, FALSE);
    ex->ShowWindow(SW_SHOWNOACTIVATE);
    // The live view refreshes on a timer, so the clock is advanced and messages pumped before the
    // screen is composed and read.
    ex->SetTimer(0, 33);
    platform::window::testing::AdvanceAndPump(40, 10);
    platform::screen::Compose();
    for (const Probe& p : probes)
        EXPECT_TRUE(Shows(*ex, p.view, CPatternWnd::kColors[p.block])) << "live view " << p.view.x << "," << p.view.y;
    EXPECT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "lupe-live.png"));

    // A listed window is left out of the live view: the pattern goes, the desktop behind it shows.
    ex->AddExcludedWindow(pattern_.m_hWnd);
    // The source is refreshed, so the exclusion list takes effect before the next probe.
    ex->UpdateSource();
    PumpMessages();
    platform::screen::Compose();
    EXPECT_FALSE(Shows(*ex, POINT{127, 127}, CPatternWnd::kColors[0]));
    ex->DestroyWindow();
}

TEST_F(LupeTest, ASourceReachingOffTheScreenShowsBlackThere)
{
    ShowPattern();
    const RECT source{-50, -50, 50, 50};  // zoom 5.1: view 0..254 lies off the screen, 255.. on the red block
    CDlgLupe lupe;
    ASSERT_TRUE(lupe.Create(CDlgLupe::kTemplateId, nullptr));
    lupe.SetSourceRect(&source, FALSE);
    lupe.ShowWindow(SW_SHOWNOACTIVATE);
    PumpMessages();
    auto ex = std::make_unique<CDlgLupeEx>();
    ASSERT_TRUE(ex->Create(CDlgLupeEx::kTemplateId, nullptr));
    ex->SetSourceRect(&source, FALSE, FALSE);
    ex->SetWindowPos(nullptr, 1000, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ex->ShowWindow(SW_SHOWNOACTIVATE);
    ex->UpdateSource();
    PumpMessages();
    platform::screen::Compose();
    for (CWnd* view : {static_cast<CWnd*>(&lupe), static_cast<CWnd*>(ex.get())}) {
        EXPECT_TRUE(Shows(*view, POINT{100, 100}, RGB(0, 0, 0)));
        // View (100, 100) maps to source −50 + 100 / 5.1 ≈ −30.4, which is off the screen and
        // black. View (400, 400) maps to about 28.4, inside the red block.
        EXPECT_TRUE(Shows(*view, POINT{400, 400}, CPatternWnd::kColors[0]));
    }
    ex->DestroyWindow();
    lupe.DestroyWindow();
}

TEST_F(LupeTest, LiveViewStaysEmptyWithoutItsLibrary)
{
    // The first pass turns the lookup off completely. The others keep it on but leave one named
    // function missing.
    for (const char* missing : {static_cast<const char*>(nullptr), "MagSetWindowFilterList", "MagInitialize"}) {
        platform::window::SetMagnificationLookup(missing != nullptr, missing);
        auto ex = std::make_unique<CDlgLupeEx>();
        ASSERT_TRUE(ex->Create(CDlgLupeEx::kTemplateId, nullptr));
        EXPECT_EQ(ex->m_hMagnifier, nullptr);
        EXPECT_FALSE(ex->m_bReady);
        EXPECT_EQ(ex->m_pOverlay, nullptr);
        const RECT source{0, 0, 100, 100};
        // Without a magnifier, each later call must be harmless and must leave the view not ready.
        ex->SetSourceRect(&source, FALSE, FALSE);
        ex->UpdateSource();
        ex->AddExcludedWindow(nullptr);
        EXPECT_FALSE(ex->m_bReady);
        ex->DestroyWindow();
    }
}

TEST_F(LupeTest, StrokesThroughTheViewReachTheCanvasAtPagePoints)
{
    // Zoom 510 / 100 = 5.1.
    const RECT source{100, 50, 200, 150};  // zoom 5.1
    for (int live = 0; live < 2; ++live) {
        // window owns the dialog, and state points into the same object through its LupeState
        // base.
        std::unique_ptr<CDialog> window;
        LupeState* state = nullptr;
        if (live) {
            auto ex = std::make_unique<CDlgLupeEx>();
            EXPECT_TRUE(ex->Create(CDlgLupeEx::kTemplateId, nullptr));
            ex->SetSourceRect(&source, FALSE, FALSE);
            state = ex.get();
            window = std::move(ex);
        } else {
            auto lupe = std::make_unique<CDlgLupe>();
            EXPECT_TRUE(lupe->Create(CDlgLupe::kTemplateId, nullptr));
            lupe->SetSourceRect(&source, FALSE);
            state = lupe.get();
            window = std::move(lupe);
        }
        window->ShowWindow(SW_SHOWNOACTIVATE);
        PumpMessages();
        const std::string which = live ? "live" : "snapshot";

        // Pen: begin, continue and end at trunc(x / 5.1 + left), trunc(y / 5.1 + top).
        canvas_.m_strokes.clear();
        // Worked: (51, 102) maps to (10 + 100, 20 + 50) = (110, 70), and (255, 306) maps to (150,
        // 110).
        Stroke(*window, POINT{51, 102}, POINT{255, 306}, POINT{500, 20});
        ASSERT_EQ(canvas_.m_strokes.size(), 3u) << which;
        EXPECT_EQ(canvas_.m_strokes[0].call, "begin");
        EXPECT_EQ(canvas_.m_strokes[0].device, 0);
        EXPECT_EQ(canvas_.m_strokes[0].point.x, 110) << which;
        EXPECT_EQ(canvas_.m_strokes[0].point.y, 70) << which;
        EXPECT_EQ(canvas_.m_strokes[1].call, "continue");
        EXPECT_EQ(canvas_.m_strokes[1].point.x, 150);
        EXPECT_EQ(canvas_.m_strokes[1].point.y, 110);
        EXPECT_EQ(canvas_.m_strokes[2].call, "end");
        // The expected value is computed in float, as the mapping does it: 500 / 5.1 ≈ 98.04,
        // which truncates to page x 198.
        EXPECT_EQ(canvas_.m_strokes[2].point.x, static_cast<LONG>(500 / 5.1f + 100));
        EXPECT_EQ(canvas_.m_strokes[2].point.y, static_cast<LONG>(20 / 5.1f + 50));
        EXPECT_EQ(state->MapToPage(POINT{500, 20}).x, canvas_.m_strokes[2].point.x);
        EXPECT_GE(canvas_.m_nPaints, 1);
        // Once the pen is up, the drawing flag must be cleared, so a later move does not continue
        // the stroke.
        EXPECT_FALSE(state->m_bDrawing);

        // The select tool, a press on the shade's curtain, and the camera view while the camera does not draw: nothing.
        canvas_.m_strokes.clear();
        main_->m_devices[0].m_penCurrent.nKind = 11;
        Stroke(*window, POINT{51, 102}, POINT{255, 306}, POINT{300, 300});
        main_->m_devices[0].m_penCurrent.nKind = 1;
        // The curtain covers page (110, 70), where the stroke begins.
        main_->m_rcShade = RECT{100, 50, 130, 90};
        Stroke(*window, POINT{51, 102}, POINT{255, 306}, POINT{300, 300});
        main_->m_rcShade = RECT{0, 0, 0, 0};
        main_->m_bOverCamera = TRUE;
        Stroke(*window, POINT{51, 102}, POINT{255, 306}, POINT{300, 300});
        EXPECT_TRUE(canvas_.m_strokes.empty()) << which;
        EXPECT_TRUE(camera_.m_strokes.empty()) << which;

        // The drawing camera takes the stroke, at points relative to its window.
        CWnd cameraWindow;
        ASSERT_TRUE(cameraWindow.CreateEx(0, AfxWndClassName(), L"camera", WS_POPUP, 40, 30, 300, 200, nullptr, nullptr));
        camera_.m_hWindow = cameraWindow.m_hWnd;
        main_->m_nCameraDrawing = 1;
        Stroke(*window, POINT{51, 102}, POINT{255, 306}, POINT{300, 300});
        ASSERT_EQ(camera_.m_strokes.size(), 3u) << which;
        // The camera window sits at (40, 30), so page (110, 70) arrives as (70, 40).
        EXPECT_EQ(camera_.m_strokes[0].point.x, 110 - 40);
        EXPECT_EQ(camera_.m_strokes[0].point.y, 70 - 30);
        EXPECT_TRUE(canvas_.m_strokes.empty());
        cameraWindow.DestroyWindow();
        camera_.m_strokes.clear();
        camera_.m_hWindow = nullptr;
        main_->m_bOverCamera = FALSE;
        main_->m_nCameraDrawing = 0;

        // Outside the framed whiteboard window nothing is drawn.
        main_->m_nScreenKind = 0;
        main_->m_nMouseState = 0;
        Stroke(*window, POINT{51, 102}, POINT{255, 306}, POINT{300, 300});
        EXPECT_TRUE(canvas_.m_strokes.empty()) << which;
        main_->m_nScreenKind = 2;
        // The screen kind and mouse state are restored before the window is destroyed, ready for
        // the next pass.
        main_->m_nMouseState = 1;
        window->DestroyWindow();
        PumpMessages();
    }
}

TEST_F(LupeTest, SnapshotHidesPointersWhileReadingAndBlendsTheAnnotationLayer)
{
    ShowPattern();
    CDIB layer;
    layer.Create(800, -600, 32);  // bottom-up, as a canvas keeps it
    // A premultiplied opaque black square at page (20..40, 20..40).
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            reinterpret_cast<uint32_t*>(layer.m_pBits)[(layer.m_nLastRow - y) * layer.m_nPitch + x] = 0xFF000000u;
    canvas_.m_pLayer = &layer;
    main_->m_nScreenKind = 1;
    CDlgLupe lupe;
    ASSERT_TRUE(lupe.Create(CDlgLupe::kTemplateId, nullptr));
    const RECT source{0, 0, 100, 100};
    main_->m_cursorCalls.clear();
    lupe.SetSourceRect(&source, FALSE);
    EXPECT_TRUE(lupe.CaptureScreen());
    // The pointer is hidden (0) before the screen is read and shown again with SW_SHOW afterwards,
    // with exactly one call each.
    ASSERT_EQ(main_->m_cursorCalls.size(), 2u);
    EXPECT_EQ(main_->m_cursorCalls[0], 0);
    EXPECT_EQ(main_->m_cursorCalls[1], SW_SHOW);
    lupe.ShowWindow(SW_SHOWNOACTIVATE);
    PumpMessages();
    // Copies the 100 x 100 snapshot into m_dibClean before RenderView(1) redraws the view with the
    // annotation layer blended on top.
    lupe.m_dibSnapshot.BitBltTo(lupe.m_dibClean, 0, 0, 100, 100, 0, 0);
    lupe.RenderView(1);
    PumpMessages();
    platform::screen::Compose();
    EXPECT_TRUE(Shows(lupe, POINT{153, 153}, RGB(0, 0, 0)));  // page (30, 30) under the layer's square
    EXPECT_TRUE(Shows(lupe, POINT{60, 60}, CPatternWnd::kColors[0]));
    lupe.DestroyWindow();
}

}  // namespace
