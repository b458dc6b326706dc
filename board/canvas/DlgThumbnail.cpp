/*
 * Shows the canvas's pages as a scrollable column of thumbnails beside the canvas, where a click
 * switches pages, a drag reorders them and the selected page's three icons send commands.
 * CDlgThumbnail is the side panel: it owns one ThumbnailRecord (a bitmap plus a stale flag) per
 * page slot and the CThumbnailView child that draws the list and handles the mouse. The canvas
 * fills records through UpdateThumbnail. The page on screen is copied from its layers at once,
 * while other pages get a blank bitmap marked stale, which the view renders from the page data
 * when the cell scrolls into sight. Icon presses go from the view to the panel as a posted WM_APP
 * + 100 message, and drops end in CDlgCanvas::MovePage.
 */
#include "board/canvas/DlgThumbnail.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/canvas/CanvasTemplates.h"
#include "board/canvas/DlgCanvas.h"
#include "board/document/PageBackground.h"
#include "board/panels/DlgToolBoxBase.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelTypes.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrSettingData.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/AfxWindowDC.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/LayeredExtras.h"

namespace {

constexpr int kIconIds[8] = {232, 233, 231, 229, 230, 228, 226, 227};
constexpr COLORREF kCellGrey = RGB(127, 127, 127);

// Each call makes and deletes its own solid brush, so no GDI object outlives the fill.
void FillRectColour(HDC dc, RECT r, COLORREF colour)
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

// A two-pixel frame just outside the rectangle.
void Frame(HDC dc, RECT r, COLORREF colour)
{
    // Pass 1 draws the ring one pixel outside r and pass 2 the ring two pixels out; each ring is
    // four one-pixel strips, so the cell itself is never painted over.
    for (int grow = 1; grow <= 2; ++grow) {
        const RECT o{r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
        FillRectColour(dc, RECT{o.left, o.top, o.right, o.top + 1}, colour);
        FillRectColour(dc, RECT{o.left, o.bottom - 1, o.right, o.bottom}, colour);
        FillRectColour(dc, RECT{o.left, o.top, o.left + 1, o.bottom}, colour);
        FillRectColour(dc, RECT{o.right - 1, o.top, o.right, o.bottom}, colour);
    }
}

// A thumbnail's size for a picture of w x h: 100 high, or 160 wide when that would be wider.
SIZE ThumbnailSize(int w, int h)
{
    // A degenerate picture yields an empty size rather than dividing by zero.
    if (w <= 0 || h <= 0)
        return SIZE{0, 0};
    int tw = w * 100 / h, th = 100;
    // Example: 800 x 600 gives 133 x 100; 1600 x 600 would be 266 wide, so the width is capped to
    // 160 and the height becomes 600 * 160 / 1600 = 60.
    if (tw >= 160) {
        tw = 160;
        th = h * 160 / w;
    }
    return SIZE{tw, th};
}

}  // namespace

// ---- the dialog ---------------------------------------------------------------------------------------------

CDlgThumbnail::CDlgThumbnail(CDlgCanvas* canvas) : CDialog(kTemplateId, canvas), m_canvas(canvas)
{
    // Runs before any Create call, which ShowPageList makes with kTemplateId right after
    // construction.
    RegisterCanvasTemplates();
}

CDlgThumbnail::~CDlgThumbnail()
{
    // Records and their bitmaps go first, then the view child the panel allocated in OnInitDialog,
    // then the panel's own window.
    ClearThumbnails();
    if (m_view) {
        if (m_view->m_hWnd)
            m_view->DestroyWindow();
        delete m_view;
        m_view = nullptr;
    }
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDlgThumbnail::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_viewTop = kViewTop;
    m_view = new CThumbnailView();
    m_view->m_owner = this;
    // The height of 100 is only a start; UpdateLayout just below resizes the view to fill the
    // panel under kViewTop.
    m_view->CreateView(this, WS_CHILD | WS_VISIBLE | WS_VSCROLL, RECT{0, kViewTop, 198, kViewTop + 100}, 10000);
    m_view->ShowWindow(SW_SHOW);
    m_view->UpdateScrollBars();
    UpdateLayout();
    return TRUE;
}

bool CDlgThumbnail::IsOnRight() const
{
    IMainDialogServices* main = GetMainDialog();
    CMgrSettingData* settings = main ? main->GetSettings() : nullptr;
    if (!settings)
        return false;
    // Any stored value other than 0 or 1 is reset to 0 in the settings themselves, so the list
    // falls back to the left edge and later reads see a valid value.
    if (settings->WhiteModeListPosition != 0 && settings->WhiteModeListPosition != 1)
        settings->WhiteModeListPosition = 0;
    return settings->WhiteModeListPosition == 1;
}

void CDlgThumbnail::UpdateLayout()
{
    if (!m_hWnd)
        return;
    RECT wr;
    GetWindowRect(&wr);
    HWND parent = ::GetParent(m_hWnd);
    POINT tl{wr.left, wr.top};
    if (parent)
        ::ScreenToClient(parent, &tl);
    const int height = wr.bottom - wr.top;
    RECT pc{0, 0, 0, 0};
    if (parent)
        ::GetClientRect(parent, &pc);
    const bool right = IsOnRight();
    // Keeps the panel's current top and height and only moves it sideways: flush with the parent's
    // right edge when IsOnRight, otherwise at x 0. On the right the view is inset 2 px, leaving
    // room for the separator OnPaint draws at x 0.
    MoveWindow(right ? pc.right - kWidth : 0, tl.y, kWidth, height, TRUE);
    if (m_view && m_view->m_hWnd)
        m_view->MoveWindow(right ? 2 : 0, kViewTop, 198, std::max(height - kViewTop, 0), TRUE);
    Invalidate(FALSE);
    if (m_view && m_view->m_hWnd)
        m_view->Invalidate(FALSE);
}

void CDlgThumbnail::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    // The back buffer is rebuilt only when it is missing or the client height has changed; a
    // zero-height client paints nothing.
    if (!m_buffer.m_hDC || m_buffer.m_nHeight != client.bottom) {
        if (client.bottom <= 0)
            return;
        m_buffer.Create(kWidth, -client.bottom, 32);
    }
    HDC mem = m_buffer.m_hDC;
    FillRectColour(mem, RECT{0, 0, kWidth, client.bottom}, RGB(255, 255, 255));
    // The 2-px grey separator goes on the edge facing the canvas: x 0 when the panel is on the
    // right, kWidth - 2 when it is on the left.
    const int x = IsOnRight() ? 0 : kWidth - 2;
    FillRectColour(mem, RECT{x, 0, x + 2, client.bottom}, RGB(192, 192, 192));
    ::BitBlt(dc.GetSafeHdc(), 0, 0, kWidth, client.bottom, mem, 0, 0, SRCCOPY);
}

