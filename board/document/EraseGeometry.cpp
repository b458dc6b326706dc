/*
 * Hit-tests and cuts outline segments against the eraser circle with plain vector projection.
 * PointToSegmentHit brings the circle centre into the object's unturned frame and measures its
 * distance to the segment. ClipSegmentByCircle intersects the segment's line with the circle and
 * rewrites the end points in place.
 */
#include "board/document/EraseGeometry.h"

#include "board/document/GraphicMath.h"

#include <cmath>

using Gdiplus::PointF;

namespace {

float Dot(const PointF& a, const PointF& b)
{
    return a.X * b.X + a.Y * b.Y;
}

float Length(const PointF& v)
{
    return std::sqrt(Dot(v, v));
}

} // namespace

BOOL PointToSegmentHit(PointF centre, float radius, PointF a, PointF b, int rotation, PointF rotationCentre)
{
    // Turning the centre by -rotation about the same centre undoes the object's turn, so A and B
    // can stay in their own coordinates.
    const PointF p = slwgeom::Rotate(centre, rotationCentre, static_cast<float>(-rotation));
    const PointF ab = b - a;
    const PointF ap = p - a;
    const float len2 = Dot(ab, ab);
    if (len2 == 0.0f)
        return FALSE;
    // u is AP projected on AB, scaled by len2: below 0 the nearest point is A, above len2 it is B,
    // otherwise the foot on the segment.
    const float u = Dot(ap, ab);
    if (u < 0.0f)
        return radius > Length(ap);
    if (u > len2) {
        const PointF bp = p - b;
        return radius * radius > Dot(bp, bp);
    }
    // Squared distance to the line is |AP|² - u²/len2; e.g. A=(0,0), B=(10,0), P=(5,3): u=50,
    // len2=100, 34-25=9, so only a radius above 3 hits.
    return radius * radius > Dot(ap, ap) - u * u / len2;
}

BOOL ClipSegmentByCircle(PointF p, float radius, PointF* a, PointF* b, PointF* a2, PointF* b2, int* kind)
{
    const PointF A = *a, B = *b;
    const float len = Length(B - A);
    if (!(len > 0.0f))
        return FALSE;
    const PointF e((B.X - A.X) / len, (B.Y - A.Y) / len);
    const PointF ap = p - A;
    const float m = e.X * ap.Y - e.Y * ap.X; // signed distance of P from the line
    if (radius < std::fabs(m))
        return FALSE;
    const float along = Dot(ap, e);
    const PointF foot(A.X + e.X * along, A.Y + e.Y * along);
    // h is half the chord; fabs keeps the root defined in the tangent case.
    const float h = std::sqrt(std::fabs(radius * radius - m * m));
    const PointF nearB(foot.X + h * e.X, foot.Y + h * e.Y);
    const PointF nearA(foot.X - h * e.X, foot.Y - h * e.Y);
    // An end counts as inside when the radius reaches its distance truncated to whole pixels.
    const bool insideA = radius >= std::trunc(Length(p - A));
    const bool insideB = radius >= std::trunc(Length(p - B));
    int k;
    // Example of kind 2: A=(0,0), B=(10,0), P=(5,0), radius 2: the crossings lie at x 3 and 7, so
    // the segment becomes 0-3 and the second one 7-10.
    if (insideA && insideB) {
        k = 0;
    } else if (insideA) {
        k = 1;
        *a = nearB;
    } else if (insideB) {
        k = 1;
        *b = nearA;
    } else {
        k = 2;
        *b = nearA;
        if (a2 != nullptr)
            *a2 = nearB;
        if (b2 != nullptr)
            *b2 = B;
    }
    if (kind != nullptr)
        *kind = k;
    return TRUE;
}
