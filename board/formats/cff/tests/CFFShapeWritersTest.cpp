// The writers of every native item kind, alone and inside rotated groups, over native documents given as text.
#include "board/engine/BaseConverter.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXToolsWin.h"
#include "board/formats/cff/CFFShapeWriters.h"
#include "board/formats/cff/tests/CFFTestSupport.h"

#include <gtest/gtest.h>

using namespace cfftest;

namespace {

// Wraps native items in a 1920 x 1080 document of one page with a white background. The writers
// turn that background into the "page0.svg_BG_Rect" entry, which the tests use as an anchor after
// each shape's record.
std::string OnePage(const std::string& items)
{
    return "<slw version=\"1.0\" width=\"1920\" height=\"1080\"><slw:page bg-color=\"#FFFFFFFF\">" + items +
           "</slw:page></slw>";
}

// Every test writes through the real CCFFWriterFactory, so each expected string is the exact
// output of the shape writers themselves and not of the test leaf writer.
class CFFShapeWritersTest : public testing::Test {
  protected:
    void SetUp() override
    {
        // Logging is off so conversion messages stay out of the test output.
        KEXDisableLogging();
        m_tools.m_richTextWithoutControl = true;
        // The global is given the address of m_tools, so TearDown clears it before the fixture and
        // its tools are destroyed.
        KEXSetTools(&m_tools);
    }
    void TearDown() override
    {
        // WriterRun already deletes the factories when it goes out of scope; this repeats that
        // release, so no test leaves factories installed for the next one.
        deleteGlobalFactories();
        KEXSetTools(nullptr);
    }

    // The package document text of one page of native items, written with the real factory.
    std::string Write(const std::string& items, CBaseConverter* converter = nullptr)
    {
        // The factory is created with new and installed globally by WriterRun. Clear frees it
        // through deleteGlobalFactories when run ends with this method. The converter may be null;
        // only the picture test passes one, to collect the files to copy.
        WriterRun run(OnePage(items), converter, new CCFFWriterFactory());
        // Convert must run before Generate, because Generate prints what conversion filled in. The
        // ids annotation.1, annotation.2 and so on follow item order, as every case below expects.
        run.Convert();
        return run.Generate();
    }
    // A native rich-text value of one span (UTF-8 text).
    std::string RichText(const std::string& text)
    {
        // The span map holds only the text under "CDATA". widenBytes makes the wide string the
        // tools take, and the result goes back to UTF-8 so it can be pasted into a native
        // attribute value.
        return WideToUtf8(m_tools.createRichText({{{L"CDATA", widenBytes(text)}}}));
    }

    CKEXToolsWin m_tools;
};

// On failure both the expected fragment and the whole written text are printed, so a mismatch
// inside a long line can be located.
#define EXPECT_WRITTEN(expected, text) EXPECT_NE(std::string::npos, (text).find(expected)) << (expected) << "\n" << (text)
#define EXPECT_NOT_WRITTEN(unexpected, text) EXPECT_EQ(std::string::npos, (text).find(unexpected)) << (text)

} // namespace

