// Printing page pictures: the fitted picture, the print sheet with its preview button, page ranges printed to
// the file printer, the preview's buttons and painting, and a machine without printers.
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "board/canvas/CanvasPrint.h"
#include "board/canvas/tests/CanvasFixture.h"
#include "board/canvas/tests/ShellOutput.h"
#include "platform/base/StrConv.h"
#include "platform/base/testing/TestFiles.h"
#include "platform/window/Printing.h"
#include "platform/window/Screen.h"

namespace fs = std::filesystem;
using namespace slwtest;
namespace wt = platform::window::testing;

namespace {

// Samples a rendered page at fractions of its size, so the same sample points work at any
// resolution pdftoppm used: 0.5, 0.5 is the centre and 0.5, 0.03 is a point near the top edge.
DWORD PngPixel(const fs::path& png, double fx, double fy)
{
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(PathToWide(png).c_str()));
    // A file that fails to load yields a fixed value instead of a crash, and that value is far
    // from every colour the tests expect, so the Near checks fail.
    if (!bitmap)
        return 0x12345678;
    Gdiplus::Color c;
    bitmap->GetPixel(static_cast<int>(fx * bitmap->GetWidth()), static_cast<int>(fy * bitmap->GetHeight()), &c);
    // Alpha is forced to opaque so comparisons look only at the colour channels.
    return c.GetValue() | 0xFF000000;
}

// Each picture gets one solid colour, so each printed page can be matched to the picture it came
// from by its centre pixel.
constexpr DWORD kColours[4] = {0xFFD02020, 0xFF20A020, 0xFF2020D0, 0xFFC0C020};

class PrintTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        // Scripts are cleared in both SetUp and TearDown so answers queued for the print sheet by
        // one test never reach another.
        wt::ClearPrintSheetScripts();
        // Printing is sent to this PDF in the per-test temporary folder through SLW_PRINT_TO_FILE,
        // which the next line sets.
        m_output = m_folder.path() / "printed.pdf";
        ::setenv("SLW_PRINT_TO_FILE", m_output.c_str(), 1);
        // Four 1920 by 1080 pictures are made, each filled with its colour from kColours; m_owned
        // keeps them alive while m_pictures holds the plain pointers that RunPrintDialogs takes.
        for (int i = 0; i < 4; ++i) {
            auto picture = std::make_unique<CDIB>();
            picture->Create(1920, -1080, 32);
            std::fill_n(reinterpret_cast<DWORD*>(picture->m_pBits), 1920 * 1080, kColours[i]);
            m_pictures.push_back(picture.get());
            m_owned.push_back(std::move(picture));
        }
    }
    void TearDown() override
    {
        ::unsetenv("SLW_PRINT_TO_FILE");
        wt::ClearPrintSheetScripts();
        CanvasTest::TearDown();
    }

    // Holds the printed PDF and the PNG sheets rasterised from it.
    TempFolder m_folder;
    fs::path m_output;
    std::vector<std::unique_ptr<CDIB>> m_owned;
    // Same order as kColours, so picture index i prints in kColours[i].
    std::vector<CDIB*> m_pictures;
};

}  // namespace

