// Manual-reset events found by name within the process: every opener of a name shares one event object, as
// named kernel events are shared on Windows. Cross-process sharing is not needed here.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

class CNamedEvent {
  public:
    // Opens the event of that name, creating it (not signalled) when no opener holds it.
    static std::shared_ptr<CNamedEvent> Open(const std::wstring& name);

    void Set();
    void Reset();
    void Wait();
    // False when the time ran out before the event was set.
    bool WaitFor(unsigned milliseconds);

    CNamedEvent() = default;
    CNamedEvent(const CNamedEvent&) = delete;
    CNamedEvent& operator=(const CNamedEvent&) = delete;

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
};
