// The graphics surface: settings, transforms, clipping, shapes and pictures.
#include "platform/gdi/detail/GdiCore.h"
#include "platform/gdi/detail/GraphicsImpl.h"

#include <algorithm>
#include <cmath>

namespace Gdiplus {
namespace {

// Reorders cairo's six coefficients into the Matrix constructor as xx, yx, xy, yy, x0, y0, so the
// result maps points the same way the cairo matrix does.
Matrix ToMatrix(const cairo_matrix_t& m)
{
    return Matrix(static_cast<REAL>(m.xx), static_cast<REAL>(m.yx), static_cast<REAL>(m.xy), static_cast<REAL>(m.yy),
                  static_cast<REAL>(m.x0), static_cast<REAL>(m.y0));
}

// Infinite and Empty regions look the same under any transform, so they are returned as they are.
// Any other node is wrapped in a Transform node whose child is the original. The subtree is shared
// through the pointer, not copied, so repeated calls stack Transform nodes on one shared tree.
std::shared_ptr<const RegionNode> TransformedNode(std::shared_ptr<const RegionNode> node, const Matrix& m)
{
    if (node->kind == RegionKind::Infinite || node->kind == RegionKind::Empty)
        return node;
    auto n = std::make_shared<RegionNode>();
    n->kind = RegionKind::Transform;
    n->matrix = m;
    n->a = std::move(node);
    return n;
}

RectF ToRectF(const Rect& r)
{
    return RectF(static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width),
                 static_cast<REAL>(r.Height));
}

// Builds one 8x8 tile of the hatch in ARGB32, which cairo stores premultiplied, so both colours
// are premultiplied first. For example 0x80FF0000 gives a = 128 and red (255 * 128 + 127) / 255 =
// 128, so 0x80800000. The surface is flushed before its memory is written directly and marked
// dirty afterwards. A style with no case here leaves every pixel in the background colour. The
// caller owns the returned reference.
cairo_surface_t* HatchSurface(HatchStyle style, ARGB fore, ARGB back)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    auto premul = [](ARGB c) {
        const uint32_t a = c >> 24;
        auto ch = [&](int shift) { return (((c >> shift) & 0xFF) * a + 127) / 255; };
        return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    };
    const uint32_t f = premul(fore), b = premul(back);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (style) {
            case HatchStyleHorizontal:
                on = y == 0;
                break;
            case HatchStyleVertical:
                on = x == 0;
                break;
            case HatchStyleForwardDiagonal:
                on = x == y;
                break;
            case HatchStyleBackwardDiagonal:
                // The anti-diagonal of an 8-pixel tile: (7,0), (6,1) … (0,7), which joins up with
                // the next tile when repeated.
                on = x + y == 7;
                break;
            case HatchStyleCross:
                on = x == 0 || y == 0;
                break;
            case HatchStyleDiagonalCross:
                on = x == y || x + y == 7;
                break;
            }
            row[x] = on ? f : b;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// Nearest-neighbour keeps hard pixels; the bicubic and high-quality modes map to cairo's GOOD
// filter. Every other mode, bilinear and default included, falls to BILINEAR.
cairo_filter_t FilterFor(InterpolationMode mode)
{
    switch (mode) {
    case InterpolationModeNearestNeighbor:
        return CAIRO_FILTER_NEAREST;
    case InterpolationModeHighQuality:
    case InterpolationModeBicubic:
    case InterpolationModeHighQualityBicubic:
    case InterpolationModeHighQualityBilinear:
        return CAIRO_FILTER_GOOD;
    default:
        return CAIRO_FILTER_BILINEAR;
    }
}

} // namespace

// Only these three smoothing modes turn antialiasing on; every other mode draws shapes with hard
// pixel edges.
bool UseAntialias(SmoothingMode mode)
{
    return mode == SmoothingModeAntiAlias || mode == SmoothingModeHighQuality || mode == SmoothingModeAntiAlias8x8;
}

// ---- brush sources ----------------------------------------------------------------------------------------------

bool SetBrushSource(cairo_t* cr, const Brush* brush, double dx, double dy)
{
    // A false return means no source was set, and every caller then skips the paint, fill or
    // stroke.
    if (!brush)
        return false;
    switch (brush->GetType()) {
    case BrushTypeSolidColor: {
        Color c;
        static_cast<const SolidBrush*>(brush)->GetColor(&c);
        // cairo takes straight (not premultiplied) colour components in 0..1 here, so the channels
        // are only divided by 255.
        cairo_set_source_rgba(cr, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0, c.GetA() / 255.0);
        return true;
    }
    case BrushTypeHatchFill: {
        auto* h = static_cast<const HatchBrush*>(brush);
        Color fore, back;
        h->GetForegroundColor(&fore);
        h->GetBackgroundColor(&back);
        cairo_surface_t* s = HatchSurface(h->GetHatchStyle(), fore.GetValue(), back.GetValue());
        cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
        // The pattern keeps its own reference to the tile, so this drops only the creator's
        // reference.
        cairo_surface_destroy(s);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        // Nearest filtering keeps the one-pixel hatch lines sharp instead of blending them with
        // the background.
        cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
        // Hatches are laid out on device pixels, whatever the world transform.
        cairo_matrix_t ctm;
        cairo_get_matrix(cr, &ctm);
        // A pattern matrix maps user space to pattern space; setting it to the current CTM, which
        // Begin has already set, makes pattern coordinates equal device coordinates, so one tile
        // pixel covers one device pixel.
        cairo_pattern_set_matrix(p, &ctm);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        return true;
    }
    case BrushTypeTextureFill: {
        auto* t = static_cast<const TextureBrush*>(brush);
        const Image* img = GdiplusAccess::TextureImage(t);
        ImageData* d = GdiplusAccess::Data(img);
        // A texture whose picture has no data, or whose surface can't be made, sets no source and
        // so draws nothing.
        if (!d)
            return false;
        cairo_surface_t* pic = d->EnsureSurface();
        if (!pic)
            return false;
        cairo_pattern_t* p = cairo_pattern_create_for_surface(pic);
        // Clamp leaves the outside transparent and Tile repeats; every other wrap mode is drawn as
        // a reflecting pattern.
        switch (t->GetWrapMode()) {
        case WrapModeClamp:
            cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
            break;
        case WrapModeTile:
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            break;
        default:
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
            break;
        }
        // The texture transform maps texture pixels into world space, and a cairo pattern matrix
        // goes the other way, hence the inverse. The product applies the shift first: a user point
        // is moved by (dx, dy) and then taken into texture pixels. If the transform can't be
        // inverted the pattern keeps the identity matrix.
        cairo_matrix_t m = geom::ToCairo(GdiplusAccess::TextureTransform(t));
        if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS) {
            cairo_matrix_t shift, pm;
            cairo_matrix_init_translate(&shift, dx, dy);
            cairo_matrix_multiply(&pm, &shift, &m);
            cairo_pattern_set_matrix(p, &pm);
        }
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        return true;
    }
    default:
        return false;
    }
}

