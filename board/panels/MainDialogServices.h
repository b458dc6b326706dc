// What the panels and controls need of the main dialog: its state and a few calls. The main dialog registers
// itself when it exists; until then GetMainDialog() is null and the panels act on plain mouse input.
#pragma once

#include "platform/window/WinUser.h"

class CMgrSettingData;
class CMouseInfo;
class CWnd;
class ICanvasServices;

class IMainDialogServices {
public:
    virtual ~IMainDialogServices() = default;
    // 0 desktop annotation, 1 mouse, 2 whiteboard.
    virtual int GetMode() const = 0;
    // 0 desktop overlay, 1 full-screen whiteboard, 2 whiteboard in the framed window.
    virtual int GetScreenKind() const = 0;
    // 1: the system cursor is shown and controls act on the mouse messages they get; 0: they act only on input
    // the main dialog routes to them.
    virtual int GetMouseState() const = 0;
    // The main dialog's window (target of the WM_CLOSE a panel passes on).
    virtual HWND GetMainWindow() const = 0;
    // The screen area in use by the display selection.
    virtual void GetScreenRect(RECT* rect) const = 0;

    // Tool box and its sub-panels. The defaults stand for a main dialog that has none of these.
    // Hides the Other tools, eraser, formatting and pen-settings panels, the tool-box menu and the notification.
    virtual void HideSubPanels() {}
    // Takes the pressed look off the tool box's Pen Settings and Formatting buttons.
    virtual void ResetPanelButtons() {}
    // Closes the quick tool bars of a device (-1: of every device).
    virtual void CloseQuickToolBars(int /*device*/) {}
    // Kind 1 the mode menu, 2 the capture menu, 0 (or show 0) hides the menu.
    virtual void ShowToolBoxMenu(int /*kind*/, int /*show*/) {}
    // The device of the current command becomes the device that gave the last input.
    virtual void SetCommandDeviceToLastInput() {}
    // A device's record, or null for an index outside the device table (-1 included).
    virtual CMouseInfo* GetDeviceInfo(int /*device*/) { return nullptr; }
    // The tool group and the tool-box button of a device in the table; FALSE (nothing written) for any other.
    virtual BOOL GetDeviceToolButtons(int /*device*/, int* /*group*/, int* /*button*/) { return FALSE; }
    // The whiteboard window's rectangle on screen; FALSE and an empty rectangle while it has no window.
    virtual BOOL GetWhiteboardWindowRect(RECT* rect) const
    {
        if (rect)
            *rect = RECT{0, 0, 0, 0};
        return FALSE;
    }
    // The eraser sub-panel (null while it has no window).
    virtual CWnd* GetEraserPanel() { return nullptr; }
    // Marks the canvas of the current mode for a full re-render and invalidates it.
    virtual void RerenderCanvas() {}
    // The settings record of the run (null before the application has one).
    virtual CMgrSettingData* GetSettings() { return nullptr; }

    // ---- what the screen tools (spotlight, shade, magnifiers) ask of the main dialog ----
    // 0: the primary display and the monitor right of it; other values: one display or the whole desktop.
    virtual int GetDisplaySelection() const { return 1; }
    // The monitor that holds the tool box.
    virtual void GetToolBoxMonitorRect(RECT* rect) const { GetScreenRect(rect); }
    // The canvas in use and the camera window's canvas; null when there is none.
    virtual ICanvasServices* GetCurrentCanvas() const { return nullptr; }
    virtual ICanvasServices* GetCameraCanvas() const { return nullptr; }
    // An overlay window that goes: the main dialog forgets it as its current, shade and spotlight window.
    virtual void ForgetOverlayWindow(CWnd* window) { (void)window; }
    // The page area inside the whiteboard window in screen coordinates; empty while it has no client area.
    virtual void GetWhiteboardPageRect(RECT* rect) const
    {
        if (rect)
            *rect = RECT{0, 0, 0, 0};
    }
    // SW_SHOW shows the device pointer windows hidden by the last other call, which hid them all.
    virtual void ShowDeviceCursors(int show) { (void)show; }
    // Brings every device pointer window up to date with the mouse state and the window under it.
    virtual void UpdateDeviceCursors() {}
    // Whether the current spotlight or shade shows its black or grey at that point of its window.
    virtual BOOL IsPointOnShade(POINT point) const
    {
        (void)point;
        return FALSE;
    }
    // Centres the window on the monitor of the tool box, keeping its size; FALSE for no window.
    virtual BOOL CenterWindowOnToolBoxMonitor(HWND window);
    // 1 while the magnifier shows the camera view; the camera window's drawing state (1: its Drawing tool is on).
    virtual BOOL IsMagnifierOverCamera() const { return FALSE; }
    virtual int GetCameraDrawingState() const { return 0; }
    // 1 while the pointer over the tool box or the magnifier was given the system cursor in routed mode.
    virtual BOOL IsSystemCursorLent() const { return FALSE; }
};

IMainDialogServices* GetMainDialog();
// The main dialog registers itself once it exists and unregisters (null) before it goes.
void SetMainDialog(IMainDialogServices* dialog);
