/*
 * Implements the base identity lookup, the media sample's property storage and a heap allocator
 * that lends out a fixed pool of samples. SetProperties builds one slot per granted buffer. Each
 * slot pairs a zeroed byte vector with a CMediaSample that points into it. Commit lets GetBuffer
 * lend slots, and ReleaseBuffer returns them. One mutex guards the slots and the committed flag,
 * and a condition variable wakes GetBuffer callers when a slot is released or the allocator is
 * decommitted. Each sample is reset as it is lent, so times, flags and type set by its previous
 * user are cleared.
 */
#include "platform/media/Sample.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IBaseFilter = {0x56a86895, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_IPin = {0x56a86891, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_IAMStreamConfig = {0xC6E13340, 0x30AC, 0x11d0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
const IID IID_IQualityControl = {0x56a868a5, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_IReferenceClock = {0x56a86897, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_ISampleGrabber = {0x6B652FFF, 0x11FE, 0x4fce, {0x92, 0xAD, 0x02, 0x66, 0xB5, 0xD7, 0xC7, 0x8F}};
const IID IID_ISampleGrabberCB = {0x0579154A, 0x2B53, 0x4994, {0xB0, 0xD0, 0xE7, 0x73, 0x14, 0x8E, 0xFF, 0x85}};
const CLSID CLSID_SystemClock = {0xe436ebb1, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const CLSID CLSID_SampleGrabber = {0xC1F400A0, 0x3F08, 0x11d3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

// Answers only IID_IUnknown. Derived classes check their own identifiers first and fall back here,
// so an unknown identifier ends with a null *ppv and E_NOINTERFACE.
HRESULT CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown)
        return GetInterface(static_cast<IUnknown*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// Stores the pointer as it is and counts no reference, so the answering object must stay alive as
// long as the pointer is used.
HRESULT GetInterface(void* p, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = p;
    return S_OK;
}

HRESULT CMediaSample::GetPointer(BYTE** ppBuffer)
{
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = m_buffer;
    return S_OK;
}

// With a start but no stop, the end is reported as start + 1: a start of 500 gives 500 to 501.
// Without a start, both outputs are left untouched.
HRESULT CMediaSample::GetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd)
{
    if (!pStart || !pEnd)
        return E_POINTER;
    if (!m_hasStart)
        return VFW_E_SAMPLE_TIME_NOT_SET;
    *pStart = m_start;
    *pEnd = m_hasStop ? m_stop : m_start + 1;
    return S_OK;
}

// A stop counts only together with a start. SetTime(nullptr, &end) clears both flags; m_stop still
// takes the value, but GetTime ignores it.
HRESULT CMediaSample::SetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd)
{
    m_hasStart = pStart != nullptr;
    m_hasStop = pStart && pEnd;
    m_start = pStart ? *pStart : 0;
    m_stop = pEnd ? *pEnd : 0;
    return S_OK;
}

HRESULT CMediaSample::SetSyncPoint(BOOL sync)
{
    m_sync = sync != FALSE;
    return S_OK;
}

HRESULT CMediaSample::SetPreroll(BOOL preroll)
{
    m_preroll = preroll != FALSE;
    return S_OK;
}

HRESULT CMediaSample::SetDiscontinuity(BOOL discontinuity)
{
    m_discontinuity = discontinuity != FALSE;
    return S_OK;
}

// Any length from 0 to m_size inclusive is accepted. A rejected length leaves the previous one in
// place.
HRESULT CMediaSample::SetActualDataLength(long length)
{
    if (length < 0 || length > m_size)
        return VFW_E_BUFFER_OVERFLOW;
    m_actual = length;
    return S_OK;
}

// The copy comes from CreateMediaType, so the caller must release it with DeleteMediaType.
HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType)
{
    if (!ppMediaType)
        return E_POINTER;
    *ppMediaType = nullptr;
    if (!m_type)
        return S_FALSE;
    *ppMediaType = CreateMediaType(m_type.get());
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType)
{
    if (!pMediaType) {
        m_type.reset();
        return S_OK;
    }
    // The type is copied into an owned CMediaType, so the caller may free its own record and
    // format block right after the call.
    m_type = std::make_unique<CMediaType>(*pMediaType);
    return S_OK;
}

HRESULT CMediaSample::GetMediaTime(LONGLONG* pStart, LONGLONG* pEnd)
{
    if (!pStart || !pEnd)
        return E_POINTER;
    if (!m_hasMediaTime)
        return VFW_E_MEDIA_TIME_NOT_SET;
    *pStart = m_mediaStart;
    *pEnd = m_mediaStop;
    return S_OK;
}

// Unlike SetTime, a single null pointer is enough to clear both media times.
HRESULT CMediaSample::SetMediaTime(LONGLONG* pStart, LONGLONG* pEnd)
{
    if (!pStart || !pEnd) {
        m_hasMediaTime = false;
        return S_OK;
    }
    m_hasMediaTime = true;
    m_mediaStart = *pStart;
    m_mediaStop = *pEnd;
    return S_OK;
}

void CMediaSample::ResetProperties()
{
    // The actual length goes back to the full buffer size, so a consumer that never calls
    // SetActualDataLength treats the whole buffer as data.
    m_actual = m_size;
    m_hasStart = m_hasStop = m_hasMediaTime = false;
    m_sync = m_preroll = m_discontinuity = false;
    m_type.reset();
}

// Grants at least one buffer, and no more than m_maxBufferSize bytes per buffer when a cap is set;
// alignment is 1 and there is no prefix. Example: with a cap of 4096, a request for 0 buffers of
// 10000 bytes is granted 1 buffer of 4096 bytes, and the caller sees that shortfall in pActual.
HRESULT CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    if (!pRequest || !pActual)
        return E_POINTER;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Refused while committed, because replacing m_slots would destroy samples that GetBuffer may
    // have lent out.
    if (m_committed)
        return VFW_E_WRONG_STATE;
    ALLOCATOR_PROPERTIES granted = *pRequest;
    if (granted.cBuffers < 1)
        granted.cBuffers = 1;
    if (m_maxBufferSize > 0 && granted.cbBuffer > m_maxBufferSize)
        granted.cbBuffer = m_maxBufferSize;
    granted.cbAlign = 1;
    granted.cbPrefix = 0;
    // The slots are built in a local vector, so m_slots changes only after every buffer has been
    // allocated.
    std::vector<Slot> slots(static_cast<size_t>(granted.cBuffers));
    for (auto& slot : slots) {
        slot.memory.assign(static_cast<size_t>(granted.cbBuffer), 0);
        // The sample keeps a pointer into slot.memory. Moving the outer vector into m_slots
        // transfers its storage without moving any Slot, so these pointers stay valid.
        slot.sample = std::make_unique<CMediaSample>(slot.memory.data(), granted.cbBuffer);
    }
    m_slots = std::move(slots);
    m_props = granted;
    *pActual = granted;
    return S_OK;
}

