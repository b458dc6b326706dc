// The frame of every object element of the native document XML, the attribute groups the kinds share, and the
// element factory.
#include "board/document/SLWContentXml.h"
#include "board/document/SLWGraphic.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWXmlUtil.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

using Gdiplus::PointF;

namespace {

// Range of coordinates the document accepts.
constexpr float kMaxCoordinate = 32767.0f;

// Holders of each picture inside an object tree.
void CountPictureHolders(const CSLWGraphic* object, std::map<const CSLWImageData*, int>& holders)
{
    if (object == nullptr)
        return;
    if (object->m_nType == GRAPHIC_IMAGE) {
        if (const auto* image = dynamic_cast<const CSLWImage*>(object); image != nullptr && image->m_pData != nullptr)
            ++holders[image->m_pData];
    } else if (object->m_nType == GRAPHIC_GROUP) {
        if (const auto* group = dynamic_cast<const CSLWGroup*>(object))
            for (const CSLWGraphic* child : group->m_children)
                CountPictureHolders(child, holders);
    }
}

// The reader's picture list names pictures it does not own. Before a half-read object is dropped, the pictures
// that die with it leave the list, so that a later element naming the same file loads it again instead of
// sharing freed pixels.
void ForgetDyingPictures(CSLWContentXml* reader, const CSLWGraphic* object)
{
    if (reader == nullptr || object == nullptr)
        return;
    std::map<const CSLWImageData*, int> holders;
    CountPictureHolders(object, holders);
    for (const auto& [data, count] : holders) {
        if (count < data->m_nRefCount)
            continue;
        for (INT_PTR i = reader->m_imageFiles.GetSize() - 1; i >= 0; --i)
            if (reader->m_imageFiles[i].m_pData == data)
                reader->m_imageFiles.RemoveAt(i);
    }
}

bool InCoordinateRange(float v)
{
    return v >= -kMaxCoordinate && v <= kMaxCoordinate;
}

} // namespace

int CreateGraphicFromXml(CSLWGraphic** object, CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth,
                         int pageHeight, GraphicRenderCallback callback, void* context)
{
    if (object == nullptr)
        return XML_READ_CORRECTED;
    *object = nullptr;
    int type = 0;
    if (GetElementType(element, type) != XML_ELEMENT_OBJECT)
        return XML_READ_CORRECTED;
    std::unique_ptr<CSLWGraphic> created(CSLWGraphic::CreateForType(type));
    if (!created)
        return XML_READ_CORRECTED;

    int result = 0;
    try {
        result = CSLWGraphic::ReadXmlCommon(created.get(), reader, element, pageWidth, pageHeight, callback, context);
    } catch (...) {
        // The page reader handles the failure; the object goes with the unwinding.
        ForgetDyingPictures(reader, created.get());
        throw;
    }
    if (StopsSequence(result)) {
        ForgetDyingPictures(reader, created.get());
        return result;
    }

    if (created->m_nType == GRAPHIC_GROUP) {
        auto* group = static_cast<CSLWGroup*>(created.get());
        if (group->GetChildCount() == 0)
            return CombineResults(result, XML_READ_CORRECTED);
        if (group->GetChildCount() == 1) {
            // A group of one is just its member, which already carries the group's turn.
            std::unique_ptr<CSLWGraphic> only(group->m_children[0]);
            group->m_children.RemoveAll();
            *object = only.release();
            return CombineResults(result, XML_READ_CORRECTED);
        }
    }
    *object = created.release();
    return result;
}

int CSLWGraphic::ReadXmlCommon(CSLWGraphic* object, CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth,
                               int pageHeight, GraphicRenderCallback callback, void* context)
{
    // The "infinity" value is truncated to an int flag, so 1.7 gives 1 and 0.4 gives 0. A missing
    // attribute also gives 0.
    object->ReadTransform(reader, element); // a missing or odd "transform" is simply no turn
    float infinite = 0.0f;
    object->m_bInfinite = reader->GetFloatAttribute(element, L"infinity", infinite) ? slwxml::TruncToInt(infinite) : 0;

    // The kind's own reader fills the object's points and style. Only its result decides whether
    // the read goes on, since the value returned by ReadTransform is not combined into it.
    const int result = object->ReadXml(reader, element, pageWidth, pageHeight, callback, context);
    if (StopsSequence(result))
        return result;

    int groupAngle = 0;
    if (object->m_nType == GRAPHIC_GROUP) {
        auto* group = static_cast<CSLWGroup*>(object);
        // The members are stored unturned; the group is framed unturned and then turned with them.
        groupAngle = group->m_nRotation;
        group->m_nRotation = 0;
        group->UpdateFrame();
        group->UpdateHandles();
    } else {
        object->UpdateFrame();
        object->UpdateHandles();
    }
    // The committed points are a copy of the points as read, taken before any group turn is
    // applied below.
    object->m_committed = object->m_points;

    // The set-aside angle is applied as a pending rotation about the new frame's centre. That
    // turns every member, and ApplyGroupTransform adds it to the group's zeroed m_nRotation, so a
    // group read with 90 ends at 90 again.
    if (groupAngle != 0) {
        object->m_nPendingRotation = groupAngle;
        object->m_ptPivot = object->m_ptCenter;
        object->ApplyTransform(nullptr, nullptr, FALSE);
    }
    return result;
}

