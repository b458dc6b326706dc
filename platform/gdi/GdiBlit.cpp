// Block transfers between DCs: plain copies, stretches with the two stretch modes the product uses, per-pixel
// alpha composition, and pixel access. All work on the bitmaps' memory directly, so bytes (alpha included)
// move exactly as the system moves them.
#include "platform/gdi/detail/GdiCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace platform::gdi::detail;

namespace {

// Calls fn(rect) for every piece of `area` (bitmap pixels) inside the DC's clip.
template <class Fn> void ForEachClipped(DcObject* dc, const RECT& area, Fn fn)
{
    // EffectiveClip hands back a region this function owns: it is narrowed in place and destroyed
    // at the end even when the area is empty and fn is never called.
    cairo_region_t* clip = dc->EffectiveClip();
    cairo_rectangle_int_t a{area.left, area.top, area.right - area.left, area.bottom - area.top};
    if (a.width > 0 && a.height > 0) {
        cairo_region_intersect_rectangle(clip, &a);
        const int n = cairo_region_num_rectangles(clip);
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(clip, i, &r);
            fn(RECT{r.x, r.y, r.x + r.width, r.y + r.height});
        }
    }
    cairo_region_destroy(clip);
}

// Turns a start and a signed extent into a rectangle with left <= right and top <= bottom, e.g. x
// = 10, w = -4 gives left 6, right 10; the direction is dropped, so mirroring must be handled by
// the caller.
RECT Normalized(int x, int y, int w, int h)
{
    RECT r{x, y, x + w, y + h};
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
    return r;
}

// The source area of a transfer. When the source's memory cannot be the destination's, it is read in place;
// otherwise (and for depths other than 32 bits) it is a copy, so that copies within one bitmap see the pixels as
// they were before.
struct SourcePixels {
    // The source rectangle after clamping to the bitmap, in source bitmap pixels.
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<uint32_t> copy;
    const uint8_t* first = nullptr; // pixel (x0, y0)
    ptrdiff_t rowStep = 0;          // bytes from one picture row to the next
    bool Empty() const { return first == nullptr; }
    // `index` counts rows from y0; for a bottom-up bitmap read in place rowStep is negative, so
    // row 1 lies at a lower address than row 0.
    const uint32_t* Row(int index) const { return reinterpret_cast<const uint32_t*>(first + index * rowStep); }
    // Takes source bitmap coordinates, not snapshot-relative ones.
    uint32_t At(int x, int y) const { return Row(y - y0)[x - x0]; }
};

// Half-open byte-range overlap test: true for the same bitmap and for two bitmaps whose pixel
// memory overlaps.
bool SharesMemory(const BitmapObject* a, const BitmapObject* b)
{
    const uint8_t* aEnd = a->bits + static_cast<ptrdiff_t>(a->stride) * a->height;
    const uint8_t* bEnd = b->bits + static_cast<ptrdiff_t>(b->stride) * b->height;
    return a->bits < bEnd && b->bits < aEnd;
}

// Returns an empty SourcePixels when the rectangle misses the bitmap; otherwise the clamped area,
// read in place or copied as described above.
SourcePixels Snapshot(BitmapObject* b, RECT r, const BitmapObject* destination)
{
    SourcePixels s;
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, b->width);
    r.bottom = std::min<LONG>(r.bottom, b->height);
    if (r.right <= r.left || r.bottom <= r.top)
        return s;
    s.x0 = r.left;
    s.y0 = r.top;
    s.w = r.right - r.left;
    s.h = r.bottom - r.top;
    b->FlushSurface();
    // Reading in place is only valid for 32-bit pixels, which are already the uint32_t values Row
    // yields, and only when writes to the destination cannot change them mid-transfer.
    if (b->bitCount == 32 && !SharesMemory(b, destination)) {
        s.first = b->Row(s.y0) + s.x0 * 4;
        s.rowStep = b->topDown ? b->stride : -static_cast<ptrdiff_t>(b->stride);
        return s;
    }
    // The copy is packed top to bottom with rows w pixels apart, and other depths are converted
    // through ReadPixel, so every reader sees 32-bit values.
    s.copy.resize(static_cast<size_t>(s.w) * s.h);
    for (int y = 0; y < s.h; ++y) {
        if (b->bitCount == 32) {
            std::memcpy(&s.copy[static_cast<size_t>(y) * s.w], b->Row(s.y0 + y) + s.x0 * 4,
                        static_cast<size_t>(s.w) * 4);
        } else {
            for (int x = 0; x < s.w; ++x)
                s.copy[static_cast<size_t>(y) * s.w + x] = b->ReadPixel(s.x0 + x, s.y0 + y);
        }
    }
    s.first = reinterpret_cast<const uint8_t*>(s.copy.data());
    s.rowStep = static_cast<ptrdiff_t>(s.w) * 4;
    return s;
}

