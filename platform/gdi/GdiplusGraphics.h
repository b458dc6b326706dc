// A drawing surface on a DC (a DIB section's DC, the screen, a window) or on a picture. On a DC the pixels are
// written premultiplied, as layered windows need them. Integer coordinates address pixel centres, as in the
// system this layer stands in for: a 1-wide line at y = 31 covers exactly row 31 without smoothing.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiplusBrush.h"
#include "platform/gdi/GdiplusEnums.h"
#include "platform/gdi/GdiplusFont.h"
#include "platform/gdi/GdiplusImage.h"
#include "platform/gdi/GdiplusPath.h"
#include "platform/gdi/GdiplusPen.h"
#include "platform/gdi/GdiplusRegion.h"

#include <memory>

namespace Gdiplus {

// Holds all drawing state out of line. Graphics keeps only a unique_ptr to it, so ~Graphics is
// declared here and has to be defined where GraphicsImpl is a complete type.
struct GraphicsImpl;

// Wraps one drawing target fixed at construction, a DC or an Image. Settings, transform, clip and
// drawing calls each return a Status, and GetLastStatus reports failures afterwards.
class Graphics {
  public:
    explicit Graphics(HDC hdc);
    // Both constructors are explicit, so a bare HDC or Image* never turns into a Graphics through
    // an implicit conversion.
    explicit Graphics(Image* image);
    ~Graphics();
    // Copying is deleted because the implementation is owned through a unique_ptr. Since copy
    // operations and a destructor are user-declared, no move operations are generated either, so a
    // Graphics stays where it was made.
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Both factories return a heap object that the caller must delete. Construction doesn't report
    // failure through null, so check GetLastStatus on the result.
    static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }
    static Graphics* FromImage(Image* image) { return new Graphics(image); }

    Status GetLastStatus() const;
    // Has an empty body, so calling it has no effect.
    void Flush() {}

    // Settings.
    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const;
    Status SetCompositingMode(CompositingMode mode);
    CompositingMode GetCompositingMode() const;
    Status SetCompositingQuality(CompositingQuality quality);
    CompositingQuality GetCompositingQuality() const;
    Status SetInterpolationMode(InterpolationMode mode);
    InterpolationMode GetInterpolationMode() const;
    Status SetPixelOffsetMode(PixelOffsetMode mode);
    PixelOffsetMode GetPixelOffsetMode() const;
    Status SetTextRenderingHint(TextRenderingHint hint);
    TextRenderingHint GetTextRenderingHint() const;
    // The page unit and scale are kept with the other settings. The DPI getters are read-only,
    // with no setters beside them.
    Status SetPageUnit(Unit unit);
    Unit GetPageUnit() const;
    Status SetPageScale(REAL scale);
    REAL GetPageScale() const;
    REAL GetDpiX() const;
    REAL GetDpiY() const;
    Status SetRenderingOrigin(INT x, INT y);

    // World transform.
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    // With the default MatrixOrderPrepend the given matrix acts on points before the current
    // transform. MatrixOrderAppend applies it after. The translate, scale and rotate helpers below
    // take the same order argument.
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

    // Clipping (given in world coordinates, kept in device coordinates).
    Status SetClip(const Graphics* g, CombineMode mode = CombineModeReplace);
    // The rectangle, path and region overloads combine their shape with the current clip according
    // to mode. CombineModeReplace, the default, discards the old clip.
    Status SetClip(const RectF& rect, CombineMode mode = CombineModeReplace);
    Status SetClip(const Rect& rect, CombineMode mode = CombineModeReplace);
    Status SetClip(const GraphicsPath* path, CombineMode mode = CombineModeReplace);
    Status SetClip(const Region* region, CombineMode mode = CombineModeReplace);
    // IntersectClip and ExcludeClip take no mode. Judging by their names, they narrow the clip by
    // intersecting with or cutting out the shape.
    Status IntersectClip(const RectF& rect);
    Status IntersectClip(const Rect& rect);
    Status IntersectClip(const Region* region);
    Status ExcludeClip(const RectF& rect);
    Status ResetClip();
    Status GetClip(Region* region) const;
    Status GetClipBounds(RectF* rect) const;
    BOOL IsClipEmpty() const;
    // Tests a world-coordinate point against the current clip.
    BOOL IsVisible(REAL x, REAL y) const;

    // Save returns a GraphicsState token that Restore takes back later.
    GraphicsState Save();
    Status Restore(GraphicsState state);

    Status Clear(const Color& color);

