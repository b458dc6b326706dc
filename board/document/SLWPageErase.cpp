// The eraser: strokes are cut where its circle crosses them, shapes, lines and text boxes go whole when touched,
// pictures and placeholders stay, groups are erased member by member and then tidied up.
#include "board/document/EraseGeometry.h"
#include "board/document/GraphicMath.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWText.h"
#include "platform/gdi/Gdiplus.h"

#include <algorithm>
#include <cmath>
#include <memory>

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Removes an object that was erased whole: from its group, or from the page with a deleted record.
void RemoveErased(CSLWPage* page, CUndoBatch& batch, CSLWGraphic* object, int index, CSLWGroup* parent,
                  const CSLWGraphic* recorded)
{
    // Members of a group get no record of their own. The outermost group's change record, made
    // from its clone before the erase, brings them back on undo.
    if (parent != nullptr) {
        parent->RemoveChildAt(index);
        return;
    }
    // After earlier cuts in the same call, recorded is the stroke's clone from before any cut, so
    // undo restores the whole original rather than the trimmed leftover.
    AppendUndoRecord(batch, UNDO_REMOVED, index, recorded != nullptr ? recorded : object);
    page->DeleteGraphic(nullptr, object->m_nId, TRUE);
}

// Puts a piece cut off a stroke directly above it: into the group, or onto the page with an added record.
void InsertPiece(CSLWPage* page, CUndoBatch& batch, CSLWGraphic* piece, int index, CSLWGroup* parent)
{
    if (parent != nullptr) {
        // The position is clamped to the child count, so a piece cut from the last member is
        // appended. For a stroke at index 2 of 3 members, min(3, 3) puts it at the end.
        parent->m_children.InsertAt(std::min(index + 1, parent->GetChildCount()), piece);
        return;
    }
    // Index + 1 puts the piece directly above the stroke on the page. The record holds the pointer
    // that InsertGraphic returns, not piece itself.
    CSLWGraphic* stored = page->InsertGraphic(index + 1, piece, FALSE);
    AppendUndoRecord(batch, UNDO_ADDED, index + 1, stored);
}

// A new stroke of the given points, otherwise like `stroke`, with fresh ids.
CSLWGraphic* MakePiece(CSLWPage* page, const CSLWGraphic* stroke, std::vector<PointF> points)
{
    // On a null clone the caller inserts nothing, but it still trims the stroke.
    CSLWGraphic* piece = stroke->Clone();
    if (piece == nullptr)
        return nullptr;
    piece->m_points = std::move(points);
    piece->AssignNewId(page, TRUE);
    piece->NormalizeGeometry();
    return piece;
}

// Only top-level strokes get change records, and always against the same before clone. A stroke
// trimmed at its start several times in one call gets one record for each trim.
void RecordChange(CUndoBatch& batch, int index, const CSLWGraphic* object, const CSLWGraphic* before, CSLWGroup* parent)
{
    if (parent == nullptr)
        AppendUndoRecord(batch, UNDO_CHANGED, index, object, before);
}

