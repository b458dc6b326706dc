/*
 * Implements the writers' text and geometry helpers on top of the engine's readers and printers:
 * strict number readings that throw std::invalid_argument and std::out_of_range in the manner of
 * std::stod and std::stoi, rectangle and point shifts for rotations, path and colour conversions,
 * and the registration of the two background-picture creators. Both rotation shifts take the same
 * path: the box centre goes through rectCenterOfValues, is read back from its "%f" texts, and
 * RotatedCenterOffset turns it into one offset added to every point or to x and y. Each
 * registration builds a fresh shared creator, fills its fields, and hands it to the factory only
 * when there is one.
 */
#include "board/formats/cff/CFFWriterHelpers.h"

#include "board/engine/FileCreators.h"
#include "board/engine/XMLFactory.h"
#include "platform/base/NumFormat.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwctype>
#include <memory>
#include <stdexcept>

namespace {

constexpr double kPi = 3.141592653589793;

double ValueOrZero(const KEXNumberMap& rect, const wchar_t* key)
{
    const auto it = rect.find(key);
    return it == rect.end() ? 0.0 : it->second;
}

std::wstring TextOrEmpty(const KEXAttributeMap& map, const wchar_t* key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::wstring() : it->second;
}

// The offset that takes centre M to where turning it about pivot P by `angle` degrees takes it.
void RotatedCenterOffset(double mx, double my, double angle, const KEXAttributeMap& pivot, double& dx, double& dy)
{
    const double px = stodText(TextOrEmpty(pivot, L"x"));
    const double py = stodText(TextOrEmpty(pivot, L"y"));
    const double t = angle * kPi / 180;
    // The standard rotation of M about P, minus M. Example: M=(10,0), P=(0,0), 90 degrees gives
    // cos 0 and sin 1, so dx = -10 and dy = 10, taking the centre to (0,10).
    dx = std::cos(t) * (mx - px) - std::sin(t) * (my - py) + px - mx;
    dy = std::sin(t) * (mx - px) + std::cos(t) * (my - py) + py - my;
}

// The centre as the helpers hand it on: through "%f" texts, so rounded to six decimals.
void RoundedCenter(const KEXNumberMap& rect, double& mx, double& my)
{
    KEXAttributeMap center;
    rectCenterOfValues(rect, center);
    // Reading the centre back from its texts makes the offset use the six-decimal value, not the
    // exact double.
    mx = KEXReadNumber(center[L"x"]);
    my = KEXReadNumber(center[L"y"]);
}

} // namespace

void splitColorText(const std::wstring& native, std::wstring& color, std::wstring& opacity)
{
    // "none" has no alpha digits to split, so it passes through unchanged with an empty opacity.
    if (native == L"none") {
        color = native;
        opacity.clear();
        return;
    }
    opacity = alphaToOpacity(native);
    color = removeAlphaFromColor(native);
}

double stodText(const std::wstring& text)
{
    double value = 0;
    size_t used = 0;
    // `used` receives the length of the number prefix; a false return means the text does not
    // begin with a number.
    if (!ParseDouble(std::wstring_view(text), value, &used)) {
        throw std::invalid_argument("invalid stod argument");
    }
    // An infinity is kept only when the consumed prefix spells it out; any other infinity, such as
    // "1e999", counts as overflow and throws.
    if (std::isinf(value)) {
        const std::wstring number = text.substr(0, used);
        if (number.find(L"inf") == std::wstring::npos && number.find(L"INF") == std::wstring::npos &&
            number.find(L"Inf") == std::wstring::npos) {
            throw std::out_of_range("stod argument out of range");
        }
    }
    return value;
}

int stoiText(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i])) {
        ++i;
    }
    size_t end = i;
    if (end < text.size() && (text[end] == L'+' || text[end] == L'-')) {
        ++end;
    }
    // Digits must start here, so a lone sign or "+x" throws invalid_argument.
    const size_t digits = end;
    while (end < text.size() && text[end] >= L'0' && text[end] <= L'9') {
        ++end;
    }
    if (end == digits) {
        throw std::invalid_argument("invalid stoi argument");
    }
    long long value = 0;
    // Only the blanks-stripped sign and digits reach ParseInt, so its failure is reported as out
    // of range, as is any value such as "3000000000" outside int.
    if (!ParseInt(std::wstring_view(text).substr(i, end - i), value) || value < INT_MIN || value > INT_MAX) {
        throw std::out_of_range("stoi argument out of range");
    }
    return static_cast<int>(value);
}

KEXNumberMap numberRect(const KEXAttributeMap& attributes)
{
    KEXNumberMap rect;
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        rect[key] = KEXReadNumber(TextOrEmpty(attributes, key));
    }
    return rect;
}

std::wstring toPointPairs(const std::wstring& text)
{
    std::wstring out = text;
    bool second = false;
    // Commas are counted across the whole text: the 1st, 3rd, 5th... stay and the 2nd, 4th...
    // become blanks.
    for (wchar_t& c : out) {
        if (c == L',') {
            if (second) {
                c = L' ';
            }
            second = !second;
        }
    }
    // Only one trailing blank is removed.
    if (!out.empty() && out.back() == L' ') {
        out.pop_back();
    }
    return out;
}

