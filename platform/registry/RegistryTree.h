// The in-memory form of a registry store and its text file format.
//
// File format (UTF-8, one record per line; "#" lines and blank lines are ignored):
//
//   slatewise-registry 1
//   key "SOFTWARE\\TARSEL VARNO CORPORATION\\Slatewise\\5.0"
//   value "Language" sz "EN"
//   value "ToolBarSize" dword 0x00000001
//   value "RecentFile" multi_sz "C:\\a.slw\0D:\\b.slw\0"
//   value "Blob" bytes 3 "00ff10"
//   end 5
//
// A key line names a key by its full path (components joined by one backslash); the value lines after it belong to
// it. Text types (sz, expand_sz, multi_sz) hold the stored UTF-16 data less its final terminator, so the data are
// exactly (length + 1) * 2 bytes; data that is not such text, and every other type, is written as "bytes <type>"
// with hexadecimal data. Quoted strings escape \\ \" and write \0 \t \n \r, \uXXXX for other control characters
// and lone surrogates. The closing "end <n>" counts the key and value lines, so a cut-off file is recognised.
// Names compare case-insensitively and keep the case they were created with.
#pragma once

#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

struct RegValue {
    std::wstring name;
    DWORD type = 0;
    std::string data; // raw bytes, as the system keeps them
};

struct RegKey {
    RegKey() = default;
    RegKey(RegKey&&) = default;
    RegKey& operator=(RegKey&&) = default;
    // Frees the keys below in a loop: a store file of any depth must not need a stack as deep.
    ~RegKey();

    std::wstring name;
    std::vector<RegValue> values;                 // in creation order, which is the enumeration order
    std::vector<std::unique_ptr<RegKey>> subKeys; // likewise

    RegKey* FindSubKey(std::wstring_view keyName) const;
    RegValue* FindValue(std::wstring_view valueName);
    const RegValue* FindValue(std::wstring_view valueName) const;
    // Adds or replaces; a replaced value keeps its place and its name's spelling.
    void SetValue(std::wstring_view valueName, DWORD type, std::string data);
    bool RemoveValue(std::wstring_view valueName);
    bool RemoveSubKey(std::wstring_view keyName);
};

bool NamesEqual(std::wstring_view a, std::wstring_view b);

// Keys nest at most this deep, as on the system.
inline constexpr size_t kMaxKeyDepth = 512;

// Splits "A\B\C" into its components. Empty components (doubled or trailing backslashes) are dropped; a leading
// backslash, a component longer than 255 characters, a NUL character or more than kMaxKeyDepth components makes the
// path invalid (false).
bool SplitKeyPath(std::wstring_view path, std::vector<std::wstring>& components);

RegKey* FindKey(const RegKey& root, const std::vector<std::wstring>& path);
// Creates every missing component; `created` tells whether the last one was new.
RegKey* CreateKey(RegKey& root, const std::vector<std::wstring>& path, bool& created);

std::string SerializeStore(const RegKey& root);
// Parses a whole store file. On any defect returns false with a one-line reason naming the line, and leaves
// `root` empty.
bool ParseStore(std::string_view text, RegKey& root, std::string& error);

// UTF-16LE bytes <-> wide text, exact in both directions (lone surrogates are kept as they are).
std::string WideToUtf16Bytes(std::wstring_view text);
bool Utf16BytesToWide(std::string_view bytes, std::wstring& text);

} // namespace platform::registry
