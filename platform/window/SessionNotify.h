// Session notices: a registered window gets WM_WTSSESSION_CHANGE with WTS_SESSION_LOCK or WTS_SESSION_UNLOCK when
// logind's session of this process is locked or unlocked (its Lock and Unlock signals on the system bus). Without
// a system bus or a logind session, registering succeeds and nothing ever arrives.
#pragma once

#include "platform/window/WinUser.h"

#define NOTIFY_FOR_THIS_SESSION 0
#define WTS_CONSOLE_CONNECT 0x1
#define WTS_CONSOLE_DISCONNECT 0x2
#define WTS_SESSION_LOCK 0x7
#define WTS_SESSION_UNLOCK 0x8

BOOL WTSRegisterSessionNotification(HWND window, DWORD flags);
BOOL WTSUnRegisterSessionNotification(HWND window);
