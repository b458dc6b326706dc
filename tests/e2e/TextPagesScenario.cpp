// A person opens a three-page .iwb written by another program from slwboard's command line: the texts are drawn
// in their boxes, the page that names a missing picture costs nothing but that picture, and the message about it
// comes once.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <zlib.h>

#include <gtest/gtest.h>

#include "platform/zip/ZipWriter.h"
#include "testsupport/PngBytes.h"
#include "tests/e2e/UserSession.h"

namespace {

using namespace slwe2e;
namespace fs = std::filesystem;

// A 40 x 30 PNG of half-transparent red.
std::string SeeThroughRed()
{
    std::string raw;
    for (int y = 0; y < 30; ++y) {
        raw += '\0';
        for (int x = 0; x < 40; ++x)
            raw += std::string("\xff\x00\x00\x80", 4);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string idat(size, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    idat.resize(size);
    return pngbytes::PngFile(40, 30, '\x06', idat);
}

// Page 1: texts in two faces, bold and a line break, a text link; page 2: a missing picture and a text; page 3:
// green with a half-transparent picture over it and a text.
bool WriteThreePages(const fs::path& file)
{
    const std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<iwb version=\"1.0\" xmlns:iwb=\"http://www.imsglobal.org/xsd/iwb_v1p0\" "
        "xmlns:svg=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
        "<svg:svg viewbox=\"0 0 1280 720\"><svg:pageset>"
        "<svg:page width=\"1280\" height=\"720\">"
        "<svg:textarea id=\"t1\" x=\"100\" y=\"100\" width=\"400\" height=\"120\" font-family=\"DejaVu Serif\" "
        "font-size=\"32\" fill=\"#000000\"><svg:tspan font-weight=\"bold\">Bold serif</svg:tspan><svg:tbreak/>"
        "<svg:tspan>second line</svg:tspan></svg:textarea>"
        "<svg:textarea id=\"t2\" x=\"100\" y=\"300\" width=\"400\" height=\"80\" font-family=\"DejaVu Sans\" "
        "font-size=\"28\" fill=\"#0000ff\"><svg:tspan>Sans words</svg:tspan></svg:textarea>"
        "<svg:a id=\"l1\" xlink:href=\"http://example.org/licence\"><svg:textarea id=\"lt\" x=\"100\" y=\"500\" "
        "width=\"300\" height=\"60\" font-size=\"24\"><svg:tspan>Licence link</svg:tspan></svg:textarea></svg:a>"
        "</svg:page>"
        "<svg:page width=\"1280\" height=\"720\">"
        "<svg:image id=\"gone\" xlink:href=\"images/missing.png\" x=\"10\" y=\"10\" width=\"100\" height=\"100\"/>"
        "<svg:textarea id=\"t3\" x=\"200\" y=\"200\" width=\"400\" height=\"80\" font-size=\"28\">"
        "<svg:tspan>Page two</svg:tspan></svg:textarea>"
        "</svg:page>"
        "<svg:page width=\"1280\" height=\"720\">"
        "<svg:rect id=\"bg3\" x=\"0\" y=\"0\" width=\"1280\" height=\"720\" fill=\"#00c000\"/>"
        "<svg:image id=\"under\" xlink:href=\"images/overlay.png\" x=\"300\" y=\"200\" width=\"400\" height=\"300\"/>"
        "<svg:textarea id=\"t4\" x=\"800\" y=\"100\" width=\"300\" height=\"80\" font-size=\"28\">"
        "<svg:tspan>Page three</svg:tspan></svg:textarea>"
        "</svg:page>"
        "</svg:pageset></svg:svg>"
        "<iwb:element ref=\"bg3\" background=\"true\"/><iwb:element ref=\"under\" background=\"true\"/>"
        "</iwb>\n";
    const std::string overlay = SeeThroughRed();
    platform::zip::ZipWriter zip;
    return zip.Create(file) == 0 && zip.AddEntry("content.xml", {}, content.data(), content.size()) == 0 &&
           zip.AddEntry("images/overlay.png", {}, overlay.data(), overlay.size()) == 0 && zip.Close() == 0;
}

class TextPages : public ::testing::TestWithParam<bool> {};

// Green as the page shows it, and the same green under half-transparent red.
bool Green(uint32_t c) { return (c >> 16 & 0xFF) < 60 && (c >> 8 & 0xFF) > 150 && (c & 0xFF) < 60; }
bool RedOverGreen(uint32_t c)
{
    return (c >> 16 & 0xFF) > 90 && (c >> 16 & 0xFF) < 170 && (c >> 8 & 0xFF) > 60 && (c >> 8 & 0xFF) < 140 &&
           (c & 0xFF) < 60;
}

TEST_P(TextPages, AnIwbOpensFromTheCommandLineWithItsTextsOnEveryPage)
{
    SessionOptions o;
    o.windowManager = GetParam();
    UserSession s(o);
    ASSERT_TRUE(s.Ready());
    const fs::path file = s.Home() / "three.iwb";
    ASSERT_TRUE(WriteThreePages(file));
    ASSERT_TRUE(s.Start({file.string()}));
    const XWindow board = s.WaitForWindow("three", 90000);
    ASSERT_NE(board, 0u) << s.ProgramLog();
    // The page (1280 x 720) fills the screen's width under the whiteboard's title bar (the window of that name).
    const Rect window{0, 0, o.width, o.height};
    const double scale = window.Width() / 1280.0;
    const auto onPage = [&](int left, int top, int right, int bottom) {
        return Rect{window.left + static_cast<int>(left * scale), window.top + static_cast<int>(top * scale),
                    window.left + static_cast<int>(right * scale), window.top + static_cast<int>(bottom * scale)};
    };
    const auto at = [&](int x, int y) {
        return s.Pixel(window.left + static_cast<int>(x * scale), window.top + static_cast<int>(y * scale));
    };

    // The missing picture of page 2: the message, once.
    ASSERT_NE(s.WaitForWindow("Slatewise", 30000), 0u);
    s.Shot("opened-with-message");
    s.Key("Return");
    ASSERT_TRUE(s.WaitUntil([&] { return s.FindWindow("Slatewise") == 0; }, 20000));
    s.Shot("page-1");

    // Page 1: letters in each text box, not boxes filled with ink.
    for (const Rect& box : {onPage(100, 100, 500, 220), onPage(100, 300, 500, 380)}) {
        const int ink = s.InkIn(box, 0xFFFFFF);
        EXPECT_GT(ink, box.Width() * box.Height() / 100) << box.left << "," << box.top;
        EXPECT_LT(ink, box.Width() * box.Height() / 2) << box.left << "," << box.top;
    }

    // Next: page 2 with its text; next: page 3 green under the overlay, with its text.
    const Rect pageTwoText = onPage(200, 200, 600, 280);
    EXPECT_EQ(s.InkIn(pageTwoText, 0xFFFFFF), 0);
    const int nextX = window.left + window.Width() * 1018 / 1920, nextY = window.top + window.Height() * 996 / 1080;
    s.Move(nextX, nextY);
    s.Click(nextX, nextY);
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(pageTwoText, 0xFFFFFF) > 100; }, 20000));
    s.Shot("page-2");
    s.Move(nextX, nextY);
    s.Click(nextX, nextY);
    EXPECT_TRUE(s.WaitUntil([&] { return Green(at(1000, 400)); }, 20000)) << std::hex << at(1000, 400);
    EXPECT_TRUE(RedOverGreen(at(500, 350))) << std::hex << at(500, 350);
    EXPECT_GT(s.InkIn(onPage(800, 100, 1100, 180), at(1000, 400)), 100);
    s.Shot("page-3");
    EXPECT_FALSE(s.WaitUntil([&] { return s.FindWindow("Slatewise") != 0; }, 3000)) << "the message came again";
    EXPECT_TRUE(s.Running());
}

