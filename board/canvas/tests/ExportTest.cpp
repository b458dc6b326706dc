// Pages as pictures: RenderPage, the picture-file export and the PDF export, checked with the PDF tools.
#include <filesystem>
#include <memory>
#include <regex>
#include <set>

#include "board/canvas/tests/CanvasFixture.h"
#include "board/canvas/tests/ShellOutput.h"
#include "board/document/SLWPage.h"
#include "board/services/ImageFiles.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"
#include "platform/base/testing/TestFiles.h"

namespace fs = std::filesystem;
using namespace slwtest;

namespace {

// Converts a filesystem path into the CString the export methods take, through the wide-string
// conversion, so a name like "Board é中.pdf" reaches the exporter with the same characters.
CString PathText(const fs::path& p) { return CString(PathToWide(p).c_str()); }

// Wraps a path in single quotes for the shell commands, so the space and the non-ASCII characters
// in the PDF name stay one argument.
std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Loads a picture file with GDI+ and samples the pixel at fractions of its size: fx 0.44 on a
// 1920-wide picture reads column 844. A file GDI+ cannot load yields a fixed value instead of a
// pixel, so the comparisons with it fail.
DWORD PixelOf(const fs::path& png, double fx, double fy)
{
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(PathToWide(png).c_str()));
    if (!bitmap)
        return 0x12345678;
    Gdiplus::Color c;
    bitmap->GetPixel(static_cast<int>(fx * bitmap->GetWidth()), static_cast<int>(fy * bitmap->GetHeight()), &c);
    return c.GetValue() | 0xFF000000;
}

class ExportTest : public CanvasTest {
protected:
    // A canvas of `kind` with `count` pages of 1920 x 1080; page i holds a filled rectangle whose colour and
    // place depend on i.
    CDlgCanvas& MakeDocument(int kind, int count)
    {
        // The screen is set to 1920 x 1080 before Make, so the canvas and the pages it renders
        // take that size; RenderPage below returns 1920-wide pictures.
        main_->m_rcScreen = RECT{0, 0, 1920, 1080};
        SetScreen(1920, 1080, 1);
        CDlgCanvas& canvas = Make(kind);
        canvas.m_pages.RemoveAll();
        for (int i = 0; i < count; ++i) {
            auto* page = new CSLWPage();
            // Page 0's box spans x 200–700, page 1's 600–1100 and page 2's 1000–1500, all at y
            // 300–800. So (850, 550) falls only in the second page's box and (300, 550) only in
            // the first page's.
            const float left = 200.0f + 400.0f * i;
            CSLWGraphic* box = Shape(6, {left, 300.0f}, {left + 500.0f, 800.0f}, 6, 0xFF000000, Colors[i % 3]);
            box->AssignNewId(page, TRUE);
            page->m_graphics.Add(box);
            canvas.m_pages.m_pages.Add(page);
        }
        canvas.m_pages.m_nCurrent = 0;
        return canvas;
    }
    static constexpr DWORD Colors[3] = {0xFFE00000, 0xFF00A000, 0xFF0000E0};
    TempFolder m_folder;
};

}  // namespace

