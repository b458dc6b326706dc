// Bounds, selection frame and handles, and the move/resize/rotate requests of a drawn object.
#include "board/document/GraphicMath.h"
#include "board/document/SLWGraphic.h"
#include "board/document/SLWGroup.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using Gdiplus::PointF;
using Gdiplus::RectF;
using slwgeom::RectCentre;
using slwgeom::Rotate;
using slwgeom::RotateVector;

namespace {

// Member handle for a group's grabbed handle, by the member's rotation quarter relative to the group.
const int kHandleMap[4][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7},
    {5, 3, 0, 6, 1, 7, 4, 2},
    {7, 6, 5, 4, 3, 2, 1, 0},
    {2, 4, 7, 1, 6, 0, 3, 5},
};

// Running bounding box of the points fed to Add. The first point sets all four edges, so an
// accumulator that never received a point keeps any false and its edges stay at zero.
struct BoundsAcc {
    bool any = false;
    float l = 0, t = 0, r = 0, b = 0;
    void Add(const PointF& p)
    {
        if (!any) {
            l = r = p.X;
            t = b = p.Y;
            any = true;
            return;
        }
        l = std::min(l, p.X);
        r = std::max(r, p.X);
        t = std::min(t, p.Y);
        b = std::max(b, p.Y);
    }
};

bool IsZero(const PointF& p)
{
    return p.X == 0.0f && p.Y == 0.0f;
}

// Returns 1 when whole is zero, so a zero-width or zero-height reference leaves a scale or share
// unchanged instead of dividing by zero.
float Ratio(float part, float whole)
{
    return whole != 0.0f ? part / whole : 1.0f;
}

} // namespace

// Sorts a normalized angle into four quarters centred on 0, 90, 180 and 270 degrees. For example
// 100 gives 1, 44 gives 0 and 315 gives 0, because anything outside the three explicit ranges
// falls through to 0.
int GetQuadrant(int degrees)
{
    const int a = slwgeom::NormalizeDegrees(degrees);
    if (a >= 45 && a <= 134)
        return 1;
    if (a >= 135 && a <= 224)
        return 2;
    if (a >= 225 && a <= 314)
        return 3;
    return 0;
}

// Bounds of the current points. A zero extent becomes 1, so points (5,2) and (9,2) give
// RectF(5,2,4,1), and a flat line still has a height.
RectF CSLWGraphic::GetPointsBounds() const
{
    if (m_points.empty())
        return RectF(0, 0, 0, 0);
    BoundsAcc acc;
    for (const PointF& p : m_points)
        acc.Add(p);
    float w = acc.r - acc.l;
    float h = acc.b - acc.t;
    if (w == 0.0f)
        w = 1.0f;
    if (h == 0.0f)
        h = 1.0f;
    return RectF(acc.l, acc.t, w, h);
}

// a is half the apex angle in degrees. For a stroke of width 10 in a box with w=2 and h=1, a is
// 45, so the apex offset is 5/sin45 ≈ 7.07 and the base offset is 5·tan67.5 ≈ 12.07.
float CSLWGraphic::GetMiterOffset(int width, float w, float h, BOOL apex)
{
    const double kDeg = 3.14159265358979323846 / 180.0;
    const double a = std::atan((w / 2.0) / h) / kDeg; // half the angle at the apex
    const double hw = width / 2.0;
    double d;
    if (apex)
        d = hw / std::sin(a * kDeg);
    else
        d = hw * std::tan((90.0 - (90.0 - a) / 2.0) * kDeg);
    // The test is written as !(d <= cap) so that a NaN result also falls to the cap, as happens
    // when w and h are both zero. A cap of 5·width allows 50 for a width of 10.
    const double cap = 5.0 * width;
    // A degenerate box gives no finite miter; the cap is the longest corner the stroke may show.
    if (!(d <= cap))
        d = cap;
    return static_cast<float>(d);
}

