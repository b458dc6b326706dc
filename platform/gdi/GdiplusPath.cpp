// Paths: building, flattening, widening into an outline, bounds and point tests.
#include "platform/gdi/detail/GdiplusInternal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Gdiplus {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Control-point distance for a quarter ellipse drawn as one cubic curve.
constexpr double kKappa = 0.5522847498307936;

// Double-precision point used for flattening, widening and arc maths, so that rounding only
// happens once, when results go back to REAL through ToPointF.
struct P2 {
    double x, y;
};
P2 operator+(P2 a, P2 b)
{
    return {a.x + b.x, a.y + b.y};
}
P2 operator-(P2 a, P2 b)
{
    return {a.x - b.x, a.y - b.y};
}
P2 operator*(P2 a, double k)
{
    return {a.x * k, a.y * k};
}
double Dot(P2 a, P2 b)
{
    return a.x * b.x + a.y * b.y;
}
double Len(P2 a)
{
    return std::hypot(a.x, a.y);
}

P2 ToP2(const PointF& p)
{
    return {p.X, p.Y};
}
PointF ToPointF(P2 p)
{
    return PointF(static_cast<REAL>(p.x), static_cast<REAL>(p.y));
}

// Maps a point through the optional matrix. A null matrix means no transform, so the point comes
// back unchanged.
P2 Apply(const Matrix* m, const PointF& p)
{
    if (!m)
        return ToP2(p);
    PointF q = p;
    m->TransformPoints(&q, 1);
    return ToP2(q);
}

// Perpendicular distance from p to the infinite line through a and b: the cross product divided by
// the line's length. When a and b coincide it falls back to the distance to a. Example: p=(0,1),
// a=(0,0), b=(2,0) gives |0·0 − 1·2| / 2 = 1.
double PointLineDistance(P2 p, P2 a, P2 b)
{
    const P2 d = b - a;
    const double l = Len(d);
    if (l < 1e-12)
        return Len(p - a);
    return std::fabs((p.x - a.x) * d.y - (p.y - a.y) * d.x) / l;
}

// Recursive midpoint split of a cubic. It stops when both control points lie within tol of the
// chord p0–p3, or after 18 levels (at most 2^18 pieces). Only the end point of each piece is
// pushed, so the caller must already have p0 at the back of out.
void FlattenCubic(P2 p0, P2 p1, P2 p2, P2 p3, double tol, int depth, std::vector<P2>& out)
{
    if (depth >= 18 || (PointLineDistance(p1, p0, p3) <= tol && PointLineDistance(p2, p0, p3) <= tol)) {
        out.push_back(p3);
        return;
    }
    // a, b and c are first-level midpoints and d and e are second-level ones. m is the curve point
    // at t=0.5, where the left half (p0,a,d,m) and the right half (m,e,c,p3) meet.
    const P2 a = (p0 + p1) * 0.5, b = (p1 + p2) * 0.5, c = (p2 + p3) * 0.5;
    const P2 d = (a + b) * 0.5, e = (b + c) * 0.5;
    const P2 m = (d + e) * 0.5;
    FlattenCubic(p0, a, d, m, tol, depth + 1, out);
    FlattenCubic(m, e, c, p3, tol, depth + 1, out);
}

// ---- Widening ----------------------------------------------------------------------------------------------

using Poly = std::vector<P2>;

// Drops pieces with fewer than three points or near-zero shoelace sum (twice the signed area).
// Example: square (0,0),(1,0),(1,1),(0,1) sums 0+1+1+0 = 2, positive, so it is kept as is.
void AddPoly(std::vector<Poly>& out, Poly p)
{
    if (p.size() < 3)
        return;
    double area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const P2& a = p[i];
        const P2& b = p[(i + 1) % p.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (std::fabs(area) < 1e-12)
        return;
    // Every piece turns the same way, so overlaps add up under the winding rule instead of cancelling.
    if (area < 0)
        std::reverse(p.begin(), p.end());
    out.push_back(std::move(p));
}

// Picks the segment count so the gap between each chord and the circle stays within tol:
// half-angle acos(1 − tol/r), count π over that. Example: r=10, tol=0.025 gives acos(0.9975) ≈
// 0.0707 and ceil(44.4) = 45. The result is clamped to 8..256, and a radius at or below tol gets
// 8.
int CircleSegments(double r, double tol)
{
    if (r <= tol)
        return 8;
    const int n = static_cast<int>(std::ceil(kPi / std::acos(1.0 - tol / r)));
    return std::clamp(n, 8, 256);
}

// Polygon inscribed in the circle with vertices at increasing angle, so its signed area is
// positive and AddPoly keeps its order.
void AddDisc(std::vector<Poly>& out, P2 c, double r, double tol)
{
    const int n = CircleSegments(r, tol);
    Poly p;
    p.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double t = 2 * kPi * i / n;
        p.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
    }
    AddPoly(out, std::move(p));
}

