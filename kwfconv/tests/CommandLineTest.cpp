// The command line's settings: the legacy code page and the exit-code text.
#include "kwfconv/CommandLine.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets the locale variables for one case and puts the old values back.
class ScopedEnvironment {
  public:
    // A null value unsets the variable. Each old value, or the fact that it was unset, is saved
    // for the destructor.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    // Restores each saved variable and unsets the ones that had no value before.
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace

TEST(LegacyCodePage, SettingFirstThenTheLanguageOfTheUser)
{
    struct Case {
        const char* setting;
        const char* lcAll;
        const char* lang;
        const char* expected;
    };
    // The cases show the order of precedence: KWFCONV_CODEPAGE first, then LC_ALL, then LANG.
    // CP1252 is used when none of them names a language that is listed.
    const Case cases[] = {
        {"CP949", "ja_JP.UTF-8", nullptr, "CP949"},
        {nullptr, nullptr, "ja_JP.UTF-8", "CP932"},
        {nullptr, "ko_KR.UTF-8", "ja_JP.UTF-8", "CP949"},
        {nullptr, nullptr, "zh_TW.UTF-8", "CP950"},
        {nullptr, nullptr, "zh_CN.UTF-8", "CP936"},
        {nullptr, nullptr, "ru_RU.UTF-8", "CP1251"},
        {nullptr, nullptr, "pl_PL", "CP1250"},
        {nullptr, nullptr, "de_DE.UTF-8@euro", "CP1252"},
        {nullptr, nullptr, "C.UTF-8", "CP1252"},
        {nullptr, nullptr, nullptr, "CP1252"},
        {"", "", "ja", "CP932"}, // empty variables count as unset
    };
    for (const Case& c : cases) {
        ScopedEnvironment env{
            {"KWFCONV_CODEPAGE", c.setting}, {"LC_ALL", c.lcAll}, {"LC_CTYPE", nullptr}, {"LANG", c.lang}};
        EXPECT_EQ(kwfconv::ChooseLegacyCodePage(), c.expected) << (c.lang ? c.lang : "-");
    }
}

TEST(LegacyCodePage, HelpNamesTheSettingAndItsDefault)
{
    // The help text must name the setting, its default code page and the optional password
    // argument.
    const std::string help = kwfconv::HelpText();
    EXPECT_NE(help.find("KWFCONV_CODEPAGE"), std::string::npos);
    EXPECT_NE(help.find("CP1252"), std::string::npos);
    EXPECT_NE(help.find("[password | -]"), std::string::npos);
}