// Bounds of the shape turned by angle about its own box centre. With a stroke, a triangle widens
// its sides by the base miter, extends the apex side by the apex miter and the opposite side by
// half the stroke; every other type grows by half the stroke on all sides.
RectF CSLWGraphic::GetRotatedBounds(BOOL withStroke, int angle) const
{
    const RectF pb = GetPointsBounds();
    float left = pb.X, top = pb.Y, right = pb.X + pb.Width, bottom = pb.Y + pb.Height;
    const float hw = m_nStrokeWidth / 2.0f;
    // The apex sits at the top unless the second point lies above the first.
    const bool apexTop = m_points.size() < 2 || m_points[1].Y > m_points[0].Y;
    if (withStroke) {
        if (m_nType == GRAPHIC_TRIANGLE) {
            const float k = GetMiterOffset(m_nStrokeWidth, right - left, bottom - top, FALSE);
            const float j = GetMiterOffset(m_nStrokeWidth, right - left, bottom - top, TRUE);
            left -= k;
            right += k;
            if (apexTop) {
                top -= j;
                bottom += hw;
            } else {
                top -= hw;
                bottom += j;
            }
        } else {
            left -= hw;
            top -= hw;
            right += hw;
            bottom += hw;
        }
    }
    const RectF box(left, top, right - left, bottom - top);
    // Without a turn the stroked box is already the answer, and no outline is built.
    if (angle == 0)
        return box;

    // The outline is a set of sample points whose turned bounds approximate the turned shape. A
    // type with no case leaves it empty and gets the unturned box.
    std::vector<PointF> outline;
    const float cx = left + (right - left) / 2.0f;
    const float cy = top + (bottom - top) / 2.0f;
    switch (m_nType) {
    case GRAPHIC_FREEHAND:
        outline = m_points;
        break;
    case GRAPHIC_LINE:
        outline.assign(m_points.begin(), m_points.begin() + std::min<size_t>(2, m_points.size()));
        break;
    case GRAPHIC_CIRCLE:
    case GRAPHIC_ELLIPSE: {
        const float rx = (right - left) / 2.0f;
        const float ry = (bottom - top) / 2.0f;
        // Sixteen samples spaced 22.5 degrees around the ellipse, so the turned bounds can fall
        // slightly inside the true curve.
        for (int i = 0; i < 16; ++i) {
            const float t = slwgeom::DegToRad(i * 22.5f);
            outline.emplace_back(cx + rx * std::cos(t), cy + ry * std::sin(t));
        }
        break;
    }
    case GRAPHIC_SQUARE:
    case GRAPHIC_RECTANGLE:
    case GRAPHIC_IMAGE:
    case GRAPHIC_TEXT:
    case GRAPHIC_VIDEO:
    case GRAPHIC_LINK:
        outline = {PointF(left, top), PointF(right, top), PointF(left, bottom), PointF(right, bottom)};
        break;
    case GRAPHIC_TRIANGLE:
        if (apexTop)
            outline = {PointF(cx, top), PointF(left, bottom + hw), PointF(right, bottom + hw)};
        else
            outline = {PointF(cx, bottom), PointF(left, top + hw), PointF(right, top + hw)};
        break;
    default:
        break;
    }
    if (outline.empty())
        return box;

    const PointF centre(cx, cy);
    BoundsAcc acc;
    for (const PointF& p : outline)
        acc.Add(Rotate(p, centre, static_cast<float>(angle)));
    RectF result(acc.l, acc.t, acc.r - acc.l, acc.b - acc.t);
    // Freehand and line outlines are the raw points, which carry no stroke, so half the stroke is
    // added back after turning.
    if (withStroke && (m_nType == GRAPHIC_FREEHAND || m_nType == GRAPHIC_LINE))
        result.Inflate(hw, hw);
    return result;
}

// The selection frame is the stroked, unturned box with a 10-unit margin on each side. Centre and
// pivot are both reset to its middle, so any moved pivot is lost here.
void CSLWGraphic::UpdateFrame()
{
    RectF frame = GetRotatedBounds(TRUE, 0);
    frame.Inflate(10.0f, 10.0f);
    m_rcFrame = frame;
    m_ptCenter = RectCentre(frame);
    m_ptPivot = m_ptCenter;
}

