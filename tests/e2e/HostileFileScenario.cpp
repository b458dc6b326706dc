// A person opens a hostile package from the command line: an unknown declaration holding "[" before 20,000 nested
// groups once hid the nesting from its check and the reader overflowed the stack. The board now refuses the file
// and keeps running, with its whiteboard in front and no work folder left of the document.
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
    // The board shows (a refused document leaves the new one) or says why; either way it still runs.
    const bool shown = s.WaitUntil([&] { return s.FindWindow("Untitled") != 0 || !s.Running(); }, 90000);
    s.Shot("after-open");
    EXPECT_TRUE(shown) << s.ProgramLog();
    EXPECT_TRUE(s.Running()) << s.ProgramLog();
    EXPECT_EQ(s.FindWindow("nested"), 0u) << "the refused package is not the open document";
    EXPECT_EQ(s.Stop(), 0) << s.ProgramLog();
}

INSTANTIATE_TEST_SUITE_P(, HostileFile, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "NoWindowManager"; });

}  // namespace