void CDlgThumbnail::OnLButtonDown(UINT flags, POINT point)
{
    // A click on the panel background first closes the main dialog's sub panels and quick
    // toolbars.
    if (IMainDialogServices* main = GetMainDialog()) {
        main->HideSubPanels();
        main->CloseQuickToolBars(-1);
    }
    CDialog::OnLButtonDown(flags, point);
}

LRESULT CDlgThumbnail::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // This is the message the view posts on release over a pressed icon. lParam is a COMMAND_DATA
    // allocated with new, and this handler deletes it in every case, whether or not a main dialog
    // exists or the id is handled.
    if (message == WM_APP + 100 && wParam == 2) {
        auto* command = reinterpret_cast<COMMAND_DATA*>(lParam);
        if (IMainDialogServices* main = GetMainDialog()) {
            main->HideSubPanels();
            main->CloseQuickToolBars(-1);
            // Only ids 112, 113 and 114 reach the canvas callback. The callback gets a stack copy,
            // so the pointer it receives is valid only during the call.
            if (command && (command->nID == 112 || command->nID == 113 || command->nID == 114)) {
                if (m_canvas && m_canvas->m_pfnCommand) {
                    COMMAND_DATA copy = *command;
                    m_canvas->m_pfnCommand(m_canvas->m_pCommandContext, &copy);
                }
            }
        }
        delete command;
        return 0;
    }
    // Touch input is passed on to m_touchWindow when one is set, and is swallowed either way.
    if (message == WM_TOUCH) {
        if (m_touchWindow)
            ::SendMessageW(m_touchWindow, message, wParam, lParam);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CDlgThumbnail::MarkThumbnailStale(int pageNumber, int stale)
{
    // Page numbers are 1-based and records 0-based; an out-of-range page or an empty slot is
    // ignored, and TRUE is still returned.
    const int index = pageNumber - 1;
    if (index >= 0 && index < static_cast<int>(m_records.size()) && m_records[static_cast<size_t>(index)])
        m_records[static_cast<size_t>(index)]->stale = stale;
    return TRUE;
}

BOOL CDlgThumbnail::ClearThumbnails()
{
    // Each record owns its bitmap, so both are freed. The selection then resets to 0, which
    // matches no page.
    for (ThumbnailRecord* record : m_records) {
        if (record)
            delete record->bitmap;
        delete record;
    }
    m_records.clear();
    m_selectedPage = 0;
    return TRUE;
}

void CDlgThumbnail::ReleaseBuffer() { m_buffer.Release(); }

void CDlgThumbnail::InsertSlot(int index)
{
    // The index is clamped to 0..size, so an out-of-range index prepends or appends. The empty
    // slot shifts later records so they keep following their pages.
    index = std::clamp(index, 0, static_cast<int>(m_records.size()));
    m_records.insert(m_records.begin() + index, nullptr);
}

// Frees the slot's record and bitmap and closes the gap; out-of-range indexes do nothing.
void CDlgThumbnail::RemoveSlot(int index)
{
    if (index < 0 || index >= static_cast<int>(m_records.size()))
        return;
    ThumbnailRecord* record = m_records[static_cast<size_t>(index)];
    if (record)
        delete record->bitmap;
    delete record;
    m_records.erase(m_records.begin() + index);
}

void CDlgThumbnail::SetRecord(int index, CDIB* bitmap, int stale)
{
    // The bitmap's ownership passes here in every case. A negative index frees it at once, an
    // index past the end grows the list with empty slots, and an existing record is freed with its
    // old bitmap before the new one goes in.
    if (index < 0) {
        delete bitmap;
        return;
    }
    if (index >= static_cast<int>(m_records.size()))
        m_records.resize(static_cast<size_t>(index) + 1, nullptr);
    ThumbnailRecord*& slot = m_records[static_cast<size_t>(index)];
    if (slot)
        delete slot->bitmap;
    delete slot;
    slot = new ThumbnailRecord{bitmap, stale};
}

// ---- the view -----------------------------------------------------------------------------------------------

CThumbnailView::CThumbnailView() = default;

CThumbnailView::~CThumbnailView()
{
    for (Gdiplus::Bitmap*& icon : m_icons) {
        delete icon;
        icon = nullptr;
    }
    // The drag window is created lazily in CreateDragImage, so it may be null here.
    if (m_dragWindow) {
        if (m_dragWindow->m_hWnd)
            m_dragWindow->DestroyWindow();
        delete m_dragWindow;
    }
    if (m_hWnd)
        DestroyWindow();
}

void CThumbnailView::LoadIcons()
{
    // Icons load only once, with m_icons[0] serving as the loaded flag; if that first icon failed,
    // the load is retried on the next buffer rebuild.
    if (m_icons[0])
        return;
    for (int i = 0; i < 8; ++i) {
        Gdiplus::Bitmap* icon = nullptr;
        if (LoadPngResource(kIconIds[i], &icon))
            m_icons[i] = icon;
    }
}

// Scroll positions are in 10-px units, and callers multiply them by 10 to get content coordinates;
// a view without a window reads as 0.
int CThumbnailView::ScrollPos(int bar) const { return m_hWnd ? ::GetScrollPos(m_hWnd, bar) : 0; }

void CThumbnailView::SetScrollPosition(int bar, int position)
{
    if (m_hWnd)
        ::SetScrollPos(m_hWnd, bar, position, TRUE);
}

// Takes a point in content coordinates (scroll already added). Returns the 1-based page whose cell
// band holds it, or 0 for points left, right or above the column, or in a gap between rows.
int CThumbnailView::HitPage(POINT p) const
{
    if (!m_owner || p.x < kCellLeft || p.y < kFirstRow || p.x > kCellLeft + kCellWidth)
        return 0;
    const int pages = m_owner->m_canvas ? m_owner->m_canvas->m_pages.GetPageCount() : 0;
    int y = kFirstRow;
    for (int page = 1; page <= pages; ++page) {
        if (p.y >= y && p.y <= y + kCellHeight)
            return page;
        // Once the point lies above the row being tested, it sits in the gap before that row, so
        // the loop stops with 0 instead of testing later rows.
        if (p.y < y)
            return 0;
        y = NextRow(y);
    }
    return 0;
}

// Returns the insertion position for a drop at contentY: the upper half of a row's span (its top
// to the next row's top) targets that page, the lower half the page after it, and anything below
// the last row gives -1. Example: with a row at 10 and the next at 140, the midpoint is 75, so y
// 60 targets the page and y 80 the next one.
int CThumbnailView::DropTargetAt(int contentY) const
{
    const int pages = m_owner && m_owner->m_canvas ? m_owner->m_canvas->m_pages.GetPageCount() : 0;
    int y = kFirstRow;
    for (int page = 1; page <= pages; ++page) {
        const int next = NextRow(y);
        if (next > contentY)
            return contentY >= next - (next - y) / 2 ? page + 1 : page;
        y = next;
    }
    return -1;
}

void CThumbnailView::ReleaseBuffer() { m_buffer.Release(); }

LRESULT CThumbnailView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TOUCH) {
        if (m_touchWindow)
            ::SendMessageW(m_touchWindow, message, wParam, lParam);
        return 0;
    }
    return CView::WindowProc(message, wParam, lParam);
}

