// The document-camera window: a resizable pop-up with the picture view, the camera list, a row of sixteen
// command buttons and the camera canvas laid over the picture. The main dialog keeps one instance, hidden when
// closed; in whiteboard mode it can also run a second one modally with its own canvas to take one picture.
#pragma once

#include "board/camera/CameraPanels.h"
#include "board/panels/CustomControls.h"
#include "board/panels/PanelTypes.h"
#include "platform/media/BaseFilter.h"
#include "platform/window/AfxDialog.h"

#include <memory>
#include <string>

class ICameraCanvas;
class CDIB;
namespace platform::camera {
class SleepWatcher;
}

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

    // ---- left to the preview, commands, timers and recording ----
    int BuildPreviewGraph() { return -1; }
    void TearDownPreviewGraph() { m_bPreviewRunning = 0; }
    int StopRecording() { return 0; }
    void ShowRecordingSavedMessage(int kind) { (void)kind; }
    int SaveStillImage(int* result)
    {
        (void)result;
        return 0;
    }
    void ClearDrawing();
    void LeaveFullScreen() { m_bFullScreen = 0; }
    void ShowCanvas(int show);
    void OnToolCommand(COMMAND_DATA* command) { (void)command; }
    static void PanelCommandCallback(void* context, COMMAND_DATA* command);
    static void PictureValueCallback(void* context, void* value);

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
};

// The main dialog's camera command: shows its camera window by the show sequence (restores it when it is
// already visible). `captureTarget` receives the picture of Use current image.
void ShowCameraWindow(CDlgCamera& camera, CDIB* captureTarget);
