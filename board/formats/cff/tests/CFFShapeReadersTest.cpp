// Rectangles, page colours, polygons, circles, ellipses, pictures, backgrounds and videos of .iwb pages: native
// attributes, copy requests, what the picture creators are handed, pictures drawn by the real renderers through the
// engine client, and references that lead out of the package.
#include "board/document/DocumentXml.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWPageList.h"
#include "board/engine/FileCreators.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXProgramServices.h"
#include "board/engine/tests/EngineTestSupport.h"
#include "board/formats/cff/CFFDocumentReader.h"
#include "board/formats/cff/CFFMediaReaders.h"
#include "board/formats/cff/CFFShapeReaders.h"
#include "platform/zip/ZipWriter.h"

#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Wraps page markup in an iwb root whose svg pageset has an 800 by 600 viewbox; the entries land
// after the svg element, where iwb:element lines name items by their id.
std::string Doc(const std::string& pages, const std::string& entries = "")
{
    return "<?xml version=\"1.0\"?><iwb version=\"1.0\" xmlns:svg=\"s\"><svg:svg viewbox=\"0 0 800 600\">"
           "<svg:pageset>" + pages + "</svg:pageset></svg:svg>" + entries + "</iwb>";
}

// Each test gets fake tools sized 1920 by 1080 and a CFF reader factory pointing at a converter
// owned here; the factory holds only a raw pointer, so the converter must outlive every conversion
// a test makes.
class CFFShapes : public testing::Test {
  protected:
    void SetUp() override
    {
        KEXDisableLogging();
        m_tools.setDocumentSize(L"1920", L"1080");
        KEXSetTools(&m_tools);
        m_converter = std::make_unique<CBaseConverter>();
        auto* factory = new CCFFReaderFactory();
        factory->m_converter = m_converter.get();
        KEXSetReaderFactory(factory);
    }
    void TearDown() override
    {
        // The factory installed in SetUp is global, so it is deleted here to leave the next test a
        // fresh one.
        deleteGlobalFactories();
        KEXSetTools(nullptr);
    }

    std::unique_ptr<CCFFDocumentReader> Convert(const std::string& xml)
    {
        // The UTF-8 text is widened first because KEXTree is read from a wide stream.
        std::wistringstream in(Utf8ToWide(xml));
        KEXTree tree;
        boost::property_tree::read_xml(in, tree);
        // The global factory picks the reader from the parsed tree; the cast expects a
        // CCFFDocumentReader for an iwb root.
        std::unique_ptr<CCFFDocumentReader> document(
            dynamic_cast<CCFFDocumentReader*>(KEXGetReaderFactory()->createDocumentReader(tree)));
        // The document is returned even when conversion fails, so a test can still inspect what
        // was read.
        EXPECT_TRUE(document->convertToNative());
        return document;
    }
    CXMLShape& Item(CCFFDocumentReader& document, size_t index)
    {
        // Items come from the first page only; at() throws when the page or index is missing and
        // the reference cast throws when the item is not a CXMLShape, so a wrong expectation ends
        // the test case.
        return dynamic_cast<CXMLShape&>(*document.m_pages.at(0)->m_items.at(index));
    }
    template <class Creator> std::shared_ptr<Creator> Registered(size_t index)
    {
        // The cast is unchecked: the caller must know which creator type was registered at that
        // index, counted in the order the readers asked for pictures.
        return std::static_pointer_cast<Creator>(m_converter->fileCreators().at(index).creator);
    }

    enginetest::FakeTools m_tools;
    std::unique_ptr<CBaseConverter> m_converter;
};

