/*
 * Shared text conversions for the format readers and writers. Numbers are written as the fixed
 * six-decimal "%f" form and read through strtod-like prefix scanning, and nearly every other
 * helper builds on these two. Rectangles live in attribute maps as number texts, so unionRect and
 * circumscribedRect read them back with ValueOf and write with KEXNumberText. circumscribedRect
 * chains parseRotateAngle, rotateAboutCenter, joinWithComma and pointsBoundingBox. The
 * property-tree helpers keep XML attributes under the "<xmlattr>" child, which is boost's XML
 * reader convention.
 */
#include "board/engine/ConvertHelpers.h"

#include "board/engine/KEXTools.h"
#include "platform/base/NumFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

// Magnitudes below this count as zero in isZeroRect and for the rotation angle in
// circumscribedRect.
constexpr double kZeroMagnitude = 2.220446049250313e-16;
// Kept ascending: snapFontSize stops at the first entry that is no closer, which finds the nearest
// size only in a sorted table.
constexpr double kFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

[[noreturn]] void ThrowInvalidPosition()
{
    throw std::out_of_range("invalid string position");
}

// A missing key reads as 0, so a rectangle map without "width" acts as width 0.
double ValueOf(const KEXAttributeMap& map, const wchar_t* key)
{
    const auto it = map.find(key);
    return it == map.end() ? 0.0 : KEXReadNumber(it->second);
}

// A missing key gives the empty text, which parseRotateAngle turns into angle 0.
std::wstring TextOf(const KEXAttributeMap& map, const wchar_t* key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::wstring() : it->second;
}

} // namespace

std::wstring KEXNumberText(double value)
{
    std::wstring out;
    KEXAppendNumberText(out, value);
    return out;
}

void KEXAppendNumberText(std::wstring& out, double value)
{
    // The "%f" form, produced without the locale switch of a printf call (this runs for every coordinate).
    char buffer[400];
    // Fixed notation with 6 decimals matches "%f": 1.5 gives "1.500000". The 400-byte buffer holds
    // the longest fixed form of any finite double, so the fallback below is not normally taken.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) {
        out += FormatDoubleW(value, "%f");
        return;
    }
    // Widened here: appending the narrow range directly would build a temporary wide string for each number.
    const size_t length = static_cast<size_t>(result.ptr - buffer);
    const size_t start = out.size();
    out.resize(start + length);
    // std::copy widens each char into a wchar_t; the text is plain ASCII digits, sign and point,
    // so no conversion is needed.
    std::copy(buffer, result.ptr, out.begin() + static_cast<std::ptrdiff_t>(start));
}

double KEXReadNumber(const std::wstring& text)
{
    double v = 0;
    size_t used = 0;
    return ParseDouble(std::wstring_view(text), v, &used) ? v : 0.0;
}

std::wstring KEXToolsCreateRichText(KEXAttributeList spans)
{
    CKEXTools* tools = KEXGetTools();
    // Without installed platform services the span list is dropped and the result is empty.
    return tools ? tools->createRichText(KEXAttributeList(spans)) : std::wstring();
}

KEXAttributeList KEXToolsSplitRichText(std::wstring text)
{
    CKEXTools* tools = KEXGetTools();
    return tools ? tools->splitRichText(text) : KEXAttributeList();
}

std::wstring toHexText(std::uint32_t value)
{
    wchar_t buf[16];
    swprintf(buf, std::size(buf), L"%02x", value);
    return buf;
}

std::wstring normalizePoints(std::wstring text)
{
    std::replace(text.begin(), text.end(), L' ', L',');
    if (!text.empty() && text.back() == L',') {
        text.pop_back();
    }
    return text;
}

std::wstring joinWithComma(const std::vector<std::wstring>& items)
{
    // Counting one comma per item makes the reservation at least as large as the joined text.
    size_t length = items.size();
    for (const std::wstring& item : items) {
        length += item.size();
    }
    std::wstring out;
    out.reserve(length);
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) {
            out += L',';
        }
        out += items[i];
    }
    return out;
}

