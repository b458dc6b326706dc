/*
 * Forwards the camera window's calls to the dialog canvas it wraps. Most calls do nothing while
 * that canvas has no window handle. Page size and layer changes also recompute the view scale and
 * set the rerender flag for the next paint. RenderPage draws the page's objects at a temporary
 * scale and then clears the canvas's empty-layer value from the result. Only the start of a stroke
 * is refused while strokes are suspended.
 */
#include "board/canvas/CameraCanvasLink.h"

#include "board/canvas/DlgCanvas.h"
#include "board/services/DIB.h"

CWnd* CCameraCanvasLink::GetWindow() { return &m_canvas; }

void CCameraCanvasLink::GetPageSize(int* width, int* height) const
{
    if (width)
        *width = m_canvas.m_pageWidth;
    if (height)
        *height = m_canvas.m_pageHeight;
}

void CCameraCanvasLink::SetPageSize(int width, int height, int bitsPerPixel)
{
    m_canvas.m_pageWidth = width;
    m_canvas.m_pageHeight = height;
    m_canvas.m_colorDepth = bitsPerPixel;
    m_canvas.UpdateViewScale();
    m_canvas.m_rerender = 1;
}

void CCameraCanvasLink::ResizeLayer(int width, int height)
{
    // A zero or negative size leaves the existing layers untouched.
    if (width <= 0 || height <= 0)
        return;
    m_canvas.CreateLayers(width, height);
    m_canvas.UpdateViewScale();
    m_canvas.m_rerender = 1;
    if (m_canvas.m_hWnd)
        m_canvas.Invalidate(FALSE);
}

BOOL CCameraCanvasLink::IsPageEmpty() const
{
    const CSLWPage* page = m_canvas.m_pages.GetCurrentPage();
    return !page || page->GetGraphicCount() == 0;
}

BOOL CCameraCanvasLink::IsModified() const { return m_canvas.m_contentModified != 0; }

void CCameraCanvasLink::ResetDocument()
{
    if (m_canvas.m_hWnd)
        m_canvas.ResetDocument();
}

void CCameraCanvasLink::EndEditing(BOOL keepObjects)
{
    if (m_canvas.m_hWnd)
        m_canvas.EndEditing(keepObjects);
}

void CCameraCanvasLink::CloseEditMenuFor(int device)
{
    if (m_canvas.m_hWnd)
        m_canvas.CloseEditMenuFor(device);
}

void CCameraCanvasLink::CommitTextInput()
{
    if (m_canvas.m_hWnd)
        m_canvas.CommitTextInput();
}

BOOL CCameraCanvasLink::HasSelection() const { return m_canvas.m_hWnd && m_canvas.HasSelection(); }

void CCameraCanvasLink::ClearSelection()
{
    if (m_canvas.m_hWnd)
        m_canvas.ClearSelection();
}

void CCameraCanvasLink::RedrawAll() { m_canvas.m_rerender = 1; }

void CCameraCanvasLink::RenderPage(CDIB* target, float viewScale)
{
    // Only a 32-bit target that has bits, and a positive scale, are drawn; anything else leaves
    // the target as it was.
    if (!target || !target->m_pBits || target->m_nBitCount != 32 || viewScale <= 0.0f)
        return;
    const float saved = m_canvas.m_viewScale;
    m_canvas.m_viewScale = viewScale;
    m_canvas.RenderObjects(nullptr, target);
    // The canvas's own scale is put back at once, so its on-screen view does not keep the
    // picture's resolution.
    m_canvas.m_viewScale = saved;
    // The canvas fills its empty layer with a nearly transparent value so that it takes the pointer; in a still
    // image that value would darken the picture under the whole page.
    const DWORD empty = m_canvas.EmptyValue();
    // A zero empty value would already be transparent, so there is nothing to clear.
    if (empty == 0)
        return;
    ::GdiFlush();
    auto* pixel = reinterpret_cast<DWORD*>(target->m_pBits);
    const size_t count = static_cast<size_t>(target->m_nPitch) * static_cast<size_t>(target->m_nHeight);
    for (size_t i = 0; i < count; ++i)
        if (pixel[i] == empty)
            pixel[i] = 0;
}

void CCameraCanvasLink::BeginStroke(int device, POINT point)
{
    // Only the start checks the suspension flag: a stroke already begun when strokes get suspended
    // can still be continued and ended.
    if (m_canvas.m_hWnd && !m_suspended)
        m_canvas.BeginStroke(device, point, FALSE);
}

void CCameraCanvasLink::ContinueStroke(int device, POINT point)
{
    if (m_canvas.m_hWnd)
        m_canvas.ContinueStroke(device, point);
}

void CCameraCanvasLink::EndStroke(int device, POINT point)
{
    if (m_canvas.m_hWnd)
        m_canvas.EndStroke(device, point);
}

BOOL CCameraCanvasLink::IsStrokeInProgress(int device) const
{
    // A device index outside the canvas's device range reports no stroke instead of reading past
    // m_strokes.
    return device >= 0 && device < CDlgCanvas::kDevices && m_canvas.m_strokes[device] != nullptr;
}
