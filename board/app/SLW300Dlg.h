// CSLW300Dlg: slwboard's main dialog. A 5 x 5 window at alpha 1 that nobody sees, the owner of every window the
// program shows, the receiver of its timers, private messages, tray clicks and hand-overs, and the main dialog the
// panels and canvases talk to through IMainDialogServices.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/app/DlgDrawingCheckMsg.h"
#include "board/app/DlgDrawingWindow.h"
#include "board/app/MgrDeviceInput.h"
#include "board/camera/CameraPanels.h"
#include "board/camera/DlgCamera.h"
#include "board/canvas/CameraCanvasLink.h"
#include "board/canvas/DlgCanvas.h"
#include "board/canvas/DlgCaptureRange.h"
#include "board/canvas/DlgDrawingBars.h"
#include "board/panels/DeviceInfo.h"
#include "board/panels/DlgLupe.h"
#include "board/panels/DlgMessage.h"
#include "board/panels/DlgNotify.h"
#include "board/panels/DlgOtherTools.h"
#include "board/panels/DlgQuickToolBar.h"
#include "board/panels/DlgSpotShade.h"
#include "board/panels/DlgToolBoxSubPanelEraser.h"
#include "board/panels/DlgToolBoxSubPanelFormatting.h"
#include "board/panels/DlgToolBoxSubPanelPenSettings.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/ToolBox.h"
#include "board/panels/ToolBoxMenu.h"
#include "board/services/DesktopArea.h"
#include "board/services/MonitorList.h"
#include "board/slideshow/DlgSlideShow.h"
#include "board/slideshow/PresentationEvents.h"
#include "board/slideshow/SLWPjCollaboration.h"
#include "platform/window/AfxMenu.h"
#include "platform/window/AfxSync.h"
#include "platform/window/ShellNotify.h"

class CMgrSettingData;
class CMgrLanguage;
class CMgrRecentData;
class CAppMessageBox;
class CDlgWaitFileAccess;
class CDlgDrawingCheckMsg;
struct CPrintState;
class CThumbnailView;

// The shell's record of an input device: the panels' tool record plus its identity, position, pointer mark and
// the tip and gesture state the routing keeps.
class CShellDeviceInfo : public CMouseInfo {
public:
    CShellDeviceInfo() = default;
    ~CShellDeviceInfo();
    CShellDeviceInfo(const CShellDeviceInfo&) = delete;
    CShellDeviceInfo& operator=(const CShellDeviceInfo&) = delete;

    struct HoldState {
        int state = 0;
        DWORD tick = 0;
        POINT point{0, 0};
    };

    CString m_strKey;
    CString m_strPath;
    POINT m_ptPosition{0, 0};
    CDlgCursor* m_pCursor = nullptr;   // the pointer mark, owned
    HWND m_hPointerWindow = nullptr;   // its window while it lives
    int m_bRemove = 0;
    int m_bKnownUnit = 0;
    int m_bTouch = 0;
    int m_bNullDevice = 0;
    int m_nRememberedVisibility = 0;
    int m_nTipState = 0;
    int m_nTarget = 0;
    // The panel button this device pressed. Kept as a handle: a relayout of the tool box deletes its buttons while
    // another device may hold one, so the button is looked up again whenever it is used.
    HWND m_hPressedButton = nullptr;
    int m_bFirstTap = 0;
    DWORD m_dwFirstTapTick = 0;
    POINT m_ptFirstTap{0, 0};
    int m_bLiftedNear = 0;
    HoldState m_hold;
    // The mark the pointer window shows (kind -1: none yet).
    int m_nMarkKind = -1;
    int m_nMarkWidth = 0;
    DWORD m_crMark = 0;
    int m_nMarkShape = 0;

    void Init(const CString& key, const CString& path, CWnd* owner);
    void RecreatePointerWindow(CWnd* owner);
    void DestroyPointerWindow();
    // The pointer window while it lives, else null.
    CDlgCursor* Cursor() const;
    void ResetTools();
    void MoveCursorWindow(POINT point, BOOL keepZOrder, int screen) override;
    void ShowPointerWindow(BOOL show) override;
    void SetPenCursor();
    void SetShapeCursor(int shapeKind);
    void SetEraserCursor();
    void SetTextCursor();
    void SetEnlargeCursor();
    void SetRightClickCursor();
    void SetSelectCursor() override;
    void UpdateCursorShape(BOOL arrow, BOOL useSaved, BOOL* changed, BOOL force);
    // The mark for a tool kind (the copied tool of a new touch record).
    void SetCursorForKind(int kind);

private:
    void SetMark(int kind, int size, int hotX, int hotY, DWORD colour, int shapeKind, int fill);
};

// The maker's units by device path (upper-cased before the test).
BOOL IsKnownPenDevicePath(const CString& text);
BOOL IsTouchDeviceName(const CString& text);
void IdentifyPenUnit(const CString& key, const CString& path, int reportId, int* is5A4B);
inline constexpr const wchar_t* kDefaultDeviceKey = L"SLW_DUMMY_DEVICE";
inline constexpr const wchar_t* kNullDeviceKey = L"NULL_DEVICE_{CC80F8D2-3F26-4A1D-BC0B-278DFF89CD2C}";
inline constexpr const wchar_t* kTouchDeviceKey = L"WM_TOUCH_DEVICE";

// What the main dialog needs of the application around it (the application object in the program, a test's
// own in tests).
class CGAUsageSituation;

struct MainDialogContext {
    CMgrSettingData* settings = nullptr;
    CMgrLanguage* language = nullptr;
    CMgrRecentData* recent = nullptr;
    CAppMessageBox* messageBox = nullptr;
    // The application's usage-statistics collector; none in tests that do not look at it.
    CGAUsageSituation* usage = nullptr;
};

