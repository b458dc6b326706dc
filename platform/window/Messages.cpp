// Messages: per-thread queues, sent and posted messages (also across threads), retrieval order, timers, hooks,
// painting, activation, focus, capture and the cursor.
#include "platform/window/KeyInput.h"
#include <algorithm>
#include <chrono>
#include <cwchar>

#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/Screen.h"
#include "platform/window/Backend.h"
#include "platform/window/WindowCore.h"

namespace platform::window::detail {

// All message times and timer deadlines come from platform::clock, which can run manually; see the
// waits in Retrieve.
uint64_t NowMs() { return platform::clock::NowMs(); }

// Collects this thread's hooks of the given type (newest first, as SetWindowsHookExW inserts at
// the front) and records the chain in hookCalls so CallNextHookEx can walk it; returns 0 when
// there are none.
LRESULT CallHooks(int type, int code, WPARAM wp, LPARAM lp)
{
    auto& s = S();
    std::shared_ptr<ThreadQueue> q;
    HookCall call;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        q = CurrentQueue();
        for (auto& h : q->hooks)
            if (h.type == type)
                call.chain.push_back(h);
        if (call.chain.empty())
            return 0;
        // The chain is a snapshot, so hooks added or removed while it runs don't change who is
        // called next.
        q->hookCalls.push_back(call);
    }
    // Runs outside the lock so the hook can call back into the window functions.
    const LRESULT r = call.chain[0].proc(code, wp, lp);
    std::lock_guard<std::mutex> lock(s.mx);
    // pop_back assumes nested hook calls finish in reverse order of starting.
    q->hookCalls.pop_back();
    return r;
}

namespace {

bool MatchesFilter(const MSG& m, HWND hwnd, UINT min, UINT max)
{
    // The value -1 selects thread messages only, those with no window.
    if (hwnd == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd)
            return false;
    } else if (hwnd && m.hwnd != hwnd && !IsChildLocked(hwnd, m.hwnd)) {
        return false;
    }
    // A range of 0 to 0 means every message; otherwise both bounds are inclusive.
    if (min == 0 && max == 0)
        return true;
    return m.message >= min && m.message <= max;
}

bool TakeFrom(std::deque<MSG>& list, MSG* out, HWND hwnd, UINT min, UINT max, bool remove)
{
    // The first match in arrival order is taken; a peek without remove leaves it queued.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!MatchesFilter(*it, hwnd, min, max))
            continue;
        if (out)
            *out = *it;
        if (remove)
            list.erase(it);
        return true;
    }
    return false;
}

// Requires the lock held and a non-empty sent queue. The lock is released around the window
// procedure so it can send and post, and the serving stack lets InSendMessage and ReplyMessage
// find the message being handled.
void ServeOneSentLocked(Lock& lock, const std::shared_ptr<ThreadQueue>& q)
{
    auto sm = q->sent.front();
    q->sent.pop_front();
    Wnd* w = Find(sm->hwnd);
    const bool live = w != nullptr;
    WNDPROC proc = live ? w->proc : nullptr;
    q->serving.push_back(sm);
    lock.unlock();
    // A message for a window that died before being served answers 0.
    const LRESULT r = live ? CallProc(proc, sm->hwnd, sm->msg, sm->wParam, sm->lParam) : 0;
    lock.lock();
    q->serving.pop_back();
    // A reply already given by ReplyMessage keeps its result; the procedure's return value is
    // dropped.
    if (!sm->done) {
        sm->result = r;
        sm->done = true;
    }
    // The sender waits on its own queue's condition variable, so that one is woken.
    if (sm->sender)
        sm->sender->cv.notify_all();
}

// WM_PAINT is synthesized for the first invalid, visible window of the thread; invalid is not
// cleared here, so it keeps coming until the window is validated.
bool TakePaintLocked(ThreadQueue& q, MSG* out, HWND hwnd, UINT min, UINT max)
{
    for (auto& [k, w] : S().wnds) {
        if (w->tid != q.tid || !w->invalid || !IsVisibleLocked(*w))
            continue;
        MSG m;
        m.hwnd = w->h;
        m.message = WM_PAINT;
        if (!MatchesFilter(m, hwnd, min, max))
            continue;
        if (out) {
            m.time = static_cast<DWORD>(NowMs());
            m.pt = S().cursor;
            *out = m;
        }
        return true;
    }
    return false;
}

