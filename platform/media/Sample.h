// Media samples and the allocator that hands them out.
#pragma once

#include "platform/media/Unknown.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

struct IMediaSample {
    virtual ~IMediaSample() = default;
    virtual HRESULT GetPointer(BYTE** ppBuffer) = 0;
    virtual long GetSize() = 0;
    // VFW_E_SAMPLE_TIME_NOT_SET without times.
    virtual HRESULT GetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) = 0;
    // Both null clears the times.
    virtual HRESULT SetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) = 0;
    // S_OK or S_FALSE.
    virtual HRESULT IsSyncPoint() = 0;
    virtual HRESULT SetSyncPoint(BOOL sync) = 0;
    virtual HRESULT IsPreroll() = 0;
    virtual HRESULT SetPreroll(BOOL preroll) = 0;
    virtual HRESULT IsDiscontinuity() = 0;
    virtual HRESULT SetDiscontinuity(BOOL discontinuity) = 0;
    virtual long GetActualDataLength() = 0;
    // VFW_E_BUFFER_OVERFLOW beyond the buffer's size.
    virtual HRESULT SetActualDataLength(long length) = 0;
    // S_FALSE and null when the type did not change; S_OK with a new copy the caller deletes.
    virtual HRESULT GetMediaType(AM_MEDIA_TYPE** ppMediaType) = 0;
    // Null clears the type.
    virtual HRESULT SetMediaType(AM_MEDIA_TYPE* pMediaType) = 0;
    virtual HRESULT GetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) = 0;
    virtual HRESULT SetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) = 0;
};

// A sample over a buffer it does not own (the allocator's, or a test's).
class CMediaSample : public IMediaSample {
  public:
    CMediaSample(BYTE* buffer, long size) : m_buffer(buffer), m_size(size), m_actual(size) {}
    HRESULT GetPointer(BYTE** ppBuffer) override;
    long GetSize() override { return m_size; }
    HRESULT GetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) override;
    HRESULT SetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) override;
    HRESULT IsSyncPoint() override { return m_sync ? S_OK : S_FALSE; }
    HRESULT SetSyncPoint(BOOL sync) override;
    HRESULT IsPreroll() override { return m_preroll ? S_OK : S_FALSE; }
    HRESULT SetPreroll(BOOL preroll) override;
    HRESULT IsDiscontinuity() override { return m_discontinuity ? S_OK : S_FALSE; }
    HRESULT SetDiscontinuity(BOOL discontinuity) override;
    long GetActualDataLength() override { return m_actual; }
    HRESULT SetActualDataLength(long length) override;
    HRESULT GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    HRESULT SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
    HRESULT GetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) override;
    HRESULT SetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) override;

    // What a sample looks like when the allocator hands it out again.
    void ResetProperties();

  private:
    BYTE* m_buffer;
    long m_size;
    long m_actual;
    bool m_hasStart = false;
    bool m_hasStop = false;
    REFERENCE_TIME m_start = 0;
    REFERENCE_TIME m_stop = 0;
    bool m_hasMediaTime = false;
    LONGLONG m_mediaStart = 0;
    LONGLONG m_mediaStop = 0;
    bool m_sync = false;
    bool m_preroll = false;
    bool m_discontinuity = false;
    std::unique_ptr<CMediaType> m_type;
};

struct ALLOCATOR_PROPERTIES {
    long cBuffers;
    long cbBuffer;
    long cbAlign;
    long cbPrefix;
};

struct IMemAllocator {
    virtual ~IMemAllocator() = default;
    // May grant less than asked; the caller checks `pActual`.
    virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) = 0;
    virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* pProps) = 0;
    virtual HRESULT Commit() = 0;
    // Wakes every waiting GetBuffer, which then fails.
    virtual HRESULT Decommit() = 0;
    // Waits for a free buffer; VFW_E_NOT_COMMITTED while decommitted.
    virtual HRESULT GetBuffer(IMediaSample** ppBuffer) = 0;
    virtual HRESULT ReleaseBuffer(IMediaSample* pBuffer) = 0;
};

// Buffers from the heap. `maxBufferSize` (0: none) caps what it grants, as a constrained allocator would.
class CMemAllocator : public IMemAllocator {
  public:
    explicit CMemAllocator(long maxBufferSize = 0) : m_maxBufferSize(maxBufferSize) {}
    HRESULT SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    HRESULT GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    HRESULT Commit() override;
    HRESULT Decommit() override;
    HRESULT GetBuffer(IMediaSample** ppBuffer) override;
    HRESULT ReleaseBuffer(IMediaSample* pBuffer) override;

  private:
    struct Slot {
        std::vector<BYTE> memory;
        std::unique_ptr<CMediaSample> sample;
        bool busy = false;
    };
    long m_maxBufferSize;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    ALLOCATOR_PROPERTIES m_props{};
    std::vector<Slot> m_slots;
    bool m_committed = false;
};

// Gives a sample back to its allocator at the end of a scope.
class CSampleHolder {
  public:
    CSampleHolder(IMemAllocator* allocator, IMediaSample* sample) : m_allocator(allocator), m_sample(sample) {}
    ~CSampleHolder()
    {
        if (m_sample)
            m_allocator->ReleaseBuffer(m_sample);
    }
    CSampleHolder(const CSampleHolder&) = delete;
    CSampleHolder& operator=(const CSampleHolder&) = delete;

  private:
    IMemAllocator* m_allocator;
    IMediaSample* m_sample;
};
