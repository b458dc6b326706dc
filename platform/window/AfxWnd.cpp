/*
 * Maps window handles to CWnd objects and routes each message of a mapped window through its
 * object. CreateEx (through the creation hook) and SubclassWindow enter the object in the
 * permanent map and install AfxWndProc. AfxWndProc pushes the message on a per-thread stack so
 * Default can replay it, then calls WindowProc. On WM_NCDESTROY it detaches the object and calls
 * PostNcDestroy. FromHandle hands out temporary wrappers for windows with no object.
 * SubclassWindow and the WM_NCDESTROY path free those wrappers. OnWndMsg cracks messages into
 * virtual handlers whose base versions run the default processing.
 */
#include "platform/window/AfxWnd.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/AfxGdi.h"
#include "platform/window/AfxMenu.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/Display.h"
#include "platform/window/WindowCore.h"

namespace {

// Guards both maps; lookups, Attach, Detach and DropTemporary each hold it only briefly, never
// while a handler runs.
std::mutex g_mapMx;
// Handle-to-object map of attached windows; Attach keeps it to at most one object per handle.
std::map<HWND, CWnd*>& Permanent()
{
    static std::map<HWND, CWnd*> m;
    return m;
}
// Temporary wrappers for windows without an object; owned here and freed when their window goes.
std::map<HWND, std::unique_ptr<CWnd>>& Temporary()
{
    static std::map<HWND, std::unique_ptr<CWnd>> m;
    return m;
}

// One entry per message being handled; Default replays the top entry.
struct CurrentMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
// A stack, because a handler that sends a message re-enters AfxWndProc, and Default must replay
// the innermost message.
thread_local std::vector<CurrentMessage> t_current;

// GET_X_LPARAM and GET_Y_LPARAM sign-extend, so screen points left of or above the primary monitor
// come out negative rather than near 65535.
POINT PointOf(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

// The entry is taken out under the lock, but the wrapper is destroyed after the lock is released,
// so its destructor may call code that takes g_mapMx.
void DropTemporary(HWND h)
{
    std::unique_ptr<CWnd> gone;
    {
        std::lock_guard<std::mutex> lock(g_mapMx);
        auto it = Temporary().find(h);
        if (it == Temporary().end())
            return;
        gone = std::move(it->second);
        Temporary().erase(it);
    }
    // Clearing the handle leaves the wrapper's destructor no window to act on.
    gone->m_hWnd = nullptr;
}

}  // namespace

// Creation hook installed by CreateEx. It attaches the object to the new handle and swaps in
// AfxWndProc, so the object receives the window's messages from then on.
void AfxAttachOnCreate(HWND h, void* context)
{
    auto* wnd = static_cast<CWnd*>(context);
    wnd->Attach(h);
    // SetWindowLongPtrW returns the previous procedure, which becomes the target of DefWindowProc.
    wnd->m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // If the window already ran AfxWndProc, calling it as the previous procedure would feed every
    // unhandled message back into WindowProc endlessly, so DefWindowProcW stands in.
    if (wnd->m_pfnSuper == &AfxWndProc)
        wnd->m_pfnSuper = DefWindowProcW;
    wnd->PreSubclassWindow();
}

LPCWSTR AfxWndClassName()
{
    // The class is registered once, on the first call; function-local static initialisation runs
    // exactly once, even under concurrent first calls. Its procedure is DefWindowProcW; object
    // windows receive AfxWndProc through the creation hook instead.
    static const bool registered = [] {
        WNDCLASSEXW wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"AfxWnd";
        RegisterClassExW(&wc);
        return true;
    }();
    (void)registered;
    return L"AfxWnd";
}

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // A window with no attached object gets plain default processing, and no stack entry, so
    // Default has nothing of it to replay.
    if (!wnd)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    t_current.push_back(CurrentMessage{hwnd, message, wParam, lParam});
    LRESULT r = wnd->WindowProc(message, wParam, lParam);
    // The message is popped before the WM_NCDESTROY cleanup below, because PostNcDestroy may
    // delete wnd.
    t_current.pop_back();
    if (message == WM_NCDESTROY) {
        // The window is gone: the object lets go of it and may delete itself.
        if (CWnd::FromHandlePermanent(hwnd) == wnd) {
            wnd->Detach();
            wnd->PostNcDestroy();
        }
        // Any temporary wrapper for the same handle is freed too, so none outlives the window.
        DropTemporary(hwnd);
    }
    return r;
}

