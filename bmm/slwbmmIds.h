// slwbmm's identifiers: the class, its interface and type library, the AppID, and the one key it deletes.
#pragma once

namespace slwbmm {

inline constexpr const wchar_t* kClsid = L"{895C1430-2425-4D25-BD0D-870F282325CA}";
inline constexpr const wchar_t* kIid = L"{88B4F45D-9B41-4924-86F7-EE08B54CB24B}";
inline constexpr const wchar_t* kLibid = L"{BA3CCFC9-BE09-4EEE-AD2C-10D9FBED3DBC}";
inline constexpr const wchar_t* kLibVersion = L"1.0";
inline constexpr const wchar_t* kAppId = L"{F7B299EF-7930-4F37-A586-B4A96971B2B7}";
inline constexpr const wchar_t* kProgId = L"slwbmm.slwbmmAccess.1";
inline constexpr const wchar_t* kVersionIndependentProgId = L"slwbmm.slwbmmAccess";
inline constexpr const wchar_t* kClassName = L"slwbmmAccess Class";
inline constexpr const wchar_t* kInterfaceName = L"IslwbmmAccess";
// "slwbmm 1.0" and "Type Library" in half-width katakana, as the type library's help string reads.
inline constexpr const wchar_t* kTypeLibHelp =
    L"slwbmm 1.0 \uFF80\uFF72\uFF8C\uFF9F \uFF97\uFF72\uFF8C\uFF9E\uFF97\uFF98";
// The automation marshaler every dual interface is proxied by.
inline constexpr const wchar_t* kAutomationProxyStub = L"{00020424-0000-0000-C000-000000000046}";

// String resource 100: the service name and display name.
inline constexpr const wchar_t* kServiceName = L"slwbmm";
inline constexpr const char* kServiceUnit = "slwbmm.service";
inline constexpr const wchar_t* kServiceParameters = L"-Service";

// Below HKEY_LOCAL_MACHINE: the camera driver's cached node interfaces.
inline constexpr const wchar_t* kNodeInterfacesKey =
    L"SYSTEM\\CurrentControlSet\\Control\\NodeInterfaces\\{5A215226-3289-4156-894A-5C557CDF9664}";

inline constexpr const char* kDefaultSocket = "/run/slwbmm/slwbmm.sock";
inline constexpr const char* kDefaultGroup = "slwbmm";

} // namespace slwbmm
