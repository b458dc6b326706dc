// The conversion helpers' documented examples, as tables.
#include "platform/base/testing/TestFiles.h"
#include "board/engine/ConvertHelpers.h"

#include "board/engine/KEXTools.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

using Texts = std::vector<std::wstring>;

// toHexText gives at least two lowercase digits: 5 becomes "05" and 0 becomes "00". Values that
// need more digits keep all of them, so 256 gives "100" without padding to four.
TEST(ConvertHelpersTest, NumberAndColourTexts)
{
    const struct {
        std::uint32_t value;
        const wchar_t* text;
    } hex[] = {{5, L"05"}, {255, L"ff"}, {256, L"100"}, {10, L"0a"}, {0, L"00"}};
    for (const auto& c : hex) {
        EXPECT_EQ(c.text, toHexText(c.value));
    }

    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } opacity[] = {{L"#80FF0000", L"0.501961"}, {L"#FFFFFFFF", L"1.000000"}, {L"#00000000", L"0.000000"},
                   {L"#", L"0.000000"},         {L"#8", L"0.031373"},        {L"#zz112233", L"0.000000"}};
    // The alpha byte is read from the hex digits after '#' and divided by 255, written with six
    // decimals: 0x80 = 128 gives 128/255 = 0.501961. A single digit "#8" reads as 8 and gives
    // 0.031373, while "#" or unreadable digits give 0; only the empty text throws.
    for (const auto& c : opacity) {
        EXPECT_EQ(c.out, alphaToOpacity(c.in)) << c.in;
    }
    EXPECT_THROW(alphaToOpacity(L""), std::out_of_range);

    // The table expects the two characters after '#' to be dropped whatever they are, so "#A"
    // leaves "#". The empty text throws out_of_range, as in the opacity case.
    EXPECT_EQ(L"#RRGGBB", removeAlphaFromColor(L"#AARRGGBB"));
    EXPECT_EQ(L"#", removeAlphaFromColor(L"#A"));
    EXPECT_THROW(removeAlphaFromColor(L""), std::out_of_range);

    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } fonts[] = {{L"13", L"12.000000"},   {L"15", L"14.000000"}, {L"100", L"72.000000"}, {L"abc", L"8.000000"},
                 {L"10.4", L"10.000000"}, {L"3", L"8.000000"},   {L"40", L"36.000000"},  {L" 47.9pt", L"48.000000"}};
    // The table expects sizes to be snapped to a fixed set and written with six decimals: 13 goes
    // to 12, 15 to 14, 100 is capped at 72 and 3 is raised to 8. Unreadable text gives 8, and "
    // 47.9pt" is read past its leading space and unit and snaps to 48.
    for (const auto& c : fonts) {
        EXPECT_EQ(c.out, snapFontSize(c.in)) << c.in;
    }
}

TEST(ConvertHelpersTest, PointListsAndSplitting)
{
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } normalize[] = {{L"10,20 30,40 ", L"10,20,30,40"}, {L"1 2 3 4", L"1,2,3,4"}, {L"1,2 ", L"1,2"}, {L"1  ", L"1,"}};
    // Separating spaces become commas and only the last character is dropped when it is a space,
    // so "1,2 " gives "1,2" while "1  " keeps one comma, "1,".
    for (const auto& c : normalize) {
        EXPECT_EQ(c.out, normalizePoints(c.in)) << c.in;
    }

    // An empty list joins to the empty text, and empty items still get their commas.
    EXPECT_EQ(L"", joinWithComma({}));
    EXPECT_EQ(L"a,,b", joinWithComma({L"a", L"", L"b"}));

    const struct {
        const wchar_t* text;
        const wchar_t* sep;
        Texts pieces;
    } split[] = {
        {L"", L",", {L""}},      {L"a,,b", L",", {L"a", L"", L"b"}}, {L"a,b,", L",", {L"a", L"b", L""}},
        {L"a,b", L"", {L"a,b"}}, {L"x::y", L"::", {L"x", L"y"}},
    };
    // Empty pieces are kept: a trailing separator gives a trailing empty piece, and empty text
    // gives one empty piece. An empty separator returns the whole text unsplit. A separator may be
    // longer than one character, as "::" shows.
    for (const auto& c : split) {
        EXPECT_EQ(c.pieces, splitString(c.text, c.sep)) << c.text;
    }
    // The narrow splitter keeps empty pieces too: the two spaces between "a" and "b" give an empty
    // middle piece.
    EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), splitNarrowString("a  b", " "));

    const struct {
        const wchar_t* text;
        const wchar_t* sep;
        Texts values;
    } points[] = {
        {L"1,2 3,4", L" ", {L"1", L"2", L"3", L"4"}},
        {L"1,2 3 5,6", L" ", {L"1", L"2", L"5", L"6"}},
        {L"1,2,3", L",", {L"1", L"2", L"3"}},
        {L"1,2  3,4 ", L" ", {L"1", L"2", L"3", L"4"}},
    };
    // Groups are split on the separator and then on commas. Only groups that give an x,y pair are
    // kept, so in "1,2 3 5,6" the lone "3" is dropped. Doubled or trailing separators add nothing,
    // and with "," as the separator each value stands alone.
    for (const auto& c : points) {
        EXPECT_EQ(c.values, splitPointList(c.text, c.sep)) << c.text;
    }
}

