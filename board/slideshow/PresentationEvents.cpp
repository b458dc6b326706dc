#include "board/slideshow/PresentationEvents.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "board/slideshow/ShowWindowClass.h"
#include "board/slideshow/SlideShowEvents.h"
#include "platform/window/DisplayWindows.h"

namespace {

// LibreOffice's bridge hands its show events only to a listener on a running show's controller, which a program
// that merely watches cannot hold across shows; the show's full-screen window on the display tells the same:
// it appears when a show begins and goes when it ends, also when the office is gone.
class ShowWindowWatch : public IPresentationEventSource {
public:
    BOOL Advise(IPresentationEvents* sink, DWORD* cookie) override
    {
        Unadvise(0);
        m_stop = false;
        try {
            m_thread = std::thread([this, sink] { Run(sink); });
        } catch (const std::system_error&) {
            return FALSE;
        }
        if (cookie)
            *cookie = 1;
        return TRUE;
    }
    void Unadvise(DWORD) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mx);
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    void Release() override
    {
        Unadvise(0);
        delete this;
    }

private:
    static bool ShowShown()
    {
        const std::vector<platform::window::DisplayWindow> all = platform::window::DisplayWindows();
        return std::any_of(all.begin(), all.end(),
                           [&](const platform::window::DisplayWindow& w) { return IsImpressShowWindow(w, all); });
    }
    void Run(IPresentationEvents* sink)
    {
        bool shown = false;
        std::unique_lock<std::mutex> lock(m_mx);
        while (!m_stop) {
            lock.unlock();
            const bool now = ShowShown();
            // A change is told once the main dialog listens, so a show begun during the start is not missed.
            if (now != shown && sink->Listening()) {
                sink->Invoke(now ? CMyPPTEventsHandler::kSlideShowBegin : CMyPPTEventsHandler::kSlideShowEnd);
                shown = now;
            }
            lock.lock();
            m_cv.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_stop; });
        }
    }

    std::mutex m_mx;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::thread m_thread;
};

// Other programs' windows exist only on a display; headless there is nothing to watch.
IPresentationEventSource* WatchShowWindow()
{
    return platform::window::DisplayWindowsAvailable() ? new ShowWindowWatch : nullptr;
}

std::atomic<IPresentationEventSource* (*)()> g_factory{&WatchShowWindow};

}  // namespace

IPresentationEventSource* CreatePresentationEventSource() { return g_factory.load()(); }

void SetPresentationEventSourceFactory(IPresentationEventSource* (*factory)())
{
    g_factory = factory ? factory : &WatchShowWindow;
}

void CMyPPTEventsHandler::Invoke(int dispatchId)
{
    // The other seventeen events of the interface are accepted and ignored.
    if (dispatchId == kSlideShowBegin)
        SlideShowBegin();
    else if (dispatchId == kSlideShowEnd)
        SlideShowEnd();
}

void CMyPPTEventsHandler::SlideShowBegin()
{
    if (HWND target = m_hWnd.load())
        PostMessageW(target, WM_SLIDESHOW_BEGIN, 0, 0);
}

void CMyPPTEventsHandler::SlideShowEnd()
{
    if (HWND target = m_hWnd.load())
        PostMessageW(target, WM_SLIDESHOW_END, 0, 0);
}

CPowerPointEventLink::~CPowerPointEventLink() { Disconnect(); }

BOOL CPowerPointEventLink::Connect(HWND target)
{
    Disconnect();
    IPresentationEventSource* source = CreatePresentationEventSource();
    if (!source)
        return FALSE;
    auto* sink = new CMyPPTEventsHandler;
    sink->m_hWnd = target;
    if (!source->Advise(sink, &sink->m_dwCookie)) {
        delete sink;
        source->Release();
        return FALSE;
    }
    m_pConnection = source;
    m_pSink = sink;
    return TRUE;
}

int CPowerPointEventLink::Disconnect()
{
    if (m_pConnection) {
        if (m_pSink)
            m_pConnection->Unadvise(m_pSink->m_dwCookie);
        m_pConnection->Release();
        m_pConnection = nullptr;
    }
    delete m_pSink;
    m_pSink = nullptr;
    return 0;
}
