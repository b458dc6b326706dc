/*
 * Builds the three dialog templates in code and implements the converter's dialogs on top of them.
 * Each dialog's constructor calls RegisterTemplates, whose static initializer registers all three
 * templates once, whichever dialog comes first. Each OnInitDialog lets the base bind the controls
 * through DoDataExchange, applies the language's font, then replaces template captions with
 * language texts where the table has them. The password dialog reports its choice through
 * m_outcome and m_password, and the folder dialog writes the settings only on OK.
 */
#include "kwfconverter/ConverterDialogs.h"

#include "board/services/AppMessageBox.h"
#include "board/services/DefaultSaveFolder.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "kwfconverter/ConverterSettings.h"
#include "platform/base/StrConv.h"
#include "platform/window/AfxDataExchange.h"
#include "platform/window/AfxWindowDC.h"
#include "platform/window/DialogTemplate.h"

#include <filesystem>

namespace kwfconverter {
namespace {

using platform::window::DialogTemplateDesc;

using platform::window::ChildItem;

DialogTemplateDesc Box(short cx, short cy)
{
    DialogTemplateDesc box;
    // A modal frame with caption and system menu; the sizes are in dialog units.
    box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
    box.cx = cx;
    box.cy = cy;
    return box;
}

void RegisterTemplates()
{
    // A function-local static, so the lambda runs only once, and C++ makes that first run
    // thread-safe.
    static const bool registered = [] {
        DialogTemplateDesc output = Box(309, 71);
        // These captions are what shows when the language table has no text for a control.
        output.items = {
            ChildItem(L"Static", IDC_SAVE_LABEL, 0, 7, 7, 295, 8, L"Save to..."),
            ChildItem(L"Edit", IDC_SAVE_FOLDER, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 25, 295, 14),
            ChildItem(L"Button", IDC_OUTPUT_RESTORE_DEFAULTS, WS_TABSTOP | BS_PUSHBUTTON, 7, 48, 160, 16, L"Restore Defaults"),
            ChildItem(L"Button", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 195, 48, 50, 16, L"OK"),
            ChildItem(L"Button", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 252, 48, 50, 16, L"Cancel"),
        };
        platform::window::RegisterDialogTemplate(IDD_OUTPUT_SETTING, output);

        DialogTemplateDesc password = Box(295, 144);
        password.items = {
            ChildItem(L"Static", IDC_PASSWORD_FILE, 0, 7, 7, 281, 24),
            ChildItem(L"Static", IDC_PASSWORD_TEXT, 0, 7, 32, 281, 46),
            ChildItem(L"Static", IDC_PASSWORD_LABEL, 0, 7, 86, 281, 8, L"Password"),
            ChildItem(L"Edit", IDC_PASSWORD, WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 7, 98, 281, 14),
            ChildItem(L"Button", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 124, 121, 50, 16, L"OK"),
            ChildItem(L"Button", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 181, 121, 50, 16, L"Cancel"),
            ChildItem(L"Button", IDC_PASSWORD_EXIT, WS_TABSTOP | BS_PUSHBUTTON, 238, 121, 50, 16, L"Exit"),
        };
        platform::window::RegisterDialogTemplate(IDD_PASSWORD, password);

        DialogTemplateDesc version = Box(264, 49);
        version.caption = L"Version information";
        version.items = {
            ChildItem(L"Static", IDC_VERSION_TEXT, 0, 32, 7, 184, 20,
                 L"Varno KWF Converter Ver.1.03\nConverts legacy .kwf files for Slatewise."),
            ChildItem(L"Button", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 207, 26, 50, 16, L"OK"),
        };
        platform::window::RegisterDialogTemplate(IDD_VERSION, version);
        return true;
    }();
    (void)registered;
}

// What the folder box shows when the settings hold none: the default path as text, nothing created.
CString DefaultFolderText()
{
    // No documents folder gives an empty box, which leaves the folder dialog's OK button disabled.
    const CString docs = GetDocumentsFolder();
    if (docs.IsEmpty())
        return CString();
    // Two fixed folders under Documents; only the text is built, and nothing is created on disk.
    return CString(PathToWide(WideToPath(docs.Str()) / "Slatewise" / "KWF2"));
}

} // namespace

CString GetLangText(int id)
{
    const CMgrLanguage* language = GetUiLanguage();
    // Without a registered language every text is empty, so SetWindowLangText keeps the template's
    // captions.
    return language ? ::GetLangText(*language, static_cast<TextId>(id)) : CString();
}

bool SetWindowLangText(CWnd& window, int id)
{
    const CString text = GetLangText(id);
    if (text.IsEmpty())
        return false;
    window.SetWindowText(text);
    return true;
}

int CConverterDialog::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CDialog::OnCreate(cs);
    // The mirrored layout is set as the window is created, and the base's result is passed on
    // unchanged.
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return result;
}

