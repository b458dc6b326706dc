/*
 * Test double for the camera canvas. The constructor registers panel templates before creating its
 * layered window, and the destructor destroys that window and bumps the shared s_destroyed count.
 * Page size, resets and calls are recorded in fields for tests to read, Count tallies one logged
 * call, and RenderPage paints the stored strokes into a 32-bit DIB.
 */
#include "board/camera/testing/FakeCameraCanvas.h"

#include "board/panels/PanelTypes.h"

#include <algorithm>

int CFakeCameraCanvas::s_destroyed = 0;

CFakeCameraCanvas::CFakeCameraCanvas(CWnd* owner)
{
    RegisterPanelTemplates();
    m_window.Create(IDD_LAYERED_PANEL, owner);
}

CFakeCameraCanvas::~CFakeCameraCanvas()
{
    if (m_window.m_hWnd)
        m_window.DestroyWindow();
    ++s_destroyed;
}

void CFakeCameraCanvas::GetPageSize(int* width, int* height) const
{
    *width = m_pageWidth;
    *height = m_pageHeight;
}

void CFakeCameraCanvas::SetPageSize(int width, int height, int bitsPerPixel)
{
    m_pageWidth = width;
    m_pageHeight = height;
    m_bits = bitsPerPixel;
    // Each call counts as one layer build.
    ++m_layersBuilt;
}

void CFakeCameraCanvas::ResizeLayer(int width, int height)
{
    if (m_window.m_hWnd)
        m_window.ResizeLayer(width, height);
}

void CFakeCameraCanvas::ResetDocument()
{
    ++m_resets;
    m_objects = 0;
    m_modified = FALSE;
}

int CFakeCameraCanvas::Count(const std::string& call) const
{
    return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call));
}

void CFakeCameraCanvas::RenderPage(CDIB* target, float viewScale)
{
    m_calls.emplace_back("RenderPage");
    m_lastRenderScale = viewScale;
    // The call and the scale are logged even when nothing can be drawn.
    if (!target || !target->m_pBits || target->m_nBitCount != 32)
        return;
    for (const Stroke& stroke : m_strokes) {
        const unsigned a = stroke.argb >> 24;
        // Bytes are blue, green, red, alpha with the colour premultiplied: 0x80FF0000 gives a =
        // 128 and {0, 0, 128, 128}.
        const BYTE pixel[4] = {static_cast<BYTE>((stroke.argb & 0xFF) * a / 255),
                               static_cast<BYTE>(((stroke.argb >> 8) & 0xFF) * a / 255),
                               static_cast<BYTE>(((stroke.argb >> 16) & 0xFF) * a / 255), static_cast<BYTE>(a)};
        // Rectangles are scaled, then clipped: {10,10,30,30} at 0.5 fills pixels 5 to 14.
        const int left = std::max(0, static_cast<int>(stroke.page.left * viewScale));
        const int top = std::max(0, static_cast<int>(stroke.page.top * viewScale));
        const int right = std::min(target->m_nWidth, static_cast<int>(stroke.page.right * viewScale));
        const int bottom = std::min(target->m_nHeight, static_cast<int>(stroke.page.bottom * viewScale));
        for (int y = top; y < bottom; ++y) {
            // Rows count back from m_nLastRow, so page row 0 is the DIB's last stored row.
            BYTE* row = target->m_pBits + static_cast<ptrdiff_t>(target->m_nLastRow - y) * target->m_nPitch * 4;
            for (int x = left; x < right; ++x)
                std::copy(pixel, pixel + 4, row + x * 4);
        }
    }
}