// Reads m_rcFrame and m_ptCenter, so UpdateFrame must run first. Handles are placed on the
// unturned frame and then all of them, including the centre, are turned about m_ptCenter.
void CSLWGraphic::UpdateHandles()
{
    const float x = m_rcFrame.X, y = m_rcFrame.Y;
    const float r = x + m_rcFrame.Width, b = y + m_rcFrame.Height;
    const float cx = x + m_rcFrame.Width / 2.0f, cy = y + m_rcFrame.Height / 2.0f;
    m_handles[HANDLE_TOP_LEFT] = PointF(x, y);
    m_handles[HANDLE_TOP] = PointF(cx, y);
    m_handles[HANDLE_TOP_RIGHT] = PointF(r, y);
    m_handles[HANDLE_LEFT] = PointF(x, cy);
    m_handles[HANDLE_RIGHT] = PointF(r, cy);
    m_handles[HANDLE_BOTTOM_LEFT] = PointF(x, b);
    m_handles[HANDLE_BOTTOM] = PointF(cx, b);
    m_handles[HANDLE_BOTTOM_RIGHT] = PointF(r, b);
    m_handles[HANDLE_ROTATE] = PointF(cx, y - 31.0f);
    m_handles[HANDLE_MARK_LOWER_RIGHT] = PointF(r + 25.0f, b + 27.0f);
    m_handles[HANDLE_MARK_UPPER_RIGHT] = PointF(r + 22.0f, y - 22.0f);
    m_handles[HANDLE_CENTRE] = PointF(cx, cy);
    if (m_nRotation != 0) {
        for (PointF& h : m_handles)
            h = Rotate(h, m_ptCenter, static_cast<float>(m_nRotation));
    }
}

// Rebuilds m_points from m_committed: each point is scaled about the centre of the committed
// bounds, then shifted by the offset. Committed (0,0),(10,4) with scale 2,1 and offset (5,0) gives
// (0,0),(20,4).
void CSLWGraphic::RecomputePoints()
{
    m_points = m_committed;
    BoundsAcc acc;
    for (const PointF& p : m_committed)
        acc.Add(p);
    const float mx = acc.l + (acc.r - acc.l) / 2.0f;
    const float my = acc.t + (acc.b - acc.t) / 2.0f;
    for (PointF& p : m_points) {
        p.X = (p.X - mx) * m_fScaleX + mx + m_ptOffset.X;
        p.Y = (p.Y - my) * m_fScaleY + my + m_ptOffset.Y;
    }
}

// Bakes the current scale and offset into m_committed. m_points already hold their effect, so
// resetting scale and offset leaves the shape unchanged.
void CSLWGraphic::NormalizeGeometry()
{
    m_fScaleX = 1.0f;
    m_fScaleY = 1.0f;
    m_ptOffset = PointF(0.0f, 0.0f);
    if (m_nRotation != 0) {
        // The object will turn about the centre of its new frame; move the points so that it looks as before.
        const PointF c = RectCentre(GetPointsBounds());
        // This uses the old m_ptCenter, so it must run before UpdateFrame replaces it.
        const PointF shift = Rotate(c, m_ptCenter, static_cast<float>(m_nRotation)) - c;
        for (PointF& p : m_points)
            p = p + shift;
    }
    m_committed = m_points;
    UpdateFrame();
    UpdateHandles();
}

// A null delta only reapplies the existing scale and offset before the frame and handles are
// refreshed.
void CSLWGraphic::MoveBy(const PointF* delta)
{
    if (delta != nullptr)
        m_ptOffset = m_ptOffset + *delta;
    RecomputePoints();
    UpdateFrame();
    UpdateHandles();
}

