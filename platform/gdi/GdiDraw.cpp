// Pens, brushes, the simple shapes and regions of the device-context interface. Shapes are rasterised aliased
// into a coverage mask and written the way the system's raster drawing writes a 32-bit bitmap: colour bytes set,
// alpha byte cleared.
#include "platform/gdi/detail/GdiCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace platform::gdi::detail;

namespace platform::gdi::detail {

// Writes `color` through an A8 coverage mask whose top-left pixel sits at device (maskX, maskY) in
// the selected bitmap. Zero coverage leaves a pixel alone, 255 replaces it, and anything between
// blends each channel with rounding. For example, source 200, destination 100 and coverage 128
// give (200*128 + 100*127 + 127) / 255 = 38427 / 255 = 150.
void CompositeMaskGdi(DcObject* dc, cairo_surface_t* mask, int maskX, int maskY, COLORREF color)
{
    BitmapObject* b = dc->s.bitmap;
    // A DC with no bitmap selected has nowhere to draw, so the call quietly does nothing.
    if (!b)
        return;
    // Flush so the direct reads of the mask data see everything cairo has drawn into it.
    cairo_surface_flush(mask);
    const uint8_t* m = cairo_image_surface_get_data(mask);
    const int mw = cairo_image_surface_get_width(mask);
    const int mh = cairo_image_surface_get_height(mask);
    const int ms = cairo_image_surface_get_stride(mask);
    const uint32_t sr = GetRValue(color), sg = GetGValue(color), sb = GetBValue(color);
    // EffectiveClip hands back a region this function must destroy at the end. Intersecting it
    // with the mask's area keeps every visited pixel inside the mask, so x - maskX and y - maskY
    // stay within the mask's width and height.
    cairo_region_t* clip = dc->EffectiveClip();
    cairo_rectangle_int_t area{maskX, maskY, mw, mh};
    cairo_region_intersect_rectangle(clip, &area);
    // FlushSurface here is paired with MarkDirty at the end, around the direct ReadPixel and
    // WritePixel calls.
    b->FlushSurface();
    const int n = cairo_region_num_rectangles(clip);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(clip, i, &r);
        for (int y = r.y; y < r.y + r.height; ++y) {
            // The row offset is widened before the multiply so that large stride-by-row products
            // don't overflow int.
            const uint8_t* mrow = m + static_cast<ptrdiff_t>(y - maskY) * ms;
            for (int x = r.x; x < r.x + r.width; ++x) {
                const uint32_t cov = mrow[x - maskX];
                if (!cov)
                    continue;
                uint32_t out;
                if (cov == 255) {
                    // Packs the colour as 0x00RRGGBB; the top byte stays zero, which is the
                    // cleared alpha byte described above.
                    out = (sr << 16) | (sg << 8) | sb;
                } else {
                    const uint32_t d = b->ReadPixel(x, y);
                    auto mix = [&](uint32_t s, int shift) {
                        return (s * cov + ((d >> shift) & 0xFF) * (255 - cov) + 127) / 255;
                    };
                    out = (mix(sr, 16) << 16) | (mix(sg, 8) << 8) | mix(sb, 0);
                }
                b->WritePixel(x, y, out);
            }
        }
    }
    cairo_region_destroy(clip);
    b->MarkDirty();
}

// Fills a rectangle that is already in device coordinates with one colour, limited to the DC's
// effective clip. Empty or inverted rectangles draw nothing.
void FillDeviceRectGdi(DcObject* dc, const RECT& rc, COLORREF color)
{
    BitmapObject* b = dc->s.bitmap;
    if (!b)
        return;
    cairo_region_t* clip = dc->EffectiveClip();
    cairo_rectangle_int_t area{rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
    // The clip region is owned here, so the early return must destroy it too.
    if (area.width <= 0 || area.height <= 0) {
        cairo_region_destroy(clip);
        return;
    }
    cairo_region_intersect_rectangle(clip, &area);
    const uint32_t px = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    b->FlushSurface();
    const int n = cairo_region_num_rectangles(clip);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(clip, i, &r);
        for (int y = r.y; y < r.y + r.height; ++y) {
            // 32-bit rows are filled a whole span at a time; other depths go pixel by pixel
            // through WritePixel.
            if (b->bitCount == 32) {
                auto* row = reinterpret_cast<uint32_t*>(b->Row(y));
                std::fill(row + r.x, row + r.x + r.width, px);
            } else {
                for (int x = r.x; x < r.x + r.width; ++x)
                    b->WritePixel(x, y, px);
            }
        }
    }
    cairo_region_destroy(clip);
    b->MarkDirty();
}

} // namespace platform::gdi::detail

