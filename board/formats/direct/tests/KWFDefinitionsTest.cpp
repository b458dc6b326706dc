// .kwf definitions: image and pattern definitions, group definitions and their uses, pictures and backgrounds.
#include "board/formats/direct/tests/DirectTestSupport.h"
#include "board/formats/kwf/KWFConverter.h"

using namespace directtest;

namespace {

using Keyed = std::vector<std::wstring>;

const wchar_t* const kLineGroup = L"<g id='grp'><path style='stroke-width:1' d='M 0 0 L 10 10 Z'/></g>";
const wchar_t* const kTriangleGroup = L"<g id='grp'><path style='stroke-width:1' d='M 0 0 L 10 0 L 5 10 Z'/></g>";

// Checks that a use resolves only against groups defined earlier in the document. An unknown id
// gives nothing, and a use placed before its defs gives nothing. An href with or without the
// leading '#' both resolve, so the third case yields two copies.
TEST(DirectKwfDefinitions, UsesReachOnlyEarlierDefinitions)
{
    // Each case pairs a page with the keys expected at the top of the converted page, in document
    // order.
    struct Case {
        std::wstring page;
        Keyed items;
    };
    const Case cases[] = {
        {L"<svg><defs>" + std::wstring(kLineGroup) + L"</defs><g><use xlink:href='#nothing'/></g></svg>", {}},
        {L"<svg><g><use xlink:href='#grp'/></g><defs>" + std::wstring(kLineGroup) + L"</defs></svg>", {}},
        {L"<svg><defs>" + std::wstring(kLineGroup) +
             L"</defs><g><use xlink:href='#grp'/><use xlink:href='grp'/></g></svg>",
         {L"slw:g", L"slw:g"}},
    };
    for (const Case& k : cases) {
        // A fresh converter per case, so a definition from one case cannot satisfy a use in the
        // next.
        CKWFConverter c;
        KEXTree page;
        EXPECT_TRUE(c.parserForElementSvgSub(Svg(k.page), page));
        // The page is narrowed character by character into a std::string for the failure message,
        // which only reads well for these ASCII pages.
        EXPECT_EQ(Keys(page), k.items) << std::string(k.page.begin(), k.page.end());
    }
}

// Both constants define 'grp', the line first, so this shows which of two same-id definitions a
// use copies.
TEST(DirectKwfDefinitions, TheFirstGroupOfAnIdIsKept)
{
    CKWFConverter c;
    KEXTree page;
    ASSERT_TRUE(c.parserForElementSvgSub(Svg(L"<svg><defs>" + std::wstring(kLineGroup) + kTriangleGroup +
                                             L"</defs><g><use xlink:href='#grp'/></g></svg>"),
                                         page));
    // The copy holds the line and its own attribute node; the later triangle definition never
    // replaces the stored one.
    EXPECT_EQ(Keys(page.get_child(L"slw:g")), (Keyed{L"slw:line", L"<xmlattr>"}));
    EXPECT_EQ(Attr(c.groupItems.at(L"grp"), L"id"), L"grp");
}

// Two uses of one group give two separate slw:g copies. The first use's matrix is a quarter turn,
// (x, y) to (-y, x), which appears only as rotate(90) on that copy.
TEST(DirectKwfDefinitions, EachUseMovesItsOwnCopyAndTurnsTheGroup)
{
    CKWFConverter c;
    KEXTree page;
    ASSERT_TRUE(c.parserForElementSvgSub(Svg(L"<svg><defs>" + std::wstring(kLineGroup) +
                                             L"</defs><g><use xlink:href='#grp' transform='matrix(0,1,-1,0,0,0)'/>"
                                             L"<use xlink:href='#grp'/></g></svg>"),
                                         page));
    ASSERT_EQ(Keys(page), (Keyed{L"slw:g", L"slw:g"}));
    // front() is the first use in document order, the turned one.
    const KEXTree& turned = page.front().second;
    EXPECT_EQ(Attr(turned, L"transform"), L"rotate(90.000000)");
    // About the group's centre (5, 5): moved and kept upright.
    const KEXTree& line = turned.get_child(L"slw:line");
    // Worked numbers: the centre (5, 5) goes through the matrix to (-5, 5). The endpoint offsets
    // (-5, -5) and (5, 5) are added unturned, giving (-10, 0) and (0, 10).
    EXPECT_EQ(Attr(line, L"x1"), L"-10.000000");
    EXPECT_EQ(Attr(line, L"y1"), L"0.000000");
    EXPECT_EQ(Attr(line, L"x2"), L"0.000000");
    EXPECT_EQ(Attr(line, L"y2"), L"10.000000");
    // The second copy is untouched by the first use's transform, so its line still ends at x2 = 10
    // with rotate(0).
    const KEXTree& plain = page.back().second;
    EXPECT_EQ(Attr(plain, L"transform"), L"rotate(0.000000)");
    EXPECT_EQ(Attr(plain.get_child(L"slw:line"), L"x2"), L"10.000000");
}

// Image definitions are stored in document order under the key xlink_href. A cache_ prefix is
// stripped and marks the image as a template: 'images/cache_12.png' becomes '12.png' with template
// true. Missing width and height are stored as empty strings.
TEST(DirectKwfDefinitions, ImageDefinitions)
{
    CKWFConverter c;
    // This href is refused: the call returns false and nothing is stored.
    EXPECT_FALSE(c.parserForElementImage(Element(L"<image id='t' xlink:href='a/ThumbnailCache/cache_1.png'/>")));
    EXPECT_TRUE(c.imageDefinitions.empty());
    EXPECT_TRUE(c.parserForElementImage(Element(L"<image id='bg' width='640' height='400' "
                                                L"xlink:href='images/cache_12.png'/>")));
    EXPECT_TRUE(c.parserForElementImage(Element(L"<image id='pic' xlink:href='pic.png'/>")));
    EXPECT_EQ(c.imageDefinitions, (KEXAttributeList{{{L"id", L"bg"},
                                                     {L"width", L"640"},
                                                     {L"height", L"400"},
                                                     {L"xlink_href", L"12.png"},
                                                     {L"template", L"true"}},
                                                    {{L"id", L"pic"},
                                                     {L"width", L""},
                                                     {L"height", L""},
                                                     {L"xlink_href", L"pic.png"},
                                                     {L"template", L"false"}}}));
}

// A use of a template image makes the page background. The page gets a bg-image attribute, and the
// recording tool gets one background whose page map is the converter's page size and whose
// placement is the image's own box at the origin. The rendered file is then written under images/.
TEST(DirectKwfDefinitions, ATemplateUseMakesTheBackground)
{
    Workspace<RecordingTools> w;
    // The source file under the stripped name '12.png', which the background step reads.
    w.Put("12.png");
    CKWFConverter c;
    // Set directly because the background's page map is taken from these fields.
    c.pageWidth = L"1280";
    c.pageHeight = L"800";
    KEXTree page;
    ASSERT_TRUE(c.parserForElementSvgSub(Svg(L"<svg><defs><image id='bg' width='640' height='400' "
                                             L"xlink:href='images/cache_12.png'/></defs>"
                                             L"<g><use xlink:href='#bg'/></g></svg>"),
                                         page));
    EXPECT_EQ(Attr(page, L"bg-image"), L"./images/bgImage_1.png");
    ASSERT_EQ(w.tools.backgrounds.size(), 1u);
    EXPECT_EQ(w.tools.backgrounds[0].page, (KEXAttributeMap{{L"imageWidth", L"1280"}, {L"imageHeight", L"800"}}));
    EXPECT_EQ(w.tools.backgrounds[0].placement,
              (KEXAttributeMap{{L"x", L"0"}, {L"y", L"0"}, {L"width", L"640"}, {L"height", L"400"}}));
    EXPECT_TRUE(w.HasOutput("images/bgImage_1.png"));
}

// Each template use renders its own numbered background. The page's bg-image names the last one
// made, and the counter lives on the converter, so a second page continues the numbering.
TEST(DirectKwfDefinitions, BackgroundFilesAreNumberedOnAcrossPages)
{
    Workspace<RecordingTools> w;
    w.Put("a.png", "A");
    w.Put("b.png", "B");
    CKWFConverter c;
    const std::wstring page1 =
        L"<svg><defs><image id='a' xlink:href='cache_a.png'/><image id='b' "
        L"xlink:href='cache_b.png'/></defs><g><use xlink:href='#a'/><use xlink:href='#b'/></g></svg>";
    KEXTree page;
    ASSERT_TRUE(c.parserForElementSvgSub(Svg(page1), page));
    EXPECT_EQ(Attr(page, L"bg-image"), L"./images/bgImage_2.png");
    EXPECT_EQ(w.Output("images/bgImage_1.png"), "Apng"); // the copy, then the fake rendering's mark
    EXPECT_EQ(w.Output("images/bgImage_2.png"), "Bpng");

    KEXTree next;
    ASSERT_TRUE(c.parserForElementSvgSub(Svg(page1), next));
    // The second page makes files 3 and 4 and names the last, so backgroundImageCount ends at 4.
    EXPECT_EQ(Attr(next, L"bg-image"), L"./images/bgImage_4.png");
    EXPECT_EQ(c.backgroundImageCount, 4);
}

// Patterns referring to images: the template image img1 becomes a background placed by the
// rectangle filled with patA. The plain image img2 becomes an slw:image on the path filled with
// patB, and its file is copied to images/.
TEST(DirectKwfDefinitions, PatternsRenameTheirImage)
{
    Workspace<RecordingTools> w;
    w.Put("bg.png");
    w.Put("pic.png");
    CKWFConverter c;
    KEXTree page;
    ASSERT_TRUE(c.parserForElementSvgSub(Svg(LR"(<svg><defs>
              <image id='img1' width='10' height='10' xlink:href='cache_bg.png'/>
              <image id='img2' xlink:href='pic.png'/>
              <pattern id='patA'><use xlink:href='#img1'/></pattern>
              <pattern id='patB' patternTransform='matrix(0,1,-1,0,0,0)'><use xlink:href='#img2'/></pattern>
            </defs><g>
              <use xlink:href='#img1'/>
              <path style='fill:url(#patA)' d='M 0 0 L 40 0 L 40 20 L 0 20 Z' transform='matrix(1,0,0,1,5,5)'/>
              <path style='fill:url(#patB)' d='M 0 0 L 10 0 L 10 20 L 0 20 Z'/>
            </g></svg>)"),
                                         page));
    // The use of img1 no longer finds it; the pattern's rectangle makes the background with its own transform.
    ASSERT_EQ(w.tools.backgrounds.size(), 1u);
    // The 40x20 rectangle moved by (5, 5) gives the placement x = 5, y = 5, width = 40, height =
    // 20.
    EXPECT_EQ(w.tools.backgrounds[0].placement,
              (KEXAttributeMap{
                  {L"x", L"5.000000"}, {L"y", L"5.000000"}, {L"width", L"40.000000"}, {L"height", L"20.000000"}}));
    // The other pattern's picture is an upright box turned back about its centre, carrying the pattern's turn.
    ASSERT_EQ(Keys(page), (Keyed{L"<xmlattr>", L"slw:image"}));
    // Worked numbers: the 10x20 rectangle is centred at (5, 10). Its sides are swapped to 20x10
    // about that same centre, giving x = 5 - 10 = -5 and y = 10 - 5 = 5, while rotate(90) carries
    // the pattern's quarter turn.
    EXPECT_EQ(AttrsOf(page.back().second), (Attrs{{L"x", L"-5.000000"},
                                                  {L"y", L"5.000000"},
                                                  {L"width", L"20.000000"},
                                                  {L"height", L"10.000000"},
                                                  {L"transform", L"rotate(90.000000)"},
                                                  {L"infinity", L"0"},
                                                  {L"image", L"./images/pic.png"}}));
    EXPECT_TRUE(w.HasOutput("images/pic.png"));
}

// Checks that a bad colour in one group definition ends the whole definitions walk. Earlier groups
// stay stored, while the bad group and every group after it are not stored. The page's own group
// is never walked, and the call returns false.
TEST(DirectKwfDefinitions, AColourErrorEndsTheDefinitions)
{
    TraceCapture trace;
    CKWFConverter c;
    KEXTree page;
    EXPECT_FALSE(c.parserForElementSvgSub(Svg(LR"(<svg><defs>
              <g id='ok'><use/><path style='stroke-width:1' d='M 0 0 L 1 1 Z'/></g>
              <g id='bad'><path style='stroke:rgb(x%,0%,0%)' d='M 0 0 L 1 1 Z'/></g>
              <g id='later'><path style='stroke-width:1' d='M 0 0 L 1 1 Z'/></g>
            </defs><g><path style='stroke-width:1' d='M 0 0 L 1 1 Z'/></g></svg>)"),
                                          page));
    // inGroup is reset even though the walk stopped inside a group.
    EXPECT_FALSE(c.inGroup);
    // A use that fails inside a definition only logs.
    EXPECT_EQ(Keys(c.groupItems.at(L"ok")), (Keyed{L"slw:line", L"<xmlattr>"}));
    EXPECT_TRUE(trace.Has("CKWFConverter::parserForElementUse() e:attribute not exists"));
    // The non-number 'x' in rgb() fails the numeric conversion, so 'bad' is never stored and
    // 'later' is never reached.
    EXPECT_EQ(c.groupItems.count(L"bad"), 0u);
    EXPECT_EQ(c.groupItems.count(L"later"), 0u);
    EXPECT_TRUE(trace.Has("CKWFConverter::parserForElementGroup() e:invalid stod argument"));
    EXPECT_TRUE(page.empty());
}

} // namespace
