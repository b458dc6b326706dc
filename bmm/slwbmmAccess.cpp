/*
 * Implements the per-connection server object. Its lifetime holds one of the module's lock counts,
 * its static UpdateRegistry runs the class registration or removal script, and its one method
 * deletes a fixed machine key while the module's gate is open.
 */
#include "bmm/slwbmmAccess.h"

#include "bmm/Registrar.h"
#include "bmm/ServiceModule.h"
#include "bmm/slwbmmIds.h"
#include "platform/registry/Registry.h"

namespace slwbmm {

CslwbmmAccess::CslwbmmAccess(CServiceModule& module) : m_module(module)
{
    m_module.Lock();
}

CslwbmmAccess::~CslwbmmAccess()
{
    m_module.Unlock();
}

HRESULT CslwbmmAccess::UpdateRegistry(bool bRegister, const wchar_t* programPath)
{
    // ERROR_SUCCESS becomes S_OK; any other Win32 code becomes a failing HRESULT.
    const LONG rc = bRegister ? RegisterClassScript(programPath) : UnregisterClassScript();
    return HRESULT_FROM_WIN32(rc);
}

HRESULT CslwbmmAccess::RegistryDeleteNodeInterfacesKey(LONG* plRetVal)
{
    // Tested at every call: the service's stop clears it from another thread.
    if (!m_module.Accepting())
        return S_FALSE;
    if (!plRetVal)
        return E_POINTER;
    *plRetVal = RegDeleteKeyW(HKEY_LOCAL_MACHINE, kNodeInterfacesKey);
    return S_OK;
}

} // namespace slwbmm
