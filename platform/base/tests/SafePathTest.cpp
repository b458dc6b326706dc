/*
 * Checks that relative names from outside input stay inside a base folder, both when the name is
 * judged alone and when it is joined and resolved on disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/base/PrivateDir.h"
#include "platform/base/SafePath.h"

namespace fs = std::filesystem;

TEST(SafePath, NamesThatLeaveTheFolderAreRefused)
{
    struct Case {
        const wchar_t* name;
        bool safe;
    };
    // "." segments are allowed. Any name that climbs out, is absolute, carries a drive or server
    // prefix, is empty, is just ".", or holds a colon is refused.
    const Case cases[] = {
        {L"images/a.png", true},     {L".\\images\\a.png", true}, {L"a/./b", true},
        {L"../x", false},            {L"a/../../x", false},       {L"..\\x", false},
        {L"a\\..\\b", false},        {L"/abs", false},            {L"\\abs", false},
        {L"C:x", false},             {L"C:\\x", false},           {L"\\\\server\\share", false},
        {L"", false},                {L".", false},               {L"a/b:c", false},
        {L"a/..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeRelativeName(std::wstring_view(c.name)), c.safe) << std::string(c.name, c.name + wcslen(c.name));
    // The length is passed explicitly, so the embedded NUL reaches the check instead of ending the
    // string.
    EXPECT_FALSE(IsSafeRelativeName(std::string_view("a\0b", 3)));
}

TEST(SafePath, JoinMapsBackslashesAndRefusesLinksOutside)
{
    const fs::path base = MakePrivateTempDir("safepath-");
    const fs::path outside = MakePrivateTempDir("outside-");
    fs::create_directories(base / "images");
    // The link makes a name that is harmless on its face resolve outside base. SafeJoin must
    // refuse it.
    fs::create_directory_symlink(outside, base / "escape");

    fs::path out;
    ASSERT_TRUE(SafeJoin(base, std::wstring_view(L".\\images\\a.png"), out));
    EXPECT_EQ(out, base / "images" / "a.png");
    EXPECT_FALSE(SafeJoin(base, std::string_view("escape/secret.txt"), out));
    EXPECT_FALSE(SafeJoin(base, std::string_view("images/../../x"), out));

    EXPECT_TRUE(RemoveTreeNoFollow(base));
    EXPECT_TRUE(RemoveTreeNoFollow(outside));
}
