#include "board/panels/MainDialogServices.h"
#include "platform/base/CString.h"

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
