// CMFCPropertySheet and CMFCPropertyPage: a modal dialog with a row of tabs over its pages, OK, Cancel and an
// Apply button. A page gets its window the first time it is shown; OK asks every page that has a window, in page
// order, to apply (a page that answers FALSE keeps the sheet open). The tab row is the layer's own tab control.
#pragma once

#include <vector>

#include "platform/window/AfxDialog.h"

#define WC_TABCONTROLW L"SysTabControl32"
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#define TCN_SELCHANGE (0U - 551U)
#define TCN_SELCHANGING (0U - 552U)
#define TCIF_TEXT 0x0001

struct TCITEMW {
    UINT mask = 0;
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = -1;
    LPARAM lParam = 0;
};

#define PSH_NOAPPLYNOW 0x00000080
#define PSH_HASHELP 0x00000200
#define PSP_HASHELP 0x00000020
#define ID_APPLY_NOW 0x3021
#define AFX_IDC_TAB_CONTROL 0x3020

class CTabCtrl : public CWnd {
public:
    int GetItemCount() const;
    int GetCurSel() const;
    int SetCurSel(int item);
    BOOL InsertItem(int item, LPCWSTR text);
    BOOL SetItemText(int item, LPCWSTR text);
    BOOL GetItemRect(int item, LPRECT rect) const;
};

class CMFCPropertySheet;

struct PropertyPageHeader {
    DWORD dwFlags = 0;
};

class CMFCPropertyPage : public CDialog {
public:
    explicit CMFCPropertyPage(UINT templateId, UINT captionId = 0);

    // OK: TRUE lets the sheet close.
    virtual BOOL OnApply() { return TRUE; }
    virtual BOOL OnSetActive() { return TRUE; }
    virtual BOOL OnKillActive() { return TRUE; }
    // Return and Escape inside a page belong to the sheet.
    void OnOK() override {}
    void OnCancel() override {}

    CMFCPropertySheet* GetSheet() const { return m_pSheet; }

    PropertyPageHeader m_psp;
    UINT m_nCaptionId = 0;

private:
    friend class CMFCPropertySheet;
    CMFCPropertySheet* m_pSheet = nullptr;
};

struct PropertySheetHeader {
    DWORD dwFlags = 0;
    UINT nStartPage = 0;
};

class CMFCPropertySheet : public CDialog {
public:
    CMFCPropertySheet(LPCWSTR caption = L"", CWnd* parent = nullptr, UINT selectPage = 0);
    ~CMFCPropertySheet() override;

    void AddPage(CMFCPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CMFCPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CMFCPropertyPage* page) const;
    int GetActiveIndex() const { return m_nActive; }
    CMFCPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
    // Before the sheet runs: the start page. While it runs: shows the page, creating its window first.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CMFCPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
    CTabCtrl* GetTabControl() { return &m_tab; }

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // OK: every page with a window applies, in page order; then the sheet ends with IDOK.
    void OnOK() override;

    PropertySheetHeader m_psh;
    CString m_strCaption;

protected:
    CTabCtrl m_tab;
    std::vector<CMFCPropertyPage*> m_pages;
    int m_nActive = 0;

private:
    RECT PageArea() const;
    UINT m_nSheetTemplate = 0;
};
