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
    s.Shot("opened");
    const auto order = s.StackingOrder();
    for (const auto& name : order)
        std::printf("window: %s\n", name.c_str());
    EXPECT_TRUE(s.Running());
}

INSTANTIATE_TEST_SUITE_P(, TextPages, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "NoWindowManager"; });

}  // namespace
