/*
 * Registers the batch window's template and menu once and runs the window. Select File adds paths
 * from the open-file dialog to a list of at most kMaxListedFiles distinct paths. Convert turns the
 * list into ConversionJob objects owned by m_jobs and hands them to the worker thread. The worker
 * reports only through messages posted to the window, so list changes, password prompts and the
 * closing message run on the dialog's thread. A per-job notice can pause a job for a password and
 * wake the worker; the end notice joins the worker before the jobs are freed. m_busy gates the
 * controls, the cursor and restarts.
 */
#include "kwfconverter/KWFConverterDlg.h"

#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "kwfconverter/ConvToolUsage.h"
#include "kwfconverter/ConverterSettings.h"
#include "platform/window/AfxDataExchange.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/FileDialogs.h"
#include "platform/window/MenuBar.h"
#include "platform/window/SingleInstance.h"

#include <algorithm>
#include <string_view>

namespace kwfconverter {
namespace {

using platform::window::DialogTemplateDesc;

void RegisterBatchTemplate()
{
    // The static initialiser runs once per process, so several dialogs register the template and
    // menu only once; sizes and positions are in dialog units.
    static const bool registered = [] {
        DialogTemplateDesc box;
        box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
        box.cx = 320;
        box.cy = 236;
        box.caption = L"Varno KWF Converter";
        const auto item = [&box](const wchar_t* cls, int id, DWORD style, short x, short y, short cx, short cy,
                                 const wchar_t* text) {
            box.items.push_back(platform::window::ChildItem(cls, id, style, x, y, cx, cy, text));
        };
        // These English texts are replaced by language texts in OnInitDialog.
        item(L"Static", IDC_TITLE, 0, 20, 7, 293, 18, L"Convert kwf format files to kwf2 format");
        item(L"Static", IDC_HINT, 0, 20, 33, 293, 26, L"");
        item(L"Button", IDC_SELECT_FILE, WS_TABSTOP | BS_PUSHBUTTON, 20, 63, 68, 16, L"Select File");
        item(L"ListBox", IDC_FILE_LIST,
             WS_BORDER | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 20, 89, 268, 88,
             L"");
        item(L"Button", IDC_CHANGE_SAVE_LOCATION, WS_TABSTOP | BS_PUSHBUTTON, 20, 187, 132, 16,
             L"Change Save Location");
        item(L"Button", IDC_CLEAR_LIST, WS_TABSTOP | BS_PUSHBUTTON, 159, 187, 65, 16, L"Clear List");
        item(L"Button", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 206, 213, 50, 16, L"Convert");
        item(L"Button", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 263, 213, 50, 16, L"Exit");
        using platform::window::MenuItemDesc;
        platform::window::RegisterMenuResource(
            IDR_KWFCONVERTER_MENU,
            {MenuItemDesc{L"File", 0, MF_POPUP,
                          {MenuItemDesc{L"Select File...", ID_FILE_SELECT, MF_STRING, {}},
                           MenuItemDesc{L"Version information...", ID_FILE_VERSION, MF_STRING, {}},
                           MenuItemDesc{L"Exit", ID_FILE_EXIT, MF_STRING, {}}}}});
        box.menu = IDR_KWFCONVERTER_MENU;
        platform::window::RegisterDialogTemplate(IDD_KWFCONVERTER, box);
        return true;
    }();
    (void)registered;
}

std::pair<int, std::wstring> RunPasswordDialog(HWND owner, const std::wstring& inputPath, bool wrongPassword)
{
    CDlgPassword prompt(inputPath, wrongPassword, CWnd::FromHandle(owner));
    // The outcome is read whichever way the prompt closed; the caller decides by it.
    prompt.DoModal();
    return {prompt.m_outcome, prompt.m_password};
}

// The open-file dialog for .kwf files: the filter from text 582 ("KWF(*.kwf)": the whole text, then the pattern in
// its parentheses), title 245, several files at once, a result of at most 1,024 characters.
std::wstring RunOpenFileDialog(HWND owner)
{
    const std::wstring description = GetLangText(582).Str();
    std::wstring pattern = L"*.kwf";
    const auto open = description.find(L'(');
    // Takes the text between the first '(' and the last character: "KWF(*.kwf)" has '(' at 3 and
    // size 10, so substr(4, 5) gives "*.kwf"; a '(' in either of the last two places keeps the
    // default pattern.
    if (open != std::wstring::npos && description.size() > open + 2)
        pattern = description.substr(open + 1, description.size() - open - 2);
    // Filter entries are NUL-separated, and the list ends in two NULs.
    std::wstring filter = description + L'\0' + pattern + L'\0' + L'\0';
    const CString title = GetLangText(245);
    // The zero-filled buffer puts a NUL right after the selection, which the trimming below relies
    // on.
    std::wstring result(1024, L'\0');
    OPENFILENAMEW ofn;
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = result.data();
    ofn.nMaxFile = static_cast<DWORD>(result.size());
    ofn.lpstrTitle = title.IsEmpty() ? nullptr : title.GetString();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
    if (!::GetOpenFileNameW(&ofn))
        return {};
    // One path, or the folder and the names, each NUL-ended, up to the empty entry that closes the list.
    const size_t end = result.find(std::wstring_view(L"\0\0", 2));
    // Keeps one NUL after the last name, so "/d\0a.kwf\0b.kwf\0\0..." becomes "/d\0a.kwf\0b.kwf\0"
    // and a single path "p\0\0..." becomes "p\0"; with no double NUL in the buffer, only the first
    // entry is kept.
    result.resize(end == std::wstring::npos ? result.find(L'\0') : end + 1);
    return result;
}

} // namespace

CKWFConverterDlg::CKWFConverterDlg(CMgrConverterSettingData& settings, CConvToolUsage* usage,
                                   std::filesystem::path converter, bool startedFromMenu, CWnd* parent)
    : CConverterDialog(IDD_KWFCONVERTER, parent), m_openFiles(RunOpenFileDialog), m_passwordPrompt(RunPasswordDialog), m_settings(settings),
      m_usage(usage), m_startedFromMenu(startedFromMenu),
      m_worker({std::move(converter), [&settings] { return settings.SaveFolder.Str(); }}, usage,
               [this](WPARAM w, LPARAM l) { ::PostMessageW(m_hWnd, WM_APP_CONVERT_NOTIFY, w, l); })
{
    // The template must exist before a dialog is created from IDD_KWFCONVERTER.
    RegisterBatchTemplate();
}

CKWFConverterDlg::~CKWFConverterDlg()
{
    // Stops and joins the worker before the jobs and the window it posts to go away.
    StopWorker();
}

void CKWFConverterDlg::DoDataExchange(CDataExchange* dx)
{
    CConverterDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TITLE, m_title);
    DDX_Control(dx, IDC_HINT, m_hint);
    DDX_Control(dx, IDC_SELECT_FILE, m_selectFile);
    DDX_Control(dx, IDC_FILE_LIST, m_fileList);
    DDX_Control(dx, IDC_CHANGE_SAVE_LOCATION, m_changeSaveLocation);
    DDX_Control(dx, IDC_CLEAR_LIST, m_clearList);
    DDX_Control(dx, IDOK, m_convert);
    DDX_Control(dx, IDCANCEL, m_exit);
}

