// The magnifiers' enlargement: zoom, view size and the source cut to 85% of the area.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "board/panels/LupeView.h"

namespace {

// Joins the four edges as "left,top,right,bottom", so a comparison of two rectangles is one string
// comparison and a failure message shows every edge.
std::string Str(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(LupeView, SourceRectanglesGiveZoomViewAndSource)
{
    // Each case's expected view is the source size times the zoom, limited to 85% of the area. For
    // 800 x 600 that limit is 680 x 510, and the zoom is the smaller of the width and height
    // ratios. For 100 x 100 that is min(680/100, 510/100) = 5.1, giving 510 x 510. For 340 x 100
    // it is min(2, 5.1) = 2, giving 680 x 200.
    struct Case {
        const char* what;
        int w, h;
        std::optional<RECT> source;
        float zoom;
        RECT expectedSource;
        RECT view;
    } cases[] = {
        {"100 x 100 on 800 x 600: the height limits", 800, 600, RECT{10, 20, 110, 120}, 5.1f, {10, 20, 110, 120},
         {0, 0, 510, 510}},
        {"reversed is normalised", 800, 600, RECT{110, 120, 10, 20}, 5.1f, {10, 20, 110, 120}, {0, 0, 510, 510}},
        {"under 70 x 70 is widened", 800, 600, RECT{40, 50, 60, 55}, 510.0f / 70.0f, {40, 50, 110, 120},
         {0, 0, 510, 510}},
        {"wide: the width's zoom", 800, 600, RECT{0, 0, 340, 100}, 2.0f, {0, 0, 340, 100}, {0, 0, 680, 200}},
        {"whole area: zoom 1, cut to 85% around the centre", 800, 600, std::nullopt, 1.0f, {60, 45, 740, 555},
         {0, 0, 680, 510}},
        {"wider than the view but low: never below 1", 800, 600, RECT{0, 0, 700, 100}, 1.0f, {10, 0, 690, 100},
         {0, 0, 680, 100}},
        {"full HD, 85%", 1920, 1080, RECT{0, 0, 320, 180}, 1632.0f / 320.0f, {0, 0, 320, 180}, {0, 0, 1632, 918}},
    };
    for (const Case& c : cases) {
        // A case without a source passes null, which means the whole area: 800 x 600 cut to 85%
        // around the centre leaves 60 and 45 pixels on each side.
        const LUPE_VIEW v = ComputeLupeView(c.w, c.h, c.source ? &*c.source : nullptr);
        EXPECT_FLOAT_EQ(v.zoom, c.zoom) << c.what;
        EXPECT_EQ(Str(v.source), Str(c.expectedSource)) << c.what;
        EXPECT_EQ(Str(v.view), Str(c.view)) << c.what;
        // These three checks hold for every case. For 700 x 100 the width ratio 680/700 falls
        // below 1, so the zoom stays at 1 and the source is cut to 680 wide around its middle:
        // (700 - 680) / 2 = 10 off each side.
        EXPECT_GE(v.zoom, 1.0f) << c.what;
        EXPECT_LE(v.view.right, v.maxWidth) << c.what;
        EXPECT_LE(v.view.bottom, v.maxHeight) << c.what;
    }
}

// 800 x 0.85 = 680 and 600 x 0.85 = 510; a 0 x 0 area must still give zoom 1 and a view at least
// one pixel wide and high.
TEST(LupeView, MaximumIsEightyFivePercentInSinglePrecision)
{
    const LUPE_VIEW v = ComputeLupeView(800, 600, nullptr);
    EXPECT_EQ(v.maxWidth, 680);
    EXPECT_EQ(v.maxHeight, 510);
    // A degenerate area still gives a usable view.
    const LUPE_VIEW tiny = ComputeLupeView(0, 0, nullptr);
    EXPECT_EQ(tiny.zoom, 1.0f);
    EXPECT_GE(tiny.view.right, 1);
    EXPECT_GE(tiny.view.bottom, 1);
}

}  // namespace