// Adds this object's turned bounds, taken relative to the parent's rotation, into *inout. Unless
// asIs is set, the box is shifted to where its centre lies once the parent's turn is undone.
void CSLWGraphic::UnionBounds(BOOL asIs, BOOL withStroke, RectF* inout, int parentRotation, const PointF* parentCentre)
{
    if (inout == nullptr)
        return;
    RectF r = GetRotatedBounds(withStroke, m_nRotation - parentRotation);
    if (!asIs && parentCentre != nullptr) {
        // Express the object in the unturned frame of its group.
        const PointF c = m_ptCenter;
        r.Offset(Rotate(c, *parentCentre, static_cast<float>(-parentRotation)) - c);
    }
    // A start rect with no area is replaced rather than unioned, so an empty accumulator does not
    // stretch the result to the origin.
    if (inout->Width <= FLT_EPSILON || inout->Height <= FLT_EPSILON)
        *inout = r;
    else
        RectF::Union(*inout, *inout, r);
}

// A member takes its group's pending rotation and measures against the group's union rect. A lone
// object measures against its unstroked, unturned bounds and hands that rect back through
// reference.
BOOL CSLWGraphic::ApplyTransform(CSLWGroup* parent, RectF* reference, BOOL checkOnly)
{
    RectF ref;
    if (parent != nullptr) {
        m_nPendingRotation = parent->m_nPendingRotation;
        ref = reference != nullptr ? *reference : parent->m_rcUnion;
    } else {
        ref = GetRotatedBounds(FALSE, 0);
        if (reference != nullptr)
            *reference = ref;
    }
    // A positive maximum caps the resized size in ResizeFrame.
    const PointF maximum(32767.0f, 32767.0f);
    if (!ApplyPendingTransform(this, parent, ref, maximum, checkOnly))
        return FALSE;
    // checkOnly only reports whether anything is pending and changes nothing.
    if (checkOnly)
        return TRUE;
    UpdateFrame();
    UpdateHandles();
    // Pending values are cleared only after a real apply, so a failed or check-only call leaves
    // them for the next attempt.
    m_ptPendingResize = PointF(0.0f, 0.0f);
    m_ptPendingMove = PointF(0.0f, 0.0f);
    m_nPendingRotation = 0;
    return TRUE;
}

