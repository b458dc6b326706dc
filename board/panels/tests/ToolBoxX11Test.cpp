// The tool box on a real X display: dragged by its grip through XTest, it moves on the display and stops at the
// screen area's edges.
#include "board/panels/ToolBox.h"
#include "board/panels/tests/PanelX11Fixture.h"
#include "board/services/MgrSettingData.h"

using namespace slwtest;

namespace {

const auto* g_env = RegisterX11Env();

TEST_F(PanelX11Test, AnXTestDragMovesTheToolBoxOnTheDisplay)
{
    CMgrSettingData settings;
    main_->m_pSettings = &settings;
    main_->m_rcScreen = RECT{0, 0, 1000, 700};
    CToolBox box;
    ASSERT_TRUE(box.Create(IDD_LAYERED_PANEL, nullptr));
    main_->InstallIn(box);
    box.SetWindowPos(nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    box.ShowWindow(SW_SHOWNOACTIVATE);
    box.SetLayout(4, 1, 0);  // 289 x 50
    platform::window::testing::PumpMessages();
    struct Case {
        const char* name;
        int pressY;  // on the grip, left of the Mode button; apart from the last press, so no double click
        POINT to;    // where the pressed point goes
        POINT topLeft;
    };
    const Case cases[] = {
        {"inside", 205, {400, 400}, {395, 395}},
        {"past the right edge", 215, {1500, 300}, {711, 285}},
        {"against the top", 225, {500, 0}, {495, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.SetWindowPos(nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(SettleAt(205, c.pressY));
        Button(true);
        ASSERT_TRUE(PumpUntil([&] { return box.m_bDragging != 0; }));
        // Two steps, as a hand moves: the box follows each.
        Motion((205 + c.to.x) / 2, (c.pressY + c.to.y) / 2);
        Motion(c.to.x, c.to.y);
        Button(false);
        ASSERT_TRUE(PumpUntil([&] { return box.m_bDragging == 0; }));
        RECT rc;
        box.GetWindowRect(&rc);
        EXPECT_EQ(rc.left, c.topLeft.x);
        EXPECT_EQ(rc.top, c.topLeft.y);
        // Where the display has the box's window.
        platform::screen::Compose();
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(TestDpy(), static_cast<Window>(platform::window::testing::DisplayWindowOf(box.m_hWnd)),
                              DefaultRootWindow(TestDpy()), 0, 0, &x, &y, &child);
        EXPECT_EQ(x, c.topLeft.x);
        EXPECT_EQ(y, c.topLeft.y);
        EXPECT_EQ(GetCapture(), nullptr) << "the drag let the pointer go";
    }
}

}  // namespace
