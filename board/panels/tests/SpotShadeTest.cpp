// The spotlight and shade overlay: placement, grabbing and resizing, routed and mirrored input, what shows on the
// screen and what clicks reach through it, and closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "board/panels/DlgSpotShade.h"
#include "board/panels/testing/ScreenToolsFakes.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Resources.h"
#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/Screen.h"
#include "platform/window/Testing.h"

namespace {

using platform::window::testing::PumpMessages;

constexpr int kW = 1024;
constexpr int kH = 768;

class SpotShadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock(1000);
        platform::display::ResetDisplays();
        platform::window::testing::ResetInputState();
        platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
        platform::screen::SetDesktopColor(RGB(255, 255, 255));
        main_ = std::make_unique<CScreenToolsFakeMain>();
        main_->m_pCanvas = &canvas_;
        main_->m_pCameraCanvas = &camera_;
    }
    void TearDown() override
    {
        if (overlay_)
            overlay_->DestroyWindow();
        PumpMessages();
        SetUiLanguage(nullptr);
        main_.reset();
        platform::screen::SetDesktopColor(RGB(0, 0, 0));
        platform::window::testing::ResetInputState();
        platform::clock::UseRealClock();
    }

    static void Forget(void* context, CDlgSpotShade* window)
    {
        auto* self = static_cast<SpotShadeTest*>(context);
        ++self->callbacks_;
        if (!window)
            self->overlay_ = nullptr;
    }

    // A shown, painted overlay of that kind.
    CDlgSpotShade& Open(int kind)
    {
        overlay_ = new CDlgSpotShade(kind, &SpotShadeTest::Forget, this, nullptr);
        overlay_->ShowWindow(SW_SHOWNOACTIVATE);
        overlay_->UpdateWindow();
        PumpMessages();
        return *overlay_;
    }
    // A press, move and release through the window's own mouse messages.
    void Drag(POINT from, POINT to)
    {
        using namespace platform::window::testing;
        MouseDown(Button::Left, from.x, from.y);
        MouseMove(to.x, to.y);
        MouseUp(Button::Left, to.x, to.y);
        PumpMessages();
    }

    std::unique_ptr<CScreenToolsFakeMain> main_;
    CRecordingCanvas canvas_;
    CRecordingCanvas camera_;
    CDlgSpotShade* overlay_ = nullptr;
    int callbacks_ = 0;
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Str(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST_F(SpotShadeTest, ResetRectPlacesTheHoleOrCurtainForKindAndDisplays)
{
    struct Case {
        int kind;
        int selection;
        RECT screen;
        RECT toolBoxMonitor;
        RECT expected;
    } cases[] = {
        {CDlgSpotShade::kShade, 1, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        {CDlgSpotShade::kSpotEllipse, 1, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {362, 234, 662, 534}},
        // Odd sizes: every division truncates.
        {CDlgSpotShade::kSpotRectangle, 2, {0, 0, 1001, 701}, {0, 0, 1001, 701}, {350, 200, 650, 500}},
        // Primary and the monitor right of it: centred on the tool box's monitor.
        {CDlgSpotShade::kSpotEllipse, 0, {0, 0, 2048, 768}, {0, 0, 1024, 768}, {362, 234, 662, 534}},
        {CDlgSpotShade::kSpotEllipse, 0, {0, 0, 2048, 768}, {1024, 0, 1824, 600}, {1274, 150, 1574, 450}},
    };
    for (const Case& c : cases) {
        main_->m_rcScreen = c.screen;
        main_->m_nDisplaySelection = c.selection;
        main_->m_rcToolBoxMonitor = c.toolBoxMonitor;
        CDlgSpotShade& overlay = Open(c.kind);
        EXPECT_TRUE(SameRect(overlay.m_rect, c.expected)) << "kind " << c.kind << " got " << Str(overlay.m_rect);
        RECT window;
        overlay.GetWindowRect(&window);
        EXPECT_TRUE(SameRect(window, c.screen)) << Str(window);
        EXPECT_TRUE(overlay.GetExStyle() & WS_EX_TOPMOST);
        overlay.DestroyWindow();
        PumpMessages();
        EXPECT_EQ(overlay_, nullptr);
    }
}

TEST_F(SpotShadeTest, TheCloseButtonSitsInTheCurtainsCorner)
{
    CDlgSpotShade& shade = Open(CDlgSpotShade::kShade);
    ASSERT_NE(shade.m_btnClose.m_hWnd, nullptr);
    RECT button;
    shade.m_btnClose.GetWindowRect(&button);
    EXPECT_TRUE(SameRect(button, RECT{kW - 44, 20, kW - 20, 44})) << Str(button);
    // The curtain pushed left by 300: the button follows its corner.
    Drag({500, 400}, {200, 400});
    shade.m_btnClose.GetWindowRect(&button);
    EXPECT_EQ(button.right, kW - 300 - 20);
    EXPECT_EQ(button.top, 20);
}

// The grey band is grabbed by its part: the shade by band or corner, the spotlight by the quadrant's corner.
TEST_F(SpotShadeTest, ThePressedPartOfTheBandChoosesTheHandle)
{
    struct Case {
        int kind;
        POINT press;
        int handle;
        BOOL resizing;
    } cases[] = {
        {CDlgSpotShade::kShade, {5, 5}, 1, TRUE},
        {CDlgSpotShade::kShade, {500, 5}, 2, TRUE},
        {CDlgSpotShade::kShade, {kW - 5, 5}, 3, TRUE},
        {CDlgSpotShade::kShade, {5, 400}, 4, TRUE},
        {CDlgSpotShade::kShade, {kW - 5, 400}, 5, TRUE},
        {CDlgSpotShade::kShade, {5, kH - 5}, 6, TRUE},
        {CDlgSpotShade::kShade, {500, kH - 5}, 7, TRUE},
        {CDlgSpotShade::kShade, {kW - 5, kH - 5}, 8, TRUE},
        {CDlgSpotShade::kShade, {500, 400}, 0, FALSE},  // black: a move
        // Spotlight hole (362, 234)-(662, 534); the band lies 0..20 outside it.
        {CDlgSpotShade::kSpotRectangle, {352, 300}, 1, TRUE},
        {CDlgSpotShade::kSpotRectangle, {352, 500}, 6, TRUE},
        {CDlgSpotShade::kSpotRectangle, {672, 300}, 3, TRUE},
        {CDlgSpotShade::kSpotRectangle, {600, 544}, 8, TRUE},
        {CDlgSpotShade::kSpotEllipse, {512, 226}, 3, TRUE},
        {CDlgSpotShade::kSpotEllipse, {100, 100}, 0, FALSE},  // black: a move
    };
    for (const Case& c : cases) {
        CDlgSpotShade& overlay = Open(c.kind);
        overlay.m_nHandle = -1;
        platform::window::testing::MouseDown(platform::window::testing::Button::Left, c.press.x, c.press.y);
        PumpMessages();
        EXPECT_EQ(overlay.m_nHandle, c.handle) << "kind " << c.kind << " at " << c.press.x << "," << c.press.y;
        EXPECT_EQ(overlay.m_bResizing, c.resizing);
        EXPECT_EQ(::GetCapture(), overlay.m_hWnd);
        platform::window::testing::MouseUp(platform::window::testing::Button::Left, c.press.x, c.press.y);
        overlay.DestroyWindow();
        PumpMessages();
    }
}

TEST_F(SpotShadeTest, APressInTheHoleStartsNothing)
{
    CDlgSpotShade& spot = Open(CDlgSpotShade::kSpotEllipse);
    spot.BeginDrag(POINT{512, 384});
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_FALSE(spot.IsOverlayAt(POINT{512, 384}));
    EXPECT_TRUE(spot.IsOverlayAt(POINT{10, 10}));
    EXPECT_TRUE(spot.IsOverlayAt(POINT{352, 384}));
}

TEST_F(SpotShadeTest, ResizingKeepsTheLimits)
{
    // A spotlight dragged by its top-left corner past its opposite corner stays 50 x 50.
    CDlgSpotShade& spot = Open(CDlgSpotShade::kSpotRectangle);
    Drag({352, 244}, {900, 700});
    EXPECT_TRUE(SameRect(spot.m_rect, RECT{612, 484, 662, 534})) << Str(spot.m_rect);
    spot.DestroyWindow();
    PumpMessages();

    // The grabbed point keeps its share: the bottom-right corner grabbed 10 beyond a 300 hole, moved 100 further.
    CDlgSpotShade& grown = Open(CDlgSpotShade::kSpotRectangle);
    Drag({672, 544}, {772, 644});
    // 410 / (310 / 300) = 396.77 in single precision, truncated.
    EXPECT_TRUE(SameRect(grown.m_rect, RECT{362, 234, 758, 630})) << Str(grown.m_rect);
    grown.DestroyWindow();
    PumpMessages();

    // A shade pulled far to the right is never wider or taller than the window.
    CDlgSpotShade& shade = Open(CDlgSpotShade::kShade);
    Drag({kW - 5, kH - 5}, {kW * 3, kH * 3});
    EXPECT_EQ(shade.m_rect.right - shade.m_rect.left, kW);
    EXPECT_EQ(shade.m_rect.bottom - shade.m_rect.top, kH);
}

TEST_F(SpotShadeTest, MovingStopsWithTheCentreOnTheWindowsEdge)
{
    struct Case {
        POINT to;
        RECT expected;
    } cases[] = {
        {{-2000, 100}, {-150, 234, 150, 534}},
        {{3000, 100}, {kW - 150, 234, kW + 150, 534}},
        {{100, -2000}, {-50, -150, 250, 150}},
        {{512, 5000}, {362, kH - 150, 662, kH + 150}},
        {{612, 150}, {462, 284, 762, 584}},
    };
    for (const Case& c : cases) {
        // Routed input: a pen can report points the mouse cursor cannot reach. The window sits at (0, 0).
        CDlgSpotShade& spot = Open(CDlgSpotShade::kSpotEllipse);
        spot.m_bRouted = TRUE;
        spot.BeginDrag(POINT{512, 100});
        spot.DragTo(c.to);
        spot.EndDrag(c.to);
        EXPECT_TRUE(SameRect(spot.m_rect, c.expected)) << Str(spot.m_rect);
        spot.DestroyWindow();
        PumpMessages();
    }
}

TEST_F(SpotShadeTest, RoutedPointsAreConvertedAndMirroredForRightToLeft)
{
    CMgrLanguage hebrew;
    hebrew.RightToLeft = true;
    SetUiLanguage(&hebrew);
    main_->m_rcScreen = RECT{100, 50, 100 + kW, 50 + kH};
    CDlgSpotShade& shade = Open(CDlgSpotShade::kShade);
    shade.m_bRouted = TRUE;
    // Screen x 200 is client x 100, which acts at W - 100 on the mirrored window.
    shade.BeginDrag(POINT{200, 450});
    EXPECT_EQ(shade.m_ptDragStart.x, kW - 100);
    EXPECT_EQ(shade.m_ptDragStart.y, 400);
    // The mirrored press lies on the black curtain: a move.
    EXPECT_EQ(::GetCapture(), shade.m_hWnd);
    shade.DragTo(POINT{150, 450});
    EXPECT_EQ(shade.m_rect.left, 50);
    shade.EndDrag(POINT{150, 450});
    EXPECT_EQ(::GetCapture(), nullptr);
    // The window's own mouse messages are ignored while a press is routed.
    platform::window::testing::MouseDown(platform::window::testing::Button::Left, 600, 400);
    PumpMessages();
    EXPECT_EQ(::GetCapture(), nullptr);
    platform::window::testing::MouseUp(platform::window::testing::Button::Left, 600, 400);
}

TEST_F(SpotShadeTest, TwoFingerGesturesOnEitherCanvasAreIgnored)
{
    struct Case {
        int canvasState;
        int cameraState;
        bool ignored;
    } cases[] = {{0, 0, false}, {8, 0, true}, {10, 0, true}, {13, 0, true}, {0, 8, true},
                 {0, 13, true}, {9, 0, false}, {12, 0, false}};
    for (const Case& c : cases) {
        CDlgSpotShade& spot = Open(CDlgSpotShade::kSpotEllipse);
        canvas_.m_nGestureState = c.canvasState;
        camera_.m_nGestureState = c.cameraState;
        Drag({100, 100}, {200, 100});
        EXPECT_EQ(spot.m_rect.left == 362, c.ignored) << c.canvasState << "/" << c.cameraState;
        canvas_.m_nGestureState = camera_.m_nGestureState = 0;
        spot.DestroyWindow();
        PumpMessages();
        EXPECT_EQ(::GetCapture(), nullptr);
    }
}

TEST_F(SpotShadeTest, EscapeDoesNotCloseButCancelAndCloseCommandsDo)
{
    CDlgSpotShade& shade = Open(CDlgSpotShade::kShade);
    shade.SetFocus();
    platform::window::testing::KeyDown(VK_ESCAPE);
    platform::window::testing::KeyUp(VK_ESCAPE);
    PumpMessages();
    ASSERT_NE(overlay_, nullptr);
    EXPECT_TRUE(::IsWindow(shade.m_hWnd));

    // The close command only posts the closing, so the button's own handling finishes first.
    shade.SendMessage(WM_COMMAND, CDlgSpotShade::kCloseButtonId, 0);
    ASSERT_NE(overlay_, nullptr);
    PumpMessages();
    EXPECT_EQ(overlay_, nullptr);
    ASSERT_EQ(main_->m_forgotten.size(), 1u);
    EXPECT_EQ(callbacks_, 1);
}

// In direct mouse mode the button sends its click from inside its release; under ASan a deletion of the button
// there would be reported.
TEST_F(SpotShadeTest, AClickOnTheCloseButtonClosesCleanly)
{
    for (int mouseState : {1, 0}) {
        main_->m_nMouseState = mouseState;
        CDlgSpotShade& shade = Open(CDlgSpotShade::kShade);
        RECT button;
        shade.m_btnClose.GetWindowRect(&button);
        const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
        if (mouseState == 1) {
            platform::window::testing::Click(centre.x, centre.y);
        } else {
            main_->OnPenDown(0, &shade.m_btnClose, centre);
            main_->OnPenUp(0, centre);
        }
        PumpMessages();
        EXPECT_EQ(overlay_, nullptr) << "mouse state " << mouseState;
        if (overlay_) {
            overlay_->DestroyWindow();
            PumpMessages();
        }
    }
}

TEST_F(SpotShadeTest, TheScreenShowsBlackGreyAndTheDesktopThroughTheHole)
{
    const HWND below = platform::window::testing::CreateForeignWindow(L"Below", L"Below", RECT{0, 0, kW, kH});
    CDlgSpotShade& spot = Open(CDlgSpotShade::kSpotEllipse);
    platform::screen::Compose();
    const std::filesystem::path png = std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "spotlight.png";
    EXPECT_TRUE(platform::screen::WritePng(png));

    auto channels = [](uint32_t p) { return std::array<int, 3>{int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)}; };
    const uint32_t under = platform::screen::GetPixel(512, 384);  // the window below, seen through the hole
    const uint32_t dark = platform::screen::GetPixel(50, 50);
    const uint32_t band = platform::screen::GetPixel(352, 384);
    // Black over the window below at alpha 230 of 255.
    for (int i = 0; i < 3; ++i) {
        const int below_c = channels(under)[i];
        EXPECT_NEAR(channels(dark)[i], below_c * 25 / 255, 2);
        const int grey = i == 1 ? 0x82 : 0x84;
        EXPECT_NEAR(channels(band)[i], (grey * 230 + below_c * 25) / 255, 2);
    }
    EXPECT_NE(under, dark);

    // Clicks reach the window below through the hole, not through the dark part.
    EXPECT_EQ(::WindowFromPoint(POINT{512, 384}), below);
    EXPECT_EQ(::WindowFromPoint(POINT{50, 50}), spot.m_hWnd);
    ::DestroyWindow(below);
}

TEST_F(SpotShadeTest, ShadeFrameIsACurtainWithABandInside)
{
    CDlgSpotShade& shade = Open(CDlgSpotShade::kShade);
    Drag({500, 400}, {800, 400});  // pushed 300 right: the left 300 pixels show the desktop
    platform::screen::Compose();
    EXPECT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "shade.png"));
    EXPECT_EQ(platform::screen::GetPixel(100, 400) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_FALSE(shade.IsOverlayAt(POINT{100, 400}));
    EXPECT_TRUE(shade.IsOverlayAt(POINT{305, 400}));  // the band along the curtain's left edge
    EXPECT_EQ(::GetPixel(shade.m_hMemDC, 305, 400), CDlgSpotShade::kFrameGrey);
    EXPECT_EQ(::GetPixel(shade.m_hMemDC, 600, 400), CDlgSpotShade::kBlack);
}

}  // namespace
