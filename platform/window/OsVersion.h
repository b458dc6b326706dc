// The operating-system version the product asks for with GetVersionExW. Linux has no Windows version: the
// layer reports a configurable profile (by default 10.0, build 19045, so the product takes its current paths);
// tests set other profiles, including a failing call.
#pragma once

#include "platform/base/WinTypes.h"

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize = 0;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    WCHAR szCSDVersion[128] = {};
};
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;
#define VER_PLATFORM_WIN32_NT 2

// FALSE when the size field is not set or the profile says the call fails.
BOOL GetVersionExW(LPOSVERSIONINFOW info);

namespace platform::os {

struct VersionProfile {
    DWORD major = 10;
    DWORD minor = 0;
    DWORD build = 19045;
    bool fails = false;
};
void SetVersionProfile(const VersionProfile& profile);
VersionProfile GetVersionProfile();

}  // namespace platform::os
