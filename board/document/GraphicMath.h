// Small single-precision helpers shared by the object geometry, groups and the eraser.
#pragma once

#include "platform/base/GdiplusTypes.h"

#include <cmath>

namespace slwgeom {

// Degrees to radians the way every stored angle is converted: single precision, pi as 3.1415927.
inline float DegToRad(float degrees)
{
    return degrees * 3.1415927f / 180.0f;
}

// P turned about C by `degrees`; with y pointing down a positive angle turns clockwise on the screen.
inline Gdiplus::PointF Rotate(const Gdiplus::PointF& p, const Gdiplus::PointF& c, float degrees)
{
    const float a = DegToRad(degrees);
    const float cs = std::cos(a);
    const float sn = std::sin(a);
    const float dx = p.X - c.X;
    const float dy = p.Y - c.Y;
    return Gdiplus::PointF(c.X + dx * cs - dy * sn, c.Y + dy * cs + dx * sn);
}

// A vector turned about the origin.
inline Gdiplus::PointF RotateVector(const Gdiplus::PointF& v, float degrees)
{
    return Rotate(v, Gdiplus::PointF(0.0f, 0.0f), degrees);
}

// Any int angle into 0..359 (the stored rotation is always in that range).
inline int NormalizeDegrees(int degrees)
{
    int r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

inline Gdiplus::PointF RectCentre(const Gdiplus::RectF& r)
{
    return Gdiplus::PointF(r.X + r.Width / 2.0f, r.Y + r.Height / 2.0f);
}

} // namespace slwgeom