// ---- GraphicsImpl -----------------------------------------------------------------------------------------------

GraphicsImpl::~GraphicsImpl()
{
    // Each of these was given its own reference by a Graphics constructor, so each is released
    // here.
    if (cr)
        cairo_destroy(cr);
    if (surface)
        cairo_surface_destroy(surface);
}

// Device pixels per page unit along one axis, times the page scale. At 96 dpi a point gives 96 /
// 72 ≈ 1.333, a millimetre 96 / 25.4 ≈ 3.78, and a document unit (1/300 inch) 0.32. Every other
// unit, pixels included, counts as 1.
double GraphicsImpl::PageFactor(bool vertical) const
{
    const double dpi = vertical ? dpiY : dpiX;
    double f = 1.0;
    switch (st.pageUnit) {
    case UnitPoint:
        f = dpi / 72.0;
        break;
    case UnitInch:
        f = dpi;
        break;
    case UnitDocument:
        f = dpi / 300.0;
        break;
    case UnitMillimeter:
        f = dpi / 25.4;
        break;
    default:
        break;
    }
    return f * st.pageScale;
}

// World space to device space without the target's origin: the world matrix, then the page scale,
// then the pixel offset. The 0.5 shift is added only when asked for and when the mode is neither
// Half nor HighQuality. For example, with an identity world, points and 96 dpi, world (72, 0) goes
// to (96, 0) and then to (96.5, 0.5).
cairo_matrix_t GraphicsImpl::WorldToDevice(bool withPixelOffset) const
{
    cairo_matrix_t m;
    const bool half = st.pixelOffset == PixelOffsetModeHalf || st.pixelOffset == PixelOffsetModeHighQuality;
    const double off = withPixelOffset && !half ? 0.5 : 0.0;
    cairo_matrix_init_translate(&m, off, off);
    cairo_matrix_scale(&m, PageFactor(false), PageFactor(true));
    cairo_matrix_t w = geom::ToCairo(st.world);
    cairo_matrix_t r;
    cairo_matrix_multiply(&r, &w, &m);
    return r;
}

// Must be matched by End whenever it returns true, since it saves cr state and may push a group
// that End pops. It returns false only when there is no cairo context, as happens after a failed
// constructor.
bool GraphicsImpl::Begin(bool pixelOffset, bool antialias)
{
    if (!cr)
        return false;
    if (image)
        image->BeginDraw();
    cairo_save(cr);
    m_grouped = false;
    if (st.clip) {
        // The clip is stored in device coordinates relative to the target's origin, so only the
        // origin translation is applied while it is set up.
        cairo_identity_matrix(cr);
        cairo_translate(cr, originX, originY);
        if (st.clipMask) {
            // Draw on a copy of the target and let the clip's coverage decide, pixel by pixel, between the copy
            // and the untouched target: every operator (source copy included) stays inside the clip.
            cairo_push_group(cr);
            // The group's own matrix is reset so the target is copied pixel for pixel at (0, 0).
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            m_grouped = true;
        } else {
            // The system clips on whole pixels.
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            region::ApplyClip(cr, *st.clip);
        }
    }
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, originX, originY);
    cairo_matrix_t w = WorldToDevice(pixelOffset);
    // Cleared on every call so a call without pixel offset never reuses the previous call's shift.
    worldOffsetX = worldOffsetY = 0;
    if (pixelOffset) {
        // The pixel-centre shift seen from world space: device (0.5, 0.5) through the inverse linear part.
        cairo_matrix_t lin = WorldToDevice(false);
        // Only the linear part is inverted, because the shift is a distance, not a position. At 96
        // dpi with points, the factor 1.333 turns (0.5, 0.5) into (0.375, 0.375) in world units.
        // In Half and HighQuality modes the shift is zero, and it also stays zero when the matrix
        // can't be inverted.
        lin.x0 = lin.y0 = 0;
        if (cairo_matrix_invert(&lin) == CAIRO_STATUS_SUCCESS) {
            const bool half = st.pixelOffset == PixelOffsetModeHalf || st.pixelOffset == PixelOffsetModeHighQuality;
            double vx = half ? 0 : 0.5, vy = half ? 0 : 0.5;
            cairo_matrix_transform_distance(&lin, &vx, &vy);
            worldOffsetX = vx;
            worldOffsetY = vy;
        }
    }
    cairo_matrix_t r;
    // World to device first, then the target's origin, so every shape lands in the target's own
    // coordinates.
    cairo_matrix_multiply(&r, &w, &m);
    cairo_set_matrix(cr, &r);
    // cairo_save does not save the path, so anything left over from an earlier call that did not
    // stroke or fill must be dropped here.
    cairo_new_path(cr);
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    // SourceCopy replaces the pixels under the shape, alpha included; when a clip mask is in use
    // this still happens only inside the group.
    cairo_set_operator(cr, st.compositing == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    return true;
}

