// The base of every floating panel: a modeless dialog whose whole face is one 32-bit picture (the layer) handed
// to the system with per-pixel alpha. The derived class draws the layer; nothing is painted by the system.
#pragma once

#include "board/services/DIB.h"
#include "platform/window/AfxDialog.h"

class CDlgLayeredBase : public CDialog {
public:
    CDlgLayeredBase(UINT templateId, CWnd* parent);
    ~CDlgLayeredBase() override;

    BOOL OnInitDialog() override;
    void OnPaint() override;

    // Draws the complete face into the given bitmap (always the panel's own layer). Nothing is cleared first.
    virtual void DrawLayer(CDIB* layer) = 0;

    // Shows the layer at the window's current position, at the layer's size.
    void UpdateLayered();
    // A new, empty layer of that size and the window resized to it; neither draws nor pushes.
    void ResizeLayer(int width, int height);
    void RedrawLayer();

    CDIB m_dibLayer;
};
