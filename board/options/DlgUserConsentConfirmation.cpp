/*
 * Shows the start-up consent dialog in one of two modes and records the answer. The constructor
 * registers the option templates and reads the program folder. DoDataExchange binds the controls
 * through ids chosen by template, and OnInitDialog sets fonts and texts through SetTexts and
 * points the link at the privacy statement file. OK and Cancel update the settings record first,
 * then the registry through WriteAnswer, and tell the usage object when the survey answer flips.
 * AskStartupConsent runs one dialog object up to twice, setting m_nMode before each DoModal.
 */
#include "board/options/DlgUserConsentConfirmation.h"

#include "board/options/GAUsageSituation.h"
#include "board/panels/PanelText.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/window/AfxDataExchange.h"

namespace {

struct ConsentIds {
    int upper, link, lower;
};

ConsentIds IdsOf(UINT templateId)
{
    // The converter's template numbers its upper text, link and lower text 1005, 1006 and 1007;
    // every other template uses 1053 for the upper text, 1052 for the link and 1054 for the lower
    // text, so the order differs.
    return templateId == IDD_USER_CONSENT_CONVERTER ? ConsentIds{1005, 1006, 1007} : ConsentIds{1053, 1052, 1054};
}

void WriteAnswer(CMgrSettingData* settings, LPCWSTR name, int value)
{
    // A store that cannot be written keeps the answer for this run only; the question comes again next time.
    if (settings && settings->Registry)
        settings->Registry->WriteDWord(name, value);
}

}  // namespace

CDlgUserConsentConfirmation::CDlgUserConsentConfirmation(CMgrSettingData* settings, UINT templateId,
                                                         CGAUsageSituation* usage)
    : CDialog(templateId, nullptr), m_pSettings(settings), m_pUsage(usage)
{
    RegisterOptionTemplates();
    // OnInitDialog builds the privacy statement path from this folder, unless m_strProgramFolder
    // is replaced between construction and DoModal.
    GetModuleFolder(m_strProgramFolder);
}

CDlgUserConsentConfirmation::~CDlgUserConsentConfirmation() = default;

CString CDlgUserConsentConfirmation::PrivacyStatementPath(const CString& programFolder, const CString& language)
{
    return programFolder + (language == L"JA" ? L"Slatewise_PrivacyStatement_ja.html"
                                              : L"Slatewise_PrivacyStatement_en.html");
}

void CDlgUserConsentConfirmation::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    const ConsentIds ids = IdsOf(m_nTemplateId);
    DDX_Control(dx, ids.upper, m_stcUpper);
    DDX_Control(dx, ids.lower, m_stcLower);
    DDX_Control(dx, IDOK, m_btnOK);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, ids.link, m_lnkPrivacy);
}

void CDlgUserConsentConfirmation::PreSubclassWindow()
{
    CDialog::PreSubclassWindow();
    // Both hooks apply the mirrored layout, so it is set whether the window is subclassed or
    // created through OnCreate.
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
}

int CDlgUserConsentConfirmation::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CDialog::OnCreate(cs);
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return result;
}

