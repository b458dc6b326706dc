// The document, page, entry, group, span and background writers over native documents given as text.
#include "board/engine/BaseConverter.h"
#include "board/engine/FileCreators.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXToolsWin.h"
#include "board/formats/cff/tests/CFFTestSupport.h"

#include <gtest/gtest.h>

using namespace cfftest;
namespace fs = std::filesystem;

namespace {

const std::string kNamespaces =
    "version=\"1.0\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:iwb=\"http://www.imsglobal.org/xsd/iwb_v1p0\" xmlns:svg=\"http://www.w3.org/2000/svg\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns=\"http://www.imsglobal.org/xsd/iwb_v1p0\"";

// Joins the attribute text straight after a fixed version attribute, so an empty `rootAttributes`
// gives a root with no size at all, which DocumentSizeAndScreenCount relies on.
std::string Document(const std::string& rootAttributes, const std::string& pages)
{
    return "<slw version=\"1.0\" " + rootAttributes + ">" + pages + "</slw>";
}

const std::string kSize = "width=\"1920\" height=\"1080\"";

// The transform attribute is left out entirely when `transform` is empty, so "" means "no
// transform attribute" and not an empty transform value.
std::string Leaf(const std::string& box, const std::string& transform = "")
{
    return "<slw:rectangle " + box + (transform.empty() ? "" : " transform=\"" + transform + "\"") + "/>";
}

// Logging is off for every test, and the global factories are deleted after each one so no test
// sees writers left over from another.
class CFFWritersTest : public testing::Test {
  protected:
    // The failure cases' trace records are not wanted on the test output.
    void SetUp() override { KEXDisableLogging(); }
    void TearDown() override { deleteGlobalFactories(); }
};

} // namespace

// This is the smallest document: one page that holds only its background. The eight-digit colour
// "#FFFFFFFF" is written with its first two hex digits dropped. The background rectangle appears
// twice: once inside the page, and once as an `element` entry marked background="true" after the
// `svg:svg` block.
TEST_F(CFFWritersTest, OneEmptyPageGivesTheSkeleton)
{
    WriterRun run(Document(kSize + " screen=\"1.000000\"", "<slw:page bg-color=\"#FFFFFFFF\"/>"));
    ASSERT_TRUE(run.Convert());
    EXPECT_EQ("<iwb " + kNamespaces +
                  "><svg:svg viewbox=\"0 0 1920 1080\"><svg:pageset><svg:page id=\"page0.svg\" width=\"1920\" "
                  "height=\"1080\"><svg:rect id=\"page0.svg_BG_Rect\" x=\"0\" y=\"0\" width=\"1920\" height=\"1080\" "
                  "fill=\"#FFFFFF\"/></svg:page></svg:pageset></svg:svg>"
                  "<element ref=\"page0.svg_BG_Rect\" background=\"true\"/></iwb>",
              run.Generate());
}

TEST_F(CFFWritersTest, DocumentSizeAndScreenCount)
{
    {
        // With no width, height or screen on the root, conversion still succeeds. The screen count
        // falls back to 1, and the size is written as empty text, which gives the viewbox "0 0  "
        // and empty page sizes.
        WriterRun run(Document("", "<slw:page bg-color=\"#FF000000\"/>"));
        ASSERT_TRUE(run.Convert());
        EXPECT_EQ(1, run.writer->m_screenCount);
        const std::string text = run.Generate();
        EXPECT_NE(std::string::npos, text.find("<svg:svg viewbox=\"0 0  \">")) << text;
        EXPECT_NE(std::string::npos, text.find("<svg:page id=\"page0.svg\" width=\"\" height=\"\">")) << text;
    }
    {
        // A decimal screen value is read as a whole count, so "2.000000" becomes 2.
        WriterRun run(Document(kSize + " screen=\"2.000000\"", "<slw:page bg-color=\"#FF000000\"/>"));
        ASSERT_TRUE(run.Convert());
        EXPECT_EQ(2, run.writer->m_screenCount);
    }
    // An empty or non-numeric screen value makes Convert throw std::invalid_argument rather than
    // return false.
    for (const char* screen : {"", "two"}) {
        WriterRun run(Document(kSize + " screen=\"" + screen + "\"", "<slw:page bg-color=\"#FF000000\"/>"));
        EXPECT_THROW(run.Convert(), std::invalid_argument) << screen;
    }
}