BOOL CKWFConverterDlg::OnInitDialog()
{
    CConverterDialog::OnInitDialog();
    ApplyDialogFont();
    // The title in the language's face at 1.4 times the dialog font's size.
    const CMgrLanguage* language = GetUiLanguage();
    LOGFONTW logFont{};
    if (language && language->UiFont.GetLogFont(&logFont)) {
        // An lfHeight of -12 becomes -16, since -16.8 is truncated toward zero.
        logFont.lfHeight = static_cast<LONG>(logFont.lfHeight * 1.4);
        if (m_titleFont.CreateFontIndirect(&logFont))
            m_title.SetFont(m_titleFont);
    }
    SetWindowLangText(*this, 564);
    SetWindowLangText(m_title, 547);
    SetWindowLangText(m_hint, 548);
    SetWindowLangText(m_selectFile, 545);
    SetWindowLangText(m_changeSaveLocation, 549);
    SetWindowLangText(m_clearList, 550);
    SetWindowLangText(m_convert, 551);
    SetWindowLangText(m_exit, 133);
    // The menu: the pop-up keeps its items and takes its caption; the items take theirs by command.
    if (HMENU bar = ::GetMenu(m_hWnd)) {
        if (HMENU file = ::GetSubMenu(bar, 0))
            ::ModifyMenuW(bar, 0, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(file),
                          GetLangText(580).GetString());
        for (const auto& [command, text] : {std::pair{ID_FILE_SELECT, 546}, {ID_FILE_VERSION, 423}, {ID_FILE_EXIT, 302}})
            ::ModifyMenuW(bar, command, MF_BYCOMMAND | MF_STRING, command, GetLangText(text).GetString());
        ::DrawMenuBar(m_hWnd);
    }

    // The privacy statement is required, the usage survey is not; nothing is recorded before them.
    if (m_consent) {
        // Refusing the privacy statement closes the window before UpdateControls and RecordStart
        // run, so nothing is recorded.
        if (m_settings.PrivacyVersion == 0 && !m_consent(m_hWnd, true)) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        if (m_settings.SurveyVersion == 0)
            m_consent(m_hWnd, false);
    }
    UpdateControls();
    if (m_usage)
        m_usage->RecordStart(m_startedFromMenu);
    if (m_onInit)
        m_onInit(m_hWnd);
    return TRUE;
}