// A right button while a drag or scroll drag runs is ignored.
void CThumbnailView::OnRButtonDown(UINT flags, POINT point)
{
    if (!m_dragActive && !m_scrollDrag)
        CView::OnRButtonDown(flags, point);
}

void CThumbnailView::OnRButtonUp(UINT flags, POINT point)
{
    if (!m_dragActive && !m_scrollDrag)
        CView::OnRButtonUp(flags, point);
}

void CThumbnailView::OnDraw(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    if (client.bottom <= 0)
        return;
    // Only a rebuilt buffer loads the icons and refreshes the scroll ranges, so both follow each
    // height change.
    if (!m_buffer.m_hDC || m_buffer.m_nHeight != client.bottom) {
        m_buffer.Create(CDlgThumbnail::kWidth, -client.bottom, 32);
        LoadIcons();
        UpdateScrollBars();
    }
    HDC mem = m_buffer.m_hDC;
    if (!mem || !m_owner || !m_owner->m_canvas)
        return;
    FillRectColour(mem, RECT{0, 0, CDlgThumbnail::kWidth, client.bottom}, RGB(255, 255, 255));
    CDlgCanvas* canvas = m_owner->m_canvas;
    const int pages = canvas->m_pages.GetPageCount();
    // Converts scroll offsets to pixels; cells are placed in content coordinates and shifted by
    // these offsets only when drawn.
    const int sx = ScrollPos(SB_HORZ) * 10, sy = ScrollPos(SB_VERT) * 10;
    int y = kFirstRow;
    bool barDrawn = false;
    auto& records = m_owner->m_records;
    for (int page = 1; page <= pages; ++page) {
        ThumbnailRecord* record = page - 1 < static_cast<int>(records.size()) ? records[static_cast<size_t>(page - 1)]
                                                                              : nullptr;
        // A page without a record is skipped before y advances, so it takes no row in the drawing.
        if (!record)
            continue;
        const RECT cellContent{kCellLeft, y, kCellLeft + kCellWidth, y + kCellHeight};
        // Only cells that overlap the visible band are drawn. Stale thumbnails are re-rendered
        // from the page data at this point, so off-screen pages cost nothing until scrolled to.
        if (cellContent.bottom > sy && cellContent.top < sy + client.bottom) {
            if (record->stale && record->bitmap) {
                canvas->RenderThumbnail(page, record->bitmap);
                record->stale = 0;
            }
            const RECT cell{cellContent.left - sx, cellContent.top - sy, cellContent.right - sx,
                            cellContent.bottom - sy};
            FillRectColour(mem, cell, kCellGrey);
            if (CDIB* bitmap = record->bitmap; bitmap && bitmap->m_hDC) {
                int bx, by;
                // A thumbnail as wide as the cell is centred vertically; any other is centred
                // horizontally at the cell's top.
                if (bitmap->m_nWidth == kCellWidth) {
                    bx = cell.left;
                    by = cell.top + (kCellHeight - bitmap->m_nHeight) / 2;
                } else {
                    bx = cell.left + (kCellWidth - bitmap->m_nWidth) / 2;
                    by = cell.top;
                }
                ::BitBlt(mem, bx, by, bitmap->m_nWidth, bitmap->m_nHeight, bitmap->m_hDC, 0, 0, SRCCOPY);
            }
            // The selected page gets a red frame and the others a dark one; the page number is
            // drawn right-aligned under the cell.
            const bool selected = page == m_owner->m_selectedPage;
            Frame(mem, cell, selected ? RGB(255, 80, 80) : RGB(32, 32, 32));
            wchar_t number[16];
            std::swprintf(number, 16, L"%d", page);
            RECT label{cell.left, cell.bottom + 2, cell.right, cell.bottom + 30};
            ::SetBkMode(mem, TRANSPARENT);
            ::SetTextColor(mem, RGB(0, 0, 0));
            ::DrawTextW(mem, number, -1, &label, DT_RIGHT | DT_SINGLELINE);
            if (selected) {
                Gdiplus::Graphics g(mem);
                // At kMaxPages the first two icons show their offset-2 image. A held icon shows
                // offset 1 instead, and the third icon has no offset-2 form.
                const bool full = pages >= CDlgCanvas::kMaxPages;
                for (int i = 0; i < 3; ++i) {
                    int icon = i * 3;  // add 0..2, duplicate 3..5, delete 6..7
                    const bool held = m_pressed && m_pressedCommand == kIconCommands[i];
                    if (held)
                        icon += 1;
                    else if (full && i < 2)
                        icon += 2;
                    if (m_icons[icon])
                        g.DrawImage(m_icons[icon], kIconX[i] - sx, cell.top + 12, kIconSize, kIconSize);
                }
            }
        }
        // At most one insertion bar is drawn per repaint, only while dragging and not
        // auto-scrolling. It sits 10 px above the target page's row, or 20 px below the last cell
        // when the drop goes after the last page.
        if (!barDrawn && m_dragActive && m_dropTarget > 0 && !m_autoScrollUp && !m_autoScrollDown) {
            int top = -1;
            if (m_dropTarget == page)
                top = y - 10;
            else if (m_dropTarget == pages + 1 && page == pages)
                top = y + kCellHeight + 20;
            if (top >= 0) {
                FillRectColour(mem, RECT{kCellLeft - sx, top - sy, kCellLeft + kCellWidth - sx, top + 2 - sy},
                               kCellGrey);
                barDrawn = true;
            }
        }
        y = NextRow(y);
    }
    ::BitBlt(dc->GetSafeHdc(), 0, 0, CDlgThumbnail::kWidth, client.bottom, mem, 0, 0, SRCCOPY);
}

