#include "board/formats/cff/CFFLineReaders.h"

#include "board/engine/KEXLog.h"
#include "board/formats/cff/CFFTransforms.h"

#include <boost/format.hpp>

namespace {

std::string Method(const char* className, const char* method)
{
    return (boost::format("%1%::%2%()") % className % method).str();
}

// What both kinds take over beside their geometry.
void PutStrokeAttributes(const CCFFShapeReader& reader, KEXAttributeMap& out)
{
    std::wstring opacity = reader.svgAttribute(L"stroke-opacity");
    if (opacity.empty()) {
        opacity = L"1.0";
    }
    std::wstring infinity = reader.svgAttribute(L"infinity");
    if (infinity.empty()) {
        infinity = L"0";
    }
    out[L"stroke"] = colorWithOpacity(reader.svgAttribute(L"stroke"), opacity);
    out[L"stroke-width"] = reader.svgAttribute(L"stroke-width");
    out[L"stroke-dasharray"] = reader.svgAttribute(L"stroke-dasharray");
    out[L"stroke-linecap"] = reader.svgAttribute(L"stroke-linecap");
    out[L"stroke-lineshape-start"] = reader.iwbAttribute(L"stroke-lineshape-start");
    out[L"stroke-lineshape-end"] = reader.iwbAttribute(L"stroke-lineshape-end");
    out[L"transform"] = toNativeRotate(reader.svgAttribute(L"transform"));
    out[L"infinity"] = infinity;
    out[L"isNative"] = L"1";
}

} // namespace

bool CCFFPolyLineReader::convertToNative()
{
    try {
        KEXAttributeMap out;
        PutStrokeAttributes(*this, out);
        // The list is read in place: a stroke's points are the bulk of a page.
        static const std::wstring kNone;
        const auto points = svgAttributes.find(L"points");
        std::wstring list =
            transformedPointList(svgAttribute(L"transform"), points == svgAttributes.end() ? kNone : points->second);
        if (takeSourceTexts && points != svgAttributes.end() && list.size() <= points->second.capacity()) {
            // The source list is read no more: its buffer takes the result, so the converted lists of a document
            // need no memory of their own (fresh memory is slow to come by on a loader thread).
            points->second.assign(list);
            out[L"points"] = std::move(points->second);
        } else {
            out[L"points"] = std::move(list);
        }
        m_attributes.swap(out);
        m_elementName = L"slw:polyline";
        KEX_TRACE_ENDED(Method("CCFFPolyLineReader", "convertToNative"), true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFPolyLineReader", "convertToNative"), e);
        return false;
    }
}

bool CCFFLineReader::convertToNative()
{
    try {
        KEXAttributeMap out;
        PutStrokeAttributes(*this, out);
        // A missing coordinate is 0, as in SVG; each is one number.
        const std::wstring x1 = KEXNumberText(cffNumber(svgAttribute(L"x1")));
        const std::wstring y1 = KEXNumberText(cffNumber(svgAttribute(L"y1")));
        const std::wstring x2 = KEXNumberText(cffNumber(svgAttribute(L"x2")));
        const std::wstring y2 = KEXNumberText(cffNumber(svgAttribute(L"y2")));
        const std::wstring moved =
            applyTransformToPoints(svgAttribute(L"transform"), x1 + L"," + y1 + L" " + x2 + L"," + y2);
        const std::vector<std::wstring> ends = splitString(moved, L" ");
        const std::vector<std::wstring> start = splitString(ends.at(0), L",");
        const std::vector<std::wstring> end = splitString(ends.at(1), L",");
        out[L"x1"] = start.at(0);
        out[L"y1"] = start.at(1);
        out[L"x2"] = end.at(0);
        out[L"y2"] = end.at(1);
        m_attributes.swap(out);
        m_elementName = L"slw:line";
        KEX_TRACE_ENDED(Method("CCFFLineReader", "convertToNative"), true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFLineReader", "convertToNative"), e);
        return false;
    }
}
