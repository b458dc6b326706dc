// The camera's picture controls as the camera window uses them: ranges, values, zoom steps, pan and tilt, the
// picture properties and privacy, either on the camera itself (its capture filter) or on the zoom filter.
#pragma once

#include "platform/media/BaseFilter.h"

#include <cstdint>

struct CAMERA_PROPERTY_RANGE {
    int32_t nMin;
    int32_t nMax;
    int32_t nStep;
    int32_t nDefault;
    int32_t nFlags;
};
struct CAMERA_PROPERTY_VALUE {
    int32_t nValue;
    int32_t nFlags;
};

// Zoom and pan kinds: on the zoom filter or on the camera.
inline constexpr int kZoomOrbiscale = 1;
inline constexpr int kZoomCamera = 2;
// Zoom directions.
inline constexpr int kZoomIn = 0;
inline constexpr int kZoomOut = 1;
inline constexpr int kZoomReset = 2;
// The zoom filter's steps.
inline constexpr int32_t kOrbiscaleZoomMin = 1000;
inline constexpr int32_t kOrbiscaleZoomMax = 4000;
inline constexpr int32_t kOrbiscaleZoomStep = 250;

// Every operation gives 0 for success and -1 for failure unless said otherwise; a null filter fails.
class CCameraControl {
  public:
    virtual ~CCameraControl() = default;
    // `iid` IID_IAMCameraControl or IID_IAMVideoProcAmp; any other fails.
    int GetPropertyRange(IBaseFilter* filter, REFIID iid, long property, CAMERA_PROPERTY_RANGE* range);
    int GetProperty(IBaseFilter* filter, REFIID iid, long property, CAMERA_PROPERTY_VALUE* value);
    int SetProperty(IBaseFilter* filter, REFIID iid, long property, const CAMERA_PROPERTY_VALUE* value);
    // 0 after a change, 1 when already at the limit, -1 on failure. The camera's step is not clamped to its
    // range: the camera clamps.
    int StepZoom(IBaseFilter* filter, int kind, int direction);
    int SetPanTilt(IBaseFilter* filter, int kind, long x, long y);
    // `which` 0 brightness, 1 contrast, 2 white balance.
    int SetPictureProperty(IBaseFilter* filter, int which, const CAMERA_PROPERTY_VALUE* value);
    int SetPrivacyMode(IBaseFilter* filter, int on);
};
