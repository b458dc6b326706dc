// CSLWPageList: the pages of a document in order, with the current index. Every canvas owns one.
//
// Ownership: the list owns its pages and deletes them with itself.
#pragma once

#include "board/document/SLWPage.h"

class CSLWPageList {
  public:
    CSLWPageList();
    ~CSLWPageList();
    CSLWPageList(const CSLWPageList&) = delete;
    CSLWPageList& operator=(const CSLWPageList&) = delete;

    // NULL for an index outside the list.
    CSLWPage* GetPage(int index) const;
    CSLWPage* GetCurrentPage() const { return GetPage(m_nCurrent); }
    int GetPageCount() const { return static_cast<int>(m_pages.GetSize()); }
    // Deletes every page; no page is current afterwards.
    void RemoveAll();
    // Inserts a deep copy of the current page after it and makes it current: its objects (ids kept), id counter,
    // background and selection, with an empty history. 0 when there is no current page.
    int DuplicateCurrentPage();

    CArray<CSLWPage*, CSLWPage*> m_pages;
    int m_nCurrent;
};