// Of all due timers of the thread that pass the filter, the one with the earliest deadline is
// taken.
bool TakeTimerLocked(ThreadQueue& q, MSG* out, HWND hwnd, UINT min, UINT max, bool remove)
{
    const uint64_t now = NowMs();
    Timer* best = nullptr;
    for (auto& t : S().timers) {
        if (t.tid != q.tid || t.due > now)
            continue;
        MSG m;
        m.hwnd = t.hwnd;
        m.message = WM_TIMER;
        if (!MatchesFilter(m, hwnd, min, max))
            continue;
        if (!best || t.due < best->due)
            best = &t;
    }
    if (!best)
        return false;
    if (out) {
        out->hwnd = best->hwnd;
        out->message = WM_TIMER;
        out->wParam = best->id;
        // The TIMERPROC travels in lParam so DispatchMessageW can call it instead of the window
        // procedure.
        out->lParam = reinterpret_cast<LPARAM>(best->proc);
        out->time = static_cast<DWORD>(now);
        out->pt = S().cursor;
    }
    // The timer starts its next period when its message is taken, so a late loop gets one WM_TIMER, not a burst.
    if (remove)
        best->due = now + best->period;
    return true;
}

uint64_t NextTimerDueLocked(DWORD tid)
{
    // UINT64_MAX means the thread has no timers; an overdue timer gives a past time, which the
    // waits treat as zero.
    uint64_t next = UINT64_MAX;
    for (auto& t : S().timers)
        if (t.tid == tid)
            next = std::min(next, t.due);
    return next;
}

// A client-area mouse message carries the point where the window is when the message is taken, as the system
// converts its input queue's screen points: a window moved by an earlier message of a drag (while later motion
// was already queued) would otherwise see each later point shifted by that move.
void ClientPointAtRetrievalLocked(MSG& m)
{
    // Non-mouse messages, WM_MOUSEWHEEL and 0x020E keep the lParam they were queued with.
    if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST || m.message == WM_MOUSEWHEEL || m.message == 0x020E)
        return;
    const Wnd* w = Find(m.hwnd);
    if (!w)
        return;
    const RECT c = ClientScreenRectLocked(*w);
    // Example: a point at (150, 220) with the client area's top-left at (100, 200) gives (50, 20).
    POINT cp{m.pt.x - c.left, m.pt.y - c.top};
    if (w->exStyle & WS_EX_LAYOUTRTL)
        cp.x = c.right - m.pt.x;
    m.lParam = MAKELPARAM(cp.x, cp.y);
}

