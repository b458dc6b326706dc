// What a capture filter offers beyond its stream: the camera's own controls (zoom, pan, tilt, focus, privacy),
// the picture's controls (brightness, contrast, white balance) and the raw property requests of the camera's
// vendor units (kernel-streaming topology nodes).
#pragma once

#include "platform/media/Unknown.h"

#include <memory>

// A control or property set the device does not have.
#define E_PROP_ID_UNSUPPORTED ((HRESULT)0x80070490L)
#define E_PROP_SET_UNSUPPORTED ((HRESULT)0x80070492L)

extern const IID IID_IAMCameraControl;
extern const IID IID_IAMVideoProcAmp;
extern const IID IID_IKsTopologyInfo;

inline constexpr long CameraControl_Pan = 0;
inline constexpr long CameraControl_Tilt = 1;
inline constexpr long CameraControl_Roll = 2;
inline constexpr long CameraControl_Zoom = 3;
inline constexpr long CameraControl_Focus = 6;
inline constexpr long CameraControl_Privacy = 19;
inline constexpr long VideoProcAmp_Brightness = 0;
inline constexpr long VideoProcAmp_Contrast = 1;
inline constexpr long VideoProcAmp_WhiteBalance = 7;
inline constexpr long CameraControl_Flags_Auto = 1;
inline constexpr long CameraControl_Flags_Manual = 2;

struct IAMCameraControl {
    virtual ~IAMCameraControl() = default;
    virtual HRESULT GetRange(long property, long* min, long* max, long* step, long* def, long* capsFlags) = 0;
    virtual HRESULT Set(long property, long value, long flags) = 0;
    virtual HRESULT Get(long property, long* value, long* flags) = 0;
};

struct IAMVideoProcAmp {
    virtual ~IAMVideoProcAmp() = default;
    virtual HRESULT GetRange(long property, long* min, long* max, long* step, long* def, long* capsFlags) = 0;
    virtual HRESULT Set(long property, long value, long flags) = 0;
    virtual HRESULT Get(long property, long* value, long* flags) = 0;
};

// One request to a topology node: property set, property id, flags, node id, reserved (32 bytes).
struct KSP_NODE {
    GUID Set;
    ULONG Id;
    ULONG Flags;
    ULONG NodeId;
    ULONG Reserved;
};
static_assert(sizeof(KSP_NODE) == 32, "a node request is 32 bytes");

inline constexpr ULONG KSPROPERTY_TYPE_GET = 0x00000001;
inline constexpr ULONG KSPROPERTY_TYPE_SET = 0x00000002;
inline constexpr ULONG KSPROPERTY_TYPE_SETSUPPORT = 0x00000100;
inline constexpr ULONG KSPROPERTY_TYPE_TOPOLOGY = 0x10000000;

struct IKsControl {
    virtual ~IKsControl() = default;
    // `returned` receives the bytes answered (GET) or taken (SET).
    virtual HRESULT KsProperty(const KSP_NODE* request, ULONG requestLength, void* data, ULONG dataLength,
                               ULONG* returned) = 0;
};

struct IKsTopologyInfo {
    virtual ~IKsTopologyInfo() = default;
    virtual HRESULT get_NumNodes(DWORD* count) = 0;
    // The control of node `node`; E_INVALIDARG past the last node.
    virtual HRESULT CreateNodeInstance(DWORD node, std::shared_ptr<IKsControl>* control) = 0;
};
