// Inside the drawing classes: picture storage, the region tree and helpers shared by the sources.
#pragma once

#include "platform/gdi/Gdiplus.h"

#include <cairo.h>
#include <memory>
#include <vector>

namespace Gdiplus {

// A picture's pixels in two views kept in step on demand: straight ARGB words (what LockBits and the encoders
// see) and a premultiplied cairo surface (what drawing uses). Opaque formats keep an RGB24 surface.
struct ImageData {
    ~ImageData();
    static std::unique_ptr<ImageData> Create(int width, int height, PixelFormat format);
    std::unique_ptr<ImageData> Copy() const;

    bool Opaque() const { return !IsAlphaPixelFormat(format); }
    // Make one view current from the other.
    void EnsureStraight();
    // Null when the picture is too large for a drawing surface (more than 32767 pixels a side) or memory ran out.
    cairo_surface_t* EnsureSurface();
    // Drawing is about to change the surface: the straight view goes stale.
    void BeginDraw()
    {
        EnsureSurface();
        straightValid = false;
    }
    // The straight view was written: the surface goes stale.
    void StraightWritten() { surfaceValid = false; }

    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat32bppARGB;
    REAL dpiX = 96;
    REAL dpiY = 96;
    std::vector<uint32_t> straight;
    bool straightValid = false;
    cairo_surface_t* surface = nullptr;
    bool surfaceValid = false;

    struct Lock {
        bool active = false;
        Rect rect;
        UINT flags = 0;
        PixelFormat format = 0;
        bool direct = false;
        bool userBuffer = false;
        std::vector<uint8_t> buffer;
        BitmapData data;
    } lock;
};

enum class RegionKind { Empty, Infinite, Rect, Path, Combine, Transform };

struct RegionNode {
    RegionKind kind = RegionKind::Empty;
    RectF rect;
    std::shared_ptr<const GraphicsPath> path;
    CombineMode op = CombineModeUnion;
    std::shared_ptr<const RegionNode> a;
    std::shared_ptr<const RegionNode> b;
    Matrix matrix;
};

// Friend of the drawing classes; the only door to their insides.
class GdiplusAccess {
  public:
    static ImageData* Data(const Image* image) { return image ? image->m_data.get() : nullptr; }
    static const std::shared_ptr<const RegionNode>& Root(const Region* region) { return region->m_root; }
    static void SetRoot(Region* region, std::shared_ptr<const RegionNode> root) { region->m_root = std::move(root); }
    static Bitmap* NewBitmap(std::unique_ptr<ImageData> data) { return new Bitmap(std::move(data)); }
    static const Image* TextureImage(const TextureBrush* b) { return b->m_image.get(); }
    static const Matrix& TextureTransform(const TextureBrush* b) { return b->m_transform; }
    static GraphicsImpl* Impl(const Graphics* g) { return g ? g->m_impl.get() : nullptr; }
};

// Geometry helpers shared by paths, regions and the graphics.
namespace geom {

// Flattened figures of a path: each a polyline, closed or open.
struct Polyline {
    std::vector<PointF> points;
    bool closed = false;
};
std::vector<Polyline> Flatten(const GraphicsPath& path, const Matrix* matrix, REAL flatness);
// Point-in-area test with the fill rule.
bool Contains(const std::vector<Polyline>& figures, FillMode mode, double x, double y);
// Appends the path to a cairo context as it is (the context's matrix applies).
void AppendPath(cairo_t* cr, const GraphicsPath& path);
cairo_matrix_t ToCairo(const Matrix& m);

} // namespace geom

// Region evaluation.
namespace region {

// Bounds in world space; `infinite` is set for an unbounded region.
RectF Bounds(const RegionNode& node, bool& infinite);
bool Contains(const RegionNode& node, double x, double y);
// Renders a coverage mask (0 or 255 per pixel, sampled at pixel centres) of `node` with `toDevice` applied,
// for the device pixels [x0, x0 + w) x [y0, y0 + h).
std::vector<uint8_t> Rasterize(const RegionNode& node, const cairo_matrix_t& toDevice, int x0, int y0, int w, int h);
// Whether the region can be set as a cairo clip directly (only intersections of rectangles and paths).
bool ClipExpressible(const RegionNode& node);
// Adds the region as clip to `cr` (its current matrix is the world-to-device one). Only for expressible nodes.
void ApplyClip(cairo_t* cr, const RegionNode& node);

} // namespace region

// Sets the cairo source for a brush; the context's matrix must be the world one. (dx, dy) is the pixel-centre
// offset expressed in world units, taken out again for pictures so their pixels meet device pixels exactly.
bool SetBrushSource(cairo_t* cr, const Brush* brush, double dx = 0, double dy = 0);

} // namespace Gdiplus
