// slwsource: a source filter whose one pin streams the RGB32 frames the camera window publishes in the shared
// frame mapping, paced by a private clock and stamped with consecutive times.
#pragma once

#include "platform/media/BaseFilter.h"
#include "platform/media/FilterRegistry.h"
#include "platform/media/FrameMapping.h"

#include <atomic>
#include <cstdint>
#include <memory>

extern const CLSID CLSID_SLWSource;
extern const IID IID_ISLWSource;

struct ISLWSource {
    virtual ~ISLWSource() = default;
    // Milliseconds between sample times; always S_OK.
    virtual HRESULT SetFrameInterval(int32_t milliseconds) = 0;
};

class CSLWSource;

class CSLWStream : public CSourceStream, public IAMStreamConfig, public IQualityControl {
  public:
    // What a reader creates when no writer has created the mapping yet.
    static constexpr size_t kMappingSize = 8304640;
    static constexpr int kCapabilityCount = 60;

    CSLWStream(HRESULT* phr, CSLWSource* parent, const WCHAR* pinName);
    ~CSLWStream() override;

    HRESULT FillBuffer(IMediaSample* pms) override;
    HRESULT OnThreadCreate() override;
    HRESULT OnThreadDestroy() override;

    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const CMediaType* pMediaType) override;
    HRESULT SetMediaType(const CMediaType* pMediaType) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) override;

    // IAMStreamConfig
    HRESULT SetFormat(AM_MEDIA_TYPE* pmt) override;
    HRESULT GetFormat(AM_MEDIA_TYPE** ppmt) override;
    HRESULT GetNumberOfCapabilities(int* piCount, int* piSize) override;
    HRESULT GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;

    // IQualityControl: the stream takes no quality notices.
    HRESULT Notify(CBaseFilter* self, Quality q) override { return E_NOTIMPL; }
    HRESULT SetSink(IQualityControl* sink) override { return S_OK; }

    void SetFrameStep(REFERENCE_TIME step) { m_rtFrameStep = step; }
    REFERENCE_TIME FrameStep() const { return m_rtFrameStep; }
    REFERENCE_TIME FormatFrameDuration();

  private:
    HRESULT BuildOfferedType(CMediaType* pmt);
    // Width × |height| × 4, for sizes SetFormat and SetMediaType let through.
    DWORD ImageSize() const;

    int32_t m_iImageHeight = 480;
    int32_t m_iImageWidth = 640;
    std::atomic<REFERENCE_TIME> m_rtFrameStep{0};
    REFERENCE_TIME m_rtFormatFrameDuration = 333333;
    // Guards the sizes, the mapping, the clock state and the copy.
    CCritSec m_cSharedState;
    REFERENCE_TIME m_rtSampleTime = 0;
    std::shared_ptr<IReferenceClock> m_pClock;
    REFERENCE_TIME m_rtStart = 0;
    std::unique_ptr<platform::media::CFrameMapping> m_mapping;
};

class CSLWSource : public CSource, public ISLWSource {
  public:
    explicit CSLWSource(HRESULT* phr);
    ~CSLWSource() override;
    static std::shared_ptr<CUnknown> CreateInstance(IUnknown* outer, HRESULT* phr);

    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT SetFrameInterval(int32_t milliseconds) override;
    CSLWStream* Stream();
};

// The library's entry points: the filter goes into (or out of) the program's registry, class objects are handed
// out by identifier, and the library may be dropped once no object of it is alive.
namespace slwsource {
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
HRESULT DllGetClassObject(REFCLSID clsid, std::shared_ptr<CClassFactory>* factory);
HRESULT DllCanUnloadNow();
} // namespace slwsource
