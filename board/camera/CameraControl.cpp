// The camera control operations and the camera window's zoom, pan / tilt and adjustment-panel members.
#include "board/camera/CameraControl.h"

#include "board/camera/DlgCamera.h"
#include "filters/orbiscale/Orbiscale.h"
#include "platform/media/CameraControls.h"
#include "platform/window/Clock.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Each of these three helpers returns the filter's interface of one kind, or null when the filter
// is null or lacks it.
IAMCameraControl* CameraControlOf(IBaseFilter* filter)
{
    void* p = nullptr;
    return filter && filter->QueryInterface(IID_IAMCameraControl, &p) == S_OK ? static_cast<IAMCameraControl*>(p)
                                                                               : nullptr;
}

IAMVideoProcAmp* ProcAmpOf(IBaseFilter* filter)
{
    void* p = nullptr;
    return filter && filter->QueryInterface(IID_IAMVideoProcAmp, &p) == S_OK ? static_cast<IAMVideoProcAmp*>(p)
                                                                              : nullptr;
}

IIPOrbiscale* OrbiscaleOf(IBaseFilter* filter)
{
    void* p = nullptr;
    return filter && filter->QueryInterface(IID_IIPOrbiscale, &p) == S_OK ? static_cast<IIPOrbiscale*>(p) : nullptr;
}

} // namespace

// Returns 0 and fills range only on success. Returns -1 for a null argument, an iid that is
// neither the camera-control nor the video-proc-amp interface, a filter without that interface, or
// a failed GetRange, because hr then keeps E_NOINTERFACE or the failure. The long results are
// narrowed to int32_t.
int CCameraControl::GetPropertyRange(IBaseFilter* filter, REFIID iid, long property, CAMERA_PROPERTY_RANGE* range)
{
    if (!filter || !range)
        return -1;
    long min = 0, max = 0, step = 0, def = 0, flags = 0;
    HRESULT hr = E_NOINTERFACE;
    if (iid == IID_IAMCameraControl) {
        if (IAMCameraControl* c = CameraControlOf(filter))
            hr = c->GetRange(property, &min, &max, &step, &def, &flags);
    } else if (iid == IID_IAMVideoProcAmp) {
        if (IAMVideoProcAmp* c = ProcAmpOf(filter))
            hr = c->GetRange(property, &min, &max, &step, &def, &flags);
    }
    if (FAILED(hr))
        return -1;
    *range = CAMERA_PROPERTY_RANGE{static_cast<int32_t>(min), static_cast<int32_t>(max), static_cast<int32_t>(step),
                                   static_cast<int32_t>(def), static_cast<int32_t>(flags)};
    return 0;
}

// Uses the same dispatch and error rules as GetPropertyRange. value is written only on success, so
// callers that zero-initialise it see zeros after a failure.
int CCameraControl::GetProperty(IBaseFilter* filter, REFIID iid, long property, CAMERA_PROPERTY_VALUE* value)
{
    if (!filter || !value)
        return -1;
    long v = 0, flags = 0;
    HRESULT hr = E_NOINTERFACE;
    if (iid == IID_IAMCameraControl) {
        if (IAMCameraControl* c = CameraControlOf(filter))
            hr = c->Get(property, &v, &flags);
    } else if (iid == IID_IAMVideoProcAmp) {
        if (IAMVideoProcAmp* c = ProcAmpOf(filter))
            hr = c->Get(property, &v, &flags);
    }
    if (FAILED(hr))
        return -1;
    *value = CAMERA_PROPERTY_VALUE{static_cast<int32_t>(v), static_cast<int32_t>(flags)};
    return 0;
}

