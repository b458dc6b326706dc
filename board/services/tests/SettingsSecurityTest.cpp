// A settings store made large (a 4 MB value) must not be rewritten once per value: start-up and a save of the
// options each write the store once. The write count is seen through the store's write fault point, armed to
// let exactly one write through.
#include "board/services/MgrSettingData.h"
#include "board/services/tests/SettingsTestEnv.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/testing/TestFiles.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using slwtest::ReadFile;

class SettingsSecurityTest : public SettingsTestBase {
  protected:
    void SetUp() override
    {
        SettingsTestBase::SetUp();
        PutSz(L"Padding", std::wstring(2 * 1024 * 1024, L'x')); // 4 MB of UTF-16
    }
    std::filesystem::path StoreFile() const { return m_dir / "store" / "config" / "user-registry"; }
};

} // namespace

TEST_F(SettingsSecurityTest, StartUpAndSaveWriteTheStoreOnce)
{
    CMgrSettingData s;
    {
        // Reading writes three values on this store (the slide-show switch, its mark, the install note).
        platform::fault::ScopedFault oneWrite("registry-write", 1);
        s.Load();
    }
    EXPECT_EQ(GetDword(L"UseSlideshowTool"), 1u);
    EXPECT_EQ(GetDword(L"ForcedNotUseSlideshowToolFlg"), 520u);
    EXPECT_TRUE(GetSz(L"InstallAfterCheckNo").has_value());

    s.Language = L"DE";
    s.CameraAspectRatio = 1;
    {
        platform::fault::ScopedFault oneWrite("registry-write", 1);
        EXPECT_TRUE(s.Save()) << "the 28 options are one write";
    }
    EXPECT_EQ(GetSz(L"Language"), L"DE");
    EXPECT_EQ(GetDword(L"CameraAspectRatio"), 1u);
    EXPECT_EQ(GetSz(L"Padding")->size(), 2u * 1024 * 1024) << "the rest of the store is kept";

    RECT rect{10, 20, 110, 220};
    {
        platform::fault::ScopedFault oneWrite("registry-write", 1);
        EXPECT_TRUE(s.SaveWhiteBoardWindowRect(&rect, -1));
    }
    {
        platform::fault::ScopedFault oneWrite("registry-write", 1);
        EXPECT_TRUE(s.SaveOfficeToolBarPosition(5, 6));
    }
    EXPECT_EQ(GetDword(L"WhiteBoardWindowHeight"), 200u);
    EXPECT_EQ(GetDword(L"OfficeToolBarPositionY"), 6u);
}

TEST_F(SettingsSecurityTest, AFailedSaveReportsItAndLeavesTheStoreAsItWas)
{
    CMgrSettingData s;
    ASSERT_TRUE(s.Save());
    const std::string before = ReadFile(StoreFile());
    s.Language = L"FR";
    {
        platform::fault::ScopedFault noWrite("registry-write");
        EXPECT_FALSE(s.Save());
    }
    EXPECT_EQ(ReadFile(StoreFile()), before);
    EXPECT_NE(GetSz(L"Language"), L"FR") << "the pending values are not read back after the failed write";
}
