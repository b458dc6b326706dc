/*
 * Wraps one libcurl easy handle for posting to an https endpoint. Open creates the handle with the
 * user agent and, if one is given, a named proxy whose credentials are kept in fixed buffers. Each
 * Post builds a parsed URL and a header list, keeps them in m_hConnect and m_hRequest, sets up the
 * transfer, runs it and checks the status. CloseRequest then detaches them from the handle and
 * frees them. Close and the destructor free the handle; the destructor also zeroes the
 * credentials. Open must succeed before Post, since Post fails at once without a handle.
 */
#include "board/options/GAHttpCommunicate.h"

#include "platform/base/StrConv.h"

#include <algorithm>
#include <curl/curl.h>
#include <cwchar>
#include <mutex>

namespace {

// Returning the full byte count tells libcurl that the response was consumed, so it is read and
// dropped; returning less would abort the transfer.
size_t DiscardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

void CopyCredential(WCHAR (&target)[256], const std::wstring& text)
{
    // The texts hold 255 characters; longer ones are cut, as the fixed fields of the session always did.
    const size_t n = std::min<size_t>(text.size(), 255);
    std::wmemcpy(target, text.data(), n);
    target[n] = L'\0';
}

// Writes go through a volatile pointer so the compiler cannot drop them as dead stores just before
// the buffer goes out of use.
void Wipe(WCHAR (&text)[256])
{
    volatile WCHAR* p = text;
    for (size_t i = 0; i < 256; ++i)
        p[i] = L'\0';
}

} // namespace

