// Windows: classes, creation and destruction, hierarchy, geometry, z-order, visibility, properties, search.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <pthread.h>
#include <unistd.h>
#include <sys/syscall.h>

#include "platform/window/X11KeyInput.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Display.h"
#include "platform/window/Backend.h"
#include "platform/window/MenuBar.h"
#include "platform/window/WindowCore.h"

namespace platform::window::detail {

// Returns the one shared State. The lambda runs once, on the first call, and records the process
// id from getpid at that moment. The window table, queues, timers and focus fields are all reached
// through this reference, and the code here touches them while holding its mx mutex.
State& S()
{
    // Never destroyed: windows may be touched by thread-exit clean-up after static destruction began.
    static State* s = [] {
        auto* st = new State;
        st->processId = static_cast<DWORD>(::getpid());
        return st;
    }();
    return *s;
}

namespace {
// Every message asks which thread runs it; the id is read from the kernel once per thread. A forked child's only
// thread has a new id, so the cache is dropped there.
thread_local DWORD t_tid = 0;
// Runs in the child after fork, as the third pthread_atfork handler. It clears only the calling
// thread's copy, which belongs to the forking thread, the child's only thread.
void ForgetTidInChild() { t_tid = 0; }
// The registration runs once during static initialisation of this file; the int exists only to
// give the call a place to happen.
[[maybe_unused]] const int kAtForkRegistered = ::pthread_atfork(nullptr, nullptr, ForgetTidInChild);
}  // namespace

// Zero means not read yet, so the first call on each thread asks the kernel through gettid.
// Windows, queues and timers store this kernel thread id as their tid, not the pthread handle.
DWORD CurrentTid()
{
    if (t_tid == 0)
        t_tid = static_cast<DWORD>(::syscall(SYS_gettid));
    return t_tid;
}

// Looks up the handle's numeric value in the window table and takes no lock itself, so it is
// called with s.mx held. The returned pointer stays valid only while that window's entry remains
// in s.wnds. A null, unknown or destroyed handle gives null.
Wnd* Find(HWND h)
{
    if (!h)
        return nullptr;
    auto& s = S();
    auto it = s.wnds.find(reinterpret_cast<uintptr_t>(h));
    return it == s.wnds.end() ? nullptr : it->second.get();
}

namespace {

// Upper-cases one wchar_t at a time with towupper in the current C locale. Class names are stored
// under this key, so "button" and "BUTTON" find the same class.
std::wstring Upper(std::wstring_view s)
{
    std::wstring u(s);
    for (auto& c : u)
        c = static_cast<wchar_t>(std::towupper(c));
    return u;
}

// Resolves a class by name or by atom. An atom is matched linearly against every class's atom; a
// string is upper-cased and looked up by key. A null name gives null.
std::shared_ptr<WndClass> FindClassLocked(LPCWSTR name)
{
    auto& s = S();
    if (!name)
        return nullptr;
    // A pointer whose value fits in 16 bits is an atom passed in place of a string, so it must not
    // be read as characters.
    if (IS_INTRESOURCE(name)) {
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (auto& [k, c] : s.classes)
            if (c->atom == atom)
                return c;
        return nullptr;
    }
    auto it = s.classes.find(Upper(name));
    return it == s.classes.end() ? nullptr : it->second;
}

// Windows of one thread are destroyed with it, as the system does when a thread ends.
struct ThreadGuard {
    // Set by CurrentQueue on the thread's first queue use. A thread that never made a queue leaves
    // it null, and its guard does nothing.
    std::shared_ptr<ThreadQueue> q;
    // Runs at thread exit. Under the lock it marks the queue dead and releases senders. It then
    // removes the thread's windows from the top-level list, their parents' child lists, the
    // active, foreground, focus and capture fields, and the table, without sending any window
    // message. DropSurface runs for each handle only after the lock is released.
    ~ThreadGuard()
    {
        if (!q)
            return;
        auto& s = S();
        Lock lock(s.mx);
        q->alive = false;
        // Each pending sent message is marked done and its sender's condition variable is
        // notified, so a thread waiting for the reply can see the message is finished.
        for (auto& sm : q->sent) {
            sm->done = true;
            if (sm->sender)
                sm->sender->cv.notify_all();
        }
        q->sent.clear();
        // Handles are gathered first because erasing from s.wnds while iterating it would
        // invalidate the loop.
        std::vector<HWND> mine;
        for (auto& [k, w] : s.wnds)
            if (w->tid == q->tid)
                mine.push_back(w->h);
        for (HWND h : mine) {
            auto& top = s.top;
            top.erase(std::remove(top.begin(), top.end(), h), top.end());
            // The parent may already have been erased earlier in this loop when it belongs to the
            // same thread; Find then returns null and there is no list to unlink from.
            if (Wnd* w = Find(h)) {
                if (Wnd* p = Find(w->parent))
                    p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
            }
            if (s.active == h)
                s.active = nullptr;
            if (s.foreground == h)
                s.foreground = nullptr;
            if (s.focus == h)
                s.focus = nullptr;
            if (s.capture == h)
                s.capture = nullptr;
            s.wnds.erase(reinterpret_cast<uintptr_t>(h));
        }
        // All timers created on this thread are dropped, whichever window they belong to.
        s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(),
                                      [&](const Timer& t) { return t.tid == q->tid; }),
                       s.timers.end());
        s.queues.erase(q->tid);
        lock.unlock();
        for (HWND h : mine)
            DropSurface(h);
    }
};
// One guard per thread; because it is thread_local, its destructor runs when that thread exits.
thread_local ThreadGuard t_guard;

}  // namespace

// Returns null when the thread never created a queue or when its guard has already removed it.
std::shared_ptr<ThreadQueue> QueueOf(DWORD tid)
{
    auto& s = S();
    auto it = s.queues.find(tid);
    return it == s.queues.end() ? nullptr : it->second;
}

// Creates the calling thread's queue on first use and registers it in s.queues under the current
// tid. The guard holds the same shared_ptr, so the queue lives until thread exit. CreateWindowExW
// calls this while holding s.mx.
std::shared_ptr<ThreadQueue> CurrentQueue()
{
    if (t_guard.q)
        return t_guard.q;
    auto q = std::make_shared<ThreadQueue>();
    q->tid = CurrentTid();
    S().queues[q->tid] = q;
    t_guard.q = q;
    return q;
}

// Wakes every waiter on that thread's queue; an unknown thread id does nothing.
void Wake(DWORD tid)
{
    if (auto q = QueueOf(tid))
        q->cv.notify_all();
}

// Notifies every registered queue, so each waiting thread re-checks its state.
void WakeAll()
{
    for (auto& [tid, q] : S().queues)
        q->cv.notify_all();
}

// Sums the frame, caption, menu bar and scroll bar widths that lie between a window's outer
// rectangle and its client area. For WS_OVERLAPPEDWINDOW (thick frame and full caption) without a
// menu bar, left, right and bottom are 8 and top is 8 + 23 = 31. Adding WS_EX_CLIENTEDGE makes
// them 10 and 33.
RECT InsetsLocked(const Wnd& w)
{
    RECT r{};
    int border = 0;
    if (w.style & WS_THICKFRAME)
        border = 8;  // sizing frame plus padded border
    else if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME))
        border = 3;
    else if (w.style & WS_BORDER)
        border = 1;
    // The client edge adds to whichever border was chosen above, including none.
    if (w.exStyle & WS_EX_CLIENTEDGE)
        border += 2;
    r.left = r.right = r.bottom = r.top = border;
    // WS_CAPTION is WS_BORDER | WS_DLGFRAME, so the equality requires both bits; WS_BORDER alone
    // gives a 1-pixel border and no caption.
    if ((w.style & WS_CAPTION) == WS_CAPTION)
        r.top += 23;
    // Only a non-child window shows its menu bar, so a child with menuBar set gets no extra top
    // inset.
    if (w.menuBar && !(w.style & WS_CHILD))
        r.top += kMenuBarHeight;
    if (w.style & WS_VSCROLL)
        r.right += 17;
    if (w.style & WS_HSCROLL)
        r.bottom += 17;
    return r;
}

// Client area in screen coordinates: the screen rectangle minus the insets. When the frame is
// wider than the window, the edges are pinned to the left and top. A 10-pixel-wide window with
// 8-pixel borders therefore gets a zero-width client area rather than a negative one.
RECT ClientScreenRectLocked(const Wnd& w)
{
    const RECT sr = ScreenRectLocked(w);
    const RECT in = InsetsLocked(w);
    RECT c{sr.left + in.left, sr.top + in.top, sr.right - in.right, sr.bottom - in.bottom};
    if (c.right < c.left)
        c.right = c.left;
    if (c.bottom < c.top)
        c.bottom = c.top;
    return c;
}

// A top-level window's rc is already in screen coordinates; a child's rc is relative to its
// parent's client area. The parent's client rectangle comes from ClientScreenRectLocked, which
// calls back here, so every ancestor's offset adds up. With the parent's client area at screen
// (100,50), child rc {10,20,60,40} becomes {110,70,160,90}.
RECT ScreenRectLocked(const Wnd& w)
{
    // A child whose parent link is missing or unknown falls back to its own rc, as if it were
    // top-level.
    if (!(w.style & WS_CHILD) || !w.parent)
        return w.rc;
    const Wnd* p = Find(w.parent);
    if (!p)
        return w.rc;
    const RECT pc = ClientScreenRectLocked(*p);
    // Example: a parent client right edge at 500 and child rc {10,20,60,40} give screen x from 440
    // to 490, so left and right swap roles.
    if (p->exStyle & WS_EX_LAYOUTRTL) {
        // A mirrored parent counts its client x from the right edge.
        return RECT{pc.right - w.rc.right, pc.top + w.rc.top, pc.right - w.rc.left, pc.top + w.rc.bottom};
    }
    return RECT{pc.left + w.rc.left, pc.top + w.rc.top, pc.left + w.rc.right, pc.top + w.rc.bottom};
}

