#include "platform/window/AfxDialog.h"

#include "platform/window/AfxWinApp.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"

void AfxAttachOnCreate(HWND h, void* context);

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_nTemplateId(templateId), m_pParentWnd(parent)
{
}

BOOL CDialog::CreateFromTemplate(UINT templateId, HWND parent, bool modal)
{
    platform::window::DialogTemplateDesc desc;
    if (!platform::window::FindDialogTemplate(templateId, desc))
        return FALSE;
    m_nTemplateId = templateId;
    m_bModal = modal;
    if (modal)
        desc.style &= ~WS_VISIBLE;  // shown by the modal loop
    RECT before{};
    HWND h = platform::window::CreateDialogFromTemplate(desc, parent, nullptr, 0, [this, &before](HWND dlg) {
        ::GetWindowRect(dlg, &before);
        AfxAttachOnCreate(dlg, this);
    });
    if (h == nullptr || h != m_hWnd)
        return FALSE;
    // A top-level dialog its initialisation left where the template put it is centred on its owner (on the work
    // area without one), as the class library does; the template's own corner is rarely a place on screen.
    RECT after{};
    ::GetWindowRect(h, &after);
    if (!(desc.style & (WS_CHILD | DS_CENTER | DS_ABSALIGN)) && ::EqualRect(&before, &after))
        CenterWindow();
    return TRUE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    if (parent)
        m_pParentWnd = parent;
    HWND p = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    return CreateFromTemplate(templateId, p, false);
}

INT_PTR CDialog::DoModal()
{
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!parent) {
        // Without a parent the main window owns the dialog, as the class library does.
        if (CWnd* main = AfxGetMainWnd(); main && main != this)
            parent = main->m_hWnd;
    }
    if (parent)
        parent = ::GetAncestor(parent, GA_ROOT);
    if (!CreateFromTemplate(m_nTemplateId, parent, true))
        return -1;
    HWND self = m_hWnd;
    INT_PTR result = IDCANCEL;
    if (!platform::window::IsDialogEnded(self, &result)) {
        result = platform::window::RunModalDialog(self, [](MSG& msg) {
            HWND stop = ::GetAncestor(msg.hwnd, GA_ROOTOWNER);
            return CWnd::WalkPreTranslateTree(stop, &msg) != FALSE;
        });
    }
    if (::IsWindow(self)) {
        ::ShowWindow(self, SW_HIDE);
        ::DestroyWindow(self);
    }
    m_bModal = false;
    return result;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result)
{
    if (m_hWnd)
        ::EndDialog(m_hWnd, result);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Keys of the dialog's own controls go through the dialog manager (Escape, Return, Tab).
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hWnd &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
        return ::IsDialogMessageW(m_hWnd, msg);
    return FALSE;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    if (HIWORD(wParam) == 0 || HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    return FALSE;
}

void CDialogEx::SetBackgroundColor(COLORREF color, BOOL repaint)
{
    m_clrBackground = color;
    if (repaint && m_hWnd)
        Invalidate();
}
