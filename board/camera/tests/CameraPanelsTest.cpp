// The floating toolbar, the adjustment panel, the recording indicator and the mirrored window.
#include "board/camera/tests/CameraFixture.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"

#include <filesystem>

using namespace camtest;
namespace wt = platform::window::testing;

namespace {

// Pictures go under the test output directory, with the name the caller gives.
std::filesystem::path PictureFile(const char* name)
{
    return std::filesystem::path(SLW_TEST_OUTPUT_DIR) / name;
}

RECT Rect(CWnd& w)
{
    RECT rc;
    w.GetWindowRect(&rc);
    return rc;
}

// Shows a layered panel alone on the screen and writes it to a picture.
void SnapPanel(CDlgToolBoxBase& panel, int x, int y, const char* file)
{
    panel.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    panel.ShowWindow(SW_SHOWNOACTIVATE);
    // The layer is pushed to the window and queued messages run before the screen is composed, so
    // the written picture holds the panel's current drawing.
    panel.UpdateLayered();
    wt::PumpMessages();
    platform::screen::Compose();
    ASSERT_TRUE(platform::screen::WritePng(PictureFile(file)));
}

class CameraPanelTest : public CameraTest {
  protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // RGB(60, 90, 60) is 0x3C5A3C, the value the toolbar picture test compares against to tell
        // the bar from the desktop.
        platform::screen::SetDesktopColor(RGB(60, 90, 60));
    }
    void TearDown() override
    {
        // The panels go before the base tear-down destroys the camera window and the main dialog.
        toolbar_.reset();
        adjustment_.reset();
        CameraTest::TearDown();
    }
    CDlgCameraAdjustment& MakeAdjustment()
    {
        adjustment_ = std::make_unique<CDlgCameraAdjustment>();
        EXPECT_TRUE(adjustment_->Create(IDD_LAYERED_PANEL, nullptr));
        // The lambda captures nothing, so the fixture comes back through m_pValueContext. Each
        // reported value is appended to values_ in order.
        adjustment_->m_pfnValue = [](void* context, CAMERA_PICTURE_VALUE* value) {
            static_cast<CameraPanelTest*>(context)->values_.push_back(*value);
        };
        adjustment_->m_pValueContext = this;
        main_->InstallIn(*adjustment_);
        return *adjustment_;
    }

    std::unique_ptr<CDlgCameraToolbar> toolbar_;
    std::unique_ptr<CDlgCameraAdjustment> adjustment_;
    std::vector<CAMERA_PICTURE_VALUE> values_;
};

} // namespace

TEST_F(CameraPanelTest, ToolbarLayoutAndPicture)
{
    toolbar_ = std::make_unique<CDlgCameraToolbar>();
    ASSERT_TRUE(toolbar_->Create(IDD_LAYERED_PANEL, nullptr));
    EXPECT_EQ(toolbar_->m_nPanelWidth, 632);
    EXPECT_EQ(toolbar_->m_nPanelHeight, 50);
    const RECT bar = Rect(*toolbar_);
    EXPECT_EQ(bar.right - bar.left, 632);
    EXPECT_EQ(bar.bottom - bar.top, 50);
    // Buttons in a group sit 32 px apart, e.g. 18 then 50. Wider steps, such as 242 to 279 or 486
    // to 550, separate the groups.
    const struct {
        int command, x;
    } places[] = {{408, 18},  {409, 50},  {403, 82},  {404, 114}, {413, 146}, {405, 178}, {412, 210}, {411, 242},
                  {400, 279}, {410, 311}, {401, 343}, {414, 380}, {406, 412}, {402, 444}, {415, 486}, {416, 550}};
    // The table order differs from the on-screen order: 408 and 409 lead the bar but come after
    // 406 in the table.
    const int order[] = {400, 401, 402, 403, 404, 405, 406, 408, 409, 413, 412, 411, 410, 414, 415, 416};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(toolbar_->m_table[i].m_nID, order[i]);
    for (const auto& p : places) {
        CToolBoxButton* button = toolbar_->FindButton(p.command);
        ASSERT_NE(button, nullptr) << p.command;
        RECT rc = Rect(*button);
        toolbar_->ScreenToClient(&rc);
        EXPECT_EQ(rc.left, p.x) << p.command;
        EXPECT_EQ(rc.top, 9) << p.command;
    }
    SnapPanel(*toolbar_, 300, 200, "camera-toolbar.png");
    // The picture shows the bar's ground and the Record mark.
    EXPECT_NE(platform::screen::GetPixel(300 + 5, 200 + 25) & 0xFFFFFF, 0x3C5A3Cu);
    // This is the centre of the button at x 279 (command 400). Its (record >> 16) byte must exceed
    // 0xC0.
    const uint32_t record = platform::screen::GetPixel(300 + 279 + 16, 200 + 9 + 16);
    EXPECT_GT((record >> 16) & 0xFF, 0xC0u);
}

