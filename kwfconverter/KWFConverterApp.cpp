/*
 * Runs KWFConverter from start to end. InitInstance parses the command line, lets only one
 * instance run, loads the settings and then the language they name, and shows the batch dialog
 * modally; it returns FALSE, so the program ends with the dialog. Callbacks tie the dialog to the
 * application: one makes its window the single-instance target, another opens the shared consent
 * dialog, copies the three consent values in and back, and tells the usage recorder.
 */
#include "kwfconverter/KWFConverterApp.h"

#include "board/options/DlgUserConsentConfirmation.h"
#include "board/options/OptionTemplates.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "kwfconverter/KWFConverterDlg.h"
#include "platform/base/StrConv.h"

#include <clocale>
#include <system_error>

namespace fs = std::filesystem;

CKWFConverterApp::CKWFConverterApp()
    : CWinApp(L"KWFConverter"), m_usage([this] { return m_settings.SurveyConsent; })
{
}

CKWFConverterApp::~CKWFConverterApp()
{
    // Clears the global pointer to m_language before that member is destroyed.
    SetUiLanguage(nullptr);
}

fs::path CKWFConverterApp::ConverterPath()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // Without its own path the converter cannot be found: every file then fails as not started.
    return error ? fs::path() : self.parent_path() / "kwfconv";
}

void CKWFConverterApp::LoadLanguage()
{
    const CString base = GetProgramBaseFolder();
    // For the language code EN this is <base>languages/languageEN.ini.
    const CString file = base + L"languages/language" + m_settings.Language + L".ini";
    if (base.IsEmpty() || !m_language.LoadLanguageFileFromPath(file))
        m_language.LoadDefaultTexts();
    SetUiLanguage(&m_language);
}

bool CKWFConverterApp::AskConsent(HWND owner, bool privacyStatement)
{
    // slwboard's consent dialog in the converter's layout; it records the answers in slwboard's settings record
    // of the same registry key, whose three values are copied in and back.
    CMgrSettingData shared;
    shared.Language = m_settings.Language;
    shared.LastCheckedPrivacyStatementVersion = m_settings.PrivacyVersion;
    shared.LastReserachUsageSituationVersion = m_settings.SurveyVersion;
    shared.ReserachUsageSituation = m_settings.SurveyConsent;
    CDlgUserConsentConfirmation consent(&shared, IDD_USER_CONSENT_CONVERTER);
    consent.m_strProgramFolder = GetProgramBaseFolder();
    // Mode 0 shows the privacy statement, 1 the usage-survey question.
    consent.m_nMode = privacyStatement ? 0 : 1;
    (void)owner;
    const bool accepted = consent.DoModal() == IDOK;
    m_settings.PrivacyVersion = shared.LastCheckedPrivacyStatementVersion;
    m_settings.SurveyVersion = shared.LastReserachUsageSituationVersion;
    m_settings.SurveyConsent = shared.ReserachUsageSituation;
    // Called after the copy back so the recorder sees the new consent; withdrawing consent drops
    // queued events.
    m_usage.ConsentChanged();
    return accepted;
}

BOOL CKWFConverterApp::InitInstance()
{
    std::setlocale(LC_ALL, "");
    // Number formatting uses the C locale; everything else follows the environment.
    std::setlocale(LC_NUMERIC, "C");
    std::vector<std::string> arguments;
    for (const std::wstring& argument : AfxGetArguments())
        arguments.push_back(WideToUtf8(argument));
    // These pointers point into `arguments`, which must outlive ParseCommandLine.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    ParseCommandLine(m_commandLine, static_cast<int>(argv.size()), argv.data());
    // Only a last switch of STARTUPSLW counts as a start from elsewhere; every other command line
    // counts as the start menu.
    m_startedFromStartMenu = !m_commandLine.StartFlag;
    // One KWFConverter per user: a second start brings the first one's dialog to the front and ends.
    if (!m_instance.Acquire()) {
        CSingleInstance::SendRequest({}, CSingleInstance::Request::Front, CString(), "kwfconverter");
        return FALSE;
    }
    // Settings come before the language, because the language file's name comes from them.
    m_settings.Load();
    LoadLanguage();
    LoadMessageBoxButtonCaptions(m_language);

    // DEBUGUI's -1 and the default 0 both go on to the dialog.
    if (m_commandLine.DebugTextId >= 1) {
        kwfconverter::ShowMessageBox(nullptr, kwfconverter::GetLangText(m_commandLine.DebugTextId).GetString(),
                                     MB_ICONERROR);
        return FALSE;
    }
    // Makes sure the default output folder exists; the returned path is not used.
    GetDefaultKwf2Folder();

    kwfconverter::CKWFConverterDlg dialog(m_settings, &m_usage, ConverterPath(), !m_startedFromStartMenu);
    dialog.m_onInit = [this](HWND window) { m_instance.SetTarget(window); };
    dialog.m_consent = [this](HWND owner, bool privacyStatement) { return AskConsent(owner, privacyStatement); };
    // The dialog lives on this stack frame, so the main-window pointer is cleared once DoModal
    // returns.
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    m_instance.Release();
    return FALSE;
}
