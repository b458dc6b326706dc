// What the system tells about itself: kernel version, the computer's maker and model, the user's locale name, and
// fresh random identifiers.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/gdi/Guid.h"

#include <filesystem>
#include <string>

#define LOCALE_NAME_MAX_LENGTH 85

// The user's locale as a language tag ("ja-JP" for ja_JP.UTF-8), from LC_ALL, LC_MESSAGES or LANG, the first that
// is set and not empty. The plain "C" and "POSIX" locales have no name. Returns the characters copied with the
// terminator, 0 when there is no name or the buffer is too small.
int GetUserDefaultLocaleName(LPWSTR localeName, int cchLocaleName);

// A version-4 identifier from the kernel's random source; E_FAIL (buffer unchanged) when none can be had.
HRESULT CoCreateGuid(GUID* guid);

namespace platform::sysinfo {

struct KernelVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
};
// The running kernel's release, read from uname(2) ("6.1.0-13-amd64" gives 6, 1, 0); false when it cannot be read.
bool GetKernelVersion(KernelVersion& version);
// Reads a release text as GetKernelVersion does; missing parts count as 0, a text without a leading number fails.
bool ParseKernelRelease(const std::string& release, KernelVersion& version);

// The computer's maker and model as the firmware reports them (sys_vendor and product_name of the DMI folder),
// each without its line end; a value that cannot be read is empty.
struct BrandModel {
    std::wstring vendor;
    std::wstring name;
};
BrandModel GetBrandModel(const std::filesystem::path& dmiFolder = "/sys/class/dmi/id");

} // namespace platform::sysinfo
