// Direct translation of a .kwf2 page: the size from the page itself, and each plain SVG shape or image child
// turned into one native item or the page background.
#include "board/engine/ConvertHelpers.h"
#include "board/formats/direct/DirectGeometry.h"
#include "board/formats/direct/DirectSupport.h"
#include "board/formats/kwf2/KWF2Converter.h"

#include <functional>

using direct::Attribute;
using direct::Attributes;
using direct::TraceName;
using direct::TransformBox;
using direct::TransformPointList;

namespace {

// Built on the first call and then reused. It stands in as the opacity wherever an element gives
// none.
const std::wstring& FullOpacity()
{
    static const std::wstring text = KEXNumberText(1);
    return text;
}

void Append(KEXTree& page, const wchar_t* key, KEXTree item)
{
    // Items are pushed onto the end, so the page keeps them in the order the SVG children were
    // visited.
    page.push_back(KEXTree::value_type(key, std::move(item)));
}

// Filled shapes: the fill by its rule, the stroke at full opacity.
struct FilledPaint {
    // Both fields hold colours already converted to native text, not the SVG attribute values.
    std::wstring fill, stroke;
};

FilledPaint ReadFilledPaint(const KEXTree& a)
{
    // The fill colour is picked by fill-rule. An attribute the element lacks reaches the colour
    // helpers as an empty string.
    return FilledPaint{fillColorForRule(Attribute(a, L"fill-rule"), Attribute(a, L"fill"), FullOpacity()),
                       svgColorToNative(Attribute(a, L"stroke"), FullOpacity())};
}

// The box an element gives in its x, y, width and height attributes.
KEXAttributeMap ReadBox(const KEXTree& a)
{
    // Missing attributes become empty strings here, so the item builders decide what an absent
    // dimension means.
    return {{L"x", Attribute(a, L"x")},
            {L"y", Attribute(a, L"y")},
            {L"width", Attribute(a, L"width")},
            {L"height", Attribute(a, L"height")}};
}

} // namespace

bool CKWF2Converter::setPageSize(const KEXTree& svg)
{
    const std::string name = TraceName(typeid(*this), "setPageSize");
    KEX_TRACE_START(name);
    // The result stays true only when both sizes are present. Each present size is stored even
    // when the other is missing. For example, width="800pt" with no height sets pageWidth to "800"
    // and returns false.
    bool result = true;
    try {
        // Attributes throws when "<xmlattr>" is missing. The catch below turns that into false.
        const KEXTree& attributes = Attributes(svg);
        const std::wstring width = Attribute(attributes, L"width");
        if (width.empty()) {
            result = false;
        } else {
            pageWidth = removeSuffix(width, L"pt");
        }
        const std::wstring height = Attribute(attributes, L"height");
        if (height.empty()) {
            result = false;
        } else {
            pageHeight = removeSuffix(height, L"pt");
        }
    } catch (const std::exception& e) {
        KEX_TRACE(name);
        KEX_TRACE_ERROR(name, e);
        result = false;
    }
    KEX_TRACE_ENDED(name, result);
    return result;
}