TEST_F(ExportTest, RenderPageDrawsTheRequestedPageAndRestoresTheCanvas)
{
    CDlgCanvas& canvas = MakeDocument(1, 3);
    // A view scale other than 1 shows that RenderPage still draws at full page size and puts the
    // scale back afterwards.
    canvas.m_viewScale = 0.5f;
    CDIB page;
    // The second argument 1 selects the second page; with the fifth argument 0 its objects are
    // drawn over the background.
    ASSERT_TRUE(canvas.RenderPage(&page, 1, 1, 1, 0, nullptr, nullptr, 0, 0, nullptr));
    EXPECT_EQ(page.m_nWidth, 1920);
    EXPECT_GT(page.m_bmi.bmiHeader.biHeight, 0) << "bottom-up";
    EXPECT_TRUE(Near(LayerPixel(page, 850, 550), Colors[1]));
    EXPECT_TRUE(Near(LayerPixel(page, 300, 550), 0xFFFFFFFF)) << "page 1's box is not on page 2";
    EXPECT_FLOAT_EQ(canvas.m_viewScale, 0.5f);
    CDIB background;
    // With the fifth argument 1 only the background is drawn, so the point inside the second
    // page's box stays white.
    ASSERT_TRUE(canvas.RenderPage(&background, 1, 1, 1, 1, nullptr, nullptr, 0, 0, nullptr));
    EXPECT_TRUE(Near(LayerPixel(background, 850, 550), 0xFFFFFFFF)) << "background only";
    // The overlay takes the given desktop picture as its background.
    CDlgCanvas& overlay = Make(0);
    CDIB desktop;
    // The desktop picture is one uniform colour, so whichever of its pixels lands at (10, 10) must
    // carry that colour.
    desktop.Create(64, 36, 32);
    std::fill_n(reinterpret_cast<DWORD*>(desktop.m_pBits), 64 * 36, 0xFF336699u);
    CDIB shot;
    // Page -1, with the desktop picture as the sixth argument, renders the overlay over that
    // picture.
    ASSERT_TRUE(overlay.RenderPage(&shot, -1, 0, 1, 0, &desktop, nullptr, 0, 0, nullptr));
    EXPECT_TRUE(Near(LayerPixel(shot, 10, 10), 0xFF336699));
}

TEST_F(ExportTest, PdfHasOnePagePerPageAtTheRightSizeAndMatchesRenderPage)
{
    CDlgCanvas& canvas = MakeDocument(1, 3);
    const fs::path pdf = m_folder.path() / "Board é中.pdf";
    // A return of 0 means success. A PDF export records the file as the document's path and sets
    // both type fields to 3, the position of PDF in the file-type numbering.
    ASSERT_EQ(canvas.ExportPagesAsPdf(PathText(pdf), nullptr, nullptr, 1, 0, 0), 0);
    EXPECT_EQ(canvas.m_documentPath, PathText(pdf));
    EXPECT_EQ(canvas.m_documentType, 3);
    EXPECT_EQ(canvas.m_lastExportType, 3);
    const std::string info = Shell("pdfinfo " + Quoted(pdf));
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +3\n"))) << info;
    // 1256 x 706 points keeps the 1920 x 1080 shape: 1256 / 706 ≈ 1.78.
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +1256 x 706 pts"))) << info;

    // Only the second page is rendered, at 110 dpi, into p-2.png, which makes it 1256 / 72 × 110 ≈
    // 1919 pixels wide, about the page's own width. The trailing echo prints "ok" only if pdftoppm
    // succeeded.
    ASSERT_EQ(Shell("pdftoppm -f 2 -l 2 -r 110 -png " + Quoted(pdf) + " " + Quoted(m_folder.path() / "p") +
                  " && echo ok"),
              "ok\n");
    const fs::path png = m_folder.path() / "p-2.png";
    fs::copy_file(png, fs::path(SLW_TEST_OUTPUT_DIR) / "export-pdf-page2.png", fs::copy_options::overwrite_existing);
    CDIB page;
    ASSERT_TRUE(canvas.RenderPage(&page, 1, 1, 1, 0, nullptr, nullptr, 0, 0, nullptr));
    // Each sample maps to the page by the same fractions. (0.44, 0.5) becomes (844, 540), inside
    // the second page's box; (0.15, 0.5) becomes (288, 540), white there. A tolerance of 12
    // absorbs rasterizer differences.
    for (const auto& [fx, fy] : {std::pair{0.44, 0.5}, {0.15, 0.5}, {0.9, 0.1}, {0.5, 0.95}}) {
        EXPECT_TRUE(Near(PixelOf(png, fx, fy), LayerPixel(page, static_cast<int>(fx * 1920), static_cast<int>(fy * 1080)),
                         12))
            << fx << "," << fy << " " << std::hex << PixelOf(png, fx, fy);
    }
    // The first row of the page is the top of the picture, not the bottom.
    EXPECT_TRUE(Near(PixelOf(png, 0.44, 0.32), Colors[1], 12));

    // The same document again, without changing the identity.
    canvas.m_documentPath.Empty();
    ASSERT_EQ(canvas.ExportPagesAsPdf(PathText(m_folder.path() / "again.pdf"), nullptr, nullptr, 1, 1, 0), 0);
    EXPECT_TRUE(canvas.m_documentPath.IsEmpty());
}