void CConverterDialog::ApplyDialogFont()
{
    const CMgrLanguage* language = GetUiLanguage();
    // With no language or no font handle, the template's system font stays.
    if (!language || !language->UiFont.GetSafeHandle())
        return;
    SetFont(language->UiFont);
    // Only direct children are reached, and TRUE redraws each one at once; the font stays owned by
    // the language object.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(language->UiFont)), TRUE);
}

CDlgOutputSetting::CDlgOutputSetting(CMgrConverterSettingData& settings, CWnd* parent)
    : CConverterDialog(IDD_OUTPUT_SETTING, parent), m_settings(settings)
{
    // Registration must come before the dialog is created from IDD_OUTPUT_SETTING.
    RegisterTemplates();
}

void CDlgOutputSetting::DoDataExchange(CDataExchange* dx)
{
    CConverterDialog::DoDataExchange(dx);
    // The members are bound inside the base OnInitDialog, so they can be used only after that
    // call.
    DDX_Control(dx, IDC_SAVE_LABEL, m_label);
    DDX_Control(dx, IDC_SAVE_FOLDER, m_folder);
    DDX_Control(dx, IDC_OUTPUT_RESTORE_DEFAULTS, m_restore);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL CDlgOutputSetting::OnInitDialog()
{
    CConverterDialog::OnInitDialog();
    // Gives the edit a folder-browse button; its text is limited to 192 characters.
    m_folder.EnableFolderBrowseButton();
    m_folder.SetLimitText(192);
    // An empty setting shows the default path instead, and OK then stores that default as the
    // folder.
    m_folder.SetWindowText(m_settings.SaveFolder.IsEmpty() ? DefaultFolderText() : m_settings.SaveFolder);
    ApplyDialogFont();
    SetWindowLangText(*this, 549);
    SetWindowLangText(m_label, 552);
    SetWindowLangText(m_restore, 583);
    SetWindowLangText(m_ok, 207);
    SetWindowLangText(m_cancel, 208);
    // OK is enabled only while the box has text, and EN_CHANGE keeps it in step.
    m_ok.EnableWindow(m_folder.GetWindowTextLength() > 0);
    return TRUE;
}

BOOL CDlgOutputSetting::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_SAVE_FOLDER && HIWORD(wParam) == EN_CHANGE) {
        m_ok.EnableWindow(m_folder.GetWindowTextLength() > 0);
        return TRUE;
    }
    if (LOWORD(wParam) == IDC_OUTPUT_RESTORE_DEFAULTS && HIWORD(wParam) == BN_CLICKED) {
        // Setting the text raises EN_CHANGE, which updates the OK button.
        m_folder.SetWindowText(DefaultFolderText());
        return TRUE;
    }
    return CConverterDialog::OnCommand(wParam, lParam);
}

void CDlgOutputSetting::OnOK()
{
    CString folder;
    m_folder.GetWindowText(folder);
    // An empty box leaves the dialog open and the settings untouched.
    if (folder.IsEmpty())
        return;
    m_settings.SetSaveFolder(folder);
    CConverterDialog::OnOK();
}

CDlgPassword::CDlgPassword(std::wstring inputPath, bool wrongPassword, CWnd* parent)
    : CConverterDialog(IDD_PASSWORD, parent), m_wrongPassword(wrongPassword), m_inputPath(std::move(inputPath))
{
    RegisterTemplates();
}