enum class CapKind { Flat, Square, Round, Triangle };

// Values not listed, including the flat cap, map to Flat.
CapKind ToCap(LineCap c)
{
    // Anchor caps take the nearest plain shape.
    switch (c) {
    case LineCapSquare:
    case LineCapSquareAnchor:
        return CapKind::Square;
    case LineCapRound:
    case LineCapRoundAnchor:
        return CapKind::Round;
    case LineCapTriangle:
    case LineCapDiamondAnchor:
    case LineCapArrowAnchor:
        return CapKind::Triangle;
    default:
        return CapKind::Flat;
    }
}

// Only the round and triangle dash caps have a shape; every other value is flat.
CapKind ToCap(DashCap c)
{
    return c == DashCapRound ? CapKind::Round : c == DashCapTriangle ? CapKind::Triangle : CapKind::Flat;
}

// Cap at point p of a line leaving in direction -u (u points into the line).
void AddCap(std::vector<Poly>& out, P2 p, P2 u, double h, CapKind cap, double tol)
{
    // n is the left normal of u scaled to the half-width h. A square cap is an h-deep box behind
    // p, and a triangle's apex is h behind p. A round cap is a full disc whose inner half overlaps
    // the segment body, which the shared orientation makes harmless.
    const P2 n{-u.y * h, u.x * h};
    switch (cap) {
    case CapKind::Round:
        AddDisc(out, p, h, tol);
        break;
    case CapKind::Square:
        AddPoly(out, {p + n, p - n, p - n - u * h, p + n - u * h});
        break;
    case CapKind::Triangle:
        AddPoly(out, {p + n, p - n, p - u * h});
        break;
    case CapKind::Flat:
        break;
    }
}

// Fills the gap at vertex v between incoming direction u1 and outgoing direction u2, both unit
// length. Round joins are a disc. Otherwise a bevel triangle is placed on the outer side, widened
// to a miter tip when the limit allows.
void AddJoin(std::vector<Poly>& out, P2 v, P2 u1, P2 u2, double h, LineJoin join, double miterLimit, double tol)
{
    // The cross product is near zero for collinear directions. Only the same-direction case is
    // skipped; a full reversal still gets a join.
    const double cross = u1.x * u2.y - u1.y * u2.x;
    if (std::fabs(cross) < 1e-9 && Dot(u1, u2) > 0)
        return; // straight on: the segments already meet
    if (join == LineJoinRound) {
        AddDisc(out, v, h, tol);
        return;
    }
    const P2 n1{-u1.y * h, u1.x * h};
    const P2 n2{-u2.y * h, u2.x * h};
    // The outer side is the one where the offset edges move apart.
    const double s = Dot(n1, u2) > 0 ? -1.0 : 1.0;
    const P2 a = v + n1 * s;
    const P2 b = v + n2 * s;
    if (join == LineJoinMiter || join == LineJoinMiterClipped) {
        // half is the cosine of half the turn angle, and the miter reaches h/half from v, so
        // 1/half is the miter ratio. Example: a 90° turn gives half ≈ 0.707 and ratio ≈ 1.414.
        // Over the limit, or near a full reversal, it falls through to the bevel at the end;
        // MiterClipped is handled exactly like Miter.
        const double cosPhi = std::clamp(Dot(n1, n2) / (h * h), -1.0, 1.0);
        const double half = std::sqrt((1 + cosPhi) / 2);
        if (half > 1e-9 && 1.0 / half <= miterLimit) {
            // The tip lies along the sum of the two outer normals. In the 90° example bis=(1,-1),
            // l=√2 and tip=v+(1,-1), the outer corner of the square.
            P2 bis = (n1 + n2) * s;
            const double l = Len(bis);
            if (l > 1e-12) {
                const P2 tip = v + bis * ((h / half) / l);
                AddPoly(out, {v, a, tip, b});
                return;
            }
        }
    }
    AddPoly(out, {v, a, b});
}

// h is half the pen width, and tol is the tolerance used when round caps and joins are turned into
// polygons.
struct Stroke {
    double h;
    LineJoin join;
    double miterLimit;
    CapKind startCap, endCap, dashCap;
    double tol;
};

// Drops each point within 1e-9 of the last point kept, so the direction normalisation in
// WidenPolyline never divides by a zero length.
void RemoveDuplicates(std::vector<P2>& pts)
{
    std::vector<P2> o;
    o.reserve(pts.size());
    for (const P2& p : pts)
        if (o.empty() || Len(p - o.back()) > 1e-9)
            o.push_back(p);
    pts.swap(o);
}