CWnd::CWnd() = default;

// Fixed-handle objects for SetWindowPos's insert-after argument. They are marked temporary, so
// their destructors neither destroy nor unmap anything.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::~CWnd()
{
    // Only a permanent object still mapped to its window destroys that window; temporaries and the
    // z-order objects leave it alone.
    if (m_hWnd && !m_bTemporary && FromHandlePermanent(m_hWnd) == this) {
        HWND h = m_hWnd;
        ::DestroyWindow(h);
        // AfxWndProc normally detaches during WM_NCDESTROY. If the handle is still mapped to this
        // object afterwards (for instance when DestroyWindow failed), the entry is removed here,
        // so the map keeps no pointer to a destroyed object.
        if (FromHandlePermanent(h) == this)
            Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND h)
{
    std::lock_guard<std::mutex> lock(g_mapMx);
    auto it = Permanent().find(h);
    return it == Permanent().end() ? nullptr : it->second;
}

// The permanent map wins; otherwise a live window gets one temporary wrapper per handle, reused on
// later calls. A null or dead handle gives nullptr. Wrappers belong to the map, so callers must
// not delete them.
CWnd* CWnd::FromHandle(HWND h)
{
    if (!h)
        return nullptr;
    if (CWnd* w = FromHandlePermanent(h))
        return w;
    if (!::IsWindow(h))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mapMx);
    // operator[] inserts an empty slot for a new handle, filled just below. The lock covers both
    // steps, so two threads asking for the same handle get the same wrapper.
    auto& slot = Temporary()[h];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = h;
        slot->m_bTemporary = true;
    }
    return slot.get();
}

BOOL CWnd::Attach(HWND h)
{
    // Refuses three cases: a null handle, an object that already holds a window, and a handle
    // already attached to another object.
    if (!h || m_hWnd)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_mapMx);
    if (Permanent().count(h))
        return FALSE;
    Permanent()[h] = this;
    m_hWnd = h;
    return TRUE;
}