// Returns 0 or -1 by the same rules as GetProperty, and the flags passed go to the device with the
// value.
int CCameraControl::SetProperty(IBaseFilter* filter, REFIID iid, long property, const CAMERA_PROPERTY_VALUE* value)
{
    if (!filter || !value)
        return -1;
    HRESULT hr = E_NOINTERFACE;
    if (iid == IID_IAMCameraControl) {
        if (IAMCameraControl* c = CameraControlOf(filter))
            hr = c->Set(property, value->nValue, value->nFlags);
    } else if (iid == IID_IAMVideoProcAmp) {
        if (IAMVideoProcAmp* c = ProcAmpOf(filter))
            hr = c->Set(property, value->nValue, value->nFlags);
    }
    return FAILED(hr) ? -1 : 0;
}

// Returns 0 after a zoom change, 1 when already at the limit in the asked direction (nothing is
// set), and -1 on any failure or an unknown kind or direction. Orbiscale uses fixed limits and
// step, while the camera uses its reported range. Example: a camera range of 100..500 with step 10
// at 120, zooming in, sets 130; at 500 the call returns 1.
int CCameraControl::StepZoom(IBaseFilter* filter, int kind, int direction)
{
    if (!filter)
        return -1;
    int32_t min = 0, max = 0, step = 0, current = 0, flags = 0;
    IIPOrbiscale* orbiscale = nullptr;
    if (kind == kZoomOrbiscale) {
        orbiscale = OrbiscaleOf(filter);
        if (!orbiscale || orbiscale->GetZoom(&current) != S_OK)
            return -1;
        min = kOrbiscaleZoomMin, max = kOrbiscaleZoomMax, step = kOrbiscaleZoomStep;
    } else if (kind == kZoomCamera) {
        CAMERA_PROPERTY_RANGE range{};
        CAMERA_PROPERTY_VALUE value{};
        if (GetPropertyRange(filter, IID_IAMCameraControl, CameraControl_Zoom, &range) != 0 ||
            GetProperty(filter, IID_IAMCameraControl, CameraControl_Zoom, &value) != 0)
            return -1;
        // The current flags are kept so the write goes back with the same flags the zoom had.
        min = range.nMin, max = range.nMax, step = range.nStep, current = value.nValue, flags = value.nFlags;
    } else {
        return -1;
    }
    int32_t next = 0;
    switch (direction) {
    case kZoomIn:
        if (max <= current)
            return 1;
        next = current + step;
        break;
    case kZoomOut:
        if (min >= current)
            return 1;
        next = current - step;
        break;
    // Reset always writes the minimum, even when the zoom is already there.
    case kZoomReset:
        next = min;
        break;
    default:
        return -1;
    }
    if (orbiscale)
        return orbiscale->SetZoom(next) == S_OK ? 0 : -1;
    const CAMERA_PROPERTY_VALUE value{next, flags};
    return SetProperty(filter, IID_IAMCameraControl, CameraControl_Zoom, &value);
}

// Orbiscale takes the position directly. For the camera, pan and tilt are each read first so their
// current flags go back with the new values. Pan is written before tilt, so a failed tilt write
// leaves pan already moved and returns -1.
int CCameraControl::SetPanTilt(IBaseFilter* filter, int kind, long x, long y)
{
    if (!filter)
        return -1;
    if (kind == kZoomOrbiscale) {
        IIPOrbiscale* orbiscale = OrbiscaleOf(filter);
        return orbiscale && SUCCEEDED(orbiscale->SetPan(static_cast<int32_t>(x), static_cast<int32_t>(y))) ? 0 : -1;
    }
    if (kind != kZoomCamera)
        return -1;
    CAMERA_PROPERTY_VALUE pan{}, tilt{};
    if (GetProperty(filter, IID_IAMCameraControl, CameraControl_Pan, &pan) != 0 ||
        GetProperty(filter, IID_IAMCameraControl, CameraControl_Tilt, &tilt) != 0)
        return -1;
    pan.nValue = static_cast<int32_t>(x);
    tilt.nValue = static_cast<int32_t>(y);
    if (SetProperty(filter, IID_IAMCameraControl, CameraControl_Pan, &pan) != 0 ||
        SetProperty(filter, IID_IAMCameraControl, CameraControl_Tilt, &tilt) != 0)
        return -1;
    return 0;
}

