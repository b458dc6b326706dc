#include "board/panels/MainDialogServices.h"
#include "platform/base/CString.h"

#include <cstdlib>

#include "board/services/DIB.h"
#include "platform/window/Screen.h"

namespace {
// Panels run on the user-interface thread only, as the main dialog does.
IMainDialogServices* g_mainDialog = nullptr;
}  // namespace

IMainDialogServices* GetMainDialog() { return g_mainDialog; }
void SetMainDialog(IMainDialogServices* dialog) { g_mainDialog = dialog; }

BOOL IMainDialogServices::CenterWindowOnToolBoxMonitor(HWND window)
{
    if (!window)
        return FALSE;
    RECT monitor{};
    GetToolBoxMonitorRect(&monitor);
    RECT rc{};
    ::GetWindowRect(window, &rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    ::MoveWindow(window, monitor.left + (monitor.right - monitor.left - w) / 2, monitor.top + (monitor.bottom - monitor.top - h) / 2, w, h, TRUE);
    return TRUE;
}

CString IMainDialogServices::GetChosenPicturePath() const { return CString(); }
BOOL IMainDialogServices::CaptureScreen(CDIB* target)
{
    if (!target || !target->m_hDC)
        return FALSE;
    RECT area{0, 0, 0, 0};
    GetScreenRect(&area);
    platform::screen::Compose();
    HDC screen = ::GetDC(nullptr);
    if (!screen)
        return FALSE;
    const BOOL ok = ::BitBlt(target->m_hDC, 0, 0, target->m_nWidth, std::abs(target->m_nHeight), screen, area.left,
                             area.top, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
    return ok;
}

INT_PTR IMainDialogServices::ShowRecordingCheckMessage(HWND owner, int kind, const CString& text)
{
    (void)kind;
    return ::MessageBoxW(owner, text, L"", MB_OK);
}
