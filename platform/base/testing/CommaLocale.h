// Puts a locale with a decimal comma in effect for one test and restores the previous one, so number writers and
// readers can be checked against a user whose locale would turn "1.5" into "1,5".
#pragma once

#include <clocale>
#include <string>

namespace slwtest {

class CommaLocale {
public:
    // `category` is LC_ALL or one of its parts; LC_NUMERIC is what decides the decimal point.
    explicit CommaLocale(int category = LC_ALL) : m_category(category)
    {
        const char* old = std::setlocale(category, nullptr);
        m_previous = old ? old : "C";
        // scripts/install-deps.sh generates de_DE.UTF-8; the others are taken where a machine has them instead.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
            if (std::setlocale(category, name) && std::localeconv()->decimal_point[0] == ',') {
                m_name = name;
                return;
            }
        }
        std::setlocale(category, m_previous.c_str());
    }
    ~CommaLocale() { std::setlocale(m_category, m_previous.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // True only when the locale in effect really writes a decimal comma.
    bool Active() const { return !m_name.empty() && std::localeconv()->decimal_point[0] == ','; }
    const std::string& Name() const { return m_name; }

private:
    int m_category;
    std::string m_previous;
    std::string m_name;
};

} // namespace slwtest
