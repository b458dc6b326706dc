// The registry as the product calls it, kept in files.
//
// HKEY_CURRENT_USER lives in the user's store file (see UserStorePath); every change is made under an exclusive
// lock on "<store>.lock" by re-reading the file, applying the one change and renaming a complete new file over
// it, so processes that share the store (slwboard, KWFConverter) never lose each other's writes.
// HKEY_LOCAL_MACHINE comes from the machine file (see MachineStorePath) that the install writes; it is read-only
// unless the process declared itself a machine-level program (AllowMachineWrites), and even then only as far as the
// file system lets it write that file. HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
//
// Data is kept as the system keeps it: bytes. Text values are UTF-16LE with their terminator, so sizes are the
// ones the product computes ((length + 1) * 2); callers convert at this boundary (StrConv.h).
#pragma once

#include "platform/base/WinTypes.h"

#include <filesystem>
#include <string_view>

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
struct _FILETIME; // last-write times are not kept; callers pass null

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

#define DELETE 0x00010000L
#define READ_CONTROL 0x00020000L
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003F

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                     void* lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition);
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegCloseKey(HKEY hKey);
LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);
LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData);
LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED otherwise, as the system does).
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
// Deletes the sub-key with everything below it; with a null sub-key, empties the key itself.
LONG RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);
// Name buffers are counted in characters with room for the terminator; a name or data that does not fit gives
// ERROR_MORE_DATA (with the needed data size in *lpcbData), and an index past the end ERROR_NO_MORE_ITEMS.
LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPWSTR lpClass,
                   LPDWORD lpcchClass, _FILETIME* lpftLastWriteTime);
LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                      LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor, _FILETIME* lpftLastWriteTime);

namespace platform::registry {

// The user's store file: $SLW_REGISTRY_DIR/user-registry when that variable is set (tests), otherwise
// $XDG_CONFIG_HOME/slatewise/user-registry, otherwise ~/.config/slatewise/user-registry.
// Looked up at every call, so a test may point it at a fresh folder. Empty when no home folder is known.
std::filesystem::path UserStorePath();

// The machine file: $SLW_MACHINE_REGISTRY when set, otherwise /etc/slatewise/machine-registry.
// A missing file is an empty HKEY_LOCAL_MACHINE.
std::filesystem::path MachineStorePath();

// Writes one value into the machine file (creating the file and the key), under the same lock and atomic
// replacement as the user store. For the install step and for tests; the program itself never calls it.
LONG SeedMachineValue(std::wstring_view subKey, std::wstring_view valueName, DWORD type, const void* data, DWORD size);

// Gathers this process's changes of the user's store from construction to Commit (or destruction) into one
// read and one write of the file, made under the store's lock, which the batch holds meanwhile: other processes
// wait for it, and this process's reads see the pending changes. Batches nest; the outermost one writes. Meant for
// short runs of settings (a whole settings record), not to be held across user interaction.
class WriteBatch {
  public:
    WriteBatch();
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;
    // Ends the batch: ERROR_SUCCESS, or why the store could not be opened or written (the pending changes are
    // then lost, the file left as it was). Later calls return the same result.
    LONG Commit();

  private:
    bool m_done = false;
    LONG m_result = ERROR_SUCCESS;
};

// Lets this process create, set and delete in the machine file (HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT), as an
// administrator's process may on the system. For programs that register or serve machine-wide (slwbmm); a process
// that cannot write the machine file's folder still gets ERROR_ACCESS_DENIED. Off by default.
void AllowMachineWrites(bool allow);

} // namespace platform::registry
