// The pages of a canvas's document: add, move, delete, switch and clear with undo, the undo manager's entry
// points, pictures as image objects and as page background, the page-number stamp and the page controls.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "board/canvas/DlgCanvas.h"
#include "board/canvas/DlgDrawingBars.h"
#include "board/canvas/DlgThumbnail.h"
#include "board/document/SLWImage.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/ToolBoxButton.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

// Sets both modified flags. Every editing method in this file ends by calling it.
void CDlgCanvas::MarkModified()
{
    m_contentModified = 1;
    m_documentModified = 1;
}

// Inserts a blank page after the current one, or at index 0 when there is no current page, and
// makes it current. The selection is cleared and the leaving page's thumbnail refreshed before the
// index changes. With redraw = 0, the canvas and thumbnail drawing is left to the caller.
void CDlgCanvas::AddPage(int redraw)
{
    if (HasSelection()) {
        ClearSelection();
        m_rerender = 1;
        Invalidate(FALSE);
        UpdateThumbnail(-1);
    }
    if (m_pages.GetCurrentPage())
        UpdateThumbnail(m_pages.m_nCurrent);
    const int index = m_pages.GetCurrentPage() ? m_pages.m_nCurrent + 1 : 0;
    if (index <= m_pages.GetPageCount()) {
        m_pages.m_pages.InsertAt(index, new CSLWPage());
        m_pages.m_nCurrent = index;
    }
    if (m_kind == 1 && m_pageListDlg) {
        m_pageListDlg->InsertSlot(index);
        // The page list counts from 1, so m_selectedPage is the page index plus one.
        m_pageListDlg->m_selectedPage = m_pages.m_nCurrent + 1;
    }
    UpdatePageControls();
    UpdatePageLimitButton();
    ResetHorzScroll();
    if (redraw) {
        RedrawBackground(FALSE);
        RenderObjects();
        UpdateThumbnail(-1);
        if (m_kind == 1 && m_pageListDlg && m_pageListDlg->m_view)
            m_pageListDlg->m_view->ScrollToCurrentPage();
    }
    MarkModified();
}

// Ends editing, commits text input and clears the selection on the canvas and the camera canvas
// before copying, so that no edit in progress is left. If DuplicateCurrentPage fails, nothing else
// changes, and the document is not marked modified.
void DuplicateCanvasPage(CDlgCanvas& canvas, CDlgCanvas* camera)
{
    canvas.EndEditing(FALSE);
    if (camera)
        camera->EndEditing(FALSE);
    // A null camera canvas is skipped.
    for (CDlgCanvas* c : {&canvas, camera}) {
        if (!c)
            continue;
        c->ResetAllAutoGroups();
        c->CommitTextInput();
        c->ClearSelection();
        c->RenderObjects();
    }
    if (canvas.m_pages.GetCurrentPage())
        canvas.UpdateThumbnail(canvas.m_pages.m_nCurrent);
    if (!canvas.m_pages.DuplicateCurrentPage())
        return;
    if (canvas.m_kind == 1 && canvas.m_pageListDlg) {
        // The slot is inserted at m_nCurrent as it stands after the duplication.
        canvas.m_pageListDlg->InsertSlot(canvas.m_pages.m_nCurrent);
        canvas.m_pageListDlg->m_selectedPage = canvas.m_pages.m_nCurrent + 1;
    }
    canvas.UpdatePageControls();
    canvas.UpdatePageLimitButton();
    canvas.ResetHorzScroll();
    canvas.RedrawBackground(FALSE);
    canvas.RenderObjects();
    canvas.Invalidate(FALSE);
    canvas.UpdateThumbnail(-1);
    if (canvas.m_kind == 1 && canvas.m_pageListDlg && canvas.m_pageListDlg->m_view)
        canvas.m_pageListDlg->m_view->ScrollToCurrentPage();
    canvas.MarkModified();
    if (IMainDialogServices* main = GetMainDialog())
        main->UpdateUndoRedoButtons();
}

