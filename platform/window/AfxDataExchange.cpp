/*
 * UpdateData runs the dialog's DoDataExchange with a new CDataExchange, and DDX_Control subclasses
 * each bound control into its member.
 */
#include "platform/window/AfxDataExchange.h"

#include "platform/window/AfxDialog.h"

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (!dx || !dx->m_pDlgWnd || control.m_hWnd)
        return;
    control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    // Before the dialog window exists there are no controls to bind, so nothing runs and FALSE
    // comes back.
    if (!m_hWnd)
        return FALSE;
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}
