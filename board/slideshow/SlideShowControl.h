// Finds the presentation program's show window and drives the running show through slwshow, one short worker
// thread per command. One lives in the slide-show bar; the show start builds a temporary one.
#pragma once

#include <atomic>
#include <thread>

#include "platform/window/WinUser.h"

class CSlideShowControl {
public:
    CSlideShowControl() = default;
    ~CSlideShowControl();
    CSlideShowControl(const CSlideShowControl&) = delete;
    CSlideShowControl& operator=(const CSlideShowControl&) = delete;

    // The running program's major version, asked again while it is not known (0 or less).
    int GetOfficeVersion();
    // A show window exists: versions 11, 12 and 14 show their slides in a "paneClassDC" child of the
    // "screenClass" window; other versions need the "screenClass" window alone.
    BOOL IsShowRunning();
    // The pane's rectangle where there is one, else the show window's; FALSE without a show window.
    BOOL GetShowWindowRect(RECT* rect);
    // Brings the show window to the foreground (up to 50 tries, 40 ms apart).
    void ActivateShowWindow();
    // Starts the worker for the command and arguments set; FALSE (nothing started) while one runs.
    BOOL StartWorker();
    static void ThreadProc(CSlideShowControl* control);
    bool IsBusy() const { return m_nBusy.load() != 0; }

    // The commands of the bar's buttons that drive the show (previous 350, next 351, End Show 357).
    void OnSlideCommand(int id);

    std::atomic<int> m_nOfficeVersion{0};
    std::atomic<int> m_nBusy{0};
    int m_nCommand = 0;
    COLORREF m_crColor = 0;
    int m_nPointerType = 0;
    HWND m_hOwnerWnd = nullptr;

private:
    std::thread m_worker;
};

// Types one Esc key (press and release); up to 100 tries 16 ms apart while the input is refused.
int SendEscapeKey();
