// The full-screen presentation overlay of the "Spotlight" and "Shade" commands: black where the screen is
// darkened, a grey band to resize by, and colour-key green that the window system shows as the desktop and lets
// clicks through. A spotlight darkens all but a movable, resizable hole; a shade is a curtain with a close button.
// The window creates itself at construction and deletes itself after its last message.
#pragma once

#include "board/panels/CustomControls.h"
#include "platform/window/AfxDialog.h"

class CDlgSpotShade;

// Told about the window; called with null as the window goes.
using SpotShadeCallback = void (*)(void* context, CDlgSpotShade* window);

class CDlgSpotShade : public CDialog {
public:
    enum Kind { kSpotEllipse = 0, kSpotRectangle = 1, kShade = 2 };
    static constexpr UINT kTemplateId = 153;
    static constexpr int kCloseButtonId = 1107;
    static constexpr COLORREF kKeyGreen = 0x00FF00;
    static constexpr COLORREF kBlack = 0x000000;
    static constexpr COLORREF kFrameGrey = 0x848284;
    static constexpr BYTE kAlpha = 230;
    static constexpr int kMinSize = 50;

    // Creates the modeless window at once; the caller must not create it again.
    CDlgSpotShade(int kind, SpotShadeCallback callback, void* context, CWnd* parent);
    ~CDlgSpotShade() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;

    // The starting hole or curtain for the current kind, the window made topmost and the close button placed.
    void ResetRect();
    // Press, move and release of the primary button: client points from the window's own mouse messages,
    // screen points while the owner routes pen or touch input (routed flag 1).
    void BeginDrag(POINT point);
    void DragTo(POINT point);
    void EndDrag(POINT point);
    // Shade only: the close button 20 pixels inside the curtain's top-right corner.
    void PlaceCloseButton();
    // True when the last drawn frame shows the overlay (black or grey) at the client point; false on the
    // transparent part, outside the window and before the first paint.
    bool IsOverlayAt(POINT client) const;

    void* m_pContext = nullptr;
    SpotShadeCallback m_pfnCallback = nullptr;
    RECT m_rect{};
    int m_nWidth = 0;
    int m_nHeight = 0;
    RECT m_rcDragStart{};
    POINT m_ptDragStart{};
    int m_nHandle = 0;
    HDC m_hMemDC = nullptr;
    HBITMAP m_hMemBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    int m_nKind = 0;
    BOOL m_bResizing = FALSE;
    CCustomButton m_btnClose;
    RECT m_rcClose{};
    HWND m_hTouchTarget = nullptr;
    BOOL m_bRouted = FALSE;

private:
    bool InputBlocked() const;
    // Routed points arrive in screen coordinates and, for a right-to-left language, unmirrored.
    POINT ToClient(POINT point) const;
    void ResizeRect(POINT point);
    void KeepCentreOnWindow();
    void DrawFrame(HDC target);
};

// Registers template 153 (once).
void RegisterSpotShadeTemplate();