void CThumbnailView::UpdateScrollBars()
{
    if (!m_hWnd || !m_owner)
        return;
    // Height counts one row per non-null record from kFirstRow and becomes 0 when there is none.
    // Width is the widest thumbnail, at least kCellWidth, plus a 30-px margin.
    int contentHeight = kFirstRow;
    int contentWidth = kCellWidth;
    bool anyRow = false;
    for (ThumbnailRecord* record : m_owner->m_records) {
        if (!record)
            continue;
        anyRow = true;
        contentHeight = NextRow(contentHeight);
        if (record->bitmap)
            contentWidth = std::max(contentWidth, record->bitmap->m_nWidth);
    }
    if (!anyRow)
        contentHeight = 0;
    contentWidth += 30;
    RECT wr;
    GetWindowRect(&wr);
    const int sizes[2] = {wr.right - wr.left, wr.bottom - wr.top};
    const int contents[2] = {contentWidth, contentHeight};
    const int bars[2] = {SB_HORZ, SB_VERT};
    for (int i = 0; i < 2; ++i) {
        // A bar shows only when the content exceeds the window, with its range in 10-px units.
        // Example: 1300 px of content in a 500-px window gives a range of 0..129 and a page of 50.
        // Otherwise the position resets to 0 and the bar hides.
        if (contents[i] > sizes[i]) {
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_RANGE | SIF_PAGE;
            info.nMin = 0;
            info.nMax = contents[i] / 10 - 1;
            info.nPage = static_cast<UINT>(sizes[i] / 10);
            ::SetScrollInfo(m_hWnd, bars[i], &info, TRUE);
            ::ShowScrollBar(m_hWnd, bars[i], TRUE);
        } else {
            ::SetScrollPos(m_hWnd, bars[i], 0, TRUE);
            ::ShowScrollBar(m_hWnd, bars[i], FALSE);
        }
    }
}

BOOL CThumbnailView::ScrollToCurrentPage()
{
    if (!m_hWnd || !m_owner)
        return FALSE;
    const int n = m_owner->m_selectedPage;
    // Assumes 130 px per row, making b the bottom of the selected row. The position is first
    // capped so the view's top is at or above the row's top, then raised if the row's bottom falls
    // below the window. Example: page 3 (b 390) in a 300-px window from position 0: 0 + 30 < 39,
    // so the position becomes (99 / 10 * 10) / 10 + 1 = 10.
    const int b = n >= 1 ? n * 130 : 0;
    RECT wr;
    GetWindowRect(&wr);
    const int height = wr.bottom - wr.top;
    int position = n < 1 ? 0 : std::min(ScrollPos(SB_VERT), (b - 130) / 10);
    if (position + height / 10 < b / 10)
        position = ((b - height + 9) / 10 * 10) / 10 + 1;
    SetScrollPosition(SB_VERT, position);
    return TRUE;
}