// The outline is not one merged contour but a set of positively oriented pieces: a quad per
// segment, a join per interior vertex and caps at open ends. Filling them with the winding rule
// gives their union.
void WidenPolyline(std::vector<Poly>& out, std::vector<P2> pts, bool closed, CapKind startCap, CapKind endCap,
                   const Stroke& st)
{
    RemoveDuplicates(pts);
    // A closed figure that repeats its first point would otherwise yield a zero-length closing
    // segment.
    if (closed && pts.size() > 1 && Len(pts.front() - pts.back()) <= 1e-9)
        pts.pop_back();
    if (pts.empty())
        return;
    const double h = st.h;
    // For a single point, flat and triangle caps draw nothing, and a round cap wins over a square
    // one.
    if (pts.size() == 1) {
        // A zero-length line still shows its caps when they have extent.
        if (startCap == CapKind::Round || endCap == CapKind::Round)
            AddDisc(out, pts[0], h, st.tol);
        else if (startCap == CapKind::Square || endCap == CapKind::Square)
            AddPoly(out, {pts[0] + P2{-h, -h}, pts[0] + P2{h, -h}, pts[0] + P2{h, h}, pts[0] + P2{-h, h}});
        return;
    }
    const size_t n = pts.size();
    // A closed figure has n segments, the last running from pts[n-1] back to pts[0] through the
    // modulo.
    const size_t segs = closed ? n : n - 1;
    std::vector<P2> dirs(segs);
    for (size_t i = 0; i < segs; ++i) {
        const P2 d = pts[(i + 1) % n] - pts[i];
        dirs[i] = d * (1.0 / Len(d));
        const P2 nn{-dirs[i].y * h, dirs[i].x * h};
        const P2 p = pts[i], q = pts[(i + 1) % n];
        // The quad may come out clockwise depending on the direction; AddPoly reverses it when
        // needed.
        AddPoly(out, {p + nn, q + nn, q - nn, p - nn});
    }
    for (size_t i = 1; i < segs; ++i)
        AddJoin(out, pts[i], dirs[i - 1], dirs[i], h, st.join, st.miterLimit, st.tol);
    if (closed) {
        // The closing join sits at pts[0], between the last (closing) segment and the first.
        AddJoin(out, pts[0], dirs[segs - 1], dirs[0], h, st.join, st.miterLimit, st.tol);
    } else {
        AddCap(out, pts[0], dirs[0], h, startCap, st.tol);
        // The end cap gets the last direction reversed, so that u again points into the line as
        // AddCap expects.
        AddCap(out, pts[n - 1], dirs[segs - 1] * -1.0, h, endCap, st.tol);
    }
}

// Splits a polyline into dashes; pattern and offset already in world lengths.
std::vector<std::vector<P2>> Dash(const std::vector<P2>& pts, bool closed, const std::vector<double>& pattern,
                                  double offset)
{
    // Even pattern indices are dashes and odd ones gaps. left carries the unused length of the
    // current entry from one segment into the next.
    std::vector<std::vector<P2>> dashes;
    double total = 0;
    for (double v : pattern)
        total += v;
    if (total <= 1e-9 || pts.size() < 2)
        return dashes;
    std::vector<P2> path = pts;
    // Repeating the first point makes the closing edge dashed too. A dash crossing the start point
    // still stays as two separate pieces.
    if (closed)
        path.push_back(pts.front());
    size_t idx = 0;
    // fmod keeps the sign of a negative offset, so it is shifted into [0,total). Example: pattern
    // {3,1} with offset -1 gives pos 3, which skips the dash, leaving 1 unit of gap.
    double pos = std::fmod(offset, total);
    if (pos < 0)
        pos += total;
    while (pos >= pattern[idx]) {
        pos -= pattern[idx];
        idx = (idx + 1) % pattern.size();
    }
    double left = pattern[idx] - pos; // what is left of the current dash or gap
    bool on = idx % 2 == 0;
    std::vector<P2> cur;
    if (on)
        cur.push_back(path[0]);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        P2 a = path[i];
        const P2 b = path[i + 1];
        double segLen = Len(b - a);
        // If the current entry outlasts the rest of the segment it is shortened and the loop moves
        // on. Otherwise the segment is cut at m, which ends a dash or starts one. Example:
        // (0,0)→(10,0) with {3,1} gives dashes 0–3, 4–7 and 8–10, the last kept by the check after
        // the loop.
        while (segLen > 1e-12) {
            if (left >= segLen) {
                left -= segLen;
                if (on)
                    cur.push_back(b);
                segLen = 0;
            } else {
                const P2 m = a + (b - a) * (left / segLen);
                if (on) {
                    cur.push_back(m);
                    dashes.push_back(std::move(cur));
                    cur.clear();
                } else {
                    cur.push_back(m);
                }
                segLen -= left;
                a = m;
                on = !on;
                idx = (idx + 1) % pattern.size();
                left = pattern[idx];
            }
        }
    }
    // A dash needs at least two points; one that began exactly at the path's end is dropped.
    if (on && cur.size() > 1)
        dashes.push_back(std::move(cur));
    return dashes;
}

