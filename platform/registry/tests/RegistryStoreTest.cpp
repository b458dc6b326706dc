/*
 * Runs the registry against a per-test store file while a second process, the probe program, reads
 * and writes the same store. StartProbe spawns it with this process's environment, so it uses the
 * store directory that SetUp chose. WaitProbe collects its exit status, and RunProbe joins the two
 * and returns what the probe printed. The tests check that values cross between processes in both
 * directions without a restart, and that concurrent writers lose nothing. They also check that a
 * damaged store is moved aside under a "user-registry.damaged-" name, reported on stderr, and
 * replaced by a fresh store rather than merged into.
 */
#include "platform/base/StrConv.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/RegistryTestEnv.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn, so the child inherits SLW_REGISTRY_DIR and SLW_MACHINE_REGISTRY from
// SetUp.
extern char** environ;

namespace {

const wchar_t* const kKey = L"SOFTWARE\\TARSEL VARNO CORPORATION\\Slatewise\\5.0";
const char* const kKeyUtf8 = "SOFTWARE\\TARSEL VARNO CORPORATION\\Slatewise\\5.0";

// Prepends the probe's path as argv[0]. The char pointers point into args, which lives until the
// spawn returns. When stdoutFd is given, it becomes the child's stdout. Returns -1 if the spawn
// fails.
pid_t StartProbe(std::vector<std::string> args, int stdoutFd = -1)
{
    args.insert(args.begin(), SLW_REGISTRY_PROBE);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, SLW_REGISTRY_PROBE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Returns the child's exit code, or -1 after a failed spawn, a failed wait, or a child ended by a
// signal.
int WaitProbe(pid_t pid)
{
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Runs the probe to the end and returns what it printed, or "<exit N>" when it failed.
std::string RunProbe(std::vector<std::string> args)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "<pipe>";
    // The parent closes its write end at once, because otherwise read would never see end of file.
    // If the spawn failed, the read ends immediately and the result is "<exit -1>".
    const pid_t pid = StartProbe(std::move(args), fds[1]);
    ::close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    // Reads to the end before waiting, so a child with more output than the pipe holds is never
    // left blocked while the parent waits for it.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    const int code = WaitProbe(pid);
    return code == 0 ? out : "<exit " + std::to_string(code) + ">";
}

class RegistryStoreTest : public RegistryTestBase {
  protected:
    static LONG SetSz(const wchar_t* name, const std::wstring& text)
    {
        HKEY h = nullptr;
        LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
        if (rc != ERROR_SUCCESS)
            return rc;
        const std::string data = WideToUtf16LEBytes(text + L'\0');
        rc = RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size()));
        RegCloseKey(h);
        return rc;
    }
    static LONG GetDword(const wchar_t* name, DWORD& out)
    {
        HKEY h = nullptr;
        LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &h);
        if (rc != ERROR_SUCCESS)
            return rc;
        DWORD size = 4;
        // Reads into a four-byte buffer and returns the registry's result, so a missing value
        // gives ERROR_FILE_NOT_FOUND.
        rc = RegQueryValueExW(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size);
        RegCloseKey(h);
        return rc;
    }
};

