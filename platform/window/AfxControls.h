// Control objects over the built-in controls: button (push, check, radio, owner-drawn), static, edit, list box,
// combo box, slider and tooltip.
#pragma once

#include "platform/window/AfxWnd.h"
#include "platform/window/CommCtrl.h"

// CMFCButton builds on this class: it reads GetCheck and writes SetCheck using BST_CHECKED and
// BST_UNCHECKED, and it overrides Create and DrawItem to paint its own face.
class CButton : public CWnd {
public:
    virtual BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    // CMFCButton's OnLButtonUp calls this to keep the state of auto check and radio buttons,
    // because after its PreSubclassWindow the window is owner-drawn.
    void SetCheck(int check);
    UINT GetState() const;
    void SetState(BOOL highlight);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    HANDLE SetBitmap(HANDLE bitmap);
    HANDLE GetBitmap() const;
    HICON SetIcon(HICON icon);
    // Owner-drawn buttons draw themselves here (the parent's WM_DRAWITEM is reflected to the button).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CStatic : public CWnd {
public:
    // The id defaults to 0xFFFF, the same value CMFCEditBrowseCtrl gives its browse button when
    // the button should have no id of its own.
    virtual BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    HANDLE SetBitmap(HANDLE bitmap);
    HANDLE GetBitmap() const;
};

class CEdit : public CWnd {
public:
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // CMFCEditBrowseCtrl calls SetSel(0, -1) right after writing a chosen folder into the box and
    // giving it focus.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
    void SetLimitText(UINT max);
    // Forwards to SetLimitText with the count cast to UINT, so a negative count arrives as a very
    // large limit; the default 0 is passed through unchanged.
    void LimitText(int chars = 0) { SetLimitText(static_cast<UINT>(chars)); }
    UINT GetLimitText() const;
    void SetPasswordChar(wchar_t ch);
    wchar_t GetPasswordChar() const;
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    int GetLineCount() const;
};

class CListBox : public CWnd {
public:
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int FindString(int startAfter, LPCWSTR text) const;
    int FindStringExact(int startAfter, LPCWSTR text) const;
    int SelectString(int startAfter, LPCWSTR text);
    int SetTopIndex(int index);
    int GetTopIndex() const;
    int SetItemHeight(int index, UINT height);
    int GetItemHeight(int index) const;
    int GetItemRect(int index, LPRECT rect) const;
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CComboBox : public CWnd {
public:
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int FindStringExact(int startAfter, LPCWSTR text) const;
    int SelectString(int startAfter, LPCWSTR text);
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
};

class CSliderCtrl : public CWnd {
public:
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(int min, int max, BOOL redraw = FALSE);
    void GetRange(int& min, int& max) const;
    void SetRangeMin(int min, BOOL redraw = FALSE);
    void SetRangeMax(int max, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);
    int GetPos() const;
    int SetPageSize(int size);
    int GetPageSize() const;
    int SetLineSize(int size);
    int GetLineSize() const;
};

// CMFCButton uses this class in a fixed order: Create with the button as parent, AddTool for the
// first text, UpdateTipText for later texts, DelTool when the text becomes empty, and RelayEvent
// for the mouse messages it pretranslates.
class CToolTipCtrl : public CWnd {
public:
    // CMFCButton treats a FALSE return as having no tooltip at all, and it deletes the object.
    virtual BOOL Create(CWnd* parent, DWORD style = 0);
    // CMFCButton passes only the window and text, leaving rect null and toolId 0. DelTool and
    // UpdateTipText take the same window and id to refer to the tool again.
    BOOL AddTool(CWnd* wnd, LPCWSTR text, LPCRECT rect = nullptr, UINT_PTR toolId = 0);
    void DelTool(CWnd* wnd, UINT_PTR toolId = 0);
    void UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR toolId = 0);
    // CMFCButton::PreTranslateMessage feeds this only messages from WM_MOUSEFIRST to WM_MOUSELAST,
    // and only once the tooltip window exists.
    void RelayEvent(LPMSG msg);
    void Activate(BOOL activate);
    int GetToolCount() const;
    int SetMaxTipWidth(int width);
    void Update();
    void Pop();
};