BOOL CSLWGraphic::ApplyPendingTransform(CSLWGraphic* object, CSLWGroup* parent, RectF reference, PointF maximum,
                                        BOOL checkOnly)
{
    if (object == nullptr)
        return FALSE;
    // p supplies the pending move, resize, rotation and grabbed handle: the group for a member,
    // the object itself otherwise. FALSE means nothing is pending.
    CSLWGraphic* p = parent != nullptr ? static_cast<CSLWGraphic*>(parent) : object;
    if (IsZero(p->m_ptPendingResize) && IsZero(p->m_ptPendingMove) && p->m_nPendingRotation == 0)
        return FALSE;
    if (checkOnly)
        return TRUE;

    const RectF b = object->GetPointsBounds();
    const PointF c = RectCentre(b);

    // A move is applied only when no resize is pending. It is given in p's turned frame and is
    // turned into page directions here.
    if (IsZero(p->m_ptPendingResize) && !IsZero(p->m_ptPendingMove))
        object->m_ptOffset = object->m_ptOffset + RotateVector(p->m_ptPendingMove, static_cast<float>(p->m_nRotation));

    const int d = p->m_nPendingRotation;
    if (d != 0) {
        // Adding 360 keeps the sum non-negative for turns down to -360 before it is normalized.
        object->m_nRotation = slwgeom::NormalizeDegrees(object->m_nRotation + 360 + d);
        if (parent != nullptr) {
            // A member turns with its group: its pivot goes round the group's pivot.
            const PointF pivot = object->m_ptPivot;
            object->m_ptOffset = object->m_ptOffset + (Rotate(pivot, parent->m_ptPivot, static_cast<float>(d)) - pivot);
        }
    }

    if (!IsZero(p->m_ptPendingResize)) {
        // A regular member cannot keep its proportions inside a group stretched in one direction.
        if (parent != nullptr && object->IsRegular())
            object->SetRegular(FALSE);

        // The object's box in p's unturned frame.
        const PointF refCentre = RectCentre(reference);
        // The object's centre and box are re-expressed in p's unturned frame, where the reference
        // edges run along the axes.
        const PointF c2 = Rotate(c, refCentre, static_cast<float>(-p->m_nRotation));
        RectF b2 = b;
        b2.Offset(c2 - c);

        // q is the member's rotation quarter relative to its group. It selects the row of
        // kHandleMap, so a grabbed group handle becomes the handle on the member's matching side.
        int q = 0;
        if (parent != nullptr) {
            const int q1 = GetQuadrant(p->m_nRotation);
            q = (4 - q1 + GetQuadrant(q1 * 90 + object->m_nRotation - p->m_nRotation)) % 4;
        }
        int h;
        // A rotate-handle grab resizes about the centre, so it needs no quarter mapping.
        if (p->m_nGrabbedHandle == HANDLE_ROTATE) {
            h = HANDLE_ROTATE;
            q = 0;
        } else if (p->m_nGrabbedHandle >= 0 && p->m_nGrabbedHandle < 8) {
            h = kHandleMap[q][p->m_nGrabbedHandle];
        } else {
            h = p->m_nGrabbedHandle; // no edge grabbed: ResizeFrame leaves the box as it is
        }

        // The group drag is scaled by the object's share of the reference. With q=0, b.Width 50,
        // reference.Width 200 and disp.X 40, s.X is 10. Quarter turns 1 and 3 swap width and
        // height before s is turned back by -90·q.
        const PointF disp = p->m_ptResizeDelta;
        PointF s;
        if (q == 0 || q == 2)
            s = PointF(Ratio(b.Width, reference.Width) * disp.X, Ratio(b.Height, reference.Height) * disp.Y);
        else
            s = PointF(Ratio(b.Height, reference.Width) * disp.X, Ratio(b.Width, reference.Height) * disp.Y);
        s = RotateVector(s, static_cast<float>(-90 * q));

        const BOOL regular = p->IsRegular();
        // ResizeFrame may clamp s and p->m_ptResizeDelta in place, so the second call can shorten
        // the group's own stored delta.
        const RectF n = object->ResizeFrame(b2, regular, h, &s, maximum);
        // A member passes a zero maximum to the reference resize, which turns off the upper clamp
        // there.
        const PointF refMax = parent != nullptr ? PointF(0.0f, 0.0f) : maximum;
        const RectF r2 = object->ResizeFrame(reference, regular, p->m_nGrabbedHandle, &p->m_ptResizeDelta, refMax);

        // Keeps the centre's fractional place in the reference. Reference X 0 width 200 grown to
        // width 400 moves a centre at 50 by 2·50+0-50 = 50.
        const PointF e(Ratio(r2.Width, reference.Width) * (c2.X - reference.X) + r2.X - c2.X,
                       (c2.Y - reference.Y) * Ratio(r2.Height, reference.Height) + r2.Y - c2.Y);
        object->m_ptOffset = object->m_ptOffset + RotateVector(e, static_cast<float>(p->m_nRotation));

        // The new scale is the old one times new size over old size, floored at 0.001 so it never
        // reaches zero or goes negative.
        object->m_fScaleX = std::max(0.001f, Ratio(n.Width, b.Width) * object->m_fScaleX);
        object->m_fScaleY = std::max(0.001f, Ratio(n.Height, b.Height) * object->m_fScaleY);
    }

    // Rebuilds the points from the updated offset, rotation and scale on every applied path.
    object->RecomputePoints();
    return TRUE;
}

