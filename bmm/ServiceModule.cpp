/*
 * Turns the command line into registration, unregistration or a running server, and runs that
 * server as a poll loop. RunServer opens the signal descriptor, creates the listening socket and
 * hands control to Serve, which waits on the wake eventfd, the signalfd, the listener and every
 * client connection. Each accepted caller becomes a Connection whose CslwbmmAccess object adds to
 * the lock count. Dropping the last one in local-server mode posts quit through the eventfd, as
 * SIGTERM does in service mode. Requests are fixed-size binary records, answered with an HRESULT
 * and a result value.
 */
#include "bmm/ServiceModule.h"

#include "bmm/PeerCheck.h"
#include "bmm/Registrar.h"
#include "bmm/slwbmmIds.h"
#include "bmm/slwbmmProtocol.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/StrConv.h"
#include "platform/registry/Registry.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace slwbmm {

namespace {

// Folds only ASCII A to Z, so switch names match in any case while every other character must be
// equal.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z')
            x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z')
            y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y)
            return false;
    }
    return true;
}

// Empty when /proc/self/exe cannot be read.
std::filesystem::path ThisProgram()
{
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

LONG Win32ErrorOfErrno(int err)
{
    // Permission errors map to access denied, so the exit code tells them apart from every other
    // failure to listen.
    return err == EACCES || err == EPERM ? ERROR_ACCESS_DENIED : ERROR_CANTOPEN;
}

// Example: SIGHUP, number 1, becomes 129, which ServiceControlHandler logs as a bad request.
DWORD ControlOfSignal(int signo)
{
    // Linux has no other control requests; the rest land in the user range, which the handler does not know.
    return signo == SIGTERM ? SERVICE_CONTROL_STOP : 128 + static_cast<DWORD>(signo);
}

// Built once at static initialisation; ParseCommandLine looks up LocalService under it.
const std::wstring kAppIdKey = std::wstring(L"AppID\\") + kAppId;

} // namespace

// One client object and the part of a request received so far.
struct CServiceModule::Connection {
    // The socket is owned from here on: destroying the Connection closes it, and the CslwbmmAccess
    // member holds one lock count for as long as the connection lives.
    Connection(CServiceModule& module, int socket) : fd(socket), object(module) {}
    ~Connection() { ::close(fd); }
    int fd;
    CslwbmmAccess object;
    unsigned char request[kRequestSize] = {};
    // Counts the bytes of the current request; a request is handled only once all kRequestSize
    // bytes are in.
    size_t received = 0;
};

