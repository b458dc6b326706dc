// The value types of the 2D drawing interface the product is written against: geometry, colour, status and
// the affine matrix. Drawing classes build on these in platform/gdi.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/base/WinTypes.h"

namespace Gdiplus {

// Single-precision coordinate type; Matrix computes in double and converts back to it.
typedef float REAL;
// Colour packed as alpha, red, green and blue from the top byte down, as Color's shifts lay out.
typedef DWORD ARGB;

// Result codes; the Matrix code returns Ok, or InvalidParameter for a null pointer, a negative
// count or a singular matrix.
enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

class Color {
public:
    enum : ARGB {
        Black = 0xFF000000,
        White = 0xFFFFFFFF,
        Red = 0xFFFF0000,
        Green = 0xFF008000,
        Lime = 0xFF00FF00,
        Blue = 0xFF0000FF,
        Yellow = 0xFFFFFF00,
        Gray = 0xFF808080,
        DarkGreen = 0xFF006400,
        Transparent = 0x00FFFFFF,
    };
    // Bit offset of each channel within an ARGB value.
    enum { AlphaShift = 24, RedShift = 16, GreenShift = 8, BlueShift = 0 };

    // The default is opaque black.
    constexpr Color() : m_argb(Black) {}
    constexpr Color(ARGB argb) : m_argb(argb) {}
    // The three-channel form is fully opaque.
    constexpr Color(BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(255, r, g, b)) {}
    constexpr Color(BYTE a, BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(a, r, g, b)) {}

    static constexpr ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b)
    {
        // e.g. MakeARGB(255, 0x12, 0x34, 0x56) gives 0xFF123456.
        return (static_cast<ARGB>(a) << AlphaShift) | (static_cast<ARGB>(r) << RedShift) |
               (static_cast<ARGB>(g) << GreenShift) | (static_cast<ARGB>(b) << BlueShift);
    }

    // The cast to BYTE keeps only the low eight bits after the shift, which isolates one channel.
    constexpr BYTE GetA() const { return static_cast<BYTE>(m_argb >> AlphaShift); }
    constexpr BYTE GetAlpha() const { return GetA(); }
    constexpr BYTE GetR() const { return static_cast<BYTE>(m_argb >> RedShift); }
    constexpr BYTE GetRed() const { return GetR(); }
    constexpr BYTE GetG() const { return static_cast<BYTE>(m_argb >> GreenShift); }
    constexpr BYTE GetGreen() const { return GetG(); }
    constexpr BYTE GetB() const { return static_cast<BYTE>(m_argb >> BlueShift); }
    constexpr BYTE GetBlue() const { return GetB(); }
    constexpr ARGB GetValue() const { return m_argb; }
    void SetValue(ARGB argb) { m_argb = argb; }
    // Alpha is forced to 255 whatever the input.
    void SetFromCOLORREF(COLORREF rgb) { m_argb = MakeARGB(255, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }
    // Alpha is dropped in the conversion.
    constexpr COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }
    // Equal only when all four channels match, alpha included.
    friend constexpr bool operator==(const Color& a, const Color& b) { return a.m_argb == b.m_argb; }

private:
    ARGB m_argb;
};

struct SizeF {
    REAL Width = 0, Height = 0;
    SizeF() = default;
    SizeF(REAL w, REAL h) : Width(w), Height(h) {}
    bool Equals(const SizeF& o) const { return Width == o.Width && Height == o.Height; }
    // True only when both extents are zero; a negative size is not Empty.
    bool Empty() const { return Width == 0 && Height == 0; }
};

struct Size {
    INT Width = 0, Height = 0;
    Size() = default;
    Size(INT w, INT h) : Width(w), Height(h) {}
    bool Equals(const Size& o) const { return Width == o.Width && Height == o.Height; }
};