// The map entry is erased only if it belongs to this object, so detaching a temporary never unmaps
// another object's window. m_hWnd is cleared in every case, and the old handle is returned.
HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) {
        std::lock_guard<std::mutex> lock(g_mapMx);
        auto it = Permanent().find(h);
        if (it != Permanent().end() && it->second == this)
            Permanent().erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND h)
{
    // Attaching first means a refusal leaves the window's procedure untouched.
    if (!Attach(h))
        return FALSE;
    m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (m_pfnSuper == &AfxWndProc)
        m_pfnSuper = DefWindowProcW;
    // Once the handle is permanent, any wrapper handed out earlier by FromHandle is freed, and
    // pointers to it must not be used afterwards.
    DropTemporary(h);
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    // A null parent or a missing item id gives FALSE without subclassing anything.
    HWND item = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return item ? SubclassWindow(item) : FALSE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param)
{
    CREATESTRUCT cs;
    cs.dwExStyle = exStyle;
    // A null class name selects the layer's AfxWnd class, registering it on first use.
    cs.lpszClass = className ? className : AfxWndClassName();
    cs.lpszName = windowName;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = idOrMenu;
    cs.lpCreateParams = param;
    // PreCreateWindow may edit any field of cs; returning FALSE cancels creation before the hook
    // is set.
    if (!PreCreateWindow(cs))
        return FALSE;
    // The hook carries this object into AfxAttachOnCreate. It is cleared right after the call
    // whether or not creation succeeded, so no later window gets attached to this object.
    platform::window::detail::SetCreationHook(&AfxAttachOnCreate, this);
    HWND h = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                               cs.cx, cs.cy, cs.hwndParent, cs.hMenu, nullptr, cs.lpCreateParams);
    platform::window::detail::SetCreationHook(nullptr, nullptr);
    // Success needs both a handle and the hook having attached that handle to this object.
    return h != nullptr && m_hWnd == h;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param)
{
    // A rect of {10,20,110,70} gives x=10, y=20, width 100 and height 50. The control id travels
    // in the HMENU argument.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // WS_CHILD is always added, so this overload creates child windows only.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // Both messages that no case lists and messages whose handler declines fall through to
    // DefWindowProc.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // After subclassing or the creation hook, the previous procedure gets the message; an object
    // without one calls DefWindowProcW directly.
    if (m_pfnSuper)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // When no message is being handled on this thread, there is nothing to replay, so the result
    // is 0.
    if (t_current.empty())
        return 0;
    const CurrentMessage& m = t_current.back();
    return DefWindowProc(m.msg, m.wParam, m.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg)
{
    // GetParent yields the owner for top-level windows, so owned popups pass the message on to
    // their owners. Windows with no permanent object are stepped over. The first
    // PreTranslateMessage that returns TRUE consumes the message. The stop window is tried last;
    // if it is not on the chain, the walk runs to the top.
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* w = FromHandlePermanent(h); w && w->PreTranslateMessage(msg))
            return TRUE;
        if (h == stop)
            break;
    }
    return FALSE;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

// Menu and accelerator commands have lParam 0 and give FALSE. A control's command is first offered
// to the control's own object. FALSE makes OnWndMsg fall back to default processing.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A control sees its own notification first.
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control) {
        if (CWnd* child = FromHandlePermanent(control)) {
            LRESULT r = 0;
            if (child->OnChildNotify(WM_COMMAND, wParam, lParam, &r))
                return TRUE;
        }
    }
    return FALSE;
}