// Shape ids count across the whole document, not per page. Page 0's leaves are annotation.1 and
// annotation.2, and page 1's leaf goes on to annotation.3. The unknown `slw:sticker` takes no id,
// is not written and is not made a page item.
TEST_F(CFFWritersTest, ShapeIdsRunAcrossPagesAndUnknownItemsAreLeftOut)
{
    WriterRun run(Document(kSize, "<slw:page bg-color=\"#FF000000\">" + Leaf("x=\"1\" y=\"1\" width=\"1\" height=\"1\"") +
                                      "<slw:sticker/>" + Leaf("x=\"2\" y=\"2\" width=\"1\" height=\"1\"") +
                                      "</slw:page><slw:page bg-color=\"#FF000000\">" +
                                      Leaf("x=\"3\" y=\"3\" width=\"1\" height=\"1\"") + "</slw:page>"));
    ASSERT_TRUE(run.Convert());
    const std::string text = run.Generate();
    for (const char* expected :
         {"<svg:page id=\"page0.svg\" width=\"1920\" height=\"1080\"><svg:rect id=\"page0.svg_BG_Rect\"",
          "<svg:rect id=\"annotation.1\" x=\"1\"", "<svg:rect id=\"annotation.2\" x=\"2\"",
          "<svg:page id=\"page1.svg\" width=\"1920\" height=\"1080\"><svg:rect id=\"page1.svg_BG_Rect\"",
          "<svg:rect id=\"annotation.3\" x=\"3\"",
          "<element ref=\"page0.svg_BG_Rect\" background=\"true\"/><element ref=\"page1.svg_BG_Rect\" "
          "background=\"true\"/></iwb>"}) {
        EXPECT_NE(std::string::npos, text.find(expected)) << expected << "\n" << text;
    }
    EXPECT_EQ(std::string::npos, text.find("sticker"));
    // Page 0 has three items: its background first, then its two rectangles. The sticker is not
    // among them.
    EXPECT_EQ(3u, run.Page(0).m_items.size()); // background and two shapes
}

TEST_F(CFFWritersTest, GroupLeavesArePageItemsBeforeTheirTopLevelGroup)
{
    const std::string box = "x=\"0\" y=\"0\" width=\"1\" height=\"1\"";
    // The nesting is an outer group holding one leaf and an inner group of two leaves, followed by
    // an empty top-level group.
    WriterRun run(Document(kSize, "<slw:page bg-color=\"#FF000000\"><slw:g>" + Leaf(box) + "<slw:g>" + Leaf(box) +
                                      Leaf(box) + "</slw:g></slw:g><slw:g/></slw:page>"));
    // Group writers are made only for top-level groups. The nested group's leaves are folded into
    // the outer group's writer, so two writers stand for three `slw:g` elements.
    ASSERT_EQ(2u, run.writer->groupWriters.size()); // the outer and the empty group; never the nested one
    const auto& items = run.Page(0).m_items;
    ASSERT_EQ(5u, items.size());
    // All leaves come first in document order, at indexes 0 to 2. Each top-level group writer
    // follows them, at 3 and 4. No background item is counted here.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(nullptr, dynamic_cast<TestLeafWriter*>(items[i].get())) << i;
    }
    EXPECT_EQ(run.writer->groupWriters[0], items[3]);
    EXPECT_EQ(run.writer->groupWriters[1], items[4]);

    ASSERT_TRUE(run.Convert());
    const std::string text = run.Generate();
    // The outer group refers to all three leaves, including the two from the nested group. The
    // empty group is written as `<group/>`, and groups appear only in the iwb part, never as
    // `svg:group`.
    EXPECT_NE(std::string::npos,
              text.find("<group><element ref=\"annotation.1\"/><element ref=\"annotation.2\"/>"
                        "<element ref=\"annotation.3\"/></group><group/></iwb>"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("<svg:group")) << text;
}