// The Windows 10 builds on which absolute digitizer coordinates span the whole desktop: 1 from build 16170 up to
// 19041, and 19042 up to update revision 1109; `ubr` < 0 when it cannot be read.
int ComputeBuildWorkaround(DWORD major, DWORD minor, DWORD build, long ubr);
// The display use a `ScreenEnhanceMode` value resolves to on a monitor list (0 both side by side, 1 primary,
// 2 second).
int ResolveDisplaySelectionOn(int setting, const CMonitorInfoArray& monitors);
// The screen area of a display selection on a monitor list.
RECT ScreenRectOf(int selection, const CMonitorInfoArray& monitors);
BOOL FindPrimaryAndSecondMonitor(const CMonitorInfoArray* list, int* primary, RECT* primaryRect, int* second,
                                 RECT* secondRect);
// The tool box's start position on a screen area for its size and orientation (0 along the bottom, 1 at the
// right edge).
POINT InitialToolBoxPosition(RECT screen, SIZE box, int orientation);
// The hand-over payload check: an even byte count of 2..522 with a NUL character inside.
BOOL IsHandOverPayloadValid(const COPYDATASTRUCT* data);
// The three tray items' states (TRUE = enabled) for a dialog command running, tool windows disabled and the
// capture frame visible; version, settings, exit.
struct TrayMenuState {
    BOOL version, settings, exit;
};
TrayMenuState ComputeTrayMenuState(BOOL dialogCommandRunning, BOOL toolWindowsDisabled, BOOL captureVisible);
// The tray tip: the text cut to 127 characters.
std::wstring TrayTipOf(const CString& text);

void KeepOperationStatusOnTop(void* mainDialog);
// The pen-settings panel's row (0 pen, 1 highlighter, 2 shapes, 3 eraser, 4 text, 5 select) and checked button
// for a device's tool.
void PenSettingsSelection(const CMouseInfo& device, int* group, int* button);
// Starts a program without waiting for it; a bare name is looked up on PATH. FALSE when it could not start.
BOOL SpawnDetached(const std::string& program, const std::vector<std::string>& args);

// The session ends (wParam TRUE): sent by the program to itself when it gets a session's end signal.
#ifndef WM_ENDSESSION
#define WM_ENDSESSION 0x0016
#endif

class CSLW300Dlg : public CDialog, public IMainDialogServices {
public:
    static constexpr UINT kTemplateId = 102;
    static constexpr UINT kTrayMenuId = 151;
    static constexpr UINT kTrayIconId = 1;
    static constexpr UINT kTrayCallback = WM_APP + 1;
    static constexpr UINT kCmdVersion = 32856;
    static constexpr UINT kCmdSettings = 32858;
    static constexpr UINT kCmdExit = 32859;
    static constexpr UINT kMsgWhiteboardSized = WM_APP + 401;
    static constexpr UINT kMsgWhiteboardMoved = WM_APP + 402;
    static constexpr UINT kMsgCameraSized = WM_APP + 451;
    static constexpr UINT kMsgCameraMoved = WM_APP + 452;
    static constexpr UINT kMsgQuickBarClosed = WM_APP + 610;
    static constexpr UINT kMsgCaptureDeactivated = WM_APP + 611;

    explicit CSLW300Dlg(const MainDialogContext& context, CWnd* parent = nullptr);
    ~CSLW300Dlg() override;
    CSLW300Dlg(const CSLW300Dlg&) = delete;
    CSLW300Dlg& operator=(const CSLW300Dlg&) = delete;

