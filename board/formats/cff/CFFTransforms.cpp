/*
 * Turns SVG geometry and colour text into native forms: lenient and strict numbers, the translate
 * and rotate functions of transform lists, point lists and rectangles moved as a whole, colours as
 * hex text, and pictures fitted into boxes. A transformed item is never reshaped: CentreShift
 * turns its centre about the rotate centre and adds the translation, and that one difference moves
 * every point, while the angle is kept apart as a native rotate. Point lists are read piece by
 * piece in place, with a copy path for pairs already in printed form. The last functions fill
 * image creators and hand them to the reader factory.
 */
#include "board/formats/cff/CFFTransforms.h"

#include "board/engine/FileCreators.h"
#include "board/engine/XMLFactory.h"
#include "board/formats/cff/CFFDocumentReader.h"
#include "platform/base/NumFormat.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

// Angles smaller than this in size count as no rotation in CentreShift and HasAngle.
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kPi = 3.141592653589793;

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// The decimal number at the start of the text (after blanks): [sign] digits [. digits] [e [sign] digits].
// Empty when there is none. Hexadecimal numbers, "inf" and "nan" are not numbers here.
std::wstring_view DecimalPrefix(std::wstring_view text)
{
    size_t i = 0;
    // Whitespace of any kind is skipped, and the returned view starts after it.
    while (i < text.size() && std::iswspace(text[i])) {
        ++i;
    }
    const size_t start = i;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        ++i;
    }
    // Digits before and after the point are counted together, so ".5" and "5." are numbers while
    // "-" or "." alone are not.
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i, ++digits;
    }
    if (i < text.size() && text[i] == L'.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i, ++digits;
        }
    }
    if (digits == 0) {
        return {};
    }
    // The exponent is taken only with at least one digit: "1e" and "2e+x" stop before the e; "
    // -3.5e2px" gives "-3.5e2".
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == L'+' || text[j] == L'-')) {
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) {
                ++j;
            }
            i = j;
        }
    }
    return text.substr(start, i - start);
}

// Reads the prefix; false when there is none, `finite` false when it does not fit a double.
bool ReadPrefix(std::wstring_view text, double& value, bool& finite)
{
    const std::wstring_view prefix = DecimalPrefix(text);
    // ParseDouble sees only the prefix, so trailing units never make the read fail; value and
    // finite are set only on success.
    if (prefix.empty() || !ParseDouble(prefix, value)) {
        return false;
    }
    finite = std::isfinite(value);
    return true;
}

// One parsed function: its name (letters only) and its argument texts, not yet read as numbers.
struct TransformFunction {
    std::wstring name;
    std::vector<std::wstring> arguments;
};

// The functions of an SVG transform list: "name(args)" separated by blanks and/or commas, the arguments by
// commas and/or blanks. A function without its closing bracket takes the rest of the text.
std::vector<TransformFunction> SplitTransform(const std::wstring& text)
{
    std::vector<TransformFunction> out;
    size_t i = 0;
    while (i < text.size()) {
        // Blanks and commas between functions are skipped.
        while (i < text.size() && (IsBlank(text[i]) || text[i] == L',')) {
            ++i;
        }
        const size_t nameStart = i;
        while (i < text.size() && std::iswalpha(text[i])) {
            ++i;
        }
        TransformFunction function;
        function.name = text.substr(nameStart, i - nameStart);
        while (i < text.size() && IsBlank(text[i])) {
            ++i;
        }
        if (function.name.empty() || i >= text.size() || text[i] != L'(') {
            // Not a function: skip to the end of whatever this is.
            while (i < text.size() && text[i] != L')') {
                ++i;
            }
            // Steps past the ')' or, when there is none, past the end, which ends the loop.
            ++i;
            continue;
        }
        ++i;
        // The first ')' after the bracket closes the argument list.
        const size_t close = text.find(L')', i);
        const size_t end = close == std::wstring::npos ? text.size() : close;
        std::wstring argument;
        // k runs to end inclusive so the last argument is flushed; runs of separators give no
        // empty arguments. "translate(10,20) rotate(45 5 5)" gives translate [10,20] and rotate
        // [45,5,5].
        for (size_t k = i; k <= end; ++k) {
            const bool separator = k == end || IsBlank(text[k]) || text[k] == L',';
            if (!separator) {
                argument += text[k];
            } else if (!argument.empty()) {
                function.arguments.push_back(argument);
                argument.clear();
            }
        }
        out.push_back(std::move(function));
        i = end + 1;
    }
    return out;
}

