// Elements of the vector kinds: freehand stroke, straight line, ellipse, rectangle and triangle.
#include "board/document/SLWBezierPath.h"
#include "board/document/SLWCircle.h"
#include "board/document/SLWContentXml.h"
#include "board/document/SLWLine.h"
#include "board/document/SLWRectangle.h"
#include "board/document/SLWTriangle.h"
#include "board/document/SLWXmlUtil.h"

#include <utility>
#include <vector>

using Gdiplus::PointF;
using slwxml::Steps;

namespace {

bool InCoordinateRange(float v)
{
    // Values outside ±32767 make the element unreadable.
    return v >= -32767.0f && v <= 32767.0f;
}

// A required coordinate: absent, not a number or out of range skips the element.
int ReadCoordinate(CSLWContentXml* reader, IXMLDOMElement* element, const wchar_t* name, float& value)
{
    if (!reader->GetFloatAttribute(element, name, value) || !InCoordinateRange(value))
        return XML_READ_SKIPPED;
    return XML_READ_OK;
}

// The regular flag from "ellipse-type" / "rectangle-type": 1 for the regular name, 0 for the plain one, 0 with a
// correction for anything else.
int ReadShapeType(CSLWContentXml* reader, IXMLDOMElement* element, const wchar_t* name, const wchar_t* regular,
                  const wchar_t* plain, int& flag)
{
    // The flag is reset first, so a missing or unknown word leaves the plain shape.
    flag = 0;
    CString text;
    // A missing attribute is corrected, not skipped: the element still loads as the plain shape.
    if (!reader->GetAttribute(element, name, text))
        return XML_READ_CORRECTED;
    if (text.CompareNoCase(regular) == 0) {
        flag = 1;
        return XML_READ_OK;
    }
    return text.CompareNoCase(plain) == 0 ? XML_READ_OK : XML_READ_CORRECTED;
}

} // namespace

// ---- Freehand stroke ----

int CSLWBezierPath::ReadPoints(CSLWContentXml* reader, IXMLDOMElement* element)
{
    // The points are most of a document's bytes: they are read straight from the document's UTF-8.
    std::string_view s;
    // Without points there is no stroke, so the element is skipped.
    if (!reader->GetAttributeUtf8(element, L"points", s))
        return XML_READ_SKIPPED;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    // One buffer per thread for the numbers: a document's thousands of point lists would otherwise grow and free
    // a fresh one each, which leaves the allocator sorting through the pieces.
    thread_local std::vector<float> numbers;
    // clear keeps the capacity from the last list, so the buffer is reused.
    numbers.clear();
    // The destructor runs on every return. A buffer grown past 1 << 20 floats (4 MiB) is released
    // rather than kept for the thread.
    struct KeepSmall {
        ~KeepSmall()
        {
            if (numbers.capacity() > (size_t{1} << 20)) // an exceptional list's memory is not kept
                std::vector<float>().swap(numbers);
        }
    } keepSmall;
    if (!ParseNumberList(s, numbers))
        return XML_READ_SKIPPED;
    // A single coordinate out of range skips the whole stroke.
    for (float value : numbers) {
        if (!InCoordinateRange(value))
            return XML_READ_SKIPPED;
    }
    // Numbers come as x, y pairs, so an odd count or fewer than two skips the element.
    if (numbers.size() < 2 || numbers.size() % 2 != 0)
        return XML_READ_SKIPPED;
    // The extra slot leaves room for the dot's second point.
    m_points.reserve(m_points.size() + numbers.size() / 2 + 1);
    // Points are appended to whatever m_points already holds.
    for (size_t i = 0; i < numbers.size(); i += 2)
        m_points.emplace_back(numbers[i], numbers[i + 1]);
    // A dot is drawn as a stroke of one pixel.
    if (numbers.size() == 2)
        m_points.emplace_back(numbers[0] + 1.0f, numbers[1] + 1.0f);
    m_bFinished = 1;
    return XML_READ_OK;
}

