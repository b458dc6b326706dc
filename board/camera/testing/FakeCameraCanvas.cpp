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