// Visible only when WS_VISIBLE is set on the window and on each parent up to the first non-child
// window. A child whose parent cannot be found ends the walk as visible.
bool IsVisibleLocked(const Wnd& w)
{
    const Wnd* cur = &w;
    while (cur) {
        if (!(cur->style & WS_VISIBLE))
            return false;
        if (!(cur->style & WS_CHILD))
            return true;
        cur = Find(cur->parent);
    }
    return true;
}

// Climbs parent links while the window is a child and its parent exists. The result is the
// top-level window containing h, h itself when it is top-level, or null for an unknown handle.
HWND RootLocked(HWND h)
{
    Wnd* w = Find(h);
    while (w && (w->style & WS_CHILD) && Find(w->parent))
        w = Find(w->parent);
    return w ? w->h : nullptr;
}

// After reaching the root, follows owner links until a window has no known owner, so an owned
// popup yields the unowned window at the head of its owner chain.
HWND RootOwnerLocked(HWND h)
{
    HWND r = RootLocked(h);
    Wnd* w = Find(r);
    while (w && Find(w->owner))
        w = Find(w->owner);
    return w ? w->h : nullptr;
}

bool IsTopmostLocked(const Wnd& w) { return (w.exStyle & WS_EX_TOPMOST) != 0; }

// Lists top-level windows whose direct owner is the given window, in z-order from the top. Windows
// owned through another owned window are not included.
std::vector<HWND> OwnedLocked(HWND owner)
{
    std::vector<HWND> out;
    for (HWND h : S().top)
        if (Wnd* w = Find(h); w && w->owner == owner)
            out.push_back(h);
    return out;
}

// Keeps s.topWnds as a pointer array parallel to s.top, rebuilt only when s.top differs from the
// snapshot in s.topSeen; entries are null for handles not found. Code that edits s.top either
// updates all three together, as ZOrderTopLevelLocked does, or leaves topSeen stale so the next
// call rebuilds.
const std::vector<Wnd*>& TopWndsLocked()
{
    auto& s = S();
    if (s.topSeen != s.top) {
        s.topSeen = s.top;
        s.topWnds.resize(s.top.size());
        for (size_t i = 0; i < s.top.size(); ++i)
            s.topWnds[i] = Find(s.top[i]);
    }
    return s.topWnds;
}

// Moves top-level window h to the place insertAfter names in s.top, where index 0 is the top of
// the z-order. Two rules hold: topmost windows stay in a band above all others, and an owned
// window never sits below its owner. A window owning nothing moves by one rotation of the three
// parallel arrays; otherwise h and everything it owns move as a block. Returns true when the order
// or h's topmost flag changed. A child or unknown handle returns false.
bool ZOrderTopLevelLocked(HWND h, HWND insertAfter, bool* ownsOthers)
{
    auto& s = S();
    Wnd* w = Find(h);
    if (!w || (w->style & WS_CHILD))
        return false;
    const DWORD exStyleBefore = w->exStyle;
    // No look-ups by handle and no copies unless the window owns others: pointer windows are reordered on every
    // pen move.
    const std::vector<Wnd*>& wnds = TopWndsLocked();
    const size_t n = s.top.size();
    size_t at = n;
    bool ownerOfAny = false;
    // Records the first index of h and whether any window names h as its direct owner; these two
    // facts choose the path below.
    for (size_t i = 0; i < n; ++i) {
        if (s.top[i] == h && at == n)
            at = i;
        ownerOfAny = ownerOfAny || (wnds[i] && wnds[i]->owner == h);
    }
    // Fast path: h is listed and owns nothing, so only h moves.
    if (at < n && !ownerOfAny) {
        if (ownsOthers)
            *ownsOthers = false;
        if (insertAfter == HWND_TOPMOST)
            w->exStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM)
            w->exStyle &= ~WS_EX_TOPMOST;
        else if (Wnd* owner = Find(w->owner); owner && IsTopmostLocked(*owner))
            w->exStyle |= WS_EX_TOPMOST;  // a window owned by a topmost window is topmost too
        // Positions among the other windows (`k`), as the general case below counts them.
        const size_t others = n - 1;
        // others serves both as the not-found value for ownerAt and afterAt and as the bottom
        // position.
        size_t bandEnd = 0, ownerAt = others, afterAt = others;
        // A topmost window without an owner raised to the top goes first: nothing else to count.
        const bool first =
            IsTopmostLocked(*w) && !w->owner && (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST);
        // Maps each position k among the other windows to its index i in s.top by skipping h: with
        // h at index 2, k = 0, 1, 2 read indexes 0, 1, 3. bandEnd ends one past the last topmost
        // window seen, and ownerAt and afterAt take the first match.
        for (size_t k = 0; k < others && !first; ++k) {
            const size_t i = k < at ? k : k + 1;
            if (wnds[i] && IsTopmostLocked(*wnds[i]))
                bandEnd = k + 1;
            if (ownerAt == others && w->owner && s.top[i] == w->owner)
                ownerAt = k;
            if (afterAt == others && s.top[i] == insertAfter)
                afterAt = k;
        }
        // A topmost window's band is [0, bandEnd); any other window's band starts after the last
        // topmost window and runs to the bottom.
        size_t bandStart = 0;
        if (!IsTopmostLocked(*w)) {
            bandStart = bandEnd;
            bandEnd = others;
        }
        size_t pos = bandStart;
        // HWND_BOTTOM goes past every other window, and a listed insertAfter puts h just below it,
        // clamped into h's band. With band [2,5) and insertAfter at position 0, the result 1 is
        // raised to 2, so a normal window cannot land among topmost ones. An insertAfter not in
        // the list leaves h at the top of its band.
        if (insertAfter == HWND_BOTTOM)
            pos = others;
        else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST &&
                 afterAt < others)
            pos = std::clamp(afterAt + 1, bandStart, bandEnd);
        // Placing h at ownerAt puts it directly above its owner, so any lower request is raised to
        // that position.
        if (ownerAt < others)
            pos = std::min(pos, ownerAt);  // never below its owner
        // Position pos among the others is also index pos in the full list, so pos == at means
        // nothing moves and only a changed topmost flag is reported.
        if (pos == at)
            return w->exStyle != exStyleBefore;
        // Moves the single element at index at to index pos by rotation: A B h C D with at 2 and
        // pos 3 rotates [2,4) around index 3, giving A B C h D. Applying it to s.top, s.topSeen
        // and s.topWnds alike keeps the pointer cache valid without a rebuild.
        auto move = [&](auto& v) {
            if (pos < at)
                std::rotate(v.begin() + static_cast<std::ptrdiff_t>(pos), v.begin() + static_cast<std::ptrdiff_t>(at),
                            v.begin() + static_cast<std::ptrdiff_t>(at + 1));
            else
                std::rotate(v.begin() + static_cast<std::ptrdiff_t>(at), v.begin() + static_cast<std::ptrdiff_t>(at + 1),
                            v.begin() + static_cast<std::ptrdiff_t>(pos + 1));
        };
        move(s.top);
        move(s.topSeen);
        move(s.topWnds);
        return true;
    }
    // General path: inGroup starts with h itself marked.
    std::vector<char> inGroup(n, 0);
    bool listed = at < n;
    for (size_t i = 0; i < n; ++i)
        inGroup[i] = s.top[i] == h;
    // Walks each window's owner chain upward and marks the window once any owner on the chain is
    // h, so windows owned through other owned windows join the group.
    if (ownerOfAny)
        for (size_t i = 0; i < n; ++i)
            for (const Wnd* o = wnds[i]; o && o->owner && !inGroup[i]; o = Find(o->owner))
                inGroup[i] = o->owner == h;
    // The topmost flag goes to the window and everything it owns.
    auto setTopmost = [&](bool topmost) {
        w->exStyle = topmost ? (w->exStyle | WS_EX_TOPMOST) : (w->exStyle & ~WS_EX_TOPMOST);
        for (size_t i = 0; i < n; ++i)
            if (inGroup[i] && wnds[i])
                wnds[i]->exStyle = topmost ? (wnds[i]->exStyle | WS_EX_TOPMOST) : (wnds[i]->exStyle & ~WS_EX_TOPMOST);
    };
    if (insertAfter == HWND_TOPMOST)
        setTopmost(true);
    else if (insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM)
        setTopmost(false);
    else if (Wnd* owner = Find(w->owner); owner && IsTopmostLocked(*owner))
        setTopmost(true);  // a window owned by a topmost window is topmost too

    // The window moves with everything it owns; owned windows keep their order and stay above it.
    std::vector<HWND> group;
    std::vector<Wnd*> groupWnds;
    std::vector<HWND> rest;
    std::vector<Wnd*> restWnds;
    rest.reserve(n);
    restWnds.reserve(n);
    size_t bandEnd = 0;  // the topmost band within `rest`
    // Splits s.top into the group (owned windows in their current order, h left out) and the rest.
    // bandEnd is counted within rest, after the group is taken out.
    for (size_t i = 0; i < n; ++i) {
        if (inGroup[i]) {
            if (s.top[i] != h) {
                group.push_back(s.top[i]);
                groupWnds.push_back(wnds[i]);
            }
            continue;
        }
        rest.push_back(s.top[i]);
        restWnds.push_back(wnds[i]);
        if (wnds[i] && IsTopmostLocked(*wnds[i]))
            bandEnd = rest.size();
    }
    if (ownsOthers)
        *ownsOthers = !group.empty();
    // h is appended after the windows it owns, so they land above it. A window not already in
    // s.top is not added here; only its owned windows move.
    if (listed) {
        group.push_back(h);
        groupWnds.push_back(w);
    }

    const bool topmost = IsTopmostLocked(*w);
    size_t bandStart = 0;  // the window's band within `rest`
    if (!topmost) {
        bandStart = bandEnd;
        bandEnd = rest.size();
    }
    size_t pos = bandStart;
    // Positions count within rest: HWND_BOTTOM is its end, and a found insertAfter puts the block
    // just below that window, clamped into h's band.
    if (insertAfter == HWND_BOTTOM) {
        pos = rest.size();
    } else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST) {
        auto it = std::find(rest.begin(), rest.end(), insertAfter);
        if (it != rest.end())
            pos = std::clamp(static_cast<size_t>(it - rest.begin()) + 1, bandStart, bandEnd);
    }
    // Never below its owner.
    if (w->owner) {
        // When the owner is in rest, the block may not start below the owner's index, which would
        // leave h under it.
        auto it = std::find(rest.begin(), rest.end(), w->owner);
        if (it != rest.end())
            pos = std::min(pos, static_cast<size_t>(it - rest.begin()));
    }
    // rest now holds the candidate order with the block inserted at pos.
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(pos), group.begin(), group.end());
    // Comparing before the pointer array is built lets an unchanged order return without writing
    // anything else.
    if (rest == s.top)
        return w->exStyle != exStyleBefore;
    restWnds.insert(restWnds.begin() + static_cast<std::ptrdiff_t>(pos), groupWnds.begin(), groupWnds.end());
    s.top = std::move(rest);
    // topSeen is made equal to the new s.top, so TopWndsLocked treats the rebuilt pointer array as
    // current.
    s.topSeen = s.top;
    s.topWnds = std::move(restWnds);
    return true;
}