    // ---- window ----
    BOOL DestroyWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    INT_PTR DoModal() override;
    virtual INT_PTR RunWithDocument(const CString& path);
    // Creates the window without a modal loop (tests); ExitProgram then only marks the dialog ended.
    BOOL CreateModeless();

    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnShowWindow(BOOL show, UINT status) override;
    BOOL OnCopyData(CWnd* wnd, COPYDATASTRUCT* data) override;
    BOOL OnDeviceChange(UINT event, DWORD_PTR data) override;
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);

    // ---- construction of the window tree ----
    void CreatePanels();
    void SetToolWindowsTopMost() override;
    BOOL StartDocument(int kind, const CString& path, BOOL displaySelectionChanged);
    int ResolveDisplaySelection(int setting, CMonitorInfoArray* monitors);
    int GetUsedMonitorCount() const { return m_nDisplaySelection == 0 ? 2 : 1; }
    RECT GetScreenRect();
    void FreeDeviceRecord(CMouseInfo* record);

    // ---- messages, timers and tray ----
    void UpdateTrayIcon(DWORD operation);
    void SetDocumentTitle(const CString& name);
    BOOL RenderTaskbarPreview(CDIB& target, int width, int height);
    void OnCaptureRangeDeactivated();
    // The session was locked or its console taken away (logind's Lock signal).
    void OnSessionChange(WPARAM event);

    // ---- command guard and small services ----
    BOOL TryBeginCommand();
    void EndCommand();
    int BeginModalUi(int device, CDlgCanvas* canvas);
    void EndModalUi(BOOL keepCursor);
    void ToggleSpotShade(int id, CDlgToolBoxBase* owner, BOOL topmost);
    BOOL IsPointOnShade(POINT point) const override;
    void SetActiveCanvas(int which) override;
    BOOL CanPaste();
    RECT GetWhiteboardPageRect();
    int GetToolBoxMonitor() const override;
    RECT GetToolBoxMonitorRect() const;
    BOOL CenterWindowOnToolBoxMonitor(HWND window) override;
    BOOL CaptureScreen(CDIB& target, SIZE size);
    // The screen area in use copied into `target` from its origin.
    BOOL CaptureScreen(CDIB* target) override;
    // The options sheet's two services: the display use honoured with the monitors present, and a dialog command
    // by its record's fields.
    int ResolveDisplaySelection(int setting) const override
    {
        return const_cast<CSLW300Dlg*>(this)->ResolveDisplaySelection(setting, nullptr);
    }
    void RunDialogCommand(int id, int value, int device) override
    {
        COMMAND_DATA command{id, value, device};
        RunDialogCommand(&command);
    }
    void ReleasePressedButtons(int device);
    int FindTouchDevice() const;
    BOOL IsOwnWindowAt(POINT point) const;
    BOOL IsWhiteboardTextEntryHidden() const;
    CDlgCamera* GetCameraWindowOfScreen();
    static void SetSpotlightWindow(void* context, CDlgSpotShade* window);
    static void SetShadeWindow(void* context, CDlgSpotShade* window);
    void SwitchSpotShadeKind(CDlgSpotShade* window, int kind);

    // ---- filled by the input, mode, command, file and notice work that builds on this dialog ----
    static void PanelCommandCallback(void* context, COMMAND_DATA* command);
    virtual void DispatchToolCommand(COMMAND_DATA* command);
    virtual void ExitProgram();
    // The session ends (WM_ENDSESSION): the exit path without questions; unsaved drawing is given up.
    void EndSession();
    virtual BOOL AskToSaveChanges(int kind);
    virtual void RefreshInputDevices();
    virtual void UpdateDeviceCursors() override;
    virtual void ShowSystemCursor(int show);
    void ShowDeviceCursors(int show) override;
    void CancelPointerStates() override;
    virtual void EnableToolWindows(BOOL enable, BOOL all);
    // The display-change notice: one modeless top-most window, made on first use and shown at each change.
    virtual void ShowDisplayChangeNotice();
    std::unique_ptr<CDlgDrawingCheckMsg> m_pDisplayNotice;
    virtual void RelayoutDisplays();
    // Re-places the magnifier after the framed window or the camera window moved (device -1, no area).
    virtual void ShowMagnifier(int device, RECT rect);
    virtual void PrepareMagnifiers();
    // 0 hides the sub bar, the page bar and the badge (while the framed window moves); 1 places them.
    virtual void PlaceWhiteboardBars(int show);
    virtual void OpenDocument(const CString& path);
    virtual void NewDocument();
    virtual void DestroyQuickToolBar(CDlgQuickToolBar* bar);
    void CloseQuickToolBars(int device) override;
    void EnterAnnotationMode(int device, int notify) override;
    void EnterWhiteboardMode(int device, int variant, int checkSlideShow, int notify) override;
    void FallBackToMouseMode() override;
    virtual void EnterMouseMode(int device, int notify);
    virtual int MessageBox(LPCWSTR text, UINT flags);
    virtual void ShowVersionDialog();
    virtual void ShowOptionsDialog() {}
    virtual BOOL ShowConsentDialog(int mode);
    virtual INT_PTR RunStartModeChooser(int* choice);
    virtual void BeginWhiteboardTime();
    virtual void CountOpenedDocument() {}

    // ---- documents, command dialogs and screen pictures (bodies in SLW300DlgDocuments.cpp) ----
    // What HideToolWindows hid, each 1 when that window was visible and is now hidden.
    struct ToolWindowState {
        int toolBox = 0;
        int spotShade = 0;
        int magnifier = 0;
        int titleBar = 0;
        int pageList = 0;
    };
    virtual BOOL SaveToFile(int mode, int command);
    virtual BOOL SaveDocumentFile(int mode, const CString& path, CDIB* background, BOOL exportOnly);
    virtual void OnOpenCommand();
    virtual void OnPrintCommand(CWnd* owner);
    virtual void HideToolWindows(CDlgCanvas* canvas, int hideMagnifier, int hideSpotShade, ToolWindowState* state,
                                 int skipOnFramed);
    virtual void RestoreToolWindows(CDlgCanvas* canvas, const ToolWindowState* state, int skipOnFramed);
    virtual void TakePageSnapshot(int mode, CDIB* background, CDIB* currentPage, int backgroundOnly,
                                  int hideSpotlightAfter, int stamp, int hideCanvas, CDIB* withCanvas);
    virtual void Undo();
    virtual void Redo();
    virtual void AskClearScreen();
    virtual void AskAutoClearScreen();
    virtual INT_PTR ShowCheckMessage(CWnd* owner, int kind, const CString& text);
    using IMainDialogServices::RunDialogCommand;
    virtual int RunDialogCommand(COMMAND_DATA* command);
    virtual CWnd* GetDialogOwner();
    virtual void PartialCapture(COMMAND_DATA* command);
    // The picture is copied into the page; the caller keeps (and releases) its bitmap.
    virtual void AddCapturedPage(CDIB& image);
    // What the file, print and capture commands keep and offer between their steps.
    void UpdateUndoRedoButtons() override;
    HWND GetRunningWaitDialog() const override;
    CDlgCanvas* GetDocumentCanvas(int kind) const override;
    BOOL IsCameraWindowShown() const override;
    // The Open dialog (TRUE with the chosen path) and the Save As dialog (TRUE with the path in m_szFileBuffer).
    BOOL ShowOpenDialog(CWnd* owner, CString& path);
    BOOL ShowSaveAsDialog(CWnd* owner, int command, int type, const CString& folder);
    void HideMagnifierForDialog(BOOL clearKeepOnTop);
    void RestoreMagnifierAfterDialog();
    // Shows the magnifier in use again when a dialog or the camera hid it.
    void ShowHiddenMagnifier();
    // The magnifier in use (CDlgLupe or the system magnifier); null while it has no window.
    CWnd* MagnifierWindowInUse();
    // The owner of the file commands' dialogs: the camera canvas while the camera window shows, else the tool box.
    CWnd* GetFileDialogOwner();
    // Seams: the modal check message, the camera still image of command 414, the usage statistics, the notices.
    virtual INT_PTR RunCheckMessage(CDlgDrawingCheckMsg& dialog);
    virtual CDIB* GetCameraStillImage() { return m_dibCameraStill.m_pBits ? &m_dibCameraStill : nullptr; }
    virtual void CountUsage(LPCWSTR name, const CString& value);
    struct CaptureState {
        ToolWindowState tools;
        int mouseState = 0;
    };
    CDlgWaitFileAccess* m_pRunningWaitDialog = nullptr;
    int m_bFirstOpen = 1;
    int m_nCameraStillResult = 0;
    wchar_t m_szFileBuffer[260] = {};
    int m_bMagnifierHidden = 0;
    int m_bMagnifierRefresh = 1;
    CaptureState m_captureState;
    CDlgDrawingCheckMsg* m_pCheckMessage = nullptr;
    std::shared_ptr<CPrintState> m_printState;
    DWORD m_nLastFilterIndex = 1;

    // ---- modes, screens, tool commands, sub panels and the right click (SLW300DlgModes.cpp,
    //      SLW300DlgCommands.cpp) ----
    void ToggleDesktopInput(int device, int notify);
    void HideSystemCursor(int device) override;
    void ActivateOverlayInput(int device);
    void SetScreen(int screen, int keepWindows, int refresh, int placeDefault);
    void ApplyScreenLayout(int keepWindows, int refresh, int placeDefault);
    void ShowScreenWindows(int screen);
    void SelectDeviceTool(COMMAND_DATA* command);
    void SetPenTool(COMMAND_DATA* command);
    void SetHighlighterTool(COMMAND_DATA* command);
    void SetShapeTool(COMMAND_DATA* command);
    void SetEraserTool(COMMAND_DATA* command);
    int GetColorButton(int group, int device);
    BOOL GetDeviceToolButtons(int device, int* group, int* button, int* shapeButton, BOOL widthMode);
    virtual void ShowNotification(int kind, int action);
    void SetCaptureButtonDisabled(int disabled);
    BOOL IsCaptureAreaLargeEnough() override;
    void ShowOtherToolsPanel(int screen, int size, COMMAND_DATA* command, int orientation);
    void ShowEraserPanel(int size, COMMAND_DATA* command, int orientation);
    void ShowPenSettingsPanel(int size, COMMAND_DATA* command, int orientation);
    void ShowFormattingPanel(int size, COMMAND_DATA* command, int orientation);
    void PlaceSubPanel(CWnd& panel, int id, int width, int height, int orientation, POINT proposal);
    void ResetPanelButtons() override;
    void CloseEditMenus() override;
    void CommitTextInputs() override;
    void OnCaptureChanged(CWnd* window) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void CompleteRightClick();
    virtual void ActivateForeignWindow();
    // The synthesised input of page turning and the right click; tests record them.
    virtual void SendKeyPress(WORD virtualKey);
    virtual void SendButtonClick(BOOL leftButton);
    // A presentation program's show window exists (with or without the slide-show bar).
    virtual BOOL IsSlideShowRunningNow() { return m_dlgSlideShow.m_control.IsShowRunning(); }
    virtual BOOL IsTabletModeNow();
    // Normalised tool box size (0, 1) and orientation (0, 1), written back into the settings.
    int ToolBarSize();
    int ToolBarOrientation();
    CDlgCanvas& ScreenCanvas() { return m_nScreen == 1 || m_nScreen == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas; }
    CDlgCanvas& ModeCanvas() { return m_nMode == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas; }
    CDlgCanvas* CameraCanvasIfAny() { return m_dlgCameraCanvas.GetSafeHwnd() ? &m_dlgCameraCanvas : nullptr; }
    void RunModeCommand(COMMAND_DATA* command);
    void RunFileSave(COMMAND_DATA* command);
    void ShowPageList(BOOL show);
    void TurnPage(int step);
    void ArmRightClick(int device);
    void SetToolBoxButtonChecked(int id, int checked);
    void LeaveCurrentState(int oldScreen);
    void HideMagnifierWindow();
    void RearmMagnifier();
    void FrontFirstPointerWindow();
    void SetOverlayClickThrough(BOOL through);
    void RecreateSpotShade(CDlgToolBoxBase* owner, BOOL topmost);
    void ShowPointerOf(int device);
    static void GreyLayer(CDIB& layer);
    void CountModeUsage(int usageMode);
    POINT ProposeSubPanel(int panel, int id, int width, int height, int size, int orientation);
    void PlaceSubToolbar();
    void PlacePageControls();
    void OpenHelp();
    BOOL ShowOnScreenKeyboard(BOOL bringToFront) override;
    void CloseOnScreenKeyboard() override;
    // The Keyboard button: shows or starts the keyboard, or closes it when it is shown.
    void ToggleOnScreenKeyboard();
    // A keyboard just started: its window is brought above ours once it shows (tried for a while).
    static constexpr UINT_PTR kTimerKeyboardFront = 41;
    void OnKeyboardFrontTimer();
    int m_nKeyboardFrontTries = 0;
    void StartKwfConverter();
    virtual void OpenCamera(int purpose, BOOL modal);
    // Points the camera adjustment panel's callbacks at a camera window (null: at none).
    void BindCameraAdjustment(CDlgCamera* camera);
    CDIB m_dibCameraStill;
    void OnDisplayChange();
    void RelayoutWindows();
    void ShowDisplayMessage(int kind);
    // The display messages (resolution changed, display disconnected), made on first use; the kind last shown.
    std::unique_ptr<CDlgMessage> m_pDisplayMessages[3];
    int m_nDisplayMessageShown = -1;
    void OpenQuickToolBar(int device, POINT point);
    BOOL IsQuickToolBar(CWnd* window) const;
    void ShowSettings(COMMAND_DATA* command);
    // The picture file dialog; as background the picture fills the page, else it is inserted as an object.
    void InsertImage(CWnd* owner, BOOL asBackground);
    CString GetChosenPicturePath() const override { return m_strChosenPicture; }
    CString m_strChosenPicture;
    int m_nLastCommandDevice = -1;
    _PEN_INFO m_penPickSaved{1, 0xFF3C3C3C, 0, 2};
    CDIB m_dibDesktopSnapshot;
    int m_nDesktopSnapshotColumns = 1;
    // The usage collector's running mode (0 whiteboard, 1 mouse, 2 annotation), its start tick and the counters.
    int m_nUsageMode = -1;
    DWORD m_dwUsageModeStart = 0;
    int m_nUsageModeCounts[3] = {0, 0, 0};
    // Set once the collector has its start records: only then does the destructor queue the closing ones.
    int m_bUsageStarted = 0;
    int m_nNotificationKind = 0;
    CString m_strHelpRoot;
    // ---- input devices, pointer routing and pen gestures (bodies in SLW300DlgInput.cpp) ----
    void InitDeviceInput();
    void OnRawInput(WPARAM code, HRAWINPUT input);
    LRESULT OnTouch(WPARAM count, HTOUCHINPUT input);
    void ProcessDeviceInput(CDeviceInputData& data);
    void OnDeviceContact(const CString& key, const CString& path, POINT point, int flags, int absolute, int type,
                         int reportId);
    void EnsureMouseDevice();
    CShellDeviceInfo* CreateDeviceRecord(const CString& key, const CString& path);
    void RecountDevices();
    int CheckPenUnits();
    void RegisterTouchButtons(CWnd* panel);
    void ReleaseAllContacts();
    void MoveRightClickMark();
    void OnInputTimer(UINT_PTR id);
    virtual void OnPenDown(int device, POINT point, int doubleTap, int absolute);
    virtual void OnPenMove(int device, POINT point);
    virtual void OnPenUp(int device, POINT point);
    virtual void OnPenButton(int device, POINT point);
    BOOL IsPanelButton(HWND window);
    BOOL IsEditMenu(HWND window);
    BOOL IsEditMenuButton(HWND window);
    BOOL IsCameraButton(HWND window);
    BOOL IsSubPanel(HWND window);
    CDlgCanvas& MainCanvas() { return m_nScreen == 0 ? m_dlgDesktopCanvas : m_dlgWhiteboardCanvas; }
    // The pressed button of a device, looked up from its handle; null once the button is gone.
    CWnd* PressedButtonOf(int device);
    // The hold readers (the application's in the program); tests replace them.
    void (*m_pfnReadPenHold)(BOOL* enabled, int* holdTime) = nullptr;
    void (*m_pfnReadTouchHold)(BOOL* enabled, int* holdTime) = nullptr;
    CMgrDeviceInput m_input;
    int m_nKnownUnitCount = 0;
    int m_nTouchCount = 0;
    int m_nOtherCount = 0;
    int m_bSuppressNullDevice = 0;
    int m_bNullDeviceLifted = 0;
    int m_bRawTouchSeen = 0;
    int m_bWmTouchSeen = 0;
    int m_bPenUnit = 0;
    int m_nOsCode = 0;  // major * 100 + minor, read once
    CShellDeviceInfo::HoldState m_framedHold;
    int m_nDragDevice = -1;
    HWND m_hDraggedWindow = nullptr;
    POINT m_ptDragStart{0, 0};
    RECT m_rcDragStart{0, 0, 0, 0};
    int m_bDirectMove = 0;
    int m_bOverCanvas = 0;
    int m_bPressedOnOwnWindow = 0;
    std::vector<int> m_arrLupeDevices;
    int m_bLupeOnCameraCanvas = 0;
    int m_nLupeMoveCount = 0;
    int m_bPenButtonClear = 0;
    POINT m_ptPenButton{-1, -1};

    // ---- IMainDialogServices ----
    int GetMode() const override { return m_nMode; }
    int GetScreenKind() const override { return m_nScreen; }
    int GetMouseState() const override { return m_nMouseState; }
    HWND GetMainWindow() const override { return m_hWnd; }
    void GetScreenRect(RECT* rect) const override;
    void HideSubPanels() override;
    CMouseInfo* GetDeviceInfo(int device) override;
    BOOL GetDeviceToolButtons(int device, int* group, int* button) override;
    BOOL GetWhiteboardWindowRect(RECT* rect) const override;
    CWnd* GetEraserPanel() override { return &m_dlgEraser; }
    CMgrSettingData* GetSettings() override { return m_ctx.settings; }
    void StartDocument(int kind, const CString& path) override { StartDocument(kind, path, FALSE); }
    int GetLastInputDevice() const override { return m_nLastInputDevice; }
    int GetDisplaySelection() const override { return m_nDisplaySelection; }
    void GetToolBoxMonitorRect(RECT* rect) const override;
    ICanvasServices* GetCurrentCanvas() const override;
    ICanvasServices* GetCameraCanvas() const override;
    void ForgetOverlayWindow(CWnd* window) override;
    RECT GetSlideShowBarRect() const override { return m_rcSlideShowBar; }
    void SetSlideShowBarRect(const RECT& rect) override { m_rcSlideShowBar = rect; }
    int GetFileOperation() const override { return m_bFileOperation; }
    int GetDialogRunning() const override { return m_bDialogRunning; }
    void SetDialogRunning(int running) override { m_bDialogRunning = static_cast<BYTE>(running != 0); }
    int GetSlideShowRunning() const override { return m_bSlideShowRunning; }
    void SetSlideShowRunning(int running) override { m_bSlideShowRunning = running; }
    int GetOpenFailureBoxShown() const override { return m_bOpenFailureBoxShown; }
    int GetColorDepth() const override { return m_nColorDepth; }
    int GetActiveCanvas() const override { return m_nActiveCanvas; }
    BOOL AreToolWindowsDisabled() const override { return m_bToolWindowsDisabled; }
    void GetWhiteboardPageRect(RECT* rect) const override;
    BOOL IsModalCameraRunning() const override { return m_bWhiteboardCameraOpen; }
    void BringToForeground() override;

    // ---- members (declaration order of the design where it matters to destruction) ----
    MainDialogContext m_ctx;
    HICON m_hIcon = nullptr;
    int m_nScreenWidth = 100;
    int m_nScreenHeight = 100;
    int m_nColorDepth = 32;
    RECT m_rcScreen{0, 0, 0, 0};
    CString m_strStartDocument;
    int m_nMode = 0;
    int m_nScreen = 0;
    int m_nMouseState = 1;
    int m_nMouseStateOverTool = 0;
    int m_bPickPending = 0, m_bPickCapture = 0, m_bPickCaptureLost = 0;
    int m_nDoubleClickTime = 0;
    int m_nFramedHoldState = 0;

    CDlgCanvas m_dlgDesktopCanvas;
    CDlgCanvas m_dlgWhiteboardCanvas;
    CDlgCanvas m_dlgCameraCanvas;
    CDlgDrawingTitleBar m_dlgTitleBar;
    CDlgDrawingSubToolbar m_dlgSubToolbar;
    CDlgDrawingPageCtrlToolbar m_dlgPageCtrl;
    CDlgDrawingPageNumber m_dlgPageNumber;
    CDlgDrawingWindowFull m_dlgWhiteboardFull;
    CDlgDrawingWindow m_dlgWhiteboard;
    CToolBox m_dlgToolBox;
    CDlgSlideShow m_dlgSlideShow;
    CDlgOtherTools m_dlgOtherTools;
    CDlgToolBoxSubPanelEraser m_dlgEraser;
    CDlgToolBoxSubPanelFormatting m_dlgFormatting;
    CDlgToolBoxSubPanelPenSettings m_dlgPenSettings;
    CDlgCamera m_dlgCamera;
    CDlgCameraToolbar m_dlgCameraToolbar;
    CDlgCameraAdjustment m_dlgCameraAdjustment;
    CDlgLupe m_dlgLupe;

    CDlgLupeEx* m_pLupeEx = nullptr;
    int m_bLupeExInUse = 0;
    CDlgDummyParent m_wndHiddenOwner;
    CDlgSpotShade* m_pSpotShadeToShow = nullptr;
    CDlgSpotShade* m_pShade = nullptr;
    CDlgSpotShade* m_pSpotlight = nullptr;
    CDlgCursor m_dlgPickCursor;
    CWnd* m_pWhiteboardCamera = nullptr;
    int m_bWhiteboardCameraOpen = 0;
    CWnd* m_pLayoutWindows[3] = {nullptr, nullptr, nullptr};
    CDlgNotify m_dlgNotify;
    CToolBoxMenu m_dlgToolBoxMenu;
    CDlgCaptureRange m_dlgCaptureRange;
    CWnd* m_pOpenModal[6] = {};
    CArray<CShellDeviceInfo*, CShellDeviceInfo*> m_arrDevices;  // owns its records; FreeDeviceRecord frees them
    NOTIFYICONDATAW m_nid{};
    CMenu m_menuTray;
    int m_bDialogCommandRunning = 0;
    int m_nLastInputDevice = 0;
    int m_nCommandDevice = -1;
    int m_bInputBlockedStartup = 1;
    int m_bInputBlockedExit = 0;
    bool m_bEndingSession = false;
    int m_bMagnifiersPrepared = 0;
    BYTE m_bDialogRunning = 0;
    int m_bSlideShowRunning = 0;
    int m_bOpenFailureBoxShown = 0;
    RECT m_rcSlideShowBar{0, 0, 0, 0};
    int m_bCommandBusy = 0;
    CCriticalSection m_csCommand;
    int m_bOptionsOpen = 0;
    int m_bWhiteboardMoved = 0;
    int m_bWhiteboardSized = 0;
    RECT m_rcWhiteboardSaved{0, 0, 0, 0};
    RECT m_rcToolBoxSaved{0, 0, 0, 0};
    int m_bPanelsHeldBack = 0;
    int m_nDisplaySelection = 1;
    CMonitorInfoArray m_arrMonitors;
    int m_bHideAfterWhiteboardStart = 0;
    int m_bFileDialogOpen = 0;
    std::atomic<bool> m_bCompanionStop{true};
    HWND m_hForeignForeground = nullptr;
    BYTE m_bFileOperation = 0;
    int m_bStrokeInputBlocked = 0;
    int m_nActiveCanvas = 0;
    int m_bToolWindowsDisabled = 0;
    int m_nBuildWorkaround = 0;
    CDesktopArea m_desktopArea;
    CArray<CDlgQuickToolBar*, CDlgQuickToolBar*> m_arrQuickToolBars;  // owns the open bars
    CSLWPjCollaboration m_pjLink;
    int m_nLaunchMode = 0;
    // The usage counters of the spotlight and the shade.
    int m_nSpotlightCount = 0;
    int m_nShadeCount = 0;

    // The application's shell open and the hand-over target, installed by the application object.
    std::function<BOOL(const CString&)> m_pfnOpenWithShell;
    std::function<void(HWND)> m_pfnWindowCreated;
    // Told the window as soon as it exists (null when it goes), so that the session's end can reach it.
    std::function<void(HWND)> m_pfnEndSessionTarget;

    // How the last run of the dialog ended (IDOK exit command, IDCANCEL refused consent or chooser).
    INT_PTR m_nEndResult = 0;
    bool m_bModeless = false;

