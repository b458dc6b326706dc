// A path of figures made of lines and cubic Bézier curves, with the geometry queries the product uses
// (bounds, widening into an outline, hit tests).
#pragma once

#include "platform/gdi/GdiplusEnums.h"

#include <vector>

namespace Gdiplus {

class Graphics;
class Pen;

class GraphicsPath {
  public:
    explicit GraphicsPath(FillMode fillMode = FillModeAlternate) : m_fillMode(fillMode) {}
    GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode = FillModeAlternate);
    GraphicsPath(const GraphicsPath&) = default;
    GraphicsPath& operator=(const GraphicsPath&) = default;
    GraphicsPath* Clone() const { return new GraphicsPath(*this); }

    Status Reset();
    FillMode GetFillMode() const { return m_fillMode; }
    Status SetFillMode(FillMode mode);
    Status StartFigure();
    Status CloseFigure();
    Status CloseAllFigures();

    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
    Status AddLine(const PointF& a, const PointF& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
    Status AddLine(INT x1, INT y1, INT x2, INT y2);
    Status AddLine(const Point& a, const Point& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
    Status AddLines(const PointF* points, INT count);
    Status AddLines(const Point* points, INT count);
    Status AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
    Status AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
    Status AddBezier(const Point& p1, const Point& p2, const Point& p3, const Point& p4);
    // 3n + 1 points: a start point and n curves of three points each.
    Status AddBeziers(const PointF* points, INT count);
    Status AddBeziers(const Point* points, INT count);
    Status AddRectangle(const RectF& rect);
    Status AddRectangle(const Rect& rect);
    Status AddRectangles(const RectF* rects, INT count);
    Status AddEllipse(REAL x, REAL y, REAL width, REAL height);
    Status AddEllipse(const RectF& rect) { return AddEllipse(rect.X, rect.Y, rect.Width, rect.Height); }
    Status AddEllipse(INT x, INT y, INT width, INT height);
    Status AddEllipse(const Rect& rect) { return AddEllipse(rect.X, rect.Y, rect.Width, rect.Height); }
    // Angles in degrees, clockwise from the x axis, as the drawing interface takes them.
    Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle)
    {
        return AddArc(rect.X, rect.Y, rect.Width, rect.Height, startAngle, sweepAngle);
    }
    Status AddPie(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status AddPolygon(const PointF* points, INT count);
    Status AddPolygon(const Point* points, INT count);
    Status AddPath(const GraphicsPath* path, BOOL connect);

    Status Transform(const Matrix* matrix);
    Status Flatten(const Matrix* matrix = nullptr, REAL flatness = FlatnessDefault);
    // Replaces the path by the outline of what `pen` would paint along it. The result is filled with the
    // winding rule, so overlapping parts of the stroke stay filled.
    Status Widen(const Pen* pen, const Matrix* matrix = nullptr, REAL flatness = FlatnessDefault);
    Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
    Status GetBounds(Rect* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;

    // Point tests in world coordinates (exact geometry; the graphics argument is accepted and not needed).
    BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
    BOOL IsVisible(const PointF& p, const Graphics* g = nullptr) const { return IsVisible(p.X, p.Y, g); }
    BOOL IsVisible(INT x, INT y, const Graphics* g = nullptr) const
    {
        return IsVisible(static_cast<REAL>(x), static_cast<REAL>(y), g);
    }
    BOOL IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics* g = nullptr) const;
    BOOL IsOutlineVisible(const PointF& p, const Pen* pen, const Graphics* g = nullptr) const
    {
        return IsOutlineVisible(p.X, p.Y, pen, g);
    }

    INT GetPointCount() const { return static_cast<INT>(m_points.size()); }
    Status GetPathPoints(PointF* points, INT count) const;
    Status GetPathTypes(BYTE* types, INT count) const;
    Status GetLastPoint(PointF* point) const;
    const std::vector<PointF>& Points() const { return m_points; }
    const std::vector<BYTE>& Types() const { return m_types; }

    Status GetLastStatus() const
    {
        const Status s = m_lastStatus;
        m_lastStatus = Ok;
        return s;
    }

  private:
    Status SetStatus(Status s) const
    {
        if (s != Ok)
            m_lastStatus = s;
        return s;
    }
    // Appends a point that continues the current figure, or starts one.
    void Append(const PointF& p, BYTE type);
    void AppendStartOrLine(const PointF& p);

    std::vector<PointF> m_points;
    std::vector<BYTE> m_types;
    FillMode m_fillMode;
    bool m_newFigure = true;
    mutable Status m_lastStatus = Ok;
};

} // namespace Gdiplus
