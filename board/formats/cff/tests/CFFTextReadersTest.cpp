// Text areas of .iwb pages: the span list handed to the rich-text service, the text area's own text, nesting, line
// breaks, sizes (numeric and not) and colours.
#include "board/document/DocumentXml.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWPageList.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXProgramServices.h"
#include "board/engine/KEXRichText.h"
#include "board/engine/KEXToolsWin.h"
#include "board/engine/XmlFile.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/zip/ZipWriter.h"
#include "board/engine/tests/EngineTestSupport.h"
#include "board/formats/cff/CFFDocumentReader.h"
#include "board/formats/cff/CFFLinkReaders.h"
#include "board/formats/cff/CFFTextReaders.h"

#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Reads .iwb text areas into native items. FakeTools records every rich text it is asked to build,
// and Spans() reads those records back.
class CFFText : public testing::Test {
  protected:
    void SetUp() override
    {
        KEXDisableLogging();
        m_tools.setDocumentSize(L"1920", L"1080");
        KEXSetTools(&m_tools);
        // The converter lives in the fixture, so its copy list outlasts each Text() call and
        // builds up over all calls in one test.
        m_converter = std::make_unique<CBaseConverter>();
        auto* factory = new CCFFReaderFactory();
        factory->m_converter = m_converter.get();
        // The reader factory is installed globally and freed by deleteGlobalFactories in TearDown.
        KEXSetReaderFactory(factory);
    }
    void TearDown() override
    {
        deleteGlobalFactories();
        KEXSetTools(nullptr);
    }

    // Converts one page holding the text area; returns the text item.
    const CXMLShape& Text(const std::string& textarea, const std::string& entries = "")
    {
        // Page and view box are both 800 x 600, so coordinates arrive as given. Entries go after
        // svg:svg as root-level iwb records, such as groups.
        const std::string xml = "<?xml version=\"1.0\"?><iwb version=\"1.0\" xmlns:svg=\"s\"><svg:svg "
                                "viewbox=\"0 0 800 600\"><svg:pageset><svg:page width=\"800\" height=\"600\">" +
                                textarea + "</svg:page></svg:pageset></svg:svg>" + entries + "</iwb>";
        std::wistringstream in(Utf8ToWide(xml));
        KEXTree tree;
        boost::property_tree::read_xml(in, tree);
        // The document is kept in m_document, so the returned reference stays valid until the next
        // Text() call replaces it.
        m_document.reset(dynamic_cast<CCFFDocumentReader*>(KEXGetReaderFactory()->createDocumentReader(tree)));
        EXPECT_TRUE(m_document->convertToNative());
        // Only the first item of the first page is returned; at() throws if the page has none.
        return dynamic_cast<const CXMLShape&>(*m_document->m_pages.at(0)->m_items.at(0));
    }
    // The spans of the last rich text: "CDATA" then the format keys that are set, as "key=value".
    std::vector<std::string> Spans()
    {
        std::vector<std::string> out;
        // back() is the last rich text built, so a Text() call that made one must come first.
        for (const KEXAttributeMap& span : m_tools.richTexts.back()) {
            std::string text = narrowByTruncation(span.count(L"CDATA") ? span.at(L"CDATA") : L"");
            for (const auto& [key, value] : span) {
                // Empty values are skipped, so a key that is present but unset does not appear in
                // the line.
                if (key != L"CDATA" && !value.empty()) {
                    text += " " + WideToUtf8(key) + "=" + WideToUtf8(value);
                }
            }
            out.push_back(text);
        }
        return out;
    }

    enginetest::FakeTools m_tools;
    std::unique_ptr<CBaseConverter> m_converter;
    std::unique_ptr<CCFFDocumentReader> m_document;
};

using Lines = std::vector<std::string>;

