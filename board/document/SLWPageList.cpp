/*
 * Keeps a document's pages in order together with the index of the current one. It can also insert
 * a deep copy of the current page right after it.
 */
#include "board/document/SLWPageList.h"

// -1 means no page is current; GetCurrentPage then returns null through GetPage's range check.
CSLWPageList::CSLWPageList() : m_nCurrent(-1) {}

CSLWPageList::~CSLWPageList()
{
    RemoveAll();
}

CSLWPage* CSLWPageList::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[index] : nullptr;
}

void CSLWPageList::RemoveAll()
{
    // The list owns its pages, so each one is deleted before the array is emptied.
    for (CSLWPage* page : m_pages)
        delete page;
    m_pages.RemoveAll();
    m_nCurrent = -1;
}

int CSLWPageList::DuplicateCurrentPage()
{
    CSLWPage* page = GetPage(m_nCurrent);
    if (page == nullptr)
        return 0;
    CSLWPage* copy = new CSLWPage();
    // A graphic whose Clone returns null is skipped, so the copy can hold fewer objects than the
    // source.
    for (const CSLWGraphic* g : page->m_graphics) {
        CSLWGraphic* clone = g->Clone();
        if (clone != nullptr)
            copy->m_graphics.Add(clone);
    }
    // The id counter is copied with the kept ids, so ids made later on the copy start past the
    // ones it already holds.
    copy->m_nLastId = page->m_nLastId;
    copy->m_nBackType = page->m_nBackType;
    copy->m_clrBack = page->m_clrBack;
    copy->m_nBackColumns = page->m_nBackColumns;
    if (page->m_dibBack.m_hBitmap != nullptr) {
        const BOOL split = page->m_nBackType == 16;
        copy->SetBackgroundImage(page->m_dibBack, page->m_dibBack.m_nWidth, page->m_dibBack.m_nHeight, split,
                                 split ? page->m_nBackColumns : -1);
    }
    copy->m_selection.Copy(page->m_selection);
    // The copy goes in directly after the current page, and the index moves onto it.
    m_pages.InsertAt(m_nCurrent + 1, copy);
    ++m_nCurrent;
    return 1;
}
