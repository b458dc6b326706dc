/*
 * Turns SVG transform matrices, coordinate lists, rectangles and percentage colours into the
 * native forms the page readers write. Geometry is never rotated in place: PlacementOf splits a
 * matrix into rotation, scale and move. transformPoints, transformRect and the joined variants
 * apply only the scale and move, re-anchoring about a given point, and matrixToRotate gives the
 * angle as separate text. The joined variants repeat transformPoints followed by
 * boundingBoxOfPoints number for number, but write into one narrow buffer. CoordinateReader
 * handles plain decimals with std::from_chars and passes every other text to the engine readers.
 */
#include "board/formats/kwf/SvgHelpers.h"

#include "board/engine/ConvertHelpers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>

namespace {

// Tolerance for PlacementOf's tests: an angle or a scale deviation no larger than this counts as
// no turn or no scale.
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kPi = 3.141592653589793;

// The six numbers of a matrix text; a piece the text lacks reads as the identity's piece at that place.
std::array<double, 6> MatrixValues(const std::wstring& matrix)
{
    // Positions are filled in the order the text gives them, whatever the transform's name:
    // "translate(5,6)" gives {5, 6, 0, 1, 0, 0}, and pieces past the sixth are ignored.
    std::array<double, 6> values{1, 0, 0, 1, 0, 0};
    const KWFTextList pieces = parseMatrix(matrix);
    for (size_t i = 0; i < values.size() && i < pieces.size(); ++i) {
        values[i] = KEXReadLenient(pieces[i]);
    }
    return values;
}

// The angle of the matrix's first column in degrees, brought into 0 to 360: atan2(-1, 0) is -90,
// which becomes 270.
double DegreesOf(double a, double b)
{
    const double theta = std::atan2(b, a);
    // An angle of -0, from b = -0 with a positive, is not below zero and stays -0.
    double deg = std::fmod(theta / kPi * 180, 360);
    if (theta < 0) {
        deg += 360;
    }
    return deg;
}

std::wstring SinglePrecisionText(float value)
{
    return KEXNumberText(static_cast<double>(value));
}

// Strict single-precision reading, as boundingBoxOfPoints and rotatePoints use it.
float ReadSingle(const std::wstring& text)
{
    return static_cast<float>(KEXReadStrict(text, true));
}

// hex(round(value / divisor x 255)), the value already clamped to 0 .. divisor.
std::wstring ChannelText(double value, double divisor)
{
    return toHexText(static_cast<std::uint32_t>(std::round(value / divisor * 255)));
}

} // namespace

namespace {

// The running box of boundingBoxOfPoints, fed one pair at a time.
struct SingleBox {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;

    // The first pair sets both ends; after that a value only grows the max when it is not a new
    // min, since a value below min cannot exceed max.
    void Add(float x, float y)
    {
        if (first) {
            minX = maxX = x;
            minY = maxY = y;
            first = false;
            return;
        }
        if (x < minX) {
            minX = x;
        } else {
            maxX = std::max(maxX, x);
        }
        if (y < minY) {
            minY = y;
        } else {
            maxY = std::max(maxY, y);
        }
    }

    // A box that was never fed gives zeros for all four values.
    KEXAttributeMap Texts() const
    {
        const float width = maxX - minX;
        const float height = maxY - minY;
        return {{L"x", SinglePrecisionText(minX)},
                {L"y", SinglePrecisionText(minY)},
                {L"width", SinglePrecisionText(width)},
                {L"height", SinglePrecisionText(height)}};
    }
};

} // namespace

namespace {

// Coordinates are nearly always plain decimals ("-12.5", "300", "7."). For them the engine's readers come down to
// std::from_chars over the same characters, so that is done here on a narrow copy; any other text, and any number
// from_chars refuses, goes through the engine's readers, which also give the errors.
class CoordinateReader {
  public:
    // Either a wide text or a narrow token.
    template <class Text> double Lenient(const Text& text)
    {
        double value = 0;
        return readPlain(view(text), value) ? value : KEXReadLenient(wide(text));
    }
    template <class Text> float Single(const Text& text)
    {
        float value = 0;
        return readPlain(view(text), value) ? value : ReadSingle(wide(text));
    }