struct PointF {
    REAL X = 0, Y = 0;
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
    PointF operator+(const PointF& o) const { return PointF(X + o.X, Y + o.Y); }
    PointF operator-(const PointF& o) const { return PointF(X - o.X, Y - o.Y); }
    bool Equals(const PointF& o) const { return X == o.X && Y == o.Y; }
    friend bool operator==(const PointF& a, const PointF& b) { return a.Equals(b); }
    friend bool operator!=(const PointF& a, const PointF& b) { return !a.Equals(b); }
};

struct Point {
    INT X = 0, Y = 0;
    Point() = default;
    Point(INT x, INT y) : X(x), Y(y) {}
    Point operator+(const Point& o) const { return Point(X + o.X, Y + o.Y); }
    Point operator-(const Point& o) const { return Point(X - o.X, Y - o.Y); }
    bool Equals(const Point& o) const { return X == o.X && Y == o.Y; }
    friend bool operator==(const Point& a, const Point& b) { return a.Equals(b); }
};

// Rectangles as origin and extent; Contains is half-open (right and bottom edges are outside).
template <class T, class P, class S>
struct RectT {
    // Right and bottom are derived as X + Width and Y + Height; nothing keeps Width or Height
    // non-negative.
    T X = 0, Y = 0, Width = 0, Height = 0;
    RectT() = default;
    RectT(T x, T y, T w, T h) : X(x), Y(y), Width(w), Height(h) {}
    RectT(const P& location, const S& size) : X(location.X), Y(location.Y), Width(size.Width), Height(size.Height) {}

    // Returns a heap copy that the caller must delete.
    RectT* Clone() const { return new RectT(*this); }
    void GetLocation(P* p) const { *p = P(X, Y); }
    void GetSize(S* s) const { *s = S(Width, Height); }
    void GetBounds(RectT* r) const { *r = *this; }
    T GetLeft() const { return X; }
    T GetTop() const { return Y; }
    T GetRight() const { return X + Width; }
    T GetBottom() const { return Y + Height; }
    // Zero or negative extents count as empty, and Intersect and Union report their result through
    // this test.
    bool IsEmptyArea() const { return Width <= 0 || Height <= 0; }
    bool Equals(const RectT& r) const { return X == r.X && Y == r.Y && Width == r.Width && Height == r.Height; }
    bool Contains(T x, T y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
    bool Contains(const P& p) const { return Contains(p.X, p.Y); }
    // Inclusive of edges, unlike the point test, so a rectangle contains itself.
    bool Contains(const RectT& r) const
    {
        return X <= r.X && r.GetRight() <= GetRight() && Y <= r.Y && r.GetBottom() <= GetBottom();
    }
    // Grows on every side: Inflate(1, 2) turns (0,0,10,10) into (-1,-2,12,14), and negative
    // amounts shrink it.
    void Inflate(T dx, T dy)
    {
        X -= dx;
        Y -= dy;
        Width += 2 * dx;
        Height += 2 * dy;
    }
    void Inflate(const P& p) { Inflate(p.X, p.Y); }
    void Offset(T dx, T dy)
    {
        X += dx;
        Y += dy;
    }
    void Offset(const P& p) { Offset(p.X, p.Y); }
    // Passing *this as both output and input works because the static form reads all edges into
    // locals before assigning c.
    bool Intersect(const RectT& r) { return Intersect(*this, *this, r); }
    bool IntersectsWith(const RectT& r) const
    {
        // Uses strict comparisons, so rectangles that only share an edge, such as (0,0,5,5) and
        // (5,0,5,5), do not intersect.
        return GetLeft() < r.GetRight() && GetTop() < r.GetBottom() && GetRight() > r.GetLeft() &&
               GetBottom() > r.GetTop();
    }
    // c is written even when empty: (0,0,5,5) and (10,0,5,5) give width -5 and return false, while
    // (0,0,10,10) and (5,5,10,10) give (5,5,5,5) and return true.
    static bool Intersect(RectT& c, const RectT& a, const RectT& b)
    {
        const T right = std::min(a.GetRight(), b.GetRight());
        const T bottom = std::min(a.GetBottom(), b.GetBottom());
        const T left = std::max(a.GetLeft(), b.GetLeft());
        const T top = std::max(a.GetTop(), b.GetTop());
        c = RectT(left, top, right - left, bottom - top);
        return !c.IsEmptyArea();
    }
    // Bounding box of both inputs, empty ones included; e.g. (0,0,5,5) and (10,10,5,5) give
    // (0,0,15,15).
    static bool Union(RectT& c, const RectT& a, const RectT& b)
    {
        const T right = std::max(a.GetRight(), b.GetRight());
        const T bottom = std::max(a.GetBottom(), b.GetBottom());
        const T left = std::min(a.GetLeft(), b.GetLeft());
        const T top = std::min(a.GetTop(), b.GetTop());
        c = RectT(left, top, right - left, bottom - top);
        return !c.IsEmptyArea();
    }
    friend bool operator==(const RectT& a, const RectT& b) { return a.Equals(b); }
};

// Float rectangle, paired with PointF and SizeF.
typedef RectT<REAL, PointF, SizeF> RectF;
// Integer rectangle, paired with Point and Size.
typedef RectT<INT, Point, Size> Rect;

// Says where a new operation goes relative to the existing transform; Combine is where the choice
// takes effect.
enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

// The affine matrix [m11 m12 0; m21 m22 0; dx dy 1] acting on row vectors: x' = m11 x + m21 y + dx,
// y' = m12 x + m22 y + dy. "Prepend" applies the new operation before the existing ones, as the drawing
// interface does by default.
class Matrix {
public:
    Matrix() = default;
    // Stores the six elements as given, in the order of the row-vector formula above.
    Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) { SetElements(m11, m12, m21, m22, dx, dy); }
    // The matrix that maps `rect` onto the parallelogram whose corners are dstplg[0] (top-left),
    // dstplg[1] (top-right) and dstplg[2] (bottom-left).
    Matrix(const RectF& rect, const PointF* dstplg);

