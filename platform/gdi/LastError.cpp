/*
 * Keeps one last error code per thread, starting at ERROR_SUCCESS, so no thread overwrites
 * another's.
 */
#include "platform/gdi/LastError.h"

namespace platform::gdi {
namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return t_lastError;
}
void SetLastError(DWORD error)
{
    t_lastError = error;
}

} // namespace platform::gdi
