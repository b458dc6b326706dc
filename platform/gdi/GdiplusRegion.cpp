// Regions as a tree of set operations over rectangles and paths.
#include "platform/gdi/detail/GdiplusInternal.h"
#include "platform/gdi/detail/GraphicsImpl.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Gdiplus {
namespace {

using NodePtr = std::shared_ptr<const RegionNode>;

// What the system reports as the bounds of an infinite region.
const RectF kInfiniteBounds(-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f);

// Builds a bare leaf node of the given kind. Nodes are created here and then only read, which is
// why regions can share whole subtrees.
NodePtr MakeKind(RegionKind k)
{
    auto n = std::make_shared<RegionNode>();
    n->kind = k;
    return n;
}

// Builds a rectangle leaf, normalising negative extents. For example, X = 10 with Width = -4
// becomes X = 6 with Width = 4. This keeps Contains, Bounds and the rasteriser working on a single
// form.
NodePtr MakeRect(const RectF& r)
{
    auto n = std::make_shared<RegionNode>();
    n->kind = RegionKind::Rect;
    // A rectangle with a negative extent covers the same area as its normalised form.
    RectF nr = r;
    if (nr.Width < 0) {
        nr.X += nr.Width;
        nr.Width = -nr.Width;
    }
    if (nr.Height < 0) {
        nr.Y += nr.Height;
        nr.Height = -nr.Height;
    }
    n->rect = nr;
    return n;
}

NodePtr MakePath(const GraphicsPath* path)
{
    auto n = std::make_shared<RegionNode>();
    n->kind = RegionKind::Path;
    // Copy-constructs the path into an object held by the node, so the region does not refer to
    // the caller's GraphicsPath afterwards.
    n->path = std::make_shared<GraphicsPath>(*path);
    return n;
}

// Maps all four corners through the matrix and takes their min and max, so rotations and shears
// still give an enclosing box. For example, rotating (0, 0, 2, 1) by 90 degrees maps the corners
// to (0,0), (0,2), (-1,2) and (-1,0), which gives (-1, 0, 1, 2).
RectF TransformBounds(const RectF& r, const Matrix& m)
{
    PointF p[4] = {PointF(r.X, r.Y), PointF(r.GetRight(), r.Y), PointF(r.GetRight(), r.GetBottom()),
                   PointF(r.X, r.GetBottom())};
    m.TransformPoints(p, 4);
    REAL minX = p[0].X, maxX = p[0].X, minY = p[0].Y, maxY = p[0].Y;
    for (const PointF& q : p) {
        minX = std::min(minX, q.X);
        maxX = std::max(maxX, q.X);
        minY = std::min(minY, q.Y);
        maxY = std::max(maxY, q.Y);
    }
    return RectF(minX, minY, maxX - minX, maxY - minY);
}

// An empty side is skipped rather than unioned. Otherwise an empty rectangle at the origin would
// stretch the result out to (0, 0).
RectF UnionRect(const RectF& a, const RectF& b)
{
    if (a.IsEmptyArea())
        return b;
    if (b.IsEmptyArea())
        return a;
    RectF c;
    RectF::Union(c, a, b);
    return c;
}

void RasterInto(const RegionNode& node, const cairo_matrix_t& m, int x0, int y0, int w, int h,
                std::vector<uint8_t>& out);

// Fills one rectangle or path leaf into an A8 surface with antialiasing off, then repacks it into
// a tightly packed w*h mask of 0 or 255. Buffer index 0 corresponds to device pixel (x0, y0).
std::vector<uint8_t> RasterLeaf(const RegionNode& node, const cairo_matrix_t& m, int x0, int y0, int w, int h)
{
    // Cairo may pad each row for alignment, so the stride can exceed w. The repacking loop below
    // drops that padding.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    std::vector<uint8_t> buf(static_cast<size_t>(stride) * h, 0);
    cairo_surface_t* s = cairo_image_surface_create_for_data(buf.data(), CAIRO_FORMAT_A8, w, h, stride);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The translate comes first so that it applies after m. A world point is therefore mapped by m
    // and then shifted by (-x0, -y0) into buffer coordinates.
    cairo_translate(cr, -x0, -y0);
    cairo_transform(cr, &m);
    if (node.kind == RegionKind::Rect) {
        cairo_rectangle(cr, node.rect.X, node.rect.Y, node.rect.Width, node.rect.Height);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    } else {
        geom::AppendPath(cr, *node.path);
        cairo_set_fill_rule(cr, node.path->GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                                            : CAIRO_FILL_RULE_EVEN_ODD);
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    // The surface is flushed before buf is read, so that the fill is complete in memory.
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[static_cast<size_t>(y) * w + x] = buf[static_cast<size_t>(y) * stride + x] ? 255 : 0;
    return out;
}

void RasterInto(const RegionNode& node, const cairo_matrix_t& m, int x0, int y0, int w, int h,
                std::vector<uint8_t>& out)
{
    const size_t n = static_cast<size_t>(w) * h;
    switch (node.kind) {
    case RegionKind::Empty:
        out.assign(n, 0);
        return;
    case RegionKind::Infinite:
        out.assign(n, 255);
        return;
    case RegionKind::Rect:
    case RegionKind::Path:
        out = RasterLeaf(node, m, x0, y0, w, h);
        return;
    case RegionKind::Transform: {
        cairo_matrix_t inner = geom::ToCairo(node.matrix);
        cairo_matrix_t combined;
        cairo_matrix_multiply(&combined, &inner, &m);
        RasterInto(*node.a, combined, x0, y0, w, h, out);
        return;
    }
    case RegionKind::Combine: {
        std::vector<uint8_t> b;
        RasterInto(*node.a, m, x0, y0, w, h, out);
        RasterInto(*node.b, m, x0, y0, w, h, b);
        for (size_t i = 0; i < n; ++i) {
            const bool x = out[i] != 0, y = b[i] != 0;
            bool r = false;
            switch (node.op) {
            case CombineModeIntersect:
                r = x && y;
                break;
            case CombineModeUnion:
                r = x || y;
                break;
            case CombineModeXor:
                r = x != y;
                break;
            case CombineModeExclude:
                r = x && !y;
                break;
            case CombineModeComplement:
                r = y && !x;
                break;
            // Any other mode, including replace, takes the second operand.
            default:
                r = y;
                break;
            }
            out[i] = r ? 255 : 0;
        }
        return;
    }
    }
}

// Device bounds of a node under a matrix, as whole pixels; false when empty. Infinite areas are limited to
// `limit`.
bool DeviceBounds(const RegionNode& node, const cairo_matrix_t& m, const RECT& limit, RECT& out)
{
    // Converts conservative world bounds into a pixel window clamped to limit. The window is grown
    // by one pixel on each side so that edge pixels are sampled. For example, d = (10.3, 5, 4, 2)
    // gives left = 9, top = 4, right = 16 and bottom = 8.
    bool infinite = false;
    // Bounds in world space, then through the matrix.
    RectF b = region::Bounds(node, infinite);
    if (infinite) {
        out = limit;
        return out.right > out.left && out.bottom > out.top;
    }
    if (b.IsEmptyArea())
        return false;
    // Rebuilds the same affine map in Matrix element order: xx and yx are the first column, xy and
    // yy the second, and x0 and y0 the offset.
    Matrix mm(static_cast<REAL>(m.xx), static_cast<REAL>(m.yx), static_cast<REAL>(m.xy), static_cast<REAL>(m.yy),
              static_cast<REAL>(m.x0), static_cast<REAL>(m.y0));
    const RectF d = TransformBounds(b, mm);
    out.left = std::max<LONG>(limit.left, static_cast<LONG>(std::floor(d.X)) - 1);
    out.top = std::max<LONG>(limit.top, static_cast<LONG>(std::floor(d.Y)) - 1);
    out.right = std::min<LONG>(limit.right, static_cast<LONG>(std::ceil(d.GetRight())) + 1);
    out.bottom = std::min<LONG>(limit.bottom, static_cast<LONG>(std::ceil(d.GetBottom())) + 1);
    return out.right > out.left && out.bottom > out.top;
}

// World-to-device matrix of a graphics (identity without one). Pixel centres lie on integer world
// coordinates, so a 1 x 1 rectangle at (x, y) samples exactly the point (x, y).
cairo_matrix_t DeviceMatrix(const Graphics* g)
{
    if (GraphicsImpl* impl = GdiplusAccess::Impl(g))
        return impl->WorldToDevice(true);
    cairo_matrix_t m;
    // Without a graphics, world (x, y) maps to (x + 0.5, y + 0.5), which is the centre of device
    // pixel (x, y).
    cairo_matrix_init_translate(&m, 0.5, 0.5);
    return m;
}

// Rasterising is bounded so a huge region cannot exhaust memory; beyond this the coordinates are scaled down.
constexpr RECT kRasterLimit{-16384, -16384, 16384, 16384};
// The cap is 2^24, about 16.7 million mask bytes, or 4096 x 4096. The limit rectangle itself is
// 32768 x 32768, so the area check is what actually bounds memory.
constexpr long long kMaxRasterPixels = 1LL << 24;

} // namespace

// ---- evaluation ---------------------------------------------------------------------------------------------

namespace region {

// Returns a conservative world-space box and reports through infinite whether the region may be
// unbounded. Intersect keeps the finite side, or the overlap of both sides. Exclude can only
// remove from a, so a's box is returned. Complement likewise returns b's box. Union, Xor and
// replace take the union of both boxes. A Transform over an infinite child keeps the fixed
// infinite box untransformed.
RectF Bounds(const RegionNode& node, bool& infinite)
{
    infinite = false;
    switch (node.kind) {
    case RegionKind::Empty:
        return RectF();
    case RegionKind::Infinite:
        infinite = true;
        return kInfiniteBounds;
    case RegionKind::Rect:
        return node.rect;
    case RegionKind::Path: {
        RectF b;
        node.path->GetBounds(&b);
        return b;
    }
    case RegionKind::Transform: {
        const RectF b = Bounds(*node.a, infinite);
        return infinite ? b : TransformBounds(b, node.matrix);
    }
    case RegionKind::Combine: {
        bool ia = false, ib = false;
        const RectF a = Bounds(*node.a, ia);
        const RectF b = Bounds(*node.b, ib);
        switch (node.op) {
        case CombineModeIntersect: {
            if (ia && ib) {
                infinite = true;
                return kInfiniteBounds;
            }
            if (ia)
                return b;
            if (ib)
                return a;
            RectF c;
            // Disjoint rectangles give an empty RectF, which callers detect with IsEmptyArea.
            return RectF::Intersect(c, a, b) ? c : RectF();
        }
        case CombineModeExclude:
            infinite = ia;
            return a;
        case CombineModeComplement:
            infinite = ib;
            return b;
        default:
            infinite = ia || ib;
            return infinite ? kInfiniteBounds : UnionRect(a, b);
        }
    }
    }
    return RectF();
}

// Performs an exact point test in world coordinates. Rectangles are half-open. For example, with
// (0, 0, 10, 10), the point (0, 5) is inside and (10, 5) is not. This means adjacent rectangles
// never both claim a shared edge.
bool Contains(const RegionNode& node, double x, double y)
{
    switch (node.kind) {
    case RegionKind::Empty:
        return false;
    case RegionKind::Infinite:
        return true;
    case RegionKind::Rect:
        return x >= node.rect.X && x < node.rect.GetRight() && y >= node.rect.Y && y < node.rect.GetBottom();
    case RegionKind::Path:
        return node.path->IsVisible(static_cast<REAL>(x), static_cast<REAL>(y));
    case RegionKind::Transform: {
        Matrix inv = node.matrix;
        // For a Transform node, the point is mapped back through the inverse matrix. A matrix that
        // cannot be inverted makes the node contain nothing.
        if (inv.Invert() != Ok)
            return false;
        PointF p(static_cast<REAL>(x), static_cast<REAL>(y));
        inv.TransformPoints(&p, 1);
        return Contains(*node.a, p.X, p.Y);
    }
    case RegionKind::Combine: {
        const bool a = Contains(*node.a, x, y);
        const bool b = Contains(*node.b, x, y);
        switch (node.op) {
        case CombineModeIntersect:
            return a && b;
        case CombineModeUnion:
            return a || b;
        case CombineModeXor:
            return a != b;
        case CombineModeExclude:
            return a && !b;
        case CombineModeComplement:
            return b && !a;
        default:
            return b;
        }
    }
    }
    return false;
}

// Returns a row-major w*h mask of 0 or 255 whose first byte is device pixel (x0, y0). A
// non-positive size gives an empty vector.
std::vector<uint8_t> Rasterize(const RegionNode& node, const cairo_matrix_t& toDevice, int x0, int y0, int w, int h)
{
    std::vector<uint8_t> out;
    if (w <= 0 || h <= 0)
        return out;
    RasterInto(node, toDevice, x0, y0, w, h, out);
    return out;
}

// Reports whether the tree can be applied by successive cairo_clip calls. Each such call can only
// narrow the clip, so only intersections of leaves qualify. An Empty node falls to the default
// case and returns false.
bool ClipExpressible(const RegionNode& node)
{
    switch (node.kind) {
    case RegionKind::Infinite:
    case RegionKind::Rect:
    case RegionKind::Path:
        return true;
    case RegionKind::Transform:
        return ClipExpressible(*node.a);
    case RegionKind::Combine:
        return node.op == CombineModeIntersect && ClipExpressible(*node.a) && ClipExpressible(*node.b);
    default:
        return false;
    }
}

// The caller must check ClipExpressible first. Combine nodes are applied as two successive clips,
// which is an intersection regardless of node.op. An Infinite node leaves the clip unchanged.
void ApplyClip(cairo_t* cr, const RegionNode& node)
{
    switch (node.kind) {
    case RegionKind::Infinite:
        return;
    case RegionKind::Rect:
        // The path is cleared first because cairo_clip uses the whole current path. Leftover
        // segments would otherwise become part of the clip.
        cairo_new_path(cr);
        cairo_rectangle(cr, node.rect.X, node.rect.Y, node.rect.Width, node.rect.Height);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(cr);
        return;
    case RegionKind::Path:
        cairo_new_path(cr);
        geom::AppendPath(cr, *node.path);
        cairo_set_fill_rule(cr, node.path->GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                                            : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr);
        return;
    case RegionKind::Transform: {
        // The clip is kept in device space, so putting the old matrix back leaves it in place.
        cairo_matrix_t saved;
        cairo_get_matrix(cr, &saved);
        cairo_matrix_t m = geom::ToCairo(node.matrix);
        cairo_transform(cr, &m);
        ApplyClip(cr, *node.a);
        cairo_set_matrix(cr, &saved);
        return;
    }
    case RegionKind::Combine:
        ApplyClip(cr, *node.a);
        ApplyClip(cr, *node.b);
        return;
    default:
        return;
    }
}

} // namespace region

// ---- Region -------------------------------------------------------------------------------------------------

Region::Region() : m_root(MakeKind(RegionKind::Infinite)) {}
Region::Region(const RectF& rect) : m_root(MakeRect(rect)) {}
Region::Region(const Rect& rect)
    : m_root(MakeRect(RectF(static_cast<REAL>(rect.X), static_cast<REAL>(rect.Y), static_cast<REAL>(rect.Width),
                            static_cast<REAL>(rect.Height))))
{
}
// A null path yields an empty region and records InvalidParameter for GetLastStatus.
Region::Region(const GraphicsPath* path)
{
    if (!path) {
        m_root = MakeKind(RegionKind::Empty);
        m_lastStatus = InvalidParameter;
        return;
    }
    m_root = MakePath(path);
}
// A copy shares the source's tree. Every operation replaces m_root with a new node instead of
// editing an existing one, so the copy and the source do not see each other's later changes.
Region::Region(const Region& other) : m_root(other.m_root) {}
Region::~Region() = default;

Status Region::MakeInfinite()
{
    m_root = MakeKind(RegionKind::Infinite);
    return Ok;
}

Status Region::MakeEmpty()
{
    m_root = MakeKind(RegionKind::Empty);
    return Ok;
}

// Wraps the current tree as operand a and the new tree as operand b. Replace discards the current
// tree instead. The current root is read before m_root is reassigned, so combining a region with
// itself produces a node whose two operands are the same subtree.
Status Region::Combine(std::shared_ptr<const RegionNode> other, CombineMode mode)
{
    if (mode == CombineModeReplace) {
        m_root = std::move(other);
        return Ok;
    }
    auto n = std::make_shared<RegionNode>();
    n->kind = RegionKind::Combine;
    n->op = mode;
    n->a = m_root;
    n->b = std::move(other);
    m_root = std::move(n);
    return Ok;
}

static RectF ToRectF(const Rect& r)
{
    return RectF(static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width),
                 static_cast<REAL>(r.Height));
}