// A COLORREF has red in its low byte; the pixel puts red in bits 16-23 and leaves alpha 0, e.g.
// red 255, green 0, blue 0 becomes 0x00FF0000.
uint32_t ColorRefToPixel(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// One axis of a stretch: for each destination pixel, the source pixels it takes and their weights.
struct Tap {
    // index is a source column or row in snapshot coordinates; weights of one destination pixel
    // sum to 1.
    int index;
    float weight;
};
// `first` has one more entry than there are destination pixels, so the taps of pixel i are
// first[i] up to first[i + 1].
struct AxisMap {
    int destStart = 0;      // first destination pixel of the mapped span
    std::vector<int> first; // per destination pixel: offset into taps
    std::vector<Tap> taps;
};

// d and dl are the destination start and signed length, s and sl the source ones, relative to the
// snapshot; dl must not be 0. Nearest sampling maps each pixel centre: d = 0, dl = 4, s = 0, sl =
// 2 gives source 0, 0, 1, 1, and dl = -4 walks the same span from -4 and gives 1, 1, 0, 0, which
// mirrors it.
AxisMap BuildAxis(int d, int dl, int s, int sl, bool area, int srcLimit)
{
    AxisMap m;
    const int lo = std::min(d, d + dl);
    const int n = std::abs(dl);
    m.destStart = lo;
    m.first.resize(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        m.first[i] = static_cast<int>(m.taps.size());
        const int px = lo + i;
        if (!area) {
            const double u = (px + 0.5 - d) / dl;
            int k = static_cast<int>(std::floor(s + u * sl));
            k = std::clamp(k, 0, srcLimit - 1);
            m.taps.push_back({k, 1.0f});
            continue;
        }
        // Area mode maps the pixel's edges into the source and weights each source pixel by its
        // covered length: d = 0, dl = 2, s = 0, sl = 4 makes pixel 0 cover 0 to 2, two taps of 1
        // each, normalized to 0.5 and 0.5.
        double a = s + (px - d) / static_cast<double>(dl) * sl;
        double b = s + (px + 1 - d) / static_cast<double>(dl) * sl;
        if (a > b)
            std::swap(a, b);
        double total = 0;
        const size_t start = m.taps.size();
        for (int k = static_cast<int>(std::floor(a)); k < b; ++k) {
            const double w = std::min<double>(b, k + 1) - std::max<double>(a, k);
            if (w <= 0)
                continue;
            m.taps.push_back({std::clamp(k, 0, srcLimit - 1), static_cast<float>(w)});
            total += w;
        }
        // When no source pixel has positive coverage, a single full-weight tap at the clamped
        // start keeps the pixel from getting no taps.
        if (total <= 0) {
            m.taps.push_back({std::clamp(static_cast<int>(std::floor(a)), 0, srcLimit - 1), 1.0f});
            total = 1;
        }
        for (size_t t = start; t < m.taps.size(); ++t)
            m.taps[t].weight = static_cast<float>(m.taps[t].weight / total);
    }
    m.first[n] = static_cast<int>(m.taps.size());
    return m;
}

// True for the operations that read the source; the others only fill.
bool SourceRop(DWORD rop)
{
    return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT;
}

// SRCCOPY, like any code not listed, yields the source unchanged.
uint32_t ApplyRop(DWORD rop, uint32_t src, uint32_t dst)
{
    switch (rop) {
    case SRCPAINT:
        return src | dst;
    case SRCAND:
        return src & dst;
    case SRCINVERT:
        return src ^ dst;
    default:
        return src;
    }
}

} // namespace

