// CSLW300Dlg: where the magnifier shows, and its hiding. The area a pen picked on a canvas is mapped from page
// coordinates to the screen, clipped to the page as shown and widened to at least 70 x 70 pixels.
#include "board/app/SLW300Dlg.h"

#include <algorithm>

#include "board/app/DlgDrawingWindow.h"
#include "board/camera/DlgCamera.h"
#include "board/panels/CameraCanvas.h"
#include "board/services/MgrSettingData.h"
#include "board/services/WindowLangText.h"

namespace {

// Width and height come straight from the edges and are never clamped, so a rectangle with swapped
// edges gives a negative value, which the widening in ShowMagnifier treats as less than 70.
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// A page rectangle mapped onto `view` (the page as shown) by the factors view size / page size, each product
// truncated towards zero. With `onePixel` an edge pair that truncates to one line is kept one pixel apart, so a
// thin pick still has an area.
RECT MapPageRect(const RECT& a, const RECT& view, int pageWidth, int pageHeight, bool onePixel)
{
    // Every caller checks that the page size is positive before calling, so these divisions never
    // see zero. Example: a 1920 x 1080 page shown in a 960 x 540 view gives fx = fy = 0.5.
    const float fx = static_cast<float>(Width(view)) / static_cast<float>(pageWidth);
    const float fy = static_cast<float>(Height(view)) / static_cast<float>(pageHeight);
    // Each edge is scaled on its own and truncated, so with fx = 0.5 a pick from x 101 to 102
    // gives l 50 and r 51, while one from 100 to 101 gives l = r = 50.
    const int l = static_cast<int>(static_cast<float>(a.left) * fx);
    const int t = static_cast<int>(static_cast<float>(a.top) * fy);
    int r = static_cast<int>(static_cast<float>(a.right) * fx);
    int b = static_cast<int>(static_cast<float>(a.bottom) * fy);
    // In the second case above r becomes 51; without onePixel the result has zero width and the
    // later intersection with the limit finds nothing.
    if (onePixel && l == r)
        ++r;
    if (onePixel && t == b)
        ++b;
    // The scaled offsets are added to the view's own origin, so the result is in the same
    // coordinate space as view.
    return RECT{view.left + l, view.top + t, view.left + r, view.top + b};
}

// Only the two corners move from the window's client space to the screen, so the size is kept;
// callers convert both the mapped area and its limit so the two can be intersected.
void ClientRectToScreen(CWnd& window, RECT& r)
{
    POINT tl{r.left, r.top};
    POINT br{r.right, r.bottom};
    window.ClientToScreen(&tl);
    window.ClientToScreen(&br);
    r = RECT{tl.x, tl.y, br.x, br.y};
}

}  // namespace

// The short form is a re-place (replaceArea 1) with camera FALSE; which path runs then depends on
// the stored camera flag, not on this call.
void CSLW300Dlg::ShowMagnifier(int device, RECT rect) { ShowMagnifier(device, rect, 1, FALSE); }

