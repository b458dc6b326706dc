// The recently opened or saved documents, most recent first, kept in the settings key as "RecentFile".
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Collections.h"
#include "platform/base/WinTypes.h"

class CMgrSettingData;

class CMgrRecentData {
  public:
    // `settings` gives the registry the list is stored through; it must outlive this object.
    explicit CMgrRecentData(CMgrSettingData* settings) : m_settings(settings) {}
    virtual ~CMgrRecentData() = default;

    // Replaces the list by the stored one (every entry shorter than 260 characters, uncapped). FALSE, list
    // unchanged, when nothing could be read.
    BOOL Load();
    // Puts the path in front (moving an entry equal but for letter case), drops the oldest beyond ten and
    // stores the list. FALSE for an empty path or one of 260 or more characters.
    BOOL Add(CString path);
    // Removes the first entry equal but for letter case and stores the list. FALSE for an empty path.
    BOOL Remove(CString path);
    // A copy of the entry; empty for an index outside the list.
    CString GetAt(int index) const;

    static constexpr int kMaxFiles = 10;

    CStringArray Files;

  private:
    void Store() const;
    void RemoveFirstMatch(const CString& path);

    CMgrSettingData* m_settings;
};
