// The calling thread's last error code, as the system keeps it: failures that report Win32Error (a picture save
// on a full disk) leave the reason here.
#pragma once

#include "platform/base/WinTypes.h"

namespace platform::gdi {

DWORD GetLastError();
void SetLastError(DWORD error);

} // namespace platform::gdi