TEST_F(PrintTest, PicturesAreFittedAndCentred)
{
    // Each case fits a w by h picture inside target, keeping its aspect ratio, and centres it on
    // the free axis. For 1920 by 1080 into 3508 by 2480 the scale is 3508 / 1920, which gives a
    // height of 1973 and a top of (2480 - 1973) / 2 = 253. For 100 by 100 into the 100 by 50
    // target at (10, 20) the picture becomes 50 by 50, with left 10 + 25 = 35.
    const struct {
        int w, h;
        RECT target;
        RECT expected;
    } cases[] = {
        {1920, 1080, {0, 0, 3508, 2480}, {0, 253, 3508, 253 + 1973}},
        {1080, 1920, {0, 0, 3508, 2480}, {1056, 0, 1056 + 1395, 2480}},
        {100, 100, {10, 20, 110, 70}, {35, 20, 85, 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        CDIB picture;
        picture.Create(c.w, -c.h, 32);
        std::fill_n(reinterpret_cast<DWORD*>(picture.m_pBits), c.w * c.h, 0xFF0000FFu);
        CDIB page;
        // The page is two pixels wider and taller than the target so the pixel just past
        // expected's bottom-right corner exists and can be checked for white.
        page.Create(c.target.right + 2, c.target.bottom + 2, 32);
        std::fill_n(reinterpret_cast<DWORD*>(page.m_pBits), page.m_nWidth * page.m_nHeight, 0xFFFFFFFFu);
        ASSERT_TRUE(DrawPageFitted(page.m_hDC, picture, c.target));
        const RECT& e = c.expected;
        // A tolerance of 40 allows for smoothed edges: corners inside expected must be blue and
        // the pixels just outside must stay white.
        EXPECT_TRUE(Near(LayerPixel(page, e.left, e.top), 0xFF0000FF, 40));
        EXPECT_TRUE(Near(LayerPixel(page, e.right - 1, e.bottom - 1), 0xFF0000FF, 40));
        // Pixels above or to the left of expected are checked only when expected does not touch
        // the page edge.
        if (e.top > 0) {
            EXPECT_TRUE(Near(LayerPixel(page, e.left, e.top - 1), 0xFFFFFFFF, 40));
        }
        if (e.left > 0) {
            EXPECT_TRUE(Near(LayerPixel(page, e.left - 1, e.top), 0xFFFFFFFF, 40));
        }
        EXPECT_TRUE(Near(LayerPixel(page, e.right, e.bottom), 0xFFFFFFFF, 40));
    }
}

TEST_F(PrintTest, RangesPrintThosePagesInOrderToTheFilePrinter)
{
    // The range string asks for pages 3, 4 and 1 in that order, and IDOK prints them.
    wt::PushPrintSheetScript({-1, L"3-4,1", 0, 0, IDOK});
    CPrintState state;
    RunPrintDialogs(nullptr, m_pictures, state);
    ASSERT_TRUE(fs::exists(m_output));
    ASSERT_EQ(wt::PrintSheetLog().size(), 1u);
    EXPECT_EQ(wt::PrintSheetLog()[0].startOrientation, DMORIENT_LANDSCAPE) << "turned on the first pass";
    EXPECT_EQ(wt::PrintSheetLog()[0].maxPage, 4u);
    EXPECT_TRUE(state.m_storedValid);

    // pdfinfo reports title, page count and page size; three pages show the range was applied.
    const std::string info = Shell("pdfinfo '" + m_output.string() + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Title: +Slatewise Ver 5.06\\n"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +3\\n"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +841.\\d* x 595.\\d* pts"))) << info;
    // pdftoppm at 20 dpi writes sheet-1.png to sheet-3.png, one per page in printed order.
    ASSERT_EQ(Shell("pdftoppm -r 20 -png '" + m_output.string() + "' '" + (m_folder.path() / "sheet").string() +
                    "' && echo ok"),
              "ok\n");
    // The printed order 3, 4, 1 maps to picture indices 2, 3, 0.
    const DWORD expected[3] = {kColours[2], kColours[3], kColours[0]};
    for (int i = 0; i < 3; ++i) {
        const fs::path png = m_folder.path() / ("sheet-" + std::to_string(i + 1) + ".png");
        EXPECT_TRUE(Near(PngPixel(png, 0.5, 0.5), expected[i], 12)) << i << " " << std::hex << PngPixel(png, 0.5, 0.5);
        // Letterboxed: white paper above and below the picture.
        EXPECT_TRUE(Near(PngPixel(png, 0.5, 0.03), 0xFFFFFFFF, 12)) << i;
    }
}

TEST_F(PrintTest, PreviewButtonLeadsToThePreviewAndItsPrintButtonBackToTheSheet)
{
    // Two sheet answers are queued. The first presses the preview button; the second is used when
    // the sheet reopens after the preview and prints page 2.
    wt::PushPrintSheetScript({-1, L"", 0, 0, CSLWPrintDialog::kPreviewButtonId});
    wt::PushPrintSheetScript({-1, L"2", 0, 0, IDOK});
    CPrintState state;
    int previews = 0;
    std::vector<std::vector<BOOL>> states;
    // The callback stands in for running the preview. Returning IDOK takes control back to the
    // sheet, which the second log entry confirms.
    RunPrintDialogs(nullptr, m_pictures, state, {}, [&](CDlgPrintPreview& preview) {
        ++previews;
        EXPECT_TRUE(preview.m_printSettingsValid) << "the sheet applied its settings first";
        EXPECT_TRUE(preview.Create(CDlgPrintPreview::kTemplateId));
        preview.ShowWindow(SW_SHOW);
        wt::PumpMessages();
        EXPECT_EQ(preview.m_printableWidth, 3508);
        EXPECT_EQ(preview.m_printableHeight, 2480);
        // Collects the enabled state of controls 1117 to 1123 in id order, once after opening and
        // once after the three commands.
        auto buttons = [&] {
            std::vector<BOOL> on;
            for (int id = 1117; id <= 1123; ++id)
                on.push_back(::IsWindowEnabled(::GetDlgItem(preview.m_hWnd, id)));
            return on;
        };
        states.push_back(buttons());
        preview.SendMessage(WM_COMMAND, 1121, 0);  // two pages
        preview.SendMessage(WM_COMMAND, 1118, 0);  // next
        preview.SendMessage(WM_COMMAND, 1123, 0);  // smaller
        states.push_back(buttons());
        preview.UpdateWindow();
        wt::PumpMessages();
        platform::screen::WritePng(fs::path(SLW_TEST_OUTPUT_DIR) / "print-preview.png");
        RECT client;
        preview.GetClientRect(&client);
        // The point is the middle of the left half horizontally, and vertically the middle of the
        // client area below its top 32 pixels. After the two-page and next commands the left page
        // should show picture 2, in kColours[1].
        POINT centre{client.right / 4, (client.bottom + 32) / 2};
        preview.ClientToScreen(&centre);
        EXPECT_TRUE(Near(platform::screen::GetPixel(centre.x, centre.y), kColours[1], 12)) << "page 2 on the left";
        // A point near the left edge, outside the paper, should show the preview's dark grey
        // background.
        POINT margin{client.right / 40, (client.bottom + 32) / 2};
        preview.ClientToScreen(&margin);
        EXPECT_TRUE(Near(platform::screen::GetPixel(margin.x, margin.y), 0xFF404040, 8)) << "dark grey margin";
        // The preview cannot be moved.
        RECT moved = preview.m_windowRect;
        ::OffsetRect(&moved, 50, 50);
        // OnMoving must rewrite the proposed rect back to m_windowRect.
        preview.OnMoving(0, &moved);
        EXPECT_TRUE(::EqualRect(&moved, &preview.m_windowRect));
        preview.DestroyWindow();
        return IDOK;
    });
    EXPECT_EQ(previews, 1);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], (std::vector<BOOL>{TRUE, TRUE, FALSE, FALSE, TRUE, FALSE, TRUE}));
    EXPECT_EQ(states[1], (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE, FALSE, TRUE, FALSE}));
    ASSERT_EQ(wt::PrintSheetLog().size(), 2u) << "the sheet opened again";
    const std::string info = Shell("pdfinfo '" + m_output.string() + "'");
    // Only page 2 was printed, from the second sheet answer.
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\\n"))) << info;
}

