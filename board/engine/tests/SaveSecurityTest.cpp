// The save's last step and the process's file-creation mask, which every thread shares.
#include "board/engine/BaseConverter.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXTools.h"
#include "board/engine/tests/EngineTestSupport.h"
#include "platform/base/StrConv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<int> g_maskCalls{0};

} // namespace

// Every umask call of this program comes here: setting the mask, even for a moment, would let files that other
// threads create then be made world-writable.
extern "C" mode_t umask(mode_t mask)
{
    ++g_maskCalls;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {

void NoCallback(int, KEXResultMap, void*) {}

// A new package gets the usual permissions (0666 less the mask) and the mask is never set to do so; a replaced
// package keeps the permissions the user gave it.
TEST(SaveSecurity, TheFinishedPackageGetsItsPermissionsWithoutSettingTheMask)
{
    enginetest::Scratch scratch;
    KEXDisableLogging();
    CKEXTools tools;
    tools.setWorkingPath(PathToWide(scratch / "work"));
    tools.setResultCallback(&NoCallback);
    KEXSetTools(&tools);
    const mode_t mask = static_cast<mode_t>(::syscall(SYS_umask, 027));
    CBaseConverter converter;
    converter.writeDstPath = PathToWide(scratch / "target.slw");
    enginetest::WriteFile(scratch / "work" / "process2" / "target.slw", "package");

    g_maskCalls = 0;
    ASSERT_TRUE(converter.writeTeardown());
    EXPECT_EQ(g_maskCalls.load(), 0);
    struct stat st {};
    ASSERT_EQ(::stat((scratch / "target.slw").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    ::chmod((scratch / "target.slw").c_str(), 0600);
    enginetest::WriteFile(scratch / "work" / "process2" / "target.slw", "package");
    ASSERT_TRUE(converter.writeTeardown());
    ASSERT_EQ(::stat((scratch / "target.slw").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(g_maskCalls.load(), 0);

    ::syscall(SYS_umask, mask);
    KEXSetTools(nullptr);
}

} // namespace
