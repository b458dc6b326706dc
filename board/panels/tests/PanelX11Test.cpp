// The panel framework on a real X display: the test panel's face as the display shows it, and a click on a tool
// button through XTest as exactly one command.
#include "board/panels/tests/PanelX11Fixture.h"

using namespace slwtest;

namespace {

const auto* g_env = RegisterX11Env();

TEST_F(PanelX11Test, TheFaceShowsOnTheDisplayAndAClickGivesExactlyOneCommand)
{
    CTestPanel& panel = ShowPanel(200, 150);
    ASSERT_NO_FATAL_FAILURE(SetEachState(panel));

    // The opaque parts of the artwork, as the headless screen shows them.
    struct Probe {
        const char* what;
        int x, y;  // relative to the panel
        uint32_t expected;
    };
    const Probe probes[] = {
        {"pen tip of the normal button", 16 + 9, 20 + 24, 0x303030},
        {"dark plate of the checked toggle", 64 + 3, 20 + 16, 0x4B4B4B},
        {"light line on the checked toggle", 64 + 16, 20 + 16, 0xFFFFFF},
        {"disabled undo arrow in grey", 112 + 7, 20 + 14, 0xA8A8A8},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const uint32_t px = ShownPixel(200 + p.x, 150 + p.y);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(static_cast<int>((px >> shift) & 0xFF), static_cast<int>((p.expected >> shift) & 0xFF), 3)
                << std::hex << px;
    }

    // A click on Pen, then one on Line: the commands come in that order, one each, as the headless click gives
    // them (any second Pen command would come before Line's).
    CToolBoxButton* pen = panel.FindButton(CTestPanel::kPen);
    ASSERT_NE(pen, nullptr);
    Click(Centre(pen));
    ASSERT_TRUE(PumpUntil([&] { return main_->m_commands.size() >= 1; }));
    CToolBoxButton* line = panel.FindButton(CTestPanel::kLine);
    line->m_bChecked = 0;
    Click(Centre(line));
    ASSERT_TRUE(PumpUntil([&] { return main_->m_commands.size() >= 2; }));
    ASSERT_TRUE(SettleAt(200 + 5, 150 + 80));  // the panel's background
    ASSERT_EQ(main_->m_commands.size(), 2u);
    EXPECT_EQ(main_->m_commands[0].nID, CTestPanel::kPen);
    EXPECT_EQ(main_->m_commands[0].nValue, kCommandValueClick);
    EXPECT_EQ(main_->m_commands[0].nDevice, -1);
    EXPECT_EQ(main_->m_commands[1].nID, CTestPanel::kLine);
    EXPECT_FALSE(pen->m_bPressed);
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