// position is a gap index from 0 to count: the page goes before the page at that index. Positions
// from and from + 1 would leave the order unchanged, so they are ignored. For example, with 5
// pages, moving from 1 to position 4 removes the page and reinserts it at 3; moving from 3 to 0
// puts it at 0.
void CDlgCanvas::MovePage(int source, int position)
{
    if (HasSelection()) {
        ClearSelection();
        m_rerender = 1;
        Invalidate(FALSE);
        UpdateThumbnail(-1);
    }
    const int from = source < 0 ? m_pages.m_nCurrent : source;
    const int count = m_pages.GetPageCount();
    if (from >= 0 && from < count && position >= 0 && position <= count && position != from &&
        position != from + 1) {
        CSLWPage* page = m_pages.m_pages[from];
        m_pages.m_pages.RemoveAt(from);
        // Removing the page first shifts the later gaps down by one, which is why position - 1 is
        // used when moving forward.
        const int to = from < position ? position - 1 : position;
        m_pages.m_pages.InsertAt(to, page);
        m_pages.m_nCurrent = to;
    }
    if (m_kind == 1 && m_pageListDlg) {
        m_pageListDlg->m_selectedPage = m_pages.m_nCurrent + 1;
        m_pageListDlg->Invalidate(FALSE);
        if (m_pageListDlg->m_view)
            m_pageListDlg->m_view->Invalidate(FALSE);
    }
    UpdatePageControls();
    ResetHorzScroll();
    RedrawBackground(FALSE);
    RenderObjects();
    Invalidate(FALSE);
    // Thumbnail records stay where they are: those between the two places are drawn again from their pages.
    const int low = std::min(source, m_pages.m_nCurrent), high = std::max(source, m_pages.m_nCurrent);
    for (int i = std::max(low, 0); i <= high; ++i)
        UpdateThumbnail(i);
    EndEditing(FALSE);
    MarkModified();
}

// Deletes the current page object and clamps the current index to the new last page. When the last
// page was deleted, the one-based page-list selection becomes the old index, which is the new last
// page. Example: with 3 pages, deleting index 2 leaves current 1 and selection 2.
void CDlgCanvas::DeletePage()
{
    const int index = m_pages.m_nCurrent;
    if (CSLWPage* page = m_pages.GetCurrentPage()) {
        delete page;
        m_pages.m_pages.RemoveAt(index);
        if (m_pages.m_nCurrent >= m_pages.GetPageCount())
            m_pages.m_nCurrent = m_pages.GetPageCount() - 1;
        if (m_kind == 1 && m_pageListDlg) {
            const bool wasLast = index >= m_pages.GetPageCount();
            m_pageListDlg->RemoveSlot(index);
            if (wasLast)
                m_pageListDlg->m_selectedPage = index;
            if (m_pageListDlg->m_view) {
                m_pageListDlg->m_view->UpdateScrollBars();
                m_pageListDlg->m_view->Invalidate(FALSE);
            }
        }
    }
    UpdatePageControls();
    UpdatePageLimitButton();
    // A document never stays empty: deleting the only page adds a fresh blank one.
    if (m_pages.GetPageCount() == 0)
        AddPage(1);
    ResetHorzScroll();
    RedrawBackground(FALSE);
    RenderObjects();
    MarkModified();
}

// Out-of-range indexes are ignored. The old page's thumbnail is refreshed before leaving it, and
// the undo buttons are updated because undo lists belong to each page, as CanUndo shows.
void CDlgCanvas::SwitchPage(int index)
{
    if (index < 0 || index >= m_pages.GetPageCount())
        return;
    if (m_pages.GetCurrentPage())
        UpdateThumbnail(m_pages.m_nCurrent);
    m_pages.m_nCurrent = index;
    if (m_kind == 1 && m_pageListDlg) {
        m_pageListDlg->m_selectedPage = index + 1;
        m_pageListDlg->Invalidate(FALSE);
        if (m_pageListDlg->m_view)
            m_pageListDlg->m_view->Invalidate(FALSE);
    }
    UpdatePageControls();
    ResetHorzScroll();
    RedrawBackground(FALSE);
    RenderObjects();
    Invalidate(FALSE);
    UpdateThumbnail(-1);
    if (m_kind == 1 && m_pageListDlg && m_pageListDlg->m_view)
        m_pageListDlg->m_view->ScrollToCurrentPage();
    if (IMainDialogServices* main = GetMainDialog())
        main->UpdateUndoRedoButtons();
}

// Does nothing while either device field is not -1. Undo records are added from the last graphic
// to the first: the first record accepted is added with TRUE and all later ones with FALSE. The
// graphics are removed afterwards, whether or not any record was accepted.
void CDlgCanvas::ClearPage()
{
    CSLWPage* page = m_pages.GetCurrentPage();
    if (!page || m_erasingDevice != -1 || m_selPrimaryDevice != -1)
        return;
    bool first = true;
    for (int i = page->GetGraphicCount() - 1; i >= 0; --i) {
        if (page->AddUndoRecord(first ? TRUE : FALSE, UNDO_REMOVED, i, page->GetGraphic(i), nullptr, TRUE, FALSE)) {
            first = false;
            MarkModified();
        }
    }
    page->RemoveAllGraphics();
    if (IMainDialogServices* main = GetMainDialog())
        main->UpdateUndoRedoButtons();
    CloseEditMenuFor(-1);
    m_rerender = 1;
    RenderObjects();
    Invalidate(FALSE);
    if (m_kind == 1)
        UpdateThumbnail(-1);
}