Status Region::Intersect(const RectF& rect)
{
    return Combine(MakeRect(rect), CombineModeIntersect);
}
Status Region::Intersect(const Rect& rect)
{
    return Intersect(ToRectF(rect));
}
Status Region::Intersect(const GraphicsPath* path)
{
    return path ? Combine(MakePath(path), CombineModeIntersect) : InvalidParameter;
}
Status Region::Intersect(const Region* region)
{
    return region ? Combine(region->m_root, CombineModeIntersect) : InvalidParameter;
}
Status Region::Union(const RectF& rect)
{
    return Combine(MakeRect(rect), CombineModeUnion);
}
Status Region::Union(const Rect& rect)
{
    return Union(ToRectF(rect));
}
Status Region::Union(const GraphicsPath* path)
{
    return path ? Combine(MakePath(path), CombineModeUnion) : InvalidParameter;
}
Status Region::Union(const Region* region)
{
    return region ? Combine(region->m_root, CombineModeUnion) : InvalidParameter;
}
Status Region::Xor(const RectF& rect)
{
    return Combine(MakeRect(rect), CombineModeXor);
}
Status Region::Xor(const GraphicsPath* path)
{
    return path ? Combine(MakePath(path), CombineModeXor) : InvalidParameter;
}
Status Region::Xor(const Region* region)
{
    return region ? Combine(region->m_root, CombineModeXor) : InvalidParameter;
}
Status Region::Exclude(const RectF& rect)
{
    return Combine(MakeRect(rect), CombineModeExclude);
}
Status Region::Exclude(const Rect& rect)
{
    return Exclude(ToRectF(rect));
}
Status Region::Exclude(const GraphicsPath* path)
{
    return path ? Combine(MakePath(path), CombineModeExclude) : InvalidParameter;
}
Status Region::Exclude(const Region* region)
{
    return region ? Combine(region->m_root, CombineModeExclude) : InvalidParameter;
}
Status Region::Complement(const RectF& rect)
{
    return Combine(MakeRect(rect), CombineModeComplement);
}
Status Region::Complement(const GraphicsPath* path)
{
    return path ? Combine(MakePath(path), CombineModeComplement) : InvalidParameter;
}
Status Region::Complement(const Region* region)
{
    return region ? Combine(region->m_root, CombineModeComplement) : InvalidParameter;
}

