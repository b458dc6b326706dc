// The dialog manager: templates, creation, the default dialog procedure, keyboard handling and modal loops.
#include "platform/window/DialogTemplate.h"

#include "platform/window/MenuBar.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/window/Display.h"
#include "platform/window/WindowCore.h"

using namespace platform::window::detail;

namespace platform::window {
namespace {

// Guards the template map. Register and Find both take it, and Find copies the template out, so no
// caller keeps a reference into the map once the lock is released.
std::mutex g_templatesMx;
// The map is built on first use and keyed by template id; operator[] in RegisterDialogTemplate
// means registering an id a second time overwrites the earlier template.
std::map<UINT, DialogTemplateDesc>& Templates()
{
    static std::map<UINT, DialogTemplateDesc> t;
    return t;
}

// The 6 x 13 base is scaled by the primary display's dpi from ScreenDpi. At 192 dpi, for example,
// the base units become 12 x 26.
SIZE BaseUnits()
{
    const int dpi = platform::display::ScreenDpi();
    return SIZE{MulDiv(6, dpi, 96), MulDiv(13, dpi, 96)};
}

// A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the base
// height. Size is scaled apart from position. At 96 dpi, x=10, cx=100 gives left 15 and right
// 15+150=165, and y=8, cy=16 gives top 13 and bottom 39.
RECT DluToPixels(int x, int y, int cx, int cy)
{
    const SIZE b = BaseUnits();
    const int l = MulDiv(x, b.cx, 4), t = MulDiv(y, b.cy, 8);
    return RECT{l, t, l + MulDiv(cx, b.cx, 4), t + MulDiv(cy, b.cy, 8)};
}

}  // namespace

void KeepInsideWorkArea(HWND dialog)
{
    // Child dialogs stay where their parent puts them and a dead handle is ignored; only top-level
    // windows are moved.
    if (!IsWindow(dialog) || (GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD))
        return;
    RECT r;
    GetWindowRect(dialog, &r);
    // The monitor the dialog mostly covers; one that lies off every monitor goes to its owner's.
    HMONITOR m = MonitorFromRect(&r, MONITOR_DEFAULTTONULL);
    // With no owner, MonitorFromPoint at the origin picks the monitor holding (0,0), or else the
    // primary.
    if (!m) {
        HWND owner = GetWindow(dialog, GW_OWNER);
        m = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)
                  : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    }
    MONITORINFO mi;
    mi.cbSize = sizeof(mi);
    // If the monitor cannot be described, the dialog is left where it is.
    if (!GetMonitorInfoW(m, &mi))
        return;
    const RECT& a = mi.rcWork;
    // With a work area 0..1920 and a dialog 400 wide at left 1700: min(1700, 1520)=1520, then
    // max(0, 1520)=1520, so the dialog moves left by 180. A dialog 2000 wide gets min(left, -80)
    // and then max(0, ...)=0, so its left edge is pinned to the area.
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The caption and the top left corner win when the dialog is larger than the area.
    const int x = std::max<int>(a.left, std::min<int>(r.left, a.right - w));
    const int y = std::max<int>(a.top, std::min<int>(r.top, a.bottom - h));
    // SetWindowPos is only called when a coordinate changed, and it keeps the size, z-order and
    // activation.
    if (x != r.left || y != r.top)
        SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RegisterDialogTemplate(UINT id, const DialogTemplateDesc& desc)
{
    std::lock_guard<std::mutex> lock(g_templatesMx);
    Templates()[id] = desc;
}

// For an unknown id it returns false and leaves out untouched.
bool FindDialogTemplate(UINT id, DialogTemplateDesc& out)
{
    std::lock_guard<std::mutex> lock(g_templatesMx);
    auto it = Templates().find(id);
    if (it == Templates().end())
        return false;
    out = it->second;
    return true;
}

HWND CreateDialogFromTemplate(const DialogTemplateDesc& desc, HWND parent, DLGPROC proc, LPARAM init,
                              const DialogCreatedHook& created)
{
    // WS_VISIBLE is stripped so the window starts hidden. It is shown only after WM_INITDIALOG,
    // and only if the template asked for it.
    const DWORD style = desc.style & ~WS_VISIBLE;
    DWORD exStyle = desc.exStyle;
    // The DS_ styles are turned into their extended styles here so that AdjustWindowRectEx sizes
    // the right frame.
    if (desc.style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    if (desc.style & DS_CONTROL)
        exStyle |= WS_EX_CONTROLPARENT;
    // Only a dialog that is not a child gets a menu bar. Passing it to AdjustWindowRectEx adds the
    // bar's height, so the client area keeps the template's size.
    const bool withMenu = desc.menu != 0 && !(style & WS_CHILD);
    // AdjustWindowRectEx grows the rect outward. Taking pos from the adjusted rect therefore puts
    // the client area, not the frame, at the template's x and y.
    RECT r = DluToPixels(desc.x, desc.y, desc.cx, desc.cy);
    AdjustWindowRectEx(&r, style, withMenu ? TRUE : FALSE, exStyle);
    const int w = r.right - r.left, h = r.bottom - r.top;
    POINT pos{r.left, r.top};
    // There are three placements: a child keeps its template position; DS_CENTER centres on a work
    // area; otherwise the position is relative to the parent's client origin unless DS_ABSALIGN
    // keeps it as screen coordinates.
    if ((style & WS_CHILD) && parent) {
        // child dialogs are placed in the parent's client area as given
    } else if (style & DS_CENTER) {
        HMONITOR m = parent ? MonitorFromWindow(parent, MONITOR_DEFAULTTONEAREST)
                            : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        MONITORINFO mi;
        mi.cbSize = sizeof(mi);
        GetMonitorInfoW(m, &mi);
        // For example, a work area 0..1920 and w=400 give left 0 + (1920-400)/2 = 760.
        pos = POINT{mi.rcWork.left + (mi.rcWork.right - mi.rcWork.left - w) / 2,
                    mi.rcWork.top + (mi.rcWork.bottom - mi.rcWork.top - h) / 2};
    } else if (parent && !(style & DS_ABSALIGN)) {
        POINT origin{0, 0};
        ClientToScreen(parent, &origin);
        pos.x += origin.x;
        pos.y += origin.y;
    }
    // Until DWLP_DLGPROC is set further down, DefDlgProcImpl finds no procedure. If the class
    // procedure is DefDlgProcW, creation-time messages therefore get only its defaults.
    HWND dlg = CreateWindowExW(exStyle, desc.className.c_str(), desc.caption.c_str(), style, pos.x, pos.y, w, h, parent, nullptr,
                               nullptr, nullptr);
    if (!dlg)
        return nullptr;
    if (withMenu)
        SetMenu(dlg, LoadMenuW(nullptr, MAKEINTRESOURCEW(desc.menu)));
    HWND firstTab = nullptr;
    // Controls are created in template order. WS_CHILD is always added, and the item id goes in
    // the menu argument, where a child window takes its control id.
    for (const auto& item : desc.items) {
        const RECT ir = DluToPixels(item.x, item.y, item.cx, item.cy);
        HWND c = CreateWindowExW(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                 ir.left, ir.top, ir.right - ir.left, ir.bottom - ir.top, dlg,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), nullptr, nullptr);
        // firstTab is the first control created that is visible, enabled and a tab stop. It is
        // sent as wParam of WM_INITDIALOG and receives focus afterwards.
        if (c && !firstTab && (item.style & WS_TABSTOP) && (item.style & WS_VISIBLE) && !(item.style & WS_DISABLED))
            firstTab = c;
    }
    SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (created)
        created(dlg);
    // The created hook or WM_INITDIALOG may destroy the dialog; both are checked so a dead handle
    // is never returned.
    if (!IsWindow(dlg))
        return nullptr;
    const LRESULT focus = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), init);
    if (!IsWindow(dlg))
        return nullptr;
    // This tests desc.style because the local style has WS_VISIBLE removed. A dialog that called
    // EndDialog during WM_INITDIALOG stays hidden.
    if ((desc.style & WS_VISIBLE) && !IsDialogEnded(dlg)) {
        KeepInsideWorkArea(dlg);
        ShowWindow(dlg, SW_SHOW);
    }
    // A nonzero WM_INITDIALOG result asks for the default focus. It is set only when the dialog is
    // visible, so a hidden dialog does not take focus.
    if (focus && firstTab && IsWindowVisible(dlg))
        SetFocus(firstTab);
    return dlg;
}

