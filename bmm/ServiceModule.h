// slwbmm's module: command line, registration, service installation, and the server that answers its one method
// on a Unix-domain socket to root and the members of one group.
//
// The service control manager's part is systemd's: "Service" installs a unit that starts the program without a
// switch; with LocalService registered and a start by systemd (INVOCATION_ID set) it runs as the service until
// SIGTERM, otherwise as a local server that ends when its last client disconnects.
#pragma once

#include <chrono>

#include "bmm/ServiceControl.h"
#include "bmm/slwbmmAccess.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace slwbmm {

struct SlwbmmOptions {
    std::filesystem::path socketPath;  // default /run/slwbmm/slwbmm.sock
    std::string group;                 // callers beside root; default "slwbmm"
    std::filesystem::path programPath; // what registration points at; default this program
};

// Service control codes; signals arrive as these (SIGTERM is STOP, others are not a known request).
inline constexpr DWORD SERVICE_CONTROL_STOP = 1;
inline constexpr DWORD SERVICE_CONTROL_PAUSE = 2;
inline constexpr DWORD SERVICE_CONTROL_CONTINUE = 3;
inline constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;
inline constexpr DWORD SERVICE_CONTROL_SHUTDOWN = 5;

inline constexpr DWORD SERVICE_STOPPED = 1;
inline constexpr DWORD SERVICE_START_PENDING = 2;
inline constexpr DWORD SERVICE_STOP_PENDING = 3;
inline constexpr DWORD SERVICE_RUNNING = 4;

class CServiceModule {
  public:
    CServiceModule(SlwbmmOptions options, ISystemctl& systemctl);
    ~CServiceModule();
    CServiceModule(const CServiceModule&) = delete;
    CServiceModule& operator=(const CServiceModule&) = delete;

    // The program's entry: the whole command line; returns the exit code (0, a Win32 error or an HRESULT).
    int ParseCommandLine(std::wstring_view commandLine);
    HRESULT RegisterServer(bool bRegTypeLib, bool bService);

    bool InstallService();
    bool UninstallService();
    bool IsServiceInstalled() const;

    void ServiceMainProc();
    // Safe from any thread.
    void ServiceControlHandler(DWORD control);
    void RunServer();

    // Creates the listening socket (done by RunServer when not done before). False, with the exit code set,
    // when the socket cannot be made.
    bool RegisterClassObjects();

    LONG Lock();
    LONG Unlock();

    // printf-style; service mode: journald lines on standard error, otherwise standard output.
    void LogEvent(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool ServiceMode() const { return m_serviceMode; }
    void SetServiceMode(bool service) { m_serviceMode = service; }
    DWORD CurrentState() const { return m_currentState.load(); }
    DWORD Win32ExitCode() const { return m_win32ExitCode; }
    // The request gate: set while the server accepts method calls.
    bool Accepting() const { return m_gate.load(); }

    std::filesystem::path UnitFile() const;

  private:
    struct Connection;

    void LogAt(int priority, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void PostQuit();
    bool InstallControlHandler();
    void RemoveControlHandler();
    bool StartServiceCtrlDispatcher();
    void Serve();
    void AcceptCaller();
    bool ServeRequest(Connection& connection);
    void CloseServerSocket();

    SlwbmmOptions m_options;
    ISystemctl& m_systemctl;
    bool m_serviceMode = true;
    std::atomic<DWORD> m_currentState{SERVICE_STOPPED};
    DWORD m_win32ExitCode = 0;
    std::atomic<LONG> m_lockCount{0};
    std::atomic<bool> m_gate{false};
    std::atomic<bool> m_quit{false};
    int m_wakeFd = -1;   // eventfd: the quit message
    int m_signalFd = -1; // SIGTERM, SIGHUP, SIGUSR1
    bool m_masked = false;
    sigset_t m_oldMask{};
    int m_listenFd = -1;
    // Taking callers waits until then after the process ran out of descriptors.
    std::chrono::steady_clock::time_point m_acceptPausedUntil{};
    static constexpr std::chrono::milliseconds kAcceptPause{100};
    dev_t m_socketDev = 0;
    ino_t m_socketIno = 0;
    std::optional<gid_t> m_group;
    std::map<int, std::unique_ptr<Connection>> m_connections;
};

// The exit status of a process for the module's exit code: 0, a Win32 code below 256, or else the low byte of
// the code (1 when that is 0).
int ExitStatusOf(int code);

} // namespace slwbmm
