// A stand-in for the main dialog in tests of panels and controls: settable state, a log of the calls panels make,
// a window that collects what is posted to the main dialog, the command callback, and routing helpers that press
// and release buttons for an input device the way the main dialog does for pen and touch input.
#pragma once

#include <atomic>
#include <functional>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "board/panels/DeviceInfo.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelTypes.h"
#include "platform/window/AfxWnd.h"

class CDlgToolBoxBase;

class CFakeMainDialog : public IMainDialogServices {
public:
    // Registers itself as the main dialog; the destructor unregisters it.
    CFakeMainDialog();
    ~CFakeMainDialog() override;
    CFakeMainDialog(const CFakeMainDialog&) = delete;
    CFakeMainDialog& operator=(const CFakeMainDialog&) = delete;

    int GetMode() const override;
    int GetScreenKind() const override;
    int GetMouseState() const override;
    HWND GetMainWindow() const override;
    void GetScreenRect(RECT* rect) const override;

    // The tool box's calls, logged as "Name arg arg"; the device table, settings and eraser panel are the test's.
    void HideSubPanels() override;
    void ResetPanelButtons() override;
    void CloseQuickToolBars(int device) override;
    void ShowToolBoxMenu(int kind, int show) override;
    void SetCommandDeviceToLastInput() override;
    CMouseInfo* GetDeviceInfo(int device) override;
    BOOL GetDeviceToolButtons(int device, int* group, int* button) override;
    BOOL GetWhiteboardWindowRect(RECT* rect) const override;
    CWnd* GetEraserPanel() override;
    void RerenderCanvas() override;
    CMgrSettingData* GetSettings() override;
    // Documents and backgrounds are recorded; windows are centred on the tool box's monitor as the main dialog does.
    void StartDocument(int kind, const CString& path) override;
    void ApplyBackgroundChoice(CWnd* dialog, int kind, DWORD color) override;
    int GetLastInputDevice() const override;
    // ---- slide shows: state kept here, window changes logged as "Name arg" ----
    RECT GetSlideShowBarRect() const override { return m_rcSlideShowBar; }
    void SetSlideShowBarRect(const RECT& rect) override { m_rcSlideShowBar = rect; }
    int GetBarMenuOpen() const override { return m_nBarMenuOpen; }
    void SetBarMenuOpen(int open) override;
    int GetFileOperation() const override { return m_nFileOperation; }
    int GetDialogRunning() const override { return m_nDialogRunning; }
    void SetDialogRunning(int running) override { m_nDialogRunning = running; }
    int GetSlideShowRunning() const override { return m_nSlideShowRunning; }
    void SetSlideShowRunning(int running) override { m_nSlideShowRunning = running; }
    int GetSlideShowState() const override { return m_nSlideShowState; }
    void SetSlideShowState(int state) override { m_nSlideShowState = state; }
    int GetFramedWindowLeft() const override { return m_nFramedWindowLeft; }
    void SetFramedWindowLeft(int left) override { m_nFramedWindowLeft = left; }
    int GetOpenFailureBoxShown() const override { return m_nOpenFailureBoxShown; }
    void CloseCameraWindowForShow() override { Log("CloseCameraWindowForShow"); }
    void ShowMainDialogWindow(int cmd) override { Log("ShowMainDialogWindow", cmd); }
    void ShowToolBoxForShow(int show) override { Log("ShowToolBoxForShow", show); }
    void SetToolBoxLayout(int layout, int size, int orientation) override;
    void RegisterToolBoxTouchButtons() override { Log("RegisterToolBoxTouchButtons"); }
    void ShowDeviceCursors(int show) override { Log("ShowDeviceCursors", show); }
    void EnterAnnotationMode(int device, int notify) override;
    void FallBackToMouseMode() override;
    void EnterWhiteboardMode(int device, int variant, int checkSlideShow, int notify) override;
    void ShowWhiteboardWindow(int cmd) override { Log("ShowWhiteboardWindow", cmd); }
    void ShowSubToolbar(int cmd) override { Log("ShowSubToolbar", cmd); }
    void ShowPageControls(int cmd) override { Log("ShowPageControls", cmd); }
    void EndOverlayEditing() override { Log("EndOverlayEditing"); }
    void CancelPointerStates() override { Log("CancelPointerStates"); }
    void SetOverlayPaintSuspended(int suspended) override { Log("SetOverlayPaintSuspended", suspended); }
    void ClearOverlay() override { Log("ClearOverlay"); }
    void ShowOverlay(int cmd) override { Log("ShowOverlay", cmd); }
    void RenderOverlayObjects() override { Log("RenderOverlayObjects"); }
    void InvalidateOverlay() override { Log("InvalidateOverlay"); }
    // The calls of the slide-show block only, in order.
    std::vector<std::string> m_showCalls;
    RECT m_rcSlideShowBar{0, 0, 0, 0};
    int m_nBarMenuOpen = 0;
    std::vector<int> m_barMenuOpenSeen;  // every value SetBarMenuOpen was given
    int m_nFileOperation = 0;
    int m_nDialogRunning = 0;
    int m_nSlideShowRunning = 0;
    int m_nSlideShowState = 0;
    int m_nFramedWindowLeft = 0;
    int m_nOpenFailureBoxShown = 0;
    // The canvases' and bars' questions, answered from the members below; calls logged.
    int GetColorDepth() const override { return m_nColorDepth; }
    BOOL HasTouchSupport() const override { return m_bTouchSupport; }
    BOOL IsCameraWindowOpened() const override { return m_bCameraOpened; }
    BOOL GetCameraImageSize(SIZE* size) const override;
    void SetActiveCanvas(int which) override;
    void SetPanelCommandDevice(int device) override { m_nCommandDevice = device; }
    int GetToolBoxMonitor() const override { return m_nToolBoxMonitor; }
    void SetToolWindowsTopMost() override;
    void UpdateDeviceCursors() override;
    HWND GetDevicePointerWindow(int device) const override { return device == 0 ? m_hPointer0 : nullptr; }
    void MoveDevicePointer(int device, POINT screen, BOOL fullScreen) override;
    void SetDevicePointerArrow(int device) override;
    void UpdateDevicePointerShape(int device) override;
    HWND m_hPointer0 = nullptr;
    int m_nColorDepth = 32;
    BOOL m_bTouchSupport = FALSE;
    BOOL m_bCameraOpened = FALSE;
    SIZE m_szCameraImage{0, 0};  // 0 x 0: no camera window
    int m_nActiveCanvas = 0;
    int m_nToolBoxMonitor = 1;

