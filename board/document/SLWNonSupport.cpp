/*
 * The placeholder behaves as a rectangle and adds its three strings only to copies; its snapshots
 * carry just the rectangle's data, so a snapshot never restores the strings.
 */
#include "board/document/SLWNonSupport.h"

CSLWNonSupport::CSLWNonSupport(int kind)
{
    m_nType = kind;
}

CSLWNonSupport::~CSLWNonSupport() = default;

CSLWNonSupport& CSLWNonSupport::operator=(const CSLWNonSupport& source)
{
    CopyFrom(&source, FALSE);
    return *this;
}

void CSLWNonSupport::CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly)
{
    CSLWRectangle::CopyExtra(source, sameIdOnly);
    const CSLWNonSupport* src = dynamic_cast<const CSLWNonSupport*>(source);
    // With sameIdOnly the strings stay as they are; the rectangle part has already been copied
    // either way.
    if (src != nullptr && !sameIdOnly) {
        m_strLink = src->m_strLink;
        m_strText = src->m_strText;
        m_strImage = src->m_strImage;
    }
}

// A placeholder's snapshot carries only the regular flag: a pasted placeholder has empty strings.
int CSLWNonSupport::GetSnapshotExtraSize()
{
    return CSLWRectangle::GetSnapshotExtraSize();
}

int CSLWNonSupport::WriteSnapshotExtra(BYTE* out)
{
    return CSLWRectangle::WriteSnapshotExtra(out);
}

const BYTE* CSLWNonSupport::ReadSnapshotExtra(const BYTE* data, int remaining)
{
    return CSLWRectangle::ReadSnapshotExtra(data, remaining);
}