namespace {

// A pen flagged dcPen takes its colour from the DC (set by SetDCPenColor) rather than from itself.
// The caller must have checked that a pen is selected, as HasPen does.
COLORREF PenColor(const DcObject* dc)
{
    return dc->s.pen->dcPen ? dc->s.dcPenColor : dc->s.pen->color;
}

// Same rule for brushes: a dcBrush brush uses the colour set by SetDCBrushColor.
COLORREF BrushColor(const DcObject* dc, const BrushObject* br)
{
    return br->dcBrush ? dc->s.dcBrushColor : br->color;
}

// No selected pen, or a PS_NULL pen, means figures get no outline.
bool HasPen(const DcObject* dc)
{
    return dc->s.pen && dc->s.pen->style != PS_NULL;
}
bool HasBrush(const BrushObject* br)
{
    return br && br->style != BS_NULL;
}

// Defaults describe a solid 1-pixel stroke with butt caps and miter joins. Fills pass a default
// StrokeStyle, whose width only matters for strokes.
struct StrokeStyle {
    double width = 1;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    std::vector<double> dash;
};

// Converts a pen into cairo stroke settings. Dashes apply only to 1-pixel pens: a PS_DASH pen of
// width 3 draws solid with round caps. The dash lengths are in pixels.
StrokeStyle PenStyle(const PenObject* pen)
{
    StrokeStyle s;
    // A width of 0 (or less, after CreatePen's clamp) strokes as 1 pixel.
    s.width = std::max(1, pen->width);
    if (pen->width > 1) {
        // Wide pens are geometric: round ends and round corners.
        s.cap = CAIRO_LINE_CAP_ROUND;
        s.join = CAIRO_LINE_JOIN_ROUND;
    } else {
        // PS_SOLID, PS_INSIDEFRAME and any other style fall to default and stroke solid.
        switch (pen->style & PS_STYLE_MASK) {
        case PS_DASH:
            s.dash = {18, 6};
            break;
        case PS_DOT:
            s.dash = {3, 3};
            break;
        case PS_DASHDOT:
            s.dash = {9, 6, 3, 6};
            break;
        case PS_DASHDOTDOT:
            s.dash = {9, 3, 3, 3, 3, 3};
            break;
        default:
            break;
        }
    }
    return s;
}

// The path a figure's outline is stroked along. An inside-frame pen stays within the bounding box; any other pen
// is centred on the outline through the box's edge pixels (left/top and right - 1/bottom - 1), so a wide pen
// reaches out of the box by half its width, as figures drawn with wide pens on the original system do.
struct OutlineBox {
    // Coordinates of the stroked rectangle or ellipse box in logical units. They may be fractional
    // so that strokes land on pixel centres.
    double left, top, right, bottom;
};
OutlineBox PenOutline(const PenObject* pen, const StrokeStyle& st, int left, int top, int right, int bottom)
{
    if ((pen->style & PS_STYLE_MASK) == PS_INSIDEFRAME || st.width <= 1) {
        const double in = st.width / 2;
        return {left + in, top + in, right - in, bottom - in};
    }
    const double odd = static_cast<int>(st.width) % 2 ? 0.5 : 0.0;
    return {left + odd, top + odd, right - 1 + odd, bottom - 1 + odd};
}

// Rasterises a path (built in logical coordinates) into a mask over the DC's drawable area and writes it.
void PaintPath(DcObject* dc, const std::function<void(cairo_t*)>& build, bool stroke, const StrokeStyle& style,
               cairo_fill_rule_t rule, COLORREF color, const BrushObject* hatchBrush = nullptr)
{
    // Only the clip's bounding box is needed here, so the region is destroyed at once. An empty
    // clip means nothing can be drawn.
    cairo_region_t* clip = dc->EffectiveClip();
    cairo_rectangle_int_t ext;
    cairo_region_get_extents(clip, &ext);
    cairo_region_destroy(clip);
    if (ext.width <= 0 || ext.height <= 0)
        return;
    // The shape's own extent first, so the mask stays small.
    {
        // The 1x1 surface exists only to host a context in which the path is built with the same
        // translation and line settings, so its stroke or fill extents can be measured without
        // rasterising.
        cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* cr = cairo_create(probe);
        cairo_translate(cr, dc->OffsetX(), dc->OffsetY());
        build(cr);
        cairo_set_line_width(cr, style.width);
        cairo_set_line_cap(cr, style.cap);
        cairo_set_line_join(cr, style.join);
        double x1, y1, x2, y2;
        if (stroke)
            cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
        else
            cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
        cairo_destroy(cr);
        cairo_surface_destroy(probe);
        // The floored and ceiled extents get a one-pixel margin, then are cut to the clip box. A
        // shape wholly outside the clip returns here before any mask is allocated.
        const int l = std::max(ext.x, static_cast<int>(std::floor(x1)) - 1);
        const int t = std::max(ext.y, static_cast<int>(std::floor(y1)) - 1);
        const int r = std::min(ext.x + ext.width, static_cast<int>(std::ceil(x2)) + 1);
        const int b = std::min(ext.y + ext.height, static_cast<int>(std::ceil(y2)) + 1);
        if (r <= l || b <= t)
            return;
        ext = cairo_rectangle_int_t{l, t, r - l, b - t};
    }
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, ext.width, ext.height);
    cairo_t* cr = cairo_create(mask);
    // With antialiasing off, mask coverage is only 0 or 255, so CompositeMaskGdi writes whole
    // pixels rather than blends.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Maps logical coordinates into mask pixels. With offset 5 and ext.x 20, logical x 15 lands in
    // mask column 0.
    cairo_translate(cr, dc->OffsetX() - ext.x, dc->OffsetY() - ext.y);
    build(cr);
    // Only the mask's alpha is used; the real colour is applied later when compositing.
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    if (stroke) {
        cairo_set_line_width(cr, style.width);
        cairo_set_line_cap(cr, style.cap);
        cairo_set_line_join(cr, style.join);
        // A dash offset of 0 restarts the pattern at the start of every call's path.
        if (!style.dash.empty())
            cairo_set_dash(cr, style.dash.data(), static_cast<int>(style.dash.size()), 0);
        cairo_stroke(cr);
    } else {
        cairo_set_fill_rule(cr, rule);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    // Hatching removes the mask pixels that fall off the pattern's lines, leaving the shape's
    // coverage only along the hatch.
    if (hatchBrush && hatchBrush->style == BS_HATCHED) {
        // Keep only the hatch lines (8 x 8 pattern anchored at the brush origin).
        cairo_surface_flush(mask);
        uint8_t* m = cairo_image_surface_get_data(mask);
        const int ms = cairo_image_surface_get_stride(mask);
        for (int y = 0; y < ext.height; ++y)
            for (int x = 0; x < ext.width; ++x) {
                // The double modulo keeps positions in 0..7 for pixels left of or above the brush
                // origin: -3 % 8 is -3, +8 is 5, % 8 is 5.
                const int px = ((ext.x + x - dc->s.brushOrg.x) % 8 + 8) % 8;
                const int py = ((ext.y + y - dc->s.brushOrg.y) % 8 + 8) % 8;
                bool on = false;
                switch (hatchBrush->hatch) {
                case HS_HORIZONTAL:
                    on = py == 0;
                    break;
                case HS_VERTICAL:
                    on = px == 0;
                    break;
                case HS_FDIAGONAL:
                    on = px == py;
                    break;
                case HS_BDIAGONAL:
                    on = px + py == 7;
                    break;
                case HS_CROSS:
                    on = px == 0 || py == 0;
                    break;
                // HS_DIAGCROSS and any other hatch value draw both diagonals.
                default:
                    on = px == py || px + py == 7;
                    break;
                }
                if (!on)
                    m[y * ms + x] = 0;
            }
        // The mask's bytes were changed directly, so cairo is told the surface is dirty.
        cairo_surface_mark_dirty(mask);
    }
    // ext.x and ext.y are where the mask's top-left pixel goes in the bitmap.
    CompositeMaskGdi(dc, mask, ext.x, ext.y, color);
    cairo_surface_destroy(mask);
}

// Does nothing for a null or BS_NULL brush. The fill rule defaults to even-odd, so a self-crossing
// polygon leaves its overlap unfilled.
void FillWithBrush(DcObject* dc, const BrushObject* br, const std::function<void(cairo_t*)>& build,
                   cairo_fill_rule_t rule = CAIRO_FILL_RULE_EVEN_ODD)
{
    if (!HasBrush(br))
        return;
    // In OPAQUE mode, a hatched brush first fills the whole shape with the background colour, then
    // draws its lines over it. In transparent mode, the gaps between lines keep what was there.
    if (br->style == BS_HATCHED && dc->s.bkMode == OPAQUE)
        PaintPath(dc, build, false, StrokeStyle(), rule, dc->s.bkColor);
    PaintPath(dc, build, false, StrokeStyle(), rule, BrushColor(dc, br), br);
}

// Only a translation by the DC's offset; nothing is scaled.
RECT LogicalToDevice(const DcObject* dc, const RECT& rc)
{
    return RECT{rc.left + dc->OffsetX(), rc.top + dc->OffsetY(), rc.right + dc->OffsetX(), rc.bottom + dc->OffsetY()};
}

// Builds an ellipse inscribed in the box.
void EllipseBox(cairo_t* cr, double l, double t, double r, double b)
{
    // A zero-width or zero-height box, or an inverted one, adds no path.
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const double rx = (r - l) / 2, ry = (b - t) / 2;
    if (rx <= 0 || ry <= 0)
        return;
    // Save and restore so the scaling used for the unit circle doesn't stay on the context, where
    // it would distort the stroke width applied later.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // A new sub-path stops the arc from being joined by a line to any current point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

} // namespace

// Styles beyond PS_INSIDEFRAME are refused with a null handle. Negative widths become 0, and the
// colour keeps only its low 24 bits.
HPEN CreatePen(int style, int width, COLORREF color)
{
    if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME)
        return nullptr;
    auto* p = new PenObject();
    p->style = style;
    p->width = std::max(0, width);
    p->color = color & 0x00FFFFFF;
    return static_cast<HPEN>(Register(p));
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    // Only the x member of lopnWidth is used as the pen width.
    return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = new BrushObject();
    b->color = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(Register(b));
}