// Coordinates are logical, shifted by each DC's offset into bitmap pixels; a negative cx or cy is
// normalized, not mirrored.
BOOL BitBlt(HDC hdcDst, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD ropIn)
{
    const DWORD rop = ropIn & ~(CAPTUREBLT | NOMIRRORBITMAP);
    DcObject* dst = ToDc(hdcDst);
    if (!dst || !dst->s.bitmap)
        return FALSE;
    BitmapObject* db = dst->s.bitmap;
    const RECT dr = Normalized(x + dst->OffsetX(), y + dst->OffsetY(), cx, cy);

    if (!SourceRop(rop)) {
        if (rop != BLACKNESS && rop != WHITENESS && rop != PATCOPY && rop != DSTINVERT)
            return FALSE;
        // DSTINVERT flips all 32 bits of each pixel, alpha included; the fills write alpha 0.
        uint32_t fill = rop == WHITENESS ? 0x00FFFFFF : 0;
        if (rop == PATCOPY) {
            BrushObject* br = dst->s.brush;
            // A missing or null brush draws nothing but still reports success.
            if (!br || br->style == BS_NULL)
                return TRUE;
            // A DC_BRUSH takes the DC's colour, other brushes their own.
            fill = ColorRefToPixel(br->dcBrush ? dst->s.dcBrushColor : br->color);
        }
        db->FlushSurface();
        ForEachClipped(dst, dr, [&](const RECT& r) {
            for (int yy = r.top; yy < r.bottom; ++yy)
                for (int xx = r.left; xx < r.right; ++xx)
                    db->WritePixel(xx, yy, rop == DSTINVERT ? ~db->ReadPixel(xx, yy) : fill);
        });
        db->MarkDirty();
        return TRUE;
    }

    DcObject* src = ToDc(hdcSrc);
    if (!src || !src->s.bitmap)
        return FALSE;
    BitmapObject* sb = src->s.bitmap;
    const int sx = x1 + src->OffsetX();
    const int sy = y1 + src->OffsetY();
    const int dx = dr.left;
    const int dy = dr.top;
    // The source rectangle has the normalized destination size and starts at (sx, sy).
    const SourcePixels snap = Snapshot(sb, RECT{sx, sy, sx + (dr.right - dr.left), sy + (dr.bottom - dr.top)}, db);
    // A source entirely outside its bitmap writes nothing and still returns TRUE.
    if (snap.Empty())
        return TRUE;
    db->FlushSurface();
    // The fast path copies whole rows byte for byte, all four bytes included.
    const bool fast = rop == SRCCOPY && db->bitCount == 32;
    ForEachClipped(dst, dr, [&](const RECT& r) {
        for (int yy = r.top; yy < r.bottom; ++yy) {
            // Destination rows whose source row lies outside the snapshot are skipped.
            const int syy = sy + (yy - dy);
            if (syy < snap.y0 || syy >= snap.y0 + snap.h)
                continue;
            // Pixels whose source lies outside the source bitmap are left alone.
            const int xFrom = std::max<int>(r.left, snap.x0 - sx + dx);
            const int xTo = std::min<int>(r.right, snap.x0 + snap.w - sx + dx);
            if (xFrom >= xTo)
                continue;
            if (fast) {
                // snap.Row returns uint32_t pointers, so the column offset is in pixels, not
                // bytes.
                std::memcpy(db->Row(yy) + xFrom * 4, snap.Row(syy - snap.y0) + (sx + (xFrom - dx) - snap.x0),
                            static_cast<size_t>(xTo - xFrom) * 4);
                continue;
            }
            for (int xx = xFrom; xx < xTo; ++xx) {
                const uint32_t s = snap.At(sx + (xx - dx), syy);
                db->WritePixel(xx, yy, rop == SRCCOPY ? s : ApplyRop(rop, s, db->ReadPixel(xx, yy)));
            }
        }
    });
    db->MarkDirty();
    return TRUE;
}