  private:
    // Length of the plain decimal (an optional "-", digits, an optional "." with more digits) that `text` is, or
    // npos when it is anything else.
    template <class Char> static size_t plainDecimalLength(std::basic_string_view<Char> text)
    {
        // Accepts "-12.5", "300" and "7.", and refuses "+3", ".5", "1e5" and any blank, so all of
        // those fall back to the engine.
        size_t i = 0;
        const auto digitRun = [&text, &i] {
            const size_t start = i;
            while (i < text.size() && text[i] >= Char('0') && text[i] <= Char('9')) {
                ++i;
            }
            return i - start;
        };
        if (i < text.size() && text[i] == Char('-')) {
            ++i;
        }
        if (digitRun() == 0) {
            return std::string_view::npos;
        }
        if (i < text.size() && text[i] == Char('.')) {
            ++i;
            digitRun();
        }
        return i == text.size() ? i : std::string_view::npos;
    }

    template <class Number> static bool readPlain(std::string_view text, Number& value)
    {
        return plainDecimalLength(text) == text.size() &&
               std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
    }
    template <class Number> static bool readPlain(std::wstring_view text, Number& value)
    {
        // Texts of 32 characters or more also fall back; the earlier length check proves the rest
        // are ASCII digits, "-" or ".", so narrowing each character is exact.
        char narrow[32];
        if (text.size() >= sizeof narrow || plainDecimalLength(text) != text.size()) {
            return false;
        }
        std::transform(text.begin(), text.end(), narrow, [](wchar_t c) { return static_cast<char>(c); });
        return readPlain(std::string_view(narrow, text.size()), value);
    }

    static std::wstring_view view(const std::wstring& text) { return text; }
    static std::string_view view(std::string_view text) { return text; }
    // The engine readers' argument: the text itself, or the token widened into scratch.
    const std::wstring& wide(const std::wstring& text) { return text; }
    // The reference points into m_scratch, so it stays valid only until the next call on the same
    // reader.
    const std::wstring& wide(std::string_view text) { return m_scratch.assign(text.begin(), text.end()); }

    std::wstring m_scratch;
};

template <class List> KEXAttributeMap BoundingBoxOf(const List& coordinates)
{
    CoordinateReader read;
    SingleBox box;
    // Pairs are read as (i - 1, i) for odd i, so an unpaired trailing x is never read and an empty
    // list gives a zero box.
    for (size_t i = 1; i < coordinates.size(); i += 2) {
        const float x = read.Single(coordinates[i - 1]);
        const float y = read.Single(coordinates[i]);
        box.Add(x, y);
    }
    return box.Texts();
}

} // namespace

KWFTextList KWFTokenList::texts() const
{
    KWFTextList out;
    out.reserve(size());
    for (size_t i = 0; i < size(); ++i) {
        const std::string_view token = (*this)[i];
        out.emplace_back(token.begin(), token.end());
    }
    return out;
}

KEXAttributeMap boundingBoxOfPoints(const KWFTextList& coordinates)
{
    return BoundingBoxOf(coordinates);
}

KEXAttributeMap boundingBoxOfTokens(const KWFTokenList& coordinates)
{
    return BoundingBoxOf(coordinates);
}

KWFTextList parseMatrix(const std::wstring& transform)
{
    // "matrix(1,0,0,1,5,6)" gives six pieces; with no "(" or no ")" after it, the identity is
    // used. Pieces are neither trimmed nor counted.
    const size_t open = transform.find(L'(');
    if (open != std::wstring::npos) {
        const size_t close = transform.find(L')', open);
        if (close != std::wstring::npos) {
            return splitString(transform.substr(open + 1, close - open - 1), L",");
        }
    }
    return {L"1", L"0", L"0", L"1", L"0", L"0"};
}

std::wstring matrixToRotate(const std::wstring& matrix)
{
    const auto m = MatrixValues(matrix);
    return L"rotate(" + KEXNumberText(DegreesOf(m[0], m[1])) + L")";
}

// Each text is rewritten in its own storage: a stroke has hundreds of coordinates, and every step of a
// transform would otherwise allocate a new text for each.
void translatePoints(double dx, double dy, KWFTextList& coordinates)
{
    for (size_t i = 0; i < coordinates.size(); ++i) {
        std::wstring& text = coordinates[i];
        // Even indexes are x and odd indexes are y; each value is read and written back as text,
        // so it passes through the "%f" form at every step.
        const double value = KEXReadLenient(text) + (i % 2 == 0 ? dx : dy);
        text.clear();
        KEXAppendNumberText(text, value);
    }
}

