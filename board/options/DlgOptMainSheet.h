// The options sheet: six tabbed pages over the settings record, a "Restore defaults" button, and four change
// flags for the main dialog, which rebuilds what they name after the sheet is gone.
#pragma once

#include "board/options/DlgOptPages.h"

class CGAUsageSituation;

// What the main dialog rebuilds after a settings command.
struct OptionsSheetResult {
    bool toolBoxSizeChanged = false;
    bool toolBoxOrientationChanged = false;
    bool pageListPositionChanged = false;
    bool screenUseChanged = false;
};

class CDlgOptMainSheet : public CMFCPropertySheet {
public:
    // `usage`, when given, hears about a changed usage-survey consent.
    CDlgOptMainSheet(CMgrSettingData* settings, CWnd* parent = nullptr, CGAUsageSituation* usage = nullptr);
    ~CDlgOptMainSheet() override;

    // Runs the sheet on `startPage` (tab order: 0 general, 1 screen, 2 language, 3 save, 4 camera, 5 whiteboard)
    // and stores the result on OK. Always 0; the caller reads the change flags.
    int ShowAndApply(int startPage);
    void OnRestoreDefaults();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    CDlgOptGeneralPage m_pageGeneral;
    CDlgOptLanguagePage m_pageLanguage;
    CDlgOptSavePage m_pageSave;
    CDlgOptCameraPage m_pageCamera;
    CDlgOptWhiteBoardPage m_pageWhiteBoard;
    CDlgOptScreenPage m_pageScreen;
    CButton m_btnRestoreDefaults;
    bool m_bResetMessages = false;
    bool m_bToolBarSizeChanged = false;
    bool m_bToolBarOrientationChanged = false;
    bool m_bPageListPositionChanged = false;
    bool m_bScreenUseChanged = false;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void PreSubclassWindow() override;
    BOOL OnHelpInfo(HELPINFO* info) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetControlTexts();
    CMgrSettingData* m_pSettings;
    CGAUsageSituation* m_pUsage;
};

// The start page of a settings command: 0 for 127, 3 for 128, 4 for 129; -1 for any other command.
int OptionsStartPage(int command);

// The main dialog's settings commands 127 (general page), 128 (save page) and 129 (camera page): builds the
// sheet, runs it and reports what to rebuild. Any other command runs nothing.
OptionsSheetResult RunOptionsSheet(int command, CMgrSettingData* settings, CWnd* parent,
                                   CGAUsageSituation* usage = nullptr);
