// A private machine registry, unit folder and socket for every test, and a systemctl that only records.
#pragma once

#include "bmm/ServiceControl.h"
#include "bmm/ServiceModule.h"
#include "bmm/slwbmmIds.h"
#include "bmm/tests/PeerTestHelpers.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/registry/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace slwbmm::test {

// Takes the place of systemctl. Each call is recorded as its arguments joined by single spaces, so
// {"enable", "--now", "slwbmm.service"} is kept as "enable --now slwbmm.service", and each call
// reports success.
class RecordingSystemctl : public ISystemctl {
  public:
    int Run(const std::vector<std::string>& args) override
    {
        std::string line;
        for (const auto& a : args)
            line += (line.empty() ? "" : " ") + a;
        calls.push_back(line);
        return 0;
    }
    std::vector<std::string> calls;
};

// Each test gets its own temporary directory, which holds the user and machine registries, the
// unit folder and the socket. The environment variables that point at them are set before the test
// touches the registry.
class BmmTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        m_dir = MakePrivateTempDir("slwbmm-test");
        std::filesystem::create_directories(UnitDir());
        ::setenv("SLW_REGISTRY_DIR", (m_dir / "config").c_str(), 1);
        ::setenv("SLW_MACHINE_REGISTRY", (m_dir / "etc" / "machine-registry").c_str(), 1);
        ::setenv("SLW_SYSTEMD_UNIT_DIR", UnitDir().c_str(), 1);
        // Machine registry writes are turned on for the test. TearDown turns them off again so one
        // test's setting never carries into the next.
        platform::registry::AllowMachineWrites(true);
    }
    void TearDown() override
    {
        platform::registry::AllowMachineWrites(false);
        // The per-test directory is removed with everything the test left in it.
        RemoveTreeNoFollow(m_dir);
    }

    std::filesystem::path UnitDir() const { return m_dir / "units"; }
    std::filesystem::path Socket() const { return m_dir / "run" / "slwbmm.sock"; }

    SlwbmmOptions Options() const
    {
        SlwbmmOptions options;
        options.socketPath = Socket();
        options.programPath = SLWBMM_PROGRAM;
        options.group = GroupName(::getegid()); // served when the tests do not run as root
        return options;
    }

    // Runs one command line through a module of its own, as one start of the program would.
    int Run(const std::wstring& commandLine)
    {
        // A new module for each call means nothing carries from one command line to the next
        // except the registry and unit files.
        CServiceModule module(Options(), m_systemctl);
        return module.ParseCommandLine(commandLine);
    }

    static bool KeyExists(HKEY root, const std::wstring& path)
    {
        HKEY h = nullptr;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
            return false;
        RegCloseKey(h);
        return true;
    }

    static std::optional<std::wstring> Text(HKEY root, const std::wstring& path, const wchar_t* name)
    {
        HKEY h = nullptr;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
            return std::nullopt;
        // A value larger than this buffer makes the query fail, and it is then reported as absent.
        BYTE buf[1024];
        DWORD size = sizeof buf;
        const LONG rc = RegQueryValueExW(h, name, nullptr, nullptr, buf, &size);
        RegCloseKey(h);
        if (rc != ERROR_SUCCESS)
            return std::nullopt;
        std::wstring text = Utf16LEBytesToWide(buf, size);
        // Stored strings end in NULs. They are stripped so results compare equal to plain wide
        // strings.
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return text;
    }

    // The fixed key the method deletes, with a value and optionally a sub-key.
    static void SeedNodeInterfacesKey(bool withSubKey = false)
    {
        const DWORD one = 1;
        std::wstring key = kNodeInterfacesKey;
        if (withSubKey)
            key += L"\\Device";
        // ASSERT_EQ in a void helper returns only from the helper. The calling test still goes on.
        ASSERT_EQ(platform::registry::SeedMachineValue(key, L"Cached", REG_DWORD, &one, sizeof one), ERROR_SUCCESS);
    }

    std::filesystem::path m_dir;
    // Shared by all runs within one test, so calls made by earlier command lines stay recorded
    // until a test clears them.
    RecordingSystemctl m_systemctl;
};

} // namespace slwbmm::test