// Hatch values outside HS_HORIZONTAL..HS_DIAGCROSS are refused with a null handle.
HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto* b = new BrushObject();
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->color = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(Register(b));
}

// Solid and hatched descriptions go through the direct constructors. BS_NULL gets a brush with
// only its style set, and any other style returns null.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return nullptr;
    switch (lb->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_NULL: {
        auto* b = new BrushObject();
        b->style = BS_NULL;
        return static_cast<HBRUSH>(Register(b));
    }
    default:
        return nullptr;
    }
}

// Returns the previous colour, or CLR_INVALID for a bad handle. The new colour only shows on
// brushes flagged dcBrush.
COLORREF SetDCBrushColor(HDC hdc, COLORREF color)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return CLR_INVALID;
    const COLORREF old = dc->s.dcBrushColor;
    dc->s.dcBrushColor = color & 0x00FFFFFF;
    return old;
}

COLORREF SetDCPenColor(HDC hdc, COLORREF color)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return CLR_INVALID;
    const COLORREF old = dc->s.dcPenColor;
    dc->s.dcPenColor = color & 0x00FFFFFF;
    return old;
}

// Solid brushes go straight to a device-rectangle fill. Other brushes are rasterised as a path, so
// hatching and the background mode apply. A BS_NULL brush draws nothing but still reports success.
int FillRect(HDC hdc, const RECT* rc, HBRUSH brush)
{
    DcObject* dc = ToDc(hdc);
    BrushObject* br = ToBrush(brush);
    if (!dc || !rc || !br)
        return 0;
    if (br->style == BS_SOLID) {
        FillDeviceRectGdi(dc, LogicalToDevice(dc, *rc), BrushColor(dc, br));
        return 1;
    }
    FillWithBrush(dc, br, [&](cairo_t* cr) {
        cairo_rectangle(cr, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top);
    });
    return 1;
}

