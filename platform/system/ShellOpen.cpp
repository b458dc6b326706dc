#include "platform/system/ShellOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "platform/base/StrConv.h"

extern char** environ;

namespace platform::shell {

BOOL OpenWithDefaultApplication(LPCWSTR target)
{
    if (!target || !*target)
        return FALSE;
    std::wstring w = target;
    for (wchar_t c : w)
        if (c < 0x20 || c == 0x7F)
            return FALSE;
    // A leading dash would read as an option of the opener.
    if (w.front() == L'-')
        return FALSE;
    const std::string arg = WideToUtf8(w);
    const char* argv[] = {"xdg-open", arg.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return FALSE;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return FALSE;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform::shell
