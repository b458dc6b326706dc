// The small notice and yes / no question with a "do not show again" check box. Six kinds share it, each with
// its icon, texts, buttons and the settings value that remembers the check box.
#pragma once

#include "platform/window/AfxControls.h"
#include "platform/window/AfxDialog.h"

class CDataExchange;

class CDlgDrawingCheckMsg : public CDialog {
public:
    static constexpr UINT kTemplateId = 158;
    static constexpr int kNoButtonId = 1002;
    static constexpr int kMessageId = 1125;
    static constexpr int kCheckBoxId = 1124;

    // Kinds: 0 multi-user notice, 1 clear-screen question, 2 automatic clear-screen question, 3 recording
    // finished (the caller's text), 4 camera without audio, 5 display change. Others behave as 1.
    enum Kind {
        kMultiUserOff = 0,
        kScreenClear = 1,
        kAutoScreenClear = 2,
        kRecordingCompleted = 3,
        kAudioNotSupported = 4,
        kDisplayChanged = 5,
    };

    struct Position {
        int x;
        int y;
    };

    CDlgDrawingCheckMsg(CWnd* parent = nullptr);
    ~CDlgDrawingCheckMsg() override;

    // Modeless (the display-change notice): creates the window from template 158.
    BOOL Create(CWnd* parent);
    using CDialog::Create;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    BOOL OnHelpInfo(HELPINFO* info) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnShowWindow(BOOL show, UINT status) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The settings value of a kind (kinds outside 0..5 use kind 1's).
    static LPCWSTR RegistryValueName(int kind);
    // True for the kinds asked as a yes / no question (1, 2 and the unknown ones).
    static bool IsQuestion(int kind);

    // ---- members, in the order of the dialog's record ----
    CButton m_chkDontShow;
    CButton m_btnOK;
    CButton m_btnCancel;
    CButton m_btnNo;
    int m_nKind = 0;
    HICON m_hIcon = nullptr;
    CString m_strMessage;  // kind 3's text
    Position* m_pPosition = nullptr;  // kind 1's place; not owned

    // Set when the initialisation found the stored value 1: the dialog ended (modal) or stays hidden
    // (modeless) without being shown.
    BOOL m_bSuppressed = FALSE;

protected:
    // The kind's settings value; tests replace them to make a read or write fail.
    virtual BOOL ReadStoredValue(int& value);
    virtual BOOL WriteStoredValue(int value);

private:
    // Stores the check box and ends with `result`.
    void StoreAndEnd(int result);
    void LayoutButtons();
    void PlaceDialog();
};
