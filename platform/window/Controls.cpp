// The built-in controls: button (push, check, radio, owner-drawn), static, edit, list box, combo box, trackbar
// and tooltip. They keep their state per window and notify their parent as the system's controls do.
#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "platform/base/NoCase.h"
#include "platform/gdi/Gdi.h"
#include "platform/system/Clipboard.h"
#include "platform/system/GlobalMemory.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/Display.h"
#include "platform/window/TooltipHover.h"
#include "platform/window/WindowCore.h"

using namespace platform::window::detail;

namespace {

// Returns the window's control state, creating a T on the first request; the type made first
// decides what later casts see, so each class must always ask for the same T. The pointer is
// returned after the window lock is released, and null for an unknown window.
template <class T>
T* Ctl(HWND h)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    if (!w)
        return nullptr;
    if (!w->control)
        w->control = std::make_unique<T>();
    return static_cast<T*>(w->control.get());
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); }

// Sends WM_COMMAND synchronously, control id in the low word and notification code in the high
// word; a control without a parent notifies nobody.
void Notify(HWND h, UINT code)
{
    HWND parent = GetParent(h);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

// Paints a text control as the system does: the parent picks the background brush through WM_CTLCOLOR*, the text
// goes on top in the control's alignment (and reading order).
void PaintTextControl(HWND h, UINT ctlColorMsg, int defaultColor, UINT format, bool frame, const std::wstring* shown)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (dc) {
        RECT rc;
        GetClientRect(h, &rc);
        HWND parent = GetParent(h);
        // Transparent background mode so the text lies over whatever brush filled the client area.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, ctlColorMsg, reinterpret_cast<WPARAM>(dc),
                                                                    reinterpret_cast<LPARAM>(h)))
                            : nullptr;
        // A non-null brush from the parent's WM_CTLCOLOR* answer is used as it is and not deleted;
        // without one, or without a parent, a temporary brush of `defaultColor` is made and
        // deleted here.
        if (brush) {
            FillRect(dc, &rc, brush);
        } else {
            HBRUSH own = CreateSolidBrush(GetSysColor(defaultColor));
            FillRect(dc, &rc, own);
            DeleteObject(own);
        }
        if (frame) {
            HBRUSH edge = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
            FrameRect(dc, &rc, edge);
            DeleteObject(edge);
        }
        std::wstring text;
        // `shown` lets callers paint text other than the window's own, such as check markers or
        // password characters; without it the window text is read.
        if (shown) {
            text = *shown;
        } else {
            const int n = GetWindowTextLengthW(h);
            // The buffer has room for the terminator GetWindowTextW writes, then is trimmed back
            // to the n characters.
            text.assign(static_cast<size_t>(n) + 1, L'\0');
            GetWindowTextW(h, text.data(), n + 1);
            text.resize(static_cast<size_t>(n));
        }
        if (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_RTLREADING)
            format |= DT_RTLREADING;
        if (!text.empty()) {
            RECT tr = rc;
            // Text is inset 2 pixels horizontally and 1 vertically; EditCaretXs assumes the same
            // 2-pixel start when placing the caret.
            InflateRect(&tr, -2, -1);
            // The font the owner gave the control (WM_SETFONT), else the DC's own.
            const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0));
            // Only a font the control was given is selected and the previous one restored;
            // otherwise the DC's own font stays.
            const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, format);
            if (old)
                SelectObject(dc, old);
        }
    }
    EndPaint(h, &ps);
}

