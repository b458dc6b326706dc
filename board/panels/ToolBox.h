// The main floating tool box: five button layouts, each small or normal and landscape or portrait (20 faces).
// It translates Mode and Capture into the tool-box menu, Pen Settings into the current pen kind and a colour
// button into the colour command of that kind, mirrors the tool of the device that used it last, and can be
// dragged by its background with the mouse or a routed pen.
#pragma once

#include "board/panels/DlgToolBoxBase.h"

class CToolBox : public CDlgToolBoxBase {
public:
    static constexpr int kLayouts = 5;
    static constexpr int kTables = kLayouts * 2;

    explicit CToolBox(CWnd* parent = nullptr);
    ~CToolBox() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override;

    // Picks the layout for a mode (0 annotation, 1 mouse, 2 whiteboard) and the room in the area; 999 as size or
    // orientation keeps the current one.
    void FitLayout(int mode, int size, int orientation, RECT area);
    void SetLayout(int layout, int size, int orientation);
    // (0, 0, width, height) of the box for a screen kind; empty before initialisation.
    RECT GetLayoutRect(int screenKind, int size, int orientation) const;
    void UpdateToolButtons(int device, int refresh, int id);
    void SetPenSettingsImage(int penKind, int buttonId);
    void CheckToolButton(int buttonId);
    void ArrangeColorButtons(int penKind);
    static int GetColorIndex(int penKind, int buttonId);
    void RestorePosition(RECT area);
    BOOL EndDrag(int device);

    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnMove(int x, int y) override;

    int m_bInitialized = 0;
    int m_nPenKind = 0;
    int m_nColorButton = 209;
    int m_nToolButton = 209;
    int m_nShapeButton = 229;
    int m_nLayout = 0;
    int m_nSize = 1;
    int m_nOrientation = 0;
    CButtonInfoArray m_arrButtonTables[kTables];
    SIZE m_sizeLayout[2][kLayouts][2]{};
    Gdiplus::Bitmap* m_pBackground[20]{};
    int m_bDragging = 0;
    POINT m_ptDragCursor{0, 0};
    POINT m_ptDragOffset{0, 0};
    int m_nDragDevice = -1;
    int m_bDragRouted = 0;

private:
    void BuildButtonTables();
    void LoadButtonImages(CButtonInfo& info, int size);
    Gdiplus::Bitmap* LoadPicture(int id);
    void DrawGrips(Gdiplus::Bitmap* background, int size, int orientation);
    void SetMultiState(int id, int state);
    // The colour slot n of the current face.
    POINT SlotPosition(int slot) const;
    void StoreToolBoxPosition(int x, int y);

    POINT m_ptSlot0[2][kLayouts][2]{};
};