std::vector<std::wstring> splitString(const std::wstring& text, const std::wstring& separator)
{
    // An empty separator would match at every position, so the whole text is one piece.
    if (separator.empty()) {
        return {text};
    }
    std::vector<std::wstring> pieces;
    size_t pos = 0;
    // Each match ends a piece, including empty ones: "a,,b" gives "a", "", "b"; a trailing
    // separator adds a final empty piece.
    for (size_t hit = text.find(separator, pos); hit != std::wstring::npos; hit = text.find(separator, pos)) {
        pieces.push_back(text.substr(pos, hit - pos));
        pos = hit + separator.size();
    }
    pieces.push_back(text.substr(pos));
    return pieces;
}

std::vector<std::string> splitNarrowString(const std::string& text, const std::string& separator)
{
    if (separator.empty()) {
        return {text};
    }
    std::vector<std::string> pieces;
    size_t pos = 0;
    for (size_t hit = text.find(separator, pos); hit != std::string::npos; hit = text.find(separator, pos)) {
        pieces.push_back(text.substr(pos, hit - pos));
        pos = hit + separator.size();
    }
    pieces.push_back(text.substr(pos));
    return pieces;
}

std::vector<std::wstring> splitPointList(const std::wstring& text, const std::wstring& separator)
{
    // A plain comma list is returned as is, empty pieces included; only other separators get the
    // pair check.
    if (separator == L",") {
        return splitString(text, L",");
    }
    std::vector<std::wstring> out;
    for (const std::wstring& piece : splitString(text, separator)) {
        if (piece.empty()) {
            continue;
        }
        std::vector<std::wstring> xy = splitString(piece, L",");
        // "10,20 30,40" split at " " gives "10", "20", "30", "40"; a piece such as "5,6,7" is
        // skipped whole.
        if (xy.size() == 2) {
            out.push_back(xy[0]);
            out.push_back(xy[1]);
        }
    }
    return out;
}

std::wstring removeAlphaFromColor(const std::wstring& text)
{
    if (text.empty()) {
        ThrowInvalidPosition();
    }
    std::wstring out = text;
    // Drops the two characters after the leading "#"; a one-character text erases nothing.
    out.erase(1, 2);
    return out;
}

std::wstring alphaToOpacity(const std::wstring& text)
{
    if (text.empty()) {
        ThrowInvalidPosition();
    }
    // A text shorter than three characters gives fewer than two digits; when nothing reads, the
    // opacity becomes 0.
    std::wistringstream in(text.substr(1, 2));
    unsigned int value = 0;
    if (!(in >> std::hex >> value)) {
        value = 0;
    }
    // "#FF..." reads 255 and gives "1.000000".
    return KEXNumberText(value / 255.0);
}

bool pointsBoundingBox(const std::wstring& text, KEXNumberMap& box)
{
    // The empty text splits into one empty piece, an odd count, so it returns false.
    const std::vector<std::wstring> pieces = splitString(text, L",");
    if (pieces.size() % 2 != 0) {
        return false;
    }
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const double v = KEXReadNumber(pieces[i]);
        const bool isX = (i % 2) == 0;
        double& lo = isX ? minX : minY;
        double& hi = isX ? maxX : maxY;
        // The first pair sets both bounds. Example "1,5,3,2": x runs 1..3 and y 2..5, giving x 1,
        // y 2, width 2, height 3.
        if (i < 2) {
            lo = hi = v;
        } else if (v < lo) {
            lo = v;
        } else if (v > hi) {
            hi = v;
        }
    }
    // emplace leaves keys the caller already put in `box` untouched.
    box.emplace(L"x", minX);
    box.emplace(L"y", minY);
    box.emplace(L"width", maxX - minX);
    box.emplace(L"height", maxY - minY);
    return true;
}