// A group box: a frame whose top edge runs through the middle of its caption, which sits near the left. Only the
// frame and the caption are drawn: the inside is the parent's, and the controls of the group lie in it.
void PaintGroupBox(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc)
        return;
    RECT rc;
    GetClientRect(h, &rc);
    HWND parent = GetParent(h);
    auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                                reinterpret_cast<LPARAM>(h)))
                        : nullptr;
    // The parent's static colour brush, or a temporary face-colour brush, paints the strip behind
    // the caption; only the temporary one is deleted at the end.
    HBRUSH own = brush ? nullptr : CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    auto font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    const int n = GetWindowTextLengthW(h);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    GetWindowTextW(h, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    SIZE extent{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // The frame's top edge runs through the middle of the caption's height, e.g. 7 pixels down for
    // a 14-pixel-high caption.
    RECT frame{rc.left, rc.top + extent.cy / 2, rc.right, rc.bottom};
    HBRUSH edge = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FrameRect(dc, &frame, edge);
    DeleteObject(edge);
    if (!text.empty()) {
        // The strip starts 6 pixels in and is 4 pixels wider than the text, clipped to the right
        // edge; filling it hides the frame line behind the caption, which is drawn 2 pixels into
        // the strip.
        RECT tr{rc.left + 6, rc.top, std::min<LONG>(rc.left + 10 + extent.cx, rc.right), rc.top + extent.cy};
        FillRect(dc, &tr, brush ? brush : own);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        tr.left += 2;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
    if (oldFont)
        SelectObject(dc, oldFont);
    if (own)
        DeleteObject(own);
    EndPaint(h, &ps);
}

bool PrefixNoCase(const std::wstring& text, const std::wstring& prefix)
{
    // Case-insensitive prefix test; an empty prefix matches every text.
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// ---- button -----------------------------------------------------------------------------------------------

struct ButtonData : ControlData {
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE; the three-state cycle in ButtonClick relies
    // on them being 0, 1 and 2.
    int check = BST_UNCHECKED;
    // True from a press on the button until release or loss of capture; painted as pushed, and a
    // release counts as a click only while it is set.
    bool pushed = false;
    bool focus = false;
    // Slot 0 holds the bitmap and slot 1 the icon, as BM_SETIMAGE stores them.
    HANDLE image[2] = {nullptr, nullptr};
};

void ButtonClick(HWND h)
{
    ButtonData* b = Ctl<ButtonData>(h);
    if (!b)
        return;
    // Only the auto styles change their own check; plain check boxes, radio buttons and push
    // buttons just repaint and notify.
    const DWORD type = StyleOf(h) & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) {
        b->check = b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    } else if (type == BS_AUTO3STATE) {
        // Three-state cycle: unchecked, checked, indeterminate, then unchecked again.
        b->check = (b->check + 1) % 3;
    } else if (type == BS_AUTORADIOBUTTON) {
        // Checking one radio button of a group clears the others, the group running from the previous WS_GROUP.
        HWND parent = GetParent(h);
        // The siblings in z order, gathered before any BM_SETCHECK is sent.
        std::vector<HWND> kids;
        for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            kids.push_back(c);
        auto it = std::find(kids.begin(), kids.end(), h);
        if (it != kids.end()) {
            size_t first = static_cast<size_t>(it - kids.begin());
            // Walks back to the nearest sibling with WS_GROUP, or to the first child; e.g.
            // children A(WS_GROUP) B C D(WS_GROUP) E with h = C give the group A to C, and the
            // loop below stops at D.
            while (first > 0 && !(StyleOf(kids[first]) & WS_GROUP))
                --first;
            for (size_t i = first; i < kids.size(); ++i) {
                if (i > first && (StyleOf(kids[i]) & WS_GROUP))
                    break;
                // Only other auto radio buttons of the group are cleared; other controls in it
                // keep their state.
                if (kids[i] != h && (StyleOf(kids[i]) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessageW(kids[i], BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
        b->check = BST_CHECKED;
    }
    InvalidateRect(h, nullptr, FALSE);
    // BN_CLICKED goes to the parent for every button type, after the state has changed.
    Notify(h, BN_CLICKED);
}


// A BS_BITMAP push button shows its picture centred over the face, one pixel further while pushed.
void PaintButtonBitmap(HWND h, HBITMAP bitmap, bool pushed)
{
    BITMAP info{};
    // A handle GetObjectW cannot read as a bitmap draws nothing.
    if (!GetObjectW(bitmap, sizeof(info), &info))
        return;
    RECT rc;
    GetClientRect(h, &rc);
    HDC dc = GetDC(h);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    const int shift = pushed ? 1 : 0;
    // Centred on the client area and drawn on a separate DC over the face already painted; e.g. a
    // 16-pixel bitmap in a 40-pixel button starts at x 12, or 13 while pushed.
    BitBlt(dc, (rc.right - info.bmWidth) / 2 + shift, (rc.bottom - info.bmHeight) / 2 + shift, info.bmWidth,
           info.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    ReleaseDC(h, dc);
}

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case BM_GETCHECK:
        return Ctl<ButtonData>(h)->check;
    case BM_SETCHECK:
        Ctl<ButtonData>(h)->check = static_cast<int>(wp);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case BM_GETSTATE: {
        ButtonData* b = Ctl<ButtonData>(h);
        // The check state combined with the pushed and focus flags.
        return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focus ? BST_FOCUS : 0);
    }
    case BM_SETSTATE:
        Ctl<ButtonData>(h)->pushed = wp != 0;
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case BM_SETSTYLE:
        // Only the low 16 bits, the button style, are replaced; window styles in the high word
        // stay. A non-zero lParam repaints.
        SetWindowLongW(h, GWL_STYLE, static_cast<LONG>((StyleOf(h) & ~0xFFFFu) | (wp & 0xFFFFu)));
        if (lp)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case BM_CLICK:
        if (IsWindowEnabled(h))
            ButtonClick(h);
        return 0;
    case BM_SETIMAGE: {
        ButtonData* b = Ctl<ButtonData>(h);
        // Any type other than IMAGE_ICON uses the bitmap slot; the previous handle is returned and
        // not destroyed.
        HANDLE& slot = b->image[wp == IMAGE_ICON ? 1 : 0];
        HANDLE old = slot;
        slot = reinterpret_cast<HANDLE>(lp);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(Ctl<ButtonData>(h)->image[wp == IMAGE_ICON ? 1 : 0]);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The press captures the mouse so the release is seen even outside the button; the click
        // itself waits for WM_LBUTTONUP.
        Ctl<ButtonData>(h)->pushed = true;
        SetCapture(h);
        if (GetFocus() != h)
            SetFocus(h);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        ButtonData* b = Ctl<ButtonData>(h);
        const bool was = b->pushed;
        b->pushed = false;
        if (GetCapture() == h)
            ReleaseCapture();
        RECT rc;
        GetClientRect(h, &rc);
        const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // A click needs the press to have started on this button and the release to land inside
        // the client area; dragging off and releasing cancels it.
        if (was && PtInRect(&rc, pt))
            ButtonClick(h);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing capture to another window clears the pushed look without clicking.
        if (ButtonData* b = Ctl<ButtonData>(h); b && b->pushed) {
            b->pushed = false;
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_KEYUP:
        // Space clicks on release, not on press.
        if (wp == VK_SPACE)
            ButtonClick(h);
        return 0;
    case WM_SETFOCUS:
        Ctl<ButtonData>(h)->focus = true;
        // Buttons with BS_NOTIFY tell their parent about the focus.
        if (StyleOf(h) & BS_NOTIFY)
            Notify(h, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Ctl<ButtonData>(h)->focus = false;
        if (StyleOf(h) & BS_NOTIFY)
            Notify(h, BN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: {
        const DWORD type = StyleOf(h) & BS_TYPEMASK;
        // Tells the dialog manager which push button is the default and which controls are radio
        // buttons.
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON)
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return DLGC_BUTTON;
    }
    case WM_PAINT:
        // An owner-drawn button only fills a DRAWITEMSTRUCT; the parent draws everything into the
        // paint DC during WM_DRAWITEM.
        if ((StyleOf(h) & BS_TYPEMASK) == BS_OWNERDRAW) {
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            ButtonData* b = Ctl<ButtonData>(h);
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_BUTTON;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (b->pushed ? ODS_SELECTED : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED) |
                            (b->focus ? ODS_FOCUS : 0);
            dis.hwndItem = h;
            dis.hDC = ps.hdc;
            GetClientRect(h, &dis.rcItem);
            if (HWND parent = GetParent(h))
                SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            EndPaint(h, &ps);
            return 0;
        } else if ((StyleOf(h) & BS_TYPEMASK) == BS_GROUPBOX) {
            PaintGroupBox(h);
            return 0;
        } else {
            const DWORD type = StyleOf(h) & BS_TYPEMASK;
            const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
            ButtonData* b = Ctl<ButtonData>(h);
            std::wstring text;
            {
                const int n = GetWindowTextLengthW(h);
                text.assign(static_cast<size_t>(n) + 1, L'\0');
                GetWindowTextW(h, text.data(), n + 1);
                text.resize(static_cast<size_t>(n));
            }
            // Check boxes and radio buttons show their state in front of the text.
            if (!push && type != BS_GROUPBOX)
                text = (b->check == BST_CHECKED ? (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON ? L"(o) " : L"[x] ")
                                                : (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON ? L"( ) " : L"[ ] ")) +
                       text;
            // Push buttons get centred text and a frame, other types left-aligned text without
            // one; an indeterminate three-state box (check 2) shows the unchecked marker.
            PaintTextControl(h, WM_CTLCOLORBTN, COLOR_BTNFACE,
                             push ? DT_CENTER | DT_VCENTER | DT_SINGLELINE : DT_LEFT | DT_VCENTER | DT_SINGLELINE, push,
                             &text);
            // BS_BITMAP draws the picture after the text has been painted, over the centred
            // caption.
            if (push && (StyleOf(h) & BS_BITMAP) && b->image[0])
                PaintButtonBitmap(h, static_cast<HBITMAP>(b->image[0]), b->pushed);
            return 0;
        }
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

// ---- static -----------------------------------------------------------------------------------------------

struct StaticData : ControlData {
    // The handle from STM_SETIMAGE; it is stored and returned, and the painting below does not use
    // it.
    HANDLE image = nullptr;
};

LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case STM_SETIMAGE: {
        StaticData* d = Ctl<StaticData>(h);
        HANDLE old = d->image;
        d->image = reinterpret_cast<HANDLE>(lp);
        InvalidateRect(h, nullptr, TRUE);
        // Returns the previous handle without destroying it.
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(Ctl<StaticData>(h)->image);
    case WM_NCHITTEST:
        // A static without SS_NOTIFY lets the mouse through to its parent.
        return (StyleOf(h) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONUP:
        // Clicks reach a static only with SS_NOTIFY, since WM_NCHITTEST lets them through
        // otherwise.
        if (StyleOf(h) & SS_NOTIFY)
            Notify(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (StyleOf(h) & SS_NOTIFY)
            Notify(h, STN_DBLCLK);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_PAINT: {
        const DWORD type = StyleOf(h) & SS_TYPEMASK;
        if (type == SS_OWNERDRAW) {
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_STATIC;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
            dis.itemAction = ODA_DRAWENTIRE;
            dis.hwndItem = h;
            dis.hDC = ps.hdc;
            GetClientRect(h, &dis.rcItem);
            if (HWND parent = GetParent(h))
                SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            EndPaint(h, &ps);
            return 0;
        }
        // Text statics wrap at words; SS_CENTER and SS_RIGHT set the alignment and any other type
        // is drawn left-aligned.
        const UINT format = (type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT) | DT_WORDBREAK;
        PaintTextControl(h, WM_CTLCOLORSTATIC, COLOR_BTNFACE, format, false, nullptr);
        return 0;
    }
    case WM_SETTEXT: {
        // The default procedure stores the text first, then the whole control repaints.
        const LRESULT r = DefWindowProcW(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

// ---- edit -------------------------------------------------------------------------------------------------

struct EditData : ControlData {
    // selStart is the anchor and selEnd the caret; they may be in either order, and mouse and keys
    // move selEnd.
    int selStart = 0;
    int selEnd = 0;
    // Maximum length in characters; EM_LIMITTEXT with 0 sets this default back.
    int limit = 0x7FFFFFFE;
    // Non-zero: each character is shown as this one, and copying out is refused.
    wchar_t password = 0;
    // Set on the first message this control handles, so ES_PASSWORD applies its '*' once and a
    // later EM_SETPASSWORDCHAR is not overwritten.
    bool initialised = false;
    bool dragging = false;  // the left button selects while it is held
};

std::wstring TextOf(HWND h)
{
    // Reads the window text with room for the terminator, then trims to its length.
    const int n = GetWindowTextLengthW(h);
    std::wstring t(static_cast<size_t>(n) + 1, L'\0');
    GetWindowTextW(h, t.data(), n + 1);
    t.resize(static_cast<size_t>(n));
    return t;
}

void EditReplaceSel(HWND h, const std::wstring& insert, bool notify)
{
    EditData* e = Ctl<EditData>(h);
    const DWORD style = StyleOf(h);
    std::wstring t = TextOf(h);
    // The selection is put in order and clamped to the text, so a selection left past the end
    // after the text shrank still works.
    int a = std::clamp(std::min(e->selStart, e->selEnd), 0, static_cast<int>(t.size()));
    int b = std::clamp(std::max(e->selStart, e->selEnd), 0, static_cast<int>(t.size()));
    std::wstring ins = insert;
    if (style & ES_UPPERCASE)
        for (auto& c : ins)
            c = static_cast<wchar_t>(std::towupper(c));
    if (style & ES_LOWERCASE)
        for (auto& c : ins)
            c = static_cast<wchar_t>(std::towlower(c));
    // Room is the limit minus the text that remains once the selection goes; e.g. limit 10, text 8
    // with 2 selected gives room 4, so a 6-character insert is cut to 4 and EN_MAXTEXT is sent.
    const int room = e->limit - (static_cast<int>(t.size()) - (b - a));
    if (room < static_cast<int>(ins.size())) {
        // A negative room, text already over a lowered limit, inserts nothing.
        ins.resize(static_cast<size_t>(std::max(room, 0)));
        if (notify)
            Notify(h, EN_MAXTEXT);
    }
    t.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), ins);
    // DefWindowProcW stores the text directly, bypassing this control's WM_SETTEXT, which would
    // reset the selection to 0 and send its own notifications.
    DefWindowProcW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
    // The caret lands after the inserted text, with no selection.
    e->selStart = e->selEnd = a + static_cast<int>(ins.size());
    InvalidateRect(h, nullptr, TRUE);
    // Notifications go out only for the user's edits; EM_REPLACESEL passes false.
    if (notify) {
        Notify(h, EN_UPDATE);
        Notify(h, EN_CHANGE);
    }
}

// The text an edit shows (its password characters) and the x of each caret place in it, in client pixels: the
// text is drawn from 2 pixels in, as PaintTextControl draws it.
std::vector<int> EditCaretXs(HWND h, const std::wstring& shown)
{
    // Every place starts at x 2, which is also what a failed GetDC returns.
    std::vector<int> xs(shown.size() + 1, 2);
    HDC dc = GetDC(h);
    if (!dc)
        return xs;
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0));
    // Measured in the control's own font, so the places match what PaintTextControl draws.
    const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    for (size_t i = 1; i <= shown.size(); ++i) {
        SIZE sz{};
        GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(i), &sz);
        // Place i is 2 plus the width of the first i characters; e.g. "ab" with 7-pixel letters
        // gives 2, 9 and 16.
        xs[i] = 2 + sz.cx;
    }
    if (old)
        SelectObject(dc, old);
    ReleaseDC(h, dc);
    return xs;
}

std::wstring EditShown(HWND h, const EditData* e)
{
    std::wstring shown = TextOf(h);
    // Places are measured on what is seen, so a password edit uses its mask character.
    if (e->password)
        shown.assign(shown.size(), e->password);
    return shown;
}

// The caret place nearest to a client x.
int EditPlaceAt(HWND h, const EditData* e, int x)
{
    const std::vector<int> xs = EditCaretXs(h, EditShown(h, e));
    // Nearest place by distance; a tie keeps the earlier place, and an x past the text gives the
    // end.
    int best = 0;
    for (size_t i = 0; i < xs.size(); ++i)
        if (std::abs(xs[i] - x) < std::abs(xs[static_cast<size_t>(best)] - x))
            best = static_cast<int>(i);
    return best;
}

void EditCopy(HWND h, const EditData* e)
{
    const std::wstring t = TextOf(h);
    const int a = std::min(e->selStart, e->selEnd), b = std::max(e->selStart, e->selEnd);
    // Nothing is copied from a password edit or an empty selection; the clipboard then stays as it
    // was.
    if (e->password || a == b || !OpenClipboard(h))
        return;
    const std::wstring part = t.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
    EmptyClipboard();
    // The text goes into movable global memory with its terminator, as CF_UNICODETEXT expects;
    // after SetClipboardData the clipboard owns the block.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (part.size() + 1) * sizeof(wchar_t))) {
        if (auto* p = static_cast<wchar_t*>(GlobalLock(block))) {
            std::copy(part.c_str(), part.c_str() + part.size() + 1, p);
            GlobalUnlock(block);
            SetClipboardData(CF_UNICODETEXT, block);
        }
    }
    CloseClipboard();
}

void EditPaste(HWND h)
{
    // A read-only edit, or a clipboard that cannot be opened, ignores the paste.
    if ((StyleOf(h) & ES_READONLY) || !OpenClipboard(h))
        return;
    std::wstring text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(block))) {
            // The text is copied out before the block is unlocked and the clipboard closed.
            text = p;
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    // A single-line edit takes the first line.
    if (!(StyleOf(h) & ES_MULTILINE))
        text = text.substr(0, text.find_first_of(L"\r\n"));
    // Goes through EditReplaceSel so the case styles, the limit and the change notifications apply
    // as for typing.
    EditReplaceSel(h, text, true);
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // Creates the edit's state on the first message; an unknown window gets default handling.
    EditData* e = Ctl<EditData>(h);
    if (!e)
        return DefWindowProcW(h, msg, wp, lp);
    if (!e->initialised) {
        e->initialised = true;
        // ES_PASSWORD is read only here, so later style changes do not switch the mask character.
        if (StyleOf(h) & ES_PASSWORD)
            e->password = L'*';
    }
    switch (msg) {
    case WM_SETTEXT: {
        const LRESULT r = DefWindowProcW(h, msg, wp, lp);
        // Text set from outside collapses the selection to the start.
        e->selStart = e->selEnd = 0;
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, EN_UPDATE);
        Notify(h, EN_CHANGE);
        return r;
    }
    case EM_GETSEL:
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(e->selStart);
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(e->selEnd);
        // MAKELONG keeps 16 bits of each end; the DWORD out-parameters carry the full values.
        return MAKELONG(e->selStart, e->selEnd);
    case EM_SETSEL: {
        const int len = GetWindowTextLengthW(h);
        // wParam is read as a signed LONG so that -1 is seen as negative.
        int a = static_cast<int>(static_cast<LONG>(wp)), b = static_cast<int>(lp);
        if (a < 0) {
            e->selStart = e->selEnd = len;  // -1 removes the selection
            return 0;
        }
        // An end of -1 or past the text means the end; e.g. EM_SETSEL(0, -1) selects everything. A
        // start past the end is clamped to the length.
        if (b < 0 || b > len)
            b = len;
        e->selStart = std::min(a, len);
        e->selEnd = b;
        return 0;
    }
    case EM_REPLACESEL:
        EditReplaceSel(h, lp ? reinterpret_cast<LPCWSTR>(lp) : L"", false);
        return 0;
    case EM_LIMITTEXT:
        e->limit = wp ? static_cast<int>(wp) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return e->limit;
    case EM_SETPASSWORDCHAR:
        e->password = static_cast<wchar_t>(wp);
        return 0;
    case EM_GETPASSWORDCHAR:
        return e->password;
    case EM_SETREADONLY:
        SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(wp ? (StyleOf(h) | ES_READONLY) : (StyleOf(h) & ~ES_READONLY)));
        return TRUE;
    case EM_GETLINECOUNT: {
        const std::wstring t = TextOf(h);
        // Lines are counted by '\n'; an empty text counts as one line.
        return 1 + std::count(t.begin(), t.end(), L'\n');
    }
    case WM_CHAR: {
        if (StyleOf(h) & ES_READONLY)
            return 0;
        const wchar_t c = static_cast<wchar_t>(wp);
        if (c == 8) {
            // Backspace with no selection first widens the selection one character back, then
            // deletes it.
            if (e->selStart == e->selEnd && e->selStart > 0)
                --e->selStart;
            EditReplaceSel(h, L"", true);
        } else if (c == L'\r') {
            // Enter inserts "\r\n" only in a multiline edit with ES_WANTRETURN; otherwise it is
            // dropped here.
            if ((StyleOf(h) & ES_MULTILINE) && (StyleOf(h) & ES_WANTRETURN))
                EditReplaceSel(h, L"\r\n", true);
        } else if (c >= 0x20) {
            // Characters below space are ignored; ES_NUMBER accepts only the digits 0 to 9.
            if ((StyleOf(h) & ES_NUMBER) && !(c >= L'0' && c <= L'9'))
                return 0;
            EditReplaceSel(h, std::wstring(1, c), true);
        }
        return 0;
    }
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
        // DLGC_WANTALLKEYS keeps Enter in the edit instead of the dialog's default button.
        if ((StyleOf(h) & ES_MULTILINE) && (StyleOf(h) & ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_PAINT: {
        std::wstring shown = TextOf(h);
        if (e->password)
            shown.assign(shown.size(), e->password);
        const DWORD style = StyleOf(h);
        // ES_CENTER wins when both alignment styles are set.
        const UINT format = (style & ES_CENTER) ? DT_CENTER : (style & ES_RIGHT) ? DT_RIGHT : DT_LEFT;
        PaintTextControl(h, (style & ES_READONLY) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                         (style & ES_READONLY) ? COLOR_BTNFACE : COLOR_WINDOW,
                         format | ((style & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER), true, &shown);
        // A focused single-line, left-aligned edit shows its selection inverted, or its caret.
        if (GetFocus() == h && !(style & (ES_MULTILINE | ES_CENTER | ES_RIGHT))) {
            const std::vector<int> xs = EditCaretXs(h, shown);
            const int n = static_cast<int>(xs.size()) - 1;
            const int a = std::clamp(std::min(e->selStart, e->selEnd), 0, n);
            // Clamped to the shown length, which can be shorter than a selection left from earlier
            // text.
            const int b = std::clamp(std::max(e->selStart, e->selEnd), 0, n);
            RECT rc;
            GetClientRect(h, &rc);
            HDC dc = GetDC(h);
            if (dc) {
                // Inverted on a fresh DC after PaintTextControl has finished: a selection inverts
                // the span between its ends, a caret a 1-pixel column.
                RECT mark{xs[static_cast<size_t>(a)], rc.top + 2, a == b ? xs[static_cast<size_t>(a)] + 1 : xs[static_cast<size_t>(b)],
                          rc.bottom - 2};
                BitBlt(dc, mark.left, mark.top, mark.right - mark.left, mark.bottom - mark.top, nullptr, 0, 0, DSTINVERT);
                ReleaseDC(h, dc);
            }
        }
        return 0;
    }
    case WM_SETFOCUS:
        // Repaints because the caret and selection are drawn only while the edit has the focus.
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != h)
            SetFocus(h);
        const int at = EditPlaceAt(h, e, GET_X_LPARAM(lp));
        // Shift-click keeps the anchor and moves only the caret, widening the selection.
        if (!(wp & MK_SHIFT))
            e->selStart = at;
        e->selEnd = at;
        e->dragging = true;
        // Captured so a drag outside the control keeps moving the selection until release.
        SetCapture(h);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEMOVE:
        // Needs both the drag flag and the button still down, so a move after a missed release
        // does not select.
        if (e->dragging && (wp & MK_LBUTTON)) {
            const int at = EditPlaceAt(h, e, GET_X_LPARAM(lp));
            if (at != e->selEnd) {
                e->selEnd = at;
                InvalidateRect(h, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (e->dragging) {
            e->dragging = false;
            if (GetCapture() == h)
                ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Losing capture ends the drag so later moves do not select.
        e->dragging = false;
        return 0;
    case WM_LBUTTONDBLCLK:
        // A double click selects the whole text.
        e->selStart = 0;
        e->selEnd = GetWindowTextLengthW(h);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_KEYDOWN: {
        const int len = GetWindowTextLengthW(h);
        // The modifiers as they were when the key went down (see the layer's key input), else as they are now.
        const bool shift = (lp & (LPARAM{1} << 26)) || GetKeyState(VK_SHIFT) < 0;
        const bool ctrl = (lp & (LPARAM{1} << 25)) || GetKeyState(VK_CONTROL) < 0;
        int to = e->selEnd;
        switch (wp) {
        case VK_LEFT:
            // Left with a selection and no Shift collapses to its left end; otherwise the caret
            // moves one place, stopping at 0.
            to = (!shift && e->selStart != e->selEnd) ? std::min(e->selStart, e->selEnd) : std::max(0, to - 1);
            break;
        case VK_RIGHT:
            to = (!shift && e->selStart != e->selEnd) ? std::max(e->selStart, e->selEnd) : std::min(len, to + 1);
            break;
        case VK_HOME: to = 0; break;
        case VK_END: to = len; break;
        case VK_DELETE:
            if (StyleOf(h) & ES_READONLY)
                return 0;
            // Delete with no selection removes the character after the caret; at the end it
            // removes nothing.
            if (e->selStart == e->selEnd && e->selEnd < len)
                ++e->selEnd;
            EditReplaceSel(h, L"", true);
            return 0;
        case 'A':
            if (ctrl) {
                e->selStart = 0;
                e->selEnd = len;
                InvalidateRect(h, nullptr, TRUE);
            }
            return 0;
        case 'C':
        case VK_INSERT:
            // Ctrl+C and Ctrl+Insert copy; Shift+Insert pastes.
            if (ctrl)
                EditCopy(h, e);
            else if (wp == VK_INSERT && shift)
                EditPaste(h);
            return 0;
        case 'X':
            if (ctrl && !(StyleOf(h) & ES_READONLY)) {
                EditCopy(h, e);
                EditReplaceSel(h, L"", true);
            }
            return 0;
        case 'V':
            if (ctrl)
                EditPaste(h);
            return 0;
        default:
            // Any other key does nothing here; characters arrive as WM_CHAR.
            return 0;
        }
        // Movement keys land here: the caret moves to `to`, and without Shift the anchor follows
        // so the selection collapses.
        e->selEnd = to;
        if (!shift)
            e->selStart = to;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

// ---- list box and combo box -------------------------------------------------------------------------------

struct ListItem {
    std::wstring text;
    // The owner's value from LB_SETITEMDATA; 0 for a new entry.
    LPARAM data = 0;
    bool selected = false;  // lists with LBS_EXTENDEDSEL or LBS_MULTIPLESEL only
};

struct ListData : ControlData {
    std::vector<ListItem> items;
    // Index of the current entry, -1 for none; inserts and deletes keep it on the same item.
    int cur = -1;
    int anchor = -1;  // where a shift-click range starts in an extended-selection list
    int horizontalExtent = 0; // scrollable width in pixels, as the owner set it
    // Index of the first visible entry; rows are drawn from it at itemHeight pixels each.
    int top = 0;
    // One row height for every entry; LB_SETITEMHEIGHT accepts 1 to 255.
    int itemHeight = 16;
    // Set and cleared together with `drop`.
    bool dropped = false;
    // A combo box's open list: its own top-level window, the height the combo was made with, the entry under
    // the pointer or the keys, and the entry chosen when the list opened (Escape goes back to it).
    HWND drop = nullptr;
    int dropHeight = 0;
    int hot = -1;
    int openedAt = -1;
};

int ListInsert(ListData* d, int at, const std::wstring& text, bool sorted)
{
    // A sorted list ignores `at` and inserts after every entry that compares equal or less under
    // wcscmp, which is case-sensitive; e.g. adding "b" to a, b, c goes at 2.
    if (sorted) {
        at = 0;
        while (at < static_cast<int>(d->items.size()) && std::wcscmp(d->items[static_cast<size_t>(at)].text.c_str(), text.c_str()) <= 0)
            ++at;
    }
    // -1, or any index past the end, appends.
    if (at < 0 || at > static_cast<int>(d->items.size()))
        at = static_cast<int>(d->items.size());
    d->items.insert(d->items.begin() + at, ListItem{text, 0});
    // An insert at or before the current entry moves cur up with its item.
    if (d->cur >= at)
        ++d->cur;
    return at;
}

int ListFind(const ListData* d, int start, const std::wstring& text, bool exact)
{
    const int n = static_cast<int>(d->items.size());
    if (n == 0)
        return LB_ERR;
    // An out-of-range start, LB_ERR included, searches from the beginning.
    if (start < -1 || start >= n)
        start = -1;
    for (int k = 1; k <= n; ++k) {
        // Starts after `start` and wraps, trying each entry once with `start` itself last; e.g. 4
        // entries and start 2 try 3, 0, 1, 2.
        const int i = (start + k) % n;
        const auto& t = d->items[static_cast<size_t>(i)].text;
        if (exact ? EqualNoCase(t, text) : PrefixNoCase(t, text))
            return i;
    }
    return LB_ERR;
}

// Messages shared by both lists; `base` maps LB_ and CB_ numbers onto one another.
bool ListCommon(HWND h, ListData* d, UINT op, WPARAM wp, LPARAM lp, bool sorted, LRESULT& r)
{
    const int n = static_cast<int>(d->items.size());
    // wParam as a signed index, so -1 arrives as -1.
    const int idx = static_cast<int>(static_cast<INT_PTR>(wp));
    switch (op) {
    case LB_ADDSTRING:
        // A null string pointer adds an empty entry.
        r = ListInsert(d, -1, lp ? reinterpret_cast<LPCWSTR>(lp) : L"", sorted);
        return true;
    case LB_INSERTSTRING:
        // LB_INSERTSTRING never sorts, even in a sorted list.
        r = ListInsert(d, idx, lp ? reinterpret_cast<LPCWSTR>(lp) : L"", false);
        return true;
    case LB_DELETESTRING:
        if (idx < 0 || idx >= n) {
            r = LB_ERR;
            return true;
        }
        d->items.erase(d->items.begin() + idx);
        // Deleting the current entry leaves none current; deleting one before it moves cur down
        // with its item.
        if (d->cur == idx)
            d->cur = -1;
        else if (d->cur > idx)
            --d->cur;
        // Returns the number of entries left.
        r = static_cast<LRESULT>(d->items.size());
        return true;
    case LB_RESETCONTENT:
        d->items.clear();
        d->cur = -1;
        d->anchor = -1;
        d->top = 0;
        r = 0;
        return true;
    case LB_SETCURSEL:
        // -1 or any out-of-range index clears the current entry and returns LB_ERR.
        if (idx < -1 || idx >= n) {
            d->cur = -1;
            r = LB_ERR;
            return true;
        }
        d->cur = idx;
        r = idx;
        return true;
    case LB_GETCURSEL:
        r = d->cur;
        return true;
    case LB_GETTEXT:
        if (idx < 0 || idx >= n || !lp) {
            r = LB_ERR;
            return true;
        }
        // The caller's buffer must hold the text and its terminator; the length returned leaves
        // the terminator out.
        std::wcscpy(reinterpret_cast<LPWSTR>(lp), d->items[static_cast<size_t>(idx)].text.c_str());
        r = static_cast<LRESULT>(d->items[static_cast<size_t>(idx)].text.size());
        return true;
    case LB_GETTEXTLEN:
        r = (idx < 0 || idx >= n) ? LB_ERR : static_cast<LRESULT>(d->items[static_cast<size_t>(idx)].text.size());
        return true;
    case LB_GETCOUNT:
        r = n;
        return true;
    case LB_GETITEMDATA:
        r = (idx < 0 || idx >= n) ? LB_ERR : d->items[static_cast<size_t>(idx)].data;
        return true;
    case LB_SETITEMDATA:
        if (idx < 0 || idx >= n) {
            r = LB_ERR;
            return true;
        }
        d->items[static_cast<size_t>(idx)].data = lp;
        r = TRUE;
        return true;
    case LB_SETHORIZONTALEXTENT:
        d->horizontalExtent = static_cast<int>(wp);
        r = 0;
        return true;
    case LB_GETHORIZONTALEXTENT:
        r = d->horizontalExtent;
        return true;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        r = ListFind(d, idx, lp ? reinterpret_cast<LPCWSTR>(lp) : L"", op == LB_FINDSTRINGEXACT);
        return true;
    case LB_SELECTSTRING: {
        // Makes the first prefix match after `idx` current; with no match the current entry stays.
        const int f = ListFind(d, idx, lp ? reinterpret_cast<LPCWSTR>(lp) : L"", false);
        if (f != LB_ERR)
            d->cur = f;
        r = f;
        return true;
    }
    default:
        (void)h;
        // False lets the caller handle the message itself.
        return false;
    }
}

bool IsMultiSelectList(HWND h)
{
    // Either multi-selection style makes the items' `selected` flags the selection instead of
    // `cur`.
    return (StyleOf(h) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0;
}

bool IsListItemSelected(HWND h, const ListData* d, int i)
{
    return IsMultiSelectList(h) ? d->items[static_cast<size_t>(i)].selected : i == d->cur;
}

// A click on entry i of a multiple-selection list: LBS_MULTIPLESEL toggles it; LBS_EXTENDEDSEL selects it alone,
// toggles it with Ctrl and selects the range from the anchor with Shift.
void ClickMultiSelect(HWND h, ListData* d, int i, WPARAM keys)
{
    auto& items = d->items;
    if (StyleOf(h) & LBS_MULTIPLESEL) {
        items[static_cast<size_t>(i)].selected = !items[static_cast<size_t>(i)].selected;
    } else if ((keys & MK_SHIFT) && d->anchor >= 0 && d->anchor < static_cast<int>(items.size())) {
        if (!(keys & MK_CONTROL))
            for (ListItem& item : items)
                item.selected = false;
        // Selects every entry between anchor and click inclusive, in either direction, without
        // moving the anchor; e.g. anchor 5 and a click on 2 select 2 to 5. With Ctrl the earlier
        // selection stays too.
        for (int k = std::min(d->anchor, i); k <= std::max(d->anchor, i); ++k)
            items[static_cast<size_t>(k)].selected = true;
    } else if (keys & MK_CONTROL) {
        items[static_cast<size_t>(i)].selected = !items[static_cast<size_t>(i)].selected;
        d->anchor = i;
    } else {
        for (ListItem& item : items)
            item.selected = false;
        items[static_cast<size_t>(i)].selected = true;
        d->anchor = i;
    }
    // The clicked entry becomes current in every case.
    d->cur = i;
}

void ListPaint(HWND h, ListData* d)
{
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    const DWORD style = StyleOf(h);
    // Owner-drawn lists send one WM_DRAWITEM per visible entry; LBS_OWNERDRAWVARIABLE rows use the
    // same fixed height.
    if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
        RECT rc;
        GetClientRect(h, &rc);
        for (int i = d->top; i < static_cast<int>(d->items.size()); ++i) {
            const int y = (i - d->top) * d->itemHeight;
            // Stops at the first row that would start below the client area.
            if (y >= rc.bottom)
                break;
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_LISTBOX;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (IsListItemSelected(h, d, i) ? ODS_SELECTED : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
            dis.hwndItem = h;
            dis.hDC = ps.hdc;
            dis.rcItem = RECT{0, y, rc.right, y + d->itemHeight};
            dis.itemData = static_cast<ULONG_PTR>(d->items[static_cast<size_t>(i)].data);
            if (HWND parent = GetParent(h))
                SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
        // The owner draws the entries; the list itself fills the room below them.
        const int below = (static_cast<int>(d->items.size()) - d->top) * d->itemHeight;
        if (ps.hdc && below < rc.bottom) {
            // With top past the entries the height is negative and clamps to 0, so the whole area
            // is filled.
            RECT rest{0, std::max(below, 0), rc.right, rc.bottom};
            HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
            FillRect(ps.hdc, &rest, back);
            DeleteObject(back);
        }
    } else if (ps.hdc) {
        // A plain list: its entries in the control's font on the window colour, the current one highlighted.
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        FillRect(ps.hdc, &rc, back);
        DeleteObject(back);
        const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0));
        const HGDIOBJ old = font ? SelectObject(ps.hdc, font) : nullptr;
        SetBkMode(ps.hdc, TRANSPARENT);
        for (int i = d->top; i < static_cast<int>(d->items.size()); ++i) {
            const int y = (i - d->top) * d->itemHeight;
            if (y >= rc.bottom)
                break;
            RECT item{0, y, rc.right, y + d->itemHeight};
            // A multi-selection list highlights each selected entry; a single-selection list only
            // cur.
            const bool current = IsListItemSelected(h, d, i);
            if (current) {
                HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
                FillRect(ps.hdc, &item, highlight);
                DeleteObject(highlight);
            }
            SetTextColor(ps.hdc, GetSysColor(!IsWindowEnabled(h) ? COLOR_GRAYTEXT
                                             : current           ? COLOR_HIGHLIGHTTEXT
                                                                 : COLOR_WINDOWTEXT));
            const std::wstring& text = d->items[static_cast<size_t>(i)].text;
            item.left += 2;
            DrawTextW(ps.hdc, text.c_str(), static_cast<int>(text.size()), &item,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        if (old)
            SelectObject(ps.hdc, old);
        // WS_BORDER is drawn as a one-pixel frame on the client edge, over the entries.
        if (style & WS_BORDER) {
            HBRUSH edge = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
            FrameRect(ps.hdc, &rc, edge);
            DeleteObject(edge);
        }
    }
    EndPaint(h, &ps);
}

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ListData* d = Ctl<ListData>(h);
    if (!d)
        return DefWindowProcW(h, msg, wp, lp);
    LRESULT r = 0;
    // Messages from LB_ADDSTRING to LB_FINDSTRINGEXACT try ListCommon first; the ones it does not
    // handle, such as LB_SETSEL, fall through to the switch below.
    if (msg >= LB_ADDSTRING && msg <= LB_FINDSTRINGEXACT &&
        ListCommon(h, d, msg, wp, lp, (StyleOf(h) & LBS_SORT) != 0, r)) {
        // Queries leave the list as it is; every other handled message repaints it.
        if (msg != LB_GETCURSEL && msg != LB_GETTEXT && msg != LB_GETTEXTLEN && msg != LB_GETCOUNT &&
            msg != LB_GETITEMDATA && msg != LB_FINDSTRING && msg != LB_FINDSTRINGEXACT)
            InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    const int n = static_cast<int>(d->items.size());
    switch (msg) {
    case LB_SETSEL: {
        const int i = static_cast<int>(static_cast<INT_PTR>(lp));
        // Only multi-selection lists accept LB_SETSEL; index -1 sets or clears every entry and
        // leaves the anchor and current entry alone.
        if (!IsMultiSelectList(h) || i < -1 || i >= n)
            return LB_ERR;
        for (int k = 0; k < n; ++k)
            if (i == -1 || k == i)
                d->items[static_cast<size_t>(k)].selected = wp != 0;
        if (i >= 0)
            d->anchor = d->cur = i;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETSEL: {
        const int i = static_cast<int>(wp);
        if (i < 0 || i >= n)
            return LB_ERR;
        return IsListItemSelected(h, d, i) ? 1 : 0;
    }
    case LB_GETSELCOUNT:
        if (!IsMultiSelectList(h))
            return LB_ERR;
        return std::count_if(d->items.begin(), d->items.end(), [](const ListItem& item) { return item.selected; });
    case LB_GETSELITEMS: {
        // wParam is the capacity of the lParam array; at most that many indexes are written, in
        // ascending order.
        if (!IsMultiSelectList(h) || (!lp && wp > 0))
            return LB_ERR;
        auto* out = reinterpret_cast<int*>(lp);
        int written = 0;
        for (int k = 0; k < n && written < static_cast<int>(wp); ++k)
            if (d->items[static_cast<size_t>(k)].selected)
                out[written++] = k;
        return written;
    }
    case LB_GETTOPINDEX:
        return d->top;
    case LB_SETTOPINDEX:
        // The top index must name an entry; an empty list accepts only 0.
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= std::max(n, 1))
            return LB_ERR;
        d->top = static_cast<int>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_SETITEMHEIGHT:
        // Heights of 0 or over 255 are refused; a new height does not repaint by itself.
        if (LOWORD(lp) == 0 || LOWORD(lp) > 255)
            return LB_ERR;
        d->itemHeight = LOWORD(lp);
        return 0;
    case LB_GETITEMHEIGHT:
        return d->itemHeight;
    // The rectangle is relative to the top entry, so an entry scrolled above it gets a negative y.
    case LB_GETITEMRECT: {
        const int i = static_cast<int>(wp);
        if (i < 0 || i >= n || !lp)
            return LB_ERR;
        RECT rc;
        GetClientRect(h, &rc);
        *reinterpret_cast<RECT*>(lp) = RECT{0, (i - d->top) * d->itemHeight, rc.right, (i - d->top + 1) * d->itemHeight};
        return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != h)
            SetFocus(h);
        // The row under the pointer; e.g. top 3, y 40 and height 16 give entry 5.
        const int i = d->top + GET_Y_LPARAM(lp) / d->itemHeight;
        if (i >= 0 && i < n) {
            // A double click does not go through ClickMultiSelect, so it does not toggle again the
            // entry its press just set.
            bool changed = i != d->cur;
            if (IsMultiSelectList(h) && msg == WM_LBUTTONDOWN) {
                ClickMultiSelect(h, d, i, wp);
                changed = true;
            }
            d->cur = i;
            InvalidateRect(h, nullptr, TRUE);
            if (StyleOf(h) & LBS_NOTIFY) {
                // Every press sends LBN_SELCHANGE, even on the current entry; a double click sends
                // it only when the current entry changed, then LBN_DBLCLK.
                if (changed || msg == WM_LBUTTONDOWN)
                    Notify(h, LBN_SELCHANGE);
                if (msg == WM_LBUTTONDBLCLK)
                    Notify(h, LBN_DBLCLK);
            }
        }
        return 0;
    }
    case WM_KEYDOWN: {
        int i = d->cur;
        if (wp == VK_DOWN)
            i = std::min(n - 1, i + 1);
        else if (wp == VK_UP)
            i = std::max(0, i - 1);
        else if (wp == VK_HOME)
            i = 0;
        else if (wp == VK_END)
            i = n - 1;
        else
            return 0;
        if (i != d->cur && i >= 0) {
            // Keys act as an unmodified click: an extended-selection list selects the entry alone,
            // a LBS_MULTIPLESEL list toggles it.
            if (IsMultiSelectList(h))
                ClickMultiSelect(h, d, i, 0);
            d->cur = i;
            InvalidateRect(h, nullptr, TRUE);
            if (StyleOf(h) & LBS_NOTIFY)
                Notify(h, LBN_SELCHANGE);
        }
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        if (StyleOf(h) & LBS_NOTIFY)
            Notify(h, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (StyleOf(h) & LBS_NOTIFY)
            Notify(h, LBN_KILLFOCUS);
        return 0;
    case WM_PAINT:
        ListPaint(h, d);
        return 0;
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

UINT ComboToList(UINT msg)
{
    // Each combo message with a list twin maps to it; 0 means the combo handles the message
    // itself. CB_GETLBTEXT maps to LB_GETTEXT since both fill a caller buffer.
    switch (msg) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_RESETCONTENT: return LB_RESETCONTENT;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_SELECTSTRING: return LB_SELECTSTRING;
    case CB_SETCURSEL: return LB_SETCURSEL;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    default: return 0;
    }
}

void ComboSyncText(HWND h, ListData* d)
{
    // The field shows the current entry's text, or empty text with no current entry;
    // DefWindowProcW stores it without the combo's own handling.
    const std::wstring t = d->cur >= 0 ? d->items[static_cast<size_t>(d->cur)].text : L"";
    DefWindowProcW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
}

// The open list of a combo box: a top-level window above the others that keeps the mouse while it is open, so a
// click anywhere else closes it. It draws and picks the combo box's own entries.
constexpr int kComboVisibleItems = 30;

// The open list finds its combo box through GWLP_USERDATA, set when ComboOpenList makes it.
HWND ComboOfList(HWND list) { return reinterpret_cast<HWND>(GetWindowLongPtrW(list, GWLP_USERDATA)); }

void ComboCloseList(HWND combo, ListData* d, bool keep);

// Makes entry i the combo box's choice, as the user's: the field shows it and the parent hears CBN_SELCHANGE.
void ComboChoose(HWND combo, ListData* d, int i)
{
    const int n = static_cast<int>(d->items.size());
    // Choosing the entry already current does nothing, so no CBN_SELCHANGE goes out for it.
    if (i < 0 || i >= n || i == d->cur)
        return;
    d->cur = i;
    d->hot = i;
    ComboSyncText(combo, d);
    InvalidateRect(combo, nullptr, TRUE);
    if (d->drop) {
        // Scrolls the open list just enough to show i; e.g. 10 visible rows from top 0 and
        // choosing 12 set top to 3.
        const int visible = std::max(1, d->dropHeight / d->itemHeight);
        if (i < d->top)
            d->top = i;
        else if (i >= d->top + visible)
            d->top = i - visible + 1;
        InvalidateRect(d->drop, nullptr, TRUE);
    }
    Notify(combo, CBN_SELCHANGE);
}

void ComboOpenList(HWND combo, ListData* d)
{
    if (d->drop || !IsWindowEnabled(combo))
        return;
    // CBN_DROPDOWN goes out before the entries are counted, so the parent can still fill them.
    Notify(combo, CBN_DROPDOWN);
    RECT field;
    GetWindowRect(combo, &field);
    const int n = static_cast<int>(d->items.size());
    // Between 1 and kComboVisibleItems rows; an empty combo still opens one row high.
    const int rows = std::clamp(n, 1, kComboVisibleItems);
    // The 2 extra pixels are the border; dropHeight takes them off again for the rows.
    int height = rows * d->itemHeight + 2;
    MONITORINFO mi;
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromRect(&field, MONITOR_DEFAULTTONEAREST), &mi);
    const RECT& area = mi.rcWork;
    // Below the field, or above it when the room below is too small; never taller than the room it gets.
    const int below = area.bottom - field.bottom, above = field.top - area.top;
    // Opens upward only when the list does not fit below and there is more room above; e.g. 402
    // pixels wanted with 100 below and 300 above opens up, 300 high.
    const bool up = below < height && above > below;
    height = std::min(height, std::max(d->itemHeight + 2, up ? above : below));
    const int y = up ? field.top - height : field.bottom;
    // The left edge is clamped so the whole width stays inside the work area, and never left of
    // it.
    const int x = std::clamp<int>(field.left, area.left, std::max<int>(area.left, area.right - (field.right - field.left)));
    d->dropHeight = height - 2;
    d->hot = d->cur;
    d->openedAt = d->cur;
    const int visible = std::max(1, d->dropHeight / d->itemHeight);
    // Scrolls so the current entry sits near the middle; e.g. cur 20 with 10 visible of 50 entries
    // gives top 15.
    d->top = std::clamp(d->cur - visible / 2, 0, std::max(0, n - visible));
    // A topmost tool window that does not activate, owned by the combo's top-level window, so it
    // floats above the dialog without taking activation.
    HWND list = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"ComboLBox", L"",
                                WS_POPUP | WS_BORDER, x, y, field.right - field.left, height,
                                GetAncestor(combo, GA_ROOT), nullptr, nullptr, nullptr);
    if (!list)
        return;
    // Linked before it is shown, since ComboListProc gives default handling until d->drop is this
    // window.
    SetWindowLongPtrW(list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(combo));
    d->drop = list;
    d->dropped = true;
    if (GetFocus() != combo)
        SetFocus(combo);
    ShowWindow(list, SW_SHOWNA);
    // The list keeps the mouse, so ComboListProc sees a press anywhere and can close the list.
    SetCapture(list);
    InvalidateRect(combo, nullptr, TRUE);
}

// Closes the open list; `keep` confirms the entry shown (Enter, a click), otherwise the choice goes back to the
// one the list opened with (Escape).
void ComboCloseList(HWND combo, ListData* d, bool keep)
{
    if (!d->drop)
        return;
    HWND list = d->drop;
    // The link is cleared before the window is destroyed, so the list's own messages meanwhile,
    // WM_CAPTURECHANGED included, fail ComboListProc's d->drop check.
    d->drop = nullptr;
    d->dropped = false;
    if (GetCapture() == list)
        ReleaseCapture();
    DestroyWindow(list);
    // Cancelling goes back to the entry the list opened with through ComboChoose, which sends
    // CBN_SELCHANGE for that change.
    if (!keep && d->openedAt != d->cur && d->openedAt >= 0)
        ComboChoose(combo, d, d->openedAt);
    // Then CBN_SELENDOK or CBN_SELENDCANCEL, then CBN_CLOSEUP, in that order.
    Notify(combo, keep ? CBN_SELENDOK : CBN_SELENDCANCEL);
    Notify(combo, CBN_CLOSEUP);
    InvalidateRect(combo, nullptr, TRUE);
}

LRESULT ComboListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND combo = ComboOfList(h);
    ListData* d = combo && IsWindow(combo) ? Ctl<ListData>(combo) : nullptr;
    // A list no longer linked, closed or with its combo gone, gets default handling.
    if (!d || d->drop != h)
        return DefWindowProcW(h, msg, wp, lp);
    const int n = static_cast<int>(d->items.size());
    RECT rc;
    GetClientRect(h, &rc);
    auto at = [&](LPARAM p) {
        const POINT pt{GET_X_LPARAM(p), GET_Y_LPARAM(p)};
        if (!PtInRect(&rc, pt))
            return -2;  // outside the list
        const int i = d->top + pt.y / d->itemHeight;
        // -1 for a point in the list below the last entry; -2 is outside it.
        return i < n ? i : -1;
    };
    switch (msg) {
    case WM_MOUSEACTIVATE:
        // Clicks must not activate the list, so the dialog stays active and the combo keeps the
        // focus.
        return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
        const int i = at(lp);
        if (i >= 0 && i != d->hot) {
            d->hot = i;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        const int i = at(lp);
        if (i == -2) {
            // A press anywhere else (the combo's own field too) closes the list, keeping the choice made.
            ComboCloseList(combo, d, true);
            return 0;
        }
        if (i >= 0 && msg != WM_RBUTTONDOWN)
            ComboChoose(combo, d, i);
        return 0;
    }
    case WM_LBUTTONUP: {
        const int i = at(lp);
        // Only a release over an entry closes the list, so the release of the press that opened
        // it, over the field, leaves it open.
        if (i >= 0)
            ComboCloseList(combo, d, true);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Each notch scrolls 3 rows, a positive delta upward; e.g. delta 240 gives -2 steps, top
        // down by 6.
        const int steps = -static_cast<short>(HIWORD(wp)) / WHEEL_DELTA;
        const int visible = std::max(1, d->dropHeight / d->itemHeight);
        const int top = std::clamp(d->top + steps * 3, 0, std::max(0, n - visible));
        if (top != d->top) {
            d->top = top;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // When another window takes the capture the list is closed, keeping the choice; the close
        // is posted, so it runs after the capture change has finished.
        if (reinterpret_cast<HWND>(lp) != h)
            PostMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc) {
            HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
            FillRect(dc, &rc, back);
            DeleteObject(back);
            // The combo's font, so list and field match.
            const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0));
            const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
            SetBkMode(dc, TRANSPARENT);
            for (int i = d->top; i < n; ++i) {
                const int y = (i - d->top) * d->itemHeight;
                if (y >= rc.bottom)
                    break;
                RECT item{0, y, rc.right, y + d->itemHeight};
                // Only the hot entry is lit: the one under the pointer or last chosen.
                const bool lit = i == d->hot;
                if (lit) {
                    HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
                    FillRect(dc, &item, highlight);
                    DeleteObject(highlight);
                }
                SetTextColor(dc, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
                const std::wstring& text = d->items[static_cast<size_t>(i)].text;
                item.left += 3;
                DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &item,
                          DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            }
            if (old)
                SelectObject(dc, old);
        }
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

LRESULT ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ListData* d = Ctl<ListData>(h);
    if (!d)
        return DefWindowProcW(h, msg, wp, lp);
    // Mapped list messages run through ListCommon with the LB_ twin and the combo's own CBS_SORT.
    if (const UINT op = ComboToList(msg)) {
        LRESULT r = 0;
        ListCommon(h, d, op, wp, lp, (StyleOf(h) & CBS_SORT) != 0, r);
        // Changes that can move the current entry rewrite the field's text; adding or inserting
        // does not.
        if (op == LB_SETCURSEL || op == LB_SELECTSTRING || op == LB_RESETCONTENT || op == LB_DELETESTRING)
            ComboSyncText(h, d);
        if (op != LB_GETCURSEL && op != LB_GETTEXT && op != LB_GETTEXTLEN && op != LB_GETCOUNT &&
            op != LB_GETITEMDATA && op != LB_FINDSTRING && op != LB_FINDSTRINGEXACT) {
            InvalidateRect(h, nullptr, TRUE);
            // An open list repaints too, so its rows follow the change.
            if (d->drop)
                InvalidateRect(d->drop, nullptr, TRUE);
        }
        return r;
    }
    const int n = static_cast<int>(d->items.size());
    switch (msg) {
    case WM_CREATE: {
        // The height a combo box is made with is that of its open list; its window is the closed field.
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        // The create height is kept as the list's room; the window shrinks to one row plus 6
        // pixels, e.g. 22 pixels for a 16-pixel row.
        d->dropHeight = cs ? cs->cy : 0;
        const int field = d->itemHeight + 6;
        if (cs && cs->cy > field)
            SetWindowPos(h, nullptr, 0, 0, cs->cx, field, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case CB_SHOWDROPDOWN:
        if (wp)
            ComboOpenList(h, d);
        else
            ComboCloseList(h, d, true);
        // Returns TRUE whether the list opened, closed or was already so.
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return d->drop ? TRUE : FALSE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != h)
            SetFocus(h);
        // A press on the field opens the list, or closes it keeping the choice.
        if (d->drop)
            ComboCloseList(h, d, true);
        else
            ComboOpenList(h, d);
        return 0;
    case WM_MOUSEWHEEL: {
        // The wheel over the closed field steps through the entries.
        const int step = static_cast<short>(HIWORD(wp)) > 0 ? -1 : 1;
        if (n > 0)
            ComboChoose(h, d, std::clamp(d->cur < 0 ? 0 : d->cur + step, 0, n - 1));
        return 0;
    }
    case WM_SYSKEYDOWN:
        if (wp == VK_DOWN || wp == VK_UP) {
            d->drop ? ComboCloseList(h, d, true) : ComboOpenList(h, d);
            return 0;
        }
        return DefWindowProcW(h, msg, wp, lp);
    case WM_KEYDOWN: {
        int i = d->cur;
        // Page keys step by the rows the open list shows, or by 1 while it is closed.
        const int page = d->drop ? std::max(1, d->dropHeight / d->itemHeight) : 1;
        switch (wp) {
        case VK_F4:
            d->drop ? ComboCloseList(h, d, true) : ComboOpenList(h, d);
            return 0;
        case VK_RETURN:
            ComboCloseList(h, d, true);
            return 0;
        case VK_ESCAPE:
            ComboCloseList(h, d, false);
            return 0;
        case VK_DOWN: i = i + 1; break;
        case VK_UP: i = i - 1; break;
        case VK_NEXT: i = i + page; break;
        case VK_PRIOR: i = i - page; break;
        case VK_HOME: i = 0; break;
        case VK_END: i = n - 1; break;
        default: return 0;
        }
        // Steps clamp to the ends; ComboChoose ignores the entry already current, so Home on the
        // first entry sends nothing.
        if (n > 0)
            ComboChoose(h, d, std::clamp(i, 0, n - 1));
        return 0;
    }
    case WM_CHAR: {
        // A typed letter chooses the next entry that starts with it.
        if (wp < 0x20 || n == 0)
            return 0;
        const std::wstring prefix(1, static_cast<wchar_t>(wp));
        // The search starts after the current entry and wraps, so the same letter cycles through
        // its matches; e.g. "b" with Apple, Banana, Berry and Banana current chooses Berry.
        const int f = ListFind(d, d->cur, prefix, false);
        if (f != LB_ERR)
            ComboChoose(h, d, f);
        return 0;
    }
    case WM_KILLFOCUS:
        // Losing the focus closes the list, keeping the choice.
        ComboCloseList(h, d, true);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_ENABLE:
        // Disabling cancels an open list back to the entry it opened with.
        if (!wp)
            ComboCloseList(h, d, false);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_DESTROY:
        // The list is a separate top-level window, so it is destroyed here; the link is cleared
        // first, as in ComboCloseList, and no close notifications are sent.
        if (d->drop) {
            HWND list = d->drop;
            d->drop = nullptr;
            DestroyWindow(list);
        }
        return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE:
        // While the list is open, Enter and Escape close it instead of the dialog.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (d->drop ? DLGC_WANTALLKEYS : 0);
    case WM_PAINT: {
        // The closed field: the current text in a framed box with the drop-down arrow at the right.
        PaintTextControl(h, WM_CTLCOLOREDIT, COLOR_WINDOW, DT_LEFT | DT_VCENTER | DT_SINGLELINE, true, nullptr);
        RECT rc;
        GetClientRect(h, &rc);
        // Drawn on a separate DC after PaintTextControl has ended the paint.
        HDC dc = GetDC(h);
        HBRUSH ink = CreateSolidBrush(GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        // The arrow is four rows narrowing by one pixel each side, centred 10 pixels from the
        // right edge: widths 8, 6, 4 and 2.
        const int cx = rc.right - 10, cy = (rc.top + rc.bottom) / 2 - 2;
        for (int i = 0; i < 4; ++i) {
            RECT row{cx - 4 + i, cy + i, cx + 4 - i, cy + i + 1};
            FillRect(dc, &row, ink);
        }
        DeleteObject(ink);
        ReleaseDC(h, dc);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

// ---- trackbar ---------------------------------------------------------------------------------------------

struct TrackData : ControlData {
    int min = 0;
    int max = 100;
    int pos = 0;
    // page and line are the steps of the page and arrow keys; their setters return the previous
    // value.
    int page = 20;
    int line = 1;
};

void TrackNotify(HWND h, TrackData* t, int code)
{
    HWND parent = GetParent(h);
    if (!parent)
        return;
    // WM_VSCROLL for a vertical bar, else WM_HSCROLL; the position rides in the high word only for
    // the thumb codes.
    const UINT msg = (StyleOf(h) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(parent, msg, MAKEWPARAM(code, code == TB_THUMBPOSITION || code == TB_THUMBTRACK ? t->pos : 0),
                 reinterpret_cast<LPARAM>(h));
}

LRESULT TrackbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    TrackData* t = Ctl<TrackData>(h);
    if (!t)
        return DefWindowProcW(h, msg, wp, lp);
    // Keeps pos within [min, max]; a max below min leaves pos at min.
    auto clampPos = [&] { t->pos = std::clamp(t->pos, t->min, std::max(t->min, t->max)); };
    switch (msg) {
    case TBM_GETPOS: return t->pos;
    case TBM_GETRANGEMIN: return t->min;
    case TBM_GETRANGEMAX: return t->max;
    case TBM_SETPOS:
        t->pos = static_cast<int>(lp);
        clampPos();
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TBM_SETRANGE:
        // Both ends come as signed 16-bit halves of lParam; e.g. MAKELONG(-10, 10) gives min -10
        // and max 10.
        t->min = static_cast<short>(LOWORD(lp));
        t->max = static_cast<short>(HIWORD(lp));
        // Range changes clamp the position but do not repaint.
        clampPos();
        return 0;
    case TBM_SETRANGEMIN:
        t->min = static_cast<int>(lp);
        clampPos();
        return 0;
    case TBM_SETRANGEMAX:
        t->max = static_cast<int>(lp);
        clampPos();
        return 0;
    case TBM_SETPAGESIZE: {
        const int old = t->page;
        t->page = static_cast<int>(lp);
        return old;
    }
    case TBM_GETPAGESIZE: return t->page;
    case TBM_SETLINESIZE: {
        const int old = t->line;
        t->line = static_cast<int>(lp);
        return old;
    }
    case TBM_GETLINESIZE: return t->line;
    case WM_KEYDOWN: {
        int code;
        switch (wp) {
        case VK_LEFT:
        // Up and left step back by `line`, down and right forward; the clamped result is reported
        // with its code, then TB_ENDTRACK.
        case VK_UP: t->pos -= t->line; code = TB_LINEUP; break;
        case VK_RIGHT:
        case VK_DOWN: t->pos += t->line; code = TB_LINEDOWN; break;
        case VK_PRIOR: t->pos -= t->page; code = TB_PAGEUP; break;
        case VK_NEXT: t->pos += t->page; code = TB_PAGEDOWN; break;
        case VK_HOME: t->pos = t->min; code = TB_TOP; break;
        case VK_END: t->pos = t->max; code = TB_BOTTOM; break;
        default: return 0;
        }
        clampPos();
        TrackNotify(h, t, code);
        TrackNotify(h, t, TB_ENDTRACK);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // The thumb jumps to the clicked place; the channel leaves 8 pixels at either end.
        RECT rc;
        GetClientRect(h, &rc);
        const bool vert = (StyleOf(h) & TBS_VERT) != 0;
        const int length = (vert ? rc.bottom : rc.right) - 16;
        const int at = (vert ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp)) - 8;
        // A bar 16 pixels long or shorter keeps its position but still notifies.
        if (length > 0)
            t->pos = t->min + static_cast<int>((static_cast<long long>(at) * (t->max - t->min) + length / 2) / length);
        clampPos();
        if (GetFocus() != h)
            SetFocus(h);
        TrackNotify(h, t, TB_THUMBPOSITION);
        TrackNotify(h, t, TB_ENDTRACK);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

// ---- tooltip ----------------------------------------------------------------------------------------------

struct Tool {
    // The TOOLINFO flags as given, handed to the hover code and returned by TTM_GETTOOLINFOW.
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect;
    std::wstring text;
    // Set when the text is LPSTR_TEXTCALLBACKW; such a tool keeps an empty text here.
    bool callback = false;
};

struct TipData : ControlData {
    std::vector<Tool> tools;
    // Cleared by TTM_ACTIVATE(FALSE), which hides the tip; tracking then does not start.
    bool active = true;
    // -1 until TTM_SETMAXTIPWIDTH; passed to the hover and fit code.
    int maxWidth = -1;
    int relayed = 0;
    int tracking = -1;  // index of the tool shown by TTM_TRACKACTIVATE
};

int FindTool(TipData* d, const TOOLINFOW* ti)
{
    // A tool is known by its window and id pair; null info finds nothing.
    if (!ti)
        return -1;
    for (size_t i = 0; i < d->tools.size(); ++i)
        if (d->tools[i].hwnd == ti->hwnd && d->tools[i].id == ti->uId)
            return static_cast<int>(i);
    return -1;
}

void TipShowText(HWND h, TipData* d, int index)
{
    // Sets the tip window's own text through DefWindowProcW, to the tool's text or empty for -1.
    const std::wstring t = index >= 0 ? d->tools[static_cast<size_t>(index)].text : L"";
    DefWindowProcW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
}

LRESULT TooltipProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    TipData* d = Ctl<TipData>(h);
    if (!d)
        return DefWindowProcW(h, msg, wp, lp);
    // Read as a TOOLINFOW only in the cases that take one; TTM_TRACKPOSITION and
    // TTM_SETMAXTIPWIDTH read lParam as values.
    auto* ti = reinterpret_cast<TOOLINFOW*>(lp);
    if (msg == TTM_RELAYEVENT)
        ++d->relayed;
    // Showing on hover, painting and popping (TooltipHover.cpp).
    if (msg == TTM_RELAYEVENT || msg == TTM_UPDATE || msg == TTM_POP || msg == TTM_SETDELAYTIME || msg == WM_TIMER ||
        msg == WM_PAINT || msg == WM_NCDESTROY) {
        // The views point at the texts in d->tools and are built anew for each such message.
        std::vector<platform::window::detail::TipToolView> views;
        for (const Tool& t : d->tools)
            views.push_back({t.flags, t.hwnd, t.id, t.rect, &t.text});
        bool handled = false;
        const LRESULT r =
            platform::window::detail::TipHoverMessage(h, msg, wp, lp, views, d->active, d->maxWidth, handled);
        // Messages the hover code leaves unhandled go on to the switch below.
        if (handled)
            return r;
    }
    switch (msg) {
    case TTM_ADDTOOLW: {
        if (!ti)
            return FALSE;
        Tool t;
        t.flags = ti->uFlags;
        t.hwnd = ti->hwnd;
        t.id = ti->uId;
        t.rect = ti->rect;
        t.callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
        // Callback and resource-id texts are not copied, so such a tool's text stays empty.
        if (!t.callback && ti->lpszText && !IS_INTRESOURCE(ti->lpszText))
            t.text = ti->lpszText;
        const int existing = FindTool(d, ti);
        // Adding a tool with an existing window and id replaces it in place, keeping its index.
        if (existing >= 0)
            d->tools[static_cast<size_t>(existing)] = t;
        else
            d->tools.push_back(t);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        const int i = FindTool(d, ti);
        if (i >= 0) {
            d->tools.erase(d->tools.begin() + i);
            // Removing the tracked tool stops tracking; removing one before it moves the tracked
            // index down.
            if (d->tracking == i)
                d->tracking = -1;
            else if (d->tracking > i)
                --d->tracking;
        }
        return 0;
    }
    case TTM_NEWTOOLRECTW: {
        const int i = FindTool(d, ti);
        if (i >= 0)
            d->tools[static_cast<size_t>(i)].rect = ti->rect;
        return 0;
    }
    case TTM_UPDATETIPTEXTW:
    case TTM_SETTOOLINFOW: {
        const int i = FindTool(d, ti);
        // Callback and resource-id texts are ignored, so such an update changes nothing, flags
        // included.
        if (i >= 0 && ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(ti->lpszText)) {
            d->tools[static_cast<size_t>(i)].text = ti->lpszText;
            if (msg == TTM_SETTOOLINFOW)
                d->tools[static_cast<size_t>(i)].flags = ti->uFlags;
            // A tracked tool shows the new text at once and is resized to fit it.
            if (d->tracking == i) {
                TipShowText(h, d, i);
                platform::window::detail::TipFitToText(h, d->maxWidth);
            }
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(d->tools.size());
    case TTM_GETTEXTW: {
        const int i = FindTool(d, ti);
        if (i < 0 || !ti->lpszText)
            return 0;
        const std::wstring& t = d->tools[static_cast<size_t>(i)].text;
        // wParam is the buffer length in characters, 80 when zero; the text is cut to one less and
        // terminated, e.g. wParam 5 with "Hello world" writes "Hell".
        const size_t cap = wp ? static_cast<size_t>(wp) : 80;
        const size_t n = std::min(cap - 1, t.size());
        std::wmemcpy(ti->lpszText, t.data(), n);
        ti->lpszText[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLINFOW: {
        const int i = FindTool(d, ti);
        if (i < 0)
            return FALSE;
        // Only flags and rectangle are filled in; the text pointer is left as the caller set it.
        ti->uFlags = d->tools[static_cast<size_t>(i)].flags;
        ti->rect = d->tools[static_cast<size_t>(i)].rect;
        return TRUE;
    }
    case TTM_ACTIVATE:
        d->active = wp != 0;
        if (!d->active)
            ShowWindow(h, SW_HIDE);
        return 0;
    case TTM_TRACKACTIVATE: {
        const int i = FindTool(d, ti);
        // Tracking starts only for a known tool while the tip is active: its text is shown and
        // fitted, and the window shown topmost without activation. Activating an unknown tool does
        // nothing.
        if (wp && i >= 0 && d->active) {
            d->tracking = i;
            TipShowText(h, d, i);
            platform::window::detail::TipFitToText(h, d->maxWidth);
            SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        } else if (!wp) {
            d->tracking = -1;
            ShowWindow(h, SW_HIDE);
        }
        return 0;
    }
    case TTM_TRACKPOSITION:
        // Moves the tip to the screen point in lParam, two signed 16-bit halves.
        SetWindowPos(h, nullptr, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case TTM_SETMAXTIPWIDTH: {
        const int old = d->maxWidth;
        d->maxWidth = static_cast<int>(lp);
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return d->maxWidth;
    case WM_NCHITTEST:
        // The tip lets the mouse through, so hovering it does not take messages from the tool
        // beneath.
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace

namespace platform::window::detail {

void RegisterControlClassesLocked()
{
    // Registers each built-in class under the name programs pass to CreateWindowExW; ComboOpenList
    // itself creates "ComboLBox".
    AddBuiltinClassLocked(L"Button", ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC);
    AddBuiltinClassLocked(L"Static", StaticProc, CS_DBLCLKS | CS_PARENTDC);
    AddBuiltinClassLocked(L"Edit", EditProc, CS_DBLCLKS | CS_PARENTDC);
    AddBuiltinClassLocked(L"ListBox", ListBoxProc, CS_DBLCLKS | CS_PARENTDC);
    AddBuiltinClassLocked(L"ComboBox", ComboBoxProc, CS_DBLCLKS | CS_PARENTDC);
    AddBuiltinClassLocked(L"ComboLBox", ComboListProc, CS_DBLCLKS | CS_SAVEBITS);
    AddBuiltinClassLocked(L"msctls_trackbar32", TrackbarProc, CS_DBLCLKS);
    AddBuiltinClassLocked(L"tooltips_class32", TooltipProc, CS_DBLCLKS | CS_SAVEBITS);
    RegisterProgressClassLocked();
}

}  // namespace platform::window::detail

// Accepts any non-null request and does nothing more; the classes are registered by
// RegisterControlClassesLocked.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) { return icc ? TRUE : FALSE; }
