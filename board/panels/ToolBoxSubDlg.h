// The canvas's floating edit menu: a plain popup dialog (template 157) with one CToolBoxSubButton per entry of
// its owner's table, whose commands it relays to the owner.
#pragma once

#include "board/panels/ToolBoxSubButton.h"
#include "board/services/DIB.h"
#include "platform/window/AfxDialog.h"

inline constexpr UINT IDD_TOOLBOX_SUBDLG = 157;

class CToolBoxSubDlg : public CDialog {
public:
    // Registers template 157 (once).
    static void RegisterTemplate();

    CToolBoxSubDlg(const SUBMENU_ENTRY* table, int variant, CWnd* owner);
    ~CToolBoxSubDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override {}
    void OnPaint() override;
    void OnTimer(UINT_PTR idEvent) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    BOOL OnHelpInfo(HELPINFO* info) override;

    // Replaces the buttons by one per entry up to the end mark and sizes the dialog to them.
    void CreateSubButtons(const SUBMENU_ENTRY* table, int variant, CWnd* parent);
    void EnableButton(int id, BOOL enable);
    int GetButtonCount() const;
    void ReleaseMemDC();

    const SUBMENU_ENTRY* m_pMenuTable;
    int m_nVariant;
    CWnd* m_pOwner;
    HWND m_hTouchTarget = nullptr;
    int m_bEscCloses = 0;
    // The painted background, copied on every paint.
    CDIB* m_pMemDib = nullptr;
    CToolBoxSubButton* m_pButtons[kSubMenuMaxEntries]{};

    static constexpr UINT_PTR kTimerKeepActive = 0;

private:
    void DeleteButtons();
    void Close();
};