bool IsDialogEnded(HWND dialog, INT_PTR* result)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(dialog);
    // An unknown handle counts as ended, so a modal loop whose dialog was destroyed stops instead
    // of spinning.
    if (!w)
        return true;  // a destroyed dialog has ended its loop
    if (result)
        *result = w->dialogResult;
    return w->dialogEnded;
}

INT_PTR RunModalDialog(HWND dialog, const std::function<bool(MSG&)>& preTranslate)
{
    HWND owner = GetWindow(dialog, GW_OWNER);
    // The owner is disabled only if it was enabled, and ownerDisabledByModal records that.
    // EndDialog and the loop's exit then re-enable it, and an owner already disabled by an outer
    // modal loop is left disabled.
    const bool disable = owner && IsWindowEnabled(owner);
    if (disable) {
        EnableWindow(owner, FALSE);
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        if (Wnd* w = Find(dialog))
            w->ownerDisabledByModal = true;
    }
    // DialogBoxParamW creates its dialog hidden, so it is first shown here, after the owner has
    // been disabled.
    if (!IsDialogEnded(dialog) && !IsWindowVisible(dialog)) {
        KeepInsideWorkArea(dialog);
        ShowWindow(dialog, SW_SHOW);
    }
    // Ended is checked before each wait. EndDialog posts WM_NULL, so a GetMessageW blocked here
    // returns and the loop sees the flag.
    while (!IsDialogEnded(dialog)) {
        MSG msg;
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            // A quit ends every modal loop and goes on to the loop outside.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // preTranslate sees every message first, including those for other windows, and true
        // consumes the message.
        if (preTranslate && preTranslate(msg))
            continue;
        // IsDialogMessageW dispatches whatever belongs to the dialog itself and returns FALSE only
        // for other windows, which are dispatched here.
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // EndDialog clears the flag when it has already re-enabled the owner, so the owner is not
    // enabled twice. For a destroyed dialog, the fallback is whether this loop disabled the owner.
    bool stillDisabled = false;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        if (Wnd* w = Find(dialog)) {
            stillDisabled = w->ownerDisabledByModal;
            w->ownerDisabledByModal = false;
        } else {
            stillDisabled = disable;
        }
    }
    if (stillDisabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    // result stays -1 when the dialog is gone, because IsDialogEnded writes nothing for an unknown
    // handle.
    INT_PTR result = -1;
    IsDialogEnded(dialog, &result);
    // Activation goes back to the owner only if the dialog still holds it.
    if (owner && IsWindow(owner) && IsWindow(dialog) && GetActiveWindow() == dialog)
        SetActiveWindow(owner);
    return result;
}

}  // namespace platform::window

