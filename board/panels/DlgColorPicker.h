// The floating colour palette that drops down from another panel: swatch buttons drawn at run time. A click
// selects the swatch, tells the parent window (WM_APP+202 with the record) and then the command callback; losing
// activation tells the parent (WM_APP+201), which hides the picker.
#pragma once

#include "board/panels/DlgToolBoxBase.h"
#include "platform/base/CString.h"
#include "platform/base/Collections.h"

namespace Gdiplus {
class Bitmap;
}

// One palette entry. Kind 0 is a colour swatch, 1 the special full-width entry with a label.
class CColorPickerData {
public:
    int m_nID = -1;
    int m_nKind = 0;
    DWORD m_crColor = 0xFF000000;  // ARGB
    CString m_strName;
};

using CColorPickerDataArray = CArray<CColorPickerData, CColorPickerData>;

inline constexpr UINT WM_COLORPICKER_INACTIVE = WM_APP + 201;
inline constexpr UINT WM_COLORPICKER_CHOSEN = WM_APP + 202;

class CDlgColorPicker : public CDlgToolBoxBase {
public:
    static constexpr int kFirstId = 70;  // the special entry
    static constexpr int kLastId = 82;

    explicit CDlgColorPicker(int markSelection);
    ~CDlgColorPicker() override;

    BOOL OnInitDialog() override;
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override;

    // The picker's only own message: losing activation. The tool panel's hide timer, help swallowing and paint
    // handling are not the picker's; it gets the plain dialog's.
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnTimer(UINT_PTR idEvent) override;
    BOOL OnHelpInfo(HELPINFO* info) override;
    void OnPaint() override;

    // Deep copy; takes effect when the window is created. Null does nothing.
    void SetColors(const CColorPickerDataArray* colors);
    void SetDefaultColors();
    // Not owned; each sets its layout's size to its own.
    void SetBackgroundImages(Gdiplus::Bitmap* small, Gdiplus::Bitmap* normal);
    void SetLayout(int layout);
    void SetSelectedColor(int id);
    // Id of the first entry of that kind and exactly that colour (all four channels); 0 when none.
    int FindColorId(int kind, DWORD color) const;
    BOOL GetColor(int id, int* kind, DWORD* color) const;

    int m_bCreated = 0;
    int m_nLayout = 1;
    CButtonInfoArray m_arrSwatches;
    SIZE m_sizePicker[2]{{0, 0}, {0, 0}};
    int m_nSelectedId = 71;
    int m_bMarkSelection;
    CColorPickerDataArray m_arrColors;
    SIZE m_sizeSwatch[2]{{32, 32}, {40, 40}};
    int m_nGapX[2]{1, 1};
    int m_nGapY[2]{1, 1};
    int m_nColumns = 3;
    int m_bShowSpecial = 0;
    int m_nMargin[2]{1, 1};
    int m_nBorder[2]{1, 1};
    int m_bLightStyle = 0;
    Gdiplus::Bitmap* m_pBackground[2]{nullptr, nullptr};

private:
    void BuildSwatchButtons();
    void SetSwatchImages(CButtonInfo& info, const CColorPickerData& data);
    void DrawSwatchIcon(DWORD color, int layout, Gdiplus::Bitmap* icon, const CString& label) const;
    Gdiplus::Bitmap* MakeBitmap(int width, int height, DWORD fill);

    // Swatch normal/pressed and special-entry normal/pressed backgrounds per layout; owned by m_arrResources.
    Gdiplus::Bitmap* m_pSwatchBack[2]{nullptr, nullptr};
    Gdiplus::Bitmap* m_pSwatchPressed[2]{nullptr, nullptr};
    Gdiplus::Bitmap* m_pSpecialBack[2]{nullptr, nullptr};
    Gdiplus::Bitmap* m_pSpecialPressed[2]{nullptr, nullptr};
};