    // How many calls named so are in the log.
    int CountCalls(const std::string& name) const;

    // Installs the command callback with this dialog as context, as the main dialog does for every panel.
    void InstallIn(CDlgToolBoxBase& panel);
    static void PanelCommandCallback(void* context, COMMAND_DATA* command);

    // Routed input of a device at a screen point: the button under the point (or the given window) is pressed
    // with its routed flag set; the release goes to the button that device pressed; then the device's pressed
    // buttons are let go.
    void OnPenDown(int device, POINT screen);
    void OnPenDown(int device, CWnd* target, POINT screen);
    // Only the routed release of the button the device pressed, without letting go of it.
    void RouteRelease(int device, POINT screen);
    void OnPenUp(int device, POINT screen);
    // Lets go of the buttons the device (every device for -1) left pressed, and forgets them.
    void ReleasePressedButtons(int device);

    struct Posted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    int m_nMode = 0;
    int m_nScreenKind = 0;
    int m_nMouseState = 1;
    RECT m_rcScreen{0, 0, 1024, 768};
    mutable std::vector<std::string> m_calls;
    std::vector<COMMAND_DATA> m_commands;
    std::vector<Posted> m_received;
    std::vector<CMouseInfo> m_devices;
    int m_nLastInputDevice = 0;
    int m_nCommandDevice = -1;
    RECT m_rcWhiteboard{0, 0, 0, 0};  // empty: the whiteboard has no window
    CWnd* m_pEraserPanel = nullptr;
    CMgrSettingData* m_pSettings = nullptr;
    struct Document {
        std::wstring path;
        int kind;
    };
    struct Background {
        int kind;
        DWORD color;
    };
    std::vector<Document> m_documents;
    std::vector<Background> m_backgrounds;
    // Runs inside CloseQuickToolBars, for tests that destroy bars the way the main dialog does.
    std::function<void(int)> m_onCloseQuickToolBars;