TEST_F(CFFText, SpansTakeTheTextAreaDefaultsAndLineBreaksThePreviousSpansFormat)
{
    const CXMLShape& text = Text("<svg:textarea x=\"10\" y=\"20\" width=\"100\" height=\"40\" fill=\"#336699\" "
                                 "font-size=\"13\" font-family=\"Arial\" text-decoration=\"underline\">"
                                 "<svg:tspan font-weight=\"bold\" font-size=\"15\">Hello</svg:tspan><svg:tbreak/>"
                                 "<svg:tspan fill=\"red\" text-decoration=\"underline\"> World </svg:tspan>"
                                 "</svg:textarea>");
    EXPECT_EQ(text.m_elementName, L"slw:text");
    // Width and height each grow by 5: 100 becomes 105 and 40 becomes 45.
    EXPECT_EQ(text.m_attributes, (KEXAttributeMap{{L"x", L"10.000000"},
                                                  {L"y", L"20.000000"},
                                                  {L"width", L"105.000000"},
                                                  {L"height", L"45.000000"},
                                                  {L"text", L"rich1"},
                                                  // "Hello" is drawn in the fill: a box in it would hide it.
                                                  {L"bg-color", L"none"},
                                                  {L"transform", L"rotate(0.000000)"},
                                                  {L"infinity", L"0"}}));
    // Sizes are snapped: the span's 15 becomes 14, and the text area's 13 becomes 12. Family and
    // fill come from the text area, but its underline reaches only the span that sets one itself.
    // The break repeats only the size and weight of the span before it. The spaces around " World
    // " are kept, and "red" becomes "#ff0000".
    EXPECT_EQ(Spans(), (Lines{"Hello fill=#336699 fontFamily=Arial fontSize=14.000000 fontWeight=bold",
                              "\n fontSize=14.000000 fontWeight=bold",
                              " World  fill=#ff0000 fontFamily=Arial fontSize=12.000000 textDecoration=underline"}));
}

