/*
 * Records each stroke call, in order, with its device and point, and answers the tool-box monitor
 * query from the fake's settable rectangle.
 */
#include "board/panels/testing/ScreenToolsFakes.h"

void CRecordingCanvas::BeginStroke(int device, POINT point, int) { m_strokes.push_back({"begin", device, point}); }
void CRecordingCanvas::ContinueStroke(int device, POINT point) { m_strokes.push_back({"continue", device, point}); }
void CRecordingCanvas::EndStroke(int device, POINT point) { m_strokes.push_back({"end", device, point}); }

void CScreenToolsFakeMain::GetToolBoxMonitorRect(RECT* rect) const
{
    // A null rect is ignored.
    if (rect)
        *rect = m_rcToolBoxMonitor;
}
