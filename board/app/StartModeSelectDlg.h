// The launch-mode chooser shown once at the first start: desktop annotation or whiteboard.
#pragma once

#include "platform/gdi/AfxGdi.h"
#include "platform/window/AfxDialog.h"

class CStartModeSelectDlg : public CDialogEx {
public:
    static constexpr UINT kTemplateId = 32868;
    static constexpr int kDesktopButton = 32869;
    static constexpr int kWhiteboardButton = 32870;
    static constexpr int kTitleText = 1159;
    static constexpr int kHintText = 1160;

    explicit CStartModeSelectDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDesktopAnnotation();
    void OnWhiteboard();

    HICON m_hIcon = nullptr;
    int m_nChoice = 0;  // 0 none, 1 desktop annotation, 2 whiteboard
    CFont m_fontBig;
    CFont m_fontSmall;
};

void RegisterStartModeTemplate();
