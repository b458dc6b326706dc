/*
 * Implements the group object, whose geometry comes wholly from its members. Most operations run
 * over each member in z-order, then rebuild the group's own frame from them with UpdateFrame and
 * UpdateHandles. Transforms flow downward: ApplyTransform hands the outermost group to every
 * member as holder, so all read the pending move, resize and rotation from it. ApplyGroupTransform
 * then adjusts the group's own frame. A snapshot is a member count followed by each member's
 * size-prefixed snapshot.
 */
#include "board/document/SLWGroup.h"

#include "board/document/GraphicMath.h"
#include "board/document/SnapshotIO.h"

#include <cstdint>
#include <limits>

using Gdiplus::PointF;
using Gdiplus::RectF;
using slwgeom::RectCentre;
using slwgeom::Rotate;

CSLWGroup::CSLWGroup()
{
    m_nType = GRAPHIC_GROUP;
}

CSLWGroup::~CSLWGroup()
{
    DeleteChildren();
}

void CSLWGroup::DeleteChildren()
{
    // Each member is deleted and then the array is emptied, so no pointer to a deleted member
    // remains.
    for (CSLWGraphic* child : m_children)
        delete child;
    m_children.RemoveAll();
}

void CSLWGroup::RemoveChildAt(int index)
{
    // An index out of range is ignored rather than deleting anything.
    if (index < 0 || index >= GetChildCount())
        return;
    delete m_children[index];
    m_children.RemoveAt(index);
}

CSLWGroup& CSLWGroup::operator=(const CSLWGroup& source)
{
    CopyFrom(&source, FALSE);
    return *this;
}

void CSLWGroup::UpdateFrame()
{
    if (m_nType != GRAPHIC_GROUP)
        return;
    RectF acc(0, 0, 0, 0);
    // The members' stroked bounds are gathered, in the unturned frame around the current centre,
    // into a rect that starts empty.
    UnionBounds(FALSE, TRUE, &acc, m_nRotation, &m_ptCenter);
    m_rcUnion = acc;
    // The frame is the union grown by 10 on each side. A 100x50 union gives a 120x70 frame with
    // the same centre.
    acc.Inflate(10.0f, 10.0f);
    m_rcFrame = acc;
    m_ptCenter = RectCentre(m_rcFrame);
    m_ptPivot = m_ptCenter;
}

void CSLWGroup::UpdateNestedFrames()
{
    for (CSLWGraphic* child : m_children) {
        if (child->m_nType == GRAPHIC_GROUP)
            static_cast<CSLWGroup*>(child)->UpdateNestedFrames();
    }
    UpdateFrame();
    UpdateHandles();
}

void CSLWGroup::UnionBounds(BOOL asIs, BOOL withStroke, RectF* inout, int parentRotation, const PointF* parentCentre)
{
    for (CSLWGraphic* child : m_children)
        child->UnionBounds(asIs, withStroke, inout, parentRotation, parentCentre);
}

int CSLWGroup::AssignNewId(CSLWPage* page, BOOL children)
{
    // The group always takes a new id of its own. Members get new ids only when children is TRUE,
    // each passing TRUE on to its own members.
    const int id = CSLWGraphic::AssignNewId(page, FALSE);
    if (children) {
        for (CSLWGraphic* child : m_children)
            child->AssignNewId(page, TRUE);
    }
    return id;
}

void CSLWGroup::Duplicate(CSLWPage* page)
{
    // Members are duplicated first. The group then takes a new id, and its centre moves by (20,20)
    // before UpdateFrame measures the members around that shifted centre.
    for (CSLWGraphic* child : m_children)
        child->Duplicate(page);
    CSLWGraphic::AssignNewId(page, FALSE);
    m_ptCenter = m_ptCenter + PointF(20.0f, 20.0f);
    m_ptPivot = m_ptCenter;
    UpdateFrame();
    UpdateHandles();
}

