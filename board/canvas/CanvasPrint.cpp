/*
 * Runs the print command for a set of prepared page pictures: a print property sheet with an added
 * preview button, a preview dialog, and the printing itself. RunPrintDialogs loops, showing the
 * sheet and, on Print, drawing each chosen page fitted to the printer's printable area. When the
 * preview button was pressed, the sheet is closed through a timer, the preview is shown, and OK
 * there opens the sheet again. CPrintState carries the printer's DEVMODE and DEVNAMES handles and
 * the last applied settings between passes. Both dialog templates are built in memory once, when
 * either dialog is first constructed.
 */
#include "board/canvas/CanvasPrint.h"

#include <algorithm>
#include <cstring>

#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Printer.h"
#include "platform/window/AfxDataExchange.h"
#include "platform/window/AfxWindowDC.h"
#include "platform/window/DialogTemplate.h"

namespace {

constexpr wchar_t kDocumentName[] = L"Slatewise Ver 5.06";
constexpr UINT kPrintChildTemplate = 0x7E13;
constexpr UINT_PTR kPreviewTimer = 0;

// Holds the tooltip text id and the image resource ids for the normal, pressed and disabled looks.
// A disabled id of 0 means no disabled image is loaded.
struct PreviewButton {
    int text;
    int normal, pressed, disabled;
};
// Entry i belongs to the preview button whose id is kFirstButton + i.
constexpr PreviewButton kPreviewButtons[CDlgPrintPreview::kButtons] = {
    {117, 571, 572, 0},   {166, 793, 794, 792}, {167, 787, 788, 786}, {169, 781, 782, 780},
    {168, 784, 785, 783}, {188, 790, 791, 789}, {189, 796, 797, 795},
};

// The static local makes the lambda run once per process. It registers a 10 x 10 dialog-unit child
// template for the print sheet and the preview template, which has a hidden OK button and kButtons
// owner-drawn buttons.
void RegisterPrintTemplates()
{
    static const bool registered = [] {
        using platform::window::DialogItemDesc;
        using platform::window::DialogTemplateDesc;
        DialogTemplateDesc child;
        child.style = WS_CHILD | WS_VISIBLE | DS_SETFONT | DS_CONTROL;
        child.cx = 10;
        child.cy = 10;
        platform::window::RegisterDialogTemplate(kPrintChildTemplate, child);

        DialogTemplateDesc preview;
        preview.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
        preview.cx = 316;
        preview.cy = 180;
        preview.caption = L"Print Preview";
        DialogItemDesc ok;
        ok.className = L"Button";
        ok.id = IDOK;
        ok.text = L"OK";
        ok.style = WS_CHILD | BS_DEFPUSHBUTTON;  // hidden: Enter presses it
        ok.x = 144;
        ok.y = 4;
        ok.cx = 50;
        ok.cy = 14;
        preview.items.push_back(ok);
        for (int i = 0; i < CDlgPrintPreview::kButtons; ++i) {
            DialogItemDesc b;
            b.className = L"Button";
            b.id = CDlgPrintPreview::kFirstButton + i;
            b.style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP;
            // These dialog-unit positions are temporary, because the preview's OnInitDialog moves
            // every button to a 32-pixel grid.
            b.x = static_cast<short>(4 + 20 * i);
            b.y = 4;
            b.cx = 20;
            b.cy = 16;
            preview.items.push_back(b);
        }
        platform::window::RegisterDialogTemplate(CDlgPrintPreview::kTemplateId, preview);
        return true;
    }();
    (void)registered;
}

HGLOBAL CopyDevMode(const DEVMODEW& mode)
{
    // GHND gives a movable, zero-filled block, and the caller must free it. The block is returned
    // even if locking failed, and then stays zeroed.
    HGLOBAL block = ::GlobalAlloc(GHND, sizeof(DEVMODEW));
    if (void* p = block ? ::GlobalLock(block) : nullptr) {
        std::memcpy(p, &mode, sizeof(DEVMODEW));
        ::GlobalUnlock(block);
    }
    return block;
}

// Returns false, leaving out untouched, when the handle is null or cannot be locked.
bool ReadDevMode(HGLOBAL block, DEVMODEW& out)
{
    const void* p = block ? ::GlobalLock(block) : nullptr;
    if (!p)
        return false;
    std::memcpy(&out, p, sizeof(DEVMODEW));
    ::GlobalUnlock(block);
    return true;
}

// Only the printer DC is released. The DEVMODE and DEVNAMES handles stay with whoever holds them.
void FreeHandles(CPrintDialogEx& dialog)
{
    if (dialog.m_pdex.hDC)
        ::DeleteDC(dialog.m_pdex.hDC);
    dialog.m_pdex.hDC = nullptr;
}

}  // namespace