// The common retrieval of GetMessage and PeekMessage. Returns 1 for a message, 0 for WM_QUIT, -1 for none.
int Retrieve(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove, bool wait)
{
    // Order of service: all sent messages, then posted, then input, then quit, then paint, then
    // timers.
    auto& s = S();
    Lock lock(s.mx);
    auto q = CurrentQueue();
    for (;;) {
        while (!q->sent.empty())
            ServeOneSentLocked(lock, q);
        MSG m;
        bool input = false;
        if (TakeFrom(q->posted, &m, hwnd, min, max, remove) ||
            (input = TakeFrom(q->input, &m, hwnd, min, max, remove))) {
            if (input)
                ClientPointAtRetrievalLocked(m);
            // Only posted and input messages update what GetMessageTime and GetMessagePos report.
            q->lastTime = m.time;
            q->lastPos = m.pt;
            if (msg)
                *msg = m;
            // A WM_QUIT posted as an ordinary message also ends a GetMessage loop.
            return m.message == WM_QUIT ? 0 : 1;
        }
        // The quit flag is checked only after the posted and input queues, so those drain first.
        if (q->quit) {
            // A peek without PM_REMOVE leaves the flag set, so the quit is seen again.
            if (remove)
                q->quit = false;
            if (msg) {
                *msg = MSG{};
                msg->message = WM_QUIT;
                msg->wParam = static_cast<WPARAM>(q->quitCode);
            }
            return 0;
        }
        if (TakePaintLocked(*q, msg, hwnd, min, max))
            return 1;
        if (TakeTimerLocked(*q, msg, hwnd, min, max, remove))
            return 1;
        if (ScreenDirty() && (wait || (!hwnd && min == 0 && max == 0))) {
            // The loop is idle: bring the virtual screen up to date before saying so or sleeping. A peek for some
            // messages only (a window clearing its own queue while it is destroyed) is no idle loop: composing the
            // whole screen there cost every window of a closing tree a composition of its own.
            lock.unlock();
            ScreenIdle();
            lock.lock();
            // Messages may have arrived while the lock was released, so the whole order is checked
            // again.
            continue;
        }
        if (!wait)
            return -1;
        const uint64_t next = NextTimerDueLocked(q->tid);
        if (next == UINT64_MAX || platform::clock::IsManual()) {
            // With no timer, or a manual clock whose time doesn't move on its own, the thread
            // waits until its queue is notified.
            q->cv.wait(lock);
        } else {
            const uint64_t now = NowMs();
            // The bounded wait wakes the loop when the earliest timer falls due; an early wake
            // just loops again.
            q->cv.wait_for(lock, std::chrono::milliseconds(next > now ? next - now : 0));
        }
    }
}

}  // namespace

// Activation works on the root of h; a null h only deactivates the current window.
void ActivateWindow(HWND h, int how)
{
    auto& s = S();
    HWND root = nullptr, old = nullptr, oldFocus = nullptr;
    bool sameThread = false;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        if (h) {
            Wnd* w = Find(RootLocked(h));
            if (!w)
                return;
            root = w->h;
            if (root == s.active)
                return;
            // A no-activate window refuses activation by click only.
            if ((w->exStyle & WS_EX_NOACTIVATE) && how == WA_CLICKACTIVE)
                return;
            sameThread = w->tid == CurrentTid();
        }
        old = s.active;
    }
    // The CBT hook runs only on the window's own thread; a non-zero result cancels the activation.
    if (root && sameThread) {
        CBTACTIVATESTRUCT cbt;
        cbt.fMouse = how == WA_CLICKACTIVE;
        cbt.hWndActive = old;
        if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(root), reinterpret_cast<LPARAM>(&cbt)))
            return;
    }
    {
        std::lock_guard<std::mutex> lock(s.mx);
        // State is read again because the hook ran unlocked: the window may be gone or already
        // active.
        if (root && !Find(root))
            return;
        old = s.active;
        if (old == root)
            return;
        s.active = root;
        if (root) {
            s.foreground = root;
            ZOrderTopLevelLocked(root, HWND_TOP);
            // Records the activated root on its root owner, for GetLastActivePopup.
            if (Wnd* ro = Find(RootOwnerLocked(root)); ro && ro->h != root)
                ro->lastActivePopup = root;
        }
        // Focus is dropped when it lies outside the newly active tree, or when nothing becomes
        // active.
        if (s.focus && (!root || (s.focus != root && !IsChildLocked(root, s.focus)))) {
            oldFocus = s.focus;
            s.focus = nullptr;
        }
    }
    // Sends, in order: WM_KILLFOCUS to the old focus, deactivation to the old window, then
    // activation to the new one.
    if (oldFocus && IsWindow(oldFocus))
        SendMessageW(oldFocus, WM_KILLFOCUS, 0, 0);
    if (old && IsWindow(old)) {
        SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(root));
    }
    if (root && IsWindow(root)) {
        SendMessageW(root, WM_NCACTIVATE, TRUE, 0);
        // The high word of wParam is 1 when the activated window is minimised.
        SendMessageW(root, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(root) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    }
}

