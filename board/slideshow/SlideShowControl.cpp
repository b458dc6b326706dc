#include "board/slideshow/SlideShowControl.h"

#include "board/panels/MainDialogServices.h"
#include "board/slideshow/ShowWindowClass.h"
#include "board/slideshow/SlideShowSeams.h"
#include "platform/window/Clock.h"

namespace {

constexpr wchar_t kShowClass[] = L"screenClass";
constexpr wchar_t kPaneClass[] = L"paneClassDC";

bool NeedsPane(int version) { return version == 11 || version == 12 || version == 14; }

HWND ShowWindowOf()
{
    RegisterShowWindowClass();
    return FindWindowW(kShowClass, nullptr);
}

}  // namespace

CSlideShowControl::~CSlideShowControl()
{
    if (!m_worker.joinable())
        return;
    // The worker may be waiting for this thread to take its window changes; answer them until it is done.
    while (m_nBusy.load()) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::yield();
    }
    m_worker.join();
}

int CSlideShowControl::GetOfficeVersion()
{
    if (m_nOfficeVersion.load() <= 0)
        m_nOfficeVersion = SlideShowLibrary().GetOfficeVersionCore();
    return m_nOfficeVersion.load();
}

BOOL CSlideShowControl::IsShowRunning()
{
    const int version = GetOfficeVersion();
    HWND show = ShowWindowOf();
    if (!show)
        return FALSE;
    if (NeedsPane(version))
        return FindWindowExW(show, nullptr, kPaneClass, nullptr) ? TRUE : FALSE;
    return TRUE;
}

BOOL CSlideShowControl::GetShowWindowRect(RECT* rect)
{
    HWND show = ShowWindowOf();
    if (!show || !rect)
        return FALSE;
    HWND pane = FindWindowExW(show, nullptr, kPaneClass, nullptr);
    return GetWindowRect(pane ? pane : show, rect);
}

void CSlideShowControl::ActivateShowWindow()
{
    if (!ShowWindowOf() || !IsShowRunning())
        return;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    for (int attempt = 0; attempt < 50; ++attempt) {
        HWND show = ShowWindowOf();
        if (show) {
            SetForegroundWindow(show);
            SetActiveWindow(show);
        }
        show = ShowWindowOf();
        if (show && IsShowRunning() && GetForegroundWindow() == show) {
            SetFocus(show);
            return;
        }
        Sleep(40);
    }
}

BOOL CSlideShowControl::StartWorker()
{
    // Busy is taken before the thread starts, so two commands can never start two workers.
    int idle = 0;
    if (!m_nBusy.compare_exchange_strong(idle, 1))
        return FALSE;
    if (m_worker.joinable())
        m_worker.join();  // the last worker has cleared busy and is ending
    try {
        m_worker = std::thread(&CSlideShowControl::ThreadProc, this);
    } catch (const std::system_error&) {
        m_nBusy = 0;
        return FALSE;
    }
    return TRUE;
}

void CSlideShowControl::ThreadProc(CSlideShowControl* control)
{
    if (control->m_hOwnerWnd)
        EnableWindow(control->m_hOwnerWnd, FALSE);
    const int command = control->m_nCommand;
    const bool aroundLang = command != 1 && command != 2;
    if (aroundLang && GetMainDialog())
        SlwLang().Ordinal4(1);
    control->GetOfficeVersion();
    SlideShowLibrary().SlideShowControlCore(command, control->m_nPointerType, control->m_crColor);
    control->ActivateShowWindow();
    if (aroundLang && GetMainDialog())
        SlwLang().Ordinal4(0);
    // The bar is enabled before busy clears: once busy is clear the worker needs nothing of the interface thread,
    // which may then join it.
    if (control->m_hOwnerWnd)
        EnableWindow(control->m_hOwnerWnd, TRUE);
    control->m_nBusy = 0;
    platform::clock::NotifyWaiters();
}

void CSlideShowControl::OnSlideCommand(int id)
{
    if (!IsShowRunning())
        return;
    ActivateShowWindow();
    if (IsBusy())
        return;
    if (id == 350 || id == 351) {
        m_nCommand = id == 350 ? 2 : 1;
        StartWorker();
    } else if (id == 357) {
        // The show window is another program's window that the window manager never activates, so an Esc typed
        // for it may land elsewhere; the show's own controller ends it instead.
        m_nCommand = 6;
        StartWorker();
    }
}

int SendEscapeKey()
{
    const WORD scan = 0x01;  // the Esc key's scan code
    for (DWORD flags : {DWORD{KEYEVENTF_EXTENDEDKEY}, DWORD{KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP}}) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (KeyboardInput().SendKey(VK_ESCAPE, scan, flags))
                break;
            Sleep(16);
        }
    }
    return 0;
}