CServiceModule::CServiceModule(SlwbmmOptions options, ISystemctl& systemctl)
    : m_options(std::move(options)), m_systemctl(systemctl)
{
    if (m_options.socketPath.empty())
        m_options.socketPath = kDefaultSocket;
    if (m_options.group.empty())
        m_options.group = kDefaultGroup;
    if (m_options.programPath.empty())
        m_options.programPath = ThisProgram();
    // If the eventfd cannot be made, m_wakeFd stays negative: PostQuit then only sets the flag,
    // and poll skips the slot.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CServiceModule::~CServiceModule()
{
    // Connections go first, because their objects' Unlock may call PostQuit, which still writes to
    // the wake descriptor closed last.
    m_connections.clear();
    CloseServerSocket();
    RemoveControlHandler();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

int CServiceModule::ParseCommandLine(std::wstring_view commandLine)
{
    // Reset so each parse starts from a stopped service with no error; service mode stays on
    // unless the local-server path below turns it off.
    m_currentState = SERVICE_STOPPED;
    m_win32ExitCode = 0;
    m_serviceMode = true;

    // Every "-" or "/" starts a token that runs to the end of the line, so a switch counts only when nothing
    // follows it.
    for (size_t i = 0; i < commandLine.size(); ++i) {
        if (commandLine[i] != L'-' && commandLine[i] != L'/')
            continue;
        // Example: in "x -RegServer" the token is "RegServer" and matches, while "-RegServer -y"
        // gives "RegServer -y", which matches nothing, and the scan goes on to "-y".
        const std::wstring_view token = commandLine.substr(i + 1);
        if (EqualsNoCase(token, L"UnregServer")) {
            // Removes the AppID entry, the installed unit, the class entries and the type library,
            // in that order, and returns 0 whatever each of them returns.
            UnregisterAppIdScript();
            UninstallService();
            CslwbmmAccess::UpdateRegistry(false, nullptr);
            UnregisterTypeLibrary();
            return 0;
        }
        if (EqualsNoCase(token, L"RegServer"))
            return RegisterServer(true, false);
        if (EqualsNoCase(token, L"Service"))
            return RegisterServer(true, true);
    }

    HKEY key = nullptr;
    // Without registration the AppID key is missing, and its error code becomes the exit code, so
    // nothing is served.
    const LONG rc = RegOpenKeyExW(HKEY_CLASSES_ROOT, kAppIdKey.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS)
        return rc;
    BYTE localService[MAX_PATH * 2];
    DWORD size = sizeof localService;
    // Only whether the value can be read matters; its content is not looked at.
    const bool service = RegQueryValueExW(key, L"LocalService", nullptr, nullptr, localService, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    // Without LocalService, or when started outside systemd, this runs a local server that quits
    // with its last client, since m_serviceMode is cleared first.
    if (!service || !StartServiceCtrlDispatcher()) {
        m_serviceMode = false;
        RunServer();
    }
    // In service mode ServiceMainProc has already run the server, so either path reports the code
    // it left.
    return static_cast<int>(m_win32ExitCode);
}

HRESULT CServiceModule::RegisterServer(bool bRegTypeLib, bool bService)
{
    // A service installed before is always removed first, so a new registration installs it afresh.
    UninstallService();
    // Its failure (a machine file this process may not write) is the clearest error to report.
    LONG rc = RegisterAppIdScript();
    if (rc != ERROR_SUCCESS)
        return rc;

    HKEY appIds = nullptr;
    rc = RegOpenKeyExW(HKEY_CLASSES_ROOT, L"AppID", 0, KEY_WRITE, &appIds);
    if (rc != ERROR_SUCCESS)
        return rc;
    HKEY appId = nullptr;
    rc = RegOpenKeyExW(appIds, kAppId, 0, KEY_WRITE, &appId);
    RegCloseKey(appIds);
    if (rc != ERROR_SUCCESS)
        return rc;
    // Cleared first, so a plain registration (bService false) never keeps a service entry from an
    // earlier one.
    RegDeleteValueW(appId, L"LocalService");
    if (bService) {
        // Stored as UTF-16LE bytes including the terminating NUL, and the size passed counts that
        // NUL.
        const std::string name = WideToUtf16LEBytes(std::wstring(kServiceName) + L'\0');
        const std::string parameters = WideToUtf16LEBytes(std::wstring(kServiceParameters) + L'\0');
        RegSetValueExW(appId, L"LocalService", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.data()),
                       static_cast<DWORD>(name.size()));
        RegSetValueExW(appId, L"ServiceParameters", 0, REG_SZ, reinterpret_cast<const BYTE*>(parameters.data()),
                       static_cast<DWORD>(parameters.size()));
        if (!InstallService()) {
            // No registration that claims a service which does not run.
            RegDeleteValueW(appId, L"LocalService");
            RegDeleteValueW(appId, L"ServiceParameters");
            RegCloseKey(appId);
            return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        }
    }
    RegCloseKey(appId);

    // The class is registered to the program path from the options, which defaults to this
    // executable. The type library is registered only when the class entries succeeded.
    const std::wstring program = PathToWide(m_options.programPath);
    HRESULT hr = CslwbmmAccess::UpdateRegistry(true, program.c_str());
    if (SUCCEEDED(hr) && bRegTypeLib)
        hr = HRESULT_FROM_WIN32(RegisterTypeLibrary(program));
    return hr;
}

std::filesystem::path CServiceModule::UnitFile() const
{
    // Follows UnitDirectory at every call, so SLW_SYSTEMD_UNIT_DIR is read afresh each time.
    return UnitDirectory() / kServiceUnit;
}

bool CServiceModule::IsServiceInstalled() const
{
    std::error_code ec;
    // An error while checking counts as not installed.
    return std::filesystem::exists(UnitFile(), ec);
}

namespace {

// A root service may only run a program that only root can change: the program and every folder above it owned by
// root and writable by no group or other user. Else the reason, for the message.
std::string UntrustedProgramReason(const std::filesystem::path& program)
{
    std::error_code ec;
    // canonical resolves every symbolic link, so the checks apply to the file that will actually
    // run and the folders that hold it. Example: /usr/bin/slwbmm checks /usr/bin/slwbmm, /usr/bin,
    // /usr and /, stopping at the first failure.
    const std::filesystem::path real = std::filesystem::canonical(program, ec);
    if (ec)
        return program.string() + ": " + ec.message();
    for (std::filesystem::path p = real;; p = p.parent_path()) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0)
            return p.string() + ": " + std::strerror(errno);
        if (st.st_uid != 0)
            return p.string() + " is not owned by root";
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return p.string() + " is writable by others";
        // The root path of / is / itself, so the walk ends right after the root was checked.
        if (p == p.root_path() || !p.has_parent_path())
            return {};
    }
}

} // namespace