Status Region::Transform(const Matrix* matrix)
{
    if (!matrix)
        return InvalidParameter;
    // Empty, infinite and identity cases return unchanged, with no Transform node added to the
    // tree.
    if (m_root->kind == RegionKind::Empty || m_root->kind == RegionKind::Infinite || matrix->IsIdentity())
        return Ok;
    auto n = std::make_shared<RegionNode>();
    n->kind = RegionKind::Transform;
    n->matrix = *matrix;
    n->a = m_root;
    m_root = std::move(n);
    return Ok;
}

Status Region::Translate(REAL dx, REAL dy)
{
    Matrix m;
    m.Translate(dx, dy);
    return Transform(&m);
}

// The graphics argument is not used. An infinite region reports kInfiniteBounds.
Status Region::GetBounds(RectF* rect, const Graphics*) const
{
    if (!rect)
        return InvalidParameter;
    bool infinite = false;
    *rect = region::Bounds(*m_root, infinite);
    return Ok;
}

Status Region::GetBounds(Rect* rect, const Graphics* g) const
{
    if (!rect)
        return InvalidParameter;
    RectF f;
    GetBounds(&f, g);
    // Rounds outward to whole units. For example, (0.5, 1.2, 2, 3) becomes (0, 1, 3, 4).
    const int l = static_cast<int>(std::floor(f.X)), t = static_cast<int>(std::floor(f.Y));
    *rect = Rect(l, t, static_cast<int>(std::ceil(f.GetRight())) - l, static_cast<int>(std::ceil(f.GetBottom())) - t);
    return Ok;
}

