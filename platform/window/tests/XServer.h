// A private X server for a test process: Xvfb on a display it picks itself (-displayfd), so tests run in
// parallel; it ends with the object, or with the process that started it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace slwtest {

// Starts a program with its standard output (and, with `err`, its standard error) on pipes; the child ends with
// the thread that started it.
inline pid_t Spawn(const std::vector<std::string>& argv, int* out, int* err = nullptr,
                   const std::vector<std::pair<std::string, std::string>>& env = {})
{
    int o[2] = {-1, -1}, e[2] = {-1, -1};
    if (out && pipe2(o, O_CLOEXEC) != 0)
        return -1;
    if (err && pipe2(e, O_CLOEXEC) != 0)
        return -1;
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        if (out)
            dup2(o[1], 1);
        if (err)
            dup2(e[1], 2);
        for (const auto& [k, v] : env)
            setenv(k.c_str(), v.c_str(), 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (out) {
        close(o[1]);
        *out = o[0];
    }
    if (err) {
        close(e[1]);
        *err = e[0];
    }
    return pid;
}

inline std::string ReadAll(int fd)
{
    std::string s;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        s.append(buf, static_cast<size_t>(n));
    }
    return s;
}

inline std::string ReadLine(int fd)
{
    std::string s;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        s += c;
    return s;
}

class XServer {
public:
    explicit XServer(std::vector<std::string> extra = {})
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24",
                                      "-nolisten", "tcp", "-noreset", "+extension", "RANDR"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        pid_ = Spawn(argv, nullptr);
        close(fds[1]);
        const std::string n = ReadLine(fds[0]);  // the server writes its display number once it listens
        close(fds[0]);
        if (!n.empty())
            display_ = ":" + n;
    }
    ~XServer() { Stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Display() const { return display_; }
    pid_t Pid() const { return pid_; }
    void Stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace slwtest
