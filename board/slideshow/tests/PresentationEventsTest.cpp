/*
 * Tests the link that carries presentation events from an event source to a window. With no source
 * factory set, Connect fails. With a fake source installed through the factory, the test invokes a
 * range of event ids on the registered sink and expects exactly two WM_APP messages to be posted
 * to the window. It also covers these cases: a sink without a window posts nothing; Disconnect
 * unadvises the cookie and releases the source once; a refused Advise still releases the source
 * and clears the sink; the link's destructor disconnects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "board/slideshow/PresentationEvents.h"
#include "board/slideshow/SlideShowEvents.h"
#include "platform/window/Testing.h"

namespace {

// Stands in for the event source: Advise stores the sink and hands out cookie 42 unless refuse is
// set, Unadvise logs the cookie and drops the sink, and Release only counts calls.
struct FakeSource : IPresentationEventSource {
    // The factory lambda captures nothing, so it reaches the test's stack source through this
    // static.
    static FakeSource* current;
    IPresentationEvents* sink = nullptr;
    std::vector<DWORD> unadvised;
    bool refuse = false;
    int released = 0;
    BOOL Advise(IPresentationEvents* s, DWORD* cookie) override
    {
        if (refuse)
            return FALSE;
        sink = s;
        *cookie = 42;
        return TRUE;
    }
    void Unadvise(DWORD cookie) override
    {
        unadvised.push_back(cookie);
        sink = nullptr;
    }
    void Release() override { ++released; }
};
FakeSource* FakeSource::current = nullptr;

std::vector<UINT> g_seen;
// Records only messages at or above WM_APP, so system messages sent during creation and pumping do
// not disturb the comparison.
LRESULT Recorder(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg >= WM_APP)
        g_seen.push_back(msg);
    return DefWindowProcW(h, msg, wp, lp);
}

TEST(PresentationEvents, OnlyShowBeginAndEndReachTheMainDialog)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = Recorder;
    wc.lpszClassName = L"SlwShowEventsTest";
    RegisterClassW(&wc);
    HWND target = CreateWindowExW(0, L"SlwShowEventsTest", L"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);

    // The temporary link is built before any factory is set, so Connect has no source and must
    // fail.
    EXPECT_FALSE(CPowerPointEventLink().Connect(target)) << "headless there is no display to watch";

    FakeSource source;
    FakeSource::current = &source;
    SetPresentationEventSourceFactory([]() -> IPresentationEventSource* { return FakeSource::current; });
    {
        CPowerPointEventLink link;
        ASSERT_TRUE(link.Connect(target));
        ASSERT_TRUE(source.sink);
        g_seen.clear();
        // Invokes all 19 ids from 0x7D1 to 0x7E3 in order; the resulting messages are posted, so
        // they are pumped before g_seen is compared.
        for (int id = 0x7D1; id <= 0x7E3; ++id)
            source.sink->Invoke(id);
        platform::window::testing::PumpMessages();
        EXPECT_EQ(g_seen, (std::vector<UINT>{WM_APP + 612, WM_APP + 7}));

        // Without a window the events post nothing.
        link.m_pSink->m_hWnd = nullptr;
        g_seen.clear();
        source.sink->Invoke(CMyPPTEventsHandler::kSlideShowBegin);
        platform::window::testing::PumpMessages();
        EXPECT_TRUE(g_seen.empty());

        // Disconnect must unadvise with the same cookie that Advise returned and release the
        // source exactly once.
        EXPECT_EQ(link.Disconnect(), 0);
        EXPECT_EQ(source.unadvised, std::vector<DWORD>{42});
        EXPECT_EQ(source.released, 1);
        EXPECT_FALSE(link.IsConnected());
        // A second Disconnect on an unconnected link must leave the release count at 1.
        EXPECT_EQ(link.Disconnect(), 0) << "a second disconnect does nothing";
        EXPECT_EQ(source.released, 1);

        // When Advise refuses, Connect fails but the source it obtained is still released, taking
        // the count to 2, and no sink is kept.
        source.refuse = true;
        EXPECT_FALSE(link.Connect(target));
        EXPECT_EQ(source.released, 2);
        EXPECT_EQ(link.m_pSink, nullptr);
        source.refuse = false;
        // Reconnecting gives the link's destructor at the closing brace something to disconnect,
        // which the second unadvise entry checks.
        ASSERT_TRUE(link.Connect(target));
    }
    EXPECT_EQ(source.unadvised.size(), 2u) << "the link's end disconnects";
    // Clears the factory so no later test gets a pointer to this test's stack object.
    SetPresentationEventSourceFactory(nullptr);
    DestroyWindow(target);
}

}  // namespace