// Draws four 1-pixel strips inside the rectangle in the brush's colour, so a hatched brush frames
// solid. For 0,0,4,3 these are row 0, row 2, column 0 and column 3; the corners are written twice
// with the same colour.
int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush)
{
    DcObject* dc = ToDc(hdc);
    BrushObject* br = ToBrush(brush);
    if (!dc || !rc || !br)
        return 0;
    // An empty or inverted rectangle is a successful no-op.
    if (rc->right <= rc->left || rc->bottom <= rc->top)
        return 1;
    const RECT d = LogicalToDevice(dc, *rc);
    const COLORREF c = BrushColor(dc, br);
    FillDeviceRectGdi(dc, RECT{d.left, d.top, d.right, d.top + 1}, c);
    FillDeviceRectGdi(dc, RECT{d.left, d.bottom - 1, d.right, d.bottom}, c);
    FillDeviceRectGdi(dc, RECT{d.left, d.top, d.left + 1, d.bottom}, c);
    FillDeviceRectGdi(dc, RECT{d.right - 1, d.top, d.right, d.bottom}, c);
    return 1;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc)
{
    DcObject* dc = ToDc(hdc);
    if (!dc || !rc || !dc->s.bitmap)
        return FALSE;
    // A dotted frame drawn by inverting every other pixel, so drawing it twice removes it.
    BitmapObject* b = dc->s.bitmap;
    const RECT d = LogicalToDevice(dc, *rc);
    cairo_region_t* clip = dc->EffectiveClip();
    b->FlushSurface();
    // XOR with 0x00FFFFFF inverts the colour bytes and leaves the top byte as it was. Each pixel
    // is flipped only if it is inside the effective clip.
    auto flip = [&](int x, int y) {
        if (cairo_region_contains_point(clip, x, y))
            b->WritePixel(x, y, b->ReadPixel(x, y) ^ 0x00FFFFFFu);
    };
    // Dots start at the left edge and fall on every second pixel. The bottom row is skipped for a
    // 1-pixel-high rectangle, which would otherwise flip the same pixels twice and cancel out.
    for (int x = d.left; x < d.right; x += 2) {
        flip(x, d.top);
        if (d.bottom - 1 > d.top)
            flip(x, d.bottom - 1);
    }
    // Side dots start two below the top, keeping the spacing from the corner dot, and stop above
    // the bottom row, which the loop above already did.
    for (int y = d.top + 2; y < d.bottom - 1; y += 2) {
        flip(d.left, y);
        if (d.right - 1 > d.left)
            flip(d.right - 1, y);
    }
    cairo_region_destroy(clip);
    b->MarkDirty();
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return FALSE;
    // Corners are normalised so that swapped arguments draw the same figure.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // The fill covers the whole box and is drawn before the outline, so the pen paints over the
    // brush's edge pixels.
    FillWithBrush(dc, dc->s.brush, [&](cairo_t* cr) { cairo_rectangle(cr, left, top, right - left, bottom - top); });
    if (HasPen(dc)) {
        StrokeStyle st = PenStyle(dc->s.pen);
        const OutlineBox box = PenOutline(dc->s.pen, st, left, top, right, bottom);
        PaintPath(
            dc, [&](cairo_t* cr) { cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top); },
            true, st, CAIRO_FILL_RULE_WINDING, PenColor(dc));
    }
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return FALSE;
    // The box is not normalised here, so an inverted box gives EllipseBox a non-positive radius
    // and nothing is drawn.
    FillWithBrush(dc, dc->s.brush, [&](cairo_t* cr) { EllipseBox(cr, left, top, right, bottom); });
    if (HasPen(dc)) {
        StrokeStyle st = PenStyle(dc->s.pen);
        const OutlineBox box = PenOutline(dc->s.pen, st, left, top, right, bottom);
        PaintPath(
            dc, [&](cairo_t* cr) { EllipseBox(cr, box.left, box.top, box.right, box.bottom); }, true, st,
            CAIRO_FILL_RULE_WINDING, PenColor(dc));
    }
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return FALSE;
    // The position is kept in logical units, exactly as passed.
    if (previous)
        *previous = dc->s.pos;
    dc->s.pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return FALSE;
    const POINT from = dc->s.pos;
    // The current position moves even when no pen is selected and nothing is drawn.
    dc->s.pos = POINT{x, y};
    if (!HasPen(dc))
        return TRUE;
    // Through pixel centres; a 1-wide line leaves out its last pixel, as the system's lines do.
    PaintPath(
        dc,
        [&](cairo_t* cr) {
            cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
            cairo_line_to(cr, x + 0.5, y + 0.5);
        },
        true, PenStyle(dc->s.pen), CAIRO_FILL_RULE_WINDING, PenColor(dc));
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count)
{
    DcObject* dc = ToDc(hdc);
    // Fewer than two points fail. The DC's current position is never read or changed.
    if (!dc || !pts || count < 2)
        return FALSE;
    if (!HasPen(dc))
        return TRUE;
    PaintPath(
        dc,
        [&](cairo_t* cr) {
            cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
            for (int i = 1; i < count; ++i)
                cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
        },
        true, PenStyle(dc->s.pen), CAIRO_FILL_RULE_WINDING, PenColor(dc));
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count)
{
    DcObject* dc = ToDc(hdc);
    if (!dc || !pts || count < 2)
        return FALSE;
    // One path, closed back to the first point, serves both the fill and the outline. The outline
    // is not passed through PenOutline, so wide pens stay centred on the pixel-centre path.
    auto build = [&](cairo_t* cr) {
        cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
        for (int i = 1; i < count; ++i)
            cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
        cairo_close_path(cr);
    };
    FillWithBrush(dc, dc->s.brush, build);
    if (HasPen(dc))
        PaintPath(dc, build, true, PenStyle(dc->s.pen), CAIRO_FILL_RULE_WINDING, PenColor(dc));
    return TRUE;
}

