// What the panels and controls need of the main dialog: its state and a few calls. The main dialog registers
// itself when it exists; until then GetMainDialog() is null and the panels act on plain mouse input.
// Every service is pure: a main dialog that leaves one out does not build (the panel tests use CFakeMainDialog).
#pragma once

#include "platform/window/WinUser.h"

class CDlgCamera;
class CDlgToolBoxBase;
class CMgrSettingData;
class ICameraCanvas;
class CMouseInfo;
class CString;
class CWnd;
class CDIB;
class CDlgCanvas;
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

    // Tool box and its sub-panels.
    // Hides the Other tools, eraser, formatting and pen-settings panels, the tool-box menu and the notification.
    virtual void HideSubPanels() = 0;
    // Takes the pressed look off the tool box's Pen Settings and Formatting buttons.
    virtual void ResetPanelButtons() = 0;
    // Closes the quick tool bars of a device (-1: of every device).
    virtual void CloseQuickToolBars(int /*device*/) = 0;
    // Kind 1 the mode menu, 2 the capture menu, 0 (or show 0) hides the menu.
    virtual void ShowToolBoxMenu(int /*kind*/, int /*show*/) = 0;
    // The device of the current command becomes the device that gave the last input.
    virtual void SetCommandDeviceToLastInput() = 0;
    // A device's record, or null for an index outside the device table (-1 included).
    virtual CMouseInfo* GetDeviceInfo(int /*device*/) = 0;
    // The tool group and the tool-box button of a device in the table; FALSE (nothing written) for any other.
    virtual BOOL GetDeviceToolButtons(int /*device*/, int* /*group*/, int* /*button*/) = 0;
    // The whiteboard window's rectangle on screen; FALSE and an empty rectangle while it has no window.
    virtual BOOL GetWhiteboardWindowRect(RECT* rect) const = 0;
    // The eraser sub-panel (null while it has no window).
    virtual CWnd* GetEraserPanel() = 0;
    // Marks the canvas of the current mode for a full re-render and invalidates it.
    virtual void RerenderCanvas() = 0;
    // The settings record of the run (null before the application has one).
    virtual CMgrSettingData* GetSettings() = 0;

    // ---- documents, backgrounds and dialog placement (other-tools panel, quick tool bars, small dialogs) ----
    // Opens a path: kind 1 as a board document, 2 as a foreign file handed to its own application.
    virtual void StartDocument(int /*kind*/, const CString& /*path*/) = 0;
    // The background chosen in the background dialog (kind 0..18, ARGB colour) for the current page.
    virtual void ApplyBackgroundChoice(CWnd* /*dialog*/, int /*kind*/, DWORD /*color*/) = 0;
    // Centres a window on the tool box's monitor, keeping its size; FALSE for a null window or a main dialog that
    // cannot.
    virtual BOOL CenterWindowOnToolBoxMonitor(HWND window) = 0;
    // The input device that gave the last input (0 the mouse).
    virtual int GetLastInputDevice() const = 0;

    // ---- what the screen tools (spotlight, shade, magnifiers) ask of the main dialog ----
    // 0: the primary display and the monitor right of it; other values: one display or the whole desktop.
    virtual int GetDisplaySelection() const = 0;
    // The monitor that holds the tool box.
    virtual void GetToolBoxMonitorRect(RECT* rect) const = 0;
    // The canvas in use and the camera window's canvas; null when there is none.
    virtual ICanvasServices* GetCurrentCanvas() const = 0;
    virtual ICanvasServices* GetCameraCanvas() const = 0;
    // An overlay window that goes: the main dialog forgets it as its current, shade and spotlight window.
    virtual void ForgetOverlayWindow(CWnd* window) = 0;

    // ---- slide shows: the bar's and the show begin and end's view of the main dialog ----
    // The show window's rectangle, inside which the slide-show bar is kept (empty: no show).
    virtual RECT GetSlideShowBarRect() const = 0;
    virtual void SetSlideShowBarRect(const RECT& /*rect*/) = 0;
    // Set while the bar's menu is open.
    virtual int GetBarMenuOpen() const = 0;
    virtual void SetBarMenuOpen(int /*open*/) = 0;
    // Main dialog state around a show: a file operation runs (a show start is ignored), a dialog runs (set for the
    // whole show with the bar), the bar is in use, the copy of UseSlideshowTool taken at the start, the start left
    // the framed whiteboard window, the open-failure warning is shown.
    virtual int GetFileOperation() const = 0;
    virtual int GetDialogRunning() const = 0;
    virtual void SetDialogRunning(int /*running*/) = 0;
    virtual int GetSlideShowRunning() const = 0;
    virtual void SetSlideShowRunning(int /*running*/) = 0;
    virtual int GetSlideShowState() const = 0;
    virtual void SetSlideShowState(int /*state*/) = 0;
    virtual int GetFramedWindowLeft() const = 0;
    virtual void SetFramedWindowLeft(int /*left*/) = 0;
    virtual int GetOpenFailureBoxShown() const = 0;
    // Window changes of the show begin and end.
    virtual void CloseCameraWindowForShow() = 0;
    virtual void ShowMainDialogWindow(int /*showCommand*/) = 0;
    // Shows (without activation) or hides the tool box and repaints its buttons.
    virtual void ShowToolBoxForShow(int /*show*/) = 0;
    virtual void SetToolBoxLayout(int /*layout*/, int /*size*/, int /*orientation*/) = 0;
    virtual void RegisterToolBoxTouchButtons() = 0;
    // 0 hides the device pointer windows; SW_SHOW shows those the last hiding call hid.
    virtual void ShowDeviceCursors(int /*show*/) = 0;
    virtual void EnterAnnotationMode(int /*device*/, int /*notify*/) = 0;
    virtual void FallBackToMouseMode() = 0;
    virtual void EnterWhiteboardMode(int /*device*/, int /*variant*/, int /*checkSlideShow*/, int /*notify*/) = 0;
    virtual void ShowWhiteboardWindow(int /*showCommand*/) = 0;
    virtual void ShowSubToolbar(int /*showCommand*/) = 0;
    virtual void ShowPageControls(int /*showCommand*/) = 0;
    // The desktop overlay canvas: end its editing; end every panel drag held by an input device and the devices'
    // press states; suspend or resume its painting, clear it, show it, render its current page and invalidate it.
    virtual void EndOverlayEditing() = 0;
    virtual void CancelPointerStates() = 0;
    virtual void SetOverlayPaintSuspended(int /*suspended*/) = 0;
    virtual void ClearOverlay() = 0;
    virtual void ShowOverlay(int /*showCommand*/) = 0;
    virtual void RenderOverlayObjects() = 0;
    virtual void InvalidateOverlay() = 0;
    // ---- what the canvases, the whiteboard bars, the capture frame and the pointer marks ask of it ----
    // Colour depth of the display in bits.
    virtual int GetColorDepth() const = 0;
    // TRUE when a touch unit is in use (windows that take touch register for it).
    virtual BOOL HasTouchSupport() const = 0;
    // TRUE once the document camera's window has been opened in this run.
    virtual BOOL IsCameraWindowOpened() const = 0;
    // The picture size of the camera window of the current screen; FALSE when there is none.
    virtual BOOL GetCameraImageSize(SIZE* size) const = 0;
    // Which canvas edit commands and pasting address: 1 the camera canvas, 0 the canvas of the screen.
    virtual void SetActiveCanvas(int which) = 0;
    // The device of the command a panel is about to raise.
    virtual void SetPanelCommandDevice(int device) = 0;
    // 1 when the tool box lies on the primary monitor, else 2.
    virtual int GetToolBoxMonitor() const = 0;
    // Puts every tool window into the topmost band.
    virtual void SetToolWindowsTopMost() = 0;
    // Device pointer windows follow their devices, the mouse state and the window under them again (after a
    // canvas or magnifier moved one).
    virtual void UpdateDeviceCursors() = 0;
    // A device's pointer window (null when it has none); moving it puts the mark's hot spot on the screen point.
    virtual HWND GetDevicePointerWindow(int device) const = 0;
    virtual void MoveDevicePointer(int device, POINT screen, BOOL fullScreen) = 0;
    // The pointer shows the arrow mark, or the mark of the device's tool again.
    virtual void SetDevicePointerArrow(int device) = 0;
    virtual void UpdateDevicePointerShape(int device) = 0;
    // The page area inside the whiteboard window in screen coordinates; empty while it has no client area.
    virtual void GetWhiteboardPageRect(RECT* rect) const = 0;
    // Whether the current spotlight or shade shows its black or grey at that point of its window.
    virtual BOOL IsPointOnShade(POINT point) const = 0;
    // 1 while the magnifier shows the camera view; the camera window's drawing state (1: its Drawing tool is on).
    virtual BOOL IsMagnifierOverCamera() const = 0;
    virtual int GetCameraDrawingState() const = 0;
    // 1 while the pointer over the tool box or the magnifier was given the system cursor in routed mode.
    virtual BOOL IsSystemCursorLent() const = 0;
    // ---- what the camera window asks of the main dialog ----
    // The main dialog's camera canvas, or null while it has none.
    virtual ICameraCanvas* GetCameraDrawingCanvas() = 0;
    // A new camera canvas owned by `owner` (the modal camera window's own); the caller deletes it. Null when
    // no canvas can be made.
    virtual ICameraCanvas* CreateCameraCanvas(CWnd* owner) = 0;
    // 1: the camera canvas takes pasted objects and edit commands; 0: the canvas of the current screen.
    virtual int GetActiveCanvas() const = 0;
    virtual void UpdateUndoRedoButtons() = 0;
    // Set while the tool windows are disabled for another modal step.
    virtual BOOL AreToolWindowsDisabled() const = 0;
    // The application's message box, owned by the visible tool window.
    virtual int ShowMessageBox(HWND owner, LPCWSTR text, UINT flags) = 0;
    // Ends the input in progress on the canvas of the current screen and closes its edit menu.
    virtual void EndScreenCanvasEditing() = 0;
    virtual void HideMagnifier(BOOL onlyCamera) = 0;
    // Takes and clears the flag that the system cursor is shown only for a while.
    virtual BOOL TakeTemporarySystemCursor() = 0;
    virtual void HideSystemCursor(int device) = 0;
    virtual BOOL IsModalCameraRunning() const = 0;
    virtual void BringToForeground() = 0;
    // Shows the tool box and the slide-show bar when they were visible before the camera window was minimised.
    virtual void ShowRememberedPanels() = 0;
    // ---- what the framed whiteboard window and its menu ask of the main dialog ----
    // Closes the edit menus of the screen's canvas and of the camera canvas; commits both canvases' text input.
    virtual void CloseEditMenus() = 0;
    virtual void CommitTextInputs() = 0;
    // Whether the clipboard holds something the screen's canvas can paste.
    virtual BOOL CanPaste() = 0;
    // Whether the area a partial capture may cover is at least 330 x 330 pixels.
    virtual BOOL IsCaptureAreaLargeEnough() = 0;
    // The tool box window and the magnifier in use; null while there is none.
    virtual CWnd* GetToolBoxWindow() = 0;
    virtual CWnd* GetMagnifierInUse() = 0;
    // The camera window over the current screen (null while none is open).
    virtual CDlgCamera* GetCameraWindowOfScreen() = 0;
    // ---- what stroke input, the page operations and the thumbnail strip ask of it ----
    // Set while a modal question or dialog runs: canvases refuse new strokes.
    virtual int IsStrokeInputBlocked() const = 0;
    // The index of the first touch device record (the slot touch contacts share), -1 when there is none.
    virtual int FindTouchDevice() const = 0;
    // The device that last operated the tool panels (-1 none).
    virtual int GetPanelDevice() const = 0;
    virtual void SetPanelDevice(int device) = 0;
    // Opens the magnifier of a device on a page rectangle of the canvas.
    virtual void ShowMagnifier(int device, RECT rect, int kind, BOOL camera) = 0;
    // The press-and-hold record the framed whiteboard window reads instead of a device's own (1: pending).
    virtual int GetFramedPressAndHold() const = 0;
    // The tool box, the whiteboard's page bar and page-number badge (null while they have no window).
    virtual CDlgToolBoxBase* GetToolBoxPanel() = 0;
    virtual CDlgToolBoxBase* GetPageBar() = 0;
    virtual CDlgToolBoxBase* GetPageBadge() = 0;
    // The picture file the insert-image command chose.
    virtual CString GetChosenPicturePath() const = 0;
    // The canvas of the mode (whiteboard in whiteboard mode, else the overlay); null while there is none.
    virtual ICanvasServices* GetModeCanvas() const = 0;
    // ---- what the canvases' document load, save, export and printing ask of it ----
    // The wait dialog of the file command in progress (the owner of a password prompt); null when none runs.
    virtual HWND GetRunningWaitDialog() const = 0;
    // The canvas of a kind (0 desktop overlay, 1 whiteboard, 2 camera view); null when it has none.
    virtual CDlgCanvas* GetDocumentCanvas(int kind) const = 0;
    // Opens the on-screen keyboard; TRUE when this call started it. Closes it again.
    virtual BOOL ShowOnScreenKeyboard(BOOL bringToFront) = 0;
    virtual void CloseOnScreenKeyboard() = 0;
    // TRUE while the camera window is visible and not minimised.
    virtual BOOL IsCameraWindowShown() const = 0;
    // The desktop picture stored when the whiteboard was entered (null when there is none).
    virtual CDIB* GetStoredDesktopPicture() = 0;
    // `target` (already of the page size) receives the screen from the origin of the screen area in use.
    virtual BOOL CaptureScreen(CDIB* target) = 0;
    // ---- what the options sheet and the version dialog ask of the main dialog ----
    // The display use that can be honoured for a display setting with the monitors present (0 spread over two
    // displays, 1 primary, 2 secondary).
    virtual int ResolveDisplaySelection(int setting) const = 0;
    // Runs one of the main dialog's dialog commands, the command record {id, value, device}.
    virtual void RunDialogCommand(int id, int value, int device) = 0;
    // The version dialog while one runs (null afterwards); the exit path closes it.
    virtual void SetOpenVersionDialog(CWnd* dialog) = 0;
    // ---- camera recording: the player version, the check message and the modal interlude ----
    virtual int GetMediaPlayerMajorVersion() const = 0;
    virtual INT_PTR ShowRecordingCheckMessage(HWND owner, int kind, const CString& text) = 0;
    // Before a modal step: contacts released, tool windows disabled (their state returned), the system cursor.
    virtual BOOL BeginModalInterlude() = 0;
    virtual void EndModalInterlude(BOOL toolWindowsState) = 0;
    virtual void SetModalDialogFlag(int on) = 0;
    // ---- text entry and the canvas's private messages ----
    // Enters a modal interlude for a canvas's text entry (quick tool bars closed, editing and drags ended, windows
    // out of the topmost band); the mouse state before it.
    virtual int BeginModalUi(int device, CWnd* canvas) = 0;
    virtual void SetMouseState(int state) = 0;
    // Pointer timer 5 (100 ms) of the main dialog.
    virtual void StartPointerTimer() = 0;
    // The state flag of the camera window in use: -1 without one, else 0 or 1.
    virtual int GetCameraWindowStateFlag() const = 0;
    // ---- what the camera window's commands, full screen and still image ask of the main dialog ----
    // Clears the selection of the canvas of the current screen, marks it for a full redraw and invalidates it.
    virtual void ClearScreenCanvasSelection() = 0;
    // Sends a pen-up for every device whose tip is down.
    virtual void ReleaseAllContacts() = 0;
    // Only the mode value (0 annotation, 1 mouse), as the camera's Pan/Tilt and Drawing switch it.
    virtual void SetModeValue(int mode) = 0;
    // Sets the pointer state (1 system cursor) and shows or hides the system cursor by it.
    virtual void ShowSystemCursor(int show) = 0;
    // Only the pointer state, without touching the cursor.
    virtual void SetMouseStateValue(int state) = 0;
    // Set while Pan/Tilt lent the system cursor over the full-screen whiteboard.
    virtual int GetPanTiltCursor() const = 0;
    virtual void SetPanTiltCursor(int on) = 0;
    // The desktop overlay canvas's window (null while it has none).
    virtual CWnd* GetDesktopCanvasWindow() = 0;
    // The result of the still-image save of command 414: 1 saved, 0 its dialog was cancelled.
    virtual int GetStillSaveResult() const = 0;
    virtual void SetStillSaveResult(int result) = 0;
    // The full-screen whiteboard's title bar window (null while it has none).
    virtual CWnd* GetWhiteboardTitleBar() = 0;
    virtual CWnd* GetSlideShowBarWindow() = 0;
    // Which panels to show again after the camera window's restore (0x01 tool box, 0x10 slide-show bar).
    virtual void SetRememberedPanels(int bits) = 0;
    // The usage counters of the camera commands (400 Record, 410 Time Lapse, 406 Use current image).
    virtual void CountCameraCommand(int command) = 0;
    // The camera list's text when the camera window closes (the usage statistics' camera name).
    virtual void SetUsageCameraName(const CString& name) = 0;
};

IMainDialogServices* GetMainDialog();
// The main dialog registers itself once it exists and unregisters (null) before it goes.
void SetMainDialog(IMainDialogServices* dialog);
