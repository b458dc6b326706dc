// A lesson in the whiteboard as a teacher gives it: a wave with the pen, a red stroke, two more pages, back a
// page, page 1 picked from the page list, undo and redo. At every step the program's own panels (title bar, tool
// box, page bar, sub bar) stay above the page and keep working.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/UserSession.h"
#include "tests/e2e/Whiteboard.h"

namespace {

using namespace slwe2e;
using namespace slwe2e::whiteboard;

Rect Around(Point p, int r) { return {p.x - r, p.y - r, p.x + r + 1, p.y + r + 1}; }

void Step(UserSession& s, const std::string& name) { whiteboard::ExpectPanelsOnTop(s, name); }

// The badge's pixels, to tell one page count from another.
std::vector<uint32_t> Badge(UserSession& s)
{
    std::vector<uint32_t> px;
    for (int y = kBadge.top; y < kBadge.bottom; y += 2)
        for (int x = kBadge.left; x < kBadge.right; x += 2)
            px.push_back(s.Pixel(x, y));
    return px;
}

// The page-bar arrows are dark when they can be used and light grey when not.
bool ArrowEnabled(UserSession& s, Point arrow) { return s.InkIn(Around(arrow, 8), 0xFFFFFF, 0x90) > 10; }

class Lesson : public ::testing::TestWithParam<bool> {};

TEST_P(Lesson, PagesPenColoursAndUndoWithThePanelsAlwaysOnTop)
{
    SessionOptions o;
    o.windowManager = GetParam();
    UserSession s(o);
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());
    ASSERT_NE(s.WaitForWindow("Untitled", 60000), 0u) << s.ProgramLog();
    Step(s, "start");
    EXPECT_FALSE(ArrowEnabled(s, kBack)) << "one page: no way back";
    EXPECT_FALSE(ArrowEnabled(s, kNext));
    const std::vector<uint32_t> onePage = Badge(s);

    // A wave: ink at its peaks and troughs, none between its crossings and the peaks' height.
    std::vector<Point> wave;
    for (int x = 300; x <= 900; x += 10)
        wave.push_back({x, static_cast<int>(std::lround(400 - 100 * std::sin((x - 300) * 3.14159265 / 150)))});
    s.Drag(wave);
    const std::vector<Point> extremes{{375, 300}, {525, 500}, {675, 300}, {825, 500}};
    for (const Point& p : extremes)
        EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(Around(p, 6), kPage) > 0; }, 20000)) << p.x << "," << p.y;
    EXPECT_EQ(s.InkIn(Around({375, 480}, 10), kPage), 0) << "under a peak the page stays empty";
    Step(s, "wave");

    // Undo takes the wave away, redo brings it back.
    s.Click(kUndo.x, kUndo.y);
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(Around({525, 500}, 6), kPage) == 0; }, 20000)) << "undo";
    Step(s, "undo");
    s.Click(kRedo.x, kRedo.y);
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(Around({525, 500}, 6), kPage) > 0; }, 20000)) << "redo";
    Step(s, "redo");

    // Red picked, and a stroke drawn after it.
    s.Click(kRed.x, kRed.y);
    s.Drag(300, 700, 900, 700);
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(Around({600, 700}, 4), kPage) > 0; }, 20000));
    Step(s, "red-picked-stroke");

    // Two new pages: the third shows, empty, and Back can be used.
    s.Click(kAddPage.x, kAddPage.y);
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(Around({525, 500}, 6), kPage) == 0; }, 20000)) << "a new page";
    EXPECT_TRUE(s.WaitUntil([&] { return Badge(s) != onePage; }, 20000)) << "the badge counts the pages";
    const std::vector<uint32_t> twoOfTwo = Badge(s);
    s.Click(kAddPage.x, kAddPage.y);
    EXPECT_TRUE(s.WaitUntil([&] { return Badge(s) != twoOfTwo; }, 20000)) << "the badge counts the third page";
    EXPECT_TRUE(ArrowEnabled(s, kBack)) << "Back after adding pages";
    EXPECT_FALSE(ArrowEnabled(s, kNext)) << "on the last page";
    const std::vector<uint32_t> threeOfThree = Badge(s);
    Step(s, "two-pages-added");

    // Back: the second page, both arrows usable.
    s.Click(kBack.x, kBack.y);
    EXPECT_TRUE(s.WaitUntil([&] { return ArrowEnabled(s, kNext); }, 20000)) << "Next on page 2 of 3";
    EXPECT_TRUE(ArrowEnabled(s, kBack));
    EXPECT_NE(Badge(s), threeOfThree);
    EXPECT_NE(Badge(s), twoOfTwo) << "page 2 of 3 is not page 2 of 2";
    Step(s, "back");

    // The page list opens (the sub bar steps aside for it); the page, activated with it, stays under the
    // panels, also once the pointer moves over it, and the pen button takes a click: its settings open above it.
    const int subBarInk = s.InkIn(kSubBar, kPage, 24);
    s.Click(kPageList.x, kPageList.y);
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(kSubBar, kPage, 24) < subBarInk / 2; }, 20000))
        << "the sub bar moves aside";
    s.Move(900, 500);
    s.Move(950, 520);
    {
        SCOPED_TRACE("with the page list open");
        ExpectPanelsOnTop(s, "page-list", kSubBarBesidePageList);
    }
    const int before = s.InkIn(kPenSettings, kPage, 24);
    s.Click(kPen.x, kPen.y);
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(kPenSettings, kPage, 24) > before + 3000; }, 20000))
        << "the pen button opens its settings";
    s.Shot("pen-settings");
}

INSTANTIATE_TEST_SUITE_P(, Lesson, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "NoWindowManager"; });

}  // namespace
