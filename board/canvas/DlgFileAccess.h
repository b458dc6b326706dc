// The dialogs of a document load or save: the modal wait dialog whose worker thread reads or writes the document
// while the windows keep painting, and the password prompt the file engine asks for on that worker.
#pragma once

#include <atomic>
#include <thread>

#include "platform/base/CString.h"
#include "platform/window/AfxControls.h"
#include "platform/window/AfxDialog.h"

class CDlgCanvas;

class CDlgPassword : public CDialog {
public:
    static constexpr UINT kTemplateId = 2479;
    static constexpr int kPromptId = 1150;
    static constexpr int kEditId = 1022;

    explicit CDlgPassword(CWnd* parent = nullptr);
    // Runs the prompt modally with `owner` (a window of any thread) as its owner.
    INT_PTR RunModal(HWND owner);

    int OnCreate(LPCREATESTRUCT cs) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    CStatic m_prompt;
    CEdit m_edit;
    CButton m_ok;
    CButton m_cancel;
    unsigned char m_retry = 0;
    CString m_password;
};

class CDlgWaitFileAccess : public CDialog {
public:
    static constexpr UINT kTemplateId = 152;
    static constexpr int kProgressId = 1106;
    static constexpr UINT_PTR kTimerProgress = 1;
    static constexpr UINT kPeriodMs = 300;
    static constexpr UINT kResultMessage = WM_APP + 1;

    explicit CDlgWaitFileAccess(CWnd* parent = nullptr);
    ~CDlgWaitFileAccess() override;
    CDlgWaitFileAccess(const CDlgWaitFileAccess&) = delete;
    CDlgWaitFileAccess& operator=(const CDlgWaitFileAccess&) = delete;

    // kind 1 load (always into the whiteboard canvas), 2 save (the whiteboard canvas for screen 2, else the
    // desktop overlay); the file type is not used.
    void SetJob(int kind, int screen, int fileType, const CString& path, const wchar_t* imagePath,
                bool dontRemember);

    int OnCreate(LPCREATESTRUCT cs) override;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnCancel() override {}
    void OnOK() override {}
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The worker's job, on its own thread.
    int RunJob();

    // ---- members, in the order of the record ----
    std::thread m_worker;
    int m_counter = 0;
    int m_kind = 0;
    int m_screen = 0;
    CString m_path;
    const wchar_t* m_imagePath = nullptr;  // not owned
    bool m_dontRemember = false;
    int m_result = 0;
    HWND m_progress = nullptr;

private:
    void JoinWorker();
    // The canvas whose strokes are held back during a save.
    CDlgCanvas* m_blocked = nullptr;
};