// Walks the segments from the first and cuts the stroke where the eraser circle crosses them.
// Returns TRUE when something changed, and sets *indexShift to -1 only when the stroke goes whole.
// With testOnly the answer comes from the bounding-box overlap alone and nothing changes.
BOOL EraseStroke(CSLWPage* page, CUndoBatch& batch, int* indexShift, CSLWGraphic* stroke, int index, CSLWGroup* parent,
                 int radius, POINT centre, BOOL testOnly)
{
    // The circle counts as touching once it reaches the pen's edge. For example, width 6 and
    // radius 10 give h = 13.
    const float h = stroke->m_nStrokeWidth / 2.0f + static_cast<float>(radius);
    const PointF c(static_cast<float>(centre.x), static_cast<float>(centre.y));
    // The points are stored unturned, so the eraser centre is turned back by the rotation about
    // the stroke's centre to meet them. The lambda reads m_ptCenter on each call, so it is re-run
    // after NormalizeGeometry.
    const auto local = [&]() {
        return slwgeom::Rotate(c, stroke->m_ptCenter, static_cast<float>(-stroke->m_nRotation));
    };
    PointF p = local();
    // This is a square of side 2h around the turned centre. If it misses the points' bounds, no
    // segment can be touched.
    const RectF reach(p.X - h, p.Y - h, 2 * h, 2 * h);
    if (!reach.IntersectsWith(stroke->GetPointsBounds()))
        return FALSE;
    if (testOnly)
        return TRUE;

    // Only a top-level stroke needs its state from before the cut. If that clone fails, nothing is
    // erased.
    std::unique_ptr<CSLWGraphic> before;
    if (parent == nullptr) {
        before.reset(stroke->Clone());
        if (!before)
            return FALSE;
    }
    BOOL cut = FALSE;
    std::vector<PointF>& pts = stroke->m_points;
    // l is the start of the segment pts[l]–pts[l+1]. The size is re-read on each turn because cuts
    // change pts.
    size_t l = 0;
    while (l + 1 < pts.size()) {
        // This test takes the unturned centre plus the rotation and centre. ClipSegmentByCircle
        // below takes the point already turned into the stroke's space.
        if (!PointToSegmentHit(c, h, pts[l], pts[l + 1], stroke->m_nRotation, stroke->m_ptCenter)) {
            ++l;
            continue;
        }
        p = local();
        PointF a = pts[l], b = pts[l + 1], a2, b2;
        int kind = -1;
        // On success a and b hold the clipped segment and a2 the restart point of a split. kind
        // tells the case: 0 means the segment lies wholly inside, 1 means one end is inside, 2
        // means the circle sits in its middle.
        if (!ClipSegmentByCircle(p, h, &a, &b, &a2, &b2, &kind)) {
            ++l;
            continue;
        }
        const bool last = l + 2 == pts.size();
        // The first segment lies wholly inside. Its first point goes, and l stays 0, so the new
        // first segment is tested next.
        if (kind == 0 && l == 0) {
            cut = TRUE;
            pts.erase(pts.begin());
            if (pts.size() > 1) {
                stroke->NormalizeGeometry();
                RecordChange(batch, index, stroke, before.get(), parent);
                continue; // the new first segment
            }
            // With fewer than two points left, the stroke goes whole, recorded as it was before
            // this call. A two-point stroke lying wholly inside ends here.
            RemoveErased(page, batch, stroke, index, parent, before.get());
            if (indexShift != nullptr)
                *indexShift = -1;
            return TRUE;
        }
        if (kind == 0 && last) {
            ++l;
            continue;
        }
        // Example for P0..P4 with l = 1: the piece gets P2, P3, P4 and the stroke keeps P0, P1, so
        // segment P1–P2 is gone.
        if (kind == 0) {
            // The circle swallows an inner segment: the stroke splits there.
            CSLWGraphic* piece = MakePiece(page, stroke, std::vector<PointF>(pts.begin() + l + 1, pts.end()));
            if (piece != nullptr)
                InsertPiece(page, batch, piece, index, parent);
            pts.resize(l + 1);
            stroke->NormalizeGeometry();
            RecordChange(batch, index, stroke, before.get(), parent);
            return TRUE;
        }
        // If a still equals pts[l], the start stayed outside. The end was then the inside point,
        // and b is where the segment meets the circle.
        if (kind == 1 && a.X == pts[l].X && a.Y == pts[l].Y) {
            // The end of the segment was inside: the stroke now ends on the circle.
            if (!last) {
                // Example for P0..P3 with l = 1: the piece gets P2, P3 and the stroke becomes P0,
                // P1, b.
                CSLWGraphic* piece = MakePiece(page, stroke, std::vector<PointF>(pts.begin() + l + 1, pts.end()));
                if (piece != nullptr)
                    InsertPiece(page, batch, piece, index, parent);
                pts.resize(l + 2);
            }
            pts[l + 1] = b;
            stroke->NormalizeGeometry();
            RecordChange(batch, index, stroke, before.get(), parent);
            return TRUE;
        }
        if (kind == 1) {
            // The start was inside: it moves to the circle and the walk goes on.
            pts[l] = a;
            // After the start moves to a, the walk goes on, so several trims and records can
            // follow in one call.
            stroke->NormalizeGeometry();
            RecordChange(batch, index, stroke, before.get(), parent);
            cut = TRUE;
            ++l;
            continue;
        }
        // kind 2: the circle cuts through the middle of the segment.
        std::vector<PointF> rest;
        // Example for P0, P1, P2 with l = 0: the piece is a2, P1, P2 and the stroke becomes P0, b,
        // so the span from b to a2 is gone.
        rest.push_back(a2);
        rest.insert(rest.end(), pts.begin() + l + 1, pts.end());
        CSLWGraphic* piece = MakePiece(page, stroke, std::move(rest));
        if (piece != nullptr)
            InsertPiece(page, batch, piece, index, parent);
        pts.resize(l + 1);
        pts.push_back(b);
        stroke->NormalizeGeometry();
        RecordChange(batch, index, stroke, before.get(), parent);
        return TRUE;
    }
    return cut;
}