// Decides emptiness at device resolution. The region is rasterised within its padded device
// bounds, and it counts as empty when no pixel centre is covered. A sliver thinner than a pixel
// that misses every centre is therefore empty.
BOOL Region::IsEmpty(const Graphics* g) const
{
    const cairo_matrix_t m = DeviceMatrix(g);
    RECT b;
    if (!DeviceBounds(*m_root, m, kRasterLimit, b))
        return TRUE;
    const long long area = static_cast<long long>(b.right - b.left) * (b.bottom - b.top);
    if (area > kMaxRasterPixels)
        return FALSE; // too large to sample; a region that big is not empty for any practical use
    const auto mask = region::Rasterize(*m_root, m, b.left, b.top, b.right - b.left, b.bottom - b.top);
    return std::none_of(mask.begin(), mask.end(), [](uint8_t v) { return v != 0; });
}

BOOL Region::IsInfinite(const Graphics*) const
{
    bool infinite = false;
    region::Bounds(*m_root, infinite);
    // The bounds flag only means "possibly infinite", so a point just inside the corner of the
    // infinite box is also tested. For example, infinite XOR infinite is flagged, but Contains
    // returns false there, so the result is FALSE.
    return infinite && region::Contains(*m_root, kInfiniteBounds.X + 1, kInfiniteBounds.Y + 1);
}

