/*
 * Holds a rectangle's square flag and carries it through copying and the snapshot's extra bytes.
 * The flag is stored only as 0 or 1.
 */
#include "board/document/SLWRectangle.h"

#include "board/document/SnapshotIO.h"

CSLWRectangle::CSLWRectangle() : m_bRegular(0)
{
    m_nType = GRAPHIC_RECTANGLE;
}

CSLWRectangle::~CSLWRectangle() = default;

CSLWRectangle& CSLWRectangle::operator=(const CSLWRectangle& source)
{
    CopyFrom(&source, FALSE);
    return *this;
}

BOOL CSLWRectangle::IsRegular() const
{
    // Only exactly 1 counts as square.
    return m_bRegular == 1;
}

BOOL CSLWRectangle::SetRegular(BOOL on)
{
    // Any nonzero argument is stored as 1.
    m_bRegular = on != 0 ? 1 : 0;
    return m_bRegular;
}

void CSLWRectangle::CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly)
{
    const CSLWRectangle* src = dynamic_cast<const CSLWRectangle*>(source);
    // With sameIdOnly, or from a source that is not a rectangle, the flag is left as it is.
    if (src != nullptr && !sameIdOnly)
        m_bRegular = src->m_bRegular;
}

int CSLWRectangle::GetSnapshotExtraSize()
{
    return 4;
}

int CSLWRectangle::WriteSnapshotExtra(BYTE* out)
{
    return slwsnap::WriteFlagExtra(out, m_bRegular);
}

const BYTE* CSLWRectangle::ReadSnapshotExtra(const BYTE* data, int remaining)
{
    int32_t flag = 0;
    const BYTE* next = slwsnap::ReadFlagExtra(data, remaining, &flag);
    // A failed read returns null and leaves the flag unchanged. Any value other than 1 reads as 0.
    if (next != nullptr)
        m_bRegular = flag == 1 ? 1 : 0;
    return next;
}