// With the SOURCE operator a mask blends between source and target: full coverage takes the group,
// which holds the drawing, and zero coverage keeps the target as it was. The mask is placed at the
// target's origin, since it was rasterized in origin-relative device coordinates.
void GraphicsImpl::End()
{
    if (m_grouped) {
        cairo_pop_group_to_source(cr);
        cairo_identity_matrix(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        if (st.clipMask)
            cairo_mask_surface(cr, st.clipMask.get(), originX, originY);
        m_grouped = false;
    }
    // Drops the clip, matrix and operator set up in Begin so the next call starts again from the
    // constructor's state.
    cairo_restore(cr);
    if (image)
        cairo_surface_flush(image->surface);
}

// The region passed in must already be in device coordinates. No clip stands for the infinite
// region, which is why an intersect with no clip just keeps the new region. The other modes
// combine against an explicit Infinite node. A result whose top node is Infinite is stored as no
// clip at all, and the mask is rebuilt after every change.
void GraphicsImpl::CombineClip(std::shared_ptr<const RegionNode> deviceRegion, CombineMode mode)
{
    if (mode == CombineModeReplace) {
        st.clip = std::move(deviceRegion);
    } else if (!st.clip && mode == CombineModeIntersect) {
        // No clip is the infinite region; intersecting with it gives the new region.
        st.clip = std::move(deviceRegion);
    } else {
        std::shared_ptr<const RegionNode> current = st.clip;
        if (!current) {
            auto inf = std::make_shared<RegionNode>();
            inf->kind = RegionKind::Infinite;
            current = inf;
        }
        auto n = std::make_shared<RegionNode>();
        n->kind = RegionKind::Combine;
        n->op = mode;
        n->a = std::move(current);
        n->b = std::move(deviceRegion);
        st.clip = n;
    }
    if (st.clip && st.clip->kind == RegionKind::Infinite)
        st.clip = nullptr;
    RebuildClipMask();
}

// Regions that cairo can apply as a path clip need no mask; any other region is rasterized into an
// 8-bit coverage mask the size of the target, which End then uses. The identity matrix is used
// because the clip is already in device coordinates. Width and height are at least 1 so a
// zero-sized target still gets a valid surface.
void GraphicsImpl::RebuildClipMask()
{
    st.clipMask.reset();
    if (!st.clip || region::ClipExpressible(*st.clip))
        return;
    cairo_matrix_t id;
    cairo_matrix_init_identity(&id);
    const int w = std::max(1, DeviceWidth()), h = std::max(1, DeviceHeight());
    const std::vector<uint8_t> cover = region::Rasterize(*st.clip, id, 0, 0, w, h);
    // Kept as a surface, so each drawing call masks without copying.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_surface_flush(mask);
    uint8_t* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    // The image stride may be wider than the row, so the coverage is copied row by row rather than
    // in one block.
    for (int y = 0; y < h; ++y)
        std::copy_n(&cover[static_cast<size_t>(y) * w], w, data + static_cast<size_t>(y) * stride);
    cairo_surface_mark_dirty(mask);
    // Held by a shared pointer so Save and Restore copies of the state share one mask, which is
    // destroyed with the last copy.
    st.clipMask = std::shared_ptr<cairo_surface_t>(mask, cairo_surface_destroy);
}

// The caller has already built the path in world coordinates on cr. If the pen's brush can't be
// set as a source, nothing is stroked and the path is dropped by the next Begin.
void GraphicsImpl::Stroke(const Pen* pen, bool closedFigures)
{
    if (!SetBrushSource(cr, pen->GetBrush(), worldOffsetX, worldOffsetY))
        return;
    // The pen width is measured in device pixels by sending the vector (width, 0) through the CTM.
    // For example a width of 1 under a page scale of 0.5 becomes 0.5 device pixels, so it is drawn
    // as a hairline. A width of 0 is always a hairline.
    const double width = pen->GetWidth();
    double dx = width, dy = 0;
    cairo_user_to_device_distance(cr, &dx, &dy);
    const bool hairline = std::hypot(dx, dy) < 1.0;
    const std::vector<REAL> pattern = pen->EffectiveDashPattern();
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    // Each cap is masked to its low four bits before matching. Flat becomes butt and Square
    // becomes square; every other value is drawn round.
    auto mapCap = [](LineCap c) {
        switch (c & 0x0F) {
        case LineCapFlat:
            return CAIRO_LINE_CAP_BUTT;
        case LineCapSquare:
            return CAIRO_LINE_CAP_SQUARE;
        default:
            return CAIRO_LINE_CAP_ROUND;
        }
    };
    // cairo uses one cap for every end of a stroke. Dashed lines use the dash cap; otherwise the
    // two end caps are merged, with round winning over square and square over butt. For example
    // Flat at the start and Round at the end gives round at both ends.
    if (!pattern.empty()) {
        cap = pen->GetDashCap() == DashCapFlat ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND;
    } else {
        const cairo_line_cap_t a = mapCap(pen->GetStartCap()), b = mapCap(pen->GetEndCap());
        cap = (a == CAIRO_LINE_CAP_ROUND || b == CAIRO_LINE_CAP_ROUND)     ? CAIRO_LINE_CAP_ROUND
              : (a == CAIRO_LINE_CAP_SQUARE || b == CAIRO_LINE_CAP_SQUARE) ? CAIRO_LINE_CAP_SQUARE
                                                                           : CAIRO_LINE_CAP_BUTT;
    }
    cairo_set_line_cap(cr, cap);
    switch (pen->GetLineJoin()) {
    case LineJoinRound:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        break;
    case LineJoinBevel:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        break;
    default:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        // The miter limit only matters for miter joins, so it is set only here; joins other than
        // round and bevel are drawn as miters.
        cairo_set_miter_limit(cr, pen->GetMiterLimit());
        break;
    }
    if (!pattern.empty()) {
        // Dash lengths and offset are multiples of the pen width. For example {3, 1} at width 2
        // gives {6, 2}. Hairlines use a unit of 1, which is one device pixel, because the stroke
        // below happens with the identity matrix.
        const double unit = hairline ? 1.0 : width;
        std::vector<double> d;
        for (REAL v : pattern)
            d.push_back(v * unit);
        cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), pen->GetDashOffset() * unit);
    }
    if (hairline) {
        // Thinner than a pixel: the system still paints a one-pixel line.
        cairo_identity_matrix(cr);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        return;
    }
    if (pen->GetAlignment() == PenAlignmentInset && closedFigures) {
        // Inside the figure only: twice the width, clipped to the figure's area.
        cairo_path_t* path = cairo_copy_path(cr);
        cairo_save(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip_preserve(cr);
        cairo_set_line_width(cr, width * 2);
        cairo_stroke(cr);
        cairo_restore(cr);
        cairo_path_destroy(path);
        return;
    }
    // Open figures and every alignment other than Inset are stroked centred on the path.
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// ---- Graphics -----------------------------------------------------------------------------------------------

Graphics::Graphics(HDC hdc) : m_impl(std::make_unique<GraphicsImpl>())
{
    // If the DC gives no drawable target, cr stays null, so every later drawing call fails in
    // Begin.
    platform::gdi::detail::DcTarget t;
    if (!platform::gdi::detail::GetDcTarget(hdc, t)) {
        m_impl->lastStatus = InvalidParameter;
        return;
    }
    // The Graphics holds its own reference to the DC's surface, which the destructor releases.
    m_impl->surface = cairo_surface_reference(t.surface);
    m_impl->cr = cairo_create(m_impl->surface);
    m_impl->originX = t.originX;
    m_impl->originY = t.originY;
    m_impl->limit = t.clip;
    m_impl->dpiX = static_cast<REAL>(t.dpiX);
    m_impl->dpiY = static_cast<REAL>(t.dpiY);
    // The DC's own bounds are the outermost clip.
    cairo_rectangle(m_impl->cr, t.clip.left, t.clip.top, t.clip.right - t.clip.left, t.clip.bottom - t.clip.top);
    // This clip is set outside every save/restore pair in Begin and End, so it holds for every
    // drawing call for the Graphics's whole life.
    cairo_clip(m_impl->cr);
}

Graphics::Graphics(Image* image) : m_impl(std::make_unique<GraphicsImpl>())
{
    ImageData* d = GdiplusAccess::Data(image);
    // A null picture is an invalid parameter. A picture whose bits are locked is in the wrong
    // state and can't be drawn on.
    if (!d || d->lock.active) {
        m_impl->lastStatus = d ? WrongState : InvalidParameter;
        return;
    }
    cairo_surface_t* target = d->EnsureSurface();
    if (!target) {
        m_impl->lastStatus = OutOfMemory;
        return;
    }
    m_impl->image = d;
    m_impl->surface = cairo_surface_reference(target);
    m_impl->cr = cairo_create(m_impl->surface);
    // A picture target covers the whole picture; its dpi comes from the picture, not from any DC.
    m_impl->limit = RECT{0, 0, d->width, d->height};
    m_impl->dpiX = d->dpiX;
    m_impl->dpiY = d->dpiY;
}

Graphics::~Graphics() = default;

// Returns the last failure and then clears it to Ok, so a second call returns Ok.
Status Graphics::GetLastStatus() const
{
    const Status s = m_impl->lastStatus;
    m_impl->lastStatus = Ok;
    return s;
}

// Each generated setter fails with InvalidParameter on a Graphics whose construction failed and
// stores any value without checking it. The getter reads the field even then. A new setting takes
// effect at the next drawing call's Begin.
#define SLW_SETTER(Name, Type, field)                                                                                  \
    Status Graphics::Set##Name(Type v)                                                                                 \
    {                                                                                                                  \
        if (!m_impl->Valid())                                                                                          \
            return m_impl->Fail(InvalidParameter);                                                                     \
        m_impl->st.field = v;                                                                                          \
        return Ok;                                                                                                     \
    }                                                                                                                  \
    Type Graphics::Get##Name() const                                                                                   \
    {                                                                                                                  \
        return m_impl->st.field;                                                                                       \
    }

SLW_SETTER(SmoothingMode, SmoothingMode, smoothing)
SLW_SETTER(CompositingMode, CompositingMode, compositing)
SLW_SETTER(CompositingQuality, CompositingQuality, compositingQuality)
SLW_SETTER(InterpolationMode, InterpolationMode, interpolation)
SLW_SETTER(PixelOffsetMode, PixelOffsetMode, pixelOffset)
SLW_SETTER(TextRenderingHint, TextRenderingHint, textHint)
SLW_SETTER(PageUnit, Unit, pageUnit)
#undef SLW_SETTER

Status Graphics::SetPageScale(REAL scale)
{
    // Written as a negation so NaN is rejected along with zero and negative scales.
    if (!(scale > 0))
        return m_impl->Fail(InvalidParameter);
    m_impl->st.pageScale = scale;
    return Ok;
}

REAL Graphics::GetPageScale() const
{
    return m_impl->st.pageScale;
}
REAL Graphics::GetDpiX() const
{
    return m_impl->dpiX;
}
REAL Graphics::GetDpiY() const
{
    return m_impl->dpiY;
}

Status Graphics::SetRenderingOrigin(INT x, INT y)
{
    // Stored only; nothing in this code reads it.
    m_impl->st.renderingOrigin = POINT{x, y};
    return Ok;
}

Status Graphics::SetTransform(const Matrix* matrix)
{
    if (!matrix)
        return m_impl->Fail(InvalidParameter);
    // Takes effect at the next drawing call. A clip set earlier stays where it was on the device,
    // because clips are stored in device coordinates.
    m_impl->st.world = *matrix;
    return Ok;
}

Status Graphics::GetTransform(Matrix* matrix) const
{
    if (!matrix)
        return m_impl->Fail(InvalidParameter);
    *matrix = m_impl->st.world;
    return Ok;
}

Status Graphics::ResetTransform()
{
    m_impl->st.world.Reset();
    return Ok;
}

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix)
        return m_impl->Fail(InvalidParameter);
    // Returns the matrix's own status, so a failure here does not go through Fail and lastStatus
    // is left unchanged.
    return m_impl->st.world.Multiply(matrix, order);
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    return m_impl->st.world.Translate(dx, dy, order);
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order)
{
    return m_impl->st.world.Scale(sx, sy, order);
}