using namespace platform::window;

namespace platform::window::detail {

LRESULT DefDlgProcImpl(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(h, DWLP_DLGPROC));
    if (proc) {
        // DWLP_MSGRESULT is cleared before every call, so a handled message never returns a value
        // left over from an earlier one.
        SetWindowLongPtrW(h, DWLP_MSGRESULT, 0);
        const INT_PTR r = proc(h, msg, wp, lp);
        // A nonzero result means the procedure handled the message. For the listed messages that
        // value is itself the answer, for example a brush; for all others the answer is whatever
        // the procedure stored in DWLP_MSGRESULT.
        if (r) {
            switch (msg) {
            case WM_INITDIALOG:
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC:
            case WM_QUERYDRAGICON:
                return r;
            default:
                return GetWindowLongPtrW(h, DWLP_MSGRESULT);
            }
        }
    }
    // These defaults run when there is no procedure or it returned 0.
    switch (msg) {
    case WM_INITDIALOG:
        return 0;
    case WM_CLOSE:
        // Closing is turned into a posted IDCANCEL command, so the dialog procedure decides
        // whether the dialog ends.
        PostMessageW(h, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(h, IDCANCEL)));
        return 0;
    case WM_ERASEBKGND:
        // Returns 1 without calling DefWindowProcW, so no default background is painted here.
        return 1;
    case DM_GETDEFID:
        // When no DM_GETDEFID handler answers, IDOK is the default button, but only if such a
        // control exists.
        if (GetDlgItem(h, IDOK))
            return MAKELRESULT(IDOK, DC_HASDEFID);
        return 0;
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace platform::window::detail

LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return platform::window::detail::DefDlgProcImpl(dialog, msg, wParam, lParam);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    // EndDialog only marks the dialog ended and stores the result; it neither destroys the dialog
    // nor leaves the loop directly.
    auto& s = S();
    HWND owner = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(dialog);
        if (!w)
            return FALSE;
        w->dialogEnded = true;
        w->dialogResult = result;
        // Only an owner that the modal loop disabled is enabled again; a modeless dialog leaves it alone.
        if (w->ownerDisabledByModal) {
            owner = w->owner;
            w->ownerDisabledByModal = false;
        }
    }
    // The owner comes back first so that hiding the dialog hands the activation to it.
    if (owner)
        EnableWindow(owner, TRUE);
    ShowWindow(dialog, SW_HIDE);
    // WM_NULL wakes a modal loop blocked in GetMessageW, so it rechecks IsDialogEnded.
    PostMessageW(dialog, WM_NULL, 0, 0);
    return TRUE;
}