std::wstring snapFontSize(const std::wstring& text)
{
    const double v = KEXReadNumber(text);
    double candidate = kFontSizes[0];
    double distance = std::fabs(v - candidate);
    for (size_t i = 1; i < std::size(kFontSizes); ++i) {
        const double d = std::fabs(v - kFontSizes[i]);
        // Distances shrink while walking toward the value and grow after it. For 13, 12 and 14 are
        // both 1 away; 14 is not closer, so the result is 12.
        if (!(d < distance)) {
            break;
        }
        candidate = kFontSizes[i];
        distance = d;
    }
    return KEXNumberText(candidate);
}

std::wstring removePrefix(const std::wstring& text, const std::wstring& prefix)
{
    // Only the first character is tested against the prefix's character set, not the whole prefix.
    if (text.empty() || prefix.empty() || prefix.find(text.front()) == std::wstring::npos) {
        return text;
    }
    // A text no longer than the prefix becomes empty instead of throwing.
    return text.size() <= prefix.size() ? std::wstring() : text.substr(prefix.size());
}

std::wstring removeSuffix(const std::wstring& text, const std::wstring& suffix)
{
    if (text.empty() || suffix.empty() || suffix.find(text.back()) == std::wstring::npos) {
        return text;
    }
    // Example: text "(" with suffix ")(" ends in a suffix character but is shorter, so it throws.
    if (text.size() < suffix.size()) {
        ThrowInvalidPosition();
    }
    return text.substr(0, text.size() - suffix.size());
}

KEXAttributeMap emptyRect()
{
    return {{L"x", L"0.0"}, {L"y", L"0.0"}, {L"width", L"0.0"}, {L"height", L"0.0"}};
}

bool isZeroRect(const KEXAttributeMap& rect)
{
    // All four values must be below kZeroMagnitude in magnitude; any one non-zero value makes the
    // rectangle non-zero.
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        if (std::fabs(ValueOf(rect, key)) >= kZeroMagnitude) {
            return false;
        }
    }
    return true;
}

KEXAttributeMap unionRect(const KEXAttributeMap& a, const KEXAttributeMap& b)
{
    // A zero rectangle stands for none, so a zero box at the origin does not stretch the union
    // toward (0, 0).
    if (isZeroRect(a)) {
        return b;
    }
    if (isZeroRect(b)) {
        return a;
    }
    const double ax = ValueOf(a, L"x"), ay = ValueOf(a, L"y");
    const double bx = ValueOf(b, L"x"), by = ValueOf(b, L"y");
    const double x = std::min(ax, bx);
    const double y = std::min(ay, by);
    // The far edges come from each rectangle's own origin plus size. a = (0,0,10,10) and b =
    // (5,5,10,2) give right 15 and bottom 10, so the union is (0,0,15,10).
    const double right = std::max(bx + ValueOf(b, L"width"), ax + ValueOf(a, L"width"));
    const double bottom = std::max(by + ValueOf(b, L"height"), ay + ValueOf(a, L"height"));
    return {{L"x", KEXNumberText(x)},
            {L"y", KEXNumberText(y)},
            {L"width", KEXNumberText(right - x)},
            {L"height", KEXNumberText(bottom - y)}};
}

void mergeAttributes(KEXAttributeMap& destination, const KEXAttributeMap& source)
{
    for (const auto& [key, value] : source) {
        // Entries with an empty key are skipped; every other source value overwrites the
        // destination's.
        if (!key.empty()) {
            destination[key] = value;
        }
    }
}

KEXTree getChildTree(const KEXTree& tree, const std::wstring& key)
{
    // Linear scan over direct children: the key is compared whole, so "a.b" matches only a child
    // named exactly that.
    for (const auto& child : tree) {
        if (child.first == key) {
            return child.second;
        }
    }
    return KEXTree();
}

KEXAttributeMap attributesToMap(const KEXTree& tree)
{
    KEXAttributeMap out;
    // find returns the first "<xmlattr>" child only.
    const auto attrs = tree.find(L"<xmlattr>");
    if (attrs == tree.not_found()) {
        return out;
    }
    for (const auto& attr : attrs->second) {
        // A name that repeats keeps the value of its last occurrence.
        out[attr.first] = attr.second.data();
    }
    return out;
}