void CThumbnailView::OnLButtonDown(UINT, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    CDlgCanvas* canvas = m_owner ? m_owner->m_canvas : nullptr;
    if (main) {
        main->HideSubPanels();
        if (canvas)
            canvas->CloseEditMenuFor(-1);
        main->CloseQuickToolBars(-1);
        // The popups close on every press, but when the main dialog reports mouse state 0, the
        // press goes no further unless m_routed is set.
        if (main->GetMouseState() == 0 && !m_routed)
            return;
    }
    if (!canvas)
        return;
    ::SetFocus(m_hWnd);
    // Converts the client point to content coordinates.
    const POINT p{point.x + ScrollPos(SB_HORZ) * 10, point.y + ScrollPos(SB_VERT) * 10};
    const int page = HitPage(p);
    const int pages = canvas->m_pages.GetPageCount();
    // Icons exist only on the selected page's cell, 12 px below its row top. A hit arms the press
    // and captures the mouse, and OnLButtonUp sends the command only if the release lands in the
    // same box. Once kMaxPages is reached, the first two icons ignore the press.
    if (page > 0 && page == m_owner->m_selectedPage) {
        const int top = kFirstRow + (page - 1) * 130 + (page > 1 ? 3 : 0);
        (void)top;
        int rowTop = kFirstRow;
        for (int i = 1; i < page; ++i)
            rowTop = NextRow(rowTop);
        for (int i = 0; i < 3; ++i) {
            const RECT box{kIconX[i], rowTop + 12, kIconX[i] + kIconSize, rowTop + 12 + kIconSize};
            if (p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom) {
                if (i < 2 && pages >= CDlgCanvas::kMaxPages)
                    return;
                m_pressedCommand = kIconCommands[i];
                m_pressed = 1;
                m_pressedBox = box;
                SetCapture();
                Invalidate(FALSE);
                return;
            }
        }
    }
    // With a single page there is nothing to switch to or reorder, so only icon presses get past
    // this point.
    if (pages <= 1)
        return;
    if (page > 0) {
        // These canvas calls all run before SwitchPage, so the page being left is finished and
        // rendered first. The clicked page then becomes the drag source.
        canvas->EndEditing(FALSE);
        canvas->ResetAllAutoGroups();
        canvas->CommitTextInput();
        canvas->ClearSelection();
        canvas->RenderObjects();
        canvas->SwitchPage(page - 1);
        ScrollToCurrentPage();
        m_dragSource = page;
    } else {
        // A click off the pages starts a scroll drag only while a scroll bar is showing, saving
        // the positions it starts from.
        const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
        if (!(style & (WS_VSCROLL | WS_HSCROLL)))
            return;
        m_savedScroll[0] = ScrollPos(SB_HORZ);
        m_savedScroll[1] = ScrollPos(SB_VERT);
        m_scrollDrag = 1;
    }
    // Both branches record the press point and capture the mouse, so the moves and the release
    // come back here.
    m_downPoint = point;
    m_buttonDown = 1;
    SetCapture();
}

void CThumbnailView::OnMouseMove(UINT flags, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    if (main && main->GetMouseState() == 0 && !m_routed)
        return;
    // During a scroll drag the content follows the pointer, one scroll unit per 10 px of movement
    // from the press point, counted from the saved positions.
    if (m_scrollDrag) {
        m_buttonDown = 0;
        const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
        if (style & WS_HSCROLL)
            SetScrollPosition(SB_HORZ, m_savedScroll[0] + (m_downPoint.x - point.x) / 10);
        if (style & WS_VSCROLL)
            SetScrollPosition(SB_VERT, m_savedScroll[1] + (m_downPoint.y - point.y) / 10);
        Invalidate(FALSE);
        return;
    }
    if (m_buttonDown && !m_dragActive) {
        const int dx = point.x - m_downPoint.x, dy = point.y - m_downPoint.y;
        // A drag starts only once the squared distance from the press exceeds 50 (about 7 px). If
        // no drag image can be made, m_dragActive stays 0 and the press simply ends.
        if (dx * dx + dy * dy <= 50)
            return;
        m_buttonDown = 0;
        if (CreateDragImage()) {
            POINT screen = point;
            ClientToScreen(&screen);
            MoveDragImage(screen);
            m_dragActive = 1;
        }
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        ::GetScrollInfo(m_hWnd, SB_VERT, &info);
        // The auto-scroll timer runs only if the drag started and the list actually scrolls
        // vertically.
        if (m_dragActive && info.nMax > 0 && (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_VSCROLL))
            SetTimer(kTimerAutoScroll, 50, nullptr);
        Invalidate(FALSE);
        return;
    }
    if (!m_dragActive) {
        (void)flags;
        return;
    }
    RECT client;
    GetClientRect(&client);
    const bool inside = ::PtInRect(&client, point) != FALSE;
    // The auto-scroll zones are the 10-px bands at the top and bottom of the client area. changed
    // records leaving a zone, so the drop bar, which is hidden while scrolling, gets redrawn.
    const bool up = inside && point.y < client.top + 10;
    const bool down = inside && !up && point.y > client.bottom - 10;
    bool changed = (m_autoScrollUp && !up) || (m_autoScrollDown && !down);
    m_autoScrollUp = up;
    m_autoScrollDown = down;
    POINT screen = point;
    ClientToScreen(&screen);
    if (inside) {
        if (!m_imageShown) {
            m_imageShown = 1;
            m_leftView = 0;
        }
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        ::GetScrollInfo(m_hWnd, SB_VERT, &info);
        // At either end of the range the matching zone is switched off, since scrolling further
        // would do nothing. The last position is nMax - nPage + 1.
        if (info.nPos == 0 && m_autoScrollUp) {
            m_autoScrollUp = 0;
            changed = true;
        }
        if (info.nPos == info.nMax - static_cast<int>(info.nPage) + 1 && m_autoScrollDown) {
            m_autoScrollDown = 0;
            changed = true;
        }
        const int target = DropTargetAt(point.y + ScrollPos(SB_VERT) * 10);
        if (target != m_dropTarget || changed) {
            m_dropTarget = target;
            Invalidate(FALSE);
        }
        MoveDragImage(screen);
    } else if (m_imageShown && !m_leftView) {
        if (m_dragWindow && m_dragWindow->m_hWnd)
            m_dragWindow->ShowWindow(SW_HIDE);
        m_leftView = 1;
        m_dropTarget = -1;
        Invalidate(FALSE);
    } else if (!m_imageShown) {
        ::ReleaseCapture();
        // A move outside the view before the image was ever shown ends the drag outright.
        CancelDrag();
    }
}

