// A stand-in for the camera canvas: a transparent layered window owned by the camera window, with the page
// state and the calls the camera window makes, logged.
#pragma once

#include "board/panels/CameraCanvas.h"
#include "board/panels/DlgToolBoxBase.h"
#include "board/services/DIB.h"

#include <string>
#include <vector>

class CFakeCameraCanvas : public ICameraCanvas {
  public:
    // Creates the window owned by `owner` (null: unowned), hidden.
    explicit CFakeCameraCanvas(CWnd* owner = nullptr);
    ~CFakeCameraCanvas() override;

    CWnd* GetWindow() override { return &m_window; }
    void GetPageSize(int* width, int* height) const override;
    void SetPageSize(int width, int height, int bitsPerPixel) override;
    void ResizeLayer(int width, int height) override;
    BOOL IsPageEmpty() const override { return m_objects == 0; }
    BOOL IsModified() const override { return m_modified; }
    int GetStrokesSuspended() const override { return m_suspended; }
    void SetStrokesSuspended(int suspended) override { m_suspended = suspended; }
    void ResetDocument() override;
    void EndEditing(BOOL keepObjects) override { m_calls.push_back("EndEditing"); }
    void CloseEditMenuFor(int device) override { m_calls.push_back("CloseEditMenuFor " + std::to_string(device)); }
    void CommitTextInput() override { m_calls.push_back("CommitTextInput"); }
    BOOL HasSelection() const override { return m_selection; }
    void ClearSelection() override
    {
        m_selection = FALSE;
        m_calls.push_back("ClearSelection");
    }
    void RedrawAll() override { m_calls.push_back("RedrawAll"); }
    void SetTakesInput(BOOL takes) override { m_takesInput = takes; }
    // Fills each stroke's page rectangle, scaled, with its colour premultiplied by its alpha.
    void RenderPage(CDIB* target, float viewScale) override;
    // Routed strokes, logged with the device and the client point.
    void BeginStroke(int device, POINT point) override
    {
        m_calls.push_back(StrokeCall("BeginStroke", device, point));
        m_strokeDevice = device;
    }
    void ContinueStroke(int device, POINT point) override { m_calls.push_back(StrokeCall("ContinueStroke", device, point)); }
    void EndStroke(int device, POINT point) override
    {
        m_calls.push_back(StrokeCall("EndStroke", device, point));
        m_strokeDevice = -1;
    }
    BOOL IsStrokeInProgress(int device) const override { return device >= 0 && device == m_strokeDevice; }
    static std::string StrokeCall(const char* name, int device, POINT point)
    {
        return std::string(name) + " " + std::to_string(device) + " " + std::to_string(point.x) + "," +
               std::to_string(point.y);
    }
    int m_strokeDevice = -1;

    // A stroke of the drawing: a filled page rectangle of an ARGB colour.
    struct Stroke {
        RECT page;
        DWORD argb;
    };
    std::vector<Stroke> m_strokes;
    float m_lastRenderScale = 0.0f;

    // A drawing of `objects` objects, changed since the last save when `modified`.
    void Draw(int objects, BOOL modified)
    {
        m_objects = objects;
        m_modified = modified;
    }
    int Count(const std::string& call) const;

    CDlgLayeredWindow m_window;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_bits = 0;
    int m_layersBuilt = 0;
    int m_objects = 0;
    BOOL m_modified = FALSE;
    int m_suspended = 0;
    BOOL m_selection = FALSE;
    BOOL m_takesInput = TRUE;
    int m_resets = 0;
    std::vector<std::string> m_calls;
    // Set by the destructor of every fake canvas, so tests see that an owner freed its canvas.
    static int s_destroyed;
};
