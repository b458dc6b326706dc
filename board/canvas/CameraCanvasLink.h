// The camera window's view of a drawing canvas: the main dialog's camera canvas handed to the camera window
// through the narrow interface it uses, and the page rendered at the picture's own resolution for a still image.
#pragma once

#include "board/panels/CameraCanvas.h"

class CDlgCanvas;

class CCameraCanvasLink : public ICameraCanvas {
public:
    explicit CCameraCanvasLink(CDlgCanvas& canvas) : m_canvas(canvas) {}

    CWnd* GetWindow() override;
    void GetPageSize(int* width, int* height) const override;
    void SetPageSize(int width, int height, int bitsPerPixel) override;
    void ResizeLayer(int width, int height) override;
    BOOL IsPageEmpty() const override;
    BOOL IsModified() const override;
    int GetStrokesSuspended() const override { return m_suspended; }
    void SetStrokesSuspended(int suspended) override { m_suspended = suspended; }
    void ResetDocument() override;
    void EndEditing(BOOL keepObjects) override;
    void CloseEditMenuFor(int device) override;
    void CommitTextInput() override;
    BOOL HasSelection() const override;
    void ClearSelection() override;
    void RedrawAll() override;
    void SetTakesInput(BOOL takes) override { m_takesInput = takes; }
    // The page's objects only: what the canvas fills its empty layer with (so that it takes the pointer) is left
    // fully transparent, and the picture under it keeps its own pixels.
    void RenderPage(CDIB* target, float viewScale) override;
    void BeginStroke(int device, POINT point) override;
    void ContinueStroke(int device, POINT point) override;
    void EndStroke(int device, POINT point) override;
    BOOL IsStrokeInProgress(int device) const override;

private:
    CDlgCanvas& m_canvas;
    int m_suspended = 0;
    BOOL m_takesInput = TRUE;
};
