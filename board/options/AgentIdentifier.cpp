/*
 * Reads the current user's agent identifier from a registry value, creating the key and a new
 * GUID-text identifier when either is missing. GetAgentIdentifier opens or creates the key and
 * queries the value, and CreateAgentIdentifier formats a fresh GUID, writes it as UTF-16LE bytes
 * and returns its UTF-8 text. When no GUID or key can be had, the all-zero text is returned.
 */
#include "board/options/AgentIdentifier.h"

#include "platform/base/StrConv.h"
#include "platform/system/SystemInfo.h"

#include <cstdio>
#include <cwchar>

std::string CreateAgentIdentifier(HKEY key)
{
    GUID guid{};
    // A failed GUID creation writes nothing and returns the all-zero text.
    if (CoCreateGuid(&guid) != S_OK)
        return WideToUtf8(SLW_AGENT_NONE);
    char text[40];
    // The 8-4-4-4-12 groups of lowercase hex make 36 characters, so the text and its terminator
    // fit the 40-byte buffer.
    std::snprintf(text, sizeof(text), "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    const std::string id(text);
    // 36 characters, 72 bytes: the stored value has no terminator.
    const std::string data = WideToUtf16LEBytes(Utf8ToWide(id));
    RegSetValueExW(key, SLW_AGENT_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size()));
    return id;
}

std::wstring GetAgentIdentifier()
{
    HKEY key = nullptr;
    // A freshly created key cannot hold the value, so a failed open also means the read below is
    // skipped.
    bool opened = RegOpenKeyExW(HKEY_CURRENT_USER, SLW_AGENT_KEY, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS;
    if (!opened) {
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, SLW_AGENT_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition) != ERROR_SUCCESS)
            return SLW_AGENT_NONE;
    }
    std::wstring id;
    if (opened) {
        // 260 characters; the buffer starts zeroed, so a value stored without its terminator still ends.
        char16_t buffer[261] = {};
        DWORD type = 0;
        DWORD size = 260 * sizeof(char16_t);
        if (RegQueryValueExW(key, SLW_AGENT_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
            ERROR_SUCCESS) {
            id = Utf16LEBytesToWide(buffer, size);
            // The text is cut at its first null, which drops a stored terminator and anything
            // after it.
            id.resize(std::wcslen(id.c_str()));
        } else
            opened = false;
    }
    if (!opened)
        id = Utf8ToWide(CreateAgentIdentifier(key));
    RegCloseKey(key);
    return id;
}