TEST(ConvertHelpersTest, PointsBoundingBox)
{
    // The list holds x,y pairs, here (3,4) and (1,8). These give x = min 1, y = min 4, width 3 - 1
    // = 2 and height 8 - 4 = 4.
    KEXNumberMap box;
    ASSERT_TRUE(pointsBoundingBox(L"3,4,1,8", box));
    EXPECT_EQ((KEXNumberMap{{L"x", 1}, {L"y", 4}, {L"width", 2}, {L"height", 4}}), box);

    KEXNumberMap kept{{L"x", 99}};
    ASSERT_TRUE(pointsBoundingBox(L"5,5,7,9", kept));
    EXPECT_EQ(99, kept[L"x"]); // insertion never replaces
    EXPECT_EQ(2, kept[L"width"]);

    // An odd count of numbers, or an empty list, returns false and leaves the map as it was.
    KEXNumberMap untouched{{L"y", 1}};
    EXPECT_FALSE(pointsBoundingBox(L"1,2,3", untouched));
    EXPECT_FALSE(pointsBoundingBox(L"", untouched));
    EXPECT_EQ((KEXNumberMap{{L"y", 1}}), untouched);
}

TEST(ConvertHelpersTest, PrefixAndSuffix)
{
    const struct {
        const wchar_t* text;
        const wchar_t* fix;
        const wchar_t* out;
    } prefix[] = {{L"./images/a.png", L"./", L"images/a.png"},
                  {L"/images/a.png", L"./", L"mages/a.png"},
                  {L"#FF00FF", L"#", L"FF00FF"},
                  {L"images/a.png", L"./", L"images/a.png"},
                  {L".", L"./", L""},
                  {L"abc", L"", L"abc"}},
      suffix[] = {{L"1280pt", L"pt", L"1280"},
                  {L"1280", L"pt", L"1280"},
                  {L"rotate(5)", L")", L"rotate(5"},
                  {L"a.png", L".png", L"a"},
                  {L"abc", L"", L"abc"}};
    for (const auto& c : prefix) {
        EXPECT_EQ(c.out, removePrefix(c.text, c.fix)) << c.text;
    }
    for (const auto& c : suffix) {
        EXPECT_EQ(c.out, removeSuffix(c.text, c.fix)) << c.text;
    }
    // A suffix longer than the text throws out_of_range instead of leaving the text alone.
    EXPECT_THROW(removeSuffix(L"t", L"pt"), std::out_of_range);
}

TEST(ConvertHelpersTest, Rectangles)
{
    // Both emptyRect and a map with no keys count as zero, while any non-zero size, even width
    // 0.001, does not.
    EXPECT_TRUE(isZeroRect(emptyRect()));
    EXPECT_TRUE(isZeroRect({}));
    EXPECT_FALSE(isZeroRect({{L"width", L"0.001"}}));

    const KEXAttributeMap box{{L"x", L"1"}, {L"y", L"2"}, {L"width", L"3"}, {L"height", L"4"}};
    EXPECT_EQ(box, unionRect(emptyRect(), box)); // the same texts, not reformatted
    EXPECT_EQ(box, unionRect(box, emptyRect()));
    // The union spans both boxes. The right edges are 1+3 = 4 and -1+2 = 1, and the bottom edges
    // are 2+4 = 6 and 5+10 = 15. So x = -1, y = 2, width 4 - (-1) = 5 and height 15 - 2 = 13, all
    // written with six decimals.
    const KEXAttributeMap other{{L"x", L"-1"}, {L"y", L"5"}, {L"width", L"2"}, {L"height", L"10"}};
    EXPECT_EQ((KEXAttributeMap{
                  {L"x", L"-1.000000"}, {L"y", L"2.000000"}, {L"width", L"5.000000"}, {L"height", L"13.000000"}}),
              unionRect(box, other));

    // Given values replace existing ones and new keys are added, even with an empty value, but a
    // pair with an empty key is skipped.
    KEXAttributeMap dst{{L"a", L"1"}, {L"b", L"2"}};
    mergeAttributes(dst, {{L"b", L"3"}, {L"", L"x"}, {L"c", L""}});
    EXPECT_EQ((KEXAttributeMap{{L"a", L"1"}, {L"b", L"3"}, {L"c", L""}}), dst);
}