void CSLWGroup::MoveBy(const PointF* delta)
{
    for (CSLWGraphic* child : m_children)
        child->MoveBy(delta);
    // The frame and centre are shifted before UpdateFrame, so the union is measured around the
    // moved centre.
    if (delta != nullptr) {
        m_rcFrame.Offset(*delta);
        m_ptCenter = m_ptCenter + *delta;
    }
    UpdateFrame();
    UpdateHandles();
}

// The outermost call (parent null) uses its own union as the reference and reports it through
// reference. Nested calls take the parent's pending rotation. In check mode the call returns TRUE
// as soon as any member returns TRUE, applying nothing.
BOOL CSLWGroup::ApplyTransform(CSLWGroup* parent, RectF* reference, BOOL checkOnly)
{
    RectF ref;
    if (parent != nullptr) {
        m_nPendingRotation = parent->m_nPendingRotation;
        ref = reference != nullptr ? *reference : parent->m_rcUnion;
    } else {
        ref = m_rcUnion;
        if (reference != nullptr)
            *reference = ref;
    }
    // An empty group has nothing to transform and reports FALSE.
    if (m_children.IsEmpty())
        return FALSE;

    // Members read the request from the outermost group that holds it.
    CSLWGroup* holder = parent != nullptr ? parent : this;
    BOOL any = FALSE;
    for (CSLWGraphic* child : m_children) {
        // Each member gets its own copy of the reference, so one member cannot alter what the next
        // one sees.
        RectF copy = ref;
        const BOOL r = child->ApplyTransform(holder, &copy, checkOnly);
        if (checkOnly && r)
            return TRUE;
        any = any || r;
    }
    // When only checking, or when no member changed, the group's own frame is left untouched.
    if (checkOnly || !any)
        return FALSE;

    const PointF oldCentre = m_ptCenter;
    if (!ApplyGroupTransform(parent)) {
        // After a resize the frame is rebuilt from the members; its centre is kept turned with the group.
        UpdateFrame();
        const PointF c1 = m_ptCenter;
        // The rebuilt centre is turned about the old centre by the group's rotation. The frame and
        // union are shifted by the same offset as the centre.
        const PointF c2 = Rotate(c1, oldCentre, static_cast<float>(m_nRotation));
        m_ptCenter = c2;
        m_ptPivot = c2;
        m_rcFrame.Offset(c2 - c1);
        m_rcUnion.Offset(c2 - c1);
    }
    UpdateHandles();
    // The pending requests are cleared once the group and its members have taken them.
    m_ptPendingResize = PointF(0.0f, 0.0f);
    m_ptPendingMove = PointF(0.0f, 0.0f);
    m_nPendingRotation = 0;
    return TRUE;
}

BOOL CSLWGroup::ApplyGroupTransform(CSLWGroup* parent)
{
    // A nested group reads the request from the parent, as its members do.
    const CSLWGroup* q = parent != nullptr ? parent : this;
    const bool resizing = q->m_ptPendingResize.X != 0.0f || q->m_ptPendingResize.Y != 0.0f;
    const bool moving = q->m_ptPendingMove.X != 0.0f || q->m_ptPendingMove.Y != 0.0f;
    // A plain move is turned by the group's rotation before shifting, because it is given in the
    // group's unturned axes.
    if (!resizing && moving) {
        const PointF v = slwgeom::RotateVector(q->m_ptPendingMove, static_cast<float>(q->m_nRotation));
        m_rcUnion.Offset(v);
        m_rcFrame.Offset(v);
    }
    const int d = q->m_nPendingRotation;
    if (d != 0) {
        // 360 is added before normalizing, so a negative request such as -30 on a rotation of 0
        // starts from a positive sum.
        m_nRotation = slwgeom::NormalizeDegrees(m_nRotation + 360 + d);
        const PointF fc = RectCentre(m_rcFrame);
        const PointF shift = Rotate(fc, q->m_ptCenter, static_cast<float>(m_nPendingRotation)) - fc;
        m_rcUnion.Offset(shift);
        m_rcFrame.Offset(shift);
    }
    // After a resize the centre is left to the caller, which rebuilds the frame from the members
    // when this returns FALSE.
    if (resizing)
        return FALSE;
    m_ptCenter = RectCentre(m_rcFrame);
    m_ptPivot = m_ptCenter;
    return TRUE;
}

