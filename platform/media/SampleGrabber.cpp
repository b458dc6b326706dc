/*
 * Implements a pass-through filter. Its input pin checks connection types against a type set by
 * the program, and its output pin offers exactly the type the input connected with. Each sample
 * that the input's base Receive accepts goes to Grab. Grab may keep a copy as the latest buffer,
 * calls the program's callback on the streaming thread, and then copies the data into a sample
 * from the output's allocator and delivers it downstream. The pins lock m_lock with the filter,
 * while m_bufferLock guards the held copy and the callback settings.
 */
#include "platform/media/SampleGrabber.h"

#include <algorithm>
#include <cstring>

CSampleGrabberInPin::CSampleGrabberInPin(CSampleGrabber* filter, HRESULT* phr)
    : CBaseInputPin(L"SampleGrabber input", filter, &filter->m_lock, phr, L"Input"), m_grabber(filter)
{
}

// Each GUID_NULL field of m_accepted matches anything. For example, an accepted major type of
// Video with a null subtype takes RGB24 and YUY2 alike but rejects other major types. Format
// blocks are never compared.
HRESULT CSampleGrabberInPin::CheckMediaType(const CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    const CMediaType& want = m_grabber->m_accepted;
    if (want.majortype != GUID_NULL && want.majortype != pmt->majortype)
        return VFW_E_INVALIDMEDIATYPE;
    if (want.subtype != GUID_NULL && want.subtype != pmt->subtype)
        return VFW_E_INVALIDMEDIATYPE;
    if (want.formattype != GUID_NULL && want.formattype != pmt->formattype)
        return VFW_E_INVALIDMEDIATYPE;
    return S_OK;
}

// Grab runs only when the base Receive returns exactly S_OK. S_FALSE or a failure is passed back
// unchanged, and the sample is not grabbed.
HRESULT CSampleGrabberInPin::Receive(IMediaSample* pSample)
{
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    return m_grabber->Grab(pSample);
}

// End of stream is forwarded when the output is connected; otherwise it stops here with success.
HRESULT CSampleGrabberInPin::EndOfStream()
{
    if (m_grabber->m_out->IsConnected())
        return m_grabber->m_out->DeliverEndOfStream();
    return S_OK;
}

CSampleGrabberOutPin::CSampleGrabberOutPin(CSampleGrabber* filter, HRESULT* phr)
    : CBaseOutputPin(L"SampleGrabber output", filter, &filter->m_lock, phr, L"Output"), m_grabber(filter)
{
}

// Accepts nothing until the input is connected. After that it accepts only a type equal to the
// input's connection type, format bytes included.
HRESULT CSampleGrabberOutPin::CheckMediaType(const CMediaType* pmt)
{
    if (!m_grabber->m_in->IsConnected())
        return E_UNEXPECTED;
    return m_grabber->m_in->CurrentMediaType().MatchesExactly(*pmt) ? S_OK : VFW_E_INVALIDMEDIATYPE;
}

// Offers a single type at position 0: a copy of the input's connection type.
HRESULT CSampleGrabberOutPin::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (!m_grabber->m_in->IsConnected())
        return E_UNEXPECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    *pMediaType = m_grabber->m_in->CurrentMediaType();
    return S_OK;
}

// Asks for one buffer of the input type's lSampleSize bytes. An allocator that grants less, such
// as a capped one, makes the connection fail with E_FAIL.
HRESULT CSampleGrabberOutPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties)
{
    if (!pAlloc || !pProperties)
        return E_POINTER;
    pProperties->cBuffers = 1;
    pProperties->cbBuffer = static_cast<long>(m_grabber->m_in->CurrentMediaType().lSampleSize);
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pProperties, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < pProperties->cbBuffer ? E_FAIL : S_OK;
}

// Both pins lock the filter's m_lock and keep a raw pointer back to the filter. The unique_ptr
// members destroy them together with the filter.
CSampleGrabber::CSampleGrabber() : CBaseFilter(L"SampleGrabber", &m_lock, CLSID_SampleGrabber)
{
    HRESULT hr = S_OK;
    m_in = std::make_unique<CSampleGrabberInPin>(this, &hr);
    m_out = std::make_unique<CSampleGrabberOutPin>(this, &hr);
    m_accepted.Reset();
}

CSampleGrabber::~CSampleGrabber() = default;

std::shared_ptr<CUnknown> CSampleGrabber::CreateInstance(IUnknown* outer, HRESULT* phr)
{
    return std::make_shared<CSampleGrabber>();
}