protected:
    // The registry value `UBR` of the running system (-1 when it cannot be read); tests replace it.
    virtual long ReadUpdateRevision();
    void OnTimerTouchWatchdog(int slots);
    void FollowWhiteboardTail();

private:
    void SetTopMost(CWnd& window);

public:
    // ---- background choice, modal camera, tool-box menu and full-screen capture (SLW300DlgBackground.cpp) ----
    void ShowBackgroundDialog();
    void ApplyBackgroundChoice(CWnd* dialog, int kind, DWORD color) override;
    void ShowToolBoxMenu(int kind, int show) override;
    // The camera window of the background choice, run modally; its picture becomes the page background.
    void RunModalCamera(int purpose);
    // Commands 131 and 132: the screen (or the whiteboard page) as a new whiteboard page.
    void CaptureFullScreenPage();
    // The background dialog while it runs (the relayout re-centres it).
    CWnd* m_pBackgroundDialog = nullptr;
    // Uses of the background dialog's 21 choices, in the order of its buttons.
    UINT m_nBackgroundChoiceCounts[21] = {};
    // ---- the camera window's commands, still image and recording: what they ask of the main dialog ----
    ICameraCanvas* GetCameraDrawingCanvas() override;
    void EndScreenCanvasEditing() override;
    void ShowRememberedPanels() override;
    int GetMediaPlayerMajorVersion() const override { return m_nMediaPlayerVersion; }
    INT_PTR ShowRecordingCheckMessage(HWND owner, int kind, const CString& text) override;
    void ClearScreenCanvasSelection() override;
    void SetModeValue(int mode) override { m_nMode = mode; }
    void SetMouseStateValue(int state) override { m_nMouseState = state; }
    int GetPanTiltCursor() const override { return m_bPanTiltCursor; }
    void SetPanTiltCursor(int on) override { m_bPanTiltCursor = on; }
    CWnd* GetDesktopCanvasWindow() override;
    void StartPointerTimer() override;
    int GetStillSaveResult() const override { return m_nCameraStillResult; }
    void SetStillSaveResult(int result) override { m_nCameraStillResult = result; }
    CWnd* GetWhiteboardTitleBar() override;
    CWnd* GetSlideShowBarWindow() override;
    void SetRememberedPanels(int bits) override { m_nRememberedPanels = bits; }
    void CountCameraCommand(int command) override;
    void SetUsageCameraName(const CString& name) override;
    // A canvas of its own for the modal camera window, built like the main camera canvas; deleting the returned
    // object destroys the canvas.
    ICameraCanvas* CreateCameraCanvas(CWnd* owner) override;
    // Device pointer windows as the camera window and the canvases move and reshape them.
    HWND GetDevicePointerWindow(int device) const override;
    void MoveDevicePointer(int device, POINT screen, BOOL fullScreen) override;
    void SetDevicePointerArrow(int device) override;
    void UpdateDevicePointerShape(int device) override;
    // The system cursor lent while a device is over the camera window or a magnifier: taken and cleared.
    BOOL TakeTemporarySystemCursor() override;
    BOOL IsMagnifierOverCamera() const override { return m_bLupeOnCameraCanvas != 0; }
    int ShowMessageBox(HWND owner, LPCWSTR text, UINT flags) override;
    // The mouse state; routing again (0) also ends the lent system cursor.
    void SetMouseState(int state) override;
    // The drawing mode of the camera window in use (0 while its Pan/Tilt is on); -1 without one.
    int GetCameraWindowStateFlag() const override;
    // Set by the application from the player version it read at start-up.
    int m_nMediaPlayerVersion = 10;
    int m_bPanTiltCursor = 0;
    int m_nRememberedPanels = 0;
    // The camera's usage counters (recordings, time-lapse recordings, pictures used) and the camera's name.
    int m_nCameraRecordCount = 0;
    int m_nCameraTimeLapseCount = 0;
    int m_nCameraUseImageCount = 0;
    CString m_strUsageCameraName;
    std::unique_ptr<CCameraCanvasLink> m_pCameraCanvasLink;
    // ---- device input delivered to the camera window, the page list and the edit menus; touch windows ----
