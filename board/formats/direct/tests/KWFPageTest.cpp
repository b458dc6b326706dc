// The .kwf page entry (root check, page size, page walk) and the use transforms of copied group items.
#include "board/formats/direct/tests/DirectTestSupport.h"
#include "board/formats/kwf/KWFConverter.h"

using namespace directtest;

namespace {

// Checks page size and scale from the svg root. The page size is always set to 1280x800 whatever
// the root says. For a unitless width the scale is that width over 1280, so 640 gives 0.5, and an
// empty width gives 0. A missing version makes the call return false after the size and scale are
// already set.
TEST(DirectKwfPage, PageSizeAndScale)
{
    struct Case {
        std::wstring root;
        bool result;
        double scale;
    };
    const Case cases[] = {
        {L"<svg version='1.1' width='1920pt' height='1080pt'><g/></svg>", true, 1.35},
        {L"<svg version='1.1' width='640' height='800'><g/></svg>", true, 0.5},
        {L"<svg width='640' height='800'><g/></svg>", false, 0.5}, // no version: false, the scale is still set
        {L"<svg version='1.1' width='' height='800'><g/></svg>", true, 0.0},
    };
    for (const Case& k : cases) {
        CKWFConverter c;
        EXPECT_EQ(c.parserForElementSvg(Parse(k.root)), k.result) << std::string(k.root.begin(), k.root.end());
        EXPECT_EQ(c.pageWidth, L"1280");
        EXPECT_EQ(c.pageHeight, L"800");
        EXPECT_DOUBLE_EQ(c.pageScale, k.scale);
    }
}

// Checks roots that fail before the size step. A root that is not svg, or an svg with no child,
// logs "element not exists". An svg without attributes logs "attribute not exists". Each returns
// false and logs an ended:0 record.
TEST(DirectKwfPage, BrokenRootsAreLoggedAndLeaveTheSize)
{
    struct Case {
        std::wstring document;
        std::string record;
    };
    const Case cases[] = {
        {L"<html version='1'><g/></html>", "CKWFConverter::parserForElementSvg() e:element not exists"},
        {L"<svg/>", "CKWFConverter::parserForElementSvg() e:element not exists"},
        {L"<svg><g/></svg>", "CKWFConverter::parserForElementSvg() e:attribute not exists"},
    };
    for (const Case& k : cases) {
        TraceCapture trace;
        CKWFConverter c;
        // These preset values are kept only when the size step is skipped.
        c.pageWidth = L"kept";
        c.pageScale = 3;
        EXPECT_FALSE(c.parserForElementSvg(Parse(k.document)));
        EXPECT_EQ(c.pageWidth, L"kept") << "setPageSize is not reached";
        EXPECT_EQ(c.pageScale, 3);
        EXPECT_TRUE(trace.Has(k.record)) << k.record;
        EXPECT_TRUE(trace.Has("CKWFConverter::parserForElementSvg() ended:0"));
    }
}

// defs holds a group definition, the title is skipped, and g places the group.
const wchar_t* const kWalkedPage = LR"(<svg>
  <defs><g id='grp'><path style='stroke:rgb(0%,0%,0%);stroke-width:1' d='M 0 0 L 10 10 Z'/></g></defs>
  <title>page</title>
  <g><use xlink:href='#grp'/><path style='stroke-width:1' d='M 0 0 L 5 5 Z'/></g>
</svg>)";

// The group inside defs is stored as a definition, not emitted, and the title gives nothing. The
// page's g then yields the use's slw:g copy followed by its own path's slw:line, in document
// order.
TEST(DirectKwfPage, WalkVisitsDefsThenGroups)
{
    CKWFConverter c;
    KEXTree page;
    EXPECT_TRUE(c.parserForElementSvgSub(Svg(kWalkedPage), page));
    EXPECT_EQ(Keys(page), (std::vector<std::wstring>{L"slw:g", L"slw:line"}));
    EXPECT_EQ(Keys(page.get_child(L"slw:g")), (std::vector<std::wstring>{L"slw:line", L"<xmlattr>"}));
}

TEST(DirectKwfPage, WalkStopsAtAFailedDefinition)
{
    CKWFConverter c;
    KEXTree page;
    // A group definition without attributes fails, so the page's own group is never walked.
    EXPECT_FALSE(c.parserForElementSvgSub(
        Svg(L"<svg><defs><g><path d='M 0 0 L 1 1 Z'/></g></defs><g><path d='M 0 0 L 5 5 Z'/></g></svg>"), page));
    // Nothing is emitted, not even the items that would have come from the page's group.
    EXPECT_TRUE(page.empty());
}

