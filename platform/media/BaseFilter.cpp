/*
 * Implements the pin and filter base classes that filters in a graph are built on. A connection is
 * finished by the output pin's CompleteConnect, which settles one allocator shared with the input
 * pin. Pausing or running a filter activates its connected pins, which commits that allocator.
 * After that, samples are pushed from output to input by direct calls on the sender's thread.
 * CSource starts one streaming thread per connected stream, but only in Run. CTransformFilter
 * passes each received sample through Transform into a buffer from its output pin's allocator,
 * then delivers it.
 */
#include "platform/media/BaseFilter.h"

#include <cwchar>

// phr is not written. A null name becomes an empty string, so Name() and FindPin always compare
// against a valid string.
CBasePin::CBasePin(const WCHAR* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, const WCHAR* name,
                   PIN_DIRECTION dir)
    : CUnknown(objectName), m_pFilter(filter), m_pLock(lock), m_name(name ? name : L""), m_dir(dir)
{
    (void)phr;
}

HRESULT CBasePin::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    // The base pin offers no types. A negative position is an error, and every other position
    // reports the end of the list straight away.
    if (iPosition < 0)
        return E_INVALIDARG;
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    m_mt = *pmt;
    return S_OK;
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* pInfo)
{
    if (!pInfo)
        return E_POINTER;
    pInfo->pFilter = m_pFilter;
    pInfo->dir = m_dir;
    // wcsncpy leaves the buffer unterminated when the name has 127 or more characters, so the last
    // slot is set by hand. A 200-character name comes back as its first 127 characters.
    std::wcsncpy(pInfo->achName, m_name.c_str(), 127);
    pInfo->achName[127] = L'\0';
    return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return E_POINTER;
    // m_Connected and m_mt are read together under the pin's lock.
    CAutoLock lock(m_pLock);
    // When unconnected, the caller's struct is cleared so it never keeps stale fields.
    if (!m_Connected) {
        *pmt = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

CBaseInputPin::CBaseInputPin(const WCHAR* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                             const WCHAR* name)
    : CBasePin(objectName, filter, lock, phr, name, PINDIR_INPUT)
{
}

HRESULT CBaseInputPin::Receive(IMediaSample* pSample)
{
    if (!pSample)
        return E_POINTER;
    // Paused and Running both accept samples. The base accepts the sample and does nothing else
    // with it.
    if (m_pFilter->State() == State_Stopped)
        return VFW_E_WRONG_STATE;
    return S_OK;
}

HRESULT CBaseInputPin::GetAllocator(std::shared_ptr<IMemAllocator>* ppAllocator)
{
    if (!ppAllocator)
        return E_POINTER;
    *ppAllocator = std::make_shared<CMemAllocator>();
    return S_OK;
}

HRESULT CBaseInputPin::NotifyAllocator(std::shared_ptr<IMemAllocator> allocator, BOOL readOnly)
{
    // readOnly is ignored. The input pin keeps shared ownership of the same allocator the output
    // pin uses.
    m_pAllocator = std::move(allocator);
    return S_OK;
}

CBaseOutputPin::CBaseOutputPin(const WCHAR* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                               const WCHAR* name)
    : CBasePin(objectName, filter, lock, phr, name, PINDIR_OUTPUT)
{
}

HRESULT CBaseOutputPin::CompleteConnect(CBasePin* pReceivePin)
{
    // Only pins derived from CBaseInputPin can take a connection. Any other pin gets
    // E_NOINTERFACE.
    auto* input = dynamic_cast<CBaseInputPin*>(pReceivePin);
    if (!input)
        return E_NOINTERFACE;
    ALLOCATOR_PROPERTIES props{};
    // The result is ignored. The base's E_NOTIMPL leaves props all zero, so DecideBufferSize sees
    // no requirements from the input.
    input->GetAllocatorRequirements(&props);
    std::shared_ptr<IMemAllocator> allocator;
    HRESULT hr = input->GetAllocator(&allocator);
    if (FAILED(hr) || !allocator)
        allocator = std::make_shared<CMemAllocator>();
    // Sizing happens before the input is told. If it fails, neither pin has changed.
    hr = DecideBufferSize(allocator.get(), &props);
    if (FAILED(hr))
        return hr;
    hr = input->NotifyAllocator(allocator, FALSE);
    if (FAILED(hr))
        return hr;
    // The allocator and input pointer are stored only after every step succeeds. Active,
    // GetDeliveryBuffer and Deliver all test these two members.
    m_pAllocator = std::move(allocator);
    m_pInputPin = input;
    return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect()
{
    if (m_pAllocator)
        m_pAllocator->Decommit();
    m_pAllocator.reset();
    m_pInputPin = nullptr;
    return S_OK;
}

HRESULT CBaseOutputPin::Active()
{
    if (!m_pAllocator)
        return VFW_E_NOT_CONNECTED;
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive()
{
    // Only the buffers are released. The connection and allocator stay in place, so a later Active
    // can commit again.
    if (m_pAllocator)
        m_pAllocator->Decommit();
    return S_OK;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample)
{
    if (!ppSample)
        return E_POINTER;
    *ppSample = nullptr;
    if (!m_pAllocator)
        return VFW_E_NOT_COMMITTED;
    return m_pAllocator->GetBuffer(ppSample);
}

void CBaseOutputPin::ReleaseDeliveryBuffer(IMediaSample* pSample)
{
    if (pSample && m_pAllocator)
        m_pAllocator->ReleaseBuffer(pSample);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample)
{
    // Receive runs on this thread, so the downstream filter's work is done inside Deliver.
    if (!m_pInputPin)
        return VFW_E_NOT_CONNECTED;
    return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream()
{
    if (!m_pInputPin)
        return VFW_E_NOT_CONNECTED;
    return m_pInputPin->EndOfStream();
}

CBaseFilter::CBaseFilter(const WCHAR* name, CCritSec* lock, REFCLSID clsid)
    : CUnknown(name), m_pLock(lock), m_clsid(clsid)
{
}

HRESULT CBaseFilter::FindPin(const WCHAR* id, CBasePin** ppPin)
{
    if (!id || !ppPin)
        return E_POINTER;
    *ppPin = nullptr;
    // Linear search for an exact, case-sensitive name match; the first pin found wins. Null pins
    // are skipped.
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin* pin = GetPin(i);
        if (pin && pin->Name() == id) {
            *ppPin = pin;
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IBaseFilter)
        return GetInterface(this, ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseFilter::Stop()
{
    CAutoLock lock(m_pLock);
    // Stopping twice does nothing the second time. Otherwise the results of Inactive are ignored,
    // and the state becomes Stopped even if a pin fails.
    if (m_State == State_Stopped)
        return S_OK;
    for (int i = 0; i < GetPinCount(); ++i) {
        if (CBasePin* pin = GetPin(i); pin && pin->IsConnected())
            pin->Inactive();
    }
    m_State = State_Stopped;
    return S_OK;
}

HRESULT CBaseFilter::Pause()
{
    CAutoLock lock(m_pLock);
    // Pins are activated only when leaving Stopped; Running to Paused only changes the state. If a
    // pin fails, the state stays Stopped, but pins activated before it stay active.
    if (m_State == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Active();
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME tStart)
{
    CAutoLock lock(m_pLock);
    if (m_State == State_Stopped) {
        // Pause is entered with m_pLock already held by this thread. tStart is not used, and
        // Paused to Running makes no pin calls.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    m_State = State_Running;
    return S_OK;
}

// The stream uses the source filter's state lock as its pin lock, so filter must not be null.
CSourceStream::CSourceStream(const WCHAR* objectName, HRESULT* phr, CSource* filter, const WCHAR* pinName)
    : CBaseOutputPin(objectName, filter, filter->pStateLock(), phr, pinName), m_pFilter(filter)
{
}

CSourceStream::~CSourceStream()
{
    m_stopRequested = true;
    if (m_pAllocator)
        m_pAllocator->Decommit();
    if (m_thread.joinable())
        m_thread.join();
}

HRESULT CSourceStream::Active()
{
    // A thread that ended on its own is still joinable. A new one starts only after Stop has
    // joined the old one.
    if (m_thread.joinable())
        return S_OK;
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    // The flag is cleared before the thread starts; if a stop request were left over, CheckRequest
    // would end the new thread at once.
    m_stopRequested = false;
    m_thread = std::thread([this] { ThreadProc(); });
    return S_OK;
}

HRESULT CSourceStream::Inactive()
{
    Stop();
    return CBaseOutputPin::Inactive();
}

HRESULT CSourceStream::Stop()
{
    m_stopRequested = true;
    // A thread waiting for a free sample wakes up and fails.
    if (m_pAllocator)
        m_pAllocator->Decommit();
    // Stop can be called from the streaming thread itself, for example from FillBuffer. A thread
    // cannot join itself, so the join is skipped and the thread is left joinable.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    return S_OK;
}

BOOL CSourceStream::CheckRequest(Command* pCom)
{
    // Only stop requests are reported, always as CMD_STOP.
    if (!m_stopRequested.load())
        return FALSE;
    if (pCom)
        *pCom = CMD_STOP;
    return TRUE;
}

void CSourceStream::ThreadProc()
{
    // The results of both hooks are ignored; streaming starts anyway.
    OnThreadCreate();
    OnThreadStartPlay();
    while (!CheckRequest(nullptr)) {
        IMediaSample* sample = nullptr;
        // Once the allocator is decommitted, this fails and the loop ends without sending
        // end-of-stream.
        if (FAILED(GetDeliveryBuffer(&sample)) || !sample)
            break;
        CSampleHolder hold(m_pAllocator.get(), sample);
        HRESULT hr = FillBuffer(sample);
        if (hr == S_OK) {
            // Any result other than S_OK ends streaming without end-of-stream, and this includes
            // S_FALSE from downstream.
            if (Deliver(sample) != S_OK)
                break;
        } else {
            // S_FALSE is the normal end of the stream; a failure ends it too.
            DeliverEndOfStream();
            break;
        }
    }
    // Reached on every way out of the loop.
    OnThreadDestroy();
}

// The base only stores the address of m_cStateLock, which is constructed after the base.
CSource::CSource(const WCHAR* name, REFCLSID clsid, HRESULT* phr) : CBaseFilter(name, &m_cStateLock, clsid) {}

CSource::~CSource()
{
    // Streams end their threads before the filter they call into goes away.
    for (auto& stream : m_paStreams)
        stream->Stop();
}

int CSource::GetPinCount()
{
    CAutoLock lock(&m_cStateLock);
    return static_cast<int>(m_paStreams.size());
}

CBasePin* CSource::GetPin(int n)
{
    CAutoLock lock(&m_cStateLock);
    if (n < 0 || n >= static_cast<int>(m_paStreams.size()))
        return nullptr;
    return m_paStreams[static_cast<size_t>(n)].get();
}

// The filter takes ownership, and the stream is deleted with the filter.
HRESULT CSource::AddPin(CSourceStream* pStream)
{
    CAutoLock lock(&m_cStateLock);
    m_paStreams.emplace_back(pStream);
    return S_OK;
}

HRESULT CSource::Pause()
{
    // Streams start in Run, so nothing is filled before the graph runs.
    CAutoLock lock(&m_cStateLock);
    // Coming from Running, the threads keep running while the state reads Paused.
    m_State = State_Paused;
    return S_OK;
}

HRESULT CSource::Run(REFERENCE_TIME tStart)
{
    CAutoLock lock(&m_cStateLock);
    if (m_State == State_Running)
        return S_OK;
    // The state is set before the streams start, so their first Deliver finds the filter Running.
    // A failure leaves earlier streams running and the state Running.
    m_State = State_Running;
    for (auto& stream : m_paStreams) {
        if (stream->IsConnected()) {
            HRESULT hr = stream->Active();
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

HRESULT CSource::Stop()
{
    // The state lock is not held while the threads are joined: their FillBuffer may need it.
    std::vector<CSourceStream*> streams;
    {
        CAutoLock lock(&m_cStateLock);
        m_State = State_Stopped;
        for (auto& stream : m_paStreams)
            streams.push_back(stream.get());
    }
    // Every stream is made inactive, connected or not. A stream with no thread only records the
    // stop request.
    for (CSourceStream* stream : streams)
        stream->Inactive();
    return S_OK;
}

CTransformInputPin::CTransformInputPin(const WCHAR* objectName, CTransformFilter* filter, HRESULT* phr,
                                       const WCHAR* name)
    : CBaseInputPin(objectName, filter, &filter->m_csFilter, phr, name), m_pTransformFilter(filter)
{
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* pmt)
{
    return m_pTransformFilter->CheckInputType(pmt);
}

HRESULT CTransformInputPin::Receive(IMediaSample* pSample)
{
    // The base rejects a null sample and samples while stopped, and any result other than S_OK is
    // passed back as it is.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    return m_pTransformFilter->Receive(pSample);
}

HRESULT CTransformInputPin::EndOfStream()
{
    // End-of-stream goes downstream only if the output is connected. Otherwise it is taken with
    // S_OK.
    if (m_pTransformFilter->m_pOutput->IsConnected())
        return m_pTransformFilter->m_pOutput->DeliverEndOfStream();
    return S_OK;
}

HRESULT CTransformInputPin::BreakConnect()
{
    // The input side only drops its allocator reference, because the output pin owns the
    // negotiation.
    m_pAllocator.reset();
    return S_OK;
}

CTransformOutputPin::CTransformOutputPin(const WCHAR* objectName, CTransformFilter* filter, HRESULT* phr,
                                         const WCHAR* name)
    : CBaseOutputPin(objectName, filter, &filter->m_csFilter, phr, name), m_pTransformFilter(filter)
{
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* pmt)
{
    // The output is only agreed on once the input's type is known.
    if (!m_pTransformFilter->m_pInput->IsConnected())
        return E_UNEXPECTED;
    // The proposed output type is judged against the type already set on the input.
    return m_pTransformFilter->CheckTransform(&m_pTransformFilter->m_pInput->CurrentMediaType(), pmt);
}

HRESULT CTransformOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    return m_pTransformFilter->GetMediaType(iPosition, pMediaType);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties)
{
    return m_pTransformFilter->DecideBufferSize(pAlloc, pProperties);
}

// outer is not used, and the hr written by the pin constructors is not checked. The pins are built
// in the body, after m_csFilter exists.
CTransformFilter::CTransformFilter(const WCHAR* name, IUnknown* outer, REFCLSID clsid)
    : CBaseFilter(name, &m_csFilter, clsid)
{
    HRESULT hr = S_OK;
    m_pInput = std::make_unique<CTransformInputPin>(L"Transform input pin", this, &hr, L"XForm In");
    m_pOutput = std::make_unique<CTransformOutputPin>(L"Transform output pin", this, &hr, L"XForm Out");
}

CTransformFilter::~CTransformFilter() = default;

CBasePin* CTransformFilter::GetPin(int n)
{
    // Indices 0 and 1 match GetPinCount's 2. Every other index, negative included, gives null.
    if (n == 0)
        return m_pInput.get();
    if (n == 1)
        return m_pOutput.get();
    return nullptr;
}

HRESULT CTransformFilter::Receive(IMediaSample* pSample)
{
    // Receive calls are serialised by m_csReceive, a lock separate from the pins' m_csFilter.
    CAutoLock lock(&m_csReceive);
    // With nothing downstream, the sample is accepted and dropped, so upstream keeps streaming.
    if (!m_pOutput->IsConnected())
        return S_OK;
    IMediaSample* out = nullptr;
    // Waits for a free output buffer. It fails if the output allocator is missing or not
    // committed.
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out);
    if (FAILED(hr))
        return hr;
    CSampleHolder hold(m_pOutput->Allocator(), out);
    hr = Transform(pSample, out);
    if (FAILED(hr))
        return hr;
    // S_FALSE drops this sample but reports S_OK, because upstream, as in CSourceStream, stops on
    // any other result.
    if (hr == S_FALSE)
        return S_OK;
    // Delivery runs on the same upstream thread, so a source, transform, renderer chain does all
    // its work on the source's streaming thread.
    return m_pOutput->Deliver(out);
}
