// Tool buttons of the layered panels: their table records (CButtonInfo with a placement and pictures per tool-bar
// size) and the owner-drawn button that composes its face into a picture of its own and turns a completed click
// into a command record posted to its panel.
#pragma once

#include "board/services/DIB.h"
#include "platform/base/CString.h"
#include "platform/base/Collections.h"
#include "platform/window/AfxMFCButton.h"

namespace Gdiplus {
class Bitmap;
}

inline constexpr int kButtonStateIcons = 19;

// Placement and pictures of a button at one tool-bar size. Pictures are borrowed from the panel's image list.
struct BUTTON_LAYOUT {
    POINT ptPos;
    SIZE size;
    Gdiplus::Bitmap* pIcon;
    Gdiplus::Bitmap* pIcon2;
    Gdiplus::Bitmap* pPressedIcon;
    Gdiplus::Bitmap* pDisabledIcon;
    Gdiplus::Bitmap* pBackNormal;
    Gdiplus::Bitmap* pBackPressed;
    Gdiplus::Bitmap* pStateIcons[kButtonStateIcons];
    Gdiplus::Bitmap* pPressedStateIcons[kButtonStateIcons];
};

// Button kinds.
inline constexpr int kButtonPush = 0;
inline constexpr int kButtonToggle = 1;
inline constexpr int kButtonMultiState = 2;

class CButtonInfo {
public:
    CButtonInfo();
    CButtonInfo(int id, int type, LPCWSTR toolTip);
    CButtonInfo(const CButtonInfo& other);
    CButtonInfo& operator=(const CButtonInfo& other);

    int m_nID;
    int m_nType;
    CString m_strToolTip;
    BUTTON_LAYOUT m_layout[2];  // 0 small tool-bar size, 1 normal
    int m_bHoverHighlight;
};

using CButtonInfoArray = CArray<CButtonInfo, CButtonInfo>;

class CToolBoxButton : public CMFCButton {
public:
    CToolBoxButton();
    ~CToolBoxButton() override;

    BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnTimer(UINT_PTR idEvent) override;

    // Fills the button from a table entry and one of its layouts, as the panel does before creating it.
    void SetPictures(const BUTTON_LAYOUT& layout);

    CDIB m_dibFace;
    CButtonInfo m_info;
    int m_bChecked = 0;
    int m_bDisabled = 0;
    POINT m_ptLastMove{-1, -1};
    POINT m_ptPress{0, 0};
    int m_bHover = 0;
    int m_nState = 0;
    CPtrArray m_arrIcons;
    CPtrArray m_arrPressedIcons;
    Gdiplus::Bitmap* m_pDisabledIcon = nullptr;
    Gdiplus::Bitmap* m_pBackNormal = nullptr;
    Gdiplus::Bitmap* m_pBackPressed = nullptr;
    int m_nAction = -1;
    int m_nDevice = -1;
    int m_bRouted = 0;
    int m_bPressed = 0;
    int m_bActivateParent = 1;

    static constexpr UINT_PTR kTimerToolTip = 4;
    static constexpr UINT_PTR kTimerCommand = 5;
    static constexpr COLORREF kHoverColor = 0xFFC8C8C8;  // ARGB

private:
    // The button class's own press and release (capture, pushed look, click notification).
    void BasePress(UINT flags, POINT point);
    void BaseRelease(UINT flags, POINT point);
};