int CSLWGraphic::WriteXmlCommon(CSLWGraphic* object, CSLWContentXml* writer, IXMLDOMElement* parent, int depth,
                                int pageWidth, int pageHeight)
{
    IXMLDOMElement element;
    // A kind without an element is left out of the document; the rest is still written.
    if (!writer->CreateElement(element, XML_ELEMENT_OBJECT, object->m_nType))
        return 0;
    object->WriteTransform(writer, &element);
    // Infinite duplicates are a session feature: a saved object never comes back as one.
    if (!writer->SetFloatAttribute(&element, L"infinity", 0.0f))
        return XML_WRITE_FAILED;
    const int result = object->WriteXml(writer, &element, depth, pageWidth, pageHeight);
    // On a stopping result the element is never attached, so a partly written object leaves
    // nothing in the parent.
    if (StopsSequence(result))
        return result;
    // The indent goes in before the element, so each object starts on its own indented line at the
    // given depth.
    writer->AppendIndent(parent, depth);
    parent->appendChild(element);
    return result;
}

// All four numbers are required. A missing one skips the element rather than guessing a box.
int CSLWGraphic::ReadRectAttributes(CSLWContentXml* reader, IXMLDOMElement* element)
{
    float x = 0, y = 0, w = 0, h = 0;
    if (!reader->GetFloatAttribute(element, L"x", x) || !reader->GetFloatAttribute(element, L"y", y) ||
        !reader->GetFloatAttribute(element, L"width", w) || !reader->GetFloatAttribute(element, L"height", h))
        return XML_READ_SKIPPED;
    // Position must lie within ±32767, and width and height must be above 0 and at most 32767.
    // Zero sizes fail, and NaN fails every comparison.
    if (!InCoordinateRange(x) || !InCoordinateRange(y) || !(w > 0 && w <= kMaxCoordinate) ||
        !(h > 0 && h <= kMaxCoordinate))
        return XML_READ_SKIPPED;
    int result = XML_READ_OK;
    // A regular shape keeps its width as its height. For example, x=10, y=10, w=40, h=30 gives
    // corners (10,10) and (50,50) with a corrected result.
    if (IsRegular() && h != w) {
        h = w;
        result = XML_READ_CORRECTED;
    }
    // The box becomes two corners appended to m_points. This is the pair WriteRectAttributes later
    // expects, since it refuses any other point count.
    m_points.emplace_back(x, y);
    m_points.emplace_back(x + w, y + h);
    return result;
}

int CSLWGraphic::WriteRectAttributes(CSLWContentXml* writer, IXMLDOMElement* element)
{
    if (m_points.size() != 2)
        return XML_WRITE_FAILED;
    const PointF& a = m_points[0];
    const PointF& b = m_points[1];
    // The corners may be in either order, so min and fabs restore a box. For example, (50,10) and
    // (10,40) write x=10, y=10, width 40, height 30.
    const float w = std::fabs(b.X - a.X);
    const float h = IsRegular() ? w : std::fabs(b.Y - a.Y);
    if (!writer->SetFloatAttribute(element, L"x", std::min(a.X, b.X)) ||
        !writer->SetFloatAttribute(element, L"y", std::min(a.Y, b.Y)) ||
        !writer->SetFloatAttribute(element, L"width", w) || !writer->SetFloatAttribute(element, L"height", h))
        return XML_WRITE_FAILED;
    return 0;
}

int CSLWGraphic::ReadStrokeAttributes(CSLWContentXml* reader, IXMLDOMElement* element)
{
    int result = XML_READ_OK;
    float width = 1.0f;
    // A missing width falls back to 1 and the result is marked corrected.
    if (!reader->GetFloatAttribute(element, L"stroke-width", width)) {
        width = 1.0f;
        result = XML_READ_CORRECTED;
    }
    int isNone = 0;
    Gdiplus::ARGB color = 0;
    // A missing or unreadable colour falls back to opaque black, 0xFF000000, and the loss is
    // reported.
    if (!reader->GetColorAttribute(element, L"stroke", isNone, color)) {
        color = 0xFF000000;
        result = XML_READ_CORRECTED;
    }
    // A "none" stroke is stored as colour 0, whatever colour value came with it.
    m_clrStroke = isNone ? 0 : color;
    // The width is clamped to 1..1000 and then truncated. So 0.5 gives 1, 2.9 gives 2, and 1500
    // gives 1000.
    if (width < 1.0f) {
        width = 1.0f;
        result = XML_READ_CORRECTED;
    } else if (width > 1000.0f) {
        width = 1000.0f;
        result = XML_READ_CORRECTED;
    }
    m_nStrokeWidth = slwxml::TruncToInt(width);
    return result;
}

