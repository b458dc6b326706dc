// CUndoManager: a page's undo and redo history. Records are grouped: Undo and Redo step over one whole group,
// the records of one user operation, whose first record carries the group-start flag.
//
// Ownership: both lists own their records, and the records own their stored objects.
#pragma once

#include "board/document/UndoObject.h"

#include <list>
#include <memory>

class CSLWPage;

// What the canvas does with one record when the user undoes or redoes it. The canvas implements it; the page
// offers the plain forms (CSLWPage::RevertUndoRecord, CSLWPage::ReplayRedoRecord).
class IUndoCanvas {
  public:
    virtual ~IUndoCanvas() = default;
    virtual void ApplyUndo(CUndoObject* record) = 0;
    virtual void ApplyRedo(CUndoObject* record) = 0;
};

class CUndoManager {
  public:
    CUndoManager() = default;
    CUndoManager(const CUndoManager&) = delete;
    CUndoManager& operator=(const CUndoManager&) = delete;

    // Undoes the newest group: 1, or 0 when the history is empty.
    int Undo(IUndoCanvas* canvas, CSLWPage* page);
    // Redoes the group undone last: 1, or 0 when there is nothing to redo.
    int Redo(IUndoCanvas* canvas, CSLWPage* page);

    // Appends a record to the undo list; every new record empties the redo list.
    CUndoObject* AddRecord();
    void ClearRedo();
    void Clear();

    // Oldest at the head, newest at the tail.
    std::list<std::unique_ptr<CUndoObject>> m_undoList;
    // The tail is the group-start record of the group that Redo brings back next.
    std::list<std::unique_ptr<CUndoObject>> m_redoList;
};
