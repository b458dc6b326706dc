// CUndoObject: one record of a page's undo history. Undo of a change restores m_pBefore, redo m_pGraphic.
#pragma once

#include "platform/base/WinTypes.h"

class CSLWGraphic;

// What an undo record stands for.
enum UndoAction {
    UNDO_NONE = 0,    // a record whose copy failed: replays as nothing
    UNDO_ADDED = 1,   // m_pGraphic was added at m_nIndex (-1: on top)
    UNDO_REMOVED = 2, // m_pGraphic was removed from m_nIndex
    UNDO_CHANGED = 3, // the object at m_nIndex changed from m_pBefore to m_pGraphic
};

// Replaces the two stored objects of an undo record by `object` and `before`: clones of them (which drop their
// cached rendering when `discardClones`) or the objects themselves, then owned. FALSE when a clone fails; when the
// first one fails the stored state before is left as it was.
BOOL StoreUndoGraphics(CSLWGraphic*& storedObject, CSLWGraphic*& storedBefore, CSLWGraphic* object, CSLWGraphic* before,
                       BOOL cloneObject, BOOL cloneBefore, BOOL discardClones);

class CUndoObject {
  public:
    CUndoObject() = default;
    ~CUndoObject();
    CUndoObject(const CUndoObject&) = delete;
    CUndoObject& operator=(const CUndoObject&) = delete;

    // Stores the two objects, clones of them or the objects themselves (then owned); FALSE when a clone fails.
    BOOL SetGraphics(CSLWGraphic* object, CSLWGraphic* before, BOOL cloneObject, BOOL cloneBefore);

    int m_bGroupStart = 1; // 1 on the first record of an undo group
    int m_nAction = UNDO_ADDED;
    int m_nIndex = -1;
    CSLWGraphic* m_pGraphic = nullptr; // owned
    CSLWGraphic* m_pBefore = nullptr;  // owned
};
