// An area of the plane built from rectangles and paths with set operations. Point tests are exact; emptiness,
// equality and the scan bounds are decided at device resolution, as the drawing interface decides them.
#pragma once

#include "platform/gdi/GdiplusEnums.h"

#include <memory>

namespace Gdiplus {

class Graphics;
class GraphicsPath;
struct RegionNode;

class Region {
  public:
    // The infinite region.
    Region();
    explicit Region(const RectF& rect);
    explicit Region(const Rect& rect);
    explicit Region(const GraphicsPath* path);
    Region(const Region& other);
    Region& operator=(const Region&) = delete;
    ~Region();
    Region* Clone() const { return new Region(*this); }

    Status MakeInfinite();
    Status MakeEmpty();

    Status Intersect(const RectF& rect);
    Status Intersect(const Rect& rect);
    Status Intersect(const GraphicsPath* path);
    Status Intersect(const Region* region);
    Status Union(const RectF& rect);
    Status Union(const Rect& rect);
    Status Union(const GraphicsPath* path);
    Status Union(const Region* region);
    Status Xor(const RectF& rect);
    Status Xor(const GraphicsPath* path);
    Status Xor(const Region* region);
    Status Exclude(const RectF& rect);
    Status Exclude(const Rect& rect);
    Status Exclude(const GraphicsPath* path);
    Status Exclude(const Region* region);
    Status Complement(const RectF& rect);
    Status Complement(const GraphicsPath* path);
    Status Complement(const Region* region);

    Status Transform(const Matrix* matrix);
    Status Translate(REAL dx, REAL dy);
    Status Translate(INT dx, INT dy) { return Translate(static_cast<REAL>(dx), static_cast<REAL>(dy)); }

    // Bounds in world coordinates; an infinite region reports a very large rectangle.
    Status GetBounds(RectF* rect, const Graphics* g) const;
    Status GetBounds(Rect* rect, const Graphics* g) const;
    BOOL IsEmpty(const Graphics* g) const;
    BOOL IsInfinite(const Graphics* g) const;
    BOOL Equals(const Region* region, const Graphics* g) const;
    BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
    BOOL IsVisible(const PointF& p, const Graphics* g = nullptr) const { return IsVisible(p.X, p.Y, g); }
    BOOL IsVisible(INT x, INT y, const Graphics* g = nullptr) const
    {
        return IsVisible(static_cast<REAL>(x), static_cast<REAL>(y), g);
    }
    BOOL IsVisible(const RectF& rect, const Graphics* g = nullptr) const;

    Status GetLastStatus() const
    {
        const Status s = m_lastStatus;
        m_lastStatus = Ok;
        return s;
    }

  private:
    friend class GdiplusAccess;
    Status Combine(std::shared_ptr<const RegionNode> other, CombineMode mode);
    std::shared_ptr<const RegionNode> m_root;
    mutable Status m_lastStatus = Ok;
};

} // namespace Gdiplus