// The arguments of the first function of that name; false when there is none.
bool FindFunction(const std::wstring& transform, const wchar_t* name, std::vector<std::wstring>& arguments)
{
    // Only the first match counts: "translate(1) translate(2)" reads as translate 1.
    for (TransformFunction& function : SplitTransform(transform)) {
        if (function.name == name) {
            arguments = std::move(function.arguments);
            return true;
        }
    }
    return false;
}

// The shift that moves an item whose unrotated centre is (mx, my).
void CentreShift(const KEXNumberMap& translate, const KEXNumberMap& rotate, double mx, double my, double& dx,
                 double& dy)
{
    const double tx = translate.count(L"tx") ? translate.at(L"tx") : 0.0;
    const double ty = translate.count(L"ty") ? translate.at(L"ty") : 0.0;
    const double angle = rotate.count(L"angle") ? rotate.at(L"angle") : 0.0;
    // With no angle the centre does not matter and the shift is the translation alone.
    if (std::fabs(angle) < kEpsilon) {
        dx = tx, dy = ty;
        return;
    }
    double turnedX = mx, turnedY = my;
    // A rotate with an angle and cx but no cy leaves the centre unturned, so only the translation
    // applies.
    if (rotate.count(L"cx") && rotate.count(L"cy")) {
        const double kx = rotate.at(L"cx"), ky = rotate.at(L"cy");
        const double theta = angle * kPi / 180;
        const double ux = mx - kx, uy = my - ky;
        turnedX = std::cos(theta) * ux - std::sin(theta) * uy + kx;
        turnedY = std::sin(theta) * ux + std::cos(theta) * uy + ky;
    }
    // Example: centre (10,0) under rotate(90,0,0) turns to (0,10), so the shift is (-10,10).
    dx = turnedX + tx - mx;
    dy = turnedY + ty - my;
}

bool HasAngle(const KEXNumberMap& rotate)
{
    const auto it = rotate.find(L"angle");
    return it != rotate.end() && std::fabs(it->second) >= kEpsilon;
}

