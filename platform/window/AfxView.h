// CView: a child window that draws its whole content in OnDraw, called from its paint handling with the paint DC.
#pragma once

#include "platform/window/AfxWnd.h"

class CDC;

class CView : public CWnd {
public:
    CView() = default;
    // The view's window: a child of the parent with the given style and id.
    BOOL CreateView(CWnd* parent, DWORD style, const RECT& rect, UINT id);
    virtual void OnDraw(CDC* dc) = 0;
    void OnPaint() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
};