namespace {

// For children the front of parent.children is the top, and CreateWindowExW appends new children
// at the back. h is taken out and reinserted: HWND_TOP and the topmost values put it at the front,
// HWND_BOTTOM at the back, and a found sibling just after that sibling. A sibling not found,
// including h itself, puts h at the front.
void ZOrderChildLocked(Wnd& parent, HWND h, HWND insertAfter)
{
    auto& c = parent.children;
    c.erase(std::remove(c.begin(), c.end(), h), c.end());
    size_t pos = 0;
    if (insertAfter == HWND_BOTTOM) {
        pos = c.size();
    } else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST) {
        auto it = std::find(c.begin(), c.end(), insertAfter);
        if (it != c.end())
            pos = static_cast<size_t>(it - c.begin()) + 1;
    }
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(pos), h);
}

// Decides whether a screen point lies on a shown part of a top-level window. Non-layered windows
// always take it; WS_EX_TRANSPARENT layered windows never do. With pushed layer content the pixel
// is read from the layer as 0xAARRGGBB and misses when it matches the colour key, or when it has
// alpha 0 under per-pixel alpha. Otherwise the drawn surface is checked against the attribute
// colour key.
bool LayerPixelHit(const Wnd& w, POINT pt)
{
    if (!(w.exStyle & WS_EX_LAYERED))
        return true;
    if (w.exStyle & WS_EX_TRANSPARENT)
        return false;
    if (w.hasLayer) {
        const RECT r = w.rc;
        const int x = pt.x - r.left, y = pt.y - r.top;
        // The layer has its own size, so points beyond layerW by layerH miss even when inside rc.
        if (x < 0 || y < 0 || x >= w.layerW || y >= w.layerH)
            return false;
        // Row-major layout: layerW 100 and a point at (3,2) relative to rc give index 2 * 100 + 3
        // = 203.
        const uint32_t px = w.layer[static_cast<size_t>(y) * static_cast<size_t>(w.layerW) + static_cast<size_t>(x)];
        if (w.layerKeyed) {
            // Repacks the pixel into a COLORREF so it compares with the key: 0x00FF8000 becomes
            // RGB(255,128,0).
            const COLORREF c = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
            if (c == w.layerKey)
                return false;
        }
        if (w.layerPerPixel && (px >> 24) == 0)
            return false;
        return true;
    }
    if (w.lwaSet) {
        // Pixels of the colour key are holes: they neither show nor take clicks.
        uint32_t px = 0;
        // When the surface pixel cannot be read, the point counts as a hit.
        if ((w.lwaFlags & LWA_COLORKEY) && SurfacePixel(w.h, pt.x - w.rc.left, pt.y - w.rc.top, px) &&
            RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF) == w.lwaKey)
            return false;
        return true;
    }
    // A layered window that never received content shows nothing and takes no clicks.
    return false;
}

// Descends to the deepest visible child under the point, testing children front first so the first
// match is the one on top. A disabled child stops the descent and gives its parent, so input over
// a disabled control reaches the window containing it. When no child contains the point, the
// parent itself is returned.
HWND ChildAtLocked(const Wnd& parent, POINT pt)
{
    for (HWND c : parent.children) {
        const Wnd* w = Find(c);
        if (!w || !(w->style & WS_VISIBLE))
            continue;
        const RECT r = ScreenRectLocked(*w);
        if (!PtInRect(&r, pt))
            continue;
        if (w->style & WS_DISABLED)
            return parent.h;
        return ChildAtLocked(*w, pt);
    }
    return parent.h;
}

}  // namespace

// Finds the own window under a screen point. Top-level windows are tried in z-order from the top,
// skipping hidden and minimised ones, and the deepest child is then taken. With pushed layer
// content the layer's size replaces rc's size for the box test. Null means no own window is hit,
// and WindowFromPoint then asks the display.
HWND HitTestLocked(POINT pt)
{
    for (const Wnd* w : TopWndsLocked()) {
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE))
            continue;
        const RECT r = w->hasLayer ? RECT{w->rc.left, w->rc.top, w->rc.left + w->layerW, w->rc.top + w->layerH}
                                   : w->rc;
        if (!PtInRect(&r, pt) || !LayerPixelHit(*w, pt))
            continue;
        return ChildAtLocked(*w, pt);
    }
    return nullptr;
}

namespace {
// Per thread, so a hook set on one thread never sees windows that another thread creates.
thread_local CreationHook t_creationHook = nullptr;
thread_local void* t_creationContext = nullptr;
}  // namespace

void SetCreationHook(CreationHook hook, void* context)
{
    t_creationHook = hook;
    t_creationContext = context;
}

// Clearing the hook before the call means a window the hook itself creates does not receive the
// same hook.
void RunCreationHook(HWND h)
{
    if (CreationHook hook = t_creationHook) {
        // One window per hook: the class library sets it again for each window it creates.
        t_creationHook = nullptr;
        hook(h, t_creationContext);
    }
}

// A window without a procedure gets default processing.
LRESULT CallProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!proc)
        return DefWindowProcW(h, msg, wp, lp);
    return proc(h, msg, wp, lp);
}

}  // namespace platform::window::detail

using namespace platform::window::detail;

namespace {

// Reads the current procedure under the lock. CreateWindowExW asks again after each step that can
// replace it, such as the creation hook or the WM_NCCREATE handler.
WNDPROC ProcOf(HWND h)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    return w ? w->proc : nullptr;
}

// Creates the desktop pseudo-window once, on first need. It lives in s.wnds with a handle from the
// same counter as other windows, but never enters s.top, so hit-testing, searches and enumeration
// over the top-level list skip it. Built-in classes are put in place first so its class can be
// found; if it still is not found, proc stays null and messages to it get default processing.
void EnsureDesktopLocked()
{
    auto& s = S();
    if (s.desktop)
        return;
    RegisterBuiltinClassesLocked();
    auto w = std::make_unique<Wnd>();
    w->h = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 0x10;
    w->cls = FindClassLocked(L"#32769");
    w->proc = w->cls ? w->cls->proc : nullptr;
    w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    w->pid = s.processId;
    s.desktop = w->h;
    s.wnds[reinterpret_cast<uintptr_t>(w->h)] = std::move(w);
}

}  // namespace

// ---- classes ----------------------------------------------------------------------------------------------

ATOM RegisterClassExW(const WNDCLASSEXW* wc)
{
    // A null, atom or empty class name is refused with 0. Built-in classes are put in place first,
    // so their names already count in the duplicate check below.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName)
        return 0;
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    RegisterBuiltinClassesLocked();
    const std::wstring key = Upper(wc->lpszClassName);
    // Names compare case-insensitively, so registering "Foo" after "FOO" fails.
    if (s.classes.count(key))
        return 0;  // ERROR_CLASS_ALREADY_EXISTS
    auto c = std::make_shared<WndClass>();
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->cbWndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    // Each registration takes the next atom from the shared counter. The name keeps its original
    // case for GetClassNameW and GetClassInfoExW.
    c->atom = s.nextAtom++;
    s.classes[key] = c;
    return c->atom;
}

