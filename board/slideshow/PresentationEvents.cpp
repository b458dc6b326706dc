#include "board/slideshow/PresentationEvents.h"

#include <atomic>

#include "board/slideshow/SlideShowEvents.h"

namespace {

IPresentationEventSource* NoProgram() { return nullptr; }

std::atomic<IPresentationEventSource* (*)()> g_factory{&NoProgram};

}  // namespace

IPresentationEventSource* CreatePresentationEventSource() { return g_factory.load()(); }

void SetPresentationEventSourceFactory(IPresentationEventSource* (*factory)())
{
    g_factory = factory ? factory : &NoProgram;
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
    if (m_hWnd)
        PostMessageW(m_hWnd, WM_SLIDESHOW_BEGIN, 0, 0);
}

void CMyPPTEventsHandler::SlideShowEnd()
{
    if (m_hWnd)
        PostMessageW(m_hWnd, WM_SLIDESHOW_END, 0, 0);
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
