/*
 * Does each registry access of the settings through a key that is opened for the one call and
 * closed after it. Open creates or opens the key; QueryBytes and SetValue move the raw bytes; the
 * typed readers and writers wrap them, with texts stored as UTF-16LE that includes a terminator.
 * CopyValuesFrom walks another key's values by index and writes its REG_SZ and REG_DWORD values
 * again through WriteString and WriteDWord.
 */
#include "board/services/RegistryAccess.h"

#include "platform/base/StrConv.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The buffers of the value-by-value copy; values that do not fit are read again with buffers of their size.
constexpr DWORD kCopyNameChars = 260;
constexpr DWORD kCopyDataBytes = 1024;

// Text up to its terminator or the end of the data.
CString TextOf(const std::string& data)
{
    // An odd trailing byte is dropped: 7 bytes become 6, which is 3 characters.
    std::wstring text = Utf16LEBytesToWide(data.data(), data.size() & ~static_cast<size_t>(1));
    // The text ends at the first NUL, so a stored terminator is not kept; data without a NUL keeps
    // every character.
    const size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos)
        text.resize(nul);
    return CString(std::move(text));
}

} // namespace

HKEY CRegistryAccess::Open(REGSAM access) const
{
    HKEY key = nullptr;
    // RegCreateKeyExW is used even for reads, so reading a missing key creates it when the caller
    // may do so.
    if (RegCreateKeyExW(Root, KeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

BOOL CRegistryAccess::QueryBytes(LPCWSTR valueName, std::string& data) const
{
    HKEY key = Open(KEY_READ);
    if (!key)
        return FALSE;
    DWORD size = 0;
    // With a null buffer this call reports only the size in bytes.
    LONG rc = RegQueryValueExW(key, valueName, nullptr, nullptr, nullptr, &size);
    if (rc == ERROR_SUCCESS) {
        try {
            data.assign(size, '\0');
        } catch (const std::bad_alloc&) {
            RegCloseKey(key);
            return FALSE;
        }
        // The value can change between the two queries: a shorter one is trimmed by the resize,
        // and a longer one fails here, which makes the read fail.
        rc = RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
        data.resize(size);
    }
    // A failed close fails the whole call, even when the query succeeded.
    const LONG closed = RegCloseKey(key);
    return rc == ERROR_SUCCESS && closed == ERROR_SUCCESS;
}

BOOL CRegistryAccess::SetValue(LPCWSTR valueName, DWORD type, const std::string& data) const
{
    HKEY key = Open(KEY_ALL_ACCESS);
    if (!key)
        return FALSE;
    const LONG rc = RegSetValueExW(key, valueName, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                   static_cast<DWORD>(data.size()));
    const LONG closed = RegCloseKey(key);
    return rc == ERROR_SUCCESS && closed == ERROR_SUCCESS;
}

BOOL CRegistryAccess::ReadDWord(LPCWSTR valueName, int& value) const
{
    HKEY key = Open(KEY_READ);
    if (!key)
        return FALSE;
    // Straight into the caller's integer, as the system would write it: shorter data replaces only its bytes.
    int result = value;
    DWORD size = sizeof result;
    const LONG rc = RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&result), &size);
    const LONG closed = RegCloseKey(key);
    if (rc != ERROR_SUCCESS || closed != ERROR_SUCCESS)
        return FALSE;
    value = result;
    return TRUE;
}

BOOL CRegistryAccess::WriteDWord(LPCWSTR valueName, int value) const
{
    // Exactly the 4 bytes of the int, in memory order.
    std::string data(4, '\0');
    std::memcpy(data.data(), &value, 4);
    return SetValue(valueName, REG_DWORD, data);
}

BOOL CRegistryAccess::ReadString(LPCWSTR valueName, CString& value) const
{
    std::string data;
    if (!QueryBytes(valueName, data))
        return FALSE;
    value = TextOf(data);
    return TRUE;
}

BOOL CRegistryAccess::WriteString(LPCWSTR valueName, const CString& value) const
{
    // The appended NUL becomes the stored terminator, so "abc" is written as 8 bytes.
    return SetValue(valueName, REG_SZ, WideToUtf16LEBytes(value.Str() + L'\0'));
}

BOOL CRegistryAccess::WriteRecentFiles(const CStringArray& list) const
{
    std::wstring multi;
    for (const CString& entry : list) {
        multi += entry.Str();
        multi += L'\0';
    }
    // The list ends with one more terminator. An empty list is just this terminator (2 bytes),
    // which ReadRecentFiles reads back as no entries.
    multi += L'\0';
    return SetValue(L"RecentFile", REG_MULTI_SZ, WideToUtf16LEBytes(multi));
}

BOOL CRegistryAccess::ReadRecentFiles(CStringArray& list) const
{
    std::string data;
    if (!QueryBytes(L"RecentFile", data))
        return FALSE;
    const std::wstring all = Utf16LEBytesToWide(data.data(), data.size() & ~static_cast<size_t>(1));
    size_t pos = 0;
    // Example: "a\0b\0\0" yields "a", then "b"; at position 4 the empty string stops the loop.
    // Data without a final NUL still yields its last entry.
    while (pos < all.size()) {
        size_t end = all.find(L'\0', pos);
        if (end == std::wstring::npos)
            end = all.size();
        if (end == pos)
            break; // an empty string ends the list
        list.Add(CString(all.substr(pos, end - pos)));
        pos = end + 1;
    }
    return TRUE;
}

BOOL CRegistryAccess::CopyValuesFrom(const CRegistryAccess* source) const
{
    if (!source)
        return FALSE;
    for (DWORD index = 0;; ++index) {
        HKEY key = nullptr;
        // The source key is opened again for each index and closed before the writes, so no handle
        // stays open across WriteString or WriteDWord.
        if (RegOpenKeyExW(source->Root, source->KeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
            break;
        std::vector<WCHAR> name(kCopyNameChars, L'\0');
        std::string data(kCopyDataBytes, '\0');
        DWORD nameChars = kCopyNameChars;
        DWORD dataBytes = kCopyDataBytes;
        DWORD type = REG_NONE;
        LONG rc = RegEnumValueW(key, index, name.data(), &nameChars, nullptr, &type,
                                reinterpret_cast<BYTE*>(data.data()), &dataBytes);
        if (rc == ERROR_MORE_DATA) {
            // A long name or a long text (a deep save folder, say) must not end the copy: every later setting
            // would be lost. Read this one value again with buffers of the sizes the key reports.
            DWORD maxName = 0;
            DWORD maxData = 0;
            rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                                  &maxData, nullptr, nullptr);
            if (rc == ERROR_SUCCESS) {
                // The longest name the key reports leaves out the terminator, hence the extra
                // character.
                name.assign(static_cast<size_t>(maxName) + 1, L'\0');
                data.assign(maxData, '\0');
                nameChars = maxName + 1;
                dataBytes = maxData;
                rc = RegEnumValueW(key, index, name.data(), &nameChars, nullptr, &type,
                                   reinterpret_cast<BYTE*>(data.data()), &dataBytes);
            }
            if (rc != ERROR_SUCCESS) {
                // Changed under us or unreadable: skip it and go on with the next value.
                RegCloseKey(key);
                continue;
            }
        }
        // The end of the values (no more items) or any other error ends the copy here.
        if (rc != ERROR_SUCCESS) {
            RegCloseKey(key);
            break;
        }
        if (RegCloseKey(key) != ERROR_SUCCESS)
            break;
        data.resize(dataBytes);
        // On success nameChars counts the name without its terminator.
        const CString valueName(std::wstring(name.data(), nameChars));
        if (type == REG_SZ) {
            WriteString(valueName, TextOf(data));
        } else if (type == REG_DWORD) {
            int value = 0;
            // REG_DWORD data shorter than 4 bytes fills only its own bytes; the other bytes stay
            // 0.
            std::memcpy(&value, data.data(), data.size() < 4 ? data.size() : 4);
            WriteDWord(valueName, value);
        }
    }
    // TRUE even when some values were skipped or written without success.
    return TRUE;
}