// Copies every WNDCLASSW field into the extended form. cbSize and hIconSm are not set here, and
// RegisterClassExW does not read them.
ATOM RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc)
        return 0;
    WNDCLASSEXW ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExW(&ex);
}

// Refuses to remove a class while any window, the desktop included, still uses it. The key is
// rebuilt from the stored name, so a class given by atom is erased under its real key. The
// instance argument is not consulted.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    auto c = FindClassLocked(className);
    if (!c)
        return FALSE;
    for (auto& [k, w] : s.wnds)
        if (w->cls == c)
            return FALSE;  // ERROR_CLASS_HAS_WINDOWS
    s.classes.erase(Upper(c->name));
    return TRUE;
}

// Fills only the fields the class stores; the other fields of out keep whatever the caller put
// there. lpszClassName points into the class's own string.
BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* out)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    RegisterBuiltinClassesLocked();
    auto c = FindClassLocked(className);
    if (!c || !out)
        return FALSE;
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbWndExtra = c->cbWndExtra;
    out->hInstance = c->instance;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    out->lpszClassName = c->name.c_str();
    return TRUE;
}

// ---- creation and destruction -----------------------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // The display is opened before the first window, so the monitor list is the real one from the start.
    platform::window::detail::ActiveBackend();
    // Window DCs come from the drawing layer through hooks that must be in place before any window exists.
    InstallGdiHooks();
    // Builds the window under the lock, then sends the creation messages with the lock released,
    // because each message runs caller code that may call back into these functions. A failure
    // before that point returns null without any message. The order is WM_NCCREATE (a zero reply
    // destroys the window), WM_CREATE (-1 destroys it), WM_SIZE with the client size, WM_MOVE with
    // the client origin, then ShowWindow if WS_VISIBLE was asked for.
    auto& s = S();
    HWND h = nullptr;
    WNDPROC proc = nullptr;
    CREATESTRUCTW cs;
    {
        Lock lock(s.mx);
        EnsureDesktopLocked();
        auto cls = FindClassLocked(className);
        if (!cls)
            return nullptr;
        // A desktop parent means a top-level window with no owner.
        if (parent == s.desktop)
            parent = nullptr;
        // A child needs a live parent, and a top-level window given an unknown owner also fails.
        if ((style & WS_CHILD) && !Find(parent))
            return nullptr;
        if (parent && !Find(parent))
            return nullptr;
        // Makes sure this thread has a queue before the window is tagged with its tid.
        CurrentQueue();
        auto w = std::make_unique<Wnd>();
        w->h = h = reinterpret_cast<HWND>(s.nextHandle);
        s.nextHandle += 0x10;
        w->cls = cls;
        w->proc = proc = cls->proc;
        w->style = style;
        // A top-level window with a full caption always gets WS_EX_WINDOWEDGE added.
        if (!(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION)
            exStyle |= WS_EX_WINDOWEDGE;
        w->exStyle = exStyle;
        // A default x also replaces y with 0, and a default width also sets the height, giving 640
        // by 480 at (0,0).
        if (x == CW_USEDEFAULT) {
            x = 0;
            y = 0;
        }
        if (width == CW_USEDEFAULT) {
            width = 640;
            height = 480;
        }
        // Negative sizes become empty rectangles here, while cs below still carries the values as
        // given.
        w->rc = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        // An atom passed as the window name gives empty text.
        w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : L"";
        w->tid = CurrentTid();
        w->pid = s.processId;
        // Extra window bytes are kept as 8-byte slots, rounded up: cbWndExtra 12 gives 2 slots.
        // GetWindowLongPtrW and SetWindowLongPtrW pick slot index / 8, so offsets 0 to 7 share the
        // first slot.
        w->extra.assign(static_cast<size_t>((cls->cbWndExtra + 7) / 8), 0);
        // A window counts as a dialog when its class is named "#32770" (in any case) or uses
        // DefDlgProcW as its procedure; only such windows answer the DWLP_ indexes.
        w->isDialog = Upper(cls->name) == L"#32770" || cls->proc == &DefDlgProcW;
        if (style & WS_CHILD) {
            w->parent = parent;
            w->id = reinterpret_cast<LONG_PTR>(menu);
            // Find cannot return null here, because a child's parent was checked above.
            Find(parent)->children.push_back(h);  // new children go to the bottom: creation order is tab order
        } else {
            // The owner is always a root window, so naming a child as owner makes that child's
            // top-level window the owner.
            w->owner = parent ? RootLocked(parent) : nullptr;
            w->id = reinterpret_cast<LONG_PTR>(menu);
            // Inserted at the top first so the reorder below finds it in the list and can apply
            // the owner and topmost rules.
            s.top.insert(s.top.begin(), h);
        }
        s.wnds[reinterpret_cast<uintptr_t>(h)] = std::move(w);
        if (!(style & WS_CHILD))
            ZOrderTopLevelLocked(h, HWND_TOP);
        cs.lpCreateParams = param;
        cs.hInstance = instance;
        cs.hMenu = menu;
        cs.hwndParent = parent;
        cs.cx = width;
        cs.cy = height;
        cs.x = x;
        cs.y = y;
        cs.style = static_cast<LONG>(style);
        cs.lpszName = windowName;
        cs.lpszClass = className;
        cs.dwExStyle = exStyle;
    }
    // The hook sees the handle before any message, so it can attach state or replace the
    // procedure.
    RunCreationHook(h);
    proc = ProcOf(h);
    // The procedure is read again after the hook. A FALSE reply to WM_NCCREATE destroys the
    // window, and creation fails.
    if (!CallProc(proc, h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(h);
        return nullptr;
    }
    if (CallProc(ProcOf(h), h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    // A handler may have destroyed the window during WM_CREATE without returning -1.
    if (!IsWindow(h))
        return nullptr;
    RECT cr;
    GetClientRect(h, &cr);
    SendMessageW(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
    RECT wr;
    GetWindowRect(h, &wr);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    // A child reports its origin in the parent's client coordinates; a top-level window reports
    // screen coordinates.
    if (HWND p = GetParent(h); p && (style & WS_CHILD))
        ScreenToClient(p, &origin);
    SendMessageW(h, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    // The visible bit is cleared first so ShowWindow takes its hidden-to-shown path, which sends
    // WM_SHOWWINDOW, repaints and activates. SetWindowPosImpl does that only when the bit was not
    // already set.
    if (style & WS_VISIBLE) {
        {
            std::lock_guard<std::mutex> lock(s.mx);
            if (Wnd* w = Find(h))
                w->style &= ~WS_VISIBLE;
        }
        ShowWindow(h, SW_SHOW);
    }
    // A handler run while showing may also destroy the window, so its existence is checked again.
    return IsWindow(h) ? h : nullptr;
}

HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

namespace {

// Tears down one window and its descendants. WM_DESTROY reaches the window while its children
// still exist, each child is then torn down in turn, and WM_NCDESTROY comes last, after all of the
// children's. The lock is held only around table access, since each message runs caller code.
void DestroyTree(HWND h)
{
    auto& s = S();
    std::vector<HWND> kids;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(h);
        if (!w)
            return;
        // The child list is copied because handlers may destroy or add children while it is
        // walked.
        kids = w->children;
    }
    SendMessageW(h, WM_DESTROY, 0, 0);
    for (HWND c : kids) {
        bool live;
        {
            std::lock_guard<std::mutex> lock(s.mx);
            Wnd* cw = Find(c);
            // Marking destroying before recursing makes a DestroyWindow call on the same child,
            // made from inside a handler, return FALSE instead of tearing it down twice.
            live = cw && !cw->destroying;
            if (live)
                cw->destroying = true;
        }
        if (live)
            DestroyTree(c);
    }
    SendMessageW(h, WM_NCDESTROY, 0, 0);
    Lock lock(s.mx);
    // A handler may already have removed this window, in which case nothing is left to unlink.
    Wnd* w = Find(h);
    if (!w)
        return;
    if (Wnd* p = Find(w->parent))
        p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
    s.top.erase(std::remove(s.top.begin(), s.top.end(), h), s.top.end());
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == h; }),
                   s.timers.end());
    if (s.focus == h)
        s.focus = nullptr;
    if (s.hover == h)
        s.hover = nullptr;
    // Every other window's owner and last-active-popup references to h are cleared, so no window
    // keeps pointing at a handle that no longer exists.
    for (auto& [k, o] : s.wnds) {
        if (o->lastActivePopup == h)
            o->lastActivePopup = nullptr;
        if (o->owner == h)
            o->owner = nullptr;
    }
    // Messages still on their way to the window are answered with 0.
    if (auto q = QueueOf(w->tid)) {
        for (auto it = q->sent.begin(); it != q->sent.end();) {
            if ((*it)->hwnd == h) {
                (*it)->done = true;
                if ((*it)->sender)
                    (*it)->sender->cv.notify_all();
                it = q->sent.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The Wnd is freed here, so w must not be used after this line.
    s.wnds.erase(reinterpret_cast<uintptr_t>(h));
}

}  // namespace

// Only the thread that created a window can destroy it, and never the desktop or a window already
// being destroyed. The order is: CBT hook, capture release, owned windows, hide, teardown of the
// tree, surface release, then activation of another window if h or a window inside it was active.
BOOL DestroyWindow(HWND h)
{
    auto& s = S();
    bool wasActive = false, hadCapture = false;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(h);
        if (!w || h == s.desktop || w->destroying)
            return FALSE;
        if (w->tid != CurrentTid())
            return FALSE;  // ERROR_ACCESS_DENIED: only the owning thread destroys a window
        w->destroying = true;
        // Capture counts as h's when h holds it or when any descendant of h does.
        hadCapture = s.capture == h || (s.capture && IsChildLocked(h, s.capture));
    }
    CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(h), 0);
    if (hadCapture)
        ReleaseCapture();
    // Owned windows go first, as the system destroys them with their owner.
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        owned = OwnedLocked(h);
    }
    // Each owned window goes through the same checks, so an owned window created by another thread
    // returns FALSE and keeps existing.
    for (HWND o : owned)
        DestroyWindow(o);
    // Hiding through SetWindowPos sends WM_SHOWWINDOW and updates the screen before the window
    // disappears.
    if (IsWindowVisible(h))
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    {
        std::lock_guard<std::mutex> lock(s.mx);
        // Read after the hide, because the hide may itself have called ActivateNextAfter.
        // RootLocked(s.active) == h covers an active window inside h.
        wasActive = s.active == h || (s.active && Find(s.active) && RootLocked(s.active) == h);
    }
    DestroyTree(h);
    DropSurface(h);
    if (wasActive)
        ActivateNextAfter(h);
    ScreenChanged();
    return TRUE;
}

// Knows only this process's windows, so another program's window gives FALSE.
BOOL IsWindow(HWND h)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    return Find(h) != nullptr;
}

