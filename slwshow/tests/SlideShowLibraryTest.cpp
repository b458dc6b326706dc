/*
 * Tests the built library's C entry points. With the office pipe pointed at a name nothing
 * accepts, both the version and commands 1 to 6 give 0, all within five seconds. nm must list both
 * functions as defined exports and no symbol containing "slwshow".
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "slwshow/SlideShowExports.h"

namespace {

TEST(SlideShowLibrary, WithoutAnOfficeAcceptingTheBridgeThereIsNoPresentationProgram)
{
    // The third argument overwrites any existing value; the variable is removed at the end so
    // later tests don't inherit it.
    setenv("SLWSHOW_OFFICE_PIPE", SLWSHOW_NO_OFFICE_PIPE, 1);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(GetOfficeVersionCore(), 0);
    for (int command = 1; command <= 6; ++command)
        EXPECT_EQ(SlideShowControlCore(command, 2, 0x0000FF), 0) << command;
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5)) << "a refused connection is quick";
    unsetenv("SLWSHOW_OFFICE_PIPE");
}

TEST(SlideShowLibrary, BothFunctionsAreExportedByName)
{
    const std::string command = std::string("nm -D --defined-only '") + SLWSHOW_LIBRARY_FILE + "'";
    // pclose as the deleter closes the pipe on every exit, including a failed ASSERT.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string out;
    std::array<char, 512> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    // " T " marks a defined text symbol; the trailing newline keeps a longer name from matching.
    EXPECT_NE(out.find(" T GetOfficeVersionCore\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" T SlideShowControlCore\n"), std::string::npos) << out;
    // Nothing of the core leaks out as an export.
    EXPECT_EQ(out.find("slwshow"), std::string::npos) << out;
}

}  // namespace
