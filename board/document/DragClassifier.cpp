/*
 * Classifies a two-contact drag by comparing each moved contact's direction of travel with the
 * direction of the line joining the two starting points. Both directions come from VectorAngle as
 * whole degrees, and how far apart they are picks scale, rotate or neither.
 */
#include "board/document/DragClassifier.h"

#include <cmath>

using Gdiplus::PointF;

namespace {

float Distance(const PointF& a, const PointF& b)
{
    const float dx = b.X - a.X, dy = b.Y - a.Y;
    return std::sqrt(dx * dx + dy * dy);
}

bool Parallel(float x, float h)
{
    return x < h || std::fabs(x - 180.0f) < h || (x > 330.0f && 360.0f - x < h);
}

bool Crosswise(float x, float h)
{
    return std::fabs(x - 90.0f) < h || std::fabs(x - 270.0f) < h;
}

} // namespace

float VectorAngle(PointF from, PointF to)
{
    if (from.X == to.X && from.Y == to.Y)
        return 0.0f;
    // The slope is taken as it stands: a vertical vector divides by zero and atan gives +-90 degrees.
    const double slope = static_cast<double>(from.Y - to.Y) / static_cast<double>(from.X - to.X);
    double a = std::atan(slope) * 180.0 / 3.14159265358979323846;
    // Example: from (0,0) to (1,1) gives slope 1, atan 45, plus 360 because to lies right of from,
    // 405, and 45 after the modulo below. To (-1,0) gives slope 0 plus 180, so 180.
    a += to.X < from.X ? 180.0 : 360.0;
    if (!std::isfinite(a))
        return 0.0f;
    const int whole = static_cast<int>(a); // a lies in 90..450 here
    return static_cast<float>((whole + 360) % 360);
}

int ClassifyDragDirection(PointF a0, PointF b0, PointF a1, PointF b1, float minimumLength, float tolerance)
{
    const float la = Distance(a0, a1);
    const float lb = Distance(b0, b1);
    if (la < minimumLength && lb < minimumLength)
        return 0;
    const float r = VectorAngle(a0, b0);
    const float h = tolerance / 2.0f;
    // Strictly greater: a contact that moved exactly minimumLength gets past the early return but
    // counts as not moved, which ends in 3.
    const bool aMoved = la > minimumLength;
    const bool bMoved = lb > minimumLength;
    // The absolute difference of two 0..359 angles can lie just under 360 when the directions sit
    // on either side of 0, which is why Parallel also accepts values above 330.
    const float xa = std::fabs(VectorAngle(a0, a1) - r);
    const float xb = std::fabs(VectorAngle(b0, b1) - r);
    // Scale is tested first, so a contact running along the line wins over the other contact
    // running across it.
    if ((aMoved && Parallel(xa, h)) || (bMoved && Parallel(xb, h)))
        return 1;
    if ((aMoved && Crosswise(xa, h)) || (bMoved && Crosswise(xb, h)))
        return 2;
    return 3;
}