BOOL DrawFrameControl(HDC hdc, LPRECT rc, UINT type, UINT state)
{
    DcObject* dc = ToDc(hdc);
    // Only DFC_BUTTON is handled; every other type fails.
    if (!dc || !rc || type != DFC_BUTTON)
        return FALSE;
    // Radio and check boxes are squares whose side is the rectangle's shorter dimension. Squares
    // of 2 pixels or less succeed without drawing anything.
    const int size = std::min(rc->right - rc->left, rc->bottom - rc->top);
    if (size <= 2)
        return TRUE;
    const int l = rc->left, t = rc->top;
    const bool inactive = (state & DFCS_INACTIVE) != 0;
    const COLORREF face = (inactive || (state & DFCS_PUSHED)) ? RGB(240, 240, 240) : RGB(255, 255, 255);
    const COLORREF frame = inactive ? RGB(160, 160, 160) : RGB(51, 51, 51);
    const COLORREF mark = inactive ? RGB(160, 160, 160) : RGB(0, 0, 0);
    StrokeStyle one;
    // Radio flags are tested first, so a state that also carries DFCS_BUTTONPUSH draws as a radio
    // button.
    if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        PaintPath(
            dc, [&](cairo_t* cr) { EllipseBox(cr, l, t, l + size, t + size); }, false, one, CAIRO_FILL_RULE_WINDING,
            face);
        // The half-pixel inset puts a 1-pixel ring on the pixels just inside the square.
        PaintPath(
            dc, [&](cairo_t* cr) { EllipseBox(cr, l + 0.5, t + 0.5, l + size - 0.5, t + size - 0.5); }, true, one,
            CAIRO_FILL_RULE_WINDING, frame);
        if (state & DFCS_CHECKED) {
            // The dot is inset by 30% of the side on each edge. For size 13, it spans 3.9..9.1, a
            // diameter of 5.2.
            const double in = size * 0.3;
            PaintPath(
                dc, [&](cairo_t* cr) { EllipseBox(cr, l + in, t + in, l + size - in, t + size - in); }, false, one,
                CAIRO_FILL_RULE_WINDING, mark);
        }
        return TRUE;
    }
    if (state & DFCS_BUTTONPUSH) {
        // Unlike the other two kinds, a push button fills the full rectangle, not a square.
        FillDeviceRectGdi(dc, LogicalToDevice(dc, *rc), RGB(225, 225, 225));
        PaintPath(
            dc,
            [&](cairo_t* cr) {
                cairo_rectangle(cr, rc->left + 0.5, rc->top + 0.5, rc->right - rc->left - 1, rc->bottom - rc->top - 1);
            },
            true, one, CAIRO_FILL_RULE_WINDING, frame);
        return TRUE;
    }
    // Check box.
    FillDeviceRectGdi(dc, LogicalToDevice(dc, RECT{l, t, l + size, t + size}), face);
    PaintPath(
        dc, [&](cairo_t* cr) { cairo_rectangle(cr, l + 0.5, t + 0.5, size - 1, size - 1); }, true, one,
        CAIRO_FILL_RULE_WINDING, frame);
    if (state & DFCS_CHECKED) {
        StrokeStyle tick;
        // The tick's width scales with the box, at least 1 pixel: size 13 gives about 1.86.
        tick.width = std::max(1.0, size / 7.0);
        PaintPath(
            dc,
            [&](cairo_t* cr) {
                cairo_move_to(cr, l + size * 0.22, t + size * 0.5);
                cairo_line_to(cr, l + size * 0.42, t + size * 0.72);
                cairo_line_to(cr, l + size * 0.78, t + size * 0.28);
            },
            true, tick, CAIRO_FILL_RULE_WINDING, mark);
    }
    return TRUE;
}