TEST_F(CFFShapes, RectangleTable)
{
    struct Row {
        const char* name;
        std::string attributes;
        KEXAttributeMap expected; // the entries that matter for the row
    };
    // x and y are rewritten with six decimals while width keeps its text, so "100" and "100.0"
    // differ as texts and make a rectangle. Opacity becomes a leading alpha byte: 0.5 * 255 =
    // 127.5 shows as 80, 0.2 * 255 = 51 as 33. In the rotated row the centre (5, 0) turns 90
    // degrees about the origin to (0, 5), and the corner is set half the size back: x = 0 - 10 / 2
    // = -5, y = 5 - 0 / 2 = 5.
    const Row rows[] = {
        {"equal texts are a square", "x=\"1\" y=\"2\" width=\"100\" height=\"100\"",
         {{L"rectangle-type", L"square"}, {L"x", L"1.000000"}, {L"y", L"2.000000"}, {L"width", L"100"}}},
        {"100 and 100.0 differ", "width=\"100\" height=\"100.0\"", {{L"rectangle-type", L"rectangle"}}},
        {"defaults", "width=\"5\" height=\"6\"",
         {{L"stroke-width", L"1.00"}, {L"stroke-linecap", L""}, {L"stroke-linejoin", L""}, {L"isNative", L"1"},
          {L"stroke", L"none"}, {L"fill", L"none"}, {L"infinity", L"0"}, {L"transform", L"rotate(0.000000)"}}},
        {"fill none does not read its opacity", "width=\"5\" height=\"6\" fill=\"none\" fill-opacity=\"half\"",
         {{L"fill", L"none"}}},
        {"colours with opacity", "width=\"5\" height=\"6\" fill=\"#336699\" fill-opacity=\"0.5\" stroke=\"blue\" "
                                 "stroke-opacity=\"0.2\" stroke-width=\"3\" stroke-linejoin=\"round\"",
         {{L"fill", L"#80336699"}, {L"stroke", L"#330000ff"}, {L"stroke-width", L"3"},
          {L"stroke-linejoin", L"round"}}},
        {"turned about its centre", "x=\"0\" y=\"0\" width=\"10\" height=\"0\" transform=\"rotate(90)\"",
         {{L"x", L"-5.000000"}, {L"y", L"5.000000"}, {L"transform", L"rotate(90.000000)"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row converts a page holding a single rect, so the rectangle is item 0.
        auto document = Convert(Doc("<svg:page><svg:rect " + row.attributes + "/></svg:page>"));
        const CXMLShape& rect = Item(*document, 0);
        EXPECT_EQ(rect.m_elementName, L"slw:rectangle");
        for (const auto& [key, value] : row.expected) {
            EXPECT_EQ(rect.m_attributes.at(key), value) << WideToUtf8(key);
        }
        // Every row yields exactly fourteen attributes whatever it supplied, so inputs a row
        // leaves out are filled with defaults.
        EXPECT_EQ(rect.m_attributes.size(), 14u);
    }
}

TEST_F(CFFShapes, BackgroundRectanglesColourThePageAndSizeTheDocument)
{
    // The entry marks the rect with id bg as the page background by reference.
    const std::string entry = "<iwb:element ref=\"bg\" background=\"true\"/>";
    auto coloured = Convert(Doc("<svg:page><svg:rect id=\"bg\" width=\"1920\" height=\"1080\" fill=\"#336699\" "
                                "fill-opacity=\"0.1\"/><svg:line/></svg:page>",
                                entry));
    // The background's fill becomes the page colour with a full alpha: fill-opacity 0.1 would give
    // 1a, yet the result starts with ff.
    EXPECT_EQ(coloured->m_pages[0]->m_attributes.at(L"bg-color"), L"#ff336699");
    // The background rect leaves an item with an empty name instead of a rectangle.
    EXPECT_TRUE(Item(*coloured, 0).m_elementName.empty());
    // With no page size given, the document takes the background rect's 1920 by 1080.
    EXPECT_EQ(coloured->m_attributes.at(L"width"), L"1920.000000");
    EXPECT_EQ(coloured->m_attributes.at(L"height"), L"1080.000000");

    auto plain = Convert(Doc("<svg:page width=\"800\" height=\"600\"><svg:rect id=\"bg\" width=\"1920\" "
                             "height=\"1080\"/></svg:page>",
                             entry));
    // Without a fill the page colour is "none", and the page's own width of 800 wins over the
    // rect's 1920 for the document.
    EXPECT_EQ(plain->m_pages[0]->m_attributes.at(L"bg-color"), L"none");
    EXPECT_EQ(plain->m_attributes.at(L"width"), L"800.000000");

    // "background" is read exactly.
    auto notBackground = Convert(Doc("<svg:page><svg:rect id=\"bg\" width=\"1\" height=\"1\"/></svg:page>",
                                     "<iwb:element ref=\"bg\" background=\"True\"/>"));
    EXPECT_EQ(Item(*notBackground, 0).m_elementName, L"slw:rectangle");
    // A page without a background is white with full alpha.
    EXPECT_EQ(notBackground->m_pages[0]->m_attributes.at(L"bg-color"), L"#ffffffff");
}

TEST_F(CFFShapes, PolygonsAndEllipsesAreDrawnAsPictures)
{
    auto document = Convert(Doc("<svg:page>"
                                "<svg:polygon points=\"0,0 10,0 10,10\" fill=\"red\" stroke-width=\"1\" "
                                "transform=\"translate(5,5) rotate(30)\" stroke-linecap=\"round\"/>"
                                "<svg:circle cx=\"50\" cy=\"40\" r=\"10\" stroke-width=\"2\" stroke=\"#00f\"/>"
                                "<svg:ellipse cx=\"5\" cy=\"5\" rx=\"4\" ry=\"2\" stroke-dasharray=\"2,1\"/>"
                                "</svg:page>"));
    const CXMLShape& polygon = Item(*document, 0);
    EXPECT_EQ(polygon.m_elementName, L"slw:image");
    // Of the transform only the rotation stays on the item, beside infinity; position and picture
    // arrive later from the creator.
    EXPECT_EQ(polygon.m_attributes,
              (KEXAttributeMap{{L"transform", L"rotate(30.000000)"}, {L"infinity", L"0"}}));
    // One creator is registered per drawn shape, in page order: polygon, circle, ellipse.
    ASSERT_EQ(m_converter->fileCreators().size(), 3u);
    const KEXAttributeMap& drawn = Registered<CPolygonImageCreator>(0)->shapeAttributes;
    // With no join given the creator gets miter, red as a hex colour, and a stroke of none at
    // opacity 0 since the polygon names a width but no stroke colour; the round linecap is not
    // passed on.
    EXPECT_EQ(drawn.at(L"stroke-linejoin"), L"miter");
    EXPECT_EQ(drawn.at(L"fill"), L"#ff0000");
    EXPECT_EQ(drawn.at(L"stroke"), L"none");
    EXPECT_EQ(drawn.at(L"stroke-opacity"), L"0");
    EXPECT_EQ(drawn.count(L"stroke-linecap"), 0u);
    EXPECT_EQ(drawn.size(), 8u);

    const CXMLShape& circle = Item(*document, 1);
    // The item's box takes in the stroke on each side: x = 50 - 10 - 2 = 38, width = 2 * 10 + 2 *
    // 2 = 24.
    EXPECT_EQ(circle.m_attributes, (KEXAttributeMap{{L"x", L"38.000000"},
                                                    {L"y", L"28.000000"},
                                                    {L"width", L"24.000000"},
                                                    {L"height", L"24.000000"},
                                                    {L"transform", L"rotate(0.000000)"},
                                                    {L"infinity", L"0"}}));
    // The creator instead gets the bare circle, 40 to 60 across, and the short colour #00f spelled
    // out in six digits.
    const KEXAttributeMap& box = Registered<CEllipseImageCreator>(1)->shapeAttributes;
    EXPECT_EQ(box.at(L"x"), L"40.000000");
    EXPECT_EQ(box.at(L"y"), L"30.000000");
    EXPECT_EQ(box.at(L"width"), L"20.000000");
    EXPECT_EQ(box.at(L"height"), L"20.000000");
    EXPECT_EQ(box.at(L"stroke"), L"#0000ff");
    EXPECT_EQ(box.size(), 10u);
    // The ellipse's width is twice rx: 2 * 4 = 8.
    EXPECT_EQ(Registered<CEllipseImageCreator>(2)->shapeAttributes.at(L"width"), L"8.000000");

    // What the creator reports completes the item.
    auto* reader = dynamic_cast<CCFFPolygonReader*>(&Item(*document, 0));
    CPolygonImageCreator made;
    made.resultAttributes = {{L"image", L"./images/diagram_1.png"}, {L"x", L"1"}, {L"y", L"2"}};
    // The reported attributes overwrite the item's own, as y = 2 shows.
    reader->onFileCreated(&made);
    EXPECT_EQ(reader->m_attributes.at(L"image"), L"./images/diagram_1.png");
    EXPECT_EQ(reader->m_attributes.at(L"y"), L"2");
}

TEST_F(CFFShapes, ShapesWithoutSizeDrawNothingAndTheDocumentOpens)
{
    // Each of the first six has a missing or bad size: an ellipse without ry, a circle with rx and
    // ry but no r, an ellipse with r, a negative radius, a polygon of two points and one whose
    // numbers do not pair up.
    auto document = Convert(Doc("<svg:page>"
                                "<svg:ellipse cx=\"5\" cy=\"5\" rx=\"4\"/>"
                                "<svg:circle cx=\"5\" cy=\"5\" rx=\"4\" ry=\"4\"/>"
                                "<svg:ellipse cx=\"5\" cy=\"5\" r=\"4\"/>"
                                "<svg:circle r=\"-1\"/>"
                                "<svg:polygon points=\"0,0 10,10\"/>"
                                "<svg:polygon points=\"0,0 1, 2,2\"/>"
                                "<svg:circle r=\"3\"/>"
                                "</svg:page>"));
    // Shapes that cannot be drawn still leave a nameless item, so the indexes keep matching the
    // page.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(Item(*document, i).m_elementName.empty()) << i;
    }
    // A circle without a centre stands at 0, 0.
    EXPECT_EQ(Item(*document, 6).m_attributes.at(L"x"), L"-3.000000");
    // Only the last circle registers a creator; the six skipped shapes ask for no picture.
    EXPECT_EQ(m_converter->fileCreators().size(), 1u);
}

TEST_F(CFFShapes, ThousandsOfDrawnShapesGetTheirOwnPictures)
{
    std::string page = "<svg:page>";
    for (int i = 0; i < 2500; ++i) {
        page += "<svg:ellipse cx=\"5\" cy=\"5\" rx=\"4\" ry=\"2\"/>";
    }
    auto document = Convert(Doc(page + "</svg:page>"));
    enginetest::Scratch folders;
    fs::create_directories(folders / "source");
    // convertCallback runs the registered creators, reading from the source folder and writing
    // pictures under the target folder; it must succeed for the file checks below.
    ASSERT_TRUE(m_converter->convertCallback(PathToWide(folders / "source"), PathToWide(folders / "target")));
    // Equal ellipses are drawn once; each still gets its own picture.
    EXPECT_EQ(m_tools.paths.size(), 1u);
    // Picture numbers follow item order from 1, so item 2499, the 2500th, gets diagram_2500.
    EXPECT_EQ(Item(*document, 2499).m_attributes.at(L"image"), L"./images/diagram_2500.png");
    EXPECT_TRUE(fs::is_regular_file(folders / "target" / "images" / "diagram_2500.png"));
}

TEST(CFFShapePictures, AVendorExportWithItsQuirksOpensWithEveryPageAndItem)
{
    // As a public twelve-page export is written: single-quoted declaration, the IMS namespace as the default with
    // unprefixed entries listed page by page, the page id "0" and one background id on every page, rgb() colours,
    // translate, rotate and scale in one transform, and a folder entry for the pictures.
    KEXInstallProgramServices();
    CKEXEngineClient client;
    ASSERT_TRUE(client.Initialize(nullptr, nullptr, nullptr, 0));
    enginetest::Scratch scratch;
    std::string pages, entries;
    for (int n = 1; n <= 12; ++n) {
        // The red channel differs per page, 10 up to 120, so each page's colour can be found in
        // the written content.
        const std::string c = std::to_string(n * 10);
        pages += "<svg:page id='0' width='1024' height='768'>"
                 "<svg:rect id='background' x='0' y='0' width='1024' height='768' fill='rgb(" + c + ",20,30)'/>"
                 "<svg:polyline id='p1' points='0,0 50,50 100,0' stroke='rgb(255,0,0)' stroke-width='3' "
                 "transform='translate(10,20) rotate(30) scale(2)'/>"
                 "<svg:line id='l1' x1='0' y1='0' x2='100' y2='0' stroke='blue' stroke-width='2'/>"
                 "<svg:polygon id='g1' points='0,0 40,0 20,30' fill='rgb(0%,50%,0%)' stroke='black' "
                 "stroke-width='1'/></svg:page>";
        // Each page repeats the same three entries; being unprefixed, they sit in the default IMS
        // namespace.
        entries += "<element ref='background' background='true' locked='true'/>"
                   "<element ref='p1' stroke-lineshape-end='arrow' freehand='true'/>"
                   "<group><element ref='l1'/><element ref='g1'/></group>";
    }
    const std::string content = "<?xml version='1.0' encoding='UTF-8'?>\n<iwb xmlns='http://www.imsglobal.org/xsd/"
                                "iwb_v1p0' xmlns:svg='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/"
                                "xlink' version='1.0'><svg:svg viewbox='0 0 1024 768'><svg:pageset>" +
                                pages + "</svg:pageset></svg:svg>" + entries + "</iwb>";
    const fs::path package = scratch / "vendor.iwb";
    {
        platform::zip::ZipWriter writer;
        ASSERT_EQ(writer.Create(package), 0);
        // A folder entry with no data comes first, as in the export.
        ASSERT_EQ(writer.AddEntry("images/", {}, nullptr, 0), 0);
        ASSERT_EQ(writer.AddEntry("content.xml", {}, content.data(), content.size()), 0);
        ASSERT_EQ(writer.Close(), 0);
    }
    int kind = 0;
    ASSERT_EQ(client.LoadFile(PathToWide(package), 1920, 1080, kind), 0);
    CSLWPageList loaded;
    const DocumentXmlLoad load = LoadDocumentXml(loaded, L"", CString(client.getWorkingPath().c_str()),
                                                 CString(client.getDataPath().c_str()), 1, nullptr, nullptr);
    EXPECT_GE(load.result, 0);
    // The 1024 by 768 pages set the loaded document size, not the 1920 by 1080 passed to LoadFile.
    EXPECT_EQ(load.width, 1024);
    EXPECT_EQ(load.height, 768);
    ASSERT_EQ(loaded.GetPageCount(), 12);
    for (int p = 0; p < 12; ++p) {
        SCOPED_TRACE(p);
        const CSLWPage* page = loaded.GetPage(p);
        // Every page's stroke; the first group listing l1 and g1 takes the line and the polygon's picture of
        // every page and stands on the first page.
        ASSERT_EQ(page->GetGraphicCount(), p == 0 ? 2 : 1);
        // The freehand polyline loads as type 1.
        EXPECT_EQ(page->GetGraphic(0)->m_nType, 1);
    }
    const auto* group = dynamic_cast<const CSLWGroup*>(loaded.GetPage(0)->GetGraphic(1));
    ASSERT_NE(group, nullptr);
    // Twelve pages each add a line and a polygon picture: 12 * 2 = 24 children.
    EXPECT_EQ(group->GetChildCount(), 24);
    const std::string written = enginetest::ReadFile(WideToPath(client.getDataPath()) / "content.xml");
    // Page 1 is rgb(10,20,30), which is 0a 14 1e in hex; page 12 is rgb(120,20,30), and 120 is 78
    // in hex.
    EXPECT_NE(written.find("bg-color=\"#ff0a141e\""), std::string::npos);
    EXPECT_NE(written.find("bg-color=\"#ff78141e\""), std::string::npos);
    // The polygon pictures are numbered up to the twelfth.
    EXPECT_TRUE(fs::is_regular_file(WideToPath(client.getDataPath()) / "images" / "diagram_12.png"));
    client.DeleteWorkingFolder();
}

TEST(CFFShapePictures, TheRenderersDrawEveryShapeIntoTheLoadedDocument)
{
    KEXInstallProgramServices();
    CKEXEngineClient client;
    ASSERT_TRUE(client.Initialize(nullptr, nullptr, nullptr, 0));
    enginetest::Scratch scratch;
    const std::string content =
        Doc("<svg:page width=\"800\" height=\"600\"><svg:rect id=\"bg\" width=\"800\" height=\"600\" fill=\"navy\"/>"
            "<svg:polygon points=\"10,10 110,10 60,90\" fill=\"#ff0000\" stroke=\"#000000\" stroke-width=\"2\"/>"
            "<svg:circle cx=\"300\" cy=\"300\" r=\"40\" stroke=\"green\" stroke-width=\"4\" fill=\"yellow\"/>"
            "<svg:rect x=\"5\" y=\"5\" width=\"50\" height=\"20\" stroke=\"black\" stroke-width=\"2\"/></svg:page>",
            "<iwb:element ref=\"bg\" background=\"true\"/>");
    const fs::path package = scratch / "shapes.iwb";
    {
        platform::zip::ZipWriter writer;
        ASSERT_EQ(writer.Create(package), 0);
        ASSERT_EQ(writer.AddEntry("content.xml", {}, content.data(), content.size()), 0);
        ASSERT_EQ(writer.Close(), 0);
    }
    int kind = 0;
    ASSERT_EQ(client.LoadFile(PathToWide(package), 1920, 1080, kind), 0);
    const fs::path data = WideToPath(client.getDataPath());
    // The polygon and the circle are drawn as diagram_1 and diagram_2; the bordered rect stays
    // native and gets no picture.
    EXPECT_TRUE(fs::is_regular_file(data / "images" / "diagram_1.png"));
    EXPECT_TRUE(fs::is_regular_file(data / "images" / "diagram_2.png"));
    const std::string written = enginetest::ReadFile(data / "content.xml");
    // navy is 000080, written with a full alpha as the page colour.
    EXPECT_NE(written.find("bg-color=\"#ff000080\""), std::string::npos) << written;

    CSLWPageList pages;
    const DocumentXmlLoad load = LoadDocumentXml(pages, L"", CString(client.getWorkingPath().c_str()),
                                                 CString(client.getDataPath().c_str()), 1, nullptr, nullptr);
    EXPECT_GE(load.result, 0);
    ASSERT_EQ(pages.GetPageCount(), 1);
    // The background rect became the page colour, leaving the two pictures and the rect.
    ASSERT_EQ(pages.GetPage(0)->GetGraphicCount(), 3);
    // Both pictures load as type 8, in page order.
    EXPECT_EQ(pages.GetPage(0)->GetGraphic(0)->m_nType, 8);
    EXPECT_EQ(pages.GetPage(0)->GetGraphic(1)->m_nType, 8);
    client.DeleteWorkingFolder();
}

TEST_F(CFFShapes, PicturesAndVideos)
{
    // The first image is moved by its translate: x = 1 + 10 = 11, y = 2 + 10 = 12, and its
    // fill-opacity appears nowhere among its attributes.
    auto document = Convert(Doc("<svg:page width=\"1280\" height=\"720\">"
                                "<svg:image id=\"i\" xlink:href=\"/images/a.png\" x=\"1\" y=\"2\" width=\"30\" "
                                "height=\"40\" transform=\"translate(10,10)\" fill-opacity=\"0.5\"/>"
                                "<svg:image id=\"j\" xlink:href=\"images/b.png\" x=\"1\" y=\"2\"/>"
                                "<svg:video xlink:href=\"/videos/v.mpg\" x=\"5\" y=\"6\" width=\"320\" height=\"240\"/>"
                                "</svg:page>",
                                "<iwb:element ref=\"j\" background=\"True\"/>"));
    EXPECT_EQ(Item(*document, 0).m_elementName, L"slw:image");
    EXPECT_EQ(Item(*document, 0).m_attributes, (KEXAttributeMap{{L"x", L"11.000000"},
                                                                {L"y", L"12.000000"},
                                                                {L"width", L"30"},
                                                                {L"height", L"40"},
                                                                {L"image", L"images/a.png"},
                                                                {L"transform", L"rotate(0.000000)"},
                                                                {L"infinity", L"0"}}));
    // Paths lose their leading slash so they stay relative to the package; "True" is not "true",
    // so j stays an ordinary image.
    EXPECT_EQ(Item(*document, 1).m_attributes.at(L"image"), L"images/b.png");
    // A missing width reads as an empty string, not a default.
    EXPECT_EQ(Item(*document, 1).m_attributes.at(L"width"), L"");
    EXPECT_EQ(Item(*document, 2).m_elementName, L"slw:video");
    EXPECT_EQ(Item(*document, 2).m_attributes.at(L"link"), L"videos/v.mpg");
    // Each referenced file is listed for copying with the same relative path as source and target,
    // in page order.
    EXPECT_EQ(m_converter->copyList(), (std::vector<std::pair<std::wstring, std::wstring>>{
                                           {L"images/a.png", L"images/a.png"},
                                           {L"images/b.png", L"images/b.png"},
                                           {L"videos/v.mpg", L"videos/v.mpg"}}));
}

TEST_F(CFFShapes, BackgroundPicturePostures)
{
    struct Row {
        const char* posture; // nullptr: no posture attribute
        const char* size;
        KEXAttributeMap placement; // empty: no fixed background
    };
    // The picture's own placement, kept as written without reformatting.
    const KEXAttributeMap own{{L"x", L"10"}, {L"y", L"20"}, {L"width", L"400"}, {L"height", L"400"}};
    // Scaled-to-fit takes the smaller page-to-picture ratio and centres the result. For 400 by 400
    // on 1280 by 720: min(3.2, 1.8) = 1.8 gives 720 square, x = (1280 - 720) / 2 = 280. For 1600
    // by 400: min(0.8, 1.8) = 0.8 gives 1280 by 320, y = (720 - 320) / 2 = 200. A zero width keeps
    // the own placement.
    const Row rows[] = {
        {"scaled-to-fit", "width=\"400\" height=\"400\"",
         {{L"x", L"280.000000"}, {L"y", L"0"}, {L"width", L"720.000000"}, {L"height", L"720.000000"}}},
        {"scaled-to-fit", "width=\"1600\" height=\"400\"",
         {{L"x", L"0"}, {L"y", L"200.000000"}, {L"width", L"1280.000000"}, {L"height", L"320.000000"}}},
        {"scaled-to-fit", "width=\"0\" height=\"400\"",
         {{L"x", L"10"}, {L"y", L"20"}, {L"width", L"0"}, {L"height", L"400"}}},
        {"by-position", "width=\"400\" height=\"400\"", own},
        {nullptr, "width=\"400\" height=\"400\"", own},
        // Postures this reader does not know place the picture by position, the standard's initial placement.
        {"Scaled-To-Fit", "width=\"400\" height=\"400\"", own},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.posture ? row.posture : "(none)") + " " + row.size);
        // A fresh converter per row keeps the creator count at one; the global factory is
        // repointed at once because it still holds the converter just deleted.
        m_converter = std::make_unique<CBaseConverter>();
        KEXGetReaderFactory()->m_converter = m_converter.get();
        const std::string posture = row.posture ? std::string(" background-posture=\"") + row.posture + "\"" : "";
        auto document = Convert(Doc("<svg:page width=\"1280\" height=\"720\"><svg:image id=\"bg\" "
                                    "xlink:href=\"/images/bg.png\" x=\"10\" y=\"20\" " + std::string(row.size) +
                                    " transform=\"rotate(45)\"/></svg:page>",
                                    "<iwb:element ref=\"bg\" background=\"true\"" + posture + "/>"));
        // A background picture leaves no named item on the page.
        EXPECT_TRUE(Item(*document, 0).m_elementName.empty());
        ASSERT_EQ(m_converter->fileCreators().size(), 1u);
        auto creator = Registered<CBGFixedImageCreator>(0);
        // The rotate(45) on the picture plays no part in its placement.
        EXPECT_EQ(creator->placementAttributes, row.placement);
        EXPECT_EQ(creator->sourceImage, L"images/bg.png");
        // The page's colour goes along: the picture is drawn over it.
        EXPECT_EQ(creator->imageAttributes, (KEXAttributeMap{{L"imageWidth", L"1280.000000"},
                                                             {L"imageHeight", L"720.000000"},
                                                             {L"bg-color", L"#ffffffff"}}));
        // The page reader is the creator's delegate, so the drawn background is reported back to
        // the page.
        EXPECT_EQ(creator->delegate, dynamic_cast<CFileCreatorDelegate*>(document->m_pages[0].get()));
    }
}

