// The PDF library: pages checked with poppler's tools, orientation of the picture, failures and the disk-full path.
#include "platform/pdf/Palimond.h"

#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/gdi/LastError.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The command runs through the shell with stderr folded into stdout, and all of its output is
// returned. If popen fails the result is empty, so the pattern checks fail and print that empty
// text.
std::string RunCommand(const std::string& cmd)
{
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    return out;
}

// A page picture in the caller's layout: RGB, bottom row first. Top half red, bottom half blue.
struct PagePicture {
    // The descriptor points into `pixels` and the list points at `desc`. A copy would still point
    // at the original's members, so each picture is used where it was built.
    PagePicture(int w, int h) : pixels(static_cast<size_t>(w) * h * 3)
    {
        for (int row = 0; row < h; ++row) { // memory row 0 is the picture's bottom row
            // Memory row 0 is the picture's bottom row, so rows from h/2 up are the top half. With
            // h = 11, rows 5 to 10 are red and rows 0 to 4 are blue.
            const bool top = row >= h / 2;
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(row) * w + x) * 3];
                // Green stays 0 from the vector's zero fill, so the pixels are pure red or pure
                // blue.
                p[0] = top ? 255 : 0;
                p[2] = top ? 0 : 255;
            }
        }
        std::memset(&desc, 0, sizeof(desc));
        desc.format = palimond::kFormatRgb24BottomUp;
        desc.pixels = pixels.data();
        desc.pixelBytes = static_cast<uint32_t>(pixels.size());
        desc.width = w;
        desc.height = h;
        // The point sizes follow points = pixels x 72 / 110, matching the 110 dpi the page
        // settings report.
        desc.heightPoints = h * 72.0f / 110.0f;
        desc.widthPoints = w * 72.0f / 110.0f;
        desc.dpi = 110;
        list.count = 1;
        list.padding = 0;
        list.first = &desc;
    }
    // The page size is passed in whole points through integer division. 1920 x 72 / 110 gives 1256
    // and 1080 gives 706; 800 and 600 give 523 and 392. These are the sizes the first test expects
    // pdfinfo to show.
    DWORD Add() const { return palimond::AddPage(desc.width * 72 / 110, desc.height * 72 / 110, 0, 0, &list, 0, 0); }
    std::vector<uint8_t> pixels;
    palimond::PageImage desc;
    palimond::PageImageList list;
};

