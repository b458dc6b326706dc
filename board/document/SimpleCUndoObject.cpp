/*
 * Manages one undo record's two owned graphics. The destructor deletes both, copies clone them
 * through SetGraphics, and moves hand them over and leave the source empty. AppendUndoRecord
 * builds a record of clones and moves it into the batch.
 */
#include "board/document/SimpleCUndoObject.h"

#include "board/document/SLWGraphic.h"

#include <utility>

CSimpleCUndoObject::~CSimpleCUndoObject()
{
    delete m_pGraphic;
    delete m_pBefore;
}

// The pointers start as nullptr from their member initialisers, so SetGraphics begins from an
// empty record.
CSimpleCUndoObject::CSimpleCUndoObject(const CSimpleCUndoObject& other)
    : m_nAction(other.m_nAction), m_nIndex(other.m_nIndex)
{
    SetGraphics(other.m_pGraphic, other.m_pBefore, TRUE, TRUE);
}

CSimpleCUndoObject& CSimpleCUndoObject::operator=(const CSimpleCUndoObject& other)
{
    if (this != &other) {
        m_nAction = other.m_nAction;
        m_nIndex = other.m_nIndex;
        SetGraphics(other.m_pGraphic, other.m_pBefore, TRUE, TRUE);
    }
    return *this;
}

CSimpleCUndoObject::CSimpleCUndoObject(CSimpleCUndoObject&& other) noexcept
    : m_nAction(other.m_nAction), m_nIndex(other.m_nIndex), m_pGraphic(std::exchange(other.m_pGraphic, nullptr)),
      m_pBefore(std::exchange(other.m_pBefore, nullptr))
{
}

CSimpleCUndoObject& CSimpleCUndoObject::operator=(CSimpleCUndoObject&& other) noexcept
{
    if (this != &other) {
        // Our own graphics are deleted before we take the other record's graphics, which are then
        // nulled there so that they are not freed twice.
        delete m_pGraphic;
        delete m_pBefore;
        m_nAction = other.m_nAction;
        m_nIndex = other.m_nIndex;
        m_pGraphic = std::exchange(other.m_pGraphic, nullptr);
        m_pBefore = std::exchange(other.m_pBefore, nullptr);
    }
    return *this;
}

BOOL CSimpleCUndoObject::SetGraphics(CSLWGraphic* object, CSLWGraphic* before, BOOL cloneObject, BOOL cloneBefore)
{
    // A batch's copies are states, not renderings: a text box is laid out again when it comes back.
    return StoreUndoGraphics(m_pGraphic, m_pBefore, object, before, cloneObject, cloneBefore, TRUE);
}

void AppendUndoRecord(CUndoBatch& batch, int action, int index, const CSLWGraphic* object, const CSLWGraphic* before)
{
    CSimpleCUndoObject record;
    record.m_nAction = action;
    record.m_nIndex = index;
    // A record whose clone fails is still appended, as UNDO_NONE, so each call adds exactly one
    // record.
    if (!record.SetGraphics(const_cast<CSLWGraphic*>(object), const_cast<CSLWGraphic*>(before), TRUE, TRUE))
        record.m_nAction = UNDO_NONE;
    batch.push_back(std::move(record));
}
