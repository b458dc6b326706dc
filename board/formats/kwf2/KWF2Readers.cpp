/*
 * Turns a parsed .kwf2 page into the engine's native items. The document reader takes the page
 * size from the svg root, the page reader hands each child element to the installed .kwf2 reader
 * factory, and that factory picks a shape reader by element name. Each shape reader keeps the
 * element's attributes as text; on conversion it rewrites them as native attributes and an element
 * name, and clearing that name means the element yields no item. A transform is applied to
 * coordinates about the shape's own centre and is then kept only as a rotation. Background
 * pictures become a registered file creator instead of an item, while other pictures are queued
 * for copying into images/.
 */
#include "board/formats/kwf2/KWF2Readers.h"

#include "board/engine/ConvertHelpers.h"
#include "board/engine/FileCreators.h"
#include "board/engine/KEXLog.h"
#include "board/formats/kwf/SvgHelpers.h"
#include "platform/base/SafePath.h"

#include <boost/optional.hpp>
#include <stdexcept>

namespace {

// The child key under which a property tree keeps an element's XML attributes.
const std::wstring kAttr = L"<xmlattr>";
// Every colour but a polyline's is read as opaque.
const std::wstring kOpaque = L"1.000000";

// Builds the "Class::method()" label used in trace lines.
std::string Method(const char* cls, const char* method)
{
    return (boost::format("%1%::%2%()") % cls % method).str();
}

CKWF2ReaderFactory* Kwf2Factory()
{
    // Null when no reader factory is installed or when the installed one is not the .kwf2 one, so
    // callers check before use.
    return dynamic_cast<CKWF2ReaderFactory*>(KEXGetReaderFactory());
}

std::wstring Attribute(const KEXTree& element, const wchar_t* name)
{
    // The name is joined with '.' into the path "<xmlattr>.name"; a missing attribute reads as an
    // empty string, so callers cannot tell empty from absent.
    const boost::optional<std::wstring> value =
        element.get_optional<std::wstring>(KEXTree::path_type(kAttr + L"." + name, L'.'));
    return value ? *value : std::wstring();
}

KEXAttributeMap RectCenter(const KEXAttributeMap& box)
{
    // A missing key counts as 0: for x 10 and width 20 the centre x is 10 + 20 × 0.5 = 20, and
    // with no width it is 10.
    const auto value = [&](const wchar_t* key) {
        const auto it = box.find(key);
        return it == box.end() ? 0.0 : KEXReadLenient(it->second);
    };
    return {{L"x", KEXNumberText(value(L"x") + value(L"width") * 0.5)},
            {L"y", KEXNumberText(value(L"y") + value(L"height") * 0.5)}};
}

// The box of x, y, width and height read leniently, moved and scaled by the transform about its centre.
KEXAttributeMap TransformedBox(const std::wstring& x, const std::wstring& y, const std::wstring& width,
                               const std::wstring& height, const std::wstring& transform)
{
    // Each value goes through the lenient reader and back to text, so the box holds normalised
    // numbers before the transform is applied about its centre.
    KEXAttributeMap rect{{L"x", KEXNumberText(KEXReadLenient(x))},
                         {L"y", KEXNumberText(KEXReadLenient(y))},
                         {L"width", KEXNumberText(KEXReadLenient(width))},
                         {L"height", KEXNumberText(KEXReadLenient(height))}};
    KEXAttributeMap centre = RectCenter(rect);
    transformRect(transform, centre, rect);
    return rect;
}

void SetBox(KEXAttributeMap& attributes, const KEXAttributeMap& rect)
{
    // A key missing from rect becomes an empty string, overwriting whatever that attribute held
    // before.
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        const auto it = rect.find(key);
        attributes[key] = it == rect.end() ? std::wstring() : it->second;
    }
}

} // namespace

// ---- document and page --------------------------------------------------------------------------------------------

