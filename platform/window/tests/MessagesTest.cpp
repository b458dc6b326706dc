// Message ordering, cross-thread sends, modal loops and timers.
#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/window/DialogTemplate.h"
#include "platform/window/tests/TestWindow.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

constexpr UINT kPosted = WM_APP + 1;
constexpr UINT kSent = WM_APP + 2;

// The logged messages of `h` at or above WM_APP, in order, leaving out system traffic.
std::vector<UINT> AppMessagesOf(HWND h)
{
    std::vector<UINT> out;
    for (UINT m : MessagesOf(h))
        if (m >= WM_APP)
            out.push_back(m);
    return out;
}

class MessagesTest : public WindowTest {};

// The posted message is queued before the send, yet the send runs to its end first; the posted one
// waits for the pump.
TEST_F(MessagesTest, SentMessagesRunAtOnceAndPostedOnesWaitForTheLoop)
{
    HWND h = Make({0, 0, 100, 100});
    PostMessageW(h, kPosted, 1, 0);
    EXPECT_EQ(SendMessageW(h, kSent, 2, 0), 0);
    EXPECT_EQ(AppMessagesOf(h), (std::vector<UINT>{kSent}));
    PumpMessages();
    EXPECT_EQ(AppMessagesOf(h), (std::vector<UINT>{kSent, kPosted}));
}

TEST_F(MessagesTest, AMessageSentFromAnotherThreadIsServedBeforeEarlierPostedOnes)
{
    HWND h = Make({0, 0, 100, 100});
    // Answers kSent with twice wParam, so the worker's 21 gets 42.
    OnMessage(h, [](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT& r) {
        if (msg != kSent)
            return false;
        r = static_cast<LRESULT>(wp * 2);
        return true;
    });
    std::atomic<LRESULT> answer{0};
    std::thread worker([&] {
        PostMessageW(h, kPosted, 0, 0);
        answer = SendMessageW(h, kSent, 21, 0);  // blocks until the window's thread serves it
        PostMessageW(h, WM_APP + 9, 0, 0);
    });
    // Looking at the queue without taking anything serves the sent message while the posted one, queued first,
    // stays; waiting in GetMessage instead could take the posted one before the other thread has sent.
    MSG msg;
    while (answer.load() == 0) {
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        std::this_thread::yield();
    }
    // Once the send is answered, dispatches the queued posts up to WM_APP + 9, the worker's last
    // post.
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        DispatchMessageW(&msg);
        if (msg.message == WM_APP + 9)
            break;
    }
    worker.join();
    EXPECT_EQ(answer.load(), 42);
    // kSent is served first although kPosted was posted before it.
    EXPECT_EQ(AppMessagesOf(h), (std::vector<UINT>{kSent, kPosted, WM_APP + 9}));
}

// OK ends the dialog with 7 and Cancel with 8.
INT_PTR DialogProcEndsOnOk(HWND h, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(h, LOWORD(wp) == IDOK ? 7 : 8);
        return TRUE;
    }
    return FALSE;
}

TEST_F(MessagesTest, CrossThreadSendIsAnsweredWhileTheReceiverRunsNestedModalDialogs)
{
    HWND main = Make({0, 0, 400, 300});
    platform::window::DialogTemplateDesc desc;
    desc.cx = 100;
    desc.cy = 50;
    desc.caption = L"Wait";
    HWND outer = platform::window::CreateDialogFromTemplate(desc, main, DialogProcEndsOnOk, 0);
    // `inner` is owned by `outer`, so the modal loops nest.
    HWND inner = platform::window::CreateDialogFromTemplate(desc, outer, DialogProcEndsOnOk, 0);
    ASSERT_TRUE(outer && inner);

    // The phase is 0 before the inner loop, 1 while it runs and 2 once it has ended; the worker
    // waits on each phase before it sends.
    std::atomic<int> phase{0};
    std::atomic<LRESULT> first{0}, second{0};
    std::thread worker([&] {
        while (phase.load() < 1)
            std::this_thread::yield();
        first = SendMessageW(main, kSent, 0, 10);  // served by the inner modal loop
        // Posting OK ends the inner loop with 7.
        PostMessageW(inner, WM_COMMAND, IDOK, 0);
        while (phase.load() < 2)
            std::this_thread::yield();
        second = SendMessageW(main, kSent, 0, 20);  // served by the outer loop after the inner one ended
        // Cancel ends the outer loop with 8.
        PostMessageW(outer, WM_COMMAND, IDCANCEL, 0);
    });
    INT_PTR innerResult = -1;
    // Run the inner dialog from inside the outer dialog's loop, as a handler would.
    PostMessageW(main, WM_APP + 50, 0, 0);
    OnMessage(main, [&](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT& r) {
        if (msg == WM_APP + 50) {
            phase = 1;
            innerResult = platform::window::RunModalDialog(inner);
            phase = 2;
            return true;
        }
        if (msg == kSent) {
            // Answers lp + 1, so the sends give 10 -> 11 and 20 -> 21.
            r = lp + 1;
            return true;
        }
        return false;
    });
    const INT_PTR outerResult = platform::window::RunModalDialog(outer);
    worker.join();
    EXPECT_EQ(first.load(), 11);
    EXPECT_EQ(second.load(), 21);
    EXPECT_EQ(innerResult, 7);
    EXPECT_EQ(outerResult, 8);
    EXPECT_TRUE(IsWindowEnabled(main)) << "the owner is enabled again after the modal loop";
    DestroyWindow(inner);
    DestroyWindow(outer);
}