// Rotates by m_nRotation degrees about m_ptCenter, which carries an outline built from the
// unturned points onto the page.
Gdiplus::Matrix TurnAbout(const CSLWGraphic* g)
{
    Gdiplus::Matrix m;
    m.RotateAt(static_cast<float>(g->m_nRotation), g->m_ptCenter);
    return m;
}

// Whether the eraser circle touches a shape's outline (an unfilled shape only on its edges).
bool ShapeHit(const CSLWGraphic* g, const Gdiplus::Graphics* graphics, int radius, POINT centre)
{
    if (g->m_points.size() < 2)
        return false;
    // Points 0 and 1 are opposite corners in either order; min and fabs build the box whatever
    // that order is.
    const float x0 = g->m_points[0].X, y0 = g->m_points[0].Y;
    const float x1 = g->m_points[1].X, y1 = g->m_points[1].Y;
    const float r = static_cast<float>(radius);
    const PointF c(static_cast<float>(centre.x), static_cast<float>(centre.y));
    Gdiplus::GraphicsPath outline;
    bool edgeHit = false;
    switch (g->m_nType) {
    case GRAPHIC_CIRCLE:
    case GRAPHIC_ELLIPSE:
        outline.AddEllipse(std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
        break;
    case GRAPHIC_SQUARE:
    case GRAPHIC_RECTANGLE:
        outline.AddRectangle(RectF(std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)));
        break;
    default: {
        // The apex sits at the middle of row y0 and the base lies on row y1. Each edge is also
        // tested alone because the region test cannot tell an edge touch from an inside one.
        const PointF tri[3] = {PointF((x0 + x1) / 2, y0), PointF(x0, y1), PointF(x1, y1)};
        outline.AddPolygon(tri, 3);
        const PointF edges[3][2] = {{tri[0], tri[1]}, {tri[0], tri[2]}, {tri[2], tri[1]}};
        for (const auto& e : edges) {
            if (PointToSegmentHit(c, r, e[0], e[1], g->m_nRotation, g->m_ptCenter)) {
                edgeHit = true;
                break;
            }
        }
        break;
    }
    }
    if (g->m_nRotation != 0) {
        const Gdiplus::Matrix m = TurnAbout(g);
        outline.Transform(&m);
    }
    Gdiplus::GraphicsPath circlePath;
    circlePath.AddEllipse(c.X - r, c.Y - r, 2 * r, 2 * r);
    // circle stays whole for the Equals test below, while touched is cut down to the overlap in
    // place. A failed intersection counts as no hit.
    const Gdiplus::Region circle(&circlePath);
    Gdiplus::Region touched(&circlePath);
    if (touched.Intersect(&outline) != Gdiplus::Ok)
        return false;
    if (touched.IsEmpty(graphics))
        return false;
    // Inside an unfilled shape without touching its outline is no hit.
    if (g->m_clrFill <= 0xFFFFFF && touched.Equals(&circle, graphics) && !edgeHit)
        return false;
    // A filled shape is hit as soon as the circle overlaps any of its area.
    return true;
}

// Whether the eraser circle touches the text of a text box (the whole box when it is filled).
bool TextHit(const CSLWText* t, const Gdiplus::Graphics* graphics, int radius, POINT centre)
{
    if (t->m_points.size() < 2)
        return false;
    const float x0 = t->m_points[0].X, y0 = t->m_points[0].Y;
    const float x1 = t->m_points[1].X, y1 = t->m_points[1].Y;
    const RectF box(std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
    Gdiplus::Region area;
    // A filled box is hit anywhere inside it; an unfilled one only where its laid-out lines are.
    if (t->m_clrFill != 0) {
        area.MakeEmpty();
        area.Union(box);
    } else {
        area.MakeEmpty();
        for (const RectF& line : t->m_lines) {
            RectF placed = line;
            // Line rectangles are relative to point 0 and are moved into page space. Only the part
            // inside the box counts.
            placed.Offset(x0, y0);
            if (placed.X < box.X || placed.Y < box.Y || placed.X > box.GetRight() || placed.Y > box.GetBottom())
                break; // the lines below run out of the box
            RectF clipped;
            if (RectF::Intersect(clipped, placed, box))
                area.Union(clipped);
        }
    }
    if (t->m_nRotation != 0) {
        const Gdiplus::Matrix m = TurnAbout(t);
        area.Transform(&m);
    }
    const float r = static_cast<float>(radius);
    Gdiplus::GraphicsPath circlePath;
    circlePath.AddEllipse(static_cast<float>(centre.x) - r, static_cast<float>(centre.y) - r, 2 * r, 2 * r);
    if (area.Intersect(&circlePath) != Gdiplus::Ok)
        return false;
    return !area.IsEmpty(graphics);
}

} // namespace