Status Graphics::RotateTransform(REAL angle, MatrixOrder order)
{
    return m_impl->st.world.Rotate(angle, order);
}

// ---- clipping -------------------------------------------------------------------------------------------------

Status Graphics::SetClip(const Graphics* g, CombineMode mode)
{
    if (!g)
        return m_impl->Fail(InvalidParameter);
    // Shares the other Graphics' device-space clip tree. No clip there becomes an explicit
    // Infinite node, so Replace clears this clip, and any other mode combines this clip with the
    // infinite region.
    auto clip = g->m_impl->st.clip;
    if (!clip) {
        auto n = std::make_shared<RegionNode>();
        n->kind = RegionKind::Infinite;
        clip = n;
    }
    m_impl->CombineClip(clip, mode);
    return Ok;
}

Status Graphics::SetClip(const RectF& rect, CombineMode mode)
{
    // The rectangle is in world coordinates; it goes through the Region overload, which maps it to
    // the device.
    Region r(rect);
    return SetClip(&r, mode);
}

Status Graphics::SetClip(const Rect& rect, CombineMode mode)
{
    return SetClip(ToRectF(rect), mode);
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode)
{
    if (!path)
        return m_impl->Fail(InvalidParameter);
    Region r(path);
    return SetClip(&r, mode);
}

