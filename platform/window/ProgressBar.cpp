// The progress bar control (msctls_progress32): a range, a position and a bar filled in the highlight colour.
#include "platform/gdi/Gdi.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/WindowCore.h"

#include <algorithm>

namespace {

// Per-window state, allocated on WM_NCCREATE and freed on WM_NCDESTROY, stored in GWLP_USERDATA;
// the defaults give a 0..100 range and a step of 10.
struct ProgressData {
    int min = 0;
    int max = 100;
    int pos = 0;
    int step = 10;
};

// Null before WM_NCCREATE and after WM_NCDESTROY, which is why ProgressProc checks it before
// handling any other message.
ProgressData* Data(HWND h) { return reinterpret_cast<ProgressData*>(::GetWindowLongPtrW(h, GWLP_USERDATA)); }

void Paint(HWND h, const ProgressData& d)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(h, &ps);
    RECT rc{};
    ::GetClientRect(h, &rc);
    HBRUSH back = ::CreateSolidBrush(RGB(230, 230, 230));
    ::FillRect(dc, &rc, back);
    ::DeleteObject(back);
    // An empty or inverted range draws only the background and frame. The bar sits one pixel
    // inside the frame on each side.
    const int span = d.max - d.min;
    if (span > 0) {
        const int inner = rc.right - rc.left - 2;
        // Example: range 0..100, pos 40 and a client width of 202 give inner 200 and filled 40 *
        // 200 / 100 = 80 pixels. The 64-bit product keeps wide 32-bit ranges from overflowing.
        const int filled = static_cast<int>(static_cast<long long>(std::clamp(d.pos - d.min, 0, span)) * inner / span);
        RECT bar{rc.left + 1, rc.top + 1, rc.left + 1 + filled, rc.bottom - 1};
        HBRUSH fill = ::CreateSolidBrush(RGB(6, 176, 37));
        ::FillRect(dc, &bar, fill);
        ::DeleteObject(fill);
    }
    HBRUSH frame = ::CreateSolidBrush(RGB(188, 188, 188));
    ::FrameRect(dc, &rc, frame);
    ::DeleteObject(frame);
    ::EndPaint(h, &ps);
}

LRESULT ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ProgressData* d = Data(h);
    switch (msg) {
    case WM_NCCREATE:
        ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new ProgressData));
        return ::DefWindowProcW(h, msg, wp, lp);
    case WM_NCDESTROY:
        delete d;
        ::SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        return ::DefWindowProcW(h, msg, wp, lp);
    default:
        break;
    }
    if (!d)
        return ::DefWindowProcW(h, msg, wp, lp);
    // A position outside the range is kept as it is and drawn as the nearest end.
    auto set = [&](int pos) {
        const int old = d->pos;
        d->pos = pos;
        ::InvalidateRect(h, nullptr, FALSE);
        return static_cast<LRESULT>(old);
    };
    switch (msg) {
    case PBM_SETRANGE: {
        // The old range is packed with MAKELONG, so each limit keeps only its low 16 bits. The new
        // limits come from the unsigned LOWORD and HIWORD, so this message sets a range within
        // 0..65535.
        const LRESULT old = MAKELONG(d->min, d->max);
        d->min = LOWORD(lp);
        d->max = HIWORD(lp);
        ::InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case PBM_SETRANGE32: {
        const LRESULT old = MAKELONG(d->min, d->max);
        d->min = static_cast<int>(wp);
        d->max = static_cast<int>(lp);
        ::InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    // A nonzero wParam asks for the low limit and zero asks for the high one.
    case PBM_GETRANGE: return wp ? d->min : d->max;
    case PBM_SETPOS: return set(static_cast<int>(wp));
    case PBM_DELTAPOS: return set(d->pos + static_cast<int>(wp));
    case PBM_SETSTEP: {
        const int old = d->step;
        d->step = static_cast<int>(wp);
        return old;
    }
    // Passing max wraps around from min. Example: range 0..100, pos 95, step 10 gives 105, which
    // exceeds 100, so the new position is 0 + 5 = 5.
    case PBM_STEPIT: return set(d->pos + d->step > d->max ? d->min + (d->pos + d->step - d->max) : d->pos + d->step);
    case PBM_GETPOS: return d->pos;
    case WM_PAINT: Paint(h, *d); return 0;
    // Paint fills the whole client area itself, so erasing is skipped.
    case WM_ERASEBKGND: return 1;
    default: return ::DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace

namespace platform::window::detail {

void RegisterProgressClassLocked() { AddBuiltinClassLocked(PROGRESS_CLASSW, ProgressProc, 0); }

}  // namespace platform::window::detail