int CSLWBezierPath::WritePoints(CSLWContentXml* writer, IXMLDOMElement* element)
{
    std::string text;
    // Reserves 24 chars per point as a starting size for the text.
    text.reserve(m_points.size() * 24);
    for (const PointF& p : m_points) {
        // Every number is comma-separated, pairs included: "x1,y1,x2,y2".
        if (!text.empty())
            text += ',';
        AppendNumberText(text, p.X);
        text += ',';
        AppendNumberText(text, p.Y);
    }
    return writer->SetAttributeUtf8(element, L"points", text) ? 0 : XML_WRITE_FAILED;
}

int CSLWBezierPath::ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int, int, GraphicRenderCallback, void*)
{
    Steps s;
    // The chain stops at the first step for which Add returns false, and Result gives the combined
    // outcome.
    s.Add(ReadStrokeAttributes(reader, element)) && s.Add(ReadPoints(reader, element)) &&
        s.Add(ReadDashArray(reader, element)) && s.Add(ReadLineCap(reader, element)) &&
        s.Add(ReadLineShapes(reader, element));
    return s.Result();
}

int CSLWBezierPath::WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int, int, int)
{
    Steps s;
    s.Add(WritePoints(writer, element)) && s.Add(WriteStrokeAttributes(writer, element)) &&
        s.Add(WriteDashArray(writer, element)) && s.Add(WriteLineCap(writer, element)) &&
        s.Add(WriteLineShapes(writer, element));
    return s.Result();
}

// ---- Straight line ----

int CSLWLine::ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int, int, GraphicRenderCallback, void*)
{
    Steps s;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The points are set only when every step passes, so a skipped line keeps its old points.
    if (s.Add(ReadStrokeAttributes(reader, element)) && s.Add(ReadDashArray(reader, element)) &&
        s.Add(ReadLineCap(reader, element)) && s.Add(ReadLineShapes(reader, element)) &&
        s.Add(ReadCoordinate(reader, element, L"x1", x1)) && s.Add(ReadCoordinate(reader, element, L"y1", y1)) &&
        s.Add(ReadCoordinate(reader, element, L"x2", x2)) && s.Add(ReadCoordinate(reader, element, L"y2", y2))) {
        m_points = {PointF(x1, y1), PointF(x2, y2)};
    }
    return s.Result();
}

int CSLWLine::WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int, int, int)
{
    // A line must have exactly two points to be written.
    if (m_points.size() != 2)
        return XML_WRITE_FAILED;
    // The coordinates are written first, and any failure returns at once.
    if (!writer->SetFloatAttribute(element, L"x1", m_points[0].X) ||
        !writer->SetFloatAttribute(element, L"y1", m_points[0].Y) ||
        !writer->SetFloatAttribute(element, L"x2", m_points[1].X) ||
        !writer->SetFloatAttribute(element, L"y2", m_points[1].Y))
        return XML_WRITE_FAILED;
    Steps s;
    s.Add(WriteStrokeAttributes(writer, element)) && s.Add(WriteDashArray(writer, element)) &&
        s.Add(WriteLineCap(writer, element)) && s.Add(WriteLineShapes(writer, element));
    return s.Result();
}

// ---- Ellipse and rectangle ----

