// A test with an engine client started in its own working folder, a temporary root, and a private runtime folder
// for the conversion program run from there.
#pragma once

#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXProgramServices.h"
#include "testsupport/KwfTestUtil.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

class Kwf2ClientFixture : public testing::Test {
  protected:
    void SetUp() override
    {
        KEXInstallProgramServices();
        BeforeStart();
        ASSERT_TRUE(m_client.Initialize(nullptr, nullptr, nullptr, 0));
        std::filesystem::create_directories(m_runtime);
        ::chmod(m_runtime.c_str(), 0700);
    }
    void TearDown() override
    {
        m_client.DeleteWorkingFolder();
        m_client.ReleaseEngine();
    }
    // What a test sets on the client before it starts.
    virtual void BeforeStart() {}

    kwftest::TempFolder m_root;
    std::filesystem::path m_runtime = m_root.path() / "runtime";
    CKEXEngineClient m_client;
};
