// The usage-statistics sender: a queue of events and a thread that posts them, at most 30 to a request, as JSON
// to the collect endpoint. The queue's mutex is held for one push or one pop, never across a request, so the user
// interface never waits for the network. Nothing is queued without the user's consent and nothing leaves the
// machine without the deployment's configuration (GAEndpointConfig.h).
#pragma once

#include "board/options/GAEndpointConfig.h"
#include "board/options/GAHttpCommunicate.h"
#include "board/options/UsageEvent.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The per-user setting file in the documents folder, section [HTTP]; support and testing only, never written.
#define SLW_USAGE_SETTING_FILE L"Slatewise Setting.ini"

class CGAHttpCommunicateControl {
  public:
    // Reads the setting file and the endpoint configuration, then starts the sender thread. `appVersion` is the
    // "app_version" every event carries.
    explicit CGAHttpCommunicateControl(std::wstring appVersion = L"Ver.5.2.0");
    ~CGAHttpCommunicateControl();
    CGAHttpCommunicateControl(const CGAHttpCommunicateControl&) = delete;
    CGAHttpCommunicateControl& operator=(const CGAHttpCommunicateControl&) = delete;

    // Ends the sender: what is queued is still sent for at most 15000 ms, then the rest is dropped; the thread is
    // joined. Runs once; later calls return at once.
    void Stop();

    // Takes the oldest event; FALSE (both outputs empty) when the queue is empty.
    BOOL PopEvent(std::wstring& name, std::wstring& value);
    // The UTF-8 form; empty when the text cannot be converted.
    static std::string ToUtf8(const std::wstring& text);

    size_t QueuedEventCount() const;
    std::string GetClientId() const;
    const wchar_t* GetProxy() const { return m_szProxy; }
    const wchar_t* GetProxyUserName() const { return m_szProxyUserName; }
    bool HasProxyPassword() const { return m_szProxyPassword[0] != L'\0'; }
    bool IsTestServer() const { return m_bTestServer; }

    // Time limits of every request (tests shorten them).
    static void SetTransportTimeouts(long connectMs, long totalMs);

  protected:
    // Appends one event under the queue mutex (the derived classes' AddEvent, after their consent check).
    void PushEvent(std::wstring name, std::wstring value);
    // Stored once by the derived class's constructor, before any event is queued.
    void SetClientId(const std::string& clientId);
    // The consent as last seen by the user interface; withdrawing it empties the queue, and no batch is built
    // while it is withdrawn, so events queued before the user said no never leave.
    void SetConsent(bool granted);

  private:
    static void SenderThread(CGAHttpCommunicateControl* self);
    void ReadSettingFile();
    void ClearQueue();
    bool QueueEmpty() const;
    void WaitWhileIdle();
    std::string BuildBatch();
    std::string BuildBatchOrThrow();

    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::deque<std::wstring> m_nameQueue;
    std::deque<std::wstring> m_valueQueue;
    bool m_bTestServer = false;
    WCHAR m_szProxy[1024] = {};
    WCHAR m_szProxyUserName[1024] = {};
    WCHAR m_szProxyPassword[1024] = {};
    std::string m_clientId;

    std::wstring m_appVersion;
    GAEndpointConfig m_endpoint;
    std::wstring m_requestUrl; // empty: not configured, nothing is ever sent
    std::atomic<bool> m_bConsent{false};
    // Layer-clock time of the first event queued into an empty queue (UINT64_MAX while empty): an idle sender
    // waits 1000 ms from then, so events queued together travel together.
    std::atomic<uint64_t> m_firstQueuedMs{UINT64_MAX};
};

// The JSON body of one request: client id and events, oldest first, each with its "params".
std::string BuildUsageBatchJson(const std::string& clientId, const std::vector<UsageEvent>& events,
                                const std::wstring& appVersion, const std::wstring& langArea);
