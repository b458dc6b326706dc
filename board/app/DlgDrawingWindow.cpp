#include "board/app/DlgDrawingWindow.h"

#include "board/panels/MainDialogServices.h"
#include "platform/window/AfxDataExchange.h"

int CDlgDrawingWindow::s_bMagnifierHiddenByMinimize = 0;

void RegisterDrawingWindowResources() {}

void ClampRectToScreen(RECT* rect)
{
    (void)rect;
}

RECT FitRectToAspectInset(RECT area, int w, int h)
{
    (void)area;
    (void)w;
    (void)h;
    return RECT{0, 0, 0, 0};
}

CDlgDrawingWindow::CDlgDrawingWindow(CWnd* parent) : CDialog(kTemplateId, parent) {}

CDlgDrawingWindow::~CDlgDrawingWindow() = default;

BOOL CDlgDrawingWindow::Create(CWnd* parent)
{
    return CDialog::Create(kTemplateId, parent);
}

BOOL CDlgDrawingWindow::OnCmdMsg(UINT, int, void*, AFX_CMDHANDLERINFO*)
{
    return FALSE;
}

BOOL CDlgDrawingWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgDrawingWindow::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
}

BOOL CDlgDrawingWindow::PreTranslateMessage(MSG* msg)
{
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CDlgDrawingWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CDlgDrawingWindow::OnInitDialog()
{
    return CDialog::OnInitDialog();
}

void CDlgDrawingWindow::OnCancel() {}
void CDlgDrawingWindow::OnSysCommand(UINT id, LPARAM lParam) { CDialog::OnSysCommand(id, lParam); }
void CDlgDrawingWindow::OnGetMinMaxInfo(MINMAXINFO* info) { CDialog::OnGetMinMaxInfo(info); }
void CDlgDrawingWindow::OnSize(UINT type, int cx, int cy) { CDialog::OnSize(type, cx, cy); }
void CDlgDrawingWindow::OnMove(int x, int y) { CDialog::OnMove(x, y); }
void CDlgDrawingWindow::OnShowWindow(BOOL show, UINT status) { CDialog::OnShowWindow(show, status); }
void CDlgDrawingWindow::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
}
void CDlgDrawingWindow::OnTimer(UINT_PTR id) { CDialog::OnTimer(id); }
void CDlgDrawingWindow::OnPaint() { CDialog::OnPaint(); }
BOOL CDlgDrawingWindow::OnEraseBkgnd(CDC*) { return TRUE; }
BOOL CDlgDrawingWindow::OnHelpInfo(HELPINFO*) { return TRUE; }
void CDlgDrawingWindow::OnLButtonDown(UINT flags, POINT point) { CDialog::OnLButtonDown(flags, point); }
void CDlgDrawingWindow::OnRButtonDown(UINT flags, POINT point) { CDialog::OnRButtonDown(flags, point); }
void CDlgDrawingWindow::OnNcLButtonDown(UINT hitTest, POINT point) { CDialog::OnNcLButtonDown(hitTest, point); }
void CDlgDrawingWindow::OnNcRButtonDown(UINT hitTest, POINT point) { CDialog::OnNcRButtonDown(hitTest, point); }
void CDlgDrawingWindow::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu)
{
    CDialog::OnInitMenuPopup(popup, index, sysMenu);
}
void CDlgDrawingWindow::OnDestroy() { CDialog::OnDestroy(); }

int CDlgDrawingWindow::PostCommand(int command)
{
    (void)command;
    return 0;
}

void CDlgDrawingWindow::LayoutDrawingArea(int toolBarSize)
{
    m_nToolBarSize = toolBarSize;
}

RECT CDlgDrawingWindow::GetDrawingRect()
{
    return RECT{0, 0, 0, 0};
}

void CDlgDrawingWindow::SetCommandCallback(PanelCommandCallback callback, void* context)
{
    m_pfnCommand = callback;
    m_pCommandContext = context;
}

BOOL CDlgDrawingWindow::ReadPlacementValue(LPCWSTR, int&) { return FALSE; }
BOOL CDlgDrawingWindow::WritePlacementValue(LPCWSTR, int) { return FALSE; }
void CDlgDrawingWindow::CloseTransientPanels(BOOL) {}
void CDlgDrawingWindow::StorePlacement() {}
void CDlgDrawingWindow::FreeQueuedCommands() {}

CDlgDrawingWindowFull::CDlgDrawingWindowFull(CWnd* parent) : CDialog(kTemplateId, parent) {}

CDlgDrawingWindowFull::~CDlgDrawingWindowFull() = default;

BOOL CDlgDrawingWindowFull::Create(CWnd* parent)
{
    return CDialog::Create(kTemplateId, parent);
}

BOOL CDlgDrawingWindowFull::PreTranslateMessage(MSG* msg)
{
    return CDialog::PreTranslateMessage(msg);
}

BOOL CDlgDrawingWindowFull::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}
