/*
 * Implements the password prompt and the wait dialog of a document load or save, both built from
 * dialog templates registered in code. The wait dialog's OnInitDialog starts a progress timer and,
 * for a save, blocks the target canvas. It then launches a worker thread that runs RunJob and
 * posts the result back as kResultMessage. WindowProc stores that result and ends the dialog, and
 * OnDestroy or the destructor joins the worker and lifts the block. The prompt runs its own modal
 * loop under a given owner and keeps the typed text in m_password on OK.
 */
#include "board/canvas/DlgFileAccess.h"

#include "board/canvas/DlgCanvas.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/window/AfxDataExchange.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"

namespace {

using platform::window::DialogTemplateDesc;

using platform::window::ChildItem;

void RegisterFileAccessTemplates()
{
    // The static initialiser runs the lambda once, so every constructor may call this while the
    // templates are registered only the first time; sizes are in dialog units.
    static const bool registered = [] {
        DialogTemplateDesc password;
        password.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
        password.cx = 250;
        password.cy = 76;
        password.items.push_back(ChildItem(L"Static", CDlgPassword::kPromptId, 0, 7, 7, 236, 12));
        password.items.push_back(
            ChildItem(L"Edit", CDlgPassword::kEditId, WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 7, 23, 236, 14));
        password.items.push_back(ChildItem(L"Button", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 139, 55, 50, 14, L"OK"));
        password.items.push_back(ChildItem(L"Button", IDCANCEL, WS_TABSTOP, 193, 55, 50, 14, L"Cancel"));
        platform::window::RegisterDialogTemplate(CDlgPassword::kTemplateId, password);

        DialogTemplateDesc wait;
        wait.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
        wait.cx = 160;
        wait.cy = 29;
        wait.items.push_back(ChildItem(PROGRESS_CLASSW, CDlgWaitFileAccess::kProgressId, 0, 7, 7, 146, 15));
        platform::window::RegisterDialogTemplate(CDlgWaitFileAccess::kTemplateId, wait);
        return true;
    }();
    (void)registered;
}

void SetUiFont(CWnd& window)
{
    const CMgrLanguage* language = GetUiLanguage();
    // The language's font is applied only when the language, its font handle and the window all
    // exist; otherwise the window keeps the template font.
    if (language && language->UiFont.GetSafeHandle() && window.m_hWnd)
        window.SetFont(language->UiFont.GetSafeHandle());
}

// The right-to-left layout of the program's dialogs.
int CreateRightToLeft(CWnd& window, int baseResult)
{
    // A -1 from the base OnCreate means creation failed and is passed on. Otherwise the window is
    // mirrored for a right-to-left UI language and 0 reports success.
    if (baseResult == -1)
        return -1;
    if (UiLanguageIsRightToLeft())
        window.ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return 0;
}

}  // namespace

// ---- password prompt ------------------------------------------------------------------------------------------

CDlgPassword::CDlgPassword(CWnd* parent) : CDialog(kTemplateId, parent) { RegisterFileAccessTemplates(); }

INT_PTR CDlgPassword::RunModal(HWND owner)
{
    // A handle that no longer names a window is dropped, and the prompt is created without an
    // owner.
    if (owner && !::IsWindow(owner))
        owner = nullptr;
    if (!CreateFromTemplate(m_nTemplateId, owner, true))
        return IDCANCEL;
    HWND self = m_hWnd;
    INT_PTR result = IDCANCEL;
    // The dialog may already have ended during creation; its result is then taken without entering
    // the loop. Otherwise each message goes through the pre-translate chain of its root owner.
    if (!platform::window::IsDialogEnded(self, &result))
        result = platform::window::RunModalDialog(self, [](MSG& msg) {
            return CWnd::WalkPreTranslateTree(::GetAncestor(msg.hwnd, GA_ROOTOWNER), &msg) != FALSE;
        });
    // The window is hidden and destroyed here if it still exists, so the object can be run again.
    if (::IsWindow(self)) {
        ::ShowWindow(self, SW_HIDE);
        ::DestroyWindow(self);
    }
    m_bModal = false;
    return result;
}

int CDlgPassword::OnCreate(LPCREATESTRUCT cs) { return CreateRightToLeft(*this, CDialog::OnCreate(cs)); }

void CDlgPassword::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kPromptId, m_prompt);
    DDX_Control(dx, kEditId, m_edit);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL CDlgPassword::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (CWnd* w : {static_cast<CWnd*>(this), static_cast<CWnd*>(&m_prompt), static_cast<CWnd*>(&m_edit),
                    static_cast<CWnd*>(&m_ok), static_cast<CWnd*>(&m_cancel)})
        SetUiFont(*w);
    SetWindowText(PanelText(517));
    m_prompt.SetWindowText(PanelText(m_retry ? 516 : 515));
    m_cancel.SetWindowText(PanelText(208));
    m_ok.SetWindowText(PanelText(207));
    CenterWindow();
    m_edit.SetFocus();
    // FALSE because focus was put on the edit explicitly; m_retry picks the prompt text for a
    // repeated ask.
    return FALSE;
}

