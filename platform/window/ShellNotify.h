// The notification-area ("tray") icon of a window. Headless, the icons are only recorded, and tests click them;
// on X11 each icon is a small window docked into the system tray by the freedesktop system-tray protocol. When a
// new tray takes over the display's tray selection, the registered "TaskbarCreated" message is posted to every
// top-level window, as the shell does when it restarts, so that programs add their icons again.
#pragma once

#include <string>
#include <vector>

#include "platform/window/WinUser.h"

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002

#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004

struct NOTIFYICONDATAW {
    DWORD cbSize = sizeof(NOTIFYICONDATAW);
    HWND hWnd = nullptr;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon = nullptr;
    WCHAR szTip[128] = {};
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    WCHAR szInfo[256] = {};
    UINT uVersion = 0;
    WCHAR szInfoTitle[64] = {};
    DWORD dwInfoFlags = 0;
};

// NIM_ADD fails for an icon (window, id) that exists, NIM_MODIFY and NIM_DELETE for one that does not.
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);

namespace platform::window::testing {

struct TrayIconRecord {
    HWND window = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;  // 0 without NIF_MESSAGE
    bool hasIcon = false;
    std::wstring tip;
};
// The icons now in the tray, in the order they were added.
std::vector<TrayIconRecord> TrayIcons();
// The user presses and releases a mouse button on an icon: its window gets the callback message with the icon id
// and `mouseMessage` (WM_LBUTTONUP, WM_RBUTTONUP, ...). False when there is no such icon or it has no callback.
bool ClickTrayIcon(HWND window, UINT id, UINT mouseMessage);
// The tray restarts: every icon is gone and "TaskbarCreated" is posted to every top-level window.
void RecreateTaskbar();

}  // namespace platform::window::testing
