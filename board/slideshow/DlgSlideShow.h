// The slide-show bar: a small layered panel kept topmost over the show window while a show runs with
// UseSlideshowTool 0. Full form (Back, Next, Arrow, Pen, Color, Eraser, menu, End Show) or simple form (Back,
// Next, menu, End Show); its own colour picker for the show's pen.
#pragma once

#include "board/panels/DlgColorPicker.h"
#include "board/panels/DlgToolBoxBase.h"
#include "board/slideshow/SlideShowControl.h"
#include "platform/window/AfxMenu.h"

class CDlgSlideShow : public CDlgToolBoxBase {
public:
    enum : int {
        kBack = 350,
        kNext = 351,
        kArrow = 352,
        kPen = 353,
        kColor = 354,
        kEraser = 355,
        kMenu = 356,
        kEndShow = 357,
    };
    static constexpr UINT kMenuSimple = 32862;
    static constexpr UINT kMenuFull = 32863;
    static constexpr UINT kMenuCamera = 32864;
    static constexpr UINT_PTR kTimerPenColor = 4;
    static constexpr UINT_PTR kTimerKeepOnTop = 5;

    CDlgSlideShow();
    ~CDlgSlideShow() override;

    BOOL OnInitDialog() override;
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR idEvent) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;

    // 0 full bar, 1 simple bar.
    void ApplySize(int index);
    void KeepInsideShowWindow();
    // 1 arrow, 2 pen, 5 eraser.
    void SetPointerType(int type);
    void ApplyPenColor();
    // The swatch colour (ARGB) of a pen colour as the show knows it.
    DWORD MapPenColor(COLORREF color);

    int m_bSizesKnown = 0;
    int m_nSizeIndex = 0;
    CButtonInfoArray m_arrButtonInfo[2];
    SIZE m_sizeBar[2]{{0, 0}, {0, 0}};
    Gdiplus::Bitmap* m_pBackground[2]{nullptr, nullptr};
    int m_bDragging = 0;
    POINT m_ptPress{0, 0};
    CSlideShowControl m_control;
    CDlgColorPicker m_picker;
    COLORREF m_crPenColor = 0x0000FF;
    COLORREF m_crPendingColor = 0x080808;
    int m_nPointerType = 1;
    int m_bBarBusy = 0;
    CMenu m_menu;

private:
    void BuildTables();
    void BuildPicker();
    Gdiplus::Bitmap* LoadPicture(int id);
    // Moves the bar (keeping its size) inside the rectangle where it sticks out.
    void ClampInto(const RECT& area, int& x, int& y) const;
    int OfficeVersionAbove11();
};
