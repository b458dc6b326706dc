// The document-camera window: a resizable pop-up with the picture view, the camera list, a row of sixteen
// command buttons and the camera canvas laid over the picture. The main dialog keeps one instance, hidden when
// closed; in whiteboard mode it can also run a second one modally with its own canvas to take one picture.
#pragma once

#include "board/camera/CameraControl.h"
#include "board/camera/CameraPanels.h"
#include "board/panels/CustomControls.h"
#include "board/panels/PanelTypes.h"
#include "platform/media/BaseFilter.h"
#include "platform/media/SampleGrabber.h"
#include "platform/window/AfxDialog.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ICameraCanvas;
class CDIB;
class CFilterGraph;
struct ISampleGrabber;
namespace platform::camera {
class SleepWatcher;
class DeviceMonitor;
struct IVideoDisplay;
} // namespace platform::camera
namespace platform::media {
class CFrameMapping;
}
class CDlgCamera;
class ISLWSampleGrabberCB;

inline constexpr UINT IDD_CAMERA = 141;
inline constexpr int IDC_CAMERA_VIEW = 1091;
inline constexpr int IDC_CAMERA_LIST = 1092;
inline constexpr int IDC_CAMERA_TIME = 1103;
// Sent to the main dialog after a size change and after a move or a new placement of the camera canvas.
inline constexpr UINT WM_CAMERA_SIZED = WM_APP + 451;
inline constexpr UINT WM_CAMERA_MOVED = WM_APP + 452;
// Power events as the window sees them (wParam of WM_POWERBROADCAST).
inline constexpr UINT kWmPowerBroadcast = 0x0218;
inline constexpr WPARAM kPbtApmSuspend = 4;
inline constexpr WPARAM kPbtApmResumeSuspend = 7;
// Status of WM_SHOWWINDOW when the owner is minimised or restored.
inline constexpr UINT kSwParentClosing = 1;
inline constexpr UINT kSwParentOpening = 3;

// One button of the window's row: control, command, tooltip text, pictures, left edge (negative: from the
// right of the picture, w + x) and width.
struct CameraButtonEntry {
    int control;
    int command;
    int text;
    int normal, pressed, disabled;
    int x;
    int width;
};
inline constexpr int kCameraButtons = 16;
extern const CameraButtonEntry kCameraButtonTable[kCameraButtons];

// The first pin of a filter in that direction (and of that name, compared exactly, when given) that is not
// connected: S_OK with the pin, else E_FAIL with null.
HRESULT FindUnconnectedPin(IBaseFilter* filter, PIN_DIRECTION direction, const WCHAR* name, IPin** pin);

// Registers dialog template 141 (once).
void RegisterCameraTemplates();

class CDlgCamera : public CDialog {
  public:
    CDlgCamera();
    ~CDlgCamera() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    BOOL DestroyWindow() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnTimer(UINT_PTR idEvent) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMove(int x, int y) override;
    void OnMoving(UINT side, LPRECT rect) override;
    void OnExitSizeMove() override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    void OnShowWindow(BOOL show, UINT status) override;
    BOOL OnHelpInfo(HELPINFO* info) override { return TRUE; }
    LRESULT OnPowerBroadcast(WPARAM event, LPARAM data);

    // ---- devices and models ----
    int EnumCameraDevices();
    void ClearCameraList();
    BOOL ClassifyCameraDevice(const std::wstring& path);
    BOOL IsSelectedCameraPresent();

    // ---- layout and painting ----
    void ResetLayout();
    void LayoutView();
    void PlaceCanvas();
    BOOL PlaceIndicator();
    void RestackIndicator();
    BOOL InvalidateViewFrame();
    BOOL ApplyFontsAndTitle();
    void MoveChildBy(CWnd* child, int dx, int dy);
    void EnableCommand(int command, BOOL on);
    CCustomButton* FindCommandButton(int command);
    // The picture rectangle on the screen: the video inside the view, or the default picture fitted into it.
    RECT PictureRectOnScreen() const;

    // ---- selection, showing and closing ----
    int OnCbnSelchangeCamera();
    void ResetToolStates(int keep);
    int ShowMessage(const CString& text, UINT flags, BOOL alwaysShow);
    int AskSaveDrawing(BOOL withCancel, int* asked, BOOL force);
    void ApplyDrawingMode();

