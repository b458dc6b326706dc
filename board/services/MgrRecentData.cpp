#include "board/services/MgrRecentData.h"

#include "board/services/MgrSettingData.h"

BOOL CMgrRecentData::Load()
{
    CStringArray stored;
    if (!m_settings || !m_settings->LoadRecentFiles(&stored))
        return FALSE;
    Files.RemoveAll();
    for (const CString& path : stored)
        if (path.GetLength() < MAX_PATH)
            Files.Add(path);
    return TRUE;
}

void CMgrRecentData::RemoveFirstMatch(const CString& path)
{
    // Case-insensitive under the user's locale, as file names are compared on the system the list came from.
    for (INT_PTR i = 0; i < Files.GetSize(); ++i) {
        if (Files[i].CompareNoCase(path) == 0) {
            Files.RemoveAt(i);
            return;
        }
    }
}

BOOL CMgrRecentData::Add(CString path)
{
    if (path.IsEmpty() || path.GetLength() >= MAX_PATH)
        return FALSE;
    RemoveFirstMatch(path);
    Files.InsertAt(0, path);
    if (Files.GetSize() > kMaxFiles)
        Files.RemoveAt(Files.GetSize() - 1);
    Store();
    return TRUE;
}

BOOL CMgrRecentData::Remove(CString path)
{
    if (path.IsEmpty())
        return FALSE;
    RemoveFirstMatch(path);
    Store();
    return TRUE;
}

CString CMgrRecentData::GetAt(int index) const
{
    if (index < 0 || index >= Files.GetSize())
        return CString();
    return Files[index];
}

void CMgrRecentData::Store() const
{
    // A failed write is not reported: the list in memory stays authoritative and the next change writes it all.
    if (m_settings && m_settings->Registry) {
        CStringArray copy;
        copy.Copy(Files);
        m_settings->Registry->WriteRecentFiles(copy);
    }
}
