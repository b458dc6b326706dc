// The element frame, the shared attribute groups and the five vector kinds of the native document XML.
#include "board/document/SLWXmlUtil.h"
#include "board/document/tests/ObjectXmlTestUtil.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace objxmltest;
using Gdiplus::PointF;

namespace {

// Shared tails of the expected element texts.
const std::string kPlainStroke = R"(stroke-width="1.000000" stroke="#FF000000" stroke-dasharray="" stroke-linecap="")";
// Both line-end shape attributes empty, for elements written without arrow heads or other end
// shapes.
const std::string kNoShapes = R"(stroke-lineshape-start="" stroke-lineshape-end="")";

// The opening of an element as the writer emits it: a newline and two tabs, then the rotation with
// six decimals, then `infinity` always written as zero. The caller appends the kind's own
// attributes and the closing `/>`.
std::string Frame(const std::string& name, const std::string& rotation)
{
    return "\n\t\t<slw:" + name + " transform=\"rotate(" + rotation + ")\" infinity=\"0.000000\" ";
}

// An element of `name` with the given attributes, as it appears in a page.
std::string Element(const std::string& name, const std::string& attributes)
{
    // A one-line element with no leading whitespace, used as input to the reader rather than as
    // expected writer output.
    return "<slw:" + name + " " + attributes + "/>";
}

const std::string kLineTail = R"( stroke-width="2.000000" stroke="#FF0078FF")";

} // namespace

