// The warning box the main dialog shows when the display arrangement changes under the program. It is only ever
// hidden (OK, Enter, Esc, the system close) and shown again with the same text.
#pragma once

#include "platform/window/AfxControls.h"
#include "platform/window/AfxDialog.h"

inline constexpr UINT IDD_MESSAGE = 162;
inline constexpr int IDC_MESSAGE_TEXT = 1125;

class CDlgMessage : public CDialog {
public:
    // 0 resolution changed, 1 the screen cannot be used, 2 a display was disconnected.
    CDlgMessage(CWnd* parent = nullptr);
    ~CDlgMessage() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    int OnCreate(LPCREATESTRUCT cs) override;

    void SetTexts();
    // The text of a kind; empty for an unknown kind.
    static CString TextOfKind(int kind);

    CButton m_btnOK;
    CStatic m_stcText;
    HICON m_hIcon = nullptr;
    int m_nKind = 0;
};
