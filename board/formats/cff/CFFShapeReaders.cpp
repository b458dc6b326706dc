/*
 * Turns the closed shapes of an .iwb page into native items while convertToNative runs. A
 * rectangle becomes an slw:rectangle whose attributes replace the SVG ones. When its paired entry
 * says background="true", it becomes the page colour instead and leaves no item. Polygons, circles
 * and ellipses register a picture creator with the reader factory and become slw:image; the drawn
 * picture's attributes arrive later through onFileCreated and override keys of the same name. Each
 * conversion catches exceptions, traces them and returns false, and an empty m_elementName marks a
 * reader that yields no item.
 */
#include "board/formats/cff/CFFShapeReaders.h"

#include "board/engine/KEXLog.h"
#include "board/formats/cff/CFFDocumentReader.h"
#include "board/formats/cff/CFFTransforms.h"

#include <boost/format.hpp>

namespace {

// Builds the text the trace macros take, e.g. "CCFFRectReader::convertToNative()".
std::string Method(const char* className, const char* method)
{
    return (boost::format("%1%::%2%()") % className % method).str();
}

// Only an empty text falls back; any other text, even one made of spaces, is kept.
std::wstring OrDefault(const std::wstring& text, const wchar_t* fallback)
{
    return text.empty() ? std::wstring(fallback) : text;
}

// The flag comes from the paired iwb:element, not from the SVG attributes, and only the exact text
// "true" counts.
bool IsBackground(const CCFFShapeReader& reader)
{
    return reader.iwbAttribute(L"background") == L"true";
}

// Colours as the renderers read them; an outline of "none" is drawn fully transparent.
void PutPictureColors(const CCFFShapeReader& reader, KEXAttributeMap& map)
{
    map[L"stroke"] = svgColorToRgbText(reader.svgAttribute(L"stroke"));
    // The opacity tests the converted stroke, so it becomes "0" only when svgColorToRgbText gives
    // back "none".
    map[L"stroke-opacity"] = map[L"stroke"] == L"none" ? L"0" : OrDefault(reader.svgAttribute(L"stroke-opacity"), L"1.0");
    map[L"stroke-width"] = reader.svgAttribute(L"stroke-width");
    map[L"stroke-dasharray"] = reader.svgAttribute(L"stroke-dasharray");
    map[L"fill"] = svgColorToRgbText(reader.svgAttribute(L"fill"));
    map[L"fill-opacity"] = OrDefault(reader.svgAttribute(L"fill-opacity"), L"1.0");
}

CXMLReaderFactory* Factory()
{
    // Pictures are registered with the current reader factory; without one this throws, and the
    // calling conversion traces the error and returns false.
    CXMLReaderFactory* factory = KEXGetReaderFactory();
    if (!factory) {
        throw std::runtime_error("reader factory error");
    }
    return factory;
}

} // namespace

// ---- rectangle ------------------------------------------------------------------------------------------------------

bool CCFFRectReader::convertToNative()
{
    // Any thrown error leaves result false, and every path ends in a trace of the result.
    bool result = false;
    try {
        const std::wstring width = svgAttribute(L"width"), height = svgAttribute(L"height");
        // A missing fill counts as "none", and both branches keep "none" as it is.
        const std::wstring fill = OrDefault(svgAttribute(L"fill"), L"none");
        const std::wstring transform = svgAttribute(L"transform");
        if (IsBackground(*this)) {
            // The page colour; the element's opacities do not apply to it.
            if (auto* page = dynamic_cast<CCFFPageReader*>(m_owner)) {
                // When the owner is not a CCFFPageReader, no colour is set, yet the rectangle is
                // still dropped and reported as converted.
                page->setBackgroundColor(fill == L"none" ? std::wstring(L"none") : colorWithOpacity(fill, L"1.0"));
            }
            // With the name cleared, the background leaves no native item behind.
            m_elementName.clear();
            result = true;
        } else {
            // The box comes from applyTransformToRect, so the transform is worked into x, y, width
            // and height; the rotation is kept apart in "transform" below.
            KEXAttributeMap out = applyTransformToRect(transform, svgAttribute(L"x"), svgAttribute(L"y"), width, height);
            out[L"stroke"] = colorWithOpacity(svgAttribute(L"stroke"), OrDefault(svgAttribute(L"stroke-opacity"), L"1.0"));
            out[L"stroke-width"] = OrDefault(svgAttribute(L"stroke-width"), L"1.00");
            out[L"fill"] =
                fill == L"none" ? fill : colorWithOpacity(fill, OrDefault(svgAttribute(L"fill-opacity"), L"1.0"));
            // The texts are compared, not the numbers: "10" against "10" gives a square, while
            // "10" against "10.0" gives a rectangle.
            out[L"rectangle-type"] = width == height ? L"square" : L"rectangle";
            out[L"stroke-dasharray"] = svgAttribute(L"stroke-dasharray");
            out[L"stroke-linejoin"] = svgAttribute(L"stroke-linejoin");
            out[L"stroke-linecap"] = svgAttribute(L"stroke-linecap");
            out[L"transform"] = toNativeRotate(transform);
            out[L"infinity"] = OrDefault(svgAttribute(L"infinity"), L"0");
            out[L"isNative"] = L"1";
            // The swap replaces every earlier attribute, so nothing of the SVG set stays unless it
            // was copied into out.
            m_attributes.swap(out);
            m_elementName = L"slw:rectangle";
            result = true;
        }
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFRectReader", "convertToNative"), e);
    }
    KEX_TRACE_ENDED(Method("CCFFRectReader", "convertToNative"), result);
    return result;
}