TEST_F(PrintTest, WithoutPrintersNothingIsPrintedAndThePreviewDrawsNoPaper)
{
    ::setenv("SLW_PRINT_TO_FILE", "", 1);
    // The output variable has just been overridden, and the test then expects no stored device
    // mode, a zero printable width and no output file.
    wt::PushPrintSheetScript({-1, L"", 0, 0, CSLWPrintDialog::kPreviewButtonId});
    CPrintState state;
    int previews = 0;
    RunPrintDialogs(nullptr, m_pictures, state, {}, [&](CDlgPrintPreview& preview) {
        ++previews;
        EXPECT_TRUE(preview.Create(CDlgPrintPreview::kTemplateId));
        preview.ShowWindow(SW_SHOW);
        preview.UpdateWindow();
        wt::PumpMessages();
        EXPECT_EQ(preview.m_printableWidth, 0);
        RECT client;
        preview.GetClientRect(&client);
        // With no printable area, the middle of the client area shows the background instead of a
        // page.
        POINT centre{client.right / 2, (client.bottom + 32) / 2};
        preview.ClientToScreen(&centre);
        EXPECT_TRUE(Near(platform::screen::GetPixel(centre.x, centre.y), 0xFF404040, 8)) << "no paper";
        preview.DestroyWindow();
        // Cancelling from the preview ends the dialogs, so only one preview runs.
        return IDCANCEL;
    });
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(state.m_devMode, nullptr);
    EXPECT_FALSE(fs::exists(m_output));
}
