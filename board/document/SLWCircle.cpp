/*
 * Keeps an ellipse's regular flag as 0 or 1 and carries it through copies and through a 4-byte
 * snapshot extra written and read by the snapshot helpers.
 */
#include "board/document/SLWCircle.h"

#include "board/document/SnapshotIO.h"

CSLWCircle::CSLWCircle() : m_bRegular(0)
{
    m_nType = GRAPHIC_ELLIPSE;
}

CSLWCircle::~CSLWCircle() = default;

CSLWCircle& CSLWCircle::operator=(const CSLWCircle& source)
{
    CopyFrom(&source, FALSE);
    return *this;
}

BOOL CSLWCircle::IsRegular() const
{
    return m_bRegular == 1;
}

BOOL CSLWCircle::SetRegular(BOOL on)
{
    // Any non-zero argument is stored as 1, so IsRegular's test for 1 holds after
    // SetRegular(TRUE).
    m_bRegular = on != 0 ? 1 : 0;
    return m_bRegular;
}

void CSLWCircle::CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly)
{
    const CSLWCircle* src = dynamic_cast<const CSLWCircle*>(source);
    // sameIdOnly copies, or copies from an object that is not a circle, leave the flag alone.
    if (src != nullptr && !sameIdOnly)
        m_bRegular = src->m_bRegular;
}

int CSLWCircle::GetSnapshotExtraSize()
{
    return 4;
}

int CSLWCircle::WriteSnapshotExtra(BYTE* out)
{
    return slwsnap::WriteFlagExtra(out, m_bRegular);
}

const BYTE* CSLWCircle::ReadSnapshotExtra(const BYTE* data, int remaining)
{
    int32_t flag = 0;
    const BYTE* next = slwsnap::ReadFlagExtra(data, remaining, &flag);
    // Only a stored 1 makes a circle; any other value reads as an ellipse.
    if (next != nullptr)
        m_bRegular = flag == 1 ? 1 : 0;
    return next;
}
