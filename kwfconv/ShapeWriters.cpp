// The five vector element writers. slwboard's KWF2 reader reads their output back, so every character of it is
// fixed: four blanks, the element, its attributes in a fixed order, "/>".
#include "kwfconv/PageConverter.h"

#include <cmath>
#include <cstdlib>

namespace kwfconv {

namespace {

class ElementText {
  public:
    explicit ElementText(std::string_view name) : m_text("    <") { m_text.append(name); }
    ElementText& Attr(std::string_view name, std::string_view value)
    {
        m_text.append(" ").append(name).append("=\"").append(value).append("\"");
        return *this;
    }
    std::string Close() { return m_text + "/>"; }

  private:
    std::string m_text;
};

// Path data between the first "M " and the first " Z" after it, without the "L " commands: the closed paths of
// lines, triangles and rectangles.
std::string ClosedPathNumbers(const std::string& d)
{
    return RemoveAll(GetBetween(d, "M ", " Z"), "L ");
}

} // namespace

std::string PageConverter::WriteLineElement(std::string elementText, Matrix6 transform)
{
    StyleRecord r;
    ParseStyle(elementText, r);
    const std::string id = NextId(); // used up even when the path turns out not to be a line
    const std::vector<std::string> t = SplitText(ClosedPathNumbers(r.d), ' ');
    if (t.size() != 4)
        return {};
    const std::string x1 = Coordinate(t[0]), y1 = Coordinate(t[1]), x2 = Coordinate(t[2]), y2 = Coordinate(t[3]);
    return ElementText("line")
        .Attr("id", id)
        .Attr("stroke", r.stroke)
        .Attr("stroke-width", ConvertStrokeWidth(r.strokeWidth))
        .Attr("fill", r.fill)
        .Attr("stroke-linecap", r.strokeLinecap)
        .Attr("x1", x1)
        .Attr("y1", y1)
        .Attr("x2", x2)
        .Attr("y2", y2)
        .Attr("transform", "matrix(" + ComposeTransform(r, transform) + ")")
        .Close();
}

std::string PageConverter::WritePolylineElement(std::string elementText, Matrix6 transform)
{
    StyleRecord r;
    ParseStyle(elementText, r);
    const std::string id = NextId();
    const std::vector<std::string> t = SplitText(RemoveAll(RemoveAll(RemoveAll(r.d, "M "), "L "), " Z"), ' ');
    // The point count comes from the capital L of the whole element text, not only of its path.
    const std::size_t n = CountChar(elementText, 'L') + 1;
    if (t.size() != 2 * n)
        return {};
    std::string points;
    for (std::size_t i = 0; i < n; ++i)
        points += Coordinate(t[2 * i]) + "," + Coordinate(t[2 * i + 1]) + " ";
    ElementText e("polyline");
    e.Attr("id", id)
        .Attr("stroke", r.stroke)
        .Attr("stroke-width", ConvertStrokeWidth(r.strokeWidth))
        .Attr("fill", r.fill);
    if (r.strokeOpacity != "1")
        e.Attr("opacity", r.strokeOpacity);
    return e.Attr("stroke-linecap", r.strokeLinecap)
        .Attr("stroke-linejoin", r.strokeLinejoin)
        .Attr("points", points)
        .Attr("transform", "matrix(" + ComposeTransform(r, transform) + ")")
        .Close();
}

std::string PageConverter::WritePolygonElement(std::string fillPath, std::string partner, bool hasPartner,
                                               Matrix6 transform)
{
    return WriteFillShape(FillShape::Polygon, std::move(fillPath), std::move(partner), hasPartner,
                          std::move(transform));
}

std::string PageConverter::WriteRectElement(std::string fillPath, std::string partner, bool hasPartner,
                                            Matrix6 transform)
{
    return WriteFillShape(FillShape::Rect, std::move(fillPath), std::move(partner), hasPartner, std::move(transform));
}

std::string PageConverter::WriteEllipseElement(std::string fillPath, std::string partner, bool hasPartner,
                                               Matrix6 transform)
{
    return WriteFillShape(FillShape::Ellipse, std::move(fillPath), std::move(partner), hasPartner,
                          std::move(transform));
}

std::string PageConverter::WriteFillShape(FillShape shape, std::string fillPath, std::string partner, bool hasPartner,
                                          Matrix6 transform)
{
    StyleRecord r;
    ParseStyle(fillPath, r);
    if (hasPartner) {
        // The partner line is the separate fill of the same outline: its colour paints both.
        StyleRecord r2;
        ParseStyle(partner, r2);
        r.fill = r2.fill;
        r.stroke = r2.fill;
    }
    const std::string id = NextId();

    const char* name = nullptr;
    std::vector<std::string> t;
    std::size_t required = 0;
    switch (shape) {
    case FillShape::Polygon:
        name = "polygon", required = 6, t = SplitText(ClosedPathNumbers(r.d), ' ');
        break;
    case FillShape::Rect:
        name = "rect", required = 8, t = SplitText(ClosedPathNumbers(r.d), ' ');
        break;
    case FillShape::Ellipse:
        // A start point and four cubic segments; an ellipse path is not closed with Z.
        name = "ellipse", required = 26, t = SplitText(RemoveAll(RemoveAll(r.d, "M "), "C "), ' ');
        break;
    }
    if (t.size() != required)
        return {};

    ElementText e(name);
    std::string geometry[4];
    if (shape == FillShape::Polygon) {
        for (std::size_t i = 0; i < 3; ++i)
            geometry[0] += Coordinate(t[2 * i]) + "," + Coordinate(t[2 * i + 1]) + " ";
    } else if (shape == FillShape::Rect) {
        // Only the first and the third corner count; the difference is scaled before it is truncated.
        const double x0 = ReadDouble(t[0]), y0 = ReadDouble(t[1]), x2 = ReadDouble(t[4]), y2 = ReadDouble(t[5]);
        geometry[0] = std::to_string(TruncateToInt(scale * std::min(x0, x2)));
        geometry[1] = std::to_string(TruncateToInt(scale * std::min(y0, y2)));
        geometry[2] = std::to_string(std::llabs(TruncateToInt((x2 - x0) * scale)));
        geometry[3] = std::to_string(std::llabs(TruncateToInt((y2 - y0) * scale)));
    } else {
        // The path starts at one end of the horizontal axis and passes the four quarter points.
        const double x0 = ReadDouble(t[0]), y0 = ReadDouble(t[1]), x1 = ReadDouble(t[6]), y3 = ReadDouble(t[19]);
        geometry[0] = Coordinate(t[6]);
        geometry[1] = Coordinate(t[1]);
        geometry[2] = std::to_string(TruncateToInt(std::fabs(x0 - x1) * scale));
        geometry[3] = std::to_string(TruncateToInt(std::fabs(y0 - y3) * scale));
    }

    e.Attr("id", id)
        .Attr("stroke", r.stroke)
        .Attr("stroke-width", ConvertStrokeWidth(r.strokeWidth))
        .Attr("fill", r.fill);
    if (hasPartner)
        e.Attr("fill-rule", "nonzero");
    switch (shape) {
    case FillShape::Polygon:
        e.Attr("stroke-linejoin", r.strokeLinejoin).Attr("points", geometry[0]);
        break;
    case FillShape::Rect:
        e.Attr("x", geometry[0]).Attr("y", geometry[1]).Attr("width", geometry[2]).Attr("height", geometry[3]);
        break;
    case FillShape::Ellipse:
        e.Attr("cx", geometry[0]).Attr("cy", geometry[1]).Attr("rx", geometry[2]).Attr("ry", geometry[3]);
        break;
    }
    return e.Attr("transform", "matrix(" + ComposeTransform(r, transform) + ")").Close();
}

} // namespace kwfconv
