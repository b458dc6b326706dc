// CPrintDialogEx: the class library's print sheet. Its own dialog (made from the template id given to the
// constructor, registered by the caller) runs inside the sheet as the sheet's callback dialog, a grandchild of
// the sheet window, with the usual OnInitDialog, OnTimer and OnDestroy.
#pragma once

#include "platform/window/AfxDialog.h"
#include "platform/window/Printing.h"

class CPrintDialogEx : public CDialog, public IPrintDialogCallback {
public:
    // The template of the callback dialog (0: a plain, empty child).
    static constexpr UINT kDefaultChildTemplate = 0x7E12;

    CPrintDialogEx(DWORD flags, CWnd* parent, UINT childTemplate = kDefaultChildTemplate);
    ~CPrintDialogEx() override;

    // Runs the sheet: S_OK (m_pdex.dwResultAction tells what was pressed) or a failure.
    HRESULT DoModalSheet();
    // The default printer's settings into m_pdex (and its DC with PD_RETURNDC); FALSE without a printer.
    BOOL GetDefaults();
    HDC GetPrinterDC() const { return m_pdex.hDC; }

    HWND CreateCallbackDialog(HWND page) override;

    PRINTDLGEXW m_pdex;

private:
    UINT m_childTemplate;
};