KEXAttributeMap takeAttributesToMap(KEXTree& tree)
{
    KEXAttributeMap out;
    const auto attrs = tree.find(L"<xmlattr>");
    if (attrs == tree.not_found()) {
        return out;
    }
    for (auto& attr : attrs->second) {
        // A repeated name keeps its last value, as in attributesToMap.
        std::wstring& value = out[attr.first];
        // Clearing first means the swap leaves the tree node empty even when an earlier duplicate
        // had already filled this map entry.
        value.clear();
        value.swap(attr.second.data());
    }
    return out;
}

void mapToAttributes(KEXTree& tree, const KEXAttributeDefaults& pairs, const KEXAttributeMap& attributes,
                     bool keepEmpty)
{
    for (const auto& [key, fallback] : pairs) {
        const auto it = attributes.find(key);
        // A key that is present wins even with an empty value; the default applies only to keys
        // absent from the map.
        const std::wstring& value = it != attributes.end() ? it->second : fallback;
        if (keepEmpty || !value.empty()) {
            // put creates "<xmlattr>" when missing and replaces an attribute already there instead
            // of adding a second one.
            tree.put(KEXTree::path_type(L"<xmlattr>." + key, L'.'), value);
        }
    }
}

bool checkXmlFile(const std::filesystem::path& path)
{
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return false; // "readfile not found"
        }
        // The whole file is read as raw bytes, so no encoding conversion happens before the check.
        return checkXmlText(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    } catch (const std::exception&) {
        return false;
    }
}

bool checkXmlText(const std::string& text)
{
    try {
        const size_t open = text.find("<?");
        const size_t close = text.find("?>");
        if (open == std::string::npos || close == std::string::npos) {
            return false; // "<?~?>tag not found"
        }
        const size_t from = open + 2;
        // When "?>" comes before "<?" (as in "?><?xml"), everything after "<?" is searched
        // instead.
        const std::string inner = close < from ? text.substr(from) : text.substr(from, close - from);
        // "<?xml version" gives the pieces "xml" and "version", so it passes. "<? xml?>" also
        // passes, through the pieces "" and "xml". "<?xml-stylesheet" does not pass.
        for (const std::string& piece : splitNarrowString(inner, " ")) {
            if (piece == "xml") {
                return true;
            }
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

double parseRotateAngle(const std::wstring& text)
{
    if (text.empty()) {
        return 0;
    }
    static const std::wstring kRotate = L"rotate(";
    std::wstring rest = text;
    // This is the same first-character test as removePrefix: "rotate(45)" loses its first seven
    // characters, while "-30" or "45" keep them.
    if (kRotate.find(rest.front()) != std::wstring::npos) {
        rest = rest.size() <= kRotate.size() ? std::wstring() : rest.substr(kRotate.size());
    }
    // "45)" becomes "45", which reads as 45.
    rest = removeSuffix(rest, L")");
    return KEXReadStrict(rest);
}

namespace {

// Length of the leading decimal number of `text` (0 when there is none); `start` receives where it begins.
size_t DecimalPrefix(std::wstring_view text, size_t& start, bool& nonZeroDigit)
{
    // Leading white space is skipped first; `start` then marks the sign or first digit, so the
    // returned length includes the sign.
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i])) {
        ++i;
    }
    start = i;
    nonZeroDigit = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        ++i;
    }
    size_t digits = 0;
    auto digitRun = [&] {
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
            // Only the mantissa's digits set nonZeroDigit; the lenient reader uses it to tell an
            // overflow of a real value from an all-zero one.
            nonZeroDigit = nonZeroDigit || text[i] != L'0';
            ++i;
            ++digits;
        }
    };
    digitRun();
    if (i < text.size() && text[i] == L'.') {
        ++i;
        digitRun();
    }
    // Digits before and after the point together count, so "." or "+" alone is no number, while
    // ".5" and "5." are.
    if (digits == 0) {
        return 0;
    }
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == L'+' || text[j] == L'-')) {
            ++j;
        }
        // An exponent counts only with at least one digit: in "1e" or "1e+" the number ends before
        // the "e", giving length 1.
        if (j < text.size() && text[j] >= L'0' && text[j] <= L'9') {
            while (j < text.size() && text[j] >= L'0' && text[j] <= L'9') {
                ++j;
            }
            i = j;
        }
    }
    // Example " -1.5e3x" gives start 1 and length 6, covering "-1.5e3".
    return i - start;
}

} // namespace

