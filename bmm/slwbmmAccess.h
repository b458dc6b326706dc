// The server object: one per client connection, each holding the module's lock count while it lives.
#pragma once

#include "platform/base/WinTypes.h"

namespace slwbmm {

class CServiceModule;

class CslwbmmAccess {
  public:
    explicit CslwbmmAccess(CServiceModule& module);
    ~CslwbmmAccess();
    CslwbmmAccess(const CslwbmmAccess&) = delete;
    CslwbmmAccess& operator=(const CslwbmmAccess&) = delete;

    // Registers (script 101) or removes the class's entries.
    static HRESULT UpdateRegistry(bool bRegister, const wchar_t* programPath);

    // Once the service has stopped: S_FALSE, *plRetVal untouched. Otherwise the plain delete of the fixed
    // machine key (a key with sub-keys stays), its Win32 result in *plRetVal, and S_OK.
    HRESULT RegistryDeleteNodeInterfacesKey(LONG* plRetVal);

  private:
    CServiceModule& m_module;
};

} // namespace slwbmm