// Undo and redo are delegated to m_undoCanvas, which holds the logic.
void CDlgCanvas::ApplyUndo(CUndoObject* record) { m_undoCanvas.ApplyUndo(record); }

void CDlgCanvas::ApplyRedo(CUndoObject* record) { m_undoCanvas.ApplyRedo(record); }

// Answers for the current page only. Without a page, both CanUndo and CanRedo return FALSE.
BOOL CDlgCanvas::CanUndo() const
{
    const CSLWPage* page = m_pages.GetCurrentPage();
    return page && !page->m_undo.m_undoList.empty();
}

BOOL CDlgCanvas::CanRedo() const
{
    const CSLWPage* page = m_pages.GetCurrentPage();
    return page && !page->m_undo.m_redoList.empty();
}

namespace {

// The two corner points of a picture of w x h centred on the page, with its frame and handles.
void PlaceCentred(CSLWGraphic* image, int pageWidth, int pageHeight, float w, float h)
{
    // Example: on a 1280 x 720 page, a 400 x 300 picture gets p0 (440, 210) and p1 (840, 510). The
    // committed points start equal to the placed ones.
    const PointF p0((pageWidth - w) / 2, (pageHeight - h) / 2);
    image->m_points = {p0, PointF(p0.X + w, p0.Y + h)};
    image->m_committed = image->m_points;
    image->UpdateFrame();
    image->UpdateHandles();
}

SIZE PictureSize(const CSLWImage* image)
{
    // Gives 0 x 0 when the image has no data or no DIB, which places a zero-sized picture at the
    // page centre.
    const CDIB* dib = image && image->m_pData ? image->m_pData->m_pDib : nullptr;
    return dib ? SIZE{dib->m_nWidth, dib->m_nHeight} : SIZE{0, 0};
}

}  // namespace

// Loads the picture chosen in the main dialog, centres it on the current page and records an undo
// entry. It returns FALSE with nothing changed when there is no page, no path, or the load fails,
// and in that case the unique_ptr frees the image.
BOOL CDlgCanvas::InsertImageFile()
{
    IMainDialogServices* main = GetMainDialog();
    CSLWPage* page = m_pages.GetCurrentPage();
    if (!main || !page)
        return FALSE;
    const CString path = main->GetChosenPicturePath();
    auto image = std::make_unique<CSLWImage>();
    int alpha = 0;
    if (path.IsEmpty() || !image->LoadImageFile(path.GetString(), m_pageWidth, m_pageHeight, &alpha))
        return FALSE;
    image->AssignNewId(page, FALSE);
    image->m_bAlpha = alpha;
    const SIZE size = PictureSize(image.get());
    // The unique_ptr gives up the image before AddGraphic receives the pointer.
    CSLWImage* added = image.release();
    page->AddGraphic(added, FALSE);
    PlaceCentred(added, m_pageWidth, m_pageHeight, static_cast<float>(size.cx), static_cast<float>(size.cy));
    RenderObjects();
    Invalidate(FALSE);
    // The undo record is added after placement, so it records the centred position.
    page->AddUndoRecord(TRUE, UNDO_ADDED, -1, added, nullptr, TRUE, FALSE);
    main->UpdateUndoRedoButtons();
    if (m_kind == 1)
        UpdateThumbnail(-1);
    MarkModified();
    return TRUE;
}

// Works on any page by index. Rendering, undo buttons and the thumbnail update only when that page
// is current, but the undo record is always added to the page itself.
BOOL CDlgCanvas::InsertImage(int pageIndex, CDIB* bitmap)
{
    CSLWPage* page = m_pages.GetPage(pageIndex);
    if (!page || !bitmap)
        return FALSE;
    CSLWImage* image = page->AddImageFromDIB(*bitmap, m_pageWidth, m_pageHeight);
    if (!image)
        return FALSE;
    const SIZE size = PictureSize(image);
    PlaceCentred(image, m_pageWidth, m_pageHeight, static_cast<float>(size.cx), static_cast<float>(size.cy));
    const bool current = pageIndex == m_pages.m_nCurrent;
    if (current) {
        RenderObjects();
        Invalidate(FALSE);
    }
    page->AddUndoRecord(TRUE, UNDO_ADDED, -1, image, nullptr, TRUE, FALSE);
    if (current) {
        if (IMainDialogServices* main = GetMainDialog())
            main->UpdateUndoRedoButtons();
        if (m_kind == 1)
            UpdateThumbnail(-1);
    }
    MarkModified();
    return TRUE;
}

