// Reading of plain INI files with the system's private-profile calls.
//
// Files may be UTF-16LE with a byte-order mark, UTF-8 with or without one (text that is not valid UTF-8 is read
// as Windows-1252), with CRLF, LF or CR line ends. Section and key names compare without regard to case; blanks
// around names and values are dropped, as is one pair of matching quotes around a value. Lines starting with ";"
// are comments. The first matching key in file order wins.
//
// Listing sections or keys (a null section or key name) is not supported: the result is then 0 and an empty
// buffer.
#pragma once

#include "platform/base/WinTypes.h"

// Copies the value (or the default when the key or file is absent; a null default counts as "") into the buffer,
// at most size - 1 characters and a terminator. Returns the number of characters copied.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);

// The value read as a decimal integer (blanks and one sign allowed before the digits, reading stops at the first
// other character, no digits give 0); the default when the key or file is absent or the value is empty.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