void scalePoints(double sx, double sy, KWFTextList& coordinates)
{
    for (size_t i = 0; i < coordinates.size(); ++i) {
        std::wstring& text = coordinates[i];
        const double value = KEXReadLenient(text) * (i % 2 == 0 ? sx : sy);
        text.clear();
        KEXAppendNumberText(text, value);
    }
}

void rotatePoints(double s, double c, KWFTextList& coordinates)
{
    KWFTextList out;
    out.reserve(coordinates.size());
    double x = 0;
    for (size_t i = 0; i < coordinates.size(); ++i) {
        // Reads use strict single precision, and a pair is written only when its y arrives, so an
        // unpaired trailing x is dropped from the result.
        const double v = ReadSingle(coordinates[i]);
        if (i % 2 == 0) {
            x = v;
            continue;
        }
        out.push_back(KEXNumberText(c * x - s * v));
        out.push_back(KEXNumberText(s * x + c * v));
    }
    coordinates.swap(out);
}

void applyMatrixToPoint(const std::wstring& matrix, double& x, double& y)
{
    const auto m = MatrixValues(matrix);
    // SVG matrix order (a, b, c, d, e, f): x' = a x + c y + e, y' = b x + d y + f.
    const double nx = m[0] * x + m[2] * y + m[4];
    const double ny = m[1] * x + m[3] * y + m[5];
    x = nx;
    y = ny;
}

namespace {

struct Placement {
    bool rotated = false;
    bool scaled = false;
    double sx = 1, sy = 1;
    double ax = 0, ay = 0; // the anchor, used when rotated
    double tx = 0, ty = 0;
};

// Example without rotation: matrix(2,0,0,3,10,20) gives sx 2, sy 3, scaled, move (10, 20), so the
// point (1, 1) ends at (12, 23).
Placement PlacementOf(const std::wstring& matrix, KEXAttributeMap& anchor)
{
    const auto m = MatrixValues(matrix);
    Placement p;
    p.rotated = std::fabs(DegreesOf(m[0], m[1])) > kEpsilon;
    // Scales are the lengths of the two columns, so they are never negative and they stay 1 under
    // a pure rotation.
    p.sx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    p.sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
    p.scaled = std::fabs(p.sx - 1) > kEpsilon || std::fabs(p.sy - 1) > kEpsilon;
    // Example with rotation: matrix(0,1,-1,0,10,20) with anchor (5, 5) maps the anchor to (5, 25),
    // so every point moves by (0, 20) unrotated and the anchor lands where the matrix puts it.
    if (p.rotated) {
        // operator[] adds any missing "x" or "y" key to the caller's anchor as an empty text.
        p.ax = KEXReadLenient(anchor[L"x"]);
        p.ay = KEXReadLenient(anchor[L"y"]);
        p.tx = p.ax;
        p.ty = p.ay;
        applyMatrixToPoint(matrix, p.tx, p.ty);
    } else {
        p.tx = m[4];
        p.ty = m[5];
    }
    return p;
}

} // namespace

KWFTextList transformPoints(const std::wstring& matrix, KEXAttributeMap& anchor, const KWFTextList& coordinates)
{
    KWFTextList result = coordinates;
    const Placement p = PlacementOf(matrix, anchor);
    if (p.rotated) {
        translatePoints(-p.ax, -p.ay, result);
    }
    if (p.scaled) {
        scalePoints(p.sx, p.sy, result);
    }
    translatePoints(p.tx, p.ty, result);
    return result;
}