void ActivateNextAfter(HWND gone)
{
    auto& s = S();
    HWND next = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        // Nothing to do while another live window is still active.
        if (s.active && s.active != gone && Find(s.active))
            return;
        Wnd* g = Find(gone);
        Wnd* owner = g ? Find(g->owner) : nullptr;
        auto usable = [&](Wnd* w) {
            // A candidate must be visible, enabled, not minimised, activatable and belong to this
            // process.
            return w && w->h != gone && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) &&
                   !(w->style & WS_MINIMIZE) && !(w->exStyle & WS_EX_NOACTIVATE) && w->pid == s.processId;
        };
        // The departing window's owner is preferred, then the first usable window in s.top order.
        if (usable(owner)) {
            next = owner->h;
        } else {
            for (HWND t : s.top)
                if (usable(Find(t))) {
                    next = t;
                    break;
                }
        }
        // Active is cleared only when nothing can take over from the window that was active.
        if (!next && s.active == gone)
            s.active = nullptr;
    }
    if (next)
        ActivateWindow(next, WA_ACTIVE);
}

}  // namespace platform::window::detail

using namespace platform::window::detail;

// ---- sending and posting ----------------------------------------------------------------------------------

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto& s = S();
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> list;
        {
            std::lock_guard<std::mutex> lock(s.mx);
            // Sends to a snapshot of the top-level list, without holding the lock, and answers 0.
            list = s.top;
        }
        for (HWND h : list)
            SendMessageW(h, msg, wParam, lParam);
        return 0;
    }
    Lock lock(s.mx);
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    // On the window's own thread the procedure is called directly, bypassing the queue.
    if (w->tid == CurrentTid()) {
        WNDPROC proc = w->proc;
        lock.unlock();
        return CallProc(proc, hwnd, msg, wParam, lParam);
    }
    auto target = QueueOf(w->tid);
    // A window whose thread queue is gone answers 0 without waiting.
    if (!target || !target->alive)
        return 0;
    auto me = CurrentQueue();
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->msg = msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    sm->sender = me;
    target->sent.push_back(sm);
    target->cv.notify_all();
    // The sender waits, but answers messages sent to its own thread meanwhile, as the system does; otherwise two
    // threads sending to each other would deadlock.
    while (!sm->done) {
        // Messages sent to this thread while waiting are served here, as the nested sends of the
        // target may need them.
        if (!me->sent.empty()) {
            ServeOneSentLocked(lock, me);
            continue;
        }
        // Woken by the reply, or by a message sent to this thread.
        me->cv.wait(lock);
    }
    return sm->result;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto& s = S();
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> list;
        {
            std::lock_guard<std::mutex> lock(s.mx);
            list = s.top;
        }
        for (HWND h : list)
            PostMessageW(h, msg, wParam, lParam);
        return TRUE;
    }
    std::lock_guard<std::mutex> lock(s.mx);
    std::shared_ptr<ThreadQueue> q;
    // A null window posts a thread message to the calling thread.
    if (!hwnd) {
        q = CurrentQueue();
    } else {
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        q = QueueOf(w->tid);
    }
    if (!q || !q->alive)
        return FALSE;
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    // Time and cursor position are stamped when posting, not when retrieving.
    m.time = static_cast<DWORD>(NowMs());
    m.pt = s.cursor;
    q->posted.push_back(m);
    q->cv.notify_all();
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    auto q = QueueOf(threadId);
    if (!q || !q->alive)
        return FALSE;
    MSG m;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(NowMs());
    m.pt = s.cursor;
    q->posted.push_back(m);
    q->cv.notify_all();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    auto q = CurrentQueue();
    // A flag rather than a queued message, so it is seen only after posted and input messages; a
    // second call overwrites the exit code.
    q->quit = true;
    q->quitCode = exitCode;
    q->cv.notify_all();
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // FALSE only for WM_QUIT; otherwise blocks until a message arrives.
    return Retrieve(msg, hwnd, filterMin, filterMax, true, true) > 0 ? TRUE : FALSE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    // TRUE for WM_QUIT as well; FALSE only when nothing is available.
    return Retrieve(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false) >= 0 ? TRUE : FALSE;
}

