/*
 * Checks whole-document conversion of SVG pages through the KWF readers: which items, definitions,
 * background images and errors each kind of input produces. The helpers call the harness's Convert
 * on pages built with Page or written out in full, then read the first page's items back as
 * CXMLShape pointers that the Conversion owns. Shape wraps this for a page holding a single path,
 * and Backgrounds lists the file creators the converter registered. The tests cover page scale,
 * which path commands become which shapes, attribute carriers that pass their geometry to the next
 * shape, pattern fills that become pictures or template backgrounds, uses of defined groups, and
 * reader errors that end the conversion.
 */
#include "KwfTestHarness.h"

#include "board/engine/FileCreators.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kwfharness;

namespace {

// A plain blue stroke of width 2 at full opacity, no fill; where a test expects it, it comes out
// as stroke "#ff0000ff".
const std::string kBlue = "fill:none;stroke-width:2;stroke:rgb(0%,0%,100%);stroke-opacity:1;";
// A path with this stroke colour and opacity is an attribute carrier: it makes no item, and its
// geometry and missing attributes go to the next shape that makes one.
const std::string kCarrierStyle = "fill:none;stroke-width:2.5;stroke:rgb(30%,0%,30%);stroke-opacity:0.040052;";
// A closed 100 by 100 square from the origin, which makes a rectangle of type "square" when
// nothing stretches it.
const std::string kSquare = "M 0 0 L 100 0 L 100 100 L 0 100 Z";
// Four cubic curves bounding the box 0..100 on both axes, which makes an ellipse of type "circle".
const std::string kCircle =
    "M 100 50 C 100 77.5 77.5 100 50 100 C 22.5 100 0 77.5 0 50 C 0 22.5 22.5 0 50 0 C 77.5 0 100 22.5 100 50 Z";

// Runs f and returns the what() text of any std::exception it throws, or an empty string; the
// tests can then compare error messages with EXPECT_EQ.
std::string WhatOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The items of a one-page document made of `body`.
std::vector<CXMLShape*> Items(Conversion& c, const std::string& body, const std::string& defs = "",
                              const std::string& size = "width=\"1280pt\" height=\"800pt\"")
{
    // Converts the page into c, so every pointer returned stays valid only while c lives;
    // dynamic_cast gives a null pointer for an item that is not a CXMLShape.
    Convert(c, {Page(defs, body, size)});
    std::vector<CXMLShape*> items;
    for (const auto& item : c.page(0)->m_items) {
        items.push_back(dynamic_cast<CXMLShape*>(item.get()));
    }
    return items;
}

// The single item a one-path page converts to.
KEXAttributeMap Shape(const std::string& style, const std::string& d, const std::string& transform = "",
                      std::wstring* element = nullptr, const std::string& size = "width=\"1280pt\" height=\"800pt\"")
{
    // The Conversion is local, so the attribute map is returned by value before the items it came
    // from are destroyed.
    Conversion c;
    const auto items = Items(c, Path(style, d, transform), "", size);
    // EXPECT_EQ does not stop the test, so the empty check below keeps items[0] from being read
    // when the path made no item.
    EXPECT_EQ(items.size(), 1u);
    if (items.empty()) {
        return {};
    }
    if (element) {
        *element = items[0]->m_elementName;
    }
    return items[0]->m_attributes;
}

// Casts each registered file creator to CBGFixedImageCreator without a type check.
std::vector<std::shared_ptr<CBGFixedImageCreator>> Backgrounds(const Conversion& c)
{
    std::vector<std::shared_ptr<CBGFixedImageCreator>> out;
    for (const auto& entry : c.converter.fileCreators()) {
        out.push_back(std::static_pointer_cast<CBGFixedImageCreator>(entry.creator));
    }
    return out;
}

// Returns the tree of the first parsed entry; the XML must hold an element, since begin() of an
// empty result may not be dereferenced.
KEXTree Element(const std::string& xml)
{
    return ParseSvg(xml).begin()->second;
}

} // namespace

// The stroke scale is the smaller of width/1280 and height/800, with units ignored: 2560 by 1200
// gives min(2, 1.5) = 1.5, "12t" reads as 12 and gives 12/1280, and a missing width gives 0. The
// document's own attributes stay at 1280 by 800 in every case.
TEST(KwfDocument, PageSizeGivesOnlyTheStrokeScale)
{
    const struct {
        std::string size;
        double scale;
    } cases[] = {
        {"width=\"1280\" height=\"800\"", 1.0},     {"width=\"640\" height=\"800\"", 0.5},
        {"width=\"960pt\" height=\"600pt\"", 0.75}, {"width=\"2560\" height=\"1200\"", 1.5},
        {"width=\"1280px\" height=\"800px\"", 1.0}, {"width=\"12t\" height=\"800\"", 1.0 / 1280},
        {"height=\"800\"", 0.0},
    };
    for (const auto& k : cases) {
        Conversion c;
        Convert(c, {Page("", "", k.size)});
        EXPECT_DOUBLE_EQ(c.doc()->scale, k.scale) << k.size;
        EXPECT_EQ(c.doc()->m_attributes,
                  (KEXAttributeMap{{L"version", L"1.0"}, {L"date", L""}, {L"screen", L"1"}, {L"width", L"1280"},
                                   {L"height", L"800"}}));
    }
    // These pages have no version, an empty version, an unreadable width, or a root that is not
    // svg; each ends the conversion with the same message.
    const std::string failing[] = {
        "<?xml version=\"1.0\"?><svg width=\"1280\" height=\"800\"><g/></svg>",
        "<?xml version=\"1.0\"?><svg><g/></svg>",
        "<?xml version=\"1.0\"?><svg version=\"\"><g/></svg>",
        "<?xml version=\"1.0\"?><svg version=\"1.1\" width=\"p\"><g/></svg>",
        "<?xml version=\"1.0\"?><other version=\"1.1\"/>",
    };
    for (const auto& page : failing) {
        Conversion c;
        EXPECT_EQ(WhatOf([&] { Convert(c, {page}); }), "document parse error") << page;
        // After a failed conversion no reader factory is left registered.
        EXPECT_EQ(KEXGetReaderFactory(), nullptr);
    }
}