// Checks which state a new page clears. After one page, every per-page field is dirtied by hand.
// Parsing even an empty <svg/> clears the definitions, the carrier, the current items and inGroup.
// The background count, current bounds and scale are kept.
TEST(DirectKwfPage, EachPageStartsWithoutThePreviousPagesDefinitions)
{
    CKWFConverter c;
    KEXTree page;
    ASSERT_TRUE(c.parserForElementSvgSub(Svg(kWalkedPage), page));
    c.carriedAttributes[L"d"] = L"1,2";
    c.imageDefinitions.push_back({{L"id", L"img"}});
    c.inGroup = true;
    c.currentItems.put(L"slw:line", L"");
    c.currentBounds = {{L"x", L"1"}};
    c.backgroundImageCount = 4;
    c.pageScale = 0.5;

    KEXTree next;
    // An empty svg still returns true, and this call is what clears the page state.
    EXPECT_TRUE(c.parserForElementSvgSub(Svg(L"<svg/>"), next));
    EXPECT_TRUE(c.carriedAttributes.empty());
    EXPECT_TRUE(c.imageDefinitions.empty());
    EXPECT_TRUE(c.groupItems.empty());
    EXPECT_TRUE(c.groupBounds.empty());
    EXPECT_TRUE(c.currentItems.empty());
    EXPECT_FALSE(c.inGroup);
    // These belong to the converter, not to the page.
    EXPECT_EQ(c.backgroundImageCount, 4);
    EXPECT_EQ(c.currentBounds, (KEXAttributeMap{{L"x", L"1"}}));
    EXPECT_EQ(c.pageScale, 0.5);

    // A use of the previous page's group finds nothing now.
    EXPECT_TRUE(c.parserForElementSvgSub(Svg(L"<svg><g><use xlink:href='#grp'/></g></svg>"), next));
    EXPECT_TRUE(next.empty());
}

// Wraps a fragment in an items root so several sibling elements parse as one tree, then returns
// that root's children.
KEXTree Items(const std::wstring& xml)
{
    return Parse(L"<items>" + xml + L"</items>").get_child(L"items");
}

// transformUseItems drops the text item and the nested slw:g here, and keeps the line and the
// rectangle.
TEST(DirectKwfUse, OnlyPlacedItemKindsAreKept)
{
    CKWFConverter c;
    KEXTree items = Items(L"<slw:line x1='10' y1='1' x2='2' y2='2'/><slw:text x='1'/><slw:rectangle x='1' y='1' "
                          L"width='2' height='2'/><slw:g/>");
    KEXAttributeMap centre{{L"x", L"0"}, {L"y", L"0"}};
    c.transformUseItems(L"", centre, items);
    EXPECT_EQ(Keys(items), (std::vector<std::wstring>{L"slw:line", L"slw:rectangle"}));
    // With an empty transform as the identity, numbers are still rewritten with six decimals.
    EXPECT_EQ(Attr(items.get_child(L"slw:line"), L"x1"), L"10.000000") << "identity still rewrites the numbers";
}

// Checks that each item's centre goes through the matrix while its offsets from the centre are
// scaled but never turned. Scale example: centre (50, 50) maps to (105, 105), and the offset (-49,
// -49) doubled gives 7. Turn example: centre (10, 10) maps to (-10, 10), and the polyline's offset
// (2, 0) gives -8, 10. Other attributes pass through unchanged.
TEST(DirectKwfUse, MovesAndScalesButNeverTurns)
{
    struct Case {
        std::wstring transform, item;
        KEXAttributeMap centre;
        Attrs expected;
    };
    const Case cases[] = {
        {L"matrix(2,0,0,2,5,5)",
         L"<slw:line x1='1' y1='1' x2='2' y2='2' stroke='s'/>",
         {{L"x", L"50"}, {L"y", L"50"}},
         {{L"x1", L"7.000000"}, {L"y1", L"7.000000"}, {L"x2", L"9.000000"}, {L"y2", L"9.000000"}, {L"stroke", L"s"}}},
        {L"matrix(2,0,0,2,5,5)",
         L"<slw:rectangle x='1' y='1' width='2' height='2'/>",
         {{L"x", L"50"}, {L"y", L"50"}},
         {{L"x", L"7.000000"}, {L"y", L"7.000000"}, {L"width", L"4.000000"}, {L"height", L"4.000000"}}},
        {L"matrix(0,1,-1,0,0,0)",
         L"<slw:polyline points='12,10' stroke-width='3'/>",
         {{L"x", L"10"}, {L"y", L"10"}},
         {{L"points", L"-8.000000,10.000000"}, {L"stroke-width", L"3"}}},
        {L"matrix(0,1,-1,0,0,0)",
         L"<slw:image x='11' y='9' width='2' height='2' image='a'/>",
         {{L"x", L"10"}, {L"y", L"10"}},
         {{L"x", L"-9.000000"},
          {L"y", L"9.000000"},
          {L"width", L"2.000000"},
          {L"height", L"2.000000"},
          {L"image", L"a"}}},
        // A missing y2 reads as 0 and is appended.
        {L"",
         L"<slw:line x1='1' y1='2' x2='3'/>",
         {},
         {{L"x1", L"1.000000"}, {L"y1", L"2.000000"}, {L"x2", L"3.000000"}, {L"y2", L"0.000000"}}},
    };
    for (const Case& k : cases) {
        CKWFConverter c;
        KEXTree items = Items(k.item);
        // Copied out of the const case because transformUseItems takes the centre by non-const
        // reference.
        KEXAttributeMap centre = k.centre;
        c.transformUseItems(k.transform, centre, items);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(AttrsOf(items.front().second), k.expected) << std::string(k.item.begin(), k.item.end());
    }
}

// An item with text but no attributes is left exactly as it was, and the log names
// transformRectangle.
TEST(DirectKwfUse, AnItemWithoutAttributesIsLoggedAndKept)
{
    TraceCapture trace;
    CKWFConverter c;
    KEXTree items = Items(L"<slw:ellipse>text</slw:ellipse>");
    const KEXTree before = items;
    KEXAttributeMap centre;
    c.transformUseItems(L"matrix(2,0,0,2,5,5)", centre, items);
    EXPECT_EQ(items, before);
    EXPECT_TRUE(trace.Has("CKWFConverter::transformRectangle() e:attribute not exists"));
}

} // namespace
