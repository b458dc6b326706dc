// Owner-drawn controls that take the place of standard ones: an image button that works with the real mouse and
// with pen input routed by the main dialog, a combo box and a tracking tooltip that fit the panels, the link of
// the version dialog and the check boxes and radio buttons of the option pages.
#pragma once

#include "platform/gdi/AfxGdi.h"
#include "platform/window/AfxControls.h"
#include "platform/window/AfxLinkCtrl.h"
#include "platform/window/AfxMFCButton.h"

namespace Gdiplus {
class Bitmap;
}

class CCustomButton : public CMFCButton {
public:
    CCustomButton();
    ~CCustomButton() override;

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;

    // The grey of a pixel in the disabled pressed look.
    static BYTE GreyOf(BYTE r, BYTE g, BYTE b) { return static_cast<BYTE>((150 * g + 77 * r + 29 * b) >> 8); }

    int m_nImageId = 0;
    int m_nPressedImageId = 0;
    int m_nDisabledImageId = 0;
    Gdiplus::Bitmap* m_pImage = nullptr;
    Gdiplus::Bitmap* m_pPressedImage = nullptr;
    Gdiplus::Bitmap* m_pDisabledImage = nullptr;
    BOOL m_bToggled = FALSE;
    BOOL m_bToggle = FALSE;
    int m_nDevice = -1;
    BOOL m_bRouted = FALSE;
    BOOL m_bArmed = FALSE;
    BOOL m_bDown = FALSE;
    // Command mode: a click posts WM_CUSTOM_BUTTON_COMMAND (command value, input device) to the parent in place
    // of the routed WM_COMMAND.
    int m_nCommandValue = -1;
    BOOL m_bCommandMode = FALSE;

private:
    void BaseDown(UINT flags, POINT point);
    void BaseUp(UINT flags, POINT point);
};

// Passes touch input on to its parent.
class CCustomComboBox : public CComboBox {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A tracking tooltip kept by a panel; the panel sets its text and position itself.
class CTrackingToolTip {
public:
    CTrackingToolTip() = default;
    ~CTrackingToolTip();
    CTrackingToolTip(const CTrackingToolTip&) = delete;
    CTrackingToolTip& operator=(const CTrackingToolTip&) = delete;

    // Style bits are added to WS_POPUP. Nothing is created when the common controls cannot be initialised.
    void Create(HWND owner, HINSTANCE instance, DWORD style);
    void TrackActivate(BOOL show);

    HWND m_hTip = nullptr;
    HWND m_hOwner = nullptr;
    HINSTANCE m_hInstance = nullptr;
};

class CCustomMFCLinkCtrl : public CMFCLinkCtrl {
public:
    CCustomMFCLinkCtrl();
    ~CCustomMFCLinkCtrl() override;

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    virtual void SetTextFont(CFont* font);
    // Prefix and URL go to the desktop's default opener as they are: local files ("file:" or a path) as well as
    // web addresses.
    BOOL FollowLink() override;

    CBrush m_brBack;
    CFont* m_pTextFont = nullptr;  // not owned
};

// Check box drawn on the DC its page keeps for it.
class CMyCheckButton : public CButton {
public:
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    int m_nBoxSize = 14;
    BOOL m_bChecked = FALSE;
    CFont* m_pFont = nullptr;
    CDC* m_pDC = nullptr;
    BOOL m_bFocus = FALSE;
};

// Radio button drawn on the DC its page keeps for it; only the checked member of a group keeps WS_TABSTOP.
class CMyRadioButton : public CButton {
public:
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    int m_nBoxSize = 12;
    BOOL m_bChecked = FALSE;
    CFont* m_pFont = nullptr;
    CDC* m_pDC = nullptr;
    BOOL m_bFocus = FALSE;
};
