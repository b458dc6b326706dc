/*
 * Runs the options property sheet, whose six pages share one settings object. RunOptionsSheet maps
 * a command to a start page, and ShowAndApply shows the sheet modally. Only on OK does each page
 * store its values, followed by a possible consent notice, the display check, a save, and a copy
 * of four change flags that RunOptionsSheet returns. OnInitDialog adds a Restore defaults button,
 * sets texts and fonts, scales children and centres the sheet. Every close request ends the sheet
 * as Cancel.
 */
#include "board/options/DlgOptMainSheet.h"

#include <algorithm>

#include "board/options/GAUsageSituation.h"
#include "board/options/OptionTemplates.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/AppMessageBox.h"
#include "board/services/DpiPlacement.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"

// Every page gets the same settings pointer, and usage may be null because ShowAndApply checks it.
CDlgOptMainSheet::CDlgOptMainSheet(CMgrSettingData* settings, CWnd* parent, CGAUsageSituation* usage)
    : CMFCPropertySheet(L"", parent, 0),
      m_pageGeneral(settings),
      m_pageLanguage(settings),
      m_pageSave(settings),
      m_pageCamera(settings),
      m_pageWhiteBoard(settings),
      m_pageScreen(settings),
      m_pSettings(settings),
      m_pUsage(usage)
{
    RegisterOptionTemplates();
}

CDlgOptMainSheet::~CDlgOptMainSheet() = default;

int CDlgOptMainSheet::ShowAndApply(int startPage)
{
    // The flags are cleared first because RunOptionsSheet reads them even after Cancel, which then
    // reports no change.
    m_bToolBarSizeChanged = m_bToolBarOrientationChanged = m_bPageListPositionChanged = m_bScreenUseChanged = false;
    m_psh.dwFlags &= ~PSH_HASHELP;
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    // The screen page is not in this list, so its help flag is left as it is.
    for (CMFCPropertyPage* page : {static_cast<CMFCPropertyPage*>(&m_pageGeneral), static_cast<CMFCPropertyPage*>(&m_pageLanguage),
                                   static_cast<CMFCPropertyPage*>(&m_pageSave), static_cast<CMFCPropertyPage*>(&m_pageCamera),
                                   static_cast<CMFCPropertyPage*>(&m_pageWhiteBoard)})
        page->m_psp.dwFlags &= ~PSP_HASHELP;
    // Pages are added only on the first run, and the add order fixes the index, so startPage 3
    // opens the save page.
    if (GetPageCount() == 0) {
        AddPage(&m_pageGeneral);
        AddPage(&m_pageScreen);
        AddPage(&m_pageLanguage);
        AddPage(&m_pageSave);
        AddPage(&m_pageCamera);
        AddPage(&m_pageWhiteBoard);
    }
    SetActivePage(startPage);
    // Only a Restore defaults click during this run can set the flag.
    m_bResetMessages = false;
    // Cancel, a close request or a null settings pointer returns before any page stores, so
    // nothing is written.
    if (DoModal() != IDOK || !m_pSettings)
        return 0;

    CMgrSettingData& s = *m_pSettings;
    // The value is captured before the pages store, and only a zero/non-zero switch counts, so a
    // change from 1 to 2 sends no notice.
    const int surveyBefore = s.ReserachUsageSituation;
    m_pageGeneral.StoreSettings();
    m_pageScreen.StoreSettings();
    m_pageLanguage.StoreSettings();
    m_pageSave.StoreSettings();
    m_pageCamera.StoreSettings();
    m_pageWhiteBoard.StoreSettings();
    if (m_pUsage && (surveyBefore != 0) != (s.ReserachUsageSituation != 0))
        m_pUsage->ConsentChanged();

    IMainDialogServices* main = GetMainDialog();
    // The main dialog shows the notice when it exists, otherwise a standalone box does.
    if (m_pageLanguage.m_bLanguageChanged) {
        const CString text = PanelText(242) + L"\n" + PanelText(243);
        if (main) {
            main->ShowMessageBox(nullptr, text, MB_ICONINFORMATION);
        } else {
            CAppMessageBox box;
            box.ShowMessageBox(nullptr, text, MB_ICONINFORMATION, 0);
        }
    }
    if (m_bResetMessages && s.Registry)
        s.Registry->WriteDWord(L"MultiDisplayChangeMessage", 0);
    // The display check runs on every OK: a choice the monitors cannot honour is reported.
    if (main && main->GetMainWindow() && ::IsWindow(main->GetMainWindow()) &&
        main->ResolveDisplaySelection(s.ScreenEnhanceMode) != s.ScreenEnhanceMode)
        main->RunDialogCommand(57, 0, 0);
    // Copied after the pages have stored, for RunOptionsSheet to return.
    m_bToolBarSizeChanged = m_pageGeneral.m_bToolBarSizeChanged;
    m_bToolBarOrientationChanged = m_pageGeneral.m_bToolBarOrientationChanged;
    m_bPageListPositionChanged = m_pageWhiteBoard.m_bListPositionChanged;
    m_bScreenUseChanged = m_pageScreen.m_bScreenUseChanged;
    s.Save();
    if (m_bResetMessages && s.Registry) {
        for (LPCWSTR name : {L"ShowMultiUserOffMessage", L"ShowScreenClearOffMessage", L"ShowAutoScreenClearOffMessage",
                             L"ShowScreenRecordedCompletionMessage", L"AudioNotSupportMessage"})
            s.Registry->WriteDWord(name, 0);
    }
    // The return value is always 0, and callers read the result from the flags.
    return 0;
}

