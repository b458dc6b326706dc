/*
 * Provides a local HTTPS endpoint for tests. TestCertificates builds, once per process, a
 * temporary folder of test authorities and server certificates with the openssl command; HttpsSink
 * serves TLS on a loopback port with a chosen pair. One background thread accepts one connection
 * at a time, parses the request line, headers and Content-Length body, stores the request, and
 * replies with the next queued status or the default. Tests steer it with PushAnswer,
 * SetDefaultAnswer and Release, and observe it with the wait methods, Requests and Connections.
 * All shared state is guarded by m_mx, and m_cv wakes both the waiters and any held reply.
 */
#include "board/options/tests/HttpsSink.h"

#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/window/Clock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace usagetest {
namespace {

// Runs openssl with an argument vector (no shell), its output discarded; throws when it fails.
void RunOpenssl(std::vector<std::string> args)
{
    // argv points into args, which is not changed afterwards, so the pointers stay valid through
    // execvp.
    args.insert(args.begin(), "openssl");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // In the child, output goes to /dev/null. A failed exec exits with 127, which the parent
    // reports as a failure naming args[1], the subcommand.
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execvp("openssl", argv.data());
        ::_exit(127);
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the child's real status is always
    // collected.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl " + args[1] + " failed");
}

void MakeAuthority(const std::filesystem::path& dir, const std::string& name)
{
    // A self-signed P-256 authority valid for two days, marked as a CA that may sign certificates.
    RunOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                (dir / (name + ".key")).string(), "-out", (dir / (name + ".pem")).string(), "-days", "2", "-subj",
                "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                "keyUsage=critical,keyCertSign,cRLSign"});
}

void MakeServer(const std::filesystem::path& dir, const std::string& ca, const std::string& name,
                const std::string& altName)
{
    const auto key = dir / (name + ".key");
    const auto csr = dir / (name + ".csr");
    const auto ext = dir / (name + ".ext");
    // The extension file sets the subject alternative name and marks the certificate as a non-CA
    // server certificate.
    std::ofstream(ext) << "subjectAltName=" << altName
                       << "\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n";
    RunOpenssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key.string(),
                "-out", csr.string(), "-subj", "/CN=" + name});
    RunOpenssl({"x509", "-req", "-in", csr.string(), "-CA", (dir / (ca + ".pem")).string(), "-CAkey",
                (dir / (ca + ".key")).string(), "-set_serial", std::to_string(std::hash<std::string>{}(name) >> 1),
                "-out", (dir / (name + ".pem")).string(), "-days", "2", "-extfile", ext.string()});
}

struct CertificateFolder {
    CertificateFolder() : dir(MakePrivateTempDir("usage-certs-"))
    {
        MakeAuthority(dir, "usage-ca");
        MakeAuthority(dir, "stranger-ca");
        MakeServer(dir, "usage-ca", "loopback", "IP:127.0.0.1");
        MakeServer(dir, "usage-ca", "elsewhere", "DNS:collect.elsewhere.test");
        MakeServer(dir, "stranger-ca", "stranger", "IP:127.0.0.1");
        certs = {dir / "usage-ca.pem",  dir / "loopback.pem", dir / "loopback.key", dir / "elsewhere.pem",
                 dir / "elsewhere.key", dir / "stranger.pem", dir / "stranger.key"};
    }
    ~CertificateFolder() { RemoveTreeNoFollow(dir); }
    std::filesystem::path dir;
    Certificates certs;
};

// Returns false on end of stream, on error, or when the socket's receive time-out expires;
// otherwise it appends what was read.
bool ReadSome(SSL* ssl, std::string& into)
{
    char buffer[4096];
    const int n = SSL_read(ssl, buffer, sizeof(buffer));
    if (n <= 0)
        return false;
    into.append(buffer, static_cast<size_t>(n));
    return true;
}

} // namespace

const Certificates& TestCertificates()
{
    // The folder is built on the first call and removed when the process ends.
    static CertificateFolder folder;
    return folder.certs;
}

// The match ignores case and the first match wins; an absent header gives an empty string.
std::string SinkRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (::strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return {};
}

HttpsSink::HttpsSink(const std::filesystem::path& cert, const std::filesystem::path& key)
{
    // A client that gave up (a time-out) has closed its end; answering it must not end the test process.
    ::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("sink certificate");
    m_ctx = ctx;
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then reads it back into m_port.
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(m_listen, 8) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("sink socket");
    m_port = ntohs(addr.sin_port);
    // The thread starts last, once everything Serve uses is set up.
    m_thread = std::thread(&HttpsSink::Serve, this);
}

// Setting m_stop under the lock and notifying ends both Serve's poll loop and any reply held
// waiting for Release, so the join can finish.
HttpsSink::~HttpsSink()
{
    {
        std::lock_guard<std::mutex> lock(m_mx);
        m_stop = true;
    }
    m_cv.notify_all();
    m_thread.join();
    ::close(m_listen);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_ctx));
}

