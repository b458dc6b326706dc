// Cutting long freehand strokes into pieces of bounded drawing cost.
#include "testsupport/KwfTestUtil.h"
#include "kwfconv/PageConverter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kwfconv;
using kwftest::StrokePath;

namespace {

std::string PathOf(const std::vector<std::pair<int, int>>& points)
{
    std::string d;
    for (std::size_t i = 0; i < points.size(); ++i)
        d += (i ? "L " : "M ") + std::to_string(points[i].first) + " " + std::to_string(points[i].second) + " ";
    return d;
}

// The points of a piece's path data, as written with six decimals.
std::vector<std::pair<int, int>> PointsOf(const std::string& element)
{
    std::vector<std::pair<int, int>> points;
    const auto t = SplitText(RemoveAll(RemoveAll(GetBetween(element, "d=\"", " \""), "M "), "L "), ' ');
    for (std::size_t i = 0; i + 1 < t.size(); i += 2)
        points.emplace_back(static_cast<int>(std::lround(ReadDouble(t[i]))),
                            static_cast<int>(std::lround(ReadDouble(t[i + 1]))));
    return points;
}

} // namespace

TEST(FreehandSplitter, RewritesAShortStrokeAsOnePiece)
{
    const std::string line = StrokePath("M 0 0 L 10 0 L 20 0 ", "10", "0%,0%,0%", "1,0,0,1,5,5");
    std::vector<std::string> pieces;
    SplitFreehandPath(line, pieces);
    ASSERT_EQ(pieces.size(), 1U);
    EXPECT_EQ(pieces[0], StrokePath("M 0.000000 0.000000 L 10.000000 0.000000 L 20.000000 0.000000 ", "10", "0%,0%,0%",
                                    "1,0,0,1,5,5"));
}

TEST(FreehandSplitter, PassesUnreadablePathsUnchanged)
{
    for (const char* d : {"M 0 0 L 10 10 ", "M 0 0 L 10 ", "", "M 5 5 "}) {
        const std::string line = StrokePath(d);
        std::vector<std::string> pieces;
        SplitFreehandPath(line, pieces);
        ASSERT_EQ(pieces.size(), 1U) << d;
        EXPECT_EQ(pieces[0], line) << d;
    }
    std::vector<std::string> pieces;
    EXPECT_THROW(SplitFreehandPath(StrokePath("M 0 0 L x 1 L 2 2 "), pieces), std::invalid_argument);
}

TEST(FreehandSplitter, ThinStrokeIsCutAtVertex154)
{
    // Width 0: no offset, every vertex costs 12, and 64 + 154 x 12 = 1912 is the first total above 1900.
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < 400; ++i)
        points.emplace_back(i * 3, (i % 2) * 3);
    std::vector<std::string> pieces;
    SplitFreehandPath(StrokePath(PathOf(points), "0"), pieces);
    ASSERT_EQ(pieces.size(), 3U);
    const auto first = PointsOf(pieces[0]);
    const auto second = PointsOf(pieces[1]);
    const auto third = PointsOf(pieces[2]);
    ASSERT_EQ(first.size(), 154U); // points 0 to 153
    EXPECT_EQ(first.back(), points[153]);
    EXPECT_EQ(second.front(), points[153]); // consecutive pieces share a point
    // Counting starts again after vertex 154, whose cost is not carried: the next cut comes at vertex 308.
    ASSERT_EQ(second.size(), 155U);
    EXPECT_EQ(third.front(), points[307]);
    EXPECT_EQ(third.back(), points[399]);
}

TEST(FreehandSplitter, SharpTurnsOfAWideStrokeCostMore)
{
    // A zigzag with right angles at width 30: each vertex costs 3 x (3 + 9) = 36, so the first cut comes at the
    // first vertex where 64 + 36 i exceeds 1900, i = 52.
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < 120; ++i)
        points.emplace_back(i * 50, (i % 2) * 50);
    std::vector<std::string> pieces;
    SplitFreehandPath(StrokePath(PathOf(points), "30"), pieces);
    ASSERT_GE(pieces.size(), 2U);
    EXPECT_EQ(PointsOf(pieces[0]).size(), 52U);
    EXPECT_EQ(PointsOf(pieces[1]).front(), points[51]);
    // A missing stroke-width counts as 10: offsets below 10, every vertex costs 12 and the stroke stays whole.
    std::vector<std::string> defaultPieces, widthTen;
    SplitFreehandPath(RemoveAll(StrokePath(PathOf(points), "30"), "stroke-width:30;"), defaultPieces);
    SplitFreehandPath(StrokePath(PathOf(points), "10"), widthTen);
    ASSERT_EQ(defaultPieces.size(), 1U);
    ASSERT_EQ(widthTen.size(), 1U);
    EXPECT_EQ(PointsOf(defaultPieces[0]), PointsOf(widthTen[0]));
}