// Each case builds a committed object and compares the page's whole text with the expected
// element. Numbers are written with six decimals and colours as `#AARRGGBB`.
TEST(ObjectXmlWrite, ElementTextOfEachVectorKind)
{
    struct Case {
        const char* name;
        std::function<CSLWGraphic*()> make;
        std::string expected;
    };
    // One case per element kind, plus the regular variants of the circle and rectangle classes.
    const std::vector<Case> cases = {
        {"freehand",
         [] {
             // A freehand stroke becomes a `polyline` whose `points` lists every x,y pair flat,
             // separated by commas.
             auto* g = Shape<CSLWBezierPath>({PointF(10, 20.5f), PointF(11, 21)});
             g->m_nRotation = 45;
             g->m_nStrokeWidth = 3;
             g->m_clrStroke = 0xFF0078FF;
             g->m_strDashArray = L"4,2";
             g->m_strLineCap = L"round";
             g->m_strStartShape = L"arrow";
             g->m_bInfinite = 1; // never stored
             return g;
         },
         Frame("polyline", "45.000000") +
             R"(points="10.000000,20.500000,11.000000,21.000000" stroke-width="3.000000" stroke="#FF0078FF" )"
             R"(stroke-dasharray="4,2" stroke-linecap="round" stroke-lineshape-start="arrow" )"
             R"(stroke-lineshape-end=""/>)"},
        {"line",
         [] {
             // A line keeps its two ends in stored order, so x1 is 30 even though it is the right
             // end. A stroke colour of 0 is written as `none`.
             auto* g = Shape<CSLWLine>({PointF(30, 40), PointF(-10, 20.25f)});
             g->m_nRotation = -30;
             g->m_clrStroke = 0;
             return g;
         },
         Frame("line", "-30.000000") +
             R"(x1="30.000000" y1="40.000000" x2="-10.000000" y2="20.250000" stroke-width="1.000000" stroke="none" )"
             R"(stroke-dasharray="" stroke-linecap="" )" +
             kNoShapes + "/>"},
        {"circle",
         [] {
             // The fill's alpha comes first in the text: 0x80FFFF00 is written as `#80FFFF00`. A
             // fill of 0, as in the next case, is written as `none`.
             auto* g = Shape<CSLWCircle>({PointF(50, 60), PointF(10, 20)});
             g->m_nType = GRAPHIC_CIRCLE;
             g->m_bRegular = 1;
             g->m_clrFill = 0x80FFFF00;
             return g;
         },
         // Smaller corner first; a circle's height is its width.
         Frame("ellipse", "0.000000") + R"(x="10.000000" y="20.000000" width="40.000000" height="40.000000" )" +
             kPlainStroke + R"( fill="#80FFFF00" ellipse-type="circle"/>)"},
        {"ellipse",
         [] {
             // Not marked regular, so the box keeps its own height, 30 − 20 = 10, and the type is
             // `ellipse`.
             return Shape<CSLWCircle>({PointF(10, 20), PointF(50, 30)});
         },
         Frame("ellipse", "0.000000") + R"(x="10.000000" y="20.000000" width="40.000000" height="10.000000" )" +
             kPlainStroke + R"( fill="none" ellipse-type="ellipse"/>)"},
        {"square",
         [] {
             // The 8×5 box is written as 8×8 because a square's height is taken from its width.
             auto* g = Shape<CSLWRectangle>({PointF(0, 0), PointF(8, 5)});
             g->m_nType = GRAPHIC_SQUARE;
             g->m_bRegular = 1;
             return g;
         },
         Frame("rectangle", "0.000000") + R"(x="0.000000" y="0.000000" width="8.000000" height="8.000000" )" +
             kPlainStroke + R"( fill="none" rectangle-type="square"/>)"},
        {"rectangle",
         [] {
             // A rotation of 359 is written as it is. The width is 3 − (−1.5) = 4.5.
             auto* g = Shape<CSLWRectangle>({PointF(-1.5f, 2), PointF(3, 4)});
             g->m_nRotation = 359;
             return g;
         },
         Frame("rectangle", "359.000000") + R"(x="-1.500000" y="2.000000" width="4.500000" height="2.000000" )" +
             kPlainStroke + R"( fill="none" rectangle-type="rectangle"/>)"},
        {"triangle",
         [] {
             // Corners (0,20) and (10,0) are written as the normalised box x=0, y=0, width 10,
             // height 20. Triangle type 1 is written as `lower`.
             auto* g = Shape<CSLWTriangle>({PointF(0, 20), PointF(10, 0)});
             g->m_nTriangleType = 1;
             g->m_strLineCap = L"square";
             return g;
         },
         Frame("triangle", "0.000000") +
             R"(x="0.000000" y="0.000000" width="10.000000" height="20.000000" stroke-width="1.000000" )"
             R"(stroke="#FF000000" stroke-dasharray="" stroke-linecap="square" fill="none" triangle-type="lower"/>)"},
    };
    // A fresh folder and writer for each case, so the page body holds only this case's element.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        DocWriter writer(folder);
        std::unique_ptr<CSLWGraphic> object(c.make());
        // A result of 0 means the element was written or deliberately left out; the failure test
        // below relies on this.
        EXPECT_EQ(writer.Write(object.get()), 0);
        EXPECT_EQ(writer.Body(), c.expected);
        // The writer must not reset `m_bInfinite`: the freehand case still holds 1 even though 0
        // was written.
        EXPECT_EQ(object->m_bInfinite, c.name == std::string("freehand") ? 1 : 0); // the object is not touched
    }
}

// One writer is shared across all checks, so each `Body()` check also shows that nothing from an
// earlier rejected object was attached.
TEST(ObjectXmlWrite, ObjectsThatCannotBeWritten)
{
    Folder folder;
    DocWriter writer(folder);

    // A shape needs exactly two points; the element is then not attached.
    std::unique_ptr<CSLWRectangle> rect(Shape<CSLWRectangle>({PointF(0, 0), PointF(5, 5), PointF(9, 9)}));
    // Three points on a rectangle fail the write.
    EXPECT_EQ(writer.Write(rect.get()), XML_WRITE_FAILED);
    std::unique_ptr<CSLWLine> line(Shape<CSLWLine>({PointF(0, 0)}));
    // So does a line with a single point.
    EXPECT_EQ(writer.Write(line.get()), XML_WRITE_FAILED);
    std::unique_ptr<CSLWTriangle> triangle(new CSLWTriangle());
    // A triangle built with no points at all fails the same way.
    EXPECT_EQ(writer.Write(triangle.get()), XML_WRITE_FAILED);
    // No failed write attaches anything, so the page stays empty.
    EXPECT_EQ(writer.Body(), "");

    // A kind without an element is left out and the writing goes on.
    std::unique_ptr<CSLWRectangle> odd(Shape<CSLWRectangle>({PointF(0, 0), PointF(5, 5)}));
    // Type 9 is no known kind: the write reports success yet attaches nothing.
    odd->m_nType = 9;
    EXPECT_EQ(writer.Write(odd.get()), 0);
    EXPECT_EQ(writer.Body(), "");

    // A stroke without points is written, and skipped when read back.
    std::unique_ptr<CSLWBezierPath> empty(new CSLWBezierPath());
    // An empty freehand stroke is still written, with `points=""`, which is why the page is no
    // longer empty afterwards.
    EXPECT_EQ(writer.Write(empty.get()), 0);
    EXPECT_NE(writer.Body().find(R"(points="")"), std::string::npos);
    // `Save` writes content.xml, so the reader can open the same folder.
    ASSERT_EQ(writer.Save(), 0);
    DocReader reader(folder);
    ASSERT_EQ(reader.elements.size(), 1u);
    std::unique_ptr<CSLWGraphic> back;
    // The empty point list is rejected on reading with the skipped result, and no object is handed
    // back.
    EXPECT_EQ(reader.Read(0, back), XML_READ_SKIPPED);
    EXPECT_EQ(back, nullptr);
}

// These cases show the point list grammar. Numbers are separated by commas, and empty pieces may
// appear in the middle or at the end but not first. Whitespace may surround the whole list but not
// follow a comma. Coordinates must lie in −32767..32767, with no exponent and no leading dot. The
// count must be even. Every rejection gives result 2 and no object.
TEST(ObjectXmlRead, PointsGrammar)
{
    struct Case {
        const char* points; // nullptr: attribute absent
        int result;
        std::vector<PointF> expected;
    };
    // A single point (x,y) is stretched into a two-point stroke ending at (x+1,y+1). For example,
    // −32767,32767 also gets (−32766,32768), beyond the range allowed in the input.
    const std::vector<Case> cases = {
        {"5.000000,5.000000", 0, {PointF(5, 5), PointF(6, 6)}}, // one point becomes a one-pixel stroke
        {"1,,2", 0, {PointF(1, 2), PointF(2, 3)}},
        {"1,2,3,4,", 0, {PointF(1, 2), PointF(3, 4)}},
        {"1,2,,,3,4,,", 0, {PointF(1, 2), PointF(3, 4)}},
        {" \t1,2,3.5,-4.25\n ", 0, {PointF(1, 2), PointF(3.5f, -4.25f)}},
        {"-32767,32767", 0, {PointF(-32767, 32767), PointF(-32766, 32768)}},
        {",1,2", 2, {}},
        {"1, 2", 2, {}},
        {"1,2,3", 2, {}},
        {"1", 2, {}},
        {"", 2, {}},
        {",", 2, {}},
        {"40000,1", 2, {}},
        {"1,-32768", 2, {}},
        {"1e5,2", 2, {}},
        {".5,2", 2, {}},
        {nullptr, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points ? c.points : "(absent)");
        const std::string points = c.points ? std::string("points=\"") + c.points + "\" " : "";
        std::unique_ptr<CSLWGraphic> g;
        // `ReadOne` wraps the element in a fresh single-page content file and reads its only
        // child.
        const int r = ReadOne(Element("polyline", points + kPlainStroke + " " + kNoShapes), g);
        EXPECT_EQ(r, c.result);
        // Any failing result must leave the out pointer null.
        if (c.result != 0) {
            EXPECT_EQ(g, nullptr);
            continue;
        }
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->m_nType, GRAPHIC_FREEHAND);
        // A freehand read from the document comes back marked finished.
        EXPECT_EQ(static_cast<CSLWBezierPath&>(*g).m_bFinished, 1);
        ASSERT_EQ(g->m_points.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(g->m_points[i].X, c.expected[i].X);
            EXPECT_FLOAT_EQ(g->m_points[i].Y, c.expected[i].Y);
        }
        // The committed points mirror the read points, as the test helpers' `Shape` sets them.
        EXPECT_EQ(g->m_committed.size(), g->m_points.size());
    }
}

