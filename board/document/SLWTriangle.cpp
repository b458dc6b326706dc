/*
 * Adds an orientation value, 0 or 1, to a graphic and carries it through copies and a four-byte
 * snapshot extra part.
 */
#include "board/document/SLWTriangle.h"

#include "board/document/SnapshotIO.h"

CSLWTriangle::CSLWTriangle() : m_nTriangleType(0)
{
    m_nType = GRAPHIC_TRIANGLE;
}

CSLWTriangle::~CSLWTriangle() = default;

CSLWTriangle& CSLWTriangle::operator=(const CSLWTriangle& source)
{
    CopyFrom(&source, FALSE);
    return *this;
}

void CSLWTriangle::CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly)
{
    const CSLWTriangle* src = dynamic_cast<const CSLWTriangle*>(source);
    // Only a triangle source copies its type, and only when sameIdOnly is not set.
    if (src != nullptr && !sameIdOnly)
        m_nTriangleType = src->m_nTriangleType;
}

int CSLWTriangle::GetSnapshotExtraSize()
{
    return 4;
}

int CSLWTriangle::WriteSnapshotExtra(BYTE* out)
{
    return slwsnap::WriteFlagExtra(out, m_nTriangleType);
}

const BYTE* CSLWTriangle::ReadSnapshotExtra(const BYTE* data, int remaining)
{
    int32_t flag = 0;
    const BYTE* next = slwsnap::ReadFlagExtra(data, remaining, &flag);
    if (next != nullptr)
        m_nTriangleType = flag == 1 ? 1 : 0;
    return next;
}