    // Lines and outlines.
    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    // The point and rectangle overloads forward their members to the four-number overload of the
    // same number type, so REAL and INT arguments each keep their own path.
    Status DrawLine(const Pen* pen, const PointF& a, const PointF& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
    // INT coordinates follow the pixel-centre rule in the head comment. For example, DrawLine(pen,
    // 0, 31, 10, 31) with a 1-wide pen covers only row 31.
    Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
    Status DrawLine(const Pen* pen, const Point& a, const Point& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
    // count is the number of points in the array. Consecutive points are joined into one polyline.
    Status DrawLines(const Pen* pen, const PointF* points, INT count);
    Status DrawLines(const Pen* pen, const Point* points, INT count);
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawRectangle(const Pen* pen, const RectF& r) { return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height); }
    Status DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height);
    Status DrawRectangle(const Pen* pen, const Rect& r) { return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height); }
    Status DrawRectangles(const Pen* pen, const RectF* rects, INT count);
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawEllipse(const Pen* pen, const RectF& r) { return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height); }
    Status DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height);
    Status DrawEllipse(const Pen* pen, const Rect& r) { return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height); }
    Status DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
    Status DrawPolygon(const Pen* pen, const Point* points, INT count);
    Status DrawBezier(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
    Status DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
    Status DrawBeziers(const Pen* pen, const PointF* points, INT count);
    Status DrawPath(const Pen* pen, const GraphicsPath* path);

    // Fills.
    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    // Forwards to the REAL overload.
    Status FillRectangle(const Brush* brush, const RectF& r)
    {
        return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
    }
    Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
    // Forwards to the INT overload.
    Status FillRectangle(const Brush* brush, const Rect& r)
    {
        return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
    }
    Status FillRectangles(const Brush* brush, const RectF* rects, INT count);
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillEllipse(const Brush* brush, const RectF& r) { return FillEllipse(brush, r.X, r.Y, r.Width, r.Height); }
    Status FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height);
    Status FillEllipse(const Brush* brush, const Rect& r) { return FillEllipse(brush, r.X, r.Y, r.Width, r.Height); }
    Status FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    // The default FillModeAlternate is the even-odd rule: an area the outline encloses an even
    // number of times stays unfilled.
    Status FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode mode = FillModeAlternate);
    Status FillPolygon(const Brush* brush, const Point* points, INT count, FillMode mode = FillModeAlternate);
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    Status FillRegion(const Brush* brush, const Region* region);

    // Pictures. Without a size a picture is drawn at its pixel size.
    Status DrawImage(Image* image, REAL x, REAL y);
    Status DrawImage(Image* image, const PointF& p) { return DrawImage(image, p.X, p.Y); }
    // The integer position overload also draws the picture at its pixel size.
    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, const Point& p) { return DrawImage(image, p.X, p.Y); }
    Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);
    Status DrawImage(Image* image, const RectF& r) { return DrawImage(image, r.X, r.Y, r.Width, r.Height); }
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    Status DrawImage(Image* image, const Rect& r) { return DrawImage(image, r.X, r.Y, r.Width, r.Height); }
    // A part of the picture (source rectangle in `srcUnit`, pixels only) at its size at (x, y).
    Status DrawImage(Image* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, Unit srcUnit);
    // Integer form of the part-of-picture overload. The source rectangle is read in srcUnit, which
    // must be pixels.
    Status DrawImage(Image* image, INT x, INT y, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit);
    // A part of the picture stretched into the destination rectangle. The trailing attribute arguments of the
    // system's signature are accepted for source compatibility and must be null.
    Status DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                     Unit srcUnit, const void* imageAttributes = nullptr, void* callback = nullptr,
                     void* callbackData = nullptr);
    // Integer form of the stretching overload. The three trailing pointers must stay null here
    // too.
    Status DrawImage(Image* image, const Rect& destRect, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit,
                     const void* imageAttributes = nullptr, void* callback = nullptr, void* callbackData = nullptr);

    // Text. `length` -1 means up to the terminating zero.
    Status DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                      const StringFormat* format, const Brush* brush);
    // This is the only DrawString that takes no StringFormat. The others take one alongside a
    // rectangle or an origin.
    Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush);
    Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                      const StringFormat* format, const Brush* brush);
    // codepointsFitted and linesFilled default to null and may be left out when only the bounding
    // box is wanted.
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                         const StringFormat* format, RectF* boundingBox, INT* codepointsFitted = nullptr,
                         INT* linesFilled = nullptr) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                         const StringFormat* format, RectF* boundingBox) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                         RectF* boundingBox) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                         RectF* boundingBox) const;
    // Lays out within a size alone and returns the measured extent as a SizeF rather than a
    // rectangle.
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& layoutRectSize,
                         const StringFormat* format, SizeF* size, INT* codepointsFitted = nullptr,
                         INT* linesFilled = nullptr) const;

  private:
    // Befriended so that library code can reach m_impl without making it public.
    friend class GdiplusAccess;
    // The object's only state. It is destroyed together with the Graphics.
    std::unique_ptr<GraphicsImpl> m_impl;
};

} // namespace Gdiplus