TEST_F(CFFWritersTest, GroupRotationTurnsLeavesAboutTheUnitedBoxCentre)
{
    struct Case {
        const char* name;
        std::string pages;
        // Each entry is compared as the attribute text after the `id` attribute of `annotation.N`,
        // with N = index + 1.
        std::vector<std::string> leaves; // written x, y and transform of each leaf, in id order
    };
    // Three 10 by 10 leaves: l1 at (0,0), l2 at (20,0) and l3 at (0,40).
    const std::string l1 = Leaf("x=\"0\" y=\"0\" width=\"10\" height=\"10\"");
    const std::string l2 = Leaf("x=\"20\" y=\"0\" width=\"10\" height=\"10\"");
    const std::string l3 = Leaf("x=\"0\" y=\"40\" width=\"10\" height=\"10\"");
    // Worked case "90 with two leaves": the united box of l1 and l2 spans x 0..30 and y 0..10, so
    // its centre is (15,5). l1's centre (5,5) is 10 to the left of it, and turning it by 90 takes
    // it to (15,-5). The box keeps its 10 by 10 size, so x = 15-5 = 10 and y = -5-5 = -10, and
    // each leaf turns about its own new centre. Unturned values keep their integer text, while
    // turned ones get six decimals.
    const Case cases[] = {
        {"no rotation",
         "<slw:g transform=\"rotate(0.000000)\">" + l1 + l2 + "</slw:g>",
         {"x=\"0\" y=\"0\" width=\"10\" height=\"10\" transform=\"translate(0,0) rotate(0.000000,5.000000,5.000000)\"",
          "x=\"20\" y=\"0\" width=\"10\" height=\"10\" "
          "transform=\"translate(0,0) rotate(0.000000,25.000000,5.000000)\""}},
        {"90 with two leaves",
         "<slw:g transform=\"rotate(90.000000)\">" + l1 + l2 + "</slw:g>",
         {"x=\"10.000000\" y=\"-10.000000\" width=\"10.000000\" height=\"10.000000\" "
          "transform=\"translate(0,0) rotate(90.000000,15.000000,-5.000000)\"",
          "x=\"10.000000\" y=\"10.000000\" width=\"10.000000\" height=\"10.000000\" "
          "transform=\"translate(0,0) rotate(90.000000,15.000000,15.000000)\""}},
        // The inner group turns its leaves by 15 about (15, 5) first; then all three turn by 30 about the centre
        // of the box around the turned leaves and the third one, (14.829629, 23.705905).
        {"30 over 15",
         "<slw:g transform=\"rotate(30.000000)\"><slw:g transform=\"rotate(15.000000)\">" + l1 + l2 + "</slw:g>" +
             l3 + "</slw:g>",
         {"x=\"12.259059\" y=\"-4.479766\" width=\"10.000000\" height=\"10.000000\" "
          "transform=\"translate(0,0) rotate(45.000000,17.259059,0.520234)\"",
          "x=\"26.401195\" y=\"9.662369\" width=\"10.000000\" height=\"10.000000\" "
          "transform=\"translate(0,0) rotate(45.000000,31.401195,14.662369)\"",
          "x=\"-9.330127\" y=\"32.232318\" width=\"10.000000\" height=\"10.000000\" "
          "transform=\"translate(0,0) rotate(30.000000,-4.330127,37.232318)\""}},
    };
    // Each case is a single page, so the ids start again at annotation.1 in every run.
    for (const auto& c : cases) {
        WriterRun run(Document(kSize, "<slw:page bg-color=\"#FF000000\">" + c.pages + "</slw:page>"));
        ASSERT_TRUE(run.Convert()) << c.name;
        const std::string text = run.Generate();
        for (size_t i = 0; i < c.leaves.size(); ++i) {
            const std::string expected =
                "<svg:rect id=\"annotation." + std::to_string(i + 1) + "\" " + c.leaves[i] + "/>";
            EXPECT_NE(std::string::npos, text.find(expected)) << c.name << "\n" << expected << "\n" << text;
        }
    }
}