class PalimondTest : public ::testing::Test {
  protected:
    // mkdtemp replaces the XXXXXX in place, so each test gets its own new folder under the test
    // temp directory.
    void SetUp() override
    {
        std::string t = testing::TempDir() + "slw-pdf-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(t.data()));
        m_dir = t;
    }
    // Terminate drops a document a failed test left open, which also discards its temporary before
    // the folder is removed.
    void TearDown() override
    {
        palimond::Terminate();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // The calls in the order the export makes them, up to opening the file.
    void Open(const fs::path& file)
    {
        palimond::Initialize();
        uint8_t doc[56], viewer[40], security[40], page[32];
        palimond::GetDocumentSettings(doc);
        palimond::GetViewerSettings(viewer);
        palimond::GetSecuritySettings(security);
        palimond::GetPageSettings(page);
        // The options word goes to byte offset 2, the options field of DocumentSettings, the value
        // the real caller stores there.
        const uint16_t options = 0x030F;
        std::memcpy(doc + 2, &options, 2);
        // The result is ignored, as the export ignores it; a failed open shows up only in the
        // calls that follow.
        palimond::OpenDocument(1, file.c_str(), doc, nullptr, page, nullptr, nullptr, nullptr);
    }
    std::string Read(const fs::path& f) const
    {
        std::ifstream in(f, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Every entry in the folder is counted, so a leftover temporary or any other stray file raises
    // the count.
    size_t FileCount() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }
    fs::path m_dir;
};

TEST_F(PalimondTest, TwoPagesWithTheSizesAskedFor)
{
    const fs::path file = m_dir / "board.pdf";
    Open(file);
    PagePicture wide(1920, 1080), small(800, 600);
    EXPECT_EQ(palimond::kOk, wide.Add());
    EXPECT_EQ(palimond::kOk, small.Add());
    EXPECT_EQ(palimond::kOk, palimond::FinishDocument());
    palimond::Terminate();

    // -f 1 -l 2 makes pdfinfo print a size line for each of the two pages as well as the page
    // count.
    const std::string info = RunCommand("pdfinfo -f 1 -l 2 '" + file.string() + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +2\n"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Page +1 size: +1256 x 706 pts"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Page +2 size: +523 x 392 pts"))) << info;

    // Rendered by poppler, the picture stands upright: red at the top, blue at the bottom.
    RunCommand("pdftoppm -r 10 -f 2 -l 2 -png '" + file.string() + "' '" + (m_dir / "render").string() + "'");
    // pdftoppm adds a page number to the output name, so the rendered page is found by its .png
    // extension rather than by an exact name.
    fs::path png;
    for (const auto& e : fs::directory_iterator(m_dir))
        if (e.path().extension() == ".png")
            png = e.path();
    ASSERT_FALSE(png.empty());
    std::unique_ptr<Gdiplus::Bitmap> page(Gdiplus::Bitmap::FromFile(PathToWide(png).c_str()));
    ASSERT_EQ(Gdiplus::Ok, page->GetLastStatus());
    Gdiplus::Color top, bottom;
    // The two samples come from the middle column, a few pixels in from the top and bottom edges,
    // to stay clear of edge filtering at the low 10 dpi render.
    page->GetPixel(page->GetWidth() / 2, 2, &top);
    page->GetPixel(page->GetWidth() / 2, page->GetHeight() - 3, &bottom);
    EXPECT_GT(top.GetR(), 200);
    EXPECT_LT(top.GetB(), 50);
    EXPECT_GT(bottom.GetB(), 200);
    EXPECT_LT(bottom.GetR(), 50);
}

// The first case fails writing while the page is added; the second fails only while the document
// is finished. Each case then expects a write error reported as a full disk, the earlier file's
// text unchanged, and nothing else in the folder.
TEST_F(PalimondTest, FullDiskKeepsThePreviousFileAndLeavesNoTemporary)
{
    const fs::path file = m_dir / "keep.pdf";
    std::ofstream(file) << "the previous export";
    struct Case {
        const char* when;
        bool onPage;
    } cases[] = {{"while adding a page", true}, {"while finishing", false}};
    for (const Case& c : cases) {
        Open(file);
        PagePicture pic(220, 110);
        DWORD pageResult;
        DWORD finishResult;
        if (c.onPage) {
            // Here the failure covers both calls. FinishDocument would fail anyway, because the
            // document remembers the failed write.
            platform::fault::ScopedFault fault("pdf-write");
            pageResult = pic.Add();
            finishResult = palimond::FinishDocument();
        } else {
            pageResult = pic.Add();
            platform::fault::ScopedFault fault("pdf-write");
            finishResult = palimond::FinishDocument();
        }
        palimond::Terminate();
        if (c.onPage) {
            EXPECT_EQ(palimond::kWriteError, pageResult) << c.when;
        } else {
            EXPECT_EQ(palimond::kOk, pageResult) << c.when;
        }
        EXPECT_EQ(palimond::kWriteError, finishResult) << c.when;
        EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), platform::gdi::GetLastError()) << c.when;
        EXPECT_EQ("the previous export", Read(file)) << c.when;
        // Only keep.pdf remains, so neither case left a temporary beside it.
        EXPECT_EQ(1u, FileCount()) << c.when;
    }
}

// The checks cover, in turn: no document open, an open that fails, descriptors that are refused,
// and finishing with no page added.
TEST_F(PalimondTest, BadDescriptorsAndMissingDocumentsFail)
{
    PagePicture pic(22, 11);
    palimond::Initialize();
    EXPECT_EQ(palimond::kNoDocument, pic.Add());
    EXPECT_EQ(palimond::kNoDocument, palimond::FinishDocument());

    // The folder does not exist, so the open fails and leaves no document; the next AddPage is
    // then refused.
    Open(m_dir / "no-such-folder" / "x.pdf");
    EXPECT_NE(palimond::kOk, pic.Add()); // a file that could not be opened shows up as a failing page

    Open(m_dir / "bad.pdf");
    PagePicture wrongSize(22, 11);
    // 22 x 11 x 3 is 726 bytes; 723 fails ValidImage's exact-size test.
    wrongSize.desc.pixelBytes -= 3;
    EXPECT_EQ(palimond::kInvalidArgument, wrongSize.Add());
    PagePicture wrongFormat(22, 11);
    wrongFormat.desc.format = 0x0101;
    EXPECT_EQ(palimond::kInvalidArgument, wrongFormat.Add());
    palimond::PageImageList none{0, 0, nullptr};
    EXPECT_EQ(palimond::kInvalidArgument, palimond::AddPage(100, 100, 0, 0, &none, 0, 0));
    // Nothing was added: the document cannot be finished and no file appears.
    EXPECT_NE(palimond::kOk, palimond::FinishDocument());
    // Finishing with zero pages never commits, so the target never appears.
    EXPECT_FALSE(fs::exists(m_dir / "bad.pdf"));
}

} // namespace
