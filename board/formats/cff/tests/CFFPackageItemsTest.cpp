// A document with every item kind, made with the document model and saved as .iwb through the engine client:
// the package's structure, its files and its content.xml against a golden file.
#include "board/document/DocumentXml.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXProgramServices.h"
#include "board/engine/KEXRichText.h"
#include "board/engine/KEXToolsWin.h"
#include "board/formats/cff/tests/CFFAllKindsDocument.h"
#include "board/formats/cff/tests/CFFTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace cfftest;
namespace fs = std::filesystem;

namespace {

class CFFPackageItemsTest : public testing::Test {
  protected:
    void SetUp() override
    {
        KEXInstallProgramServices();
        KEXSetRichTextWithoutControl(true);
        ASSERT_TRUE(m_client.Initialize(nullptr, nullptr, nullptr, 0));
        m_tools.m_richTextWithoutControl = true;
    }
    void TearDown() override
    {
        m_client.DeleteWorkingFolder();
        KEXSetRichTextWithoutControl(false);
    }
    fs::path Data() { return WideToPath(m_client.getDataPath()); }
    // Writes the document into the engine's data folder as the canvas does before a save.
    void WriteDocument()
    {
        CSLWPageList pages;
        BuildDocument(pages, m_tools.createRichText({{{L"CDATA", widenBytes("open the site")}}}));
        ASSERT_EQ(0, SaveDocumentXml(pages, L"", CString(m_client.getWorkingPath().c_str()),
                                     CString(m_client.getDataPath().c_str()), 640, 480, 1));
        slwtest::WriteFile(Data() / "images" / "linkpic.png", slwtest::ReadFile(Data() / "images" / "image0000.png"));
        slwtest::WriteFile(Data() / "movie.mp4", "a video of the document");
    }
    int Save(const fs::path& target) { return m_client.SaveFile(PathToWide(target), 640, 480); }

    slwtest::TempFolder m_folder;
    CKEXEngineClient m_client;
    CKEXToolsWin m_tools;
};

} // namespace

TEST_F(CFFPackageItemsTest, EveryKindSavesAsVectorElements)
{
    WriteDocument();
    const fs::path package = m_folder.path() / "all.iwb";
    ASSERT_EQ(0, Save(package));

    // Root entries: the stroke's record (strokes always have one), the arrow line's, the backgrounds; two groups.
    const fs::path content = CheckIwbPackage(package, m_folder.path() / "unpacked", 3, 6, 2);
    const fs::path goldenFile = fs::path(SLW_SOURCE_DIR) / "board/formats/cff/tests/data/all-kinds.xml";
    const std::string written = slwtest::ReadFile(content);
    // After an intended change of the output: SLW_UPDATE_GOLDEN=1 writes the new golden file (then review it).
    if (std::getenv("SLW_UPDATE_GOLDEN")) {
        slwtest::WriteFile(goldenFile, written);
    }
    const std::string golden = slwtest::ReadFile(goldenFile);
    EXPECT_EQ(golden, written);

    // Only pictures of the document and page backgrounds are pictures; every shape is a vector element.
    std::set<std::string> pictures;
    for (const std::string& entry : ZipEntries(package)) {
        if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".png") == 0) {
            pictures.insert(entry);
        }
    }
    EXPECT_EQ((std::set<std::string>{"images/image0000.png", "images/linkpic.png", "images/page1.svg_BG_Image.png",
                                     "images/page2.svg_BG_Image.png"}),
              pictures);
    EXPECT_EQ(1u, ZipEntries(package).count("movie.mp4"));
    for (const char* kind : {"polyline", "line", "circle", "ellipse", "polygon", "textarea", "video", "a"}) {
        EXPECT_NE("0", XPath(content, std::string("count(//*[local-name()='") + kind + "'])")) << kind;
    }
    EXPECT_EQ("4", XPath(content, "count(//*[local-name()='image'])")); // picture, link picture, two backgrounds

    // The text's lines and characters as an outside reader sees them.
    const std::string area = "//*[local-name()='textarea' and not(parent::*[local-name()='a'])]";
    EXPECT_EQ("tspan tbreak tspan ", XPath(content, "concat(local-name(" + area + "/*[1]), ' ', local-name(" + area +
                                                        "/*[2]), ' ', local-name(" + area + "/*[3]), ' ')"));
    EXPECT_EQ("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC", XPath(content, "string(" + area + "/*[1])"));
    EXPECT_EQ("zweite Zeile", XPath(content, "string(" + area + "/*[3])"));
}

TEST_F(CFFPackageItemsTest, EmptyStrokeColourFailsTheSave)
{
    const fs::path target = m_folder.path() / "old.iwb";
    slwtest::WriteFile(target, "previous");
    slwtest::WriteFile(Data() / "content.xml",
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<slw version=\"1.0\" width=\"64.000000\" "
                       "height=\"48.000000\"><slw:page bg-color=\"#FFFFFFFF\"><slw:rectangle x=\"1\" y=\"1\" "
                       "width=\"5\" height=\"5\" fill=\"none\" stroke=\"\" stroke-width=\"1\"/></slw:page></slw>");
    EXPECT_EQ(-5, Save(target));
    EXPECT_EQ("previous", slwtest::ReadFile(target));
    EXPECT_EQ(nullptr, KEXGetWriterFactory());
}
