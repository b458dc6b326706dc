// The shortest way a person meets slwboard: it starts in the whiteboard (its title bar names the new document
// "Untitled"), the page shows, and the pen draws.
#include <chrono>
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/e2e/UserSession.h"

namespace {

using namespace slwe2e;

class Smoke : public ::testing::TestWithParam<bool> {};

TEST_P(Smoke, StartsInTheWhiteboardWhereThePenDraws)
{
    SessionOptions o;
    o.windowManager = GetParam();
    UserSession s(o);
    ASSERT_TRUE(s.Ready()) << "no X server" << (o.windowManager ? " or window manager" : "");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(s.Start());
    const XWindow board = s.WaitForWindow("Untitled", 60000);
    ASSERT_NE(board, 0u) << s.ProgramLog();
    std::printf("whiteboard shown after %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()));
    s.Shot("whiteboard");
    const Rect area{700, 400, 1200, 700};
    EXPECT_EQ(s.InkIn(area), 0) << "the new page is empty";
    s.Drag({{750, 550}, {850, 450}, {950, 650}, {1050, 450}, {1150, 550}});
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(area) > 200; }, 30000));
    s.Shot("stroke");
    EXPECT_TRUE(s.Running());
}

INSTANTIATE_TEST_SUITE_P(, Smoke, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "NoWindowManager"; });

}  // namespace
