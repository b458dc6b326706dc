// The class library's lock objects as the product uses them: a critical section (re-entrant on its owning
// thread) taken through a CSingleLock.
#pragma once

#include <chrono>
#include <mutex>

#include "platform/base/WinTypes.h"

#ifndef INFINITE
#define INFINITE 0xFFFFFFFF
#endif

class CSyncObject {
public:
    virtual ~CSyncObject() = default;
    virtual BOOL Lock(DWORD timeout = INFINITE) = 0;
    virtual BOOL Unlock() = 0;
};

class CCriticalSection : public CSyncObject {
public:
    // INFINITE blocks; any other value waits up to that many milliseconds, and 0 tries once. The
    // mutex is recursive, so the owning thread may lock again but needs one Unlock per Lock.
    BOOL Lock(DWORD timeout = INFINITE) override
    {
        if (timeout == INFINITE) {
            m_mutex.lock();
            return TRUE;
        }
        return m_mutex.try_lock_for(std::chrono::milliseconds(timeout)) ? TRUE : FALSE;
    }
    BOOL Unlock() override
    {
        m_mutex.unlock();
        return TRUE;
    }

private:
    std::recursive_timed_mutex m_mutex;
};

class CSingleLock {
public:
    // The sync object is not owned and must outlive this lock.
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE) : m_object(object)
    {
        if (initialLock)
            Lock();
    }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;
    // Releases only when this lock holds the object.
    ~CSingleLock() { Unlock(); }
    BOOL Lock(DWORD timeout = INFINITE)
    {
        // A second Lock on a held CSingleLock returns TRUE without locking again; a null object
        // gives FALSE.
        if (!m_object || m_locked)
            return m_locked ? TRUE : FALSE;
        m_locked = m_object->Lock(timeout) != FALSE;
        return m_locked ? TRUE : FALSE;
    }
    BOOL Unlock()
    {
        if (!m_locked)
            return FALSE;
        // The flag is cleared first, so a repeated Unlock returns FALSE.
        m_locked = false;
        return m_object->Unlock();
    }
    BOOL IsLocked() const { return m_locked ? TRUE : FALSE; }

private:
    CSyncObject* m_object;
    bool m_locked = false;
};
