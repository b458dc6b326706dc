// Hostile and careless store files: keys nested past any stack, large stores, and the store's permissions.
#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryTree.h"
#include "platform/registry/tests/RegistryTestEnv.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

const wchar_t* const kKey = L"SOFTWARE\\TARSEL VARNO CORPORATION\\Slatewise\\5.0";

class RegistrySecurityTest : public RegistryTestBase {
  protected:
    LONG SetSz(const wchar_t* name, const std::wstring& text)
    {
        HKEY h = nullptr;
        LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &h, nullptr);
        if (rc != ERROR_SUCCESS)
            return rc;
        const std::string data = WideToUtf16LEBytes(text + L'\0');
        rc = RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size()));
        RegCloseKey(h);
        return rc;
    }
    static unsigned Mode(const std::filesystem::path& p)
    {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
};

} // namespace

// A key path of 200,000 components (400 KB) used to overflow the stack when the tree was freed, at every start. It
// is now a damaged store: moved aside, defaults used, and the next write starts afresh. Bounded by the test's time
// limit; no stack deeper than a few frames.
TEST_F(RegistrySecurityTest, KeysNestedPastTheLimitMakeADamagedStore)
{
    std::filesystem::create_directories(StoreFile().parent_path());
    std::string path = "a";
    for (int i = 1; i < 200000; ++i)
        path += "\\\\a";
    {
        std::ofstream out(StoreFile(), std::ios::binary | std::ios::trunc);
        out << "slatewise-registry 1\nkey \"" << path << "\"\nend 1\n";
    }
    testing::internal::CaptureStderr();
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("damaged"), std::string::npos) << message;
    EXPECT_EQ(SetSz(L"Language", L"DE"), ERROR_SUCCESS);

    // The limit itself: 512 levels are a key path, 513 are not; a deep tree is freed without recursion.
    std::vector<std::wstring> parts;
    std::wstring deep = L"k";
    for (size_t i = 1; i < platform::registry::kMaxKeyDepth; ++i)
        deep += L"\\k";
    EXPECT_TRUE(platform::registry::SplitKeyPath(deep, parts));
    EXPECT_FALSE(platform::registry::SplitKeyPath(deep + L"\\k", parts));
    {
        platform::registry::RegKey root;
        platform::registry::RegKey* key = &root;
        for (int i = 0; i < 200000; ++i) {
            key->subKeys.push_back(std::make_unique<platform::registry::RegKey>());
            key = key->subKeys.back().get();
        }
    }
}

// The user's store is private (0600) whether its folder already existed or not, and also when it replaces a store
// another program left readable.
TEST_F(RegistrySecurityTest, TheUsersStoreIsCreatedPrivateInAnExistingFolder)
{
    std::filesystem::create_directories(StoreFile().parent_path());
    ::chmod(StoreFile().parent_path().c_str(), 0755);
    ASSERT_EQ(SetSz(L"Language", L"FR"), ERROR_SUCCESS);
    EXPECT_EQ(Mode(StoreFile()), 0600u);
    ::chmod(StoreFile().c_str(), 0644);
    ASSERT_EQ(SetSz(L"Language", L"EN"), ERROR_SUCCESS);
    EXPECT_EQ(Mode(StoreFile()), 0600u);
}

// Every value set used to read, rewrite and sync the whole store, so a store with a large value made each run of
// settings cost its size once per value. A batch reads it once and writes it once (the write fault point lets one
// write through), its reads see the pending values, nested batches write with the outermost, and a write that fails
// leaves the file as it was.
TEST_F(RegistrySecurityTest, ABatchWritesALargeStoreOnce)
{
    ASSERT_EQ(SetSz(L"Padding", std::wstring(2 * 1024 * 1024, L'x')), ERROR_SUCCESS);
    const auto readSz = [](const wchar_t* name) {
        HKEY h = nullptr;
        std::wstring text;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &h) != ERROR_SUCCESS)
            return text;
        DWORD size = 0;
        if (RegQueryValueExW(h, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
            std::string data(size, '\0');
            RegQueryValueExW(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
            text = Utf16LEBytesToWide(data.data(), data.size());
            if (!text.empty() && text.back() == L'\0')
                text.pop_back();
        }
        RegCloseKey(h);
        return text;
    };
    {
        platform::fault::ScopedFault oneWrite("registry-write", 1);
        platform::registry::WriteBatch batch;
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(SetSz((L"V" + std::to_wstring(i)).c_str(), std::to_wstring(i)), ERROR_SUCCESS) << i;
        EXPECT_EQ(readSz(L"V7"), L"7") << "a pending value reads back inside the batch";
        {
            platform::registry::WriteBatch inner;
            EXPECT_EQ(SetSz(L"Inner", L"in"), ERROR_SUCCESS);
            EXPECT_EQ(inner.Commit(), ERROR_SUCCESS);
        }
        EXPECT_EQ(ReadFile(StoreFile()).find("Inner"), std::string::npos) << "only the outermost batch writes";
        EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
        EXPECT_EQ(batch.Commit(), ERROR_SUCCESS) << "a second commit writes nothing";
    }
    EXPECT_EQ(readSz(L"V49"), L"49");
    EXPECT_EQ(readSz(L"Inner"), L"in");
    EXPECT_EQ(readSz(L"Padding").size(), 2u * 1024 * 1024);

    const std::string before = ReadFile(StoreFile());
    {
        platform::fault::ScopedFault noWrite("registry-write");
        platform::registry::WriteBatch batch;
        EXPECT_EQ(SetSz(L"V1", L"changed"), ERROR_SUCCESS);
        EXPECT_NE(batch.Commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(ReadFile(StoreFile()), before);
    EXPECT_EQ(readSz(L"V1"), L"1") << "the tree is read again after the failed write";
}
