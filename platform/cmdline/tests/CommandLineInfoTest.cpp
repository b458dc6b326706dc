/*
 * Runs sample argument lists through ParseCommandLine and checks the file name, shell command and
 * printer name that CCommandLineInfo ends up holding. A second test uses a derived parser to
 * record the text, switch flag and last flag that each argument carries into ParseParam. Each case
 * builds a fresh argv with a program name in front, since the loop skips the first entry.
 */
#include "platform/cmdline/CommandLineInfo.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// One case: the arguments after the program name, then the expected file name, shell command and
// printer name.
struct Line {
    std::vector<const char*> args;
    const wchar_t* file;
    int shellCommand;
    const wchar_t* printer;
};

TEST(CommandLineInfoTest, StandardSwitchesAndTheFileArgument)
{
    // "/DEBUGMSG:5" and "/tmp" show the rule for '/'. The first is taken as a switch and leaves
    // the file empty. The second names an existing directory, so it becomes the file. The same
    // text without the slash is a plain argument.
    const Line cases[] = {
        {{}, L"", CCommandLineInfo::FileNew, L""},
        {{"lesson.slw"}, L"lesson.slw", CCommandLineInfo::FileOpen, L""},
        {{"/p", "lesson.slw"}, L"lesson.slw", CCommandLineInfo::FilePrint, L""},
        {{"-PT", "a.slw", "Printer 1"}, L"a.slw", CCommandLineInfo::FilePrintTo, L"Printer 1"},
        {{"first.slw", "second.slw"}, L"first.slw", CCommandLineInfo::FileOpen, L""},
        {{"/unknown"}, L"", CCommandLineInfo::FileNew, L""},
        {{"/DEBUGMSG:5"}, L"", CCommandLineInfo::FileNew, L""},
        {{"DEBUGMSG:5"}, L"DEBUGMSG:5", CCommandLineInfo::FileOpen, L""},
        {{"/Unregserver"}, L"", CCommandLineInfo::AppUnregister, L""},
        {{"/\xc3\xa9l\xc3\xa8ve.slw"}, L"", CCommandLineInfo::FileNew, L""},
        {{"\xc3\xa9l\xc3\xa8ve.slw"}, L"\x00e9l\x00e8ve.slw", CCommandLineInfo::FileOpen, L""},
        // Absolute paths begin with the switch character here.
        {{"/home/user/lesson.slw"}, L"/home/user/lesson.slw", CCommandLineInfo::FileOpen, L""},
        {{"/p", "/home/user/lesson.slw"}, L"/home/user/lesson.slw", CCommandLineInfo::FilePrint, L""},
        {{"/tmp"}, L"/tmp", CCommandLineInfo::FileOpen, L""},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"slwboard"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CCommandLineInfo info;
        ParseCommandLine(info, static_cast<int>(argv.size()), argv.data());
        // The first argument labels a failed expectation, so the failing case can be found in the
        // table.
        const std::string label = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(info.m_strFileName, c.file) << label;
        EXPECT_EQ(info.m_nShellCommand, c.shellCommand) << label;
        EXPECT_EQ(info.m_strPrinterName, c.printer) << label;
    }
}

// The switch character is removed before ParseParam sees the text; a derived class gets every argument.
TEST(CommandLineInfoTest, DerivedParsersSeeEachArgumentWithItsFlags)
{
    // Logs each call with its flags and then lets the base class do its work, so the fields are
    // still filled.
    struct Recorder : CCommandLineInfo {
        std::vector<std::wstring> seen;
        void ParseParam(const wchar_t* param, BOOL flag, BOOL last) override
        {
            seen.push_back(std::wstring(flag ? L"switch:" : L"plain:") + param + (last ? L" (last)" : L""));
            CCommandLineInfo::ParseParam(param, flag, last);
        }
    } info;
    // A lone "-" is still a switch. It reaches ParseParam as an empty text and, as the final
    // argument, carries the last flag.
    const char* argv[] = {"slwboard", "-DEBUGUI", "/x", "doc.slw", "-"};
    ParseCommandLine(info, 5, argv);
    EXPECT_EQ(info.seen,
              (std::vector<std::wstring>{L"switch:DEBUGUI", L"switch:x", L"plain:doc.slw", L"switch: (last)"}));
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
}

} // namespace