void CThumbnailView::OnLButtonUp(UINT, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    if (main && main->GetMouseState() == 0 && !m_routed)
        return;
    // An icon press completes only when released inside the box it was pressed in. The
    // COMMAND_DATA is posted to the panel, which deletes it, and is deleted here instead if
    // posting fails.
    if (m_pressed) {
        ::ReleaseCapture();
        const POINT p{point.x + ScrollPos(SB_HORZ) * 10, point.y + ScrollPos(SB_VERT) * 10};
        if (p.x >= m_pressedBox.left && p.x <= m_pressedBox.right && p.y >= m_pressedBox.top &&
            p.y <= m_pressedBox.bottom && m_owner) {
            auto* command = new COMMAND_DATA{};
            command->nID = m_pressedCommand;
            command->nValue = 2;
            command->nDevice = m_routedDevice;
            if (!::PostMessageW(m_owner->m_hWnd, WM_APP + 100, 2, reinterpret_cast<LPARAM>(command)))
                delete command;
        }
        m_pressed = 0;
        m_pressedCommand = 0;
        Invalidate(FALSE);
        return;
    }
    ::ReleaseCapture();
    // Source and target are read before CancelDrag resets them. Dropping just before or just after
    // the source leaves the order unchanged, so no move is made. Example: page 3 dropped at target
    // 4 stays put, while target 1 calls MovePage(2, 0).
    const bool wasDragging = m_dragActive != 0;
    const int source = m_dragSource, target = m_dropTarget;
    CancelDrag();
    if (wasDragging) {
        Invalidate(FALSE);
        if (source > 0 && target > 0 && source != target && source != target - 1 && m_owner && m_owner->m_canvas)
            m_owner->m_canvas->MovePage(source - 1, target - 1);
    }
}

// Ends a press made through another input device. A release inside the view is replayed through
// OnLButtonUp with m_routed set, so its mouse-state check lets it through; a release outside
// cancels everything. Calls for screen kind 2 or for any device other than m_routedDevice are
// ignored.
void CThumbnailView::EndDeviceDrag(int device, POINT client)
{
    IMainDialogServices* main = GetMainDialog();
    if ((main && main->GetScreenKind() == 2) || device != m_routedDevice)
        return;
    RECT rc;
    GetClientRect(&rc);
    if (::PtInRect(&rc, client)) {
        m_routed = 1;
        OnLButtonUp(0, client);
    } else {
        ::ReleaseCapture();
        CancelDrag();
        m_pressed = 0;
        m_pressedCommand = 0;
        Invalidate(FALSE);
    }
    m_routedDevice = -1;
    m_routed = 0;
}

void CThumbnailView::OnTimer(UINT_PTR id)
{
    if (id != kTimerAutoScroll) {
        CView::OnTimer(id);
        return;
    }
    if (!m_dragActive) {
        KillTimer(kTimerAutoScroll);
        return;
    }
    // Every 50 ms, while the drag sits in a zone, the view moves one unit (10 px) within 0..nMax -
    // nPage + 1; the timer kills itself once no drag is active.
    if (m_imageShown && (m_autoScrollUp || m_autoScrollDown)) {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        ::GetScrollInfo(m_hWnd, SB_VERT, &info);
        const int position = info.nPos + (m_autoScrollUp ? -1 : 1);
        if (position >= info.nMin && position <= info.nMax - static_cast<int>(info.nPage) + 1)
            SetScrollPosition(SB_VERT, position);
        Invalidate(FALSE);
    }
}

void CThumbnailView::OnVScroll(UINT code, UINT position, CWnd* bar)
{
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ::GetScrollInfo(m_hWnd, SB_VERT, &info);
    int pos = info.nPos;
    switch (code) {
    // A vertical line step is one cell height plus 30 px, in 10-px units.
    case SB_LINEUP: pos -= (kCellHeight + 30) / 10; break;
    case SB_LINEDOWN: pos += (kCellHeight + 30) / 10; break;
    case SB_PAGEUP: pos -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: pos += static_cast<int>(info.nPage); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = static_cast<int>(position); break;
    default: break;
    }
    SetScrollPosition(SB_VERT, pos);
    Invalidate(FALSE);
    CView::OnVScroll(code, position, bar);
}

void CThumbnailView::OnHScroll(UINT code, UINT position, CWnd* bar)
{
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ::GetScrollInfo(m_hWnd, SB_HORZ, &info);
    int pos = info.nPos;
    switch (code) {
    // A horizontal line step is one cell width plus 15 px, in 10-px units.
    case SB_LINELEFT: pos -= (kCellWidth + 15) / 10; break;
    case SB_LINERIGHT: pos += (kCellWidth + 15) / 10; break;
    case SB_PAGELEFT: pos -= static_cast<int>(info.nPage); break;
    case SB_PAGERIGHT: pos += static_cast<int>(info.nPage); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = static_cast<int>(position); break;
    default: break;
    }
    SetScrollPosition(SB_HORZ, pos);
    Invalidate(FALSE);
    CView::OnHScroll(code, position, bar);
}