// The notification is reflected to the sending control's object with the caller's result pointer,
// so the control's answer becomes the message result; wParam is passed as 0.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (nm && nm->hwndFrom) {
        if (CWnd* child = FromHandlePermanent(nm->hwndFrom))
            return child->OnChildNotify(WM_NOTIFY, 0, lParam, result);
    }
    return FALSE;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Handled cases store r as the result. Void handlers therefore always yield 0, even when their
    // base version ran Default.
    LRESULT r = 0;
    switch (message) {
    case WM_COMMAND:
        if (!OnCommand(wParam, lParam))
            return FALSE;
        break;
    case WM_NOTIFY:
        if (!OnNotify(wParam, lParam, &r))
            return FALSE;
        break;
    // An owner-drawn item is drawn by the control's own object when it claims the message, and
    // otherwise by the parent's OnDrawItem; TRUE is returned either way.
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (dis && dis->hwndItem) {
            if (CWnd* child = FromHandlePermanent(dis->hwndItem)) {
                LRESULT cr = 0;
                if (child->OnChildNotify(message, wParam, lParam, &cr)) {
                    r = TRUE;
                    break;
                }
            }
        }
        OnDrawItem(static_cast<int>(wParam), dis);
        r = TRUE;
        break;
    }
    // A scroll-bar control's message is reflected first, and a reflected one is treated as handled
    // with result 0. A window's own scroll bars send lParam 0, so the handler receives a null
    // scroll-bar object. The position is only the 16-bit high word.
    case WM_HSCROLL:
    case WM_VSCROLL: {
        HWND bar = reinterpret_cast<HWND>(lParam);
        if (bar) {
            if (CWnd* child = FromHandlePermanent(bar)) {
                LRESULT cr = 0;
                if (child->OnChildNotify(message, wParam, lParam, &cr))
                    break;
            }
        }
        if (message == WM_HSCROLL)
            OnHScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(bar));
        else
            OnVScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(bar));
        break;
    }
    case WM_CREATE: r = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); break;
    case WM_DESTROY: OnDestroy(); break;
    case WM_NCDESTROY: OnNcDestroy(); break;
    case WM_CLOSE: OnClose(); break;
    case WM_PAINT: OnPaint(); break;
    // The DC in wParam belongs to the system. It is attached to a stack CDC only for the call and
    // detached before that CDC's destructor runs.
    case WM_ERASEBKGND: {
        CDC dc;
        dc.Attach(reinterpret_cast<HDC>(wParam));
        r = OnEraseBkgnd(&dc);
        dc.Detach();
        break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        CDC dc;
        dc.Attach(reinterpret_cast<HDC>(wParam));
        HWND control = reinterpret_cast<HWND>(lParam);
        // Relies on the WM_CTLCOLOR codes being consecutive in the order of the CTLCOLOR_ values,
        // so subtracting the first maps, for example, WM_CTLCOLORSTATIC to CTLCOLOR_STATIC, 6.
        r = reinterpret_cast<LRESULT>(OnCtlColor(&dc, FromHandle(control), message - WM_CTLCOLORMSGBOX));
        dc.Detach();
        break;
    }
    case WM_TIMER: OnTimer(wParam); break;
    // Width and height are the low and high words of lParam, read as signed shorts.
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); break;
    // Positions can be negative on monitors left of or above the primary one, hence the short cast
    // before widening to int.
    case WM_MOVE: OnMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); break;
    // Returning TRUE tells the system the handler may have changed the dragged rectangle in place.
    case WM_MOVING: OnMoving(static_cast<UINT>(wParam), reinterpret_cast<LPRECT>(lParam)); r = TRUE; break;
    case WM_EXITSIZEMOVE: OnExitSizeMove(); break;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); break;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); break;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
        break;
    case WM_SETFOCUS: OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam))); break;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam))); break;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam))); break;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wParam), PointOf(lParam)); break;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wParam), PointOf(lParam)); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(wParam), PointOf(lParam)); break;
    case WM_RBUTTONDOWN: OnRButtonDown(static_cast<UINT>(wParam), PointOf(lParam)); break;
    case WM_RBUTTONUP: OnRButtonUp(static_cast<UINT>(wParam), PointOf(lParam)); break;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wParam), PointOf(lParam)); break;
    case WM_MOUSEWHEEL:
        // The delta is signed: one notch away from the user is +120, one toward the user is -120.
        r = OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), PointOf(lParam));
        break;
    case WM_MOUSELEAVE: OnMouseLeave(); break;
    // The hit-test code is the message result, so an override can, for instance, make the client
    // area act as a caption.
    case WM_NCHITTEST: r = OnNcHitTest(PointOf(lParam)); break;
    case WM_NCLBUTTONDOWN: OnNcLButtonDown(static_cast<UINT>(wParam), PointOf(lParam)); break;
    case WM_NCRBUTTONDOWN: OnNcRButtonDown(static_cast<UINT>(wParam), PointOf(lParam)); break;
    case WM_SETCURSOR:
        r = OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_KEYUP: OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_CHAR: OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); break;
    case WM_HELP: r = OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam)); break;
    case WM_CONTEXTMENU: OnContextMenu(FromHandle(reinterpret_cast<HWND>(wParam)), PointOf(lParam)); break;
    case WM_INITMENUPOPUP:
        OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_MENUSELECT: OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam)); break;
    case WM_DISPLAYCHANGE:
        OnDisplayChange(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_DEVICECHANGE: r = OnDeviceChange(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam)); break;
    case WM_COPYDATA:
        r = OnCopyData(FromHandle(reinterpret_cast<HWND>(wParam)), reinterpret_cast<COPYDATASTRUCT*>(lParam));
        break;
    case WM_QUERYDRAGICON: r = reinterpret_cast<LRESULT>(OnQueryDragIcon()); break;
    default:
        // A message with no case is not handled here, and *result is left unwritten.
        return FALSE;
    }
    *result = r;
    return TRUE;
}

