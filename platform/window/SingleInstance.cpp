/*
 * Keeps one running copy per user and name. Acquire takes a non-blocking exclusive flock on the
 * lock file, replaces any stale socket and starts the listener thread. Listen accepts one
 * connection at a time, and Serve forwards each request to the target window with SendMessageW. A
 * later start calls SendRequest, which writes a 4-byte kind, then the 522-byte payload for Path,
 * and reads a 4-byte result. Release wakes and joins the listener through the wake pipe before it
 * closes descriptors and gives up the lock.
 */
#include "platform/window/SingleInstance.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/window/Clock.h"

namespace {

namespace fs = std::filesystem;


// An empty argument means the user's runtime root. If UserRuntimeRoot throws, an empty path comes
// back, and callers treat that as failure.
fs::path Folder(const fs::path& folder)
{
    if (!folder.empty())
        return folder;
    try {
        return UserRuntimeRoot();
    } catch (...) {
        return {};
    }
}

// Loops until all n bytes have arrived, retrying on EINTR. A 0 from recv (peer closed) fails, as
// does any other error, including the receive timeout set in Serve.
bool ReadAll(int fd, void* buf, size_t n)
{
    auto* p = static_cast<unsigned char*>(buf);
    while (n) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
bool WriteAll(int fd, const void* buf, size_t n)
{
    const auto* p = static_cast<const unsigned char*>(buf);
    while (n) {
        const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// The path and its terminating NUL must fit in sun_path; the memset supplies the NUL, and a path
// too long fails rather than being cut short.
bool MakeAddress(const fs::path& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string s = path.string();
    if (s.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, s.c_str(), s.size());
    return true;
}

}  // namespace

// Each character becomes two bytes, low byte first; for example, "/a" gives 2F 00 61 00 followed
// by zeros. With at most 260 characters, at least the last two bytes stay zero as the terminator.
BOOL EncodeHandOverPath(const CString& path, unsigned char (&payload)[kHandOverPayloadBytes])
{
    const int n = path.GetLength();
    // Checked before the memset, so a rejected path leaves the payload as it was.
    if (n < 1 || n > static_cast<int>(kHandOverPathChars) - 1)
        return FALSE;
    std::memset(payload, 0, sizeof payload);
    const wchar_t* s = path.Str().c_str();
    for (int i = 0; i < n; ++i) {
        // UTF-16LE; characters outside the basic plane do not occur in paths the program can open.
        const auto c = static_cast<uint32_t>(s[i]) > 0xFFFF ? 0xFFFDu : static_cast<uint32_t>(s[i]);
        payload[2 * i] = static_cast<unsigned char>(c & 0xFF);
        payload[2 * i + 1] = static_cast<unsigned char>(c >> 8);
    }
    return TRUE;
}

CSingleInstance::~CSingleInstance()
{
    Release();
}

UINT CSingleInstance::FrontMessage()
{
    return ::RegisterWindowMessageW(L"SlwV2:002000:0000:Front");
}

BOOL CSingleInstance::Acquire(const fs::path& folderArg)
{
    const fs::path folder = Folder(folderArg);
    if (folder.empty()) {
        m_error = true;
        return FALSE;
    }
    // O_NOFOLLOW refuses a lock file that is a symbolic link, and mode 0600 keeps a new file to
    // the user.
    m_lock = ::open((folder / (m_name + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0) {
        m_error = true;
        return FALSE;
    }
    // EWOULDBLOCK means another instance holds the lock, which is not an error; any other failure
    // sets Error().
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        m_lock = -1;
        m_error = errno != EWOULDBLOCK;
        return FALSE;
    }
    // Holding the lock, any socket left there is a dead instance's.
    m_socketPath = folder / (m_name + ".sock");
    ::unlink(m_socketPath.c_str());
    sockaddr_un addr;
    // If socket, address, bind, listen or the wake pipe fails, the call still returns TRUE but
    // starts no listener thread; Release copes with the -1 descriptors.
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0 || !MakeAddress(m_socketPath, addr) ||
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 4) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0) {
        // Still the only instance; it just cannot be handed anything.
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
        return TRUE;
    }
    // Started last, once m_listen and m_wake are ready for Listen's poll.
    m_thread = std::thread([this] { Listen(); });
    return TRUE;
}

// The destructor calls this too; a second call finds nothing left to do.
void CSingleInstance::Release()
{
    if (m_thread.joinable()) {
        // One byte on the wake pipe makes Listen's poll return with fds[1] set, so the thread
        // returns and join can finish.
        const char c = 1;
        (void)!::write(m_wake[1], &c, 1);
        m_thread.join();
    }
    for (int* fd : {&m_listen, &m_wake[0], &m_wake[1]})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    // Only the lock holder removes the socket, so a second instance's Release never deletes the
    // first instance's socket.
    if (m_lock >= 0) {
        ::unlink(m_socketPath.c_str());
        ::close(m_lock);
        m_lock = -1;
    }
}

// Runs on the listener thread until a wake byte arrives or poll fails with something other than
// EINTR.
void CSingleInstance::Listen()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        // A failed accept is skipped and polling resumes.
        const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            continue;
        Serve(c);
        ::close(c);
    }
}