namespace {

// Reads the decimal number at text[start, start + length) in the C locale; false when it does not fit the type.
template <class Number> bool ReadDecimal(const std::wstring& text, size_t start, size_t length, Number& out)
{
    char buffer[128];
    std::string heap;
    char* chars = buffer;
    // Numbers of 128 characters or more get a heap buffer; shorter ones stay on the stack.
    if (length >= sizeof buffer) {
        heap.resize(length);
        chars = heap.data();
    }
    size_t n = 0;
    for (size_t i = start; i < start + length; ++i) {
        if (i == start && text[i] == L'+') {
            continue; // from_chars takes no plus sign
        }
        // The narrowing cast keeps every character as it is, because DecimalPrefix accepted only
        // ASCII digits, signs, "." and "e"/"E".
        chars[n++] = static_cast<char>(text[i]);
    }
    // The general format accepts both the fixed and the exponent form. A value beyond the type's
    // range fails here instead of producing infinity.
    const auto result = std::from_chars(chars, chars + n, out, std::chars_format::general);
    return result.ec == std::errc();
}

} // namespace

double KEXReadLenient(const std::wstring& text)
{
    size_t start = 0;
    bool nonZero = false;
    const size_t length = DecimalPrefix(text, start, nonZero);
    double value = 0;
    if (length == 0) {
        return 0;
    }
    if (!ReadDecimal(text, start, length, value)) {
        // Too large or too small for a double: the nearest value the type has.
        size_t sign = start;
        // An out-of-range value with a non-zero digit is treated as an overflow to infinity.
        // "1e999" gives HUGE_VAL, and "-1e999" gives -HUGE_VAL.
        value = nonZero ? HUGE_VAL : 0.0;
        if (text[sign] == L'-') {
            value = -value;
        }
        const size_t e = text.find_first_of(L"eE", start);
        // A negative exponent turns the out-of-range value into an underflow: "-1e-999" gives
        // -0.0. The "e" found lies inside the number only when the exponent was consumed, so
        // text[e + 1] exists.
        if (e != std::wstring::npos && e < start + length && text[e + 1] == L'-') {
            value = text[sign] == L'-' ? -0.0 : 0.0;
        }
    }
    return value;
}

double KEXReadStrict(const std::wstring& text, bool singlePrecision)
{
    size_t start = 0;
    bool nonZero = false;
    const size_t length = DecimalPrefix(text, start, nonZero);
    if (length == 0) {
        throw std::invalid_argument(singlePrecision ? "invalid stof argument" : "invalid stod argument");
    }
    if (singlePrecision) {
        float single = 0;
        // Reading straight into a float makes "1e39" out of range here, although it would fit a
        // double.
        if (!ReadDecimal(text, start, length, single)) {
            throw std::out_of_range("stof argument out of range");
        }
        return single;
    }
    double value = 0;
    if (!ReadDecimal(text, start, length, value)) {
        throw std::out_of_range("stod argument out of range");
    }
    return value;
}

void rotateAboutCenter(double x, double y, KEXNumberMap center, double angle, double& dx, double& dy)
{
    const double cx = center[L"CenterX"];
    const double cy = center[L"CenterY"];
    // Degrees are turned into radians before the trigonometry.
    const double r = angle * 3.141592653589793 / 180;
    // The rotated point minus the original gives the offset. For (1, 0) about (0, 0) at 90
    // degrees, dx is -1 and dy is 1, landing the point at (0, 1).
    dx = (x - cx) * std::cos(r) - (y - cy) * std::sin(r) + cx - x;
    dy = (y - cy) * std::cos(r) + (x - cx) * std::sin(r) + cy - y;
}

