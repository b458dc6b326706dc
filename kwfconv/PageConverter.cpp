/*
 * Shared routines of the page converter, used by the element writers for each element. They
 * convert text to and from the legacy code page, hand out numbered ids, scale coordinates and
 * stroke widths, read style values and compose transforms. NextId counts on itemCounter, which
 * ConvertPage sets back to 0 for each page, so ids count from 1 on every page.
 */
#include "kwfconv/PageConverter.h"

#include "platform/base/StrConv.h"
#include "platform/zip/ZipTypes.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace kwfconv {

PageConverter::PageConverter()
{
    // With a load factor of 1.0 the map rehashes once it holds more image names than buckets.
    imageCopies.max_load_factor(1.0F);
    imageCopies.rehash(8);
}

std::string PageConverter::WideToNarrow(std::wstring_view wide) const
{
    if (wide.empty())
        return {};
    try {
        // A failed conversion is returned as "" rather than thrown, so callers test for an empty
        // result.
        return WideToCodePage(wide, platform::zip::LegacyCodePage());
    } catch (const std::exception&) {
        return {};
    }
}

std::wstring PageConverter::NarrowToWide(std::string_view narrow) const
{
    if (narrow.empty())
        return {};
    try {
        return CodePageToWide(narrow, platform::zip::LegacyCodePage());
    } catch (const std::exception&) {
        return {};
    }
}

std::string PageConverter::NextId()
{
    ++itemCounter;
    return "item" + ZeroPadded(itemCounter, 5);
}

std::string PageConverter::Coordinate(const std::string& token) const
{
    // Example: token "100" gives 100 * 1.35 = 135; "10.5" gives 14.175, truncated to "14".
    return std::to_string(TruncateToInt(ReadDouble(token) * scale));
}

std::string PageConverter::ConvertStrokeWidth(const std::string& text) const
{
    double width = 0;
    try {
        width = ReadDouble(text);
    } catch (const std::invalid_argument&) {
        // An unreadable width falls back to 10 * 1.35 = 13.5.
        return FormatFixed(scale * 10);
    }
    // Example: "4" gives 5.4, "0.5" gives 0.675 raised to 1.0, and "25" falls outside the range
    // and gives 13.5.
    if (width > 0 && width <= 20)
        return FormatFixed(std::max(1.0, width * scale));
    return FormatFixed(scale * 10);
}

int ParseStyle(std::string text, StyleRecord& r)
{
    r.fill = GetBetween(text, "fill:", ";");
    r.strokeWidth = GetBetween(text, "stroke-width:", ";");
    r.strokeLinecap = GetBetween(text, "stroke-linecap:", ";");
    r.strokeLinejoin = GetBetween(text, "stroke-linejoin:", ";");
    r.stroke = GetBetween(text, "stroke:", ";");
    r.strokeOpacity = GetBetween(text, "stroke-opacity:", ";");
    r.strokeMiterlimit = GetBetween(text, "stroke-miterlimit:", ";");
    // A key with an empty value gets the same default as a missing key. The miterlimit, path and
    // transform values get no default.
    if (r.stroke.empty())
        r.stroke = "rgb(0%,0%,0%)";
    if (r.fill.empty())
        r.fill = "none";
    if (r.strokeWidth.empty())
        r.strokeWidth = "10";
    if (r.strokeLinecap.empty())
        r.strokeLinecap = "round";
    if (r.strokeLinejoin.empty())
        r.strokeLinejoin = "round";
    if (r.strokeOpacity.empty())
        r.strokeOpacity = "1.0";
    // Legacy path data ends with a blank before its closing quote.
    r.d = GetBetween(text, "d=\"", " \"");
    // Only found when it is the last attribute of a self-closing element.
    r.transform = GetBetween(text, "transform=\"", "\"/>");
    return 0;
}

std::string PageConverter::ComposeTransform(const StyleRecord& record, Matrix6 parent) const
{
    const std::vector<std::string> tokens = SplitText(GetBetween(record.transform, "matrix(", ")"), ',');
    Matrix6 own = IdentityMatrix();
    // A transform without exactly six matrix numbers keeps `own` as identity, so the parent
    // applies alone.
    if (tokens.size() == 6) {
        for (std::size_t i = 0; i < 6; ++i)
            own[i] = ReadDouble(tokens[i]);
    }
    const Matrix6 r = MultiplyMatrix(parent, own);
    std::string s[6];
    for (std::size_t i = 0; i < 6; ++i)
        s[i] = FormatFixed(r[i]);
    // The translation is rounded to six decimals first and scaled afterwards; the linear part is never scaled.
    s[4] = FormatFixed(ReadDouble(s[4]) * scale);
    s[5] = FormatFixed(ReadDouble(s[5]) * scale);
    return s[0] + "," + s[1] + "," + s[2] + "," + s[3] + "," + s[4] + "," + s[5];
}

} // namespace kwfconv