// Serves a peer only if it runs as the same user, then reads the kind and, for Path, the full
// payload. Unknown kinds and a null target are answered 0. A short read or timeout closes the
// connection without any answer.
void CSingleInstance::Serve(int connection)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid())
        return;
    // A peer that stalls must not hold the listener for ever.
    timeval tv{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    uint32_t kind = 0;
    if (!ReadAll(connection, &kind, sizeof kind))
        return;
    int32_t result = 0;
    // The target is read once, so one request goes to one window even if SetTarget runs meanwhile.
    const HWND target = m_target.load();
    if (kind == static_cast<uint32_t>(Request::Path)) {
        unsigned char payload[kHandOverPayloadBytes];
        if (!ReadAll(connection, payload, sizeof payload))
            return;
        if (target) {
            // The payload as it came, UTF-16LE; the receiver checks its layout.
            COPYDATASTRUCT data{};
            data.dwData = 0;
            data.cbData = kHandOverPayloadBytes;
            data.lpData = payload;
            // SendMessageW blocks the listener until the target's thread handles the message, and
            // its return value becomes the answer.
            result = static_cast<int32_t>(::SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
        }
    } else if (kind == static_cast<uint32_t>(Request::Front)) {
        if (target)
            result = static_cast<int32_t>(::SendMessageW(target, FrontMessage(), 0, 0));
    }
    WriteAll(connection, &result, sizeof result);
}

// Values go over the wire in this machine's byte order: kind, then the payload only for Path, then
// the 4-byte reply.
BOOL CSingleInstance::SendRequest(const fs::path& folderArg, Request request, const CString& path,
                                  const std::string& name)
{
    unsigned char payload[kHandOverPayloadBytes];
    // The first instance runs in a folder of its own: a relative path would name another file there.
    CString sent = path;
    // An empty path is left as it is and then rejected by EncodeHandOverPath.
    if (request == Request::Path && !path.IsEmpty()) {
        std::error_code ec;
        const fs::path given = WideToPath(path.Str());
        // A relative path resolves against this process's current directory; for example,
        // "doc.txt" run from /home/u becomes /home/u/doc.txt.
        const fs::path absolute = given.is_absolute() ? given : fs::absolute(given, ec);
        if (ec)
            return FALSE;
        sent = CString(PathToWide(absolute).c_str());
    }
    if (request == Request::Path && !EncodeHandOverPath(sent, payload))
        return FALSE;
    const fs::path folder = Folder(folderArg);
    sockaddr_un addr;
    if (folder.empty() || !MakeAddress(folder / (name + ".sock"), addr))
        return FALSE;
    // The first instance may be between taking its lock and listening: try for a short while.
    int fd = -1;
    // 40 attempts 50 ms apart wait about two seconds; each attempt opens a fresh socket after
    // closing the one whose connect failed.
    for (int attempt = 0; attempt < 40; ++attempt) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return FALSE;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            break;
        ::close(fd);
        fd = -1;
        ::usleep(50 * 1000);
    }
    if (fd < 0)
        return FALSE;
    const auto kind = static_cast<uint32_t>(request);
    int32_t result = 0;
    const bool ok = WriteAll(fd, &kind, sizeof kind) &&
                    (request != Request::Path || WriteAll(fd, payload, sizeof payload)) &&
                    ReadAll(fd, &result, sizeof result);
    ::close(fd);
    // TRUE only when the whole exchange succeeded and the first instance answered nonzero.
    return ok && result != 0;
}
