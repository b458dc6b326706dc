// CSimpleCUndoObject: a record of an undo batch, the list of effects of one user operation that page operations,
// the eraser and the canvas fill and the canvas then commits as one undo group.
#pragma once

#include "board/document/UndoObject.h"

#include <vector>

class CSimpleCUndoObject {
  public:
    CSimpleCUndoObject() = default;
    ~CSimpleCUndoObject();
    // Copies carry clones of both objects; moves hand them over.
    CSimpleCUndoObject(const CSimpleCUndoObject& other);
    CSimpleCUndoObject& operator=(const CSimpleCUndoObject& other);
    CSimpleCUndoObject(CSimpleCUndoObject&& other) noexcept;
    CSimpleCUndoObject& operator=(CSimpleCUndoObject&& other) noexcept;

    // As CUndoObject::SetGraphics; clones made here drop their cached rendering at once.
    BOOL SetGraphics(CSLWGraphic* object, CSLWGraphic* before, BOOL cloneObject, BOOL cloneBefore);

    int m_nAction = UNDO_NONE;
    int m_nIndex = -1;
    CSLWGraphic* m_pGraphic = nullptr; // owned
    CSLWGraphic* m_pBefore = nullptr;  // owned
};

// The records of one user operation, in the order they happened.
typedef std::vector<CSimpleCUndoObject> CUndoBatch;

// Appends {action, index, clone of object (none for NULL)}; the action becomes 0 when the clone fails.
void AppendUndoRecord(CUndoBatch& batch, int action, int index, const CSLWGraphic* object,
                      const CSLWGraphic* before = nullptr);
