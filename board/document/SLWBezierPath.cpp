/*
 * Carries the stroke's finished flag through the shared copy and snapshot paths: CopyExtra takes
 * it from another stroke, and the snapshot extra holds it as one 4-byte flag written and read by
 * the snapshot helpers.
 */
#include "board/document/SLWBezierPath.h"

#include "board/document/SnapshotIO.h"

CSLWBezierPath::CSLWBezierPath() : m_bFinished(0)
{
    m_nType = GRAPHIC_FREEHAND;
}

CSLWBezierPath::~CSLWBezierPath() = default;

CSLWBezierPath& CSLWBezierPath::operator=(const CSLWBezierPath& source)
{
    CopyFrom(&source, FALSE);
    return *this;
}

void CSLWBezierPath::CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly)
{
    const CSLWBezierPath* src = dynamic_cast<const CSLWBezierPath*>(source);
    // A copy with sameIdOnly set, or from an object that is not a stroke, keeps this stroke's
    // flag.
    if (src != nullptr && !sameIdOnly)
        m_bFinished = src->m_bFinished;
}

int CSLWBezierPath::GetSnapshotExtraSize()
{
    return 4;
}

int CSLWBezierPath::WriteSnapshotExtra(BYTE* out)
{
    return slwsnap::WriteFlagExtra(out, m_bFinished);
}

const BYTE* CSLWBezierPath::ReadSnapshotExtra(const BYTE* data, int remaining)
{
    int32_t flag = 0;
    const BYTE* next = slwsnap::ReadFlagExtra(data, remaining, &flag);
    // A failed read keeps the flag as it was; any non-zero stored value counts as finished.
    if (next != nullptr)
        m_bFinished = flag != 0 ? 1 : 0;
    return next;
}