KEXAttributeMap circumscribedRect(const KEXAttributeMap& m)
{
    const double angle = parseRotateAngle(TextOf(m, L"transform"));
    // The entry count includes a "transform" that a missing one would have been added as.
    const size_t entries = m.size() + (m.count(L"transform") ? 0 : 1);
    const bool hasOuter = entries > 5;
    KEXAttributeMap outer;
    if (hasOuter) {
        outer = {{L"x", TextOf(m, L"circumscribedX")},
                 {L"y", TextOf(m, L"circumscribedY")},
                 {L"width", TextOf(m, L"circumscribedWidth")},
                 {L"height", TextOf(m, L"circumscribedHeight")}};
    }
    if (std::fabs(angle) < kZeroMagnitude) {
        if (hasOuter) {
            return outer;
        }
        // Without rotation or an outer box the shape is returned as it is, with an empty
        // "transform" added when it had none.
        KEXAttributeMap copy = m;
        copy.emplace(L"transform", L"");
        return copy;
    }
    const double mx = ValueOf(m, L"x"), my = ValueOf(m, L"y");
    const double mw = ValueOf(m, L"width"), mh = ValueOf(m, L"height");
    double rx, ry, rw, rh, qx, qy;
    if (!hasOuter) {
        rx = mx, ry = my, rw = mw, rh = mh;
        // Without an outer box the shape turns about its own center. Example: (0,0,10,20) at 90
        // degrees has its corners land between x -5..15 and y 5..15, giving (-5,5,20,10).
        qx = mx + mw * 0.5;
        qy = my + mh * 0.5;
    } else {
        const KEXNumberMap ownCenter{{L"CenterX", mx + mw * 0.5}, {L"CenterY", my + mh * 0.5}};
        const double ox = ValueOf(outer, L"x"), oy = ValueOf(outer, L"y");
        const double ow = ValueOf(outer, L"width"), oh = ValueOf(outer, L"height");
        const double px = ox + ow * 0.5, py = oy + oh * 0.5;
        double dx = 0, dy = 0;
        // The outer box's center is first carried around the shape's center, and the box moves
        // with it. Its corners are then turned about that moved center.
        rotateAboutCenter(px, py, ownCenter, angle, dx, dy);
        rx = ox + dx, ry = oy + dy, rw = ow, rh = oh;
        qx = px + dx;
        qy = py + dy;
    }
    const double corners[4][2] = {{rx, ry}, {rx + rw, ry}, {rx + rw, ry + rh}, {rx, ry + rh}};
    const KEXNumberMap center{{L"CenterX", qx}, {L"CenterY", qy}};
    std::vector<std::wstring> coords;
    for (const auto& c : corners) {
        double dx = 0, dy = 0;
        rotateAboutCenter(c[0], c[1], center, angle, dx, dy);
        coords.push_back(KEXNumberText(c[0] + dx));
        coords.push_back(KEXNumberText(c[1] + dy));
    }
    KEXNumberMap box;
    // The corners go through text at six decimals and are read back, so the result carries that
    // rounding.
    pointsBoundingBox(joinWithComma(coords), box);
    return {{L"x", KEXNumberText(box[L"x"])},
            {L"y", KEXNumberText(box[L"y"])},
            {L"width", KEXNumberText(box[L"width"])},
            {L"height", KEXNumberText(box[L"height"])}};
}

std::string toNarrowString(const std::wstring& text)
{
    try {
        std::string buffer(text.size() + 1, '\0');
        // At most text.size() bytes are written; (size_t)-1 means a character has no encoding in
        // the current locale.
        const size_t n = std::wcstombs(buffer.data(), text.c_str(), text.size());
        if (n == static_cast<size_t>(-1)) {
            return {};
        }
        buffer.resize(n);
        return buffer;
    } catch (const std::exception&) {
        return {};
    }
}
