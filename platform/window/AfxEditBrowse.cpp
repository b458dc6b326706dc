#include "platform/window/AfxEditBrowse.h"

#include "platform/window/AfxMFCButton.h"
#include "platform/window/FileDialogs.h"

class CMFCEditBrowseCtrl::CBrowseButton : public CMFCButton {
public:
    explicit CBrowseButton(CMFCEditBrowseCtrl& edit) : m_edit(edit) {}
    // A second press soon after the first is a press too, not a double click to ignore.
    void OnLButtonDblClk(UINT flags, POINT point) override { OnLButtonDown(flags, point); }
    void OnLButtonUp(UINT flags, POINT point) override
    {
        RECT rc;
        GetClientRect(&rc);
        const bool click = m_bPushed && PtInRect(&rc, point);
        CMFCButton::OnLButtonUp(flags, point);
        if (click)
            m_edit.OnBrowse();
    }

private:
    CMFCEditBrowseCtrl& m_edit;
};

CMFCEditBrowseCtrl::CMFCEditBrowseCtrl() = default;
CMFCEditBrowseCtrl::~CMFCEditBrowseCtrl() = default;

CWnd* CMFCEditBrowseCtrl::GetBrowseButton() const
{
    return m_pButton.get();
}

void CMFCEditBrowseCtrl::EnableFolderBrowseButton(LPCWSTR title, UINT flags)
{
    m_strTitle = title ? title : L"";
    m_nBrowseFlags = flags;
    CWnd* parent = GetParent();
    if (m_pButton || !m_hWnd || !parent)
        return;
    RECT box;
    GetWindowRect(&box);
    parent->ScreenToClient(&box);
    const int width = std::min<int>(box.bottom - box.top + 4, (box.right - box.left) / 2);
    MoveWindow(box.left, box.top, box.right - box.left - width, box.bottom - box.top);
    m_pButton = std::make_unique<CBrowseButton>(*this);
    const RECT button{box.right - width, box.top, box.right, box.bottom};
    // No id of its own: its clicks are the box's business, not the dialog's.
    m_pButton->Create(L"...", WS_CHILD | WS_VISIBLE, button, parent, 0xFFFF);
    // Right after the box among its siblings, as if it were part of it.
    ::SetWindowPos(m_pButton->m_hWnd, m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CMFCEditBrowseCtrl::OnBrowse()
{
    CString current;
    GetWindowText(current);
    BROWSEINFOW info;
    info.hwndOwner = GetParent() ? GetParent()->m_hWnd : m_hWnd;
    info.lpszTitle = m_strTitle.IsEmpty() ? nullptr : m_strTitle.GetString();
    info.ulFlags = m_nBrowseFlags;
    info.lParam = reinterpret_cast<LPARAM>(current.GetString());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen)
        return;
    wchar_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(chosen, path)) {
        SetWindowText(path);
        SetFocus();
        SetSel(0, -1);
    }
    ILFree(chosen);
}
