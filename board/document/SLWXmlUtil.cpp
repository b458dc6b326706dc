#include "board/document/SLWXmlUtil.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace slwxml {

namespace {

// Point sizes the text box offers, in the order the writer tries them.
constexpr int kPointSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// A document size (72 dots per inch) as the screen shows it: s x 20 x 72 / R / 10 in single precision, truncated.
int ScaledSize(int size, int dpi)
{
    const float v = static_cast<float>(size) * 20.0f * 72.0f / static_cast<float>(dpi) / 10.0f;
    return TruncToInt(v);
}

int SizeToScreen(int n, int dpi)
{
    if (dpi == 192 && n <= 16)
        return 5;
    return ScaledSize(n, dpi) / 2;
}

int SizeToDocument(int n, int dpi)
{
    if (dpi == 192 && n <= 6)
        return n == 6 ? 18 : 16;
    for (int b : kPointSizes)
        if (ScaledSize(b, dpi) == n)
            return 2 * b;
    int best = -1;
    long long bestDistance = 0;
    for (int b : kPointSizes) {
        const long long d = std::llabs(static_cast<long long>(ScaledSize(b, dpi)) - n);
        if (best < 0 || d < bestDistance) {
            best = b;
            bestDistance = d;
        }
    }
    return bestDistance <= 14 ? 2 * best : 40;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string ConvertFontSizes(std::string_view rtf, int dpi, int (*convert)(int, int))
{
    if (dpi <= 0)
        dpi = 96;
    const size_t table = rtf.find("\\fonttbl");
    if (table == std::string_view::npos)
        return std::string(rtf);
    std::string out(rtf.substr(0, table));
    out.reserve(rtf.size() + 16);
    size_t pos = table;
    for (;;) {
        const size_t fs = rtf.find("\\fs", pos);
        if (fs == std::string_view::npos)
            break;
        // The size runs up to the next blank or control word; without either the rest stays as it is.
        const size_t end = rtf.find_first_of(" \\", fs + 1);
        if (end == std::string_view::npos)
            break;
        out.append(rtf.substr(pos, fs - pos));
        size_t digitsEnd = fs + 3;
        long long n = 0;
        while (digitsEnd < end && IsDigit(rtf[digitsEnd])) {
            // Sizes beyond any font are held at a million, which still converts without overflow.
            n = std::min(n * 10 + (rtf[digitsEnd] - '0'), 1000000LL);
            ++digitsEnd;
        }
        if (n == 0) {
            // "\fs0", "\fs" alone and words such as "\fswiss" of the font table.
            out.append(rtf.substr(fs, end - fs));
        } else {
            out += "\\fs";
            out += std::to_string(convert(static_cast<int>(n), dpi));
            // Whatever follows the digits before the delimiter is not part of the size and is kept.
            out.append(rtf.substr(digitsEnd, end - digitsEnd));
        }
        pos = end;
    }
    out.append(rtf.substr(pos));
    return out;
}

} // namespace

int TruncToInt(float value)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(static_cast<double>(value));
    if (t >= 2147483647.0)
        return INT_MAX;
    if (t <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(t);
}

int ReadAngle(float value)
{
    if (std::isnan(value))
        return 0;
    double t = std::trunc(static_cast<double>(value));
    if (std::fabs(t) > 1000000.0)
        t = std::isfinite(t) ? std::fmod(t, 360.0) : 0.0;
    return static_cast<int>(t);
}

int ScreenResolutionY()
{
    HDC dc = GetDC(nullptr);
    if (dc == nullptr)
        return 96;
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

std::string RtfFontSizesToScreen(std::string_view rtf, int dpi)
{
    return ConvertFontSizes(rtf, dpi, SizeToScreen);
}

std::string RtfFontSizesToDocument(std::string_view rtf, int dpi)
{
    return ConvertFontSizes(rtf, dpi, SizeToDocument);
}

} // namespace slwxml