// Maps the picked area to a screen rectangle on one of three paths, clips it to a limit, widens
// it, then hands it to the magnifier window in use. A fresh show (replaceArea 0) stores the page
// area and the camera flag; a re-place reuses them.
void CSLW300Dlg::ShowMagnifier(int device, RECT area, int replaceArea, BOOL camera)
{
    const BOOL replace = replaceArea != 0;
    const RECT screen = GetScreenRect();
    // The whiteboard in its framed window, the one state whose page sits inside another window's
    // client area.
    const bool framed = m_nMode == 2 && m_nScreen == 2;
    // On the second monitor alone, canvas coordinates start at that monitor's left edge.
    if (m_nDisplaySelection == 2 && !camera && !framed &&
        (m_nMode != 2 || (m_dlgWhiteboardCanvas.GetSafeHwnd() && m_dlgWhiteboardCanvas.IsActualSize())))
        ::OffsetRect(&area, screen.left, 0);

    // record stays null for a negative device; then no pen is restored at the end.
    CShellDeviceInfo* record = nullptr;
    if (device >= 0) {
        // On screen 2 every device is redirected to record 0.
        if (m_nScreen == 2)
            device = 0;
        // An index past the array or without a record ends the call before anything is hidden or
        // shown.
        if (device >= m_arrDevices.GetSize() || !m_arrDevices[device])
            return;
        record = m_arrDevices[device];
    }

    bool cameraPath;
    // Only a fresh show hides the current magnifier and records the camera flag; a re-place takes
    // its path from that record.
    if (!replace) {
        HideMagnifierWindow();
        m_bLupeOnCameraCanvas = camera ? 1 : 0;
        cameraPath = camera != 0;
    } else {
        cameraPath = m_bLupeOnCameraCanvas != 0;
    }

    RECT mapped{0, 0, 0, 0};
    RECT limit{0, 0, 0, 0};
    // The right edge a widened area may reach: the limit's own on the page shown full screen, one beyond it on
    // the framed window and the camera canvas.
    int reach = 0;
    if (!cameraPath && framed) {
        if (!m_dlgWhiteboard.GetSafeHwnd() || !m_dlgWhiteboardCanvas.GetSafeHwnd())
            return;
        // The stored area is in page coordinates, so a re-place after the framed window moved or
        // resized maps the same page region to its new position.
        if (replace)
            area = m_rcMagnifierArea;
        else
            m_rcMagnifierArea = area;
        const int pw = m_dlgWhiteboardCanvas.m_pageWidth;
        const int ph = m_dlgWhiteboardCanvas.m_pageHeight;
        if (pw <= 0 || ph <= 0)
            return;
        // The page as shown: the drawing rectangle fitted to the page's aspect ratio, in the
        // framed window's client coordinates.
        const RECT page = FitRectToAspectInset(m_dlgWhiteboard.GetDrawingRect(), pw, ph);
        mapped = MapPageRect(area, page, pw, ph, true);
        limit = page;
        ClientRectToScreen(m_dlgWhiteboard, mapped);
        ClientRectToScreen(m_dlgWhiteboard, limit);
        reach = 1;
    } else if (!cameraPath) {
        // A re-place comes with no area and only the framed window and the camera canvas move: elsewhere the
        // magnifier keeps what it shows.
        if (replace)
            return;
        // Here area is used as given, and the limit is the whole screen rectangle.
        limit = screen;
        mapped = area;
        // A scaled full-screen whiteboard fits the page into the screen, so the pick is mapped
        // into that fitted rectangle, which also becomes the limit.
        if (m_nMode == 2 && m_dlgWhiteboardCanvas.GetSafeHwnd() && !m_dlgWhiteboardCanvas.IsActualSize()) {
            const int pw = m_dlgWhiteboardCanvas.m_pageWidth;
            const int ph = m_dlgWhiteboardCanvas.m_pageHeight;
            if (pw <= 0 || ph <= 0)
                return;
            limit = CDlgCanvas::FitRectToAspect(screen, pw, ph);
            mapped = MapPageRect(area, limit, pw, ph, true);
        }
    } else {
        // The whiteboard's own camera window is used when a whiteboard screen shows and it is
        // open; otherwise the main camera dialog.
        CWnd* window = &m_dlgCamera;
        if (m_nScreen != 0 && m_bWhiteboardCameraOpen && m_pWhiteboardCamera)
            window = m_pWhiteboardCamera;
        CWnd* canvasWindow = nullptr;
        int pw = 0, ph = 0;
        // When the chosen window is not a CDlgCamera or has no canvas window, the separate camera
        // canvas dialog supplies both window and page size.
        auto* cameraWindow = dynamic_cast<CDlgCamera*>(window);
        if (cameraWindow && cameraWindow->m_pCanvas && cameraWindow->m_pCanvas->GetWindow()) {
            canvasWindow = cameraWindow->m_pCanvas->GetWindow();
            cameraWindow->m_pCanvas->GetPageSize(&pw, &ph);
        } else if (m_dlgCameraCanvas.GetSafeHwnd()) {
            canvasWindow = &m_dlgCameraCanvas;
            pw = m_dlgCameraCanvas.m_pageWidth;
            ph = m_dlgCameraCanvas.m_pageHeight;
        }
        if (!canvasWindow || !canvasWindow->GetSafeHwnd() || pw <= 0 || ph <= 0)
            return;
        if (replace)
            area = m_rcMagnifierArea;
        else
            m_rcMagnifierArea = area;
        canvasWindow->GetClientRect(&limit);
        // Without onePixel a pick thinner than one view pixel maps to an empty rectangle, and the
        // intersection below ends the call.
        mapped = MapPageRect(area, limit, pw, ph, false);
        ClientRectToScreen(*canvasWindow, mapped);
        ClientRectToScreen(*canvasWindow, limit);
        reach = 1;
    }

    RECT r;
    // IntersectRect returns FALSE for an empty result, so a pick wholly outside the page shown
    // ends the call here.
    if (!::IntersectRect(&r, &mapped, &limit))
        return;
    // Example on the full-screen path (reach 0) with limit.right 1920: r from 1900 to 1930 becomes
    // 1900 to 1970 and is shifted left by 50 to 1850..1920. The left check runs last, so on a
    // limit narrower than 70 the left edge wins.
    if (Width(r) < 70) {
        r.right = r.left + 70;
        if (r.right > limit.right + reach)
            ::OffsetRect(&r, limit.right + reach - r.right, 0);
        if (r.left < limit.left)
            ::OffsetRect(&r, limit.left - r.left, 0);
    }
    if (Height(r) < 70) {
        r.bottom = r.top + 70;
        if (r.bottom > limit.bottom + reach)
            ::OffsetRect(&r, 0, limit.bottom + reach - r.bottom);
        if (r.top < limit.top)
            ::OffsetRect(&r, 0, limit.top - r.top);
    }

    // First-show set-up only: the magnifiers are prepared, the window in use gets its caption, and
    // with the whiteboard camera open the refresh flag is set before ShowHiddenMagnifier.
    if (!replace) {
        PrepareMagnifiers();
        if (CWnd* magnifier = MagnifierWindowInUse(); magnifier && m_ctx.language)
            SetWindowLangText(*m_ctx.language, magnifier, static_cast<TextId>(103));
        if (m_bWhiteboardCameraOpen) {
            m_bMagnifierRefresh = 1;
            ShowHiddenMagnifier();
        }
    }

    if (!m_bLupeExInUse) {
        if (m_dlgLupe.GetSafeHwnd()) {
            // Visibility is read before SetSourceRect, so the choice below reflects the window as
            // it was before this call.
            const bool visible = m_dlgLupe.IsWindowVisible() != FALSE;
            m_dlgLupe.SetSourceRect(&r, replace);
            // A visible magnifier captures again at once and its timer 0 runs at 1000 ms after a
            // re-place, 100 ms after a fresh show; a hidden one is shown on a fresh show, while a
            // re-place only arms the 1000 ms timer.
            if (visible) {
                m_dlgLupe.CaptureScreen();
                m_dlgLupe.ShowWindow(SW_SHOW);
                m_dlgLupe.SetTimer(0, replace ? 1000 : 100, nullptr);
            } else if (replace) {
                m_dlgLupe.SetTimer(0, 1000, nullptr);
            } else {
                m_dlgLupe.ShowWindow(SW_SHOW);
                m_dlgLupe.SetTimer(0, 100, nullptr);
            }
        }
    } else if (m_pLupeEx && m_pLupeEx->GetSafeHwnd()) {
        const bool visible = m_pLupeEx->IsWindowVisible() != FALSE;
        // The exclusion list goes to the filter function before the new source, and only when the
        // function, the handle and at least one excluded window exist.
        if (m_pLupeEx->m_pfnMagSetWindowFilterList && m_pLupeEx->m_hMagnifier && !m_pLupeEx->m_arrExcluded.empty())
            m_pLupeEx->m_pfnMagSetWindowFilterList(m_pLupeEx->m_hMagnifier, MW_FILTERMODE_EXCLUDE,
                                                  static_cast<int>(m_pLupeEx->m_arrExcluded.size()),
                                                  m_pLupeEx->m_arrExcluded.data());
        m_pLupeEx->SetSourceRect(&r, replace, m_nDisplaySelection == 0 && !m_bLupeOnCameraCanvas);
        // A fresh show always shows it with a 33 ms timer; a re-place does so only when it was
        // already visible.
        if (visible || !replace) {
            m_pLupeEx->ShowWindow(SW_SHOW);
            m_pLupeEx->SetTimer(0, 33, nullptr);
        }
    }

    // The enlarge-area tools last one pick.
    if (record) {
        // For a touch record every touch record goes back to its saved pen, not only the one that
        // picked.
        record->m_penCurrent = record->m_penSaved;
        if (record->m_bTouch)
            for (int i = 0; i < m_arrDevices.GetSize(); ++i)
                if (CShellDeviceInfo* other = m_arrDevices[i]; other && other->m_bTouch)
                    other->m_penCurrent = other->m_penSaved;
    }
}

