// The sample grabber: passes samples through and hands each one to the program, as a callback on the streaming
// thread and as a copy of the latest buffer.
#pragma once

#include "platform/media/BaseFilter.h"

#include <memory>
#include <vector>

struct ISampleGrabberCB {
    virtual ~ISampleGrabberCB() = default;
    virtual HRESULT SampleCB(double sampleTime, IMediaSample* pSample) = 0;
    virtual HRESULT BufferCB(double sampleTime, BYTE* pBuffer, long bufferLen) = 0;
};

struct ISampleGrabber {
    virtual ~ISampleGrabber() = default;
    // The type the input accepts; GUID_NULL fields accept anything.
    virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* pType) = 0;
    virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* pType) = 0;
    virtual HRESULT SetBufferSamples(BOOL bufferThem) = 0;
    // With a null buffer the size of the held sample; else a copy of it (E_OUTOFMEMORY when *pBufferSize is
    // smaller). VFW_E_WRONG_STATE while nothing is held.
    virtual HRESULT GetCurrentBuffer(long* pBufferSize, long* pBuffer) = 0;
    // `whichMethodToCallback`: 0 SampleCB, 1 BufferCB.
    virtual HRESULT SetCallback(ISampleGrabberCB* pCallback, long whichMethodToCallback) = 0;
};

class CSampleGrabber;

class CSampleGrabberInPin : public CBaseInputPin {
  public:
    CSampleGrabberInPin(CSampleGrabber* filter, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;

  private:
    CSampleGrabber* m_grabber;
};

class CSampleGrabberOutPin : public CBaseOutputPin {
  public:
    CSampleGrabberOutPin(CSampleGrabber* filter, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) override;

  private:
    CSampleGrabber* m_grabber;
};

class CSampleGrabber : public CBaseFilter, public ISampleGrabber {
  public:
    CSampleGrabber();
    ~CSampleGrabber() override;
    static std::shared_ptr<CUnknown> CreateInstance(IUnknown* outer, HRESULT* phr);

    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;

    HRESULT SetMediaType(const AM_MEDIA_TYPE* pType) override;
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* pType) override;
    HRESULT SetBufferSamples(BOOL bufferThem) override;
    HRESULT GetCurrentBuffer(long* pBufferSize, long* pBuffer) override;
    HRESULT SetCallback(ISampleGrabberCB* pCallback, long whichMethodToCallback) override;

  private:
    friend class CSampleGrabberInPin;
    friend class CSampleGrabberOutPin;
    HRESULT Grab(IMediaSample* pSample);

    CCritSec m_lock;
    CCritSec m_bufferLock;
    std::unique_ptr<CSampleGrabberInPin> m_in;
    std::unique_ptr<CSampleGrabberOutPin> m_out;
    CMediaType m_accepted;
    bool m_buffering = false;
    bool m_hasBuffer = false;
    std::vector<BYTE> m_buffer;
    ISampleGrabberCB* m_callback = nullptr;
    long m_callbackMethod = 0;
};