TEST(KwfDocument, OnlyTheFirstDefsAndGroupOfAPageAreRead)
{
    Conversion c;
    // Two sibling groups each hold a path; only the first group's path becomes an item, with
    // points written in "%f" form.
    const std::string page = "<?xml version=\"1.0\"?><svg version=\"1.1\" width=\"1280\" height=\"800\"><g>" +
                             Path(kBlue, "M 0 0 L 1 1") + "</g><g>" + Path(kBlue, "M 0 0 L 2 2") + "</g></svg>";
    Convert(c, {page, Page("", "")});
    ASSERT_EQ(c.page(0)->m_items.size(), 1u);
    EXPECT_EQ(c.item(0)->m_attributes[L"points"], L"0.000000,0.000000,1.000000,1.000000");
    EXPECT_TRUE(c.page(1)->m_items.empty());
    // A page with no defs and an empty group still gets the white background colour and no items.
    EXPECT_EQ(c.page(1)->m_attributes, (KEXAttributeMap{{L"bg-color", L"#FFFFFFFF"}}));
}

// The image a pattern uses is replaced in the definition list by the pattern's own id and
// transform, so img2 drops out and pat1 takes its place; img1, used by nothing, keeps its own
// entry without a transform.
TEST(KwfDocument, PatternsGiveTheirIdAndTransformToTheImageTheyUse)
{
    Conversion c;
    Items(c, "",
          "<image id=\"img1\" width=\"1\" height=\"1\" xlink:href=\"a.png\"/>"
          "<image id=\"img2\" width=\"2\" height=\"2\" xlink:href=\"b.png\"/>"
          "<pattern id=\"pat1\" patternTransform=\"matrix(1,0,0,1,5,5)\"><use xlink:href=\"#img2\"/></pattern>");
    const KEXAttributeList& defs = c.page(0)->imageDefAttributes;
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0].at(L"id"), L"img1");
    EXPECT_EQ(defs[0].count(L"transform"), 0u);
    EXPECT_EQ(defs[1].at(L"id"), L"pat1");
    EXPECT_EQ(defs[1].at(L"transform"), L"matrix(1,0,0,1,5,5)");
}

// The counts of M, L, C and Z decide the element: an open L path is a polyline, one L closed is a
// line, two make a triangle, three a rectangle, and four closed make nothing. Relative lowercase
// commands and empty data make nothing, and with several subpaths only the first one counts.
TEST(KwfPaths, CommandsDecideTheKindOfShape)
{
    const struct {
        std::string d;
        const wchar_t* element; // nullptr: no item at all
    } cases[] = {
        {"M 0 0 L 10 10", L"slw:polyline"},
        {"M 0 0 L 10 10 Z", L"slw:line"},
        {"M 0 0 L 10 0 L 5 8 Z", L"slw:triangle"},
        {"M 0 0 L 10 0 L 10 10 L 0 10 Z", L"slw:rectangle"},
        {"M 0 0 L 1 1 L 2 2 L 3 3 L 4 4 Z", nullptr},
        {"M 0 0 C 1 1 2 2 3 3", L"slw:ellipse"},
        {"m 0 0 l 5 5", nullptr},
        {"", nullptr},
        {"M 0 0 L 10 0 L 10 10 Z M 20 20 L 30 30 Z", L"slw:triangle"},
        {"M 10,20 L 30,40", L"slw:polyline"},
    };
    // A fresh Conversion for each case, so no carrier or definition carries over from one case to
    // the next.
    for (const auto& k : cases) {
        Conversion c;
        const auto items = Items(c, Path(kBlue, k.d));
        ASSERT_EQ(items.size(), k.element ? 1u : 0u) << k.d;
        if (k.element) {
            EXPECT_EQ(items[0]->m_elementName, k.element) << k.d;
        }
    }
    Conversion c;
    Items(c, Path(kBlue, "M 0 0 L 10 0 L 10 10 Z M 20 20 L 30 30 Z") + Path(kBlue, "M 10,20 L 30,40"));
    // Only the first subpath's six numbers are kept as path data; the second subpath's points are
    // dropped.
    EXPECT_EQ(static_cast<CKWFPathReader*>(c.item(0))->pathData.texts(),
              (KWFTextList{L"0", L"0", L"10", L"0", L"10", L"10"}));
    // Comma-joined numbers are not split into coordinates, so the polyline has no points and a
    // zero-width box.
    EXPECT_EQ(c.item(1)->m_attributes[L"points"], L"");
    EXPECT_EQ(static_cast<CKWFPathReader*>(c.item(1))->bounds[L"width"], L"0.000000");

    // A path without "d" draws nothing; it no longer fails the whole document.
    Conversion noD;
    EXPECT_TRUE(Items(noD, "<path style=\"" + kBlue + "\"/>" + Path(kBlue, "M 0 0 L 1 1")).size() == 1);
}

