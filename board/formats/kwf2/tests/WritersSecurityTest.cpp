// Hostile native documents saved through the .kwf2 writers: pictures whose files are far larger than their pixels.
#include "Kwf2WriteHarness.h"
#include "testsupport/KwfTestUtil.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace kwf2write;

// A 1x1 picture whose file carries 4 MiB after its end, used 200 times: each use is a copy, so the pixel budget
// let through 800 MiB of copies (a 20 MiB file, 4 GiB). The copies' bytes now stop at their own budget. Nothing is
// copied here: the writers only list the copies.
TEST(Kwf2PictureBytes, CopiesOfAPictureStopAtTheByteBudget)
{
    kwftest::TempFolder root;
    const fs::path data = root.path() / "data";
    fs::create_directories(data / "images");
    WritePng(data / "images" / "dot.png", 1, 1);
    const std::string padded = kwftest::ReadFile(data / "images" / "dot.png") + std::string(4 << 20, 'x');
    kwftest::WriteFile(data / "images" / "dot.png", padded);
    std::vector<std::string> pages(10);
    for (std::string& page : pages) {
        for (int i = 0; i < 20; ++i) {
            page += Picture("images/dot.png", "x=\"0\" y=\"0\" width=\"1\" height=\"1\"");
        }
    }
    Save s;
    Convert(s, Content(pages), data);
    const std::uint64_t fit = CKWF2ImageWriter::kMaxDocumentPictureBytes / padded.size();
    ASSERT_LT(fit, 200u);
    EXPECT_EQ(s.converter.copyList().size(), fit);
    EXPECT_LE(s.document()->m_imageByteTotal, CKWF2ImageWriter::kMaxDocumentPictureBytes);
    // Within the budget nothing changes: the first page keeps all its pictures.
    EXPECT_EQ(s.elements(0).size(), 21u);
}
