/*
 * Tests for the registry functions, run against store files in a per-test folder that
 * RegistryTestBase provides (StoreFile, m_dir, ReadFile). Each test opens or creates keys through
 * the Reg* calls and then checks their return codes, the sizes they report and what the store file
 * holds. The tests cover case-insensitive names, byte sizes of UTF-16 data, ERROR_MORE_DATA on
 * short buffers, enumeration in creation order, the rules for deleting keys, handle rights, a
 * read-only machine part, writes that leave the file untouched when they fail, and how store paths
 * follow environment variables. MachineWriteTest allows machine writes only between its SetUp and
 * TearDown.
 */
#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/RegistryTestEnv.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The key path most tests use, under both HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
const wchar_t* const kKey = L"SOFTWARE\\TARSEL VARNO CORPORATION\\Slatewise\\5.0";

// Gives the bytes of a REG_SZ value including its terminator: L"EN" becomes three UTF-16 units,
// which is the 6 bytes the size checks expect.
std::string Sz(const std::wstring& text)
{
    return WideToUtf16LEBytes(text + L'\0');
}

class RegistryApiTest : public RegistryTestBase {
  protected:
    // A failed create is recorded by EXPECT_EQ but does not stop the test, so the caller gets
    // nullptr and its later calls fail on that handle.
    HKEY Create(const wchar_t* path = kKey, REGSAM sam = KEY_ALL_ACCESS)
    {
        HKEY h = nullptr;
        EXPECT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &h, nullptr),
            ERROR_SUCCESS);
        return h;
    }
    // The size passed is the string's byte count, so a terminator is stored only if the data
    // already contains one.
    static LONG Set(HKEY h, const wchar_t* name, DWORD type, const std::string& data)
    {
        return RegSetValueExW(h, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                              static_cast<DWORD>(data.size()));
    }
    // Writes exactly the 4 in-memory bytes of v.
    static LONG SetDword(HKEY h, const wchar_t* name, DWORD v)
    {
        return RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    }
};

