// Direct translation of .kwf "path" elements: the path is classified by its commands and becomes at most one
// native line, triangle, rectangle, ellipse or polyline.
#include "board/engine/ConvertHelpers.h"
#include "board/formats/direct/DirectGeometry.h"
#include "board/formats/direct/DirectSupport.h"
#include "board/formats/kwf/KWFConverter.h"

#include <algorithm>

using direct::Attribute;
using direct::PlaceItem;
using direct::TransformBox;
using direct::TransformPointList;

namespace {

// A path that only carries attributes for the next filled shape is drawn in this near-invisible colour.
const wchar_t* const kCarrierStroke = L"rgb(30%,0%,30%)";
// Style values are compared as exact text, so "0.04" does not mark a carrier.
const wchar_t* const kCarrierOpacity = L"0.040052";

// "name:value" items separated by ";"; a later item of a name replaces an earlier one.
KEXAttributeMap StyleItems(const std::wstring& style)
{
    KEXAttributeMap items;
    // An item without a ":" is skipped. Only the text between the first and second ":" is kept as
    // the value. For example, "fill:red;fill:blue" gives fill "blue".
    for (const std::wstring& item : splitString(style, L";")) {
        const std::vector<std::wstring> pieces = splitString(item, L":");
        if (pieces.size() >= 2) {
            items[pieces[0]] = pieces[1];
        }
    }
    return items;
}

std::wstring Get(const KEXAttributeMap& map, const wchar_t* key)
{
    const auto found = map.find(key);
    // A missing key gives an empty string, matching what the style builders expect for an unset
    // value.
    return found == map.end() ? std::wstring() : found->second;
}

// A token counts as a number when it is all digits after dropping its first ".", "-" and "e".
bool IsNumberToken(std::wstring token)
{
    // For example, "-1.5e3" loses its ".", its "-" and its "e" to become "153", so it counts as a
    // number. "1.2.3" keeps a "." and does not count.
    for (const wchar_t mark : {L'.', L'-', L'e'}) {
        const size_t at = token.find(mark);
        if (at != std::wstring::npos) {
            token.erase(at, 1);
        }
    }
    return std::all_of(token.begin(), token.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

struct ShapeStyle {
    // Each field holds the raw style text and is empty when the style lacks it.
    std::wstring fill, fillOpacity, fillRule, stroke, strokeWidth, strokeOpacity, strokeLinecap;
};

ShapeStyle ReadStyle(const std::wstring& style)
{
    const KEXAttributeMap items = StyleItems(style);
    return ShapeStyle{Get(items, L"fill"),          Get(items, L"fill-opacity"), Get(items, L"fill-rule"),
                      Get(items, L"stroke"),        Get(items, L"stroke-width"), Get(items, L"stroke-opacity"),
                      Get(items, L"stroke-linecap")};
}

} // namespace

bool CKWFConverter::parserForElementPath(const KEXTree& path, KEXTree& target)
{
    const auto found = path.find(L"<xmlattr>");
    const KEXTree attributes = found == path.not_found() ? KEXTree() : found->second;
    std::wstring style = Attribute(attributes, L"style");
    // Spaces are removed so values such as the carrier stroke compare exactly.
    style.erase(std::remove(style.begin(), style.end(), L' '), style.end());
    const std::wstring d = Attribute(attributes, L"d");
    const std::wstring transform = Attribute(attributes, L"transform");

    int moves = 0, lines = 0, curves = 0;
    bool closed = false;
    KWFTextList numbers;
    // Tokens are split on single spaces, so a command must stand alone. A token such as "M10" is
    // neither a command nor a number and is dropped.
    for (const std::wstring& token : splitString(d, L" ")) {
        if (token.empty()) {
            continue;
        }
        if (token == L"M") {
            ++moves;
        } else if (token == L"L") {
            ++lines;
        } else if (token == L"C") {
            ++curves;
        } else if (token == L"Z") {
            closed = true;
            break;
        } else if (IsNumberToken(token)) {
            numbers.push_back(token);
        }
    }

    // A path without a move draws nothing and still succeeds.
    if (moves == 0) {
        return true;
    }
    // Any curve makes an ellipse, and an open path makes a polyline. A closed path picks its shape
    // by its move plus line count: 2 gives a line, 3 a triangle and 4 a rectangle. For example, "M
    // 0 0 L 10 0 L 10 10 L 0 10 Z" gives 4, a rectangle. Other counts draw nothing.
    if (curves > 0) {
        convertPathToEllipse(style, numbers, transform, target);
    } else if (!closed) {
        convertPathToPolyline(style, numbers, transform, target);
    } else if (moves + lines == 2) {
        convertPathToLine(style, numbers, transform, target);
    } else if (moves + lines == 3) {
        convertPathToTriangle(style, numbers, transform, target);
    } else if (moves + lines == 4) {
        convertPathToRectangle(style, numbers, transform, target);
    }
    // The shape converters' results are not checked, so this always returns true.
    return true;
}

std::wstring CKWFConverter::scaledStrokeWidth(const std::wstring& width) const
{
    // The width is scaled by pageScale, which setPageSize sets from the page's size.
    return scaledLength(width, pageScale);
}

bool CKWFConverter::makeTriangleAttributes(KEXTree& out, const std::wstring& x, const std::wstring& y,
                                           const std::wstring& width, const std::wstring& height,
                                           const std::wstring& fill, const std::wstring& triangleType,
                                           const std::wstring& stroke, const std::wstring& strokeWidth,
                                           const std::wstring& transform, const std::wstring& infinity)
{
    const std::pair<const wchar_t*, const std::wstring*> values[] = {{L"x", &x},
                                                                     {L"y", &y},
                                                                     {L"width", &width},
                                                                     {L"height", &height},
                                                                     {L"stroke", &stroke},
                                                                     {L"stroke-width", &strokeWidth},
                                                                     {L"fill", &fill},
                                                                     {L"triangle-type", &triangleType},
                                                                     {L"transform", &transform},
                                                                     {L"infinity", &infinity}};
    // All ten values must be non-empty. Otherwise the call returns false and out is left
    // unchanged.
    for (const auto& value : values) {
        if (value.second->empty()) {
            return false;
        }
    }
    KEXTree attributes;
    for (const auto& value : values) {
        attributes.push_back(KEXTree::value_type(value.first, KEXTree(*value.second)));
    }
    KEXTree fresh;
    fresh.push_back(KEXTree::value_type(L"<xmlattr>", std::move(attributes)));
    // On success out is replaced wholesale, so anything it held before is discarded.
    out.swap(fresh);
    return true;
}

namespace {

// The carrier step shared by the triangle, rectangle and ellipse: a carrier path is stored (true), otherwise a
// pending carrier fills the gaps of this path and is used up (false).
bool TakeCarrier(KEXAttributeMap& carried, ShapeStyle& s, KWFTextList& numbers, std::wstring& transform)
{
    // A new carrier replaces any pending one. Its points are stored comma-joined so they can be
    // split again when used.
    if (s.stroke == kCarrierStroke && s.strokeOpacity == kCarrierOpacity) {
        carried.clear();
        carried[L"fill"] = s.fill;
        carried[L"fill-opacity"] = s.fillOpacity;
        carried[L"stroke"] = s.stroke;
        carried[L"stroke-width"] = s.strokeWidth;
        carried[L"stroke-opacity"] = s.strokeOpacity;
        carried[L"stroke-linecap"] = s.strokeLinecap;
        carried[L"transform"] = transform;
        carried[L"d"] = joinWithComma(numbers);
        return true;
    }
    // A pending carrier fills only the empty fields of this path's style. Its points and transform
    // replace this path's entirely, and it is used once. Lines and polylines never call this, so a
    // carrier stays pending across them.
    if (!carried.empty()) {
        for (auto [own, key] :
             {std::pair{&s.fill, L"fill"}, std::pair{&s.fillOpacity, L"fill-opacity"}, std::pair{&s.stroke, L"stroke"},
              std::pair{&s.strokeWidth, L"stroke-width"}, std::pair{&s.strokeOpacity, L"stroke-opacity"},
              std::pair{&s.strokeLinecap, L"stroke-linecap"}}) {
            if (own->empty()) {
                *own = carried[key];
            }
        }
        numbers = splitPointList(carried[L"d"], L",");
        transform = carried[L"transform"];
        carried.clear();
    }
    return false;
}

struct Paint {
    std::wstring fill, stroke, strokeWidth;
};

// Filled shapes are outlined in their fill colour, one unit wide.
Paint FilledShapePaint(const ShapeStyle& s, const CKWFConverter& converter)
{
    Paint p;
    p.fill = fillColorForRule(s.fillRule, s.fill, s.fillOpacity);
    // For example, fill "red" gives a red stroke one unit wide. A fill of "none" keeps the style's
    // own stroke, with its width scaled to the page.
    if (p.fill != L"none") {
        p.stroke = p.fill;
        p.strokeWidth = L"1";
    } else {
        p.stroke = colorOrNone(s.stroke, s.strokeOpacity);
        p.strokeWidth = converter.scaledStrokeWidth(s.strokeWidth);
    }
    return p;
}

} // namespace

bool CKWFConverter::convertPathToTriangle(const std::wstring& style, KWFTextList numbers, std::wstring transform,
                                          KEXTree& target)
{
    ShapeStyle s = ReadStyle(style);
    if (TakeCarrier(carriedAttributes, s, numbers, transform)) {
        return true;
    }
    // This check comes after the carrier step, because a carrier may supply the points.
    if (numbers.size() < 6) {
        return false; // the orientation needs three points
    }
    const Paint paint = FilledShapePaint(s, *this);
    const std::wstring type = triangleOrientationText(numbers);
    KEXAttributeMap box = boundingBoxOfPoints(numbers);
    TransformBox(transform, box);
    KEXTree item;
    if (!makeTriangleAttributes(item, box[L"x"], box[L"y"], box[L"width"], box[L"height"], paint.fill, type,
                                paint.stroke, paint.strokeWidth, matrixToRotate(transform), L"0")) {
        return false;
    }
    PlaceItem(*this, L"slw:triangle", std::move(item), box, target);
    return true;
}

bool CKWFConverter::convertPathToRectangle(const std::wstring& style, KWFTextList numbers, std::wstring transform,
                                           KEXTree& target)
{
    ShapeStyle s = ReadStyle(style);
    if (TakeCarrier(carriedAttributes, s, numbers, transform)) {
        return true;
    }
    // A url fill draws a picture from an image definition instead of a rectangle.
    const size_t url = s.fill.find(L"url");
    if (url != std::wstring::npos) {
        // url(#id): drop "(", ")" and "#".
        std::wstring reference = s.fill.substr(url + 3);
        // For example, "url(#img1)" leaves "(#img1)" after "url". Step 0 drops "(", step 1 drops
        // ")", and step 2 drops "#", giving "img1".
        for (int step = 0; step < 3 && !reference.empty(); ++step) {
            if (step == 1) {
                reference.pop_back();
            } else {
                reference.erase(0, 1);
            }
        }
        KEXAttributeMap box = boundingBoxOfPoints(numbers);
        KEXAttributeMap centre;
        rectCenter(box, centre);
        for (KEXAttributeMap& definition : imageDefinitions) {
            if (definition[L"id"] != reference) {
                continue;
            }
            // A template picture becomes the page background, placed at the path's transformed
            // box.
            if (definition[L"template"] == L"true") {
                transformRect(transform, centre, box);
                return makeBackgroundImage(definition[L"xlink_href"], box[L"x"], box[L"y"], box[L"width"],
                                           box[L"height"], target);
            }
            // The picture keeps an upright box and carries the pattern's turn in its transform.
            const std::wstring patternTransform = definition[L"transform"];
            // The points are turned back about the centre by the pattern's transform, giving an
            // upright box.
            KEXAttributeMap upright = boundingBoxOfPoints(unrotatePoints(patternTransform, centre, numbers));
            return makeImageItem(definition[L"xlink_href"], upright[L"x"], upright[L"y"], upright[L"width"],
                                 upright[L"height"], matrixToRotate(patternTransform), L"0", target);
        }
        // A url with no matching definition draws nothing and still succeeds.
        return true;
    }
    const Paint paint = FilledShapePaint(s, *this);
    KEXAttributeMap box = boundingBoxOfPoints(numbers);
    TransformBox(transform, box);
    // Width and height are compared as text, so "10" and "10.0" give a rectangle.
    const std::wstring type = box[L"width"] == box[L"height"] ? L"square" : L"rectangle";
    KEXTree item;
    if (!makeRectangleAttributes(item, box[L"x"], box[L"y"], box[L"width"], box[L"height"], paint.fill, type,
                                 paint.stroke, paint.strokeWidth, L"", s.strokeLinecap, L"", matrixToRotate(transform),
                                 L"0", true)) {
        return false;
    }
    PlaceItem(*this, L"slw:rectangle", std::move(item), box, target);
    return true;
}

bool CKWFConverter::convertPathToEllipse(const std::wstring& style, KWFTextList numbers, std::wstring transform,
                                         KEXTree& target)
{
    ShapeStyle s = ReadStyle(style);
    if (TakeCarrier(carriedAttributes, s, numbers, transform)) {
        return true;
    }
    const Paint paint = FilledShapePaint(s, *this);
    KEXAttributeMap box = boundingBoxOfPoints(numbers);
    TransformBox(transform, box);
    // The same text comparison chooses between "circle" and "ellipse".
    const std::wstring type = box[L"width"] == box[L"height"] ? L"circle" : L"ellipse";
    KEXTree item;
    if (!makeEllipseAttributes(item, box[L"x"], box[L"y"], box[L"width"], box[L"height"], paint.stroke,
                               paint.strokeWidth, L"", s.strokeLinecap, paint.fill, type, matrixToRotate(transform),
                               L"0", true)) {
        return false;
    }
    PlaceItem(*this, L"slw:ellipse", std::move(item), box, target);
    return true;
}

bool CKWFConverter::convertPathToLine(const std::wstring& style, KWFTextList numbers, std::wstring transform,
                                      KEXTree& target)
{
    // A line checks its point count before reading any style, and does not take part in carriers.
    if (numbers.size() < 4) {
        return false; // a line needs two points
    }
    const ShapeStyle s = ReadStyle(style);
    const std::wstring stroke = colorOrNone(s.stroke, s.strokeOpacity);
    const std::wstring width = scaledStrokeWidth(s.strokeWidth);
    const KWFTextList p = TransformPointList(transform, numbers);
    if (p.size() < 4) {
        return false;
    }
    KEXTree item;
    // As for .kwf2 lines, the builder is given x1, x2, y1, y2.
    if (!makeLineAttributes(item, p[0], p[2], p[1], p[3], stroke, width, L"", L"", L"", L"", matrixToRotate(transform),
                            L"0", true)) {
        return false;
    }
    // The box of the moved points is what grows the group's bounds when inside a definition.
    PlaceItem(*this, L"slw:line", std::move(item), boundingBoxOfPoints(p), target);
    return true;
}

bool CKWFConverter::convertPathToPolyline(const std::wstring& style, KWFTextList numbers, std::wstring transform,
                                          KEXTree& target)
{
    const ShapeStyle s = ReadStyle(style);
    const std::wstring stroke = colorOrNone(s.stroke, s.strokeOpacity);
    const std::wstring width = scaledStrokeWidth(s.strokeWidth);
    // A polyline has no minimum point count, and an empty list is passed on to the builder.
    const KWFTextList p = TransformPointList(transform, numbers);
    KEXTree item;
    if (!makePolylineAttributes(item, joinWithComma(p), stroke, width, L"", L"", L"", L"", matrixToRotate(transform),
                                L"0", true)) {
        return false;
    }
    PlaceItem(*this, L"slw:polyline", std::move(item), boundingBoxOfPoints(p), target);
    return true;
}

void direct::PlaceItem(CKWFConverter& c, const wchar_t* key, KEXTree item, const KEXAttributeMap& box, KEXTree& target)
{
    // inGroup is true only while parserForElementGroup runs. Then the item waits in currentItems
    // for a later use, and the box is merged into the group's bounds.
    if (c.inGroup) {
        c.currentItems.push_back(KEXTree::value_type(key, std::move(item)));
        c.currentBounds = unionRect(c.currentBounds, box);
    } else {
        target.push_back(KEXTree::value_type(key, std::move(item)));
    }
}
