/*
 * Keeps one process-wide version profile behind a mutex and answers GetVersionExW from a copy
 * taken under that lock, so readers on any thread see a whole profile.
 */
#include "platform/window/OsVersion.h"

#include <mutex>

namespace platform::os {
namespace {
std::mutex g_mx;
VersionProfile g_profile;
}  // namespace

void SetVersionProfile(const VersionProfile& profile)
{
    std::lock_guard<std::mutex> lock(g_mx);
    g_profile = profile;
}

VersionProfile GetVersionProfile()
{
    std::lock_guard<std::mutex> lock(g_mx);
    return g_profile;
}

}  // namespace platform::os

BOOL GetVersionExW(LPOSVERSIONINFOW info)
{
    // The caller must set the size field to at least the fields before the string; zero, the
    // struct's default, fails.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW) - sizeof(info->szCSDVersion))
        return FALSE;
    const auto p = platform::os::GetVersionProfile();
    if (p.fails)
        return FALSE;
    info->dwMajorVersion = p.major;
    info->dwMinorVersion = p.minor;
    info->dwBuildNumber = p.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = 0;
    return TRUE;
}