BOOL WaitMessage()
{
    auto& s = S();
    Lock lock(s.mx);
    auto q = CurrentQueue();
    while (!q->sent.empty())
        ServeOneSentLocked(lock, q);
    // These checks take nothing, so the message stays for the next GetMessage or PeekMessage.
    if (!q->posted.empty() || !q->input.empty() || q->quit)
        return TRUE;
    if (TakePaintLocked(*q, nullptr, nullptr, 0, 0) || TakeTimerLocked(*q, nullptr, nullptr, 0, 0, false))
        return TRUE;
    const uint64_t next = NextTimerDueLocked(q->tid);
    if (next == UINT64_MAX || platform::clock::IsManual())
        q->cv.wait(lock);
    else
        q->cv.wait_for(lock, std::chrono::milliseconds(next > NowMs() ? next - NowMs() : 0));
    // Answers TRUE after any wake, including a timeout with nothing new.
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    // Key messages arrive with their characters already (see the input seam); nothing to translate.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg)
        return 0;
    // A timer with a callback calls it instead of the window procedure, with the current time as
    // the last argument.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(NowMs()));
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    auto& s = S();
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(msg->hwnd);
        // A message for a window of another thread is dropped as well.
        if (!w || w->tid != CurrentTid())
            return 0;  // a message for a window that died in the meantime is dropped
        proc = w->proc;
    }
    return CallProc(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL InSendMessage()
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    // TRUE while this thread serves a message sent from another thread.
    return CurrentQueue()->serving.empty() ? FALSE : TRUE;
}

BOOL ReplyMessage(LRESULT result)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    auto q = CurrentQueue();
    if (q->serving.empty())
        return FALSE;
    // Answers the innermost message being served; the sender wakes at once, and the procedure's
    // later return value is discarded.
    auto sm = q->serving.back();
    if (sm->done)
        return FALSE;
    sm->result = result;
    sm->done = true;
    if (sm->sender)
        sm->sender->cv.notify_all();
    return TRUE;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CallProc(proc, hwnd, msg, wParam, lParam);
}

UINT RegisterWindowMessageW(LPCWSTR name)
{
    if (!name || !*name)
        return 0;
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    std::wstring key(name);
    // Names are compared without case by uppercasing them, so each spelling of a name shares one
    // id.
    for (auto& c : key)
        c = static_cast<wchar_t>(std::towupper(c));
    auto it = s.registeredMessages.find(key);
    if (it != s.registeredMessages.end())
        return it->second;
    const UINT id = s.nextRegisteredMessage++;
    s.registeredMessages[key] = id;
    return id;
}

DWORD GetMessageTime()
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    return CurrentQueue()->lastTime;
}

DWORD GetMessagePos()
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    const POINT p = CurrentQueue()->lastPos;
    // Each coordinate is cut to 16 bits; a negative x of -1 becomes 0xFFFF in the low word.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

// ---- timers -----------------------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    DWORD tid;
    if (hwnd) {
        Wnd* w = Find(hwnd);
        if (!w)
            return 0;
        // A window timer runs on the window's thread, whatever thread sets it.
        tid = w->tid;
    } else {
        tid = CurrentTid();
        // Makes sure the calling thread has a queue for its thread timer to wake.
        CurrentQueue();
    }
    const UINT period = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    for (auto& t : s.timers) {
        // Window timers are matched by window and id on any thread; thread timers only by id on
        // the calling thread.
        if (t.hwnd == hwnd && t.id == id && (hwnd || t.tid == tid)) {
            // Setting a running timer again restarts it with the new period.
            t.period = period;
            t.due = NowMs() + period;
            t.proc = proc;
            Wake(tid);
            return hwnd ? 1 : id;
        }
    }
    Timer t;
    t.hwnd = hwnd;
    // A thread timer gets a new id from the counter, ignoring the one passed; passing that id
    // later restarts it.
    t.id = hwnd ? id : s.nextThreadTimerId++;
    t.period = period;
    t.due = NowMs() + period;
    t.proc = proc;
    t.tid = tid;
    s.timers.push_back(t);
    // Wakes the owning thread so a waiting loop recomputes its deadline.
    Wake(tid);
    return hwnd ? 1 : t.id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    const DWORD me = CurrentTid();
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) {
        // Thread timers can be killed only from the thread that owns them.
        return t.hwnd == hwnd && t.id == id && (hwnd || t.tid == me);
    });
    if (it == s.timers.end())
        return FALSE;
    s.timers.erase(it);
    return TRUE;
}