bool CServiceModule::InstallService()
{
    // An existing unit file counts as installed, without being checked or enabled; RegisterServer
    // calls UninstallService first, so its call writes a new one.
    if (IsServiceInstalled())
        return true;
    if (const std::string why = UntrustedProgramReason(m_options.programPath); !why.empty()) {
        std::fprintf(stderr, "slwbmm: the service is not installed: %s\n", why.c_str());
        return false;
    }
    const std::string unit =
        ServiceUnitText(m_options.programPath, platform::registry::MachineStorePath().parent_path());
    if (unit.empty())
        return false;
    try {
        // The text is written to the atomic file's temporary path and handed over by Commit; an
        // exception anywhere in this block counts as failure.
        CAtomicFile file(UnitFile());
        const int fd = ::open(file.TempPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return false;
        // Mode 0644 is set explicitly, independent of the umask.
        bool ok = ::fchmod(fd, 0644) == 0;
        // Loops over partial writes and retries on EINTR; a write of zero bytes stops the loop as
        // a failure instead of spinning.
        for (size_t done = 0; ok && done < unit.size();) {
            const ssize_t n = ::write(fd, unit.data() + done, unit.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                done += static_cast<size_t>(n);
        }
        // The close result counts as well; close, every write and Commit must all succeed.
        if (::close(fd) != 0 || !ok || !file.Commit())
            return false;
    } catch (const std::exception&) {
        return false;
    }
    // The reload result is not checked; enable --now, which also starts the service at once,
    // decides success.
    m_systemctl.Run({"daemon-reload"});
    if (m_systemctl.Run({"enable", "--now", kServiceUnit}) != 0) {
        std::fprintf(stderr, "slwbmm: systemctl enable --now %s failed\n", kServiceUnit);
        return false;
    }
    return true;
}

bool CServiceModule::UninstallService()
{
    if (!IsServiceInstalled())
        return true;
    m_systemctl.Run({"disable", "--now", kServiceUnit}); // stopping may fail; the removal decides
    std::error_code ec;
    const bool removed = std::filesystem::remove(UnitFile(), ec);
    // Reloaded after removal so systemd drops the unit it has loaded; the result is not checked.
    m_systemctl.Run({"daemon-reload"});
    return removed;
}

bool CServiceModule::StartServiceCtrlDispatcher()
{
    // systemd marks every process it starts for a unit; without that no service manager waits for us.
    const char* invocation = std::getenv("INVOCATION_ID");
    if (!invocation || !*invocation)
        return false;
    // Runs the whole service inside this call and returns true only after it has stopped, so
    // ParseCommandLine starts no second server.
    ServiceMainProc();
    return true;
}

void CServiceModule::ServiceMainProc()
{
    // START_PENDING until RunServer has a socket and sets RUNNING; STOPPED again once RunServer
    // returns, also when the socket could not be made.
    m_currentState = SERVICE_START_PENDING;
    // Installed here so that a failure is logged and ends the service; RunServer's own call then
    // finds the descriptor already open.
    if (!InstallControlHandler()) {
        LogEvent("Handler not installed");
        return;
    }
    m_win32ExitCode = 0;
    RunServer();
    m_currentState = SERVICE_STOPPED;
    LogEvent("Service stopped");
}

void CServiceModule::ServiceControlHandler(DWORD control)
{
    switch (control) {
    case SERVICE_CONTROL_STOP:
        // Clearing the gate makes calls still being handled answer S_FALSE before the loop notices
        // the quit request.
        m_currentState = SERVICE_STOP_PENDING;
        m_gate = false;
        PostQuit();
        break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
    // Accepted and ignored: none of these changes any state.
    case SERVICE_CONTROL_INTERROGATE:
    case SERVICE_CONTROL_SHUTDOWN:
        break;
    default:
        LogEvent("Bad service request");
        break;
    }
}

bool CServiceModule::InstallControlHandler()
{
    // A second call keeps the existing descriptor and mask.
    if (m_signalFd >= 0)
        return true;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGUSR1);
    // Blocked for good on this thread: a second SIGTERM during shutdown must not kill the process half-way.
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return false;
    // signalfd reports only signals blocked on the thread, which is why the mask is set first. It
    // is nonblocking so Serve can drain it in a loop.
    m_signalFd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    return m_signalFd >= 0;
}

void CServiceModule::RemoveControlHandler()
{
    // Closing does not unblock the signals; they stay masked on the thread.
    if (m_signalFd >= 0)
        ::close(m_signalFd);
    m_signalFd = -1;
}

void CServiceModule::PostQuit()
{
    // The flag is set before the wake write, so the loop woken by poll already sees it at its next
    // check.
    m_quit = true;
    if (m_wakeFd >= 0) {
        // An eventfd takes an 8-byte counter increment. The result is ignored, since the flag
        // alone ends the loop at its next turn.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
}

LONG CServiceModule::Lock()
{
    // Atomic, so objects created or destroyed on other threads keep the count right.
    return ++m_lockCount;
}

LONG CServiceModule::Unlock()
{
    const LONG count = --m_lockCount;
    // A local server lives for its clients; a service runs until it is stopped.
    if (count == 0 && !m_serviceMode)
        PostQuit();
    return count;
}

void CServiceModule::LogEvent(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char text[1024];
    // Text beyond 1023 characters is cut off. The result goes on as an argument to "%s", so a
    // percent sign in it is not expanded again.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // 6 is syslog's informational priority; the 3 and 4 used elsewhere are error and warning.
    LogAt(6, "%s", text);
}

void CServiceModule::LogAt(int priority, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (m_serviceMode) {
        // journald reads the "<n>" prefix as the line's priority.
        std::fprintf(stderr, "<%d>%s\n", priority, text);
        std::fflush(stderr);
    } else {
        std::fprintf(stdout, "%s\n", text);
        std::fflush(stdout);
    }
}

bool CServiceModule::RegisterClassObjects()
{
    // An open listening socket is kept, so a second call does nothing.
    if (m_listenFd >= 0)
        return true;
    const std::string path = m_options.socketPath.string();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL, so a path of exactly sizeof(sun_path)
    // characters is refused.
    if (path.size() >= sizeof addr.sun_path) {
        LogAt(3, "The socket path %s is too long", path.c_str());
        m_win32ExitCode = ERROR_INVALID_PARAMETER;
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    std::error_code ec;
    // Missing folders are created; an error here is left for bind to report.
    if (m_options.socketPath.has_parent_path())
        std::filesystem::create_directories(m_options.socketPath.parent_path(), ec);

    // Nonblocking, so AcceptCaller can take callers until none is waiting without blocking the
    // loop.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_win32ExitCode = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    auto bindSocket = [&] {
        // Never open to others, not even between bind and chmod.
        const mode_t old = ::umask(0117);
        // With umask 0117 the socket file is created with mode 0660 at most (0777 & ~0117). errno
        // is saved around the umask restore so the caller sees bind's error.
        const int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        const int err = errno;
        ::umask(old);
        errno = err;
        return rc;
    };
    int rc = bindSocket();
    if (rc != 0 && errno == EADDRINUSE) {
        // A socket left by a server that died is replaced; one that answers belongs to a running server.
        struct stat st {};
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        // Only ECONNREFUSED counts as stale; any other connect failure keeps the name and reports
        // EADDRINUSE.
        const bool stale = !live && errno == ECONNREFUSED;
        if (probe >= 0)
            ::close(probe);
        if (live) {
            LogAt(3, "Another server listens on %s", path.c_str());
            ::close(fd);
            m_win32ExitCode = ERROR_ALREADY_EXISTS;
            return false;
        }
        // lstat and S_ISSOCK make sure only a socket is unlinked, never a regular file or a
        // symbolic link at that name.
        if (stale && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && ::unlink(path.c_str()) == 0)
            rc = bindSocket();
        else
            errno = EADDRINUSE;
    }
    if (rc != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int err = errno;
        LogAt(3, "Cannot listen on %s: %s", path.c_str(), std::strerror(err));
        ::close(fd);
        m_win32ExitCode = Win32ErrorOfErrno(err);
        return false;
    }
    m_listenFd = fd;
    struct stat st {};
    // Device and inode identify this socket for CloseServerSocket; if stat fails they keep their
    // earlier values.
    if (::stat(path.c_str(), &st) == 0) {
        m_socketDev = st.st_dev;
        m_socketIno = st.st_ino;
    }
    ::chmod(path.c_str(), 0660);
    // m_group is passed to IsCallerAllowed for every caller. A missing group or a failed chown
    // only logs a warning and does not stop the server.
    m_group = LookupGroup(m_options.group);
    if (!m_group)
        LogAt(4, "The group %s does not exist; only root is served", m_options.group.c_str());
    else if (::chown(path.c_str(), static_cast<uid_t>(-1), *m_group) != 0)
        LogAt(4, "The socket cannot be given to the group %s: %s", m_options.group.c_str(), std::strerror(errno));
    return true;
}

void CServiceModule::CloseServerSocket()
{
    if (m_listenFd < 0)
        return;
    ::close(m_listenFd);
    m_listenFd = -1;
    // Only our own socket: another server may have taken the name since.
    struct stat st {};
    const std::string path = m_options.socketPath.string();
    // A missing file, or another device and inode at the name, is left untouched.
    if (::lstat(path.c_str(), &st) == 0 && st.st_dev == m_socketDev && st.st_ino == m_socketIno)
        ::unlink(path.c_str());
}

void CServiceModule::RunServer()
{
    // Its result is not checked here; without a signal descriptor the loop still runs, with no
    // signals to read.
    InstallControlHandler();
    if (!RegisterClassObjects()) {
        RemoveControlHandler();
        return;
    }
    LogEvent("Service started");
    if (m_serviceMode)
        m_currentState = SERVICE_RUNNING;
    // The gate opens only once the socket listens, and stays closed if it never does.
    m_gate = true;
    Serve();
    // Clearing the map closes every client socket and releases the lock counts their objects hold.
    m_connections.clear();
    CloseServerSocket();
    RemoveControlHandler();
}

void CServiceModule::Serve()
{
    std::vector<pollfd> fds;
    // The array is rebuilt every turn because connections come and go. Slots 0, 1 and 2 are always
    // the wake, signal and listening descriptors, and connections start at 3.
    while (!m_quit) {
        fds.clear();
        fds.push_back({m_wakeFd, POLLIN, 0});
        fds.push_back({m_signalFd, POLLIN, 0}); // a negative descriptor is skipped by poll
        // Out of descriptors a waiting caller cannot be taken: the socket stays ready, so it is left out of the
        // wait for a moment while the other connections are served and give theirs back.
        const auto now = std::chrono::steady_clock::now();
        const bool pausing = now < m_acceptPausedUntil;
        fds.push_back({pausing ? -1 : m_listenFd, POLLIN, 0});
        for (const auto& entry : m_connections)
            fds.push_back({entry.first, POLLIN, 0});
        // ceil keeps the wait from ending before the deadline: 37.2 ms left gives 38, not 37, so
        // the loop never spins with a zero timeout.
        const int timeout =
            pausing ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(m_acceptPausedUntil - now).count())
                    : -1;
        // EINTR retries; any other poll error ends serving as if stopped.
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            LogAt(3, "The server cannot wait for requests: %s", std::strerror(errno));
            break;
        }
        // Reading resets the eventfd counter so poll does not report it again; m_quit, checked at
        // the top of the loop, is what ends the loop.
        if (fds[0].revents) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
        }
        if (fds[1].revents) {
            signalfd_siginfo info{};
            // Reads until the nonblocking descriptor is empty, handling each queued signal in
            // turn.
            while (::read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                ServiceControlHandler(ControlOfSignal(static_cast<int>(info.ssi_signo)));
        }
        if (fds[2].revents)
            AcceptCaller();
        // Iterates the poll array, not the map, so erasing a connection does not disturb the loop.
        // Callers accepted in this turn are not in the array and wait for the next poll.
        for (size_t i = 3; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            const auto it = m_connections.find(fds[i].fd);
            // False means the peer closed, failed or did not take the reply; erasing closes its
            // socket and releases its lock count.
            if (it != m_connections.end() && !ServeRequest(*it->second))
                m_connections.erase(it);
        }
    }
}

