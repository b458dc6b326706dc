// The every-kind document saved as .iwb through the engine client and opened again: what each item comes back as.
#include "board/document/DocumentXml.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXProgramServices.h"
#include "board/engine/KEXRichText.h"
#include "board/engine/KEXToolsWin.h"
#include "board/formats/cff/tests/CFFAllKindsDocument.h"
#include "board/formats/cff/tests/CFFTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

using namespace cfftest;
namespace fs = std::filesystem;

namespace {

class CFFRoundTrip : public testing::Test {
  protected:
    void SetUp() override
    {
        // The program services and the rich-text setting are in place before the client
        // initializes.
        KEXInstallProgramServices();
        KEXSetRichTextWithoutControl(true);
        ASSERT_TRUE(m_client.Initialize(nullptr, nullptr, nullptr, 0));
        m_tools.m_richTextWithoutControl = true;
    }
    void TearDown() override
    {
        // Removes the client's working folder after each test.
        m_client.DeleteWorkingFolder();
        KEXSetRichTextWithoutControl(false);
    }
    // The client's data folder, which holds content.xml, the images folder and the other media
    // files.
    fs::path Data() { return WideToPath(m_client.getDataPath()); }
    DocumentXmlLoad Read(CSLWPageList& pages)
    {
        // Loads the native content.xml from the working and data folders into a page list.
        return LoadDocumentXml(pages, L"", CString(m_client.getWorkingPath().c_str()),
                               CString(m_client.getDataPath().c_str()), 1, nullptr, nullptr);
    }

    slwtest::TempFolder m_folder;
    CKEXEngineClient m_client;
    CKEXToolsWin m_tools;
};

// The box of an item's points, as left, top, right, bottom.
struct Box {
    double l, t, r, b;
    double cx() const { return (l + r) / 2; }
    double cy() const { return (t + b) / 2; }
};

Box BoxOf(const CSLWGraphic& item)
{
    // The box starts inside out so the first point sets every side; an item without points keeps
    // this inverted box.
    Box box{1e9, 1e9, -1e9, -1e9};
    for (const auto& p : item.m_points) {
        box = {std::min<double>(box.l, p.X), std::min<double>(box.t, p.Y), std::max<double>(box.r, p.X),
               std::max<double>(box.b, p.Y)};
    }
    return box;
}

// A shape drawn into a picture: the picture keeps the shape's turn and centre and holds its box; an outline that is
// drawn leaves the picture no more than one stroke width (and the rounding to whole pixels) larger on any side.
void ExpectPictureOfShape(const CSLWGraphic& shape, const CSLWGraphic& picture, bool outlined)
{
    EXPECT_EQ(GRAPHIC_IMAGE, picture.m_nType);
    EXPECT_EQ(shape.m_nRotation, picture.m_nRotation);
    const Box s = BoxOf(shape), p = BoxOf(picture);
    const double w = shape.m_nStrokeWidth;
    // The centres may differ by one stroke width; with a width of 0 they must match exactly.
    EXPECT_NEAR(s.cx(), p.cx(), w);
    EXPECT_NEAR(s.cy(), p.cy(), w);
    EXPECT_LE(p.l, s.l);
    EXPECT_LE(p.t, s.t);
    EXPECT_GE(p.r, s.r);
    EXPECT_GE(p.b, s.b);
    if (outlined) {
        const double slack = w + 0.5; // pictures are whole pixels
        EXPECT_GE(p.l, s.l - slack);
        EXPECT_GE(p.t, s.t - slack);
        EXPECT_LE(p.r, s.r + slack);
        EXPECT_LE(p.b, s.b + slack);
    }
}

void ExpectSamePoints(const CSLWGraphic& before, const CSLWGraphic& after)
{
    EXPECT_EQ(before.m_nType, after.m_nType);
    ASSERT_EQ(before.m_points.size(), after.m_points.size());
    for (size_t i = 0; i < before.m_points.size(); ++i) {
        EXPECT_NEAR(before.m_points[i].X, after.m_points[i].X, 1e-6) << i;
        EXPECT_NEAR(before.m_points[i].Y, after.m_points[i].Y, 1e-6) << i;
    }
    EXPECT_NEAR(before.m_nRotation, after.m_nRotation, 1e-6);
}

} // namespace