TEST(ConvertHelpersTest, RotationAngles)
{
    const struct {
        const wchar_t* in;
        double angle;
    } ok[] = {{L"", 0}, {L"rotate(45)", 45}, {L"rotate(-30.5)", -30.5}, {L"45", 45}, {L"rotate(45 100 200)", 45}};
    // The angle is the first number inside "rotate(...)", so a centre given after it is ignored.
    // Empty text means 0, and a bare number is taken as the angle.
    for (const auto& c : ok) {
        EXPECT_DOUBLE_EQ(c.angle, parseRotateAngle(c.in)) << c.in;
    }
    // Any transform other than rotate is rejected with invalid_argument, and an angle too large
    // for a double throws out_of_range.
    EXPECT_THROW(parseRotateAngle(L"translate(0,0)"), std::invalid_argument);
    EXPECT_THROW(parseRotateAngle(L"matrix(1,0,0,1,0,0)"), std::invalid_argument);
    EXPECT_THROW(parseRotateAngle(L"rotate(1e999)"), std::out_of_range);

    // dx and dy receive how far the point moves, not where it ends up.
    double dx = 0, dy = 0;
    rotateAboutCenter(10, 0, {{L"CenterX", 0}, {L"CenterY", 0}}, 90, dx, dy);
    EXPECT_NEAR(-10, dx, 1e-9); // (10,0) turns towards the y axis to (0,10)
    EXPECT_NEAR(10, dy, 1e-9);
}

TEST(ConvertHelpersTest, CircumscribedRect)
{
    // Each of the four values is compared as a number within 1e-5, and the size check requires the
    // transform key to be gone. For the 10 x 20 box turned 90 degrees about its centre (5,10),
    // width and height swap to 20 and 10, so x = 5 - 10 = -5 and y = 10 - 5 = 5.
    const auto near = [](const KEXAttributeMap& m, double x, double y, double w, double h) {
        EXPECT_NEAR(x, KEXReadNumber(m.at(L"x")), 1e-5);
        EXPECT_NEAR(y, KEXReadNumber(m.at(L"y")), 1e-5);
        EXPECT_NEAR(w, KEXReadNumber(m.at(L"width")), 1e-5);
        EXPECT_NEAR(h, KEXReadNumber(m.at(L"height")), 1e-5);
        EXPECT_EQ(4u, m.size());
    };
    // The worked example: a 10 x 20 box turned by 90 degrees about its centre.
    near(circumscribedRect(
             {{L"x", L"0"}, {L"y", L"0"}, {L"width", L"10"}, {L"height", L"20"}, {L"transform", L"rotate(90)"}}),
         -5, 5, 20, 10);

    // Unturned: the map itself (with its transform), or the circumscribed box when the map carries one.
    const KEXAttributeMap plain{{L"x", L"1"}, {L"y", L"2"}, {L"width", L"3"}, {L"height", L"4"}};
    // With no turn and no outer box, the map comes back as it was, plus an empty transform.
    KEXAttributeMap expected = plain;
    expected[L"transform"] = L"";
    EXPECT_EQ(expected, circumscribedRect(plain));
    KEXAttributeMap withOuter = plain;
    withOuter.insert({{L"transform", L"rotate(0)"},
                      {L"circumscribedX", L"7"},
                      {L"circumscribedY", L"8"},
                      {L"circumscribedWidth", L"9"},
                      {L"circumscribedHeight", L"10"}});
    // With rotate(0) and an outer box present, the result is just the outer box's four texts.
    EXPECT_EQ((KEXAttributeMap{{L"x", L"7"}, {L"y", L"8"}, {L"width", L"9"}, {L"height", L"10"}}),
              circumscribedRect(withOuter));

    // Turned with an outer box: the outer box moves with the shape's own centre, then turns about its own.
    withOuter[L"transform"] = L"rotate(180)";
    // The shape's centre is (1+1.5, 2+2) = (2.5,4) and the outer box's centre is (7+4.5, 8+5) =
    // (11.5,13). Turning the outer centre about (2.5,4) by 180 degrees gives (-6.5,-5), and a 9 x
    // 10 box centred there starts at x = -11, y = -10.
    near(circumscribedRect(withOuter), -11, -10, 9, 10);
    EXPECT_THROW(circumscribedRect({{L"transform", L"skewX(3)"}}), std::invalid_argument);
}

