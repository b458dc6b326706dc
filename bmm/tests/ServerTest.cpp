/*
 * Tests the server end to end. Each test starts the real program as a child process, or drives
 * CServiceModule in this process, and talks to it through CslwbmmConnection. The checks cover the
 * socket's mode and group, the delete's results, when a local server or a service ends, stale or
 * occupied socket paths, and callers refused by group. Child spawns the program with pipes on its
 * output and error, and a test waits for the start line before connecting, because the socket is
 * ready only then. ServerTest builds argument lists naming this test's socket and a group.
 * PeerServerTest adds a folder other users can traverse.
 */
#include "bmm/slwbmmClient.h"
#include "bmm/tests/BmmTestEnv.h"
#include "bmm/tests/PeerTestHelpers.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace slwbmm::test {
namespace {

// A program started with its standard output and error read back; every wait is bounded.
class Child {
  public:
    // A child that is still running, for example after a failed assertion, is killed and reaped.
    // Finish sets m_pid to -1, so a child that ended normally is skipped.
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_out, m_err})
            if (fd >= 0)
                ::close(fd);
    }

    // `invocation`: started as systemd starts a service.
    void Start(const std::vector<std::string>& argv, bool invocation)
    {
        // The parent's environment is copied without any INVOCATION_ID, so only `invocation`
        // decides whether the program sees one.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "INVOCATION_ID=", 14) != 0)
                env.emplace_back(*e);
        if (invocation)
            env.emplace_back("INVOCATION_ID=0123456789abcdef0123456789abcdef");
        int out[2], err[2];
        // Both pipes are close-on-exec. The dup2 actions give the child fresh descriptors 1 and 2
        // without that flag, while the original pipe ends close at exec.
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<char*> args, envp;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // args[0] is used as a path. posix_spawn does not search PATH for it.
        const int rc = ::posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        // The parent keeps only the read ends. Closing the write ends above is what lets read
        // return 0 once the child and its descendants are done.
        m_out = out[0];
        m_err = err[0];
        // The assertion comes after the ends are stored, so the destructor closes them even when
        // spawning fails.
        ASSERT_EQ(rc, 0) << argv[0];
    }

    // Reads until `text` is in what the child wrote to standard output (or error).
    bool WaitFor(const std::string& text, bool onStderr = false)
    {
        // Reads more until the text appears. It gives false once both streams have ended or a
        // 30-second poll passes with no output.
        const std::string& seen = onStderr ? err : out;
        while (seen.find(text) == std::string::npos)
            if (!ReadSome())
                return false;
        return true;
    }

    // Reads both streams to their end and returns the exit status; -1 when the child does not end in time.
    int Finish()
    {
        // Both pipes are drained to end of file before waitpid, so out and err are complete when
        // the status is read.
        while (m_out >= 0 || m_err >= 0)
            if (!ReadSome())
                return -1;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        // A child killed by a signal gives -1, the same as a timeout.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Signal(int signo) const { ::kill(m_pid, signo); }

    std::string out, err;

  private:
    bool ReadSome()
    {
        pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        // Once both streams are closed there is nothing left to wait for, which ends the loops in
        // WaitFor and Finish. poll ignores an entry whose descriptor is negative.
        if (m_out < 0 && m_err < 0)
            return false;
        // Zero means the 30-second timeout passed. Either zero or an error ends the wait as a
        // failure.
        if (::poll(fds, 2, 30000) <= 0)
            return false;
        int* ends[2] = {&m_out, &m_err};
        std::string* texts[2] = {&out, &err};
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents)
                continue;
            char buf[4096];
            const ssize_t n = ::read(*ends[i], buf, sizeof buf);
            if (n > 0) {
                texts[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(*ends[i]);
                *ends[i] = -1;
            }
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
};

class ServerTest : public BmmTest {
  protected:
    // For example, Program({"/RegServer", "extra"}, g) gives {program, "/RegServer", "extra",
    // "--socket", socket, "--group", g}.
    std::vector<std::string> Program(const std::vector<std::string>& args, const std::string& group)
    {
        std::vector<std::string> argv = {SLWBMM_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"--socket", Socket().string(), "--group", group});
        return argv;
    }
    // The test's own effective group, so a test running without root is still served.
    static std::string OwnGroup() { return GroupName(::getegid()); }
    static bool NodeInterfacesKeyExists() { return KeyExists(HKEY_LOCAL_MACHINE, kNodeInterfacesKey); }
};