void CCFFRectReader::adjustDocumentSize()
{
    if (!IsBackground(*this)) {
        return;
    }
    auto* page = dynamic_cast<CCFFPageReader*>(m_owner);
    if (!page || (page->m_attributes.count(L"width") && page->m_attributes.count(L"height"))) {
        return;
    }
    // The page's owner must be a CCFFDocumentReader, and growDocumentSize gets the width and
    // height texts as written.
    auto* document = dynamic_cast<CCFFDocumentReader*>(page->m_owner);
    if (document && svgAttributes.count(L"width") && svgAttributes.count(L"height")) {
        document->growDocumentSize(svgAttribute(L"width"), svgAttribute(L"height"));
    }
}

// ---- pictures -------------------------------------------------------------------------------------------------------

void CCFFPictureShapeReader::onFileCreated(CFileCreator* creator)
{
    // Each key of the creator's result overwrites the same key here; keys the result lacks stay as
    // they were.
    for (const auto& [key, value] : creator->resultAttributes) {
        m_attributes[key] = value;
    }
}

bool CCFFPolygonReader::convertToNative()
{
    bool result = false;
    try {
        const std::wstring transform = svgAttribute(L"transform");
        // The transform is applied to the point text first, and the count below is taken from that
        // result.
        const std::wstring points = applyTransformToPoints(transform, svgAttribute(L"points"));
        size_t count = 0;
        // Space characters of the transformed text are counted, and three or more of them are
        // needed for a picture.
        for (const wchar_t c : points) {
            count += c == L' ' ? 1 : 0;
        }
        if (count < 3) {
            // Fewer than three points enclose nothing: there is no picture to draw.
            m_elementName.clear();
            result = true;
        } else {
            KEXAttributeMap map;
            PutPictureColors(*this, map);
            map[L"points"] = points;
            map[L"stroke-linejoin"] = OrDefault(svgAttribute(L"stroke-linejoin"), L"miter");
            // The picture is drawn later from map, and its attributes come back through
            // onFileCreated, so only the rotation and infinity flag are set here and m_attributes
            // is not cleared.
            registerPolygonImageCreator(Factory(), this, map);
            m_attributes[L"transform"] = toNativeRotate(transform);
            m_attributes[L"infinity"] = OrDefault(svgAttribute(L"infinity"), L"0");
            m_elementName = L"slw:image";
            result = true;
        }
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFPolygonReader", "convertToNative"), e);
    }
    KEX_TRACE_ENDED(Method("CCFFPolygonReader", "convertToNative"), result);
    return result;
}

void CCFFCircleImageReader::clear()
{
    // The shape kind is reset before the base clear, so a reused reader reads the ellipse radii
    // unless it is told again that it is a circle.
    isCircle = false;
    CCFFPictureShapeReader::clear();
}

bool CCFFCircleImageReader::convertToNative()
{
    bool result = false;
    try {
        // Missing numbers are SVG's defaults: a centre of 0, and a radius of 0, which draws nothing.
        const double cx = cffNumber(svgAttribute(L"cx")), cy = cffNumber(svgAttribute(L"cy"));
        // A circle reads "r" for both radii, which makes rx and ry equal.
        const double rx = cffNumber(svgAttribute(isCircle ? L"r" : L"rx"));
        const double ry = cffNumber(svgAttribute(isCircle ? L"r" : L"ry"));
        // The negated tests also drop a radius that is not a number, because every comparison with
        // NaN is false.
        if (!(rx > 0) || !(ry > 0)) {
            m_elementName.clear();
            result = true;
        } else {
            // Example: cx 50, cy 40 and r 10 give the drawn picture x 40, y 30, width 20 and
            // height 20.
            const std::wstring X = KEXNumberText(cx - rx), Y = KEXNumberText(cy - ry);
            const std::wstring W = KEXNumberText(rx * 2), H = KEXNumberText(ry * 2);
            KEXAttributeMap map;
            PutPictureColors(*this, map);
            map[L"x"] = X;
            map[L"y"] = Y;
            map[L"width"] = W;
            map[L"height"] = H;
            registerEllipseImageCreator(Factory(), this, map);

            // The item holds the outline too: the box grown by one stroke width on every side.
            const double s = cffNumber(svgAttribute(L"stroke-width"));
            // With a stroke width of 2, that picture sits in an item at x 38, y 28, width 24 and
            // height 24; without a stroke width the growth is 0.
            const std::wstring width = KEXNumberText(cffNumber(W) + 2 * s);
            const std::wstring height = KEXNumberText(cffNumber(H) + 2 * s);
            const std::wstring transform = svgAttribute(L"transform");
            KEXAttributeMap out = applyTransformToRect(transform, KEXNumberText(cffNumber(X) - s),
                                                       KEXNumberText(cffNumber(Y) - s), width, height);
            out[L"transform"] = toNativeRotate(transform);
            out[L"infinity"] = OrDefault(svgAttribute(L"infinity"), L"0");
            // The swap drops every other attribute; the picture's own attributes arrive later
            // through onFileCreated.
            m_attributes.swap(out);
            m_elementName = L"slw:image";
            result = true;
        }
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFCircleImageReader", "convertToNative"), e);
    }
    KEX_TRACE_ENDED(Method("CCFFCircleImageReader", "convertToNative"), result);
    return result;
}