std::vector<Poly> WidenFigures(const std::vector<geom::Polyline>& figures, const Pen& pen, REAL flatness)
{
    Stroke st;
    // Very thin or zero pen widths are raised to 1e-3, so the outline never collapses to nothing.
    st.h = std::max<double>(pen.GetWidth(), 1e-3) / 2;
    st.join = pen.GetLineJoin();
    st.miterLimit = pen.GetMiterLimit();
    st.startCap = ToCap(pen.GetStartCap());
    st.endCap = ToCap(pen.GetEndCap());
    st.dashCap = ToCap(pen.GetDashCap());
    // Round parts are approximated much finer than the flatness, so a hit test at the pen's edge stays exact
    // to a few hundredths of a pixel.
    st.tol = std::min<double>(flatness > 0 ? flatness : FlatnessDefault, 0.25) * 0.1;

    // An empty pattern means a solid line.
    const std::vector<REAL> pattern = pen.EffectiveDashPattern();
    std::vector<Poly> out;
    for (const auto& f : figures) {
        std::vector<P2> pts;
        pts.reserve(f.points.size());
        for (const PointF& p : f.points)
            pts.push_back(ToP2(p));
        if (pattern.empty()) {
            WidenPolyline(out, pts, f.closed, st.startCap, st.endCap, st);
            continue;
        }
        std::vector<double> pat;
        // Pattern entries and the offset are in pen widths; for example width 2 turns {3,1} into
        // {6,2}.
        for (REAL v : pattern)
            pat.push_back(v * pen.GetWidth());
        RemoveDuplicates(pts);
        // Each dash is widened as an open line with the dash cap at both ends, so the pen's start
        // and end caps play no part in dashed strokes.
        for (auto& d : Dash(pts, f.closed, pat, pen.GetDashOffset() * pen.GetWidth()))
            WidenPolyline(out, d, false, st.dashCap, st.dashCap, st);
    }
    return out;
}

} // namespace

// ---- geometry helpers ---------------------------------------------------------------------------------------