    // ---- preview graph and frame path (CameraPreview.cpp) ----
    int BuildPreviewGraph();
    int TearDownPreviewGraph();
    int FindOrbiscaleFilter();
    int GetImageSize(int* width, int* height);
    // The frame rate the preview asks of the camera: 10 on machines marked slow, else 20.
    int PreviewFrameRate();
    // The frame bitmap the frame path converts into (frame size, 32 bits); made on the user-interface thread.
    CDIB* PrepareFrameBitmap();
    void OnVideoPositionTimer();
    void RepaintVideo();

    // ---- camera control (CameraControlDlg.cpp) ----
    void ZoomIn();
    void ZoomOut();
    void ResetZoom();
    int PanTiltByDrag(int dx, int dy);
    void ShowAdjustmentPanel();
    int SyncAdjustmentPanel();
    void PictureValue(int which, int value);
    void CheckAdjustmentPanel();
    // 2 for the models that zoom in the camera (7-9), else 1 (the zoom filter).
    int ZoomKind() const { return m_nModelCode >= 7 && m_nModelCode <= 9 ? 2 : 1; }

    // ---- timers, buttons and the viewer (CameraTimers.cpp) ----
    void OnPreviewStartTimer();
    // The timers of this file; FALSE for an id it does not handle.
    BOOL OnCameraTimer(UINT_PTR id);
    BOOL OnDeviceChange(UINT event, DWORD_PTR data);
    int ReadExtensionUnitButtons();
    int ReadModel6Buttons();
    BOOL FindCameraViewerApp(std::string* path, std::string* folder);
    void RestartCameraViewerApp();
    // The maker's viewer gives up the camera while this window shows, and gets it back when it hides.
    void HandOverCamera(BOOL show);

    void ClearDrawing();
    void ShowCanvas(int show);
    static void PanelCommandCallback(void* context, COMMAND_DATA* command);
    static void PictureValueCallback(void* context, void* value);

    // ---- commands, still image, pen drags and full screen (DlgCameraCommands.cpp, DlgCameraFullScreen.cpp) ----
    // Every command of the row, the floating toolbar and the adjustment panel ends here.
    void OnToolCommand(COMMAND_DATA* command);
    void Rotate();
    void EnlargeArea(const COMMAND_DATA& command);
    void Freeze();
    void AutoFocus();
    void EnterPanTiltMode();
    void EnterDrawingMode(const COMMAND_DATA& command);
    // 1 Drawing (the canvas takes pen input), 0 Pan/Tilt (the canvas lets input through to the picture).
    void ApplyDrawingMode(int on);
    void ResetPicture();
    void AutoWhiteBalance();
    // The picture with the drawing over it into the capture target, handed to the main dialog (414). `result`
    // (may be null): 1 the main dialog went on to save, 0 cancelled, untouched when no picture could be taken.
    int SaveStillImage(int* result);
    void UseCurrentImage();
    // The pen's window drag the main dialog set up at pen down: moves, edges, the end.
    void ContinueDrag(int device, POINT point);
    void EndDrag(int device);
    // The timers of the commands and full screen (3, 7, 11, 13); FALSE for any other id.
    BOOL OnCommandTimer(UINT_PTR id);
    void EnterFullScreen();
    void LeaveFullScreen();
    BOOL PreTranslateMessage(MSG* msg) override;
    // The enlarge-area tool's mouse over the transparent canvas in Pan/Tilt; FALSE when the tool is not in use.
    BOOL RouteEnlargeArea(UINT message, POINT screen);
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnRButtonDown(UINT flags, POINT point) override;
    void OnNcRButtonDown(UINT hitTest, POINT point) override;
    void OnNcLButtonDown(UINT hitTest, POINT point) override;
    LRESULT OnNcHitTest(POINT point) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    // Closes the main dialog's sub panels, edit menus, text entries and quick tool bars.
    void CloseFloatingEditState();
    // Private messages of the commands; FALSE when the message goes on to the default handling only.
    BOOL OnCommandMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Window drag by a pen (written by the main dialog at pen down): flag, device, mode (the hit-test code),
    // grab offset (moves), start pointer and rectangle (edges), and the rectangle timer 13 applies.
    int m_bDragging = 0;
    int m_nDragDevice = -1;
    int m_nDragMode = 0;
    POINT m_ptGrab{0, 0};
    POINT m_ptDragStart{0, 0};
    RECT m_rcDragStart{0, 0, 0, 0};
    RECT m_rcPending{0, 0, 0, 0};
    // Full screen: the window rectangle before, whether the tool box was visible, when the pointer left the
    // floating toolbar; the last hit-test code; the pointer captured over the picture; a pan/tilt drag's anchor.
    RECT m_rcSavedWindow{0, 0, 0, 0};
    int m_bToolBoxWasVisible = 0;
    DWORD m_dwToolbarLeaveTick = 0;
    UINT m_nLastHitTest = 0;
    int m_bCaptured = 0;
    int m_bPanDrag = 0;
    // An enlarge-area stroke routed to the canvas is in progress.
    int m_bAreaStroke = 0;
    POINT m_ptPanAnchor{0, 0};
    POINT m_ptPanStart{0, 0};
    int m_bMagnifierHiddenByMinimise = 0;
    // Resize moves since the last immediate resize, shared by every camera window of the process.
    static int s_nResizeSteps;