double rotateAngleOfTransform(const std::wstring& transform)
{
    if (transform.empty()) {
        return 0;
    }
    // Built once and shared by every call.
    static const std::wstring kRotate = L"rotate(";
    for (const std::wstring& piece : splitString(transform, L" ")) {
        // Any piece beginning with "rotate" matches; the first match decides and later rotates are
        // ignored.
        if (piece.compare(0, 6, L"rotate") != 0) {
            continue;
        }
        std::wstring rest = piece;
        if (rest.compare(0, kRotate.size(), kRotate) == 0) {
            rest.erase(0, kRotate.size());
        }
        if (!rest.empty() && rest.back() == L')') {
            rest.pop_back();
        }
        // Only the first comma-separated number is the angle; the centre numbers are not read
        // here.
        return stodText(splitString(rest, L",").front());
    }
    return 0;
}

std::wstring rotateTransformText(double angle, const KEXNumberMap& rect)
{
    // The centre of the rectangle: x=10 and width=4 give cx=12.
    const double cx = ValueOrZero(rect, L"x") + ValueOrZero(rect, L"width") * 0.5;
    const double cy = ValueOrZero(rect, L"y") + ValueOrZero(rect, L"height") * 0.5;
    return L"translate(0,0) rotate(" + KEXNumberText(angle) + L"," + KEXNumberText(cx) + L"," + KEXNumberText(cy) +
           L")";
}

std::wstring rotateTransformText(const std::wstring& angle, const KEXNumberMap& rect)
{
    return rotateTransformText(parseRotateAngle(angle), rect);
}

void rectCenter(const KEXAttributeMap& source, KEXAttributeMap& target)
{
    rectCenterOfValues(numberRect(source), target);
}

void rectCenterOfValues(const KEXNumberMap& rect, KEXAttributeMap& target)
{
    target[L"x"] = KEXNumberText(ValueOrZero(rect, L"x") + ValueOrZero(rect, L"width") * 0.5);
    target[L"y"] = KEXNumberText(ValueOrZero(rect, L"y") + ValueOrZero(rect, L"height") * 0.5);
}

std::wstring shiftPointsByRotatedCenter(const std::wstring& points, double angle, const KEXAttributeMap& pivot)
{
    KEXNumberMap box;
    // All points share one centre and one offset, so the shape moves without turning.
    pointsBoundingBox(normalizePoints(points), box);
    double mx = 0, my = 0;
    RoundedCenter(box, mx, my);
    double dx = 0, dy = 0;
    RotatedCenterOffset(mx, my, angle, pivot, dx, dy);
    std::wstring out;
    for (const std::wstring& piece : splitString(points, L" ")) {
        const std::vector<std::wstring> xy = splitString(piece, L",");
        if (xy.size() != 2) {
            continue;
        }
        // Each coordinate is read strictly, so a pair such as "a,1" throws.
        out += KEXNumberText(stodText(xy[0]) + dx) + L"," + KEXNumberText(stodText(xy[1]) + dy) + L" ";
    }
    return out;
}

KEXNumberMap shiftRectByRotatedCenter(const KEXNumberMap& rect, double angle, const KEXAttributeMap& pivot)
{
    double mx = 0, my = 0;
    RoundedCenter(rect, mx, my);
    double dx = 0, dy = 0;
    RotatedCenterOffset(mx, my, angle, pivot, dx, dy);
    // Copying keeps width, height and any other keys.
    KEXNumberMap out = rect;
    out[L"x"] = ValueOrZero(rect, L"x") + dx;
    out[L"y"] = ValueOrZero(rect, L"y") + dy;
    return out;
}

std::wstring toSlashPath(const std::wstring& text)
{
    std::wstring out = text;
    for (wchar_t& c : out) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    return out;
}

std::wstring toPackagePath(const std::wstring& text)
{
    std::wstring out = toSlashPath(text);
    // One "./" only: ".\\a" becomes "./a" and then "a", while "././a" keeps "./a".
    if (out.compare(0, 2, L"./") == 0) {
        out.erase(0, 2);
    }
    return out;
}

std::wstring roundNumberText(const std::wstring& text)
{
    // std::round rounds halves away from zero, as the header's "2.5" -> "3" example needs.
    const double rounded = std::round(stodText(text));
    // A width no 32-bit integer holds is no width: the save fails instead of writing an undefined number.
    if (!(rounded >= static_cast<double>(INT_MIN) && rounded <= static_cast<double>(INT_MAX))) {
        throw std::out_of_range("roundNumberText argument out of range");
    }
    return std::to_wstring(static_cast<int>(rounded));
}

void registerLineupImagesCreator(CXMLWriterFactory* factory, CFileCreatorDelegate* owner,
                                 const std::wstring& fileName, const KEXAttributeMap& attributes,
                                 const std::vector<std::wstring>& pictures)
{
    // Every field is set before the creator is registered, so it is complete when the converter
    // sees it.
    auto creator = std::make_shared<CBGLineupImagesCreator>();
    creator->delegate = owner;
    creator->targetName = fileName;
    creator->imageAttributes = attributes;
    creator->sourceImages = pictures;
    // Without a factory the shared pointer is the only owner, and the creator is destroyed on
    // return.
    if (factory) {
        factory->registerFileCreator(creator);
    }
}

void registerPatternImageCreator(CXMLWriterFactory* factory, CFileCreatorDelegate* owner,
                                 const std::wstring& fileName, const KEXAttributeMap& attributes,
                                 std::int32_t screenCount, const std::wstring& patternName)
{
    // Filled like the lineup creator, with the screen count and pattern name in place of source
    // pictures.
    auto creator = std::make_shared<CBGPatternImageCreator>();
    creator->delegate = owner;
    creator->targetName = fileName;
    creator->imageAttributes = attributes;
    creator->screenCount = screenCount;
    creator->patternName = patternName;
    if (factory) {
        factory->registerFileCreator(creator);
    }
}
