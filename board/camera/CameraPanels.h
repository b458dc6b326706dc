// The four windows around the camera picture: the view (black, with a status text when there is no picture),
// the floating toolbar of full screen, the picture adjustment panel and the recording indicator.
#pragma once

#include "board/panels/DlgToolBoxBase.h"
#include "board/services/DIB.h"
#include "platform/base/CString.h"
#include "platform/window/AfxWnd.h"

class CDlgCamera;
namespace Gdiplus {
class Graphics;
}

// Posted to the camera window by the view when it paints while the preview runs, so the video is repainted.
inline constexpr UINT WM_CAMERA_VIEW_PAINT = WM_APP + 600;
// Sent by the adjustment panel to its parent when it is shown or hidden (shown, panel window).
inline constexpr UINT WM_CAMERA_ADJUSTMENT_SHOWN = WM_APP + 502;

class CCameraView : public CWnd {
  public:
    CCameraView();
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    CDlgCamera* m_pOwner = nullptr;
    int m_bPanDragAllowed = 0;
    CString m_strNoCamera;
    CString m_strBusy;
    int m_bRunning = 0;
    int m_bBusy = 0;
    int m_bPanTiltMode = 1;
};

class CDlgCameraToolbar : public CDlgToolBoxBase {
  public:
    CDlgCameraToolbar();
    ~CDlgCameraToolbar() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void EndDrag(int device);

    int m_bInitialised = 0;
    int m_bDragging = 0;
    POINT m_ptDragStart{0, 0};
    POINT m_ptGrab{0, 0};
    int m_nDragDevice = -1;
    int m_bRouted = 0;
    CButtonInfoArray m_table;
    int m_nPanelWidth = 0;
    int m_nPanelHeight = 0;
    int m_nLastModeCommand = 415;
    Gdiplus::Bitmap* m_pBackground = nullptr;

  private:
    bool Accepted() const;
    Gdiplus::Bitmap* Load(int id);
};

struct CAMERA_SLIDER {
    int nMin;
    int nMax;
    int nStep;
    int nValue;
    int nThumbX;
};
// The value callback's record: slider 1 contrast, 2 brightness, 3 white balance.
struct CAMERA_PICTURE_VALUE {
    int nSlider;
    int nValue;
};
static_assert(sizeof(CAMERA_PICTURE_VALUE) == 8);
using PictureValueCallbackFn = void (*)(void* context, CAMERA_PICTURE_VALUE* value);

// The slider rule: clamped to [min, max], then lowered to the step grid.
int SliderRuleValue(const CAMERA_SLIDER& slider, int value);
// Left edge of the thumb for the slider's value: 42..234, 42 for an empty range.
int SliderThumbX(const CAMERA_SLIDER& slider);
// The value under a track x: min + trunc((x - 49) / 192 * (max - min)), limited to [min, max].
int SliderValueFromX(const CAMERA_SLIDER& slider, int x);

// Draws a caption centred over an image, in the largest size of the language's face below 14 points that fits,
// less 3 points. FALSE when no size fits (nothing drawn).
BOOL DrawCaptionOnImage(Gdiplus::Bitmap* image, const CString& text);

class CDlgCameraAdjustment : public CDlgToolBoxBase {
  public:
    CDlgCameraAdjustment();
    ~CDlgCameraAdjustment() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void EndDrag(int device);
    BOOL IsAutoWhiteBalanceOn();
    void SetAutoWhiteBalanceCheck(BOOL on);

    enum Image {
        kBack,
        kContrastSmall,
        kContrastLarge,
        kContrastSmallOff,
        kContrastLargeOff,
        kBrightSmall,
        kBrightLarge,
        kBrightSmallOff,
        kBrightLargeOff,
        kWhiteSmall,
        kWhiteLarge,
        kWhiteSmallOff,
        kWhiteLargeOff,
        kTrack,
        kTrackOff,
        kThumb,
        kThumbOff,
        kCheckOn,
        kCheckOff,
        kCheckDisabled,
        kResetNormal,
        kResetPressed,
        kImages
    };
    Gdiplus::Bitmap* m_pImages[kImages] = {};
    int m_bBrightnessEnabled = 1;
    int m_bContrastEnabled = 1;
    int m_bWhiteBalanceManual = 1;
    CAMERA_SLIDER m_brightness{0, 100, 1, 0, 0};
    CAMERA_SLIDER m_contrast{0, 100, 1, 100, 0};
    CAMERA_SLIDER m_whiteBalance{0, 100, 1, 100, 0};
    int m_nHitCode = 0;
    PictureValueCallbackFn m_pfnValue = nullptr;
    void* m_pValueContext = nullptr;
    CButtonInfoArray m_table;
    int m_nDragDevice = -1;
    int m_bRouted = 0;

  private:
    bool Accepted() const;
    Gdiplus::Bitmap* Load(int id);
    void DrawRow(Gdiplus::Graphics& g, int row, int y);
    CAMERA_SLIDER* SliderOfHit(int hit, int* number);
    void ReportValue();
};

class CDlgCameraIndicator : public CWnd {
  public:
    ~CDlgCameraIndicator() override;
    // Draws the text white into the lower right of the layer and shows the layer; returns 0.
    int SetText(const wchar_t* text);
    CDIB m_layer;
};
