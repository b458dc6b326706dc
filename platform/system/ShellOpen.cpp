/*
 * Checks a target, starts xdg-open from PATH with it as its only argument, waits for the opener,
 * and turns its exit status into the result.
 */
#include "platform/system/ShellOpen.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "platform/base/StrConv.h"

extern char** environ;

namespace platform::shell {

BOOL OpenWithDefaultApplication(LPCWSTR target, LPCWSTR workingFolder)
{
    if (!target || !*target)
        return FALSE;
    std::wstring w = target;
    // Control characters are refused, so the target reaches the opener as one plain argument.
    for (wchar_t c : w)
        if (c < 0x20 || c == 0x7F)
            return FALSE;
    // A leading dash would read as an option of the opener.
    if (w.front() == L'-')
        return FALSE;
    const std::string arg = WideToUtf8(w);
    const char* argv[] = {"xdg-open", arg.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string folder = workingFolder ? WideToUtf8(workingFolder) : std::string();
    // When the folder cannot be entered, either the start or the opener fails, and the result is
    // FALSE both ways.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return FALSE;
    int status = 0;
    pid_t waited = 0;
    // The wait is retried when a signal interrupts it; an opener killed by a signal or exiting
    // non-zero gives FALSE.
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != pid)
        return FALSE;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform::shell