void CDlgUserConsentConfirmation::SetTexts()
{
    const CMgrLanguage* language = GetUiLanguage();
    // Without a UI language or a font handle, the controls keep the template's font and the link
    // falls back to the point font below.
    if (HFONT font = language ? language->UiFont.GetSafeHandle() : nullptr) {
        SetFont(font);
        for (CWnd* w : {static_cast<CWnd*>(&m_stcUpper), static_cast<CWnd*>(&m_stcLower),
                        static_cast<CWnd*>(&m_btnOK), static_cast<CWnd*>(&m_btnCancel),
                        static_cast<CWnd*>(&m_lnkPrivacy)})
            w->SetFont(font);
        LOGFONTW lf{};
        // The link font copies the UI font's description only once; later SetTexts calls reuse the
        // existing handle.
        if (language->UiFont.GetLogFont(&lf) && !m_linkFont.GetSafeHandle())
            m_linkFont.CreateFontIndirect(&lf);
    }
    if (!m_linkFont.GetSafeHandle())
        m_linkFont.CreatePointFont(90, L"MS Shell Dlg");
    m_lnkPrivacy.SetTextFont(&m_linkFont);
    // An empty looked-up text leaves the template's own text in place.
    auto set = [](CWnd& w, const CString& text) {
        if (!text.IsEmpty())
            w.SetWindowText(text);
    };
    auto lines = [](TextId a, TextId b) {
        const CString first = PanelText(a), second = PanelText(b);
        // Joins the parts with a newline only when both have text: "A" and "" give "A", while "A"
        // and "B" give "A\nB".
        return first.IsEmpty() || second.IsEmpty() ? first + second : first + L"\n" + second;
    };
    // The survey mode has its own title, texts and button captions; any other m_nMode value shows
    // the privacy statement texts.
    if (m_nMode == 1) {
        set(*this, PanelText(565));
        set(m_stcUpper, PanelText(543));
        set(m_stcLower, lines(577, 544));
        set(m_btnOK, PanelText(579));
        set(m_btnCancel, PanelText(578));
    } else {
        set(*this, PanelText(567));
        set(m_stcUpper, lines(571, 572));
        set(m_stcLower, lines(573, 574));
        set(m_btnOK, PanelText(576));
        set(m_btnCancel, PanelText(575));
    }
    set(m_lnkPrivacy, PanelText(567));
}

BOOL CDlgUserConsentConfirmation::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetTexts();
    // Without a settings record the language is empty, which selects the English statement.
    const CString language = m_pSettings ? m_pSettings->Language : CString();
    m_lnkPrivacy.SetURL(PrivacyStatementPath(m_strProgramFolder, language));
    m_lnkPrivacy.SetURLPrefix(L"");
    return TRUE;
}

void CDlgUserConsentConfirmation::OnClickedOK()
{
    if (m_pSettings) {
        // Accepting the survey stamps the version and sets consent in memory first, then in the
        // registry; ConsentChanged fires only when consent was off before.
        if (m_nMode == 1) {
            const bool was = m_pSettings->ReserachUsageSituation != 0;
            m_pSettings->LastReserachUsageSituationVersion = 1;
            m_pSettings->ReserachUsageSituation = 1;
            WriteAnswer(m_pSettings, L"LastReserachUsageSituationVersion", 1);
            WriteAnswer(m_pSettings, L"ReserachUsageSituation", 1);
            if (!was && m_pUsage)
                m_pUsage->ConsentChanged();
        } else {
            // Accepting the privacy statement records only its version; the survey fields are left
            // for the mode 1 run.
            m_pSettings->LastCheckedPrivacyStatementVersion = 1;
            WriteAnswer(m_pSettings, L"LastCheckedPrivacyStatementVersion", 1);
        }
    }
    EndDialog(IDOK);
}

void CDlgUserConsentConfirmation::OnClickedCancel()
{
    // In mode 0, Cancel records nothing, so the privacy question returns on the next start. In
    // mode 1, declining still stamps the version so the survey is not asked again, and
    // ConsentChanged fires only when consent had been on.
    if (m_pSettings && m_nMode == 1) {
        const bool was = m_pSettings->ReserachUsageSituation != 0;
        m_pSettings->LastReserachUsageSituationVersion = 1;
        m_pSettings->ReserachUsageSituation = 0;
        WriteAnswer(m_pSettings, L"LastReserachUsageSituationVersion", 1);
        WriteAnswer(m_pSettings, L"ReserachUsageSituation", 0);
        if (was && m_pUsage)
            m_pUsage->ConsentChanged();
    }
    EndDialog(IDCANCEL);
}

BOOL AskStartupConsent(CMgrSettingData* settings, CGAUsageSituation* usage)
{
    // No settings record means no questions and a normal start.
    if (!settings)
        return TRUE;
    CDlgUserConsentConfirmation dialog(settings, IDD_USER_CONSENT, usage);
    // A refused privacy statement returns here, before the survey is asked. The survey's own
    // result is ignored, so either answer lets the program go on.
    if (settings->LastCheckedPrivacyStatementVersion == 0) {
        dialog.m_nMode = 0;
        if (dialog.DoModal() != IDOK)
            return FALSE;
    }
    if (settings->LastReserachUsageSituationVersion == 0) {
        dialog.m_nMode = 1;
        dialog.DoModal();
    }
    return TRUE;
}
