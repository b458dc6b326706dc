// The main dialog around its modal dialogs: the companion thread of the common file dialogs, the background
// dialog, and the interludes the canvases and the camera window ask for.
#include <atomic>
#include <cwchar>
#include <thread>

#include "board/app/SLW300Dlg.h"
#include "board/panels/DlgBgPattern.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MonitorList.h"
#include "platform/window/Clock.h"
#include "platform/window/ClockWait.h"

namespace {

constexpr uint64_t kCompanionFirstWaitMs = 1000;
constexpr uint64_t kCompanionPeriodMs = 500;
constexpr int kCompanionMinOsCode = 602;

}  // namespace

// ---- the file-dialog companion -------------------------------------------------------------------------------

void KeepOperationStatusOnTop(void* mainDialog)
{
    auto* dialog = static_cast<CSLW300Dlg*>(mainDialog);
    if (!dialog)
        return;
    // Only the stop flag is read here; the thread touches nothing else of the program.
    std::atomic<bool>& stop = dialog->m_bCompanionStop;
    // The first second counts from the dialog's start, however late this thread got to run.
    if (platform::clock::WaitUntilOrStop(dialog->m_nCompanionStartMs.load() + kCompanionFirstWaitMs, stop))
        return;
    while (!stop.load()) {
        CArray<HWND, const HWND&> windows;
        WINDOW_CLASS_SEARCH search;
        std::wcscpy(search.className, L"OperationStatusWindow");
        search.result = &windows;
        ::EnumWindows(EnumWindowsByClassProc, reinterpret_cast<LPARAM>(&search));
        for (INT_PTR i = 0; i < windows.GetSize(); ++i)
            ::SetWindowPos(windows[i], HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
        if (platform::clock::WaitUntilOrStop(platform::clock::NowMs() + kCompanionPeriodMs, stop))
            return;
    }
}

struct CSLW300Dlg::FileDialogCompanion {
    std::thread thread;
    std::atomic<bool> finished{false};
};

BOOL CSLW300Dlg::StartFileDialogCompanion()
{
    StopFileDialogCompanion();
    if (GetOSVersionCode() < kCompanionMinOsCode)
        return FALSE;
    m_bCompanionStop.store(false);
    m_nCompanionStartMs.store(platform::clock::NowMs());
    auto companion = std::make_shared<FileDialogCompanion>();
    const DWORD uiThread = ::GetCurrentThreadId();
    FileDialogCompanion* state = companion.get();
    companion->thread = std::thread([this, state, uiThread] {
        KeepOperationStatusOnTop(this);
        state->finished.store(true);
        // Wakes the stopping thread if it waits for messages the companion sent.
        ::PostThreadMessageW(uiThread, WM_NULL, 0, 0);
    });
    m_pFileDialogCompanion = std::move(companion);
    return TRUE;
}

void CSLW300Dlg::StopFileDialogCompanion()
{
    std::shared_ptr<FileDialogCompanion> companion = std::move(m_pFileDialogCompanion);
    if (!companion)
        return;
    platform::clock::StopWait(m_bCompanionStop);
    // The companion may be moving one of this thread's windows, which waits for this thread to answer; answer
    // until it has ended instead of sleeping a fixed time and hoping it did.
    while (!companion->finished.load())
        ::WaitMessage();
    if (companion->thread.joinable())
        companion->thread.join();
}

// ---- interludes ----------------------------------------------------------------------------------------------

BOOL CSLW300Dlg::BeginModalInterlude()
{
    ReleaseAllContacts();
    EnableToolWindows(FALSE, TRUE);
    const int mouseBefore = m_nMouseState;
    if (mouseBefore == 0) {
        ShowSystemCursor(1);
        ShowDeviceCursors(0);
    }
    // No stroke starts while the camera's question or dialog is up.
    m_bStrokeInputBlocked = 1;
    return mouseBefore != 0 ? TRUE : FALSE;
}

void CSLW300Dlg::EndModalInterlude(BOOL keepCursor)
{
    m_bStrokeInputBlocked = 0;
    EndModalUi(keepCursor);
}

void CSLW300Dlg::SetModalDialogFlag(int on)
{
    // A document handed over by a second instance waits while it is set.
    m_bDialogRunning = static_cast<BYTE>(on != 0);
}

int CSLW300Dlg::BeginModalUi(int device, CWnd* canvas)
{
    return BeginModalUi(device, dynamic_cast<CDlgCanvas*>(canvas));
}
