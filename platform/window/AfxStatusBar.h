// CStatusBar: the class library's status bar, a child docked along the bottom of its parent's client area over
// the whole width, with a size grip when the parent has a sizing border.
#pragma once

#include "platform/window/AfxWnd.h"

#define AFX_IDW_STATUS_BAR 0xE801
#define CBRS_BOTTOM 0x00008000L

class CStatusBar : public CWnd {
public:
    static constexpr int kHeight = 22;

    CStatusBar() = default;
    ~CStatusBar() override = default;

    virtual BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                        UINT id = AFX_IDW_STATUS_BAR);
    // Places the bar along the bottom of its parent's client area.
    void Reposition();
    void OnPaint() override;
};

// Docks the parent's control bars (its status bar) along their edges of its client area.
void AfxRepositionBars(CWnd* parent);
