/*
 * Builds the address used to send usage statistics. Defaults supplies built-in endpoint values;
 * Read starts from them and lets string values under a local-machine registry key replace each
 * one. RequestUrl then picks the live or test secret and id, checks the collect address, and
 * appends both as percent-encoded query parameters.
 */
#include "board/options/GAEndpointConfig.h"

#include "board/services/RegistryAccess.h"
#include "platform/base/StrConv.h"

#include <cwctype>

namespace {

// A value present in the registry replaces the default, also when it is empty.
void ReadValue(const CRegistryAccess& key, const wchar_t* name, std::wstring* target)
{
    CString value;
    if (key.ReadString(name, value))
        *target = value.Str();
}

std::wstring PercentEncode(const std::wstring& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::wstring out;
    // Works on the UTF-8 bytes: unreserved ASCII letters, digits and -._~ are kept, and every
    // other byte becomes %XX in upper-case hex. For example, U+00E9 (bytes C3 A9) gives "%C3%A9"
    // and a space gives "%20".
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
    // The address must be longer than the scheme and hold no query, fragment or white space,
    // because RequestUrl appends its own "?" part.
    if (url.size() <= scheme.size() || url.find_first_of(L"?# \t\r\n") != std::wstring::npos)
        return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (static_cast<wchar_t>(std::towlower(url[i])) != scheme[i])
            return false;
    return true;
}

} // namespace

GAEndpointConfig GAEndpointConfig::Defaults()
{
    GAEndpointConfig config;
    config.collectUrl = L"https://www.google-analytics.com/mp/collect";
    config.apiSecret = L"Qm8rJwSa4LmUy0QvWh6jJp";
    config.measurementId = L"G-P4RW7M2TXH";
    config.testApiSecret = L"Hb5hCp0CqOh1Ge8YrV2hCh";
    config.testMeasurementId = L"G-9LQC3VBD6F";
    return config; // the system's authorities
}

GAEndpointConfig GAEndpointConfig::Read()
{
    // Only the local-machine hive is read, so no per-user value can change the endpoint.
    const CRegistryAccess key(HKEY_LOCAL_MACHINE, SLW_USAGE_STATISTICS_KEY);
    GAEndpointConfig config = Defaults();
    ReadValue(key, L"CollectUrl", &config.collectUrl);
    ReadValue(key, L"ApiSecret", &config.apiSecret);
    ReadValue(key, L"MeasurementId", &config.measurementId);
    ReadValue(key, L"TestApiSecret", &config.testApiSecret);
    ReadValue(key, L"TestMeasurementId", &config.testMeasurementId);
    ReadValue(key, L"CaFile", &config.caFile);
    return config;
}

std::wstring GAEndpointConfig::RequestUrl(bool testStream) const
{
    const std::wstring& secret = testStream ? testApiSecret : apiSecret;
    const std::wstring& id = testStream ? testMeasurementId : measurementId;
    // Any failed check returns an empty string rather than a partial address.
    if (!IsHttpsUrl(collectUrl) || secret.empty() || id.empty())
        return {};
    return collectUrl + L"?api_secret=" + PercentEncode(secret) + L"&measurement_id=" + PercentEncode(id);
}
