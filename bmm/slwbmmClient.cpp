/*
 * Client side of the socket protocol. Connect opens a Unix stream socket to a path and keeps its
 * descriptor. RegistryDeleteNodeInterfacesKey writes one 4-byte request on that descriptor and
 * reads one 8-byte reply, and Close releases it. One connection object can carry several calls in
 * turn. The free function opens a fresh connection for a single call, and the destructor closes
 * it. Socket failures come back as HRESULTs, not errno values.
 */
#include "bmm/slwbmmClient.h"

#include "bmm/slwbmmProtocol.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace slwbmm {

HRESULT CslwbmmConnection::Connect(const std::filesystem::path& socket)
{
    // Closing first means a second Connect on an open object drops the old descriptor instead of
    // keeping two.
    Close();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = socket.string();
    // sun_path must hold the path and its terminating NUL. With a 108-byte sun_path, a
    // 107-character path fits and a 108-character one is rejected.
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return E_INVALIDARG;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // SOCK_CLOEXEC keeps the descriptor out of any program this process later executes.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return E_OUTOFMEMORY;
    int rc;
    // A connect interrupted by a signal is retried; every other outcome leaves the loop.
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno is saved before close, which may overwrite it.
        const int err = errno;
        ::close(fd);
        // Only permission errors become E_ACCESSDENIED. Any other failure, such as nothing
        // listening on the path, becomes CO_E_SERVER_EXEC_FAILURE.
        return err == EACCES || err == EPERM ? E_ACCESSDENIED : CO_E_SERVER_EXEC_FAILURE;
    }
    m_fd = fd;
    return S_OK;
}

HRESULT CslwbmmConnection::RegistryDeleteNodeInterfacesKey(LONG* plRetVal)
{
    if (!plRetVal)
        return E_POINTER;
    if (m_fd < 0)
        return RPC_E_DISCONNECTED;
    unsigned char request[kRequestSize];
    PutLE32(request, kOpRegistryDeleteNodeInterfacesKey);
    size_t done = 0;
    // send may write fewer bytes than asked, so it loops until all of the request is out.
    // MSG_NOSIGNAL turns a peer that has closed into an error return instead of SIGPIPE.
    while (done < sizeof request) {
        const ssize_t n = ::send(m_fd, request + done, sizeof request - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return RPC_E_DISCONNECTED;
        done += static_cast<size_t>(n);
    }
    unsigned char reply[kReplySize];
    done = 0;
    // recv may also return part of the reply. A return of 0 before all 8 bytes arrive means the
    // server closed without answering, as it does for a caller it refuses.
    while (done < sizeof reply) {
        const ssize_t n = ::recv(m_fd, reply + done, sizeof reply - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return RPC_E_DISCONNECTED;
        done += static_cast<size_t>(n);
    }
    const auto hr = static_cast<HRESULT>(GetLE32(reply));
    // plRetVal is written only on S_OK, so every other result leaves the caller's value as it was.
    if (hr == S_OK)
        *plRetVal = static_cast<LONG>(GetLE32(reply + 4));
    return hr;
}

void CslwbmmConnection::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // -1 is the closed state that the method checks before it sends anything.
    m_fd = -1;
}

HRESULT RegistryDeleteNodeInterfacesKey(const std::filesystem::path& socket, LONG* plRetVal)
{
    CslwbmmConnection connection;
    const HRESULT hr = connection.Connect(socket);
    // When the connection fails, no request is sent and the connect error is returned as it is.
    if (FAILED(hr))
        return hr;
    return connection.RegistryDeleteNodeInterfacesKey(plRetVal);
}

} // namespace slwbmm
