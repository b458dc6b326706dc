#include "board/options/GAEndpointConfig.h"

#include "board/services/RegistryAccess.h"
#include "platform/base/StrConv.h"

#include <cwctype>

namespace {

std::wstring ReadValue(const CRegistryAccess& key, const wchar_t* name)
{
    CString value;
    return key.ReadString(name, value) ? value.Str() : std::wstring();
}

std::wstring PercentEncode(const std::wstring& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::wstring out;
    for (unsigned char c : WideToUtf8(text)) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<wchar_t>(c);
        } else {
            out += L'%';
            out += static_cast<wchar_t>(hex[c >> 4]);
            out += static_cast<wchar_t>(hex[c & 15]);
        }
    }
    return out;
}

bool IsHttpsUrl(const std::wstring& url)
{
    static const std::wstring scheme = L"https://";
    if (url.size() <= scheme.size() || url.find_first_of(L"?# \t\r\n") != std::wstring::npos)
        return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (static_cast<wchar_t>(std::towlower(url[i])) != scheme[i])
            return false;
    return true;
}

} // namespace

GAEndpointConfig GAEndpointConfig::Read()
{
    const CRegistryAccess key(HKEY_LOCAL_MACHINE, SLW_USAGE_STATISTICS_KEY);
    GAEndpointConfig config;
    config.collectUrl = ReadValue(key, L"CollectUrl");
    config.apiSecret = ReadValue(key, L"ApiSecret");
    config.measurementId = ReadValue(key, L"MeasurementId");
    config.testApiSecret = ReadValue(key, L"TestApiSecret");
    config.testMeasurementId = ReadValue(key, L"TestMeasurementId");
    config.caFile = ReadValue(key, L"CaFile");
    return config;
}

std::wstring GAEndpointConfig::RequestUrl(bool testStream) const
{
    const std::wstring& secret = testStream ? testApiSecret : apiSecret;
    const std::wstring& id = testStream ? testMeasurementId : measurementId;
    if (!IsHttpsUrl(collectUrl) || secret.empty() || id.empty())
        return {};
    return collectUrl + L"?api_secret=" + PercentEncode(secret) + L"&measurement_id=" + PercentEncode(id);
}