TEST_F(CFFRoundTrip, EveryKindOpensAgainAsItWasSaved)
{
    {
        CSLWPageList pages;
        BuildDocument(pages, m_tools.createRichText({{{L"CDATA", widenBytes("open the site")}}}));
        ASSERT_EQ(0, SaveDocumentXml(pages, L"", CString(m_client.getWorkingPath().c_str()),
                                     CString(m_client.getDataPath().c_str()), 640, 480, 1));
    }
    // These files are written after the native save and before the package save; movie.mp4's bytes
    // are compared again after the round trip.
    slwtest::WriteFile(Data() / "images" / "linkpic.png", slwtest::ReadFile(Data() / "images" / "image0000.png"));
    slwtest::WriteFile(Data() / "movie.mp4", "a video of the document");
    const std::string pictureBytes = slwtest::ReadFile(Data() / "images" / "image0000.png");
    const fs::path nativeBefore = m_folder.path() / "before.xml";
    // content.xml in the data folder is read again after LoadFile, so its state before the round
    // trip is copied out for the text comparison below.
    fs::copy_file(Data() / "content.xml", nativeBefore);
    CSLWPageList before;
    ASSERT_GE(Read(before).result, 0);

    const fs::path package = m_folder.path() / "all.iwb";
    ASSERT_EQ(0, m_client.SaveFile(PathToWide(package), 640, 480));
    int kind = 0;
    // The kind set by LoadFile is not checked.
    ASSERT_EQ(0, m_client.LoadFile(PathToWide(package), 640, 480, kind));
    CSLWPageList after;
    const DocumentXmlLoad load = Read(after);
    ASSERT_GE(load.result, 0);
    EXPECT_EQ(640, load.width);
    EXPECT_EQ(480, load.height);
    // The document comes back with three pages: page 0 with the items and pages 1 and 2 with the
    // other backgrounds.
    ASSERT_EQ(3, after.GetPageCount());

    const CSLWPage& was = *before.GetPage(0);
    const CSLWPage& is = *after.GetPage(0);
    ASSERT_EQ(was.GetGraphicCount(), is.GetGraphicCount());
    const auto item = [](const CSLWPage& page, int i) -> const CSLWGraphic& { return *page.GetGraphic(i); };
    {
        SCOPED_TRACE("stroke and line");
        ExpectSamePoints(item(was, 0), item(is, 0));
        EXPECT_EQ(item(was, 0).m_clrStroke, item(is, 0).m_clrStroke);
        EXPECT_EQ(item(was, 0).m_nStrokeWidth, item(is, 0).m_nStrokeWidth);
        ExpectSamePoints(item(was, 1), item(is, 1));
        EXPECT_EQ(item(was, 1).m_strDashArray, item(is, 1).m_strDashArray);
        EXPECT_EQ(item(was, 1).m_strEndShape, item(is, 1).m_strEndShape);
    }
    // Circle, ellipse and triangle come back as pictures of themselves.
    for (int i : {2, 3, 5}) {
        SCOPED_TRACE(i); // circle, ellipse, triangle
        ExpectPictureOfShape(item(was, i), item(is, i), true);
    }
    {
        SCOPED_TRACE("turned rectangle without outline or fill");
        // Without an outline there is no stroke slack to check, only that the picture covers the
        // shape.
        ExpectPictureOfShape(item(was, 4), item(is, 4), false);
    }
    {
        SCOPED_TRACE("picture and video");
        ExpectSamePoints(item(was, 6), item(is, 6));
        // The picture's bytes are unchanged after the round trip.
        EXPECT_EQ(pictureBytes, slwtest::ReadFile(Data() / "images" / "image0000.png"));
        ExpectSamePoints(item(was, 8), item(is, 8));
        EXPECT_EQ("a video of the document", slwtest::ReadFile(Data() / "movie.mp4"));
    }
    for (int i : {7, 9}) {
        SCOPED_TRACE(i); // text box and text link: 5 larger each way from the same corner
        const CSLWGraphic& a = item(was, i);
        const CSLWGraphic& b = item(is, i);
        EXPECT_EQ(a.m_nType, b.m_nType);
        const Box s = BoxOf(a), p = BoxOf(b);
        EXPECT_NEAR(s.l, p.l, 1e-6);
        EXPECT_NEAR(s.t, p.t, 1e-6);
        // Width and height each grow by 5 while the top-left corner stays put.
        EXPECT_NEAR(s.r - s.l + 5, p.r - p.l, 1e-6);
        EXPECT_NEAR(s.b - s.t + 5, p.b - p.t, 1e-6);
    }
    const auto* link = dynamic_cast<const CSLWNonSupport*>(&item(is, 9));
    ASSERT_NE(nullptr, link);
    EXPECT_EQ(CString(L"https://example.invalid/"), link->m_strLink);
    EXPECT_TRUE(link->m_strImage.IsEmpty()); // a link with text keeps no picture
    const fs::path nativeAfter = Data() / "content.xml";
    for (const char* kindName : {"text", "link"}) {
        SCOPED_TRACE(kindName);
        const std::string path = std::string("string(//*[local-name()='") + kindName + "']/@text)";
        // The texts are compared as split spans, not as raw strings.
        const std::wstring was = Utf8ToWide(XPath(nativeBefore, path)), is = Utf8ToWide(XPath(nativeAfter, path));
        ASSERT_FALSE(was.empty());
        // A non-empty split shows the text before the round trip held spans to compare.
        const KEXAttributeList spans = m_tools.splitRichText(was);
        ASSERT_FALSE(spans.empty());
        EXPECT_EQ(spans, m_tools.splitRichText(is));
    }

    // Groups: the plain one as it was, the turned one with its members turned as they were.
    const auto* plainWas = dynamic_cast<const CSLWGroup*>(&item(was, 10));
    const auto* plainIs = dynamic_cast<const CSLWGroup*>(&item(is, 10));
    ASSERT_TRUE(plainWas && plainIs);
    ASSERT_EQ(2, plainIs->GetChildCount());
    ExpectSamePoints(*plainWas->GetChild(0), *plainIs->GetChild(0));
    ExpectPictureOfShape(*plainWas->GetChild(1), *plainIs->GetChild(1), true);
    const auto* turnedWas = dynamic_cast<const CSLWGroup*>(&item(was, 11));
    const auto* turnedIs = dynamic_cast<const CSLWGroup*>(&item(is, 11));
    ASSERT_TRUE(turnedWas && turnedIs);
    ASSERT_EQ(2, turnedIs->GetChildCount());
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(m); // the model holds a turned group's members turned, each by the group's angle
        ExpectPictureOfShape(*turnedWas->GetChild(m), *turnedIs->GetChild(m), true);
        // Each member is read back turned by the group's 30 degrees.
        EXPECT_EQ(30, turnedIs->GetChild(m)->m_nRotation);
    }

    EXPECT_EQ(was.m_nBackType, is.m_nBackType);
    // Only the colour's low 24 bits are compared; the top byte is masked off on both sides.
    EXPECT_EQ(was.m_clrBack & 0xFFFFFF, is.m_clrBack & 0xFFFFFF);
    for (int p : {1, 2}) {
        SCOPED_TRACE(p); // the pattern and the picture background come back as pictures of the page's size
        const CSLWPage& page = *after.GetPage(p);
        EXPECT_EQ(0, page.GetGraphicCount());
        EXPECT_NE(0, page.m_nBackType);
        // The background pictures take the 640 by 480 size given to SaveFile and LoadFile.
        EXPECT_EQ(640, page.m_dibBack.m_nWidth);
        EXPECT_EQ(480, page.m_dibBack.m_nHeight);
    }
}
