// Orbiscale: a transform filter that digitally zooms, pans and turns by 180 degrees the live picture of a
// document camera. Packed RGB24 (bottom-up) or YUY2 (top-down) in, the same type out.
#pragma once

#include "platform/media/BaseFilter.h"
#include "platform/media/FilterRegistry.h"

#include <cstdint>
#include <memory>

extern const CLSID CLSID_Orbiscale;
extern const IID IID_IIPOrbiscale;

struct IIPOrbiscale {
    virtual ~IIPOrbiscale() = default;
    virtual HRESULT SetRotation(int32_t degrees) = 0;
    virtual HRESULT SetUserValue(int32_t value) = 0;
    virtual HRESULT GetUserValue(int32_t* value) = 0;
    // −1 when out of range.
    virtual HRESULT SetZoom(int32_t zoom) = 0;
    // −1 for a null pointer.
    virtual HRESULT GetZoom(int32_t* zoom) = 0;
    virtual HRESULT SetPan(int32_t x, int32_t y) = 0;
    virtual HRESULT GetPan(int32_t* x, int32_t* y) = 0;
    virtual HRESULT GetRotation(int32_t* degrees) = 0;
};

// Zoom, pan and rotation as one frame uses them.
struct OrbiscaleSettings {
    int32_t rotationMode = 0;
    int32_t zoom = 1000;
    int32_t panX = 0;
    int32_t panY = 0;
};

// The pixel work of one frame, apart from the filter so it can be measured alone. `in` is also the zoom's
// scratch source, as the filter's input buffer is. Copies never exceed `inLength` or `outSize`.
void OrbiscaleFrame(bool yuy2, int width, int height, const OrbiscaleSettings& s, uint8_t* in, long inLength,
                    long inSize, uint8_t* out, long outSize);

class COrbiscale : public CTransformFilter, public IIPOrbiscale {
  public:
    COrbiscale(IUnknown* outer, HRESULT* phr);
    ~COrbiscale() override;
    static std::shared_ptr<CUnknown> CreateInstance(IUnknown* outer, HRESULT* phr);

    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;

    HRESULT SetRotation(int32_t degrees) override;
    HRESULT SetUserValue(int32_t value) override;
    HRESULT GetUserValue(int32_t* value) override;
    HRESULT SetZoom(int32_t zoom) override;
    HRESULT GetZoom(int32_t* zoom) override;
    HRESULT SetPan(int32_t x, int32_t y) override;
    HRESULT GetPan(int32_t* x, int32_t* y) override;
    HRESULT GetRotation(int32_t* degrees) override;

  private:
    // Step 1 of a frame: everything of the sample but its data.
    static HRESULT CopySampleProperties(IMediaSample* pIn, IMediaSample* pOut);

    CCritSec m_settingsLock;
    int32_t m_userValue = 0;
    OrbiscaleSettings m_settings;
    int32_t m_frameWidth = 0;
    int32_t m_frameHeight = 0;
};

namespace orbiscale {
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
HRESULT DllGetClassObject(REFCLSID clsid, std::shared_ptr<CClassFactory>* factory);
HRESULT DllCanUnloadNow();
} // namespace orbiscale