TEST(ConvertHelpersTest, PropertyTreesAndAttributeLists)
{
    KEXTree tree;
    tree.add(L"<xmlattr>.b", L"1");
    tree.add(L"<xmlattr>.a", L"2");
    tree.add(L"<xmlattr>.b", L"3");
    tree.add(L"child", L"first");
    tree.add(L"child", L"second");
    // A repeated attribute keeps its last value (b = 3), and a tree with no attributes gives an
    // empty map.
    EXPECT_EQ((KEXAttributeMap{{L"a", L"2"}, {L"b", L"3"}}), attributesToMap(tree));
    // getChildTree gives the first child with that name, and an empty tree when there is none.
    EXPECT_EQ(L"first", getChildTree(tree, L"child").data());
    EXPECT_TRUE(getChildTree(tree, L"none").empty());
    EXPECT_TRUE(attributesToMap(KEXTree()).empty());

    KEXTree out;
    out.add(L"<xmlattr>.stroke", L"old");
    const KEXAttributeDefaults pairs{{L"x", L"0"}, {L"stroke", L"#FF000000"}, {L"fill", L""}, {L"version", L"1.0"}};
    // The given value for stroke replaces the default and updates the existing attribute in its
    // place, ahead of x. With the last argument false, fill (empty default) and version (empty
    // given value) are left out.
    mapToAttributes(out, pairs, {{L"stroke", L"#FFFF0000"}, {L"version", L""}}, false);
    Texts order;
    for (const auto& a : out.get_child(L"<xmlattr>")) {
        order.push_back(a.first + L"=" + a.second.data());
    }
    // The existing attribute keeps its place; an empty value (given or default) is left out.
    EXPECT_EQ((Texts{L"stroke=#FFFF0000", L"x=0"}), order);

    KEXTree kept;
    // With the last argument true, empty values are written too, so all four defaults become
    // attributes.
    mapToAttributes(kept, pairs, {}, true);
    EXPECT_EQ(4u, kept.get_child(L"<xmlattr>").size());
}

TEST(ConvertHelpersTest, XmlFileCheck)
{
    const slwtest::TempFolder folder;
    const std::string dir = folder.path().string();
    // The table expects the declaration to be found after any leading bytes, whether a byte-order
    // mark or other text. It must read "<?xml" followed by a space: a tab, a cut-off declaration
    // or an earlier "<?xml-stylesheet" instruction each makes the check fail.
    const struct {
        const char* bytes;
        bool ok;
    } cases[] = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><slw/>", true},
        {"garbage first <?xml version=\"1.0\"?>", true},
        {"<?xml-stylesheet href=\"a\"?><?xml version=\"1.0\"?>", false},
        {"<?xml\tversion=\"1.0\"?>", false},
        {"<slw/>", false},
        {"<?xml version", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = dir + "/kexcheck" + std::to_string(n++) + ".xml";
        // Binary mode writes the bytes, byte-order mark included, exactly as given.
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_EQ(c.ok, checkXmlFile(path)) << c.bytes;
        std::remove(path.c_str());
    }
    // A file that does not exist gives false instead of throwing.
    EXPECT_FALSE(checkXmlFile(dir + "/kexcheck-missing.xml"));
}

namespace {
// These tools give answers that show which implementation ran: the count of spans, or the text
// wrapped as a single span.
class EchoTools : public CKEXTools {
  public:
    std::wstring createRichText(const KEXAttributeList& spans) override { return std::to_wstring(spans.size()); }
    KEXAttributeList splitRichText(const std::wstring& text) override { return {{{L"text", text}}}; }
};
} // namespace

TEST(ConvertHelpersTest, RichTextWrappersAndNarrowText)
{
    // With no tools set, both wrappers answer empty instead of failing.
    EXPECT_EQ(L"", KEXToolsCreateRichText({{}}));
    EXPECT_TRUE(KEXToolsSplitRichText(L"abc").empty());
    {
        EchoTools tools;
        KEXSetTools(&tools);
        EXPECT_EQ(L"2", KEXToolsCreateRichText({{}, {}}));
        EXPECT_EQ((KEXAttributeList{{{L"text", L"abc"}}}), KEXToolsSplitRichText(L"abc"));
    }
    // Leaving the block destroyed the tools, and the test expects their registration to have gone
    // with them.
    EXPECT_EQ(nullptr, KEXGetTools());
    EXPECT_EQ("plain ascii", toNarrowString(L"plain ascii"));
}
