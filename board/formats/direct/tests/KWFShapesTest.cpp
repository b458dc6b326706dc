// .kwf "path" elements: classification by commands, colours and widths, the attribute carrier, placement.
#include "board/formats/direct/tests/DirectTestSupport.h"
#include "board/formats/kwf/KWFConverter.h"

using namespace directtest;

namespace {

// Builds a bare path element with style and d attributes. The transform attribute is added only
// when it is non-empty, so an empty argument means no transform at all.
KEXTree Path(const std::wstring& style, const std::wstring& d, const std::wstring& transform = L"")
{
    KEXTree path;
    path.put(L"<xmlattr>.style", style);
    path.put(L"<xmlattr>.d", d);
    if (!transform.empty()) {
        path.put(L"<xmlattr>.transform", transform);
    }
    return path;
}

// Classification by commands: a closed two-point path is a line, and an open one is a polyline. A
// closed path of three points is a triangle and of four points a rectangle, while five points give
// nothing. Any C gives an ellipse, open or closed. The path must start with an upper-case M,
// tokens must be space-separated, and only the first sub-path counts. Every case returns true,
// even when nothing is built.
TEST(DirectKwfPath, ClassifiedByItsCommands)
{
    struct Case {
        std::wstring d;
        std::vector<std::wstring> items;
    };
    const Case cases[] = {
        {L"M 10 10 L 90 10 Z", {L"slw:line"}},
        {L"M 10 10 L 90 10", {L"slw:polyline"}},
        {L"M 0 0 L 10 0 L 5 10 Z", {L"slw:triangle"}},
        {L"M 0 0 L 10 0 L 10 10 L 0 10 Z", {L"slw:rectangle"}},
        {L"M 0 0 L 10 0 L 10 10 L 0 10 L 0 0 Z", {}},
        {L"M 0 0 C 1 1 2 2 3 3", {L"slw:ellipse"}},
        {L"M 0 0 C 1 1 2 2 3 3 Z", {L"slw:ellipse"}},
        {L"Z M 0 0 L 1 1", {}},
        {L"L 0 0 L 1 1", {}},
        {L"M10,10 L20,20 Z", {}},
        {L"M 0 0 L 10 10 Z M 5 5 L 6 6 L 7 7 Z", {L"slw:line"}}, // the second sub-path is ignored
        {L"M 0 0 M 10 10 Z", {L"slw:line"}},
        {L"m 0 0 l 10 10 z", {}},
    };
    for (const Case& k : cases) {
        CKWFConverter c;
        KEXTree page;
        EXPECT_TRUE(c.parserForElementPath(Path(L"stroke-width:1", k.d), page));
        EXPECT_EQ(Keys(page), k.items) << std::string(k.d.begin(), k.d.end());
    }
}

TEST(DirectKwfPath, NumbersAreFilteredAndTheLineTakesBothXFirst)
{
    CKWFConverter c;
    KEXTree page;
    // 1.2.3, --1, +1, 12px and h are not numbers; -12.5 and 1e-3 are.
    c.parserForElementPath(Path(L"stroke-width:1", L"M -12.5 1.2.3 1e-3 --1 +1 L  12px h 4 5 Z"), page);
    ASSERT_EQ(Keys(page), (std::vector<std::wstring>{L"slw:line"}));
    // After filtering, the numbers are -12.5, 1e-3, 4 and 5, so y1 = 0.001. The attributes are
    // stored x1, x2, y1, y2, and a style without stroke gives #FF000000.
    EXPECT_EQ(AttrsOf(page.front().second), (Attrs{{L"x1", L"-12.500000"},
                                                   {L"x2", L"4.000000"},
                                                   {L"y1", L"0.001000"},
                                                   {L"y2", L"5.000000"},
                                                   {L"stroke", L"#FF000000"},
                                                   {L"stroke-width", L"1.000000"},
                                                   {L"transform", L"rotate(0.000000)"},
                                                   {L"infinity", L"0"}}));
}

// Checks each shape's box and attributes. A triangle with fill-rule takes its fill colour for both
// fill and stroke, and its stroke-width is the unscaled "1". The rectangle keeps an upright box
// about its moved centre: (5, 10) maps to (-10, 5), giving x = -15 and y = -5. The ellipse's
// points span 10x10, doubled to 20x20 and moved by 1; equal sides make it a circle.
TEST(DirectKwfPath, ShapesAndTheirBoxes)
{
    struct Case {
        std::wstring style, d, transform;
        Attrs attrs;
    };
    const Case cases[] = {
        {L"fill:rgb(100%,0%,0%);fill-rule:nonzero;stroke:rgb(0%,0%,100%);stroke-width:4",
         L"M 0 0 L 10 0 L 5 10 Z",
         L"",
         {{L"x", L"0.000000"},
          {L"y", L"0.000000"},
          {L"width", L"10.000000"},
          {L"height", L"10.000000"},
          {L"stroke", L"#FFff0000"},
          {L"stroke-width", L"1"},
          {L"fill", L"#FFff0000"},
          {L"triangle-type", L"lower"},
          {L"transform", L"rotate(0.000000)"},
          {L"infinity", L"0"}}},
        // Without fill-rule the triangle is unfilled and keeps its own, scaled stroke; the apex above is "upper".
        {L"fill: rgb(100%,0%,0%); stroke: rgb(0%,0%,100%); stroke-width: 4",
         L"M 0 10 L 10 10 L 5 0 Z",
         L"",
         {{L"x", L"0.000000"},
          {L"y", L"0.000000"},
          {L"width", L"10.000000"},
          {L"height", L"10.000000"},
          {L"stroke", L"#FF0000ff"},
          {L"stroke-width", L"4.000000"},
          {L"fill", L"none"},
          {L"triangle-type", L"upper"},
          {L"transform", L"rotate(0.000000)"},
          {L"infinity", L"0"}}},
        {L"stroke:none;stroke-width:2;stroke-linecap:round",
         L"M 0 0 L 10 0 L 10 20 L 0 20 Z",
         L"matrix(0,1,-1,0,0,0)",
         {{L"x", L"-15.000000"},
          {L"y", L"-5.000000"},
          {L"width", L"10.000000"},
          {L"height", L"20.000000"},
          {L"stroke", L"none"},
          {L"stroke-width", L"2.000000"},
          {L"fill", L"none"},
          {L"rectangle-type", L"rectangle"},
          {L"stroke-linecap", L"round"},
          {L"transform", L"rotate(90.000000)"},
          {L"infinity", L"0"}}},
        {L"stroke-width:1",
         L"M 0 0 C 0 10 10 10 10 0",
         L"matrix(2,0,0,2,1,1)",
         {{L"x", L"1.000000"},
          {L"y", L"1.000000"},
          {L"width", L"20.000000"},
          {L"height", L"20.000000"},
          {L"stroke", L"#FF000000"},
          {L"stroke-width", L"1.000000"},
          {L"fill", L"none"},
          {L"ellipse-type", L"circle"},
          {L"transform", L"rotate(0.000000)"},
          {L"infinity", L"0"}}},
        {L"stroke-width:1",
         L"M 0 0 L 10 10 L 20 0",
         L"matrix(1,0,0,1,5,0)",
         {{L"points", L"5.000000,0.000000,15.000000,10.000000,25.000000,0.000000"},
          {L"stroke", L"#FF000000"},
          {L"stroke-width", L"1.000000"},
          {L"transform", L"rotate(0.000000)"},
          {L"infinity", L"0"}}},
    };
    for (const Case& k : cases) {
        CKWFConverter c;
        KEXTree page;
        c.parserForElementPath(Path(k.style, k.d, k.transform), page);
        ASSERT_EQ(page.size(), 1u) << std::string(k.d.begin(), k.d.end());
        EXPECT_EQ(AttrsOf(page.front().second), k.attrs) << std::string(k.d.begin(), k.d.end());
    }
}

// Checks stroke colour and width. rgb() percentages become hex channels behind an alpha byte taken
// from stroke-opacity, so 50% and 0.5 both give 80. The width is multiplied by pageScale and
// rounded, and scaledStrokeWidth called directly gives the same result.
TEST(DirectKwfPath, StrokeColoursAndWidths)
{
    struct Case {
        std::wstring style;
        double scale;
        std::wstring stroke, width;
    };
    const Case cases[] = {
        {L"stroke:rgb(50%,50%,50%);stroke-opacity:0.5;stroke-width:1", 1, L"#80808080", L"1.000000"},
        {L"stroke:rgb(100%,0%,0%);stroke-width:1", 1, L"#FFff0000", L"1.000000"},
        {L"stroke:#ff0000;stroke-width:1", 1, L"#FF000000", L"1.000000"},
        {L"stroke:red;stroke-width:1", 1, L"#FF000000", L"1.000000"},
        {L"stroke:red;stroke-width:2", 0.75, L"#FF000000", L"2.000000"},             // 1.5 rounds away from zero
        {L"stroke:red;stroke-width:3;stroke-width:5", 1, L"#FF000000", L"5.000000"}, // the later item wins
    };
    for (const Case& k : cases) {
        CKWFConverter c;
        c.pageScale = k.scale;
        KEXTree page;
        c.parserForElementPath(Path(k.style, L"M 0 0 L 5 5"), page);
        ASSERT_EQ(page.size(), 1u);
        EXPECT_EQ(Attr(page.front().second, L"stroke"), k.stroke) << std::string(k.style.begin(), k.style.end());
        EXPECT_EQ(Attr(page.front().second, L"stroke-width"), k.width);
    }
    CKWFConverter c;
    c.pageScale = 0.75;
    EXPECT_EQ(c.scaledStrokeWidth(L"2"), L"2.000000");
}

// This style makes a closed rectangle path a carrier: it builds nothing and stores its coordinates
// for a later shape.
const wchar_t* const kCarrierStyle =
    L"stroke:rgb(30%,0%,30%);stroke-opacity:0.040052;fill:rgb(0%,100%,0%);stroke-width:3";

// Checks that the next filled shape takes the carrier's box instead of its own d and transform.
// The carrier is 20x10 moved to x = 100, and its fill colour is used for both fill and stroke. The
// carrier is cleared once used.
TEST(DirectKwfPath, TheCarrierFillsTheNextFilledShape)
{
    struct Case {
        std::wstring d, key;
    };
    const Case cases[] = {
        {L"M 0 0 L 5 0 L 5 5 L 0 5 Z", L"slw:rectangle"},
        {L"M 0 0 L 5 0 L 2 5 Z", L"slw:triangle"},
        {L"M 0 0 C 1 1 2 2 3 3", L"slw:ellipse"},
    };
    for (const Case& k : cases) {
        CKWFConverter c;
        KEXTree page;
        c.parserForElementPath(Path(kCarrierStyle, L"M 0 0 L 20 0 L 20 10 L 0 10 Z", L"matrix(1,0,0,1,100,0)"), page);
        EXPECT_TRUE(page.empty()) << "a carrier builds nothing";
        // The carrier's numbers are stored comma-joined, with its transform not yet applied.
        EXPECT_EQ(c.carriedAttributes[L"d"], L"0,0,20,0,20,10,0,10");

        // The next filled shape takes the carrier's fill, coordinates and transform, even over its own.
        c.parserForElementPath(Path(L"fill-rule:nonzero", k.d, L"matrix(1,0,0,1,7,7)"), page);
        ASSERT_EQ(Keys(page), (std::vector<std::wstring>{k.key}));
        const KEXTree& item = page.front().second;
        EXPECT_EQ(Attr(item, L"x"), L"100.000000");
        EXPECT_EQ(Attr(item, L"y"), L"0.000000");
        EXPECT_EQ(Attr(item, L"width"), L"20.000000");
        EXPECT_EQ(Attr(item, L"height"), L"10.000000");
        EXPECT_EQ(Attr(item, L"fill"), L"#FF00ff00");
        EXPECT_EQ(Attr(item, L"stroke"), L"#FF00ff00");
        EXPECT_EQ(Attr(item, L"stroke-width"), L"1");
        EXPECT_TRUE(c.carriedAttributes.empty());
    }
}

// A closed two-point path with the carrier's style becomes an ordinary line and leaves the stored
// carrier in place. The ellipse after it, which has no fill-rule, still takes the carrier's box
// and then clears it.
TEST(DirectKwfPath, ALineLeavesTheCarrierForALaterEllipse)
{
    CKWFConverter c;
    KEXTree page;
    c.parserForElementPath(Path(kCarrierStyle, L"M 0 0 L 20 0 L 20 10 L 0 10 Z", L"matrix(1,0,0,1,100,0)"), page);
    c.parserForElementPath(Path(kCarrierStyle, L"M 0 0 L 1 1 Z"), page);
    c.parserForElementPath(Path(L"", L"M 0 0 C 1 1 2 2 3 3"), page);
    ASSERT_EQ(Keys(page), (std::vector<std::wstring>{L"slw:line", L"slw:ellipse"}));
    EXPECT_EQ(Attr(page.front().second, L"x1"), L"0.000000");
    EXPECT_EQ(Attr(page.back().second, L"x"), L"100.000000");
    EXPECT_EQ(Attr(page.back().second, L"height"), L"10.000000");
    EXPECT_TRUE(c.carriedAttributes.empty());
}

TEST(DirectKwfPath, InsideAGroupDefinitionItemsCollectWithTheirBounds)
{
    CKWFConverter c;
    c.inGroup = true;
    c.currentBounds = emptyRect();
    KEXTree page;
    c.parserForElementPath(Path(L"stroke-width:1", L"M 0 0 L 10 0 L 5 10 Z"), page);
    c.parserForElementPath(Path(L"stroke-width:1", L"M 20 20 L 30 30 Z"), page);
    EXPECT_TRUE(page.empty());
    EXPECT_EQ(Keys(c.currentItems), (std::vector<std::wstring>{L"slw:triangle", L"slw:line"}));
    EXPECT_EQ(c.currentBounds,
              (KEXAttributeMap{
                  {L"x", L"0.000000"}, {L"y", L"0.000000"}, {L"width", L"30.000000"}, {L"height", L"30.000000"}}));
}

TEST(DirectKwfPath, TooFewNumbersDropTheItem)
{
    CKWFConverter c;
    KEXTree page;
    // Three numbers cannot make a line and five cannot make a triangle, so both converters return
    // false.
    EXPECT_FALSE(c.convertPathToLine(L"stroke-width:1", {L"1", L"2", L"3"}, L"", page));
    EXPECT_FALSE(c.convertPathToTriangle(L"stroke-width:1", {L"0", L"0", L"10", L"0", L"5"}, L"", page));
    // Through parserForElementPath the same shortfalls still return true; the item is dropped and
    // the page stays empty.
    EXPECT_TRUE(c.parserForElementPath(Path(L"stroke-width:1", L"M 1 2 L 3 Z"), page));
    EXPECT_TRUE(c.parserForElementPath(Path(L"stroke-width:1", L"M 0 0 L 1 L 2 2 Z"), page));
    EXPECT_TRUE(page.empty());
}

} // namespace