HRESULT CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps)
{
    if (!pProps)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *pProps = m_props;
    return S_OK;
}

HRESULT CMemAllocator::Commit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Commit requires an earlier SetProperties, because an empty pool could never satisfy
    // GetBuffer.
    if (m_slots.empty())
        return VFW_E_WRONG_STATE;
    m_committed = true;
    return S_OK;
}

// Samples already lent stay lent and keep their memory. Waiters are notified after the lock is
// released.
HRESULT CMemAllocator::Decommit()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_committed = false;
    }
    m_freed.notify_all();
    return S_OK;
}

HRESULT CMemAllocator::GetBuffer(IMediaSample** ppBuffer)
{
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = nullptr;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The committed flag is checked again after every wake-up, so a Decommit during the wait ends
    // it with VFW_E_NOT_COMMITTED. A spurious wake-up just rescans the slots.
    for (;;) {
        if (!m_committed)
            return VFW_E_NOT_COMMITTED;
        // Takes the first free slot in order. With a single buffer, the caller blocks until the
        // previous sample is released.
        for (auto& slot : m_slots) {
            if (!slot.busy) {
                slot.busy = true;
                slot.sample->ResetProperties();
                *ppBuffer = slot.sample.get();
                return S_OK;
            }
        }
        m_freed.wait(lock);
    }
}

// A pointer that is not in the pool, including null, is ignored. Releasing an already free sample
// leaves it free. Every call wakes the waiters.
HRESULT CMemAllocator::ReleaseBuffer(IMediaSample* pBuffer)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& slot : m_slots) {
            if (slot.sample.get() == pBuffer) {
                slot.busy = false;
                break;
            }
        }
    }
    m_freed.notify_all();
    return S_OK;
}