TEST_F(CFFShapes, StretchedAndRepeatedBackgrounds)
{
    // The package as the converter unpacks it; a repeated background needs its picture there.
    enginetest::Scratch working;
    // Repeated pictures are looked up under process1 inside the working path, where the unpacked
    // package keeps them.
    m_tools.setWorkingPath(PathToWide(working.path()));
    enginetest::WriteFile(working / "process1/images/r.png", "picture");
    auto document = Convert(Doc("<svg:page width=\"1280\" height=\"720\">"
                                "<svg:image id=\"s\" xlink:href=\"/images/s.png\"/>"
                                "<svg:image id=\"r\" xlink:href=\"images/r.png\"/></svg:page>",
                                "<iwb:element ref=\"s\" background=\"true\" background-posture=\"stretched-to-fill\"/>"
                                "<iwb:element ref=\"r\" background=\"true\" background-posture=\"repeated\"/>"));
    const KEXAttributeMap& page = document->m_pages[0]->m_attributes;
    // A stretched background is set on the page directly, over a transparent white colour.
    EXPECT_EQ(page.at(L"bg-image"), L"images/s.png");
    EXPECT_EQ(page.at(L"bg-color"), L"#00FFFFFF");
    // Only the stretched picture is copied; the repeated one goes to a creator instead.
    EXPECT_EQ(m_converter->copyList().size(), 1u);
    ASSERT_EQ(m_converter->fileCreators().size(), 1u);
    EXPECT_EQ(Registered<CBGRepeatedImageCreator>(0)->sourceImage, L"images/r.png");

    auto missing = Convert(Doc("<svg:page><svg:image id=\"r\" xlink:href=\"images/gone.png\"/></svg:page>",
                               "<iwb:element ref=\"r\" background=\"true\" background-posture=\"repeated\"/>"));
    // The converter is shared with the first conversion, so a count still at one means the missing
    // picture registered no creator.
    EXPECT_EQ(m_converter->fileCreators().size(), 1u);
    EXPECT_EQ(missing->m_pages[0]->m_attributes.count(L"bg-image"), 0u);

    // The page takes what the creator reports, over what a picture set before.
    CBGRepeatedImageCreator made;
    made.resultAttributes = {{L"bg-image", L"./images/bgImage_1.png"}};
    // The page reader takes the report through the same onFileCreated as the shape items.
    dynamic_cast<CCFFPageReader&>(*document->m_pages[0]).onFileCreated(&made);
    EXPECT_EQ(page.at(L"bg-image"), L"./images/bgImage_1.png");
}