    // ---- the camera window's calls, logged like the tool box's ----
    ICameraCanvas* GetCameraDrawingCanvas() override { return m_pCameraCanvas; }
    ICameraCanvas* CreateCameraCanvas(CWnd* owner) override
    {
        m_calls.emplace_back("CreateCameraCanvas");
        return m_makeCameraCanvas ? m_makeCameraCanvas(owner) : nullptr;
    }
    int GetActiveCanvas() const override { return m_nActiveCanvas; }
    void UpdateUndoRedoButtons() override { m_calls.emplace_back("UpdateUndoRedoButtons"); }
    BOOL AreToolWindowsDisabled() const override { return m_bToolWindowsDisabled; }
    int ShowMessageBox(HWND owner, LPCWSTR text, UINT flags) override
    {
        m_calls.emplace_back("ShowMessageBox");
        return ::MessageBoxW(owner, text, L"", flags);
    }
    void EndScreenCanvasEditing() override { m_calls.emplace_back("EndScreenCanvasEditing"); }
    void HideMagnifier(BOOL onlyCamera) override { m_calls.push_back("HideMagnifier " + std::to_string(onlyCamera)); }
    BOOL TakeTemporarySystemCursor() override
    {
        const BOOL was = m_bTemporarySystemCursor;
        m_bTemporarySystemCursor = FALSE;
        return was;
    }
    void HideSystemCursor(int device) override { m_calls.push_back("HideSystemCursor " + std::to_string(device)); }
    BOOL IsModalCameraRunning() const override { return m_bModalCameraRunning; }
    void BringToForeground() override { m_calls.emplace_back("BringToForeground"); }
    void ShowRememberedPanels() override { m_calls.emplace_back("ShowRememberedPanels"); }
    // ---- the framed whiteboard window's calls: logged, answers from the members below ----
    void CloseEditMenus() override { m_calls.emplace_back("CloseEditMenus"); }
    void CommitTextInputs() override { m_calls.emplace_back("CommitTextInputs"); }
    BOOL CanPaste() override { return m_bCanPaste; }
    BOOL IsCaptureAreaLargeEnough() override { return m_bCaptureAreaLargeEnough; }
    CWnd* GetToolBoxWindow() override { return m_pToolBoxWindow; }
    CWnd* GetMagnifierInUse() override { return m_pMagnifierInUse; }
    BOOL m_bCanPaste = FALSE;
    BOOL m_bCaptureAreaLargeEnough = TRUE;
    CWnd* m_pToolBoxWindow = nullptr;
    CWnd* m_pMagnifierInUse = nullptr;
    // ---- stroke input, page operations and the strip: answers from the members below, calls logged ----
    int IsStrokeInputBlocked() const override { return m_nStrokeInputBlocked; }
    int FindTouchDevice() const override { return m_nTouchDevice; }
    int GetPanelDevice() const override { return m_nPanelDevice; }
    void SetPanelDevice(int device) override { m_nPanelDevice = device; }
    void ShowMagnifier(int device, RECT rect, int kind, BOOL camera) override
    {
        m_calls.push_back("ShowMagnifier " + std::to_string(device));
        m_magnifierRects.push_back(rect);
        (void)kind;
        (void)camera;
    }
    int GetFramedPressAndHold() const override { return m_nFramedPressAndHold; }
    CDlgToolBoxBase* GetToolBoxPanel() override { return m_pToolBox; }
    CDlgToolBoxBase* GetPageBar() override { return m_pPageBar; }
    CDlgToolBoxBase* GetPageBadge() override { return m_pPageBadge; }
    CString GetChosenPicturePath() const override;
    // As the main dialog: centred on the tool box's monitor; the screen area in use copied from the screen.
    BOOL CenterWindowOnToolBoxMonitor(HWND window) override;
    BOOL CaptureScreen(CDIB* target) override;
    void GetToolBoxMonitorRect(RECT* rect) const override { GetScreenRect(rect); }
    ICanvasServices* GetCameraCanvas() const override { return m_pCameraServices; }
    void ForgetOverlayWindow(CWnd* window) override { m_forgotten.push_back(window); }
    void GetWhiteboardPageRect(RECT* rect) const override
    {
        if (rect)
            *rect = m_rcWhiteboardPage;
    }
    BOOL IsPointOnShade(POINT point) const override { return m_pfnPointOnShade ? m_pfnPointOnShade(point) : FALSE; }
    int GetCameraDrawingState() const override { return m_nCameraDrawingState; }
    BOOL IsSystemCursorLent() const override { return m_bSystemCursorLent; }
    ICanvasServices* GetModeCanvas() const override { return GetCurrentCanvas(); }
    ICanvasServices* m_pCameraServices = nullptr;
    std::vector<CWnd*> m_forgotten;
    RECT m_rcWhiteboardPage{0, 0, 0, 0};
    std::function<BOOL(POINT)> m_pfnPointOnShade;
    int m_nCameraDrawingState = 0;
    BOOL m_bSystemCursorLent = FALSE;
    ICanvasServices* GetCurrentCanvas() const override { return m_pScreenCanvas; }
    int m_nStrokeInputBlocked = 0;
    int m_nTouchDevice = -1;
    int m_nPanelDevice = -1;
    int m_nFramedPressAndHold = 0;
    std::vector<RECT> m_magnifierRects;
    CDlgToolBoxBase* m_pToolBox = nullptr;
    CDlgToolBoxBase* m_pPageBar = nullptr;
    CDlgToolBoxBase* m_pPageBadge = nullptr;
    std::wstring m_strChosenPicture;
    ICanvasServices* m_pScreenCanvas = nullptr;
    ICameraCanvas* m_pCameraCanvas = nullptr;
    std::function<ICameraCanvas*(CWnd*)> m_makeCameraCanvas;
    BOOL m_bToolWindowsDisabled = FALSE;
    BOOL m_bTemporarySystemCursor = FALSE;
    BOOL m_bModalCameraRunning = FALSE;