namespace geom {

// Turns the path into polylines in the matrix's space. A Start point ends the previous figure as
// open, a Bezier consumes three points using the current last point as p0, and a close flag ends
// the figure as closed.
std::vector<Polyline> Flatten(const GraphicsPath& path, const Matrix* matrix, REAL flatness)
{
    const double tol = flatness > 0 ? flatness : FlatnessDefault;
    std::vector<Polyline> out;
    const auto& pts = path.Points();
    const auto& types = path.Types();
    std::vector<P2> cur;
    auto finish = [&](bool closed) {
        if (!cur.empty()) {
            Polyline pl;
            pl.closed = closed;
            pl.points.reserve(cur.size());
            for (const P2& p : cur)
                pl.points.push_back(ToPointF(p));
            out.push_back(std::move(pl));
        }
        cur.clear();
    };
    for (size_t i = 0; i < pts.size(); ++i) {
        const BYTE t = types[i] & PathPointTypePathTypeMask;
        if (t == PathPointTypeStart) {
            finish(false);
            cur.push_back(Apply(matrix, pts[i]));
        } else if (t == PathPointTypeBezier && i + 2 < pts.size() && !cur.empty()) {
            const P2 p0 = cur.back();
            const P2 p1 = Apply(matrix, pts[i]);
            const P2 p2 = Apply(matrix, pts[i + 1]);
            const P2 p3 = Apply(matrix, pts[i + 2]);
            FlattenCubic(p0, p1, p2, p3, tol, 0, cur);
            i += 2;
        } else {
            cur.push_back(Apply(matrix, pts[i]));
        }
        // After a curve, i is its end point, where CloseFigure places the flag.
        if (types[i] & PathPointTypeCloseSubpath)
            finish(true);
    }
    // A trailing figure without a close flag is kept as open.
    finish(false);
    return out;
}

// Casts a ray from (x,y) toward +x through every figure together, treating each as closed through
// the modulo. The half-open test counts a vertex on the ray once and skips horizontal edges.
// Example: square (0,0)–(1,1) at (0.5,0.5) has one crossing at x=1 with rising Y, giving winding 1
// and odd crossings, so the point is inside.
bool Contains(const std::vector<Polyline>& figures, FillMode mode, double x, double y)
{
    int winding = 0;
    int crossings = 0;
    for (const auto& f : figures) {
        const auto& p = f.points;
        const size_t n = p.size();
        if (n < 2)
            continue;
        for (size_t i = 0; i < n; ++i) {
            const PointF& a = p[i];
            const PointF& b = p[(i + 1) % n];
            if ((a.Y <= y) != (b.Y <= y)) {
                const double t = (y - a.Y) / (static_cast<double>(b.Y) - a.Y);
                const double xi = a.X + t * (static_cast<double>(b.X) - a.X);
                if (xi > x) {
                    ++crossings;
                    winding += b.Y > a.Y ? 1 : -1;
                }
            }
        }
    }
    return mode == FillModeWinding ? winding != 0 : (crossings % 2) == 1;
}

// Replays the path in its own coordinates with no matrix, using the same Bezier grouping as
// Flatten.
void AppendPath(cairo_t* cr, const GraphicsPath& path)
{
    const auto& pts = path.Points();
    const auto& types = path.Types();
    for (size_t i = 0; i < pts.size(); ++i) {
        const BYTE t = types[i] & PathPointTypePathTypeMask;
        if (t == PathPointTypeStart) {
            cairo_move_to(cr, pts[i].X, pts[i].Y);
        } else if (t == PathPointTypeBezier && i + 2 < pts.size()) {
            cairo_curve_to(cr, pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
            i += 2;
        } else {
            cairo_line_to(cr, pts[i].X, pts[i].Y);
        }
        if (types[i] & PathPointTypeCloseSubpath)
            cairo_close_path(cr);
    }
}

// The six elements go in GetElements order, which cairo_matrix_init takes as xx, yx, xy, yy, x0,
// y0.
cairo_matrix_t ToCairo(const Matrix& m)
{
    REAL e[6];
    m.GetElements(e);
    cairo_matrix_t c;
    cairo_matrix_init(&c, e[0], e[1], e[2], e[3], e[4], e[5]);
    return c;
}

} // namespace geom

// ---- GraphicsPath -------------------------------------------------------------------------------------------

GraphicsPath::GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode) : m_fillMode(fillMode)
{
    // Null arrays or a negative count leave the path empty with InvalidParameter recorded.
    if (!points || !types || count < 0) {
        SetStatus(InvalidParameter);
        return;
    }
    m_points.assign(points, points + count);
    m_types.assign(types, types + count);
    // Points added next start a new figure unless the last copied point leaves its figure open.
    m_newFigure = count == 0 || (types[count - 1] & PathPointTypeCloseSubpath);
}

Status GraphicsPath::Reset()
{
    m_points.clear();
    m_types.clear();
    // Reset also puts the fill mode back to alternate.
    m_fillMode = FillModeAlternate;
    m_newFigure = true;
    return Ok;
}

Status GraphicsPath::SetFillMode(FillMode mode)
{
    m_fillMode = mode;
    return Ok;
}

Status GraphicsPath::StartFigure()
{
    // Only raises the flag; the next point added becomes a Start.
    m_newFigure = true;
    return Ok;
}

Status GraphicsPath::CloseFigure()
{
    // On an empty path only the flag changes.
    if (!m_types.empty())
        m_types.back() |= PathPointTypeCloseSubpath;
    m_newFigure = true;
    return Ok;
}

Status GraphicsPath::CloseAllFigures()
{
    // A point is the last of its figure when the next point is a Start or there is no next point.
    for (size_t i = 0; i < m_types.size(); ++i)
        if (i + 1 == m_types.size() || (m_types[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart)
            m_types[i] |= PathPointTypeCloseSubpath;
    m_newFigure = true;
    return Ok;
}

void GraphicsPath::Append(const PointF& p, BYTE type)
{
    m_points.push_back(p);
    m_types.push_back(type);
}

// Begins a figure or connects to the open one. A line to a point equal to the last one is skipped,
// so AddLine(0,0,1,1) followed by AddLine(1,1,2,2) stores only (0,0),(1,1),(2,2).
void GraphicsPath::AppendStartOrLine(const PointF& p)
{
    if (m_newFigure || m_points.empty()) {
        Append(p, PathPointTypeStart);
        m_newFigure = false;
    } else if (!(m_points.back() == p)) {
        Append(p, PathPointTypeLine);
    }
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2)
{
    AppendStartOrLine(PointF(x1, y1));
    // The end point is always appended, even when it equals the start.
    Append(PointF(x2, y2), PathPointTypeLine);
    return Ok;
}

Status GraphicsPath::AddLine(INT x1, INT y1, INT x2, INT y2)
{
    return AddLine(static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2), static_cast<REAL>(y2));
}

Status GraphicsPath::AddLines(const PointF* points, INT count)
{
    if (!points || count <= 0)
        return SetStatus(InvalidParameter);
    AppendStartOrLine(points[0]);
    for (INT i = 1; i < count; ++i)
        Append(points[i], PathPointTypeLine);
    return Ok;
}

Status GraphicsPath::AddLines(const Point* points, INT count)
{
    if (!points || count <= 0)
        return SetStatus(InvalidParameter);
    std::vector<PointF> f;
    for (INT i = 0; i < count; ++i)
        f.emplace_back(static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y));
    return AddLines(f.data(), count);
}

