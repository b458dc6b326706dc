// The main dialog's background choice (the background dialog, its buttons' choices and the modal camera window
// whose picture becomes the page background), the tool box's mode and capture menus, and the full-screen capture
// into a new whiteboard page.
#include "board/app/SLW300Dlg.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "board/document/SLWPage.h"
#include "board/options/GAUsageSituation.h"
#include "board/panels/DlgBgPattern.h"
#include "board/panels/ToolBoxButton.h"
#include "board/services/AppMessageBox.h"
#include "board/services/DIB.h"
#include "platform/window/Clock.h"

namespace {

constexpr UINT_PTR kTimerCursors = 5;

bool Visible(const CWnd* w) { return w && w->GetSafeHwnd() && w->IsWindowVisible(); }

void Wait(int ms)
{
    // The manual clock of tests does not move by itself; the real one sleeps.
    if (!platform::clock::IsManual())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The screen rectangle of a panel's button; FALSE when the panel has no such button or it has no area.
bool ButtonRect(CDlgToolBoxBase& panel, int id, RECT* rect)
{
    if (!panel.GetSafeHwnd())
        return false;
    CToolBoxButton* button = panel.FindButton(id);
    if (!button || !button->GetSafeHwnd())
        return false;
    button->GetWindowRect(rect);
    return rect->right > rect->left && rect->bottom > rect->top;
}

}  // namespace

// ---- the background dialog and its choices ---------------------------------------------------------------------

void CSLW300Dlg::ShowBackgroundDialog()
{
    // 1. The magnifier would show the dialog inside itself.
    m_bMagnifierRefresh = 0;
    HideMagnifierForDialog(FALSE);
    // 2.
    {
        CDlgBgPattern dialog(nullptr);
        m_pBackgroundDialog = &dialog;
        m_pOpenModal[2] = &dialog;
        RunBackgroundDialog(dialog);
        m_pOpenModal[2] = nullptr;
        m_pBackgroundDialog = nullptr;
    }
    // 3.
    m_bMagnifierRefresh = 1;
    RestoreMagnifierAfterDialog();
}

void CSLW300Dlg::ApplyBackgroundChoice(CWnd* dialog, int kind, DWORD color)
{
    if (m_nScreen == 0)
        return;
    CDlgCanvas& canvas = m_dlgWhiteboardCanvas;
    const int counter = CGAUsageSituation::BackgroundCounterIndex(kind, color);
    if (counter >= 0 && counter < 21)
        ++m_nBackgroundChoiceCounts[counter];
    if (m_ctx.usage)
        m_ctx.usage->CountBackground(kind, color);
    switch (kind) {
    case 16: {
        // The desktop as it was pictured, over as many displays as the whiteboard spans now.
        const int n = m_nDisplaySelection == 0 ? 2 : 1;
        const int m = std::max(1, m_nDesktopSnapshotColumns);
        CDIB& snapshot = m_dibDesktopSnapshot;
        if (n == m) {
            canvas.SetPageBackgroundImage(&snapshot, n);
            break;
        }
        if (!snapshot.m_pBits || snapshot.m_nWidth <= 0 || snapshot.m_nHeight <= 0)
            break;
        CDIB picture;
        picture.Create(m_nScreenWidth, -m_nScreenHeight, 32);
        if (!picture.m_hDC)
            break;
        if (n < m) {
            snapshot.StretchBltTo(picture, 0, m_nScreenWidth, m_nScreenHeight, 0, snapshot.m_nWidth / m,
                                  snapshot.m_nHeight, COLORONCOLOR);
        } else {
            const int each = m_nScreenWidth / n;
            for (int i = 0; i < n; ++i)
                snapshot.StretchBltTo(picture, i * each, each, m_nScreenHeight, 0, snapshot.m_nWidth,
                                      snapshot.m_nHeight, COLORONCOLOR);
        }
        canvas.SetPageBackgroundImage(&picture, n);
        picture.Release();
        break;
    }
    case 17:
        InsertImage(dialog, TRUE);
        break;
    case 18:
        OpenCamera(0, TRUE);
        break;
    default:
        if (CSLWPage* page = canvas.m_pages.GetCurrentPage()) {
            page->m_nBackType = kind;
            page->m_clrBack = color;
            page->m_dibBack.Release();
            page->m_nBackColumns = -1;
        }
        if (canvas.GetSafeHwnd()) {
            canvas.RedrawBackground(FALSE);
            canvas.UpdateThumbnail(-1);
        }
        break;
    }
    canvas.m_contentModified = 1;
    canvas.m_documentModified = 1;
}

void CSLW300Dlg::RunModalCamera(int purpose)
{
    // 1.
    if (m_dlgWhiteboardCanvas.GetSafeHwnd())
        m_dlgWhiteboardCanvas.EndEditing(0);
    CancelPointerStates();
    // 2. A window of its own for the time of the run; its commands come here, its picture into the camera still.
    auto camera = std::make_unique<CDlgCamera>();
    camera->m_nCaptureMode = purpose == 0 ? 1 : 0;
    camera->m_pfnCommand = &CSLW300Dlg::PanelCommandCallback;
    camera->m_pCommandContext = this;
    camera->m_pCaptureTarget = &m_dibCameraStill;
    camera->m_pAdjustment = &m_dlgCameraAdjustment;
    BindCameraAdjustment(camera.get());
    // 3.
    m_pWhiteboardCamera = camera.get();
    m_bWhiteboardCameraOpen = 1;
    m_bCameraWindowOpened = TRUE;
    const INT_PTR result = camera->DoModal();
    m_pWhiteboardCamera = nullptr;
    m_bWhiteboardCameraOpen = 0;
    // The adjustment panel outlives the window of the run: it must not be left calling into it.
    BindCameraAdjustment(&m_dlgCamera);
    BringToForeground();
    // 4.
    if (result == IDOK) {
        CDlgCanvas& board = m_dlgWhiteboardCanvas;
        if (CSLWPage* page = board.m_pages.GetCurrentPage(); page && m_dibCameraStill.m_pBits) {
            const int columns = std::max(1, board.m_columns);
            page->SetBackgroundImage(m_dibCameraStill, board.m_pageWidth / columns, board.m_pageHeight, FALSE, -1);
        }
        if (board.GetSafeHwnd()) {
            board.RedrawBackground(FALSE);
            board.UpdateThumbnail(-1);
        }
        m_dibCameraStill.Release();
    }
    // 5. The window goes with `camera`.
}

// ---- the tool box's menus ----------------------------------------------------------------------------------------

void CSLW300Dlg::ShowToolBoxMenu(int kind, int show)
{
    CToolBoxMenu& menu = m_dlgToolBoxMenu;
    if (!menu.GetSafeHwnd())
        return;
    if (show == SW_HIDE) {
        menu.ShowWindow(SW_HIDE);
        menu.KillTimer(CDlgToolBoxBase::kTimerHideInactive);
        return;
    }
    if ((show != SW_SHOWNOACTIVATE && show != SW_SHOW) || (kind != 1 && kind != 2))
        return;
    // 1.
    const int size = ToolBarSize();
    const int orientation = ToolBarOrientation();
    menu.m_nCheckedMode = m_nMode == 1 ? 100 : m_nMode == 0 ? 101 : 102;
    // 2., 3. The capture menu has one size.
    const SIZE extent = kind == 1 ? menu.m_sizeMenu[size][1] : menu.m_sizeMenu[1][2];
    RECT anchor{0, 0, 0, 0};
    int x = 0;
    int y = 0;
    if (kind == 1) {
        ButtonRect(m_dlgToolBox, orientation == 0 ? 105 : 106, &anchor);
        x = orientation == 0 ? anchor.left : anchor.left - extent.cx;
        y = orientation == 0 ? anchor.top - extent.cy : anchor.top;
    } else if (ButtonRect(m_dlgToolBox, 131, &anchor)) {
        x = anchor.left;
        y = anchor.top;
        if (orientation == 0)
            y -= extent.cy;
        else
            x -= extent.cx;
    } else {
        // The tool box's layout has no Capture button: the Other tools panel's one opens it.
        ButtonRect(m_dlgOtherTools, 131, &anchor);
        x = anchor.right;
        y = anchor.top;
    }
    // 4.
    const RECT s = GetScreenRect();
    if (x < s.left)
        x = anchor.right;
    else if (m_nScreen != 2 && x + extent.cx > s.right)
        x = anchor.right - extent.cx;
    if (y < s.top)
        y = anchor.bottom;
    else if (y + extent.cy > s.bottom)
        y = anchor.bottom - extent.cy;
    // 5. Select Area needs room for its frame.
    if (kind == 2)
        menu.m_bCaptureAreaDisabled = IsCaptureAreaLargeEnough() ? 0 : 1;
    menu.ShowMenu(kind, size);
    CToolBoxButton* area = kind == 2 ? menu.FindButton(133) : nullptr;
    if (area) {
        area->m_bDisabled = menu.m_bCaptureAreaDisabled;
        if (area->GetSafeHwnd())
            area->EnableWindow(!menu.m_bCaptureAreaDisabled);
    }
    // 6.
    ::SetWindowPos(menu.m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RegisterTouchButtons(&menu);
    menu.ShowWindow(show);
    menu.SetTimer(CDlgToolBoxBase::kTimerHideInactive, 500);
    menu.InvalidateButtons();
}

// ---- full-screen capture into a new page -------------------------------------------------------------------------

void CSLW300Dlg::CaptureFullScreenPage()
{
    // 1.
    CountUsage(L"Func_FullScrn_Capture", CString(L"1"));
    HideSubPanels();
    CloseQuickToolBars(-1);
    if (m_nMode == 2 && m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd())
        ForceForeground(&m_dlgWhiteboard);
    CDIB picture;
    if (m_nMode == 2 && (m_nScreen == 2 || !m_dlgWhiteboardCanvas.IsActualSize())) {
        // 2. A framed or scaled whiteboard is pictured from its page, at the page's own size.
        CDlgCanvas& screen = ScreenCanvas();
        if (screen.GetSafeHwnd())
            screen.RenderPage(&picture, -1, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr);
    } else {
        // 3. The screen itself, without the program's tool windows but with the magnifier.
        CDlgCanvas& canvas = ModeCanvas();
        if (Visible(&m_dlgWhiteboardFull))
            ForceForeground(&m_dlgWhiteboardFull);
        const int mouse = m_nMouseState;
        if (mouse == 0)
            ShowSystemCursor(TRUE);
        ToolWindowState hidden;
        HideToolWindows(&canvas, 0, 1, &hidden, 0);
        // 4.
        if (!m_bLupeExInUse && Visible(&m_dlgLupe)) {
            m_dlgLupe.CaptureScreen();
            ::SetWindowPos(m_dlgLupe.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        } else if (m_bLupeExInUse && Visible(m_pLupeEx)) {
            m_pLupeEx->UpdateSource();
            ::SetWindowPos(m_pLupeEx->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        // 5.
        if (m_nScreen == 1)
            Wait(200);
        if (canvas.GetSafeHwnd()) {
            canvas.UpdateWindow();
            canvas.RenderPage(&picture, -1, 0, 0, 0, nullptr, nullptr, 1, 0, nullptr);
        }
        // 6.
        const int code = GetOSVersionCode();
        if (code <= 501) {
            if (Visible(&m_dlgLupe))
                m_dlgLupe.ShowWindow(SW_HIDE);
        } else if (Visible(m_pLupeEx)) {
            m_pLupeEx->KillTimer(0);
            m_pLupeEx->ShowWindow(SW_HIDE);
        }
        Wait(code >= 600 ? 300 : 100);
        // 7.
        RestoreToolWindows(&canvas, &hidden, 0);
        if (mouse == 0) {
            m_nMouseState = 0;
            UpdateDeviceCursors();
            while (::ShowCursor(FALSE) >= -10) {
            }
            SetTimer(kTimerCursors, 100, nullptr);
            if (canvas.GetSafeHwnd())
                canvas.Invalidate(TRUE);
            Invalidate(TRUE);
            SetTimer(kTimerCursors, 100, nullptr);
        }
    }
    // 8.
    if (picture.m_pBits)
        AddCapturedPage(picture);
    picture.Release();
    ShowNotification(5, 4);
}
