// CDlgTextInput: the in-place rich-text entry of a canvas (template 133, a thin-bordered popup holding one rich
// edit control, id 1029) with its formatting bar. Shown, it takes a typed text; hidden, it lays text objects out
// and turns pasted plain text into a text object.
#pragma once

#include <vector>

#include "board/canvas/DlgTextForm.h"
#include "board/panels/CustomRichEditCtrl.h"
#include "platform/base/GdiplusTypes.h"
#include "platform/window/AfxDialog.h"

class CSLWText;

class CDlgTextInput : public CDialog {
public:
    static constexpr UINT kTemplateId = 133;
    static constexpr int kEditId = 1029;
    static void RegisterTemplate();

    CDlgTextInput();
    ~CDlgTextInput() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize(UINT type, int cx, int cy) override;
    void OnShowWindow(BOOL show, UINT status) override;

    void Setup(int modalState, int keyboardOpened, CSLWText* object, const RECT* pageRect, int noResize);
    void Place(BOOL show, RECT rect, float zoom);
    void ResetFormat(int layout);
    // The rendered content (owned by the caller) and one rectangle per line; NULL for blank text.
    Gdiplus::Bitmap* RenderText(std::vector<Gdiplus::RectF>* lines);
    void SetBackground(COLORREF colour, BOOL none);
    DWORD GetBackgroundArgb() const;
    void LoadRtf(const BYTE* bytes, int length);
    void OnFormatCommand(COMMAND_DATA* command);
    static void FormatPanelCallback(void* entry, COMMAND_DATA* command);
    // The height the content needs, as a resize request asks it; the entry grows to it, never shrinks.
    void RequestResize();
    void OnRequestResize(int height);
    // The panel follows the caret's format.
    void OnSelChange();
    // Size-list value for a size in twips at the control's DPI.
    int SizeFromTwips(int twips) const;
    void OnMove(int x, int y);

    CCustomRichEditCtrl m_edit;
    CDlgTextForm m_form;
    int m_nLayout = 1;
    int m_bShown = 0;
    int m_nModalState = 1;
    int m_bKeyboardOpened = 0;
    CSLWText* m_pObject = nullptr;
    PanelCommandCallback m_pfnCommand = nullptr;
    void* m_pCommandContext = nullptr;
    RECT m_rcPage{0, 0, 174, 80};
    RECT m_rcPlaced{0, 0, 174, 80};
    float m_fZoom = 1.0f;
    int m_bNoResize = 0;
    int m_bBackNone = 1;
    COLORREF m_crBack = RGB(255, 255, 255);
};
