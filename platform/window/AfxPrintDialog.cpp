/*
 * Wraps PRINTDLGEXW as a dialog object. The constructor fills the struct and, once per process,
 * registers an empty child template under kDefaultChildTemplate. DoModalSheet sets this object as
 * the callback only while PrintDlgExW runs, so the sheet can call CreateCallbackDialog to build
 * the dialog from m_childTemplate inside its page.
 */
#include "platform/window/AfxPrintDialog.h"

#include "platform/window/DialogTemplate.h"

CPrintDialogEx::CPrintDialogEx(DWORD flags, CWnd* parent, UINT childTemplate)
    : CDialog(childTemplate, parent), m_childTemplate(childTemplate)
{
    // The lambda runs on the first construction only, so the default template is registered once.
    static const bool registered = [] {
        platform::window::DialogTemplateDesc child;
        child.style = WS_CHILD | WS_VISIBLE | DS_SETFONT | DS_CONTROL;
        child.cx = 10;
        child.cy = 10;
        platform::window::RegisterDialogTemplate(kDefaultChildTemplate, child);
        return true;
    }();
    (void)registered;
    m_pdex.lStructSize = sizeof(PRINTDLGEXW);
    m_pdex.Flags = flags;
    m_pdex.hwndOwner = parent ? parent->m_hWnd : nullptr;
}

CPrintDialogEx::~CPrintDialogEx() = default;

HRESULT CPrintDialogEx::DoModalSheet()
{
    m_pdex.lpCallback = this;
    const HRESULT result = ::PrintDlgExW(&m_pdex);
    // Cleared afterwards so the struct no longer points at this object between runs.
    m_pdex.lpCallback = nullptr;
    return result;
}

BOOL CPrintDialogEx::GetDefaults()
{
    const DWORD flags = m_pdex.Flags;
    // PD_RETURNDEFAULT is added for this call only; the caller's flags are put back after it.
    m_pdex.Flags |= PD_RETURNDEFAULT;
    const HRESULT result = ::PrintDlgExW(&m_pdex);
    m_pdex.Flags = flags;
    return result == S_OK;
}

HWND CPrintDialogEx::CreateCallbackDialog(HWND page)
{
    return CreateFromTemplate(m_childTemplate, page, false) ? m_hWnd : nullptr;
}
