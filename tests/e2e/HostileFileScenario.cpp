// A person opens a hostile package from the command line: an unknown declaration holding "[" before 20,000 nested
// groups once hid the nesting from its check and the reader overflowed the stack. The board now refuses the file
// with its message and keeps running: the pen draws on the new document.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/zip/ZipWriter.h"
#include "tests/e2e/UserSession.h"

namespace {

using namespace slwe2e;

// The package (under 1 MB): content.xml of the declaration and the nesting, nothing else.
void WriteNestedPackage(const std::filesystem::path& file)
{
    std::string content = "<?xml version=\"1.0\" encoding=\"utf-8\"?><!x[><iwb "
                          "xmlns:svg=\"http://www.w3.org/2000/svg\"><svg:svg>";
    for (int i = 0; i < 20000; ++i)
        content += "<svg:g>";
    for (int i = 0; i < 20000; ++i)
        content += "</svg:g>";
    content += "</svg:svg></iwb>";
    platform::zip::ZipWriter zip;
    ASSERT_EQ(zip.Create(file), platform::zip::kZipOk);
    ASSERT_EQ(zip.AddEntry("content.xml", {}, content.data(), content.size()), platform::zip::kZipOk);
    ASSERT_EQ(zip.Close(), platform::zip::kZipOk);
}

class HostileFile : public ::testing::TestWithParam<bool> {};

TEST_P(HostileFile, ANestedPackageIsRefusedAndTheBoardKeepsRunning)
{
    SessionOptions o;
    o.windowManager = GetParam();
    UserSession s(o);
    ASSERT_TRUE(s.Ready()) << "no X server" << (o.windowManager ? " or window manager" : "");
    const std::filesystem::path file = s.Home() / "nested.iwb";
    WriteNestedPackage(file);
    ASSERT_TRUE(s.Start({file.string()}));
    // The board says it cannot open the file, in a box over the whiteboard, and runs on. The wait dialog that
    // comes first has the same name but no room for a text and a button.
    XWindow box = 0;
    ASSERT_TRUE(s.WaitUntil(
        [&] {
            box = s.FindWindow("Slatewise");
            return box != 0 && s.WindowRect(box).Height() > 100;
        },
        90000))
        << s.ProgramLog();
    s.Shot("refused");
    EXPECT_TRUE(s.Running()) << s.ProgramLog();
    const Rect r = s.WindowRect(box);
    s.Click(r.right - 54, r.bottom - 27); // OK
    if (!s.WaitUntil([&] { return s.FindWindow("Slatewise") == 0; }, 5000)) {
        s.Shot("box-after-click");
        s.Key("Return");
    }
    EXPECT_TRUE(s.WaitUntil([&] { return s.FindWindow("Slatewise") == 0; }, 30000));
    // What remains is the new document, ready for the pen.
    ASSERT_NE(s.WaitForWindow("Untitled", 30000), 0u) << s.ProgramLog();
    const Rect area{700, 400, 1200, 700};
    s.Drag({{750, 550}, {850, 450}, {950, 650}, {1050, 450}, {1150, 550}});
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(area) > 200; }, 30000));
    s.Shot("drawn-after");
    EXPECT_TRUE(s.Running()) << s.ProgramLog();
}

INSTANTIATE_TEST_SUITE_P(, HostileFile, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "NoWindowManager"; });

}  // namespace