// ---- regions ----------------------------------------------------------------------------------------------------

namespace {

// Maps the region's rectangle count to the region kind: 0 rectangles is empty, 1 is simple, and
// more is complex.
int Complexity(const cairo_region_t* r)
{
    const int n = cairo_region_num_rectangles(r);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    auto* r = new RegionObject();
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    cairo_rectangle_int_t rc{left, top, right - left, bottom - top};
    // A zero-area rectangle still yields a valid handle, to an empty region.
    if (rc.width > 0 && rc.height > 0)
        cairo_region_union_rectangle(r->region, &rc);
    return static_cast<HRGN>(Register(r));
}

HRGN CreateRectRgnIndirect(const RECT* rc)
{
    return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    auto* r = new RegionObject();
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    if (rx > 0 && ry > 0) {
        // One run per scan line: the pixels whose centres lie inside the ellipse.
        for (int y = top; y < bottom; ++y) {
            const double dy = (y + 0.5 - cy) / ry;
            if (std::fabs(dy) >= 1)
                continue;
            const double half = rx * std::sqrt(1 - dy * dy);
            const int x0 = static_cast<int>(std::ceil(cx - half - 0.5));
            const int x1 = static_cast<int>(std::floor(cx + half - 0.5)) + 1;
            if (x1 > x0) {
                cairo_rectangle_int_t rc{x0, y, x1 - x0, 1};
                cairo_region_union_rectangle(r->region, &rc);
            }
        }
    }
    return static_cast<HRGN>(Register(r));
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode)
{
    RegionObject* d = ToRegion(dst);
    RegionObject* a = ToRegion(src1);
    RegionObject* b = ToRegion(src2);
    // RGN_COPY ignores src2, so it may be null in that mode only.
    if (!d || !a || (mode != RGN_COPY && !b))
        return ERROR;
    // The result is built in a fresh copy and only then swapped into dst, so dst may also be src1
    // or src2. An unknown mode leaves dst unchanged.
    cairo_region_t* out = cairo_region_copy(a->region);
    switch (mode) {
    case RGN_COPY:
        break;
    case RGN_AND:
        cairo_region_intersect(out, b->region);
        break;
    case RGN_OR:
        cairo_region_union(out, b->region);
        break;
    case RGN_XOR:
        cairo_region_xor(out, b->region);
        break;
    case RGN_DIFF:
        cairo_region_subtract(out, b->region);
        break;
    default:
        cairo_region_destroy(out);
        return ERROR;
    }
    cairo_region_destroy(d->region);
    d->region = out;
    return Complexity(out);
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    RegionObject* r = ToRegion(rgn);
    // An invalid handle reports FALSE, the same as a point outside the region.
    return r && cairo_region_contains_point(r->region, x, y) ? TRUE : FALSE;
}

int GetRgnBox(HRGN rgn, LPRECT rc)
{
    RegionObject* r = ToRegion(rgn);
    if (!r || !rc)
        return ERROR;
    cairo_rectangle_int_t e;
    cairo_region_get_extents(r->region, &e);
    *rc = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    return Complexity(r->region);
}

int OffsetRgn(HRGN rgn, int x, int y)
{
    RegionObject* r = ToRegion(rgn);
    if (!r)
        return ERROR;
    // The region moves in place; the return value is its kind after the move.
    cairo_region_translate(r->region, x, y);
    return Complexity(r->region);
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush)
{
    DcObject* dc = ToDc(hdc);
    RegionObject* r = ToRegion(rgn);
    BrushObject* br = ToBrush(brush);
    if (!dc || !r || !br)
        return FALSE;
    // Region coordinates are device units: logical rectangles are the same minus the DC's offset.
    const int n = cairo_region_num_rectangles(r->region);
    // Each rectangle goes through FillRect, so the DC's clip and the brush rules apply. Hatch
    // lines stay continuous across rectangles because the pattern is anchored at the brush origin
    // in device pixels. A region with no rectangles still returns TRUE.
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t e;
        cairo_region_get_rectangle(r->region, i, &e);
        RECT rc{e.x, e.y, e.x + e.width, e.y + e.height};
        OffsetRect(&rc, -(dc->s.viewportOrg.x - dc->s.windowOrg.x), -(dc->s.viewportOrg.y - dc->s.windowOrg.y));
        FillRect(hdc, &rc, brush);
    }
    return TRUE;
}