void CSLWGroup::RefreshRendering(CSLWGraphic* previous, GraphicRenderCallback callback, void* user)
{
    // A previous object that is not a group offers no members to match.
    const CSLWGroup* prev =
        previous != nullptr && previous->m_nType == GRAPHIC_GROUP ? static_cast<CSLWGroup*>(previous) : nullptr;
    for (CSLWGraphic* child : m_children) {
        CSLWGraphic* match = nullptr;
        if (prev != nullptr) {
            for (CSLWGraphic* old : prev->m_children) {
                // Members are matched by id, not position, so a reordered member still finds its
                // old rendering. A member without a match gets null.
                if (old->m_nId == child->m_nId) {
                    match = old;
                    break;
                }
            }
        }
        child->RefreshRendering(match, callback, user);
    }
}

void CSLWGroup::DiscardRendering()
{
    for (CSLWGraphic* child : m_children)
        child->DiscardRendering();
}

void CSLWGroup::CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly)
{
    // A source that is not a group copies nothing here.
    const CSLWGroup* src = dynamic_cast<const CSLWGroup*>(source);
    if (src == nullptr)
        return;
    m_rcUnion = src->m_rcUnion;
    // With sameIdOnly the members are copied in place pairwise, and only when the counts agree.
    // Otherwise the member list stays as it was.
    if (sameIdOnly) {
        if (src->GetChildCount() != GetChildCount())
            return;
        for (int i = 0; i < GetChildCount(); ++i)
            m_children[i]->CopyFrom(src->m_children[i], TRUE);
        return;
    }
    // A full copy replaces the members with clones. A member whose Clone returns null is left out.
    DeleteChildren();
    for (const CSLWGraphic* child : src->m_children) {
        CSLWGraphic* clone = child->Clone();
        if (clone != nullptr)
            m_children.Add(clone);
    }
}

int CSLWGroup::GetSnapshotExtraSize()
{
    // The size is 4 bytes of count plus, per member, 4 bytes of size and its snapshot. For
    // example, members of 100 and 60 bytes give 4+104+64=172.
    int64_t total = 4;
    for (CSLWGraphic* child : m_children) {
        const int size = child->BuildSnapshot(FALSE);
        // One member that cannot be snapshot fails the whole group with -1. The running total is
        // checked against the int32 limit after each member.
        if (size <= 0)
            return -1;
        total += 4 + static_cast<int64_t>(size);
        if (total > std::numeric_limits<int32_t>::max())
            return -1;
    }
    return static_cast<int>(total);
}

int CSLWGroup::WriteSnapshotExtra(BYTE* out)
{
    slwsnap::Writer w(out);
    w.Int32(GetChildCount());
    for (CSLWGraphic* child : m_children) {
        // Each member's snapshot is built again here, with its size written before its bytes, in
        // the layout GetSnapshotExtraSize counted.
        const int size = child->BuildSnapshot(TRUE);
        w.Int32(size);
        w.Bytes(child->GetSnapshotBuffer(), static_cast<size_t>(size));
        // Nobody reads a member's own buffer; the group's holds the copy.
        child->FreeSnapshot();
    }
    return static_cast<int>(w.Pos() - out);
}

const BYTE* CSLWGroup::ReadSnapshotExtra(const BYTE* data, int remaining)
{
    slwsnap::Reader r(data, remaining);
    int32_t count = 0;
    // A missing or negative member count rejects the whole snapshot.
    if (!r.Int32(count) || count < 0)
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        int32_t size = 0;
        if (!r.Count(size))
            return nullptr;
        // A member that cannot be read is left out; the group itself stands.
        CSLWGraphic* child = CreateFromSnapshot(r.Pos(), size);
        // The reader moves past the declared size whether or not the member was built, so the next
        // member starts at its own bytes.
        r.Skip(static_cast<size_t>(size));
        if (child != nullptr)
            m_children.Add(child);
    }
    return r.Pos();
}
