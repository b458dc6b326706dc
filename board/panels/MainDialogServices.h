// What the panels and controls need of the main dialog: its state and a few calls. The main dialog registers
// itself when it exists; until then GetMainDialog() is null and the panels act on plain mouse input.
#pragma once

#include "platform/window/WinUser.h"

class CMgrSettingData;
class ICameraCanvas;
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

    // ---- what the camera window asks of the main dialog ----
    // The main dialog's camera canvas, or null while it has none.
    virtual ICameraCanvas* GetCameraDrawingCanvas() { return nullptr; }
    // A new camera canvas owned by `owner` (the modal camera window's own); the caller deletes it. Null when
    // no canvas can be made.
    virtual ICameraCanvas* CreateCameraCanvas(CWnd* owner) { (void)owner; return nullptr; }
    // 1: the camera canvas takes pasted objects and edit commands; 0: the canvas of the current screen.
    virtual int GetActiveCanvas() const { return 0; }
    virtual void SetActiveCanvas(int which) { (void)which; }
    virtual void UpdateUndoRedoButtons() {}
    // Set while the tool windows are disabled for another modal step.
    virtual BOOL AreToolWindowsDisabled() const { return FALSE; }
    // The application's message box, owned by the visible tool window.
    virtual int ShowMessageBox(HWND owner, LPCWSTR text, UINT flags) { return ::MessageBoxW(owner, text, L"", flags); }
    // Ends every panel drag held by an input device and the devices' press states.
    virtual void CancelPointerStates() {}
    // Ends the input in progress on the canvas of the current screen and closes its edit menu.
    virtual void EndScreenCanvasEditing() {}
    virtual BOOL CenterWindowOnToolBoxMonitor(CWnd* window) { (void)window; return FALSE; }
    virtual void HideMagnifier(BOOL onlyCamera) { (void)onlyCamera; }
    // Takes and clears the flag that the system cursor is shown only for a while.
    virtual BOOL TakeTemporarySystemCursor() { return FALSE; }
    virtual void HideSystemCursor(int device) { (void)device; }
    virtual BOOL IsModalCameraRunning() const { return FALSE; }
    virtual void BringToForeground() {}
    // Shows the tool box and the slide-show bar when they were visible before the camera window was minimised.
    virtual void ShowRememberedPanels() {}
};

IMainDialogServices* GetMainDialog();
// The main dialog registers itself once it exists and unregisters (null) before it goes.
void SetMainDialog(IMainDialogServices* dialog);