TEST_F(CFFShapeWritersTest, Polylines)
{
    // Each case pairs a native polyline with the SVG element it becomes and with the IWB element
    // record written for it.
    struct Case {
        std::string native;
        std::string element;
        std::string record;
    };
    // In the first case "#FF0000FF" is alpha, red, green, blue, so the stroke becomes "#0000FF"
    // with opacity FF/255 = 1. The width 2.5 rounds to 3, and the trailing comma of the native
    // points is dropped while the pairs are joined by spaces. The centre (30, 40) is the middle of
    // the points' box, 10..50 by 20..60. In the second case alpha 80 gives 128/255 = 0.501961, 2.4
    // rounds to 2, and only the end shape that is set goes into the record.
    const Case cases[] = {
        {R"x(<slw:polyline points="10,20,30,40,50,60," stroke="#FF0000FF" stroke-width="2.5"/>)x",
         R"x(<svg:polyline id="annotation.1" points="10,20 30,40 50,60" stroke="#0000FF" stroke-opacity="1.000000" )x"
         R"x(stroke-width="3" transform="translate(0,0) rotate(0.000000,30.000000,40.000000)"/>)x",
         R"x(<element ref="annotation.1" highlight="true"/>)x"},
        {R"x(<slw:polyline points="0,0,10,10," stroke="#80FF0000" stroke-width="2.4" stroke-dasharray="4,2" )x"
         R"x(stroke-linecap="round" stroke-lineshape-start="" stroke-lineshape-end="arrow" transform="rotate(30)"/>)x",
         R"x(<svg:polyline id="annotation.1" points="0,0 10,10" stroke="#FF0000" stroke-opacity="0.501961" )x"
         R"x(stroke-width="2" stroke-dasharray="4,2" stroke-linecap="round" )x"
         R"x(transform="translate(0,0) rotate(30.000000,5.000000,5.000000)"/>)x",
         R"x(<element ref="annotation.1" stroke-lineshape-end="arrow" highlight="true"/>)x"},
        // "none" is the native form of no colour: it stays "none", with no opacity.
        {R"x(<slw:polyline points="0,0,10,10," stroke="none" stroke-width="1" stroke-lineshape-start="circle" )x"
         R"x(stroke-lineshape-end="arrow"/>)x",
         R"x(<svg:polyline id="annotation.1" points="0,0 10,10" stroke="none" stroke-width="1" )x"
         R"x(transform="translate(0,0) rotate(0.000000,5.000000,5.000000)"/>)x",
         R"x(<element ref="annotation.1" stroke-lineshape-start="circle" stroke-lineshape-end="arrow" )x"
         R"x(highlight="true"/>)x"},
    };
    // Every polyline record carries highlight="true", and an empty start shape is left out of it.
    for (const auto& c : cases) {
        const std::string text = Write(c.native);
        EXPECT_WRITTEN(c.element, text);
        // The shape's record comes before the page's background entry.
        EXPECT_WRITTEN(c.record + R"x(<element ref="page0.svg_BG_Rect" background="true"/>)x", text);
    }
    // A single point with an empty stroke must throw std::out_of_range, and an empty width
    // std::invalid_argument.
    EXPECT_THROW(Write(R"x(<slw:polyline points="0,0," stroke="" stroke-width="1"/>)x"), std::out_of_range);
    EXPECT_THROW(Write(R"x(<slw:polyline points="0,0," stroke="#FF000000" stroke-width=""/>)x"), std::invalid_argument);
}

TEST_F(CFFShapeWritersTest, PicturesVideosAndTheirFiles)
{
    // The converter gathers the files the written document refers to, so its copy list can be
    // compared after writing.
    CBaseConverter converter;
    const std::string text =
        Write(R"x(<slw:image x="1" y="2" width="30" height="40" image=".\images\image0001.png" )x"
              R"x(transform="rotate(30.000000)"/><slw:image x="0" y="0" width="10" height="10" image="images/b.png"/>)x"
              R"x(<slw:video x="5" y="5" width="10" height="20" link="movies\clip.wmv"/>)x",
              &converter);
    // A picture path loses its leading ".\" and its backslashes become slashes, while the video
    // link keeps its backslash. Each centre comes from the box: (1 + 30/2, 2 + 40/2) = (16, 22).
    // The ids run 1, 2, 3 across the kinds in item order.
    EXPECT_WRITTEN(R"x(<svg:image id="annotation.1" x="1" y="2" width="30" height="40" )x"
                   R"x(xlink:href="images/image0001.png" transform="translate(0,0) rotate(30.000000,16.000000,22.000000)"/>)x"
                   R"x(<svg:image id="annotation.2" x="0" y="0" width="10" height="10" xlink:href="images/b.png" )x"
                   R"x(transform="translate(0,0) rotate(0.000000,5.000000,5.000000)"/>)x"
                   R"x(<svg:video id="annotation.3" x="5" y="5" width="10" height="20" xlink:href="movies\clip.wmv" )x"
                   R"x(transform="translate(0,0) rotate(0.000000,10.000000,15.000000)"/>)x",
                   text);
    // Each picture and the video appear once, with the same written path as both source and
    // destination, in item order.
    const std::vector<std::pair<std::wstring, std::wstring>> copies = {
        {L"images/image0001.png", L"images/image0001.png"},
        {L"images/b.png", L"images/b.png"},
        {L"movies\\clip.wmv", L"movies\\clip.wmv"}};
    EXPECT_EQ(copies, converter.copyList());
}

TEST_F(CFFShapeWritersTest, LinksNestTheirTextThenTheirPicture)
{
    // Every link shares the box 0,0,10,10, so each transform turns about (5, 5).
    const std::string box = R"x(x="0" y="0" width="10" height="10")x";
    const std::string text = RichText("go");
    struct Case {
        std::string native;
        std::string expected;
    };
    // An empty fill and "none" both give fill="none". A colour such as "#80FFFFFF" loses its
    // alpha, and links write no opacity. With text, the text area nests inside svg:a with the next
    // id, annotation.2, and repeats the link's box, fill and rotation.
    const Case cases[] = {
        {"<slw:link " + box + R"x( link="http://x" fill="" text="" image=""/>)x",
         R"x(<svg:a id="annotation.1" x="0" y="0" width="10" height="10" fill="none" xlink:href="http://x" )x"
         R"x(transform="translate(0,0) rotate(0.000000,5.000000,5.000000)"/>)x"},
        {"<slw:link " + box + R"x( link="http://x" fill="none"/>)x", R"x(fill="none" xlink:href="http://x")x"},
        {"<slw:link " + box + R"x( link="http://x" fill="#80FFFFFF"/>)x", R"x(fill="#FFFFFF" xlink:href="http://x")x"},
        {"<slw:link " + box + R"x( link="site" fill="#FF000000" text=")x" + text + R"x(" image=".\images\p.png"/>)x",
         R"x(<svg:a id="annotation.1" x="0" y="0" width="10" height="10" fill="#000000" xlink:href="site" )x"
         R"x(transform="translate(0,0) rotate(0.000000,5.000000,5.000000)">)x"
         R"x(<svg:textarea id="annotation.2" x="0" y="0" width="10" height="10" fill="#000000" font-family="" )x"
         R"x(font-size="0.00" font-stretch="normal" font-style="normal" font-weight="normal" )x"
         R"x(transform="translate(0,0) rotate(0.000000,5.000000,5.000000)"><svg:tspan fill="#000000" id="paragraph.0")x"},
    };
    for (const auto& c : cases) {
        const std::string written = Write(c.native);
        EXPECT_WRITTEN(c.expected, written);
        // The search covers the whole package text, so no link case may write any opacity
        // attribute anywhere.
        EXPECT_NOT_WRITTEN("opacity", written);
    }
    // With both text and a picture, the picture follows the closed text area inside the link and
    // takes annotation.3. Its ".\" prefix is removed as for plain pictures.
    const std::string both = Write("<slw:link " + box + R"x( link="site" fill="none" text=")x" + text +
                                   R"x(" image=".\images\p.png"/>)x");
    EXPECT_WRITTEN(R"x(</svg:textarea><svg:image id="annotation.3" x="0" y="0" width="10" height="10" )x"
                   R"x(xlink:href="images/p.png" transform="translate(0,0) rotate(0.000000,5.000000,5.000000)"/></svg:a>)x",
                   both);
    // The span's text "go" must reach the output inside a CDATA section once ReplaceCDATAMarkers
    // has been applied.
    EXPECT_WRITTEN("<![CDATA[go]]>", ReplaceCDATAMarkers(both));
}

TEST_F(CFFShapeWritersTest, CirclesAndEllipses)
{
    // The shared stroke width of 2.5 is written as 3, and "#FF0000FF" is written as "#0000FF" with
    // opacity 1.
    const std::string paint = R"x( stroke="#FF0000FF" stroke-width="2.5" fill="none")x";
    struct Case {
        std::string native;
        std::string expected;
    };
    // Type "circle" forces a circle even for a 40 x 30 box. The radius is half the width (20) and
    // the centre is (10 + 20, 20 + 15) = (30, 35). With no type or an empty one, equal sides give
    // a circle (even 10 against 10.0000001), and unequal sides give an ellipse with rx 20 and ry
    // 15. An explicit "ellipse" keeps equal sides an ellipse.
    const Case cases[] = {
        {R"x(<slw:ellipse x="10" y="20" width="40" height="30" ellipse-type="circle")x" + paint + "/>",
         R"x(<svg:circle id="annotation.1" cx="30.000000" cy="35.000000" r="20.000000" fill="none" stroke="#0000FF" )x"
         R"x(stroke-opacity="1.000000" stroke-width="3" transform="translate(0,0) rotate(0.000000,30.000000,35.000000)"/>)x"},
        {R"x(<slw:ellipse x="0" y="0" width="40" height="40" ellipse-type="")x" + paint + "/>",
         R"x(<svg:circle id="annotation.1" cx="20.000000" cy="20.000000" r="20.000000" fill="none")x"},
        {R"x(<slw:ellipse x="0" y="0" width="10" height="10.0000001")x" + paint + "/>",
         R"x(<svg:circle id="annotation.1" cx="5.000000" cy="5.000000" r="5.000000")x"},
        {R"x(<slw:ellipse x="10" y="20" width="40" height="30")x" + paint + "/>",
         R"x(<svg:ellipse id="annotation.1" cx="30.000000" cy="35.000000" rx="20.000000" ry="15.000000" fill="none" )x"
         R"x(stroke="#0000FF")x"},
        {R"x(<slw:ellipse x="0" y="0" width="40" height="40" ellipse-type="ellipse" fill="#80FF0000" )x"
         R"x(stroke="none" stroke-width="2.4" stroke-dasharray="1,1" stroke-linecap="round" transform="rotate(45)"/>)x",
         R"x(<svg:ellipse id="annotation.1" cx="20.000000" cy="20.000000" rx="20.000000" ry="20.000000" )x"
         R"x(fill="#FF0000" fill-opacity="0.501961" stroke="none" stroke-width="2" stroke-dasharray="1,1" )x"
         R"x(stroke-linecap="round" transform="translate(0,0) rotate(45.000000,20.000000,20.000000)"/>)x"},
    };
    for (const auto& c : cases) {
        EXPECT_WRITTEN(c.expected, Write(c.native));
    }
    // An empty x must make writing throw std::invalid_argument.
    EXPECT_THROW(Write(R"x(<slw:ellipse x="" y="0" width="1" height="1" stroke="#FF000000" stroke-width="1"/>)x"),
                 std::invalid_argument);
}

TEST_F(CFFShapeWritersTest, LinesAndTheirLineEnds)
{
    // The start and end shapes for each pass; the first pass sets neither.
    const std::string ends[][2] = {{"", ""}, {"", "arrow"}, {"circle", "arrow"}};
    // The record expected just before the background entry in each pass. There is none at all when
    // no end is set; otherwise it holds only the shapes that are set. Unlike polylines, lines
    // carry no highlight attribute.
    const std::string records[] = {"", R"x(<element ref="annotation.1" stroke-lineshape-end="arrow"/>)x",
                                   R"x(<element ref="annotation.1" stroke-lineshape-start="circle" )x"
                                   R"x(stroke-lineshape-end="arrow"/>)x"};
    for (int i = 0; i < 3; ++i) {
        // The empty dash array is not written, and the rotation of 30 turns about the midpoint
        // ((10 + 30)/2, (10 + 40)/2) = (20, 25).
        const std::string text = Write(R"x(<slw:line x1="10" y1="10" x2="30" y2="40" stroke="#FF000000" )x"
                                       R"x(stroke-width="2.5" stroke-dasharray="" stroke-lineshape-start=")x" +
                                       ends[i][0] + R"x(" stroke-lineshape-end=")x" + ends[i][1] +
                                       R"x(" transform="rotate(30.000000)"/>)x");
        EXPECT_WRITTEN(R"x(<svg:line id="annotation.1" x1="10" y1="10" x2="30" y2="40" stroke="#000000" )x"
                       R"x(stroke-opacity="1.000000" stroke-width="3" )x"
                       R"x(transform="translate(0,0) rotate(30.000000,20.000000,25.000000)"/>)x",
                       text);
        EXPECT_WRITTEN(records[i] + R"x(<element ref="page0.svg_BG_Rect")x", text);
    }
    // Backwards lines keep their midpoint as the centre; "none" stays without opacity.
    EXPECT_WRITTEN(R"x(x1="30" y1="40" x2="10" y2="10" stroke="none" stroke-width="1" )x"
                   R"x(transform="translate(0,0) rotate(0.000000,20.000000,25.000000)"/>)x",
                   Write(R"x(<slw:line x1="30" y1="40" x2="10" y2="10" stroke="none" stroke-width="1"/>)x"));
}

TEST_F(CFFShapeWritersTest, RectanglesAndTrianglesArePolygons)
{
    const std::string paint = R"x( fill="none" stroke="#FF000000" stroke-width="1")x";
    struct Case {
        std::string native;
        std::string expected;
    };
    // Corners are written clockwise from the top left: x,y; x+width,y; x+width,y+height;
    // x,y+height. Computed values have six decimals, e.g. 10 + 30 = 40.000000, and the centre here
    // is (25, 40). "upper" puts the apex at the top middle (5, 0). "lower", and "Upper" as well
    // since the type is matched with its case, put it at the bottom middle (5, 20). Every polygon
    // gets stroke-linejoin="miter", and a negative angle such as -15 stays negative.
    const Case cases[] = {
        {R"x(<slw:rectangle x="10" y="20" width="30" height="40" rectangle-type="rectangle")x" + paint + "/>",
         R"x(<svg:polygon id="annotation.1" points="10,20 40.000000,20 40.000000,60.000000 10,60.000000" fill="none" )x"
         R"x(stroke="#000000" stroke-opacity="1.000000" stroke-width="1" stroke-linejoin="miter" )x"
         R"x(transform="translate(0,0) rotate(0.000000,25.000000,40.000000)"/>)x"},
        {R"x(<slw:rectangle x="0" y="0" width="5" height="5" rectangle-type="square")x" + paint + "/>",
         R"x(points="0,0 5.000000,0 5.000000,5.000000 0,5.000000")x"},
        {R"x(<slw:triangle x="0" y="0" width="10" height="20" triangle-type="upper")x" + paint + "/>",
         R"x(points="5.000000,0 0,20.000000 10.000000,20.000000")x"},
        {R"x(<slw:triangle x="0" y="0" width="10" height="20" triangle-type="lower")x" + paint + "/>",
         R"x(points="0,0 10.000000,0 5.000000,20.000000")x"},
        {R"x(<slw:triangle x="0" y="0" width="10" height="20" triangle-type="Upper")x" + paint + "/>",
         R"x(points="0,0 10.000000,0 5.000000,20.000000")x"},
        {R"x(<slw:rectangle x="0" y="0" width="5" height="5" fill="#80FF0000" stroke="none" stroke-width="2.5" )x"
         R"x(stroke-dasharray="3" stroke-linecap="square" transform="rotate(-15)"/>)x",
         R"x(fill="#FF0000" fill-opacity="0.501961" stroke="none" stroke-width="3" stroke-dasharray="3" )x"
         R"x(stroke-linecap="square" stroke-linejoin="miter" transform="translate(0,0) rotate(-15.000000,2.500000,2.500000)"/>)x"},
    };
    for (const auto& c : cases) {
        EXPECT_WRITTEN(c.expected, Write(c.native));
    }
    // An empty stroke throws std::out_of_range here as it does for polylines.
    EXPECT_THROW(Write(R"x(<slw:rectangle x="0" y="0" width="5" height="5" fill="none" stroke="" stroke-width="1"/>)x"),
                 std::out_of_range);
}

TEST_F(CFFShapeWritersTest, TextBoxes)
{
    struct Case {
        const char* fill;
        const char* written;
    };
    // Each row gives a native fill and the fill the text area must get. An alpha such as 80 is
    // dropped, and no opacity is written.
    const Case cases[] = {{"", "none"}, {"none", "none"}, {"#80FF0000", "#FF0000"}};
    for (const auto& c : cases) {
        // The rotation of 10 turns about the box centre (1 + 15, 2 + 20) = (16, 22).
        const std::string text =
            Write(std::string(R"x(<slw:text x="1" y="2" width="30" height="40" bg-color="#00000000" fill=")x") + c.fill +
                  R"x(" text=")x" + RichText("Hi") + R"x(" transform="rotate(10)"/>)x");
        EXPECT_WRITTEN(std::string(R"x(<svg:textarea id="annotation.1" x="1" y="2" width="30" height="40" fill=")x") +
                           c.written +
                           R"x(" font-family="" font-size="0.00" font-stretch="normal" font-style="normal" )x"
                           R"x(font-weight="normal" transform="translate(0,0) rotate(10.000000,16.000000,22.000000)">)x"
                           R"x(<svg:tspan fill="#000000" id="paragraph.0")x",
                       text);
        EXPECT_NOT_WRITTEN("opacity", text);
    }
}

TEST_F(CFFShapeWritersTest, GroupRotationWithRealShapes)
{
    struct Case {
        const char* name;
        std::string items;
        std::vector<std::string> expected;
    };
    const std::string tbox = R"x(" text=")x" + RichText("t") + R"x("/>)x";
    // The first case's united box is 0..30 by 0..10, centre (15, 5). Turning by 90 moves the
    // rectangle's centre (5, 5) to (15, -5) and the circle's (25, 5) to (15, 15). Each member
    // keeps its own size and takes the group angle as its rotation, so the rectangle becomes the
    // box 10..20 by -10..0.
    const Case cases[] = {
        {"a rectangle and an ellipse turned 90 about the centre of both",
         R"x(<slw:g transform="rotate(90.000000)"><slw:rectangle x="0" y="0" width="10" height="10" fill="none" )x"
         R"x(stroke="none" stroke-width="1"/><slw:ellipse x="20" y="0" width="10" height="10" fill="none" )x"
         R"x(stroke="none" stroke-width="1"/></slw:g>)x",
         {R"x(points="10.000000,-10.000000 20.000000,-10.000000 20.000000,0.000000 10.000000,0.000000 " fill="none" )x"
          R"x(stroke="none" stroke-width="1" stroke-linejoin="miter" )x"
          R"x(transform="translate(0,0) rotate(90.000000,15.000000,-5.000000)"/>)x",
          R"x(<svg:circle id="annotation.2" cx="15.000000" cy="15.000000" r="5.000000" fill="none" stroke="none" )x"
          R"x(stroke-width="1" transform="translate(0,0) rotate(90.000000,15.000000,15.000000)"/>)x"}},
        // The inner group turns its strokes by 15 about (15, 5); then all turn by 30 about the centre of the box
        // around the turned strokes and the circle, (14.829629, 23.705905).
        {"inner 15 then outer 30",
         R"x(<slw:g transform="rotate(30.000000)"><slw:g transform="rotate(15.000000)">)x"
         R"x(<slw:polyline points="0,0,10,10," stroke="none" stroke-width="1"/>)x"
         R"x(<slw:polyline points="20,0,30,5,25,10," stroke="none" stroke-width="1"/></slw:g>)x"
         R"x(<slw:ellipse x="0" y="40" width="10" height="10" fill="none" stroke="none" stroke-width="1"/></slw:g>)x",
         {R"x(points="12.259059,-4.479766 22.259059,5.520234 " stroke="none" stroke-width="1" )x"
          R"x(transform="translate(0,0) rotate(45.000000,17.259059,0.520234)"/>)x",
          R"x(points="26.401195,9.662369 36.401195,14.662369 31.401195,19.662369 " stroke="none" stroke-width="1" )x"
          R"x(transform="translate(0,0) rotate(45.000000,31.401195,14.662369)"/>)x",
          R"x(cx="-4.330127" cy="37.232318" r="5.000000" fill="none" stroke="none" stroke-width="1" )x"
          R"x(transform="translate(0,0) rotate(30.000000,-4.330127,37.232318)"/>)x"}},
        {"own 350 in a group of 30, own 0 in a group of -30",
         R"x(<slw:g transform="rotate(30)"><slw:line x1="0" y1="0" x2="10" y2="10" stroke="none" stroke-width="1" )x"
         R"x(transform="rotate(350.000000)"/></slw:g><slw:g transform="rotate(-30)"><slw:ellipse x="0" y="0" )x"
         R"x(width="10" height="10" fill="none" stroke="none" stroke-width="1"/></slw:g>)x",
         {R"x(x1="0.000000" y1="0.000000" x2="10.000000" y2="10.000000" stroke="none" stroke-width="1" )x"
          R"x(transform="translate(0,0) rotate(20.000000,5.000000,5.000000)"/>)x",
          R"x(cx="5.000000" cy="5.000000" r="5.000000" fill="none" stroke="none" stroke-width="1" )x"
          R"x(transform="translate(0,0) rotate(-30.000000,5.000000,5.000000)"/>)x"}},
        {"text boxes alone turn about their own united centre",
         R"x(<slw:g transform="rotate(90)"><slw:text x="0" y="0" width="10" height="10" fill=")x" + tbox +
             R"x(<slw:text x="20" y="0" width="10" height="10" fill=")x" + tbox + "</slw:g>",
         {R"x(<svg:textarea id="annotation.1" x="10.000000" y="-10.000000" width="10.000000" height="10.000000" )x"
          R"x(fill="none" font-family="" font-size="0.00" font-stretch="normal" font-style="normal" )x"
          R"x(font-weight="normal" transform="translate(0,0) rotate(90.000000,15.000000,-5.000000)">)x",
          R"x(<svg:textarea id="annotation.2" x="10.000000" y="10.000000" width="10.000000" height="10.000000" )x"
          R"x(fill="none" font-family="" font-size="0.00" font-stretch="normal" font-style="normal" )x"
          R"x(font-weight="normal" transform="translate(0,0) rotate(90.000000,15.000000,15.000000)">)x",
          R"x(<group><element ref="annotation.1"/><element ref="annotation.2"/></group>)x"}},
        {"a link and its items share the turned box and keep their ids",
         R"x(<slw:g transform="rotate(90)"><slw:link x="0" y="0" width="10" height="10" link="site" fill="none" )x"
         R"x(text=")x" + RichText("t") + R"x(" image="images/p.png"/><slw:rectangle x="20" y="0" width="10" )x"
         R"x(height="10" fill="none" stroke="none" stroke-width="1"/></slw:g>)x",
         {R"x(<svg:a id="annotation.1" x="10.000000" y="-10.000000" width="10.000000" height="10.000000" fill="none" )x"
          R"x(xlink:href="site" transform="translate(0,0) rotate(90.000000,15.000000,-5.000000)">)x"
          R"x(<svg:textarea id="annotation.2" x="10.000000" y="-10.000000" width="10.000000" height="10.000000" )x"
          R"x(fill="none" font-family="" font-size="0.00" font-stretch="normal" font-style="normal" )x"
          R"x(font-weight="normal" transform="translate(0,0) rotate(90.000000,15.000000,-5.000000)">)x",
          R"x(</svg:textarea><svg:image id="annotation.3" x="10.000000" y="-10.000000" width="10.000000" )x"
          R"x(height="10.000000" xlink:href="images/p.png" )x"
          R"x(transform="translate(0,0) rotate(90.000000,15.000000,-5.000000)"/></svg:a>)x",
          R"x(<group><element ref="annotation.2"/><element ref="annotation.4"/></group>)x"}},
    };
    // In the third case each member alone is its group's box, so it stays in place and the angles
    // add: 350 + 30 gives 20, while 0 - 30 stays -30. In the fifth, the link takes annotation.1,
    // its text and picture 2 and 3, and the rectangle 4; the group record names the link by its
    // text area, annotation.2. Fragments are searched for one at a time, so their order is not
    // checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = Write(c.items);
        for (const std::string& expected : c.expected) {
            EXPECT_WRITTEN(expected, text);
        }
    }
}
