// The decode budget of a document's pictures: a picture file of a few kilobytes that declares the largest surface
// (32767 x 4096, half a gigabyte of pixels) is left out like an unreadable picture, and the pictures around it
// still load; pictures beyond what is left of the budget (pixels or time) are left out.
#include "board/document/SLWPage.h"
#include "board/document/tests/ObjectXmlTestUtil.h"
#include "platform/gdi/testing/TinyHugePng.h"

#include <chrono>
#include <cstring>
#include <string>
#include <sys/resource.h>

using namespace objxmltest;

namespace {

long PeakKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// Before, the picture was decoded whole: 1 GB and about half a minute per distinct picture. Bound: well under
// 256 MB more than the process's peak so far, and 20 s.
TEST(PictureBudget, APictureDeclaringTheLargestSurfaceIsLeftOutAndTheOthersLoad)
{
    Folder folder;
    const std::string hostile = slwtest::TinyHugePng(32767, 4096);
    ASSERT_LT(hostile.size(), 64u * 1024);
    fs::create_directories(folder.data() / "images");
    std::ofstream(folder.data() / "images" / "huge.png", std::ios::binary) << hostile;
    WritePng(folder.data() / "images" / "ok.png", 40, 30);
    WriteContentFile(folder, R"(<slw:image x="0" y="0" width="40" height="30" image=".\images\huge.png"/>)"
                             R"(<slw:image x="0" y="0" width="40" height="30" image=".\images\ok.png"/>)");

    const long peakBefore = PeakKb();
    const auto started = std::chrono::steady_clock::now();
    DocReader reader(folder);
    std::unique_ptr<CSLWGraphic> huge, ok;
    EXPECT_EQ(reader.Read(0, huge), XML_READ_SKIPPED);
    EXPECT_EQ(huge, nullptr);
    ASSERT_EQ(reader.Read(1, ok), 0);
    const auto& picture = static_cast<CSLWImage&>(*ok);
    ASSERT_NE(picture.m_pData, nullptr);
    EXPECT_EQ(picture.m_pData->m_pDib->m_nWidth, 40);
    EXPECT_LT(PeakKb() - peakBefore, 256L * 1024);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

    // As a page's background picture: the page keeps its colour, corrected, without the picture.
    CSLWContentXml xml;
    ASSERT_EQ(xml.Open(L"", folder.work(), folder.dataStr(), 1, L"image/png", 100, 50, 1), 0);
    IXMLDOMElement element;
    ASSERT_TRUE(xml.CreateElement(element, XML_ELEMENT_PAGE, 0));
    xml.SetAttribute(&element, L"bg-image", L".\\images\\huge.png");
    xml.SetAttribute(&element, L"bg-color", L"#FF00FF00");
    CSLWPage page;
    EXPECT_EQ(page.ReadBackground(&xml, &element, 100, 50, 1), 1);
    EXPECT_EQ(page.m_nBackType, 0);
    EXPECT_EQ(page.m_clrBack, 0xFF00FF00u);
    EXPECT_EQ(page.m_dibBack.m_pBits, nullptr);
    EXPECT_LT(PeakKb() - peakBefore, 256L * 1024);
}

// The budget is the document's: what one picture takes is gone for the next, and a spent time budget leaves
// every further picture out.
TEST(PictureBudget, PicturesBeyondWhatIsLeftAreLeftOut)
{
    Folder folder;
    for (const char* name : {"a.png", "b.png", "c.png"})
        WritePng(folder.data() / "images" / name, 100, 100);
    const std::wstring a = PathToWide(folder.data() / "images" / "a.png");
    const std::wstring b = PathToWide(folder.data() / "images" / "b.png");
    const std::wstring c = PathToWide(folder.data() / "images" / "c.png");
    struct Case {
        long long pixels;
        long long milliseconds;
        bool first, second, third;
    } cases[] = {
        {30'000, 60'000, true, true, true},
        {25'000, 60'000, true, true, false},
        {9'999, 60'000, false, false, false},
        {30'000, 0, false, false, false},
    };
    for (const Case& k : cases) {
        CPictureBudget budget(k.pixels, k.milliseconds);
        CDIB dib;
        EXPECT_EQ(LoadImageFileToDib(a.c_str(), dib, TRUE, 200, 200, nullptr, &budget) != FALSE, k.first)
            << k.pixels << " " << k.milliseconds;
        EXPECT_EQ(LoadImageFileToDib(b.c_str(), dib, TRUE, 200, 200, nullptr, &budget) != FALSE, k.second)
            << k.pixels << " " << k.milliseconds;
        EXPECT_EQ(LoadImageFileToDib(c.c_str(), dib, TRUE, 200, 200, nullptr, &budget) != FALSE, k.third)
            << k.pixels << " " << k.milliseconds;
    }
}
