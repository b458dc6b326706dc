// Second process for the registry tests. It uses the store named by the environment, as slwboard would.
//   slw_registry_probe set <key> <prefix> <count>   writes REG_DWORD values <prefix>0.. = 0..count-1
//   slw_registry_probe get <key> <name>             prints a REG_SZ as UTF-8 or a REG_DWORD in decimal
#include "platform/base/StrConv.h"
#include "platform/registry/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Creates or opens the key under HKEY_CURRENT_USER and writes one DWORD per index, so prefix "P"
// with count 3 gives P0=0, P1=1 and P2=2. A count of zero or less writes nothing and still exits
// 0.
int Set(const std::wstring& key, const std::wstring& prefix, int count)
{
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return 2;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const std::wstring name = prefix + std::to_wstring(i);
        const DWORD value = static_cast<DWORD>(i);
        if (RegSetValueExW(h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) != ERROR_SUCCESS)
            ++failures;
    }
    RegCloseKey(h);
    // Exit status 2 means the key could not be created, 3 that at least one value failed to write,
    // and 0 that every value was written.
    return failures == 0 ? 0 : 3;
}

int Get(const std::wstring& key, const std::wstring& name)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return 1;
    DWORD type = 0;
    DWORD size = 0;
    // Asks for the size alone first, then reads into a buffer of that size. A missing key or value
    // ends with status 1 and prints nothing.
    LONG rc = RegQueryValueExW(h, name.c_str(), nullptr, &type, nullptr, &size);
    std::string data(size, '\0');
    if (rc == ERROR_SUCCESS)
        rc = RegQueryValueExW(h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS)
        return 1;
    // Only a four-byte REG_DWORD prints as a number. Any other type is read as UTF-16LE text with
    // one trailing NUL dropped, so a REG_SZ of "EN" and its terminator, six bytes, prints "EN".
    if (type == REG_DWORD && size == 4) {
        DWORD v = 0;
        std::memcpy(&v, data.data(), 4);
        std::printf("%u\n", v);
    } else {
        std::wstring text = Utf16LEBytesToWide(data.data(), size);
        if (!text.empty() && text.back() == L'\0')
            text.pop_back();
        std::printf("%s\n", WideToUtf8(text).c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A missing command becomes the empty string, so every comparison below fails and the usage
    // message is printed.
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "set" && argc == 5)
        return Set(Utf8ToWide(argv[2]), Utf8ToWide(argv[3]), std::atoi(argv[4]));
    if (cmd == "get" && argc == 4)
        return Get(Utf8ToWide(argv[2]), Utf8ToWide(argv[3]));
    std::fprintf(stderr, "usage: slw_registry_probe set <key> <prefix> <count> | get <key> <name>\n");
    // Wrong arguments exit with 64, distinct from the 1, 2 and 3 of a registry failure.
    return 64;
}