// ---- print state ----------------------------------------------------------------------------------------------

CPrintState::~CPrintState() { Replace(nullptr, nullptr); }

// The state owns both handles. An old handle is freed only when it differs from the new one, so
// passing the same handle keeps it, and the destructor frees both by passing nulls.
void CPrintState::Replace(HGLOBAL devMode, HGLOBAL devNames)
{
    if (m_devMode && m_devMode != devMode)
        ::GlobalFree(m_devMode);
    if (m_devNames && m_devNames != devNames)
        ::GlobalFree(m_devNames);
    m_devMode = devMode;
    m_devNames = devNames;
}

// ---- fitting ----------------------------------------------------------------------------------------------------

BOOL DrawPageFitted(HDC dc, CDIB& picture, RECT target)
{
    // Fits the picture inside the target keeping its aspect, then centres it. Example: 1600 x 900
    // on 4800 x 6600 gives 4800 x 2700 at y 1950. A 900 x 1600 picture on 6600 x 4800 overflows
    // the height (11733), so it becomes 2700 x 4800. Non-positive sizes draw nothing and return
    // FALSE.
    const int w = picture.m_nWidth;
    const int h = picture.m_nHeight;
    const int W = target.right - target.left;
    const int H = target.bottom - target.top;
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return FALSE;
    const long long hw = static_cast<long long>(h) * W / w;
    const long long wh = static_cast<long long>(w) * H / h;
    int width = W;
    int height = static_cast<int>(hw);
    if (wh < W && hw > H) {
        width = static_cast<int>(wh);
        height = H;
    }
    const int x = target.left + (W - width) / 2;
    const int y = target.top + (H - height) / 2;
    ::SetStretchBltMode(dc, HALFTONE);
    return ::StretchBlt(dc, x, y, width, height, picture.m_hDC, 0, 0, w, h, SRCCOPY);
}

// ---- print sheet ------------------------------------------------------------------------------------------------

CSLWPrintDialog* CSLWPrintDialog::s_running = nullptr;
// Holds the sheet's own window procedure, saved when OnInitDialog subclasses the sheet and put
// back in OnDestroy.
WNDPROC CSLWPrintDialog::s_previousSheetProc = nullptr;

namespace {

// Catches the added preview button's command, which reaches the sheet as the button's parent. It
// flags the request and starts a 1 ms timer on the running dialog, so closing happens later in
// OnTimer. Every message, including this one, still goes on to the original procedure.
LRESULT PrintSheetWindowProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && wParam == CSLWPrintDialog::kPreviewButtonId && CSLWPrintDialog::s_running) {
        CSLWPrintDialog::s_running->m_previewRequested = 1;
        CSLWPrintDialog::s_running->SetTimer(kPreviewTimer, 1, nullptr);
    }
    return ::CallWindowProcW(CSLWPrintDialog::s_previousSheetProc, sheet, message, wParam, lParam);
}

}  // namespace

// The child template registered here is placed inside the system sheet.
CSLWPrintDialog::CSLWPrintDialog(CWnd* owner) : CPrintDialogEx(kFlags, owner, kPrintChildTemplate)
{
    RegisterPrintTemplates();
}

