// The client side of slwbmm's one method, for the camera helper's use and for tests; no program of the suite
// calls it.
#pragma once

#include "platform/base/WinTypes.h"

#include <filesystem>

namespace slwbmm {

// The server object's own results (S_OK with *plRetVal set to the delete's Win32 result; S_FALSE after the
// service stopped, *plRetVal untouched), or, with *plRetVal untouched:
//   E_ACCESSDENIED     the socket refused the connection by its permissions;
//   CO_E_SERVER_EXEC_FAILURE  no server listens on the socket;
//   RPC_E_DISCONNECTED the server closed the connection without an answer (a caller it does not serve).
HRESULT RegistryDeleteNodeInterfacesKey(const std::filesystem::path& socket, LONG* plRetVal);

// One client object held open across calls: a local server keeps running while any is connected.
class CslwbmmConnection {
  public:
    CslwbmmConnection() = default;
    ~CslwbmmConnection() { Close(); }
    CslwbmmConnection(const CslwbmmConnection&) = delete;
    CslwbmmConnection& operator=(const CslwbmmConnection&) = delete;

    // S_OK, or the connection failures above.
    HRESULT Connect(const std::filesystem::path& socket);
    HRESULT RegistryDeleteNodeInterfacesKey(LONG* plRetVal);
    void Close();

  private:
    int m_fd = -1;
};

} // namespace slwbmm

#ifndef CO_E_SERVER_EXEC_FAILURE
#define CO_E_SERVER_EXEC_FAILURE ((HRESULT)0x80080005L)
#endif
#ifndef RPC_E_DISCONNECTED
#define RPC_E_DISCONNECTED ((HRESULT)0x80010108L)
#endif
