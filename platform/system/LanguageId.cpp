/*
 * Works out the system's default language identifier. A fixed value set through
 * SetSystemDefaultLangID wins; otherwise the LANG of a shell-style locale file is used, then the
 * process's LANG, then 0x0409. A mutex guards the file path and the fixed value, and the file is
 * read after the lock is released. Locale names map to identifiers through a table of language
 * codes.
 */
#include "platform/system/LanguageId.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

namespace {

// Guards g_localeFile and g_fixed between the two setters and GetSystemDefaultLangID.
std::mutex g_mx;
std::filesystem::path g_localeFile = "/etc/default/locale";
// 0 means no fixed answer.
WORD g_fixed = 0;

struct Primary {
    const char* code;
    WORD primary;
};

// The primary language identifiers of the languages the program offers, and a few common others.
constexpr Primary kPrimaries[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14},
    {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B},
    {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"id", 0x21}, {"uk", 0x22}, {"sl", 0x24}, {"vi", 0x2A},
    {"ms", 0x3E},
};

// LANG="de_DE.UTF-8" or LANG=de_DE.UTF-8 from a shell-style assignment file.
std::string LangFromFile(const std::filesystem::path& file)
{
    // A missing or unreadable file yields no lines and so an empty result; a line counts only when
    // it starts with LANG= after blanks, and among several such lines the last one wins.
    std::ifstream in(file);
    std::string line, found;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 5, "LANG=") != 0)
            continue;
        std::string value = line.substr(start + 5);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        found = value;
    }
    return found;
}

}  // namespace

namespace platform::langid {

WORD FromLocaleName(const std::string& locale)
{
    // "zh_TW.UTF-8" gives base zh_TW, language zh and region TW, hence MAKELANGID(0x04, 1) =
    // 0x0404; "de" has no region and gives 0x0407. Codes are compared with regard to case.
    const std::string base = locale.substr(0, locale.find_first_of(".@"));
    const std::string language = base.substr(0, base.find_first_of("_-"));
    const std::string region = base.size() > language.size() ? base.substr(language.size() + 1) : std::string();
    for (const Primary& p : kPrimaries) {
        if (language != p.code)
            continue;
        // Every language except Chinese takes sublanguage 1; "nb", "nn" and "no" share one
        // primary.
        WORD sub = 1;
        if (p.primary == 0x04)  // Chinese: traditional for Taiwan, Hong Kong and Macao, else simplified
            sub = (region == "TW" || region == "HK" || region == "MO") ? 1 : 2;
        return MAKELANGID(p.primary, sub);
    }
    return 0;
}

void SetLocaleFile(const std::filesystem::path& file)
{
    std::lock_guard<std::mutex> lock(g_mx);
    g_localeFile = file.empty() ? std::filesystem::path("/etc/default/locale") : file;
}

void SetSystemDefaultLangID(WORD id)
{
    std::lock_guard<std::mutex> lock(g_mx);
    g_fixed = id;
}

}  // namespace platform::langid

WORD GetSystemDefaultLangID()
{
    std::filesystem::path file;
    {
        std::lock_guard<std::mutex> lock(g_mx);
        if (g_fixed)
            return g_fixed;
        file = g_localeFile;
    }
    // A file that names no known language falls through to the environment's LANG.
    if (WORD id = platform::langid::FromLocaleName(LangFromFile(file)))
        return id;
    if (const char* lang = std::getenv("LANG"))
        if (WORD id = platform::langid::FromLocaleName(lang))
            return id;
    return 0x0409;
}
