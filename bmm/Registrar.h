// slwbmm's registration entries under HKEY_CLASSES_ROOT: the AppID script (100), the class script (101) and the
// type library's entries (there is no library file on this system: the entries are the type library).
// Every function returns ERROR_SUCCESS or the first registry error.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

#ifndef HRESULT_FROM_WIN32
#define HRESULT_FROM_WIN32(x)                                                                                          \
    ((HRESULT)(x) <= 0 ? ((HRESULT)(x)) : ((HRESULT)(((x)&0x0000FFFF) | (7 << 16) | 0x80000000)))
#endif

namespace slwbmm {

// AppID\{AppID} (default "slwbmm") and AppID\slwbmm.EXE (AppID). AppID itself is never removed.
LONG RegisterAppIdScript();
LONG UnregisterAppIdScript();

// The two ProgIDs and CLSID\{CLSID}, which is replaced whole; CLSID itself is never removed.
LONG RegisterClassScript(const std::wstring& programPath);
LONG UnregisterClassScript();

// TypeLib\{LIBID}\1.0 and Interface\{IID}.
LONG RegisterTypeLibrary(const std::wstring& programPath);
LONG UnregisterTypeLibrary();

} // namespace slwbmm
