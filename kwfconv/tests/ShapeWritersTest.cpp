// The vector element writers, exact to the character.
#include "testsupport/KwfTestUtil.h"
#include "kwfconv/PageConverter.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kwfconv;
using kwftest::FillOnlyPath;
using kwftest::FillStrokePath;
using kwftest::StrokePath;

TEST(LineWriter, WritesTheClosedTwoPointPath)
{
    PageConverter pc;
    // Only a closed path with exactly one M and one L point is a line. Each coordinate is scaled
    // by 1.35 and truncated: 10 → 13, 20 → 27, 30 → 40.5 → 40, 40 → 54.
    EXPECT_EQ(pc.WriteLineElement(StrokePath("M 10 20 L 30 40 Z M 10 20 "), IdentityMatrix()),
              R"~(    <line id="item00001" stroke="rgb(0%,0%,0%)" stroke-width="2.700000" fill="none" )~"
              R"~(stroke-linecap="round" x1="13" y1="27" x2="40" y2="54" )~"
              R"~(transform="matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)"/>)~");
    // Negative coordinates truncate toward zero; a group transform moves the translation.
    EXPECT_EQ(pc.WriteLineElement(StrokePath("M -3 0 L 3 -0.5 Z M -3 0 ", "3", "0%,0%,100%"), {2, 0, 0, 2, 5, 5}),
              R"~(    <line id="item00002" stroke="rgb(0%,0%,100%)" stroke-width="4.050000" fill="none" )~"
              R"~(stroke-linecap="round" x1="-4" y1="0" x2="4" y2="0" )~"
              R"~(transform="matrix(2.000000,0.000000,0.000000,2.000000,6.750000,6.750000)"/>)~");
}

TEST(LineWriter, UsesUpAnIdEvenWhenThePathIsNoLine)
{
    PageConverter pc;
    // An open path is no line and gives an empty text. The id is taken first, so the counter
    // already stands at 1.
    EXPECT_EQ(pc.WriteLineElement(StrokePath("M 10 20 L 30 40 "), IdentityMatrix()), "");
    EXPECT_EQ(pc.itemCounter, 1);
    const std::string next = pc.WriteLineElement(StrokePath("M 1 2 L 3 4 Z "), IdentityMatrix());
    EXPECT_NE(next.find(R"~(id="item00002")~"), std::string::npos) << next;
    // Ids are padded to at least five digits but never cut, so 123456 is written whole.
    pc.itemCounter = 123455;
    EXPECT_NE(pc.WriteLineElement(StrokePath("M 1 2 L 3 4 Z "), IdentityMatrix()).find("item123456"),
              std::string::npos);
}

TEST(LineWriter, DoubleBlankGivesAnEmptyTokenOrAWrongCount)
{
    PageConverter pc;
    // "M 10  20 L 30 Z": four tokens, one of them empty, which is not a number.
    EXPECT_THROW(pc.WriteLineElement(StrokePath("M 10  20 L 30 Z "), IdentityMatrix()), std::invalid_argument);
    // The same double blank with four numbers makes five tokens.
    EXPECT_EQ(pc.WriteLineElement(StrokePath("M 10  20 L 30 40 Z "), IdentityMatrix()), "");
    // A coordinate whose scaled value cannot become an int fails with out_of_range instead of
    // giving a line.
    EXPECT_THROW(pc.WriteLineElement(StrokePath("M 1e300 0 L 0 0 Z "), IdentityMatrix()), std::out_of_range);
}

TEST(PolylineWriter, PointsFollowTheCapitalLsOfTheWholeElement)
{
    PageConverter pc;
    // The number of points comes from counting capital L in the whole element text plus the M
    // point. Each point is scaled by 1.35 and truncated, so 10 gives 13.
    EXPECT_EQ(pc.WritePolylineElement(StrokePath("M 0 0 L 10 0 L 10 10 "), IdentityMatrix()),
              R"~(    <polyline id="item00001" stroke="rgb(0%,0%,0%)" stroke-width="2.700000" fill="none" )~"
              R"~(stroke-linecap="round" stroke-linejoin="round" points="0,0 13,0 13,13 " )~"
              R"~(transform="matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)"/>)~");
    // A capital L elsewhere in the element raises the point count: the tokens no longer match.
    const std::string extraL = R"~(<path style="fill:none;stroke:rgb(0%,0%,0%);" class="L" d="M 0 0 L 10 0 "/>)~";
    // The class value L adds one to the count, so two points no longer match the expected three,
    // and the result is empty.
    EXPECT_EQ(pc.WritePolylineElement(extraL, IdentityMatrix()), "");
}