Status Graphics::SetClip(const Region* region, CombineMode mode)
{
    if (!region)
        return m_impl->Fail(InvalidParameter);
    // The pixel offset is part of the mapping so the clip lines up with shapes drawn by
    // StrokeShape and FillShape. The region is mapped once, here, so later transform changes don't
    // move it.
    const Matrix toDevice = ToMatrix(m_impl->WorldToDevice(true));
    m_impl->CombineClip(TransformedNode(GdiplusAccess::Root(region), toDevice), mode);
    return Ok;
}

Status Graphics::IntersectClip(const RectF& rect)
{
    return SetClip(rect, CombineModeIntersect);
}
Status Graphics::IntersectClip(const Rect& rect)
{
    return SetClip(rect, CombineModeIntersect);
}
Status Graphics::IntersectClip(const Region* region)
{
    return SetClip(region, CombineModeIntersect);
}
Status Graphics::ExcludeClip(const RectF& rect)
{
    return SetClip(rect, CombineModeExclude);
}

Status Graphics::ResetClip()
{
    // Both are cleared together, so no mask from the old clip stays behind.
    m_impl->st.clip.reset();
    m_impl->st.clipMask.reset();
    return Ok;
}

Status Graphics::GetClip(Region* region) const
{
    if (!region)
        return m_impl->Fail(InvalidParameter);
    // No clip means everything can be drawn, so the caller's region is made infinite.
    if (!m_impl->st.clip) {
        region->MakeInfinite();
        return Ok;
    }
    cairo_matrix_t m = m_impl->WorldToDevice(true);
    // A world transform that can't be inverted leaves the region untouched and reports
    // GenericError.
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS)
        return m_impl->Fail(GenericError);
    // The result is the stored device tree under the inverse mapping, so it comes back in the
    // current world coordinates.
    GdiplusAccess::SetRoot(region, TransformedNode(m_impl->st.clip, ToMatrix(m)));
    return Ok;
}

Status Graphics::GetClipBounds(RectF* rect) const
{
    if (!rect)
        return m_impl->Fail(InvalidParameter);
    Region r;
    GetClip(&r);
    // What can be drawn at all: the clip within the target's area.
    cairo_matrix_t m = m_impl->WorldToDevice(true);
    cairo_matrix_invert(&m);
    double x0 = -0.0, y0 = 0, x1 = m_impl->DeviceWidth(), y1 = m_impl->DeviceHeight();
    double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (int i = 0; i < 4; ++i) {
        cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
        minX = std::min(minX, xs[i]);
        maxX = std::max(maxX, xs[i]);
        minY = std::min(minY, ys[i]);
        maxY = std::max(maxY, ys[i]);
    }
    r.Intersect(RectF(static_cast<REAL>(minX), static_cast<REAL>(minY), static_cast<REAL>(maxX - minX),
                      static_cast<REAL>(maxY - minY)));
    return r.GetBounds(rect, this);
}

BOOL Graphics::IsClipEmpty() const
{
    // No clip means the infinite region, which is never empty, so no region has to be built.
    if (!m_impl->st.clip)
        return FALSE;
    Region r;
    GetClip(&r);
    return r.IsEmpty(this);
}

// The point is in world coordinates, the same coordinates GetClip returns.
BOOL Graphics::IsVisible(REAL x, REAL y) const
{
    Region r;
    GetClip(&r);
    return r.IsVisible(x, y);
}