// Each `ReadOne` uses its own folder, so any leak between lists would have to come from the
// reader's own state.
TEST(ObjectXmlRead, ListsAfterAVeryLongOneReadTheirOwnPoints)
{
    // Over a million numbers, then short lists: nothing of an earlier list reaches a later one.
    std::string longList;
    // 600000 pairs give 1.2 million numbers. The last pair has i = 599999, so x = 599999 % 1000 =
    // 999 and y = 599999 % 7.
    for (int i = 0; i < 600000; ++i)
        longList += std::to_string(i % 1000) + "," + std::to_string(i % 7) + ",";
    struct Case {
        std::string points;
        size_t size; // 0: skipped
        PointF last;
    };
    // Long and short lists alternate. An odd count is skipped, and a single point grows to end at
    // (8,9).
    const Case cases[] = {
        {longList, 600000, PointF(999, 599999 % 7)},
        {"1,2,3", 0, PointF()},
        {"7,8", 2, PointF(8, 9)},
        {longList, 600000, PointF(999, 599999 % 7)},
        {"1,2,3,4", 2, PointF(3, 4)},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        std::unique_ptr<CSLWGraphic> g;
        const int r = ReadOne(Element("polyline", "points=\"" + c.points + "\" " + kPlainStroke + " " + kNoShapes), g);
        // A size of 0 marks a case expected to be skipped, with no object to inspect.
        if (c.size == 0) {
            EXPECT_EQ(r, XML_READ_SKIPPED) << n;
            continue;
        }
        ASSERT_EQ(r, 0) << n;
        ASSERT_EQ(g->m_points.size(), c.size) << n;
        EXPECT_FLOAT_EQ(g->m_points.back().X, c.last.X) << n;
        EXPECT_FLOAT_EQ(g->m_points.back().Y, c.last.Y) << n;
    }
}