BOOL CKWFConverterDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_SELECT_FILE:
    case ID_FILE_SELECT:
        SelectFiles();
        return TRUE;
    case IDC_CHANGE_SAVE_LOCATION: {
        // The dialog is handed m_settings, and the next batch reads its SaveFolder.
        CDlgOutputSetting dialog(m_settings, this);
        dialog.DoModal();
        UpdateControls();
        return TRUE;
    }
    case IDC_CLEAR_LIST:
        // Emptying the list disables Convert through UpdateControls.
        m_fileList.ResetContent();
        UpdateControls();
        return TRUE;
    case ID_FILE_VERSION: {
        CDlgVersion dialog(this);
        dialog.DoModal();
        return TRUE;
    }
    case ID_FILE_EXIT:
        // Closes with IDCANCEL, as the Exit button does.
        EndDialog(IDCANCEL);
        return TRUE;
    default:
        return CConverterDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CKWFConverterDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP_CONVERT_NOTIFY)
        return OnConvertNotify(wParam, lParam);
    // Sent by a second instance: a minimised window is restored first, then brought to the front.
    if (message == CSingleInstance::FrontMessage()) {
        if (IsIconic())
            ShowWindow(SW_RESTORE);
        ForceForeground(this);
        return TRUE;
    }
    return CConverterDialog::WindowProc(message, wParam, lParam);
}

HBRUSH CKWFConverterDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    HBRUSH brush = CConverterDialog::OnCtlColor(dc, wnd, ctlColor);
    // Only the title static gets kTitleColor; the base class's brush is returned unchanged.
    if (wnd && wnd->m_hWnd == m_title.m_hWnd)
        dc->SetTextColor(kTitleColor);
    return brush;
}

BOOL CKWFConverterDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // Shows the wait cursor over the whole window while a batch runs.
    if (m_busy) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
    }
    return CConverterDialog::OnSetCursor(wnd, hitTest, message);
}

void CKWFConverterDlg::OnOK()
{
    // Convert is IDOK, so Enter or the button starts a batch instead of closing.
    StartBatch();
}

std::vector<std::wstring> CKWFConverterDlg::ListedFiles() const
{
    std::vector<std::wstring> files;
    // Keeps list order, which also becomes the order of the jobs.
    for (int i = 0; i < m_fileList.GetCount(); ++i) {
        CString text;
        m_fileList.GetText(i, text);
        files.push_back(text.Str());
    }
    return files;
}

// Whole paths, exactly: a prefix search would refuse "a.kwf" beside "a.kwf.kwf" and let a converted file take
// another file's entry off the list.
int CKWFConverterDlg::FindListed(const std::wstring& path) const
{
    const std::vector<std::wstring> files = ListedFiles();
    const auto found = std::find(files.begin(), files.end(), path);
    // Returns -1 when absent, otherwise the index that DeleteString takes.
    return found == files.end() ? -1 : static_cast<int>(found - files.begin());
}

void CKWFConverterDlg::AddSelection(const std::wstring& result)
{
    std::vector<std::wstring> parts;
    for (std::size_t start = 0; start < result.size();) {
        // min turns npos (no more NULs) into the string's end, so a last entry without a NUL is
        // still taken.
        const std::size_t end = std::min(result.find(L'\0', start), result.size());
        // An empty entry marks the end of the list.
        if (end == start)
            break;
        parts.push_back(result.substr(start, end - start));
        start = end + 1;
    }
    if (parts.empty())
        return;
    std::vector<std::wstring> entries;
    // One part is a whole path; several parts are a folder followed by names.
    if (parts.size() == 1) {
        entries.push_back(parts.front());
    } else {
        std::wstring folder = parts.front();
        // Trailing slashes go, but a bare "/" stays and gets no second slash: "/d/" with "a.kwf"
        // gives "/d/a.kwf", and "/" gives "/a.kwf".
        while (folder.size() > 1 && folder.back() == L'/')
            folder.pop_back();
        for (std::size_t i = 1; i < parts.size(); ++i)
            entries.push_back(folder + (folder == L"/" ? L"" : L"/") + parts[i]);
    }
    for (const std::wstring& entry : entries) {
        // Entries beyond ten are dropped without notice, and a path already listed is skipped, so
        // selecting it again adds nothing.
        if (m_fileList.GetCount() >= kMaxListedFiles)
            break;
        if (FindListed(entry) < 0)
            m_fileList.AddString(entry.c_str());
    }
}

void CKWFConverterDlg::SelectFiles()
{
    if (m_openFiles)
        AddSelection(m_openFiles(m_hWnd));
    UpdateControls();
}