int SelectClipRgn(HDC hdc, HRGN rgn)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return ERROR;
    // A null region removes the DC's own clip.
    if (!rgn) {
        dc->s.clip.reset();
        return SIMPLEREGION;
    }
    RegionObject* r = ToRegion(rgn);
    if (!r)
        return ERROR;
    // The DC keeps its own copy, so later changes to the region, or deleting it, don't alter the
    // clip.
    dc->s.clip = std::shared_ptr<cairo_region_t>(cairo_region_copy(r->region), cairo_region_destroy);
    return Complexity(r->region);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return ERROR;
    // The logical rectangle is shifted into device units, the space clip regions are stored in. An
    // inverted rectangle gets zero size and leaves an empty clip.
    const int ox = dc->s.viewportOrg.x - dc->s.windowOrg.x, oy = dc->s.viewportOrg.y - dc->s.windowOrg.y;
    cairo_rectangle_int_t rc{left + ox, top + oy, std::max(0, right - left), std::max(0, bottom - top)};
    cairo_region_t* next;
    // With no clip yet, the rectangle alone becomes the clip. Otherwise the current clip is copied
    // and cut down.
    if (dc->s.clip) {
        next = cairo_region_copy(dc->s.clip.get());
        cairo_region_intersect_rectangle(next, &rc);
    } else {
        next = cairo_region_create_rectangle(&rc);
    }
    // The clip is replaced rather than changed in place, so another holder of the old shared
    // pointer keeps the old region.
    dc->s.clip = std::shared_ptr<cairo_region_t>(next, cairo_region_destroy);
    return Complexity(next);
}

int GetClipBox(HDC hdc, LPRECT rc)
{
    DcObject* dc = ToDc(hdc);
    if (!dc || !rc)
        return ERROR;
    cairo_region_t* clip = dc->EffectiveClip();
    cairo_rectangle_int_t e;
    cairo_region_get_extents(clip, &e);
    const int kind = Complexity(clip);
    cairo_region_destroy(clip);
    *rc = RECT{e.x - dc->OffsetX(), e.y - dc->OffsetY(), e.x + e.width - dc->OffsetX(), e.y + e.height - dc->OffsetY()};
    return kind;
}
