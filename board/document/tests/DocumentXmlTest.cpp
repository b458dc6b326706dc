/*
 * Tests saving a page list to a content file and loading it back. A fixture with every object kind
 * and background is compared with a stored golden file and then read back field by field. Further
 * cases cover a large document, forced object-model and stream-write failures, picture references
 * that leave the data folder, and pictures shared across many pages. Each test works in its own
 * private temporary folder, which TearDown removes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "board/document/DocumentXml.h"
#include "board/document/SLWBezierPath.h"
#include "board/document/SLWCircle.h"
#include "board/document/SLWContentXml.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWLine.h"
#include "board/document/SLWNonSupport.h"
#include "board/document/SLWPageList.h"
#include "board/document/SLWRectangle.h"
#include "board/document/SLWText.h"
#include "board/document/SLWTriangle.h"
#include "board/services/ImageFiles.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/base/testing/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Gives the object the two corners (x, y) and (x + w, y + h), copies them as its committed points,
// and rebuilds the frame and handles from them.
template <class T>
T* Framed(T* object, float x, float y, float w, float h)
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
    for (int i = 0; i < points; ++i)
        stroke->m_points.emplace_back(x + i * 2.5f, y + (i % 3) * 1.25f);
    stroke->m_committed = stroke->m_points;
    stroke->m_bFinished = 1;
    stroke->m_clrStroke = 0xFF0078FF;
    stroke->m_nStrokeWidth = 10;
    stroke->UpdateFrame();
    stroke->UpdateHandles();
    return stroke;
}

// Layout callback for loading that ignores its arguments and returns 1.
int LayOut(void*, CSLWGraphic*, int) { return 1; }

void Add(CSLWPage* page, CSLWGraphic* object)
{
    object->AssignNewId(page, TRUE);
    page->m_graphics.Add(object);
}

// Pages with every object kind and every kind of background.
void BuildFixture(CSLWPageList& pages)
{
    auto* objects = new CSLWPage();
    Add(objects, Stroke(10, 20, 4));
    auto* line = Framed(new CSLWLine(), 5, 5, 100, 50);
    line->m_strDashArray = L"4,2";
    Add(objects, line);
    auto* circle = Framed(new CSLWCircle(), 50, 60, 40, 40);
    circle->m_bRegular = 1;
    circle->m_clrFill = 0xFFFF0000;
    circle->m_clrStroke = 0xFFFF0000;
    Add(objects, circle);
    auto* rectangle = Framed(new CSLWRectangle(), 200, 100, 80, 30);
    rectangle->m_nRotation = 30;
    Add(objects, rectangle);
    auto* triangle = Framed(new CSLWTriangle(), 300, 340, 60, -40);  // a lower triangle keeps its lower corner first
    triangle->m_nTriangleType = 1;
    Add(objects, triangle);
    CDIB pixels;
    pixels.Create(8, 6, 32);
    for (int i = 0; i < 8 * 6; ++i)
        reinterpret_cast<DWORD*>(pixels.m_pBits)[i] = 0xFF00FF00;
    auto* picture = Framed(new CSLWImage(), 400, 10, 80, 60);
    picture->SetPicture(pixels);
    Add(objects, picture);
    auto* text = Framed(new CSLWText(), 20, 400, 200, 60);
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs18 Hello}";
    text->SetRtfText(reinterpret_cast<BYTE*>(rtf.data()), static_cast<UINT>(rtf.size() + 1), TRUE, nullptr);
    text->m_clrFill = 0xFFFFFF00;
    Add(objects, text);
    auto* video = Framed(new CSLWNonSupport(19), 500, 500, 64, 48);
    video->m_strLink = L"movie.mp4";
    Add(objects, video);
    auto* link = Framed(new CSLWNonSupport(20), 600, 500, 64, 48);
    link->m_strLink = L"https://example.invalid/";
    link->m_strText = L"site";
    Add(objects, link);
    auto* group = new CSLWGroup();
    group->m_children.Add(Stroke(700, 100, 3));
    group->m_children.Add(Framed(new CSLWRectangle(), 720, 140, 30, 20));
    group->UpdateFrame();
    group->UpdateHandles();
    Add(objects, group);
    objects->m_nBackType = 0;
    objects->m_clrBack = 0xFFEEEEEE;
    pages.m_pages.Add(objects);

    // Three empty pages with background types 4, 15 and 19, then a page whose background picture
    // comes from a 64 by 36 capture and loads back 640 wide.
    for (int kind : {4, 15, 19}) {
        auto* page = new CSLWPage();
        page->m_nBackType = kind;
        pages.m_pages.Add(page);
    }
    auto* pictured = new CSLWPage();
    CDIB capture;
    capture.Create(64, 36, 32);
    pictured->SetBackgroundImage(capture, 640, 480, FALSE, 1);
    pages.m_pages.Add(pictured);
    pages.m_nCurrent = 0;
}

class DocumentXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = MakePrivateTempDir("docxml-doc-");
        m_work = CString(PathToWide(m_dir));
        m_data = CString(PathToWide(m_dir / "data"));
    }
    void TearDown() override { RemoveTreeNoFollow(m_dir); }
    fs::path Content() const { return m_dir / "data" / "content.xml"; }

    fs::path m_dir;
    CString m_work, m_data;
};

}  // namespace

TEST_F(DocumentXml, GoldenContentFile)
{
    CSLWPageList pages;
    BuildFixture(pages);
    ASSERT_EQ(SaveDocumentXml(pages, L"", m_work, m_data, 640, 480, 1), 0);
    // The system description and the time of the save differ from run to run.
    const std::string written = std::regex_replace(slwtest::ReadFile(Content()), std::regex(" os=\"[^\"]*\" date=\"[^\"]*\""),
                                                   " os=\"OS\" date=\"DATE\"");
    const std::string golden = slwtest::ReadFile(fs::path(SLW_SOURCE_DIR) / "board/document/tests/data/golden-content.xml");
    // The whole file must match the stored golden copy byte for byte once the os and date values
    // are replaced.
    EXPECT_EQ(written, golden);
    EXPECT_TRUE(fs::exists(m_dir / "data" / "images" / "image0000.png"));  // the picture object
    EXPECT_TRUE(fs::exists(m_dir / "data" / "images" / "image0001.png"));  // the page picture
    EXPECT_FALSE(fs::exists(m_dir / "data" / "images" / "image0002.png"));
}

TEST_F(DocumentXml, EveryKindComesBackAsItWasWritten)
{
    CSLWPageList pages;
    BuildFixture(pages);
    ASSERT_EQ(SaveDocumentXml(pages, L"", m_work, m_data, 640, 480, 1), 0);

    CSLWPageList back;
    const DocumentXmlLoad load = LoadDocumentXml(back, L"", m_work, m_data, 1, LayOut, nullptr);
    ASSERT_EQ(load.result, 0);
    EXPECT_EQ(load.width, 640);
    EXPECT_EQ(load.height, 480);
    ASSERT_EQ(back.GetPageCount(), pages.GetPageCount());
    EXPECT_EQ(back.m_nCurrent, 0);
    for (int p = 0; p < pages.GetPageCount(); ++p) {
        const CSLWPage* a = pages.GetPage(p);
        const CSLWPage* b = back.GetPage(p);
        // Two values are expected to change: background type 19 comes back as 0, and object type 3
        // comes back as 4, the type whose element name it is written under. Every object's
        // infinite-duplicate flag comes back 0.
        EXPECT_EQ(b->m_nBackType, a->m_nBackType == 19 ? 0 : a->m_nBackType) << p;
        ASSERT_EQ(b->GetGraphicCount(), a->GetGraphicCount()) << p;
        for (int i = 0; i < a->GetGraphicCount(); ++i) {
            const CSLWGraphic* x = a->GetGraphic(i);
            const CSLWGraphic* y = b->GetGraphic(i);
            EXPECT_EQ(y->m_nType, x->m_nType == 3 ? 4 : x->m_nType) << i;
            EXPECT_EQ(y->m_nRotation, x->m_nRotation) << i;
            EXPECT_EQ(y->m_clrStroke, x->m_clrStroke) << i;
            EXPECT_EQ(y->m_clrFill, x->m_clrFill) << i;
            EXPECT_EQ(y->m_nStrokeWidth, x->m_nStrokeWidth) << i;
            EXPECT_EQ(y->m_strDashArray, x->m_strDashArray) << i;
            EXPECT_EQ(y->m_bInfinite, 0) << i;
            // Groups (type 12) are compared without their points.
            if (x->m_nType != 12) {
                ASSERT_EQ(y->m_points.size(), x->m_points.size()) << i;
                for (size_t k = 0; k < x->m_points.size(); ++k) {
                    EXPECT_NEAR(y->m_points[k].X, x->m_points[k].X, 1e-4) << i;
                    EXPECT_NEAR(y->m_points[k].Y, x->m_points[k].Y, 1e-4) << i;
                }
            }
        }
    }
    EXPECT_EQ(back.GetPage(4)->m_nBackType, 17);
    EXPECT_EQ(back.GetPage(4)->m_dibBack.m_nWidth, 640);
}

TEST_F(DocumentXml, SixHundredPagesLoadWhole)
{
    CSLWPageList pages;
    // Each of the 600 pages holds one two-point stroke, and load.pages reports how many pages were
    // read.
    for (int i = 0; i < 600; ++i) {
        auto* page = new CSLWPage();
        Add(page, Stroke(static_cast<float>(i % 100), 5, 2));
        pages.m_pages.Add(page);
    }
    ASSERT_EQ(SaveDocumentXml(pages, L"", m_work, m_data, 800, 600, 1), 0);
    CSLWPageList back;
    const DocumentXmlLoad load = LoadDocumentXml(back, L"", m_work, m_data, 1, nullptr, nullptr);
    EXPECT_EQ(load.result, 0);
    EXPECT_EQ(load.pages, 600);
    EXPECT_EQ(back.GetPageCount(), 600);
    EXPECT_EQ(back.GetPage(599)->GetGraphicCount(), 1);
}

TEST_F(DocumentXml, ObjectModelFailuresEndTheSaveOrLoadCleanly)
{
    CSLWPageList pages;
    BuildFixture(pages);
    ASSERT_EQ(SaveDocumentXml(pages, L"", m_work, m_data, 640, 480, 1), 0);
    const std::string before = slwtest::ReadFile(Content());

    // A call that fails somewhere inside the objects of the first page.
    for (int after : {20, 60, 140}) {
        // Each count makes the injected object-model failure strike at a different point of the
        // save.
        platform::fault::ScopedFault fail("xml-dom", after);
        EXPECT_LT(SaveDocumentXml(pages, L"", m_work, m_data, 640, 480, 1), 0) << after;
    }
    // None of the failed saves may replace the content file written first.
    EXPECT_EQ(slwtest::ReadFile(Content()), before);

    for (int after : {30, 90}) {
        CSLWPageList back;
        platform::fault::ScopedFault fail("xml-dom", after);
        EXPECT_LT(LoadDocumentXml(back, L"", m_work, m_data, 1, LayOut, nullptr).result, 0) << after;
    }
}

TEST_F(DocumentXml, UnreadableDocumentsLeaveThePagesAlone)
{
    CSLWPageList pages;
    pages.m_pages.Add(new CSLWPage());
    pages.m_nCurrent = 0;
    fs::create_directories(m_dir / "data");
    // The root has only a version attribute, which the root checks refuse.
    std::ofstream(Content()) << "<slw version=\"1.1\"/>";
    const DocumentXmlLoad load = LoadDocumentXml(pages, L"", m_work, m_data, 1, nullptr, nullptr);
    EXPECT_EQ(load.result, -2);
    EXPECT_EQ(pages.GetPageCount(), 1);
}

TEST_F(DocumentXml, PicturesOutsideTheDataFolderAreMissing)
{
    fs::create_directories(m_dir / "data");
    {
        CDIB secret;
        secret.Create(4, 4, 32);
        ASSERT_EQ(SaveDibAsImage(PathToWide(m_dir / "secret.png").c_str(), L"image/png", secret, FALSE), 0);
    }
    // Both the page background and the picture element refer to a file one level above the data
    // folder.
    std::ofstream(Content())
        << "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><slw version=\"1.0\" "
           "xmlns:slw=\"http://www.w3.org/2001/XMLSchema-instance\" application=\"Slatewise Ver.5.20\" "
           "file-type=\"slw-data\" width=\"800.000000\" height=\"600.000000\" screen=\"1.000000\"><slw:page "
           "bg-image=\"..\\secret.png\"><slw:image transform=\"rotate(0.000000)\" infinity=\"0.000000\" x=\"1\" "
           "y=\"1\" width=\"10\" height=\"10\" image=\"..\\secret.png\"/><slw:line transform=\"rotate(0.000000)\" "
           "x1=\"1\" y1=\"1\" x2=\"5\" y2=\"5\" stroke-width=\"1\" stroke=\"#FF000000\"/></slw:page></slw>";
    CSLWPageList back;
    const DocumentXmlLoad load = LoadDocumentXml(back, L"", m_work, m_data, 1, nullptr, nullptr);
    EXPECT_EQ(load.result, 2);  // the picture element is skipped; the line is read
    ASSERT_EQ(back.GetPageCount(), 1);
    EXPECT_EQ(back.GetPage(0)->GetGraphicCount(), 1);
    EXPECT_EQ(back.GetPage(0)->GetGraphic(0)->m_nType, 2);
    // The background reference is dropped too, so the page keeps type 0 and no picture bits.
    EXPECT_EQ(back.GetPage(0)->m_nBackType, 0);
    EXPECT_EQ(back.GetPage(0)->m_dibBack.m_pBits, nullptr);
}

// Pages are read on several threads: they must still come back in order, share a picture file across the whole
// document, and drop an unreadable picture as a single reader would.
TEST_F(DocumentXml, ManyPagesComeBackInOrderSharingTheirPictures)
{
    // Page p holds p % 4 + 1 strokes starting at x = p. Pages 3 and 20 also get a picture, and
    // page 41 gets a group whose first child copies page 3's picture.
    constexpr int kPages = 45, kShared = 3, kBroken = 20, kGrouped = 41;
    CDIB pixels;
    pixels.Create(8, 6, 32);
    for (int i = 0; i < 8 * 6; ++i)
        reinterpret_cast<DWORD*>(pixels.m_pBits)[i] = 0xFF102030;
    CSLWPageList pages;
    CSLWImage* shared = nullptr;
    for (int p = 0; p < kPages; ++p) {
        auto* page = new CSLWPage();
        for (int s = 0; s <= p % 4; ++s)
            Add(page, Stroke(static_cast<float>(p), 10.0f * s, 3));
        if (p == kShared || p == kBroken) {
            auto* picture = Framed(new CSLWImage(), 100, 100, 80, 60);
            picture->SetPicture(pixels);
            Add(page, picture);
            if (p == kShared)
                shared = picture;
        }
        if (p == kGrouped) {
            auto* copy = Framed(new CSLWImage(), 300, 100, 40, 30);
            // The copy takes its picture from the page-3 object, so the save writes one file for
            // both, as the image0002 check below confirms.
            copy->CopyExtra(shared, FALSE);
            auto* group = new CSLWGroup();
            group->m_children.Add(copy);
            group->m_children.Add(Framed(new CSLWRectangle(), 360, 140, 30, 20));
            group->UpdateFrame();
            group->UpdateHandles();
            Add(page, group);
        }
        pages.m_pages.Add(page);
    }
    ASSERT_EQ(SaveDocumentXml(pages, L"", m_work, m_data, 800, 600, 1), 0);
    // The shared picture is written once, first; the one on the broken page second.
    ASSERT_FALSE(fs::exists(m_dir / "data" / "images" / "image0002.png"));
    // Overwriting image0001, page 20's picture, makes only that picture unreadable.
    std::ofstream(m_dir / "data" / "images" / "image0001.png", std::ios::trunc) << "not a picture";

    CSLWPageList back;
    const DocumentXmlLoad load = LoadDocumentXml(back, L"", m_work, m_data, 1, nullptr, nullptr);
    EXPECT_EQ(load.result, 2);  // the unreadable picture is skipped, nothing else
    ASSERT_EQ(load.pages, kPages);
    ASSERT_EQ(back.GetPageCount(), kPages);
    for (int p = 0; p < kPages; ++p) {
        const CSLWPage* page = back.GetPage(p);
        const int strokes = p % 4 + 1;
        // Page 20 loses its picture, so only pages 3 and 41 count one object beyond their strokes.
        const int extra = p == kShared || p == kGrouped ? 1 : 0;
        ASSERT_EQ(page->GetGraphicCount(), strokes + extra) << p;
        for (int s = 0; s < strokes; ++s)
            EXPECT_EQ(page->GetGraphic(s)->m_points.front().X, static_cast<float>(p)) << p;
    }
    // Page 3 has 3 % 4 + 1 = 4 strokes, so its picture is at index 4; page 41 has 41 % 4 + 1 = 2,
    // so its group is at index 2.
    auto* first = dynamic_cast<CSLWImage*>(back.GetPage(kShared)->GetGraphic(kShared % 4 + 1));
    auto* group = dynamic_cast<CSLWGroup*>(back.GetPage(kGrouped)->GetGraphic(kGrouped % 4 + 1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(group, nullptr);
    auto* second = dynamic_cast<CSLWImage*>(group->GetChild(0));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->m_pData, nullptr);
    EXPECT_EQ(second->m_pData, first->m_pData);
    // Both loaded objects hold the same picture data, counted once per holder.
    EXPECT_EQ(first->m_pData->m_nRefCount, 2);
    // Alpha is masked off, and the colour bits must be those filled in above.
    EXPECT_EQ(reinterpret_cast<const DWORD*>(first->m_pData->m_pDib->m_pBits)[0] & 0x00FFFFFFu, 0x102030u);
}

// Pictures are encoded beside the pages: one that cannot be written still fails the save as the first failure,
// and the content file stays as it was.
TEST_F(DocumentXml, APictureThatCannotBeWrittenFailsTheSaveOfManyPages)
{
    CSLWPageList pages;
    for (int p = 0; p < 24; ++p) {
        auto* page = new CSLWPage();
        Add(page, Stroke(5, 5, 3));
        CDIB pixels;
        pixels.Create(16, 16, 32);
        for (int i = 0; i < 16 * 16; ++i)
            reinterpret_cast<DWORD*>(pixels.m_pBits)[i] = 0xFF000000u | static_cast<DWORD>(p * 997 + i);
        auto* picture = Framed(new CSLWImage(), 10, 10, 16, 16);
        picture->SetPicture(pixels);
        Add(page, picture);
        pages.m_pages.Add(page);
    }
    ASSERT_EQ(SaveDocumentXml(pages, L"", m_work, m_data, 800, 600, 1), 0);
    const std::string before = slwtest::ReadFile(Content());
    // The extra stroke makes the next content differ from the saved file, so an unchanged file
    // shows that the failed saves wrote nothing over it.
    Add(pages.GetPage(0), Stroke(50, 50, 3));
    for (const int after : {0, 11, 23}) {
        // Whichever stream write the fault strikes, the save must report XML_DISK_FULL.
        platform::fault::ScopedFault full("stream-write", after);
        EXPECT_EQ(SaveDocumentXml(pages, L"", m_work, m_data, 800, 600, 1), XML_DISK_FULL) << after;
    }
    EXPECT_EQ(slwtest::ReadFile(Content()), before);
}