// Clears the static pointer only if it still points here, so another dialog's registration is not
// lost.
CSLWPrintDialog::~CSLWPrintDialog()
{
    if (s_running == this)
        s_running = nullptr;
    delete m_pPreviewButton;
}

// The sheet is the grandparent of this child page. The preview button is placed at its bottom
// left, 190 x 22 at 96 dpi and scaled by dpi: at 144 dpi it is 285 x 33, moved 7 right and 6 up.
// It uses the dialog's font. s_running must be set before subclassing so that the new procedure
// can reach this dialog.
BOOL CSLWPrintDialog::OnInitDialog()
{
    CPrintDialogEx::OnInitDialog();
    s_running = this;
    m_pPreviewButton = new CButton();
    HWND sheet = ::GetParent(::GetParent(m_hWnd));
    m_pSheet = CWnd::FromHandle(sheet);
    if (!sheet || !m_pSheet)
        return TRUE;
    if (IMainDialogServices* main = GetMainDialog())
        main->CenterWindowOnToolBoxMonitor(sheet);

    RECT client{};
    ::GetClientRect(sheet, &client);
    HDC screen = ::GetDC(nullptr);
    int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    if (dpi == 0)
        dpi = 96;
    const double s = dpi / 96.0;
    RECT button{client.left, client.bottom - static_cast<int>(22 * s), client.left + static_cast<int>(190 * s),
                client.bottom};
    ::OffsetRect(&button, 7, -6);
    m_pPreviewButton->Create(PanelText(164), WS_CHILD | WS_VISIBLE, button, m_pSheet, kPreviewButtonId);
    if (HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0)))
        m_pPreviewButton->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    s_previousSheetProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PrintSheetWindowProc)));
    return TRUE;
}

// The timer fires once. Posting Apply then Cancel stores the settings and closes the sheet, so
// RunPrintDialogs sees PD_RESULT_APPLY with the preview flag and opens the preview.
void CSLWPrintDialog::OnTimer(UINT_PTR id)
{
    if (id == kPreviewTimer) {
        KillTimer(kPreviewTimer);
        if (m_pSheet && m_pSheet->m_hWnd) {
            ::PostMessageW(m_pSheet->m_hWnd, WM_COMMAND, ID_APPLY_NOW, 0);
            ::PostMessageW(m_pSheet->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        }
    }
    CPrintDialogEx::OnTimer(id);
}

// Puts the sheet's procedure back and deletes the button object. Setting the pointer to null makes
// the destructor's delete a no-op.
void CSLWPrintDialog::OnDestroy()
{
    CPrintDialogEx::OnDestroy();
    if (m_pSheet && m_pSheet->m_hWnd && s_previousSheetProc)
        ::SetWindowLongPtrW(m_pSheet->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_previousSheetProc));
    s_previousSheetProc = nullptr;
    delete m_pPreviewButton;
    m_pPreviewButton = nullptr;
    if (s_running == this)
        s_running = nullptr;
}

// Page numbers are one-based indexes into m_pictures. Numbers out of range or with no picture are
// skipped. Pages in the chosen ranges print in range order, so overlapping ranges print a page
// twice. Without PD_PAGENUMS, every page from nMinPage to nMaxPage prints.
void CSLWPrintDialog::PrintPages()
{
    HDC dc = GetPrinterDC();
    if (!dc)
        return;
    DOCINFOW info{};
    info.cbSize = 40;
    info.lpszDocName = kDocumentName;
    // The target is the whole printable area of the printer in device pixels.
    const RECT target{0, 0, ::GetDeviceCaps(dc, HORZRES), ::GetDeviceCaps(dc, VERTRES)};
    if (StartDocW(dc, &info) > 0) {
        auto printPage = [&](DWORD p) {
            if (p < 1 || p > m_pictures.size() || !m_pictures[p - 1])
                return;
            StartPage(dc);
            DrawPageFitted(dc, *m_pictures[p - 1], target);
            EndPage(dc);
        };
        if (m_pdex.Flags & PD_PAGENUMS) {
            // The loop also stops when no range array is set.
            for (DWORD r = 0; r < m_pdex.nPageRanges && m_pdex.lpPageRanges; ++r) {
                const PRINTPAGERANGE range = m_pdex.lpPageRanges[r];
                for (DWORD p = range.nFromPage; p <= range.nToPage; ++p)
                    printPage(p);
            }
        } else {
            for (DWORD p = m_pdex.nMinPage; p <= m_pdex.nMaxPage; ++p)
                printPage(p);
        }
        EndDoc(dc);
    }
    ::DeleteDC(dc);
    // The handle is cleared after deleting the DC, so a later FreeHandles cannot delete it again.
    m_pdex.hDC = nullptr;
}