// ---- hierarchy --------------------------------------------------------------------------------------------

namespace platform::window::detail {
// True when parent appears on h's chain of parent links, followed only through windows with
// WS_CHILD; ownership does not count.
bool IsChildLocked(HWND parent, HWND h)
{
    Wnd* w = Find(h);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent)
            return true;
        w = Find(w->parent);
    }
    return false;
}
}  // namespace platform::window::detail

BOOL IsChild(HWND parent, HWND h)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    return IsChildLocked(parent, h) ? TRUE : FALSE;
}

// A child gives its parent, a WS_POPUP window gives its owner, and an overlapped top-level window
// gives null even when it is owned.
HWND GetParent(HWND h)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    if (!w)
        return nullptr;
    if (w->style & WS_CHILD)
        return w->parent;
    if (w->style & WS_POPUP)
        return w->owner;
    return nullptr;
}

// Moves h under a new parent, or makes it top-level when newParent is null or the desktop, keeping
// its place on the screen. The screen rectangle is taken before unlinking and re-expressed in the
// new parent's client coordinates. A new child goes to the front of the parent's list, which is
// the top. Returns the old parent, or the desktop when h was top-level.
HWND SetParent(HWND h, HWND newParent)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    if (!w)
        return nullptr;
    if (newParent == s.desktop)
        newParent = nullptr;
    if (newParent && !Find(newParent))
        return nullptr;
    const RECT screen = ScreenRectLocked(*w);
    HWND old = (w->style & WS_CHILD) ? w->parent : nullptr;
    if (Wnd* p = Find(w->parent))
        p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
    s.top.erase(std::remove(s.top.begin(), s.top.end(), h), s.top.end());
    if (newParent) {
        w->style |= WS_CHILD;
        w->style &= ~WS_POPUP;
        w->parent = newParent;
        // A child has no owner, so becoming a child drops it.
        w->owner = nullptr;
        Wnd* p = Find(newParent);
        p->children.insert(p->children.begin(), h);
        // Keeps its place on the screen, like the system does for SetParent.
        const RECT pc = ClientScreenRectLocked(*p);
        // Example: screen rectangle {150,120,250,200} under a parent whose client area starts at
        // (100,50) becomes {50,70,150,150}.
        w->rc = RECT{screen.left - pc.left, screen.top - pc.top, screen.right - pc.left, screen.bottom - pc.top};
    } else {
        w->style &= ~WS_CHILD;
        w->parent = nullptr;
        w->rc = screen;
        // Inserted at the top first so the reorder that follows can apply the owner and topmost
        // rules.
        s.top.insert(s.top.begin(), h);
        ZOrderTopLevelLocked(h, HWND_TOP);
    }
    return old ? old : s.desktop;
}

// Siblings are the top-level list for top-level windows and the parent's child list for children.
// In both, the front is the top of the z-order, so GW_HWNDNEXT moves down and GW_HWNDPREV moves
// up. GW_ENABLEDPOPUP gives the first owned window from the top that is visible and enabled.
HWND GetWindow(HWND h, UINT cmd)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    if (!w)
        return nullptr;
    const std::vector<HWND>* siblings = &s.top;
    if ((w->style & WS_CHILD) && Find(w->parent))
        siblings = &Find(w->parent)->children;
    auto it = std::find(siblings->begin(), siblings->end(), h);
    switch (cmd) {
    case GW_HWNDFIRST: return siblings->empty() ? nullptr : siblings->front();
    case GW_HWNDLAST: return siblings->empty() ? nullptr : siblings->back();
    case GW_HWNDNEXT: return (it == siblings->end() || it + 1 == siblings->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == siblings->end() || it == siblings->begin()) ? nullptr : *(it - 1);
    case GW_OWNER: return (w->style & WS_CHILD) ? nullptr : w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_ENABLEDPOPUP:
        for (HWND o : OwnedLocked(h))
            if (Wnd* ow = Find(o); ow && (ow->style & WS_VISIBLE) && !(ow->style & WS_DISABLED))
                return o;
        return nullptr;
    default: return nullptr;
    }
}

// Unlike GetParent, GA_PARENT gives the desktop for a top-level window; an unknown flag gives
// null.
HWND GetAncestor(HWND h, UINT flags)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    if (!w)
        return nullptr;
    switch (flags) {
    case GA_PARENT: return (w->style & WS_CHILD) ? w->parent : s.desktop;
    case GA_ROOT: return RootLocked(h);
    case GA_ROOTOWNER: return RootOwnerLocked(h);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND h)
{
    auto& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mx);
        // A null or desktop handle gives the top of the top-level z-order.
        if (!h || h == s.desktop)
            return s.top.empty() ? nullptr : s.top.front();
    }
    // Runs after the lock is released, since GetWindow locks the same std::mutex, and locking it
    // again on the same thread is undefined.
    return GetWindow(h, GW_CHILD);
}

// Also creates the desktop window on the first call.
HWND GetDesktopWindow()
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    EnsureDesktopLocked();
    return s.desktop;
}

// Copies at most maxCount - 1 characters and always terminates the buffer: class "Edit" with
// maxCount 3 gives "Ed" and returns 2.
int GetClassNameW(HWND h, LPWSTR buffer, int maxCount)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    if (!w || !buffer || maxCount <= 0 || !w->cls)
        return 0;
    const size_t n = std::min(static_cast<size_t>(maxCount - 1), w->cls->name.size());
    std::wmemcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// Fixed indexes are checked first, then the dialog slots for dialog windows, then the extra slots;
// anything else gives 0. Styles pass through a LONG cast, so a style with the top bit set, such as
// WS_POPUP, comes back negative.
LONG_PTR GetWindowLongPtrW(HWND h, int index)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    if (!w)
        return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_ID: return w->id;
    case GWLP_USERDATA: return w->userData;
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->cls ? w->cls->instance : nullptr);
    default: break;
    }
    if (w->isDialog) {
        if (index == DWLP_MSGRESULT)
            return w->dlgResult;
        if (index == DWLP_DLGPROC)
            return w->dlgProc;
        if (index == DWLP_USER)
            return w->dlgUser;
    }
    // index / 8 selects the 8-byte slot, so offsets 8 to 15 all read slot 1.
    if (index >= 0 && static_cast<size_t>(index / 8) < w->extra.size())
        return w->extra[static_cast<size_t>(index / 8)];
    return 0;
}