// With onlyCamera nonzero, a magnifier that is not on the camera canvas stays up.
void CSLW300Dlg::HideMagnifier(BOOL onlyCamera)
{
    if (onlyCamera && !m_bLupeOnCameraCanvas)
        return;
    HideMagnifierWindow();
}

// ---- the whiteboard bars ----------------------------------------------------------------------------------------

void CSLW300Dlg::PlaceWhiteboardBars(int show)
{
    // Zero hides both bars; any other value only places them again and leaves their visibility as
    // it is.
    if (!show) {
        ShowSubToolbar(SW_HIDE);
        ShowPageControls(SW_HIDE);
        return;
    }
    PlaceSubToolbar();
    PlacePageControls();
}

void CSLW300Dlg::ShowSubToolbar(int showCommand)
{
    if (!m_dlgSubToolbar.GetSafeHwnd())
        return;
    // The page list button follows the PageListVisible setting on each call, and is off without
    // settings.
    m_dlgSubToolbar.SetPageListButton(m_ctx.settings && m_ctx.settings->PageListVisible ? 1 : 0);
    m_dlgSubToolbar.ShowWindow(showCommand);
    if (showCommand == SW_SHOW || showCommand == SW_SHOWNOACTIVATE)
        m_dlgSubToolbar.InvalidateButtons();
}

void CSLW300Dlg::ShowPageControls(int showCommand)
{
    // The page bar and its number badge are handled alike; one not yet created is skipped.
    for (CDlgToolBoxBase* bar : {static_cast<CDlgToolBoxBase*>(&m_dlgPageCtrl),
                                 static_cast<CDlgToolBoxBase*>(&m_dlgPageNumber)}) {
        if (!bar->GetSafeHwnd())
            continue;
        bar->ShowWindow(showCommand);
        if (showCommand == SW_SHOW || showCommand == SW_SHOWNOACTIVATE)
            bar->InvalidateButtons();
    }
}
