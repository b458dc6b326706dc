/*
 * Pins down the matrix, rectangle and colour types with small traced cases: the order of
 * operations, rotation direction with y growing downwards, inversion, the parallelogram
 * constructor, rectangle set operations and colour packing.
 */
#include <gtest/gtest.h>

#include "platform/base/GdiplusTypes.h"

using namespace Gdiplus;

namespace {

PointF Apply(const Matrix& m, PointF p)
{
    // p is a by-value parameter, so only the local copy is transformed.
    m.TransformPoints(&p, 1);
    return p;
}

}  // namespace

TEST(Matrix, OrderOfOperations)
{
    // Prepend: the new operation acts first. Translate then scale (append) moves the point before scaling.
    Matrix m;
    m.Translate(10, 0);
    m.Scale(2, 2, MatrixOrderAppend);
    // Append runs the scale after the translation: (1 + 10) * 2 = 22.
    EXPECT_FLOAT_EQ(Apply(m, PointF(1, 1)).X, 22);

    Matrix p;
    p.Translate(10, 0);
    p.Scale(2, 2);  // prepend: scale first, then translate
    EXPECT_FLOAT_EQ(Apply(p, PointF(1, 1)).X, 12);
}

TEST(Matrix, RotationIsClockwiseOnScreenAndInvertible)
{
    Matrix m;
    m.RotateAt(90, PointF(10, 10));
    // (20,10) lies 10 to the right of the centre. A 90 degree turn puts it 10 below the centre, at
    // (10,20).
    const PointF q = Apply(m, PointF(20, 10));
    EXPECT_FLOAT_EQ(q.X, 10);
    EXPECT_FLOAT_EQ(q.Y, 20);  // y grows downwards: a right-hand point turns to below the centre

    Matrix inv = m;
    ASSERT_EQ(inv.Invert(), Ok);
    inv.Multiply(&m);
    const PointF back = Apply(inv, PointF(3, 4));
    EXPECT_NEAR(back.X, 3, 1e-5);
    EXPECT_NEAR(back.Y, 4, 1e-5);

    // All four linear terms are zero, so the determinant is zero.
    Matrix singular(0, 0, 0, 0, 1, 1);
    EXPECT_FALSE(singular.IsInvertible());
    EXPECT_EQ(singular.Invert(), InvalidParameter);
}

TEST(Matrix, ParallelogramConstructor)
{
    const PointF plg[3] = {PointF(100, 100), PointF(300, 100), PointF(100, 200)};
    const Matrix m(RectF(0, 0, 10, 10), plg);
    // The rectangle's far corner maps to plg[1] + plg[2] - plg[0] = (300,200).
    const PointF q = Apply(m, PointF(10, 10));
    EXPECT_FLOAT_EQ(q.X, 300);
    EXPECT_FLOAT_EQ(q.Y, 200);
}

TEST(RectF, SetOperations)
{
    RectF a(0, 0, 10, 10), b(5, 5, 10, 10), c;
    EXPECT_TRUE(RectF::Intersect(c, a, b));
    EXPECT_TRUE(c.Equals(RectF(5, 5, 5, 5)));
    EXPECT_TRUE(RectF::Union(c, a, b));
    EXPECT_TRUE(c.Equals(RectF(0, 0, 15, 15)));
    EXPECT_FALSE(RectF::Intersect(c, a, RectF(20, 20, 1, 1)));
    EXPECT_TRUE(a.Contains(0, 0));
    EXPECT_FALSE(a.Contains(10, 5));
}

TEST(Color, ArgbAndColorref)
{
    const Color c(0x80, 0x12, 0x34, 0x56);
    EXPECT_EQ(c.GetValue(), 0x80123456u);
    // A COLORREF holds red in the low byte and has no alpha.
    EXPECT_EQ(c.ToCOLORREF(), 0x00563412u);
    Color d;
    d.SetFromCOLORREF(RGB(1, 2, 3));
    EXPECT_EQ(d.GetValue(), 0xFF010203u);
}
