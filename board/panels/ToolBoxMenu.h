// The tool box's own drop-down menu: the mode menu (whiteboard, annotation, mouse, with a check on the current
// mode) and the capture menu (full screen, select area). Items are tool buttons whose pictures the menu composes
// from an icon, a language text and the check mark; a chosen item goes on as a command record.
#pragma once

#include "board/panels/DlgToolBoxBase.h"

class CToolBoxMenu : public CDlgToolBoxBase {
public:
    CToolBoxMenu();
    ~CToolBoxMenu() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override { ForwardCommand(command); }

    // Kind 1 the mode menu, 2 the capture menu (always at the normal size); any other kind does nothing.
    void ShowMenu(int kind, int size);
    void BuildModeMenu();
    void BuildCaptureMenu();
    // Measures the item (measureOnly) or paints its pictures, at both sizes.
    void BuildMenuItemImages(CButtonInfo& item, int checkColumn, int measureOnly, int checked, int disabled);
    // Measures, or paints into target when given, the icon and text of an item; FALSE when it has neither.
    BOOL ComposeMenuItem(bool rightToLeft, int size, Gdiplus::Bitmap* target, int* width, int* height, int icon,
                         const CString& text, int disabled);
    // The bounding box of a text in the menu font (bold) for an item of that height; FALSE for an empty text.
    BOOL MeasureMenuText(const CString& text, int height, float* boxWidth, float* boxHeight);

    int m_bInitialized = 0;
    SIZE m_sizeMenu[2][3]{};
    int m_nMenuKind = 0;
    int m_nMenuSize = 1;
    CButtonInfoArray m_arrModeItems;
    CButtonInfoArray m_arrCaptureItems;
    int m_nCheckedMode = 0;
    int m_bCaptureAreaDisabled = 0;
};