BOOL IsDialogMessageW(HWND dialog, LPMSG msg)
{
    // Only messages for the dialog or one of its descendants are taken; any other message returns
    // FALSE untouched.
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // WM_GETDLGCODE lets the focused control claim keys. DLGC_WANTALLKEYS or DLGC_WANTMESSAGE
        // skips all of the keyboard handling below.
        const LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
            switch (msg->wParam) {
            case VK_ESCAPE:
                // Escape sends IDCANCEL synchronously, with the Cancel button's handle, or null if
                // there is none.
                SendMessageW(dialog, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                return TRUE;
            case VK_RETURN: {
                const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
                // If DM_GETDEFID does not report DC_HASDEFID, Return falls back to IDOK.
                const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
                return TRUE;
            }
            case VK_TAB:
                if (!(code & DLGC_WANTTAB)) {
                    // Focus moves to the next visible, enabled control with WS_TABSTOP, wrapping around.
                    std::vector<HWND> kids;
                    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                        kids.push_back(c);
                    const bool back = GetKeyState(VK_SHIFT) < 0;
                    HWND focus = GetFocus();
                    const size_t n = kids.size();
                    // If the focus is not among the direct children, the search starts from the
                    // first child.
                    size_t start = 0;
                    for (size_t i = 0; i < n; ++i)
                        if (kids[i] == focus)
                            start = i;
                    for (size_t k = 1; k <= n; ++k) {
                        // With n=4 and start=1, going forward k=3 gives (1+3)%4=0, which wraps.
                        // Going back, k=1 gives (1+4-1)%4=0 and k=2 gives 3. At k=n either
                        // direction reaches start itself, so a lone tab stop keeps the focus.
                        HWND c = kids[(back ? start + n - k % n : start + k) % n];
                        const LONG st = GetWindowLongW(c, GWL_STYLE);
                        if ((st & WS_TABSTOP) && (st & WS_VISIBLE) && !(st & WS_DISABLED)) {
                            SetFocus(c);
                            break;
                        }
                    }
                    return TRUE;
                }
                break;
            default:
                break;
            }
        }
    }
    // Every other message for the dialog is translated and dispatched here and TRUE is returned,
    // so the caller must not dispatch it again.
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

HWND CreateDialogParamW(HINSTANCE, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM init)
{
    DialogTemplateDesc desc;
    // Only integer resource ids are looked up; a string template name fails with nullptr.
    if (!IS_INTRESOURCE(templateName) ||
        !FindDialogTemplate(static_cast<UINT>(reinterpret_cast<uintptr_t>(templateName)), desc))
        return nullptr;
    return CreateDialogFromTemplate(desc, parent, proc, init);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM init)
{
    DialogTemplateDesc desc;
    if (!IS_INTRESOURCE(templateName) ||
        !FindDialogTemplate(static_cast<UINT>(reinterpret_cast<uintptr_t>(templateName)), desc))
        return -1;
    // WS_VISIBLE is stripped so RunModalDialog shows the dialog after the owner is disabled.
    desc.style &= ~WS_VISIBLE;
    HWND dlg = CreateDialogFromTemplate(desc, parent, proc, init);
    if (!dlg)
        return -1;
    const INT_PTR r = RunModalDialog(dlg);
    // The dialog is destroyed after the loop unless the dialog procedure already destroyed it.
    if (IsWindow(dlg))
        DestroyWindow(dlg);
    (void)instance;
    return r;
}

// The dialog handle is ignored: every dialog uses the same dpi-scaled base units. Each edge is
// scaled on its own, so at 96 dpi {10,8,110,24} becomes {15,13,165,39}.
BOOL MapDialogRect(HWND, LPRECT rect)
{
    if (!rect)
        return FALSE;
    const SIZE b = BaseUnits();
    rect->left = MulDiv(rect->left, b.cx, 4);
    rect->right = MulDiv(rect->right, b.cx, 4);
    rect->top = MulDiv(rect->top, b.cy, 8);
    rect->bottom = MulDiv(rect->bottom, b.cy, 8);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    const SIZE b = BaseUnits();
    // Width goes in the low word and height in the high word, for example 6 and 13 at 96 dpi.
    return MAKELONG(b.cx, b.cy);
}
