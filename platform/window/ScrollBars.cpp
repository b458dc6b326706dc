/*
 * Keeps per-window scroll-bar state in memory and clamps positions to each bar's range and page.
 * It also holds a per-window counter that tests set to make layered-window updates fail.
 * ShowScrollBar only flips the window's WS_HSCROLL/WS_VSCROLL style bits. The Set/Get functions
 * read and write the SCROLLINFO stored for each window. One mutex guards both maps.
 */
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/window/LayeredExtras.h"

namespace {

struct Bars {
    // Indexed directly by SB_HORZ (0) and SB_VERT (1), which is why the other bar codes are
    // rejected before indexing.
    SCROLLINFO info[2]{};
};

std::mutex g_mutex;
std::map<HWND, Bars> g_bars;
std::map<HWND, int> g_failures;

// The highest position is nMax minus one less than the page. For example, nMin 0, nMax 99 and
// nPage 10 give a top of 90, so 95 becomes 90. A page of 0 lets the position reach nMax.
int Clamp(const SCROLLINFO& s, int pos)
{
    const int page = static_cast<int>(s.nPage);
    const int top = std::max(s.nMin, s.nMax - std::max(page - 1, 0));
    return std::clamp(pos, s.nMin, top);
}

}  // namespace

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (!IsWindow(hwnd))
        return FALSE;
    DWORD bits = 0;
    if (bar == SB_HORZ || bar == SB_BOTH)
        bits |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH)
        bits |= WS_VSCROLL;
    // Any bar code other than SB_HORZ, SB_VERT or SB_BOTH sets no bits and fails.
    if (!bits)
        return FALSE;
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    SetWindowLongW(hwnd, GWL_STYLE, show ? (style | static_cast<LONG>(bits)) : (style & ~static_cast<LONG>(bits)));
    return TRUE;
}

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL)
{
    if (!IsWindow(hwnd) || !info || (bar != SB_HORZ && bar != SB_VERT))
        return 0;
    std::lock_guard lock(g_mutex);
    // An unseen window gets a zeroed entry here.
    SCROLLINFO& s = g_bars[hwnd].info[bar];
    if (info->fMask & SIF_RANGE) {
        s.nMin = info->nMin;
        // A maximum below the minimum is raised to it, which keeps the clamp's range non-empty.
        s.nMax = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        s.nPage = info->nPage;
    if (info->fMask & SIF_POS)
        s.nPos = info->nPos;
    // The position is re-clamped even when only the range or page changed. The function returns
    // the new position.
    s.nPos = Clamp(s, s.nPos);
    return s.nPos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    if (!IsWindow(hwnd) || !info || (bar != SB_HORZ && bar != SB_VERT))
        return FALSE;
    std::lock_guard lock(g_mutex);
    const SCROLLINFO s = g_bars[hwnd].info[bar];
    if (info->fMask & SIF_RANGE) {
        info->nMin = s.nMin;
        info->nMax = s.nMax;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s.nPage;
    if (info->fMask & SIF_POS)
        info->nPos = s.nPos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s.nPos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL)
{
    if (!IsWindow(hwnd) || (bar != SB_HORZ && bar != SB_VERT))
        return 0;
    std::lock_guard lock(g_mutex);
    SCROLLINFO& s = g_bars[hwnd].info[bar];
    const int previous = s.nPos;
    s.nPos = Clamp(s, pos);
    // Unlike SetScrollInfo, this returns the position from before the change.
    return previous;
}

int GetScrollPos(HWND hwnd, int bar)
{
    if (!IsWindow(hwnd) || (bar != SB_HORZ && bar != SB_VERT))
        return 0;
    std::lock_guard lock(g_mutex);
    return g_bars[hwnd].info[bar].nPos;
}

namespace platform::window::testing {

// A count of 0 clears the entry. A positive count fails that many updates. A negative count is
// never decremented, so every update fails until it is cleared.
void FailLayeredUpdates(HWND window, int count)
{
    std::lock_guard lock(g_mutex);
    if (count == 0)
        g_failures.erase(window);
    else
        g_failures[window] = count;
}

}  // namespace platform::window::testing

namespace platform::window::detail {

bool LayeredUpdateFails(HWND window)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_failures.find(window);
    if (it == g_failures.end())
        return false;
    if (it->second > 0 && --it->second == 0)
        g_failures.erase(it);
    return true;
}

}  // namespace platform::window::detail
