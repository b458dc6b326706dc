// The presentation program's application events: a sink that turns SlideShowBegin and SlideShowEnd into
// WM_APP+612 and WM_APP+7 for the main dialog, and the link that connects it. The shipped event source watches
// for LibreOffice Impress's show window on the display; headless there is none.
#pragma once

#include <atomic>

#include "platform/window/WinUser.h"

// What the program's connection point calls: the event's dispatch id (0x7D1..0x7E3).
class IPresentationEvents {
public:
    virtual ~IPresentationEvents() = default;
    virtual void Invoke(int dispatchId) = 0;
    // Whether an event would reach anyone; a source may hold an event back until then.
    virtual bool Listening() const { return true; }
};

// The program's application object with its event connection point.
class IPresentationEventSource {
public:
    virtual ~IPresentationEventSource() = default;
    // FALSE when the sink cannot be connected.
    virtual BOOL Advise(IPresentationEvents* sink, DWORD* cookie) = 0;
    virtual void Unadvise(DWORD cookie) = 0;
    virtual void Release() = 0;
};

// The running program's event source, or null (headless, unless a test installed one).
IPresentationEventSource* CreatePresentationEventSource();
void SetPresentationEventSourceFactory(IPresentationEventSource* (*factory)());

class CMyPPTEventsHandler : public IPresentationEvents {
public:
    enum : int {
        kWindowSelectionChange = 0x7D1,
        kSlideShowBegin = 0x7DB,
        kSlideShowEnd = 0x7DE,
        kSlideShowNextClick = 0x7E3,
    };
    ~CMyPPTEventsHandler() override { m_hWnd = nullptr; }
    void Invoke(int dispatchId) override;
    bool Listening() const override { return m_hWnd.load() != nullptr; }
    void SlideShowBegin();
    void SlideShowEnd();

    DWORD m_dwCookie = 0;
    // Written by the interface thread, read by the event source's thread.
    std::atomic<HWND> m_hWnd{nullptr};
};

class CPowerPointEventLink {
public:
    ~CPowerPointEventLink();
    // Connects a new sink posting to the window; FALSE (nothing kept) when there is no program to connect to.
    BOOL Connect(HWND target);
    int Disconnect();
    bool IsConnected() const { return m_pConnection != nullptr; }

    IPresentationEventSource* m_pConnection = nullptr;
    CMyPPTEventsHandler* m_pSink = nullptr;
};
