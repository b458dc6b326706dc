/*
 * Keeps a page's stack of objects consistent while it is searched, reordered, grouped and
 * ungrouped. Lookups by id scan only the top level, and FindHolder carries them into nested groups
 * to answer parent and deep-selection questions. The editing methods hand objects between the page
 * and groups without copying them, append one undo record per change to the caller's batch, and
 * rewrite the selection or id list so that it names the resulting objects. Removing an entry with
 * deleteObject FALSE leaves the object with whatever now holds it.
 */
#include "board/document/SLWPage.h"

#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"

#include <algorithm>

namespace {

// The group at any depth below `group` that holds `id` directly; NULL when none does.
CSLWGroup* FindHolder(CSLWGroup* group, int id)
{
    // Depth first in child order: direct children are tested one at a time, so a nested group that
    // comes earlier wins over a later direct child. Example: if A holds group B and B holds 7,
    // FindHolder(A, 7) returns B.
    for (CSLWGraphic* child : group->m_children) {
        if (child->m_nId == id)
            return group;
        if (child->m_nType == GRAPHIC_GROUP) {
            if (CSLWGroup* holder = FindHolder(static_cast<CSLWGroup*>(child), id))
                return holder;
        }
    }
    return nullptr;
}

} // namespace

// A new page has background kind 0 in opaque white, with no split picture.
CSLWPage::CSLWPage() : m_nLastId(0), m_nBackType(0), m_clrBack(0xFFFFFFFF), m_nBackColumns(-1) {}

CSLWPage::~CSLWPage()
{
    // The history goes first: its records hold only copies.
    m_undo.Clear();
    RemoveAllGraphics();
}

CSLWGraphic* CSLWPage::GetGraphic(int index) const
{
    // Any index out of range, including the -1 from FindGraphicIndex, gives NULL, so FindGraphic
    // needs no check of its own.
    return index >= 0 && index < GetGraphicCount() ? m_graphics[index] : nullptr;
}

int CSLWPage::FindGraphicIndex(int id) const
{
    // Only the top level is scanned; an id held inside a group gives -1.
    for (int i = 0; i < GetGraphicCount(); ++i) {
        if (m_graphics[i]->m_nId == id)
            return i;
    }
    return -1;
}

CSLWGraphic* CSLWPage::FindGraphic(int id) const
{
    return GetGraphic(FindGraphicIndex(id));
}

CSLWGroup* CSLWPage::FindParentGroup(int id, BOOL outermost) const
{
    // A top-level id ends the search with NULL at once; otherwise each top-level group is searched
    // in stack order.
    for (CSLWGraphic* top : m_graphics) {
        if (top->m_nId == id)
            return nullptr;
        if (top->m_nType != GRAPHIC_GROUP)
            continue;
        CSLWGroup* holder = FindHolder(static_cast<CSLWGroup*>(top), id);
        if (holder != nullptr)
            return outermost ? static_cast<CSLWGroup*>(top) : holder;
    }
    return nullptr;
}

BOOL CSLWPage::IsSelected(int id, BOOL deep) const
{
    // With deep, a selected group also counts when it holds the id at any depth.
    for (UINT selected : m_selection) {
        if (static_cast<int>(selected) == id)
            return TRUE;
        if (!deep)
            continue;
        CSLWGraphic* g = FindGraphic(static_cast<int>(selected));
        if (g != nullptr && g->m_nType == GRAPHIC_GROUP && FindHolder(static_cast<CSLWGroup*>(g), id) != nullptr)
            return TRUE;
    }
    return FALSE;
}

CSLWGraphic* CSLWPage::AddGraphic(CSLWGraphic* object, BOOL clone)
{
    return InsertGraphic(GetGraphicCount(), object, clone);
}

CSLWGraphic* CSLWPage::InsertGraphic(int index, CSLWGraphic* object, BOOL clone)
{
    if (object == nullptr)
        return nullptr;
    // The id is given to the caller's object before any clone is made.
    if (object->m_nId == 0)
        object->AssignNewId(this, FALSE);
    // With clone the page stores a copy and the caller keeps its object; without it the page takes
    // ownership. A failed clone inserts nothing.
    CSLWGraphic* stored = clone ? object->Clone() : object;
    if (stored == nullptr)
        return nullptr;
    // An index beyond the stack (a history replayed onto a page that changed) puts the object on top.
    if (index < 0 || index > GetGraphicCount())
        index = GetGraphicCount();
    m_graphics.InsertAt(index, stored);
    return stored;
}

