// CMFCEditBrowseCtrl: an edit box with a browse button at its right end. In folder mode the button opens the
// folder dialog, starting in the folder the box names, and the chosen folder replaces the text (the parent sees
// EN_UPDATE and EN_CHANGE as after typing). The button is a sibling of the box, not a tab stop; the box narrows by
// its width when browsing is switched on.
#pragma once

#include <memory>

#include "platform/window/AfxControls.h"

class CMFCEditBrowseCtrl : public CEdit {
public:
    CMFCEditBrowseCtrl();
    ~CMFCEditBrowseCtrl() override;

    void EnableFolderBrowseButton(LPCWSTR title = nullptr, UINT flags = 0x0001 /* BIF_RETURNONLYFSDIRS */);
    // Runs the folder dialog; nothing changes when it is cancelled.
    virtual void OnBrowse();
    CWnd* GetBrowseButton() const;

private:
    class CBrowseButton;
    std::unique_ptr<CBrowseButton> m_pButton;
    CString m_strTitle;
    UINT m_nBrowseFlags = 0;
};
