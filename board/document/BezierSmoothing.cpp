#include "board/document/BezierSmoothing.h"

#include <cmath>

namespace {

using P = bzc::PointT<double>;

const double kPi = 3.14159265358979323846;

// The default settings, used by every stroke.
const bzc::BezierSettings kStrokeSettings;

double Length(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

// Control-in and control-out of anchor a between neighbours prev and next. They stay on the anchor (a corner)
// when the path turns by more than the settings allow or either neighbouring segment has no length.
inline void Controls(const bzc::BezierSettings& s, const P& prev, const P& a, const P& next, P& in, P& out)
{
    in = a;
    out = a;
    const double vinX = a.x - prev.x, vinY = a.y - prev.y;
    const double voutX = next.x - a.x, voutY = next.y - a.y;
    const double lin = Length(vinX, vinY);
    const double lout = Length(voutX, voutY);
    if (lin == 0.0 || lout == 0.0)
        return;
    double turn = std::fabs(std::atan2(vinY, vinX) - std::atan2(voutY, voutX));
    if (turn > kPi)
        turn = 2.0 * kPi - turn;
    if (turn > s.maxTurnAngle)
        return;
    double dx = vinX + voutX, dy = vinY + voutY;
    const double ld = Length(dx, dy);
    if (ld == 0.0)
        return;
    dx /= ld;
    dy /= ld;
    in = P(a.x - dx * lin / s.divisor, a.y - dy * lin / s.divisor);
    out = P(a.x + dx * lout / s.divisor, a.y + dy * lout / s.divisor);
}

// Double to the integer it truncates to, kept as a double so that no value can overflow a conversion.
inline double TruncInt(double v)
{
    return std::isfinite(v) ? std::trunc(v) : 0.0;
}

} // namespace

namespace bzc {

bool ComputeBezierControls(const BezierSettings& settings, const ArrayList<PointT<double>>& input,
                           ArrayList<BezierPoint<double>>& output)
{
    if (input.empty() || !settings.Validate())
        return false;
    output.Clear();
    const size_t n = input.size();
    output.reserve(n);
    for (size_t k = 0; k < n; ++k)
        output.Add(BezierPoint<double>(input[k]));
    for (size_t k = 1; k + 1 < n; ++k) {
        BezierPoint<double>& bp = output[k];
        Controls(settings, input[k - 1], input[k], input[k + 1], bp.controlIn, bp.controlOut);
    }
    return true;
}

} // namespace bzc

BOOL FitBezierControlPoints(std::vector<bzc::PointT<double>>& points)
{
    const size_t n = points.size();
    if (n == 0)
        return TRUE;
    std::vector<P> out;
    out.reserve(3 * n - 2);
    out.push_back(points[0]);
    // The end anchors keep their control points on themselves.
    out.push_back(points[0]);
    for (size_t k = 1; k < n; ++k) {
        P in = points[k], ctrlOut = points[k];
        if (k + 1 < n)
            Controls(kStrokeSettings, points[k - 1], points[k], points[k + 1], in, ctrlOut);
        out.push_back(in);
        out.push_back(points[k]);
        if (k + 1 < n)
            out.push_back(ctrlOut);
    }
    if (n == 1)
        out.pop_back(); // a single anchor has no control-out in the chain
    points.swap(out);
    return TRUE;
}

BOOL FlattenBezier(std::vector<bzc::PointT<double>>& points)
{
    if (points.empty())
        return TRUE;
    const size_t segments = (points.size() - 1) / 3;
    std::vector<P> out;
    out.reserve(segments * 4 + 1);
    P p0(TruncInt(points[0].x), TruncInt(points[0].y));
    out.push_back(p0);
    for (size_t s = 0; s < segments; ++s) {
        const P& r1 = points[1 + 3 * s];
        const P& r2 = points[2 + 3 * s];
        const P& r3 = points[3 + 3 * s];
        const P p1(TruncInt(r1.x), TruncInt(r1.y));
        const P p2(TruncInt(r2.x), TruncInt(r2.y));
        const P p3(TruncInt(r3.x), TruncInt(r3.y));
        const double len =
            Length(p1.x - p0.x, p1.y - p0.y) + Length(p2.x - p1.x, p2.y - p1.y) + Length(p3.x - p2.x, p3.y - p2.y);
        // One sample per 15 pixels of control polygon; the cap only guards absurd coordinates.
        const double steps = std::trunc(std::fmin(len / 15.0, 65536.0));
        if (steps >= 2.0) {
            const double dt = 1.0 / steps;
            for (double t = dt; t < 0.99; t += dt) {
                const double u = 1.0 - t;
                const double b0 = u * u * u, b1 = 3.0 * t * u * u, b2 = 3.0 * t * t * u, b3 = t * t * t;
                out.emplace_back(b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                                 b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y);
            }
        }
        out.push_back(p3);
        p0 = p3;
    }
    points.swap(out);
    return TRUE;
}