void CServiceModule::AcceptCaller()
{
    while (true) {
        // Loops until accept fails, normally with EAGAIN once no caller waits, since the listener
        // is nonblocking.
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors or memory: the listener is left out of poll for kAcceptPause,
            // instead of being reported ready again in a tight loop.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                LogAt(4, "A caller waits: %s", std::strerror(errno));
                m_acceptPausedUntil = std::chrono::steady_clock::now() + kAcceptPause;
            }
            // Any other error, EAGAIN included, just ends this round.
            return;
        }
        // A caller that is not served is closed unanswered: it learns nothing from the server.
        PeerCredentials peer;
        if (!ReadPeerCredentials(fd, peer)) {
            LogAt(4, "Refused a caller whose credentials cannot be read");
            ::close(fd);
            continue;
        }
        if (!IsCallerAllowed(peer, m_group)) {
            LogAt(4, "Refused a caller: uid %u, pid %d", static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid));
            ::close(fd);
            continue;
        }
        // The map takes ownership; constructing the Connection raises the lock count through its
        // CslwbmmAccess.
        m_connections.emplace(fd, std::make_unique<Connection>(*this, fd));
    }
}

bool CServiceModule::ServeRequest(Connection& connection)
{
    // Reads only into the rest of the buffer, so a record split across reads is assembled, and no
    // byte of the next record is taken early.
    const ssize_t n = ::recv(connection.fd, connection.request + connection.received,
                             sizeof connection.request - connection.received, 0);
    // Zero means the peer closed; EAGAIN, EWOULDBLOCK and EINTR keep the connection, and any other
    // error drops it.
    if (n == 0)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    connection.received += static_cast<size_t>(n);
    if (connection.received < sizeof connection.request)
        return true;
    // Reset before handling, so the next record starts at offset zero.
    connection.received = 0;

    HRESULT hr = E_NOTIMPL;
    LONG retVal = 0;
    // The first four bytes, little-endian, select the operation; any other value is answered with
    // E_NOTIMPL and a result of 0.
    if (GetLE32(connection.request) == kOpRegistryDeleteNodeInterfacesKey)
        hr = connection.object.RegistryDeleteNodeInterfacesKey(&retVal);
    unsigned char reply[kReplySize];
    // Reply layout: the HRESULT in bytes 0 to 3 and the result value in bytes 4 to 7, both
    // little-endian.
    PutLE32(reply, static_cast<uint32_t>(hr));
    PutLE32(reply + 4, static_cast<uint32_t>(retVal));
    // Eight bytes always fit an empty socket buffer; a client that lets answers pile up is dropped.
    return ::send(connection.fd, reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(sizeof reply);
}

int ExitStatusOf(int code)
{
    // Example: 0x80070005 has low byte 5 and gives 5. 0x80070100 has low byte 0 and gives 1, so a
    // failure never looks like success. -1 gives 255.
    if (code >= 0 && code < 256)
        return code;
    const int low = code & 0xFF;
    return low ? low : 1;
}

} // namespace slwbmm
