/*
 * Sends undo work to whichever page is current in the list at the time of each call. Undo, Redo
 * and the Apply methods do nothing without a list or a current page.
 */
#include "board/document/PageListUndoCanvas.h"

void CPageListUndoCanvas::CommitUndoRecords(CUndoBatch& batch)
{
    if (batch.empty())
        return;
    // With no current page CommitUndoBatch gets nullptr, yet the document is still marked
    // modified.
    CommitUndoBatch(m_pPages != nullptr ? m_pPages->GetCurrentPage() : nullptr, batch);
    m_bModified = TRUE;
}

void CPageListUndoCanvas::ApplyUndo(CUndoObject* record)
{
    CSLWPage* page = m_pPages != nullptr ? m_pPages->GetCurrentPage() : nullptr;
    if (page != nullptr)
        page->RevertUndoRecord(record, m_pfnLayout, m_pLayoutContext);
}

void CPageListUndoCanvas::ApplyRedo(CUndoObject* record)
{
    CSLWPage* page = m_pPages != nullptr ? m_pPages->GetCurrentPage() : nullptr;
    if (page != nullptr)
        page->ReplayRedoRecord(record, m_pfnLayout, m_pLayoutContext);
}

int CPageListUndoCanvas::Undo()
{
    CSLWPage* page = m_pPages != nullptr ? m_pPages->GetCurrentPage() : nullptr;
    // The page's history calls back into ApplyUndo or ApplyRedo, which look the current page up
    // again.
    return page != nullptr ? page->m_undo.Undo(this, page) : 0;
}

int CPageListUndoCanvas::Redo()
{
    CSLWPage* page = m_pPages != nullptr ? m_pPages->GetCurrentPage() : nullptr;
    return page != nullptr ? page->m_undo.Redo(this, page) : 0;
}
