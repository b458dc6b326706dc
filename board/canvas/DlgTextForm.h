// CDlgTextForm: the floating formatting bar of the in-place text entry: the font and size fields with their
// drop-down lists, bold, italic and underline, background and font colours with their pickers, and a close
// button that commits the text. Its commands go to the entry through the panel callback.
#pragma once

#include "board/panels/DlgColorPicker.h"
#include "board/panels/DlgToolBoxBase.h"
#include "board/panels/ToolBoxComboBox.h"
#include "board/services/FontList.h"
#include "platform/window/AfxControls.h"

namespace Gdiplus {
class Graphics;
}

class CDlgTextForm : public CDlgToolBoxBase {
public:
    static constexpr int kSizes[16] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    static constexpr int kDefaultSize = 20;
    static constexpr UINT_PTR kTimerTooltip = 4;
    static constexpr UINT_PTR kTipFont = 1;
    static constexpr UINT_PTR kTipSize = 2;

    CDlgTextForm();
    ~CDlgTextForm() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;

    // The button table and the field rectangles of both layouts.
    void BuildButtons();
    void FillLists();
    // Fills the face set and the list from a given set (the enumeration's, or a test's), and picks the default.
    void FillFontList(const CFontFaceMap& faces, const CString& preferred, const CString& fallback);
    void CreateColorPickers();
    int FindFontItem(LOGFONTW& font, int* matched) const;
    int FindSizeItem(int size) const;
    CString GetListText(const CToolBoxComboDataArray& items, int index) const;
    void ShowList(BOOL sizeList);
    void ShowColorPicker(int which);
    // The panel's size in a layout.
    SIZE LayoutSize(int layout) const { return m_panelSize[layout ? 1 : 0]; }
    RECT FontField(int layout) const { return m_fontField[layout ? 1 : 0]; }
    RECT SizeField(int layout) const { return m_sizeField[layout ? 1 : 0]; }
    // Rebuilds the buttons and sizes the layer for a layout.
    void ApplyLayout(int layout);
    // The tooltip's tools follow the fields of the current layout.
    void PlaceFieldTips();

    CButtonInfoArray m_arrButtonInfo;
    int m_bInitialised = 0;
    int m_nLayout = 1;
    SIZE m_backSize[2]{{460, 40}, {577, 50}};
    SIZE m_panelSize[2]{{460, 40}, {577, 50}};
    int m_nDpiX = 96, m_nDpiY = 96;
    POINT m_ptFieldPress{0, 0};
    CFontFaceMap m_faces;
    POINT m_ptHover{-1, 0};
    // The font and size fields' tips (tools 1 and 2, rectangles of the current layout).
    CToolTipCtrl m_toolTip;
    int m_bFieldPressed = 0;
    int m_bDragging = 0;
    POINT m_ptDragCursor{0, 0};
    POINT m_ptDragPress{0, 0};
    Gdiplus::Bitmap* m_pBack[2]{};
    Gdiplus::Bitmap* m_pArrow[2]{};
    Gdiplus::Bitmap* m_pFontFieldImage[2]{};
    Gdiplus::Bitmap* m_pSizeFieldImage[2]{};
    RECT m_fontField[2]{};
    CToolBoxComboBox m_fontList;
    CToolBoxComboDataArray m_fontItems;
    LOGFONTW m_currentFont{};
    LOGFONTW m_defaultFont{};
    int m_nCurrentFont = -1;
    CString m_strFontTip = L"Font";
    RECT m_sizeField[2]{};
    CToolBoxComboBox m_sizeList;
    CToolBoxComboDataArray m_sizeItems;
    int m_nCurrentSize = 0;
    int m_nDefaultSize = kDefaultSize;
    int m_nCurrentSizeIndex = -1;
    CString m_strSizeTip = L"Font Size";
    CDlgColorPicker m_backPicker{0};
    int m_bBackNone = 1;
    DWORD m_crBack = 0xFF3C3C3C;
    int m_bDefaultBackNone = 1;
    DWORD m_crDefaultBack = 0xFF3C3C3C;
    CDlgColorPicker m_fontPicker{0};
    DWORD m_crFont = 0xFF3C3C3C;
    DWORD m_crDefaultFont = 0xFF3C3C3C;

private:
    void DrawFieldText(Gdiplus::Graphics& g, const RECT& field, const CString& text, int arrowWidth);
};
