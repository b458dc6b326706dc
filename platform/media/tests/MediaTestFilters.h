// Small filters the media tests connect to: a sink that takes anything and may grant smaller buffers than asked.
#pragma once

#include "platform/media/BaseFilter.h"

#include <atomic>
#include <memory>

namespace mediatest {

class CSinkPin : public CBaseInputPin {
  public:
    CSinkPin(CBaseFilter* filter, CCritSec* lock, long grantLimit)
        : CBaseInputPin(L"Sink input", filter, lock, nullptr, L"In"), m_grantLimit(grantLimit)
    {
    }
    HRESULT CheckMediaType(const CMediaType* pmt) override { return pmt ? S_OK : E_POINTER; }
    HRESULT GetAllocator(std::shared_ptr<IMemAllocator>* ppAllocator) override
    {
        *ppAllocator = std::make_shared<CMemAllocator>(m_grantLimit);
        return S_OK;
    }
    HRESULT Receive(IMediaSample* pSample) override
    {
        HRESULT hr = CBaseInputPin::Receive(pSample);
        if (hr == S_OK)
            ++received;
        return hr;
    }
    HRESULT EndOfStream() override
    {
        ended = true;
        return S_OK;
    }
    std::atomic<int> received{0};
    std::atomic<bool> ended{false};

  private:
    long m_grantLimit;
};

// `grantLimit` caps the buffers its allocator grants (0: no cap).
class CTestSink : public CBaseFilter {
  public:
    explicit CTestSink(long grantLimit = 0)
        : CBaseFilter(L"Test sink", &m_lock, GUID_NULL), m_pin(this, &m_lock, grantLimit)
    {
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }
    CSinkPin& Pin() { return m_pin; }

  private:
    CCritSec m_lock;
    CSinkPin m_pin;
};

} // namespace mediatest