void GAHttpGlobalInit()
{
    static std::once_flag once;
    // call_once makes curl_global_init run a single time even when several senders are built at
    // once on different threads; its result is not checked.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CGAHttpCommunicate::CGAHttpCommunicate(const GATransportOptions& options) : m_options(options) {}

CGAHttpCommunicate::~CGAHttpCommunicate()
{
    CloseRequest();
    if (m_hSession) {
        curl_easy_cleanup(static_cast<CURL*>(m_hSession));
        m_hSession = nullptr;
    }
    Wipe(m_szProxyUserName);
    Wipe(m_szProxyPassword);
}

BOOL CGAHttpCommunicate::Open(const std::wstring& agent, const std::wstring& proxy, const std::wstring& user,
                              const std::wstring& password)
{
    // Closing first means a second Open does not leak the earlier handle, and resetting the flag
    // keeps an earlier proxy's credentials off the new session.
    Close();
    m_bNamedProxy = false;
    CURL* session = curl_easy_init();
    if (!session)
        return FALSE;
    m_hSession = session;
    // libcurl copies string options, so the temporary UTF-8 string may die at the end of the
    // statement.
    bool ok = curl_easy_setopt(session, CURLOPT_USERAGENT, WideToUtf8(agent).c_str()) == CURLE_OK;
    if (!proxy.empty()) {
        m_bNamedProxy = true;
        ok = ok && curl_easy_setopt(session, CURLOPT_PROXY, WideToUtf8(proxy).c_str()) == CURLE_OK;
        CopyCredential(m_szProxyUserName, user);
        CopyCredential(m_szProxyPassword, password);
    }
    // Without a named proxy, libcurl follows https_proxy and no_proxy of the environment: the system's setting.
    if (!ok) {
        // A failed option frees the half-set handle, leaving m_hSession null so that any later
        // Post fails.
        Close();
        return FALSE;
    }
    return TRUE;
}

void CGAHttpCommunicate::Close()
{
    CloseRequest();
    if (m_hSession) {
        curl_easy_cleanup(static_cast<CURL*>(m_hSession));
        m_hSession = nullptr;
    }
}

BOOL CGAHttpCommunicate::Post(const std::wstring& url, const BYTE* body, DWORD length)
{
    // With no session or an empty URL (an unconfigured stream), nothing reaches libcurl and the
    // result is FALSE.
    bool ok = m_hSession && !url.empty();
    CURL* session = static_cast<CURL*>(m_hSession);
    if (ok) {
        // The handle is stored before it is checked so that CloseRequest frees it even when
        // parsing fails.
        CURLU* target = curl_url();
        m_hConnect = target;
        char* scheme = nullptr;
        ok = target && curl_url_set(target, CURLUPART_URL, WideToUtf8(url).c_str(), 0) == CURLUE_OK &&
             curl_url_get(target, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme &&
             std::string(scheme) == "https";
        curl_free(scheme);
    }
    if (ok) {
        curl_slist* headers = nullptr;
        // The empty "Accept:" and "Expect:" lines remove headers libcurl would add, so the body is
        // sent without first waiting for a 100-continue reply.
        for (const char* line : {"Content-Type: application/json", "Accept:", "Expect:"}) {
            curl_slist* more = curl_slist_append(headers, line);
            if (!more) {
                ok = false;
                break;
            }
            headers = more;
        }
        // Even a partial list is stored so that CloseRequest frees it.
        m_hRequest = headers;
        // Only https is allowed and redirects are not followed, so the body cannot be sent on to
        // another host. NOSIGNAL keeps the timeouts usable off the main thread. POSTFIELDS is not
        // copied, so the body must outlive curl_easy_perform.
        ok = ok && curl_easy_setopt(session, CURLOPT_CURLU, static_cast<CURLU*>(m_hConnect)) == CURLE_OK &&
             curl_easy_setopt(session, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
             curl_easy_setopt(session, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
             curl_easy_setopt(session, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
             curl_easy_setopt(session, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
             curl_easy_setopt(session, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
             curl_easy_setopt(session, CURLOPT_CONNECTTIMEOUT_MS, m_options.connectTimeoutMs) == CURLE_OK &&
             curl_easy_setopt(session, CURLOPT_TIMEOUT_MS, m_options.totalTimeoutMs) == CURLE_OK &&
             curl_easy_setopt(session, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
             curl_easy_setopt(session, CURLOPT_POST, 1L) == CURLE_OK &&
             curl_easy_setopt(session, CURLOPT_POSTFIELDSIZE, static_cast<long>(length)) == CURLE_OK &&
             curl_easy_setopt(session, CURLOPT_POSTFIELDS, body ? reinterpret_cast<const char*>(body) : "") ==
                 CURLE_OK &&
             curl_easy_setopt(session, CURLOPT_WRITEFUNCTION, DiscardBody) == CURLE_OK;
        // Without a CA file, libcurl uses its default trust store.
        if (ok && !m_options.caFile.empty())
            ok = curl_easy_setopt(session, CURLOPT_CAINFO, m_options.caFile.c_str()) == CURLE_OK;
    }
    if (ok && m_bNamedProxy) {
        // As with the session's own options, a credential that cannot be set is not a reason to give up.
        if (m_szProxyUserName[0])
            curl_easy_setopt(session, CURLOPT_PROXYUSERNAME, WideToUtf8(m_szProxyUserName).c_str());
        if (m_szProxyPassword[0])
            curl_easy_setopt(session, CURLOPT_PROXYPASSWORD, WideToUtf8(m_szProxyPassword).c_str());
    }
    // A timeout, a refused connection or a failed certificate check all make the perform fail.
    if (ok)
        ok = curl_easy_perform(session) == CURLE_OK;
    if (ok) {
        long status = 0;
        // Only 200 and 204 count; for example, a 400 or a 500 returns FALSE even though the
        // exchange completed.
        ok =
            curl_easy_getinfo(session, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && (status == 200 || status == 204);
    }
    // Runs on every path, so no URL or header list survives from one Post to the next.
    CloseRequest();
    return ok ? TRUE : FALSE;
}

BOOL CGAHttpCommunicate::PostString(const std::wstring& url, const std::string& body)
{
    return Post(url, reinterpret_cast<const BYTE*>(body.data()), static_cast<DWORD>(body.size()));
}

void CGAHttpCommunicate::CloseRequest()
{
    // Each part is detached from the handle before it is freed, so a later perform on the same
    // handle never reads freed memory.
    if (m_hRequest) {
        if (m_hSession)
            curl_easy_setopt(static_cast<CURL*>(m_hSession), CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(static_cast<curl_slist*>(m_hRequest));
        m_hRequest = nullptr;
    }
    if (m_hConnect) {
        if (m_hSession)
            curl_easy_setopt(static_cast<CURL*>(m_hSession), CURLOPT_CURLU, nullptr);
        curl_url_cleanup(static_cast<CURLU*>(m_hConnect));
        m_hConnect = nullptr;
    }
}