// The token is the depth of the stack after the push, counted from 1. For example Save gives 1 and
// again 2; Restore(1) restores the first state and empties the stack, so Restore(2) then fails.
GraphicsState Graphics::Save()
{
    m_impl->saved.push_back(m_impl->st);
    return static_cast<GraphicsState>(m_impl->saved.size());
}

Status Graphics::Restore(GraphicsState state)
{
    if (state == 0 || state > m_impl->saved.size())
        return m_impl->Fail(InvalidParameter);
    // Returns the state saved under that token and drops it together with every state saved after
    // it.
    m_impl->st = m_impl->saved[state - 1];
    m_impl->saved.resize(state - 1);
    return Ok;
}

Status Graphics::Clear(const Color& color)
{
    // No pixel offset and no antialiasing, since a paint covers whole pixels anyway.
    if (!m_impl->Begin(false, false))
        return m_impl->Fail(InvalidParameter);
    cairo_t* cr = m_impl->cr;
    // SOURCE replaces every pixel inside the clip, alpha included, instead of blending over it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, color.GetR() / 255.0, color.GetG() / 255.0, color.GetB() / 255.0, color.GetA() / 255.0);
    cairo_paint(cr);
    m_impl->End();
    return Ok;
}

// ---- outlines -------------------------------------------------------------------------------------------------

namespace {

// The pen is checked before Begin so a null pen never leaves a Begin without its End. Shapes get
// the pixel offset and antialias according to the smoothing mode, and the status is Ok even when
// the pen's brush can't be used and nothing is drawn. closed decides whether an Inset pen may clip
// to the figure.
template <class BuildFn> Status StrokeShape(GraphicsImpl* impl, const Pen* pen, bool closed, BuildFn build)
{
    if (!pen)
        return impl->Fail(InvalidParameter);
    if (!impl->Begin(true, UseAntialias(impl->st.smoothing)))
        return impl->Fail(InvalidParameter);
    build(impl->cr);
    impl->Stroke(pen, closed);
    impl->End();
    return Ok;
}

// The fill rule is set after the path is built, and the fill happens only if the brush gives a
// source; otherwise the path is dropped and the status is still Ok.
template <class BuildFn> Status FillShape(GraphicsImpl* impl, const Brush* brush, FillMode mode, BuildFn build)
{
    if (!brush)
        return impl->Fail(InvalidParameter);
    if (!impl->Begin(true, UseAntialias(impl->st.smoothing)))
        return impl->Fail(InvalidParameter);
    build(impl->cr);
    cairo_set_fill_rule(impl->cr, mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    if (SetBrushSource(impl->cr, brush, impl->worldOffsetX, impl->worldOffsetY))
        cairo_fill(impl->cr);
    impl->End();
    return Ok;
}

// The ellipse is built by GraphicsPath so filled and stroked ellipses follow the same curve as one
// added to a path.
void EllipsePath(cairo_t* cr, double x, double y, double w, double h)
{
    GraphicsPath p;
    p.AddEllipse(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w), static_cast<REAL>(h));
    geom::AppendPath(cr, p);
}

// A figure ends at the point before the next start point or at the last point, and each such end
// must carry the close flag. For example the types {Start, Line, Line|Close} are all closed. An
// empty path counts as not closed.
bool AllClosed(const GraphicsPath& p)
{
    const auto& t = p.Types();
    for (size_t i = 0; i < t.size(); ++i)
        if (i + 1 == t.size() || (t[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart)
            if (!(t[i] & PathPointTypeCloseSubpath))
                return false;
    return !t.empty();
}

} // namespace

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    // A line is an open figure, so an Inset pen draws it centred.
    return StrokeShape(m_impl.get(), pen, false, [&](cairo_t* cr) {
        cairo_move_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
    });
}

Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2)
{
    return DrawLine(pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2), static_cast<REAL>(y2));
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count)
{
    // The points are checked before StrokeShape checks the pen, so a null points array is reported
    // even when the pen is null too.
    if (!points || count < 2)
        return m_impl->Fail(InvalidParameter);
    return StrokeShape(m_impl.get(), pen, false, [&](cairo_t* cr) {
        cairo_move_to(cr, points[0].X, points[0].Y);
        for (INT i = 1; i < count; ++i)
            cairo_line_to(cr, points[i].X, points[i].Y);
    });
}

// The integer points are copied to floats and drawn by the float overload, which repeats the
// checks.
Status Graphics::DrawLines(const Pen* pen, const Point* points, INT count)
{
    if (!points || count < 2)
        return m_impl->Fail(InvalidParameter);
    std::vector<PointF> f;
    for (INT i = 0; i < count; ++i)
        f.emplace_back(static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y));
    return DrawLines(pen, f.data(), count);
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h)
{
    return StrokeShape(m_impl.get(), pen, true, [&](cairo_t* cr) { cairo_rectangle(cr, x, y, w, h); });
}

Status Graphics::DrawRectangle(const Pen* pen, INT x, INT y, INT w, INT h)
{
    return DrawRectangle(pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w), static_cast<REAL>(h));
}

Status Graphics::DrawRectangles(const Pen* pen, const RectF* rects, INT count)
{
    if (!rects || count <= 0)
        return m_impl->Fail(InvalidParameter);
    // Each rectangle is its own closed subpath, so all of them are stroked in one call with one
    // clip.
    return StrokeShape(m_impl.get(), pen, true, [&](cairo_t* cr) {
        for (INT i = 0; i < count; ++i)
            cairo_rectangle(cr, rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height);
    });
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h)
{
    return StrokeShape(m_impl.get(), pen, true, [&](cairo_t* cr) { EllipsePath(cr, x, y, w, h); });
}