CSLWGraphic* CSLWPage::AssignGraphic(int index, const CSLWGraphic* object)
{
    CSLWGraphic* target = GetGraphic(index);
    if (target == nullptr || object == nullptr)
        return target;
    // Only objects of the same type are assigned; otherwise the target is returned unchanged.
    if (target->m_nType == object->m_nType)
        *target = *object;
    return target;
}

void CSLWPage::RemoveAllGraphics()
{
    for (CSLWGraphic* g : m_graphics)
        delete g;
    m_graphics.RemoveAll();
    // The selection is cleared too, since its ids would name nothing.
    m_selection.RemoveAll();
}

void CSLWPage::RemoveAt(int index, BOOL deleteObject)
{
    if (index < 0 || index >= GetGraphicCount())
        return;
    // Without deleteObject only the entry goes, and the object lives on with its new holder.
    if (deleteObject)
        delete m_graphics[index];
    m_graphics.RemoveAt(index);
}

CSLWImage* CSLWPage::AddImageFromDIB(CDIB& picture, int maxWidth, int maxHeight)
{
    CSLWImage* image = new CSLWImage();
    image->AssignNewId(this, FALSE);
    const int w = picture.m_nWidth;
    const int h = picture.m_nHeight;
    int tw = w, th = h;
    // Example: 2000x1000 into 800x600 gives s = min(0.4, 0.6) = 0.4, so 800x400. A picture within
    // both limits keeps its size.
    if (w > 0 && h > 0 && (w > maxWidth || h > maxHeight)) {
        // Only ever shrunk, keeping the aspect ratio.
        const float s = std::min(static_cast<float>(maxWidth) / w, static_cast<float>(maxHeight) / h);
        tw = static_cast<int>(w * s + 0.5f);
        th = static_cast<int>(h * s + 0.5f);
    }
    CDIB scaled;
    if (picture.m_pBits != nullptr && tw > 0 && th > 0) {
        // The 32-bit copy is made even when no scaling is needed.
        scaled.Create(tw, th, 32);
        if (scaled.m_pBits != nullptr) {
            picture.StretchBltTo(scaled, 0, tw, th, 0, w, h, COLORONCOLOR);
            // Pasted and captured pictures are opaque whatever their alpha bytes say.
            DWORD* px = reinterpret_cast<DWORD*>(scaled.m_pBits);
            // The pixel count is taken in size_t so that a large picture cannot overflow int.
            const size_t count = static_cast<size_t>(tw) * static_cast<size_t>(th);
            for (size_t i = 0; i < count; ++i)
                px[i] |= 0xFF000000u;
        }
    }
    image->SetPicture(scaled); // an empty holder when the copy fails
    // The image goes on top of the stack and no undo record is made here.
    m_graphics.Add(image);
    return image;
}

void CSLWPage::SetBackgroundImage(CDIB& source, int width, int height, BOOL split, int columns)
{
    if (source.m_hBitmap == nullptr || source.m_pBits == nullptr)
        return;
    // A split picture is kind 16 and keeps its column count; a whole one is kind 17 with -1.
    m_nBackType = split ? 16 : 17;
    m_nBackColumns = split ? columns : -1;
    // The source is stretched to the given size whatever its own aspect ratio.
    m_dibBack.Create(width, height, 32);
    if (m_dibBack.m_pBits != nullptr)
        source.StretchBltTo(m_dibBack, 0, width, height, 0, source.m_nWidth, source.m_nHeight, COLORONCOLOR);
}

int CSLWPage::DuplicateSelection(CUndoBatch& batch, BOOL clearInfinite)
{
    if (m_selection.IsEmpty())
        return 0;
    CUIntArray copies;
    // Copies are made in selection order and each goes on top, recorded as added at index -1.
    for (UINT id : m_selection) {
        const CSLWGraphic* source = FindGraphic(static_cast<int>(id));
        CSLWGraphic* copy = source != nullptr ? source->Clone() : nullptr;
        if (copy == nullptr)
            continue;
        copy->Duplicate(this);
        // A copy that still has no id after Duplicate gets a fresh one.
        if (copy->m_nId == 0)
            copy->AssignNewId(this, FALSE);
        m_graphics.Add(copy);
        if (clearInfinite)
            copy->m_bInfinite = 0;
        AppendUndoRecord(batch, UNDO_ADDED, -1, copy);
        copies.Add(static_cast<UINT>(copy->m_nId));
    }
    // The selection becomes the copies, so a second duplicate copies the copies; the result is
    // always 0.
    m_selection.Copy(copies);
    return 0;
}

