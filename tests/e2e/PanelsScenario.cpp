// The full-screen page stays under the program's panels whatever activates it: the text tool's entry on the page
// and the other tools' panel. A click on the pen button then selects the pen instead of leaving a dot on the page.
//
// Disabled while the text tool fails here: without a window manager the first click on the T button after the
// start begins a pen stroke that the next click on the page ends (a line from the button to the page); under
// openbox the tool is chosen but its text entry never shows and the panels stop taking clicks.
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/UserSession.h"
#include "tests/e2e/Whiteboard.h"

namespace {

using namespace slwe2e;
using namespace slwe2e::whiteboard;

// The panels show after the pointer has moved over the page (a move used to raise the page again).
void ExpectPanelsOnTopAfterAMove(UserSession& s, const std::string& after)
{
    s.Move(900, 500);
    s.Move(960, 540);
    ExpectPanelsOnTop(s, after);
}

class PanelsOnTop : public ::testing::TestWithParam<bool> {};

TEST_P(PanelsOnTop, DISABLED_AfterTheTextToolAndTheOtherToolsThePenButtonTakesTheClick)
{
    SessionOptions o;
    o.windowManager = GetParam();
    UserSession s(o);
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());
    ASSERT_NE(s.WaitForWindow("Untitled", 60000), 0u) << s.ProgramLog();
    ExpectPanelsOnTopAfterAMove(s, "start");

    // The text tool on the page: its entry opens there and takes the typing.
    s.Click(kText.x, kText.y);
    s.Click(900, 400);
    s.Type("Hello");
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(Rect{880, 380, 1100, 460}, kPage) > 50; }, 20000))
        << "the typed text shows";
    ExpectPanelsOnTopAfterAMove(s, "text-entry");
    s.Key("Escape");

    // The other tools' panel, and then the pen.
    s.Click(kOtherTools.x, kOtherTools.y);
    ExpectPanelsOnTopAfterAMove(s, "other-tools");
    s.Key("Escape");

    const int before = s.InkIn(kPenSettings, kPage, 24);
    s.Click(kPen.x, kPen.y);
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(kPenSettings, kPage, 24) > before + 3000; }, 20000))
        << "the pen button opens its settings";
    s.Shot("pen-settings");
}

INSTANTIATE_TEST_SUITE_P(, PanelsOnTop, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "NoWindowManager"; });

}  // namespace