// The leaf's own angle and its group's angle are added together. In the cases, 20+350 = 370 is
// written as 10 and 350+30 = 380 as 20, while exactly 360 and the negative -30 are kept as they
// are. An empty own transform counts as 0.
TEST_F(CFFWritersTest, OwnAndGroupAnglesAddUp)
{
    struct Case {
        const char* own;
        const char* group;
        const char* angle;
    };
    const Case cases[] = {
        {"rotate(20.000000)", "rotate(350.000000)", "10.000000"},
        {"rotate(180.000000)", "rotate(180.000000)", "360.000000"},
        {"rotate(350.000000)", "rotate(30.000000)", "20.000000"},
        {"", "rotate(-30.000000)", "-30.000000"},
    };
    for (const auto& c : cases) {
        // A single 10 by 10 leaf at the origin is its group's whole box, so turning it about that
        // box's centre leaves it in place. The rotate centre therefore stays (5,5) in every case.
        WriterRun run(Document(kSize, std::string("<slw:page bg-color=\"#FF000000\"><slw:g transform=\"") + c.group +
                                          "\">" + Leaf("x=\"0\" y=\"0\" width=\"10\" height=\"10\"", c.own) +
                                          "</slw:g></slw:page>"));
        ASSERT_TRUE(run.Convert());
        // Item 0 is the page background, so the leaf is at index 1.
        auto* leaf = dynamic_cast<TestLeafWriter*>(run.Page(0).m_items.at(1).get());
        ASSERT_NE(nullptr, leaf);
        EXPECT_EQ(std::wstring(L"translate(0,0) rotate(") + Utf8ToWide(c.angle) + L",5.000000,5.000000)",
                  leaf->m_attributes[L"transform"])
            << c.own << " + " << c.group;
    }
    // A rotate value that is not a number makes Convert throw std::invalid_argument.
    WriterRun bad(Document(kSize, "<slw:page bg-color=\"#FF000000\"><slw:g transform=\"rotate(x)\">" +
                                      Leaf("x=\"0\" y=\"0\" width=\"1\" height=\"1\"") + "</slw:g></slw:page>"));
    EXPECT_THROW(bad.Convert(), std::invalid_argument);
}

TEST_F(CFFWritersTest, ElementEntriesWriteTheirKeysInFixedOrder)
{
    struct Case {
        KEXAttributeMap attributes;
        std::string expected;
    };
    // An attribute with an empty value, such as stroke-lineshape-end "", is not written. Keys are
    // written in a fixed order (background, stroke-lineshape-start, stroke-lineshape-end,
    // highlight) whatever the map order. An empty key and unknown keys are dropped, and a "ref" in
    // the map is replaced by `targetId`.
    const Case cases[] = {
        {{{L"highlight", L"true"}, {L"stroke-lineshape-end", L""}}, R"(<element ref="annotation.3" highlight="true"/>)"},
        {{{L"highlight", L"true"},
          {L"stroke-lineshape-end", L"arrow"},
          {L"stroke-lineshape-start", L"circle"},
          {L"background", L"true"},
          {L"", L"dropped"},
          {L"other", L"not written"}},
         R"(<element ref="annotation.3" background="true" stroke-lineshape-start="circle" )"
         R"(stroke-lineshape-end="arrow" highlight="true"/>)"},
        {{{L"ref", L"replaced by the target"}}, R"(<element ref="annotation.3"/>)"},
    };
    for (const auto& c : cases) {
        CCFFElementWriter element;
        element.targetId = L"annotation.3";
        element.elementAttributes = c.attributes;
        ASSERT_TRUE(element.convertFromNative());
        ASSERT_TRUE(element.generate());
        // CFFPackageXmlText writes a whole document from a root tree, so the element is wrapped in
        // one. Everything up to the first newline is then cut off, leaving only the element text
        // to compare.
        KEXTree root;
        root.push_back({element.m_elementName, element.m_tree});
        const std::string text = WideToUtf8(CFFPackageXmlText(root));
        EXPECT_EQ(c.expected, text.substr(text.find('\n') + 1));
    }
}