// Erases one object, or a group member by member. Returns TRUE when something changed, or with
// testOnly when something would. *indexShift tells the caller's walk how this slot moved.
BOOL CSLWPage::Erase(CSLWPage* page, CUndoBatch& batch, int* indexShift, CSLWGraphic* object, int index,
                     CSLWGroup* parent, HDC hdc, int radius, POINT centre, BOOL testOnly)
{
    // The reset comes first so that every early return leaves 0.
    if (indexShift != nullptr)
        *indexShift = 0;
    if (page == nullptr || object == nullptr)
        return FALSE;
    if (page->IsSelected(object->m_nId, TRUE))
        return FALSE;

    switch (object->m_nType) {
    case GRAPHIC_FREEHAND:
        return EraseStroke(page, batch, indexShift, object, index, parent, radius, centre, testOnly);
    case GRAPHIC_GROUP: {
        CSLWGroup* group = static_cast<CSLWGroup*>(object);
        bool touched = false;
        // This first pass only tests and stops at the first member hit, so a group the circle
        // misses is neither cloned nor changed.
        for (int j = 0; j < group->GetChildCount() && !touched; ++j) {
            int shift = 0;
            touched = Erase(page, batch, &shift, group->GetChild(j), j, group, hdc, radius, centre, TRUE) != FALSE;
        }
        if (!touched)
            return FALSE;
        if (testOnly)
            return TRUE;
        // Only a top-level group keeps a before state; nested groups are covered by it.
        CSLWGraphic* before = nullptr;
        if (parent == nullptr) {
            before = group->Clone();
            if (before == nullptr)
                return FALSE;
        }
        bool erased = false;
        // Pieces cut from a member go in right after it, so the next turn visits them too.
        for (int j = 0; j < group->GetChildCount(); ++j) {
            int shift = 0;
            if (Erase(page, batch, &shift, group->GetChild(j), j, group, hdc, radius, centre, FALSE))
                erased = true;
            j += shift; // a removed member must not make the walk skip its successor
        }
        if (!erased) {
            delete before;
            return FALSE;
        }
        // NormalizeGroup takes over the clone, records the change or the removal, and lowers
        // *indexShift when the group is gone.
        NormalizeGroup(page, batch, indexShift, index, group, parent, before);
        return TRUE;
    }
    case GRAPHIC_LINE:
    case GRAPHIC_CIRCLE:
    case GRAPHIC_ELLIPSE:
    case GRAPHIC_SQUARE:
    case GRAPHIC_RECTANGLE:
    case GRAPHIC_TRIANGLE:
    case GRAPHIC_TEXT:
        break;
    default:
        return FALSE; // pictures and placeholders are never erased
    }

    bool hit;
    if (object->m_nType == GRAPHIC_LINE) {
        // A line is a single segment, tested like a stroke segment with its rotation, so it needs
        // no surface.
        hit = object->m_points.size() >= 2 &&
              PointToSegmentHit(PointF(static_cast<float>(centre.x), static_cast<float>(centre.y)),
                                static_cast<float>(radius), object->m_points[0], object->m_points[1],
                                object->m_nRotation, object->m_ptCenter);
    } else {
        // The surface only sets the resolution of the region tests; without one they run at page pixels.
        Gdiplus::Graphics surface(hdc);
        const Gdiplus::Graphics* graphics = surface.GetLastStatus() == Gdiplus::Ok ? &surface : nullptr;
        if (object->m_nType == GRAPHIC_TEXT)
            hit = TextHit(static_cast<const CSLWText*>(object), graphics, radius, centre);
        else
            hit = ShapeHit(object, graphics, radius, centre);
    }
    if (testOnly || !hit)
        return hit ? TRUE : FALSE;
    // Shapes, lines and text go whole. Passing nullptr makes the record hold the object itself.
    RemoveErased(page, batch, object, index, parent, nullptr);
    if (indexShift != nullptr)
        *indexShift = -1;
    return TRUE;
}