TEST(PolylineWriter, WritesOpacityUnlessItIsExactlyOne)
{
    const std::pair<const char*, const char*> cases[] = {
        {"stroke-opacity:1;", ""},
        {"", R"~( opacity="1.0")~"},
        {"stroke-opacity:1.00;", R"~( opacity="1.00")~"},
        {"stroke-opacity:0.5;", R"~( opacity="0.5")~"},
    };
    // A new converter for each case keeps the ids from running on. Only the exact text 1 omits the
    // opacity attribute. A missing key gives the default "1.0", which is written, and "1.00" is
    // written as read.
    for (const auto& [style, attribute] : cases) {
        PageConverter pc;
        const std::string line =
            std::string(R"~(<path style="fill:none;)~") + style + R"~(" d="M 0 0 L 1 1 L 2 2 "/>)~";
        const std::string out = pc.WritePolylineElement(line, IdentityMatrix());
        const std::string expected = std::string(R"~(fill="none")~") + attribute + R"~( stroke-linecap=)~";
        EXPECT_NE(out.find(expected), std::string::npos) << style << " -> " << out;
    }
}

TEST(FillShapeWriters, RectUsesTheFirstAndThirdCorner)
{
    PageConverter pc;
    // The first corner (30,40) and third (10,20) give x and y from the smaller values, 13 and 27.
    // Width and height are the difference 20 × 1.35 = 27.
    EXPECT_EQ(
        pc.WriteRectElement(StrokePath("M 30 40 L 10 40 L 10 20 L 30 20 Z M 30 40 "), "", false, IdentityMatrix()),
        R"~(    <rect id="item00001" stroke="rgb(0%,0%,0%)" stroke-width="2.700000" fill="none" )~"
        R"~(x="13" y="27" width="27" height="27" )~"
        R"~(transform="matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)"/>)~");
    // The difference is scaled before truncation: (1.5 - 0.5) x 1.35 gives 1, although the scaled corners 0 and 2
    // lie two apart.
    const std::string rect =
        pc.WriteRectElement(StrokePath("M 0.5 0 L 1.5 0 L 1.5 1 L 0.5 1 Z "), "", false, IdentityMatrix());
    EXPECT_NE(rect.find(R"~(x="0" y="0" width="1" height="1")~"), std::string::npos) << rect;
}

TEST(FillShapeWriters, PartnerFillPaintsStrokeAndFill)
{
    PageConverter pc;
    const std::string fillPath =
        R"~(<path style="fill:none;stroke-width:4;stroke-linejoin:bevel;stroke:rgb(0%,0%,100%);" )~"
        R"~(d="M 0 0 L 20 0 L 10 10 Z M 0 0 " transform="matrix(1,0,0,1,1,2)"/>)~";
    const std::string partner = FillOnlyPath("M 0 0 L 20 0 L 10 10 Z M 0 0 ", "rgb(100%,0%,0%)");
    // With the flag set, the partner's fill colour becomes both stroke and fill, while width, join
    // and transform come from the first path. Width 4 gives 5.4, and translation (1,2) gives 1.35,
    // 2.7.
    EXPECT_EQ(
        pc.WritePolygonElement(fillPath, partner, true, IdentityMatrix()),
        R"~(    <polygon id="item00001" stroke="rgb(100%,0%,0%)" stroke-width="5.400000" fill="rgb(100%,0%,0%)" )~"
        R"~(fill-rule="nonzero" stroke-linejoin="bevel" points="0,0 27,0 13,13 " )~"
        R"~(transform="matrix(1.000000,0.000000,0.000000,1.000000,1.350000,2.700000)"/>)~");
    // Without the flag the partner line is not read at all.
    EXPECT_EQ(pc.WritePolygonElement(fillPath, "garbage", false, IdentityMatrix()),
              R"~(    <polygon id="item00002" stroke="rgb(0%,0%,100%)" stroke-width="5.400000" fill="none" )~"
              R"~(stroke-linejoin="bevel" points="0,0 27,0 13,13 " )~"
              R"~(transform="matrix(1.000000,0.000000,0.000000,1.000000,1.350000,2.700000)"/>)~");
}

TEST(FillShapeWriters, EllipseFromFourCubicSegments)
{
    const std::string d = "M 350 200 C 350 216.570312 327.613281 230 300 230 C 272.386719 230 250 216.570312 250 200 "
                          "C 250 183.429688 272.386719 170 300 170 C 327.613281 170 350 183.429688 350 200 ";
    PageConverter pc;
    // The segment ends (350,200), (300,230), (250,200) and (300,170) give centre (300,200) and
    // radii 50 and 30. Scaled by 1.35 and truncated, that is 405, 270, 67 and 40.
    EXPECT_EQ(pc.WriteEllipseElement(FillStrokePath(d, "rgb(0%,100%,0%)"), "", false, IdentityMatrix()),
              R"~(    <ellipse id="item00001" stroke="rgb(0%,0%,0%)" stroke-width="2.700000" fill="rgb(0%,100%,0%)" )~"
              R"~(cx="405" cy="270" rx="67" ry="40" )~"
              R"~(transform="matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)"/>)~");
    // A closed ellipse has 27 tokens and is no ellipse here; its id is used up.
    EXPECT_EQ(pc.WriteEllipseElement(FillStrokePath(d + "Z ", "none"), "", false, IdentityMatrix()), "");
    // Both calls took an id, the empty one included.
    EXPECT_EQ(pc.itemCounter, 2);
}