Status Graphics::DrawEllipse(const Pen* pen, INT x, INT y, INT w, INT h)
{
    return DrawEllipse(pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w), static_cast<REAL>(h));
}

Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle)
{
    GraphicsPath p;
    // An arc GraphicsPath refuses is reported as an invalid parameter before anything is drawn.
    if (p.AddArc(x, y, w, h, startAngle, sweepAngle) != Ok)
        return m_impl->Fail(InvalidParameter);
    return StrokeShape(m_impl.get(), pen, false, [&](cairo_t* cr) { geom::AppendPath(cr, p); });
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count)
{
    // Two points are accepted; the closing segment then runs back over the first one.
    if (!points || count < 2)
        return m_impl->Fail(InvalidParameter);
    return StrokeShape(m_impl.get(), pen, true, [&](cairo_t* cr) {
        cairo_move_to(cr, points[0].X, points[0].Y);
        for (INT i = 1; i < count; ++i)
            cairo_line_to(cr, points[i].X, points[i].Y);
        cairo_close_path(cr);
    });
}

Status Graphics::DrawPolygon(const Pen* pen, const Point* points, INT count)
{
    if (!points || count < 2)
        return m_impl->Fail(InvalidParameter);
    std::vector<PointF> f;
    for (INT i = 0; i < count; ++i)
        f.emplace_back(static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y));
    return DrawPolygon(pen, f.data(), count);
}

Status Graphics::DrawBezier(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4)
{
    return StrokeShape(m_impl.get(), pen, false, [&](cairo_t* cr) {
        cairo_move_to(cr, x1, y1);
        cairo_curve_to(cr, x2, y2, x3, y3, x4, y4);
    });
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4)
{
    return DrawBezier(pen, p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y);
}

Status Graphics::DrawBeziers(const Pen* pen, const PointF* points, INT count)
{
    // Needs one start point plus three per curve. For example 7 points give two curves, one
    // through points 1, 2 and 3 and one through 4, 5 and 6, while 6 points are refused.
    if (!points || count < 4 || (count - 1) % 3 != 0)
        return m_impl->Fail(InvalidParameter);
    return StrokeShape(m_impl.get(), pen, false, [&](cairo_t* cr) {
        cairo_move_to(cr, points[0].X, points[0].Y);
        for (INT i = 1; i + 2 < count; i += 3)
            cairo_curve_to(cr, points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, points[i + 2].X,
                           points[i + 2].Y);
    });
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    if (!path)
        return m_impl->Fail(InvalidParameter);
    // The whole path counts as closed only if every figure in it is, so one open figure draws an
    // Inset pen centred for all of them.
    return StrokeShape(m_impl.get(), pen, AllClosed(*path), [&](cairo_t* cr) { geom::AppendPath(cr, *path); });
}

// ---- fills ----------------------------------------------------------------------------------------------------

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h)
{
    // A rectangle covers the same area under either fill rule, so winding is used without a
    // choice.
    return FillShape(m_impl.get(), brush, FillModeWinding, [&](cairo_t* cr) { cairo_rectangle(cr, x, y, w, h); });
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h)
{
    return FillRectangle(brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w), static_cast<REAL>(h));
}

Status Graphics::FillRectangles(const Brush* brush, const RectF* rects, INT count)
{
    if (!rects || count <= 0)
        return m_impl->Fail(InvalidParameter);
    return FillShape(m_impl.get(), brush, FillModeWinding, [&](cairo_t* cr) {
        for (INT i = 0; i < count; ++i)
            cairo_rectangle(cr, rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height);
    });
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h)
{
    return FillShape(m_impl.get(), brush, FillModeWinding, [&](cairo_t* cr) { EllipsePath(cr, x, y, w, h); });
}

Status Graphics::FillEllipse(const Brush* brush, INT x, INT y, INT w, INT h)
{
    return FillEllipse(brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w), static_cast<REAL>(h));
}

Status Graphics::FillPie(const Brush* brush, REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle)
{
    GraphicsPath p;
    // The pie is drawn through FillPath, so it is filled with the path's own fill mode.
    if (p.AddPie(x, y, w, h, startAngle, sweepAngle) != Ok)
        return m_impl->Fail(InvalidParameter);
    return FillPath(brush, &p);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode mode)
{
    // A filled polygon needs at least three points to enclose any area.
    if (!points || count < 3)
        return m_impl->Fail(InvalidParameter);
    return FillShape(m_impl.get(), brush, mode, [&](cairo_t* cr) {
        cairo_move_to(cr, points[0].X, points[0].Y);
        for (INT i = 1; i < count; ++i)
            cairo_line_to(cr, points[i].X, points[i].Y);
        cairo_close_path(cr);
    });
}

Status Graphics::FillPolygon(const Brush* brush, const Point* points, INT count, FillMode mode)
{
    if (!points || count < 3)
        return m_impl->Fail(InvalidParameter);
    std::vector<PointF> f;
    for (INT i = 0; i < count; ++i)
        f.emplace_back(static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y));
    return FillPolygon(brush, f.data(), count, mode);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    if (!path)
        return m_impl->Fail(InvalidParameter);
    return FillShape(m_impl.get(), brush, path->GetFillMode(), [&](cairo_t* cr) { geom::AppendPath(cr, *path); });
}

// Intersecting the region into a saved clip and painting through it fills exactly the region's
// pixels, using a mask when cairo can't express the region as a clip. The status of SetClip is not
// checked. Restore brings back the previous clip and its mask.
Status Graphics::FillRegion(const Brush* brush, const Region* region)
{
    if (!brush || !region)
        return m_impl->Fail(InvalidParameter);
    // Paint through the region as a clip: the area drawn is exactly the region's pixels.
    GraphicsState s = Save();
    SetClip(region, CombineModeIntersect);
    Status st = Ok;
    // No antialiasing, since a paint through the clip covers whole pixels.
    if (!m_impl->Begin(true, false)) {
        st = InvalidParameter;
    } else {
        if (SetBrushSource(m_impl->cr, brush, m_impl->worldOffsetX, m_impl->worldOffsetY))
            cairo_paint(m_impl->cr);
        m_impl->End();
    }
    Restore(s);
    return st;
}