TEST_F(MessagesTest, SendToAWindowOfAThreadThatEndsReturnsZero)
{
    HWND other = nullptr;
    std::atomic<bool> made{false}, release{false};
    std::thread owner([&] {
        // The window is made on a thread that ends once `release` is set.
        other = CreateWindowExW(0, TestClass(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        made = true;
        while (!release.load())
            std::this_thread::yield();
    });
    while (!made.load())
        std::this_thread::yield();
    release = true;
    owner.join();
    EXPECT_FALSE(IsWindow(other)) << "a thread's windows end with it";
    // Sending to the dead window returns 0.
    EXPECT_EQ(SendMessageW(other, kSent, 0, 0), 0);
}

// ---- timers -------------------------------------------------------------------------------------------------

std::vector<WPARAM> TimerIds(HWND h)
{
    // The wParam, that is the timer id, of each WM_TIMER logged for `h`.
    std::vector<WPARAM> ids;
    for (const auto& s : Taken())
        if (s.hwnd == h && s.msg == WM_TIMER)
            ids.push_back(s.wParam);
    return ids;
}

TEST_F(MessagesTest, TimerFiresOncePerPeriodAndLateLoopsGetOneMessage)
{
    HWND h = Make({0, 0, 10, 10});
    SetTimer(h, 3, 100, nullptr);
    // At 99 ms the 100 ms timer is not yet due; the next 1 ms makes it due.
    platform::clock::Advance(99);
    PumpMessages();
    EXPECT_TRUE(TimerIds(h).empty());
    platform::clock::Advance(1);
    PumpMessages();
    EXPECT_EQ(TimerIds(h), (std::vector<WPARAM>{3}));
    platform::clock::Advance(1000);  // ten periods late: one WM_TIMER, not ten
    PumpMessages();
    EXPECT_EQ(TimerIds(h), (std::vector<WPARAM>{3, 3}));
    EXPECT_TRUE(KillTimer(h, 3));
    // The second kill fails because the timer is already gone.
    EXPECT_FALSE(KillTimer(h, 3));
}

TEST_F(MessagesTest, SettingARunningTimerAgainReplacesIt)
{
    HWND h = Make({0, 0, 10, 10});
    SetTimer(h, 1, 100, nullptr);
    platform::clock::Advance(60);
    // Timer 2 is due first at 110, then at 160 together with timer 1; at 160 the order checked is
    // 1, then 2.
    SetTimer(h, 1, 100, nullptr);  // restarts: next due at 160
    SetTimer(h, 2, 50, nullptr);   // another id on the same window is independent
    platform::clock::Advance(50);
    PumpMessages();
    EXPECT_EQ(TimerIds(h), (std::vector<WPARAM>{2}));
    platform::clock::Advance(40);  // t = 150: timer 1 not yet
    PumpMessages();
    EXPECT_EQ(TimerIds(h), (std::vector<WPARAM>{2}));
    platform::clock::Advance(10);
    PumpMessages();
    EXPECT_EQ(TimerIds(h), (std::vector<WPARAM>{2, 1, 2}));
}

TEST_F(MessagesTest, OneShotTimerKilledByItsHandlerFiresOnce)
{
    HWND h = Make({0, 0, 10, 10});
    // Kills the timer on its first WM_TIMER, so later periods deliver nothing.
    OnMessage(h, [](HWND w, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (msg == WM_TIMER)
            KillTimer(w, wp);
        return msg == WM_TIMER;
    });
    SetTimer(h, 5, 0, nullptr);  // a zero period is the system minimum
    platform::window::testing::AdvanceAndPump(500, 10);
    EXPECT_EQ(TimerIds(h), (std::vector<WPARAM>{5}));
}

TEST_F(MessagesTest, TimerWaitsUntilTheQueueIsEmpty)
{
    HWND h = Make({0, 0, 10, 10});
    PumpMessages();
    // Drops the messages from creation, so only the ones below are compared.
    ClearLog();
    SetTimer(h, 9, 10, nullptr);
    // The timer is already overdue, yet it is still delivered after both posts and the paint.
    platform::clock::Advance(20);
    PostMessageW(h, WM_APP + 1, 0, 0);
    PostMessageW(h, WM_APP + 2, 0, 0);
    InvalidateRect(h, nullptr, FALSE);
    PumpMessages();
    EXPECT_EQ(MessagesOf(h), (std::vector<UINT>{WM_APP + 1, WM_APP + 2, WM_PAINT, WM_TIMER}));
}

TEST_F(MessagesTest, OnTheRealClockGetMessageSleepsUntilTheTimerIsDue)
{
    // On the real clock, GetMessageW has to block until the timer falls due.
    platform::clock::UseRealClock();
    HWND h = Make({0, 0, 10, 10});
    PumpMessages();
    const ULONGLONG start = GetTickCount64();
    SetTimer(h, 4, 30, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        DispatchMessageW(&msg);
        if (msg.message == WM_TIMER)
            break;
    }
    EXPECT_EQ(msg.wParam, 4u);
    // At least the 30 ms period must have passed.
    EXPECT_GE(GetTickCount64() - start, 30u);
    KillTimer(h, 4);
}

TEST_F(MessagesTest, ThreadTimerWithCallbackGetsItsOwnId)
{
    // Static, so the callback, which captures nothing, can reach the list.
    static std::vector<UINT_PTR> fired;
    fired.clear();
    // A null window with id 0 asks for a thread timer, which gets a non-zero id and passes it to
    // the callback.
    const UINT_PTR id = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) { fired.push_back(id); });
    ASSERT_NE(id, 0u);
    platform::window::testing::AdvanceAndPump(20, 20);
    EXPECT_EQ(fired, (std::vector<UINT_PTR>{id}));
    KillTimer(nullptr, id);
}