// ---- preview ----------------------------------------------------------------------------------------------------

CDlgPrintPreview::CDlgPrintPreview(CWnd* parent) : CDialog(kTemplateId, parent) { RegisterPrintTemplates(); }

// Binds button i to the control with id kFirstButton + i.
void CDlgPrintPreview::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    for (int i = 0; i < kButtons; ++i)
        DDX_Control(dx, kFirstButton + i, m_buttons[i]);
}

int CDlgPrintPreview::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CDialog::OnCreate(cs);
    if (result == -1)
        return -1;
    // WS_EX_LAYOUTRTL mirrors the window's drawing for right-to-left languages, and
    // DrawPreviewPage flips pictures to match.
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return 0;
}

// Returns 0 when no print dialog is attached, so no page is drawn.
int CDlgPrintPreview::PageCount() const
{
    return m_pPrintDialog ? static_cast<int>(m_pPrintDialog->m_pictures.size()) : 0;
}

void CDlgPrintPreview::EnableButton(int id, BOOL enable)
{
    if (HWND button = ::GetDlgItem(m_hWnd, id))
        ::EnableWindow(button, enable);
}

// The window takes the main dialog's screen rectangle, or 1024 x 768 without one, at half the
// width when GetDisplaySelection returns 0. The buttons are laid out as 32 x 32 squares in a row.
// m_windowRect is saved so OnMoving can hold the window in place, and the drawing area starts
// below the button row.
BOOL CDlgPrintPreview::OnInitDialog()
{
    CDialog::OnInitDialog();
    IMainDialogServices* main = GetMainDialog();
    RECT screen{0, 0, 1024, 768};
    if (main)
        main->GetScreenRect(&screen);
    int width = screen.right - screen.left;
    if (main && main->GetDisplaySelection() == 0)
        width /= 2;
    const int height = screen.bottom - screen.top;

    for (int i = 0; i < kButtons; ++i) {
        CCustomButton& button = m_buttons[i];
        const PreviewButton& entry = kPreviewButtons[i];
        button.SetTooltip(PanelText(static_cast<TextId>(entry.text)));
        button.m_nFlatStyle = CMFCButton::BUTTONSTYLE_NOBORDERS;
        button.m_nImageId = entry.normal;
        button.m_nPressedImageId = entry.pressed;
        button.m_nDisabledImageId = entry.disabled;
        LoadPngResource(entry.normal, &button.m_pImage);
        LoadPngResource(entry.pressed, &button.m_pPressedImage);
        if (entry.disabled)
            LoadPngResource(entry.disabled, &button.m_pDisabledImage);
        button.SetWindowPos(nullptr, 32 * i, 0, 32, 32, SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
    }
    MoveWindow(0, 0, width, height, TRUE);
    if (!main || !main->CenterWindowOnToolBoxMonitor(m_hWnd))
        CenterWindow();
    GetWindowRect(&m_windowRect);
    if (const CMgrLanguage* language = GetUiLanguage(); language && language->UiFont.GetSafeHandle())
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(language->UiFont.GetSafeHandle()), TRUE);
    SetWindowText(PanelText(164));

    // The printable area of the default printer under the preview's settings; without a printer no paper is
    // drawn, and before the first Print or Apply the printer's own settings stand.
    CPrintDialogEx defaults(0x84010C, this);
    if (defaults.GetDefaults()) {
        // The stored settings are copied into a temporary global block because the size query
        // takes handles, and that block is freed right after.
        HGLOBAL mode = m_printSettingsValid ? CopyDevMode(m_printSettings) : nullptr;
        SIZE size{0, 0};
        if (GetPrinterPageSize(defaults.m_pdex.hDevNames, mode ? mode : defaults.m_pdex.hDevMode, &size)) {
            m_printableWidth = size.cx;
            m_printableHeight = size.cy;
        }
        if (mode)
            ::GlobalFree(mode);
        // All three handles returned by GetDefaults are released here, because nothing else holds
        // them.
        FreeHandles(defaults);
        if (defaults.m_pdex.hDevMode)
            ::GlobalFree(defaults.m_pdex.hDevMode);
        if (defaults.m_pdex.hDevNames)
            ::GlobalFree(defaults.m_pdex.hDevNames);
    }

    GetClientRect(&m_drawRect);
    RECT button{0, 0, 0, 32};
    ::GetClientRect(::GetDlgItem(m_hWnd, kFirstButton), &button);
    m_drawRect.top += button.bottom - button.top;

    // These states are the ones the command handler gives for the first page, one page per view
    // and no zoom-out. Next is disabled when there is exactly one page.
    EnableButton(1117, TRUE);
    EnableButton(1118, PageCount() != 1);
    EnableButton(1119, FALSE);
    EnableButton(1120, FALSE);
    EnableButton(1121, TRUE);
    EnableButton(1122, FALSE);
    EnableButton(1123, TRUE);
    return TRUE;
}

