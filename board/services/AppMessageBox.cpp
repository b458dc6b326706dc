/*
 * Shows system message boxes through a one-shot CBT hook. ShowMessageBox fills the process-wide
 * BoxState, installs the hook on its own thread and calls MessageBoxW. When the box is activated,
 * the hook rewrites its button words, centres it through the owner and removes itself. The button
 * words are those of the last LoadMessageBoxButtonCaptions call and stay empty until one has run.
 * After the box closes, ShowMessageBox removes a hook that never fired and clears the shared
 * fields; the other functions are standalone helpers for the foreground window, a coarse OS
 * version code and the program's folder read from /proc/self/exe.
 */
#include "board/services/AppMessageBox.h"

#include <unistd.h>

#include <mutex>

#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/AfxWinApp.h"
#include "platform/window/OsVersion.h"

namespace {

// One box at a time per process: the relabel flag, the hook and the routine that installed it.
struct BoxState {
    CString ok, cancel, yes, no;
    // Nonzero makes the hook rewrite the four button captions; ShowMessageBox sets it from its
    // style and force.
    int relabel = 0;
    HHOOK hook = nullptr;
    // The routine whose box is showing; the hook centres the box through it and stores the box's
    // handle in it.
    CAppMessageBox* owner = nullptr;
};

BoxState& Box()
{
    // A function-local static, so there is one state per process, built on the first call.
    static BoxState s;
    return s;
}

CString LookupOrEmpty(const CMgrLanguage& language, TextId id)
{
    CString text;
    // On a failed lookup the text is cleared, so the caption becomes empty rather than whatever
    // Lookup left in it.
    if (!language.Lookup(id, text))
        text.Empty();
    return text;
}

}  // namespace

void LoadMessageBoxButtonCaptions(const CMgrLanguage& language)
{
    BoxState& s = Box();
    s.ok = LookupOrEmpty(language, 207);
    s.cancel = LookupOrEmpty(language, 208);
    s.yes = LookupOrEmpty(language, 205);
    s.no = LookupOrEmpty(language, 206);
}

LRESULT MessageBoxCbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    BoxState& s = Box();
    // Kept before the unhook below clears s.hook, so CallNextHookEx still receives this hook's
    // handle.
    HHOOK hook = s.hook;
    // For HCBT_ACTIVATE, wParam is the window about to be activated; every other CBT code passes
    // straight through.
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        if (s.relabel) {
            // Buttons the box does not have are simply not found.
            SetDlgItemTextW(box, IDOK, s.ok);
            SetDlgItemTextW(box, IDCANCEL, s.cancel);
            SetDlgItemTextW(box, IDYES, s.yes);
            SetDlgItemTextW(box, IDNO, s.no);
        }
        if (s.owner) {
            // With PlaceBox FALSE the box is not centred, but its handle is still recorded.
            if (s.owner->PlaceBox)
                s.owner->CenterWindow(box);
            s.owner->MessageBoxWindow = box;
        }
        // Removed on the first activation, so later windows of the thread are neither relabelled
        // nor moved.
        UnhookWindowsHookEx(s.hook);
        s.hook = nullptr;
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

int CAppMessageBox::ShowMessageBox(HWND owner, LPCWSTR text, UINT style, int force)
{
    MessageBoxShowing = 1;
    MessageBoxWindow = nullptr;
    const CMgrLanguage* language = GetUiLanguage();
    const CString caption = language ? GetLangText(*language, 517) : CString();
    BoxState& s = Box();
    // A plain box (style 0, force 0) keeps the system's button words.
    s.relabel = force != 0 ? force : (style != 0 ? 1 : 0);
    s.owner = this;
    // A thread hook on the calling thread, set before MessageBoxW so that the box's own activation
    // passes through it.
    s.hook = SetWindowsHookExW(WH_CBT, &MessageBoxCbtHook, nullptr, GetCurrentThreadId());
    UINT flags = style;
    if (UiLanguageIsRightToLeft())
        flags |= MB_RTLREADING | MB_RIGHT;
    // Modal: it returns after the box closes, and the hook runs inside this call.
    const int result = ::MessageBoxW(owner, text, caption, flags);
    // A box that was never activated leaves its hook behind: it must not touch the next box.
    if (s.hook) {
        UnhookWindowsHookEx(s.hook);
        s.hook = nullptr;
    }
    s.owner = nullptr;
    MessageBoxWindow = nullptr;
    MessageBoxShowing = 0;
    return result;
}

