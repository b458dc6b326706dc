// One batch of pages from the expand folder into the convert folder.
#include "testsupport/KwfTestUtil.h"
#include "kwfconv/PageConverter.h"
#include "platform/base/FaultInjection.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace kwfconv;
namespace fs = std::filesystem;

namespace {

// Sorted so comparisons do not depend on directory iteration order.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// This is one picture use: the image, pattern 0 for it, and a path whose fill names that pattern.
std::string PictureBody(const std::string& href)
{
    return kwftest::ImageDef(5, 640, 480, href) + "\n" + kwftest::PatternDef(0, 640, 480, "1,0,0,1,0,0") + "\n" +
           kwftest::FillOnlyPath("M 0 0 L 1 0 L 1 1 Z ", "url(#pattern0)");
}

} // namespace

class Batch : public ::testing::Test {
  protected:
    Batch() : expand(root.path() / "expand"), convert(root.path() / "convert")
    {
        fs::create_directories(expand);
        fs::create_directories(convert);
    }
    // Empty content means the default one-page body.
    void Page(const std::string& name, const std::string& content = "") const
    {
        kwftest::WriteFile(expand / name, content.empty() ? kwftest::SimplePage(1) : content);
    }

    kwftest::TempFolder root;
    fs::path expand;
    fs::path convert;
    PageConverter pc;
};

// Page numbers are read whatever the prefix, so Page001 counts. A batch covers 20 pages from its
// start, which leaves out page999, as well as cover.svg and the text file. Each converted page
// gives a page file and an info file, and the batch gets one background.png.
TEST_F(Batch, SevenPagesGiveTheFilesOfOnePackage)
{
    for (int i = 1; i <= 7; ++i)
        Page("Page" + kwfconv::ZeroPadded(i, 3) + ".svg");
    Page("notes.txt", "not a page");
    Page("page999.svg"); // outside the batch
    Page("cover.svg");   // no page number
    ASSERT_EQ(pc.ConvertPageSvg(expand, convert, 1), 0);
    EXPECT_EQ(Names(convert),
              (std::vector<std::string>{"background.png", "bgInfoPage_001", "bgInfoPage_002", "bgInfoPage_003",
                                        "bgInfoPage_004", "bgInfoPage_005", "bgInfoPage_006", "bgInfoPage_007",
                                        "page_001.svg", "page_002.svg", "page_003.svg", "page_004.svg", "page_005.svg",
                                        "page_006.svg", "page_007.svg"}));
    EXPECT_EQ(kwftest::ReadFile(convert / "bgInfoPage_004"), "BackgroundId:6\r\n");
    // Only the pages were read; the temporary files are gone from the expand folder.
    EXPECT_EQ(Names(expand).size(), 10U);
}

// Only the first run of three digits counts, so p1000 is 100 and x012y345 is 12. From start 81,
// only page 100 falls in range and becomes page_020, yet its info file is bgInfoPage_001. Info
// files count converted pages, while page files keep their place in the batch.
TEST_F(Batch, PageNumbersComeFromTheFirstRunOfThreeDigits)
{
    Page("p1000.svg");    // 100
    Page("x012y345.svg"); // 12
    Page("a25.svg");      // no run of three: not converted
    ASSERT_EQ(pc.ConvertPageSvg(expand, convert, 1), 0);
    EXPECT_TRUE(fs::exists(convert / "page_012.svg"));
    EXPECT_FALSE(fs::exists(convert / "page_100.svg"));
    PageConverter again;
    kwftest::TempFolder other;
    ASSERT_EQ(again.ConvertPageSvg(expand, other.path(), 81), 0);
    EXPECT_TRUE(fs::exists(other.path() / "page_020.svg")); // 100 - 81 + 1
    EXPECT_TRUE(fs::exists(other.path() / "bgInfoPage_001"));
    EXPECT_FALSE(fs::exists(other.path() / "bgInfoPage_002"));
}

TEST_F(Batch, LaterBatchesNumberTheirPagesFromOne)
{
    for (int i = 1; i <= 45; ++i)
        Page("slide_" + kwfconv::ZeroPadded(i, 3) + ".svg");
    // Start 21 converts pages 21 to 40, renumbered 1 to 20.
    ASSERT_EQ(pc.ConvertPageSvg(expand, convert, 21), 0);
    std::vector<std::string> pages;
    for (const auto& n : Names(convert))
        if (n.rfind("page_", 0) == 0)
            pages.push_back(n);
    ASSERT_EQ(pages.size(), 20U);
    EXPECT_EQ(pages.front(), "page_001.svg");
    EXPECT_EQ(pages.back(), "page_020.svg");
    EXPECT_TRUE(fs::exists(convert / "bgInfoPage_020"));
}

// Both files are converted, giving two info files, but they share page_001.svg, so one page's
// output replaces the other's.
TEST_F(Batch, TwoFilesWithOneNumberBothCount)
{
    Page("a001.svg", kwftest::SimplePage(1));
    Page("b001.svg", kwftest::SimplePage(2));
    ASSERT_EQ(pc.ConvertPageSvg(expand, convert, 1), 0);
    EXPECT_TRUE(fs::exists(convert / "bgInfoPage_002"));
    const std::vector<std::string> names = Names(convert);
    EXPECT_EQ(std::count(names.begin(), names.end(), "page_001.svg"), 1);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("page_", 0) == 0; }),
              1);
}

