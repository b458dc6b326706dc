// The page's side of undo and redo: recording into the history and replaying records onto the objects.
#include "board/document/SLWGraphic.h"
#include "board/document/SLWPage.h"

BOOL CSLWPage::AddUndoRecord(BOOL groupStart, int action, int index, CSLWGraphic* object, CSLWGraphic* before,
                             BOOL cloneObject, BOOL cloneBefore)
{
    // groupStart marks the record where an undo step begins; CommitUndoBatch sets it only on a
    // batch's first record.
    CUndoObject* record = m_undo.AddRecord();
    record->m_bGroupStart = groupStart ? 1 : 0;
    record->m_nAction = action;
    record->m_nIndex = index;
    const BOOL ok = record->SetGraphics(object, before, cloneObject, cloneBefore);
    // The history keeps states, not renderings: a text box is laid out again when it comes back.
    if (record->m_pGraphic != nullptr)
        record->m_pGraphic->DiscardRendering();
    if (record->m_pBefore != nullptr)
        record->m_pBefore->DiscardRendering();
    return ok;
}

void CSLWPage::RevertUndoRecord(CUndoObject* record, GraphicRenderCallback callback, void* context)
{
    if (record == nullptr)
        return;
    switch (record->m_nAction) {
    case UNDO_ADDED:
        // An index of -1 stands for an append, so undoing it removes the last object.
        RemoveAt(record->m_nIndex == -1 ? GetGraphicCount() - 1 : record->m_nIndex, TRUE);
        break;
    case UNDO_REMOVED:
        if (record->m_pGraphic != nullptr) {
            // A restored object without an id gets a new one before it goes back in.
            if (record->m_pGraphic->m_nId == 0)
                record->m_pGraphic->AssignNewId(this, FALSE);
            CSLWGraphic* restored = InsertGraphic(record->m_nIndex, record->m_pGraphic, TRUE);
            if (restored != nullptr)
                restored->RefreshRendering(nullptr, callback, context);
        }
        break;
    case UNDO_CHANGED:
        if (record->m_pBefore != nullptr) {
            // The before state is written into the object at the recorded index, then the object
            // is rendered again.
            CSLWGraphic* changed = AssignGraphic(record->m_nIndex, record->m_pBefore);
            if (changed != nullptr)
                changed->RefreshRendering(nullptr, callback, context);
        }
        break;
    default:
        break;
    }
}

void CSLWPage::ReplayRedoRecord(CUndoObject* record, GraphicRenderCallback callback, void* context)
{
    if (record == nullptr)
        return;
    switch (record->m_nAction) {
    case UNDO_ADDED:
        if (record->m_pGraphic != nullptr) {
            // Redo mirrors undo: -1 appends, any other index inserts at its old place.
            CSLWGraphic* added = record->m_nIndex == -1 ? AddGraphic(record->m_pGraphic, TRUE)
                                                        : InsertGraphic(record->m_nIndex, record->m_pGraphic, TRUE);
            if (added != nullptr)
                added->RefreshRendering(nullptr, callback, context);
        }
        break;
    case UNDO_REMOVED:
        RemoveAt(record->m_nIndex, TRUE);
        break;
    case UNDO_CHANGED:
        if (record->m_pGraphic != nullptr) {
            CSLWGraphic* changed = AssignGraphic(record->m_nIndex, record->m_pGraphic);
            if (changed != nullptr)
                changed->RefreshRendering(nullptr, callback, context);
        }
        break;
    default:
        break;
    }
}

// Moves a batch into the page history as consecutive records, then empties the batch. With an
// empty batch or a null page, the batch is just cleared and FALSE comes back.
BOOL CommitUndoBatch(CSLWPage* page, CUndoBatch& batch)
{
    if (batch.empty() || page == nullptr) {
        batch.clear();
        return FALSE;
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        CSimpleCUndoObject& r = batch[i];
        // The objects move into the history; the batch lets go of them once the history holds them.
        if (page->AddUndoRecord(i == 0, r.m_nAction, r.m_nIndex, r.m_pGraphic, r.m_pBefore, FALSE, FALSE)) {
            r.m_pGraphic = nullptr;
            r.m_pBefore = nullptr;
        }
    }
    batch.clear();
    return TRUE;
}