BOOL CAppMessageBox::CenterWindow(HWND window)
{
    // The monitor-aware placement is used whenever a main window exists and the callback is set,
    // and its result is returned as is.
    if (AfxGetMainWnd() && CenterWindowOnToolBoxMonitor)
        return CenterWindowOnToolBoxMonitor(window);
    if (!window)
        return FALSE;
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    if (!dc)
        return FALSE;
    const int screenWidth = GetDeviceCaps(dc, HORZRES);
    const int screenHeight = GetDeviceCaps(dc, VERTRES);
    ReleaseDC(desktop, dc);
    RECT r;
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Example: a 1920 × 1080 screen and a 400 × 200 box give a top-left corner of (760, 440).
    MoveWindow(window, (screenWidth - w) / 2, (screenHeight - h) / 2, w, h, TRUE);
    return FALSE;
}

void ForceForeground(CWnd* window)
{
    if (!window || !window->m_hWnd)
        return;
    HWND h = window->m_hWnd;
    if (IsIconic(h))
        ShowWindow(h, SW_SHOWNORMAL);
    // The window's last active popup, such as an open dialog, is what gets activated; a null
    // result falls back to the window itself.
    HWND target = GetLastActivePopup(h);
    if (!target)
        target = h;
    const DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    const DWORD targetThread = GetWindowThreadProcessId(target, nullptr);
    // Sharing input state with the thread that owns the foreground window lets SetForegroundWindow
    // take effect; the threads are detached again at the end.
    AttachThreadInput(targetThread, foregroundThread, TRUE);
    DWORD timeout = 0;
    SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    // The lock timeout is set to zero around the call and then restored to the value read just
    // before it.
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDCHANGE);
    SetForegroundWindow(target);
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<LPVOID>(static_cast<uintptr_t>(timeout)),
                          SPIF_SENDCHANGE);
    AttachThreadInput(targetThread, foregroundThread, FALSE);
}

int GetOSVersionCode()
{
    OSVERSIONINFOW info;
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(&info))
        return -1;
    // Examples: 5.1 gives 501, 5.2 gives 500, and 6.3 or any later major version gives 10000.
    if (info.dwMajorVersion < 5)
        return 400;
    if (info.dwMajorVersion == 5)
        return info.dwMinorVersion == 1 ? 501 : 500;
    if (info.dwMajorVersion == 6) {
        switch (info.dwMinorVersion) {
        case 0: return 600;
        case 1: return 601;
        case 2: return 602;
        default: return 10000;
        }
    }
    return 10000;
}

BOOL GetModuleFolderFromPath(const CString& programPath, CString& out)
{
    const std::wstring& p = programPath.Str();
    const size_t slash = p.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return TRUE;
    // A drive letter path gives drive and directory; a Linux path is local from its root. A path without drive
    // letter (a network path) leaves the output as it was.
    const bool drive = p.size() >= 2 && p[1] == L':' && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
    const bool posix = !p.empty() && p[0] == L'/' && !(p.size() >= 2 && p[1] == L'/');
    if (!drive && !posix)
        return TRUE;
    if (drive && slash < 2)
        return TRUE;  // "C:name": no directory
    out = CString(p.substr(0, slash + 1));
    return TRUE;
}

BOOL GetModuleFolder(CString& out)
{
    char buf[4096];
    // readlink writes no terminator, so one byte is kept free for it; on failure out is left as it
    // was and TRUE is returned.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return TRUE;
    buf[n] = 0;
    return GetModuleFolderFromPath(CString(Utf8ToWide(buf)), out);
}