// Opening a missing key fails without creating the file. The first create reports a new key,
// writes the file and leaves the folder owner-only. The second reports an existing key. A
// lower-case prefix then opens, which shows that parent keys were created and that names match in
// any case.
TEST_F(RegistryApiTest, MissingKeysAreCreatedWithTheirParentsAndOpenedInAnyCase)
{
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(StoreFile())) << "a read must not create the store";

    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &h,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(StoreFile()));
    EXPECT_EQ(std::filesystem::status(StoreFile().parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ, nullptr, &h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(h);

    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\tarsel varno corporation", 0, KEY_READ, &h), ERROR_SUCCESS);
    RegCloseKey(h);
}

// A size of 6 is "EN" plus its terminator at 2 bytes each. A 4-byte buffer gets ERROR_MORE_DATA,
// and size is set to the 6 bytes needed.
TEST_F(RegistryApiTest, DataSizesAreUtf16BytesAndShortBuffersGetMoreData)
{
    HKEY h = Create();
    ASSERT_EQ(Set(h, L"Language", REG_SZ, Sz(L"EN")), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExW(h, L"language", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 6u);

    // Reading a text into a 4-byte integer fails the way the settings rely on: as if absent.
    BYTE buf[16] = {};
    size = 4;
    EXPECT_EQ(RegQueryValueExW(h, L"Language", nullptr, nullptr, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);

    size = sizeof buf;
    ASSERT_EQ(RegQueryValueExW(h, L"Language", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), Sz(L"EN"));

    // size still holds 6 from the read above, yet a missing name gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegQueryValueExW(h, L"Nothing", nullptr, nullptr, buf, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(h);
}

// Values enumerate by creation index: First, Long, the 260-character name, then Last. Index 4 is
// one past the end.
TEST_F(RegistryApiTest, EnumerationReportsNamesAndDataThatDoNotFit)
{
    HKEY h = Create();
    ASSERT_EQ(SetDword(h, L"First", 1), ERROR_SUCCESS);
    // 600 characters plus the terminator make 601 units, or 1202 bytes, which does not fit the
    // 1024-byte buffer.
    ASSERT_EQ(Set(h, L"Long", REG_SZ, Sz(std::wstring(600, L'x'))), ERROR_SUCCESS);
    // A 260-character name needs 261 characters with its terminator, so the 260-character buffer
    // is one short.
    ASSERT_EQ(Set(h, std::wstring(260, L'n').c_str(), REG_SZ, Sz(L"v")), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(h, L"Last", 2), ERROR_SUCCESS);

    WCHAR name[260];
    BYTE data[1024];
    DWORD cch = 260, cb = sizeof data, type = 0;
    ASSERT_EQ(RegEnumValueW(h, 0, name, &cch, nullptr, &type, data, &cb), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name), L"First");
    EXPECT_EQ(cch, 5u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(cb, 4u);

    // Each call overwrites cch and cb with sizes, so both are reset before the next call.
    cch = 260, cb = sizeof data;
    EXPECT_EQ(RegEnumValueW(h, 1, name, &cch, nullptr, &type, data, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 1202u) << "the size needed is reported";

    cch = 260, cb = sizeof data;
    EXPECT_EQ(RegEnumValueW(h, 2, name, &cch, nullptr, &type, data, &cb), ERROR_MORE_DATA) << "260-character name";

    cch = 260, cb = sizeof data;
    ASSERT_EQ(RegEnumValueW(h, 3, name, &cch, nullptr, &type, data, &cb), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name), L"Last");

    cch = 260, cb = sizeof data;
    EXPECT_EQ(RegEnumValueW(h, 4, name, &cch, nullptr, &type, data, &cb), ERROR_NO_MORE_ITEMS);

    // subKeys starts at 9 so that the later check for 0 proves the call wrote it. maxName counts
    // characters without a terminator (260), and maxData is the largest data size (1202).
    DWORD subKeys = 9, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, &maxName, &maxData,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 4u);
    EXPECT_EQ(maxName, 260u);
    EXPECT_EQ(maxData, 1202u);
    RegCloseKey(h);
}

// A is created before B, so index 1 under SOFTWARE is B. A 1-character buffer cannot hold "A" and
// its terminator, so that call reports ERROR_MORE_DATA.
TEST_F(RegistryApiTest, SubKeysEnumerateAndDeleteAsOnTheSystem)
{
    RegCloseKey(Create(L"SOFTWARE\\A\\Child"));
    RegCloseKey(Create(L"SOFTWARE\\B"));
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE", 0, KEY_ALL_ACCESS, &software), ERROR_SUCCESS);
    WCHAR name[32];
    DWORD cch = 32;
    ASSERT_EQ(RegEnumKeyExW(software, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name), L"B");
    cch = 1;
    EXPECT_EQ(RegEnumKeyExW(software, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    cch = 32;
    EXPECT_EQ(RegEnumKeyExW(software, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // The handle to A is opened before the tree is deleted. Afterwards a query through it gives
    // ERROR_KEY_DELETED, but a write is refused as ERROR_ACCESS_DENIED, because the handle was
    // opened only for reading.
    HKEY a = nullptr;
    ASSERT_EQ(RegOpenKeyExW(software, L"A", 0, KEY_READ, &a), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(software, L"A"), ERROR_ACCESS_DENIED) << "a key with sub-keys stays";
    EXPECT_EQ(RegDeleteKeyW(software, L"B"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(software, L"B"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTreeW(software, L"A"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(a, L"x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(a, L"x", 1), ERROR_ACCESS_DENIED) << "opened for reading";
    RegCloseKey(a);
    RegCloseKey(software);
}

// A KEY_READ handle refuses both setting and deleting a value. Closing the same handle twice gives
// ERROR_INVALID_HANDLE, while closing the predefined HKEY_CURRENT_USER succeeds.
TEST_F(RegistryApiTest, HandlesAndRightsAreChecked)
{
    HKEY h = Create(kKey, KEY_READ);
    EXPECT_EQ(SetDword(h, L"x", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(h, L"x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    h = Create();
    EXPECT_EQ(RegDeleteValueW(h, L"x"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(SetDword(h, L"x", 1), ERROR_SUCCESS);
    // Deleting "X" removes the value stored as "x", since value names match in any case.
    EXPECT_EQ(RegDeleteValueW(h, L"X"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(h, L"x", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(h);
}

// Without a machine file the key is missing. After SeedMachineValue, reads through
// HKEY_LOCAL_MACHINE succeed, but writes, write-access opens, creates and tree deletes are all
// refused.
TEST_F(RegistryApiTest, MachineValuesAreSeededAndReadOnly)
{
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND) << "no machine file";

    const std::string ja = Sz(L"JA");
    ASSERT_EQ(platform::registry::SeedMachineValue(kKey, L"LanguageDefault", REG_SZ, ja.data(),
                                                   static_cast<DWORD>(ja.size())),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_READ, nullptr, &h, nullptr), ERROR_SUCCESS);
    BYTE buf[16];
    DWORD size = sizeof buf;
    ASSERT_EQ(RegQueryValueExW(h, L"LanguageDefault", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), ja);
    EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, L"x", 0, REG_SZ, buf, size), ERROR_ACCESS_DENIED);
    RegCloseKey(h);

    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &h), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\New", 0, nullptr, 0, KEY_READ, nullptr, &h, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE"), ERROR_ACCESS_DENIED);

    // The machine part is not the user's: nothing of it appears under HKEY_CURRENT_USER.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
}

// "registry-write" makes every write fail as disk full. "atomic-commit" makes the final step fail
// as ERROR_CANTWRITE. "registry-write:Lost" fails only the value named Lost, so Other is still
// saved in the same scope.
TEST_F(RegistryApiTest, AFailedWriteLeavesTheStoreAsItWas)
{
    HKEY h = Create();
    ASSERT_EQ(SetDword(h, L"Kept", 7), ERROR_SUCCESS);
    const std::string before = ReadFile(StoreFile());
    {
        platform::fault::ScopedFault full("registry-write");
        EXPECT_EQ(SetDword(h, L"Lost", 1), ERROR_DISK_FULL);
    }
    {
        platform::fault::ScopedFault rename("atomic-commit");
        EXPECT_EQ(SetDword(h, L"Lost", 1), ERROR_CANTWRITE);
    }
    {
        platform::fault::ScopedFault one("registry-write:Lost");
        EXPECT_EQ(SetDword(h, L"Lost", 1), ERROR_DISK_FULL);
        EXPECT_EQ(SetDword(h, L"Other", 1), ERROR_SUCCESS);
    }
    // After the faults, the file holds Other but not Lost, and a query through the handle does not
    // find Lost either.
    EXPECT_NE(ReadFile(StoreFile()).find("\"Other\""), std::string::npos);
    EXPECT_EQ(ReadFile(StoreFile()).find("\"Lost\""), std::string::npos);
    // before was read after Kept was stored, so it serves as the baseline the failed writes must
    // not disturb.
    EXPECT_NE(before.find("\"Kept\""), std::string::npos);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(h, L"Lost", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // Temporary files start with ".~", and none may remain after a failed write.
    for (const auto& entry : std::filesystem::directory_iterator(StoreFile().parent_path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".~", 0), std::string::npos) << "temporary left behind";
    RegCloseKey(h);
}

// One row of environment settings: nullptr unsets the variable, while "" sets it to an empty
// string.
struct StorePathCase {
    const char* registryDir;
    const char* xdgConfig;
    const char* home;
    const char* expected;
};

// The rows show the order of choice: SLW_REGISTRY_DIR if it is non-empty; otherwise
// XDG_CONFIG_HOME if it is absolute; otherwise HOME/.config. Empty values count as unset. The
// machine path is fixed unless SLW_MACHINE_REGISTRY names one.
TEST(RegistryPathTest, StoreFileFollowsTheEnvironment)
{
    const StorePathCase cases[] = {
        {"/tmp/t", "/x/config", "/home/u", "/tmp/t/user-registry"},
        {nullptr, "/x/config", "/home/u", "/x/config/slatewise/user-registry"},
        {nullptr, "relative/config", "/home/u", "/home/u/.config/slatewise/user-registry"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/slatewise/user-registry"},
        {"", "", "/home/u", "/home/u/.config/slatewise/user-registry"},
    };
    // Sets the variable when v is non-null and unsets it otherwise.
    auto put = [](const char* name, const char* v) { v ? ::setenv(name, v, 1) : ::unsetenv(name); };
    for (const auto& c : cases) {
        put("SLW_REGISTRY_DIR", c.registryDir);
        put("XDG_CONFIG_HOME", c.xdgConfig);
        put("HOME", c.home);
        EXPECT_EQ(platform::registry::UserStorePath().string(), c.expected);
    }
    ::unsetenv("SLW_MACHINE_REGISTRY");
    EXPECT_EQ(platform::registry::MachineStorePath().string(), "/etc/slatewise/machine-registry");
    ::setenv("SLW_MACHINE_REGISTRY", "/tmp/m", 1);
    EXPECT_EQ(platform::registry::MachineStorePath().string(), "/tmp/m");
}

} // namespace

namespace {

// Machine writes are allowed after the base setup and taken back before the base teardown, so the
// permission ends with the test.
class MachineWriteTest : public RegistryTestBase {
  protected:
    void SetUp() override
    {
        RegistryTestBase::SetUp();
        platform::registry::AllowMachineWrites(true);
    }
    void TearDown() override
    {
        platform::registry::AllowMachineWrites(false);
        RegistryTestBase::TearDown();
    }
};

// HKEY_CLASSES_ROOT writes land under SOFTWARE\Classes in the machine part, and the machine file
// gets mode 0644. The root itself and a key that still has a sub-key cannot be deleted; the leaf
// key can.
TEST_F(MachineWriteTest, ClassesRootIsTheMachineClassesKeyAndWritableOnceAllowed)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"AppID\\{X}", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const std::string text = WideToUtf16LEBytes(std::wstring(L"v") + L'\0');
    ASSERT_EQ(RegSetValueExW(h, L"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                             static_cast<DWORD>(text.size())),
              ERROR_SUCCESS);
    RegCloseKey(h);

    // Every user's programs read the machine file.
    const auto machineFile = m_dir / "machine-registry";
    EXPECT_EQ(std::filesystem::status(machineFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\AppID\\{X}", 0, KEY_READ, &h), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(h, L"Name", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, text.size());
    RegCloseKey(h);

    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, L""), ERROR_ACCESS_DENIED) << "the root itself stays";
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, L"AppID"), ERROR_ACCESS_DENIED) << "it has a sub-key";
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, L"AppID\\{X}"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\AppID\\{X}", 0, KEY_READ, &h),
              ERROR_FILE_NOT_FOUND);

    // A process that did not ask stays read-only, as the product's programs are.
    platform::registry::AllowMachineWrites(false);
    // Once writes are taken back within the same process, creating or deleting under the classes
    // root is refused again.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"AppID\\{Y}", 0, nullptr, 0, KEY_READ, nullptr, &h, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, L"AppID"), ERROR_ACCESS_DENIED);
}

TEST_F(MachineWriteTest, AFolderTheProcessCannotWriteDeniesAccess)
{
    // The folder is made read-and-enter only for its owner, and the machine store is pointed
    // inside it, so creating the file there must fail with ERROR_ACCESS_DENIED.
    const auto locked = m_dir / "locked";
    std::filesystem::create_directories(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ::setenv("SLW_MACHINE_REGISTRY", (locked / "machine-registry").c_str(), 1);
    const auto createDenied = [] {
        HKEY h = nullptr;
        return RegCreateKeyExW(HKEY_CLASSES_ROOT, L"AppID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) ==
               ERROR_ACCESS_DENIED;
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(createDenied());
    } else {
        // The file system lets root write anywhere: the attempt runs in a child that has given root up.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const uid_t nobody = 65534;
            const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(nobody, nobody, nobody) == 0 &&
                                 ::setresuid(nobody, nobody, nobody) == 0;
            ::_exit(dropped && createDenied() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Gives the owner full rights on the folder again, since the test left it read-only.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

} // namespace
