/*
 * Gives each name one shared manual-reset event within the process. A registry maps names to weak
 * references, so Open returns the live event while any opener holds it, and a fresh unsignalled
 * one once all openers have released it. Set wakes every waiter, and the event stays signalled
 * until Reset.
 */
#include "board/engine/NamedEvent.h"

#include <chrono>
#include <map>

namespace {
std::mutex g_registryMutex;
std::map<std::wstring, std::weak_ptr<CNamedEvent>> g_registry;
} // namespace

std::shared_ptr<CNamedEvent> CNamedEvent::Open(const std::wstring& name)
{
    std::lock_guard lock(g_registryMutex);
    // For an unseen name, operator[] inserts an empty weak pointer, and locking it yields null.
    if (auto existing = g_registry[name].lock()) {
        return existing;
    }
    auto event = std::make_shared<CNamedEvent>();
    g_registry[name] = event;
    // Drop names whose events are gone, so the registry does not grow with every opener.
    for (auto it = g_registry.begin(); it != g_registry.end();) {
        it = it->second.expired() ? g_registry.erase(it) : std::next(it);
    }
    return event;
}

void CNamedEvent::Set()
{
    std::lock_guard lock(m_mutex);
    m_signalled = true;
    m_cv.notify_all();
}

void CNamedEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_signalled = false;
}

void CNamedEvent::Wait()
{
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_signalled; });
}

bool CNamedEvent::WaitFor(unsigned milliseconds)
{
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_signalled; });
}
