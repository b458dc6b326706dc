// Filters and pins: the base classes the graph's filters are written on. A filter owns its pins; the graph owns
// the filters. Samples are pushed: an output pin delivers into the connected input pin on the caller's thread.
#pragma once

#include "platform/media/Sample.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

class CBaseFilter;
class CBaseInputPin;

struct PIN_INFO {
    CBaseFilter* pFilter;
    PIN_DIRECTION dir;
    WCHAR achName[128];
};

class CBasePin : public CUnknown {
  public:
    CBasePin(const WCHAR* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, const WCHAR* name,
             PIN_DIRECTION dir);

    // What the pin accepts (S_OK) and offers (by position; VFW_S_NO_MORE_ITEMS after the last).
    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);
    // Stores the connection's type.
    virtual HRESULT SetMediaType(const CMediaType* pmt);
    // Called once both sides have a type; a failure undoes the connection.
    virtual HRESULT CompleteConnect(CBasePin* pReceivePin) { return S_OK; }
    virtual HRESULT BreakConnect() { return S_OK; }
    // The filter is starting or stopping streaming.
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }

    HRESULT QueryPinInfo(PIN_INFO* pInfo);
    // The connected pin, or null.
    CBasePin* ConnectedTo() const { return m_Connected; }
    bool IsConnected() const { return m_Connected != nullptr; }
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt);
    const CMediaType& CurrentMediaType() const { return m_mt; }
    const std::wstring& Name() const { return m_name; }
    PIN_DIRECTION Direction() const { return m_dir; }
    CBaseFilter* Filter() const { return m_pFilter; }

    // The graph's side of a connection: both pins are joined or both stay free.
    friend class CFilterGraph;

  protected:
    CBaseFilter* m_pFilter;
    CCritSec* m_pLock;
    std::wstring m_name;
    PIN_DIRECTION m_dir;
    CBasePin* m_Connected = nullptr;
    CMediaType m_mt;
};

class CBaseInputPin : public CBasePin {
  public:
    CBaseInputPin(const WCHAR* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, const WCHAR* name);

    // One sample, on the upstream thread. The base refuses samples while the filter is stopped.
    virtual HRESULT Receive(IMediaSample* pSample);
    virtual HRESULT EndOfStream() { return S_OK; }
    // The allocator this pin proposes; the upstream pin sizes it.
    virtual HRESULT GetAllocator(std::shared_ptr<IMemAllocator>* ppAllocator);
    virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) { return E_NOTIMPL; }
    virtual HRESULT NotifyAllocator(std::shared_ptr<IMemAllocator> allocator, BOOL readOnly);

  protected:
    std::shared_ptr<IMemAllocator> m_pAllocator;
};

class CBaseOutputPin : public CBasePin {
  public:
    CBaseOutputPin(const WCHAR* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, const WCHAR* name);

    // Sizes the allocator; a smaller grant than needed must fail.
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) = 0;
    HRESULT CompleteConnect(CBasePin* pReceivePin) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // A free sample of the allocator (waits for one); the caller gives it back with ReleaseDeliveryBuffer.
    HRESULT GetDeliveryBuffer(IMediaSample** ppSample);
    void ReleaseDeliveryBuffer(IMediaSample* pSample);
    HRESULT Deliver(IMediaSample* pSample);
    HRESULT DeliverEndOfStream();
    IMemAllocator* Allocator() const { return m_pAllocator.get(); }

  protected:
    CBaseInputPin* m_pInputPin = nullptr;
    std::shared_ptr<IMemAllocator> m_pAllocator;
};

class CBaseFilter : public CUnknown {
  public:
    CBaseFilter(const WCHAR* name, CCritSec* lock, REFCLSID clsid);

    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int n) = 0;
    HRESULT FindPin(const WCHAR* id, CBasePin** ppPin);
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    virtual HRESULT Stop();
    virtual HRESULT Pause();
    virtual HRESULT Run(REFERENCE_TIME tStart);
    FILTER_STATE State() const { return m_State.load(); }
    const CLSID& GetClassID() const { return m_clsid; }
    CCritSec* pStateLock() { return m_pLock; }
    // The name it was added to a graph under.
    const std::wstring& GraphName() const { return m_graphName; }
    void JoinedGraph(const std::wstring& name) { m_graphName = name; }

  protected:
    CCritSec* m_pLock;
    CLSID m_clsid;
    std::atomic<FILTER_STATE> m_State{State_Stopped};
    std::wstring m_graphName;
};
typedef CBaseFilter IBaseFilter;
typedef CBasePin IPin;

class CSource;

// An output pin with a streaming thread of its own: OnThreadCreate, FillBuffer and Deliver until FillBuffer
// answers S_FALSE or a stop is requested, then OnThreadDestroy.
class CSourceStream : public CBaseOutputPin {
  public:
    enum Command { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT };

    CSourceStream(const WCHAR* objectName, HRESULT* phr, CSource* filter, const WCHAR* pinName);
    ~CSourceStream() override;

    virtual HRESULT FillBuffer(IMediaSample* pSample) = 0;
    virtual HRESULT OnThreadCreate() { return S_OK; }
    virtual HRESULT OnThreadDestroy() { return S_OK; }
    virtual HRESULT OnThreadStartPlay() { return S_OK; }

    HRESULT Active() override;
    HRESULT Inactive() override;
    // Asks the streaming thread to end and waits for it; without a thread it leaves the request pending.
    HRESULT Stop();
    // True while a stop or exit is pending for the streaming thread; `pCom` receives it.
    BOOL CheckRequest(Command* pCom);
    bool ThreadExists() const { return m_thread.joinable(); }

  protected:
    CSource* m_pFilter;

  private:
    void ThreadProc();
    std::atomic<bool> m_stopRequested{false};
    std::thread m_thread;
};

// A filter of source streams. It owns them (created by the derived filter, added by the stream's constructor).
class CSource : public CBaseFilter {
  public:
    CSource(const WCHAR* name, REFCLSID clsid, HRESULT* phr);
    ~CSource() override;
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME tStart) override;
    HRESULT Stop() override;
    HRESULT AddPin(CSourceStream* pStream);

  protected:
    CCritSec m_cStateLock;
    std::vector<std::unique_ptr<CSourceStream>> m_paStreams;
};

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
  public:
    CTransformInputPin(const WCHAR* objectName, CTransformFilter* filter, HRESULT* phr, const WCHAR* name);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;
    HRESULT BreakConnect() override;

  private:
    CTransformFilter* m_pTransformFilter;
};

class CTransformOutputPin : public CBaseOutputPin {
  public:
    CTransformOutputPin(const WCHAR* objectName, CTransformFilter* filter, HRESULT* phr, const WCHAR* name);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) override;

  private:
    CTransformFilter* m_pTransformFilter;
};

// One input, one output ("XForm In", "XForm Out"); Transform runs on the upstream thread for every sample.
class CTransformFilter : public CBaseFilter {
  public:
    CTransformFilter(const WCHAR* name, IUnknown* outer, REFCLSID clsid);
    ~CTransformFilter() override;

    virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
    virtual HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) = 0;
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) = 0;
    virtual HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) = 0;
    // The sample path: an output sample, Transform, delivery (S_FALSE from Transform drops the sample).
    virtual HRESULT Receive(IMediaSample* pSample);

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;

  protected:
    CCritSec m_csFilter;
    CCritSec m_csReceive;
    std::unique_ptr<CTransformInputPin> m_pInput;
    std::unique_ptr<CTransformOutputPin> m_pOutput;
    friend class CTransformInputPin;
    friend class CTransformOutputPin;
};
