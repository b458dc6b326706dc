// CWnd: the class-library window object the product's windows derive from. Messages reach the object's
// WindowProc; the default OnWndMsg cracks them into the virtual On... handlers below (this layer's message map:
// override the handler to take the message; the base handler runs the default processing). PreTranslateMessage
// is offered every message of the window's tree before dispatch, as the class library's loops do.
#pragma once

#include "platform/base/CString.h"
#include "platform/window/WinUser.h"

class CMenu;
class CDC;
struct HELPINFO {
    UINT cbSize = sizeof(HELPINFO);
    int iContextType = 0;
    int iCtrlId = 0;
    HANDLE hItemHandle = nullptr;
    DWORD_PTR dwContextId = 0;
    POINT MousePos;
};
struct DRAWITEMSTRUCT;

#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

class CWnd {
public:
    CWnd();
    // A window object standing for a fixed handle (the z-order positions below).
    explicit CWnd(HWND fixed) : m_hWnd(fixed), m_bTemporary(true) {}
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    // A window still open when its object goes is destroyed with it.
    virtual ~CWnd();

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object attached to a window, or a temporary one the layer owns (freed with the window).
    static CWnd* FromHandle(HWND h);
    static CWnd* FromHandlePermanent(HWND h);
    BOOL Attach(HWND h);
    HWND Detach();
    // Routes an existing window's messages (a dialog control) to this object.
    BOOL SubclassWindow(HWND h);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();

    // ---- message plumbing ----
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default processing of the message being handled.
    LRESULT Default();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A control's own look at the notifications it sends its parent (reflection); TRUE = handled.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void PostNcDestroy();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Runs when the object takes a window over (created by it or subclassed), before the window's next message.
    virtual void PreSubclassWindow();

    // Walks PreTranslateMessage from the message's window up through its parents and owners, until `stop`.
    static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);

    // ---- handlers ----
    virtual int OnCreate(LPCREATESTRUCT cs);
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnClose();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    // WM_CTLCOLOR*: the brush for a control's background (ctlColor is one of the CTLCOLOR_ values).
    virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    virtual void OnTimer(UINT_PTR idEvent);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnMoving(UINT side, LPRECT rect);
    virtual void OnExitSizeMove();
    virtual void OnGetMinMaxInfo(MINMAXINFO* info);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual void OnCaptureChanged(CWnd* wnd);
    virtual void OnLButtonDown(UINT flags, POINT point);
    virtual void OnLButtonUp(UINT flags, POINT point);
    virtual void OnLButtonDblClk(UINT flags, POINT point);
    virtual void OnRButtonDown(UINT flags, POINT point);
    virtual void OnRButtonUp(UINT flags, POINT point);
    virtual void OnMouseMove(UINT flags, POINT point);
    virtual BOOL OnMouseWheel(UINT flags, short delta, POINT point);
    virtual void OnMouseLeave();
    virtual LRESULT OnNcHitTest(POINT point);
    virtual void OnNcLButtonDown(UINT hitTest, POINT point);
    virtual void OnNcRButtonDown(UINT hitTest, POINT point);
    virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual BOOL OnHelpInfo(HELPINFO* info);
    virtual void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
    virtual void OnVScroll(UINT code, UINT pos, CWnd* scrollBar);
    virtual void OnDrawItem(int idCtl, DRAWITEMSTRUCT* dis);
    virtual void OnContextMenu(CWnd* wnd, POINT point);
    virtual void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    virtual void OnMenuSelect(UINT item, UINT flags, HMENU menu);
    virtual void OnDisplayChange(UINT bitsPerPixel, int cx, int cy);
    virtual BOOL OnDeviceChange(UINT event, DWORD_PTR data);
    virtual BOOL OnCopyData(CWnd* wnd, COPYDATASTRUCT* data);
    virtual HCURSOR OnQueryDragIcon();

    // ---- window functions ----
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    void SetDlgItemText(int id, LPCWSTR text);
    int GetDlgItemText(int id, CString& text) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    void SetWindowText(LPCWSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    // insertAfter: a window object or one of wndTop, wndBottom, wndTopMost, wndNoTopMost.
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* parent);
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner);
    CWnd* GetTopLevelParent() const;
    CWnd* GetWindow(UINT cmd) const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    CWnd* SetFocus();
    CWnd* SetCapture();
    CWnd* SetActiveWindow();
    BOOL SetForegroundWindow();
    void BringWindowToTop();
    // Centres the window over `alternate` (or its owner, or the monitor's work area).
    void CenterWindow(CWnd* alternate = nullptr);
    HICON SetIcon(HICON icon, BOOL big);
    void SetFont(HFONT font, BOOL redraw = TRUE);
    HFONT GetFont() const;
    // A DC of the client area; give it back with ReleaseDC.
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    static CWnd* GetFocus();
    static CWnd* GetActiveWindow();
    static CWnd* GetForegroundWindow();
    static CWnd* GetCapture();
    static CWnd* GetDesktopWindow();
    static CWnd* FindWindow(LPCWSTR className, LPCWSTR windowName);
    static CWnd* WindowFromPoint(POINT point);

    // Modal loop of a window (dialogs use it): runs until EndModalLoop.
    int RunModalLoop();
    virtual void EndModalLoop(int result);
    virtual BOOL ContinueModal();

protected:
    // The window procedure that was in place before the object took the window over.
    WNDPROC m_pfnSuper = nullptr;
    bool m_bInModalLoop = false;
    bool m_bContinueModal = false;
    int m_nModalResult = -1;
    bool m_bTemporary = false;

    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend void AfxAttachOnCreate(HWND, void*);
};

// The window procedure of every object-backed window.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registered window class name for plain CWnd windows ("AfxWnd", CS_DBLCLKS, no background).
LPCWSTR AfxWndClassName();
