// The start-up questions: the privacy statement (mode 0, required) and the usage survey (mode 1, optional). Each
// answer goes into the settings record and, when it has a registry, into the registry, so each is asked once.
#pragma once

#include "board/options/OptionTemplates.h"
#include "board/panels/CustomControls.h"
#include "platform/window/AfxDialog.h"

class CMgrSettingData;
class CGAUsageSituation;

class CDlgUserConsentConfirmation : public CDialog {
public:
    // `templateId`: slwboard's dialog, or the converter's copy with its own control ids. `usage`, when given,
    // hears about a declined survey.
    explicit CDlgUserConsentConfirmation(CMgrSettingData* settings, UINT templateId = IDD_USER_CONSENT,
                                         CGAUsageSituation* usage = nullptr);
    ~CDlgUserConsentConfirmation() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override { OnClickedOK(); }
    void OnCancel() override { OnClickedCancel(); }
    void OnClickedOK();
    void OnClickedCancel();
    void SetTexts();

    // The privacy statement beside the program: the Japanese one only for the language exactly "JA".
    static CString PrivacyStatementPath(const CString& programFolder, const CString& language);

    // 0 privacy statement, 1 usage survey; set before each DoModal.
    int m_nMode = 0;
    // Ends in a separator; the program's folder unless a test sets another.
    CString m_strProgramFolder;
    CStatic m_stcUpper, m_stcLower;
    CButton m_btnOK, m_btnCancel;
    CCustomMFCLinkCtrl m_lnkPrivacy;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void PreSubclassWindow() override;

private:
    CMgrSettingData* m_pSettings;
    CGAUsageSituation* m_pUsage;
    CFont m_linkFont;
};

// slwboard's first questions, before any tool window: the privacy statement while it is not accepted, then the
// survey while it is not answered. FALSE when the privacy statement was refused: the program ends.
BOOL AskStartupConsent(CMgrSettingData* settings, CGAUsageSituation* usage = nullptr);