TEST(CFFPackageReferences, ReferencesLeadingOutOfThePackageCopyNothing)
{
    KEXInstallProgramServices();
    CKEXEngineClient client;
    ASSERT_TRUE(client.Initialize(nullptr, nullptr, nullptr, 0));
    enginetest::Scratch scratch;
    enginetest::WriteFile(scratch / "x", "outside");
    std::string items, entries;
    int n = 0;
    // Each reference is used four ways: as an image, a video, a background picture and a picture
    // inside a link.
    for (const char* href : {"../x", "/etc/passwd", "a/../../x", "http://h/x", "file:///etc/passwd",
                             "../../../../../../tmp/slw-written-outside"}) {
        const std::string id = std::to_string(n++);
        items += std::string("<svg:image id=\"i") + id + "\" xlink:href=\"" + href + "\" width=\"5\" height=\"5\"/>";
        items += std::string("<svg:video xlink:href=\"") + href + "\" width=\"5\" height=\"5\"/>";
        items += std::string("<svg:image id=\"b") + id + "\" xlink:href=\"" + href + "\" width=\"5\" height=\"5\"/>";
        items += std::string("<svg:a xlink:href=\"") + href + "\"><svg:image xlink:href=\"" + href + "\"/></svg:a>";
        // n is already incremented here, so the first reference, with n = 1, is stretched, the
        // second repeated, and so on in turn.
        entries += "<iwb:element ref=\"b" + id + "\" background=\"true\" background-posture=\"" +
                   (n % 2 ? "stretched-to-fill" : "repeated") + "\"/>";
    }
    const std::string content = Doc("<svg:page width=\"800\" height=\"600\">" + items + "</svg:page>", entries);
    const fs::path package = scratch / "hostile.iwb";
    {
        platform::zip::ZipWriter writer;
        ASSERT_EQ(writer.Create(package), 0);
        ASSERT_EQ(writer.AddEntry("content.xml", {}, content.data(), content.size()), 0);
        ASSERT_EQ(writer.Close(), 0);
    }
    int kind = 0;
    ASSERT_EQ(client.LoadFile(PathToWide(package), 1920, 1080, kind), 0);
    const fs::path data = WideToPath(client.getDataPath());
    // Everything written under the data folder must be the content or a bgImage_ picture, and none
    // may hold the text of the file outside the package.
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (entry.is_regular_file()) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "content.xml" || name.rfind("bgImage_", 0) == 0) << entry.path();
            EXPECT_NE(enginetest::ReadFile(entry.path()), "outside") << entry.path();
        }
    }
    // The deepest relative reference would reach this path under /tmp if it were followed.
    EXPECT_FALSE(fs::exists("/tmp/slw-written-outside"));
    // The scratch folder still holds only x and the package, so nothing was written beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 2);
    client.DeleteWorkingFolder();
}

} // namespace