// Negative widths or heights mirror through BuildAxis; zero sizes succeed without drawing.
BOOL StretchBlt(HDC hdcDst, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD ropIn)
{
    const DWORD rop = ropIn & ~(CAPTUREBLT | NOMIRRORBITMAP);
    if (!SourceRop(rop))
        return BitBlt(hdcDst, xDest, yDest, wDest, hDest, nullptr, 0, 0, rop);
    DcObject* dst = ToDc(hdcDst);
    DcObject* src = ToDc(hdcSrc);
    if (!dst || !src || !dst->s.bitmap || !src->s.bitmap)
        return FALSE;
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0)
        return TRUE;
    BitmapObject* db = dst->s.bitmap;
    BitmapObject* sb = src->s.bitmap;
    const int dx = xDest + dst->OffsetX();
    const int dy = yDest + dst->OffsetY();
    const int sx = xSrc + src->OffsetX();
    const int sy = ySrc + src->OffsetY();
    const bool area = dst->s.stretchMode == HALFTONE;
    const SourcePixels snap = Snapshot(sb, Normalized(sx, sy, wSrc, hSrc), db);
    if (snap.Empty())
        return TRUE;
    // Taps index the snapshot, so clamp to it: edge pixels repeat where the source rectangle leaves the bitmap.
    AxisMap mx = BuildAxis(dx, wDest, sx - snap.x0, wSrc, area, snap.w);
    AxisMap my = BuildAxis(dy, hDest, sy - snap.y0, hSrc, area, snap.h);
    // This spans exactly the pixels the axis maps cover, since both start at the smaller of the
    // start and the start plus the length.
    const RECT dr = Normalized(dx, dy, wDest, hDest);
    db->FlushSurface();
    ForEachClipped(dst, dr, [&](const RECT& r) {
        for (int yy = r.top; yy < r.bottom; ++yy) {
            const int iy = yy - my.destStart;
            for (int xx = r.left; xx < r.right; ++xx) {
                const int ix = xx - mx.destStart;
                uint32_t out;
                if (!area) {
                    // Nearest mode has one tap per axis.
                    out = snap.Row(my.taps[my.first[iy]].index)[mx.taps[mx.first[ix]].index];
                } else {
                    // Each of the four channels, alpha included, is averaged with the product of
                    // the two axis weights and rounded by adding 0.5.
                    float acc[4] = {0, 0, 0, 0};
                    for (int ty = my.first[iy]; ty < my.first[iy + 1]; ++ty) {
                        const Tap& a = my.taps[ty];
                        const uint32_t* row = snap.Row(a.index);
                        for (int tx = mx.first[ix]; tx < mx.first[ix + 1]; ++tx) {
                            const Tap& b = mx.taps[tx];
                            const float w = a.weight * b.weight;
                            const uint32_t p = row[b.index];
                            acc[0] += w * (p & 0xFF);
                            acc[1] += w * ((p >> 8) & 0xFF);
                            acc[2] += w * ((p >> 16) & 0xFF);
                            acc[3] += w * (p >> 24);
                        }
                    }
                    out = 0;
                    for (int c = 0; c < 4; ++c)
                        out |= static_cast<uint32_t>(std::clamp(static_cast<int>(acc[c] + 0.5f), 0, 255)) << (8 * c);
                }
                // A 32-bit SRCCOPY stores all four bytes directly; other cases go through
                // WritePixel and, for OR, AND and XOR, read the destination first.
                if (rop == SRCCOPY && db->bitCount == 32)
                    std::memcpy(db->Row(yy) + xx * 4, &out, 4);
                else
                    db->WritePixel(xx, yy, rop == SRCCOPY ? out : ApplyRop(rop, out, db->ReadPixel(xx, yy)));
            }
        }
    });
    db->MarkDirty();
    return TRUE;
}

// Returns the previous mode, or 0 on failure, which no valid mode equals.
int SetStretchBltMode(HDC hdc, int mode)
{
    DcObject* dc = ToDc(hdc);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    const int old = dc->s.stretchMode;
    dc->s.stretchMode = mode;
    return old;
}

int GetStretchBltMode(HDC hdc)
{
    DcObject* dc = ToDc(hdc);
    return dc ? dc->s.stretchMode : 0;
}

// Only records the origin; nothing in this file reads it.
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->s.brushOrg;
    dc->s.brushOrg = POINT{x, y};
    return TRUE;
}

