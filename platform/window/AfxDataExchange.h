// Dialog data exchange: DoDataExchange binds a dialog's controls to its members (DDX_Control) when the dialog
// initialises (UpdateData(FALSE) from CDialog::OnInitDialog).
#pragma once

#include "platform/window/AfxWnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Attaches the dialog's control `id` to `control` the first time; later exchanges leave it attached.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