// ---- hooks ------------------------------------------------------------------------------------------------

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    if (!proc)
        return nullptr;
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    // A zero thread id means the calling thread; there are no hooks across all threads.
    auto q = threadId ? QueueOf(threadId) : CurrentQueue();
    if (!q && threadId == CurrentTid())
        q = CurrentQueue();
    if (!q)
        return nullptr;
    HookRec r;
    r.handle = reinterpret_cast<HHOOK>(s.nextHook);
    s.nextHook += 4;
    r.type = idHook;
    r.proc = proc;
    // Inserted at the front, so the newest hook runs first.
    q->hooks.insert(q->hooks.begin(), r);
    return r.handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    for (auto& [tid, q] : s.queues) {
        auto it = std::find_if(q->hooks.begin(), q->hooks.end(), [&](const HookRec& r) { return r.handle == hook; });
        if (it != q->hooks.end()) {
            q->hooks.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam)
{
    // The chain position is the one being run on this thread, so a hook that has already removed itself can still
    // pass the call on.
    auto& s = S();
    HOOKPROC next = nullptr;
    std::shared_ptr<ThreadQueue> q;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        q = CurrentQueue();
        if (q->hookCalls.empty())
            return 0;
        auto& call = q->hookCalls.back();
        // Past the end of the chain the call answers 0; the hook handle argument is not used.
        if (call.index + 1 >= call.chain.size())
            return 0;
        ++call.index;
        next = call.chain[call.index].proc;
    }
    return next(code, wParam, lParam);
}

// ---- painting ---------------------------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(hwnd);
    if (!w)
        return FALSE;
    const RECT c = ClientScreenRectLocked(*w);
    // Kept in client coordinates; a given rectangle is clipped to the client area.
    RECT full{0, 0, c.right - c.left, c.bottom - c.top};
    RECT add = full;
    // A rectangle wholly outside the client area changes nothing but still answers TRUE.
    if (rect && !IntersectRect(&add, rect, &full))
        return TRUE;
    // Example: (0,0,10,10) invalid plus (50,50,60,60) gives the single rectangle (0,0,60,60).
    if (w->invalid)
        UnionRect(&w->invalidRc, &w->invalidRc, &add);
    else
        w->invalidRc = add;
    w->invalid = true;
    // Once requested, erasing stays requested until the window is validated.
    w->eraseBk = w->eraseBk || erase;
    // Wakes the owning thread so its loop can produce WM_PAINT.
    Wake(w->tid);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(hwnd);
    if (!w)
        return FALSE;
    // The invalid area is kept as one rectangle: validating part of it only clears it when it covers the whole.
    if (!rect || (rect->left <= w->invalidRc.left && rect->top <= w->invalidRc.top &&
                  rect->right >= w->invalidRc.right && rect->bottom >= w->invalidRc.bottom)) {
        w->invalid = false;
        w->eraseBk = false;
        w->invalidRc = RECT{};
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(hwnd);
    if (!w)
        return FALSE;
    if (rect)
        *rect = w->invalid ? w->invalidRc : RECT{};
    return w->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    bool paint;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        paint = w->invalid && IsVisibleLocked(*w);
    }
    // Sent directly, skipping the queue, and only for an invalid, visible window.
    if (paint)
        SendMessageW(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, void*, UINT flags)
{
    if (!IsWindow(hwnd))
        return FALSE;
    std::vector<HWND> targets{hwnd};
    if (flags & RDW_ALLCHILDREN) {
        EnumChildWindows(
            hwnd,
            [](HWND c, LPARAM l) -> BOOL {
                reinterpret_cast<std::vector<HWND>*>(l)->push_back(c);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&targets));
    }
    for (HWND h : targets) {
        if (flags & RDW_INVALIDATE)
            InvalidateRect(h, h == hwnd ? rect : nullptr, (flags & RDW_ERASE) ? TRUE : FALSE);
        if (flags & RDW_VALIDATE)
            ValidateRect(h, h == hwnd ? rect : nullptr);
        if (flags & RDW_UPDATENOW)
            UpdateWindow(h);
    }
    return TRUE;
}