std::wstring Trimmed(const std::wstring& text)
{
    size_t from = 0, to = text.size();
    while (from < to && std::iswspace(text[from])) {
        ++from;
    }
    while (to > from && std::iswspace(text[to - 1])) {
        --to;
    }
    return text.substr(from, to - from);
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

struct NamedColor {
    const wchar_t* name;
    unsigned rgb;
};

// The colour keywords of SVG.
constexpr NamedColor kNamedColors[] = {
    {L"aliceblue", 0xf0f8ff}, {L"antiquewhite", 0xfaebd7}, {L"aqua", 0x00ffff}, {L"aquamarine", 0x7fffd4},
    {L"azure", 0xf0ffff}, {L"beige", 0xf5f5dc}, {L"bisque", 0xffe4c4}, {L"black", 0x000000},
    {L"blanchedalmond", 0xffebcd}, {L"blue", 0x0000ff}, {L"blueviolet", 0x8a2be2}, {L"brown", 0xa52a2a},
    {L"burlywood", 0xdeb887}, {L"cadetblue", 0x5f9ea0}, {L"chartreuse", 0x7fff00}, {L"chocolate", 0xd2691e},
    {L"coral", 0xff7f50}, {L"cornflowerblue", 0x6495ed}, {L"cornsilk", 0xfff8dc}, {L"crimson", 0xdc143c},
    {L"cyan", 0x00ffff}, {L"darkblue", 0x00008b}, {L"darkcyan", 0x008b8b}, {L"darkgoldenrod", 0xb8860b},
    {L"darkgray", 0xa9a9a9}, {L"darkgreen", 0x006400}, {L"darkgrey", 0xa9a9a9}, {L"darkkhaki", 0xbdb76b},
    {L"darkmagenta", 0x8b008b}, {L"darkolivegreen", 0x556b2f}, {L"darkorange", 0xff8c00},
    {L"darkorchid", 0x9932cc}, {L"darkred", 0x8b0000}, {L"darksalmon", 0xe9967a}, {L"darkseagreen", 0x8fbc8f},
    {L"darkslateblue", 0x483d8b}, {L"darkslategray", 0x2f4f4f}, {L"darkslategrey", 0x2f4f4f},
    {L"darkturquoise", 0x00ced1}, {L"darkviolet", 0x9400d3}, {L"deeppink", 0xff1493}, {L"deepskyblue", 0x00bfff},
    {L"dimgray", 0x696969}, {L"dimgrey", 0x696969}, {L"dodgerblue", 0x1e90ff}, {L"firebrick", 0xb22222},
    {L"floralwhite", 0xfffaf0}, {L"forestgreen", 0x228b22}, {L"fuchsia", 0xff00ff}, {L"gainsboro", 0xdcdcdc},
    {L"ghostwhite", 0xf8f8ff}, {L"gold", 0xffd700}, {L"goldenrod", 0xdaa520}, {L"gray", 0x808080},
    {L"grey", 0x808080}, {L"green", 0x008000}, {L"greenyellow", 0xadff2f}, {L"honeydew", 0xf0fff0},
    {L"hotpink", 0xff69b4}, {L"indianred", 0xcd5c5c}, {L"indigo", 0x4b0082}, {L"ivory", 0xfffff0},
    {L"khaki", 0xf0e68c}, {L"lavender", 0xe6e6fa}, {L"lavenderblush", 0xfff0f5}, {L"lawngreen", 0x7cfc00},
    {L"lemonchiffon", 0xfffacd}, {L"lightblue", 0xadd8e6}, {L"lightcoral", 0xf08080}, {L"lightcyan", 0xe0ffff},
    {L"lightgoldenrodyellow", 0xfafad2}, {L"lightgray", 0xd3d3d3}, {L"lightgreen", 0x90ee90},
    {L"lightgrey", 0xd3d3d3}, {L"lightpink", 0xffb6c1}, {L"lightsalmon", 0xffa07a}, {L"lightseagreen", 0x20b2aa},
    {L"lightskyblue", 0x87cefa}, {L"lightslategray", 0x778899}, {L"lightslategrey", 0x778899},
    {L"lightsteelblue", 0xb0c4de}, {L"lightyellow", 0xffffe0}, {L"lime", 0x00ff00}, {L"limegreen", 0x32cd32},
    {L"linen", 0xfaf0e6}, {L"magenta", 0xff00ff}, {L"maroon", 0x800000}, {L"mediumaquamarine", 0x66cdaa},
    {L"mediumblue", 0x0000cd}, {L"mediumorchid", 0xba55d3}, {L"mediumpurple", 0x9370db},
    {L"mediumseagreen", 0x3cb371}, {L"mediumslateblue", 0x7b68ee}, {L"mediumspringgreen", 0x00fa9a},
    {L"mediumturquoise", 0x48d1cc}, {L"mediumvioletred", 0xc71585}, {L"midnightblue", 0x191970},
    {L"mintcream", 0xf5fffa}, {L"mistyrose", 0xffe4e1}, {L"moccasin", 0xffe4b5}, {L"navajowhite", 0xffdead},
    {L"navy", 0x000080}, {L"oldlace", 0xfdf5e6}, {L"olive", 0x808000}, {L"olivedrab", 0x6b8e23},
    {L"orange", 0xffa500}, {L"orangered", 0xff4500}, {L"orchid", 0xda70d6}, {L"palegoldenrod", 0xeee8aa},
    {L"palegreen", 0x98fb98}, {L"paleturquoise", 0xafeeee}, {L"palevioletred", 0xdb7093},
    {L"papayawhip", 0xffefd5}, {L"peachpuff", 0xffdab9}, {L"peru", 0xcd853f}, {L"pink", 0xffc0cb},
    {L"plum", 0xdda0dd}, {L"powderblue", 0xb0e0e6}, {L"purple", 0x800080}, {L"red", 0xff0000},
    {L"rosybrown", 0xbc8f8f}, {L"royalblue", 0x4169e1}, {L"saddlebrown", 0x8b4513}, {L"salmon", 0xfa8072},
    {L"sandybrown", 0xf4a460}, {L"seagreen", 0x2e8b57}, {L"seashell", 0xfff5ee}, {L"sienna", 0xa0522d},
    {L"silver", 0xc0c0c0}, {L"skyblue", 0x87ceeb}, {L"slateblue", 0x6a5acd}, {L"slategray", 0x708090},
    {L"slategrey", 0x708090}, {L"snow", 0xfffafa}, {L"springgreen", 0x00ff7f}, {L"steelblue", 0x4682b4},
    {L"tan", 0xd2b48c}, {L"teal", 0x008080}, {L"thistle", 0xd8bfd8}, {L"tomato", 0xff6347},
    {L"turquoise", 0x40e0d0}, {L"violet", 0xee82ee}, {L"wheat", 0xf5deb3}, {L"white", 0xffffff},
    {L"whitesmoke", 0xf5f5f5}, {L"yellow", 0xffff00}, {L"yellowgreen", 0x9acd32},
};

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    return -1;
}