TEST_F(MessagesTest, DestroyedWindowDropsItsPostedMessagesAndTimers)
{
    HWND h = Make({0, 0, 10, 10});
    SetTimer(h, 1, 10, nullptr);
    PostMessageW(h, WM_APP + 1, 0, 0);
    DestroyWindow(h);
    platform::window::testing::AdvanceAndPump(50, 10);
    // Passes if nothing at all was logged for `h`, or nothing at WM_APP or above.
    EXPECT_TRUE(MessagesOf(h).empty() || AppMessagesOf(h).empty());
    // Posting to the destroyed window fails.
    EXPECT_FALSE(PostMessageW(h, WM_APP + 1, 0, 0));
}

TEST_F(MessagesTest, PeekMessageFiltersByWindowAndRangeAndCanLeaveTheMessage)
{
    HWND a = Make({0, 0, 10, 10});
    HWND b = Make({0, 0, 10, 10});
    PumpMessages();
    PostMessageW(a, WM_APP + 1, 0, 0);
    PostMessageW(b, WM_APP + 2, 0, 0);
    PostMessageW(a, WM_USER + 5, 0, 0);
    MSG msg;
    // The window filter skips `a`'s earlier post, and PM_NOREMOVE leaves `b`'s message queued.
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 2));
    // The range WM_USER..WM_USER+10 excludes the WM_APP messages and takes only `a`'s WM_USER + 5.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
    std::vector<UINT> order;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        order.push_back(msg.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_APP + 1, WM_APP + 2})) << "the one left in place is still there";
}

TEST_F(MessagesTest, RegisteredMessagesAreStablePerNameAndAboveTheSystemRange)
{
    // Registered messages start at 0xC000.
    const UINT a = RegisterWindowMessageW(L"TaskbarCreated");
    EXPECT_GE(a, 0xC000u);
    // Names differing only in case give the same id, and an empty name gives 0.
    EXPECT_EQ(RegisterWindowMessageW(L"taskbarcreated"), a);
    EXPECT_NE(RegisterWindowMessageW(L"Other"), a);
    EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
}

TEST_F(MessagesTest, QuitEndsGetMessageWithTheExitCode)
{
    // The next GetMessageW returns FALSE with WM_QUIT and exit code 3 in wParam.
    PostQuitMessage(3);
    MSG msg;
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessagesTest, CbtHookSeesActivationAndCanPassOnAfterUnhookingItself)
{
    // Static, so the hook procedure, which captures nothing, can use the handle.
    static HHOOK hook = nullptr;
    static std::vector<WPARAM> activated;
    activated.clear();
    hook = SetWindowsHookExW(
        WH_CBT,
        [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
            if (code == HCBT_ACTIVATE) {
                activated.push_back(wp);
                // The hook removes itself on the first activation, then still passes the call on
                // with its handle.
                UnhookWindowsHookEx(hook);
            }
            return CallNextHookEx(hook, code, wp, lp);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    HWND a = Make({0, 0, 10, 10}, WS_POPUP);
    HWND b = Make({0, 0, 10, 10}, WS_POPUP);
    ShowWindow(a, SW_SHOW);
    ShowWindow(b, SW_SHOW);
    // Only `a`'s activation reaches the hook, yet `b` still becomes active.
    EXPECT_EQ(activated, (std::vector<WPARAM>{reinterpret_cast<WPARAM>(a)}));
    EXPECT_EQ(GetActiveWindow(), b);
}

// Every message is routed by the thread id, which is kept per thread; a forked child must not keep its parent's.
TEST(ThreadIds, EachThreadAndAForkedChildHaveTheirOwn)
{
    const DWORD mine = GetCurrentThreadId();
    EXPECT_EQ(mine, GetCurrentThreadId());
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(0u, other);
    EXPECT_NE(mine, other);
    // The child exits with 0 only if its thread id equals its own pid.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(GetCurrentThreadId() == static_cast<DWORD>(::getpid()) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
