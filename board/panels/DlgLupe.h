// The two magnifier windows of the "Enlarge Area" tool. CDlgLupe shows a snapshot of the source rectangle,
// refreshed after every interaction, with the canvas annotations blended over it; CDlgLupeEx hosts the live
// magnification control. Both keep within 85% of the screen area, let device 0 draw through the enlargement onto
// the whiteboard or camera canvas in the framed whiteboard window, and can be dragged by their whole face.
#pragma once

#include <vector>

#include "board/panels/DlgToolBoxBase.h"
#include "board/panels/LupeView.h"
#include "board/services/DIB.h"
#include "platform/window/AfxDialog.h"
#include "platform/window/Magnification.h"

class ICanvasServices;

// What both magnifiers share: the view geometry, the pointer state and the drawing through the view.
struct LupeState {
    float m_fZoom = 1.0f;
    int m_nWidth = 800;
    int m_nHeight = 600;
    int m_nMaxWidth = 680;
    int m_nMaxHeight = 510;
    RECT m_rcSource{0, 0, 100, 100};
    RECT m_rcView{0, 0, 680, 510};
    LRESULT m_nHitTest = 0;
    POINT m_ptGrab{0, 0};
    BOOL m_bCaptured = FALSE;
    BOOL m_bDrawing = FALSE;
    BOOL m_bOnOverlay = FALSE;
    HWND m_hTouchTarget = nullptr;

    // The page point under a client point of the view: trunc(x / zoom + source left), likewise vertically.
    POINT MapToPage(POINT client) const;
};

// The window handling both magnifiers share: the right-to-left layout, the face that drags the window, the pointer
// through the view on the framed whiteboard screen.
class CLupeDialog : public CDialog, public LupeState {
public:
    // Touch goes to the touch target; help and the caption's right press are swallowed.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    LRESULT OnNcHitTest(POINT point) override;
    void OnMoving(UINT side, LPRECT rect) override;

protected:
    // A move on the framed whiteboard screen before the stroke goes on; false when it takes only the default.
    bool TrackThroughView(UINT flags, POINT point, bool inside);
    // The grab point kept and the default run where it is to; `cursorLentMatters` as NcPressTakesDefault.
    void NcPress(UINT hitTest, POINT point, bool cursorLentMatters);
    // The press ends: the stroke through the view, the capture and the press state.
    void EndPress(POINT point);
};

class CDlgLupe : public CLupeDialog {
public:
    static constexpr UINT kTemplateId = 147;

    CDlgLupe();
    ~CDlgLupe() override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnTimer(UINT_PTR idEvent) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnNcLButtonDown(UINT hitTest, POINT point) override;
    void OnExitSizeMove() override;
    void OnShowWindow(BOOL show, UINT status) override;
    HCURSOR OnQueryDragIcon() override;

    void SetSourceRect(const RECT* source, BOOL keepPlacement);
    BOOL CaptureScreen();
    void RenderView(int screen);

    HICON m_hIcon = nullptr;
    CDIB m_dibSnapshot;
    CDIB m_dibClean;
    POINT m_ptPageOrigin{0, 0};
    BOOL m_bCreated = FALSE;
};

class CDlgLupeEx : public CLupeDialog {
public:
    static constexpr UINT kTemplateId = 147;
    using MagInitializeFn = BOOL (*)();
    using MagUninitializeFn = BOOL (*)();
    using MagSetWindowSourceFn = BOOL (*)(HWND, RECT);
    using MagSetWindowTransformFn = BOOL (*)(HWND, MAGTRANSFORM*);
    using MagSetWindowFilterListFn = BOOL (*)(HWND, DWORD, int, HWND*);

    CDlgLupeEx();
    ~CDlgLupeEx() override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR idEvent) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnNcLButtonDown(UINT hitTest, POINT point) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMove(int x, int y) override;

    void SetSourceRect(const RECT* source, BOOL keepPlacement, BOOL wholeSpan);
    void UpdateSource();
    void AddExcludedWindow(HWND window);

    HMODULE m_hMagnification = nullptr;
    MagInitializeFn m_pfnMagInitialize = nullptr;
    MagUninitializeFn m_pfnMagUninitialize = nullptr;
    MagSetWindowSourceFn m_pfnMagSetWindowSource = nullptr;
    MagSetWindowTransformFn m_pfnMagSetWindowTransform = nullptr;
    MagSetWindowFilterListFn m_pfnMagSetWindowFilterList = nullptr;
    HWND m_hMagnifier = nullptr;
    CWnd m_wndMagnifier;
    BOOL m_bReady = FALSE;
    CDlgLayeredWindow* m_pOverlay = nullptr;
    std::vector<HWND> m_arrExcluded;
    BOOL m_bTopmost = TRUE;
    POINT m_ptLast{0, 0};  // last pointer position of a drag that moves the window (screen)

private:
    void PlaceOverlay(BOOL newLayer);
};

// Registers template 147 (once).
void RegisterLupeTemplate();
