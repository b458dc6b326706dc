// .iwb packages opened through the engine client, as the canvas opens them: the dialects of real files give one
// native document that the document model reads; damaged and foreign files.
#include "board/document/DocumentXml.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWPageList.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/SLWConverter.h"
#include "board/engine/tests/EngineTestSupport.h"
#include "board/formats/cff/CFFConverter.h"
#include "platform/zip/ZipWriter.h"

#include <gtest/gtest.h>
#include <regex>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// One two-page document; the dialects differ in the root's namespaces and the entries' names.
struct Dialect {
    // name labels the trace, root is the opening tag of the root element, and element and group
    // are the names the dialect uses for the root entries.
    const char* name;
    const char* root;
    const char* element;
    const char* group;
};

const Dialect kDialects[] = {
    {"older namespace", "<iwb version=\"1.0\" xmlns:iwb=\"http://www.becta.org.uk/iwb\" "
                        "xmlns:svg=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">",
     "iwb:element", "iwb:group"},
    {"default namespace", "<iwb xmlns=\"http://www.imsglobal.org/xsd/iwb_v1p0\" "
                          "xmlns:svg=\"http://www.w3.org/2000/svg\" version=\"1.0\">",
     "element", "group"},
    {"prefix bound to the standard", "<iwb version=\"1.0\" xmlns:iwb=\"http://www.imsglobal.org/xsd/iwb_v1p0\" "
                                     "xmlns:svg=\"http://www.w3.org/2000/svg\">",
     "iwb:element", "iwb:group"},
};

// Both pages give their page and their first shape the same ids ("0" and "s1"). After svg:svg come
// three root entries: one for s1 with an end arrow, one group holding s2 and s3, and a second
// entry for s1 with a start arrow. This shows which entry wins when an id repeats. The svg:text is
// not expected to reach the native document.
std::string TwoPages(const Dialect& d)
{
    const std::string e = d.element, g = d.group;
    return std::string("<?xml version='1.0' encoding='UTF-8'?>\n") + d.root +
           "<svg:svg viewbox=\"0 0 1280 720\"><svg:pageset>"
           "<svg:page id=\"0\" width=\"1280\" height=\"720\">"
           "<svg:polyline id=\"s1\" points=\"10,20 30,40 50,20\" stroke=\"#0000ff\" stroke-width=\"3\"/>"
           "<svg:line id=\"s2\" x1=\"0\" y1=\"0\" x2=\"100\" y2=\"0\" stroke=\"red\" stroke-width=\"2\" transform=\"rotate(90)\"/>"
           "<svg:polyline id=\"s3\" points=\"5,5 6,6\" stroke=\"rgb(0,128,0)\" stroke-opacity=\"0.5\" stroke-width=\"1\"/>"
           "<svg:text id=\"t\">not read</svg:text>"
           "</svg:page>"
           "<svg:page id=\"0\" width=\"1280\" height=\"720\">"
           "<svg:line id=\"s1\" x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" stroke=\"#000\" stroke-width=\"4\" transform=\"translate(10, 20)\"/>"
           "</svg:page>"
           "</svg:pageset></svg:svg>\n"
           "<" + e + " ref=\"s1\" stroke-lineshape-end=\"arrow\"/>"
           "<" + g + "><" + e + " ref=\"s2\"/><" + e + " ref=\"s3\"/></" + g + ">"
           "<" + e + " ref=\"s1\" stroke-lineshape-start=\"arrow\"/>"
           "</iwb>\n";
}

// The package holds a single content.xml at the top level of the zip, as an .iwb package needs.
void WritePackage(const fs::path& package, const std::string& content)
{
    platform::zip::ZipWriter writer;
    ASSERT_EQ(writer.Create(package), 0);
    ASSERT_EQ(writer.AddEntry("content.xml", {}, content.data(), content.size()), 0);
    ASSERT_EQ(writer.Close(), 0);
}

class CFFLoad : public testing::Test {
  protected:
    void SetUp() override
    {
        // Both the native and the package converters are registered before the client starts, so a
        // load can convert an .iwb into the native form.
        KEXRegisterNativeConverter();
        KEXRegisterCFFConverter();
        ASSERT_TRUE(m_client.Initialize(nullptr, nullptr, nullptr, 0));
    }
    void TearDown() override { m_client.DeleteWorkingFolder(); }