namespace {

using NumberBuffer = std::array<char, 400>;

// KEXNumberText's characters, narrow: to_chars gives them, and only the rare value it cannot write needs the engine.
std::string_view NumberText(double value, NumberBuffer& buffer)
{
    // Six fixed decimals give the same characters as the "%f" text; the fallback is cut to the
    // buffer's length.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    if (result.ec == std::errc()) {
        return std::string_view(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
    }
    const std::wstring wide = KEXNumberText(value);
    const size_t length = std::min(wide.size(), buffer.size());
    std::transform(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(length), buffer.begin(),
                   [](wchar_t c) { return static_cast<char>(c); });
    return std::string_view(buffer.data(), length);
}

template <class List>
std::wstring TransformPointsJoined(const std::wstring& matrix, KEXAttributeMap& anchor, const List& coordinates,
                                   KEXAttributeMap& box, std::exception_ptr& unreadable)
{
    CoordinateReader read;
    const Placement p = PlacementOf(matrix, anchor);
    // Each step as translatePoints and scalePoints take it: the number read back from its "%f" text.
    std::wstring text;
    // Reproduces the text round trip of translatePoints and scalePoints, so results match
    // transformPoints digit for digit. The final move is not rounded, because its text is the
    // output itself.
    const auto rounded = [&text](double value) {
        text.clear();
        KEXAppendNumberText(text, value);
        return KEXReadLenient(text);
    };
    // Joined narrow in a buffer each thread keeps, then widened once: a stroke has hundreds of numbers.
    thread_local std::string joined;
    joined.clear();
    SingleBox singles;
    unreadable = nullptr;
    // The size rounded down to an even number; as in boundingBoxOfPoints, an unpaired trailing x
    // is written out but never read into the box.
    const size_t paired = coordinates.size() & ~size_t(1);
    float x = 0;
    NumberBuffer narrow;
    for (size_t i = 0; i < coordinates.size(); ++i) {
        const bool isX = i % 2 == 0;
        double value = read.Lenient(coordinates[i]);
        if (p.rotated) {
            value = rounded(value + (isX ? -p.ax : -p.ay));
        }
        if (p.scaled) {
            value = rounded(value * (isX ? p.sx : p.sy));
        }
        const std::string_view number = NumberText(value + (isX ? p.tx : p.ty), narrow);
        if (i) {
            joined += ',';
        }
        joined += number;
        // The box of the result as boundingBoxOfPoints reads it, its first failing read kept for the caller.
        if (i < paired && !unreadable) {
            try {
                const float single = read.Single(number);
                if (isX) {
                    x = single;
                } else {
                    singles.Add(x, single);
                }
            } catch (...) {
                unreadable = std::current_exception();
            }
        }
    }
    // On failure the box is empty and the caller decides whether to rethrow `unreadable`.
    box = unreadable ? KEXAttributeMap() : singles.Texts();
    return std::wstring(joined.begin(), joined.end());
}

} // namespace

std::wstring transformPointsJoined(const std::wstring& matrix, KEXAttributeMap& anchor,
                                   const KWFTextList& coordinates, KEXAttributeMap& box, std::exception_ptr& unreadable)
{
    return TransformPointsJoined(matrix, anchor, coordinates, box, unreadable);
}

std::wstring transformTokensJoined(const std::wstring& matrix, KEXAttributeMap& anchor,
                                   const KWFTokenList& coordinates, KEXAttributeMap& box, std::exception_ptr& unreadable)
{
    return TransformPointsJoined(matrix, anchor, coordinates, box, unreadable);
}

void transformRect(const std::wstring& matrix, KEXAttributeMap& anchor, KEXAttributeMap& rect)
{
    const double x = KEXReadLenient(rect[L"x"]);
    const double y = KEXReadLenient(rect[L"y"]);
    double left = x, top = y;
    // Works on corners (right = x + width, bottom = y + height), so the width and height come out
    // multiplied by sx and sy: x 1, width 4 under scale 2 and move 10 gives x 12, width 8.
    double right = KEXReadLenient(rect[L"width"]) + x;
    double bottom = KEXReadLenient(rect[L"height"]) + y;
    const Placement p = PlacementOf(matrix, anchor);
    if (p.rotated) {
        left -= p.ax, right -= p.ax;
        top -= p.ay, bottom -= p.ay;
    }
    if (p.scaled) {
        left *= p.sx, right *= p.sx;
        top *= p.sy, bottom *= p.sy;
    }
    left += p.tx, right += p.tx;
    top += p.ty, bottom += p.ty;
    rect[L"x"] = KEXNumberText(left);
    rect[L"y"] = KEXNumberText(top);
    rect[L"width"] = KEXNumberText(right - left);
    rect[L"height"] = KEXNumberText(bottom - top);
}