// x and y must lie in −32767..32767. Width and height must be above 0 and at most 32767. A
// missing, non-numeric or exponent value fails with 2.
TEST(ObjectXmlRead, RectangleRanges)
{
    struct Case {
        const char* x;
        const char* y;
        const char* width;
        const char* height;
        int result;
    };
    const Case cases[] = {
        {"0", "0", "10", "10", 0},
        {"-32767.000000", "32767.000000", "32767.000000", "1", 0},
        {"40000.000000", "0", "10", "10", 2},
        {"-32768", "0", "10", "10", 2},
        {"0", "0", "0.000000", "10", 2},
        {"0", "0", "10", "-1", 2},
        {"0", "0", "32768", "10", 2},
        {"0", nullptr, "10", "10", 2},
        {"abc", "0", "10", "10", 2},
        {"0", "0", "10", "1e2", 2},
    };
    for (const Case& c : cases) {
        // A null value leaves its attribute out of the element.
        std::string attributes;
        for (auto [name, value] : {std::pair{"x", c.x}, {"y", c.y}, {"width", c.width}, {"height", c.height}})
            if (value != nullptr)
                attributes += std::string(name) + "=\"" + value + "\" ";
        SCOPED_TRACE(attributes);
        std::unique_ptr<CSLWGraphic> g;
        EXPECT_EQ(
            ReadOne(Element("rectangle", attributes + kPlainStroke + R"( fill="none" rectangle-type="rectangle")"), g),
            c.result);
        // An object comes back exactly when the result is 0.
        EXPECT_EQ(g != nullptr, c.result == 0);
    }
}

// The type attribute is matched in any case. Regularity shows only in `IsRegular()`; `m_nType`
// stays the ellipse or rectangle kind. A result of 1 still yields an object.
TEST(ObjectXmlRead, RegularShapes)
{
    struct Case {
        const char* element;
        const char* shapeAttribute; // nullptr: absent
        int regular;
        int type;
        int result;
        float bottom;
    };
    const Case cases[] = {
        // A circle or square gets equal sides, with a correction when the document's were not.
        {"ellipse", R"(ellipse-type="Circle")", 1, GRAPHIC_ELLIPSE, 1, 30},
        {"ellipse", R"(ellipse-type="ELLIPSE")", 0, GRAPHIC_ELLIPSE, 0, 40},
        {"ellipse", R"(ellipse-type="blob")", 0, GRAPHIC_ELLIPSE, 1, 40},
        {"rectangle", R"(rectangle-type="SQUARE")", 1, GRAPHIC_RECTANGLE, 1, 30},
        {"rectangle", R"(rectangle-type="Rectangle")", 0, GRAPHIC_RECTANGLE, 0, 40},
        {"rectangle", nullptr, 0, GRAPHIC_RECTANGLE, 1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + (c.shapeAttribute ? c.shapeAttribute : "(absent)"));
        // The box is 10 wide and 20 tall, deliberately unequal: the far corner is (15,40), or
        // (15,30) once the height is made equal to the width.
        std::string attributes =
            R"(x="5" y="20" width="10.000000" height="20.000000" )" + kPlainStroke + R"( fill="none")";
        if (c.shapeAttribute)
            attributes += std::string(" ") + c.shapeAttribute;
        std::unique_ptr<CSLWGraphic> g;
        EXPECT_EQ(ReadOne(Element(c.element, attributes), g), c.result);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->m_nType, c.type);
        EXPECT_EQ(g->IsRegular(), c.regular);
        ASSERT_EQ(g->m_points.size(), 2u);
        EXPECT_FLOAT_EQ(g->m_points[1].X, 15);
        EXPECT_FLOAT_EQ(g->m_points[1].Y, c.bottom);
    }
}