// Stores the value under the lock and returns the previous one. Only style and extended style
// changes send WM_STYLECHANGED, after the lock is released. This function itself neither resizes
// nor repaints the window.
LONG_PTR SetWindowLongPtrW(HWND h, int index, LONG_PTR value)
{
    auto& s = S();
    DWORD oldStyle = 0, newStyle = 0;
    bool styleChange = false, exChange = false;
    LONG_PTR old = 0;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(h);
        if (!w)
            return 0;
        switch (index) {
        case GWL_STYLE:
            old = static_cast<LONG>(w->style);
            oldStyle = w->style;
            w->style = static_cast<DWORD>(value);
            newStyle = w->style;
            styleChange = true;
            break;
        case GWL_EXSTYLE:
            old = static_cast<LONG>(w->exStyle);
            oldStyle = w->exStyle;
            w->exStyle = static_cast<DWORD>(value);
            if (!(w->exStyle & WS_EX_LAYERED)) {
                // Taking the layered style away drops the pushed content.
                w->hasLayer = false;
                w->layer.clear();
                w->lwaSet = false;
            }
            newStyle = w->exStyle;
            exChange = true;
            break;
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWLP_ID:
            old = w->id;
            w->id = value;
            return old;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            return old;
        case GWLP_HWNDPARENT:
            // Only top-level windows change owner here; for a child nothing is stored and 0 is
            // returned.
            if (!(w->style & WS_CHILD)) {
                old = reinterpret_cast<LONG_PTR>(w->owner);
                HWND o = reinterpret_cast<HWND>(value);
                // The new owner is reduced to its root window, and an unknown handle or h itself
                // clears the owner. A new owner triggers a reorder so h is not left below it.
                w->owner = Find(o) && o != h ? RootLocked(o) : nullptr;
                if (w->owner)
                    ZOrderTopLevelLocked(h, HWND_TOP);
            }
            return old;
        default:
            if (w->isDialog && (index == DWLP_MSGRESULT || index == DWLP_DLGPROC || index == DWLP_USER)) {
                LONG_PTR& slot = index == DWLP_MSGRESULT ? w->dlgResult
                                 : index == DWLP_DLGPROC ? w->dlgProc
                                                         : w->dlgUser;
                old = slot;
                slot = value;
                return old;
            }
            // An index outside the extra slots stores nothing and returns 0.
            if (index >= 0 && static_cast<size_t>(index / 8) < w->extra.size()) {
                old = w->extra[static_cast<size_t>(index / 8)];
                w->extra[static_cast<size_t>(index / 8)] = value;
            }
            return old;
        }
    }
    if (styleChange || exChange) {
        // Laid out like STYLESTRUCT, old style then new, which WM_STYLECHANGED handlers read
        // through lParam.
        struct {
            DWORD oldStyle, newStyle;
        } ss{oldStyle, newStyle};
        // wParam tells the handler which of the two styles changed.
        SendMessageW(h, WM_STYLECHANGED, styleChange ? static_cast<WPARAM>(GWL_STYLE) : static_cast<WPARAM>(GWL_EXSTYLE),
                     reinterpret_cast<LPARAM>(&ss));
    }
    return old;
}

// Truncates the pointer-sized value to 32 bits.
LONG GetWindowLongW(HWND h, int index) { return static_cast<LONG>(GetWindowLongPtrW(h, index)); }
LONG SetWindowLongW(HWND h, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtrW(h, index, value)); }

// A top-level window gives 0, even though CreateWindowExW stores its menu argument as id.
int GetDlgCtrlID(HWND h)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

// Searches direct children only and returns the first match from the top; ids are compared after
// truncation to int.
HWND GetDlgItem(HWND dialog, int id)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(dialog);
    if (!w)
        return nullptr;
    for (HWND c : w->children)
        if (Wnd* cw = Find(c); cw && static_cast<int>(cw->id) == id)
            return c;
    return nullptr;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

// When there is no such item, a usable buffer is still emptied so the caller does not read stale
// text.
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int maxCount)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (buffer && maxCount > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, buffer, maxCount));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

// The text goes through WM_SETTEXT, so the window procedure decides what is stored; null is sent
// as an empty string.
BOOL SetWindowTextW(HWND h, LPCWSTR text)
{
    if (!IsWindow(h))
        return FALSE;
    return SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE : FALSE;
}

// The buffer is emptied before WM_GETTEXT, so a procedure that writes nothing leaves an empty
// string. The result is the count the procedure returns.
int GetWindowTextW(HWND h, LPWSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    buffer[0] = 0;
    if (!IsWindow(h))
        return 0;
    return static_cast<int>(SendMessageW(h, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND h) { return static_cast<int>(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0)); }

// Own windows are answered from the table. For another program's window the backend supplies only
// the process id. Since its thread id is unknown, the process id, or 1 when that is 0, is returned
// in its place so the call still reports success.
DWORD GetWindowThreadProcessId(HWND h, LPDWORD processId)
{
    auto& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mx);
        if (Wnd* w = Find(h)) {
            if (processId)
                *processId = w->pid;
            return w->tid;
        }
    }
    // Another program's window on the display: its published process id; its threads are not known here.
    DWORD pid = 0;
    Backend* b = ActiveBackend();
    const unsigned long foreign = ForeignWindowOf(h);
    if (!b || !foreign || !b->ForeignWindowProcess(foreign, &pid))
        return 0;
    if (processId)
        *processId = pid;
    return pid ? pid : 1;
}

DWORD GetCurrentThreadId() { return CurrentTid(); }
DWORD GetCurrentProcessId() { return S().processId; }

namespace {

// Searches the top-level list, or a parent's children, from the top. It returns the first window
// whose class is the same registered class and whose text matches exactly, with case. childAfter
// must be in the list, and the search starts just below it; an unknown childAfter or class name
// gives null.
HWND FindOwnWindow(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    EnsureDesktopLocked();
    std::vector<HWND> list;
    if (!parent || parent == s.desktop)
        list = s.top;
    else if (Wnd* p = Find(parent))
        list = p->children;
    else
        return nullptr;
    auto it = list.begin();
    if (childAfter) {
        it = std::find(list.begin(), list.end(), childAfter);
        if (it == list.end())
            return nullptr;
        ++it;
    }
    auto cls = className ? FindClassLocked(className) : nullptr;
    if (className && !cls)
        return nullptr;
    for (; it != list.end(); ++it) {
        Wnd* w = Find(*it);
        if (!w)
            continue;
        if (cls && w->cls != cls)
            continue;
        if (windowName && w->text != windowName)
            continue;
        return *it;
    }
    return nullptr;
}

}  // namespace

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName)
{
    // Computed before any lock is held, because GetDesktopWindow takes the lock and may create the
    // desktop.
    const bool desktop = !parent || parent == GetDesktopWindow();
    // A childAfter belonging to another program means the search has already passed every own
    // window, so only the display's list remains.
    if (!ForeignWindowOf(childAfter)) {
        if (HWND own = FindOwnWindow(parent, childAfter, className, windowName))
            return own;
    }
    // Other programs' top-level windows come after ours (and without the window lock: the display takes it).
    return desktop ? FindDisplayWindow(className, windowName, childAfter) : nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) { return FindWindowExW(nullptr, nullptr, className, windowName); }

// Walks a snapshot of the top-level list, so the callback runs without the lock and may create or
// destroy windows. Windows destroyed meanwhile are skipped by the IsWindow check; windows created
// meanwhile are not visited. Returns FALSE as soon as the callback does.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc)
        return FALSE;
    std::vector<HWND> list;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        list = s.top;
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

namespace {
// Depth-first, each child before its own children, front of each list first; called with the lock
// held.
void CollectChildren(HWND h, std::vector<HWND>& out)
{
    Wnd* w = Find(h);
    if (!w)
        return;
    for (HWND c : w->children) {
        out.push_back(c);
        CollectChildren(c, out);
    }
}
}  // namespace

// A null or desktop parent lists every top-level window, each followed by its descendants. Any
// other parent lists only its descendants, not the parent itself.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc)
        return FALSE;
    std::vector<HWND> list;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        if (!parent || parent == s.desktop) {
            for (HWND t : s.top) {
                list.push_back(t);
                CollectChildren(t, list);
            }
        } else {
            CollectChildren(parent, list);
        }
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

// Lists only top-level windows created by this thread; children are not visited.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc)
        return FALSE;
    std::vector<HWND> list;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        for (HWND t : s.top)
            if (Wnd* w = Find(t); w && w->tid == threadId)
                list.push_back(t);
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

namespace {
// A global atom's name in its original case and the number of adds not yet matched by a delete.
struct AtomEntry {
    std::wstring name;
    int refs = 0;
};
// Separate from s.mx. PropKey takes it while the property functions hold s.mx, so the order is
// s.mx first; the atom functions themselves never take s.mx.
std::mutex g_atomMx;
std::map<ATOM, AtomEntry> g_atoms;
// String atoms are numbered upward from here, and a deleted number is not handed out again.
ATOM g_nextGlobalAtom = 0xC000;

std::wstring AtomKey(LPCWSTR name)
{
    std::wstring u(name ? name : L"");
    for (auto& c : u)
        c = static_cast<wchar_t>(std::towupper(c));
    return u;
}

// Linear search over upper-cased names, so lookups ignore case; 0 means not found.
ATOM FindAtomLocked(LPCWSTR name)
{
    const std::wstring key = AtomKey(name);
    for (auto& [atom, e] : g_atoms)
        if (AtomKey(e.name.c_str()) == key)
            return atom;
    return 0;
}
}  // namespace

// An integer atom is returned as is and not recorded. A name already present gains one reference
// and keeps its number. A new name takes the next number, until the counter reaches 0xFFFF, after
// which new names get 0.
ATOM GlobalAddAtomW(LPCWSTR name)
{
    if (!name)
        return 0;
    if (IS_INTRESOURCE(name))
        return static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));  // an integer atom stands for itself
    if (!*name)
        return 0;
    std::lock_guard<std::mutex> lock(g_atomMx);
    ATOM a = FindAtomLocked(name);
    if (!a) {
        if (g_nextGlobalAtom == 0xFFFF)
            return 0;
        a = g_nextGlobalAtom++;
        g_atoms[a].name = name;
    }
    ++g_atoms[a].refs;
    return a;
}

ATOM GlobalFindAtomW(LPCWSTR name)
{
    if (!name)
        return 0;
    if (IS_INTRESOURCE(name))
        return static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    std::lock_guard<std::mutex> lock(g_atomMx);
    return FindAtomLocked(name);
}