// ---- default handlers: the default processing of their message ----
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// Each base handler replays the current message through Default. Handlers with a return value pass
// the default result back, cast to their type.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnMoving(UINT, LPRECT) { Default(); }
void CWnd::OnExitSizeMove() { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnLButtonDown(UINT, POINT) { Default(); }
void CWnd::OnLButtonUp(UINT, POINT) { Default(); }
void CWnd::OnLButtonDblClk(UINT, POINT) { Default(); }
void CWnd::OnRButtonDown(UINT, POINT) { Default(); }
void CWnd::OnRButtonUp(UINT, POINT) { Default(); }
void CWnd::OnMouseMove(UINT, POINT) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, POINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
LRESULT CWnd::OnNcHitTest(POINT) { return Default(); }
void CWnd::OnNcLButtonDown(UINT, POINT) { Default(); }
void CWnd::OnNcRButtonDown(UINT, POINT) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnDrawItem(int, DRAWITEMSTRUCT*) { Default(); }
void CWnd::OnContextMenu(CWnd*, POINT) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
void CWnd::OnDisplayChange(UINT, int, int) { Default(); }
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR) { return static_cast<BOOL>(Default()); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

// ---- window functions ----
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
void CWnd::SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }

int CWnd::GetDlgItemText(int id, CString& text) const
{
    // Clearing first means a missing item yields an empty string and 0.
    text.Empty();
    if (CWnd* item = GetDlgItem(id))
        item->GetWindowText(text);
    return text.GetLength();
}

void CWnd::CheckDlgButton(int id, UINT check) { ::SendDlgItemMessageW(m_hWnd, id, BM_SETCHECK, check, 0); }
UINT CWnd::IsDlgButtonChecked(int id) const
{
    return static_cast<UINT>(::SendDlgItemMessageW(m_hWnd, id, BM_GETCHECK, 0, 0));
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ::SendDlgItemMessageW(m_hWnd, id, msg, wParam, lParam);
}
void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }

void CWnd::GetWindowText(CString& text) const
{
    // The buffer holds one more character than the reported length, for the terminator, and is
    // then trimmed to the length; an empty title gives an empty string.
    const int n = ::GetWindowTextLengthW(m_hWnd);
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    ::GetWindowTextW(m_hWnd, buf.data(), n + 1);
    buf.resize(static_cast<size_t>(n));
    text = CString(buf);
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    // A null insertAfter means HWND_TOP.
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : HWND_TOP, x, y, cx, cy, flags);
}

void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::ScreenToClient(LPRECT rect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
    if (GetExStyle() & WS_EX_LAYOUTRTL)
        std::swap(rect->left, rect->right);
}
void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
void CWnd::ClientToScreen(LPRECT rect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
    if (GetExStyle() & WS_EX_LAYOUTRTL)
        std::swap(rect->left, rect->right);
}
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* parent) { return FromHandle(::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr)); }
CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
void CWnd::SetOwner(CWnd* owner)
{
    ::SetWindowLongPtrW(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner ? owner->m_hWnd : nullptr));
}
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    const DWORD old = GetStyle();
    // Example: old 0x0B, remove 0x02 and add 0x10 gives (0x0B & ~0x02) | 0x10 = 0x19. An unchanged
    // word returns FALSE without writing.
    const DWORD now = (old & ~remove) | add;
    if (now == old)
        return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(now));
    // A nonzero flags value (such as SWP_FRAMECHANGED) makes the system re-apply the frame; with 0
    // only the style word changes.
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    const DWORD old = GetExStyle();
    // Same computation and rule as ModifyStyle, applied to the extended style word.
    const DWORD now = (old & ~remove) | add;
    if (now == old)
        return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(now));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT rect, void* region, UINT flags) { return ::RedrawWindow(m_hWnd, rect, region, flags); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    // Gives the requested id back on success and 0 on failure.
    return ::SetTimer(m_hWnd, id, elapse, proc) ? id : 0;
}
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, msg, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageW(m_hWnd, msg, wParam, lParam);
}
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }

void CWnd::CenterWindow(CWnd* alternate)
{
    RECT me;
    ::GetWindowRect(m_hWnd, &me);
    // The target is alternate, else the owner. With neither, or when the target is hidden or
    // minimized, the work area is used instead (of the target's nearest monitor, or of the primary
    // monitor without a target).
    HWND over = alternate ? alternate->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    RECT area;
    HMONITOR mon = over ? ::MonitorFromWindow(over, MONITOR_DEFAULTTONEAREST)
                        : ::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi;
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(mon, &mi);
    if (over && ::IsWindowVisible(over) && !::IsIconic(over))
        ::GetWindowRect(over, &area);
    else
        area = mi.rcWork;
    const int w = me.right - me.left, h = me.bottom - me.top;
    // Example: a 400x300 window over a work area 0..1920 by 0..1040 lands at x=760, y=370.
    int x = (area.left + area.right - w) / 2, y = (area.top + area.bottom - h) / 2;
    // Kept inside the work area of the monitor.
    x = std::max<int>(mi.rcWork.left, std::min<int>(x, mi.rcWork.right - w));
    y = std::max<int>(mi.rcWork.top, std::min<int>(y, mi.rcWork.bottom - h));
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_SETICON, big ? 1 : 0, reinterpret_cast<LPARAM>(icon)));
}
void CWnd::SetFont(HFONT font, BOOL redraw)
{
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}
CDC* CWnd::GetDC()
{
    HDC hdc = ::GetDC(m_hWnd);
    if (!hdc)
        return nullptr;
    // The CDC is heap-allocated; ReleaseDC both returns the DC to the system and deletes the
    // object, so each GetDC needs a ReleaseDC on the same window.
    auto* dc = new CDC;
    dc->Attach(hdc);
    return dc;
}

int CWnd::ReleaseDC(CDC* dc)
{
    if (!dc)
        return 0;
    // Detaching before the delete keeps the CDC's destructor away from the handle just handed
    // back.
    const int r = ::ReleaseDC(m_hWnd, dc->Detach());
    delete dc;
    return r;
}

HFONT CWnd::GetFont() const { return reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)); }

CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
CWnd* CWnd::FindWindow(LPCWSTR className, LPCWSTR windowName)
{
    return FromHandle(::FindWindowW(className, windowName));
}
CWnd* CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }

// Pumps every thread message, not only this window's, until EndModalLoop stops it or the window is
// destroyed. Each message is pre-translated over the tree of its own root owner.
int CWnd::RunModalLoop()
{
    m_bInModalLoop = true;
    m_bContinueModal = true;
    // The handle is copied because the object is detached when its window goes, and IsWindow must
    // still test the original window.
    HWND self = m_hWnd;
    while (ContinueModal() && ::IsWindow(self)) {
        MSG msg;
        // WM_QUIT ends this loop and is posted again, so an enclosing loop such as CWinApp::Run
        // also ends with the same code.
        if (!::GetMessageW(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        HWND stop = ::GetAncestor(msg.hwnd, GA_ROOTOWNER);
        if (!WalkPreTranslateTree(stop, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    m_bInModalLoop = false;
    // This is the value last given to EndModalLoop, or -1 if it was never called on this object.
    return m_nModalResult;
}

// Records the result and posts WM_NULL, which wakes a loop blocked in GetMessageW so it re-checks
// ContinueModal; repeat calls only replace the result.
void CWnd::EndModalLoop(int result)
{
    m_nModalResult = result;
    if (m_bContinueModal) {
        m_bContinueModal = false;
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    }
}

// Checked before each message; an override can end the loop on its own condition.
BOOL CWnd::ContinueModal() { return m_bContinueModal ? TRUE : FALSE; }