// Tidies a group after members have left. With two or more members it shrinks the frame and
// records a change; with one it puts a copy of that member in the group's place; with none it
// removes the group. Returns 0 only when a top-level change has no before state.
int CSLWPage::NormalizeGroup(CSLWPage* page, CUndoBatch& batch, int* indexShift, int index, CSLWGroup* group,
                             CSLWGroup* parent, CSLWGraphic* before)
{
    // before is freed on every return unless an undo record takes it.
    std::unique_ptr<CSLWGraphic> owned(before);
    int result = 1;
    const int count = group->GetChildCount();
    if (count >= 2) {
        // The frame shrinks to the members left; its centre stays turned with the group.
        const PointF c0 = group->m_ptCenter;
        group->UpdateFrame();
        const PointF c1 = group->m_ptCenter;
        // With rotation 0, c2 equals c1. Otherwise the new centre is turned about the old one by
        // the group's angle, and the frame and union boxes move by c2 − c1.
        const PointF c2 = slwgeom::Rotate(c1, c0, static_cast<float>(group->m_nRotation));
        group->m_ptCenter = c2;
        group->m_ptPivot = c2;
        group->m_rcFrame.Offset(c2 - c1);
        group->m_rcUnion.Offset(c2 - c1);
        group->UpdateHandles();
        if (parent == nullptr) {
            if (!owned)
                return 0;
            CSimpleCUndoObject record;
            record.m_nAction = UNDO_CHANGED;
            record.m_nIndex = index;
            // The group is cloned into the record and before is handed over as is. If that fails,
            // the record stays as UNDO_NONE and owned frees before.
            if (record.SetGraphics(group, owned.get(), TRUE, FALSE))
                owned.release(); // the record holds the before state now
            else
                record.m_nAction = UNDO_NONE;
            batch.push_back(std::move(record));
        }
        return result;
    }

    // The lone member is cloned because the group holding it is removed below.
    CSLWGraphic* survivor = count == 1 ? group->GetChild(0)->Clone() : nullptr;
    if (parent != nullptr) {
        parent->RemoveChildAt(index);
        if (survivor != nullptr)
            parent->m_children.InsertAt(std::min(index, parent->GetChildCount()), survivor);
    } else {
        // The removal record prefers the state from before the erase, so undo brings back the
        // group with all its members.
        AppendUndoRecord(batch, UNDO_REMOVED, index, owned ? owned.get() : group);
        page->RemoveAt(index, TRUE);
        if (survivor != nullptr) {
            if (survivor->m_nId == 0)
                survivor->AssignNewId(page, FALSE);
            CSLWGraphic* stored = page->InsertGraphic(index, survivor, FALSE);
            AppendUndoRecord(batch, UNDO_ADDED, index, stored);
        }
    }
    // A group replaced by its survivor keeps its slot; only an emptied group shifts the walk.
    if (survivor == nullptr && indexShift != nullptr)
        --*indexShift;
    return result;
}

// Finds the id depth first, removes that member, then tidies each group on the way back out. Inner
// levels get no before state and record nothing. Returns FALSE and frees before when the id is
// absent.
BOOL CSLWPage::RemoveFromGroup(CSLWPage* page, CUndoBatch& batch, int id, int index, CSLWGroup* group,
                               CSLWGroup* parent, CSLWGraphic* before)
{
    bool found = false;
    for (int j = 0; j < group->GetChildCount() && !found; ++j) {
        CSLWGraphic* member = group->GetChild(j);
        if (member->m_nId == id) {
            group->RemoveChildAt(j);
            found = true;
        } else if (member->m_nType == GRAPHIC_GROUP) {
            // j is passed as the nested group's index, so an emptied nested group is taken out of
            // this one.
            found = RemoveFromGroup(page, batch, id, j, static_cast<CSLWGroup*>(member), group, nullptr) != FALSE;
        }
    }
    if (!found) {
        delete before;
        return FALSE;
    }
    int shift = 0;
    NormalizeGroup(page, batch, &shift, index, group, parent, before);
    return TRUE;
}