TEST_F(CFFWritersTest, SpansBecomeTspanTbreakOrNothing)
{
    struct Case {
        KEXAttributeMap span;
        std::string expected; // element as written, "" for none
    };
    // CDATA holding only "\n" becomes a bare `svg:tbreak`, and its fill is not written. Empty
    // CDATA, or no CDATA at all, gives no element. A plain span gets text-align "start" and
    // text-decoration "none" by default. Its id is "paragraph." followed by `paragraphIndex`.
    const Case cases[] = {
        {{{L"CDATA", L"Hi"},
          {L"fill", L"#ff0000"},
          {L"fontFamily", L"Sans"},
          {L"fontSize", L"12.000000"},
          {L"fontStyle", L"italic"},
          {L"fontWeight", L"bold"},
          {L"textAlign", L"end"},
          {L"textDecoration", L"underline"}},
         R"(<svg:tspan fill="#ff0000" id="paragraph.4" font-weight="bold" font-style="italic" font-family="Sans" )"
         R"(font-size="12.000000" text-align="end" text-decoration="underline"><CDATA>Hi</CDATA></svg:tspan>)"},
        {{{L"CDATA", L"plain"}},
         R"(<svg:tspan id="paragraph.4" text-align="start" text-decoration="none"><CDATA>plain</CDATA></svg:tspan>)"},
        {{{L"CDATA", L"\n"}, {L"fill", L"#ff0000"}}, "<svg:tbreak/>"},
        {{{L"CDATA", L""}, {L"fill", L"#ff0000"}}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        CCFFTspanWriter span;
        span.spanAttributes = c.span;
        span.paragraphIndex = 4;
        ASSERT_TRUE(span.convertFromNative());
        ASSERT_TRUE(span.generate());
        std::string text;
        // An empty element name means the span writes nothing, so `text` stays empty and must
        // match the "" expectation.
        if (!span.m_elementName.empty()) {
            KEXTree root;
            root.push_back({span.m_elementName, span.m_tree});
            text = WideToUtf8(CFFPackageXmlText(root));
            text = text.substr(text.find('\n') + 1);
        }
        EXPECT_EQ(c.expected, text);
    }
}

TEST_F(CFFWritersTest, TextAreaWithoutSpans)
{
    WriterRun run(Document(kSize, "<slw:page bg-color=\"#FF000000\"/>"));
    // The writer is built by hand. Its owner is page 0 of a converted run, from which it takes the
    // first shape id, annotation.1.
    CCFFTextAreaItemWriter item;
    item.m_owner = &run.Page(0);
    // The empty transform is not written in the output below.
    item.setNativeAttributes({{L"x", L"1"}, {L"y", L"2"}, {L"width", L"3"}, {L"height", L"4"}, {L"transform", L""}});
    // Rich text that cannot be read gives no spans. The item falls back to fill "none", an empty
    // font-family and font-size "0.00".
    item.richText = L"not a rich text value";
    ASSERT_TRUE(item.convertFromNative());
    ASSERT_TRUE(item.generate());
    KEXTree root;
    root.push_back({item.m_elementName, item.m_tree});
    const std::string text = WideToUtf8(CFFPackageXmlText(root));
    EXPECT_EQ(R"(<svg:textarea id="annotation.1" x="1" y="2" width="3" height="4" fill="none" font-family="" )"
              R"(font-size="0.00" font-stretch="normal" font-style="normal" font-weight="normal"/>)",
              text.substr(text.find('\n') + 1));

    // After a group turned the box, the item takes the new box and keeps its id.
    item.setNativeAttributes({{L"x", L"9"}, {L"fill", L"#FFFFFF"}});
    // The whole attribute map is replaced by the new native set, with the earlier id added back
    // on. The old y, width and height keys are gone afterwards.
    item.refreshAttributes();
    EXPECT_EQ((KEXAttributeMap{{L"x", L"9"}, {L"fill", L"#FFFFFF"}, {L"id", L"annotation.1"}}), item.m_attributes);
}

TEST_F(CFFWritersTest, ColourBackgrounds)
{
    struct Case {
        const char* color;
        std::string fill;
    };
    // An empty colour is the native page's default, white.
    const Case cases[] = {{"#FF336699", "fill=\"#336699\""}, {"#00FFFFFF", "fill=\"#FFFFFF\""}, {"none", "fill=\"none\""},
                          {"", "fill=\"#FFFFFF\""}};
    for (const auto& c : cases) {
        // Neither "bg-image2" nor "bg-color" asks for a picture.
        WriterRun run(Document(kSize, std::string("<slw:page bg-type=\"\" bg-image=\"\" bg-image2=\"./x.png\" "
                                                  "bg-color=\"") +
                                          c.color + "\"/>"));
        ASSERT_TRUE(run.Convert());
        const std::string text = run.Generate();
        EXPECT_NE(std::string::npos, text.find("<svg:rect id=\"page0.svg_BG_Rect\" x=\"0\" y=\"0\" width=\"1920\" "
                                               "height=\"1080\" " +
                                               c.fill + "/>"))
            << text;
        EXPECT_EQ(std::string::npos, text.find("opacity"));
    }
}

TEST_F(CFFWritersTest, PictureBackgroundsChooseCopyLineupOrPattern)
{
    enum Kind { Copy, Lineup, Pattern };
    struct Case {
        const char* page;
        const char* screen;
        Kind kind;
        std::vector<std::wstring> sources; // copy: the source; lineup: the strips; pattern: the pattern name
    };
    // When bg-image and bg-image2 are both given, they make a lineup strip of both. Their "./" or
    // ".\" prefixes and backslashes are turned into plain forward-slash paths. bg-type with only
    // bg-image2 makes a pattern. bg-image wins over bg-type: with bg-type also given it makes a
    // lineup listing the image twice, and alone it makes a copy at any screen count.
    const Case cases[] = {
        {R"(bg-image=".\images\a.png" bg-image2="./images/b.png")", "1", Lineup, {L"images/a.png", L"images/b.png"}},
        {R"(bg-image=".\images\a.png" bg-image2="images\b.png")", "2", Lineup, {L"images/a.png", L"images/b.png"}},
        {R"(bg-type="squared-paper" bg-image2="./images/b.png")", "2", Pattern, {L"squared-paper"}},
        {R"(bg-type="graph-paper-white")", "1", Pattern, {L"graph-paper-white"}},
        {R"(bg-image="./bg/pic.png" bg-type="squared-paper")", "2", Lineup, {L"bg/pic.png", L"bg/pic.png"}},
        {R"(bg-image="./bg/pic.png")", "1", Copy, {L"bg/pic.png"}},
        {R"(bg-image="./bg/pic.png")", "3", Copy, {L"bg/pic.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // A converter is passed in so its copy list and file creators can be inspected after
        // conversion.
        CBaseConverter converter;
        WriterRun run(Document(kSize + " screen=\"" + c.screen + "\"",
                               std::string("<slw:page bg-color=\"#FFFFFFFF\" ") + c.page + "/>"),
                      &converter);
        ASSERT_TRUE(run.Convert());
        auto* background = dynamic_cast<CCFFBGImageWriter*>(run.Page(0).m_items.at(0).get());
        ASSERT_NE(nullptr, background);
        // Whatever the kind, the picture background is page 0's first item. Its id and href are
        // always named after the page and sized to the document.
        EXPECT_EQ((KEXAttributeMap{{L"id", L"page0.svg_BG_Image.png"},
                                   {L"x", L"0"},
                                   {L"y", L"0"},
                                   {L"width", L"1920"},
                                   {L"height", L"1080"},
                                   {L"xlink:href", L"images/page0.svg_BG_Image.png"}}),
                  background->m_attributes);
        const KEXAttributeMap size = {{L"imageWidth", L"1920"}, {L"imageHeight", L"1080"}};
        switch (c.kind) {
        case Copy:
            EXPECT_TRUE(converter.fileCreators().empty());
            ASSERT_EQ(1u, converter.copyList().size());
            EXPECT_EQ(c.sources[0], converter.copyList()[0].first);
            EXPECT_EQ(L"images/page0.svg_BG_Image.png", converter.copyList()[0].second);
            break;
        case Lineup: {
            EXPECT_TRUE(converter.copyList().empty());
            ASSERT_EQ(1u, converter.fileCreators().size());
            // The cast is only valid because the case says which creator kind to expect. The
            // creator's delegate is the background writer itself.
            auto creator = std::static_pointer_cast<CBGLineupImagesCreator>(converter.fileCreators()[0].creator);
            EXPECT_EQ(background, creator->delegate);
            EXPECT_EQ(L"page0.svg_BG_Image.png", creator->targetName);
            EXPECT_EQ(size, creator->imageAttributes);
            EXPECT_EQ(c.sources, creator->sourceImages);
            break;
        }
        case Pattern: {
            EXPECT_TRUE(converter.copyList().empty());
            ASSERT_EQ(1u, converter.fileCreators().size());
            auto creator = std::static_pointer_cast<CBGPatternImageCreator>(converter.fileCreators()[0].creator);
            EXPECT_EQ(background, creator->delegate);
            EXPECT_EQ(L"page0.svg_BG_Image.png", creator->targetName);
            EXPECT_EQ(size, creator->imageAttributes);
            EXPECT_EQ(c.sources[0], creator->patternName);
            // The pattern creator keeps the document's screen count, read from the same text the
            // case put on the root.
            EXPECT_EQ(std::stoi(c.screen), creator->screenCount);
            break;
        }
        }
    }

    // A picture background writer with neither a picture nor a pattern has nothing to write.
    WriterRun run(Document(kSize, "<slw:page bg-color=\"#FFFFFFFF\"/>"));
    CCFFBGImageWriter writer;
    writer.m_owner = &run.Page(0);
    writer.pageId = L"page0.svg";
    writer.nativeAttributes = {{L"bg-image2", L"./images/b.png"}};
    // The failure is reported by throwing std::runtime_error, not by returning false.
    EXPECT_THROW(writer.convertFromNative(), std::runtime_error);
}

TEST_F(CFFWritersTest, TakenBackgroundNameMovesTheHrefButNotTheId)
{
    // The target already holds a file under the name the background picture would take.
    slwtest::TempFolder folder;
    const fs::path source = folder.path() / "source";
    const fs::path target = folder.path() / "target";
    slwtest::WriteFile(target / "images" / "page0.svg_BG_Image.png", "a picture of the document");
    fs::create_directories(source);

    // The tools are a local object, so they are cleared again right after the callback; otherwise
    // the global would point at a destroyed object for later tests.
    CKEXToolsWin tools;
    KEXSetTools(&tools);
    CBaseConverter converter;
    WriterRun run(Document("width=\"64\" height=\"48\"", "<slw:page bg-color=\"#FFFFFFFF\" bg-type=\"squared-paper\"/>"),
                  &converter);
    ASSERT_TRUE(run.Convert());
    // The callback runs the pattern file creator between the source and target folders.
    ASSERT_TRUE(converter.convertCallback(PathToWide(source), PathToWide(target)));
    KEXSetTools(nullptr);

    const std::string text = run.Generate();
    // Because the name was taken, the picture's href moves to "_BG_Image2.png", while the element
    // id keeps the first name.
    EXPECT_NE(std::string::npos, text.find("<svg:image id=\"page0.svg_BG_Image.png\" "
                                           "xlink:href=\"images/page0.svg_BG_Image2.png\" x=\"0\" y=\"0\" "
                                           "width=\"64\" height=\"48\"/>"))
        << text;
    // The file that was already there is left untouched.
    EXPECT_EQ("a picture of the document", slwtest::ReadFile(target / "images" / "page0.svg_BG_Image.png"));
    // The new file starts with the PNG signature bytes, so a picture was really generated at the
    // moved name.
    EXPECT_EQ("\x89PNG", slwtest::ReadFile(target / "images" / "page0.svg_BG_Image2.png").substr(0, 4));
}