    // ---- members ----
    CCameraView m_view;
    CCustomComboBox m_cmbCamera;
    CStatic m_stcTime;
    CCustomButton m_buttons[kCameraButtons];
    CDlgCameraToolbar* m_pToolbar = nullptr;
    CDlgCameraAdjustment* m_pAdjustment = nullptr;
    CDlgCameraIndicator m_indicator;

    BYTE m_bInitialised = 0;
    BYTE m_bListRefill = 1;
    BYTE m_bFullScreen = 0;
    BYTE m_bDeviceReady = 0;
    int m_nCaptureMode = 0;
    RECT m_rcLayout{0, 0, 0, 0};
    std::wstring m_strDevicePath;
    int m_nDrawingMode = 1;
    int m_nMinTrackWidth = 636;
    int m_nMinTrackHeight = 558;
    std::shared_ptr<IBaseFilter> m_pCaptureFilter;
    BYTE m_bModal = 0;
    int m_nModelCode = -1;
    RECT m_rcVideo{0, 0, 0, 0};
    RECT m_rcPicture{0, 0, 0, 0};
    int m_bRecording = 0;
    int m_bStoppedBySuspend = 0;
    int m_bPreviewRunning = 0;
    int m_bMessage = 0;
    BYTE m_bRescan = 0;
    ::PanelCommandCallback m_pfnCommand = nullptr;
    void* m_pCommandContext = nullptr;
    HWND m_hTouchTarget = nullptr;
    CDIB* m_pCaptureTarget = nullptr;
    BYTE m_bClosingByApplication = 0;
    int m_bShowCanvas = 0;
    int m_bMoving = 0;
    UINT m_nSizeType = 0;
    ICameraCanvas* m_pCanvas = nullptr;
    ICameraCanvas* m_pOwnCanvas = nullptr;
    int m_nAspect = 0;
    int m_nPictureWidth = 640;
    int m_nPictureHeight = 480;
    int m_bAudioNotice = 0;
    HBRUSH m_hBackBrush = nullptr;
    // Suspend and resume from logind, posted to this window as WM_POWERBROADCAST.
    std::unique_ptr<platform::camera::SleepWatcher> m_pSleepWatcher;

    // ---- preview graph, frame path, camera control, timers ----
    std::unique_ptr<CFilterGraph> m_pGraph;
    std::shared_ptr<IBaseFilter> m_pOrbiscaleFilter;
    std::shared_ptr<IBaseFilter> m_pGrabberFilter;
    std::shared_ptr<IBaseFilter> m_pSmartTee;
    std::shared_ptr<IBaseFilter> m_pRenderer;
    ISampleGrabber* m_pGrabber = nullptr;
    platform::camera::IVideoDisplay* m_pDisplay = nullptr;
    int m_bOrbiscaleInUse = 0;
    int m_bGrabberRgb32 = 0;
    RECT m_rcFrame{0, 0, 0, 0};
    LONGLONG m_nFrameInterval = 0;
    // The frame bitmaps; the lock keeps the streaming thread, the pump and the user-interface thread apart.
    std::mutex m_frameLock;
    std::unique_ptr<CDIB> m_pFrameBitmap;
    std::vector<BYTE> m_workBitmap;
    int m_nWorkWidth = 0;
    int m_nWorkHeight = 0;
    long m_nConvertedFrames = 0;
    // The recording's view of the shared frame mapping; the frame path publishes only while it exists.
    std::unique_ptr<platform::media::CFrameMapping> m_pFrameMapping;
    std::unique_ptr<ISLWSampleGrabberCB> m_pGrabberCallback;
    // The time-lapse pump: its stop flag, clock (steady_clock unless a test sets one) and first due time.
    std::atomic<bool> m_bPumpStop{false};
    std::function<std::chrono::nanoseconds()> m_pumpClock;
    std::chrono::nanoseconds m_pumpDue{0};
    // Machine facts the frame rate depends on (the program folder empty: the program's own).
    CString m_strProgramFolder;
    int m_nOSVersionCode = -1;
    double m_fSystemRating = 0.0;

