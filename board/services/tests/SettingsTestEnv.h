// A private home folder, settings store and machine file for each test, and a fixed list of capture devices.
#pragma once

#include "platform/audio/CaptureDevices.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/registry/Registry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// The key the helpers read and write when no other key is passed.
#define SETTINGS_KEY L"SOFTWARE\\TARSEL VARNO CORPORATION\\Slatewise\\5.0"

class SettingsTestBase : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Each test gets its own temporary folder, removed in TearDown.
        m_dir = MakePrivateTempDir("settings-test");
        m_home = m_dir / "home";
        // HOME points inside the test folder and the XDG variables are cleared, so the default
        // save folder resolves under this home.
        std::filesystem::create_directories(m_home);
        ::setenv("HOME", m_home.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DOCUMENTS_DIR");
        // The store path used here is the one StoreFile and the raw file comparisons read.
        UseStore("store");
    }
    void TearDown() override { RemoveTreeNoFollow(m_dir); }

    // Points the program at a fresh user store and machine file.
    void UseStore(const std::string& name)
    {
        ::setenv("SLW_REGISTRY_DIR", (m_dir / name / "config").c_str(), 1);
        ::setenv("SLW_MACHINE_REGISTRY", (m_dir / name / "machine-registry").c_str(), 1);
    }

    // Where the program is expected to put its default save folder for this home.
    std::filesystem::path DefaultFolder() const { return m_home / "Documents" / "Slatewise"; }
    std::wstring DefaultFolderText() const { return PathToWide(DefaultFolder()); }

    // Adds the terminator before encoding, so "ab" becomes 6 bytes of UTF-16LE.
    static std::string Sz(const std::wstring& text) { return WideToUtf16LEBytes(text + L'\0'); }
    // The four bytes of v in host order, as raw REG_DWORD data.
    static std::string Dw(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

    static void Put(const wchar_t* key, const std::wstring& name, DWORD type, const std::string& data)
    {
        HKEY h = nullptr;
        // Creates the key if it is missing. An ASSERT failure here returns from this helper only,
        // and the test itself goes on.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(h, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(h);
    }
    static void PutDword(const std::wstring& name, DWORD v, const wchar_t* key = SETTINGS_KEY)
    {
        Put(key, name, REG_DWORD, Dw(v));
    }
    static void PutSz(const std::wstring& name, const std::wstring& text, const wchar_t* key = SETTINGS_KEY)
    {
        Put(key, name, REG_SZ, Sz(text));
    }
    static void PutMachineSz(const std::wstring& name, const std::wstring& text)
    {
        const std::string data = Sz(text);
        // Writes into the machine file, which CRegistryAccess treats as read-only.
        ASSERT_EQ(platform::registry::SeedMachineValue(SETTINGS_KEY, name, REG_SZ, data.data(),
                                                       static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
    static void Delete(const std::wstring& name, const wchar_t* key = SETTINGS_KEY)
    {
        HKEY h = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
        // The result is ignored, so deleting an absent value is not an error.
        RegDeleteValueW(h, name.c_str());
        RegCloseKey(h);
    }

    // The stored bytes and type of a value; nullopt when absent.
    static std::optional<std::pair<DWORD, std::string>> Get(const std::wstring& name, const wchar_t* key = SETTINGS_KEY)
    {
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
            return std::nullopt;
        DWORD type = 0, size = 0;
        // The first query only gets the size, and the second fills a buffer of that size.
        LONG rc = RegQueryValueExW(h, name.c_str(), nullptr, &type, nullptr, &size);
        std::string data(size, '\0');
        if (rc == ERROR_SUCCESS)
            rc = RegQueryValueExW(h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        RegCloseKey(h);
        // Both a missing key and a missing value give nullopt.
        if (rc != ERROR_SUCCESS)
            return std::nullopt;
        return std::make_pair(type, data);
    }
    static std::optional<DWORD> GetDword(const std::wstring& name, const wchar_t* key = SETTINGS_KEY)
    {
        const auto v = Get(name, key);
        // Only a REG_DWORD of exactly 4 bytes counts, so a short or long DWORD reads as absent.
        if (!v || v->first != REG_DWORD || v->second.size() != 4)
            return std::nullopt;
        DWORD out = 0;
        std::memcpy(&out, v->second.data(), 4);
        return out;
    }
    static std::optional<std::wstring> GetSz(const std::wstring& name, const wchar_t* key = SETTINGS_KEY)
    {
        const auto v = Get(name, key);
        if (!v || v->first != REG_SZ)
            return std::nullopt;
        std::wstring text = Utf16LEBytesToWide(v->second.data(), v->second.size());
        // Strips one trailing terminator, so any embedded zeros stay in the text.
        if (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return text;
    }

    // Value names of a key in enumeration (creation) order.
    static std::vector<std::wstring> ValueNames(const wchar_t* key = SETTINGS_KEY)
    {
        std::vector<std::wstring> names;
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
            return names;
        for (DWORD i = 0;; ++i) {
            WCHAR name[1024];
            DWORD cch = 1024;
            // A failed call means there are no more values and ends the loop.
            if (RegEnumValueW(h, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            // cch comes back without the terminator, so the name is built from exactly that many
            // characters.
            names.emplace_back(name, cch);
        }
        RegCloseKey(h);
        return names;
    }

    static bool KeyExists(const wchar_t* key)
    {
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
            return false;
        RegCloseKey(h);
        return true;
    }

    std::filesystem::path m_dir;
    std::filesystem::path m_home;
    // Fake capture devices stay in place for the fixture's lifetime. A blank device choice
    // resolves to the first entry.
    platform::audio::ScopedFakeCaptureDevices m_devices{
        {{L"Line In (HDA Intel)", L"HDA Intel PCH", L"hw:CARD=PCH,DEV=0", 0},
         {L"USB Audio (VARNO Camlo-C)", L"VARNO Camlo-C", L"hw:CARD=Camlo,DEV=0", 1}}};
    const std::wstring m_firstDevice = L"Line In (HDA Intel)";
};