TEST_F(RegistryStoreTest, ValuesSurviveTheProcessInBothDirections)
{
    ASSERT_EQ(SetSz(L"SaveFilePathAnnotation", L"/home/\x00e9l\xe8ve/Documents/Slatewise"), ERROR_SUCCESS);
    EXPECT_EQ(RunProbe({"get", kKeyUtf8, "SaveFilePathAnnotation"}), "/home/\xc3\xa9l\xc3\xa8ve/Documents/Slatewise\n");

    // What another process writes is seen here without a restart, although this process has read the store.
    DWORD v = 0;
    // The probe's values must be absent beforehand; otherwise the later read would prove nothing.
    EXPECT_EQ(GetDword(L"Written0", v), ERROR_FILE_NOT_FOUND);
    // An empty result means the probe exited 0 and printed nothing. It writes Written0 to Written2
    // with the values 0 to 2.
    ASSERT_EQ(RunProbe({"set", kKeyUtf8, "Written", "3"}), "");
    ASSERT_EQ(GetDword(L"Written2", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(RunProbe({"get", kKeyUtf8, "SaveFilePathAnnotation"}), "/home/\xc3\xa9l\xc3\xa8ve/Documents/Slatewise\n");
}

TEST_F(RegistryStoreTest, ProcessesWritingAtOnceLoseNoValue)
{
    // Two probes write ProcA0..39 and ProcB0..39 while this process writes Here0..39. All 120
    // values and Language must remain afterwards.
    constexpr int kCount = 40;
    ASSERT_EQ(SetSz(L"Language", L"EN"), ERROR_SUCCESS);
    const pid_t a = StartProbe({"set", kKeyUtf8, "ProcA", std::to_string(kCount)});
    const pid_t b = StartProbe({"set", kKeyUtf8, "ProcB", std::to_string(kCount)});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int failures = 0;
    for (int i = 0; i < kCount; ++i)
        failures += SetSz((L"Here" + std::to_wstring(i)).c_str(), L"x") != ERROR_SUCCESS;
    EXPECT_EQ(WaitProbe(a), 0);
    EXPECT_EQ(WaitProbe(b), 0);
    EXPECT_EQ(failures, 0);

    for (const char* prefix : {"ProcA", "ProcB"}) {
        for (int i = 0; i < kCount; ++i) {
            // Starts at a value that no write of 0..39 produces, so a read that left v untouched
            // fails the check.
            DWORD v = 0xFFFF;
            const std::wstring name = Utf8ToWide(prefix) + std::to_wstring(i);
            ASSERT_EQ(GetDword(name.c_str(), v), ERROR_SUCCESS) << prefix << i;
            EXPECT_EQ(v, static_cast<DWORD>(i));
        }
    }
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(RunProbe({"get", kKeyUtf8, "Here" + std::to_string(i)}), "x\n");
    EXPECT_EQ(RunProbe({"get", kKeyUtf8, "Language"}), "EN\n");
}

TEST_F(RegistryStoreTest, CutOffStoreIsMovedAsideAndReportedNeverOverwritten)
{
    ASSERT_EQ(SetSz(L"Language", L"FR"), ERROR_SUCCESS);
    ASSERT_EQ(SetSz(L"SaveFileNameAnnotation", L"Lesson"), ERROR_SUCCESS);
    const std::string whole = ReadFile(StoreFile());
    // Leaves a file that ends early, so it no longer parses.
    const std::string cut = whole.substr(0, whole.size() - 12);
    {
        std::ofstream out(StoreFile(), std::ios::binary | std::ios::trunc);
        out << cut;
    }

    // The capture wraps the first read, which is where the damage is found.
    testing::internal::CaptureStderr();
    DWORD v = 0;
    EXPECT_EQ(GetDword(L"Language", v), ERROR_FILE_NOT_FOUND) << "the program goes on with defaults";
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(StoreFile().string()), std::string::npos) << message;
    EXPECT_NE(message.find("damaged"), std::string::npos) << message;

    std::vector<std::filesystem::path> aside;
    // Only the name's prefix is fixed here, so the aside file is found by prefix, and exactly one
    // must exist.
    for (const auto& entry : std::filesystem::directory_iterator(StoreFile().parent_path()))
        if (entry.path().filename().string().rfind("user-registry.damaged-", 0) == 0)
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(message.find(aside[0].string()), std::string::npos) << "the message says where the file went";
    EXPECT_EQ(ReadFile(aside[0]), cut);

    // Writing afterwards starts a fresh store and leaves the damaged one alone.
    ASSERT_EQ(SetSz(L"Language", L"DE"), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(aside[0]), cut);
    EXPECT_EQ(RunProbe({"get", kKeyUtf8, "Language"}), "DE\n");
    // The old value left with the damaged file, so the probe's get exits 1.
    EXPECT_EQ(RunProbe({"get", kKeyUtf8, "SaveFileNameAnnotation"}), "<exit 1>");
}

TEST_F(RegistryStoreTest, DamageFoundByAWriteIsHandledBeforeWriting)
{
    ASSERT_EQ(SetSz(L"Language", L"FR"), ERROR_SUCCESS);
    {
        std::ofstream out(StoreFile(), std::ios::binary | std::ios::trunc);
        // The file stops inside the first key record.
        out << "slatewise-registry 1\nkey \"SOFTWARE";
    }
    // Another process writes first; it must not merge into or replace the damaged file unseen.
    testing::internal::CaptureStderr();
    // The probe is the first to read the damaged file. The stderr check relies on the child
    // writing to the stderr being captured.
    const std::string probe = RunProbe({"set", kKeyUtf8, "P", "1"});
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(probe, "");
    EXPECT_NE(message.find("damaged"), std::string::npos) << message;
    int damaged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(StoreFile().parent_path()))
        if (entry.path().filename().string().rfind("user-registry.damaged-", 0) == 0) {
            ++damaged;
            EXPECT_EQ(ReadFile(entry.path()), "slatewise-registry 1\nkey \"SOFTWARE");
        }
    EXPECT_EQ(damaged, 1);
    DWORD v = 7;
    // The probe's write went into a fresh store, so P0 reads back here as 0.
    EXPECT_EQ(GetDword(L"P0", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 0u);
}

} // namespace