// Returns in with the edges of the given handle moved by *d. A non-positive maximum disables that
// axis's cap, and clamped deltas are written back into *d. Handles 0, 3 and 5 move the left edge,
// 2, 4 and 7 the right, 0, 1 and 2 the top and 5, 6 and 7 the bottom; any other handle except
// rotate leaves the box as given.
RectF CSLWGraphic::ResizeFrame(RectF in, BOOL regular, int handle, PointF* d, PointF maximum) const
{
    RectF out = in;
    // The minimum sizes are applied only to the centre grab at the end.
    if (d == nullptr)
        return out;
    const float minW = GetMinWidth();
    const float minH = GetMinHeight();

    // Left edge.
    if (handle == 0 || handle == 3 || handle == 5) {
        if (maximum.X > 0 && out.Width - d->X > maximum.X)
            d->X = out.Width - maximum.X;
        out.X += d->X;
        out.Width -= d->X;
        // With regular set, a side handle grows the other axis by the same amount, split evenly
        // about the middle, and returns early.
        if (regular && handle == 3) {
            d->Y = d->X;
            out.Y += d->X / 2.0f;
            out.Height -= d->X;
            return out;
        }
    }
    // Right edge.
    if (handle == 2 || handle == 4 || handle == 7) {
        if (maximum.X > 0 && d->X + out.Width > maximum.X)
            d->X = maximum.X - out.Width;
        out.Width += d->X;
        if (regular && handle == 4) {
            d->Y = d->X;
            out.Height += d->X;
            out.Y -= d->X / 2.0f;
            return out;
        }
    }
    // Top edge.
    if (handle == 0 || handle == 1 || handle == 2) {
        if (maximum.Y > 0 && out.Height - d->Y > maximum.Y)
            d->Y = out.Height - maximum.Y;
        out.Y += d->Y;
        out.Height -= d->Y;
        if (regular) {
            if (handle == 1) {
                d->X = d->Y;
                out.Width -= d->Y;
                out.X += d->Y / 2.0f;
                return out;
            }
            // A regular corner drag squares the box to its larger side, anchored on the bottom
            // edge, and also on the right edge for handle 0. A 100×60 result becomes 100×100 with
            // Y = bottom − 100.
            if (out.Width != out.Height) {
                const float bottom = out.Y + out.Height;
                const float right = out.X + out.Width;
                if (out.Width > out.Height) {
                    out.Height = out.Width;
                    out.Y = bottom - out.Height;
                } else {
                    out.Width = out.Height;
                    if (handle == 0)
                        out.X = right - out.Width;
                }
                return out;
            }
        }
    }
    // Bottom edge.
    if (handle == 5 || handle == 6 || handle == 7) {
        if (maximum.Y > 0 && d->Y + out.Height > maximum.Y)
            d->Y = maximum.Y - out.Height;
        out.Height += d->Y;
        if (regular) {
            if (handle == 6) {
                d->X = d->Y;
                out.Width += d->Y;
                out.X -= d->Y / 2.0f;
                return out;
            }
            // The bottom corners square up the same way, growing downward; handle 5 keeps the
            // right edge in place.
            if (out.Height != out.Width) {
                const float right = out.X + out.Width;
                if (out.Width > out.Height) {
                    out.Height = out.Width;
                } else {
                    out.Width = out.Height;
                    if (handle == 5)
                        out.X = right - out.Width;
                }
                return out;
            }
        }
    }
    // Centre grab: both pairs of edges at once, held between the minimum and the maximum.
    if (handle == HANDLE_ROTATE) {
        // Each axis is capped first and then raised to the minimum, so the minimum wins when the
        // two conflict. The box grows about its centre.
        if (maximum.X > 0 && out.Width + d->X > maximum.X)
            d->X = maximum.X - out.Width;
        if (out.Width + d->X < minW)
            d->X = minW - out.Width;
        if (maximum.Y > 0 && out.Height + d->Y > maximum.Y)
            d->Y = maximum.Y - out.Height;
        if (out.Height + d->Y < minH)
            d->Y = minH - out.Height;
        out.Width += d->X;
        out.Height += d->Y;
        out.X -= d->X / 2.0f;
        out.Y -= d->Y / 2.0f;
    }
    return out;
}

