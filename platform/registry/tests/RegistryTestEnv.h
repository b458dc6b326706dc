// A private store for each test, so that no test touches the user's real settings.
#pragma once

#include "platform/base/PrivateDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

class RegistryTestBase : public ::testing::Test {
  protected:
    // Each test gets its own temporary directory. The two variables point the user store and the
    // machine store into it, and spawned processes inherit them.
    void SetUp() override
    {
        m_dir = MakePrivateTempDir("registry-test");
        ::setenv("SLW_REGISTRY_DIR", (m_dir / "config").c_str(), 1);
        ::setenv("SLW_MACHINE_REGISTRY", (m_dir / "machine-registry").c_str(), 1);
    }
    // Deletes the whole directory after each test.
    void TearDown() override { RemoveTreeNoFollow(m_dir); }

    std::filesystem::path StoreFile() const { return m_dir / "config" / "user-registry"; }

    // Returns the file's bytes unchanged, because it opens the file in binary mode.
    static std::string ReadFile(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path m_dir;
};