// Drops one reference and removes the entry when the count reaches zero; the result is always 0.
// Integer atoms and unknown numbers are left alone.
ATOM GlobalDeleteAtom(ATOM atom)
{
    std::lock_guard<std::mutex> lock(g_atomMx);
    auto it = g_atoms.find(atom);
    if (it == g_atoms.end())
        return 0;
    if (--it->second.refs <= 0)
        g_atoms.erase(it);
    return 0;
}

namespace {
// Properties are named by a string or by an atom; an atom and the string it stands for name the same property.
std::wstring PropKey(LPCWSTR name)
{
    // A known atom becomes its upper-cased name, so a property set under L"Foo" is found by the
    // atom GlobalAddAtomW(L"foo") returned. An atom not in the table is keyed as '#' followed by
    // its decimal value, so atom 5 gives "#5".
    if (IS_INTRESOURCE(name)) {
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        std::lock_guard<std::mutex> lock(g_atomMx);
        auto it = g_atoms.find(atom);
        if (it != g_atoms.end())
            return AtomKey(it->second.name.c_str());
        return L"#" + std::to_wstring(atom);
    }
    return AtomKey(name);
}
}  // namespace

// A second set with the same name, in any case, overwrites the earlier data.
BOOL SetPropW(HWND h, LPCWSTR name, HANDLE data)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    if (!w || !name)
        return FALSE;
    const std::wstring key = PropKey(name);
    w->props[key] = data;
    return TRUE;
}

HANDLE GetPropW(HWND h, LPCWSTR name)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    if (!w || !name)
        return nullptr;
    const std::wstring key = PropKey(name);
    auto it = w->props.find(key);
    return it == w->props.end() ? nullptr : it->second;
}

// Returns the stored data so the caller can release it; the window no longer refers to it.
HANDLE RemovePropW(HWND h, LPCWSTR name)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    if (!w || !name)
        return nullptr;
    const std::wstring key = PropKey(name);
    auto it = w->props.find(key);
    if (it == w->props.end())
        return nullptr;
    HANDLE d = it->second;
    w->props.erase(it);
    return d;
}

// ---- geometry, visibility, z-order ------------------------------------------------------------------------

BOOL GetWindowRect(HWND h, LPRECT rect)
{
    // A unique_lock, so it can be released before asking the display about another program's
    // window. The desktop gives the primary monitor's rectangle, and own windows give screen
    // coordinates through ScreenRectLocked.
    auto& s = S();
    std::unique_lock<std::mutex> lock(s.mx);
    if (!rect)
        return FALSE;
    if (h && h == s.desktop) {
        *rect = platform::display::PrimaryRect();
        return TRUE;
    }
    Wnd* w = Find(h);
    if (!w) {
        if (!ForeignWindowOf(h))
            return FALSE;
        // Released because the display call takes this lock itself.
        lock.unlock();
        return DisplayWindowRect(h, rect);
    }
    *rect = ScreenRectLocked(*w);
    return TRUE;
}

// The origin is always 0,0; only the size comes from the client area. Another program's window is
// not known here and gives FALSE.
BOOL GetClientRect(HWND h, LPRECT rect)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    if (!rect)
        return FALSE;
    if (h && h == s.desktop) {
        const RECT p = platform::display::PrimaryRect();
        *rect = RECT{0, 0, p.right - p.left, p.bottom - p.top};
        return TRUE;
    }
    Wnd* w = Find(h);
    if (!w)
        return FALSE;
    const RECT c = ClientScreenRectLocked(*w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

namespace {
// Converts between screen coordinates and h's client coordinates; the desktop maps to itself.
// Under WS_EX_LAYOUTRTL, x is measured from the client area's right edge, a mapping that is its
// own inverse. With client area {100,50,300,250}, screen (150,60) gives client (50,10), or
// (150,10) when mirrored.
bool MapPointLocked(HWND h, POINT& pt, bool toClient)
{
    auto& s = S();
    if (h && h == s.desktop)
        return true;
    Wnd* w = Find(h);
    if (!w)
        return false;
    const RECT c = ClientScreenRectLocked(*w);
    const bool rtl = (w->exStyle & WS_EX_LAYOUTRTL) != 0;
    if (toClient) {
        pt.x = rtl ? c.right - pt.x : pt.x - c.left;
        pt.y -= c.top;
    } else {
        pt.x = rtl ? c.right - pt.x : pt.x + c.left;
        pt.y += c.top;
    }
    return true;
}
}  // namespace

BOOL ScreenToClient(HWND h, LPPOINT pt)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    return pt && MapPointLocked(h, *pt, true) ? TRUE : FALSE;
}

BOOL ClientToScreen(HWND h, LPPOINT pt)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    return pt && MapPointLocked(h, *pt, false) ? TRUE : FALSE;
}

// Each point goes from from's client area to the screen, then into to's client area; a null window
// stands for the screen. The result packs the last point's x shift in the low word and y shift in
// the high word: from a client area at (100,50) to the screen it is MAKELONG(100,50). Count 0
// gives 0. On failure, points already converted keep their new values.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    if (!points)
        return 0;
    int dx = 0, dy = 0;
    for (UINT i = 0; i < count; ++i) {
        POINT p = points[i];
        if (from && !MapPointLocked(from, p, false))
            return 0;
        if (to && !MapPointLocked(to, p, true))
            return 0;
        dx = p.x - points[i].x;
        dy = p.y - points[i].y;
        points[i] = p;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Grows a client rectangle to the window rectangle using the same insets windows use. They are
// computed on a local Wnd outside the table, so no lock is needed, and the menu height comes from
// the menu argument, for non-child styles only. For WS_OVERLAPPEDWINDOW without a menu,
// {0,0,400,300} becomes {-8,-31,408,308}.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    Wnd probe;
    probe.style = style;
    probe.exStyle = exStyle;
    const RECT in = InsetsLocked(probe);
    rect->left -= in.left;
    rect->top -= in.top;
    if (menu && !(style & WS_CHILD))
        rect->top -= platform::window::detail::kMenuBarHeight;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

// Own windows are hit-tested under the lock; only when none is hit is the display asked, after the
// lock is released.
HWND WindowFromPoint(POINT pt)
{
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        if (HWND own = HitTestLocked(pt))
            return own;
    }
    return platform::window::detail::DisplayWindowFromPoint(pt);
}

// The point is in the parent's client coordinates. A point outside the client area gives null, and
// a point inside but on no child gives the parent. Only direct children are tested, front first,
// and hidden or disabled children are still returned.
HWND ChildWindowFromPoint(HWND parent, POINT pt)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* p = Find(parent);
    if (!p)
        return nullptr;
    const RECT c = ClientScreenRectLocked(*p);
    POINT sp{c.left + pt.x, c.top + pt.y};
    if (sp.x < c.left || sp.y < c.top || sp.x >= c.right || sp.y >= c.bottom)
        return nullptr;
    for (HWND ch : p->children) {
        Wnd* w = Find(ch);
        if (!w)
            continue;
        const RECT r = ScreenRectLocked(*w);
        if (PtInRect(&r, sp))
            return ch;
    }
    return parent;
}

namespace {
// The sizes a window accepts, as the window itself reports them through WM_GETMINMAXINFO.
MINMAXINFO MinMaxOf(HWND h)
{
    // Defaults are the nearest monitor's work area as the maximised size, placed at its top-left
    // corner, the system minimum tracking size, and the virtual screen plus 16 as the maximum. The
    // window's WM_GETMINMAXINFO handler may change any of them. Because a message is sent, callers
    // must not hold s.mx.
    MINMAXINFO mmi;
    MONITORINFO mi;
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi);
    mmi.ptMaxSize = POINT{mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top};
    mmi.ptMaxPosition = POINT{0, 0};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXVIRTUALSCREEN) + 16, GetSystemMetrics(SM_CYVIRTUALSCREEN) + 16};
    SendMessageW(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    return mmi;
}
}  // namespace

namespace {
// Declared ahead so SetWindowPos, defined next, can call it.
BOOL SetWindowPosImpl(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, bool track);
}  // namespace

// Public entry point: clamps the size to the tracking limits and, after a successful HWND_TOPMOST
// request, asks the backend to raise topmost windows above other programs' windows too.
BOOL SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    const BOOL done = SetWindowPosImpl(h, insertAfter, x, y, cx, cy, flags, true);
    // HWND_TOPMOST puts the window above every program's windows, also those that raised themselves since.
    if (done && insertAfter == HWND_TOPMOST && !(flags & SWP_NOZORDER))
        if (Backend* b = ActiveBackend()) {
            b->RaiseTopmost();
            ScreenChanged();  // the display is brought in step when the loop goes idle
        }
    return done;
}

