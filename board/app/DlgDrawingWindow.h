// The whiteboard's host windows: the framed whiteboard window (a resizable top-level window with a menu bar, an
// accelerator table and a status bar, whose placement is remembered between runs) and the bare full-screen host.
// Also the hidden owner window of the magnifiers and the two rectangle helpers the main dialog's layout uses.
#pragma once

#include "board/panels/PanelTypes.h"
#include "platform/window/AfxCmdUI.h"
#include "platform/window/AfxControls.h"
#include "platform/window/AfxDialog.h"
#include "platform/window/AfxStatusBar.h"

class CDlgCanvas;
class CDataExchange;

// Dialog templates 142 (framed window), 149 (full-screen host) and 158 (check message), menu 143 and
// accelerator table 145. Safe to call more than once.
void RegisterDrawingWindowResources();

// Shrinks `rect` to the main dialog's screen area and shifts it inside (the area's top counts as 0). Nothing
// changes without a main dialog.
void ClampRectToScreen(RECT* rect);
// The rectangle of a w x h page letterboxed into `area`, shrunk by one pixel on every side; empty when the
// area or the page has no positive size.
RECT FitRectToAspectInset(RECT area, int w, int h);

class CDlgDrawingWindow : public CDialog, public CCmdUITarget {
public:
    static constexpr UINT kTemplateId = 142;
    static constexpr UINT kMenuId = 143;
    static constexpr UINT kAcceleratorId = 145;
    static constexpr int kDrawingHostId = 1104;
    // The smallest drawing area the window may be sized to.
    static constexpr int kMinDrawingWidth = 800;
    static constexpr int kMinDrawingHeight = 500;
    // Commands posted to the window travel as command + this.
    static constexpr int kCommandOffset = 1000;
    // Sent to the main dialog after a resize and after a move that leave the window not minimised.
    static constexpr UINT kMsgResized = WM_APP + 401;
    static constexpr UINT kMsgMoved = WM_APP + 402;
    static constexpr UINT_PTR kTimerActivated = 1;

    CDlgDrawingWindow(CWnd* parent = nullptr);
    ~CDlgDrawingWindow() override;
    CDlgDrawingWindow(const CDlgDrawingWindow&) = delete;
    CDlgDrawingWindow& operator=(const CDlgDrawingWindow&) = delete;

    // Creates the window from template 142.
    BOOL Create(CWnd* parent);
    using CDialog::Create;

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;

    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMove(int x, int y) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    BOOL OnHelpInfo(HELPINFO* info) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnRButtonDown(UINT flags, POINT point) override;
    void OnNcLButtonDown(UINT hitTest, POINT point) override;
    void OnNcRButtonDown(UINT hitTest, POINT point) override;
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override;
    void OnDestroy() override;

    // Posts {command + 1000, 2, 0} to this window and invalidates it; 0 when the record cannot be made.
    int PostCommand(int command);
    // Keeps the tool bar size and moves the drawing host over the drawing area (to an empty rectangle at 0, 0
    // while minimised).
    void LayoutDrawingArea(int toolBarSize);
    // The client area above the status bar; empty while minimised.
    RECT GetDrawingRect();
    // The command callback and its context, installed by the main dialog.
    void SetCommandCallback(PanelCommandCallback callback, void* context);

    // ---- members, in the order of the window's record ----
    HICON m_hIcon = nullptr;
    CDlgCanvas* m_pCanvas = nullptr;  // the whiteboard canvas hosted here; not owned
    CStatic m_wndDrawingHost;
    CStatusBar m_wndStatusBar;
    HACCEL m_hAccel = nullptr;
    int m_nToolBarSize = 0;
    PanelCommandCallback m_pfnCommand = nullptr;
    void* m_pCommandContext = nullptr;
    int m_nFrameExtraWidth = 0;
    int m_nFrameExtraHeight = 0;
    int m_bRepaintChildren = 0;
    RECT m_rcLastWindow{0, 0, 0, 0};

    // Set from a minimise that hid a visible magnifier until the next restore, for the whole process.
    static int s_bMagnifierHiddenByMinimize;

protected:
    // The placement values under the settings key; tests replace them to make a read or write fail.
    virtual BOOL ReadPlacementValue(LPCWSTR name, int& value);
    virtual BOOL WritePlacementValue(LPCWSTR name, int value);

private:
    // The calls of a press on the window or its frame: sub panels, quick tool bars and edit menus close.
    void CloseTransientPanels(BOOL commitText);
    void StorePlacement();
    void FreeQueuedCommands();
};

// The full-screen host of the whiteboard canvas: a bare pop-up over the screen area.
class CDlgDrawingWindowFull : public CDialog {
public:
    static constexpr UINT kTemplateId = 149;

    CDlgDrawingWindowFull(CWnd* parent = nullptr);
    ~CDlgDrawingWindowFull() override;

    // Creates the window from template 149.
    BOOL Create(CWnd* parent);
    using CDialog::Create;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
};

// A window without behaviour, kept hidden as the owner of the magnifier windows.
class CDlgDummyParent : public CWnd {
public:
    CDlgDummyParent() = default;
    ~CDlgDummyParent() override = default;
};
