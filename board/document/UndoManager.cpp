/*
 * Moves whole groups of records between the undo and redo lists: Undo pops the newest records
 * through the group's start record onto the redo list, and Redo pops them back in reverse, so the
 * undo list regains its original order. Before each record goes to the canvas, both methods may
 * overwrite the infinite-duplicate flag on its stored object. A scan of the group first tells a
 * grouping from an ungrouping, and the page is used only to look up present flags by id.
 */
#include "board/document/UndoManager.h"

#include "board/document/SLWGraphic.h"
#include "board/document/SLWPage.h"

namespace {

bool IsGroup(const CSLWGraphic* g)
{
    return g != nullptr && g->m_nType == GRAPHIC_GROUP;
}

// Returns the present m_bInfinite of the object with this id; *found separates a real 0 from an
// absent object or a null page, which also give 0.
int PageFlag(CSLWPage* page, int id, bool* found)
{
    const CSLWGraphic* g = page != nullptr ? page->FindGraphic(id) : nullptr;
    *found = g != nullptr;
    return g != nullptr ? g->m_bInfinite : 0;
}

} // namespace

// The new record starts a group of its own (m_bGroupStart defaults to 1) unless that flag is set
// to 0 afterwards; the list keeps ownership of the returned record.
CUndoObject* CUndoManager::AddRecord()
{
    ClearRedo();
    m_undoList.push_back(std::make_unique<CUndoObject>());
    return m_undoList.back().get();
}

void CUndoManager::ClearRedo()
{
    while (!m_redoList.empty())
        m_redoList.pop_back(); // newest first
}

void CUndoManager::Clear()
{
    ClearRedo();
    while (!m_undoList.empty())
        m_undoList.pop_back();
}

// The infinite-duplicate flag of objects coming back follows their group: undoing a grouping gives the members
// the group's present flag; undoing an ungrouping gives the group the flag only when it and every child still
// carry it.
int CUndoManager::Undo(IUndoCanvas* canvas, CSLWPage* page)
{
    if (m_undoList.empty())
        return 0;

    bool ungroupMode = false, groupMode = false;
    int flagA = 0, flagB = 0;
    int k = 0;
    // Scans from the newest record (k == 0) back to the start record. A newest record that removed
    // a group means an ungrouping: flagB starts at the stored group's flag and drops to 0 for any
    // added child found on the page with flag 0. Otherwise a start record, not the newest, that
    // added a group found on the page means a grouping, and flagA takes that group's present flag.
    for (auto it = m_undoList.rbegin(); it != m_undoList.rend(); ++it, ++k) {
        const CUndoObject* r = it->get();
        const CSLWGraphic* g = r->m_pGraphic;
        if (g != nullptr) {
            bool found = false;
            if (k == 0 && r->m_nAction == UNDO_REMOVED && IsGroup(g)) {
                ungroupMode = true;
                flagB = g->m_bInfinite;
            } else if (k > 0 && ungroupMode && r->m_nAction == UNDO_ADDED) {
                if (PageFlag(page, g->m_nId, &found) == 0 && found)
                    flagB = 0;
            } else if (k > 0 && !ungroupMode && r->m_bGroupStart == 1 && r->m_nAction == UNDO_ADDED && IsGroup(g)) {
                const int flag = PageFlag(page, g->m_nId, &found);
                if (found) {
                    groupMode = true;
                    flagA = flag;
                }
            }
        }
        if (r->m_bGroupStart == 1)
            break;
    }

    // Example: undo [R1 start, R2, R3] becomes redo [R3, R2, R1], leaving R1 at the tail for Redo;
    // every popped record gets the chosen flag.
    while (!m_undoList.empty()) {
        std::unique_ptr<CUndoObject> record = std::move(m_undoList.back());
        m_undoList.pop_back();
        if (record->m_pGraphic != nullptr) {
            if (groupMode)
                record->m_pGraphic->m_bInfinite = flagA;
            else if (ungroupMode)
                record->m_pGraphic->m_bInfinite = flagB;
        }
        if (canvas != nullptr)
            canvas->ApplyUndo(record.get());
        const bool start = record->m_bGroupStart == 1;
        // The record and its objects move to the redo list as they are.
        m_redoList.push_back(std::move(record));
        if (start)
            return 1;
    }
    return 1;
}

// Redoing a grouping gives the group the flag only when every member carries it; redoing an ungrouping gives
// the children the group's present flag.
int CUndoManager::Redo(IUndoCanvas* canvas, CSLWPage* page)
{
    if (m_redoList.empty())
        return 0;

    bool groupMode = false, ungroupMode = false;
    int flagF = 0, flagA = 0;
    int k = 0;
    // Here k == 0 is the start record at the redo tail, and the scan runs forward until the next
    // start record. A start record that added a group means a grouping, with flagF kept at 1 until
    // a removed member found on the page has flag 0; a later record that removed a group means an
    // ungrouping, with that group's present flag.
    for (auto it = m_redoList.rbegin(); it != m_redoList.rend(); ++k) {
        const CUndoObject* r = it->get();
        const CSLWGraphic* g = r->m_pGraphic;
        if (g != nullptr) {
            bool found = false;
            if (k == 0 && r->m_nAction == UNDO_ADDED && IsGroup(g)) {
                groupMode = true;
                flagF = 1;
            } else if (k > 0 && groupMode && r->m_nAction == UNDO_REMOVED) {
                if (PageFlag(page, g->m_nId, &found) == 0 && found)
                    flagF = 0;
            } else if (k > 0 && !groupMode && r->m_nAction == UNDO_REMOVED && IsGroup(g)) {
                const int flag = PageFlag(page, g->m_nId, &found);
                if (found) {
                    ungroupMode = true;
                    flagA = flag;
                }
            }
        }
        ++it;
        if (it == m_redoList.rend() || (*it)->m_bGroupStart != 0)
            break;
    }

    while (!m_redoList.empty()) {
        std::unique_ptr<CUndoObject> record = std::move(m_redoList.back());
        m_redoList.pop_back();
        if (record->m_pGraphic != nullptr) {
            if (groupMode)
                record->m_pGraphic->m_bInfinite = flagF;
            else if (ungroupMode)
                record->m_pGraphic->m_bInfinite = flagA;
        }
        if (canvas != nullptr)
            canvas->ApplyRedo(record.get());
        m_undoList.push_back(std::move(record));
        // Stops with the next group's start record left at the tail for the following Redo.
        if (m_redoList.empty() || m_redoList.back()->m_bGroupStart == 1)
            return 1;
    }
    return 1;
}
