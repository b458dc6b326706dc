// Every registry access of the settings: a root and a key path, the key opened and closed around each access.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Collections.h"
#include "platform/base/WinTypes.h"
#include "platform/registry/Registry.h"

class CRegistryAccess {
  public:
    CRegistryAccess(HKEY root, const CString& keyPath) : Root(root), KeyPath(keyPath) {}

    // Each operation opens the key with RegCreateKeyExW (creating it when missing and allowed) and closes it
    // again; it succeeds only when the open, the access and the close all succeed.

    // Reads at most 4 bytes into `value` whatever the stored type; `value` is untouched on failure, so longer
    // data (a text, say) reads as absent.
    BOOL ReadDWord(LPCWSTR valueName, int& value) const;
    BOOL WriteDWord(LPCWSTR valueName, int value) const;
    // Reads a text of any length, up to its terminator or the end of the data, whatever the stored type.
    BOOL ReadString(LPCWSTR valueName, CString& value) const;
    // Writes REG_SZ of (length + 1) * 2 bytes, the terminator included.
    BOOL WriteString(LPCWSTR valueName, const CString& value) const;

    // "RecentFile" as REG_MULTI_SZ: every entry with its terminator, then one more terminator.
    BOOL WriteRecentFiles(const CStringArray& list) const;
    // Appends the stored entries in order, up to the first empty one or the end of the data. FALSE, `list`
    // untouched, when the value is absent or cannot be read.
    BOOL ReadRecentFiles(CStringArray& list) const;

    // Copies every REG_SZ and REG_DWORD value of `source` into this key (other types are skipped). FALSE only
    // when `source` is null.
    BOOL CopyValuesFrom(const CRegistryAccess* source) const;

    HKEY Root;
    CString KeyPath;

  private:
    HKEY Open(REGSAM access) const;
    BOOL QueryBytes(LPCWSTR valueName, std::string& data) const;
    BOOL SetValue(LPCWSTR valueName, DWORD type, const std::string& data) const;
};