// Two regions sharing a root are equal without sampling. If both are empty at device resolution
// they are equal. Otherwise both are rasterised over the union of their device windows and the
// masks are compared byte for byte.
BOOL Region::Equals(const Region* other, const Graphics* g) const
{
    if (!other)
        return FALSE;
    if (other->m_root == m_root)
        return TRUE;
    const cairo_matrix_t m = DeviceMatrix(g);
    RECT a{}, b{};
    const bool ha = DeviceBounds(*m_root, m, kRasterLimit, a);
    const bool hb = DeviceBounds(*other->m_root, m, kRasterLimit, b);
    if (!ha && !hb)
        return TRUE;
    // When one side is empty, its window is left as zeros. Each ternary then picks the other
    // side's edge instead, so u becomes the non-empty window alone.
    RECT u{std::min(ha ? a.left : b.left, hb ? b.left : a.left), std::min(ha ? a.top : b.top, hb ? b.top : a.top),
           std::max(ha ? a.right : b.right, hb ? b.right : a.right),
           std::max(ha ? a.bottom : b.bottom, hb ? b.bottom : a.bottom)};
    const long long area = static_cast<long long>(u.right - u.left) * (u.bottom - u.top);
    // Beyond the pixel cap, FALSE is returned without sampling.
    if (area > kMaxRasterPixels)
        return FALSE;
    const int w = u.right - u.left, h = u.bottom - u.top;
    return region::Rasterize(*m_root, m, u.left, u.top, w, h) ==
           region::Rasterize(*other->m_root, m, u.left, u.top, w, h);
}

BOOL Region::IsVisible(REAL x, REAL y, const Graphics*) const
{
    // This is an exact world-space test, and the graphics argument is not used.
    return region::Contains(*m_root, x, y);
}

BOOL Region::IsVisible(const RectF& rect, const Graphics* g) const
{
    // Intersects a shared copy with the rectangle and asks whether anything remains at device
    // resolution. The region itself is not changed.
    Region r(*this);
    r.Intersect(rect);
    return !r.IsEmpty(g);
}

} // namespace Gdiplus
