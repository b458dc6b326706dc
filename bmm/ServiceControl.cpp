/*
 * Supplies the systemd side of installation: running systemctl as a child process and building the
 * text of the service's unit file. QuoteUnitWord escapes each path so that ServiceUnitText can
 * place it on the ExecStart or ReadWritePaths line. ServiceUnitText gives up with an empty string
 * when either path cannot be quoted or is relative.
 */
#include "bmm/ServiceControl.h"

#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace slwbmm {

int CSystemctl::Run(const std::vector<std::string>& args)
{
    // Prefers /usr/bin/systemctl when it is executable, and otherwise uses /bin/systemctl
    // unchecked, leaving any failure to the spawn.
    const char* program = ::access("/usr/bin/systemctl", X_OK) == 0 ? "/usr/bin/systemctl" : "/bin/systemctl";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("systemctl"));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // Retries only when a signal interrupts the wait; a child ended by a signal gives -1 below,
    // the same as a failed start.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path UnitDirectory()
{
    if (const char* dir = std::getenv("SLW_SYSTEMD_UNIT_DIR"); dir && *dir)
        return dir;
    return "/etc/systemd/system";
}

std::string QuoteUnitWord(std::string_view text, bool commandLine)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // A control character refuses the whole text; an empty text still gives the two quotes, so
        // an empty result only ever means refused.
        if (u < 0x20 || u == 0x7f)
            return {};
        // Quotes and backslashes get a backslash before them, while % (and $ on a command line)
        // are doubled, so 50%$ on a command line becomes "50%%$$".
        if (c == '\\' || c == '"')
            out += '\\';
        else if (c == '%')
            out += '%';
        else if (c == '$' && commandLine)
            out += '$';
        out += c;
    }
    return out + '"';
}

std::string ServiceUnitText(const std::filesystem::path& program, const std::filesystem::path& registryFolder)
{
    const std::string exec = QuoteUnitWord(program.string(), true);
    const std::string folder = QuoteUnitWord(registryFolder.string(), false);
    // The quoting and an absolute path are both required for each path; any failure gives the
    // empty text that InstallService treats as failure.
    if (exec.empty() || folder.empty() || !program.is_absolute() || !registryFolder.is_absolute())
        return {};
    return "[Unit]\n"
           "Description=slwbmm\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "ExecStart=" +
           exec +
           "\n"
           "RuntimeDirectory=slwbmm\n"
           "NoNewPrivileges=yes\n"
           "ProtectSystem=strict\n"
           "ReadWritePaths=" +
           folder +
           "\n"
           "ProtectHome=yes\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

} // namespace slwbmm
