/*
 * The line adds no data to its base path, so copying adds nothing, its snapshot extra is zero
 * bytes, and reading it returns the cursor unmoved.
 */
#include "board/document/SLWLine.h"

CSLWLine::CSLWLine()
{
    m_nType = GRAPHIC_LINE;
    m_bFinished = 0;
}

CSLWLine::~CSLWLine() = default;

CSLWLine& CSLWLine::operator=(const CSLWLine& source)
{
    CopyFrom(&source, FALSE);
    return *this;
}

void CSLWLine::CopyExtra(const CSLWGraphic*, BOOL) {}

int CSLWLine::GetSnapshotExtraSize()
{
    return 0;
}

int CSLWLine::WriteSnapshotExtra(BYTE*)
{
    return 0;
}

const BYTE* CSLWLine::ReadSnapshotExtra(const BYTE* data, int)
{
    return data;
}
