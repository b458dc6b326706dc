/*
 * Opens the address behind a link button when a press is released over it. The address is the
 * prefix plus the URL, or the prefix plus the window text when no URL is set, and it is checked
 * against three accepted starts before the opener is called.
 */
#include "platform/window/AfxLinkCtrl.h"
#include "platform/system/ShellOpen.h"

#include <string>

#include "platform/base/StrConv.h"

BOOL CMFCLinkCtrl::FollowLink()
{
    CString address = m_strURL;
    if (address.IsEmpty())
        GetWindowText(address);
    address = m_strPrefix + address;
    std::wstring w = static_cast<LPCWSTR>(address);
    auto startsWith = [&](const wchar_t* prefix) { return w.rfind(prefix, 0) == 0; };
    if (!(startsWith(L"http://") || startsWith(L"https://") || startsWith(L"mailto:")))
        return FALSE;
    // xdg-open hands the address to the browser and returns at once.
    return platform::shell::OpenWithDefaultApplication(w.c_str());
}

void CMFCLinkCtrl::OnLButtonUp(UINT flags, POINT point)
{
    RECT rc;
    GetClientRect(&rc);
    // Read before the base handler runs, because CMFCButton::OnLButtonUp clears m_bPushed.
    const bool click = m_bPushed && PtInRect(&rc, point);
    CMFCButton::OnLButtonUp(flags, point);
    if (click)
        FollowLink();
}