int CSLWPage::MoveGraphicIndex(int from, int* to)
{
    // Returns 1 when the object moved and 0 otherwise; target -1 means the top. Landing at from or
    // from + 1, or sending the topmost object to the top, would leave it where it is, so these
    // count as no move.
    if (to == nullptr || from < 0 || from >= GetGraphicCount())
        return 0;
    int target = *to;
    if (target < -1 || target > GetGraphicCount())
        return 0;
    if (target == from || target == from + 1 || (target == -1 && from == GetGraphicCount() - 1))
        return 0;
    CSLWGraphic* object = m_graphics[from];
    m_graphics.RemoveAt(from);
    if (target == -1) {
        m_graphics.Add(object);
        return 1;
    }
    // `to` names the object in front of which the moved one lands, counted before the move.
    if (from < target)
        --target;
    m_graphics.InsertAt(target, object);
    *to = target;
    return 1;
}

void CSLWPage::MoveGraphic(CUndoBatch& batch, int from, int to)
{
    if (from == to)
        return;
    const CSLWGraphic* object = GetGraphic(from);
    if (object == nullptr)
        return;
    int target = to;
    if (!MoveGraphicIndex(from, &target))
        return;
    // The records are added only once the move has happened: a removal at the old index and an
    // addition at the landing index, or -1 for the top.
    AppendUndoRecord(batch, UNDO_REMOVED, from, object);
    AppendUndoRecord(batch, UNDO_ADDED, target, object);
}

void CSLWPage::BringSelectionForward(BOOL toFront, CUndoBatch& batch)
{
    const int selected = static_cast<int>(m_selection.GetSize());
    // Nothing is done when nothing or everything is selected.
    if (selected == 0 || selected == GetGraphicCount())
        return;
    int target = -1;
    if (!toFront) {
        const int b = FindGraphicIndex(static_cast<int>(m_selection[selected - 1]));
        // Example: in [a,b,c,d] with b last selected (index 1), the target is 3, so b lands in
        // front of d, above c; if b were topmost the target would be -1.
        target = b + 1 < GetGraphicCount() ? b + 2 : -1;
    }
    // Objects are moved in selection order, so with toFront the last selected ends frontmost.
    for (UINT id : m_selection) {
        const int index = FindGraphicIndex(static_cast<int>(id));
        if (index >= 0)
            MoveGraphic(batch, index, target);
    }
}

void CSLWPage::SendSelectionBackward(CUndoBatch& batch)
{
    const int selected = static_cast<int>(m_selection.GetSize());
    if (selected == 0 || selected == GetGraphicCount())
        return;
    const int b = FindGraphicIndex(static_cast<int>(m_selection[selected - 1]));
    if (b < 1)
        return;
    // The target is the nearest unselected object below the last-selected one; with none, nothing
    // moves.
    int a = -1;
    for (int i = b - 1; i >= 0; --i) {
        if (!IsSelected(m_graphics[i]->m_nId, FALSE)) {
            a = i;
            break;
        }
    }
    if (a < 0)
        return;
    // Example: in [a,b,c] with c selected, c moves to index 1 in front of b, giving [a,c,b]. The
    // last selected is moved first.
    for (int s = selected - 1; s >= 0; --s) {
        const int index = FindGraphicIndex(static_cast<int>(m_selection[s]));
        if (index >= 0)
            MoveGraphic(batch, index, a);
    }
}