    // Heap copy owned by the caller.
    Matrix* Clone() const { return new Matrix(*this); }
    // Returns the matrix to the identity.
    void Reset() { *this = Matrix(); }
    Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    // m[6] = { m11, m12, m21, m22, dx, dy }
    Status GetElements(REAL* m) const;
    // The translation part, dx and dy, narrowed to REAL.
    REAL OffsetX() const { return static_cast<REAL>(m_[4]); }
    REAL OffsetY() const { return static_cast<REAL>(m_[5]); }

    // Prepend means other acts before this matrix's current transform.
    Status Multiply(const Matrix* other, MatrixOrder order = MatrixOrderPrepend);
    Status Translate(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status Scale(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    // Degrees, positive clockwise on a y-down screen.
    Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    // Rotation about center rather than the origin, so center itself stays fixed.
    Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend);
    Status Shear(REAL shearX, REAL shearY, MatrixOrder order = MatrixOrderPrepend);
    Status Invert();

    // False for a zero or non-finite determinant, the same test Invert applies before changing
    // anything.
    bool IsInvertible() const;
    bool IsIdentity() const;
    bool Equals(const Matrix* other) const;

    // Overwrites the caller's array in place; count defaults to one point.
    Status TransformPoints(PointF* pts, INT count = 1) const;
    Status TransformPoints(Point* pts, INT count = 1) const;
    Status TransformVectors(PointF* pts, INT count = 1) const;
    Status TransformVectors(Point* pts, INT count = 1) const;

private:
    // Single path through which every edit and Multiply change the matrix.
    void Combine(const double* op, MatrixOrder order);
    // Kept in double so long chains of edits do not drift; handed out as REAL.
    double m_[6] = {1, 0, 0, 1, 0, 0};
};

}  // namespace Gdiplus