// Adds ISampleGrabber in front of the base filter's interfaces. The pointer handed out is this
// object cast to that interface.
HRESULT CSampleGrabber::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_ISampleGrabber)
        return GetInterface(static_cast<ISampleGrabber*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Pin 0 is the input and pin 1 the output, matching GetPinCount's 2. Any other index gives null.
CBasePin* CSampleGrabber::GetPin(int n)
{
    if (n == 0)
        return m_in.get();
    if (n == 1)
        return m_out.get();
    return nullptr;
}

// A null pointer puts m_accepted back in its reset state. The stored type affects only later
// connection checks, not a connection that already exists.
HRESULT CSampleGrabber::SetMediaType(const AM_MEDIA_TYPE* pType)
{
    CAutoLock lock(&m_lock);
    if (!pType) {
        m_accepted.Reset();
        return S_OK;
    }
    m_accepted = *pType;
    return S_OK;
}

HRESULT CSampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* pType)
{
    return m_in->ConnectionMediaType(pType);
}

HRESULT CSampleGrabber::SetBufferSamples(BOOL bufferThem)
{
    CAutoLock lock(&m_bufferLock);
    m_buffering = bufferThem != FALSE;
    return S_OK;
}

// Sizes are in bytes even though pBuffer is typed long*. Example: with 1000 bytes held, a call
// with a null pBuffer returns 1000; a call with *pBufferSize of 800 fails with E_OUTOFMEMORY; 1000
// or more copies the bytes. Turning buffering off hides a held buffer again.
HRESULT CSampleGrabber::GetCurrentBuffer(long* pBufferSize, long* pBuffer)
{
    if (!pBufferSize)
        return E_POINTER;
    CAutoLock lock(&m_bufferLock);
    if (!m_buffering || !m_hasBuffer)
        return VFW_E_WRONG_STATE;
    const long held = static_cast<long>(m_buffer.size());
    if (!pBuffer) {
        *pBufferSize = held;
        return S_OK;
    }
    if (*pBufferSize < held)
        return E_OUTOFMEMORY;
    std::memcpy(pBuffer, m_buffer.data(), m_buffer.size());
    *pBufferSize = held;
    return S_OK;
}

// Only methods 0 and 1 are valid. A null callback is accepted and stops the callbacks.
HRESULT CSampleGrabber::SetCallback(ISampleGrabberCB* pCallback, long whichMethodToCallback)
{
    if (whichMethodToCallback != 0 && whichMethodToCallback != 1)
        return E_INVALIDARG;
    CAutoLock lock(&m_bufferLock);
    m_callback = pCallback;
    m_callbackMethod = whichMethodToCallback;
    return S_OK;
}

// Takes the copy and reads the callback settings under m_bufferLock, then calls the callback after
// releasing that lock. A slow callback therefore does not hold up GetCurrentBuffer or SetCallback
// on other threads.
HRESULT CSampleGrabber::Grab(IMediaSample* pSample)
{
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    long length = pSample->GetActualDataLength();
    REFERENCE_TIME start = 0, end = 0;
    // Converts the start time from 100 ns units to seconds: a start of 5000000 gives 0.5. An
    // untimed sample reports 0.0.
    const double seconds = pSample->GetTime(&start, &end) == S_OK ? static_cast<double>(start) / 1e7 : 0.0;
    ISampleGrabberCB* callback = nullptr;
    long method = 0;
    {
        CAutoLock lock(&m_bufferLock);
        if (m_buffering) {
            m_buffer.assign(data, data + length);
            m_hasBuffer = true;
        }
        callback = m_callback;
        method = m_callbackMethod;
    }
    if (callback) {
        if (method == 0)
            callback->SampleCB(seconds, pSample);
        else
            callback->BufferCB(seconds, data, length);
    }
    // With no downstream connection, the sample is consumed here and success is returned.
    if (!m_out->IsConnected())
        return S_OK;
    IMediaSample* out = nullptr;
    HRESULT hr = m_out->GetDeliveryBuffer(&out);
    if (FAILED(hr))
        return hr;
    // The holder gives the output sample back to the allocator when Grab returns, whether or not
    // Deliver succeeds.
    CSampleHolder hold(m_out->Allocator(), out);
    BYTE* target = nullptr;
    out->GetPointer(&target);
    // Copies no more than the output buffer holds. For example, 200000 input bytes into a
    // 150000-byte buffer deliver the first 150000 bytes.
    const long n = std::min(length, out->GetSize());
    std::memcpy(target, data, static_cast<size_t>(n));
    out->SetActualDataLength(n);
    // Only the times and the sync point are carried over. Preroll, discontinuity, media time and
    // media type are not copied.
    if (pSample->GetTime(&start, &end) == S_OK)
        out->SetTime(&start, &end);
    out->SetSyncPoint(pSample->IsSyncPoint() == S_OK);
    return m_out->Deliver(out);
}
