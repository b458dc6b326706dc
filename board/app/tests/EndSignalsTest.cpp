// slwboard as started by a desktop session: the session's end (SIGTERM, SIGHUP) and Ctrl+C (SIGINT) end it through
// its exit path, without questions, leaving none of its private work folders behind.
#include "board/services/MgrSettingData.h"
#include "platform/base/PrivateDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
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

// A person waits 2 s at most.
constexpr std::chrono::milliseconds kEndLimit{2000};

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

// The process's CPU time so far in clock ticks (user + system), -1 when it cannot be read.
long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = -1, stime = -1;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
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
        // The time is the program's: AddressSanitizer's leak check after the exit scans the whole heap, which on
        // a loaded machine alone takes seconds.
        std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        ::setenv("ASAN_OPTIONS", (asan.empty() ? asan : asan + ":").append("detect_leaks=0").c_str(), 1);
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
    const fs::path socket = RuntimeRoot() / "slwboard.sock";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(socket); }, std::chrono::seconds(60))) << "slwboard did not come up";
    // Started up: its main dialog runs and waits for input, using no processor time for a while.
    long before = CpuTicks(m_pid);
    ASSERT_TRUE(WaitFor(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const long now = CpuTicks(m_pid);
            const bool idle = now >= 0 && now == before;
            before = now;
            return idle;
        },
        std::chrono::seconds(60)))
        << "slwboard did not settle";
    const auto signalled = Clock::now();
    ASSERT_EQ(::kill(m_pid, GetParam().signal), 0);
    EXPECT_EQ(WaitForExit(kEndLimit), 0) << GetParam().name << ": exit status 0 within " << kEndLimit.count() << " ms";
    std::cout << GetParam().name << " ended after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled).count() << " ms\n";
    // The exit path closes the single-instance socket (a process killed where it stands leaves it) and removes
    // the work folders.
    EXPECT_FALSE(fs::exists(socket)) << GetParam().name;
    for (const fs::path& left : Folders(RuntimeRoot()))
        ADD_FAILURE() << GetParam().name << " left " << left;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalsTest,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGINT, "SIGINT"},
                                           SignalCase{SIGHUP, "SIGHUP"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