BOOL CThumbnailView::CreateDragImage()
{
    // Builds the floating image of the dragged page in the layered window's back DIB: a grey
    // cell-sized block with the thumbnail placed as OnDraw places it. Fails when there is no
    // source record, bitmap, pixel memory or window.
    if (!m_owner || m_dragSource < 1 || m_dragSource > static_cast<int>(m_owner->m_records.size()))
        return FALSE;
    ThumbnailRecord* record = m_owner->m_records[static_cast<size_t>(m_dragSource - 1)];
    if (!record || !record->bitmap || !record->bitmap->m_pBits)
        return FALSE;
    CDIB& source = *record->bitmap;
    if (!m_dragWindow) {
        RegisterPanelTemplates();
        m_dragWindow = new CDlgLayeredWindow();
        m_dragWindow->m_nBackKind = 3;
        // The layered window is made once and reused for later drags, staying hidden until
        // MoveDragImage shows it.
        if (!m_dragWindow->Create(IDD_LAYERED_PANEL, this)) {
            delete m_dragWindow;
            m_dragWindow = nullptr;
            return FALSE;
        }
        m_dragWindow->ShowWindow(SW_HIDE);
    }
    CDIB& image = m_dragWindow->m_dibBack;
    image.Create(kCellWidth, -kCellHeight, 32);
    if (!image.m_pBits)
        return FALSE;
    ::GdiFlush();
    // The GdiFlush calls around this code make pending GDI work finish before the pixels are
    // written or read directly.
    auto* px = reinterpret_cast<DWORD*>(image.m_pBits);
    std::fill(px, px + kCellWidth * kCellHeight, 0xFF7F7F7Fu);
    const int ox = (kCellWidth - source.m_nWidth) / 2;
    const int oy = source.m_nWidth == kCellWidth ? (kCellHeight - source.m_nHeight) / 2 : 0;
    source.BitBltTo(image, ox, oy, source.m_nWidth, source.m_nHeight, 0, 0);
    ::GdiFlush();
    // Every pixel's alpha byte is forced to 0xFF, so the whole layered image is opaque whatever
    // alpha the blit left behind.
    for (int i = 0; i < kCellWidth * kCellHeight; ++i)
        px[i] |= 0xFF000000u;
    m_dragWindow->ResizeLayer(kCellWidth, kCellHeight);
    m_dragWidth = kCellWidth;
    m_dragHeight = kCellHeight;
    m_dragWindow->RedrawLayer();
    return TRUE;
}