void CKWFConverterDlg::StartBatch()
{
    // A second Convert, while the worker runs or before its end notice, is ignored.
    if (m_worker.Busy() || m_busy)
        return;
    m_busy = true;
    m_jobs.clear();
    for (const std::wstring& path : ListedFiles()) {
        m_jobs.push_back(std::make_unique<ConversionJob>());
        // m_jobs owns the jobs and the worker gets a pointer to the vector, so the vector must not
        // change until the end notice clears it.
        m_jobs.back()->inputPath = path;
    }
    if (!m_worker.Start(&m_jobs))
        m_busy = false;
    UpdateControls();
    m_fileList.SetFocus();
}

int CKWFConverterDlg::ListExtent() const
{
    // Returns the horizontal extent as last set by UpdateControls.
    return static_cast<int>(::SendMessageW(m_fileList.m_hWnd, LB_GETHORIZONTALEXTENT, 0, 0));
}

void CKWFConverterDlg::UpdateControls()
{
    m_selectFile.EnableWindow(!m_busy);
    m_changeSaveLocation.EnableWindow(!m_busy);
    m_clearList.EnableWindow(!m_busy);
    m_convert.EnableWindow(!m_busy && m_fileList.GetCount() > 0);
    // Exit stays usable during a batch; closing then waits for the current file in StopWorker.
    m_exit.EnableWindow(TRUE);
    // Select File... and Version information..., by position in the File pop-up.
    if (HMENU bar = ::GetMenu(m_hWnd))
        if (HMENU file = ::GetSubMenu(bar, 0))
            for (UINT position : {0u, 1u})
                ::EnableMenuItem(file, position, MF_BYPOSITION | (m_busy ? MF_GRAYED : MF_ENABLED));

    int widest = 0;
    if (HDC dc = ::GetDC(m_fileList.m_hWnd)) {
        // Text is measured with the list's own font, which is selected into the DC and restored
        // afterwards.
        const HGDIOBJ old =
            ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(m_fileList.m_hWnd, WM_GETFONT, 0, 0)));
        for (const std::wstring& file : ListedFiles()) {
            SIZE size{};
            if (::GetTextExtentPoint32W(dc, file.c_str(), static_cast<int>(file.size()), &size))
                widest = std::max(widest, static_cast<int>(size.cx));
        }
        ::SelectObject(dc, old);
        ::ReleaseDC(m_fileList.m_hWnd, dc);
    }
    ::SendMessageW(m_fileList.m_hWnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 15), 0);
}

LRESULT CKWFConverterDlg::OnConvertNotify(WPARAM wParam, LPARAM lParam)
{
    // wParam 1 means one job finished a step; lParam is a ConversionJob owned by m_jobs and alive
    // until the end notice.
    if (wParam == 1) {
        auto* job = reinterpret_cast<ConversionJob*>(lParam);
        // Exit codes -203 and -204 open the password prompt instead of counting as a plain result.
        if (job->result == kResultConverterFailed && (job->exitCode == -203 || job->exitCode == -204)) {
            // A -204, or any earlier try on this job, shows the prompt as a wrong-password retry.
            const bool wrong = job->exitCode == -204 || job->tried;
            const auto [outcome, typed] = m_passwordPrompt(m_hWnd, job->inputPath, wrong);
            job->password.clear();
            job->tried = true;
            if (outcome == CDlgPassword::kOk) {
                job->password = typed;
                // After Wake, the state tells the worker whether to retry with the password, skip
                // the file or stop the batch.
                job->state = kJobPasswordGiven;
            } else {
                job->state = outcome == CDlgPassword::kStop ? kJobStopRequested : kJobSkipped;
            }
            m_worker.Wake();
        } else if (job->result == kResultConverted) {
            const int index = FindListed(job->inputPath);
            if (index >= 0)
                m_fileList.DeleteString(static_cast<UINT>(index));
        }
        return 0;
    }
    // wParam 2 means the batch ended; lParam 1 shows text 560 as information, and any other value
    // shows text 561 as a warning.
    if (wParam == 2) {
        // Joined before m_jobs is cleared, so the worker no longer touches the jobs being freed.
        m_worker.Join();
        ShowMessageBox(m_hWnd, GetLangText(lParam == 1 ? 560 : 561).GetString(),
                       lParam == 1 ? MB_ICONINFORMATION : MB_ICONWARNING);
        m_jobs.clear();
        m_busy = false;
        UpdateControls();
    }
    return 0;
}

void CKWFConverterDlg::StopWorker()
{
    // Closing during a batch waits for the file in hand; the worker then posts nothing more.
    m_worker.RequestStop();
    // Both the destructor and DestroyWindow call this, so it runs twice when the window is
    // destroyed first.
    m_worker.Join();
}

BOOL CKWFConverterDlg::DestroyWindow()
{
    StopWorker();
    return CConverterDialog::DestroyWindow();
}

} // namespace kwfconverter