// Always returns TRUE and redraws, even when no page or bitmap was given and nothing was set.
BOOL CDlgCanvas::SetPageBackgroundImage(CDIB* bitmap, int screens)
{
    if (CSLWPage* page = m_pages.GetCurrentPage(); page && bitmap)
        page->SetBackgroundImage(*bitmap, m_pageWidth, m_pageHeight, TRUE, screens);
    RedrawBackground(FALSE);
    UpdateThumbnail(-1);
    return TRUE;
}

// Draws "n / count" with a one-based page number. The font size is 18.666666 points times 96 /
// dpi, which keeps the pixel height at about 24.9 at any dpi: at 144 dpi the size is 12.44 points,
// and 12.44 * 144 / 72 gives the same 24.9 pixels.
void CDlgCanvas::StampPageNumber(CDIB* layer, RECT rect, int page)
{
    if (!layer || !layer->m_hDC)
        return;
    wchar_t text[32];
    std::swprintf(text, 32, L"%d / %d", page + 1, m_pages.GetPageCount());
    int dpi = 96;
    if (m_hWnd) {
        if (HDC dc = ::GetDC(m_hWnd)) {
            dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
            ::ReleaseDC(m_hWnd, dc);
        }
    }
    // The dpi falls back to 96 when there is no window, no DC, or a non-positive reading.
    if (dpi <= 0)
        dpi = 96;
    CString face;
    if (const CMgrLanguage* language = GetUiLanguage())
        face = language->FaceName;
    Gdiplus::FontFamily family(face);
    // When the UI language's face is not installed, the generic sans-serif family is used.
    const Gdiplus::FontFamily* use = family.IsAvailable() ? &family : Gdiplus::FontFamily::GenericSansSerif();
    Gdiplus::Font font(use, 96.0f / static_cast<float>(dpi) * 18.666666f, Gdiplus::FontStyleRegular,
                       Gdiplus::UnitPoint);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::Graphics g(layer->m_hDC);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    const RectF box(static_cast<float>(rect.left), static_cast<float>(rect.top),
                    static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top));
    const int length = static_cast<int>(std::wcslen(text));
    Gdiplus::SolidBrush light(Gdiplus::Color(0xFEDCDCDC));
    const PointF offsets[4] = {PointF(-1, 0), PointF(1, 0), PointF(0, -1), PointF(0, 1)};
    // The light text at four one-pixel offsets forms an outline, and the dark text drawn last sits
    // on top of it.
    for (const PointF& o : offsets)
        g.DrawString(text, length, &font, RectF(box.X + o.X, box.Y + o.Y, box.Width, box.Height), &format, &light);
    Gdiplus::SolidBrush dark(Gdiplus::Color(0xFE4B4B4B));
    g.DrawString(text, length, &font, box, &format, &dark);
}

// Acts only for kind 1. The three flags are 1 when the current page is the first, when it is the
// last, and when the count has reached kMaxPages.
void CDlgCanvas::UpdatePageControls()
{
    IMainDialogServices* main = GetMainDialog();
    if (m_kind != 1 || !main)
        return;
    const int count = m_pages.GetPageCount();
    const int current = m_pages.m_nCurrent;
    if (auto* bar = dynamic_cast<CDlgDrawingPageCtrlToolbar*>(main->GetPageBar()); bar && bar->m_hWnd)
        bar->SetButtonStates(current <= 0 ? 1 : 0, current >= count - 1 ? 1 : 0, count >= kMaxPages ? 1 : 0);
    if (auto* badge = dynamic_cast<CDlgDrawingPageNumber*>(main->GetPageBadge()); badge && badge->m_hWnd) {
        badge->m_bShow = 1;
        badge->SetPageNumbers(current + 1, count);
    }
}

void CDlgCanvas::UpdatePageLimitButton()
{
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return;
    CDlgToolBoxBase* toolBox = main->GetToolBoxPanel();
    CToolBoxButton* button = toolBox ? toolBox->FindButton(131) : nullptr;
    if (!button)
        return;
    // The button is disabled exactly when the page count equals kMaxPages.
    const int disabled = m_pages.GetPageCount() == kMaxPages ? 1 : 0;
    button->EnableWindow(disabled == 0);
    button->m_bDisabled = disabled;
    button->Invalidate(FALSE);
}