// Only pictures named on the page are copied. Repeated uses get numbered copies, and a missing
// picture is passed over without failing the batch.
TEST_F(Batch, RecordedImagesAreCopiedWithTheirNumberedCopies)
{
    kwftest::WriteFile(expand / "a.png", kwftest::TinyPng());
    kwftest::WriteFile(expand / "unused.png", kwftest::TinyPng());
    Page("page001.svg", kwftest::CairoPage({}, {PictureBody("a.png"), PictureBody("a.png"), PictureBody("a.png"),
                                                PictureBody("missing.png")}));
    ASSERT_EQ(pc.ConvertPageSvg(expand, convert, 1), 0);
    EXPECT_EQ(kwftest::ReadFile(convert / "a.png"), kwftest::TinyPng());
    EXPECT_EQ(kwftest::ReadFile(convert / "a_1.png"), kwftest::TinyPng());
    EXPECT_EQ(kwftest::ReadFile(convert / "a_2.png"), kwftest::TinyPng());
    EXPECT_FALSE(fs::exists(convert / "unused.png"));
    EXPECT_FALSE(fs::exists(convert / "missing.png"));
}

// A picture reached by parent steps with either separator, or by absolute path, is passed over
// like a missing one and the batch still succeeds. No converted file holds its bytes and no
// numbered copy appears beside it.
TEST_F(Batch, PicturesOutsideThePackageAreTreatedAsMissing)
{
    // A file the page must not reach: beside the work folders, and by absolute path.
    kwftest::WriteFile(root.path() / "secret.png", "user data");
    const std::string absolute = (root.path() / "secret.png").string();
    Page("page001.svg",
         kwftest::CairoPage({}, {PictureBody("../secret.png"), PictureBody(absolute), PictureBody("..\\secret.png")}));
    ASSERT_EQ(pc.ConvertPageSvg(expand, convert, 1), 0);
    for (const auto& n : Names(convert))
        EXPECT_NE(kwftest::ReadFile(convert / n), "user data") << n;
    EXPECT_EQ(kwftest::ReadFile(root.path() / "secret.png"), "user data");
    EXPECT_FALSE(fs::exists(root.path() / "secret_1.png"));
}

// An unknown element after the path, or a coordinate beyond a double's range, fails the batch. The
// same converter is run again after the first failure, and neither failure leaves a file starting
// with tmp in either folder.
TEST_F(Batch, AFailedPageFailsTheBatch)
{
    Page("page001.svg");
    Page("page002.svg", kwftest::CairoPage({}, {kwftest::StrokePath("M 0 0 L 1 0 L 1 1 L 0 1 L 0 0 Z "), "<x/>"}));
    EXPECT_EQ(pc.ConvertPageSvg(expand, convert, 1), kBatchPageFailed);
    Page("page002.svg", kwftest::CairoPage({}, {kwftest::StrokePath("M 1e999 0 L 1 1 Z ")}));
    EXPECT_EQ(pc.ConvertPageSvg(expand, convert, 1), kBatchPageFailed);
    for (const auto& n : Names(expand))
        EXPECT_EQ(n.rfind("tmp", 0), std::string::npos) << n;
    for (const auto& n : Names(convert))
        EXPECT_EQ(n.rfind("tmp", 0), std::string::npos) << n;
}

// Each fault ends with its scope, so every run starts clean. A text-write failure is reported as a
// page failure, a PNG-write failure as the background's, and a missing input or output folder as
// kBatchFolderMissing.
TEST_F(Batch, WriteFailuresFailTheBatch)
{
    Page("page001.svg");
    {
        platform::fault::ScopedFault full("kwfconv-text-write");
        EXPECT_EQ(pc.ConvertPageSvg(expand, convert, 1), kBatchPageFailed);
    }
    {
        platform::fault::ScopedFault full("kwfconv-png-write");
        EXPECT_EQ(pc.ConvertPageSvg(expand, convert, 1), kBatchBackgroundFailed);
    }
    {
        // Three page passes write, then the background-info file.
        platform::fault::ScopedFault full("kwfconv-text-write", 3);
        EXPECT_EQ(pc.ConvertPageSvg(expand, convert, 1), kBatchInfoFailed);
    }
    EXPECT_EQ(pc.ConvertPageSvg(root.path() / "none", convert, 1), kBatchFolderMissing);
    EXPECT_EQ(pc.ConvertPageSvg(expand, root.path() / "none", 1), kBatchFolderMissing);
}

// The two folders must differ and the input name must end in .svg, and each refusal returns -1. An
// empty output name writes under the input name.
TEST_F(Batch, ConvertPageRefusesBadNamesAndSameFolders)
{
    Page("page001.svg");
    EXPECT_EQ(pc.ConvertPage(expand, expand, "page001.svg", "page_001.svg"), -1);
    EXPECT_EQ(pc.ConvertPage(expand, convert, ".sv", "x.svg"), -1);
    EXPECT_EQ(pc.ConvertPage(expand, convert, "page001.txt", "x.svg"), -1);
    EXPECT_EQ(pc.ConvertPage(expand, convert, "page001.svg", ""), 0);
    EXPECT_TRUE(fs::exists(convert / "page001.svg"));
}