int CCameraControl::SetPictureProperty(IBaseFilter* filter, int which, const CAMERA_PROPERTY_VALUE* value)
{
    // which selects brightness 0, contrast 1 or white balance 2; any other index returns -1 before
    // the table is read.
    static const long kProperties[] = {VideoProcAmp_Brightness, VideoProcAmp_Contrast, VideoProcAmp_WhiteBalance};
    if (which < 0 || which > 2)
        return -1;
    return SetProperty(filter, IID_IAMVideoProcAmp, kProperties[which], value);
}

int CCameraControl::SetPrivacyMode(IBaseFilter* filter, int on)
{
    // The camera's privacy control (V4L2 exposes it as a camera control, not as a topology node).
    CAMERA_PROPERTY_VALUE current{};
    // The read only checks that the camera offers the control; the value then written is 1 or 0
    // with the automatic flag.
    if (GetProperty(filter, IID_IAMCameraControl, CameraControl_Privacy, &current) != 0)
        return -1;
    const CAMERA_PROPERTY_VALUE value{on ? 1 : 0, CameraControl_Flags_Auto};
    return SetProperty(filter, IID_IAMCameraControl, CameraControl_Privacy, &value);
}

// ---- the camera window's zoom ----------------------------------------------------------------------------------

namespace {

// The kind-1 column of the zoom table: the zoom read back decides the button at the limit.
int OrbiscaleZoomOf(IBaseFilter* filter, int32_t* zoom)
{
    IIPOrbiscale* orbiscale = OrbiscaleOf(filter);
    return orbiscale && orbiscale->GetZoom(zoom) == S_OK ? 0 : -1;
}

} // namespace

// After the step, command 404 is enabled because a zoom in leaves room to zoom out. For the camera
// kind 403 stays enabled, while for Orbiscale the zoom is read back and 403 is disabled once it
// reaches the fixed maximum.
void CDlgCamera::ZoomIn()
{
    const int kind = ZoomKind();
    IBaseFilter* filter = kind == kZoomCamera ? m_pCaptureFilter.get() : m_pOrbiscaleFilter.get();
    m_cameraControl.StepZoom(filter, kind, kZoomIn);
    EnableCommand(404, TRUE);
    if (kind == kZoomCamera) {
        EnableCommand(403, TRUE);
        return;
    }
    int32_t zoom = 0;
    if (OrbiscaleZoomOf(filter, &zoom) == 0 && zoom >= kOrbiscaleZoomMax)
        EnableCommand(403, FALSE);
}

// This mirrors ZoomIn: 403 is enabled, and for Orbiscale 404 is disabled once the read-back zoom
// reaches the fixed minimum.
void CDlgCamera::ZoomOut()
{
    const int kind = ZoomKind();
    IBaseFilter* filter = kind == kZoomCamera ? m_pCaptureFilter.get() : m_pOrbiscaleFilter.get();
    m_cameraControl.StepZoom(filter, kind, kZoomOut);
    EnableCommand(403, TRUE);
    if (kind == kZoomCamera) {
        EnableCommand(404, TRUE);
        return;
    }
    int32_t zoom = 0;
    if (OrbiscaleZoomOf(filter, &zoom) == 0 && zoom <= kOrbiscaleZoomMin)
        EnableCommand(404, FALSE);
}

void CDlgCamera::ResetZoom()
{
    const int kind = ZoomKind();
    IBaseFilter* filter = kind == kZoomCamera ? m_pCaptureFilter.get() : m_pOrbiscaleFilter.get();
    m_cameraControl.StepZoom(filter, kind, kZoomReset);
    EnableCommand(403, TRUE);
    // Reset lands on the minimum, so Orbiscale gets 404 disabled, while the camera kind keeps it
    // enabled without a read-back.
    EnableCommand(404, kind == kZoomCamera);
}