bool CKWF2DocumentReader::setPageSize(const KEXTree& svg)
{
    try {
        // Any missing piece is logged and reported as false rather than thrown.
        if (svg.find(kAttr) == svg.not_found()) {
            throw std::runtime_error("attribute not exists");
        }
        const std::wstring width = Attribute(svg, L"width");
        if (width.empty()) {
            throw std::runtime_error("width not exists");
        }
        const std::wstring height = Attribute(svg, L"height");
        if (height.empty()) {
            throw std::runtime_error("height not exists");
        }
        m_width = removeSuffix(width, L"pt");
        m_height = removeSuffix(height, L"pt");
        // The .kwf2 page sizes are the document's own: strokes keep their widths.
        scale = 1.0;
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE(Method("CKWF2DocumentReader", "setPageSize"));
        KEX_TRACE_ERROR(Method("CKWF2DocumentReader", "setPageSize"), e);
        return false;
    }
}

bool CKWF2PageReader::parse(CXMLDocument* owner, const KEXTree& source)
{
    try {
        // The .kwf2 factory must be installed; without it the page fails before any child is read.
        CKWF2ReaderFactory* factory = Kwf2Factory();
        if (!factory) {
            throw std::runtime_error("reader factory error");
        }
        m_owner = owner;
        // Children go in document order, and the first one parsePageItem rejects ends the parse
        // with a throw, so this method returns true or throws and never returns false.
        for (const auto& child : source) {
            if (!factory->parsePageItem(static_cast<CXMLPage*>(this), child)) {
                throw std::runtime_error("parsePageItem error");
            }
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CKWF2PageReader", "parse"), e);
        throw;
    }
}

bool CKWF2PageReader::convertToNative()
{
    // Attributes start afresh on each conversion with an opaque white background, which
    // onFileCreated replaces if a creator reports bg-color.
    m_attributes.clear();
    m_attributes[L"bg-color"] = L"#FFFFFFFF";
    for (const auto& item : m_items) {
        // A null item, or one that is not a CXMLShape, fails the whole page just as a shape whose
        // conversion returns false does.
        auto* shape = dynamic_cast<CXMLShape*>(item.get());
        if (!shape || !shape->convertToNative()) {
            throw std::runtime_error("shape convert error");
        }
    }
    return true;
}

void CKWF2PageReader::onFileCreated(CFileCreator* creator)
{
    // Each reported key is copied in, replacing any value already present.
    for (const auto& [key, value] : creator->resultAttributes) {
        m_attributes[key] = value;
    }
}

// ---- shape base ---------------------------------------------------------------------------------------------------

void CKWF2ShapeReader::clear()
{
    svgAttributes.clear();
    CXMLShape::clear();
}

bool CKWF2ShapeReader::parse(CXMLPage* owner, const KEXElement& element)
{
    try {
        m_owner = owner;
        // Cleared before the check, so a rejected element keeps no attributes from an earlier
        // parse.
        svgAttributes.clear();
        if (element.second.find(kAttr) == element.second.not_found()) {
            throw std::runtime_error("attribute not exists");
        }
        svgAttributes = attributesToMap(element.second);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE(Method("CKWF2ShapeReader", "parse"));
        KEX_TRACE_ERROR(Method("CKWF2ShapeReader", "parse"), e);
        // Returns false instead of throwing; createShape turns that false into an exception.
        return false;
    }
}

std::wstring CKWF2ShapeReader::svg(const wchar_t* name) const
{
    const auto it = svgAttributes.find(name);
    // A missing attribute reads as empty, which the converters treat as not given; for example,
    // the polyline then falls back to kOpaque.
    return it == svgAttributes.end() ? std::wstring() : it->second;
}

bool CKWF2ShapeReader::guarded(const char* cls, bool (CKWF2ShapeReader::*convert)())
{
    bool result = false;
    try {
        // The member pointer is called on this object, so it must name the convert of this
        // object's own class; any std::exception becomes false, and the end trace is written on
        // both paths.
        result = (this->*convert)();
    } catch (const std::exception& e) {
        KEX_TRACE(Method(cls, "convertToNative"));
        KEX_TRACE_ERROR(Method(cls, "convertToNative"), e);
        result = false;
    }
    KEX_TRACE_ENDED(Method(cls, "convertToNative"), result);
    return result;
}

// ---- the six kinds ------------------------------------------------------------------------------------------------

bool CKWF2PolyLineReader::convertToNative()
{
    // Casting to a base member pointer is valid here because guarded calls it on this same
    // CKWF2PolyLineReader, and the other five kinds rely on the same rule.
    return guarded("CKWF2PolyLineReader", static_cast<bool (CKWF2ShapeReader::*)()>(&CKWF2PolyLineReader::convert));
}

bool CKWF2PolyLineReader::convert()
{
    // Only the polyline reads its own opacity, and an absent one means fully opaque.
    std::wstring opacity = svg(L"opacity");
    if (opacity.empty()) {
        opacity = kOpaque;
    }
    const std::wstring transform = svg(L"transform");
    KWFTextList points = splitPointList(svg(L"points"), L" ");
    // Points are moved by the transform about the centre of their own bounding box, after which
    // the transform survives only as a rotation.
    KEXAttributeMap centre = RectCenter(boundingBoxOfPoints(points));
    points = transformPoints(transform, centre, points);
    m_attributes[L"points"] = joinWithComma(points);
    m_attributes[L"stroke"] = svgColorToNative(svg(L"stroke"), opacity);
    m_attributes[L"stroke-width"] = svg(L"stroke-width");
    m_attributes[L"stroke-linecap"] = svg(L"stroke-linecap");
    m_attributes[L"transform"] = matrixToRotate(transform);
    m_attributes[L"infinity"] = L"0";
    m_attributes[L"isNative"] = L"1";
    m_elementName = L"slw:polyline";
    return true;
}

bool CKWF2LineReader::convertToNative()
{
    return guarded("CKWF2LineReader", static_cast<bool (CKWF2ShapeReader::*)()>(&CKWF2LineReader::convert));
}

bool CKWF2LineReader::convert()
{
    const std::wstring transform = svg(L"transform");
    // Both ends form one list so they share a single bounding-box centre; at() throws if fewer
    // than four values come back, and guarded reports that as false.
    KWFTextList ends{svg(L"x1"), svg(L"y1"), svg(L"x2"), svg(L"y2")};
    KEXAttributeMap centre = RectCenter(boundingBoxOfPoints(ends));
    ends = transformPoints(transform, centre, ends);
    m_attributes[L"x1"] = ends.at(0);
    m_attributes[L"y1"] = ends.at(1);
    m_attributes[L"x2"] = ends.at(2);
    m_attributes[L"y2"] = ends.at(3);
    m_attributes[L"stroke"] = svgColorToNative(svg(L"stroke"), kOpaque);
    m_attributes[L"stroke-width"] = svg(L"stroke-width");
    m_attributes[L"stroke-linecap"] = svg(L"stroke-linecap");
    m_attributes[L"transform"] = matrixToRotate(transform);
    m_attributes[L"infinity"] = L"0";
    m_attributes[L"isNative"] = L"1";
    m_elementName = L"slw:line";
    return true;
}

bool CKWF2TriangleReader::convertToNative()
{
    return guarded("CKWF2TriangleReader", static_cast<bool (CKWF2ShapeReader::*)()>(&CKWF2TriangleReader::convert));
}

bool CKWF2TriangleReader::convert()
{
    const KWFTextList points = splitPointList(svg(L"points"), L" ");
    // Fewer than six entries gives no item, but the conversion still counts as a success.
    if (points.size() < 6) {
        m_elementName.clear(); // no three corners to judge the triangle by: no item
        return true;
    }
    const std::wstring transform = svg(L"transform");
    const std::wstring fill = fillColorForRule(svg(L"fill-rule"), svg(L"fill"), kOpaque);
    // The triangle type is judged from the untransformed points, while only the bounding box is
    // transformed.
    const std::wstring type = triangleTypeOf(points);
    KEXAttributeMap rect = boundingBoxOfPoints(points);
    KEXAttributeMap centre = RectCenter(rect);
    transformRect(transform, centre, rect);
    SetBox(m_attributes, rect);
    m_attributes[L"fill"] = fill;
    m_attributes[L"triangle-type"] = type;
    m_attributes[L"stroke"] = svgColorToNative(svg(L"stroke"), kOpaque);
    m_attributes[L"stroke-width"] = svg(L"stroke-width");
    m_attributes[L"transform"] = matrixToRotate(transform);
    m_attributes[L"infinity"] = L"0";
    m_elementName = L"slw:triangle";
    return true;
}

bool CKWF2RectReader::convertToNative()
{
    return guarded("CKWF2RectReader", static_cast<bool (CKWF2ShapeReader::*)()>(&CKWF2RectReader::convert));
}

bool CKWF2RectReader::convert()
{
    const std::wstring transform = svg(L"transform");
    // The box is read leniently through TransformedBox, whereas the ellipse reads its numbers with
    // KEXReadStrict.
    SetBox(m_attributes, TransformedBox(svg(L"x"), svg(L"y"), svg(L"width"), svg(L"height"), transform));
    m_attributes[L"fill"] = fillColorForRule(svg(L"fill-rule"), svg(L"fill"), kOpaque);
    m_attributes[L"rectangle-type"] = L"rectangle";
    m_attributes[L"stroke"] = svgColorToNative(svg(L"stroke"), kOpaque);
    m_attributes[L"stroke-width"] = svg(L"stroke-width");
    m_attributes[L"transform"] = matrixToRotate(transform);
    m_attributes[L"infinity"] = L"0";
    m_elementName = L"slw:rectangle";
    return true;
}

bool CKWF2CircleReader::convertToNative()
{
    return guarded("CKWF2CircleReader", static_cast<bool (CKWF2ShapeReader::*)()>(&CKWF2CircleReader::convert));
}

bool CKWF2CircleReader::convert()
{
    const std::wstring transform = svg(L"transform");
    const std::wstring fill = fillColorForRule(svg(L"fill-rule"), svg(L"fill"), kOpaque);
    const std::wstring stroke = svgColorToNative(svg(L"stroke"), kOpaque);
    const double cx = KEXReadStrict(svg(L"cx"));
    const double cy = KEXReadStrict(svg(L"cy"));
    const double rx = KEXReadStrict(svg(L"rx"));
    const double ry = KEXReadStrict(svg(L"ry"));
    // For cx 50 and rx 20 the box is x 30 and width 40, so its centre falls back at 50 and the
    // transform turns about the ellipse's own centre.
    KEXAttributeMap rect{{L"x", KEXNumberText(cx - rx)},
                         {L"y", KEXNumberText(cy - ry)},
                         {L"width", KEXNumberText(2 * rx)},
                         {L"height", KEXNumberText(2 * ry)}};
    KEXAttributeMap centre = RectCenter(rect);
    transformRect(transform, centre, rect);
    SetBox(m_attributes, rect);
    m_attributes[L"stroke"] = stroke;
    m_attributes[L"stroke-width"] = svg(L"stroke-width");
    // The ellipse alone sets an empty linecap instead of copying the element's.
    m_attributes[L"stroke-linecap"] = L"";
    m_attributes[L"fill"] = fill;
    m_attributes[L"ellipse-type"] = L"ellipse";
    m_attributes[L"transform"] = matrixToRotate(transform);
    m_attributes[L"infinity"] = L"0";
    m_attributes[L"isNative"] = L"1";
    m_elementName = L"slw:ellipse";
    return true;
}

bool CKWF2ImageReader::convertToNative()
{
    return guarded("CKWF2ImageReader", static_cast<bool (CKWF2ShapeReader::*)()>(&CKWF2ImageReader::convert));
}

bool CKWF2ImageReader::convert()
{
    const std::wstring href = svg(L"xlink:href");
    const KEXAttributeMap rect =
        TransformedBox(svg(L"x"), svg(L"y"), svg(L"width"), svg(L"height"), svg(L"transform"));
    const std::wstring rotation = matrixToRotate(svg(L"transform"));
    // rfind at position 0 is a prefix test, so any id starting with "background" takes this path.
    if (svg(L"id").rfind(L"background", 0) == 0) {
        // When the page or its document is missing, the picture's size attributes stay empty.
        CXMLDocument* document = m_owner ? m_owner->m_owner : nullptr;
        const KEXAttributeMap size{{L"imageWidth", document ? document->m_width : std::wstring()},
                                   {L"imageHeight", document ? document->m_height : std::wstring()}};
        if (CKWF2ReaderFactory* factory = Kwf2Factory()) {
            // The creator copies only a picture inside the package; any other name leaves the page white.
            factory->registerFixedImageCreator(this, href, size, rect);
        }
        // Attributes and name are cleared so this element gives no item; the picture reaches the
        // page only through the creator.
        m_attributes.clear();
        m_elementName.clear();
        return true;
    }
    // A picture named outside the package cannot be had: no item rather than one that points out of the document.
    if (!IsSafeRelativeName(href)) {
        m_elementName.clear();
        return true;
    }
    // For href "a.png", the picture is copied to images/a.png and the item refers to
    // ./images/a.png.
    const std::wstring relative = L"images/" + href;
    CKWF2ReaderFactory* factory = Kwf2Factory();
    // The copy is queued only when the factory has a converter, but the item is made either way.
    if (factory && factory->m_converter) {
        factory->m_converter->addCopyFile(href, relative);
    }
    SetBox(m_attributes, rect);
    m_attributes[L"transform"] = rotation;
    m_attributes[L"infinity"] = L"0";
    m_attributes[L"image"] = L"./" + relative;
    m_elementName = L"slw:image";
    return true;
}

// ---- factory ------------------------------------------------------------------------------------------------------

CXMLDocument* CKWF2ReaderFactory::newDocumentReader()
{
    return new CKWF2DocumentReader();
}

CXMLPage* CKWF2ReaderFactory::newPageReader()
{
    return new CKWF2PageReader();
}

bool CKWF2ReaderFactory::createShape(CXMLPage* owner, const KEXElement& element, std::shared_ptr<CXMLPageItem>& out)
{
    try {
        out.reset();
        // polygon maps to the triangle reader and ellipse to the circle reader; any other name
        // returns true with out left empty, so the element is skipped rather than failing.
        const std::wstring& name = element.first;
        std::shared_ptr<CKWF2ShapeReader> reader;
        if (name == L"polyline") {
            reader = std::make_shared<CKWF2PolyLineReader>();
        } else if (name == L"line") {
            reader = std::make_shared<CKWF2LineReader>();
        } else if (name == L"polygon") {
            reader = std::make_shared<CKWF2TriangleReader>();
        } else if (name == L"rect") {
            reader = std::make_shared<CKWF2RectReader>();
        } else if (name == L"ellipse") {
            reader = std::make_shared<CKWF2CircleReader>();
        } else if (name == L"image") {
            reader = std::make_shared<CKWF2ImageReader>();
        } else {
            return true;
        }
        reader->m_owner = owner;
        // A false from parse becomes an exception, which the handler logs and rethrows after
        // resetting out.
        if (!reader->parse(owner, element)) {
            throw std::runtime_error("shape parse error");
        }
        out = reader;
        return true;
    } catch (const std::exception& e) {
        out.reset();
        KEX_TRACE(Method("CKWF2ReaderFactory", "createShape"));
        KEX_TRACE_ERROR(Method("CKWF2ReaderFactory", "createShape"), e);
        throw;
    }
}

void CKWF2ReaderFactory::registerFixedImageCreator(CXMLPageItem* item, const std::wstring& imagePath,
                                                   const KEXAttributeMap& sizeAttributes,
                                                   const KEXAttributeMap& placementAttributes)
{
    auto creator = std::make_shared<CBGFixedImageCreator>();
    // The delegate is the page that owns the item when that page is a CKWF2PageReader; it is null
    // otherwise, or when there is no item.
    creator->delegate = item ? dynamic_cast<CKWF2PageReader*>(item->m_owner) : nullptr;
    creator->sourceImage = imagePath;
    creator->imageAttributes = sizeAttributes;
    creator->placementAttributes = placementAttributes;
    registerFileCreator(creator);
}