public:
    CThumbnailView* PageListView();
    BOOL IsPageListView(HWND window);
    BOOL IsPageListDialog(HWND window);
    BOOL IsCameraWindow(HWND window);
    BOOL IsCameraPanel(HWND window);
    // TRUE while the page list is the dragged window and its own drag runs (a tip-down is then ignored).
    BOOL PageListDragRuns();
    void DeliverDownToPageList(int device, POINT point);
    void DeliverDownToCameraWindow(int device, POINT point);
    void DeliverDownToCameraPanel(HWND panel, int device, POINT point);
    void DeliverDragMove(CWnd* dragged, int device, POINT point);
    // A move of a device not pressed on the program's windows over the page list, the camera window or the
    // magnifier; TRUE when it ends there.
    BOOL DeliverHoverMove(int device, POINT point);
    void DeliverDragEnd(CWnd* dragged, int device, POINT point);
    BOOL HasTouchSupport() const override;
    void RegisterToolBoxTouchButtons() override;
    BOOL RegisterForTouch(HWND window);
    // The windows that take touch, registered once the window tree exists, and the main dialog made the window
    // they pass their touch on to.
    void RegisterTouchWindows();
    // Slide shows, the projector link and the presentation program's events.
public:
    // The application's presentation link; its sink posts the show's begin and end to this window.
    CPowerPointEventLink* m_pPresentationLink = nullptr;
    void StartShellLinks();
    void StopShellLinks();
    LRESULT OnSlideShowMessage(UINT message);
    void OnSlideShowCommand(COMMAND_DATA* command);
    int GetBarMenuOpen() const override { return m_bBarMenuOpen; }
    void SetBarMenuOpen(int open) override { m_bBarMenuOpen = open; }
    int GetSlideShowState() const override { return m_nSlideShowState; }
    void SetSlideShowState(int state) override { m_nSlideShowState = state; }
    int GetFramedWindowLeft() const override { return m_bFramedWindowLeft; }
    void SetFramedWindowLeft(int left) override { m_bFramedWindowLeft = left; }
    void CloseCameraWindowForShow() override;
    void ShowMainDialogWindow(int showCommand) override;
    void ShowToolBoxForShow(int show) override;
    void SetToolBoxLayout(int layout, int size, int orientation) override;
    void ShowWhiteboardWindow(int showCommand) override;
    void ShowSubToolbar(int showCommand) override;
    void ShowPageControls(int showCommand) override;
    void EndOverlayEditing() override;
    void SetOverlayPaintSuspended(int suspended) override;
    void ClearOverlay() override;
    void ShowOverlay(int showCommand) override;
    void RenderOverlayObjects() override;
    void InvalidateOverlay() override;
    int m_bBarMenuOpen = 0;
    int m_nSlideShowState = 0;
    int m_bFramedWindowLeft = 0;
    // ---- magnifier placement and the framed window's follow ----