void CThumbnailView::MoveDragImage(POINT screen)
{
    if (!m_dragWindow || !m_dragWindow->m_hWnd)
        return;
    // Centres the image on the pointer.
    m_dragWindow->SetWindowPos(nullptr, screen.x - m_dragWidth / 2, screen.y - m_dragHeight / 2, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    m_dragWindow->UpdateLayered();
}

// Resets every drag, scroll-drag and auto-scroll field to idle (source and target to -1), hides
// the image and stops the timer. m_pressed is left to the callers that clear it.
void CThumbnailView::CancelDrag()
{
    m_buttonDown = 0;
    m_scrollDrag = 0;
    m_dragActive = 0;
    m_imageShown = 0;
    m_leftView = 0;
    m_savedScroll[0] = m_savedScroll[1] = -1;
    m_dragSource = -1;
    m_dropTarget = -1;
    m_autoScrollUp = m_autoScrollDown = 0;
    if (m_dragWindow && m_dragWindow->m_hWnd)
        m_dragWindow->ShowWindow(SW_HIDE);
    m_dragWidth = m_dragHeight = 0;
    if (m_hWnd)
        KillTimer(kTimerAutoScroll);
}

// ---- the canvas's part --------------------------------------------------------------------------------------

void CDlgCanvas::LayoutPageList()
{
    IMainDialogServices* main = GetMainDialog();
    // Only canvases of kind 1 have a page list. The list fills the client height below any visible
    // whiteboard title bar and keeps its width (kWidth if that is 0). Both back buffers are
    // dropped so the next paint rebuilds them at the new height.
    if (m_kind != 1 || !m_pageListDlg || !m_pageListDlg->m_hWnd || !m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    int top = client.top;
    // The full-screen whiteboard's title bar covers the top 25 px while it shows.
    if (main && main->GetScreenKind() == 1)
        if (CWnd* title = main->GetWhiteboardTitleBar(); title && title->m_hWnd && title->IsWindowVisible())
            top += 25;
    const int height = client.bottom - top;
    const bool right = m_pageListDlg->IsOnRight();
    RECT wr;
    m_pageListDlg->GetWindowRect(&wr);
    const int width = wr.right - wr.left > 0 ? wr.right - wr.left : CDlgThumbnail::kWidth;
    m_pageListDlg->MoveWindow(right ? client.right - width : client.left, top, width, height, TRUE);
    m_pageListDlg->ReleaseBuffer();
    if (CThumbnailView* view = m_pageListDlg->m_view; view && view->m_hWnd) {
        RECT vr;
        view->GetWindowRect(&vr);
        POINT vtl{vr.left, vr.top};
        ::ScreenToClient(m_pageListDlg->m_hWnd, &vtl);
        view->MoveWindow(vtl.x, CDlgThumbnail::kViewTop, vr.right - vr.left,
                         std::max(height - CDlgThumbnail::kViewTop, 0), TRUE);
        view->ReleaseBuffer();
        view->UpdateScrollBars();
    }
}

void CDlgCanvas::ShowPageList(BOOL show)
{
    if (m_kind != 1 || !m_hWnd)
        return;
    // The panel is created on first use with one empty slot per page, and the current page is
    // selected (m_nCurrent is 0-based, the selection 1-based). A failed Create leaves no panel and
    // shows nothing.
    if (!m_pageListDlg) {
        m_pageListDlg = new CDlgThumbnail(this);
        if (!m_pageListDlg->Create(CDlgThumbnail::kTemplateId, this)) {
            delete m_pageListDlg;
            m_pageListDlg = nullptr;
            return;
        }
        for (int i = 0; i < m_pages.GetPageCount(); ++i)
            m_pageListDlg->InsertSlot(i);
        m_pageListDlg->m_selectedPage = m_pages.m_nCurrent + 1;
        LayoutPageList();
    }
    m_pageListDlg->ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (m_pageListDlg->m_view)
        m_pageListDlg->m_view->ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (show) {
        m_pageListDlg->UpdateLayout();
        ::SetFocus(m_pageListDlg->m_hWnd);
    } else {
        // Hiding flags the canvas to re-render and repaints it.
        m_rerender = 1;
        Invalidate(FALSE);
    }
}

void CDlgCanvas::UpdateThumbnail(int index)
{
    if (m_kind != 1 || !m_pageListDlg || !m_pageListDlg->m_hWnd)
        return;
    // Index -1 means the page now on screen, which is copied from the canvas layers right away and
    // is not stale. Any other index, the current page included, gets a blank stale record.
    const int stale = index == -1 ? 0 : 1;
    if (index == -1)
        index = m_pages.m_nCurrent;
    if (index < 0)
        return;
    const RECT shown = GetLetterbox();
    const int w = shown.right - shown.left, h = shown.bottom - shown.top;
    // With an empty letterbox there is nothing to copy, so the record is only marked stale.
    if (w <= 0 || h <= 0) {
        m_pageListDlg->MarkThumbnailStale(index + 1, 1);
        return;
    }
    if (stale) {
        // Another page than the one on screen: the list renders it from the page itself before showing it, so a
        // blank picture of the right size is all the record needs (a screen blend here is thrown away).
        const SIZE size = ThumbnailSize(w, h);
        auto* bitmap = new CDIB();
        bitmap->Create(size.cx, -size.cy, 32);
        m_pageListDlg->SetRecord(index, bitmap, stale);
        return;
    }
    // The page as it is on screen: its background with the objects blended over it.
    CDIB image;
    image.Create(w, -h, 32);
    // The background layer matching the zoom mode is copied in, clipped to the smaller size. The
    // object layer is blended over it, and the result is shrunk with HALFTONE to the
    // ThumbnailSize.
    CDIB& background = IsActualSize() ? m_backgroundLayer : m_fittedBackgroundLayer;
    if (!image.m_pBits)
        return;
    if (background.m_hDC)
        background.BitBltTo(image, 0, 0, std::min(w, background.m_nWidth), std::min(h, background.m_nHeight), 0, 0);
    m_objectLayer.BlendOver(image, 0, 0, 0, 0, w, h);
    const SIZE size = ThumbnailSize(w, h);
    auto* bitmap = new CDIB();
    bitmap->Create(size.cx, -size.cy, 32);
    image.StretchBltTo(*bitmap, 0, size.cx, size.cy, 0, w, h, HALFTONE);
    m_pageListDlg->SetRecord(index, bitmap, stale);
    // Only this on-screen path refreshes the scroll ranges and repaints the view.
    if (!stale && m_pageListDlg->m_view) {
        m_pageListDlg->m_view->UpdateScrollBars();
        m_pageListDlg->m_view->Invalidate(FALSE);
    }
}

void CDlgCanvas::RenderThumbnail(int pageNumber, CDIB* thumbnail)
{
    IMainDialogServices* main = GetMainDialog();
    CSLWPage* page = m_pages.GetPage(pageNumber - 1);
    if (!main || !thumbnail || !thumbnail->m_pBits || !page)
        return;
    // Renders at view scale from the page's own data; the width spans all columns when the main
    // dialog's display selection is nonzero.
    const int columns = std::max(m_columns, 1);
    int w = static_cast<int>(m_pageWidth * m_viewScale);
    if (main->GetDisplaySelection() != 0)
        w = static_cast<int>(m_pageWidth * columns * m_viewScale);
    const int h = static_cast<int>(m_pageHeight * m_viewScale);
    if (w <= 0 || h <= 0)
        return;
    CDIB background;
    background.Create(w, -h, 32);
    // own is the column count of the background picture, or 0 for other picture types. If it
    // exceeds the canvas columns, a slice of width / own fills the page; if equal, the whole
    // picture does; if fewer, the whole picture repeats once per column. Example: with 2 columns
    // and own 0, each half gets the full picture.
    if (page->m_dibBack.m_pBits && page->m_nBackType >= BACKGROUND_IMAGE_COLUMNS) {
        CDIB& picture = page->m_dibBack;
        const int own = page->m_nBackType == BACKGROUND_IMAGE_COLUMNS ? std::max(page->m_nBackColumns, 1) : 0;
        if (own > columns) {
            picture.StretchBltTo(background, 0, w, h, 0, picture.m_nWidth / own, picture.m_nHeight, COLORONCOLOR);
        } else if (own == columns) {
            picture.StretchBltTo(background, 0, w, h, 0, picture.m_nWidth, picture.m_nHeight, COLORONCOLOR);
        } else {
            const int cw = w / columns;
            for (int c = 0; c < columns; ++c)
                picture.StretchBltTo(background, c * cw, cw, h, 0, picture.m_nWidth, picture.m_nHeight, COLORONCOLOR);
        }
    } else {
        // Other backgrounds are drawn as a pattern; only BACKGROUND_COLOR passes its colour, and
        // the rest pass 0.
        DrawBackgroundPattern(background, page->m_nBackType,
                              page->m_nBackType == BACKGROUND_COLOR ? page->m_clrBack : 0, columns, columns);
    }
    CDIB objects;
    objects.Create(w, -h, 32);
    // Objects get their own layer, which is blended over the background; the composite is shrunk
    // into the thumbnail at the size UpdateThumbnail chose.
    RenderObjects(page, &objects);
    objects.BlendOver(background, 0, 0, 0, 0, w, h);
    background.StretchBltTo(*thumbnail, 0, thumbnail->m_nWidth, thumbnail->m_nHeight, 0, w, h, HALFTONE);
}

// Passes explicit indexes, so every page, the current one too, gets a blank stale record that is
// rendered as it comes into view.
void CDlgCanvas::UpdateAllThumbnails()
{
    for (int i = 0; i < m_pages.GetPageCount(); ++i)
        UpdateThumbnail(i);
}
