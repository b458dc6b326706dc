// The default window procedure and the table of built-in window classes.
#include <algorithm>
#include <cwchar>

#include "platform/window/Caption.h"
#include "platform/window/MenuBar.h"
#include "platform/window/WindowCore.h"

namespace platform::window::detail {

// DefDlgProcImpl serves the dialog class below. RegisterControlClassesLocked is called once
// built-in registration runs.
LRESULT DefDlgProcImpl(HWND, UINT, WPARAM, LPARAM);
void RegisterControlClassesLocked();

namespace {
LRESULT DesktopProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, msg, wp, lp); }
LRESULT DialogClassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProcImpl(h, msg, wp, lp); }

// Keys are upper-cased, so names differing only in case share an entry and the first registration
// wins. It writes s.classes without locking, so the caller must hold s.mx.
void AddClassLocked(const wchar_t* name, WNDPROC proc, UINT style)
{
    auto& s = S();
    std::wstring key(name);
    for (auto& c : key)
        c = static_cast<wchar_t>(std::towupper(c));
    if (s.classes.count(key))
        return;
    auto c = std::make_shared<WndClass>();
    c->name = name;
    c->proc = proc;
    c->style = style;
    c->atom = s.nextAtom++;
    s.classes[key] = c;
}
}  // namespace

void AddBuiltinClassLocked(const wchar_t* name, WNDPROC proc, UINT style) { AddClassLocked(name, proc, style); }

// The flag is set before any class is added, so a nested call during registration returns at once.
// Later calls do nothing.
void RegisterBuiltinClassesLocked()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AddClassLocked(L"#32769", DesktopProc, 0);
    AddClassLocked(L"#32770", DialogClassProc, CS_DBLCLKS | CS_SAVEBITS);
    RegisterControlClassesLocked();
}

}  // namespace platform::window::detail

using namespace platform::window::detail;

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto& s = S();
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_SETTEXT: {
        {
            std::lock_guard<std::mutex> lock(s.mx);
            Wnd* w = Find(hwnd);
            if (!w)
                return FALSE;
            auto text = reinterpret_cast<LPCWSTR>(lParam);
            w->text = text ? text : L"";
        }
        PaintCaption(hwnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(hwnd);
        auto* buf = reinterpret_cast<LPWSTR>(lParam);
        // A zero-sized buffer gets nothing written and returns 0.
        if (!w || !buf || wParam == 0)
            return 0;
        // wParam counts the terminator. For example, wParam 5 with text "Hello world" copies
        // "Hell" and returns 4.
        const size_t n = std::min(static_cast<size_t>(wParam - 1), w->text.size());
        std::wmemcpy(buf, w->text.data(), n);
        buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(hwnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT:
        PaintCaption(hwnd);
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    // Tests run in order: outside the window, client area, the menu-bar band directly above the
    // client, caption, thick-frame edges, then plain border.
    case WM_NCHITTEST: {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(hwnd);
        if (!w)
            return HTNOWHERE;
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const RECT wr = ScreenRectLocked(*w);
        if (!PtInRect(&wr, pt))
            return HTNOWHERE;
        const RECT cr = ClientScreenRectLocked(*w);
        if (PtInRect(&cr, pt))
            return HTCLIENT;
        if (w->menuBar && !(w->style & WS_CHILD) && pt.y < cr.top && pt.y >= cr.top - kMenuBarHeight &&
            pt.x >= cr.left && pt.x < cr.right)
            return HTMENU;
        if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < cr.top && pt.x >= cr.left && pt.x < cr.right &&
            pt.y >= wr.top + InsetsLocked(*w).left)
            return HTCAPTION;
        if (w->style & WS_THICKFRAME) {
            // The top edge is an 8-pixel band from the window top. For example, a point 3 px left
            // of the client and 5 px below the top gives HTTOPLEFT.
            const bool l = pt.x < cr.left, r = pt.x >= cr.right, t = pt.y < wr.top + 8, b = pt.y >= cr.bottom;
            if (t && l) return HTTOPLEFT;
            if (t && r) return HTTOPRIGHT;
            if (b && l) return HTBOTTOMLEFT;
            if (b && r) return HTBOTTOMRIGHT;
            if (l) return HTLEFT;
            if (r) return HTRIGHT;
            if (t) return HTTOP;
            if (b) return HTBOTTOM;
        }
        return HTBORDER;
    }
    case WM_MOUSEACTIVATE: {
        HWND parent = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.mx);
            Wnd* w = Find(hwnd);
            if (w && (w->style & WS_CHILD))
                parent = w->parent;
        }
        // The lock is already released here, so the parent's handler can use the window state. A
        // nonzero parent answer wins; otherwise the window activates.
        if (parent) {
            const LRESULT r = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
        PaintCaption(hwnd);  // the title greys while inactive
        // Acts only when activating with a zero high word. Focus moves to this window unless it or
        // one of its children already holds it.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
            HWND focus = GetFocus();
            if (!focus || (focus != hwnd && !IsChild(hwnd, focus)))
                SetFocus(hwnd);
        }
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTMENU)
            TrackMenuBar(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off before the command is matched.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        default: return 0;
        }
    // Only child windows pass these up, so the message climbs the parent chain until a non-child
    // window returns 0.
    case WM_CONTEXTMENU:
    case WM_HELP: {
        HWND parent = GetAncestor(hwnd, GA_PARENT);
        if (parent && parent != GetDesktopWindow() && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD))
            return SendMessageW(parent, msg, wParam, lParam);
        return 0;
    }
    // Icons are kept as window properties; a nonzero wParam selects the big one. The previous
    // handle is returned.
    case WM_SETICON: {
        const wchar_t* name = wParam ? L"#slw.icon.big" : L"#slw.icon.small";
        HANDLE old = GetPropW(hwnd, name);
        SetPropW(hwnd, name, reinterpret_cast<HANDLE>(lParam));
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(GetPropW(hwnd, wParam ? L"#slw.icon.big" : L"#slw.icon.small"));
    // WM_GETFONT returns whatever WM_SETFONT stored under this property, null if none.
    case WM_SETFONT:
        SetPropW(hwnd, L"#slw.font", reinterpret_cast<HANDLE>(wParam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(GetPropW(hwnd, L"#slw.font"));
    // Any message not listed gets 0.
    default:
        return 0;
    }
}
