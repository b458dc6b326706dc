// A document with every item kind, made with the document model and saved as .iwb through the engine client:
// the package's structure, its files and its content.xml against a golden file.
#include "board/document/DocumentXml.h"
#include "board/document/SLWBezierPath.h"
#include "board/document/SLWCircle.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWLine.h"
#include "board/document/SLWNonSupport.h"
#include "board/document/SLWPageList.h"
#include "board/document/SLWRectangle.h"
#include "board/document/SLWText.h"
#include "board/document/SLWTriangle.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXProgramServices.h"
#include "board/engine/KEXRichText.h"
#include "board/engine/KEXToolsWin.h"
#include "board/formats/cff/tests/CFFTestSupport.h"
#include "board/services/DIB.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace cfftest;
namespace fs = std::filesystem;

namespace {

template <class T> T* Framed(T* object, float x, float y, float w, float h)
{
    object->m_points = {Gdiplus::PointF(x, y), Gdiplus::PointF(x + w, y + h)};
    object->m_committed = object->m_points;
    object->UpdateFrame();
    object->UpdateHandles();
    return object;
}

CSLWBezierPath* Stroke(float x, float y, int points)
{
    auto* stroke = new CSLWBezierPath();
    for (int i = 0; i < points; ++i) {
        stroke->m_points.emplace_back(x + i * 2.5f, y + (i % 3) * 1.25f);
    }
    stroke->m_committed = stroke->m_points;
    stroke->m_bFinished = 1;
    stroke->m_clrStroke = 0x800078FF;
    stroke->m_nStrokeWidth = 10;
    stroke->UpdateFrame();
    stroke->UpdateHandles();
    return stroke;
}

void Add(CSLWPage* page, CSLWGraphic* object)
{
    object->AssignNewId(page, TRUE);
    page->m_graphics.Add(object);
}

CSLWGroup* Group(std::initializer_list<CSLWGraphic*> members, int rotation)
{
    auto* group = new CSLWGroup();
    for (CSLWGraphic* member : members) {
        group->m_children.Add(member);
    }
    group->UpdateFrame();
    group->UpdateHandles();
    if (rotation != 0) {
        // Turned as the canvas turns a selection: about the group's centre, members included.
        group->m_nPendingRotation = rotation;
        group->m_ptPivot = group->m_ptCenter;
        group->ApplyTransform(nullptr, nullptr, FALSE);
    }
    return group;
}

// One page of every item kind, one of a pattern and one of a picture background.
void BuildDocument(CSLWPageList& pages, const std::wstring& linkText)
{
    auto* page = new CSLWPage();
    Add(page, Stroke(10, 20, 4));
    auto* line = Framed(new CSLWLine(), 5, 5, 100, 50);
    line->m_strDashArray = L"4,2";
    line->m_strEndShape = L"arrow";
    line->m_nStrokeWidth = 3;
    Add(page, line);
    auto* circle = Framed(new CSLWCircle(), 50, 60, 40, 40);
    circle->m_bRegular = 1;
    circle->m_clrFill = 0x80FF0000;
    Add(page, circle);
    Add(page, Framed(new CSLWCircle(), 150, 60, 80, 40));
    auto* rectangle = Framed(new CSLWRectangle(), 200, 100, 80, 30);
    rectangle->m_nRotation = 30;
    rectangle->m_clrStroke = 0;
    Add(page, rectangle);
    auto* triangle = Framed(new CSLWTriangle(), 300, 300, 60, 40);
    triangle->m_nTriangleType = 0;
    Add(page, triangle);
    CDIB pixels;
    pixels.Create(8, 6, 32);
    for (int i = 0; i < 8 * 6; ++i) {
        reinterpret_cast<DWORD*>(pixels.m_pBits)[i] = 0xFF00FF00;
    }
    auto* picture = Framed(new CSLWImage(), 400, 10, 80, 60);
    picture->SetPicture(pixels);
    Add(page, picture);
    auto* text = Framed(new CSLWText(), 20, 400, 200, 60);
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Gr\\u252?\\u223?e \\u26085?\\u26412?\\par "
                      "zweite Zeile}";
    text->SetRtfText(reinterpret_cast<BYTE*>(rtf.data()), static_cast<UINT>(rtf.size() + 1), TRUE, nullptr);
    Add(page, text);
    auto* video = Framed(new CSLWNonSupport(19), 500, 500, 64, 48);
    video->m_strLink = L"movie.mp4";
    Add(page, video);
    auto* link = Framed(new CSLWNonSupport(20), 600, 500, 64, 48);
    link->m_strLink = L"https://example.invalid/";
    link->m_strText = CString(linkText.c_str());
    link->m_strImage = L".\\images\\linkpic.png";
    Add(page, link);
    Add(page, Group({Stroke(700, 100, 3), Framed(new CSLWRectangle(), 720, 140, 30, 20)}, 0));
    Add(page, Group({Framed(new CSLWCircle(), 800, 100, 40, 20), Framed(new CSLWTriangle(), 860, 100, 20, 20)}, 30));
    page->m_nBackType = 0;
    page->m_clrBack = 0xFFEEEEEE;
    pages.m_pages.Add(page);

    auto* pattern = new CSLWPage();
    pattern->m_nBackType = 3;
    pages.m_pages.Add(pattern);
    auto* pictured = new CSLWPage();
    CDIB capture;
    capture.Create(64, 36, 32);
    pictured->SetBackgroundImage(capture, 640, 480, FALSE, 1);
    pages.m_pages.Add(pictured);
    pages.m_nCurrent = 0;
}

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