// Not yet passing: the text committed by the formatting panel's close button is not drawn on the whiteboard.
TEST_P(TextPages, DISABLED_UndoAfterClearScreenDrawsTheTypedTextAgain)
{
    SessionOptions o;
    o.windowManager = GetParam();
    UserSession s(o);
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());
    ASSERT_NE(s.WaitForWindow("Untitled", 90000), 0u) << s.ProgramLog();
    // The tool bar's buttons at the bottom of the 1920 x 1080 screen: text, undo, clear screen.
    const Point text{1096, 1044}, undo{1177, 1044}, clear{1258, 1044};
    const Rect typed{300, 300, 1000, 450};
    s.Move(text.x, text.y);
    s.Click(text.x, text.y);
    s.Move(400, 350);
    s.Click(400, 350);
    s.Type("Hello again");
    s.Shot("typing");
    // The formatting panel's close button above the entry commits the text.
    s.Move(941, 318);
    s.Click(941, 318);
    s.Move(1500, 150);  // the pointer's mark is no ink of the text
    ASSERT_TRUE(s.WaitUntil([&] { return s.InkIn(typed, 0xFFFFFF) > 100; }, 20000));
    s.Shot("typed");
    s.Move(clear.x, clear.y);
    s.Click(clear.x, clear.y);
    s.Move(1500, 150);
    ASSERT_TRUE(s.WaitUntil([&] { return s.InkIn(typed, 0xFFFFFF) == 0; }, 20000));
    s.Shot("cleared");
    s.Move(undo.x, undo.y);
    s.Click(undo.x, undo.y);
    s.Move(1500, 150);
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(typed, 0xFFFFFF) > 100; }, 20000));
    s.Shot("undone");
    EXPECT_TRUE(s.Running());
}

INSTANTIATE_TEST_SUITE_P(, TextPages, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "NoWindowManager"; });

}  // namespace
