// slwboard as started by a desktop session: the session's end (SIGTERM, SIGHUP) and Ctrl+C (SIGINT) end it through
// its exit path, without questions, leaving none of its private work folders behind.
#include "board/services/MgrSettingData.h"
#include "platform/base/PrivateDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Polls `done` until it holds or the deadline passes.
template <class Pred>
bool WaitFor(Pred done, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<fs::path> Folders(const fs::path& root)
{
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root, ec))
        if (e.is_directory() && !e.is_symlink())
            out.push_back(e.path());
    return out;
}

struct SignalCase {
    int signal;
    const char* name;
};

class EndSignalsTest : public ::testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override
    {
        m_dir = MakePrivateTempDir("end-signals-test");
        m_home = m_dir / "home";
        m_runtime = m_dir / "runtime";
        fs::create_directories(m_home);
        fs::create_directories(m_runtime);
        fs::permissions(m_runtime, fs::perms::owner_all);
        ::setenv("HOME", m_home.c_str(), 1);
        ::setenv("SLW_MACHINE_REGISTRY", (m_dir / "machine-registry").c_str(), 1);
        ::setenv("SLW_BACKEND", "headless", 1);
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        for (const char* v : {"SLW_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"})
            ::unsetenv(v);
        // The first start's questions answered, so that the program goes straight to its whiteboard.
        CMgrSettingData s;
        s.Load();
        s.LastCheckedPrivacyStatementVersion = 1;
        s.LastReserachUsageSituationVersion = 1;
        s.LaunchMode = 0;
        ASSERT_TRUE(s.Save());
    }
    void TearDown() override
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        RemoveTreeNoFollow(m_dir);
    }

    bool Start()
    {
        std::string program = SLWBOARD_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        return ::posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, environ) == 0;
    }
    // The exit status, or -1 when it did not end by itself within the limit (or was killed by the signal).
    int WaitForExit(std::chrono::milliseconds limit)
    {
        int status = 0;
        pid_t done = 0;
        WaitFor([&] { return (done = ::waitpid(m_pid, &status, WNOHANG)) != 0; }, limit);
        if (done != m_pid)
            return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path RuntimeRoot() const { return m_runtime / "slatewise"; }

    fs::path m_dir, m_home, m_runtime;
    pid_t m_pid = -1;
};

TEST_P(EndSignalsTest, EndsThroughTheExitPathAndRemovesItsWorkFolders)
{
    ASSERT_TRUE(Start());
    // Running: its single-instance socket is there and its work folders are made.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(RuntimeRoot() / "slwboard.sock") && !Folders(RuntimeRoot()).empty(); },
                        std::chrono::seconds(60)))
        << "slwboard did not come up";
    ASSERT_EQ(::kill(m_pid, GetParam().signal), 0);
    EXPECT_EQ(WaitForExit(std::chrono::seconds(2)), 0) << GetParam().name << ": exit status 0 within 2 s";
    for (const fs::path& left : Folders(RuntimeRoot()))
        ADD_FAILURE() << GetParam().name << " left " << left;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalsTest,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGINT, "SIGINT"},
                                           SignalCase{SIGHUP, "SIGHUP"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
