// CDialog and CDialogEx: dialogs made from the program's dialog templates (DialogTemplate.h), modeless through
// Create or modal through DoModal, with OnInitDialog, OnOK and OnCancel.
#pragma once

#include "platform/window/AfxWnd.h"

class CDataExchange;

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Modeless: creates the dialog from its template (hidden unless the template has WS_VISIBLE).
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Modal: creates the dialog, disables the owner, runs the modal loop until EndDialog, destroys the dialog.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Ends a modal dialog with `result`; a modeless one is hidden.
    void EndDialog(int result);

    // Binds controls to members; runs from OnInitDialog through UpdateData(FALSE).
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDHelp = 0;
    UINT m_nTemplateId = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL CreateFromTemplate(UINT templateId, HWND parent, bool modal);
    bool m_bModal = false;
};

class CDialogEx : public CDialog {
public:
    using CDialog::CDialog;
    CDialogEx() = default;
    void SetBackgroundColor(COLORREF color, BOOL repaint = TRUE);
    COLORREF m_clrBackground = 0xFFFFFFFF;
};
