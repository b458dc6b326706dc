// The base of every tool panel: the layer of CDlgLayeredBase plus the panel's tool buttons and images. A click
// on a button arrives as WM_APP+100 with a heap command record; the panel translates it (OnButtonCommand) and
// hands it to the callback its owner installed.
#pragma once

#include "board/panels/DlgLayeredBase.h"
#include "board/panels/PanelTypes.h"
#include "board/panels/ToolBoxButton.h"

class CDlgToolBoxBase : public CDlgLayeredBase {
public:
    struct RESOURCE_DATA {
        UINT nID;
        Gdiplus::Bitmap* pBitmap;
    };

    CDlgToolBoxBase(UINT templateId, CWnd* parent);
    ~CDlgToolBoxBase() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void DrawLayer(CDIB* layer) override;
    // Each panel's translation of a command; see ForwardCommand for the plain one.
    virtual void OnButtonCommand(COMMAND_DATA* command) = 0;

    void OnTimer(UINT_PTR idEvent) override;
    BOOL OnHelpInfo(HELPINFO* info) override;
    void OnDestroy() override;

    void OnPanelCommand(COMMAND_DATA* command, WPARAM wParam);
    void AddResource(UINT id, Gdiplus::Bitmap* bitmap);
    // Replaces all buttons by one per entry at size 0 (small) or 1 (normal), then draws and shows the layer.
    void CreateButtons(CButtonInfoArray* table, int size);
    void DeleteButtons();
    CToolBoxButton* FindButton(int id);
    void SetButtonCheck(int id, int checked);
    void InvalidateButtons();
    void SetButtonsNoActivate();
    void MoveButton(int id, POINT position);
    // Keeps the panel on the main dialog's screen area; TRUE when it had to move.
    BOOL ClampToWorkArea();

    CPtrArray m_arrButtons;
    PanelCommandCallback m_pfnCommand = nullptr;
    void* m_pCommandContext = nullptr;
    HWND m_hOwnerWnd = nullptr;
    CArray<RESOURCE_DATA, RESOURCE_DATA> m_arrResources;

    // Hides a popup panel when the application loses activation.
    static constexpr UINT_PTR kTimerHideInactive = 1;

protected:
    // The plain OnButtonCommand: passes a copy of the record to the callback when both it and its context are set.
    void ForwardCommand(COMMAND_DATA* command);

private:
    // Records posted to this panel and not yet handled are freed with it.
    void FreeQueuedCommands();
};

// A ready-made layered window with a plain background: none (kind 0), a solid colour (2) or a picture (3),
// optionally passing its mouse messages to another window.
class CDlgLayeredWindow : public CDlgToolBoxBase {
public:
    CDlgLayeredWindow();
    ~CDlgLayeredWindow() override;

    BOOL OnInitDialog() override;
    void DrawLayer(CDIB* layer) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnButtonCommand(COMMAND_DATA* command) override;

    int m_nBackKind = 0;
    DWORD m_crBack = 0;  // ARGB
    CDIB m_dibBack;
    HWND m_hMouseTarget = nullptr;
};