    // The kind the client reports is ignored; 1920 by 1080 is the size passed to the load.
    int Load(const fs::path& package)
    {
        int kind = 0;
        return m_client.LoadFile(PathToWide(package), 1920, 1080, kind);
    }
    fs::path Data() { return WideToPath(m_client.getDataPath()); }
    // The native content.xml that the load leaves in the data folder.
    std::string Content() { return ReadFile(Data() / "content.xml"); }
    // Reads the converted data folder into a page list the way the canvas does.
    DocumentXmlLoad ReadDocument(CSLWPageList& pages)
    {
        return LoadDocumentXml(pages, L"", CString(m_client.getWorkingPath().c_str()),
                               CString(m_client.getDataPath().c_str()), 1, nullptr, nullptr);
    }

    Scratch m_scratch;
    CKEXEngineClient m_client;
};

TEST_F(CFFLoad, TheDialectsOfRealFilesGiveOneNativeDocument)
{
    std::vector<std::string> contents;
    for (const Dialect& dialect : kDialects) {
        SCOPED_TRACE(dialect.name);
        const fs::path package = m_scratch / "doc.iwb";
        WritePackage(package, TwoPages(dialect));
        ASSERT_EQ(Load(package), 0);
        // The os and application attributes are stripped so the rest of the converted document can
        // be compared across the dialects.
        contents.push_back(std::regex_replace(Content(), std::regex(" (os|application)=\"[^\"]*\""), ""));

        CSLWPageList pages;
        const DocumentXmlLoad load = ReadDocument(pages);
        EXPECT_EQ(load.result, 0);
        EXPECT_EQ(load.width, 1280);
        EXPECT_EQ(load.height, 720);
        ASSERT_EQ(pages.GetPageCount(), 2);
        // Page 1: the polyline and the group of the line and the second polyline; page 2: the line.
        const CSLWPage* first = pages.GetPage(0);
        ASSERT_EQ(first->GetGraphicCount(), 2);
        // The first page keeps the polyline outside the group, then the group of s2 and s3. The
        // line's rotate(90) becomes its native rotation.
        EXPECT_EQ(first->GetGraphic(0)->m_nType, 1);
        const auto* group = dynamic_cast<const CSLWGroup*>(first->GetGraphic(1));
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->GetChildCount(), 2);
        EXPECT_EQ(group->GetChild(0)->m_nType, 2);
        EXPECT_EQ(group->GetChild(0)->m_nRotation, 90);
        EXPECT_EQ(group->GetChild(1)->m_nType, 1);
        ASSERT_EQ(pages.GetPage(1)->GetGraphicCount(), 1);
        EXPECT_EQ(pages.GetPage(1)->GetGraphic(0)->m_nType, 2);
    }
    // All three dialects must convert to the same native text.
    EXPECT_EQ(contents[1], contents[0]);
    EXPECT_EQ(contents[2], contents[0]);
    // Both occurrences of s1 took the first entry naming it; colours and moves as the source has them.
    const std::string& c = contents[0];
    // The points are flattened into one comma-separated list with six decimals. The blue "#0000ff"
    // is written as "#ff0000ff", with a leading ff.
    EXPECT_NE(c.find("points=\"10.000000,20.000000,30.000000,40.000000,50.000000,20.000000\" stroke=\"#ff0000ff\""),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("stroke-lineshape-end=\"arrow\""), std::string::npos) << c;
    // The line's translate(10, 20) is applied to its points: x1 1+10=11, x2 3+10=13, y1 2+20=22,
    // y2 4+20=24.
    EXPECT_NE(c.find("x1=\"11.000000\" x2=\"13.000000\" y1=\"22.000000\" y2=\"24.000000\""), std::string::npos) << c;
    // The second entry naming s1 is not applied to either shape.
    EXPECT_EQ(c.find("stroke-lineshape-start=\"arrow\""), std::string::npos) << c;
    // rgb(0,128,0) with stroke-opacity 0.5 gives 0.5×255 = 127.5, written as alpha 80 (128) in
    // front of 008000.
    EXPECT_NE(c.find("stroke=\"#80008000\""), std::string::npos) << c;
}