std::wstring HttpsSink::CollectUrl() const
{
    return L"https://127.0.0.1:" + std::to_wstring(m_port) + L"/mp/collect";
}

void HttpsSink::PushAnswer(int status)
{
    std::lock_guard<std::mutex> lock(m_mx);
    // Answers are used first in, first out, one per parsed request.
    m_answers.push_back(status);
}

void HttpsSink::SetDefaultAnswer(int status)
{
    std::lock_guard<std::mutex> lock(m_mx);
    m_defaultAnswer = status;
}

void HttpsSink::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_mx);
        // m_released stays true, so later held answers are sent at once.
        m_released = true;
    }
    m_cv.notify_all();
}

bool HttpsSink::WaitForRequests(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mx);
    // The count covers every request stored since construction, not only requests that arrive
    // after this call.
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
}

bool HttpsSink::WaitForRefusedConnections(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mx);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_refused >= count; });
}

std::vector<SinkRequest> HttpsSink::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mx);
    return m_requests;
}

size_t HttpsSink::Connections() const
{
    std::lock_guard<std::mutex> lock(m_mx);
    return m_connections;
}

int HttpsSink::NextAnswer()
{
    std::lock_guard<std::mutex> lock(m_mx);
    if (m_answers.empty())
        return m_defaultAnswer;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void HttpsSink::Serve()
{
    // The 50 ms poll bounds how long a stop request goes unnoticed. Connections are handled one at
    // a time, so a held reply delays accepting the next one.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mx);
            if (m_stop)
                return;
        }
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            std::lock_guard<std::mutex> lock(m_mx);
            ++m_connections;
        }
        HandleConnection(fd);
        ::close(fd);
    }
}

void HttpsSink::HandleConnection(int fd)
{
    // A client that stops talking cannot hold the sink for long.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_ctx));
    SSL_set_fd(ssl, fd);
    // A failed handshake, such as a client rejecting the certificate, counts as a refused
    // connection.
    if (SSL_accept(ssl) != 1) {
        ERR_clear_error();
        SSL_free(ssl);
        {
            std::lock_guard<std::mutex> lock(m_mx);
            ++m_refused;
        }
        m_cv.notify_all();
        return;
    }
    std::string data;
    size_t headerEnd = std::string::npos;
    // Reading continues until a blank line ends the headers. If the stream ends first, the
    // connection counts as refused.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
        if (!ReadSome(ssl, data))
            break;
    if (headerEnd != std::string::npos) {
        SinkRequest request;
        const std::string head = data.substr(0, headerEnd);
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        // The request line is split at its first two spaces: "POST /mp/collect HTTP/1.1" gives the
        // method POST and the target /mp/collect.
        const size_t sp1 = first.find(' ');
        const size_t sp2 = first.find(' ', sp1 + 1);
        request.method = first.substr(0, sp1);
        request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t end = head.find("\r\n", pos);
            if (end == std::string::npos)
                end = head.size();
            const std::string line = head.substr(pos, end - pos);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                // Spaces after the colon are skipped; trailing ones are kept in the value.
                size_t v = colon + 1;
                while (v < line.size() && line[v] == ' ')
                    ++v;
                request.headers.emplace_back(line.substr(0, colon), line.substr(v));
            }
            pos = end + 2;
        }
        // A missing Content-Length parses as 0, so the body is whatever arrived together with the
        // headers.
        const size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
        std::string body = data.substr(headerEnd + 4);
        // Reading stops at the declared length or at end of stream; bytes past the length are
        // kept.
        while (body.size() < length && ReadSome(ssl, body)) {
        }
        request.body = body;
        request.clockMs = platform::clock::NowMs();
        {
            std::lock_guard<std::mutex> lock(m_mx);
            m_requests.push_back(request);
        }
        m_cv.notify_all();

        int status = NextAnswer();
        // A held answer waits for Release or destruction, then replies 204.
        if (status == kHold) {
            std::unique_lock<std::mutex> lock(m_mx);
            m_cv.wait(lock, [&] { return m_released || m_stop; });
            status = 204;
        }
        // A 204 reply has no body; every other status sends "ok" with a Content-Length of 2.
        const std::string content = status == 204 ? "" : "ok";
        const std::string reply = "HTTP/1.1 " + std::to_string(status) +
                                  " Scripted\r\nContent-Length: " + std::to_string(content.size()) +
                                  "\r\nConnection: close\r\n\r\n" + content;
        SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
        SSL_shutdown(ssl);
    } else {
        {
            std::lock_guard<std::mutex> lock(m_mx);
            ++m_refused;
        }
        m_cv.notify_all();
    }
    ERR_clear_error();
    SSL_free(ssl);
}

} // namespace usagetest
