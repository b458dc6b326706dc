// CMFCButton: the feature-pack button the product's picture buttons derive from. Always owner-drawn; presses
// take the capture and show the pushed state, a release over the button is a click (BN_CLICKED to the parent).
// Check and radio buttons keep their state themselves, as owner-drawn buttons have none of their own.
#pragma once

#include "platform/window/AfxControls.h"

class CDC;

class CMFCButton : public CButton {
public:
    enum FlatStyle { BUTTONSTYLE_3D, BUTTONSTYLE_FLAT, BUTTONSTYLE_SEMIFLAT, BUTTONSTYLE_NOBORDERS };

    CMFCButton() = default;
    ~CMFCButton() override;

    BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
    // The tooltip shown over the button; an empty text removes it.
    void SetTooltip(LPCWSTR text);
    CString GetTooltip() const { return m_strTooltip; }
    BOOL IsPressed() const { return m_bPushed; }
    BOOL IsHighlighted() const { return m_bHighlighted; }

    int m_nFlatStyle = BUTTONSTYLE_3D;
    BOOL m_bTransparent = FALSE;
    BOOL m_bDrawFocus = TRUE;
    BOOL m_bHighlighted = FALSE;
    BOOL m_bPushed = FALSE;
    BOOL m_bCheckButton = FALSE;
    BOOL m_bRadioButton = FALSE;
    BOOL m_bAutoCheck = FALSE;

    // Default face: background, then the caption. Derived buttons override DrawItem or these.
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    virtual void OnFillBackground(CDC* dc, const RECT& client);
    virtual void OnDrawText(CDC* dc, const RECT& client, const CString& text, UINT format, UINT state);

    void PreSubclassWindow() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnMouseLeave() override;
    void OnCaptureChanged(CWnd* wnd) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    CToolTipCtrl* m_pToolTip = nullptr;
    CString m_strTooltip;
};
