// Object identity of the filter graph: interfaces asked for by identifier, locks, and the small interfaces the
// graph's objects answer. Ownership is by shared_ptr; an interface handed out by QueryInterface lives as long as
// the object that answered (no reference counting, no aggregation).
#pragma once

#include "platform/media/MediaTypes.h"

#include <mutex>

extern const IID IID_IUnknown;
extern const IID IID_IBaseFilter;
extern const IID IID_IPin;
extern const IID IID_IAMStreamConfig;
extern const IID IID_IQualityControl;
extern const IID IID_IReferenceClock;
extern const IID IID_ISampleGrabber;
extern const IID IID_ISampleGrabberCB;
extern const CLSID CLSID_SystemClock;
extern const CLSID CLSID_SampleGrabber;

struct IUnknown {
    virtual ~IUnknown() = default;
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
};

// Base of every graph object. Derived classes extend NonDelegatingQueryInterface with their own interfaces.
class CUnknown : public IUnknown {
  public:
    explicit CUnknown(const WCHAR* name = L"") : m_objectName(name ? name : L"") {}
    HRESULT QueryInterface(REFIID riid, void** ppv) final { return NonDelegatingQueryInterface(riid, ppv); }
    virtual HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv);
    const WCHAR* ObjectName() const { return m_objectName; }

  private:
    const WCHAR* m_objectName;
};

// Hands out `p` as the answer of a QueryInterface.
HRESULT GetInterface(void* p, void** ppv);

// A recursive lock, as the original critical section is.
class CCritSec {
  public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

  private:
    std::recursive_mutex m_mutex;
};

class CAutoLock {
  public:
    explicit CAutoLock(CCritSec* lock) : m_lock(lock) { m_lock->Lock(); }
    ~CAutoLock() { m_lock->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

  private:
    CCritSec* m_lock;
};

struct Quality {
    int Type;
    long Proportion;
    REFERENCE_TIME Late;
    REFERENCE_TIME TimeStamp;
};

class CBaseFilter;

struct IQualityControl {
    virtual ~IQualityControl() = default;
    virtual HRESULT Notify(CBaseFilter* self, Quality q) = 0;
    virtual HRESULT SetSink(IQualityControl* sink) = 0;
};

struct IAMStreamConfig {
    virtual ~IAMStreamConfig() = default;
    virtual HRESULT SetFormat(AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT GetFormat(AM_MEDIA_TYPE** ppmt) = 0;
    virtual HRESULT GetNumberOfCapabilities(int* piCount, int* piSize) = 0;
    virtual HRESULT GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) = 0;
};

// A clock in 100 ns units.
struct IReferenceClock {
    virtual ~IReferenceClock() = default;
    virtual HRESULT GetTime(REFERENCE_TIME* pTime) = 0;
};