// Steps the first shown page one at a time, even with two pages per view. It clamps the page at
// count - 1 (or 0 when there are no pages) and at 0, repainting only when the page actually moved.
// Example: with count 3 and first page 2, Next raises it to 3, clamps it back to 2 and does not
// repaint. The arrow buttons are updated only with two or more pages.
BOOL CDlgPrintPreview::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int count = PageCount();
    bool repaint = false;
    switch (id) {
    // IDOK here makes RunPrintDialogs show the print sheet again.
    case 1117:
        EndDialog(IDOK);
        return TRUE;
    case 1118:
        if (++m_firstPage >= count) {
            m_firstPage = std::max(count - 1, 0);
        } else {
            repaint = true;
        }
        if (count >= 2) {
            EnableButton(1118, m_firstPage != count - 1);
            EnableButton(1119, TRUE);
        }
        break;
    case 1119:
        if (--m_firstPage < 0) {
            m_firstPage = 0;
        } else {
            repaint = true;
        }
        if (count >= 2) {
            EnableButton(1119, m_firstPage != 0);
            EnableButton(1118, TRUE);
        }
        break;
    case 1120:
        if (m_pagesPerView != 1) {
            m_pagesPerView = 1;
            EnableButton(1120, FALSE);
            EnableButton(1121, TRUE);
            repaint = true;
        }
        break;
    case 1121:
        if (m_pagesPerView != 2) {
            m_pagesPerView = 2;
            EnableButton(1120, TRUE);
            EnableButton(1121, FALSE);
            repaint = true;
        }
        break;
    case 1122:
        if (m_zoomOut) {
            m_zoomOut = 0;
            EnableButton(1122, FALSE);
            EnableButton(1123, TRUE);
            repaint = true;
        }
        break;
    case 1123:
        if (!m_zoomOut) {
            m_zoomOut = 1;
            EnableButton(1122, TRUE);
            EnableButton(1123, FALSE);
            repaint = true;
        }
        break;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
    // No erase is requested, because OnPaint fills the whole drawing area itself.
    if (repaint)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return TRUE;
}