Status GraphicsPath::AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4)
{
    AppendStartOrLine(PointF(x1, y1));
    Append(PointF(x2, y2), PathPointTypeBezier);
    Append(PointF(x3, y3), PathPointTypeBezier);
    Append(PointF(x4, y4), PathPointTypeBezier);
    return Ok;
}

Status GraphicsPath::AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4)
{
    return AddBezier(p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y);
}

Status GraphicsPath::AddBezier(const Point& p1, const Point& p2, const Point& p3, const Point& p4)
{
    return AddBezier(static_cast<REAL>(p1.X), static_cast<REAL>(p1.Y), static_cast<REAL>(p2.X), static_cast<REAL>(p2.Y),
                     static_cast<REAL>(p3.X), static_cast<REAL>(p3.Y), static_cast<REAL>(p4.X),
                     static_cast<REAL>(p4.Y));
}

Status GraphicsPath::AddBeziers(const PointF* points, INT count)
{
    // A run of Beziers is one start point plus three per curve: 4, 7, 10 and so on.
    if (!points || count < 4 || (count - 1) % 3 != 0)
        return SetStatus(InvalidParameter);
    AppendStartOrLine(points[0]);
    m_points.reserve(m_points.size() + count);
    m_types.reserve(m_types.size() + count);
    for (INT i = 1; i < count; ++i)
        Append(points[i], PathPointTypeBezier);
    return Ok;
}

Status GraphicsPath::AddBeziers(const Point* points, INT count)
{
    if (!points || count < 4 || (count - 1) % 3 != 0)
        return SetStatus(InvalidParameter);
    std::vector<PointF> f;
    for (INT i = 0; i < count; ++i)
        f.emplace_back(static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y));
    return AddBeziers(f.data(), count);
}

Status GraphicsPath::AddRectangle(const RectF& r)
{
    // A zero width or height adds nothing and still returns Ok.
    if (r.Width == 0 || r.Height == 0)
        return Ok;
    // Raising the flag first makes each rectangle its own closed figure.
    m_newFigure = true;
    AppendStartOrLine(PointF(r.X, r.Y));
    Append(PointF(r.X + r.Width, r.Y), PathPointTypeLine);
    Append(PointF(r.X + r.Width, r.Y + r.Height), PathPointTypeLine);
    Append(PointF(r.X, r.Y + r.Height), PathPointTypeLine);
    return CloseFigure();
}

Status GraphicsPath::AddRectangle(const Rect& r)
{
    return AddRectangle(
        RectF(static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width), static_cast<REAL>(r.Height)));
}

Status GraphicsPath::AddRectangles(const RectF* rects, INT count)
{
    if (!rects || count <= 0)
        return SetStatus(InvalidParameter);
    for (INT i = 0; i < count; ++i)
        AddRectangle(rects[i]);
    return Ok;
}

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL w, REAL h)
{
    // The 13 points are a start point plus four quarter curves of three points each; p[12] repeats
    // p[0].
    const double rx = w / 2.0, ry = h / 2.0, cx = x + rx, cy = y + ry;
    const double kx = rx * kKappa, ky = ry * kKappa;
    // Starts at the right-hand point and runs clockwise on screen, as the system's ellipses do.
    const PointF p[13] = {ToPointF({cx + rx, cy}), ToPointF({cx + rx, cy + ky}), ToPointF({cx + kx, cy + ry}),
                          ToPointF({cx, cy + ry}), ToPointF({cx - kx, cy + ry}), ToPointF({cx - rx, cy + ky}),
                          ToPointF({cx - rx, cy}), ToPointF({cx - rx, cy - ky}), ToPointF({cx - kx, cy - ry}),
                          ToPointF({cx, cy - ry}), ToPointF({cx + kx, cy - ry}), ToPointF({cx + rx, cy - ky}),
                          ToPointF({cx + rx, cy})};
    m_newFigure = true;
    AppendStartOrLine(p[0]);
    for (int i = 1; i < 13; ++i)
        Append(p[i], PathPointTypeBezier);
    return CloseFigure();
}

Status GraphicsPath::AddEllipse(INT x, INT y, INT w, INT h)
{
    return AddEllipse(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w), static_cast<REAL>(h));
}

