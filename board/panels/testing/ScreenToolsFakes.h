// Stand-ins for the screen tools' tests: the main dialog with the display selection, tool-box monitor and
// canvases the overlays ask for, and a canvas that records the strokes it is given.
#pragma once

#include <string>
#include <vector>

#include "board/panels/CanvasServices.h"
#include "board/panels/testing/FakeMainDialog.h"

class CRecordingCanvas : public ICanvasServices {
public:
    struct Stroke {
        std::string call;  // "begin", "continue" or "end"
        int device;
        POINT point;
    };

    int GetGestureState() const override { return m_nGestureState; }
    void BeginStroke(int device, POINT point, int flag) override;
    void ContinueStroke(int device, POINT point) override;
    void EndStroke(int device, POINT point) override;
    CDIB* GetLayer() override { return m_pLayer; }
    void OnPaint() override { ++m_nPaints; }
    HWND GetCanvasWindow() const override { return m_hWindow; }

    int m_nGestureState = 0;
    CDIB* m_pLayer = nullptr;
    int m_nPaints = 0;
    HWND m_hWindow = nullptr;
    std::vector<Stroke> m_strokes;
};

class CScreenToolsFakeMain : public CFakeMainDialog {
public:
    int GetDisplaySelection() const override { return m_nDisplaySelection; }
    void GetToolBoxMonitorRect(RECT* rect) const override;
    ICanvasServices* GetCurrentCanvas() const override { return m_pCanvas; }
    ICanvasServices* GetCameraCanvas() const override { return m_pCameraCanvas; }
    void ForgetOverlayWindow(CWnd* window) override { m_forgotten.push_back(window); }
    void GetWhiteboardPageRect(RECT* rect) const override { *rect = m_rcPage; }
    void ShowDeviceCursors(int show) override { m_cursorCalls.push_back(show); }
    BOOL IsPointOnShade(POINT point) const override { return ::PtInRect(&m_rcShade, point); }
    BOOL IsMagnifierOverCamera() const override { return m_bOverCamera; }
    int GetCameraDrawingState() const override { return m_nCameraDrawing; }

    int m_nDisplaySelection = 1;
    RECT m_rcToolBoxMonitor{0, 0, 1024, 768};
    ICanvasServices* m_pCanvas = nullptr;
    ICanvasServices* m_pCameraCanvas = nullptr;
    std::vector<CWnd*> m_forgotten;
    RECT m_rcPage{0, 0, 0, 0};
    std::vector<int> m_cursorCalls;  // ShowDeviceCursors arguments in order
    RECT m_rcShade{0, 0, 0, 0};      // where the shade's curtain is, in screen points
    BOOL m_bOverCamera = FALSE;
    int m_nCameraDrawing = 0;
};
