// The tool box's pen-settings sub-panel: the pen and six widths, the highlighter and six widths, and the shapes,
// in three rows with a mark beside the row of the current tool.
#pragma once

#include "board/panels/DlgToolBoxBase.h"

class CDlgToolBoxSubPanelPenSettings : public CDlgToolBoxBase {
public:
    CDlgToolBoxSubPanelPenSettings();
    ~CDlgToolBoxSubPanelPenSettings() override;

    BOOL OnInitDialog() override;
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override;
    void OnShowWindow(BOOL show, UINT status) override;
    // Checks exactly one of the width and shape buttons (422..433, 229..235); any other id changes nothing.
    void CheckButton(int id);

    BOOL m_bInitialized = FALSE;
    int m_nSize = 1;
    // 0 pen, 1 highlighter, 2 shapes; 3..5 (eraser, text, select) put the mark at the top.
    int m_nActiveRow = 0;
    CButtonInfoArray m_arrButtonInfo;
    SIZE m_sizePanel[2]{};
    Gdiplus::Bitmap* m_pBackground[2]{};
};