KWFTextList unrotatePoints(const std::wstring& matrix, KEXAttributeMap& anchor, const KWFTextList& coordinates)
{
    KWFTextList result = coordinates;
    const auto m = MatrixValues(matrix);
    // Uses the raw angle rather than DegreesOf. Example: 90 degrees about (0, 0) takes the point
    // (0, 1) to (1, 0) apart from rounding.
    const double theta = std::atan2(m[1], m[0]);
    const double ax = KEXReadLenient(anchor[L"x"]);
    const double ay = KEXReadLenient(anchor[L"y"]);
    translatePoints(-ax, -ay, result);
    rotatePoints(std::sin(-theta), std::cos(-theta), result);
    translatePoints(ax, ay, result);
    return result;
}

std::wstring svgColorToNative(const std::wstring& color, const std::wstring& opacity)
{
    std::wstring alpha = L"FF";
    std::wstring channels[3] = {L"00", L"00", L"00"};
    const size_t open = color.find(L'(');
    const size_t close = open == std::wstring::npos ? std::wstring::npos : color.find(L')', open);
    if (close != std::wstring::npos) {
        // "rgb(100%,0%,50%)" gives channel values 255, 0 and 128, the last from 127.5 rounded up.
        // A list that does not hold exactly three pieces leaves all channels at "00".
        std::wstring inner = color.substr(open + 1, close - open - 1);
        inner.erase(std::remove(inner.begin(), inner.end(), L'%'), inner.end());
        const KWFTextList pieces = splitString(inner, L",");
        if (pieces.size() == 3) {
            std::wstring read[3];
            for (size_t i = 0; i < 3; ++i) {
                // Percentages outside 0-100 would give groups of another length, which read as other colours.
                read[i] = ChannelText(std::clamp(KEXReadStrict(pieces[i]), 0.0, 100.0), 100.0);
            }
            std::copy(std::begin(read), std::end(read), std::begin(channels));
        }
    }
    if (!opacity.empty()) {
        // An opacity of 0.5 gives 127.5, which rounds to 128; an empty opacity keeps alpha "FF".
        alpha = ChannelText(std::clamp(KEXReadStrict(opacity), 0.0, 1.0), 1.0);
    }
    return L"#" + alpha + channels[0] + channels[1] + channels[2];
}

std::wstring fillColorForRule(const std::wstring& fillRule, const std::wstring& fill, const std::wstring& fillOpacity)
{
    // Only the "nonzero" rule keeps a fill, so any other rule, even with a real fill colour, gives
    // "none".
    if (fillRule == L"nonzero" && fill != L"none") {
        return svgColorToNative(fill, fillOpacity);
    }
    return L"none";
}

std::wstring colorOrNone(const std::wstring& color, const std::wstring& opacity)
{
    return color == L"none" ? std::wstring(L"none") : svgColorToNative(color, opacity);
}

std::wstring scaledLength(const std::wstring& number, double factor)
{
    // std::round sends halves away from zero: "0.75" with factor 2 gives 2, and "-0.75" gives -2.
    return KEXNumberText(std::round(KEXReadLenient(number) * factor));
}

std::wstring triangleTypeOf(const KWFTextList& coordinates)
{
    if (coordinates.size() < 6) {
        return L"upper";
    }
    const double y1 = KEXReadStrict(coordinates[1]);
    const double y2 = KEXReadStrict(coordinates[3]);
    const double y3 = KEXReadStrict(coordinates[5]);
    // The two y values within 1 of each other form the base and the third is the apex. When
    // neither tested pair matches, y1 is taken as base and y2 as apex, which is also right when y1
    // and y3 match.
    double base = y1, apex = y2;
    if (std::fabs(y1 - y2) < 1) {
        base = y1, apex = y3;
    } else if (std::fabs(y2 - y3) < 1) {
        base = y2, apex = y1;
    }
    // Compared after truncation, with y growing downward: base 10 and apex 30 give "lower", base
    // 10 and apex 0 give "upper", and apex 10.9 over base 10.2 truncates to equal values and gives
    // "upper".
    return std::trunc(apex) > std::trunc(base) ? L"lower" : L"upper";
}

std::wstring triangleOrientationText(const KWFTextList& coordinates)
{
    return triangleTypeOf(coordinates);
}