int CSLWGraphic::WriteStrokeAttributes(CSLWContentXml* writer, IXMLDOMElement* element)
{
    // The stored integer width is written back as a float, so a read of 2.9 saves as 2.
    if (!writer->SetFloatAttribute(element, L"stroke-width", static_cast<float>(m_nStrokeWidth)) ||
        !writer->SetColorAttribute(element, L"stroke", m_clrStroke))
        return XML_WRITE_FAILED;
    return 0;
}

namespace {

// The style texts are carried, not interpreted: a present attribute replaces the text, an absent one keeps it.
void ReadText(CSLWContentXml* reader, IXMLDOMElement* element, const wchar_t* name, CString& text)
{
    CString value;
    if (reader->GetAttribute(element, name, value))
        text = value;
}

} // namespace

int CSLWGraphic::ReadDashArray(CSLWContentXml* reader, IXMLDOMElement* element)
{
    ReadText(reader, element, L"stroke-dasharray", m_strDashArray);
    return XML_READ_OK;
}

int CSLWGraphic::WriteDashArray(CSLWContentXml* writer, IXMLDOMElement* element)
{
    return writer->SetAttribute(element, L"stroke-dasharray", m_strDashArray) ? 0 : XML_WRITE_FAILED;
}

int CSLWGraphic::ReadLineCap(CSLWContentXml* reader, IXMLDOMElement* element)
{
    ReadText(reader, element, L"stroke-linecap", m_strLineCap);
    return XML_READ_OK;
}

int CSLWGraphic::WriteLineCap(CSLWContentXml* writer, IXMLDOMElement* element)
{
    return writer->SetAttribute(element, L"stroke-linecap", m_strLineCap) ? 0 : XML_WRITE_FAILED;
}

int CSLWGraphic::ReadLineShapes(CSLWContentXml* reader, IXMLDOMElement* element)
{
    ReadText(reader, element, L"stroke-lineshape-start", m_strStartShape);
    ReadText(reader, element, L"stroke-lineshape-end", m_strEndShape);
    return XML_READ_OK;
}

int CSLWGraphic::WriteLineShapes(CSLWContentXml* writer, IXMLDOMElement* element)
{
    if (!writer->SetAttribute(element, L"stroke-lineshape-start", m_strStartShape) ||
        !writer->SetAttribute(element, L"stroke-lineshape-end", m_strEndShape))
        return XML_WRITE_FAILED;
    return 0;
}

int CSLWGraphic::ReadFillAttribute(CSLWContentXml* reader, IXMLDOMElement* element, const wchar_t* name)
{
    int isNone = 0;
    Gdiplus::ARGB color = 0;
    // A missing fill means no fill (0) and is reported as corrected.
    if (!reader->GetColorAttribute(element, name, isNone, color)) {
        m_clrFill = 0;
        return XML_READ_CORRECTED;
    }
    m_clrFill = isNone ? 0 : color;
    // A filled shape has one colour for its outline and its inside.
    if (std::wstring_view(name) == L"fill" && m_clrFill != 0 && m_clrFill != m_clrStroke) {
        m_clrStroke = m_clrFill;
        return XML_READ_CORRECTED;
    }
    return XML_READ_OK;
}

int CSLWGraphic::WriteFillAttribute(CSLWContentXml* writer, IXMLDOMElement* element, const wchar_t* name)
{
    return writer->SetColorAttribute(element, name, m_clrFill) ? 0 : XML_WRITE_FAILED;
}

int CSLWGraphic::ReadTransform(CSLWContentXml* reader, IXMLDOMElement* element)
{
    // The turn is reset first, so every rejected text below leaves the object unturned.
    m_nRotation = 0;
    CString text;
    if (!reader->GetAttribute(element, L"transform", text))
        return XML_READ_CORRECTED;
    // The text is lowercased, so "ROTATE(45)" is accepted like "rotate(45)".
    text.MakeLower();
    const std::wstring& s = text.Str();
    static constexpr std::wstring_view kPrefix = L"rotate(";
    // The text must start with "rotate(" and its first ')' must be its last character.
    // "rotate(45)" passes, while "rotate(45) " and "rotate(4)5)" do not.
    if (s.compare(0, kPrefix.size(), kPrefix) != 0 || s.find(L')') != s.size() - 1)
        return XML_READ_CORRECTED;
    const size_t begin = s.find_first_not_of(kPrefix);
    const size_t end = s.find_last_not_of(L')');
    if (begin == std::wstring::npos || end == std::wstring::npos || end < begin)
        return XML_READ_CORRECTED;
    const CString number(s.substr(begin, end - begin + 1));
    // The text between the brackets must pass the number check before it is parsed.
    if (!CheckNumberText(number, false))
        return XML_READ_CORRECTED;
    m_nRotation = slwxml::ReadAngle(ParseNumber(number));
    return XML_READ_OK;
}

int CSLWGraphic::WriteTransform(CSLWContentXml* writer, IXMLDOMElement* element)
{
    // The turn is always written, even when it is 0, as "rotate(...)" around the formatted number.
    const CString text = L"rotate(" + FormatNumberText(static_cast<float>(m_nRotation)) + L")";
    return writer->SetAttribute(element, L"transform", text) ? 0 : XML_WRITE_FAILED;
}
