// CMFCLinkCtrl: a button that shows its text as a link and opens its address when clicked. Only web addresses
// (http, https) and mail addresses (mailto) are opened, with the desktop's opener, never through a shell.
#pragma once

#include "platform/window/AfxMFCButton.h"

class CMFCLinkCtrl : public CMFCButton {
public:
    void SetURL(LPCWSTR url) { m_strURL = url ? url : L""; }
    CString GetURL() const { return m_strURL; }
    void SetURLPrefix(LPCWSTR prefix) { m_strPrefix = prefix ? prefix : L""; }

    // Opens the address (prefix + URL, or the window text when no URL is set); FALSE when it is not one of the
    // accepted kinds or the opener cannot be started.
    virtual BOOL FollowLink();
    void OnLButtonUp(UINT flags, POINT point) override;

protected:
    CString m_strURL;
    CString m_strPrefix;
};
