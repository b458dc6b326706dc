/*
 * Implements the affine matrix. Every edit builds a six-element operation in the stored matrix's
 * layout and hands it to Combine, which multiplies it in through Mul, either before or after the
 * current transform. Inversion and the determinant checks work on the stored doubles. The
 * transform routines rewrite caller arrays in place, rounding to integers for Point and leaving
 * out the offset for vectors.
 */
#include "platform/base/GdiplusTypes.h"

#include <cmath>
#include <numbers>

namespace Gdiplus {

namespace {

// a then b, row-vector convention: result = a x b.
void Mul(const double* a, const double* b, double* out)
{
    // Results go to a temporary first because out may also be a or b: Combine passes m_ as both an
    // input and the output, and writing in place would corrupt later terms.
    double r[6];
    r[0] = a[0] * b[0] + a[1] * b[2];
    r[1] = a[0] * b[1] + a[1] * b[3];
    r[2] = a[2] * b[0] + a[3] * b[2];
    r[3] = a[2] * b[1] + a[3] * b[3];
    // Only the second operand's offset is added unscaled, while the first operand's translation
    // passes through the second's linear part.
    r[4] = a[4] * b[0] + a[5] * b[2] + b[4];
    r[5] = a[4] * b[1] + a[5] * b[3] + b[5];
    for (int i = 0; i < 6; ++i)
        out[i] = r[i];
}

}  // namespace

Matrix::Matrix(const RectF& rect, const PointF* dstplg)
{
    // A null target or a zero-width or zero-height source leaves the identity matrix, since the
    // scale factors would divide by zero.
    if (!dstplg || rect.Width == 0 || rect.Height == 0)
        return;
    const double sx = 1.0 / rect.Width, sy = 1.0 / rect.Height;
    const double m11 = (dstplg[1].X - dstplg[0].X) * sx;
    const double m12 = (dstplg[1].Y - dstplg[0].Y) * sx;
    const double m21 = (dstplg[2].X - dstplg[0].X) * sy;
    const double m22 = (dstplg[2].Y - dstplg[0].Y) * sy;
    m_[0] = m11;
    m_[1] = m12;
    m_[2] = m21;
    m_[3] = m22;
    // The offset is chosen so that rect's origin lands on dstplg[0]; e.g. rect (0,0,10,20) onto
    // (5,5),(25,5),(5,45) gives m11 = 2, m22 = 2, m12 = m21 = 0, dx = dy = 5.
    m_[4] = dstplg[0].X - (m11 * rect.X + m21 * rect.Y);
    m_[5] = dstplg[0].Y - (m12 * rect.X + m22 * rect.Y);
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
{
    m_[0] = m11;
    m_[1] = m12;
    m_[2] = m21;
    m_[3] = m22;
    m_[4] = dx;
    m_[5] = dy;
    return Ok;
}

Status Matrix::GetElements(REAL* m) const
{
    if (!m)
        return InvalidParameter;
    for (int i = 0; i < 6; ++i)
        m[i] = static_cast<REAL>(m_[i]);
    return Ok;
}

void Matrix::Combine(const double* op, MatrixOrder order)
{
    // Prepend makes op act first: on a matrix holding a translation by 10 in x, prepending a scale
    // by 2 gives x' = 2x + 10, while appending it gives x' = 2x + 20.
    if (order == MatrixOrderPrepend)
        Mul(op, m_, m_);
    else
        Mul(m_, op, m_);
}

Status Matrix::Multiply(const Matrix* other, MatrixOrder order)
{
    if (!other)
        return InvalidParameter;
    Combine(other->m_, order);
    return Ok;
}

Status Matrix::Translate(REAL dx, REAL dy, MatrixOrder order)
{
    const double op[6] = {1, 0, 0, 1, dx, dy};
    Combine(op, order);
    return Ok;
}

Status Matrix::Scale(REAL sx, REAL sy, MatrixOrder order)
{
    const double op[6] = {sx, 0, 0, sy, 0, 0};
    Combine(op, order);
    return Ok;
}

Status Matrix::Rotate(REAL angle, MatrixOrder order)
{
    const double rad = static_cast<double>(angle) * std::numbers::pi / 180.0;
    double c = std::cos(rad), s = std::sin(rad);
    // Exact quarter turns, so that rotating by 90 four times gives the identity back.
    if (std::fmod(static_cast<double>(angle), 90.0) == 0.0) {
        // At 90 degrees cos comes out near 6e-17 rather than 0; rounding makes it 0 and sin
        // exactly 1. fmod(-90, 90) yields -0.0, which equals 0.0, so negative quarter turns snap
        // too.
        c = std::round(c);
        s = std::round(s);
    }
    const double op[6] = {c, s, -s, c, 0, 0};
    Combine(op, order);
    return Ok;
}

Status Matrix::RotateAt(REAL angle, const PointF& center, MatrixOrder order)
{
    // Builds move-to-origin, rotate and move-back in a fresh matrix, then combines it as one
    // operation; e.g. 90 degrees about (1,1) takes (2,1) to (1,0), then (0,1), then (1,2).
    Matrix r;
    r.Translate(-center.X, -center.Y, MatrixOrderAppend);
    r.Rotate(angle, MatrixOrderAppend);
    r.Translate(center.X, center.Y, MatrixOrderAppend);
    Combine(r.m_, order);
    return Ok;
}

Status Matrix::Shear(REAL shearX, REAL shearY, MatrixOrder order)
{
    const double op[6] = {1, shearY, shearX, 1, 0, 0};
    Combine(op, order);
    return Ok;
}

bool Matrix::IsInvertible() const
{
    const double det = m_[0] * m_[3] - m_[1] * m_[2];
    return std::isfinite(det) && det != 0.0;
}

Status Matrix::Invert()
{
    const double det = m_[0] * m_[3] - m_[1] * m_[2];
    // A singular or non-finite determinant leaves the matrix unchanged and reports
    // InvalidParameter.
    if (!std::isfinite(det) || det == 0.0)
        return InvalidParameter;
    // Inverse of the 2x2 linear part; the new offset is minus the old offset pushed through it, so
    // a pure translation by (10,0) inverts to dx = -10.
    const double a = m_[3] / det, b = -m_[1] / det, c = -m_[2] / det, d = m_[0] / det;
    const double dx = -(m_[4] * a + m_[5] * c);
    const double dy = -(m_[4] * b + m_[5] * d);
    m_[0] = a;
    m_[1] = b;
    m_[2] = c;
    m_[3] = d;
    m_[4] = dx;
    m_[5] = dy;
    return Ok;
}

bool Matrix::IsIdentity() const
{
    // Exact comparison of the stored doubles, with no tolerance.
    return m_[0] == 1 && m_[1] == 0 && m_[2] == 0 && m_[3] == 1 && m_[4] == 0 && m_[5] == 0;
}

bool Matrix::Equals(const Matrix* other) const
{
    if (!other)
        return false;
    for (int i = 0; i < 6; ++i)
        if (static_cast<REAL>(m_[i]) != static_cast<REAL>(other->m_[i]))
            return false;
    return true;
}

Status Matrix::TransformPoints(PointF* pts, INT count) const
{
    // A negative count is rejected; zero is accepted and changes nothing.
    if (!pts || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        const double x = pts[i].X, y = pts[i].Y;
        pts[i].X = static_cast<REAL>(m_[0] * x + m_[2] * y + m_[4]);
        pts[i].Y = static_cast<REAL>(m_[1] * x + m_[3] * y + m_[5]);
    }
    return Ok;
}

Status Matrix::TransformPoints(Point* pts, INT count) const
{
    if (!pts || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        const double x = pts[i].X, y = pts[i].Y;
        // std::lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
        pts[i].X = static_cast<INT>(std::lround(m_[0] * x + m_[2] * y + m_[4]));
        pts[i].Y = static_cast<INT>(std::lround(m_[1] * x + m_[3] * y + m_[5]));
    }
    return Ok;
}

Status Matrix::TransformVectors(PointF* pts, INT count) const
{
    if (!pts || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        const double x = pts[i].X, y = pts[i].Y;
        // Vectors ignore dx and dy, so only the linear part applies.
        pts[i].X = static_cast<REAL>(m_[0] * x + m_[2] * y);
        pts[i].Y = static_cast<REAL>(m_[1] * x + m_[3] * y);
    }
    return Ok;
}

Status Matrix::TransformVectors(Point* pts, INT count) const
{
    if (!pts || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        const double x = pts[i].X, y = pts[i].Y;
        pts[i].X = static_cast<INT>(std::lround(m_[0] * x + m_[2] * y));
        pts[i].Y = static_cast<INT>(std::lround(m_[1] * x + m_[3] * y));
    }
    return Ok;
}

}  // namespace Gdiplus