public:
    // Shows the magnifier over a page area a device picked (replace 0), or re-places it over the area remembered
    // on the framed window or the camera canvas (replace 1).
    void ShowMagnifier(int device, RECT area, int replace, BOOL camera) override;
    void HideMagnifier(BOOL onlyCamera) override;
    CWnd* GetMagnifierInUse() override { return MagnifierWindowInUse(); }
    // The panels the canvases update (page badge, Back and Next, the tool box's page-limit button).
    CWnd* GetToolBoxWindow() override { return m_dlgToolBox.GetSafeHwnd() ? &m_dlgToolBox : nullptr; }
    CDlgToolBoxBase* GetToolBoxPanel() override { return m_dlgToolBox.GetSafeHwnd() ? &m_dlgToolBox : nullptr; }
    CDlgToolBoxBase* GetPageBar() override { return m_dlgPageCtrl.GetSafeHwnd() ? &m_dlgPageCtrl : nullptr; }
    CDlgToolBoxBase* GetPageBadge() override { return m_dlgPageNumber.GetSafeHwnd() ? &m_dlgPageNumber : nullptr; }
    // The canvas of the mode: the whiteboard's in whiteboard mode, else the overlay.
    ICanvasServices* GetModeCanvas() const override { return GetCurrentCanvas(); }
    void RerenderCanvas() override;
    // Which device raises the panels' commands, and which last worked the panels.
    void SetCommandDeviceToLastInput() override { m_nCommandDevice = m_nLastInputDevice; }
    void SetPanelCommandDevice(int device) override { m_nCommandDevice = device; }
    int GetPanelDevice() const override { return m_nPanelDevice; }
    void SetPanelDevice(int device) override { m_nPanelDevice = device; }
    // The framed whiteboard window is one-user: the press-and-hold of the first device record (1: pending).
    int GetFramedPressAndHold() const override;
    // The camera window: opened once in this run, its picture size and its drawing state.
    BOOL IsCameraWindowOpened() const override { return m_bCameraWindowOpened; }
    BOOL GetCameraImageSize(SIZE* size) const override;
    int GetCameraDrawingState() const override { return GetCameraWindowStateFlag() == 1 ? 1 : 0; }
    // The system cursor shown over the tool box or the magnifier in routed mode.
    BOOL IsSystemCursorLent() const override { return m_nMouseStateOverTool != 0; }
    // The desktop taken when the whiteboard was entered; the exit question's save puts it under the overlay.
    CDIB* GetStoredDesktopPicture() override;
    void SetOpenVersionDialog(CWnd* dialog) override { m_pOpenVersionDialog = dialog; }
    CWnd* m_pOpenVersionDialog = nullptr;
    int m_nPanelDevice = -1;
    BOOL m_bCameraWindowOpened = FALSE;
    // The last area shown on the framed window or the camera canvas, in that canvas's page coordinates.
    RECT m_rcMagnifierArea{0, 0, 0, 0};
    // ---- file dialogs, the background dialog and modal interludes (SLW300DlgFileDialogs.cpp) ----
    // The thread that keeps the system's file-operation progress windows on top while a file dialog is open.
    struct FileDialogCompanion;
    // Starts it (not on systems older than code 602); FALSE when none was started.
    BOOL StartFileDialogCompanion();
    // Stops and joins it; nothing when none runs.
    void StopFileDialogCompanion();
    // Seam: the modal run of the background dialog.
    virtual INT_PTR RunBackgroundDialog(CDialog& dialog) { return dialog.DoModal(); }
    BOOL BeginModalInterlude() override;
    void EndModalInterlude(BOOL keepCursor) override;
    void SetModalDialogFlag(int on) override;
    int BeginModalUi(int device, CWnd* canvas) override;
    int IsStrokeInputBlocked() const override { return m_bStrokeInputBlocked; }
    std::shared_ptr<FileDialogCompanion> m_pFileDialogCompanion;
    std::atomic<uint64_t> m_nCompanionStartMs{0};
};

// The dialog's resources: template 102 and menu 151.
void RegisterMainDialogResources();