// ---- pictures -------------------------------------------------------------------------------------------------

Status Graphics::DrawImage(Image* image, REAL x, REAL y)
{
    // The picture is drawn at its size in pixels, whatever its resolution.
    ImageData* d = GdiplusAccess::Data(image);
    if (!d)
        return m_impl->Fail(InvalidParameter);
    return DrawImage(image, RectF(x, y, static_cast<REAL>(d->width), static_cast<REAL>(d->height)), 0, 0,
                     static_cast<REAL>(d->width), static_cast<REAL>(d->height), UnitPixel);
}

Status Graphics::DrawImage(Image* image, INT x, INT y)
{
    return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y));
}

// The whole picture is scaled into the destination rectangle.
Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h)
{
    ImageData* d = GdiplusAccess::Data(image);
    if (!d)
        return m_impl->Fail(InvalidParameter);
    return DrawImage(image, RectF(x, y, w, h), 0, 0, static_cast<REAL>(d->width), static_cast<REAL>(d->height),
                     UnitPixel);
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT w, INT h)
{
    return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w), static_cast<REAL>(h));
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL sx, REAL sy, REAL sw, REAL sh, Unit unit)
{
    // The destination takes the size of the source rectangle, so this part of the picture is drawn
    // unscaled.
    return DrawImage(image, RectF(x, y, sw, sh), sx, sy, sw, sh, unit);
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT sx, INT sy, INT sw, INT sh, Unit unit)
{
    return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(sx), static_cast<REAL>(sy),
                     static_cast<REAL>(sw), static_cast<REAL>(sh), unit);
}

Status Graphics::DrawImage(Image* image, const Rect& dest, INT sx, INT sy, INT sw, INT sh, Unit unit,
                           const void* attributes, void* callback, void* callbackData)
{
    return DrawImage(image, ToRectF(dest), static_cast<REAL>(sx), static_cast<REAL>(sy), static_cast<REAL>(sw),
                     static_cast<REAL>(sh), unit, attributes, callback, callbackData);
}

// Only pixel units and no image attributes are accepted, and a picture whose bits are locked can't
// be drawn. A zero source or destination size draws nothing and returns Ok.
Status Graphics::DrawImage(Image* image, const RectF& dest, REAL sx, REAL sy, REAL sw, REAL sh, Unit unit,
                           const void* attributes, void*, void*)
{
    ImageData* d = GdiplusAccess::Data(image);
    if (!d || unit != UnitPixel || attributes || d->lock.active)
        return m_impl->Fail(InvalidParameter);
    if (sw == 0 || sh == 0 || dest.Width == 0 || dest.Height == 0)
        return Ok;
    if (!m_impl->Valid())
        return m_impl->Fail(InvalidParameter);
    // Drawing a picture onto itself reads what it writes: draw from a copy.
    std::unique_ptr<ImageData> copy;
    // The copy outlives the fill below, since it is released only when this function returns.
    if (d == m_impl->image)
        copy = d->Copy();
    ImageData* src = copy ? copy.get() : d;
    cairo_surface_t* s = src->EnsureSurface();
    if (!s)
        return m_impl->Fail(OutOfMemory);
    // No pixel offset for pictures, but the edges of a scaled or rotated picture are antialiased.
    if (!m_impl->Begin(false, true))
        return m_impl->Fail(InvalidParameter);
    cairo_t* cr = m_impl->cr;
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_matrix_t pm;
    // Maps a user point to a source pixel: subtract the destination origin, scale by source size
    // over destination size, then add the source origin. For example destination (10, 20, 200,
    // 100) and source (0, 0, 100, 50) take user (110, 70) to (100, 50) and then to source pixel
    // (50, 25).
    cairo_matrix_init_translate(&pm, sx, sy);
    cairo_matrix_scale(&pm, sw / dest.Width, sh / dest.Height);
    cairo_matrix_translate(&pm, -dest.X, -dest.Y);
    cairo_pattern_set_matrix(p, &pm);
    // Padding is used only when the source rectangle lies inside the picture; a source rectangle
    // reaching outside it leaves that part transparent.
    const bool inside = sx >= 0 && sy >= 0 && sx + sw <= src->width && sy + sh <= src->height;
    // Edge pixels repeat rather than fade into transparency when the picture is scaled.
    cairo_pattern_set_extend(p, inside ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    // An unscaled picture on whole pixels is copied exactly.
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    cairo_matrix_t full;
    cairo_matrix_t inv = pm;
    // full maps source pixels to device pixels. A unit scale with no rotation and a whole-pixel
    // shift draws with NEAREST; for example a picture drawn at its own size at an integer position
    // in pixel units at any dpi. Every other case uses the filter of the interpolation mode.
    cairo_matrix_invert(&inv);
    cairo_matrix_multiply(&full, &inv, &ctm);
    const bool exact = std::fabs(full.xx - 1) < 1e-6 && std::fabs(full.yy - 1) < 1e-6 && std::fabs(full.xy) < 1e-6 &&
                       std::fabs(full.yx) < 1e-6 && std::fabs(full.x0 - std::round(full.x0)) < 1e-4 &&
                       std::fabs(full.y0 - std::round(full.y0)) < 1e-4;
    cairo_pattern_set_filter(p, exact ? CAIRO_FILTER_NEAREST : FilterFor(m_impl->st.interpolation));
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    // Filling only the destination rectangle keeps padded edge pixels from spreading past it.
    cairo_rectangle(cr, dest.X, dest.Y, dest.Width, dest.Height);
    cairo_fill(cr);
    m_impl->End();
    return Ok;
}

} // namespace Gdiplus
