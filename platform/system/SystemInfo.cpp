/*
 * Answers questions about the system from the environment, the kernel and sysfs. The locale
 * variables become a language tag, getrandom fills version-4 GUIDs, the uname release is parsed
 * into numbers, and DMI files give the maker and model. None of the functions keeps state between
 * calls.
 */
#include "platform/system/SystemInfo.h"

#include "platform/base/StrConv.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/random.h>
#include <sys/utsname.h>

namespace {

std::string LocaleVariable()
{
    // The first variable that is set and not empty wins even when it names C, which then gives no
    // tag; the later variables are not consulted.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

// "ll_RR.codeset@modifier" becomes "ll-RR"; the language is written in lower case, the region in upper case.
std::wstring LocaleTag(const std::string& locale)
{
    // "en_us@euro" gives "en-US" and "C.UTF-8" gives nothing; "zh_Hant_TW" keeps "HANT_TW" as its
    // region, and the '_' there fails the alphanumeric check, so it also gives nothing.
    std::string base = locale.substr(0, locale.find_first_of(".@"));
    if (base.empty() || base == "C" || base == "POSIX")
        return {};
    const size_t sep = base.find_first_of("_-");
    std::string language = base.substr(0, sep);
    std::string region = sep == std::string::npos ? std::string() : base.substr(sep + 1);
    for (char& c : language)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : region)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string* part : {&language, &region})
        for (char c : *part)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                return {};
    if (language.empty())
        return {};
    return Utf8ToWide(region.empty() ? language : language + "-" + region);
}

std::wstring ReadDmiValue(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::string line;
    // Only the first line counts; trailing CR, LF and spaces are cut and leading blanks are kept.
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return Utf8ToWide(line);
}

} // namespace

int GetUserDefaultLocaleName(LPWSTR localeName, int cchLocaleName)
{
    const std::wstring tag = LocaleTag(LocaleVariable());
    // The buffer must hold the tag and its terminator: "ja-JP" needs 6.
    if (tag.empty() || !localeName || cchLocaleName <= 0 || tag.size() + 1 > static_cast<size_t>(cchLocaleName))
        return 0;
    std::wmemcpy(localeName, tag.c_str(), tag.size() + 1);
    return static_cast<int>(tag.size() + 1);
}

HRESULT CoCreateGuid(GUID* guid)
{
    if (!guid)
        return E_POINTER;
    unsigned char bytes[16];
    size_t done = 0;
    // getrandom may return fewer bytes than asked, so the loop carries on from done; EINTR is
    // retried, and any other error fails before guid is written.
    while (done < sizeof(bytes)) {
        const ssize_t n = ::getrandom(bytes + done, sizeof(bytes) - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return E_FAIL;
        }
        done += static_cast<size_t>(n);
    }
    // The version nibble and variant bits are forced, then the first fields are read big-endian:
    // bytes 12 34 56 78 give Data1 0x12345678.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // variant 1
    guid->Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    guid->Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid->Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid->Data4, bytes + 8, 8);
    return S_OK;
}

namespace platform::sysinfo {

bool ParseKernelRelease(const std::string& release, KernelVersion& version)
{
    KernelVersion v;
    unsigned* parts[] = {&v.major, &v.minor, &v.patch};
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        // A missing number ends the parse: "6." gives 6, 0, 0, "5.15" gives 5, 15, 0, and a text
        // that does not start with a digit fails.
        if (pos >= release.size() || !std::isdigit(static_cast<unsigned char>(release[pos]))) {
            if (i == 0)
                return false;
            break;
        }
        unsigned long value = 0;
        while (pos < release.size() && std::isdigit(static_cast<unsigned char>(release[pos]))) {
            value = value * 10 + static_cast<unsigned long>(release[pos] - '0');
            // A part above 32 bits fails the whole parse instead of wrapping.
            if (value > 0xFFFFFFFFul)
                return false;
            ++pos;
        }
        *parts[i] = static_cast<unsigned>(value);
        if (pos >= release.size() || release[pos] != '.')
            break;
        ++pos;
    }
    // version is written only when parsing succeeds.
    version = v;
    return true;
}

bool GetKernelVersion(KernelVersion& version)
{
    struct utsname u {};
    if (::uname(&u) != 0)
        return false;
    return ParseKernelRelease(u.release, version);
}

BrandModel GetBrandModel(const std::filesystem::path& dmiFolder)
{
    // Both files are read from the folder passed in, so another folder can take the place of the
    // system one.
    return {ReadDmiValue(dmiFolder / "sys_vendor"), ReadDmiValue(dmiFolder / "product_name")};
}

} // namespace platform::sysinfo