// Sampling is always nearest-pixel, whatever the stretch mode, and negative sizes fail instead of
// mirroring.
BOOL AlphaBlend(HDC hdcDst, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, BLENDFUNCTION blend)
{
    DcObject* dst = ToDc(hdcDst);
    DcObject* src = ToDc(hdcSrc);
    if (!dst || !src || !dst->s.bitmap || !src->s.bitmap || blend.BlendOp != AC_SRC_OVER)
        return FALSE;
    if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0)
        return FALSE;
    BitmapObject* db = dst->s.bitmap;
    BitmapObject* sb = src->s.bitmap;
    const int sx = xSrc + src->OffsetX();
    const int sy = ySrc + src->OffsetY();
    // The source rectangle must lie inside the source bitmap, as the system requires.
    if (sx < 0 || sy < 0 || sx + wSrc > sb->width || sy + hSrc > sb->height)
        return FALSE;
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0)
        return TRUE;
    const int dx = xDest + dst->OffsetX();
    const int dy = yDest + dst->OffsetY();
    // The bounds check above guarantees a non-empty snapshot.
    const SourcePixels snap = Snapshot(sb, RECT{sx, sy, sx + wSrc, sy + hSrc}, db);
    AxisMap mx = BuildAxis(dx, wDest, sx - snap.x0, wSrc, false, snap.w);
    AxisMap my = BuildAxis(dy, hDest, sy - snap.y0, hSrc, false, snap.h);
    const uint32_t sca = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    // Rounded a * b / 255, e.g. mul(128, 128) = (16384 + 127) / 255 = 64.
    auto mul = [](uint32_t a, uint32_t b) { return (a * b + 127) / 255; };
    db->FlushSurface();
    ForEachClipped(dst, RECT{dx, dy, dx + wDest, dy + hDest}, [&](const RECT& r) {
        for (int yy = r.top; yy < r.bottom; ++yy) {
            const int iy = my.taps[my.first[yy - my.destStart]].index;
            for (int xx = r.left; xx < r.right; ++xx) {
                const uint32_t s = snap.Row(iy)[mx.taps[mx.first[xx - mx.destStart]].index];
                const uint32_t d = db->ReadPixel(xx, yy);
                uint32_t out = 0;
                if (perPixel) {
                    // Premultiplied source over: every channel (alpha too) = s' + d * (255 - alpha(s')) / 255.
                    const uint32_t sa = mul(s >> 24, sca);
                    for (int c = 0; c < 4; ++c) {
                        const uint32_t sc = c == 3 ? sa : mul((s >> (8 * c)) & 0xFF, sca);
                        const uint32_t dc = (d >> (8 * c)) & 0xFF;
                        // The clamp caps channels that would pass 255 when the source colour
                        // exceeds its alpha.
                        out |= std::min<uint32_t>(255, sc + mul(dc, 255 - sa)) << (8 * c);
                    }
                } else {
                    // Without per-pixel alpha every channel, alpha included, is mixed by the
                    // constant alpha alone: out = s * sca + d * (255 - sca), each term rounded.
                    for (int c = 0; c < 4; ++c) {
                        const uint32_t sc = (s >> (8 * c)) & 0xFF;
                        const uint32_t dc = (d >> (8 * c)) & 0xFF;
                        out |= std::min<uint32_t>(255, mul(sc, sca) + mul(dc, 255 - sca)) << (8 * c);
                    }
                }
                db->WritePixel(xx, yy, out);
            }
        }
    });
    db->MarkDirty();
    return TRUE;
}

// Returns CLR_INVALID outside the clip; the alpha byte is dropped and the pixel's red, green and
// blue are returned in COLORREF order.
COLORREF GetPixel(HDC hdc, int x, int y)
{
    DcObject* dc = ToDc(hdc);
    if (!dc || !dc->s.bitmap)
        return CLR_INVALID;
    const int px = x + dc->OffsetX();
    const int py = y + dc->OffsetY();
    cairo_region_t* clip = dc->EffectiveClip();
    const bool inside = cairo_region_contains_point(clip, px, py);
    cairo_region_destroy(clip);
    if (!inside)
        return CLR_INVALID;
    dc->s.bitmap->FlushSurface();
    const uint32_t v = dc->s.bitmap->ReadPixel(px, py);
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// Returns the requested colour, not the stored value, which can differ on bitmaps with fewer than
// 32 bits; the written pixel has alpha 0.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    DcObject* dc = ToDc(hdc);
    if (!dc || !dc->s.bitmap)
        return CLR_INVALID;
    const int px = x + dc->OffsetX();
    const int py = y + dc->OffsetY();
    cairo_region_t* clip = dc->EffectiveClip();
    const bool inside = cairo_region_contains_point(clip, px, py);
    cairo_region_destroy(clip);
    if (!inside)
        return CLR_INVALID;
    dc->s.bitmap->FlushSurface();
    dc->s.bitmap->WritePixel(px, py, ColorRefToPixel(color));
    dc->s.bitmap->MarkDirty();
    return color;
}