    // ---- documents: the running wait dialog, the on-screen keyboard (counted, as the file worker calls it), the
    // camera window's visibility and the stored desktop picture ----
    HWND GetRunningWaitDialog() const override { return m_hWaitDialog; }
    CDlgCanvas* GetDocumentCanvas(int kind) const override
    {
        return kind >= 0 && kind < 3 ? m_pDocumentCanvases[kind] : nullptr;
    }
    CDlgCanvas* m_pDocumentCanvases[3] = {};
    BOOL ShowOnScreenKeyboard(BOOL) override
    {
        ++m_nKeyboardShown;
        return m_bKeyboardStarts;
    }
    void CloseOnScreenKeyboard() override { ++m_nKeyboardClosed; }
    BOOL IsCameraWindowShown() const override { return m_bCameraShown; }
    CDIB* GetStoredDesktopPicture() override { return m_pDesktopPicture; }
    HWND m_hWaitDialog = nullptr;
    std::atomic<int> m_nKeyboardShown{0};
    std::atomic<int> m_nKeyboardClosed{0};
    BOOL m_bKeyboardStarts = TRUE;
    BOOL m_bCameraShown = FALSE;
    CDIB* m_pDesktopPicture = nullptr;
    // ---- the options sheet's and the version dialog's calls ----
    // The main dialog's rule over the monitors present: 0 only when the primary monitor and the one right of it
    // have the same size, 2 only when that second monitor exists, else 1.
    int ResolveDisplaySelection(int setting) const override;
    void RunDialogCommand(int id, int value, int device) override
    {
        m_calls.push_back("RunDialogCommand " + std::to_string(id) + " " + std::to_string(value) + " " +
                          std::to_string(device));
    }
    void SetOpenVersionDialog(CWnd* dialog) override
    {
        m_pOpenVersionDialog = dialog;
        m_calls.emplace_back(dialog ? "SetOpenVersionDialog set" : "SetOpenVersionDialog none");
    }
    CWnd* m_pOpenVersionDialog = nullptr;
    // ---- text entry and the canvas's private messages ----
    int BeginModalUi(int device, CWnd*) override
    {
        Log("BeginModalUi", device);
        return m_nMouseState;
    }
    void SetMouseState(int state) override
    {
        Log("SetMouseState", state);
        m_nMouseState = state;
    }
    void StartPointerTimer() override { Log("StartPointerTimer"); }
    int GetCameraWindowStateFlag() const override { return m_nCameraWindowState; }
    int m_nCameraWindowState = -1;
    // ---- the camera window's commands: state kept here, calls logged ----
    void ClearScreenCanvasSelection() override { m_calls.emplace_back("ClearScreenCanvasSelection"); }
    void ReleaseAllContacts() override { m_calls.emplace_back("ReleaseAllContacts"); }
    void SetModeValue(int mode) override { m_nMode = mode; }
    void ShowSystemCursor(int show) override
    {
        m_nMouseState = show ? 1 : 0;
        m_calls.push_back("ShowSystemCursor " + std::to_string(show));
    }
    void SetMouseStateValue(int state) override { m_nMouseState = state; }
    int GetPanTiltCursor() const override { return m_nPanTiltCursor; }
    void SetPanTiltCursor(int on) override { m_nPanTiltCursor = on; }
    CWnd* GetDesktopCanvasWindow() override { return m_pDesktopCanvasWindow; }
    int GetStillSaveResult() const override { return m_nStillSaveResult; }
    void SetStillSaveResult(int result) override { m_nStillSaveResult = result; }
    CWnd* GetWhiteboardTitleBar() override { return m_pTitleBar; }
    CWnd* GetSlideShowBarWindow() override { return m_pSlideShowBar; }
    void SetRememberedPanels(int bits) override { m_nRememberedPanels = bits; }
    void CountCameraCommand(int command) override { ++m_cameraCommandCounts[command]; }
    void SetUsageCameraName(const CString& name) override { m_strUsageCameraName = static_cast<LPCWSTR>(name); }
    std::wstring m_strUsageCameraName;
    int m_nPanTiltCursor = 0;
    CWnd* m_pDesktopCanvasWindow = nullptr;
    int m_nStillSaveResult = 0;
    CWnd* m_pTitleBar = nullptr;
    CWnd* m_pSlideShowBar = nullptr;
    int m_nRememberedPanels = 0;
    std::map<int, int> m_cameraCommandCounts;
    int GetDisplaySelection() const override { return m_nDisplaySelection; }
    BOOL IsMagnifierOverCamera() const override { return m_bMagnifierOverCamera; }
    int m_nDisplaySelection = 1;
    BOOL m_bMagnifierOverCamera = FALSE;

private:
    void Log(const char* name, int a = INT32_MIN, int b = INT32_MIN, int c = INT32_MIN, int d = INT32_MIN);
    class Window;
    Window* m_pWindow = nullptr;
    std::map<int, HWND> m_pressed;  // device -> button it pressed
  public:
    // ---- camera recording ----
    int GetMediaPlayerMajorVersion() const override { return m_nMediaPlayerVersion; }
    INT_PTR ShowRecordingCheckMessage(HWND, int kind, const CString& text) override
    {
        m_calls.push_back("ShowCheckMessage " + std::to_string(kind));
        if (m_bRecordedMessageOff)
            return IDOK;
        m_checkMessages.emplace_back(static_cast<LPCWSTR>(text));
        return IDOK;
    }
    BOOL BeginModalInterlude() override
    {
        m_calls.emplace_back("BeginModalInterlude");
        return TRUE;
    }
    void EndModalInterlude(BOOL) override { m_calls.emplace_back("EndModalInterlude"); }
    void SetModalDialogFlag(int on) override { m_calls.push_back("SetModalDialogFlag " + std::to_string(on)); }
    CDlgCamera* GetCameraWindowOfScreen() override { return m_pCameraWindowOfScreen; }
    CDlgCamera* m_pCameraWindowOfScreen = nullptr;
    int m_nMediaPlayerVersion = 10;
    BOOL m_bRecordedMessageOff = FALSE; // ShowScreenRecordedCompletionMessage set: the check message stays silent
    std::vector<std::wstring> m_checkMessages;
};