// One channel of rgb(): a number clamped to 0..255, or a percentage clamped to 0..100%.
bool RgbChannel(const std::wstring& text, unsigned& channel)
{
    double value = 0;
    bool finite = true;
    if (!ReadPrefix(text, value, finite)) {
        return false;
    }
    if (!finite) {
        value = value < 0 ? 0 : 255; // beyond the double range: the clamp decides
    } else if (!text.empty() && text.back() == L'%') {
        value = std::clamp(value, 0.0, 100.0) * 255 / 100;
    }
    channel = static_cast<unsigned>(std::lround(std::clamp(value, 0.0, 255.0)));
    return true;
}

// The colour as 0xRRGGBB; false for "none" and anything that is no SVG colour.
bool ParseSvgColor(const std::wstring& source, unsigned& rgb)
{
    const std::wstring text = Trimmed(source);
    // A '#' form needs every following character to be a hex digit and a length of 7 or 4; "#"
    // alone falls through to the keywords and fails.
    if (text.size() > 1 && text[0] == L'#') {
        unsigned value = 0;
        for (size_t i = 1; i < text.size(); ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0) {
                return false;
            }
            value = value * 16 + static_cast<unsigned>(d);
        }
        if (text.size() == 7) {
            rgb = value;
            return true;
        }
        if (text.size() == 4) {
            const unsigned r = (value >> 8) & 0xf, g = (value >> 4) & 0xf, b = value & 0xf;
            // The short form repeats each digit: "#f80" gives 0xff8800 (15 * 17 = 255, 8 * 17 =
            // 136).
            rgb = (r * 17) << 16 | (g * 17) << 8 | (b * 17);
            return true;
        }
        return false;
    }
    const std::wstring lower = Lower(text);
    // rgb() and keywords are matched lowercased; "rgba(" fails the prefix test, and on empty text
    // that test fails before back() is reached.
    if (lower.rfind(L"rgb(", 0) == 0 && lower.back() == L')') {
        std::vector<std::wstring> parts;
        std::wstring part;
        for (size_t i = 4; i < lower.size(); ++i) {
            const wchar_t c = lower[i];
            if (c == L',' || c == L')' || IsBlank(c)) {
                if (!part.empty()) {
                    parts.push_back(part);
                }
                part.clear();
            } else {
                part += c;
            }
        }
        unsigned r = 0, g = 0, b = 0;
        // Exactly three parts are needed: "rgb(255, 50%, 0)" gives 0xff8000.
        if (parts.size() != 3 || !RgbChannel(parts[0], r) || !RgbChannel(parts[1], g) || !RgbChannel(parts[2], b)) {
            return false;
        }
        rgb = r << 16 | g << 8 | b;
        return true;
    }
    // Keywords match only the whole trimmed, lowered text.
    for (const NamedColor& named : kNamedColors) {
        if (lower == named.name) {
            rgb = named.rgb;
            return true;
        }
    }
    return false;
}

std::wstring HexByte(unsigned value)
{
    static const wchar_t kDigits[] = L"0123456789abcdef";
    // Only the low eight bits are used, which lets callers pass rgb >> 16 or rgb >> 8 unmasked.
    return {kDigits[(value >> 4) & 0xf], kDigits[value & 0xf]};
}

} // namespace