TEST_F(CameraPanelTest, ToolbarModeButtonsDraggingAndClosing)
{
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    // Advances the manual clock 300 ms and pumps, so timed work started on showing has run before
    // the toolbar is made.
    wt::AdvanceAndPump(300);
    CWnd* canvasWindow = canvas_->GetWindow();
    toolbar_ = std::make_unique<CDlgCameraToolbar>();
    ASSERT_TRUE(toolbar_->Create(IDD_LAYERED_PANEL, canvasWindow));
    main_->InstallIn(*toolbar_);
    camera.m_pToolbar = toolbar_.get();

    // Pan/Tilt unchecks Drawing and the reverse; the command goes on.
    for (int id : {415, 416, 415}) {
        COMMAND_DATA command{id, kCommandValueClick, 0};
        toolbar_->OnButtonCommand(&command);
        EXPECT_EQ(toolbar_->FindButton(415)->m_bChecked, id == 415);
        EXPECT_EQ(toolbar_->FindButton(416)->m_bChecked, id == 416);
        // m_nLastModeCommand follows each clicked id. The main dialog receives one command per
        // click, three in all.
        EXPECT_EQ(toolbar_->m_nLastModeCommand, id);
    }
    EXPECT_EQ(main_->m_commands.size(), 3u);
    // The pair of enable operations.
    camera.EnableCommand(400, FALSE);
    EXPECT_FALSE(camera.FindCommandButton(400)->IsWindowEnabled());
    EXPECT_FALSE(toolbar_->FindButton(400)->IsWindowEnabled());
    EXPECT_EQ(toolbar_->FindButton(400)->m_bDisabled, 1);
    camera.EnableCommand(400, TRUE);
    EXPECT_EQ(toolbar_->FindButton(400)->m_bDisabled, 0);

    // Dragged far beyond any edge, the bar stays inside the canvas.
    const RECT area = Rect(*canvasWindow);
    toolbar_->SetWindowPos(nullptr, area.left + 10, area.top + 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    toolbar_->ShowWindow(SW_SHOWNOACTIVATE);
    // A press at client (5, 5) starts the drag. Each move repositions the bar, clamped to the
    // canvas window's rectangle.
    toolbar_->OnLButtonDown(0, POINT{5, 5});
    for (POINT to : {POINT{-3000, -3000}, POINT{3000, 3000}}) {
        toolbar_->OnMouseMove(0, to);
        const RECT bar = Rect(*toolbar_);
        EXPECT_GE(bar.left, area.left);
        EXPECT_GE(bar.top, area.top);
        EXPECT_LE(bar.right, area.right);
        EXPECT_LE(bar.bottom, area.bottom);
    }
    // After the move to (3000, 3000), the bar rests flush with the canvas's right edge.
    EXPECT_EQ(Rect(*toolbar_).right, area.right);
    toolbar_->OnLButtonUp(0, POINT{5, 5});
    EXPECT_EQ(toolbar_->m_bDragging, 0);
    // Routed input only while the main dialog routes: a plain move does nothing.
    main_->m_nMouseState = 0;
    toolbar_->OnLButtonDown(0, POINT{5, 5});
    EXPECT_EQ(toolbar_->m_bDragging, 0);
    // Routing is switched back on for the Esc check that follows.
    main_->m_nMouseState = 1;

    // Esc on the bar closes the camera window.
    MSG esc{toolbar_->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    // The key is consumed, and the camera window is checked only after queued messages have run.
    EXPECT_TRUE(toolbar_->PreTranslateMessage(&esc));
    wt::PumpMessages();
    EXPECT_FALSE(camera.IsWindowVisible());
}

TEST_F(CameraPanelTest, AdjustmentPanelPicture)
{
    CDlgCameraAdjustment& panel = MakeAdjustment();
    const RECT rc = Rect(panel);
    EXPECT_EQ(rc.right - rc.left, 290);
    EXPECT_EQ(rc.bottom - rc.top, 212);
    SnapPanel(panel, 400, 300, "camera-adjustment.png");
    // Contrast and white balance thumbs start at the right end (234), and brightness at the left
    // end (42), the limits SliderRule shows.
    EXPECT_EQ(panel.m_contrast.nThumbX, 234);
    EXPECT_EQ(panel.m_brightness.nThumbX, 42);
    EXPECT_EQ(panel.m_whiteBalance.nThumbX, 234);
    EXPECT_TRUE(panel.IsAutoWhiteBalanceOn());
    CToolBoxButton* reset = panel.FindButton(420);
    ASSERT_NE(reset, nullptr);
    RECT r = Rect(*reset);
    panel.ScreenToClient(&r);
    EXPECT_EQ(r.left, 146);
    EXPECT_EQ(r.top, 170);
    // Disabled rows and manual white balance off draw their disabled faces.
    panel.m_bBrightnessEnabled = 0;
    panel.m_bWhiteBalanceManual = 0;
    panel.SetAutoWhiteBalanceCheck(FALSE);
    // The layer is redrawn by hand and pushed, so the picture shows the changed flags.
    panel.DrawLayer(&panel.m_dibLayer);
    panel.UpdateLayered();
    wt::PumpMessages();
    platform::screen::Compose();
    ASSERT_TRUE(platform::screen::WritePng(PictureFile("camera-adjustment-disabled.png")));
}

TEST_F(CameraPanelTest, SliderRule)
{
    // Thumb x runs from 42 to 234. An empty range sits at 42, 50 of 0..100 sits at 42 + 96 = 138,
    // and 300 clamps to 234.
    EXPECT_EQ(SliderThumbX({5, 5, 1, 5, 0}), 42);
    EXPECT_EQ(SliderThumbX({0, 100, 1, 50, 0}), 138);
    EXPECT_EQ(SliderThumbX({0, 100, 1, 300, 0}), 234);
    // Values map over x 49 to 241, 7 px right of the thumb x. 49 gives the minimum, 241 the
    // maximum and 0 clamps to the minimum. 145 is the middle, so it gives 0 on -10..10.
    EXPECT_EQ(SliderValueFromX({0, 100, 1, 0, 0}, 49), 0);
    EXPECT_EQ(SliderValueFromX({0, 100, 1, 0, 0}, 241), 100);
    EXPECT_EQ(SliderValueFromX({0, 100, 1, 0, 0}, 0), 0);
    EXPECT_EQ(SliderValueFromX({-10, 10, 1, 0, 0}, 145), 0);
    // With step 10, x 57 gives 50 from a minimum of 0 but 55 from -5, because steps count from the
    // minimum. 150 clamps to the maximum, 100.
    EXPECT_EQ(SliderRuleValue({0, 100, 10, 0, 0}, 57), 50);
    EXPECT_EQ(SliderRuleValue({-5, 100, 10, 0, 0}, 57), 55);
    EXPECT_EQ(SliderRuleValue({0, 100, 1, 0, 0}, 150), 100);
}

TEST_F(CameraPanelTest, SliderInput)
{
    CDlgCameraAdjustment& panel = MakeAdjustment();
    panel.ShowWindow(SW_SHOWNOACTIVATE);
    // A track click at x 49 jumps to the minimum; x 241 lies outside the track.
    panel.OnLButtonDown(0, POINT{49, 20});
    panel.OnLButtonUp(0, POINT{49, 20});
    ASSERT_EQ(values_.size(), 1u);
    EXPECT_EQ(values_[0].nSlider, 1);
    EXPECT_EQ(values_[0].nValue, 0);
    panel.OnLButtonDown(0, POINT{241, 60});
    panel.OnLButtonUp(0, POINT{241, 60});
    EXPECT_EQ(values_.size(), 1u);
    // A thumb press changes nothing until the pen moves; every move reports, ends clamped.
    values_.clear();
    panel.OnLButtonDown(0, POINT{45, 60}); // brightness thumb at 42
    // Hit code 33 marks the pressed thumb, and it returns to 0 on release.
    EXPECT_EQ(panel.m_nHitCode, 33);
    EXPECT_TRUE(values_.empty());
    const struct {
        int x, value;
    } moves[] = {{145, 50}, {145, 50}, {-500, 0}, {900, 100}};
    for (const auto& m : moves)
        panel.OnMouseMove(0, POINT{m.x, 60});
    ASSERT_EQ(values_.size(), 4u);
    for (size_t i = 0; i < values_.size(); ++i) {
        EXPECT_EQ(values_[i].nSlider, 2);
        EXPECT_EQ(values_[i].nValue, moves[i].value);
    }
    panel.OnLButtonUp(0, POINT{900, 60});
    EXPECT_EQ(panel.m_nHitCode, 0);
    panel.OnMouseMove(0, POINT{100, 60});
    EXPECT_EQ(values_.size(), 4u);
    // Disabled rows, and row 3 while automatic white balance is on, ignore presses.
    values_.clear();
    panel.m_bContrastEnabled = 0;
    panel.m_bWhiteBalanceManual = 0;
    // y 20 is the disabled contrast row, and y 100 is the white balance row with manual mode off.
    panel.OnLButtonDown(0, POINT{100, 20});
    panel.OnLButtonDown(0, POINT{100, 100});
    EXPECT_TRUE(values_.empty());
    EXPECT_EQ(panel.m_nHitCode, 0);
    // Only routed input while the main dialog routes it.
    main_->m_nMouseState = 0;
    panel.OnLButtonDown(0, POINT{100, 60});
    EXPECT_TRUE(values_.empty());
    // m_bRouted marks the press as routed, so it is taken even with mouse state 0.
    panel.m_bRouted = 1;
    panel.OnLButtonDown(0, POINT{100, 60});
    panel.m_bRouted = 0;
    EXPECT_EQ(values_.size(), 1u);
}

TEST_F(CameraPanelTest, AutoWhiteBalanceTogglesBeforeTheCallbackAndTheCloseRules)
{
    CDlgCameraAdjustment& panel = MakeAdjustment();
    // These are static because the callback captures nothing. They record the switch state the
    // callback sees.
    static bool seenOn;
    static CDlgCameraAdjustment* seenPanel;
    seenPanel = &panel;
    panel.m_pfnCommand = [](void*, COMMAND_DATA* command) {
        if (command->nID == 421)
            seenOn = seenPanel->IsAutoWhiteBalanceOn();
    };
    // Automatic white balance starts on, so the first click turns it off. Each time, the callback
    // already sees the new state.
    for (bool expected : {false, true}) {
        COMMAND_DATA click{421, kCommandValueClick, 0};
        panel.OnButtonCommand(&click);
        EXPECT_EQ(seenOn, expected);
        EXPECT_EQ(static_cast<bool>(panel.IsAutoWhiteBalanceOn()), expected);
    }
    // Esc does nothing; Alt+F4 and losing activation hide the panel.
    panel.ShowWindow(SW_SHOWNOACTIVATE);
    MSG esc{panel.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(panel.PreTranslateMessage(&esc));
    EXPECT_TRUE(panel.IsWindowVisible());
    panel.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(panel.IsWindowVisible());
    panel.ShowWindow(SW_SHOWNOACTIVATE);
    MSG close{panel.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0, 0, {}};
    EXPECT_TRUE(panel.PreTranslateMessage(&close));
    EXPECT_FALSE(panel.IsWindowVisible());
}

TEST_F(CameraPanelTest, IndicatorTextSitsInTheLowerRight)
{
    CDlgCameraIndicator indicator;
    indicator.m_layer.Create(150, 50, 32);
    // SetText draws into the 150 x 50, 32-bit layer and returns 0 here.
    EXPECT_EQ(indicator.SetText(L"00:00"), 0);
    int minX = 150, minY = 50, maxX = -1, maxY = -1;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 150; ++x)
            if ((::GetPixel(indicator.m_layer.m_hDC, x, y) & 0xFF) > 0x80) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0);
    // The box must start right of x 60 and below y 15, and reach past x 140 and y 40.
    EXPECT_GT(minX, 60);
    EXPECT_GT(minY, 15);
    EXPECT_GT(maxX, 140);
    EXPECT_GT(maxY, 40);
}

TEST_F(CameraPanelTest, RightToLeftMirrorsTheWindowNotTheView)
{
    CMgrLanguage language;
    language.RightToLeft = true;
    SetUiLanguage(&language);
    CDlgCamera& camera = MakeCamera();
    // The camera window is laid out right to left but the view is not, so the picture itself is
    // not mirrored.
    EXPECT_TRUE(camera.GetExStyle() & WS_EX_LAYOUTRTL);
    EXPECT_FALSE(camera.m_view.GetExStyle() & WS_EX_LAYOUTRTL);
    // The camera is destroyed while the local language is still set, before SetUiLanguage(nullptr)
    // clears it.
    camera_.reset();
    SetUiLanguage(nullptr);
}