CSLWGroup* CSLWPage::GroupSelection(CUIntArray& ids, CUndoBatch& batch, const CSLWGraphic* extra)
{
    const int n = static_cast<int>(ids.GetSize());
    // A group needs two ids, or one id plus the extra object.
    if (n <= 0 || (n == 1 && extra == nullptr))
        return nullptr;

    CSLWGroup* group = new CSLWGroup();
    group->AssignNewId(this, FALSE);
    // The group is infinite only when every member found is; members and group are then given that
    // one flag, and ids not on the page do not count.
    bool allInfinite = true;
    for (UINT id : ids) {
        const CSLWGraphic* g = FindGraphic(static_cast<int>(id));
        if (g != nullptr && g->m_bInfinite == 0)
            allInfinite = false;
    }
    // The page's own objects become the members; their page entries go once the group is in.
    for (UINT id : ids) {
        CSLWGraphic* g = FindGraphic(static_cast<int>(id));
        if (g == nullptr)
            continue;
        g->m_bInfinite = allInfinite ? 1 : 0;
        // The members are the page's own objects, so until the deletions below they are listed
        // both in the group and on the page.
        group->m_children.Add(g);
    }
    if (extra != nullptr) {
        // The extra object goes in as a clone, so the caller keeps its own.
        CSLWGraphic* copy = extra->Clone();
        if (copy != nullptr) {
            copy->AssignNewId(this, TRUE);
            group->m_children.Add(copy);
        }
    }
    if (group->m_children.IsEmpty()) {
        // None of the ids is on the page: an empty group would be a frame around nothing.
        delete group;
        return nullptr;
    }
    group->m_bInfinite = allInfinite ? 1 : 0;
    // The group's frame and handles are computed from its members.
    group->UpdateFrame();
    group->UpdateHandles();

    // Example: with the last id at index 2 of 5, the group is inserted at 3. With an extra object,
    // or when that object is topmost, the group goes on top and is recorded at -1.
    const int last = FindGraphicIndex(static_cast<int>(ids[n - 1]));
    int recorded;
    if (extra != nullptr || last + 1 >= GetGraphicCount()) {
        m_graphics.Add(group);
        recorded = -1;
    } else {
        recorded = last + 1;
        m_graphics.InsertAt(recorded, group);
    }
    AppendUndoRecord(batch, UNDO_ADDED, recorded, group);
    // The group is already on the stack, so each member's entry is found, recorded as removed and
    // dropped without being deleted, since the group now owns it.
    for (CSLWGraphic* child : group->m_children)
        DeleteGraphic(&batch, child->m_nId, FALSE);

    // The id list now names only the new group.
    ids.RemoveAll();
    ids.Add(static_cast<UINT>(group->m_nId));
    return group;
}

void CSLWPage::UngroupSelection(CUIntArray& ids, CUndoBatch& batch)
{
    CUIntArray result;
    // Ids that are not on the page are dropped; ids of objects that are not groups pass through
    // unchanged.
    for (UINT id : ids) {
        const int j = FindGraphicIndex(static_cast<int>(id));
        if (j < 0)
            continue;
        CSLWGraphic* g = m_graphics[j];
        if (g->m_nType != GRAPHIC_GROUP) {
            result.Add(id);
            continue;
        }
        CSLWGroup* group = static_cast<CSLWGroup*>(g);
        for (int k = 0; k < group->GetChildCount(); ++k) {
            CSLWGraphic* child = group->m_children[k];
            if (child->m_nId == 0)
                child->AssignNewId(this, FALSE);
            // The children go directly above the group in their order, each recorded at its new
            // index; the group itself stays at j.
            m_graphics.InsertAt(j + k + 1, child);
            // Children take the group's infinite flag.
            child->m_bInfinite = group->m_bInfinite;
            AppendUndoRecord(batch, UNDO_ADDED, j + k + 1, child);
            result.Add(static_cast<UINT>(child->m_nId));
        }
        const int at = FindGraphicIndex(group->m_nId);
        AppendUndoRecord(batch, UNDO_REMOVED, at, group);
        // The page holds the children now.
        group->m_children.RemoveAll();
        RemoveAt(at, TRUE);
    }
    // The id list becomes the freed children and the ids that passed through, in order.
    ids.Copy(result);
}

void CSLWPage::DeleteGraphic(CUndoBatch* batch, int id, BOOL deleteObject)
{
    const int b = FindGraphicIndex(id);
    // The removal is recorded with the object's index before it leaves the stack.
    if (batch != nullptr)
        AppendUndoRecord(*batch, UNDO_REMOVED, b, GetGraphic(b));
    if (b == -1)
        return;
    RemoveAt(b, deleteObject);
}

void CSLWPage::SetSelectionInfinite(BOOL flag)
{
    // Only the top-level selected objects are changed; members inside a group keep their own flag.
    for (UINT id : m_selection) {
        CSLWGraphic* g = FindGraphic(static_cast<int>(id));
        if (g != nullptr)
            g->m_bInfinite = flag ? 1 : 0;
    }
}