// Splits the drawing area into equal columns, one per page in view, over a dark grey backdrop.
// Zoom-out shrinks each column by a tenth on every side: a 600-wide column loses 60 per side and
// becomes 480. In the last position, a column without a page stays empty.
void CDlgPrintPreview::OnPaint()
{
    CPaintDC paint(this);
    HDC dc = paint.m_hDC;
    const int n = std::max(m_pagesPerView, 1);
    const int cw = (m_drawRect.right - m_drawRect.left) / n;
    ::FillRect(dc, &m_drawRect, static_cast<HBRUSH>(::GetStockObject(DKGRAY_BRUSH)));
    for (int i = 0; i < n; ++i) {
        RECT column{m_drawRect.left + i * cw, m_drawRect.top, m_drawRect.left + (i + 1) * cw, m_drawRect.bottom};
        if (m_zoomOut) {
            const int dx = 2 * (column.right - column.left) / 20;
            const int dy = 2 * (column.bottom - column.top) / 20;
            ::InflateRect(&column, -dx, -dy);
        }
        if (m_firstPage + i < PageCount())
            DrawPreviewPage(dc, m_firstPage + i, column, RECT{0, 0, m_printableWidth, m_printableHeight});
    }
}

// Fits a paper shape with the printable aspect into the column, then fits the picture into the
// paper, centring both. Example: a 600 x 800 column with 4800 x 6600 paper gives 581 x 800 paper
// shifted 9 right. A 1600 x 900 picture on it becomes 581 x 326, shifted down 237.
void CDlgPrintPreview::DrawPreviewPage(HDC dc, int index, RECT column, RECT paperSource)
{
    const int PW = paperSource.right - paperSource.left;
    const int PH = paperSource.bottom - paperSource.top;
    CDIB* picture = m_pPrintDialog && index >= 0 && index < PageCount() ? m_pPrintDialog->m_pictures[index] : nullptr;
    // Without a printable size there is no paper to draw.
    if (PW <= 0 || PH <= 0 || !picture || picture->m_nWidth <= 0 || picture->m_nHeight <= 0)
        return;
    const int cw = column.right - column.left;
    const int ch = column.bottom - column.top;
    const int hp = static_cast<int>(static_cast<long long>(cw) * PH / PW);
    const int wp = static_cast<int>(static_cast<long long>(ch) * PW / PH);
    // The first rectangle fills the width; the second fills the height when filling the width
    // would overflow it.
    RECT paper = (cw < wp || hp < ch) ? RECT{column.left, column.top, column.right, column.top + hp}
                                      : RECT{column.left, column.top, column.left + wp, column.bottom};
    ::OffsetRect(&paper, (column.right - paper.right) / 2, (column.bottom - paper.bottom) / 2);

    const int pw = paper.right - paper.left;
    const int ph = paper.bottom - paper.top;
    const int w = picture->m_nWidth;
    const int h = picture->m_nHeight;
    const int hi = static_cast<int>(static_cast<long long>(pw) * h / w);
    const int wi = static_cast<int>(static_cast<long long>(ph) * w / h);
    RECT image = (pw < wi || hi < ph) ? RECT{paper.left, paper.top, paper.right, paper.top + hi}
                                      : RECT{paper.left, paper.top, paper.left + wi, paper.bottom};
    ::OffsetRect(&image, (paper.right - image.right) / 2, (paper.bottom - image.bottom) / 2);

    ::FillRect(dc, &paper, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // The mode is set only when it differs.
    if (::GetStretchBltMode(dc) != HALFTONE)
        ::SetStretchBltMode(dc, HALFTONE);
    // With a right-to-left layout the DC is mirrored, so reading the source from x = w with width
    // -w flips the picture back to its true orientation.
    const bool mirrored = UiLanguageIsRightToLeft();
    ::StretchBlt(dc, image.left, image.top, image.right - image.left, image.bottom - image.top, picture->m_hDC,
                 mirrored ? w : 0, 0, mirrored ? -w : w, h, SRCCOPY);
    // The layer's Rectangle stops short of the bottom in window DCs; filled and framed rectangles do not.
    ::FrameRect(dc, &paper, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

// The proposed rectangle is replaced with the saved one, so dragging never moves the window.
void CDlgPrintPreview::OnMoving(UINT side, LPRECT rect)
{
    CDialog::OnMoving(side, rect);
    if (rect)
        *rect = m_windowRect;
}

// ---- the dialogs of a print command -------------------------------------------------------------------------

void RunPrintDialogs(CWnd* owner, const std::vector<CDIB*>& pictures, CPrintState& state,
                     const std::function<void()>& beforeEachSheet,
                     const std::function<INT_PTR(CDlgPrintPreview&)>& runPreview)
{
    {
        // The defaults dialog lives only in this block, and the state takes its DEVMODE and
        // DEVNAMES handles, or none when there is no printer.
        CPrintDialogEx defaults(0x84000C, owner);
        if (defaults.GetDefaults())
            state.Replace(defaults.m_pdex.hDevMode, defaults.m_pdex.hDevNames);
        else
            state.Replace(nullptr, nullptr);
    }
    // On the first sheet only, a portrait DEVMODE is switched to landscape. Later passes keep
    // whatever the user chose.
    bool firstPass = true;
    for (;;) {
        // Up to 10 page ranges are accepted, and the array lives for one pass.
        PRINTPAGERANGE ranges[10] = {};
        CSLWPrintDialog dialog(owner);
        dialog.m_pdex.hDevMode = state.m_devMode;
        dialog.m_pdex.hDevNames = state.m_devNames;
        dialog.m_pdex.nMinPage = 1;
        dialog.m_pdex.nMaxPage = static_cast<DWORD>(pictures.size());
        dialog.m_pdex.nPageRanges = 0;
        dialog.m_pdex.nMaxPageRanges = 10;
        dialog.m_pdex.lpPageRanges = ranges;
        dialog.m_pdex.dwResultAction = 0;
        // Only the pointers are copied, and the pictures stay owned by the caller.
        dialog.m_pictures = pictures;
        if (firstPass && state.m_devMode) {
            if (auto* dm = static_cast<DEVMODEW*>(::GlobalLock(state.m_devMode))) {
                if (dm->dmOrientation == DMORIENT_PORTRAIT) {
                    dm->dmOrientation = DMORIENT_LANDSCAPE;
                    // The two paper sides trade places within this one record.
                    std::swap(dm->dmPaperWidth, dm->dmPaperLength);
                }
                ::GlobalUnlock(state.m_devMode);
            }
        }
        firstPass = false;
        if (beforeEachSheet)
            beforeEachSheet();
        const HRESULT result = dialog.DoModalSheet();
        // The sheet may have replaced the handles (another printer chosen).
        state.m_devMode = dialog.m_pdex.hDevMode;
        state.m_devNames = dialog.m_pdex.hDevNames;
        bool showPreview = false;
        // On Print, the chosen settings are stored (a failed read keeps the previous ones), the
        // pages print, and the loop ends.
        if (result == S_OK && dialog.m_pdex.dwResultAction == PD_RESULT_PRINT) {
            state.m_storedValid = ReadDevMode(dialog.m_pdex.hDevMode, state.m_stored) || state.m_storedValid;
            dialog.PrintPages();
            break;
        }
        // Apply without a preview request ends the loop. With one, it is the path OnTimer starts,
        // and the preview follows.
        if (result == S_OK && dialog.m_pdex.dwResultAction == PD_RESULT_APPLY) {
            state.m_storedValid = ReadDevMode(dialog.m_pdex.hDevMode, state.m_stored) || state.m_storedValid;
            if (!dialog.m_previewRequested)
                break;
            showPreview = true;
        } else {
            // A cancelled sheet or a failure opens the preview only if its button was pressed.
            showPreview = dialog.m_previewRequested != 0;
        }
        // The printer DC is released before the preview, which uses its own screen drawing.
        FreeHandles(dialog);
        if (!showPreview)
            break;
        CDlgPrintPreview preview;
        preview.m_pPrintDialog = &dialog;
        preview.m_printSettings = state.m_stored;
        preview.m_printSettingsValid = state.m_storedValid;
        // runPreview lets the caller run the preview its own way. Only IDOK loops back to a fresh
        // sheet, and any other result ends the command.
        if ((runPreview ? runPreview(preview) : preview.DoModal()) != IDOK)
            break;
    }
}
