// Layered-window and scroll-bar calls beyond the basic window set: the layered update with a dirty rectangle,
// a fault point that makes layered updates fail (tests), and the standard scroll bars of a window.
#pragma once

#include "platform/window/WinUser.h"

struct UPDATELAYEREDWINDOWINFO {
    DWORD cbSize;
    HDC hdcDst;
    const POINT* pptDst;
    const SIZE* psize;
    HDC hdcSrc;
    const POINT* pptSrc;
    COLORREF crKey;
    const BLENDFUNCTION* pblend;
    DWORD dwFlags;
    const RECT* prcDirty;
};

// As UpdateLayeredWindow; with a dirty rectangle (layer coordinates) on a window whose layer keeps its size,
// only that part of the source is taken over.
BOOL UpdateLayeredWindowIndirect(HWND hwnd, const UPDATELAYEREDWINDOWINFO* info);

// ---- scroll bars ----
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#ifndef SB_LINEUP
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8
#endif
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
typedef SCROLLINFO* LPSCROLLINFO;

// Showing a bar sets WS_HSCROLL / WS_VSCROLL on the window; the values live until the window goes.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);

namespace platform::window::testing {

// The next `count` layered updates of the window fail (-1: every one until FailLayeredUpdates(window, 0)).
void FailLayeredUpdates(HWND window, int count);

}  // namespace platform::window::testing

namespace platform::window::detail {

// Asked by the layered updates first: TRUE when the fault point makes this one fail.
bool LayeredUpdateFails(HWND window);

}  // namespace platform::window::detail