Status GraphicsPath::AddArc(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle)
{
    // Non-positive sizes are rejected, and AddPie relies on the same check.
    if (w <= 0 || h <= 0)
        return SetStatus(InvalidParameter);
    const double rx = w / 2.0, ry = h / 2.0, cx = x + rx, cy = y + ry;
    const double sweep = std::clamp<double>(sweepAngle, -360, 360);
    // Angles are taken on the ellipse itself (not its parameter), as the system takes them.
    auto param = [&](double deg) {
        // Converts a polar angle to the ellipse parameter whose point lies on that ray. Example:
        // rx=2, ry=1, 45° gives atan2(2,1) ≈ 63.4°, and the point (0.894,0.894) lies on the 45°
        // line.
        const double a = deg * kPi / 180;
        return std::atan2(rx * std::sin(a), ry * std::cos(a));
    };
    const double t0 = param(startAngle);
    double t1 = param(startAngle + sweep);
    // A full sweep forces exactly one turn. Otherwise t1 is wrapped onto the side the sweep points
    // to, and a zero sweep yields one degenerate curve.
    if (std::fabs(sweep) >= 360) {
        t1 = t0 + (sweep > 0 ? 2 : -2) * kPi;
    } else if (sweep > 0) {
        while (t1 <= t0)
            t1 += 2 * kPi;
    } else if (sweep < 0) {
        while (t1 >= t0)
            t1 -= 2 * kPi;
    } else {
        t1 = t0;
    }
    // One curve per quarter turn or part of one; the -1e-9 keeps an exact quarter from rounding up
    // to two. Example: a 180° sweep gives 2 curves.
    const int segs = std::max(1, static_cast<int>(std::ceil(std::fabs(t1 - t0) / (kPi / 2) - 1e-9)));
    const double dt = (t1 - t0) / segs;
    auto pt = [&](double t) { return P2{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
    // On an open figure the arc is joined by a line from the last point, which AddPie uses to draw
    // its first radius.
    AppendStartOrLine(ToPointF(pt(t0)));
    for (int i = 0; i < segs; ++i) {
        const double a = t0 + i * dt, b = a + dt;
        // The standard handle length for an arc of angle dt, applied along the derivative. At
        // dt=π/2, 4/3·tan(π/8) ≈ 0.5523, which matches kKappa.
        const double k = 4.0 / 3.0 * std::tan(dt / 4);
        const P2 p0 = pt(a), p3 = pt(b);
        const P2 d0{-rx * std::sin(a), ry * std::cos(a)};
        const P2 d1{-rx * std::sin(b), ry * std::cos(b)};
        Append(ToPointF(p0 + d0 * k), PathPointTypeBezier);
        Append(ToPointF(p3 - d1 * k), PathPointTypeBezier);
        Append(ToPointF(p3), PathPointTypeBezier);
    }
    return Ok;
}

Status GraphicsPath::AddPie(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle)
{
    if (w <= 0 || h <= 0)
        return SetStatus(InvalidParameter);
    // The centre starts the figure, the arc connects to it with a line, and closing draws the
    // second radius.
    m_newFigure = true;
    AppendStartOrLine(PointF(x + w / 2, y + h / 2));
    AddArc(x, y, w, h, startAngle, sweepAngle);
    return CloseFigure();
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count)
{
    if (!points || count < 3)
        return SetStatus(InvalidParameter);
    m_newFigure = true;
    AppendStartOrLine(points[0]);
    for (INT i = 1; i < count; ++i)
        Append(points[i], PathPointTypeLine);
    return CloseFigure();
}

Status GraphicsPath::AddPolygon(const Point* points, INT count)
{
    if (!points || count < 3)
        return SetStatus(InvalidParameter);
    std::vector<PointF> f;
    for (INT i = 0; i < count; ++i)
        f.emplace_back(static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y));
    return AddPolygon(f.data(), count);
}

Status GraphicsPath::AddPath(const GraphicsPath* path, BOOL connect)
{
    if (!path)
        return SetStatus(InvalidParameter);
    if (path->m_points.empty())
        return Ok;
    const size_t first = m_points.size();
    // Appended points join only an open figure of this path. The first appended Start becomes a
    // Line while keeping its other bits, and the flag afterwards follows the appended path.
    const bool join = connect && !m_newFigure && !m_points.empty();
    m_points.insert(m_points.end(), path->m_points.begin(), path->m_points.end());
    m_types.insert(m_types.end(), path->m_types.begin(), path->m_types.end());
    if (join && (m_types[first] & PathPointTypePathTypeMask) == PathPointTypeStart)
        m_types[first] = static_cast<BYTE>((m_types[first] & ~PathPointTypePathTypeMask) | PathPointTypeLine);
    m_newFigure = path->m_newFigure;
    return Ok;
}

Status GraphicsPath::Transform(const Matrix* matrix)
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    // Points are transformed in place; the types are unchanged.
    if (!m_points.empty())
        matrix->TransformPoints(m_points.data(), static_cast<INT>(m_points.size()));
    return Ok;
}