TEST(KwfPaths, StyleAndPathDataTokens)
{
    // The style holds spaces inside rgb(), a repeated key, a segment with two colons, an empty
    // segment, a segment with an empty key and one with an empty value.
    const KEXTree path = Element("<path style=\"stroke: rgb(30%, 0%, 30%); stroke-opacity:0.040052;fill:a;fill:b;"
                                 "x:y:z;;:v;k:\" d=\"M -1.5 2e-3 - 10,20 M10 +1 1E5 1e+5 L 3 Z 9\"/>");
    // The expected map shows the style rules: spaces are removed from values, the first of
    // repeated keys wins, a segment with more than one colon is dropped, and an empty key or an
    // empty value is still kept.
    EXPECT_EQ(CKWFPathReader::parseStyle(path), (KEXAttributeMap{{L"stroke", L"rgb(30%,0%,30%)"},
                                                                 {L"stroke-opacity", L"0.040052"},
                                                                 {L"fill", L"a"},
                                                                 {L"", L"v"},
                                                                 {L"k", L""}}));
    // Only some tokens survive: "-" is kept, the comma-joined pair and the signed or upper-case
    // exponent forms are dropped, and nothing after Z is read.
    EXPECT_EQ(CKWFPathReader::parsePathData(path), (KWFTextList{L"-1.5", L"2e-3", L"-", L"3"}));
    // "M10" still counts as a second move even though its number is not among the kept tokens.
    EXPECT_EQ(CKWFPathReader::countPathCommands(path),
              (KEXAttributeMap{{L"NumM", L"2"}, {L"NumL", L"1"}, {L"NumC", L"0"}, {L"NumZ", L"1"}, {L"NumP", L"3"}}));
    // A path with no d and no style gives empty maps, not maps full of zero counts.
    EXPECT_TRUE(CKWFPathReader::countPathCommands(Element("<path/>")).empty());
    EXPECT_TRUE(CKWFPathReader::parseStyle(Element("<path/>")).empty());
}