BOOL CDlgOptMainSheet::OnInitDialog()
{
    const BOOL result = CMFCPropertySheet::OnInitDialog();
    CWnd* ok = GetDlgItem(IDOK);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (ok && cancel) {
        RECT rcOk, rcCancel;
        ok->GetWindowRect(&rcOk);
        cancel->GetWindowRect(&rcCancel);
        RECT rc = rcOk;
        // In left-to-right layout with OK at 300..375 and Cancel at 380, d is 80, so the button
        // spans 60..295, left of OK and two slots wide. In right-to-left layout it sits the same
        // way on OK's other side.
        if (UiLanguageIsRightToLeft()) {
            const int d = rcOk.left - rcCancel.left;
            rc.left = rcOk.left + d;
            rc.right = rcOk.right + 3 * d;
        } else {
            const int d = rcCancel.left - rcOk.left;
            rc.left = rcOk.left - 3 * d;
            rc.right = rcOk.right - d;
        }
        // Three buttons' room beside OK reaches past a narrow sheet's edge: the button stops where the tabs do.
        if (m_tab.m_hWnd) {
            RECT tab;
            m_tab.GetWindowRect(&tab);
            rc.left = std::max(rc.left, tab.left);
            rc.right = std::min(rc.right, tab.right);
        }
        // Clamping is done in screen coordinates, because the tab rectangle is, and only then is
        // the result converted.
        ScreenToClient(&rc);
        m_btnRestoreDefaults.Create(PanelText(159), WS_CHILD | WS_VISIBLE | WS_TABSTOP, rc, this, IDC_RESTORE_DEFAULTS);
        // Tab order: Restore defaults, OK, Cancel, then the hidden Apply.
        ok->SetWindowPos(&m_btnRestoreDefaults, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        cancel->SetWindowPos(ok, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (CWnd* apply = GetDlgItem(ID_APPLY_NOW))
            apply->SetWindowPos(cancel, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    SetControlTexts();
    // The list is taken before any child is scaled, so the walk sees the original sibling order.
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (HWND child : children)
        ScaleChildWindowToDpi(child);
    // The sheet keeps its 96-dpi size in pixels.
    RECT client;
    GetClientRect(&client);
    ScaleRect(&client, 0);
    ::AdjustWindowRectEx(&client, static_cast<DWORD>(GetStyle()), FALSE, static_cast<DWORD>(GetExStyle()));
    MoveWindow(&client, TRUE);
    IMainDialogServices* main = GetMainDialog();
    // Falls back to plain centring when there is no main dialog or it cannot place the sheet.
    if (!main || !main->CenterWindowOnToolBoxMonitor(m_hWnd))
        CenterWindow();
    if (m_tab.m_hWnd)
        m_tab.SetFocus();
    return result;
}

void CDlgOptMainSheet::SetControlTexts()
{
    const CMgrLanguage* language = GetUiLanguage();
    // Fonts change only when the UI language supplies one, and texts are set in either case.
    if (HFONT font = language ? language->UiFont.GetSafeHandle() : nullptr) {
        SetFont(font);
        for (int id : {IDOK, IDCANCEL, IDC_RESTORE_DEFAULTS, AFX_IDC_TAB_CONTROL})
            if (CWnd* w = GetDlgItem(id))
                w->SetFont(font);
    }
    SetWindowText(PanelText(111));
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->SetWindowText(PanelText(207));
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->SetWindowText(PanelText(208));
    if (m_btnRestoreDefaults.m_hWnd)
        m_btnRestoreDefaults.SetWindowText(PanelText(159));
    // Tab texts follow the add order, and the loop stops at the tab count if fewer tabs exist.
    const TextId tabs[] = {468, 459, 469, 470, 471, 472};
    for (int i = 0; i < 6 && i < m_tab.GetItemCount(); ++i)
        m_tab.SetItemText(i, PanelText(tabs[i]));
}

void CDlgOptMainSheet::OnRestoreDefaults()
{
    // Pages never opened have no window, so only their flag is set.
    for (COptPageBase* page : {static_cast<COptPageBase*>(&m_pageGeneral), static_cast<COptPageBase*>(&m_pageLanguage),
                               static_cast<COptPageBase*>(&m_pageSave), static_cast<COptPageBase*>(&m_pageCamera),
                               static_cast<COptPageBase*>(&m_pageWhiteBoard), static_cast<COptPageBase*>(&m_pageScreen)}) {
        page->m_bDefaults = true;
        if (page->m_hWnd)
            page->ShowSettings();
    }
    // Takes effect only if the sheet then ends with OK.
    m_bResetMessages = true;
}

void CDlgOptMainSheet::PreSubclassWindow()
{
    CMFCPropertySheet::PreSubclassWindow();
    // The mirrored layout is applied both when the window is subclassed and when it is created.
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
}

int CDlgOptMainSheet::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CMFCPropertySheet::OnCreate(cs);
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return result;
}

// Returning TRUE consumes F1 help requests.
BOOL CDlgOptMainSheet::OnHelpInfo(HELPINFO*) { return TRUE; }

BOOL CDlgOptMainSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The button is created at run time, so its click is caught here, and every other command goes
    // to the base class.
    if (LOWORD(wParam) == IDC_RESTORE_DEFAULTS && HIWORD(wParam) == BN_CLICKED) {
        OnRestoreDefaults();
        return TRUE;
    }
    return CMFCPropertySheet::OnCommand(wParam, lParam);
}

namespace {

bool IsCloseRequest(UINT message, WPARAM wParam)
{
    // The low four bits of a system command's wParam are masked off before comparing with
    // SC_CLOSE.
    return message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE);
}

}  // namespace

// The close box and the main dialog's exit path end the sheet as Cancel: nothing is stored.
BOOL CDlgOptMainSheet::PreTranslateMessage(MSG* msg)
{
    // Covers close requests posted to the sheet or any of its children.
    if (msg && m_hWnd && IsCloseRequest(msg->message, msg->wParam) &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CMFCPropertySheet::PreTranslateMessage(msg);
}

LRESULT CDlgOptMainSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Covers close requests sent straight to the sheet's window procedure.
    if (IsCloseRequest(message, wParam)) {
        EndDialog(IDCANCEL);
        return 0;
    }
    return CMFCPropertySheet::WindowProc(message, wParam, lParam);
}

int OptionsStartPage(int command)
{
    // Unknown commands give -1, and a known one gives a page index such as 129 to 4, the camera
    // page.
    switch (command) {
    case 127: return 0;
    case 128: return 3;
    case 129: return 4;
    default: return -1;
    }
}

OptionsSheetResult RunOptionsSheet(int command, CMgrSettingData* settings, CWnd* parent, CGAUsageSituation* usage)
{
    OptionsSheetResult result;
    const int start = OptionsStartPage(command);
    // An unknown command shows no sheet and returns the default result.
    if (start < 0)
        return result;
    CDlgOptMainSheet sheet(settings, parent, usage);
    sheet.ShowAndApply(start);
    result.toolBoxSizeChanged = sheet.m_bToolBarSizeChanged;
    result.toolBoxOrientationChanged = sheet.m_bToolBarOrientationChanged;
    result.pageListPositionChanged = sheet.m_bPageListPositionChanged;
    result.screenUseChanged = sheet.m_bScreenUseChanged;
    return result;
}
