/*
 * Saves and loads page backgrounds through the content XML object. Each test opens a
 * CSLWContentXml on a new private temporary folder and makes an empty page element. CSLWPage then
 * writes the bg-type, bg-color or bg-image attributes on that element, or reads them back into a
 * fresh page. Written pictures go into the images subfolder of the data folder, and the test loads
 * them again from there to check their size. The tests expect reading to return 0 when the
 * attributes are used as written, and 1 when the page has to fall back to a colour.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "board/document/PageBackground.h"
#include "board/document/SLWContentXml.h"
#include "board/document/SLWPage.h"
#include "board/services/ImageFiles.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"

namespace fs = std::filesystem;

namespace {

// Every test gets its own folder, with a data subfolder that acts as the writer's output location,
// and TearDown deletes the whole tree afterwards.
class BackgroundXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = MakePrivateTempDir("bgxml-");
        // Pictures written during a test are later found under m_dir/data/images, so this path has
        // to match what Open is given.
        m_data = CString(PathToWide(m_dir / "data"));
    }
    void TearDown() override { RemoveTreeNoFollow(m_dir); }

    // A writer on the test's data folder with an empty page element.
    void OpenWriter(CSLWContentXml& xml, IXMLDOMElement& page, int width, int height, int screen)
    {
        // Open receives the test folder, the data folder, PNG as the picture type, the page size
        // and the screen count, and it must return 0.
        ASSERT_EQ(xml.Open(L"", CString(PathToWide(m_dir)), m_data, 1, L"image/png", width, height, screen), 0);
        ASSERT_TRUE(xml.CreateElement(page, XML_ELEMENT_PAGE, 0));
    }

    CString Attr(CSLWContentXml& xml, IXMLDOMElement& e, const wchar_t* name)
    {
        CString v;
        // The <absent> marker lets a test tell a missing attribute apart from one whose value is
        // empty.
        return xml.GetAttribute(&e, name, v) ? v : CString(L"<absent>");
    }

    fs::path m_dir;
    CString m_data;
};

// With a width of 200 the split falls at x = 100, so columns 0 to 99 take the left colour. The
// pitch counts pixels, which is why the DWORD index is y times the pitch plus x.
void FillHalves(CDIB& dib, DWORD left, DWORD right)
{
    for (int y = 0; y < dib.m_nHeight; ++y)
        for (int x = 0; x < dib.m_nWidth; ++x)
            reinterpret_cast<DWORD*>(dib.m_pBits)[y * dib.m_nPitch + x] = x < dib.m_nWidth / 2 ? left : right;
}

DWORD PixelAt(const CDIB& dib, int x, int y)
{
    // Bottom-up pictures keep the top row last.
    const int row = dib.m_pBits && dib.m_nHeight > 0 ? y : 0;
    // Rows are counted back from m_nLastRow, so y = 0 means the top row of a picture stored
    // bottom-up.
    return reinterpret_cast<const DWORD*>(dib.m_pBits)[(dib.m_nLastRow - row) * dib.m_nPitch + x];
}

}  // namespace

TEST_F(BackgroundXml, ColoursAndPatternsRoundTrip)
{
    struct Case {
        int kind;
        DWORD colour;
        const wchar_t* attribute;
        const wchar_t* text;
        int readKind;
        DWORD readColour;
        int readResult;
    };
    // Each case writes one page and checks one attribute's text, then reads into a page whose kind
    // starts at 7, so a read that left the kind alone would show. Kind 0 with colour 0 is written
    // as none and read back as opaque white. Kind 19 is written as a white colour and read back as
    // kind 0. Pattern kinds are written by name and read back with colour 0.
    const Case cases[] = {
        {0, 0xFF123456, L"bg-color", L"#FF123456", 0, 0xFF123456, 0},
        {0, 0, L"bg-color", L"none", 0, 0xFFFFFFFF, 0},
        {19, 0, L"bg-color", L"#FFFFFFFF", 0, 0xFFFFFFFF, 0},
        {10, 0, L"bg-type", L"music-score-black", 10, 0, 0},
        {3, 0, L"bg-type", L"squared-paper", 3, 0, 0},
        {13, 0, L"bg-type", L"squared-paper-darkgreen", 13, 0, 0},
    };
    for (const auto& c : cases) {
        CSLWContentXml xml;
        IXMLDOMElement element;
        OpenWriter(xml, element, 100, 80, 1);
        CSLWPage page;
        page.m_nBackType = c.kind;
        page.m_clrBack = c.colour;
        ASSERT_EQ(page.WriteBackground(&xml, &element, nullptr, 100, 80, 1), 0);
        EXPECT_EQ(Attr(xml, element, c.attribute), c.text) << c.kind;

        CSLWPage back;
        back.m_nBackType = 7;
        EXPECT_EQ(back.ReadBackground(&xml, &element, 100, 80, 1), c.readResult) << c.kind;
        EXPECT_EQ(back.m_nBackType, c.readKind);
        EXPECT_EQ(back.m_clrBack, c.readColour);
        // Every one of these reads leaves the page unsplit, with -1 columns.
        EXPECT_EQ(back.m_nBackColumns, -1);
    }
}

TEST_F(BackgroundXml, UnusableAttributesGiveWhiteWithACorrection)
{
    struct Case {
        const wchar_t* type;
        const wchar_t* colour;
        int kind;
        DWORD readColour;
        int result;
    };
    // Type names match without regard to case. An unknown type gives kind 0 with result 1, but
    // keeps a usable bg-color if one is present. A colour with only six hex digits is not used, so
    // white is taken. No attributes at all gives white with 1. The text none, in any case, is
    // accepted as white with 0.
    const Case cases[] = {
        {L"MUSIC-Score-Black", nullptr, 10, 0, 0},
        {L"tartan", nullptr, 0, 0xFFFFFFFF, 1},
        {L"tartan", L"#FF00FF00", 0, 0xFF00FF00, 1},
        {nullptr, L"#FF00FF", 0, 0xFFFFFFFF, 1},
        {nullptr, nullptr, 0, 0xFFFFFFFF, 1},
        {nullptr, L"NONE", 0, 0xFFFFFFFF, 0},
    };
    for (const auto& c : cases) {
        CSLWContentXml xml;
        IXMLDOMElement element;
        OpenWriter(xml, element, 100, 80, 1);
        if (c.type)
            xml.SetAttribute(&element, L"bg-type", c.type);
        if (c.colour)
            xml.SetAttribute(&element, L"bg-color", c.colour);
        CSLWPage page;
        EXPECT_EQ(page.ReadBackground(&xml, &element, 100, 80, 1), c.result);
        EXPECT_EQ(page.m_nBackType, c.kind);
        EXPECT_EQ(page.m_clrBack, c.readColour);
    }
}

TEST_F(BackgroundXml, SplitPicturesPerColumnAndSinglePictures)
{
    CSLWContentXml xml;
    IXMLDOMElement element;
    // Two screens of 200 by 50, split with TRUE, mean the capture is saved as two pieces, each 100
    // wide: the left half red and the right half blue.
    OpenWriter(xml, element, 200, 50, 2);
    CDIB capture;
    capture.Create(200, 50, 32);
    FillHalves(capture, 0xFFFF0000, 0xFF0000FF);
    CSLWPage page;
    page.SetBackgroundImage(capture, 200, 50, TRUE, 2);
    ASSERT_EQ(page.WriteBackground(&xml, &element, nullptr, 200, 50, 2), 0);
    // Piece names are numbered in the order they are written, and the references are relative to
    // the data folder.
    EXPECT_EQ(Attr(xml, element, L"bg-image"), L".\\images\\image0000.png");
    EXPECT_EQ(Attr(xml, element, L"bg-image2"), L".\\images\\image0001.png");
    for (const char* name : {"image0000.png", "image0001.png"}) {
        CDIB piece;
        ASSERT_TRUE(LoadImageFileToDib(PathToWide(m_dir / "data" / "images" / name).c_str(), piece, TRUE, 10000,
                                       10000, nullptr));
        EXPECT_EQ(piece.m_nWidth, 100) << name;
        EXPECT_EQ(piece.m_nHeight, 50) << name;
    }

    // A document of two screens reads both pieces back side by side.
    xml.m_fScreen = 2;
    xml.m_fWidth = 200;
    xml.m_fHeight = 50;
    CSLWPage two;
    ASSERT_EQ(two.ReadBackground(&xml, &element, 200, 50, 2), 0);
    // Kind 16 with two columns places the pieces side by side in order, so x = 10 comes from the
    // red piece and x = 190 from the blue one.
    EXPECT_EQ(two.m_nBackType, 16);
    EXPECT_EQ(two.m_nBackColumns, 2);
    EXPECT_EQ(PixelAt(two.m_dibBack, 10, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(PixelAt(two.m_dibBack, 190, 10) & 0xFFFFFF, 0x0000FFu);

    // Read in a one-screen document only the first piece is used, stretched over the page.
    xml.m_fScreen = 1;
    CSLWPage one;
    ASSERT_EQ(one.ReadBackground(&xml, &element, 200, 50, 1), 0);
    // Kind 17 is a single picture. Only the red first piece is stretched over the full width of
    // 200, which is why x = 190 is also red.
    EXPECT_EQ(one.m_nBackType, 17);
    EXPECT_EQ(one.m_nBackColumns, -1);
    EXPECT_EQ(one.m_dibBack.m_nWidth, 200);
    EXPECT_EQ(PixelAt(one.m_dibBack, 190, 10) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(BackgroundXml, PictureProblems)
{
    {
        // A split picture that was never split writes nothing and reads back as white, corrected.
        CSLWContentXml xml;
        IXMLDOMElement element;
        OpenWriter(xml, element, 100, 50, 1);
        CSLWPage page;
        // Kind 16 with no picture and -1 columns writes no attributes at all, so a later read
        // falls back to white with result 1.
        page.m_nBackType = 16;
        page.m_nBackColumns = -1;
        EXPECT_EQ(page.WriteBackground(&xml, &element, nullptr, 100, 50, 1), 0);
        EXPECT_EQ(Attr(xml, element, L"bg-image"), L"<absent>");
        EXPECT_EQ(Attr(xml, element, L"bg-color"), L"<absent>");
        CSLWPage back;
        EXPECT_EQ(back.ReadBackground(&xml, &element, 100, 50, 1), 1);
        EXPECT_EQ(back.m_clrBack, 0xFFFFFFFFu);
    }
    {
        // References that leave the data folder are missing pictures, whatever lies there.
        const fs::path outside = m_dir / "secret.png";
        CDIB red;
        red.Create(4, 4, 32);
        FillHalves(red, 0xFFFF0000, 0xFFFF0000);
        ASSERT_EQ(SaveDibAsImage(PathToWide(outside).c_str(), L"image/png", red, FALSE), 0);
        // A parent step written with either kind of slash, and an absolute path, all give result 1
        // with kind 0. They also keep the bg-color value and leave no bits.
        for (const wchar_t* reference : {L"..\\secret.png", L"../secret.png", L"/etc/hostname"}) {
            CSLWContentXml xml;
            IXMLDOMElement element;
            OpenWriter(xml, element, 100, 50, 1);
            xml.SetAttribute(&element, L"bg-image", reference);
            xml.SetAttribute(&element, L"bg-color", L"#FF00FF00");
            CSLWPage page;
            EXPECT_EQ(page.ReadBackground(&xml, &element, 100, 50, 1), 1) << reference;
            EXPECT_EQ(page.m_nBackType, 0);
            EXPECT_EQ(page.m_clrBack, 0xFF00FF00u);
            EXPECT_EQ(page.m_dibBack.m_pBits, nullptr);
        }
    }
    {
        // A full disk while a picture is written ends the page with the disk-full result.
        CSLWContentXml xml;
        IXMLDOMElement element;
        OpenWriter(xml, element, 100, 50, 1);
        CDIB capture;
        capture.Create(100, 50, 32);
        CSLWPage page;
        page.SetBackgroundImage(capture, 100, 50, FALSE, 1);
        // While this object lives, the stream-write fault point makes writes fail, and
        // WriteBackground has to report that as XML_DISK_FULL.
        platform::fault::ScopedFault full("stream-write");
        EXPECT_EQ(page.WriteBackground(&xml, &element, nullptr, 100, 50, 1), XML_DISK_FULL);
    }
}