// ---- pan and tilt by dragging ----------------------------------------------------------------------------------

int CDlgCamera::PanTiltByDrag(int dx, int dy)
{
    // Returns 0 when nothing can move and 1 otherwise, including when a device call fails or is
    // skipped.
    const int pictureWidth = m_rcPicture.right - m_rcPicture.left;
    const int pictureHeight = m_rcPicture.bottom - m_rcPicture.top;
    const int frameWidth = m_rcFrame.right - m_rcFrame.left;
    const int frameHeight = m_rcFrame.bottom - m_rcFrame.top;
    // Both rectangles divide below: a drag before any frame came moves nothing.
    if (!m_bDeviceReady || pictureWidth <= 0 || pictureHeight <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return 0;
    // The drag in picture pixels is scaled to frame pixels, with the product taken in long long.
    // Example: dx 10 on a 960-wide picture of a 1920-wide frame gives dxf 20.
    const long dxf = static_cast<long>(static_cast<long long>(dx) * frameWidth / pictureWidth);
    const long dyf = static_cast<long>(static_cast<long long>(dy) * frameHeight / pictureHeight);
    // The factor is divided before it is multiplied: a 1920-wide frame gives -32767 / 1920 = -17,
    // so dxf 20 sends -340. A 100 ms sleep follows each send.
    if (m_nModelCode == 7 || m_nModelCode == 8) {
        // The camera takes these as relative moves.
        m_cameraControl.SetPanTilt(m_pCaptureFilter.get(), kZoomCamera, (-32767 / frameWidth) * dxf,
                                   (-32767 / frameHeight) * dyf);
        ::Sleep(100);
        return 1;
    }
    // Model 9 writes no device value here. It accumulates pan and tilt targets from the drag,
    // scaled by the current zoom, clamps them to the stored ranges and arms timer 16.
    if (m_nModelCode == 9) {
        if (!m_pCaptureFilter)
            return 1;
        CAMERA_PROPERTY_RANGE zoomRange{};
        CAMERA_PROPERTY_VALUE zoom{};
        if (m_cameraControl.GetPropertyRange(m_pCaptureFilter.get(), IID_IAMCameraControl, CameraControl_Zoom,
                                             &zoomRange) != 0 ||
            m_cameraControl.GetProperty(m_pCaptureFilter.get(), IID_IAMCameraControl, CameraControl_Zoom, &zoom) != 0)
            return 1;
        int z = zoom.nValue;
        // At zoom 9 or below the drag moves nothing.
        if (z <= 9)
            return 1;
        // When the zoom range tops out at 93, the zoom is shifted down by 9 before the scale is
        // computed.
        if (zoomRange.nMax == 93)
            z -= 9;
        // The pan scale shrinks as zoom grows, and integer division happens before the conversion
        // to double. Example: z 20 gives (4208 - 960) / 8 = 406, or 304.5 when m_nAspect is 1. A
        // dxf of 100 across a 1280-wide frame then lowers the pan target by lround(100 / 1280 *
        // 406) = 32.
        double l = static_cast<double>((4208 - 48 * z) / 8);
        if (m_nAspect == 1)
            l = l * 3 * 0.25;
        m_nPanTarget -= std::lround(static_cast<double>(dxf) / frameWidth * l);
        // Tilt is scaled the same way: z 20 gives (2364 - 540) / 8 = 228, so dyf 50 over a
        // 720-high frame raises the tilt target by lround(15.8) = 16.
        const int t = (2364 - 27 * z) / 8;
        m_nTiltTarget += std::lround(t * static_cast<double>(dyf) / frameHeight);
        // The upper bound is never below the lower one, as std::clamp requires, so an inverted
        // range pins the target at nMin.
        m_nPanTarget = std::clamp<long>(m_nPanTarget, m_panRange.nMin, std::max(m_panRange.nMin, m_panRange.nMax));
        m_nTiltTarget =
            std::clamp<long>(m_nTiltTarget, m_tiltRange.nMin, std::max(m_tiltRange.nMin, m_tiltRange.nMax));
        // No reading yet: the follow's first tick must not take a resting camera for a stuck one.
        m_nLastPan = m_nLastTilt = LONG_MIN;
        SetTimer(16, 200);
        return 1;
    }
    // Other models pan the Orbiscale filter: the current position is read and the frame offset
    // added to it. If the read fails, nothing moves.
    IIPOrbiscale* orbiscale = OrbiscaleOf(m_pOrbiscaleFilter.get());
    int32_t x = 0, y = 0;
    if (orbiscale && orbiscale->GetPan(&x, &y) == S_OK)
        m_cameraControl.SetPanTilt(m_pOrbiscaleFilter.get(), kZoomOrbiscale, x + dxf, y + dyf);
    return 1;
}

// ---- adjustment panel ------------------------------------------------------------------------------------------

namespace {

// One video-proc-amp property as read for a slider. value stays zero unless available is true.
struct PictureRead {
    bool available = false;
    CAMERA_PROPERTY_RANGE range{};
    CAMERA_PROPERTY_VALUE value{};
};

// A property is available when its range read succeeds and allows manual control, and, for
// needsAuto, automatic control too. A failed range read leaves the range zeroed. A failed value
// read zeroes the value while available stays true.
PictureRead ReadPicture(CCameraControl& control, IBaseFilter* capture, long property, bool needsAuto)
{
    PictureRead r;
    if (capture && control.GetPropertyRange(capture, IID_IAMVideoProcAmp, property, &r.range) == 0) {
        const bool manual = (r.range.nFlags & CameraControl_Flags_Manual) != 0;
        const bool automatic = (r.range.nFlags & CameraControl_Flags_Auto) != 0;
        r.available = manual && (!needsAuto || automatic);
    } else {
        r.range = CAMERA_PROPERTY_RANGE{};
    }
    if (r.available && control.GetProperty(capture, IID_IAMVideoProcAmp, property, &r.value) != 0)
        r.value = CAMERA_PROPERTY_VALUE{};
    return r;
}

// The step is at least 1 so the modulo below never divides by zero. The upper clamp bound is
// raised to nMin when the range is inverted.
void FillSlider(CAMERA_SLIDER& slider, const PictureRead& r)
{
    slider.nMin = r.range.nMin;
    slider.nMax = r.range.nMax;
    slider.nStep = std::max(r.range.nStep, 1);
    int value = r.available ? r.value.nValue : 0;
    value = std::clamp(value, slider.nMin, std::max(slider.nMin, slider.nMax));
    // The value snaps down onto the step grid counted from nMin. Example: nMin -10, step 5 and
    // value 3 give (3 + 10) % 5 = 3, so nValue is 0.
    slider.nValue = value - (value - slider.nMin) % slider.nStep;
    slider.nThumbX = SliderThumbX(slider);
}

} // namespace

// Returns 0 without a panel, else 1. Slider data and enable flags are refreshed even before the
// panel window exists; the auto white balance button and the drawing are touched only once it
// does.
int CDlgCamera::SyncAdjustmentPanel()
{
    if (!m_pAdjustment)
        return 0;
    IBaseFilter* capture = m_pCaptureFilter.get();
    const PictureRead contrast = ReadPicture(m_cameraControl, capture, VideoProcAmp_Contrast, false);
    const PictureRead brightness = ReadPicture(m_cameraControl, capture, VideoProcAmp_Brightness, false);
    const PictureRead white = ReadPicture(m_cameraControl, capture, VideoProcAmp_WhiteBalance, true);
    CDlgCameraAdjustment& panel = *m_pAdjustment;
    FillSlider(panel.m_contrast, contrast);
    FillSlider(panel.m_brightness, brightness);
    FillSlider(panel.m_whiteBalance, white);
    panel.m_bContrastEnabled = contrast.available;
    panel.m_bBrightnessEnabled = brightness.available;
    // When white balance is unavailable its value stays zeroed, so whiteAuto is false and the
    // manual flag comes out false.
    const bool whiteAuto = (white.value.nFlags & CameraControl_Flags_Auto) != 0;
    panel.m_bWhiteBalanceManual = white.available && !whiteAuto;
    if (panel.m_hWnd) {
        if (CToolBoxButton* awb = panel.FindButton(421)) {
            awb->EnableWindow(white.available);
            awb->m_bDisabled = !white.available;
        }
        if (white.available)
            panel.SetAutoWhiteBalanceCheck(whiteAuto);
        panel.InvalidateButtons();
        panel.DrawLayer(&panel.m_dibLayer);
        panel.UpdateLayered();
    }
    // Command 402 is enabled if any of the three sliders can be used. 412 needs model code 6 to 9
    // and a focus range with the automatic flag, while 411 needs only the model code.
    EnableCommand(402, contrast.available || brightness.available || white.available);
    CAMERA_PROPERTY_RANGE focus{};
    const bool autoFocus = m_nModelCode >= 6 && m_nModelCode <= 9 && capture &&
                           m_cameraControl.GetPropertyRange(capture, IID_IAMCameraControl, CameraControl_Focus,
                                                            &focus) == 0 &&
                           (focus.nFlags & CameraControl_Flags_Auto);
    EnableCommand(412, autoFocus);
    EnableCommand(411, m_nModelCode >= 6 && m_nModelCode <= 9);
    return 1;
}

// Does nothing until the panel window exists. The panel is refreshed, then centred above button
// 402, taken from the dialog or, in full screen, from the toolbar. Example: a button spanning
// 100..140 and a panel 200 wide give x = 120 - 100 = 20, with the panel's bottom at the button's
// top. If no button is found, the panel goes to 0,0.
void CDlgCamera::ShowAdjustmentPanel()
{
    if (!m_pAdjustment || !m_pAdjustment->m_hWnd)
        return;
    SyncAdjustmentPanel();
    RECT panel;
    m_pAdjustment->GetWindowRect(&panel);
    const int w = panel.right - panel.left, h = panel.bottom - panel.top;
    RECT button{0, 0, 0, 0};
    bool found = false;
    if (!m_bFullScreen) {
        if (CCustomButton* b = FindCommandButton(402); b && b->m_hWnd) {
            b->GetWindowRect(&button);
            found = true;
        }
    } else if (m_pToolbar && m_pToolbar->m_hWnd) {
        if (CToolBoxButton* b = m_pToolbar->FindButton(402); b && b->m_hWnd) {
            b->GetWindowRect(&button);
            found = true;
        }
    }
    int x = 0, y = 0;
    if (found) {
        x = (button.left + button.right) / 2 - w / 2;
        y = button.top - h;
        if (m_bFullScreen && m_pToolbar) {
            RECT parent{0, 0, 0, 0};
            HWND owner = ::GetParent(m_pToolbar->m_hWnd);
            if (owner)
                ::GetWindowRect(owner, &parent);
            else
                GetWindowRect(&parent);
            // In full screen, a panel that would leave the toolbar's owner window, or this dialog
            // when there is no owner, is put below the button instead; x is unchanged.
            if (x < parent.left || y < parent.top || x + w > parent.right || y + h > parent.bottom)
                y = button.bottom;
        }
    }
    m_pAdjustment->SetWindowPos(&CWnd::wndTopMost, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    m_pAdjustment->DrawLayer(&m_pAdjustment->m_dibLayer);
    m_pAdjustment->UpdateLayered();
}

// which is the slider number 1 to 3 (contrast, brightness, white balance), and kWhich maps it to
// the SetPictureProperty index of the same property. The current flags are read first and kept
// with the new value; a failed read skips the write.
void CDlgCamera::PictureValue(int which, int value)
{
    static const long kProperties[] = {VideoProcAmp_Contrast, VideoProcAmp_Brightness, VideoProcAmp_WhiteBalance};
    static const int kWhich[] = {1, 0, 2};
    if (which < 1 || which > 3 || !m_pCaptureFilter)
        return;
    CAMERA_PROPERTY_VALUE current{};
    if (m_cameraControl.GetProperty(m_pCaptureFilter.get(), IID_IAMVideoProcAmp, kProperties[which - 1], &current) !=
        0)
        return;
    const CAMERA_PROPERTY_VALUE next{value, current.nFlags};
    m_cameraControl.SetPictureProperty(m_pCaptureFilter.get(), kWhich[which - 1], &next);
}

// context must be the dialog and value a CAMERA_PICTURE_VALUE; if either is null, nothing happens.
void CDlgCamera::PictureValueCallback(void* context, void* value)
{
    if (!context || !value)
        return;
    const auto* v = static_cast<const CAMERA_PICTURE_VALUE*>(value);
    static_cast<CDlgCamera*>(context)->PictureValue(v->nSlider, v->nValue);
}

// Hides the panel when the device no longer matches what it shows. That means a contrast,
// brightness or manual white balance value differing from its slider, or a white balance auto
// state differing from the panel's check. A failed device read counts as no change.
void CDlgCamera::CheckAdjustmentPanel()
{
    if (!m_pCaptureFilter || !m_pAdjustment)
        return;
    IBaseFilter* capture = m_pCaptureFilter.get();
    CDlgCameraAdjustment& panel = *m_pAdjustment;
    auto hide = [&] {
        if (panel.m_hWnd)
            panel.ShowWindow(SW_HIDE);
    };
    CAMERA_PROPERTY_VALUE v{};
    // A disabled slider shows no device value (it holds 0), so only enabled sliders are compared; otherwise a
    // camera without manual brightness would lose its panel every second.
    if (panel.m_bContrastEnabled &&
        m_cameraControl.GetProperty(capture, IID_IAMVideoProcAmp, VideoProcAmp_Contrast, &v) == 0 &&
        v.nValue != panel.m_contrast.nValue)
        return hide();
    if (panel.m_bBrightnessEnabled &&
        m_cameraControl.GetProperty(capture, IID_IAMVideoProcAmp, VideoProcAmp_Brightness, &v) == 0 &&
        v.nValue != panel.m_brightness.nValue)
        return hide();
    if (panel.m_bWhiteBalanceManual &&
        m_cameraControl.GetProperty(capture, IID_IAMVideoProcAmp, VideoProcAmp_WhiteBalance, &v) == 0 &&
        !(v.nFlags & CameraControl_Flags_Auto)) {
        // Above 1000, white balance may differ by up to 20 without hiding the panel. Example: 4500
        // against a slider at 4490 keeps the panel, while 500 against 499 hides it.
        const int difference = std::abs(v.nValue - panel.m_whiteBalance.nValue);
        if (v.nValue > 1000 ? difference > 20 : difference != 0)
            return hide();
    }
    // The auto state is compared only when the device offers both automatic and manual white
    // balance.
    CAMERA_PROPERTY_RANGE range{};
    if (m_cameraControl.GetPropertyRange(capture, IID_IAMVideoProcAmp, VideoProcAmp_WhiteBalance, &range) != 0 ||
        !(range.nFlags & CameraControl_Flags_Auto) || !(range.nFlags & CameraControl_Flags_Manual))
        return;
    if (m_cameraControl.GetProperty(capture, IID_IAMVideoProcAmp, VideoProcAmp_WhiteBalance, &v) == 0 &&
        static_cast<bool>(panel.IsAutoWhiteBalanceOn()) != ((v.nFlags & CameraControl_Flags_Auto) != 0))
        hide();
}