// ---- enable, activation, focus ----------------------------------------------------------------------------

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    auto& s = S();
    bool wasDisabled, changed;
    HWND dropFocus = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // True when the state flips: a window that was disabled and is being enabled, or the
        // reverse.
        changed = wasDisabled == (enable != FALSE);
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
        if (!enable && (s.focus == hwnd || IsChildLocked(hwnd, s.focus)))
            dropFocus = s.focus;
    }
    // Focus inside the disabled tree is dropped before WM_ENABLE is sent.
    if (dropFocus)
        SetFocus(nullptr);
    if (changed)
        SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    // Answers the previous state: TRUE if the window was disabled.
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND old = GetActiveWindow();
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(hwnd);
        // Only a window of the calling thread can be made active here.
        if (hwnd && (!w || w->tid != CurrentTid()))
            return nullptr;
    }
    ActivateWindow(hwnd, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow()
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(s.active);
    // Active and focus are shared by all threads, so a window of another thread reads as none.
    return w && w->tid == CurrentTid() ? s.active : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    auto& s = S();
    bool foreign;
    // A window of another program on the display can only be raised by asking the backend.
    if (const unsigned long other = ForeignWindowOf(hwnd)) {
        // Another program's window on the display: only its window manager can bring it to the front.
        Backend* b = ActiveBackend();
        return b && b->RequestForeignActivation(other) ? TRUE : FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        // A known window of another process takes the foreground, and ours loses activation.
        foreign = w->pid != s.processId;
        if (foreign) {
            s.foreground = RootLocked(hwnd);
            ZOrderTopLevelLocked(s.foreground, HWND_TOP);
        }
    }
    // Another application's window taking the foreground deactivates ours.
    ActivateWindow(foreign ? nullptr : hwnd, WA_ACTIVE);
    if (foreign) {
        std::lock_guard<std::mutex> lock(s.mx);
        // Written again after the activation messages, so it names that root whatever they did
        // meanwhile.
        s.foreground = RootLocked(hwnd);
    }
    return TRUE;
}

HWND GetForegroundWindow()
{
    auto& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mx);
        if (Find(s.foreground))
            return s.foreground;
    }
    // None of ours: on a display, another program's window may be the active one.
    Backend* b = ActiveBackend();
    return b ? ForeignWindowHandle(b->ForeignActiveWindow()) : nullptr;
}

HWND GetLastActivePopup(HWND hwnd)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(hwnd);
    if (!w)
        return nullptr;
    Wnd* p = Find(w->lastActivePopup);
    // Falls back to hwnd when the recorded popup is gone or hidden.
    return p && (p->style & WS_VISIBLE) ? p->h : hwnd;
}

// Active window, focus and capture are already shared by all threads, so there is nothing to
// attach.
BOOL AttachThreadInput(DWORD, DWORD, BOOL) { return TRUE; }

HWND SetFocus(HWND hwnd)
{
    auto& s = S();
    HWND old, root = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        old = s.focus;
        if (hwnd) {
            Wnd* w = Find(hwnd);
            // A disabled or unknown window can't take the focus.
            if (!w || (w->style & WS_DISABLED))
                return nullptr;
            root = RootLocked(hwnd);
        }
    }
    if (root) {
        bool needActivate;
        {
            std::lock_guard<std::mutex> lock(s.mx);
            needActivate = s.active != root;
        }
        // The root is activated first; that may itself move the focus.
        if (needActivate)
            ActivateWindow(root, WA_ACTIVE);
    }
    {
        std::lock_guard<std::mutex> lock(s.mx);
        // Read again because activation may have changed the focus.
        old = s.focus;
        if (old == hwnd)
            return old;
        s.focus = hwnd;
    }
    if (old && IsWindow(old))
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && IsWindow(hwnd))
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(s.focus);
    return w && w->tid == CurrentTid() ? s.focus : nullptr;
}

// ---- capture and cursor -----------------------------------------------------------------------------------