namespace {

// Ellipse and rectangle share their layout; only the shape attribute's name and words differ.
struct ShapeWords {
    const wchar_t* attribute;
    const wchar_t* regular;
    const wchar_t* plain;
};
// Each entry holds the attribute name, the word for the regular shape, then the word for the plain
// one.
constexpr ShapeWords kEllipseWords{L"ellipse-type", L"circle", L"ellipse"};
constexpr ShapeWords kRectangleWords{L"rectangle-type", L"square", L"rectangle"};

int ReadBoxShape(CSLWGraphic& shape, int& regular, const ShapeWords& words, CSLWContentXml* reader,
                 IXMLDOMElement* element)
{
    Steps s;
    // The flag comes first: it decides whether the box is made square.
    s.Add(ReadShapeType(reader, element, words.attribute, words.regular, words.plain, regular)) &&
        s.Add(shape.ReadRectAttributes(reader, element)) && s.Add(shape.ReadStrokeAttributes(reader, element)) &&
        s.Add(shape.ReadDashArray(reader, element)) && s.Add(shape.ReadLineCap(reader, element)) &&
        s.Add(shape.ReadFillAttribute(reader, element, L"fill"));
    return s.Result();
}

int WriteBoxShape(CSLWGraphic& shape, BOOL regular, const ShapeWords& words, CSLWContentXml* writer,
                  IXMLDOMElement* element)
{
    Steps s;
    if (s.Add(shape.WriteRectAttributes(writer, element)) && s.Add(shape.WriteStrokeAttributes(writer, element)) &&
        s.Add(shape.WriteDashArray(writer, element)) && s.Add(shape.WriteLineCap(writer, element)) &&
        s.Add(shape.WriteFillAttribute(writer, element, L"fill"))) {
        // The shape-type attribute is written only when all other writes passed.
        s.Add(writer->SetAttribute(element, words.attribute, regular ? words.regular : words.plain) ? 0
                                                                                                    : XML_WRITE_FAILED);
    }
    return s.Result();
}

} // namespace

int CSLWCircle::ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int, int, GraphicRenderCallback, void*)
{
    // m_bRegular is passed by reference, so ReadShapeType sets it directly.
    return ReadBoxShape(*this, m_bRegular, kEllipseWords, reader, element);
}

int CSLWCircle::WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int, int, int)
{
    return WriteBoxShape(*this, IsRegular(), kEllipseWords, writer, element);
}

int CSLWRectangle::ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int, int, GraphicRenderCallback, void*)
{
    return ReadBoxShape(*this, m_bRegular, kRectangleWords, reader, element);
}

int CSLWRectangle::WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int, int, int)
{
    return WriteBoxShape(*this, IsRegular(), kRectangleWords, writer, element);
}

// ---- Triangle ----

int CSLWTriangle::ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int, int, GraphicRenderCallback, void*)
{
    Steps s;
    // When the chain stops early, its result returns before the orientation is read.
    if (!(s.Add(ReadRectAttributes(reader, element)) && s.Add(ReadStrokeAttributes(reader, element)) &&
          s.Add(ReadDashArray(reader, element)) && s.Add(ReadLineCap(reader, element)) &&
          s.Add(ReadFillAttribute(reader, element, L"fill"))))
        return s.Result();
    m_nTriangleType = 0;
    CString text;
    const bool present = reader->GetAttribute(element, L"triangle-type", text) != FALSE;
    // "lower" gives 1; "upper" keeps 0; a missing or other word keeps 0 and marks the read as
    // corrected.
    if (present && text.CompareNoCase(L"lower") == 0)
        m_nTriangleType = 1;
    else if (!present || text.CompareNoCase(L"upper") != 0)
        s.Add(XML_READ_CORRECTED);
    // The box does not keep the corner order; the orientation restores it: the apex row comes first.
    PointF& a = m_points[0];
    PointF& b = m_points[1];
    const bool apexAbove = m_nTriangleType == 0;
    // Example for upper with a.Y = 50 and b.Y = 10: the swap makes the apex row 10.
    if (apexAbove ? a.Y > b.Y : a.Y < b.Y)
        std::swap(a.Y, b.Y);
    return s.Result();
}

int CSLWTriangle::WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int, int, int)
{
    Steps s;
    if (s.Add(WriteRectAttributes(writer, element)) && s.Add(WriteStrokeAttributes(writer, element)) &&
        s.Add(WriteDashArray(writer, element)) && s.Add(WriteLineCap(writer, element)) &&
        s.Add(WriteFillAttribute(writer, element, L"fill"))) {
        // 1 is written as "lower" and any other value as "upper".
        s.Add(writer->SetAttribute(element, L"triangle-type", m_nTriangleType == 1 ? L"lower" : L"upper")
                  ? 0
                  : XML_WRITE_FAILED);
    }
    return s.Result();
}
