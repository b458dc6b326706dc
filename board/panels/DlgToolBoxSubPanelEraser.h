// The tool box's eraser sub-panel: large, medium and small eraser in one column.
#pragma once

#include "board/panels/DlgToolBoxBase.h"

class CDlgToolBoxSubPanelEraser : public CDlgToolBoxBase {
public:
    static constexpr int kLarge = 224;
    static constexpr int kMedium = 225;
    static constexpr int kSmall = 226;

    CDlgToolBoxSubPanelEraser();
    ~CDlgToolBoxSubPanelEraser() override;

    BOOL OnInitDialog() override;
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override;
    // Checks exactly the given size button; any other id unchecks all three.
    void SelectEraser(int id);

    BOOL m_bInitialized = FALSE;
    int m_nSize = 1;
    CButtonInfoArray m_arrButtonInfo;
    SIZE m_sizePanel[2]{};
    Gdiplus::Bitmap* m_pBackground[2]{};
};