bool CKWF2Converter::parserForElementSvgSub(const KEXTree& svg, KEXTree& page)
{
    using Conversion = bool (CKWF2Converter::*)(const KEXTree&, KEXTree&);
    // Element names are matched against this table. A child whose name is not listed, such as "g"
    // or "text", is skipped without affecting the result.
    static const std::pair<const wchar_t*, Conversion> kConversions[] = {
        {L"polyline", &CKWF2Converter::convertToPolyline}, {L"line", &CKWF2Converter::convertToLine},
        {L"polygon", &CKWF2Converter::convertToPolygon},   {L"rect", &CKWF2Converter::convertToRect},
        {L"ellipse", &CKWF2Converter::convertToEllipse},   {L"image", &CKWF2Converter::convertToImageOrBGImage}};
    const std::string name = TraceName(typeid(*this), "parserForElementSvgSub");
    KEX_TRACE_START(name);
    bool result = true;
    try {
        // Only the direct children of the svg element are visited. Anything nested deeper is never
        // converted.
        for (const auto& child : svg) {
            for (const auto& [element, conversion] : kConversions) {
                if (child.first == element) {
                    const KEXTree copy = child.second;
                    // A failed element makes the whole call return false, but the walk goes on to
                    // the remaining children.
                    if (!(this->*conversion)(copy, page)) {
                        result = false;
                    }
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        KEX_TRACE(name);
        KEX_TRACE_ERROR(name, e);
        // This is unlike the element converters: the error is traced and rethrown, so the ended
        // record below is not written.
        throw;
    }
    KEX_TRACE_ENDED(name, result);
    return result;
}

namespace {

// The frame every element conversion shares: trace records, and any standard error fails only this element.
bool Converted(const std::type_info& type, const char* operation, const std::function<bool()>& body)
{
    // Every element conversion goes through here. The trace name carries the dynamic class and the
    // operation, and the result starts as false.
    const std::string name = TraceName(type, operation);
    KEX_TRACE(name);
    KEX_TRACE_START(name);
    bool result = false;
    try {
        // A standard exception thrown by the body fails only the current element. The ended record
        // is written in both cases.
        result = body();
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(name, e);
        result = false;
    }
    KEX_TRACE_ENDED(name, result);
    return result;
}

} // namespace

bool CKWF2Converter::convertToPolyline(const KEXTree& element, KEXTree& page)
{
    return Converted(typeid(*this), "convertToPolyline", [&] {
        const KEXTree& a = Attributes(element);
        // Only the polyline's stroke takes the element's opacity attribute, falling back to full
        // opacity. The other shapes always use full opacity for their stroke.
        const std::wstring opacity = Attribute(a, L"opacity");
        const std::wstring stroke =
            svgColorToNative(Attribute(a, L"stroke"), opacity.empty() ? FullOpacity() : opacity);
        const std::wstring transform = Attribute(a, L"transform");
        // The points are moved about the centre of their own bounding box, so the transform scales
        // the shape in place. The rotation is passed separately through matrixToRotate.
        const KWFTextList placed = TransformPointList(transform, splitPointList(Attribute(a, L"points"), L" "));
        KEXTree item;
        if (!makePolylineAttributes(item, joinWithComma(placed), stroke, Attribute(a, L"stroke-width"), L"",
                                    Attribute(a, L"stroke-linecap"), L"", L"", matrixToRotate(transform), L"0", true)) {
            return false;
        }
        Append(page, L"slw:polyline", std::move(item));
        return true;
    });
}

bool CKWF2Converter::convertToLine(const KEXTree& element, KEXTree& page)
{
    return Converted(typeid(*this), "convertToLine", [&] {
        const KEXTree& a = Attributes(element);
        const std::wstring stroke = svgColorToNative(Attribute(a, L"stroke"), FullOpacity());
        // The four coordinates are kept in the order x1, y1, x2, y2 so they form two x,y pairs for
        // the transform.
        const KWFTextList points = {Attribute(a, L"x1"), Attribute(a, L"y1"), Attribute(a, L"x2"), Attribute(a, L"y2")};
        const std::wstring transform = Attribute(a, L"transform");
        const KWFTextList p = TransformPointList(transform, points);
        KEXTree item;
        // The builder takes both x values and then both y values, hence the order p[0], p[2],
        // p[1], p[3]. The size check stops indexing past a shorter result.
        if (p.size() < 4 ||
            !makeLineAttributes(item, p[0], p[2], p[1], p[3], stroke, Attribute(a, L"stroke-width"), L"",
                                Attribute(a, L"stroke-linecap"), L"", L"", matrixToRotate(transform), L"0", true)) {
            return false;
        }
        Append(page, L"slw:line", std::move(item));
        return true;
    });
}

bool CKWF2Converter::convertToPolygon(const KEXTree& element, KEXTree& page)
{
    return Converted(typeid(*this), "convertToPolygon", [&] {
        const KEXTree& a = Attributes(element);
        const FilledPaint paint = ReadFilledPaint(a);
        const KWFTextList points = splitPointList(Attribute(a, L"points"), L" ");
        // Six numbers are the three x,y pairs the orientation needs.
        if (points.size() < 6) {
            return false; // the orientation needs three points
        }
        // The orientation is read from the untransformed points, before the box is moved.
        const std::wstring type = triangleOrientationText(points);
        KEXAttributeMap box = boundingBoxOfPoints(points);
        const std::wstring transform = Attribute(a, L"transform");
        TransformBox(transform, box);
        KEXTree item;
        if (!makeTriangleAttributes(item, box[L"x"], box[L"y"], box[L"width"], box[L"height"], paint.fill, type,
                                    paint.stroke, Attribute(a, L"stroke-width"), matrixToRotate(transform), L"0")) {
            return false;
        }
        Append(page, L"slw:triangle", std::move(item));
        return true;
    });
}

bool CKWF2Converter::convertToRect(const KEXTree& element, KEXTree& page)
{
    return Converted(typeid(*this), "convertToRect", [&] {
        const KEXTree& a = Attributes(element);
        const FilledPaint paint = ReadFilledPaint(a);
        // The rectangle's box is read straight from its x, y, width and height attributes, then
        // moved about its centre.
        KEXAttributeMap box = ReadBox(a);
        const std::wstring transform = Attribute(a, L"transform");
        TransformBox(transform, box);
        KEXTree item;
        if (!makeRectangleAttributes(item, box[L"x"], box[L"y"], box[L"width"], box[L"height"], paint.fill,
                                     L"rectangle", paint.stroke, Attribute(a, L"stroke-width"), L"", L"", L"",
                                     matrixToRotate(transform), L"0", true)) {
            return false;
        }
        Append(page, L"slw:rectangle", std::move(item));
        return true;
    });
}

bool CKWF2Converter::convertToEllipse(const KEXTree& element, KEXTree& page)
{
    return Converted(typeid(*this), "convertToEllipse", [&] {
        const KEXTree& a = Attributes(element);
        const FilledPaint paint = ReadFilledPaint(a);
        const double cx = KEXReadStrict(Attribute(a, L"cx"));
        const double cy = KEXReadStrict(Attribute(a, L"cy"));
        const double rx = KEXReadStrict(Attribute(a, L"rx"));
        const double ry = KEXReadStrict(Attribute(a, L"ry"));
        // The centre and radii are converted to a corner box. For example, cx=50, cy=40, rx=20,
        // ry=10 gives x=30, y=30, width=40, height=20.
        KEXAttributeMap box = {{L"x", KEXNumberText(cx - rx)},
                               {L"y", KEXNumberText(cy - ry)},
                               {L"width", KEXNumberText(rx * 2)},
                               {L"height", KEXNumberText(ry * 2)}};
        const std::wstring transform = Attribute(a, L"transform");
        TransformBox(transform, box);
        KEXTree item;
        // The ellipse builder takes the stroke before the fill, which is the reverse of the
        // rectangle builder's order.
        if (!makeEllipseAttributes(item, box[L"x"], box[L"y"], box[L"width"], box[L"height"], paint.stroke,
                                   Attribute(a, L"stroke-width"), L"", L"", paint.fill, L"ellipse",
                                   matrixToRotate(transform), L"0", true)) {
            return false;
        }
        Append(page, L"slw:ellipse", std::move(item));
        return true;
    });
}

bool CKWF2Converter::convertToImageOrBGImage(const KEXTree& element, KEXTree& page)
{
    return Converted(typeid(*this), "convertToImageOrBGImage", [&] {
        const KEXTree& a = Attributes(element);
        // The id decides the target. rfind at position 0 tests for a prefix, so "background_1"
        // becomes the page background while "my_background" becomes an image item.
        const std::wstring id = Attribute(a, L"id");
        const std::wstring href = Attribute(a, L"xlink:href");
        KEXAttributeMap box = ReadBox(a);
        const std::wstring transform = Attribute(a, L"transform");
        TransformBox(transform, box);
        // The reference goes on as read; the picture writers refuse one that leads out of the working folder.
        if (id.rfind(L"background", 0) == 0) {
            // A background receives only the moved box. The element's rotation is not applied to
            // it.
            return makeBackgroundImage(href, box[L"x"], box[L"y"], box[L"width"], box[L"height"], page);
        }
        return makeImageItem(href, box[L"x"], box[L"y"], box[L"width"], box[L"height"], matrixToRotate(transform), L"0",
                             page);
    });
}
