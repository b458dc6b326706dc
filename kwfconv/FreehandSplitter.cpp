// A long freehand stroke becomes several polylines: every inner vertex costs according to how sharply the stroke
// turns there and how wide it is, and a piece is cut once its running cost passes the limit.
#include "kwfconv/PageConverter.h"

#include <cmath>

namespace kwfconv {

namespace {

constexpr double kInitialCost = 64;
constexpr double kCostLimit = 1900;
constexpr double kFlatVertexCost = 12;
constexpr double kOffsetLimit = 10;

struct Point {
    double x;
    double y;
};

std::string PiecePath(const std::vector<Point>& points, std::size_t first, std::size_t last)
{
    std::string d = "M " + FormatFixed(points[first].x) + " " + FormatFixed(points[first].y);
    for (std::size_t i = first + 1; i <= last; ++i)
        d += " L " + FormatFixed(points[i].x) + " " + FormatFixed(points[i].y);
    return d;
}

double Distance(Point a, Point b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

double PositiveAngle(double a, double pi)
{
    return a < 0 ? a + 2 * pi : a;
}

} // namespace

void SplitFreehandPath(std::string elementText, std::vector<std::string>& pieces)
{
    const std::string dText = GetBetween(elementText, "d=\"", " \"");
    const std::vector<std::string> tokens = SplitText(RemoveAll(RemoveAll(RemoveAll(dText, "M "), "L "), " Z"), ' ');
    if (tokens.empty() || tokens.size() % 2 != 0) {
        pieces.push_back(std::move(elementText));
        return;
    }
    std::vector<Point> p;
    p.reserve(tokens.size() / 2);
    for (std::size_t i = 0; i < tokens.size(); i += 2)
        p.push_back({ReadDouble(tokens[i]), ReadDouble(tokens[i + 1])});
    const std::size_t n = p.size();
    if (n < 3) {
        pieces.push_back(std::move(elementText));
        return;
    }
    std::string swText = GetBetween(elementText, "stroke-width:", ";");
    if (swText.empty())
        swText = "10";
    // The first occurrence of the path text, which may lie before the path data when the same characters occur
    // earlier in the element.
    const std::size_t pos = elementText.find(dText);
    const double sw = ReadDouble(swText);

    const double pi = std::acos(-1.0);
    const double h = sw * 0.5;
    auto emit = [&](std::size_t first, std::size_t last) {
        std::string piece = elementText;
        piece.replace(pos, dText.size(), PiecePath(p, first, last));
        pieces.push_back(std::move(piece));
    };

    double cost = kInitialCost;
    std::size_t start = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double a1 = PositiveAngle(std::atan2(p[i].y - p[i - 1].y, p[i].x - p[i - 1].x), pi);
        const double a2 = PositiveAngle(std::atan2(p[i + 1].y - p[i].y, p[i + 1].x - p[i].x), pi);
        const Point o1{std::cos(a1 + pi / 2) * h, -std::sin(a1 + pi / 2) * h};
        const Point o2{std::cos(a2 + pi / 2) * h, -std::sin(a2 + pi / 2) * h};
        const double d1 = Distance({p[i].x - o2.x, p[i].y - o2.y}, {p[i].x - o1.x, p[i].y - o1.y});
        const double d2 = Distance({p[i].x + o2.x, p[i].y + o2.y}, {p[i].x + o1.x, p[i].y + o1.y});
        double turn = std::fabs(a1 - a2) * 180 / pi;
        if (turn > 180)
            turn = 360 - turn;
        const double t = 180 - turn;
        double vertexCost = kFlatVertexCost;
        if (!(d1 < kOffsetLimit || d2 < kOffsetLimit))
            vertexCost = 3 * (3 - std::trunc(t / -10));
        cost += vertexCost;
        if (cost > kCostLimit) {
            // Vertex i opens the next piece, which starts at the point before it.
            emit(start, i - 1);
            start = i - 1;
            cost = kInitialCost;
        }
    }
    emit(start, n - 1);
}

} // namespace kwfconv
