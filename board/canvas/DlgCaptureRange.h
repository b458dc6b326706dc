// The capture frame: a darkened layer over the screen area with a clear, dashed rectangle that moves and resizes
// with eight handles, and Capture / Cancel buttons under it. And the pointer mark that follows an input device.
#pragma once

#include "board/panels/DlgToolBoxBase.h"

class CDlgCanvas;
class IMainDialogServices;

class CDlgCaptureRange : public CDlgToolBoxBase {
public:
    static constexpr int kInset = 8;
    static constexpr int kMovePart = 8;

    CDlgCaptureRange();
    ~CDlgCaptureRange() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override;

    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    // The routed pen-up of a device.
    void EndDrag(int device);

    void SetRange(RECT rect);
    void LayoutButtons();

    int m_bInitialized = 0;
    CButtonInfoArray m_buttons;
    int m_nActivePart = -1;
    RECT m_rcCapture{0, 0, 400, 400};
    int m_nMinWidth = 320;
    int m_nMinHeight = 320;
    RECT m_rcLimit{0, 0, 0, 0};
    RECT m_rcHandles[9] = {};
    RECT m_rcDragStart{0, 0, 0, 0};
    POINT m_ptDragStart{0, 0};
    Gdiplus::Bitmap* m_pHandleImage = nullptr;
    Gdiplus::Bitmap* m_pCentreImage = nullptr;
    int m_nRoutedDevice = -1;
    int m_bRouted = 0;
    int m_bDragging = 0;

private:
    // A direct mouse message while the main dialog routes pointer input itself is not for us.
    bool IgnoresDirectInput() const;
    void StopDrag();
    RECT Moved(POINT point);
    RECT Resized(POINT point);
};

// The main dialog's placement of the frame for a partial capture. `whiteboard` is the whiteboard canvas (its
// window stands for the drawing host); nothing happens without a frame window.
void ShowCaptureRange(IMainDialogServices* main, CDlgCaptureRange* frame, CDlgCanvas* whiteboard);

class CDlgCursor : public CDlgToolBoxBase {
public:
    static constexpr UINT kTemplateId = 160;

    CDlgCursor();
    ~CDlgCursor() override;

    BOOL OnInitDialog() override;
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override { ForwardCommand(command); }
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;

    void SetShape(int kind, int width, int hotX, int hotY, DWORD colour, int shapeKind, int filled);

    // The picture of a shape mark (kind 7); 0 for a shape kind without one.
    static int ShapeImageId(int shapeKind, DWORD colour, int filled);

    int m_bReady = 0;
    int m_nMarkWidth = 0;
    int m_nMarkHeight = 0;
    Gdiplus::Bitmap* m_pMark = nullptr;
    int m_nKind = 0;
    int m_nHotX = 0;
    int m_nHotY = 0;
    int m_nLineWidth = 0;
    DWORD m_crColor = 0;
    int m_nShapeKind = 0;
};