TEST(KwfPaths, AnAttributeCarrierGivesItsGeometryToTheNextShapeOnly)
{
    const std::string red = "stroke:rgb(100%,0%,0%);stroke-opacity:1;";
    Conversion c;
    // The carrier's rectangle, moved by its transform to (200, 200), goes to the first red square;
    // the second red square comes after the carrier has been used.
    auto items = Items(c, Path(kCarrierStyle, "M 0 0 L 40 0 L 40 30 L 0 30 Z", "matrix(1,0,0,1,200,200)") +
                              Path(red, "M 1 1 L 2 1 L 2 2 L 1 2 Z") + Path(red, "M 1 1 L 2 1 L 2 2 L 1 2 Z"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->m_attributes[L"x"], L"200.000000");
    EXPECT_EQ(items[0]->m_attributes[L"width"], L"40.000000");
    EXPECT_EQ(items[0]->m_attributes[L"stroke"], L"#ffff0000");   // its own stroke wins
    EXPECT_EQ(items[0]->m_attributes[L"stroke-width"], L"3.000000"); // the carrier's 2.5 fills the gap
    EXPECT_EQ(items[0]->m_attributes[L"fill"], L"none");
    EXPECT_EQ(items[1]->m_attributes[L"x"], L"1.000000");
    // With no carrier left and no stroke-width of its own, the width reads as empty and scales to
    // 0.
    EXPECT_EQ(items[1]->m_attributes[L"stroke-width"], L"0.000000");

    // Of two carriers the second counts; a path that makes no shape leaves the carrier waiting.
    Conversion twice;
    // The first carrier is replaced by the second; the lowercase path makes no shape and so does
    // not use it up, and the last path takes the 7 by 7 square's four corners.
    items = Items(twice, Path(kCarrierStyle, "M 0 0 L 1 0 L 1 1 L 0 1 Z") +
                             Path(kCarrierStyle, "M 0 0 L 7 0 L 7 7 L 0 7 Z") + Path(red, "m 0 0 l 5 5") +
                             Path(red, "M 0 0 L 5 5"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->m_elementName, L"slw:polyline");
    // The receiving path's own commands choose the element (a polyline), while the points are the
    // carrier's corners, left unclosed.
    EXPECT_EQ(items[0]->m_attributes[L"points"], L"0.000000,0.000000,7.000000,0.000000,7.000000,7.000000,"
                                                 L"0.000000,7.000000");

    // Spaces inside the marker colour still make a carrier; another opacity does not.
    Conversion spaced;
    items = Items(spaced, Path("stroke: rgb(30%, 0%, 30%); stroke-opacity: 0.040052", "M 0 0 L 9 9 Z") +
                              Path("stroke:rgb(30%,0%,30%);stroke-opacity:0.04", "M 0 0 L 3 3 Z"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->m_attributes[L"x2"], L"9.000000");
    // The second path's own colour: opacity 0.04 × 255 ≈ 10 gives "0a", and each 30% channel, 0.3
    // × 255 = 76.5, rounds to 77, or "4d".
    EXPECT_EQ(items[0]->m_attributes[L"stroke"], L"#0a4d004d");

    // After a carrier the fill stays only with the "nonzero" rule.
    const struct {
        std::string style;
        const wchar_t* fill;
    } fills[] = {{"fill:rgb(0%,100%,0%);fill-opacity:1;stroke:none", L"none"},
                 {"fill-rule:nonzero;fill:rgb(0%,100%,0%);fill-opacity:1;stroke:none", L"#ff00ff00"}};
    // Each fill case starts from a new Conversion, so each receiving square has a carrier of its
    // own.
    for (const auto& f : fills) {
        Conversion k;
        items = Items(k, Path(kCarrierStyle, kSquare) + Path(f.style, kSquare));
        EXPECT_EQ(items.at(0)->m_attributes[L"fill"], f.fill) << f.style;
    }
}

TEST(KwfShapes, PolylinesAndLines)
{
    std::wstring element;
    // A polyline drops the fill and the line cap; stroke-width 2.4 rounds to 2 at scale 1.
    KEXAttributeMap a = Shape("fill:rgb(0%,0%,0%);stroke:none;stroke-width:2.4;stroke-linecap:round", "M 1 2 L 3.5 4",
                              "", &element);
    EXPECT_EQ(element, L"slw:polyline");
    EXPECT_EQ(a, (KEXAttributeMap{{L"points", L"1.000000,2.000000,3.500000,4.000000"},
                                  {L"stroke", L"none"},
                                  {L"stroke-width", L"2.000000"},
                                  {L"transform", L"rotate(0.000000)"},
                                  {L"infinity", L"0"},
                                  {L"isNative", L"1"}}));
    // At a width of 640 the scale is 0.5, so stroke-width 3 becomes 1.5 and rounds to 2; with no
    // stroke given the colour is black with an upper-case "FF" alpha.
    a = Shape("stroke-width:3", "M 0 0 L 10 0", "matrix(0,1,-1,0,0,0)", &element, "width=\"640\" height=\"800\"");
    EXPECT_EQ(a[L"stroke"], L"#FF000000");
    EXPECT_EQ(a[L"stroke-width"], L"2.000000");
    EXPECT_EQ(a[L"transform"], L"rotate(90.000000)");
    EXPECT_EQ(a[L"points"], L"-5.000000,5.000000,5.000000,5.000000"); // re-anchored about (5, 0), not turned

    // A line that takes a carrier's longer geometry writes its first two points.
    Conversion carried;
    // The carrier has three points and the receiving path closes a single segment, so a line is
    // written from the carrier's first two points.
    auto lines = Items(carried, Path(kCarrierStyle, "M 1 1 L 5 5 L 9 9") + Path(kBlue + "stroke-linecap:round",
                                                                               "M 0 0 L 7 7 Z"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->m_elementName, L"slw:line");
    a = lines[0]->m_attributes;
    // A line keeps no stroke-linecap, even though the receiving style sets one.
    EXPECT_EQ(a, (KEXAttributeMap{{L"x1", L"1.000000"},
                                  {L"y1", L"1.000000"},
                                  {L"x2", L"5.000000"},
                                  {L"y2", L"5.000000"},
                                  {L"stroke", L"#ff0000ff"},
                                  {L"stroke-width", L"2.000000"},
                                  {L"transform", L"rotate(0.000000)"},
                                  {L"infinity", L"0"},
                                  {L"isNative", L"1"}}));
    // A line whose numbers are joined by commas has no two ends: no item rather than a crash.
    Conversion c;
    // The closed path makes an item, but with comma-joined numbers it has no element name.
    const auto items = Items(c, Path(kBlue, "M 1,1 L 5,5 Z"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->m_elementName, L"");
}

TEST(KwfShapes, RectanglesAndSquares)
{
    std::wstring element;
    // With fill-rule nonzero the stroke takes the fill colour and a fixed width of "1", and the
    // line cap is kept for rectangles.
    KEXAttributeMap a = Shape("fill-rule:nonzero;fill:rgb(100%,0%,0%);fill-opacity:1;stroke:rgb(0%,0%,100%);"
                              "stroke-width:5;stroke-linecap:butt",
                              kSquare, "", &element);
    EXPECT_EQ(element, L"slw:rectangle");
    EXPECT_EQ(a, (KEXAttributeMap{{L"x", L"0.000000"},
                                  {L"y", L"0.000000"},
                                  {L"width", L"100.000000"},
                                  {L"height", L"100.000000"},
                                  {L"fill", L"#ffff0000"},
                                  {L"rectangle-type", L"square"},
                                  {L"stroke", L"#ffff0000"},
                                  {L"stroke-width", L"1"},
                                  {L"stroke-linecap", L"butt"},
                                  {L"transform", L"rotate(0.000000)"},
                                  {L"infinity", L"0"},
                                  {L"isNative", L"1"}}));
    // Without fill-rule the fill is none and the stroke keeps its own colour; with no
    // stroke-opacity the alpha is the upper-case "FF".
    a = Shape("fill:rgb(100%,0%,0%);stroke:rgb(0%,0%,100%);stroke-width:5", kSquare);
    EXPECT_EQ(a[L"fill"], L"none");
    EXPECT_EQ(a[L"stroke"], L"#FF0000ff");
    EXPECT_EQ(a[L"stroke-width"], L"5.000000");
    // operator[] inserts an empty value for the missing key, so an empty text here means no line
    // cap was written.
    EXPECT_EQ(a[L"stroke-linecap"], L"");

    const struct {
        std::string d, transform;
        const wchar_t *width, *height, *type;
    } boxes[] = {
        {kSquare, "", L"100.000000", L"100.000000", L"square"},
        {"M 0 0 L 100 0 L 100 100.5 L 0 100.5 Z", "", L"100.000000", L"100.500000", L"rectangle"},
        {kSquare, "matrix(2,0,0,1,0,0)", L"200.000000", L"100.000000", L"rectangle"},
        {"M 50 0 L 100 50 L 50 100 L 0 50 Z", "", L"100.000000", L"100.000000", L"square"},
    };
    // The box is the bounding box of the moved points and the rotation stays 0: the diamond's box
    // is 100 by 100, so it is a square, and a 2× x scale makes a 200 by 100 rectangle.
    for (const auto& b : boxes) {
        a = Shape(kBlue, b.d, b.transform);
        EXPECT_EQ(a[L"width"], b.width) << b.d;
        EXPECT_EQ(a[L"height"], b.height) << b.d;
        EXPECT_EQ(a[L"rectangle-type"], b.type) << b.d;
        EXPECT_EQ(a[L"transform"], L"rotate(0.000000)");
    }
}

TEST(KwfShapes, PatternFillsArePicturesOrTemplateBackgrounds)
{
    // image7's href carries the template prefix; image8 has no size; p3 turns its image a quarter
    // turn.
    const std::string defs = "<image id=\"image6\" width=\"200\" height=\"100\" xlink:href=\"photo.png\"/>"
                             "<image id=\"image7\" width=\"640\" height=\"480\" xlink:href=\"images/cache_T3.png\"/>"
                             "<pattern id=\"p1\" patternTransform=\"matrix(1,0,0,1,50,60)\"><use "
                             "xlink:href=\"#image6\"/></pattern>"
                             "<pattern id=\"p2\"><use xlink:href=\"#image7\"/></pattern>"
                             "<image id=\"image8\" xlink:href=\"photo2.png\"/>"
                             "<pattern id=\"p3\" patternTransform=\"matrix(0,1,-1,0,0,0)\"><use "
                             "xlink:href=\"#image8\"/></pattern>";
    const std::string rect = "M 50 60 L 250 60 L 250 160 L 50 160 Z";
    Conversion c;
    // Paths in order: p1 picture, p2 template moved by (10, 10), an unknown pattern, a fill whose
    // url() names nothing, and the turned p3.
    const auto items = Items(c,
                             Path("fill-rule:nonzero;fill:url(#p1);", rect) +
                                 Path("fill-rule:nonzero;fill:url(#p2);", rect, "matrix(1,0,0,1,10,10)") +
                                 Path("fill:url(#nothere);", rect) + Path("fill:url(", rect) +
                                 Path("fill:url(#p3);", "M 0 0 L 100 0 L 100 50 L 0 50 Z"),
                             defs);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0]->m_elementName, L"slw:image");
    // A picture takes the path's box and gets an "image" path under ./images/, and no stroke or
    // isNative attributes.
    EXPECT_EQ(items[0]->m_attributes, (KEXAttributeMap{{L"x", L"50.000000"},
                                                       {L"y", L"60.000000"},
                                                       {L"width", L"200.000000"},
                                                       {L"height", L"100.000000"},
                                                       {L"transform", L"rotate(0.000000)"},
                                                       {L"infinity", L"0"},
                                                       {L"image", L"./images/photo.png"}}));
    // The template gives no item but a background at the path's moved box.
    EXPECT_EQ(items[1]->m_elementName, L"");
    EXPECT_TRUE(items[1]->m_attributes.empty());
    const auto backgrounds = Backgrounds(c);
    ASSERT_EQ(backgrounds.size(), 1u);
    // The template's source name is the href with its "images/cache_" prefix removed.
    EXPECT_EQ(backgrounds[0]->sourceImage, L"T3.png");
    EXPECT_EQ(backgrounds[0]->delegate, static_cast<CFileCreatorDelegate*>(c.page(0)));
    EXPECT_EQ(backgrounds[0]->imageAttributes, (KEXAttributeMap{{L"imageWidth", L"1280"}, {L"imageHeight", L"800"}}));
    // The path's box (50, 60, 200 by 100) moved by the use's (10, 10) gives (60, 70); the image
    // size is the page size, 1280 by 800.
    EXPECT_EQ(backgrounds[0]->placementAttributes, (KEXAttributeMap{{L"x", L"60.000000"},
                                                                    {L"y", L"70.000000"},
                                                                    {L"width", L"200.000000"},
                                                                    {L"height", L"100.000000"}}));
    // Unknown patterns and a fill that names none give nothing.
    EXPECT_EQ(items[2]->m_elementName, L"");
    EXPECT_TRUE(static_cast<CKWFPathReader*>(items[2])->bounds.empty());
    EXPECT_EQ(items[3]->m_elementName, L"");
    // The pattern's quarter turn: the frame is the path turned back about its centre.
    EXPECT_EQ(items[4]->m_attributes[L"transform"], L"rotate(90.000000)");
    // The path's box is 100 by 50 with centre (50, 25); turned back a quarter it is 50 wide and
    // 100 high about the same centre, so x = 50 − 25 = 25 and y = 25 − 50 = −25.
    EXPECT_EQ(items[4]->m_attributes[L"x"], L"25.000000");
    EXPECT_EQ(items[4]->m_attributes[L"y"], L"-25.000000");
    EXPECT_EQ(items[4]->m_attributes[L"width"], L"50.000000");
    EXPECT_EQ(items[4]->m_attributes[L"height"], L"100.000000");

    // Each picture used is queued for copying from its href into images/; the template image is
    // not queued.
    EXPECT_EQ(c.converter.copyList(),
              (std::vector<std::pair<std::wstring, std::wstring>>{{L"photo.png", L"images/photo.png"},
                                                                  {L"photo2.png", L"images/photo2.png"}}));
}

TEST(KwfShapes, PicturesNamedOutsideThePackageAreLeftOut)
{
    // Hrefs that climb out with "..", or that start at the root, give no picture element and queue
    // nothing for copying.
    for (const std::string href : {"../../x.png", "/etc/passwd", "a/../../x.png"}) {
        Conversion c;
        const auto items = Items(c, Path("fill:url(#p1);", kSquare),
                                 "<image id=\"i\" width=\"1\" height=\"1\" xlink:href=\"" + href +
                                     "\"/><pattern id=\"p1\"><use xlink:href=\"#i\"/></pattern>");
        EXPECT_EQ(items.at(0)->m_elementName, L"") << href;
        EXPECT_TRUE(c.converter.copyList().empty()) << href;
    }
}

TEST(KwfShapes, CirclesAndTriangles)
{
    std::wstring element;
    KEXAttributeMap a = Shape(kBlue + "stroke-linecap:round", kCircle, "", &element);
    EXPECT_EQ(element, L"slw:ellipse");
    // An ellipse keeps the stroke's own colour and line cap, and its type is "circle" because its
    // box is square.
    EXPECT_EQ(a, (KEXAttributeMap{{L"x", L"0.000000"},
                                  {L"y", L"0.000000"},
                                  {L"width", L"100.000000"},
                                  {L"height", L"100.000000"},
                                  {L"stroke", L"#ff0000ff"},
                                  {L"stroke-width", L"2.000000"},
                                  {L"stroke-linecap", L"round"},
                                  {L"fill", L"none"},
                                  {L"ellipse-type", L"circle"},
                                  {L"transform", L"rotate(0.000000)"},
                                  {L"infinity", L"0"},
                                  {L"isNative", L"1"}}));
    a = Shape(kBlue, kCircle, "matrix(1,0,0,2,0,0)");
    EXPECT_EQ(a[L"ellipse-type"], L"ellipse");
    // The nonzero fill rule acts as it does for rectangles: the stroke takes the fill colour and a
    // width of "1"; the upper-case "FF" alpha comes from the missing fill-opacity.
    a = Shape("fill-rule:nonzero;fill:rgb(0%,100%,0%);stroke:rgb(0%,0%,100%);stroke-width:9", kCircle);
    EXPECT_EQ(a[L"fill"], L"#FF00ff00");
    EXPECT_EQ(a[L"stroke"], L"#FF00ff00");
    EXPECT_EQ(a[L"stroke-width"], L"1");
    // A quarter turn keeps the box's size and moves its centre (50, 50) to (-50, 50).
    a = Shape(kBlue, kCircle, "matrix(0,1,-1,0,0,0)");
    // The 100-wide box re-centred at (−50, 50) starts at x = −50 − 50 = −100 and y = 50 − 50 = 0.
    EXPECT_EQ(a[L"x"], L"-100.000000");
    EXPECT_EQ(a[L"y"], L"0.000000");
    EXPECT_EQ(a[L"transform"], L"rotate(90.000000)");

    const struct {
        std::string d, transform, size;
        const wchar_t *type, *width;
    } triangles[] = {
        {"M 0 0 L 100 0 L 50 80 Z", "", "width=\"640\" height=\"800\"", L"lower", L"2.000000"},
        {"M 0 80 L 100 80 L 50 0 Z", "", "width=\"800\" height=\"500\"", L"upper", L"3.000000"},
        {"M 0 0 L 100 0 L 50 80 Z", "matrix(-1,0,0,-1,0,0)", "width=\"1280\" height=\"800\"", L"lower", L"4.000000"},
    };
    // Stroke-width 4 scales by the page: min(640/1280, 800/800) = 0.5 gives 2, min(800/1280,
    // 500/800) = 0.625 gives 2.5, which rounds to 3, and 1280 by 800 keeps 4; the half turn does
    // not change the type.
    for (const auto& t : triangles) {
        a = Shape("fill:none;stroke:rgb(0%,0%,0%);stroke-width:4;stroke-linecap:round", t.d, t.transform, &element,
                  t.size);
        EXPECT_EQ(element, L"slw:triangle");
        EXPECT_EQ(a[L"triangle-type"], t.type) << t.d;
        EXPECT_EQ(a[L"stroke-width"], t.width) << t.size;
        EXPECT_EQ(a.count(L"stroke-linecap"), 0u);
        // Triangles write neither a line cap nor the isNative flag.
        EXPECT_EQ(a.count(L"isNative"), 0u);
    }
    // Fewer than three corners' numbers (a carrier can hand over such geometry): no item.
    Conversion c;
    // The carrier passes on only two points, too few for the triangle the second path asks for, so
    // the item has no element.
    const auto items = Items(c, Path(kCarrierStyle, "M 0 0 L 1 1") + Path(kBlue, "M 0 0 L 10 0 L 5 8 Z"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->m_elementName, L"");
}

TEST(KwfDefinitions, ImageAndPatternDefinitions)
{
    const struct {
        std::string element;
        KEXAttributeMap definition;
    } images[] = {
        {"<image id=\"a\" width=\"1\" height=\"2\" xlink:href=\"images/cache_T3.png\"/>",
         {{L"id", L"a"}, {L"width", L"1"}, {L"height", L"2"}, {L"xlink_href", L"T3.png"}, {L"template", L"true"}}},
        {"<image id=\"b\" xlink:href=\"photo.png\"/>",
         {{L"id", L"b"}, {L"width", L""}, {L"height", L""}, {L"xlink_href", L"photo.png"}, {L"template", L"false"}}},
        {"<image id=\"c\" xlink:href=\"ThumbnailCache/cache_1.png\"/>", {}},
    };
    // A definition with the template prefix has it removed and is marked as a template; a missing
    // size reads as empty text; an href under ThumbnailCache gives no definition at all.
    for (const auto& i : images) {
        CKWFDefImageReader reader;
        // The reader is given a null first argument; these cases need only the element's own tree.
        reader.parse(nullptr, {L"image", Element(i.element)});
        EXPECT_EQ(reader.definition, i.definition) << i.element;
    }
    const struct {
        std::string element;
        const wchar_t* replaced;
    } patterns[] = {
        {"<pattern id=\"p\"><use xlink:href=\"#img7\"/></pattern>", L"img7"},
        {"<pattern id=\"p\"><use xlink:href=\"img7\"/></pattern>", L"mg7"},
        {"<pattern id=\"p\"/>", L""},
        {"<pattern id=\"p\"><use xlink:href=\"#a\"/><use/><use xlink:href=\"#b\"/></pattern>", L"b"},
    };
    // replace_id is the href with its first character removed, whether or not that character is
    // "#"; with several uses the last one that has an href wins, and a pattern with no use gives
    // an empty id.
    for (const auto& p : patterns) {
        CKWFDefPatternReader reader;
        reader.parse(nullptr, {L"pattern", Element(p.element)});
        EXPECT_EQ(reader.pattern[L"replace_id"], p.replaced) << p.element;
        EXPECT_EQ(reader.pattern[L"id"], L"p");
    }
}

TEST(KwfDefinitions, UsesPlaceGroupsAndBackgrounds)
{
    const std::string defs = "<image id=\"both\" xlink:href=\"x.png\"/>"
                             "<g id=\"both\">" + Path(kBlue, "M 0 0 L 1 1") + "</g>"
                             "<g id=\"grp1\">" + Path(kBlue, "M 0 0 L 10 10") + "</g>"
                             "<g id=\"unused\">" + Path(kBlue, "M 0 0 L 3 3") + "</g>"
                             "<pattern id=\"pat\"><use xlink:href=\"#both\"/></pattern><clipPath id=\"c\"/>";
    Conversion c;
    // Six uses and a plain group: rotated and plain uses of grp1, a scaled use of the id shared by
    // an image and a group, a pattern, an unknown id, and grp1 named without "#".
    const auto items = Items(c,
                             "<use xlink:href=\"#grp1\" transform=\"matrix(0,1,-1,0,10,20)\"/>"
                             "<use xlink:href=\"#grp1\"/>"
                             "<use xlink:href=\"#both\" transform=\"matrix(2,0,0,2,0,0)\"/>"
                             "<use xlink:href=\"#pat\"/><use xlink:href=\"#nothing\"/><use xlink:href=\"grp1\"/>"
                             "<g>" + Path(kBlue, "M 0 0 L 5 5") + "</g>",
                             defs);
    // The pattern use, the unknown id and the nested plain group make no items.
    ASSERT_EQ(items.size(), 4u);
    // Every use of a group is its own object with its own transform.
    EXPECT_NE(items[0], items[1]);
    EXPECT_EQ(items[0]->m_elementName, L"slw:g");
    EXPECT_EQ(items[0]->m_attributes, (KEXAttributeMap{{L"transform", L"rotate(90.000000)"}}));
    const auto* turned = static_cast<CKWFGroupReader*>(items[0]);
    ASSERT_EQ(turned->m_members.size(), 1u);
    // The member's centre (5, 5) maps through matrix(0,1,-1,0,10,20) to (−5 + 10, 5 + 20) = (5,
    // 25); its ends stay ±5 from there without turning, giving (0, 20) and (10, 30).
    EXPECT_EQ(static_cast<CXMLShape*>(turned->m_members[0].get())->m_attributes[L"points"],
              L"0.000000,20.000000,10.000000,30.000000");
    auto* plain = static_cast<CKWFGroupReader*>(items[1]);
    EXPECT_EQ(plain->m_attributes.at(L"transform"), L"rotate(0.000000)");
    EXPECT_EQ(static_cast<CXMLShape*>(plain->m_members.at(0).get())->m_attributes[L"points"],
              L"0.000000,0.000000,10.000000,10.000000");
    // A use naming a group and an image is the image: a background of its own size, no element.
    EXPECT_EQ(items[2]->m_elementName, L"");
    // The use's transform is stored on the first group definition, the group that shares the
    // image's id.
    EXPECT_EQ(c.page(0)->groupDefs[0]->groupTransform, L"matrix(2,0,0,2,0,0)");
    EXPECT_EQ(items[3], items[3]);
    EXPECT_EQ(items[3]->m_elementName, L"slw:g"); // "grp1" without "#" is matched as written
    const auto backgrounds = Backgrounds(c);
    ASSERT_EQ(backgrounds.size(), 1u);
    EXPECT_EQ(backgrounds[0]->sourceImage, L"x.png");
    // The image has no size, so the background is placed at the origin with empty width and
    // height.
    EXPECT_EQ(backgrounds[0]->placementAttributes,
              (KEXAttributeMap{{L"x", L"0"}, {L"y", L"0"}, {L"width", L""}, {L"height", L""}}));
}

TEST(KwfDefinitions, GroupTransformsMoveEveryKindOfMember)
{
    const std::string members = Path(kBlue, kCircle) + Path(kBlue, "M 0 0 L 100 0 L 50 80 Z") +
                                Path(kBlue, kSquare) + Path(kBlue, "M 0 0 L 10 10 Z") +
                                Path("fill:url(#none);", kSquare);
    Conversion c;
    // Five members: circle, triangle, square, a line, and a square filled from a pattern that is
    // not defined.
    const auto items =
        Items(c, "<use xlink:href=\"#g\" transform=\"matrix(2,0,0,2,0,0)\"/>", "<g id=\"g\">" + members + "</g>");
    const auto* group = static_cast<CKWFGroupReader*>(items.at(0));
    ASSERT_EQ(group->m_members.size(), 5u);
    // Doubling the 0..100 box of the first three members gives x 0 and width 200, with no
    // rotation.
    for (size_t i = 0; i < 3; ++i) {
        const auto& a = static_cast<CXMLShape*>(group->m_members[i].get())->m_attributes;
        EXPECT_EQ(a.at(L"x"), L"0.000000") << i;
        EXPECT_EQ(a.at(L"width"), L"200.000000") << i;
        EXPECT_EQ(a.at(L"transform"), L"rotate(0.000000)") << i;
    }
    const auto& line = static_cast<CXMLShape*>(group->m_members[3].get())->m_attributes;
    EXPECT_EQ(line.at(L"x2"), L"20.000000");
    // The member with the unknown pattern has no attributes at all.
    EXPECT_TRUE(static_cast<CXMLShape*>(group->m_members[4].get())->m_attributes.empty());
}

TEST(KwfDefinitions, ReaderErrorsEndTheDocument)
{
    const struct {
        std::string body;
        const char* error;
    } cases[] = {
        {Path(kBlue, "M - 0 L 1 1"), "invalid stof argument"},
        {Path("stroke:rgb(x%,0%,0%)", "M 0 0 L 1 1"), "invalid stod argument"},
    };
    // An unreadable path number fails the single-precision read and an unreadable rgb percentage
    // fails the double read; each message leaves Convert.
    for (const auto& k : cases) {
        Conversion c;
        EXPECT_EQ(WhatOf([&] { Convert(c, {Page("", k.body)}); }), k.error);
        // After the error no reader factory is left registered.
        EXPECT_EQ(KEXGetReaderFactory(), nullptr);
    }
}