TEST(ObjectXmlRead, StrokeWidthAndColour)
{
    struct Case {
        const char* width;  // nullptr: absent
        const char* colour; // nullptr: absent
        int expectedWidth;
        DWORD expectedColour;
        int result;
    };
    const Case cases[] = {
        {"3.000000", "#FF0078FF", 3, 0xFF0078FF, 0},
        {"0.000000", "#FF0078FF", 1, 0xFF0078FF, 1},
        {"0.5", "#FF0078FF", 1, 0xFF0078FF, 1},
        {"2.700000", "#FF0078FF", 2, 0xFF0078FF, 0},
        {"1000", "#FF0078FF", 1000, 0xFF0078FF, 0},
        {"1000.5", "#FF0078FF", 1000, 0xFF0078FF, 1},
        {"5000.000000", "#FF0078FF", 1000, 0xFF0078FF, 1},
        {nullptr, "#FF0078FF", 1, 0xFF0078FF, 1},
        {"-3", "#FF0078FF", 1, 0xFF0078FF, 1},
        {"3", "none", 3, 0, 0},
        {"3", "NoNe", 3, 0, 0},
        {"3", "#ff00ff00", 3, 0xFF00FF00, 0},
        {"3", "#FF00FF", 3, 0xFF000000, 1},
        {"3", "FF00FF00FF", 3, 0xFF000000, 1},
        {"3", nullptr, 3, 0xFF000000, 1},
    };
    for (const Case& c : cases) {
        // The line's ends are always valid, so only the width and colour under test can change the
        // result.
        std::string attributes = R"(x1="0" y1="0" x2="5" y2="5" )";
        if (c.width)
            attributes += std::string("stroke-width=\"") + c.width + "\" ";
        if (c.colour)
            attributes += std::string("stroke=\"") + c.colour + "\" ";
        SCOPED_TRACE(attributes);
        std::unique_ptr<CSLWGraphic> g;
        EXPECT_EQ(ReadOne(Element("line", attributes + R"(stroke-dasharray="" stroke-linecap="" )" + kNoShapes), g),
                  c.result);
        // A corrected attribute still produces an object.
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->m_nStrokeWidth, c.expectedWidth);
        EXPECT_EQ(g->m_clrStroke, c.expectedColour);
    }
}

// An opaque fill different from the outline also replaces the stroke colour, reported as a
// correction with 1. An invalid or missing fill becomes 0 and reports 1. An all-zero fill is taken
// as no fill with 0.
TEST(ObjectXmlRead, FillColourAlsoColoursTheOutline)
{
    struct Case {
        const char* fill; // nullptr: absent
        DWORD fillColour;
        DWORD strokeColour;
        int result;
    };
    const Case cases[] = {
        {"#FFFF0000", 0xFFFF0000, 0xFFFF0000, 1},
        {"none", 0, 0xFF000000, 0},
        {"#FF000000", 0xFF000000, 0xFF000000, 0}, // same as the outline: nothing to correct
        {"#00000000", 0, 0xFF000000, 0},
        {"red", 0, 0xFF000000, 1},
        {nullptr, 0, 0xFF000000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill ? c.fill : "(absent)");
        std::string attributes =
            R"(x="0" y="0" width="5" height="5" )" + kPlainStroke + R"( rectangle-type="rectangle")";
        if (c.fill)
            attributes += std::string(" fill=\"") + c.fill + "\"";
        std::unique_ptr<CSLWGraphic> g;
        EXPECT_EQ(ReadOne(Element("rectangle", attributes), g), c.result);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->m_clrFill, c.fillColour);
        EXPECT_EQ(g->m_clrStroke, c.strokeColour);
    }
}

