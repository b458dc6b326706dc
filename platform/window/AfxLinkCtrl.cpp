#include "platform/window/AfxLinkCtrl.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "platform/base/StrConv.h"

extern char** environ;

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
    for (wchar_t c : w)
        if (c < 0x20 || c == 0x7F)
            return FALSE;
    const std::string url = WideToUtf8(w);
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return FALSE;
    // xdg-open hands the address to the browser and returns at once.
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void CMFCLinkCtrl::OnLButtonUp(UINT flags, POINT point)
{
    RECT rc;
    GetClientRect(&rc);
    const bool click = m_bPushed && PtInRect(&rc, point);
    CMFCButton::OnLButtonUp(flags, point);
    if (click)
        FollowLink();
}
