/*
 * Tests how SystemInfo derives the locale name from LC_ALL, LC_MESSAGES and LANG. It also tests
 * how kernel release texts are parsed, how vendor and product names are read from files in a
 * firmware folder, and that CoCreateGuid makes distinct version-4 GUIDs.
 */
#include "platform/system/SystemInfo.h"

#include "platform/base/testing/TestFiles.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

namespace {

void SetOrUnset(const char* name, const char* value)
{
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
}

std::wstring LocaleName()
{
    WCHAR buffer[LOCALE_NAME_MAX_LENGTH];
    return GetUserDefaultLocaleName(buffer, LOCALE_NAME_MAX_LENGTH) ? std::wstring(buffer) : std::wstring(L"<none>");
}

TEST(SystemInfo, LocaleNameFromTheFirstSetVariable)
{
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const wchar_t* expected;
    } cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", L"ja-JP"},
        {nullptr, "de_AT.UTF-8", "ja_JP.UTF-8", L"de-AT"},
        {"EN_us", "de_AT.UTF-8", nullptr, L"en-US"},
        {"", "", "sr_RS@latin", L"sr-RS"},
        {nullptr, nullptr, "eo", L"eo"},
        {nullptr, nullptr, "C.UTF-8", L"<none>"},
        {nullptr, nullptr, "POSIX", L"<none>"},
        {nullptr, nullptr, nullptr, L"<none>"},
        {nullptr, nullptr, "x/y_Z", L"<none>"},
    };
    for (const Case& c : cases) {
        SetOrUnset("LC_ALL", c.lcAll);
        SetOrUnset("LC_MESSAGES", c.lcMessages);
        SetOrUnset("LANG", c.lang);
        EXPECT_EQ(LocaleName(), c.expected) << (c.lang ? c.lang : "(no LANG)");
    }
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    WCHAR small[5];
    EXPECT_EQ(GetUserDefaultLocaleName(small, 5), 0) << "no room for the terminator";
    WCHAR exact[6];
    EXPECT_EQ(GetUserDefaultLocaleName(exact, 6), 6);
}

TEST(SystemInfo, KernelReleaseTexts)
{
    struct Case {
        const char* release;
        bool ok;
        unsigned major, minor, patch;
    } cases[] = {
        {"6.1.0-13-amd64", true, 6, 1, 0},
        {"5.15.133.1-microsoft-standard-WSL2", true, 5, 15, 133},
        {"6.8", true, 6, 8, 0},
        {"4", true, 4, 0, 0},
        {"rc1", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"99999999999.1.1", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The fields start at 7 so a successful parse has to overwrite all three.
        platform::sysinfo::KernelVersion v{7, 7, 7};
        EXPECT_EQ(platform::sysinfo::ParseKernelRelease(c.release, v), c.ok) << c.release;
        if (c.ok) {
            EXPECT_EQ(v.major, c.major) << c.release;
            EXPECT_EQ(v.minor, c.minor) << c.release;
            EXPECT_EQ(v.patch, c.patch) << c.release;
        }
    }
    platform::sysinfo::KernelVersion running;
    EXPECT_TRUE(platform::sysinfo::GetKernelVersion(running));
    EXPECT_GT(running.major, 0u);
}

TEST(SystemInfo, BrandModelFromTheFirmwareFolder)
{
    slwtest::TempFolder dir;
    slwtest::WriteFile(dir.path() / "sys_vendor", "Contoso Ltd.\n");
    // The trailing newline is dropped and the bytes are read as UTF-8.
    slwtest::WriteFile(dir.path() / "product_name", "Board X1 \xc3\xa9\n");
    const auto both = platform::sysinfo::GetBrandModel(dir.path());
    EXPECT_EQ(both.vendor, L"Contoso Ltd.");
    EXPECT_EQ(both.name, L"Board X1 \u00e9");

    // Without product_name the vendor is still read and the name comes back empty.
    std::filesystem::remove(dir.path() / "product_name");
    const auto vendorOnly = platform::sysinfo::GetBrandModel(dir.path());
    EXPECT_EQ(vendorOnly.vendor, L"Contoso Ltd.");
    EXPECT_EQ(vendorOnly.name, L"");

    const auto none = platform::sysinfo::GetBrandModel(dir.path() / "missing");
    EXPECT_TRUE(none.vendor.empty() && none.name.empty());
}

TEST(SystemInfo, GuidsAreRandomVersionFour)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        GUID g{};
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        // The top nibble of Data3 is the version and the top two bits of Data4[0] the variant; all
        // 16 bytes go into the set, so the 64 GUIDs must be distinct.
        EXPECT_EQ(g.Data3 >> 12, 4) << "version nibble";
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80) << "variant bits";
        seen.insert(std::string(reinterpret_cast<const char*>(&g), sizeof(g)));
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}

} // namespace