double cffNumber(const std::wstring& text)
{
    double value = 0;
    bool finite = true;
    // Lenient: no number, or one beyond the double range, reads as 0; "12px" is 12 and "auto" is
    // 0.
    return ReadPrefix(text, value, finite) && finite ? value : 0.0;
}

double cffStrictNumber(const std::wstring& text)
{
    double value = 0;
    bool finite = true;
    if (!ReadPrefix(text, value, finite)) {
        // Both exceptions are std::logic_error kinds, which textBoxSize catches to choose its
        // fallbacks; text after the number is still accepted.
        throw std::invalid_argument("invalid stod argument");
    }
    if (!finite) {
        throw std::out_of_range("stod argument out of range");
    }
    return value;
}

KEXNumberMap parseTranslate(const std::wstring& transform)
{
    // tx and ty are always present: "translate(5)" gives tx 5 and ty 0, and unreadable arguments
    // read as 0.
    KEXNumberMap out{{L"tx", 0.0}, {L"ty", 0.0}};
    std::vector<std::wstring> numbers;
    if (!FindFunction(transform, L"translate", numbers)) {
        return out;
    }
    if (!numbers.empty()) {
        out[L"tx"] = cffNumber(numbers[0]);
    }
    if (numbers.size() > 1) {
        out[L"ty"] = cffNumber(numbers[1]);
    }
    return out;
}

KEXNumberMap parseRotate(const std::wstring& transform)
{
    std::vector<std::wstring> numbers;
    if (!FindFunction(transform, L"rotate", numbers)) {
        return {{L"angle", 0.0}, {L"cx", 0.0}, {L"cy", 0.0}};
    }
    // No argument or one gives cx and cy 0, two leave cy absent (which CentreShift treats as no
    // turning), three give all keys.
    KEXNumberMap out{{L"angle", numbers.empty() ? 0.0 : cffNumber(numbers[0])}};
    if (numbers.size() <= 1) {
        out[L"cx"] = 0.0;
        out[L"cy"] = 0.0;
        return out;
    }
    out[L"cx"] = cffNumber(numbers[1]);
    if (numbers.size() > 2) {
        out[L"cy"] = cffNumber(numbers[2]);
    }
    return out;
}

namespace {

// True when the text is a number exactly as "%f" prints it back: [-] digits (no leading zero, at most nine) "."
// six digits, and not a negative zero (which an unmoved point prints without its sign). Such a number reads as
// the double closest to it, which prints as the same text, so it can be copied without reading it.
bool IsOwnFixedText(std::wstring_view text)
{
    // "12.500000" and "0.000000" pass; "012.500000", "1.5" and "-0.000000" do not.
    size_t i = text.size() > 0 && text[0] == L'-' ? 1 : 0;
    const size_t integerStart = i;
    bool nonZero = false;
    while (i < text.size() && IsDigit(text[i])) {
        nonZero = nonZero || text[i] != L'0';
        ++i;
    }
    const size_t integerDigits = i - integerStart;
    if (integerDigits == 0 || integerDigits > 9 || (integerDigits > 1 && text[integerStart] == L'0') ||
        i + 7 != text.size() || text[i] != L'.') {
        return false;
    }
    for (++i; i < text.size(); ++i) {
        if (!IsDigit(text[i])) {
            return false;
        }
        nonZero = nonZero || text[i] != L'0';
    }
    // integerStart is 0 only without a minus sign, so only a negative all-zero number is refused.
    return nonZero || integerStart == 0;
}

// The transformed pairs of `points` appended to `out`, each "%f,%f" followed by `separator`. Pieces lie between
// blanks; the list is read where it is, without a copy or a string per piece (a stroke has hundreds of points).
// With `copyOwnText`, a pair that does not move and is already in the printed form is copied as it stands (the
// lists this program writes itself are all such pairs); the result is the same.
void AppendTransformedPoints(const std::wstring& transform, std::wstring_view points, wchar_t separator,
                             std::wstring& out, bool copyOwnText = true)
{
    const KEXNumberMap translate = parseTranslate(transform);
    const KEXNumberMap rotate = parseRotate(transform);
    double mx = 0, my = 0;
    // The list turns about the centre of its whole bounding box, so every point shifts by the same
    // amount; without a box the centre stays (0,0).
    if (HasAngle(rotate)) {
        std::wstring list(points);
        // Every blank kind becomes a space before the list goes to normalizePoints.
        std::replace_if(list.begin(), list.end(), IsBlank, L' ');
        KEXNumberMap box;
        if (pointsBoundingBox(normalizePoints(std::move(list)), box)) {
            mx = box[L"x"] + box[L"width"] * 0.5;
            my = box[L"y"] + box[L"height"] * 0.5;
        }
    }
    double dx = 0, dy = 0;
    CentreShift(translate, rotate, mx, my, dx, dy);

    // x + 0 is x for every number but a negative zero, which IsOwnFixedText refuses.
    const bool unmoved = copyOwnText && dx == 0 && dy == 0;
    out.reserve(out.size() + points.size() + 16);
    // Pieces lie between single blanks; two blanks in a row give an empty piece, which has no
    // comma and adds nothing.
    for (size_t pos = 0;;) {
        size_t blank = pos;
        while (blank < points.size() && !IsBlank(points[blank])) {
            ++blank;
        }
        const std::wstring_view piece = points.substr(pos, blank - pos);
        // Exactly two numbers: a piece that is no pair, or a pair without a readable number, is dropped.
        const size_t comma = piece.find(L',');
        if (unmoved && comma != std::wstring_view::npos && IsOwnFixedText(piece.substr(0, comma)) &&
            IsOwnFixedText(piece.substr(comma + 1))) {
            out.append(piece);
            out += separator;
        } else if (comma != std::wstring_view::npos && piece.find(L',', comma + 1) == std::wstring_view::npos) {
            double x = 0, y = 0;
            bool xFinite = true, yFinite = true;
            if (ReadPrefix(piece.substr(0, comma), x, xFinite) && xFinite &&
                ReadPrefix(piece.substr(comma + 1), y, yFinite) && yFinite) {
                KEXAppendNumberText(out, x + dx);
                out += L',';
                KEXAppendNumberText(out, y + dy);
                out += separator;
            }
        }
        if (blank >= points.size()) {
            break;
        }
        pos = blank + 1;
    }
}

} // namespace