TEST_F(ExportTest, FullDiskLeavesThePreviousFileAndReports8)
{
    CDlgCanvas& canvas = MakeDocument(1, 3);
    const fs::path pdf = m_folder.path() / "old.pdf";
    WriteFile(pdf, "old pdf");
    {
        // Inside this scope, writing the PDF fails under the injected name "pdf-write".
        platform::fault::ScopedFault full("pdf-write");
        EXPECT_EQ(canvas.ExportPagesAsPdf(PathText(pdf), nullptr, nullptr, 1, 0, 0), 8);
    }
    EXPECT_EQ(ReadFile(pdf), "old pdf");
    EXPECT_EQ(canvas.m_documentType, -1);

    // Pictures: the disk fills while the second page is written; the first stays, the old second is untouched.
    const fs::path second = m_folder.path() / "Board-002.png";
    WriteFile(second, "old picture");
    {
        // With the count 1 the first page's write goes through and the second's fails, as the
        // checks below show. The pictures take their names from Board.png plus a three-digit page
        // suffix.
        platform::fault::ScopedFault full("stream-write", 1);
        EXPECT_EQ(canvas.ExportPagesAsImages(PathText(m_folder.path() / "Board.png"), 2, nullptr, nullptr, 1, 0), 8);
    }
    EXPECT_TRUE(fs::exists(m_folder.path() / "Board-001.png"));
    EXPECT_EQ(ReadFile(second), "old picture");
    EXPECT_FALSE(fs::exists(m_folder.path() / "Board-003.png"));
    EXPECT_EQ(canvas.m_documentType, -1);
}

TEST_F(ExportTest, PictureFilesPerWhiteboardPageOneForTheOverlay)
{
    const struct {
        const char* what;
        int kind;
        int type;
        const char* name;
        std::set<std::string> files;
    } cases[] = {
        {"whiteboard jpeg", 1, 0, "Board.jpg", {"Board-001.jpg", "Board-002.jpg", "Board-003.jpg"}},
        {"whiteboard bmp", 1, 1, "Board.bmp", {"Board-001.bmp", "Board-002.bmp", "Board-003.bmp"}},
        {"overlay png", 0, 2, "Board.png", {"Board.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        // A whiteboard (kind 1) gets three pages and one numbered file for each; the overlay gets
        // one page, written under the name as given.
        CDlgCanvas& canvas = MakeDocument(c.kind, c.kind == 1 ? 3 : 1);
        const fs::path target = folder.path() / c.name;
        ASSERT_EQ(canvas.ExportPagesAsImages(PathText(target), c.type, nullptr, nullptr, 1, 0), 0);
        EXPECT_EQ(ListTree(folder.path()), c.files);
        EXPECT_EQ(canvas.m_documentPath, PathText(target));
        EXPECT_EQ(canvas.m_lastExportType, c.type);
        if (c.kind == 1) {
            const fs::path second = folder.path() / ("Board-002" + fs::path(c.name).extension().string());
            // (0.44, 0.5) lands at (844, 540), inside the second page's box; a tolerance of 16
            // leaves room for JPEG loss.
            EXPECT_TRUE(Near(PixelOf(second, 0.44, 0.5), Colors[1], 16));
        }
    }
    CDlgCanvas& canvas = MakeDocument(1, 1);
    // Type 5 lies outside the picture types 0–2, and the picture export answers with 4.
    EXPECT_EQ(canvas.ExportPagesAsImages(L"/tmp/x.gif", 5, nullptr, nullptr, 1, 0), 4) << "no encoder";
}