TEST_F(ServerTest, TheMethodDeletesTheKeyOnceAndLeavesAKeyWithSubKeys)
{
    // Started without a switch, the program fails when no AppID key exists, as the command-line
    // tests show. Registration therefore comes first.
    ASSERT_EQ(Run(L"-RegServer"), 0);
    SeedNodeInterfacesKey();
    Child server;
    server.Start(Program({}, OwnGroup()), false);
    // Connecting before this line could find no socket yet.
    ASSERT_TRUE(server.WaitFor("Service started\n")) << server.out << server.err;

    struct stat st {};
    ASSERT_EQ(::stat(Socket().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Only the owner and the group may connect.
    EXPECT_EQ(st.st_mode & 07777, 0660u);

    CslwbmmConnection client;
    ASSERT_EQ(client.Connect(Socket()), S_OK);
    LONG ret = -1;
    EXPECT_EQ(client.RegistryDeleteNodeInterfacesKey(&ret), S_OK);
    EXPECT_EQ(ret, ERROR_SUCCESS);
    EXPECT_FALSE(NodeInterfacesKeyExists());
    // The second delete finds nothing. The call still succeeds, and the registry result arrives in
    // ret.
    EXPECT_EQ(client.RegistryDeleteNodeInterfacesKey(&ret), S_OK);
    EXPECT_EQ(ret, ERROR_FILE_NOT_FOUND);

    SeedNodeInterfacesKey(true);
    EXPECT_EQ(client.RegistryDeleteNodeInterfacesKey(&ret), S_OK);
    // A key that has a sub-key is refused and left whole, sub-key included.
    EXPECT_EQ(ret, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(NodeInterfacesKeyExists());
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(kNodeInterfacesKey) + L"\\Device"));

    // Closing the only client ends a local server, so Finish returns its exit status.
    client.Close();
    EXPECT_EQ(server.Finish(), 0) << server.out << server.err;
}

TEST_F(ServerTest, ALocalServerEndsWhenItsLastClientLeaves)
{
    ASSERT_EQ(Run(L"-RegServer"), 0);
    SeedNodeInterfacesKey();
    Child server;
    // Not a switch: the program starts as it would without one.
    server.Start(Program({"/RegServer", "extra"}, OwnGroup()), false);
    ASSERT_TRUE(server.WaitFor("Service started\n")) << server.out << server.err;

    CslwbmmConnection first, second;
    ASSERT_EQ(first.Connect(Socket()), S_OK);
    ASSERT_EQ(second.Connect(Socket()), S_OK);
    LONG ret = -1;
    EXPECT_EQ(first.RegistryDeleteNodeInterfacesKey(&ret), S_OK);
    EXPECT_EQ(ret, ERROR_SUCCESS);
    first.Close();
    // The server must still answer while one of its two clients stays connected.
    EXPECT_EQ(second.RegistryDeleteNodeInterfacesKey(&ret), S_OK) << "one client is still connected";
    EXPECT_EQ(ret, ERROR_FILE_NOT_FOUND);
    second.Close();

    EXPECT_EQ(server.Finish(), 0) << server.out << server.err;
    EXPECT_EQ(server.out, "Service started\n");
    EXPECT_EQ(server.err, "");
    // A local server removes its socket when it exits.
    EXPECT_FALSE(std::filesystem::exists(Socket()));
}

TEST_F(ServerTest, TheServiceRunsUntilSigtermThenRemovesItsSocketAndExitsCleanly)
{
    ASSERT_EQ(Run(L"-Service"), 0);
    SeedNodeInterfacesKey();
    Child service;
    service.Start(Program({}, OwnGroup()), true);
    // Started with INVOCATION_ID, the program logs to standard error, each line carrying a "<6>"
    // prefix.
    ASSERT_TRUE(service.WaitFor("<6>Service started\n", true)) << service.out << service.err;

    LONG ret = -1;
    // The free function connects and disconnects for each call, so no client is connected between
    // the two calls.
    EXPECT_EQ(RegistryDeleteNodeInterfacesKey(Socket(), &ret), S_OK);
    EXPECT_EQ(ret, ERROR_SUCCESS);
    // The first client has gone; a service keeps serving.
    EXPECT_EQ(RegistryDeleteNodeInterfacesKey(Socket(), &ret), S_OK);
    EXPECT_EQ(ret, ERROR_FILE_NOT_FOUND);

    // SIGHUP is logged as a bad request and the service keeps running. Only SIGTERM stops it.
    service.Signal(SIGHUP);
    ASSERT_TRUE(service.WaitFor("<6>Bad service request\n", true)) << service.err;
    service.Signal(SIGTERM);
    EXPECT_EQ(service.Finish(), 0) << service.err;
    EXPECT_NE(service.err.find("<6>Service stopped\n"), std::string::npos) << service.err;
    EXPECT_EQ(service.out, "");
    EXPECT_FALSE(std::filesystem::exists(Socket()));
}

TEST_F(ServerTest, ServiceModeNeedsAStartBySystemd)
{
    // Although the service is installed, a start without INVOCATION_ID runs as a local server.
    ASSERT_EQ(Run(L"-Service"), 0);
    Child server;
    server.Start(Program({}, OwnGroup()), false);
    ASSERT_TRUE(server.WaitFor("Service started\n")) << server.out << server.err;
    EXPECT_EQ(server.out.find("<6>"), std::string::npos) << "a local server writes plain lines";
    LONG ret = -1;
    EXPECT_EQ(RegistryDeleteNodeInterfacesKey(Socket(), &ret), S_OK);
    EXPECT_EQ(server.Finish(), 0) << "a local server ends with its last client";
}

TEST_F(ServerTest, ACallAfterTheStopGetsSFalseAndChangesNothing)
{
    SeedNodeInterfacesKey();
    CServiceModule module(Options(), m_systemctl);
    module.SetServiceMode(true);
    // RegisterClassObjects creates the socket before RunServer serves it on another thread.
    ASSERT_TRUE(module.RegisterClassObjects());
    std::thread server([&module] { module.RunServer(); });

    LONG ret = -1;
    EXPECT_EQ(RegistryDeleteNodeInterfacesKey(Socket(), &ret), S_OK);
    EXPECT_EQ(ret, ERROR_SUCCESS);
    // The key is seeded again, so that its survival below shows the stopped object deleted
    // nothing.
    SeedNodeInterfacesKey();

    // The object is made directly on the module, so its call bypasses the socket, which is gone
    // after the stop.
    CslwbmmAccess object(module);
    module.ServiceControlHandler(SERVICE_CONTROL_STOP);
    server.join();
    // After RunServer returns, the module still reports stop-pending.
    EXPECT_EQ(module.CurrentState(), static_cast<DWORD>(SERVICE_STOP_PENDING));
    ret = 1234;
    EXPECT_EQ(object.RegistryDeleteNodeInterfacesKey(&ret), S_FALSE);
    EXPECT_EQ(ret, 1234);
    EXPECT_TRUE(NodeInterfacesKeyExists());
    EXPECT_FALSE(std::filesystem::exists(Socket()));
    // With the socket removed, connecting fails as if no server were running.
    EXPECT_EQ(RegistryDeleteNodeInterfacesKey(Socket(), &ret), CO_E_SERVER_EXEC_FAILURE);
}

TEST_F(ServerTest, ASecondServerOnALiveSocketFails)
{
    CServiceModule first(Options(), m_systemctl);
    ASSERT_TRUE(first.RegisterClassObjects());
    CServiceModule second(Options(), m_systemctl);
    // The first module's socket has a live listener, so the second must neither take it over nor
    // remove it.
    EXPECT_FALSE(second.RegisterClassObjects());
    EXPECT_EQ(second.Win32ExitCode(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(std::filesystem::exists(Socket())) << "the running server's socket stays";
}

TEST_F(ServerTest, ASocketLeftByADeadServerIsReplacedButNoOtherFile)
{
    // A socket whose server has gone: bound, then closed without removing the name.
    std::filesystem::create_directories(Socket().parent_path());
    {
        // Binding and then closing leaves the socket's name on disk with nothing listening behind
        // it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, Socket().c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    {
        CServiceModule module(Options(), m_systemctl);
        // The module's destructor, at the end of this scope, removes the socket it replaced.
        EXPECT_TRUE(module.RegisterClassObjects());
    }
    EXPECT_FALSE(std::filesystem::exists(Socket())) << "removed when the server ends";

    // A directory at the socket path is not a socket, so registration fails and the directory
    // stays.
    std::filesystem::create_directories(Socket());
    CServiceModule module(Options(), m_systemctl);
    EXPECT_FALSE(module.RegisterClassObjects());
    EXPECT_TRUE(std::filesystem::is_directory(Socket()));
}

// The caller's process runs `setpriv` to take another identity; the socket's folder must let it in.
class PeerServerTest : public ServerTest {
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // Only a root run uses the extra folder.
        if (::geteuid() != 0)
            return;
        // mkdtemp creates the folder as 0700. Changing it to 0711 lets other users pass through to
        // the socket without listing the folder.
        char tmpl[] = "/tmp/slwbmm-peer-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_open = tmpl;
        ::chmod(m_open.c_str(), 0711);
    }
    void TearDown() override
    {
        if (!m_open.empty())
            RemoveTreeNoFollow(m_open);
        ServerTest::TearDown();
    }
    std::filesystem::path m_open;
};

TEST_F(PeerServerTest, ACallerOutsideTheGroupIsRefusedUnansweredAndLogged)
{
    ASSERT_EQ(Run(L"-RegServer"), 0);
    SeedNodeInterfacesKey();
    const passwd* self = ::getpwuid(::geteuid());
    ASSERT_NE(self, nullptr);
    const auto lacked = GroupLackedBy(self->pw_name, ::getegid());
    ASSERT_TRUE(lacked.has_value());

    // Without root the test cannot change identity. Instead it configures a group its own user
    // lacks and checks that its own call is refused.
    if (::geteuid() != 0) {
        Child server;
        server.Start(Program({}, lacked->second), false);
        ASSERT_TRUE(server.WaitFor("Service started\n")) << server.out << server.err;
        LONG ret = -1;
        // A refused caller's connection is closed without a reply, so ret keeps -1 and the key
        // stays.
        EXPECT_EQ(RegistryDeleteNodeInterfacesKey(Socket(), &ret), RPC_E_DISCONNECTED);
        EXPECT_EQ(ret, -1);
        EXPECT_TRUE(NodeInterfacesKeyExists());
        server.Signal(SIGTERM);
        EXPECT_EQ(server.Finish(), 0);
        // The refusal is logged with the uid and pid of the process that connected.
        EXPECT_NE(server.out.find("Refused a caller: uid " + std::to_string(::geteuid()) + ", pid " +
                                  std::to_string(::getpid())),
                  std::string::npos)
            << server.out;
        return;
    }

    // Root is always served, so the caller becomes "nobody": once in a group the socket lets in but the user
    // database does not give it, once in its own group.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const auto foreign = GroupLackedBy(nobody->pw_name, nobody->pw_gid);
    ASSERT_TRUE(foreign.has_value());
    // The socket is placed in the traversable folder so a caller running as nobody can reach it.
    const std::string socket = (m_open / "slwbmm.sock").string();
    const std::string uid = std::to_string(nobody->pw_uid);
    const std::string gid = std::to_string(nobody->pw_gid);

    struct Case {
        const char* what;
        std::string group;
        std::vector<std::string> identity;
        const char* answer;
        bool keyStays;
    };
    // In the first case setpriv gives nobody the foreign group as a supplementary group. The
    // socket's permissions let it connect, but the server refuses it because the user database
    // does not list nobody in that group. The second case uses nobody's own group with all
    // supplementary groups cleared.
    const Case cases[] = {
        {"outside the group",
         foreign->second,
         {"--reuid=" + uid, "--regid=" + gid, "--groups=" + std::to_string(foreign->first)},
         "hr=0x80010108 ret=-1\n",
         true},
        {"in the group",
         GroupName(nobody->pw_gid),
         {"--reuid=" + uid, "--regid=" + gid, "--clear-groups"},
         "hr=0x00000000 ret=0\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeedNodeInterfacesKey();
        Child server;
        // The argument list is built here because Program would name the test directory's socket,
        // not the one in the traversable folder.
        server.Start({SLWBMM_PROGRAM, "--socket", socket, "--group", c.group}, false);
        ASSERT_TRUE(server.WaitFor("Service started\n")) << server.out << server.err;
        struct stat st {};
        ASSERT_EQ(::stat(socket.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0660u);
        // The socket is owned by the configured group, which is what lets members of that group
        // in.
        EXPECT_EQ(GroupName(st.st_gid), c.group);

        std::vector<std::string> argv = {"/usr/bin/setpriv"};
        argv.insert(argv.end(), c.identity.begin(), c.identity.end());
        // The test client connects to the socket it is given and prints the HRESULT and ret it
        // receives.
        argv.insert(argv.end(), {"--", SLWBMM_TEST_CLIENT, socket});
        Child caller;
        caller.Start(argv, false);
        EXPECT_EQ(caller.Finish(), 0) << caller.err;
        EXPECT_EQ(caller.out, c.answer) << caller.err;
        EXPECT_EQ(NodeInterfacesKeyExists(), c.keyStays);

        server.Signal(SIGTERM);
        EXPECT_EQ(server.Finish(), 0);
        // A refusal must be logged exactly when the key was expected to stay, which is the
        // outside-the-group case.
        EXPECT_EQ(server.out.find("Refused a caller: uid " + uid + ", pid ") != std::string::npos, c.keyStays)
            << server.out;
    }
}

} // namespace
} // namespace slwbmm::test