// The transform value must be exactly `rotate(n)`, with the name in any case and nothing before or
// after it. The number is truncated toward zero, so −30.5 becomes −30. Anything else leaves the
// rotation at 0.
TEST(ObjectXmlRead, TransformAndInfinity)
{
    struct Case {
        const char* transform; // nullptr: absent
        int rotation;
    };
    const Case cases[] = {
        {"rotate(45.000000)", 45},
        {"ROTATE(90.000000)", 90},
        {"rotate(-30.500000)", -30},
        {"rotate(370.000000)", 370},
        {"rotate(90) ", 0},
        {"rotate(90)x", 0},
        {"skewX(10)", 0},
        {"rotate()", 0},
        {"rotate(1e5)", 0},
        {"rotate(90))", 0},
        {" rotate(90)", 0},
        {nullptr, 0},
        // Beyond any turn a user makes: kept within one turn so that later arithmetic cannot overflow.
        {"rotate(1000000000)", 1000000000 % 360},
        {"rotate(-1000000000)", -(1000000000 % 360)},
        {"rotate(1000000)", 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transform ? c.transform : "(absent)");
        const std::string transform = c.transform ? std::string("transform=\"") + c.transform + "\" " : "";
        std::unique_ptr<CSLWGraphic> g;
        // The frame's own attributes do not count in the element's result.
        EXPECT_EQ(
            ReadOne(Element("line", transform + R"(x1="0" y1="0" x2="5" y2="5" )" + kPlainStroke + " " + kNoShapes), g),
            0);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->m_nRotation, c.rotation);
    }

    // `infinity` is truncated toward zero into `m_bInfinite`, so 3.7 becomes 3 and −2.5 becomes
    // −2. A missing or non-numeric value gives 0. Either way the element's result stays 0.
    const std::pair<const char*, int> infinity[] = {
        {"infinity=\"3.700000\"", 3}, {"infinity=\"-2.5\"", -2}, {"infinity=\"x\"", 0}, {"", 0}};
    for (const auto& [attribute, flag] : infinity) {
        SCOPED_TRACE(attribute);
        std::unique_ptr<CSLWGraphic> g;
        EXPECT_EQ(ReadOne(Element("line", std::string(attribute) + R"( x1="0" y1="0" x2="5" y2="5" )" + kPlainStroke +
                                              " " + kNoShapes),
                          g),
                  0);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->m_bInfinite, flag);
    }
}

// All four line coordinates are required and must be numbers within −32767..32767. Fractions such
// as 4.5 are accepted.
TEST(ObjectXmlRead, LineCoordinatesAreRequired)
{
    const std::pair<const char*, int> cases[] = {
        {R"(x1="1" y1="2" x2="3" y2="4")", 0},     {R"(x1="1" y1="2" x2="3")", 2},
        {R"(x1="1" y1="2" x2="3" y2="32768")", 2}, {R"(x1="-32767" y1="2" x2="3" y2="4.5")", 0},
        {R"(x1="1" y1="two" x2="3" y2="4")", 2},
    };
    for (const auto& [coordinates, result] : cases) {
        SCOPED_TRACE(coordinates);
        std::unique_ptr<CSLWGraphic> g;
        EXPECT_EQ(ReadOne(Element("line", std::string(coordinates) + " " + kPlainStroke + " " + kNoShapes), g), result);
        EXPECT_EQ(g != nullptr, result == 0);
    }
}

TEST(ObjectXmlRead, StyleTextsAreCarriedAsTheyAre)
{
    std::unique_ptr<CSLWGraphic> g;
    // Absent texts stay empty without a correction; present ones are taken whatever they say.
    EXPECT_EQ(ReadOne(Element("line", R"(x1="0" y1="0" x2="5" y2="5" stroke-width="2" stroke="none" )"
                                      R"(stroke-dasharray="1 2 &amp; 3" stroke-lineshape-end="arrow")"),
                      g),
              0);
    ASSERT_NE(g, nullptr);
    // The XML parser decodes the `&amp;` entity, so the dash text holds a plain `&`.
    EXPECT_EQ(g->m_strDashArray, L"1 2 & 3");
    EXPECT_EQ(g->m_strLineCap, L"");
    EXPECT_EQ(g->m_strStartShape, L"");
    EXPECT_EQ(g->m_strEndShape, L"arrow");
}