CDlgPassword::~CDlgPassword()
{
    // The typed password lives no longer than the prompt needs it.
    std::fill(m_password.begin(), m_password.end(), L'\0');
}

void CDlgPassword::DoDataExchange(CDataExchange* dx)
{
    CConverterDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PASSWORD_FILE, m_file);
    DDX_Control(dx, IDC_PASSWORD_TEXT, m_instructions);
    DDX_Control(dx, IDC_PASSWORD_LABEL, m_label);
    DDX_Control(dx, IDC_PASSWORD, m_edit);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, IDC_PASSWORD_EXIT, m_exit);
}

BOOL CDlgPassword::OnInitDialog()
{
    CConverterDialog::OnInitDialog();
    ApplyDialogFont();
    SetWindowLangText(*this, 564);
    // The file's name and extension; nothing when either is missing.
    const std::filesystem::path path = WideToPath(m_inputPath);
    // Example: "/in/report.kwf" shows "report.kwf"; a name without an extension, such as "README"
    // or ".kwf", shows nothing.
    const std::wstring name = path.has_stem() && path.has_extension() ? PathToWide(path.filename()) : L"";
    m_file.SetWindowText(GetLangText(553) + L"\n" + CString(name));
    // A wrong password shows one text, and a first prompt shows three lines.
    m_instructions.SetWindowText(m_wrongPassword
                                     ? GetLangText(559)
                                     : GetLangText(554) + L"\n" + GetLangText(555) + L"\n" + GetLangText(556));
    SetWindowLangText(m_label, 563);
    SetWindowLangText(m_ok, 207);
    SetWindowLangText(m_cancel, 208);
    SetWindowLangText(m_exit, 133);
    m_edit.SetFocus();
    // Returns FALSE because focus was already put on the password box; TRUE would let the dialog
    // move it to the first control.
    return FALSE;
}

BOOL CDlgPassword::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_PASSWORD_EXIT && HIWORD(wParam) == BN_CLICKED) {
        // Exit closes with IDC_PASSWORD_EXIT, outcome kStop and no password.
        m_password.clear();
        m_outcome = kStop;
        EndDialog(IDC_PASSWORD_EXIT);
        return TRUE;
    }
    return CConverterDialog::OnCommand(wParam, lParam);
}

void CDlgPassword::OnOK()
{
    CString typed;
    m_edit.GetWindowText(typed);
    m_password = typed.Str();
    // Only OK leaves a password, which is empty when nothing was typed.
    m_outcome = kOk;
    CConverterDialog::OnOK();
}

void CDlgPassword::OnCancel()
{
    // Cancel, which also comes from Escape or closing the window, clears the password and reports
    // kSkip, the same as m_outcome's initial value.
    m_password.clear();
    m_outcome = kSkip;
    CConverterDialog::OnCancel();
}

// Also registers the templates, like the other dialogs.
CDlgVersion::CDlgVersion(CWnd* parent) : CConverterDialog(IDD_VERSION, parent) { RegisterTemplates(); }

void CDlgVersion::DoDataExchange(CDataExchange* dx)
{
    CConverterDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_VERSION_TEXT, m_text);
    DDX_Control(dx, IDOK, m_ok);
}

BOOL CDlgVersion::OnInitDialog()
{
    CConverterDialog::OnInitDialog();
    ApplyDialogFont();
    SetWindowLangText(*this, 209);
    SetWindowLangText(m_ok, 207);
    return TRUE;
}

void CDlgVersion::OnPaint()
{
    CPaintDC dc(this);
    // The point (7,7) in dialog units is converted to pixels for this dialog's font, and only its
    // top-left corner is used.
    RECT at{7, 7, 0, 0};
    ::MapDialogRect(m_hWnd, &at);
    ::DrawIcon(dc.m_hDC, at.left, at.top, ::LoadIconW(nullptr, IDI_APPLICATION));
}

int ShowMessageBox(HWND owner, LPCWSTR text, UINT type)
{
    // One box is shared by every call, set up once with PlaceBox off.
    static CAppMessageBox box = [] {
        CAppMessageBox b;
        b.PlaceBox = FALSE;
        return b;
    }();
    return box.ShowMessageBox(owner, text, type, 1);
}

} // namespace kwfconverter
