/*
 * Text and number helpers for the page conversion: substring search and removal, splitting, the
 * affine matrix product, and number reading and writing that does not depend on the locale.
 * ReadDouble and ReadInt skip C white space and parse with ParseDouble and ParseInt. Text that
 * holds no number throws std::invalid_argument, and a value that does not fit throws
 * std::out_of_range. IsRangeError works out strtod-style overflow and underflow from the consumed
 * text and the parsed value.
 */
#include "kwfconv/TextRoutines.h"

#include "platform/base/NumFormat.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace kwfconv {

namespace {

// The same six characters that isspace accepts in the C locale, whatever the current locale is.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view SkipSpace(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    return text.substr(i);
}

bool IsDigitOf(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return true;
    return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// strtod reports a range error through errno, which ParseDouble does not pass on: an infinity that was not
// spelled as one overflowed, and a zero or subnormal result from non-zero digits underflowed.
bool IsRangeError(std::string_view number, double value)
{
    std::size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        ++i;
    const std::string_view body = number.substr(i);
    // An infinity counts as a range error unless the text spells it out: "1e999" overflows, but
    // "-inf" does not.
    if (std::isinf(value))
        return body.empty() || (body[0] != 'i' && body[0] != 'I');
    // Only a zero or subnormal result can come from underflow; any other finite value is in range.
    if (value != 0.0 && std::fpclassify(value) != FP_SUBNORMAL)
        return false;
    if (!body.empty() && (body[0] == 'n' || body[0] == 'N'))
        return false;
    // Hexadecimal floats count a to f as digits and mark the exponent with p, so the scan stops at
    // p instead of e.
    const bool hex = body.size() > 1 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
    for (std::size_t k = hex ? 2 : 0; k < body.size(); ++k) {
        const char c = body[k];
        if ((!hex && (c == 'e' || c == 'E')) || (hex && (c == 'p' || c == 'P')))
            break;
        // A non-zero significand digit with a zero or subnormal result means underflow: "1e-400"
        // and "1e-310" return true, while "0.000e5" returns false.
        if (IsDigitOf(c, hex) && c != '0')
            return true;
    }
    return false;
}

} // namespace

Matrix6 IdentityMatrix()
{
    return {1, 0, 0, 1, 0, 0};
}

std::string GetBetween(std::string_view text, std::string_view begin, std::string_view end)
{
    // An empty marker would match anywhere, so either one being empty gives the empty result.
    if (begin.empty() || end.empty())
        return {};
    const std::size_t b = text.find(begin);
    if (b == std::string_view::npos)
        return {};
    // The end marker is searched for only after begin: GetBetween("a]b[c]", "[", "]") gives "c".
    const std::string_view rest = text.substr(b + begin.size());
    const std::size_t e = rest.find(end);
    if (e == std::string_view::npos)
        return {};
    return std::string(rest.substr(0, e));
}

std::vector<std::string> SplitText(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The loop stops when start reaches the end, so "a," gives just "a", while ",a" gives "" and
    // "a".
    while (start < text.size()) {
        const std::size_t p = text.find(separator, start);
        if (p == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, p - start));
        start = p + 1;
    }
    return pieces;
}

Matrix6 MultiplyMatrix(const Matrix6& a, const Matrix6& b)
{
    if (a.size() != 6 || b.size() != 6)
        return IdentityMatrix();
    // Affine product with a as outer: a = {1,0,0,1,10,20} (a translation) and b = {2,0,0,2,0,0} (a
    // scale) give {2,0,0,2,10,20}, so b acts on a point first.
    return {a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1],        a[0] * b[2] + a[2] * b[3],
            a[1] * b[2] + a[3] * b[3], a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5]};
}

std::string RemoveAll(std::string text, std::string_view what)
{
    // An empty pattern would match at every position without moving forward, so the text comes
    // back unchanged.
    if (what.empty())
        return text;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t p = text.find(what, pos);
        if (p == std::string::npos)
            break;
        out.append(text, pos, p - pos);
        // The search resumes after the whole match, so matches never overlap: removing "aa" from
        // "aaa" leaves "a".
        pos = p + what.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::size_t CountChar(std::string_view text, char c)
{
    std::size_t n = 0;
    for (char x : text)
        n += (x == c) ? 1 : 0;
    return n;
}

bool Contains(std::string_view text, std::string_view what)
{
    // An empty what is always found, at position 0.
    return text.find(what) != std::string_view::npos;
}

double ReadDouble(std::string_view text)
{
    const std::string_view rest = SkipSpace(text);
    double value = 0;
    std::size_t used = 0;
    // A parse that consumed no characters, as in "  abc", counts as no number.
    if (!ParseDouble(rest, value, &used) || used == 0)
        throw std::invalid_argument("not a number: \"" + std::string(text) + "\"");
    // Only the consumed characters are checked, so trailing text cannot affect the range test.
    if (IsRangeError(rest.substr(0, used), value))
        throw std::out_of_range("number out of range: \"" + std::string(text) + "\"");
    return value;
}

int ReadInt(std::string_view text)
{
    const std::string_view rest = SkipSpace(text);
    std::size_t i = 0;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-'))
        ++i;
    const std::size_t digitsStart = i;
    // The end of the digits is found here, so ParseInt sees only the sign and digits: "  -12abc"
    // passes "-12".
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9')
        ++i;
    // A sign alone, or no leading digit at all, as in "+" or "x1", is not an integer.
    if (i == digitsStart)
        throw std::invalid_argument("not an integer: \"" + std::string(text) + "\"");
    long long value = 0;
    // The digits are already checked, so any ParseInt failure is reported as out of range, as is a
    // value beyond 32 bits such as "2147483648".
    if (!ParseInt(rest.substr(0, i), value) || value < INT32_MIN || value > INT32_MAX)
        throw std::out_of_range("integer out of range: \"" + std::string(text) + "\"");
    return static_cast<int>(value);
}

std::string FormatFixed(double value)
{
    return FormatDouble(value, "%f");
}

int TruncateToInt(double value)
{
    // Both bounds are exclusive and lie one step beyond the int range, so every value that
    // truncates into range passes: -2147483648.9 gives INT32_MIN, while 2147483648.0 throws. NaN
    // fails both comparisons and throws as well.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        throw std::out_of_range("coordinate out of range: " + FormatFixed(value));
    return static_cast<int>(value);
}

std::string ZeroPadded(long long value, int digits)
{
    // The sign is added after padding and does not count toward digits: -5 with 3 digits gives
    // "-005".
    std::string s = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(s.size()) < digits)
        s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
    return value < 0 ? "-" + s : s;
}

} // namespace kwfconv
