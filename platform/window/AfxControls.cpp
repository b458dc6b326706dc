/*
 * Wraps the standard controls as thin window classes. Each Create passes CreateEx its control's
 * window class with WS_CHILD added, the rectangle as position and size, the parent's handle and
 * the control id. The other members send one control message and cast the reply. CButton and
 * CListBox answer a reflected WM_DRAWITEM by calling DrawItem, and CToolTipCtrl builds TOOLINFOW
 * records that address a tool either by window and id or by the window itself.
 */
#include "platform/window/AfxControls.h"

namespace {
// Child windows take their control id in the HMENU slot; the id is widened to pointer size before
// the cast.
HMENU IdOf(UINT id) { return reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)); }
}  // namespace

// ---- CButton ----
BOOL CButton::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // Right minus left and bottom minus top give the size, so {10, 20, 110, 45} makes a 100 by 25
    // control at (10, 20); a null parent passes a null handle.
    return CreateEx(0, WC_BUTTONW, caption, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, IdOf(id));
}
int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
// Only the low 16 bits are kept, which drops the general WS_ bits held in the high word.
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }
// Bitmaps and icons share BM_SETIMAGE; wParam says which kind, and the reply is passed back as a
// handle.
HANDLE CButton::SetBitmap(HANDLE bitmap)
{
    return reinterpret_cast<HANDLE>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HANDLE CButton::GetBitmap() const { return reinterpret_cast<HANDLE>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }
HICON CButton::SetIcon(HICON icon)
{
    return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}
// The base DrawItem draws nothing.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
// Only WM_DRAWITEM is handled: lParam is taken as the DRAWITEMSTRUCT, result is set to TRUE when
// given, and TRUE tells the caller the message was dealt with. Any other message returns FALSE and
// leaves result untouched.
BOOL CButton::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result)
        *result = TRUE;
    return TRUE;
}

// ---- CStatic ----
BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_STATICW, text, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, IdOf(id));
}
HANDLE CStatic::SetBitmap(HANDLE bitmap)
{
    // Uses the static control's own STM_SETIMAGE rather than the button message.
    return reinterpret_cast<HANDLE>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HANDLE CStatic::GetBitmap() const { return reinterpret_cast<HANDLE>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }

// ---- CEdit ----
BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // An edit control starts with empty text.
    return CreateEx(0, WC_EDITW, L"", style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, IdOf(id));
}
// start goes in wParam and end in lParam; the BOOL argument is not sent.
void CEdit::SetSel(int start, int end, BOOL) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
void CEdit::GetSel(int& start, int& end) const
{
    DWORD s = 0, e = 0;
    // EM_GETSEL fills two DWORDs through the pointers in wParam and lParam, which are then
    // converted to int.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}
// canUndo travels in wParam and the text pointer in lParam.
void CEdit::ReplaceSel(LPCWSTR text, BOOL canUndo) { SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text)); }
void CEdit::SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
void CEdit::SetPasswordChar(wchar_t ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<WPARAM>(ch)); }
wchar_t CEdit::GetPasswordChar() const { return static_cast<wchar_t>(SendMessage(EM_GETPASSWORDCHAR)); }
BOOL CEdit::SetReadOnly(BOOL readOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
int CEdit::GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }

// ---- CListBox ----
BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_LISTBOXW, L"", style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, IdOf(id));
}
int CListBox::AddString(LPCWSTR text) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
int CListBox::InsertString(int index, LPCWSTR text)
{
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
int CListBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
// Asks for the length first, fills a buffer one longer for the terminator and cuts it back: item
// "abc" gives n 3, a 4-character buffer, then 3 characters. A negative length empties text and
// returns LB_ERR.
int CListBox::GetText(int index, CString& text) const
{
    const int n = GetTextLen(index);
    if (n < 0) {
        text.Empty();
        return LB_ERR;
    }
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<size_t>(n));
    text = CString(buf);
    return n;
}
int CListBox::GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }
int CListBox::SetItemData(int index, DWORD_PTR data)
{
    return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
DWORD_PTR CListBox::GetItemData(int index) const
{
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int CListBox::FindString(int startAfter, LPCWSTR text) const
{
    // startAfter goes in wParam and the text pointer in lParam; the search and select members of
    // both list and combo boxes share this layout.
    return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CListBox::FindStringExact(int startAfter, LPCWSTR text) const
{
    return static_cast<int>(
        SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CListBox::SelectString(int startAfter, LPCWSTR text)
{
    return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CListBox::SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
int CListBox::GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
int CListBox::SetItemHeight(int index, UINT height)
{
    // The height goes in the low word of lParam, so only its low 16 bits reach the control.
    return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0)));
}
int CListBox::GetItemHeight(int index) const
{
    return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
}
int CListBox::GetItemRect(int index, LPRECT rect) const
{
    return static_cast<int>(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CListBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    // Same reflected-drawing rule as CButton::OnChildNotify: only WM_DRAWITEM is answered.
    if (message != WM_DRAWITEM)
        return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result)
        *result = TRUE;
    return TRUE;
}

// ---- CComboBox ----
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_COMBOBOXW, L"", style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, IdOf(id));
}
int CComboBox::AddString(LPCWSTR text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
int CComboBox::InsertString(int index, LPCWSTR text)
{
    return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
int CComboBox::GetLBText(int index, CString& text) const
{
    // Same length-first read as CListBox::GetText, returning CB_ERR for a negative length.
    const int n = GetLBTextLen(index);
    if (n < 0) {
        text.Empty();
        return CB_ERR;
    }
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<size_t>(n));
    text = CString(buf);
    return n;
}
int CComboBox::GetLBTextLen(int index) const
{
    return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
}
int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
DWORD_PTR CComboBox::GetItemData(int index) const
{
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int CComboBox::FindStringExact(int startAfter, LPCWSTR text) const
{
    return static_cast<int>(
        SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::SelectString(int startAfter, LPCWSTR text)
{
    return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
void CComboBox::ShowDropDown(BOOL show) { SendMessage(CB_SHOWDROPDOWN, show); }
BOOL CComboBox::GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }

// ---- CSliderCtrl ----
BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, TRACKBAR_CLASSW, L"", style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, IdOf(id));
}
// The minimum is sent without a redraw and only the maximum carries the redraw flag, so the
// control repaints at most once after both ends are set.
void CSliderCtrl::SetRange(int min, int max, BOOL redraw)
{
    SendMessage(TBM_SETRANGEMIN, FALSE, min);
    SendMessage(TBM_SETRANGEMAX, redraw, max);
}
void CSliderCtrl::GetRange(int& min, int& max) const
{
    // Read with two separate messages, minimum first.
    min = GetRangeMin();
    max = GetRangeMax();
}
void CSliderCtrl::SetRangeMin(int min, BOOL redraw) { SendMessage(TBM_SETRANGEMIN, redraw, min); }
void CSliderCtrl::SetRangeMax(int max, BOOL redraw) { SendMessage(TBM_SETRANGEMAX, redraw, max); }
int CSliderCtrl::GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
int CSliderCtrl::GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
// wParam TRUE asks the trackbar to redraw at the new position.
void CSliderCtrl::SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
int CSliderCtrl::GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
// The size goes in lParam with wParam 0; page and line size share this form and pass back the
// control's reply.
int CSliderCtrl::SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
int CSliderCtrl::GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
int CSliderCtrl::SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
int CSliderCtrl::GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }

// ---- CToolTipCtrl ----
BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // A tooltip is a topmost popup with no text, zero size and no id; the parent's handle, when
    // given, becomes its owner.
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, 0, 0, 0, 0,
                    parent ? parent->m_hWnd : nullptr, nullptr);
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, LPCRECT rect, UINT_PTR toolId)
{
    if (!wnd)
        return FALSE;
    TOOLINFOW ti;
    ti.hwnd = wnd->m_hWnd;
    ti.uId = toolId;
    // With a rectangle, the tool is that area of wnd, named by toolId.
    if (rect) {
        ti.rect = *rect;
    } else {
        // No rectangle: the tool is the window itself.
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.uId = reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
        if (HWND parent = ::GetParent(wnd->m_hWnd))
            ti.hwnd = parent;
    }
    // A null text is sent as an empty string.
    ti.lpszText = const_cast<LPWSTR>(text ? text : L"");
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

namespace {
// Builds the record that addresses an existing tool. toolId 0 stands for the window-as-tool form
// that AddTool makes without a rectangle: uId is the window handle, and hwnd is its parent when
// there is one. So DelTool(&button) finds the tool added by AddTool(&button, text, nullptr, 0).
TOOLINFOW ToolOf(CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFOW ti;
    // A null wnd gives a null hwnd and keeps toolId as given.
    ti.hwnd = wnd ? wnd->m_hWnd : nullptr;
    ti.uId = toolId;
    if (wnd && toolId == 0) {
        ti.uId = reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
        if (HWND parent = ::GetParent(wnd->m_hWnd))
            ti.hwnd = parent;
    }
    return ti;
}
}  // namespace

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFOW ti = ToolOf(wnd, toolId);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFOW ti = ToolOf(wnd, toolId);
    // The new text rides in the same record used to find the tool; null becomes empty.
    ti.lpszText = const_cast<LPWSTR>(text ? text : L"");
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

// The message pointer goes in lParam as it is.
void CToolTipCtrl::RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
void CToolTipCtrl::Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
int CToolTipCtrl::GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
int CToolTipCtrl::SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
void CToolTipCtrl::Update() { SendMessage(TTM_UPDATE); }
void CToolTipCtrl::Pop() { SendMessage(TTM_POP); }