void CDlgPassword::OnOK()
{
    // The text is read before EndDialog, while the edit still exists.
    m_edit.GetWindowText(m_password);
    EndDialog(IDOK);
}

// ---- wait dialog ----------------------------------------------------------------------------------------------

CDlgWaitFileAccess::CDlgWaitFileAccess(CWnd* parent) : CDialog(kTemplateId, parent) { RegisterFileAccessTemplates(); }

CDlgWaitFileAccess::~CDlgWaitFileAccess() { JoinWorker(); }

void CDlgWaitFileAccess::SetJob(int kind, int screen, int, const CString& path, const wchar_t* imagePath,
                                bool dontRemember)
{
    m_kind = kind;
    m_screen = screen;
    m_path = path;
    m_imagePath = imagePath;
    m_dontRemember = dontRemember;
}

int CDlgWaitFileAccess::OnCreate(LPCREATESTRUCT cs) { return CreateRightToLeft(*this, CDialog::OnCreate(cs)); }

BOOL CDlgWaitFileAccess::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_progress = ::GetDlgItem(m_hWnd, kProgressId);
    SetUiFont(*this);
    SetWindowText(PanelText(517));
    // Resets the result and counter for this run; the bar's range is 0 to 10.
    m_result = 0;
    m_counter = 0;
    ::SendMessageW(m_progress, PBM_SETPOS, 0, 0);
    ::SendMessageW(m_progress, PBM_SETRANGE, 0, MAKELPARAM(0, 10));
    SetTimer(kTimerProgress, kPeriodMs, nullptr);
    IMainDialogServices* main = GetMainDialog();
    if (!main || !main->CenterWindowOnToolBoxMonitor(m_hWnd))
        CenterWindow();
    // A save reads the pages while the windows keep painting them: nothing may change them meanwhile.
    if (m_kind == 2 && main) {
        // Screen 2 selects canvas 1 and any other screen canvas 0, as in RunJob's save, so the
        // blocked canvas is the one being written.
        m_blocked = main->GetDocumentCanvas(m_screen == 2 ? 1 : 0);
        if (m_blocked)
            m_blocked->BeginDocumentSave();
    }
    // The worker posts rather than sends, so the result is handled on the dialog's own thread.
    m_worker = std::thread([this] {
        const int result = RunJob();
        ::PostMessageW(m_hWnd, kResultMessage, static_cast<WPARAM>(result), 0);
    });
    return TRUE;
}

int CDlgWaitFileAccess::RunJob()
{
    // Returns the engine's code for a load or save. It returns 4 when no main dialog or canvas is
    // found, 16 for a path over 258 characters and -1 for any other kind.
    IMainDialogServices* main = GetMainDialog();
    if (m_kind == 1) {
        // Refused before the engine is asked.
        if (m_path.GetLength() > 258)
            return 16;
        CDlgCanvas* canvas = main ? main->GetDocumentCanvas(1) : nullptr;
        return canvas ? canvas->LoadDocument(m_path) : 4;
    }
    if (m_kind == 2) {
        CDlgCanvas* canvas = main ? main->GetDocumentCanvas(m_screen == 2 ? 1 : 0) : nullptr;
        return canvas ? canvas->SaveDocument(m_path, L"image/png", m_imagePath, m_dontRemember) : 4;
    }
    return -1;
}

void CDlgWaitFileAccess::OnTimer(UINT_PTR id)
{
    // Each kPeriodMs tick advances the counter and wraps it to 0, giving a repeating sweep; other
    // timer ids go to the base class.
    if (id == kTimerProgress) {
        if (++m_counter > 11)
            m_counter = 0;
        ::SendMessageW(m_progress, PBM_SETPOS, static_cast<WPARAM>(m_counter), 0);
        return;
    }
    CDialog::OnTimer(id);
}

BOOL CDlgWaitFileAccess::PreTranslateMessage(MSG* msg)
{
    // Only the worker's result ends the dialog.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CDlgWaitFileAccess::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam carries RunJob's return code, which m_result keeps for the caller after the modal
    // run.
    if (message == kResultMessage) {
        m_result = static_cast<int>(wParam);
        EndDialog(IDOK);
        return 0;
    }
    // SC_CLOSE is dropped so the title bar's close box cannot end the wait.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)
        return 0;
    return CDialog::WindowProc(message, wParam, lParam);
}

void CDlgWaitFileAccess::OnDestroy()
{
    // Joining here lifts the canvas block as soon as the dialog closes; the destructor's later
    // JoinWorker then finds nothing left to do.
    KillTimer(kTimerProgress);
    JoinWorker();
    CDialog::OnDestroy();
}

void CDlgWaitFileAccess::JoinWorker()
{
    // The worker ends after posting its result; it is never cut off mid-write.
    if (m_worker.joinable())
        m_worker.join();
    // The block is lifted only after the join, so the save has finished before the canvas resumes.
    if (m_blocked) {
        m_blocked->EndDocumentSave();
        m_blocked = nullptr;
    }
}