namespace {
// Applies a move, size, z-order and show or hide change in three stages. First the state is read
// and changed under the lock. Then, with the lock released, WM_SHOWWINDOW, WM_WINDOWPOSCHANGED,
// WM_MOVE and WM_SIZE are sent in that order. Finally repaints, the screen update and activation
// follow. track is false only where ShowWindow maximises, so the maximised size is not clamped to
// the tracking limits.
BOOL SetWindowPosImpl(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, bool track)
{
    auto& s = S();
    // A resizable top-level window keeps within the tracking sizes it reports (not when maximised).
    if (track && !(flags & SWP_NOSIZE)) {
        // Read through GetWindowLongW, which locks for itself, because MinMaxOf sends a message
        // and must run before this function takes the lock.
        const DWORD style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
        if (!(style & WS_CHILD) && (style & WS_THICKFRAME)) {
            const MINMAXINFO mmi = MinMaxOf(h);
            // The upper bound is raised to the minimum when a window reports a maximum below it,
            // so std::clamp never gets a high bound below its low one: minimum 200 and maximum 150
            // give 200.
            cx = std::clamp<int>(cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
            cy = std::clamp<int>(cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
        }
    }
    bool moved = false, sized = false, shown = false, hidden = false, activate = false, redrawOnSize = false;
    bool wasActive = false;
    RECT newRc, oldRc;
    bool topLevel = false;
    bool reordered = false;  // the window's place in the z-order changed
    bool ownsOthers = false;  // and the windows it owns moved with it
    bool offScreen = false;  // a hidden top-level window alone: its changes do not reach the screen
    {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(h);
        if (!w || h == s.desktop)
            return FALSE;
        newRc = w->rc;
        oldRc = w->rc;
        topLevel = !(w->style & WS_CHILD);
        // With SWP_NOMOVE or SWP_NOSIZE the matching arguments are ignored; moved and sized record
        // only real changes.
        if (!(flags & SWP_NOMOVE)) {
            moved = newRc.left != x || newRc.top != y;
            OffsetRect(&newRc, x - newRc.left, y - newRc.top);
        }
        if (!(flags & SWP_NOSIZE)) {
            cx = std::max(cx, 0);
            cy = std::max(cy, 0);
            sized = (newRc.right - newRc.left) != cx || (newRc.bottom - newRc.top) != cy;
            newRc.right = newRc.left + cx;
            newRc.bottom = newRc.top + cy;
        }
        w->rc = newRc;
        // A class with CS_HREDRAW or CS_VREDRAW repaints the whole window after a size change.
        if (sized && w->cls && (w->cls->style & (CS_HREDRAW | CS_VREDRAW)))
            redrawOnSize = true;
        if (!(flags & SWP_NOZORDER)) {
            // Reordering a child always counts as a change; for a top-level window, the z-order
            // function reports whether anything changed.
            if (w->style & WS_CHILD) {
                if (Wnd* p = Find(w->parent))
                    ZOrderChildLocked(*p, h, insertAfter);
                reordered = true;
            } else {
                reordered = ZOrderTopLevelLocked(h, insertAfter, &ownsOthers);
            }
        }
        if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
            w->style |= WS_VISIBLE;
            shown = true;
        }
        if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
            w->style &= ~WS_VISIBLE;
            hidden = true;
            wasActive = s.active == h;
        }
        // Activation is wanted only for a visible top-level window that may take activation and
        // whose caller did not pass SWP_NOACTIVATE.
        activate = !(flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD) && (w->style & WS_VISIBLE) &&
                   !(w->exStyle & WS_EX_NOACTIVATE);
        // A top-level window that stays hidden has nothing on screen, unless its reorder carried
        // owned windows with it, which may be visible.
        offScreen = topLevel && !(w->style & WS_VISIBLE) && !hidden && !(reordered && ownsOthers);
    }
    if (shown || hidden)
        SendMessageW(h, WM_SHOWWINDOW, shown ? TRUE : FALSE, 0);
    // A z-order request sends WM_WINDOWPOSCHANGED even when nothing moved. The structure carries x
    // and y as passed and cx and cy after clamping.
    if (moved || sized || shown || hidden || !(flags & SWP_NOZORDER)) {
        WINDOWPOS wp{h, insertAfter, x, y, cx, cy, flags};
        SendMessageW(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    }
    if (moved) {
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        if (HWND p = GetAncestor(h, GA_PARENT); p && (GetWindowLongW(h, GWL_STYLE) & WS_CHILD))
            ScreenToClient(p, &origin);
        SendMessageW(h, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    if (sized) {
        RECT cr;
        GetClientRect(h, &cr);
        // IsZoomed is true once ShowWindow has set WS_MAXIMIZE, so a maximise reports
        // SIZE_MAXIMIZED.
        SendMessageW(h, WM_SIZE, IsZoomed(h) ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
    }
    if (redrawOnSize || shown)
        InvalidateRect(h, nullptr, TRUE);
    if (!offScreen && (shown || hidden || moved || sized || reordered)) {
        // A top-level window changes the screen only where it was and where it is now.
        if (topLevel) {
            RECT both;
            // Example: moving a window from {0,0,100,100} to {50,0,150,100} marks {0,0,150,100}.
            UnionRect(&both, &oldRc, &newRc);
            ScreenChangedIn(both);
        } else {
            ScreenChanged();
        }
    }
    // A child that leaves its place uncovers part of its parent, which paints again.
    if (shown || hidden || moved || sized) {
        HWND parent = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.mx);
            if (Wnd* w = Find(h); w && (w->style & WS_CHILD))
                parent = w->parent;
        }
        if (parent)
            InvalidateRect(parent, nullptr, TRUE);
    }
    // When the hidden window was active, another window is activated, after all messages have been
    // sent.
    if (hidden && wasActive)
        ActivateNextAfter(h);
    if (activate)
        ActivateWindow(h, WA_ACTIVE);
    return TRUE;
}
}  // namespace

// Never changes z-order or activation; repaint adds a full invalidation on top of what
// SetWindowPos already does.
BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint)
{
    if (!SetWindowPos(h, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE))
        return FALSE;
    if (repaint)
        InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

// Without SWP_NOACTIVATE, this also activates a visible top-level window.
BOOL BringWindowToTop(HWND h) { return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Turns each show command into flag changes plus one SetWindowPos call and returns whether the
// window was visible before. The minimised and maximised flags are set before that call, so the
// messages it sends already see the new state.
BOOL ShowWindow(HWND h, int cmd)
{
    auto& s = S();
    bool wasVisible;
    bool child;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(h);
        if (!w)
            return FALSE;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        child = (w->style & WS_CHILD) != 0;
    }
    const UINT noAct = SWP_NOACTIVATE;
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    switch (cmd) {
    case SW_HIDE:
        // Hiding a window that is already hidden sends nothing.
        if (wasVisible)
            SetWindowPos(h, nullptr, 0, 0, 0, 0, keep | noAct | SWP_HIDEWINDOW);
        break;
    // Sets WS_MINIMIZE and shows the window without moving, sizing or activating it; hit-testing
    // then skips it. If it was active, another window takes activation, except for
    // SW_SHOWMINIMIZED, which leaves it active.
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
        {
            std::lock_guard<std::mutex> lock(s.mx);
            if (Wnd* w = Find(h)) {
                w->style |= WS_MINIMIZE;
                w->style &= ~WS_MAXIMIZE;
            }
        }
        SetWindowPos(h, nullptr, 0, 0, 0, 0, keep | noAct | SWP_SHOWWINDOW);
        bool wasActive;
        {
            std::lock_guard<std::mutex> lock(s.mx);
            wasActive = s.active == h;
        }
        if (wasActive && cmd != SW_SHOWMINIMIZED)
            ActivateNextAfter(h);
        break;
    }
    case SW_SHOWMAXIMIZED: {
        // Maximised to the work area of its monitor, or to the size and place the window asks for.
        HMONITOR m = MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST);
        MONITORINFO mi;
        mi.cbSize = sizeof(mi);
        GetMonitorInfoW(m, &mi);
        const MINMAXINFO mmi = MinMaxOf(h);
        {
            std::lock_guard<std::mutex> lock(s.mx);
            if (Wnd* w = Find(h)) {
                w->style |= WS_MAXIMIZE;
                w->style &= ~WS_MINIMIZE;
            }
        }
        // Placed at the work area's corner plus the position the window asked for, with the
        // maximised size. track is false, so the tracking limits do not cut it back.
        SetWindowPosImpl(h, HWND_TOP, mi.rcWork.left + mmi.ptMaxPosition.x, mi.rcWork.top + mmi.ptMaxPosition.y,
                         mmi.ptMaxSize.x, mmi.ptMaxSize.y, SWP_SHOWWINDOW, false);
        break;
    }
    // Clears both flags and passes SWP_NOMOVE | SWP_NOSIZE, so the rectangle is left as it is. A
    // top-level window is raised and activated; a child keeps its place and is not activated.
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        {
            std::lock_guard<std::mutex> lock(s.mx);
            if (Wnd* w = Find(h))
                w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        }
        SetWindowPos(h, HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | (child ? noAct | SWP_NOZORDER : 0));
        break;
    // SW_SHOWNOACTIVATE raises a top-level window without activating it, and SW_SHOWNA also leaves
    // the z-order unchanged.
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | noAct | SWP_SHOWWINDOW |
                                                 (cmd == SW_SHOWNA || child ? SWP_NOZORDER : 0));
        break;
    case SW_SHOW:
    default:
        // Showing a child keeps its place among its siblings (the tab order of a dialog).
        SetWindowPos(h, HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | (child ? noAct | SWP_NOZORDER : 0));
        break;
    }
    return wasVisible ? TRUE : FALSE;
}

// Requires WS_VISIBLE on the window and on every parent above it.
BOOL IsWindowVisible(HWND h)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    return w && IsVisibleLocked(*w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND h)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND h)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Fixed colours for the listed indexes; any other index gets the same light grey as COLOR_BTNFACE.
DWORD GetSysColor(int index)
{
    switch (index) {
    case COLOR_DESKTOP: return RGB(0, 0, 0);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    default: return RGB(240, 240, 240);
    }
}