// Opens 100000 svg:g elements that are never closed. The load must fail with -2 rather than
// exhaust the stack.
TEST_F(CFFLoad, DeeplyNestedContentFailsCleanly)
{
    std::string content = "<?xml version=\"1.0\"?><iwb version=\"1.0\" xmlns:svg=\"s\"><svg:svg viewbox=\"0 0 1 1\">"
                          "<svg:pageset><svg:page>";
    for (int i = 0; i < 100000; ++i) {
        content += "<svg:g>";
    }
    const fs::path package = m_scratch / "deep.iwb";
    WritePackage(package, content);
    EXPECT_EQ(Load(package), -2);

    // The engine goes on working.
    WritePackage(package, TwoPages(kDialects[0]));
    EXPECT_EQ(Load(package), 0);
}

TEST_F(CFFLoad, RootWithoutPageSetOpensAsOnePage)
{
    // Written by hand in the older dialect: items directly in svg:svg, pictures, texts and a link.
    // The shared data folder lies beside the checkout, or beside the folder of a worktree.
    fs::path sample = fs::path(SLW_SOURCE_DIR) / "../shared/data/iwb/chess1.iwb";
    // Walks up from the parent of the source folder until the sample is found. has_relative_path
    // turns false at the root, which ends the loop.
    for (fs::path dir = fs::path(SLW_SOURCE_DIR).parent_path(); !fs::exists(sample) && dir.has_relative_path();
         dir = dir.parent_path()) {
        sample = dir / "shared/data/iwb/chess1.iwb";
    }
    // The test is skipped rather than failed when no checkout has the shared data.
    if (!fs::exists(sample)) {
        GTEST_SKIP() << "no " << sample;
    }
    ASSERT_EQ(Load(sample), 0);
    CSLWPageList pages;
    const DocumentXmlLoad load = ReadDocument(pages);
    EXPECT_GE(load.result, 0);
    ASSERT_EQ(pages.GetPageCount(), 1);
    EXPECT_EQ(load.width, 1000);
    EXPECT_EQ(load.height, 760);
    // The 35 pictures of the page at their places, and the licence link around the last one.
    const CSLWPage* page = pages.GetPage(0);
    // 36 items: the 35 pictures plus one link.
    ASSERT_EQ(page->GetGraphicCount(), 36);
    int links = 0;
    for (int i = 0; i < page->GetGraphicCount(); ++i) {
        const int type = page->GetGraphic(i)->m_nType;
        links += type == GRAPHIC_LINK;
        EXPECT_TRUE(type == GRAPHIC_IMAGE || type == GRAPHIC_LINK) << i << ": " << type;
    }
    EXPECT_EQ(links, 1);
    // The first picture spans from (122, 0) to (878, 760), a box 756 wide and 760 high.
    const auto& board = page->GetGraphic(0)->m_points;
    ASSERT_EQ(board.size(), 2u);
    EXPECT_FLOAT_EQ(board[0].X, 122);
    EXPECT_FLOAT_EQ(board[0].Y, 0);
    EXPECT_FLOAT_EQ(board[1].X, 122 + 756);
    EXPECT_FLOAT_EQ(board[1].Y, 760);
    EXPECT_TRUE(fs::is_regular_file(Data() / "images" / "chessboard_background.png"));

    // Saved as .slw and opened again, the licence link keeps its target and picture.
    const fs::path slw = m_scratch / "chess1.slw";
    // Saves the loaded document as .slw at 1000 by 760 and opens that file again.
    ASSERT_EQ(m_client.SaveFile(PathToWide(slw), 1000, 760), 0);
    ASSERT_EQ(Load(slw), 0);
    CSLWPageList again;
    EXPECT_GE(ReadDocument(again).result, 0);
    ASSERT_EQ(again.GetPageCount(), 1);
    ASSERT_EQ(again.GetPage(0)->GetGraphicCount(), 36);
    EXPECT_EQ(again.GetPage(0)->GetGraphic(35)->m_nType, GRAPHIC_LINK);
    EXPECT_NE(Content().find("creativecommons.org/licenses/by-nc-sa/2.0/uk/"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(Data() / "images" / "CC-logo-88x31.png"));
}

} // namespace