HWND SetCapture(HWND hwnd)
{
    auto& s = S();
    HWND old;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        if (!Find(hwnd))
            return nullptr;
        old = s.capture;
        s.capture = hwnd;
    }
    if (Backend* b = ActiveBackend())
        b->CaptureChanged(hwnd);
    // WM_CAPTURECHANGED goes only to a different previous owner that still exists.
    if (old && old != hwnd && IsWindow(old))
        SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    auto& s = S();
    HWND old;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        old = s.capture;
        s.capture = nullptr;
    }
    if (Backend* b = ActiveBackend(); b && old)
        b->CaptureChanged(nullptr);
    if (old && IsWindow(old))
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    return Find(s.capture) ? s.capture : nullptr;
}

BOOL GetCursorPos(LPPOINT pt)
{
    if (!pt)
        return FALSE;
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    *pt = s.cursor;
    return TRUE;
}

int ShowCursor(BOOL show)
{
    auto& s = S();
    int count;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        s.cursorCount += show ? 1 : -1;
        count = s.cursorCount;
    }
    // The cursor shows while the count is at least zero.
    if (Backend* b = ActiveBackend(); b && (count == 0 || count == -1))
        b->CursorShown(count >= 0);
    return count;
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name)
{
    // Cursors are identified by their resource id; the headless screen draws none.
    return reinterpret_cast<HCURSOR>(reinterpret_cast<uintptr_t>(name) | 0x100000);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    auto& s = S();
    HCURSOR old;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        old = s.currentCursor;
        s.currentCursor = cursor;
    }
    // The backend hears only of an actual change.
    if (Backend* b = ActiveBackend(); b && old != cursor)
        b->CursorChanged(cursor);
    return old;
}

HCURSOR GetCursor()
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    return s.currentCursor;
}

SHORT GetKeyState(int vk)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    bool down = false;
    if (vk == VK_LBUTTON)
        down = s.buttons[0];
    else if (vk == VK_RBUTTON)
        down = s.buttons[1];
    else if (vk == VK_MBUTTON)
        down = s.buttons[2];
    else if (vk >= 0 && vk < 256)
        down = s.keys[vk];
    // Only the high bit (key down) is reported; the toggle bit is never set, and out-of-range
    // codes read as up.
    return down ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme)
{
    if (!tme)
        return FALSE;
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(tme->hwndTrack);
    if (!w)
        return FALSE;
    // Only leave tracking is stored; TME_CANCEL clears it.
    w->trackLeave = (tme->dwFlags & TME_LEAVE) && !(tme->dwFlags & TME_CANCEL);
    return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

BOOL SystemParametersInfoW(UINT action, UINT uiParam, LPVOID pvParam, UINT)
{
    auto& s = S();
    switch (action) {
    case SPI_GETWORKAREA: {
        if (!pvParam)
            return FALSE;
        MONITORINFO mi;
        mi.cbSize = sizeof(mi);
        // Always the work area of the primary monitor.
        HMONITOR m = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        if (!GetMonitorInfoW(m, &mi))
            return FALSE;
        *static_cast<RECT*>(pvParam) = mi.rcWork;
        return TRUE;
    }
    case SPI_GETFOREGROUNDLOCKTIMEOUT: {
        if (!pvParam)
            return FALSE;
        std::lock_guard<std::mutex> lock(s.mx);
        *static_cast<DWORD*>(pvParam) = s.foregroundLockTimeout;
        return TRUE;
    }
    case SPI_SETFOREGROUNDLOCKTIMEOUT: {
        // The value travels in the pointer argument.
        std::lock_guard<std::mutex> lock(s.mx);
        s.foregroundLockTimeout = static_cast<UINT>(reinterpret_cast<uintptr_t>(pvParam));
        return TRUE;
    }
    case SPI_GETSCREENSAVERRUNNING:
        if (!pvParam)
            return FALSE;
        *static_cast<BOOL*>(pvParam) = platform::window::IsScreenSaverRunning() ? TRUE : FALSE;
        return TRUE;
    default:
        (void)uiParam;
        return FALSE;
    }
}

BOOL MessageBeep(UINT) { return TRUE; }