    CCameraControl m_cameraControl;
    CAMERA_PROPERTY_RANGE m_panRange{};
    CAMERA_PROPERTY_RANGE m_tiltRange{};
    long m_nPanTarget = 0;
    long m_nTiltTarget = 0;
    long m_nLastPan = 0;
    long m_nLastTilt = 0;
    int m_nButtonMask = 0;
    int m_nLatchedMask = 0;
    int m_bRepeat = 0;
    // The button helper was started for this selection (it is not started again until another camera).
    std::wstring m_strHelperStartedFor;
    std::string m_strViewerPath;
    std::string m_strViewerFolder;
    std::unique_ptr<platform::camera::DeviceMonitor> m_pDeviceMonitor;

    // ---- recording: graph, file name, commands and clock (CameraRecording.cpp, DlgCameraRecording.cpp) ----
    BOOL BuildRecordingGraph(int lapseInterval);
    IBaseFilter* AddWmvEncoder(IBaseFilter* upstream, int width, int height, int fps);
    int StopRecording();
    int ConfirmRecordingAudio();
    BOOL FindAudioCaptureFilter(const CString& name);
    BOOL FixAviFrameRate(CString path);
    CString& AskRecordingFileName(CString& result);
    void OnRecord();
    void OnTimeLapse();
    void OnRecordingClock();
    void FinishRecording();
    void CheckRecordingAudioDevice();
    void HandleLostCamera(const std::wstring& remembered);
    int ShowRecordingSavedMessage(CString path, int kind);
    int ShowRecordingSavedMessage(int kind) { return ShowRecordingSavedMessage(m_strOutputPath, kind); }
    void SetIdleRecordingButtons();
    // Timers 6, 7, 8 and 10; FALSE for another id.
    BOOL OnRecordingTimer(UINT_PTR id);
    BYTE m_bTimeLapse = 0;
    BYTE m_bLimitReached = 0;
    CString m_strOutputPath;
    DWORD m_nStartTime = 0; // milliseconds on the layer's clock
    DWORD m_nEndTime = 0;
    CString m_strAudioDevice;
    int m_bPictureQualityEnabled = 0;
    CString m_strSuggestedTitle;
    CString m_strLastDialogFolder;
    CString m_strClockText; // what the indicator shows
    std::unique_ptr<CFilterGraph> m_pRecordGraph;
    std::shared_ptr<IBaseFilter> m_pRecordSource;
    std::shared_ptr<IBaseFilter> m_pRecordTee;
    std::shared_ptr<IBaseFilter> m_pNullRenderer;
    std::shared_ptr<IBaseFilter> m_pEncoder;
    std::shared_ptr<IBaseFilter> m_pAviMux;
    std::shared_ptr<IBaseFilter> m_pFileWriter;
    std::shared_ptr<IBaseFilter> m_pAudioFilter;
    std::unique_ptr<std::thread> m_pPumpThread;
};

// The recording's audio device: the configured one when preferred and listed, else the first listed; empty when
// there is none.
CString ChooseRecordingAudioDevice(BOOL preferConfigured);
// The Save As hook of the recording's file name.
UINT_PTR RecordingSaveDialogHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);

// The frame path (any thread): the grabber's frame into the bitmaps, and the frame bitmap into the mapping.
void ConvertFrameToBgra(CDlgCamera* window, CDIB* target, const BYTE* data, long length);
void PublishFrame(CDlgCamera* window);
// The time lapse's pump: publishes one frame per frame interval until the window's stop flag is set.
int FramePumpThread(CDlgCamera* window);
// The process-wide count of published frames (tests start it again at 0).
int PublishedFrameCounter();
void ResetPublishedFrameCounter();
// Connects upstream's first free output pin (of that name when given) to downstream's first free input pin.
HRESULT ConnectFilters(CFilterGraph* graph, IBaseFilter* upstream, IBaseFilter* downstream, const WCHAR* name);

// The grabber callback of a recording: each buffer into the frame bitmap, then published.
class ISLWSampleGrabberCB : public ISampleGrabberCB {
  public:
    explicit ISLWSampleGrabberCB(CDlgCamera* window) : m_pWindow(window) {}
    HRESULT SampleCB(double, IMediaSample*) override { return S_OK; }
    HRESULT BufferCB(double sampleTime, BYTE* buffer, long length) override;
    CDlgCamera* m_pWindow;
};

// The main dialog's camera command: shows its camera window by the show sequence (restores it when it is
// already visible). `captureTarget` receives the picture of Use current image.
void ShowCameraWindow(CDlgCamera& camera, CDIB* captureTarget);
