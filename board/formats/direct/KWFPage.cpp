// Direct translation of a .kwf page: the root check, the page size, the page walk, and the use transforms that
// place copies of a group definition's items.
#include "board/engine/ConvertHelpers.h"
#include "board/formats/direct/DirectSupport.h"
#include "board/formats/kwf/KWFConverter.h"
#include "board/formats/kwf/SvgHelpers.h"

#include <algorithm>
#include <functional>

using direct::Attribute;
using direct::Attributes;
using direct::TraceName;

bool CKWFConverter::parserForElementSvg(const KEXTree& document)
{
    const std::string name = TraceName(typeid(*this), "parserForElementSvg");
    KEX_TRACE_START(name);
    bool result = true;
    try {
        // An empty svg child counts as missing and is thrown as an error, which the catch turns
        // into false.
        const KEXTree svg = getChildTree(document, L"svg");
        if (svg.empty()) {
            throw std::runtime_error("element not exists");
        }
        const KEXTree& attributes = Attributes(svg);
        // A missing version makes the result false, but the page size is still read.
        if (Attribute(attributes, L"version").empty()) {
            result = false;
        }
        if (!setPageSize(svg)) {
            result = false;
        }
    } catch (const std::exception& e) {
        KEX_TRACE(name);
        KEX_TRACE_ERROR(name, e);
        result = false;
    }
    KEX_TRACE_ENDED(name, result);
    return result;
}

// The native page is always 1280 by 800, whatever size the source gives.
bool CKWFConverter::setPageSize(const KEXTree& svg)
{
    pageWidth = L"1280";
    pageHeight = L"800";
    const KEXTree& attributes = Attributes(svg);
    const std::wstring width = removeSuffix(Attribute(attributes, L"width"), L"pt");
    const std::wstring height = removeSuffix(Attribute(attributes, L"height"), L"pt");
    // The scale is the smaller of the two ratios, so the page fits both ways. For example, 640pt
    // by 800pt gives min(0.5, 1.0) = 0.5.
    pageScale = std::min(KEXReadNumber(width) / 1280.0, KEXReadNumber(height) / 800.0);
    return true;
}

bool CKWFConverter::parserForElementSvgSub(const KEXTree& svg, KEXTree& page)
{
    // Every piece of per-page state is cleared first, so nothing carries over from an earlier
    // page.
    carriedAttributes.clear();
    imageDefinitions.clear();
    currentItems.clear();
    groupItems.clear();
    groupBounds.clear();
    inGroup = false;
    bool result = true;
    // Children are handled in document order. A use only finds groups from defs that came before
    // it.
    for (const auto& [key, child] : svg) {
        if (key == L"defs") {
            result = parserForElementDefs(child, page);
        } else if (key == L"g") {
            result = parserForGroupChildren(child, page);
        }
        // The walk stops at the first child that fails.
        if (!result) {
            break;
        }
    }
    return result;
}

namespace {

// The frame of each use transform: trace records, and a standard error is recorded and not passed on.
void Transformed(const std::type_info& type, const char* operation, const std::function<void()>& body)
{
    const std::string name = TraceName(type, operation);
    KEX_TRACE_START(name);
    try {
        // An error is traced and swallowed. The item then keeps whatever values it had at the
        // point the error was thrown.
        body();
    } catch (const std::exception& e) {
        KEX_TRACE(name);
        KEX_TRACE_ERROR(name, e);
    }
    KEX_TRACE(boost::format("%1% ended:") % name);
}

} // namespace

void CKWFConverter::transformUseItems(const std::wstring& transform, KEXAttributeMap& centre, KEXTree& items)
{
    KEXTree result;
    // Only the six known item kinds are transformed and kept. Anything else, the "<xmlattr>" child
    // included, is left out of the rebuilt tree.
    for (auto& [key, item] : items) {
        if (key == L"slw:line") {
            transformLine(transform, centre, item);
        } else if (key == L"slw:polyline") {
            transformPolyLine(transform, centre, item);
        } else if (key == L"slw:ellipse" || key == L"slw:triangle" || key == L"slw:rectangle" || key == L"slw:image") {
            transformRectangle(transform, centre, item);
        } else {
            continue;
        }
        result.push_back(KEXTree::value_type(key, item));
    }
    // The rebuilt list replaces the caller's items in one step.
    items.swap(result);
}

void CKWFConverter::transformLine(const std::wstring& transform, KEXAttributeMap& centre, KEXTree& item)
{
    Transformed(typeid(*this), "transformLine", [&] {
        KEXTree& attributes = Attributes(item);
        const KWFTextList points = transformPoints(transform, centre,
                                                   {Attribute(attributes, L"x1"), Attribute(attributes, L"y1"),
                                                    Attribute(attributes, L"x2"), Attribute(attributes, L"y2")});
        // The '\0' separator makes each name a single key rather than a dotted path.
        const wchar_t* names[] = {L"x1", L"y1", L"x2", L"y2"};
        // At most the four coordinates are written back, and fewer if transformPoints returned
        // fewer.
        for (size_t i = 0; i < 4 && i < points.size(); ++i) {
            attributes.put(KEXTree::path_type(names[i], L'\0'), points[i]);
        }
    });
}

void CKWFConverter::transformPolyLine(const std::wstring& transform, KEXAttributeMap& centre, KEXTree& item)
{
    Transformed(typeid(*this), "transformPolyLine", [&] {
        KEXTree& attributes = Attributes(item);
        // Item points are stored comma-separated, so they are split on commas here, unlike the
        // space-separated SVG attribute.
        const KWFTextList points = splitPointList(Attribute(attributes, L"points"), L",");
        attributes.put(KEXTree::path_type(L"points", L'\0'), joinWithComma(transformPoints(transform, centre, points)));
    });
}

void CKWFConverter::transformRectangle(const std::wstring& transform, KEXAttributeMap& centre, KEXTree& item)
{
    Transformed(typeid(*this), "transformRectangle", [&] {
        KEXTree& attributes = Attributes(item);
        // All four box values are read, transformed together about the shared centre and written
        // back.
        const wchar_t* names[] = {L"x", L"y", L"width", L"height"};
        KEXAttributeMap box;
        for (const wchar_t* key : names) {
            box[key] = Attribute(attributes, key);
        }
        transformRect(transform, centre, box);
        for (const wchar_t* key : names) {
            attributes.put(KEXTree::path_type(key, L'\0'), box[key]);
        }
    });
}
