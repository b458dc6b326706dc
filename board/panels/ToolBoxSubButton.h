// One button of the canvas's floating edit menu (CToolBoxSubDlg): an owner-drawn button with a background by
// style, an optional frame, a label and a picture, that sends its click to the menu as a command record.
#pragma once

#include "platform/window/AfxMFCButton.h"

// One entry of an edit-menu table; the table ends at the entry with id 999 and holds at most 25 entries.
struct SUBMENU_ENTRY {
    int nID;
    int nIcon0, nPressedIcon0, nDisabledIcon0;
    int nIcon1, nPressedIcon1, nDisabledIcon1;
    wchar_t szText[64];
    int nStyle;
    POINT ptPos[2];
};

inline constexpr int kSubMenuEnd = 999;
inline constexpr int kSubMenuMaxEntries = 25;
// Entry styles.
inline constexpr int kSubStyleFramed = 8;
inline constexpr int kSubStyleSkipped = 9;
inline constexpr int kSubStyleField = 10;
inline constexpr int kSubStyleGutter = 11;
inline constexpr int kSubStyleSeparator = 12;

class CToolBoxSubButton : public CMFCButton {
public:
    CToolBoxSubButton() = default;
    ~CToolBoxSubButton() override = default;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    void OnFillBackground(CDC* dc, const RECT& client) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnTimer(UINT_PTR idEvent) override;
    // Backgrounds, frame and separator look of an entry style.
    void ApplyStyle(int id, int style);

    int m_nCommandID = 0;
    POINT m_ptPress{0, 0};
    int m_nIcon = 0;
    int m_nPressedIcon = 0;
    int m_nDisabledIcon = 0;
    COLORREF m_crNormal = 0xFFFFFF;
    COLORREF m_crPressed = 0xFFFFFF;
    COLORREF m_crChecked = 0xFFFFFF;
    int m_bFrame = 0;
    COLORREF m_crFrame = 0x7F7F7F;
    int m_bChecked = 0;
    int m_bSeparator = 0;
    int m_bPressed = 0;
    CString m_strText;
    int m_nAction = -1;
    POINT m_ptLastMove{-1, -1};
    POINT m_ptPressScreen{0, 0};
    int m_nDevice = -9999;
    int m_bRouted = 0;

    static constexpr UINT_PTR kTimerToolTip = 4;
    static constexpr UINT_PTR kTimerCommand = 5;

private:
    void FillBackground(HDC dc, const RECT& client, bool selected);
    bool m_bSelected = false;  // of the face being drawn
};
