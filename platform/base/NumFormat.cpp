/*
 * Formats and parses numbers in the C locale whatever the process or thread locale is. Formatting
 * switches the calling thread to one shared C locale object for a single snprintf, while parsing
 * passes that object to strtod_l and strtoll_l. Wide input is narrowed first, with each non-ASCII
 * or NUL character turned into 0x01 so that it ends any number. Short inputs are copied to a stack
 * buffer to get the terminating NUL the C functions need.
 */
#include "platform/base/NumFormat.h"

#include <locale.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

locale_t CLocale()
{
    // Created once on first use and kept for the life of the process; the C++ language makes this
    // static initialisation thread-safe.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches this thread to the C locale for the duration of one call.
class ScopedCLocale {
public:
    // uselocale affects only the calling thread, and the destructor restores whatever locale was
    // current before, even when leaving by an exception.
    ScopedCLocale() : m_old(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(m_old); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_old;
};

std::string Narrow(std::wstring_view text)
{
    std::string s;
    s.reserve(text.size());
    for (wchar_t c : text)
        s.push_back((c > 0 && c < 0x80) ? static_cast<char>(c) : '\x01');  // non-ASCII never forms a number
    return s;
}

}  // namespace

std::string FormatDouble(double value, const char* printfFormat)
{
    ScopedCLocale c;
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, printfFormat, value);
    if (n < 0)
        return std::string();
    // snprintf reports the full length it needed, so when that fits the 512-byte buffer the text
    // is complete.
    if (static_cast<size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<size_t>(n));
    // Otherwise the first result was truncated, so it formats again into a buffer of exactly n + 1
    // bytes and then drops the NUL.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), printfFormat, value);
    big.resize(static_cast<size_t>(n));
    return big;
}

std::wstring FormatDoubleW(double value, const char* printfFormat)
{
    const std::string s = FormatDouble(value, printfFormat);
    // Widens each byte to one wchar_t.
    return std::wstring(s.begin(), s.end());
}

namespace {

// Numbers are short: they are copied to a buffer on the stack rather than the heap (this runs for every
// coordinate of a document).
constexpr size_t kShortNumber = 128;

bool ParseTerminated(const char* s, size_t size, double& out, size_t* consumed)
{
    if (size == 0)
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = strtod_l(s, &end, CLocale());
    if (end == s)
        return false;
    const size_t used = static_cast<size_t>(end - s);
    // Without consumed, trailing text fails, so "1.5x" is rejected, while with consumed it yields
    // 1.5 and 3. strtod skips leading whitespace, so " 1.5" passes either way.
    if (!consumed && used != size)
        return false;
    if (consumed)
        *consumed = used;
    out = v;
    return true;
}

}  // namespace

bool ParseDouble(std::string_view text, double& out, size_t* consumed)
{
    // Strictly below kShortNumber, so the terminating NUL at buffer[size] still fits.
    if (text.size() < kShortNumber) {
        char buffer[kShortNumber];
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
        return ParseTerminated(buffer, text.size(), out, consumed);
    }
    const std::string s(text);
    return ParseTerminated(s.c_str(), s.size(), out, consumed);
}

bool ParseDouble(std::wstring_view text, double& out, size_t* consumed)
{
    if (text.size() < kShortNumber) {
        char buffer[kShortNumber];
        size_t n = 0;
        for (wchar_t c : text)
            buffer[n++] = (c > 0 && c < 0x80) ? static_cast<char>(c) : '\x01';  // as Narrow
        buffer[n] = '\0';
        return ParseTerminated(buffer, n, out, consumed);
    }
    const std::string s = Narrow(text);
    return ParseTerminated(s.c_str(), s.size(), out, consumed);
}

bool ParseInt(std::string_view text, long long& out)
{
    const std::string s(text);
    if (s.empty())
        return false;
    char* end = nullptr;
    // Cleared first so that a stale ERANGE left by earlier calls does not reject a valid number.
    errno = 0;
    const long long v = strtoll_l(s.c_str(), &end, 10, CLocale());
    // The whole text must be consumed and the value must fit, so "12a" and an out-of-range
    // "99999999999999999999" both fail.
    if (end != s.c_str() + s.size() || errno == ERANGE)
        return false;
    out = v;
    return true;
}

// Narrowed the same way, so any non-ASCII character makes the text invalid.
bool ParseInt(std::wstring_view text, long long& out) { return ParseInt(std::string_view(Narrow(text)), out); }
