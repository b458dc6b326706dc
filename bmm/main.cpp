// slwbmm: registers itself ("-RegServer", "-Service", "-UnregServer") or serves its one method on a Unix-domain
// socket. Besides the command line of the original switches it takes two options of its own, removed from the
// line before the switches are looked for:
//   --socket PATH   the socket to serve on (default /run/slwbmm/slwbmm.sock)
//   --group NAME    the group whose members are served besides root (default slwbmm)
#include "bmm/ServiceModule.h"
#include "platform/base/StrConv.h"
#include "platform/registry/Registry.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    slwbmm::SlwbmmOptions options;
    std::wstring commandLine;
    for (int i = 1; i < argc; ++i) {
        const bool socket = std::strcmp(argv[i], "--socket") == 0;
        const bool group = std::strcmp(argv[i], "--group") == 0;
        if (socket || group) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                std::fprintf(stderr, "slwbmm: %s needs a value\n", argv[i]);
                return slwbmm::ExitStatusOf(ERROR_INVALID_PARAMETER);
            }
            if (socket)
                options.socketPath = argv[i + 1];
            else
                options.group = argv[i + 1];
            ++i;
            continue;
        }
        if (!commandLine.empty())
            commandLine += L' ';
        commandLine += Utf8ToWide(argv[i]);
    }

    // Registration and the method change the machine's part of the registry, as an administrator's program may.
    platform::registry::AllowMachineWrites(true);
    slwbmm::CSystemctl systemctl;
    slwbmm::CServiceModule module(options, systemctl);
    const int code = module.ParseCommandLine(commandLine);
    if (code < 0 || code > 255)
        std::fprintf(stderr, "slwbmm: failed with 0x%08X\n", static_cast<unsigned>(code));
    return slwbmm::ExitStatusOf(code);
}