TEST_F(CFFText, TheFillIsTheBoxColourOnlyWhenNoTextIsDrawnInIt)
{
    // The fill "#336699" becomes the box colour "#ff336699" only when no non-blank text takes that
    // fill. A span with text and no colour of its own draws in the fill, so the box gets "none";
    // spans with their own colour, or holding only blanks, leave it as the box colour.
    const struct {
        const char* name;
        std::string spans;
        const wchar_t* background;
    } rows[] = {
        {"every span has its own colour", "<svg:tspan fill=\"#ffffff\">a</svg:tspan><svg:tspan fill=\"red\">b</svg:tspan>",
         L"#ff336699"},
        {"a span in the fill's colour", "<svg:tspan fill=\"#ffffff\">a</svg:tspan><svg:tspan>b</svg:tspan>", L"none"},
        {"only blanks in the fill's colour", "<svg:tspan fill=\"#ffffff\">a</svg:tspan><svg:tspan> </svg:tspan>",
         L"#ff336699"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Without x, y or font attributes the text area still converts; only its bg-color is
        // compared.
        const CXMLShape& text =
            Text("<svg:textarea width=\"100\" height=\"40\" fill=\"#336699\">" + row.spans + "</svg:textarea>");
        EXPECT_EQ(text.m_attributes.at(L"bg-color"), row.background);
    }
}

TEST_F(CFFText, NoTextIsLost)
{
    struct Row {
        const char* name;
        std::string textarea;
        Lines spans;
    };
    // Without font-size a span gets 8, and without fill it gets "none". Nested spans inherit their
    // parent's size, and a span's own text comes first as a span of its own. A line break holding
    // content yields only "\n": the span inside it, the empty svg:tspan and the unprefixed tspan
    // add nothing. UTF-8 text passes through unchanged.
    const Row rows[] = {
        {"text standing in the text area", "<svg:textarea width=\"9\" height=\"9\">Direct</svg:textarea>",
         {"Direct fill=none fontSize=8.000000"}},
        {"a span without attributes and the spans after it",
         "<svg:textarea width=\"9\" height=\"9\" font-size=\"20\"><svg:tspan>one</svg:tspan>"
         "<svg:tspan font-style=\"italic\">two</svg:tspan></svg:textarea>",
         {"one fill=none fontSize=20.000000", "two fill=none fontSize=20.000000 fontStyle=italic"}},
        {"a span's own text beside nested spans, and nested spans inheriting",
         "<svg:textarea width=\"9\" height=\"9\"><svg:tspan font-size=\"24\">outer<svg:tspan>inner</svg:tspan>"
         "<svg:tspan font-size=\"10\">small</svg:tspan></svg:tspan></svg:textarea>",
         {"outer fill=none fontSize=24.000000", "inner fill=none fontSize=24.000000",
          "small fill=none fontSize=10.000000"}},
        {"a line break first carries only its text; one with content only the break",
         "<svg:textarea width=\"9\" height=\"9\"><svg:tbreak font-size=\"30\"><svg:tspan>x</svg:tspan></svg:tbreak>"
         "<svg:tspan/><tspan>unprefixed</tspan></svg:textarea>",
         {"\n"}},
        {"text in UTF-8", "<svg:textarea width=\"9\" height=\"9\"><svg:tspan>Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC</svg:tspan></svg:textarea>",
         {"Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC fill=none fontSize=8.000000"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Text() is called only for the rich text it builds, whose spans are then compared.
        Text(row.textarea);
        EXPECT_EQ(Spans(), row.spans);
    }
}

TEST_F(CFFText, SizesThatAreNoNumbersTakeThePageAndTheLines)
{
    const CXMLShape& text = Text("<svg:textarea x=\"100\" y=\"0\" width=\"auto\" height=\"auto\" font-size=\"12\">"
                                 "<svg:tspan>a</svg:tspan><svg:tbreak/><svg:tspan font-size=\"24\">b</svg:tspan>"
                                 "</svg:textarea>");
    // The "auto" width is the page width less x, 800 - 100 = 700, plus the usual 5, giving 705.
    // The height below works out as 24 x 96 / 72 = 32 px, times 1.2 = 38.4, two lines = 76.8, plus
    // 5 = 81.8.
    EXPECT_EQ(text.m_attributes.at(L"width"), L"705.000000");
    // Two lines of the largest size, 24 points at 96 pixels per inch with 1.2 line spacing.
    EXPECT_EQ(text.m_attributes.at(L"height"), L"81.800000");
    // "10px" reads as 10 and 0 as 0, so the box becomes 15 x 5 with centre (7.5, 2.5). Turning
    // that by 90 about the origin gives (-2.5, 7.5), so the top left of the unturned box around it
    // is (-10, 5). An empty text area gets bg-color "none".
    const CXMLShape& rotated = Text("<svg:textarea x=\"0\" y=\"0\" width=\"10px\" height=\"0\" transform=\"rotate(90)\"/>");
    EXPECT_EQ(rotated.m_attributes.at(L"width"), L"15.000000");
    EXPECT_EQ(rotated.m_attributes.at(L"transform"), L"rotate(90.000000)");
    EXPECT_EQ(rotated.m_attributes.at(L"x"), L"-10.000000"); // the centre of the enlarged 15 x 5 box turns about 0, 0
    EXPECT_EQ(rotated.m_attributes.at(L"y"), L"5.000000");
    EXPECT_EQ(rotated.m_attributes.at(L"bg-color"), L"none");
}

TEST_F(CFFText, LinksOfTextPictureOrNothing)
{
    // The link holds a picture and two text areas. The item takes its box and fill from the last
    // text area, "t" (100 + 5 = 105, 40 + 5 = 45), with "#336699" becoming "#ff336699". The
    // picture is left out, so image is empty.
    const CXMLShape& text = Text(
        "<svg:a id=\"a\" xlink:href=\"http://example.org/\" fill=\"red\"><svg:image xlink:href=\"images/i.png\"/>"
        "<svg:textarea id=\"t0\" width=\"1\" height=\"1\">first</svg:textarea><svg:textarea id=\"t\" x=\"10\" "
        "y=\"20\" width=\"100\" height=\"40\" fill=\"#336699\" font-size=\"13\" text-decoration=\"underline\">"
        "<svg:tspan font-size=\"13\">link</svg:tspan><svg:tspan>more</svg:tspan></svg:textarea></svg:a>");
    // A link holding a text area becomes slw:link rather than slw:text.
    EXPECT_EQ(text.m_elementName, L"slw:link");
    EXPECT_EQ(text.m_attributes, (KEXAttributeMap{{L"x", L"10.000000"},
                                                  {L"y", L"20.000000"},
                                                  {L"width", L"105.000000"},
                                                  {L"height", L"45.000000"},
                                                  {L"text", L"rich1"},
                                                  {L"image", L""},
                                                  {L"fill", L"#ff336699"},
                                                  {L"link", L"http://example.org/"},
                                                  {L"transform", L"rotate(0.000000)"},
                                                  {L"infinity", L"0"}}));
    // The spans keep their own size; the text area's size is snapped; "text-decoration" keeps its name in links.
    const KEXAttributeList& spans = m_tools.richTexts.back();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].at(L"fontSize"), L"13");
    EXPECT_EQ(spans[1].at(L"fontSize"), L"12.000000");
    EXPECT_EQ(spans[1].at(L"text-decoration"), L"underline");
    EXPECT_EQ(spans[1].count(L"textDecoration"), 0u);
    EXPECT_EQ(m_converter->copyList().size(), 1u); // the target only: the picture of a text link is not used

    // A picture-only link takes the picture's box. Its centre (1 + 15, 2 + 20) = (16, 22), turned
    // 90 about the origin, is (-22, 16), so the top left is (-22 - 15, 16 - 20) = (-37, -4). Width
    // and height keep their given text, and the path loses its leading "/".
    const CXMLShape& picture = Text("<svg:a xlink:href=\"docs/d.pdf\"><svg:image xlink:href=\"/images/a.png\" x=\"1\" "
                                    "y=\"2\" width=\"30\" height=\"40\" transform=\"rotate(90)\"/></svg:a>");
    EXPECT_EQ(picture.m_attributes, (KEXAttributeMap{{L"x", L"-37.000000"},
                                                     {L"y", L"-4.000000"},
                                                     {L"width", L"30"},
                                                     {L"height", L"40"},
                                                     {L"text", L""},
                                                     {L"image", L"images/a.png"},
                                                     {L"fill", L"none"},
                                                     {L"link", L"docs/d.pdf"},
                                                     {L"transform", L"rotate(90.000000)"},
                                                     {L"infinity", L"0"}}));
    // The converter is shared by every Text() call here, so the first link's target is followed by
    // the picture and the PDF target, each with the same path on both sides.
    const std::vector<std::pair<std::wstring, std::wstring>> copies{
        {L"http://example.org/", L"http://example.org/"},
        {L"images/a.png", L"images/a.png"},
        {L"docs/d.pdf", L"docs/d.pdf"}};
    EXPECT_EQ(m_converter->copyList(), copies);

    // An svg:text child is not read: the box stays empty and the fill "none", but the link target
    // is kept.
    const CXMLShape& empty = Text("<svg:a xlink:href=\"x\"><svg:text>not read</svg:text></svg:a>");
    EXPECT_EQ(empty.m_attributes.at(L"width"), L"");
    EXPECT_EQ(empty.m_attributes.at(L"fill"), L"none");
    EXPECT_EQ(empty.m_attributes.at(L"link"), L"x");
}

TEST_F(CFFText, GroupsNameALinkByItsContent)
{
    // The group names the text area inside link a, the plain line and the picture inside link b.
    // Each reference to a link's content counts as the link, so the page holds a single group of
    // three members.
    Text("<svg:a id=\"a\" xlink:href=\"x\"><svg:textarea id=\"t\" width=\"1\" height=\"1\"/></svg:a>"
         "<svg:line id=\"l\"/><svg:a id=\"b\" xlink:href=\"y\"><svg:image id=\"i\"/></svg:a>",
         "<iwb:group><iwb:element ref=\"t\"/><iwb:element ref=\"l\"/><iwb:element ref=\"i\"/></iwb:group>");
    const auto& items = m_document->m_pages.at(0)->m_items;
    ASSERT_EQ(items.size(), 1u);
    auto* group = dynamic_cast<CXMLGroup*>(items[0].get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_members.size(), 3u);
}

// The package is opened by the engine client, written out as a native document and loaded by the
// document model.
TEST(CFFTextPackage, TextOpensThroughTheRichTextEngine)
{
    // Program services and the rich-text setting are global; the setting is turned back off at the
    // end.
    KEXInstallProgramServices();
    KEXSetRichTextWithoutControl(true);
    CKEXEngineClient client;
    ASSERT_TRUE(client.Initialize(nullptr, nullptr, nullptr, 0));
    enginetest::Scratch scratch;
    // The package holds only content.xml: a text area of two lines, the second bold, with
    // non-ASCII text in UTF-8.
    const std::string content =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><iwb version=\"1.0\" xmlns:svg=\"s\"><svg:svg "
        "viewbox=\"0 0 800 600\"><svg:pageset><svg:page><svg:textarea x=\"10\" y=\"10\" width=\"200\" "
        "height=\"50\" font-size=\"16\"><svg:tspan>Gr\xC3\xBC\xC3\x9F" "e</svg:tspan><svg:tbreak/>"
        "<svg:tspan font-weight=\"bold\">\xE6\x97\xA5\xE6\x9C\xAC</svg:tspan></svg:textarea></svg:page>"
        "</svg:pageset></svg:svg></iwb>";
    const std::filesystem::path package = scratch / "text.iwb";
    {
        // The writer lives only in this block, so the zip is closed and complete before the client
        // reads it.
        platform::zip::ZipWriter writer;
        ASSERT_EQ(writer.Create(package), 0);
        ASSERT_EQ(writer.AddEntry("content.xml", {}, content.data(), content.size()), 0);
        ASSERT_EQ(writer.Close(), 0);
    }
    int kind = 0;
    // LoadFile converts the package for a 1920 x 1080 board; the native result is read from the
    // client's data folder below, and kind is not checked.
    ASSERT_EQ(client.LoadFile(PathToWide(package), 1920, 1080, kind), 0);

    CSLWPageList pages;
    // The native content.xml the client wrote is loaded into a page list, which must hold one page
    // with one graphic, the text item.
    const DocumentXmlLoad load = LoadDocumentXml(pages, L"", CString(client.getWorkingPath().c_str()),
                                                 CString(client.getDataPath().c_str()), 1, nullptr, nullptr);
    EXPECT_GE(load.result, 0);
    ASSERT_EQ(pages.GetPageCount(), 1);
    ASSERT_EQ(pages.GetPage(0)->GetGraphicCount(), 1);
    EXPECT_EQ(pages.GetPage(0)->GetGraphic(0)->m_nType, 14);

    // The rich text holds the words as written.
    const std::string written = enginetest::ReadFile(WideToPath(client.getDataPath()) / "content.xml");
    // The value of the first text attribute is cut out from just past 'text="' up to the next
    // quote.
    const size_t at = written.find("text=\"") + 6;
    richtext::CRichTextDoc engine;
    std::string words;
    // The spans are decoded with a fresh rich-text document and their texts joined, so the words
    // are found whichever spans they fall into.
    for (const KEXAttributeMap& span : KEXRichTextToSpans(engine, Utf8ToWide(written.substr(at, written.find('"', at) - at)))) {
        words += narrowByTruncation(span.at(L"CDATA"));
    }
    EXPECT_NE(words.find("Gr\xC3\xBC\xC3\x9F" "e"), std::string::npos) << words;
    EXPECT_NE(words.find("\xE6\x97\xA5\xE6\x9C\xAC"), std::string::npos) << words;
    // Restores the global setting and removes the folders LoadFile filled.
    KEXSetRichTextWithoutControl(false);
    client.DeleteWorkingFolder();
}


// One hand-made package holding every element the reader knows, opened through the engine client with the real
// renderers and read by the document model.
TEST(CFFTextPackage, EveryElementOpensThroughTheEngineClient)
{
    KEXInstallProgramServices();
    KEXSetRichTextWithoutControl(true);
    CKEXEngineClient client;
    ASSERT_TRUE(client.Initialize(nullptr, nullptr, nullptr, 0));
    enginetest::Scratch scratch;
    // A 4 x 3 red PNG.
    const std::string png("\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00"
                          "\x00\x03\x08\x06\x00\x00\x00\xB4\xF4\xAE\xC6\x00\x00\x00\x12\x49\x44\x41\x54\x78\x9C\x63"
                          "\xF8\xCF\xC0\xF0\x1F\x19\x33\x10\x14\x00\x00\x61\xED\x17\xE9\x91\x6C\x13\x04\x00\x00\x00"
                          "\x00\x49\x45\x4E\x44\xAE\x42\x60\x82",
                          75);
    // The first page holds a navy rectangle used as background, then every shape kind, a picture
    // and a video. The second holds a background picture, a text area with direct text, nested
    // spans and a break, a text link, a picture link and a line. The root records mark both
    // backgrounds and group the text link's area with the line.
    const std::string content =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><iwb version=\"1.0\" xmlns:svg=\"s\"><svg:svg "
        "viewbox=\"0 0 800 600\"><svg:pageset>"
        "<svg:page width=\"800\" height=\"600\">"
        "<svg:rect id=\"bg\" width=\"800\" height=\"600\" fill=\"navy\"/>"
        "<svg:rect x=\"5\" y=\"5\" width=\"50\" height=\"20\" stroke=\"black\" stroke-width=\"2\"/>"
        "<svg:polyline points=\"10,10 20,30 40,20\" stroke=\"#0000ff\" stroke-width=\"3\"/>"
        "<svg:polygon points=\"10,10 110,10 60,90\" fill=\"#ff0000\" stroke=\"#000000\" stroke-width=\"2\"/>"
        "<svg:line x1=\"1\" y1=\"2\" x2=\"300\" y2=\"200\" stroke=\"green\" stroke-width=\"2\"/>"
        "<svg:circle cx=\"300\" cy=\"300\" r=\"40\" stroke=\"green\" stroke-width=\"4\" fill=\"yellow\"/>"
        "<svg:ellipse cx=\"500\" cy=\"300\" rx=\"60\" ry=\"30\" stroke=\"blue\" stroke-width=\"2\" fill=\"none\"/>"
        "<svg:image xlink:href=\"images/p.png\" x=\"100\" y=\"400\" width=\"40\" height=\"30\"/>"
        "<svg:video xlink:href=\"videos/v.mpg\" x=\"200\" y=\"400\" width=\"320\" height=\"240\"/>"
        "</svg:page><svg:page width=\"800\" height=\"600\">"
        "<svg:image id=\"bgpic\" xlink:href=\"images/p.png\" x=\"0\" y=\"0\" width=\"400\" height=\"300\"/>"
        "<svg:textarea x=\"10\" y=\"10\" width=\"300\" height=\"80\" font-size=\"16\">direct"
        "<svg:tspan>Gr\xC3\xBC\xC3\x9F" "e <svg:tspan font-weight=\"bold\">\xE6\x97\xA5\xE6\x9C\xAC</svg:tspan>"
        "</svg:tspan><svg:tbreak/><svg:tspan font-style=\"italic\">last</svg:tspan></svg:textarea>"
        "<svg:a xlink:href=\"http://example.org/\"><svg:textarea id=\"lt\" x=\"10\" y=\"200\" width=\"100\" "
        "height=\"20\"><svg:tspan>link</svg:tspan></svg:textarea></svg:a>"
        "<svg:a xlink:href=\"docs/d.pdf\"><svg:image xlink:href=\"/images/p.png\" x=\"10\" y=\"300\" "
        "width=\"40\" height=\"30\"/></svg:a>"
        "<svg:line id=\"l2\" x1=\"400\" y1=\"400\" x2=\"500\" y2=\"500\" stroke=\"red\" stroke-width=\"1\"/>"
        "</svg:page></svg:pageset></svg:svg>"
        "<iwb:element ref=\"bg\" background=\"true\"/>"
        "<iwb:element ref=\"bgpic\" background=\"true\" background-posture=\"scaled-to-fit\"/>"
        "<iwb:group><iwb:element ref=\"lt\"/><iwb:element ref=\"l2\"/></iwb:group></iwb>";
    const std::filesystem::path package = scratch / "every.iwb";
    {
        platform::zip::ZipWriter writer;
        ASSERT_EQ(writer.Create(package), 0);
        ASSERT_EQ(writer.AddEntry("content.xml", {}, content.data(), content.size()), 0);
        // One picture file serves the page picture, the background picture and the picture link.
        // The video and PDF entries hold a few bytes and are only expected to be copied.
        ASSERT_EQ(writer.AddEntry("images/p.png", {}, png.data(), png.size()), 0);
        ASSERT_EQ(writer.AddEntry("videos/v.mpg", {}, "video", 5), 0);
        ASSERT_EQ(writer.AddEntry("docs/d.pdf", {}, "pdf", 3), 0);
        ASSERT_EQ(writer.Close(), 0);
    }
    int kind = 0;
    ASSERT_EQ(client.LoadFile(PathToWide(package), 1920, 1080, kind), 0);
    const std::filesystem::path data = WideToPath(client.getDataPath());

    // The native items page by page, the page colour and the page-size background picture.
    KEXTree tree;
    ReadXmlFile(boost::filesystem::path((data / "content.xml").string()), tree);
    std::vector<std::vector<std::wstring>> items;
    std::vector<KEXAttributeMap> pageAttributes;
    // In the property tree each "slw:page" child is a page, and attributes sit under the
    // "<xmlattr>" child, which is skipped when items are listed.
    for (const auto& [name, page] : tree.get_child(L"slw")) {
        if (name != L"slw:page") {
            continue;
        }
        items.emplace_back();
        pageAttributes.push_back(attributesToMap(page));
        for (const auto& [item, itemTree] : page) {
            // Group members are listed with a "g/" prefix, so the expected list shows which items
            // were grouped.
            if (item == L"slw:g") {
                for (const auto& [member, memberTree] : itemTree) {
                    if (member != L"<xmlattr>") {
                        items.back().push_back(L"g/" + member);
                    }
                }
            } else if (item != L"<xmlattr>") {
                items.back().push_back(item);
            }
        }
    }
    // On page one the background rectangle is gone, and the polygon, circle and ellipse appear as
    // pictures, the three diagram files. Rectangle, polyline, line, picture and video keep native
    // kinds. On page two the text link and the line form the group, and the picture link stays a
    // link.
    const std::vector<std::vector<std::wstring>> expected{
        {L"slw:rectangle", L"slw:polyline", L"slw:image", L"slw:line", L"slw:image", L"slw:image", L"slw:image",
         L"slw:video"},
        {L"slw:text", L"g/slw:link", L"g/slw:line", L"slw:link"}};
    EXPECT_EQ(items, expected);
    ASSERT_EQ(pageAttributes.size(), 2u);
    // The navy background becomes the page colour "#ff000080", and the scaled-to-fit picture is
    // copied as images/bgImage_1.png and becomes the page's bg-image.
    EXPECT_EQ(pageAttributes[0].at(L"bg-color"), L"#ff000080");
    EXPECT_EQ(pageAttributes[1].at(L"bg-image"), L"./images/bgImage_1.png");
    // Every referenced file is copied into the data folder, next to each rendered shape picture
    // and the background picture.
    for (const char* file : {"images/p.png", "videos/v.mpg", "docs/d.pdf", "images/diagram_1.png",
                             "images/diagram_2.png", "images/diagram_3.png", "images/bgImage_1.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(data / file)) << file;
    }
    // The circle's picture as the renderer makes it: twice the map's width (2 x r = 80) and the doubled pen (8)
    // on each side.
    std::unique_ptr<Gdiplus::Bitmap> circle(
        Gdiplus::Bitmap::FromFile(PathToWide(data / "images" / "diagram_2.png").c_str()));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetWidth(), 176u);
    EXPECT_EQ(circle->GetHeight(), 176u);

    CSLWPageList pages;
    const DocumentXmlLoad load = LoadDocumentXml(pages, L"", CString(client.getWorkingPath().c_str()),
                                                 CString(client.getDataPath().c_str()), 1, nullptr, nullptr);
    EXPECT_GE(load.result, 0);
    ASSERT_EQ(pages.GetPageCount(), 2);
    // The counts match the item lists: eight items on page one; on page two the group counts as
    // one graphic beside the text and the picture link.
    EXPECT_EQ(pages.GetPage(0)->GetGraphicCount(), 8);
    EXPECT_EQ(pages.GetPage(1)->GetGraphicCount(), 3);
    KEXSetRichTextWithoutControl(false);
    client.DeleteWorkingFolder();
}

} // namespace