std::wstring applyTransformToPoints(const std::wstring& transform, const std::wstring& points)
{
    std::wstring out;
    // The result ends with a blank after the last pair.
    AppendTransformedPoints(transform, points, L' ', out);
    return out;
}

std::wstring transformedPointList(const std::wstring& transform, const std::wstring& points)
{
    std::wstring out;
    AppendTransformedPoints(transform, points, L',', out);
    // Pairs are also joined by commas, so the list reads "x,y,x,y"; the trailing comma is removed.
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

std::wstring transformedPointListReadingEveryNumber(const std::wstring& transform, const std::wstring& points)
{
    std::wstring out;
    // The same list, but every pair is read and printed even when nothing moves.
    AppendTransformedPoints(transform, points, L',', out, false);
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

KEXAttributeMap applyTransformToRect(const std::wstring& transform, const std::wstring& x, const std::wstring& y,
                                     const std::wstring& width, const std::wstring& height)
{
    const KEXNumberMap translate = parseTranslate(transform);
    const KEXNumberMap rotate = parseRotate(transform);
    const double left = cffNumber(x), top = cffNumber(y);
    // The centre comes from the numeric box, while width and height return as the texts given.
    // Example: box 0,0,20,0 under rotate(90,0,0) moves to x -10, y 10.
    const double mx = left + cffNumber(width) * 0.5;
    const double my = top + cffNumber(height) * 0.5;
    double dx = 0, dy = 0;
    CentreShift(translate, rotate, mx, my, dx, dy);
    return {{L"x", KEXNumberText(left + dx)}, {L"y", KEXNumberText(top + dy)}, {L"width", width}, {L"height", height}};
}

std::wstring toNativeRotate(const std::wstring& transform)
{
    // Only the angle survives; the rotate centre and translation are dropped, and a transform
    // without rotate gives angle 0.
    return L"rotate(" + KEXNumberText(parseRotate(transform)[L"angle"]) + L")";
}

std::wstring colorWithOpacity(const std::wstring& color, const std::wstring& opacity)
{
    // The opacity is read strictly and before the colour, so a non-number opacity throws even for
    // colour "none".
    const double alpha = std::clamp(cffStrictNumber(opacity), 0.0, 1.0);
    unsigned rgb = 0;
    if (!ParseSvgColor(color, rgb)) {
        return L"none";
    }
    // Halves away from zero: 0.5 gives 128.
    const unsigned a = static_cast<unsigned>(std::lround(alpha * 255));
    // Alpha comes first: "red" with opacity 0.5 gives "#80ff0000".
    return L"#" + HexByte(a) + HexByte(rgb >> 16) + HexByte(rgb >> 8) + HexByte(rgb);
}

std::wstring svgColorToRgbText(const std::wstring& color)
{
    unsigned rgb = 0;
    if (!ParseSvgColor(color, rgb)) {
        return L"none";
    }
    // Lowercase "#rrggbb" with no alpha; "none" and unknown colours give "none".
    return L"#" + HexByte(rgb >> 16) + HexByte(rgb >> 8) + HexByte(rgb);
}

KEXAttributeMap scaleToFitRect(const std::wstring& boxWidth, const std::wstring& boxHeight,
                               const std::wstring& pictureWidth, const std::wstring& pictureHeight)
{
    const double W = cffNumber(boxWidth), H = cffNumber(boxHeight);
    const double w = cffNumber(pictureWidth), h = cffNumber(pictureHeight);
    // A zero, negative or unreadable picture size gives an empty map, which also keeps the
    // divisions below off zero.
    if (!(w > 0) || !(h > 0)) {
        return {};
    }
    // When the box is relatively taller than the picture the width fills it and the picture is
    // centred vertically, otherwise the height fills it. Box 200 by 100, picture 50 by 50: 2 is
    // not above 4, so 100 by 100 at x floor(50) = 50, y 0.
    if (H / h > W / w) {
        const double height = h * W / w;
        return {{L"width", KEXNumberText(W)},
                {L"height", KEXNumberText(height)},
                {L"x", L"0"},
                {L"y", KEXNumberText(std::floor((H - height) * 0.5))}};
    }
    const double width = w * H / h;
    return {{L"width", KEXNumberText(width)},
            {L"height", KEXNumberText(H)},
            {L"x", KEXNumberText(std::floor((W - width) * 0.5))},
            {L"y", L"0"}};
}

namespace {

CFileCreatorDelegate* OwningPage(CXMLPageItem* reader)
{
    // Null for a missing reader or an owner that is not a CCFFPageReader.
    return reader ? dynamic_cast<CCFFPageReader*>(reader->m_owner) : nullptr;
}

} // namespace

void registerPolygonImageCreator(CXMLReaderFactory* factory, CFileCreatorDelegate* reader,
                                 const KEXAttributeMap& attributes)
{
    auto creator = std::make_shared<CPolygonImageCreator>();
    // Polygon and ellipse creators take the delegate as passed, while the background creators
    // below take the reader's owning page.
    creator->delegate = reader;
    creator->shapeAttributes = attributes;
    factory->registerFileCreator(creator);
}

void registerEllipseImageCreator(CXMLReaderFactory* factory, CFileCreatorDelegate* reader,
                                 const KEXAttributeMap& attributes)
{
    auto creator = std::make_shared<CEllipseImageCreator>();
    creator->delegate = reader;
    creator->shapeAttributes = attributes;
    factory->registerFileCreator(creator);
}

void registerRepeatedImageCreator(CXMLReaderFactory* factory, CXMLPageItem* reader, const std::wstring& image,
                                  const KEXAttributeMap& size)
{
    auto creator = std::make_shared<CBGRepeatedImageCreator>();
    // Null when the reader has no CCFFPageReader owner.
    creator->delegate = OwningPage(reader);
    creator->sourceImage = image;
    creator->imageAttributes = size;
    factory->registerFileCreator(creator);
}

void registerFixedImageCreator(CXMLReaderFactory* factory, CXMLPageItem* reader, const std::wstring& image,
                               const KEXAttributeMap& size, const KEXAttributeMap& placement)
{
    auto creator = std::make_shared<CBGFixedImageCreator>();
    creator->delegate = OwningPage(reader);
    creator->sourceImage = image;
    creator->imageAttributes = size;
    creator->placementAttributes = placement;
    factory->registerFileCreator(creator);
}
