// The tool box's formatting sub-panel: Add Text, Select, Undo, Redo and Clear screen, in one row (landscape) or
// in rows of two, two and one (portrait).
#pragma once

#include "board/panels/DlgToolBoxBase.h"

class CDlgToolBoxSubPanelFormatting : public CDlgToolBoxBase {
public:
    CDlgToolBoxSubPanelFormatting();
    ~CDlgToolBoxSubPanelFormatting() override;

    BOOL OnInitDialog() override;
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override;
    void OnShowWindow(BOOL show, UINT status) override;
    // Checks Add Text for 203 and Select for 206; both unchecked for any other id.
    void CheckToolButton(int id);

    BOOL m_bInitialized = FALSE;
    int m_nSize = 1;
    CButtonInfoArray m_arrButtonInfo[2];  // by orientation
    int m_nOrientation = 0;
    SIZE m_sizePanel[4]{};               // by size x 2 + orientation
    Gdiplus::Bitmap* m_pBackground[4]{};
};
