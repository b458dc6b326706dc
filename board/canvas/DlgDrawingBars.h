// The whiteboard's bars: the title bar across the top of the full-screen whiteboard, the sub bar (insert image,
// background, page list), the page bar (back, next, new page) and the page-number badge inside the page bar.
#pragma once

#include "board/panels/DlgToolBoxBase.h"
#include "platform/base/CString.h"

class CDlgDrawingTitleBar : public CDlgToolBoxBase {
public:
    static constexpr int kHeight = 25;

    CDlgDrawingTitleBar();
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override { ForwardCommand(command); }
    void OnSize(UINT type, int cx, int cy) override;
    void OnMove(int x, int y) override;

    // The full-screen whiteboard's bar: the screen's width, the button at the right, drawn and shown.
    void EnterFullScreen();

    CString m_strTitle;
    CButtonInfoArray m_buttons;

private:
    // Back at the top-left of the screen area, its width by 25.
    void PinToTop();
    bool m_bPinning = false;
};

class CDlgDrawingSubToolbar : public CDlgToolBoxBase {
public:
    CDlgDrawingSubToolbar();
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void DrawLayer(CDIB* layer) override { CDlgToolBoxBase::DrawLayer(layer); }
    void OnButtonCommand(COMMAND_DATA* command) override;

    void SetPageListButton(int shown);

    int m_bInitialized = 0;
    int m_nLayout = 1;
    CButtonInfoArray m_buttons;
    SIZE m_panelSize[2] = {};
};

class CDlgDrawingPageCtrlToolbar : public CDlgToolBoxBase {
public:
    static constexpr int kBadgeGap = 120;

    CDlgDrawingPageCtrlToolbar();
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void DrawLayer(CDIB* layer) override { CDlgToolBoxBase::DrawLayer(layer); }
    void OnButtonCommand(COMMAND_DATA* command) override { ForwardCommand(command); }

    void SetButtonStates(int backDisabled, int nextDisabled, int addDisabled);

    int m_bInitialized = 0;
    int m_nLayout = 1;
    CButtonInfoArray m_buttons;
    SIZE m_panelSize[2] = {};
    RECT m_badgeRect[2] = {};
};

class CDlgDrawingPageNumber : public CDlgToolBoxBase {
public:
    CDlgDrawingPageNumber();
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override { ForwardCommand(command); }

    // What the canvas's page-control update gives the badge: shown, numbers, layer drawn and pushed.
    void SetPageNumbers(int current, int count);

    int m_bInitialized = 0;
    int m_bShow = 1;
    int m_nCurrent = 1;
    int m_nCount = 1;
};
