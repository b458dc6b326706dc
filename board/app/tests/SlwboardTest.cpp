/*
 * Runs the built slwboard program as a child process against a private temporary home and checks
 * what its first start leaves behind. SetUp sets HOME, the machine registry, the runtime folder
 * and the backend through environment variables. The child inherits them because Start passes this
 * process's environment to posix_spawn. Start captures the child's standard output and exit code,
 * and the tests then read the same store in-process to compare. TearDown removes the whole
 * temporary tree.
 */
#include "board/services/MgrSettingData.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/registry/Registry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// status stays -1 when the pipe, the spawn or the wait fails, or when the child did not exit
// normally, so a crash never reads as exit code 0.
struct ProgramRun {
    int status = -1;
    std::string out;
};

// Starts slwboard as a user would, with only HOME pointing at the test's folder.
class SlwboardTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        m_dir = MakePrivateTempDir("slwboard-test");
        m_home = m_dir / "home";
        fs::create_directories(m_home);
        ::setenv("HOME", m_home.c_str(), 1);
        ::setenv("SLW_MACHINE_REGISTRY", (m_dir / "machine-registry").c_str(), 1);
        ::setenv("SLW_BACKEND", "headless", 1);
        ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
        // Left set, these would send the settings or documents somewhere other than under the
        // test's HOME.
        for (const char* v : {"SLW_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"})
            ::unsetenv(v);
    }
    void TearDown() override { RemoveTreeNoFollow(m_dir); }

    // argv[0] is the program path, and argv points into the strings of args, so args must outlive
    // the spawn call.
    ProgramRun Start(std::vector<std::string> args = {})
    {
        args.insert(args.begin(), SLWBOARD_PROGRAM);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        ProgramRun run;
        if (::pipe(fds) != 0)
            return run;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, SLWBOARD_PROGRAM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The parent closes its write end first so that read returns 0 once the child exits.
        // Reading to the end before waitpid keeps a child with much output from blocking on a full
        // pipe.
        char buf[512];
        ssize_t n;
        while (rc == 0 && (n = ::read(fds[0], buf, sizeof buf)) > 0)
            run.out.append(buf, static_cast<size_t>(n));
        ::close(fds[0]);
        int status = 0;
        if (rc == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        return run;
    }

    // This is the per-user store file under HOME, and its existence shows that slwboard saved
    // settings.
    fs::path StoreFile() const { return m_home / ".config" / "slatewise" / "user-registry"; }

    fs::path m_dir;
    fs::path m_home;
};

TEST_F(SlwboardTest, FirstRunCreatesSettingsAndFoldersThenSaysItStops)
{
    // A debug message stops the start-up right after the settings, before any window.
    const ProgramRun first = Start({"/DEBUGMSG:218"});
    EXPECT_EQ(first.status, 0);
    EXPECT_TRUE(fs::is_directory(m_home / "Documents" / "Slatewise" / "KWF2"));
    ASSERT_TRUE(fs::exists(StoreFile()));

    // What this process reads from the same store is what slwboard wrote.
    CMgrSettingData s;
    EXPECT_FALSE(s.Load()) << "no installer values on this machine";
    EXPECT_EQ(s.SaveFilePathWhiteBoard, PathToWide(m_home / "Documents" / "Slatewise"));
    EXPECT_EQ(s.LaunchMode, 2);
    // The program would not write 0 here itself, so a later run that saved defaults again would
    // show up.
    s.ToolBarSize = 0;
    ASSERT_TRUE(s.Save());

    const ProgramRun second = Start({"/DEBUGMSG:218"});
    EXPECT_EQ(second.status, 0);
    CMgrSettingData after;
    after.Load();
    EXPECT_EQ(after.ToolBarSize, 0) << "a later run does not overwrite the settings";
}

TEST_F(SlwboardTest, FirstRunOfThisVersionTakesOverTheOlderSettings)
{
    {
        // These values are written under the older settings key before any run, and the first
        // start is expected to copy them into the current settings.
        CRegistryAccess old(HKEY_CURRENT_USER, SLW_SETTINGS_KEY_3);
        ASSERT_TRUE(old.WriteString(L"Language", L"FR"));
        ASSERT_TRUE(old.WriteDWord(L"ToolBarOrientation", 1));
    }
    const ProgramRun run = Start({"/DEBUGMSG:218"});
    EXPECT_EQ(run.status, 0);
    CMgrSettingData s;
    s.Load();
    EXPECT_EQ(s.Language, L"FR");
    EXPECT_EQ(s.ToolBarOrientation, 1);
    CString stored;
    EXPECT_TRUE(s.Registry->ReadString(L"SaveFilePathAnnotation", stored)) << "the first run saved the settings";
    EXPECT_EQ(stored, PathToWide(m_home / "Documents" / "Slatewise"));
}

} // namespace
