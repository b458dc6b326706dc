// A small HTTPS client for the usage-statistics sender: one session per batch, one POST of a JSON body, success
// only for the statuses 200 and 204. Certificates are always checked; the connection and the whole request have
// time limits, so a silent server cannot hold the sender (and the program's exit) for long.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

struct GATransportOptions {
    // A file of trusted authority certificates used instead of the system's (deployments with their own
    // authority, and tests); empty: the system's.
    std::string caFile;
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 10000;
};

// Prepares the HTTPS library for use by several threads; call once before the first session (the sender's
// constructor does).
void GAHttpGlobalInit();

class CGAHttpCommunicate {
  public:
    explicit CGAHttpCommunicate(const GATransportOptions& options = {});
    ~CGAHttpCommunicate();
    CGAHttpCommunicate(const CGAHttpCommunicate&) = delete;
    CGAHttpCommunicate& operator=(const CGAHttpCommunicate&) = delete;

    // A non-empty proxy ("host" or "host:port") is used with the user name and password; an empty one leaves the
    // choice to the system's proxy settings (https_proxy and no_proxy of the environment).
    virtual BOOL Open(const std::wstring& agent, const std::wstring& proxy, const std::wstring& user,
                      const std::wstring& password);
    virtual void Close();
    // Posts the body to an https URL; TRUE only when the server answered 200 or 204.
    virtual BOOL Post(const std::wstring& url, const BYTE* body, DWORD length);
    virtual BOOL PostString(const std::wstring& url, const std::string& body);
    virtual void CloseRequest();

  private:
    void* m_hSession = nullptr; // the transfer handle: agent, proxy and limits
    void* m_hConnect = nullptr; // the URL of the request being made
    void* m_hRequest = nullptr; // its header lines
    bool m_bNamedProxy = false;
    WCHAR m_szProxyUserName[256] = {};
    WCHAR m_szProxyPassword[256] = {};
    GATransportOptions m_options;
};