// Smallest frame side: the stroke's extent plus the 20 units of frame margin plus 1, rounded up. A
// stroke of 4 on a non-triangle gives 25; a group gives 30·√2+21 ≈ 63.43, which becomes 64.
int CSLWGraphic::GetMinFrameSize() const
{
    double size;
    if (m_nType == GRAPHIC_GROUP) {
        size = std::sqrt(2.0) * 15.0 * 2.0 + 20.0 + 1.0;
    } else if (m_nType == GRAPHIC_TRIANGLE) {
        const double base = 2.0 * GetMiterOffset(m_nStrokeWidth, 1.0f, 1.0f, FALSE);
        const double apex = GetMiterOffset(m_nStrokeWidth, 1.0f, 1.0f, TRUE) + m_nStrokeWidth / 2.0;
        size = std::max(base, apex) + 20.0 + 1.0;
    } else {
        size = m_nStrokeWidth + 20.0 + 1.0;
    }
    return static_cast<int>(size + 0.99999);
}

// Adds to, rather than sets, the caller's minimum and maximum, so callers pass starting values;
// omitted ones begin at zero. Returns the frame with the pending move and resize applied.
RectF CSLWGraphic::GetResizeRect(PointF* minimum, PointF* maximum) const
{
    PointF localMin, localMax;
    PointF& mn = minimum != nullptr ? *minimum : localMin;
    PointF& mx = maximum != nullptr ? *maximum : localMax;
    const float minSide = static_cast<float>(GetMinFrameSize());
    mn.X += minSide;
    mn.Y += minSide;
    mx.X += 20.0f;
    mx.Y += 20.0f;

    RectF out(m_rcFrame.X + m_ptPendingMove.X, m_rcFrame.Y + m_ptPendingMove.Y, m_rcFrame.Width + m_ptPendingResize.X,
              m_rcFrame.Height + m_ptPendingResize.Y);
    // With no pending resize the moved frame is returned without any limits.
    if (IsZero(m_ptPendingResize))
        return out;

    // One axis at a time: position, extent, the frame's own span, its limits and the pending move along it.
    const bool group = m_nType == GRAPHIC_GROUP;
    // When the size falls below the minimum, it is raised to the minimum and pos is kept inside
    // the original frame span. Above the maximum, for non-groups only, a moving near edge is
    // pulled back so the far edge stays. Frame X 0 W 100 with move −30 and resize +30 under a
    // maximum of 120 gives X −20, W 120.
    auto hold = [group](float& pos, float& size, float framePos, float frameSize, float minimum, float maximum,
                        float move) {
        if (minimum > size) {
            size = minimum;
            if (pos < framePos)
                pos = framePos;
            if (pos + minimum > framePos + frameSize)
                pos = framePos + frameSize - minimum;
        } else if (!group && size > maximum) {
            if (move != 0.0f)
                pos += size - maximum;
            size = maximum;
        }
    };
    hold(out.X, out.Width, m_rcFrame.X, m_rcFrame.Width, mn.X, mx.X, m_ptPendingMove.X);
    hold(out.Y, out.Height, m_rcFrame.Y, m_rcFrame.Height, mn.Y, mx.Y, m_ptPendingMove.Y);
    return out;
}

// Integer box of the first two points. A single point gives a zero-size rect.
RECT CSLWGraphic::GetLineRect() const
{
    RECT rc;
    if (m_points.empty())
        return rc;
    const PointF a = m_points[0];
    const PointF b = m_points.size() > 1 ? m_points[1] : m_points[0];
    // Truncation towards zero, as the integer conversion does; out-of-range values are clamped first.
    auto trunc = [](float v) {
        const double c = std::clamp(static_cast<double>(v), -2147483648.0, 2147483647.0);
        return std::isnan(c) ? 0L : static_cast<LONG>(c);
    };
    rc.left = trunc(std::min(a.X, b.X));
    rc.right = trunc(std::max(a.X, b.X));
    rc.top = trunc(std::min(a.Y, b.Y));
    rc.bottom = trunc(std::max(a.Y, b.Y));
    return rc;
}