Status GraphicsPath::Flatten(const Matrix* matrix, REAL flatness)
{
    const auto figures = geom::Flatten(*this, matrix, flatness);
    // The fill mode is saved because Reset would set it back to alternate.
    const FillMode mode = m_fillMode;
    Reset();
    m_fillMode = mode;
    for (const auto& f : figures) {
        m_newFigure = true;
        for (size_t i = 0; i < f.points.size(); ++i)
            Append(f.points[i], i == 0 ? PathPointTypeStart : PathPointTypeLine);
        if (f.closed)
            CloseFigure();
        else
            m_newFigure = true;
    }
    return Ok;
}

Status GraphicsPath::Widen(const Pen* pen, const Matrix* matrix, REAL flatness)
{
    if (!pen)
        return SetStatus(InvalidParameter);
    // Flattening through the matrix first means the pen width is applied in the transformed space.
    const auto polys = WidenFigures(geom::Flatten(*this, matrix, flatness), *pen, flatness);
    Reset();
    // The widened pieces overlap and share one orientation, so only the winding rule fills their
    // union. AddPoly guarantees each piece has at least three points.
    m_fillMode = FillModeWinding;
    for (const Poly& p : polys) {
        Append(ToPointF(p[0]), PathPointTypeStart);
        for (size_t i = 1; i < p.size(); ++i)
            Append(ToPointF(p[i]), PathPointTypeLine);
        m_types.back() |= PathPointTypeCloseSubpath;
    }
    m_newFigure = true;
    return Ok;
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const
{
    if (!bounds)
        return SetStatus(InvalidParameter);
    *bounds = RectF();
    if (m_points.empty())
        return Ok;
    // An empty path gives a zero rectangle. Otherwise the extremes are taken over the widened
    // outline when a pen is given, and over the flattened path in every case.
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = -minX, maxY = -minX;
    auto take = [&](double x, double y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    };
    if (pen) {
        GraphicsPath wide(*this);
        wide.Widen(pen, matrix);
        for (const PointF& p : wide.m_points)
            take(p.X, p.Y);
    }
    // A quarter of the default flatness keeps curves close to their true extremes.
    for (const auto& f : geom::Flatten(*this, matrix, FlatnessDefault / 4))
        for (const PointF& p : f.points)
            take(p.X, p.Y);
    *bounds = RectF(static_cast<REAL>(minX), static_cast<REAL>(minY), static_cast<REAL>(maxX - minX),
                    static_cast<REAL>(maxY - minY));
    return Ok;
}

Status GraphicsPath::GetBounds(Rect* bounds, const Matrix* matrix, const Pen* pen) const
{
    if (!bounds)
        return SetStatus(InvalidParameter);
    RectF f;
    const Status s = GetBounds(&f, matrix, pen);
    // Floor and ceil round outward; for example (0.5,0.5,1,1) becomes Rect(0,0,2,2). The status of
    // the REAL version is passed through.
    const int l = static_cast<int>(std::floor(f.X)), t = static_cast<int>(std::floor(f.Y));
    const int r = static_cast<int>(std::ceil(f.GetRight())), b = static_cast<int>(std::ceil(f.GetBottom()));
    *bounds = Rect(l, t, r - l, b - t);
    return s;
}

BOOL GraphicsPath::IsVisible(REAL x, REAL y, const Graphics*) const
{
    // The point is tested in path coordinates; the Graphics argument is not used.
    return geom::Contains(geom::Flatten(*this, nullptr, FlatnessDefault / 4), m_fillMode, x, y);
}

BOOL GraphicsPath::IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics*) const
{
    // A null pen gives FALSE without recording a status.
    if (!pen)
        return FALSE;
    GraphicsPath wide(*this);
    wide.Widen(pen);
    return wide.IsVisible(x, y);
}

Status GraphicsPath::GetPathPoints(PointF* points, INT count) const
{
    // The buffer must hold at least GetPointCount entries.
    if (!points || count < GetPointCount())
        return SetStatus(InvalidParameter);
    std::copy(m_points.begin(), m_points.end(), points);
    return Ok;
}

Status GraphicsPath::GetPathTypes(BYTE* types, INT count) const
{
    if (!types || count < GetPointCount())
        return SetStatus(InvalidParameter);
    std::copy(m_types.begin(), m_types.end(), types);
    return Ok;
}

Status GraphicsPath::GetLastPoint(PointF* point) const
{
    // An empty path has no last point, so it reports InvalidParameter.
    if (!point || m_points.empty())
        return SetStatus(InvalidParameter);
    *point = m_points.back();
    return Ok;
}

} // namespace Gdiplus
