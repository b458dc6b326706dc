/*
 * Owns the two stored objects of an undo record and replaces them, keeping either a clone or the
 * given object itself.
 */
#include "board/document/UndoObject.h"

#include "board/document/SLWGraphic.h"

CUndoObject::~CUndoObject()
{
    delete m_pGraphic;
    delete m_pBefore;
}

namespace {

BOOL Store(CSLWGraphic*& slot, CSLWGraphic* object, BOOL clone, BOOL discard)
{
    // The old object is deleted before cloning, so a null object or a failed clone leaves the slot
    // empty.
    delete slot;
    slot = nullptr;
    if (object == nullptr)
        return TRUE;
    slot = clone ? object->Clone() : object;
    if (slot == nullptr)
        return FALSE;
    if (clone && discard)
        slot->DiscardRendering();
    return TRUE;
}

} // namespace

BOOL StoreUndoGraphics(CSLWGraphic*& storedObject, CSLWGraphic*& storedBefore, CSLWGraphic* object, CSLWGraphic* before,
                       BOOL cloneObject, BOOL cloneBefore, BOOL discardClones)
{
    // When the first store fails, the second slot is not touched.
    if (!Store(storedObject, object, cloneObject, discardClones))
        return FALSE;
    return Store(storedBefore, before, cloneBefore, discardClones);
}

BOOL CUndoObject::SetGraphics(CSLWGraphic* object, CSLWGraphic* before, BOOL cloneObject, BOOL cloneBefore)
{
    return StoreUndoGraphics(m_pGraphic, m_pBefore, object, before, cloneObject, cloneBefore, FALSE);
}