// Only `lower`, in any case, gives type 1 and a first corner at the box's bottom left, (0,20). Any
// other value gives type 0 and corners from top left to bottom right; an unknown or missing value
// also reports 1.
TEST(ObjectXmlRead, TriangleOrientationOrdersTheCorners)
{
    struct Case {
        const char* type; // nullptr: absent
        int triangleType;
        int result;
        PointF first, second;
    };
    const Case cases[] = {
        {"lower", 1, 0, PointF(0, 20), PointF(10, 0)}, {"LOWER", 1, 0, PointF(0, 20), PointF(10, 0)},
        {"Upper", 0, 0, PointF(0, 0), PointF(10, 20)}, {"sideways", 0, 1, PointF(0, 0), PointF(10, 20)},
        {nullptr, 0, 1, PointF(0, 0), PointF(10, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "(absent)");
        std::string attributes = R"(x="0" y="0" width="10" height="20" )" + kPlainStroke + R"( fill="none")";
        if (c.type)
            attributes += std::string(" triangle-type=\"") + c.type + "\"";
        std::unique_ptr<CSLWGraphic> g;
        EXPECT_EQ(ReadOne(Element("triangle", attributes), g), c.result);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(static_cast<CSLWTriangle&>(*g).m_nTriangleType, c.triangleType);
        ASSERT_EQ(g->m_points.size(), 2u);
        EXPECT_FLOAT_EQ(g->m_points[0].X, c.first.X);
        EXPECT_FLOAT_EQ(g->m_points[0].Y, c.first.Y);
        EXPECT_FLOAT_EQ(g->m_points[1].X, c.second.X);
        EXPECT_FLOAT_EQ(g->m_points[1].Y, c.second.Y);

        // Written again it gives the same box and orientation.
        Folder folder;
        DocWriter writer(folder);
        EXPECT_EQ(writer.Write(g.get()), 0);
        const std::string expectedType = c.triangleType == 1 ? "lower" : "upper";
        EXPECT_NE(writer.Body().find(R"(x="0.000000" y="0.000000" width="10.000000" height="20.000000")"),
                  std::string::npos);
        EXPECT_NE(writer.Body().find("triangle-type=\"" + expectedType + "\""), std::string::npos);
    }
}

// `circle` is no element name (circles are `ellipse` elements), and a bare `slw` or a foreign name
// is none either. All of these give 1 and no object.
TEST(ObjectXmlRead, ElementsThatAreNoObjects)
{
    // Names are matched in lower case; other names, and a page inside a page, are no objects.
    std::unique_ptr<CSLWGraphic> g;
    // The name is matched in any case, so `SLW:Line` reads as a line.
    EXPECT_EQ(ReadOne(R"(<SLW:Line x1="0" y1="0" x2="5" y2="5" stroke-width="1" stroke="none"/>)", g), 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_nType, GRAPHIC_LINE);

    for (const char* element : {"<slw:page/>", "<slw:circle/>", "<slw/>", "<other x=\"1\"/>"}) {
        SCOPED_TRACE(element);
        EXPECT_EQ(ReadOne(element, g), 1);
        EXPECT_EQ(g, nullptr);
    }
}

// A read object must have the same frame, centre and handles as a shape the canvas committed from
// the same corners. A box of x=10, y=20, w=30, h=40 has corners (10,20) and (40,60).
TEST(ObjectXmlRead, ReadObjectsAreFramedAndCommitted)
{
    std::unique_ptr<CSLWGraphic> g;
    ASSERT_EQ(ReadOne(Element("rectangle", R"x(transform="rotate(30)" x="10" y="20" width="30" height="40" )x" +
                                               kPlainStroke + R"( fill="none" rectangle-type="rectangle")"),
                      g),
              0);
    ASSERT_NE(g, nullptr);
    std::unique_ptr<CSLWRectangle> expected(Shape<CSLWRectangle>({PointF(10, 20), PointF(40, 60)}));
    expected->m_nRotation = 30;
    // `Shape` computed the handles at rotation 0, so they are recomputed after the rotation is
    // set.
    expected->UpdateHandles();
    EXPECT_EQ(g->m_committed.size(), 2u);
    EXPECT_TRUE(g->m_rcFrame.Equals(expected->m_rcFrame));
    EXPECT_FLOAT_EQ(g->m_ptCenter.X, expected->m_ptCenter.X);
    EXPECT_FLOAT_EQ(g->m_ptCenter.Y, expected->m_ptCenter.Y);
    for (int i = 0; i < HANDLE_COUNT; ++i) {
        EXPECT_FLOAT_EQ(g->m_handles[i].X, expected->m_handles[i].X) << i;
        EXPECT_FLOAT_EQ(g->m_handles[i].Y, expected->m_handles[i].Y) << i;
    }
}

// Each piece is tried with tails that hold nothing, a bare comma, a further number, and empty
// pieces plus junk. The returned length must equal the piece's length, or npos when
// `ParseNumberText` rejects the piece.
TEST(ObjectXmlNumbers, PointListPiecesReadAsWholeNumbers)
{
    // The one-scan reader of a point list must give exactly what ParseNumberText gives for the piece up to the comma,
    // whatever follows it.
    const char* pieces[] = {"0",         "-0",        "+2",       "1.5",          "-.5",         "+.5",
                            ".5",        "5.",        "-",        "+",            "-.",          "1.2.3",
                            "1..2",      "1e5",       "1E-5",     " 1",           "1 ",          "2-",
                            "+-1",       "0x10",      "abc",      "",             "1;2",         "00.0001",
                            "12.3456789", "-32767.999999", "32767", "123456789012345", "1234567890123456.5",
                            "99999999999999999999.5", "3.1415926535", "1.000000049", "-0.0000001"};
    const char* tails[] = {"", ",", ",9", ",,x"};
    for (const char* piece : pieces) {
        for (const char* tail : tails) {
            const std::string text = std::string(piece) + tail;
            SCOPED_TRACE(text);
            // Both start at the same value, so for a piece that is rejected neither result is
            // compared.
            float expected = -7.0f, value = -7.0f;
            const bool number = ParseNumberText(std::string_view(piece), expected);
            const size_t length = ParseNumberBeforeComma(text, value);
            if (!number) {
                EXPECT_EQ(length, std::string_view::npos);
                continue;
            }
            EXPECT_EQ(length, std::strlen(piece));
            // Comparing bytes rather than values also tells −0 from +0 and demands the same
            // rounding.
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " " << expected;
        }
    }
}

// The wide `ParseNumberText` must agree with `CheckNumberText` on which texts are accepted; the
// parsed value is not checked here.
TEST(ObjectXmlNumbers, NumbersReadBackAsTheyWereWritten)
{
    // The one-pass reader must accept exactly what the grammar check accepts.
    const wchar_t* texts[] = {L"0",           L"-0",   L"+2",
                              L"1.5",         L"-.5",  L"1.5000009",
                              L"1.2.3",       L"-",    L"+",
                              L"12345678",    L".5",   L"5.",
                              L"1e5",         L"",     L"1 ",
                              L"2-",          L"0x10", L"-32767.999999",
                              L"00.0001",     L"1..2", L"99999999999999999999.5",
                              L"3.1415926535"};
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(CString(text).GetString());
        float value = -12345.0f;
        EXPECT_EQ(ParseNumberText(text, value), CheckNumberText(CString(text), false));
    }

    // Coordinates written and read again lose at most what the six truncated decimals drop.
    std::vector<float> values = {0.0f, -0.0f, 0.1f, -0.25f, 1e-7f, -1e-7f, 0.9999999f, -0.999999f, 32767.99f,
                                 -32767.999f};
    // A linear congruential generator. `seed % 13107100` lies in 0..13107099; minus 6553550 and
    // divided by 100, that gives values from −65535.5 to 65535.49 in steps of 0.01.
    unsigned seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        values.push_back((static_cast<float>(seed % 13107100u) - 6553550.0f) / 100.0f);
    }
    for (float v : values) {
        std::wstring text;
        // Each value is written as text and parsed back. The tolerance, 1e−6 plus a millionth of
        // |v|, allows for the dropped decimals and float rounding.
        AppendNumberText(text, v);
        float back = 0;
        ASSERT_TRUE(ParseNumberText(text, back)) << v;
        ASSERT_NEAR(back, v, 1e-6 + std::fabs(v) * 1e-6) << v;
    }
}
