/*
 * Queues usage events and sends them from one background thread. The constructor reads the
 * per-user setting file and the endpoint configuration, fixes the request URL, then starts the
 * thread. Derived classes push events under m_mutex. The thread waits until the oldest event is
 * 1000 ms old, pops up to 30, builds the JSON body and posts it through a new CGAHttpCommunicate.
 * Stop, consent and the first-queued time are atomics, so the waiting code never takes the queue
 * mutex. Stop sets the flag, wakes the thread and joins it; the destructor calls Stop, then
 * empties the queue and zeroes the password.
 */
#include "board/options/GAHttpCommunicateControl.h"

#include "board/services/DefaultSaveFolder.h"
#include "platform/base/StrConv.h"
#include "platform/system/Ini.h"
#include "platform/system/SystemInfo.h"
#include "platform/window/Clock.h"

#include <algorithm>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cstdio>
#include <cwchar>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const wchar_t* kUserAgent = L"Slatewise(Win)/1.0";
// The maximum number of events in one request.
constexpr size_t kEventsPerBatch = 30;
// How long, after Stop, the thread keeps sending what is still queued.
constexpr DWORD kDrainMs = 15000;
// How long an idle sender waits after the first event reaches an empty queue.
constexpr uint64_t kIdleWaitMs = 1000;
// The pause between batches after a successful post that leaves events queued.
constexpr DWORD kNextBatchMs = 50;
// The pause after a failed request, or after the last batch.
constexpr DWORD kRetryMs = 1000;

// These are atomics because SetTransportTimeouts may run on another thread; the sender reads them
// once per batch, so a change applies from the next batch.
std::atomic<long> g_connectTimeoutMs{5000};
std::atomic<long> g_totalTimeoutMs{10000};

void CopyText(WCHAR (&target)[1024], const std::wstring& text)
{
    // Text longer than 1023 characters is cut so that the terminator fits.
    const size_t n = std::min<size_t>(text.size(), 1023);
    std::wmemcpy(target, text.data(), n);
    target[n] = L'\0';
}

void Wipe(WCHAR* text, size_t count)
{
    volatile WCHAR* p = text;
    for (size_t i = 0; i < count; ++i)
        p[i] = L'\0';
}

// Credentials are only taken from a file that no one but its owner, this user, can read.
bool PrivateToUser(const std::wstring& file)
{
    struct stat st {};
    if (::stat(WideToPath(file).c_str(), &st) != 0)
        return false;
    // Mask 077 covers the group and other permission bits: mode 0600 passes, while 0644 fails
    // because it leaves 044.
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

std::string BuildUsageBatchJson(const std::string& clientId, const std::vector<UsageEvent>& events,
                                const std::wstring& appVersion, const std::wstring& langArea)
{
    using boost::property_tree::ptree;
    // Members are pushed rather than put, so names are never read as paths and keep their order.
    ptree root;
    // Every event below carries the same app_version, os and lang_area values; only the name and
    // event_action differ.
    root.push_back({"client_id", ptree(clientId)});
    ptree list;
    for (const UsageEvent& e : events) {
        ptree params;
        params.push_back({"app_version", ptree(CGAHttpCommunicateControl::ToUtf8(appVersion))});
        params.push_back({"os", ptree("Slatewise for Windows")});
        params.push_back({"event_action", ptree(CGAHttpCommunicateControl::ToUtf8(e.value))});
        params.push_back({"lang_area", ptree(CGAHttpCommunicateControl::ToUtf8(langArea))});
        ptree item;
        item.push_back({"name", ptree(CGAHttpCommunicateControl::ToUtf8(e.name))});
        item.push_back({"params", params});
        // An empty key makes write_json print the list as a JSON array.
        list.push_back({"", item});
    }
    root.push_back({"events", list});
    std::ostringstream out;
    boost::property_tree::write_json(out, root, true);
    return out.str();
}

CGAHttpCommunicateControl::CGAHttpCommunicateControl(std::wstring appVersion) : m_appVersion(std::move(appVersion))
{
    // The order matters: the library is set up before any session, the setting file is read before
    // RequestUrl because it chooses the test stream, and the thread starts last so it sees the
    // finished URL and proxy.
    GAHttpGlobalInit();
    ReadSettingFile();
    m_endpoint = GAEndpointConfig::Read();
    m_requestUrl = m_endpoint.RequestUrl(m_bTestServer);
    m_thread = std::thread(&CGAHttpCommunicateControl::SenderThread, this);
}

CGAHttpCommunicateControl::~CGAHttpCommunicateControl()
{
    Stop();
    ClearQueue();
    Wipe(m_szProxyPassword, 1024);
}

void CGAHttpCommunicateControl::ReadSettingFile()
{
    // With no documents folder, the defaults stay: no proxy, no credentials, and the production
    // stream.
    const CString documents = GetDocumentsFolder();
    if (documents.IsEmpty())
        return;
    const std::wstring file = documents.Str() + L"/" + SLW_USAGE_SETTING_FILE;
    m_bTestServer = GetPrivateProfileIntW(L"HTTP", L"TestServerFlg", 0, file.c_str()) != 0;

    WCHAR host[1024] = {};
    GetPrivateProfileStringW(L"HTTP", L"Proxy", L"", host, 1024, file.c_str());
    // A port of 0 means none. For example, Proxy=h and ProxyPort=8080 give "h:8080", while the
    // same host with port 0 gives "h".
    const int port = static_cast<int>(GetPrivateProfileIntW(L"HTTP", L"ProxyPort", 0, file.c_str()));
    std::wstring proxy = host;
    if (port != 0)
        proxy += L":" + std::to_wstring(port);
    // A host that leaves no room for its port would name another proxy if cut; it is not used at all.
    if (proxy.size() <= 1023)
        CopyText(m_szProxy, proxy);

    WCHAR user[1024] = {};
    WCHAR password[1024] = {};
    GetPrivateProfileStringW(L"HTTP", L"UserName", L"", user, 1024, file.c_str());
    GetPrivateProfileStringW(L"HTTP", L"Password", L"", password, 1024, file.c_str());
    // The file's permissions are checked only when it actually holds a credential.
    if (user[0] || password[0]) {
        if (PrivateToUser(file)) {
            CopyText(m_szProxyUserName, user);
            CopyText(m_szProxyPassword, password);
        } else {
            std::fprintf(stderr,
                         "slatewise: the proxy user name and password of %s are not used: other users can read "
                         "that file (allow only its owner to read it).\n",
                         WideToUtf8(SLW_USAGE_SETTING_FILE).c_str());
        }
    }
    // The local copy of the password is zeroed before the stack frame is reused.
    Wipe(password, 1024);
}

void CGAHttpCommunicateControl::Stop()
{
    // The flag is set before the notify so that the waiting predicate sees it. The join can last
    // for the drain window plus one request.
    m_bStop = true;
    platform::clock::NotifyWaiters();
    if (m_thread.joinable())
        m_thread.join();
}

void CGAHttpCommunicateControl::PushEvent(std::wstring name, std::wstring value)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first push into an empty queue sets the time, so the idle wait is measured from
        // the oldest waiting event.
        if (m_nameQueue.empty())
            m_firstQueuedMs = platform::clock::NowMs();
        m_nameQueue.push_back(std::move(name));
        m_valueQueue.push_back(std::move(value));
    }
    // Waiters are woken after the queue lock is released, so no code holds two locks at once.
    platform::clock::NotifyWaiters();
}

BOOL CGAHttpCommunicateControl::PopEvent(std::wstring& name, std::wstring& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    name.clear();
    value.clear();
    if (m_nameQueue.empty())
        return FALSE;
    name = std::move(m_nameQueue.front());
    value = std::move(m_valueQueue.front());
    m_nameQueue.pop_front();
    m_valueQueue.pop_front();
    // An empty queue returns to UINT64_MAX, which the waiting code reads as nothing queued.
    if (m_nameQueue.empty())
        m_firstQueuedMs = UINT64_MAX;
    return TRUE;
}

std::string CGAHttpCommunicateControl::ToUtf8(const std::wstring& text)
{
    return WideToUtf8(text);
}

size_t CGAHttpCommunicateControl::QueuedEventCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nameQueue.size();
}

bool CGAHttpCommunicateControl::QueueEmpty() const
{
    return QueuedEventCount() == 0;
}

void CGAHttpCommunicateControl::ClearQueue()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nameQueue.clear();
    m_valueQueue.clear();
    m_firstQueuedMs = UINT64_MAX;
}

std::string CGAHttpCommunicateControl::GetClientId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clientId;
}

void CGAHttpCommunicateControl::SetClientId(const std::string& clientId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clientId = clientId;
}

void CGAHttpCommunicateControl::SetConsent(bool granted)
{
    // The notify lets a waiting sender check the new consent at once.
    m_bConsent = granted;
    if (!granted)
        ClearQueue();
    platform::clock::NotifyWaiters();
}

void CGAHttpCommunicateControl::SetTransportTimeouts(long connectMs, long totalMs)
{
    g_connectTimeoutMs = connectMs;
    g_totalTimeoutMs = totalMs;
}

void CGAHttpCommunicateControl::WaitWhileIdle()
{
    // Only atomics are read here: the wait runs under the clock's own lock, and no code holds two locks at once.
    const bool configured = !m_requestUrl.empty();
    // The predicate returns true to wake the sender. For example, with first at 5000 and now at
    // 5400, it returns false and asks to be checked again at 6000.
    platform::clock::WaitUntil([&](uint64_t now, uint64_t& recheckAt) {
        if (m_bStop)
            return true;
        const uint64_t first = m_firstQueuedMs;
        // Here no recheck time is set, so the sender sleeps until a push, a consent change or Stop
        // notifies it.
        if (!configured || !m_bConsent || first == UINT64_MAX)
            return false;
        if (now >= first + kIdleWaitMs)
            return true;
        recheckAt = first + kIdleWaitMs;
        return false;
    });
}

std::string CGAHttpCommunicateControl::BuildBatch()
{
    // Memory running out while the batch is built loses that batch, never the program.
    try {
        // Events already popped when an exception is thrown are not put back.
        return BuildBatchOrThrow();
    } catch (const std::exception&) {
        return {};
    }
}

std::string CGAHttpCommunicateControl::BuildBatchOrThrow()
{
    WCHAR locale[LOCALE_NAME_MAX_LENGTH] = {};
    // If the locale cannot be read, lang_area is sent as an empty string.
    if (!GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH))
        locale[0] = L'\0';
    std::vector<UsageEvent> events;
    // The thirtieth event ends the popping, so nothing is taken that would not travel in this batch.
    while (events.size() < kEventsPerBatch) {
        UsageEvent e;
        if (!PopEvent(e.name, e.value))
            break;
        events.push_back(std::move(e));
    }
    if (events.empty())
        return {};
    return BuildUsageBatchJson(GetClientId(), events, m_appVersion, locale);
}

void CGAHttpCommunicateControl::SenderThread(CGAHttpCommunicateControl* self)
{
    // Below normal priority: statistics never compete with the user's work.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
    const bool configured = !self->m_requestUrl.empty();
    bool draining = false;
    DWORD drainStart = 0;
    bool sentLastPass = false; // a backlog goes on after its wait; only a queue found idle waits for more events
    for (;;) {
        // After Stop, an empty queue ends the thread, and without configuration or consent the
        // queue is dropped. Otherwise batches go out without the idle wait until the queue empties
        // or 15000 ms pass.
        if (self->m_bStop) {
            if (self->QueueEmpty())
                return;
            if (!configured || !self->m_bConsent) {
                self->ClearQueue();
                return;
            }
            if (!draining) {
                draining = true;
                drainStart = GetTickCount();
            } else if (static_cast<DWORD>(GetTickCount() - drainStart) > kDrainMs) {
                return; // the rest is dropped with the queue
            }
        } else {
            // A withdrawn consent empties the queue where it is withdrawn (SetConsent); here it only holds the
            // batch back, since a consent read a moment ago may already have been given again with new events.
            const uint64_t first = self->m_firstQueuedMs;
            // A batch is due at once after a pass that sent something; otherwise it is due only
            // when the oldest event is 1000 ms old.
            const bool due = configured && self->m_bConsent && first != UINT64_MAX &&
                             (sentLastPass || platform::clock::NowMs() >= first + kIdleWaitMs);
            if (!due) {
                sentLastPass = false;
                self->WaitWhileIdle();
                continue;
            }
        }

        const std::string body = self->BuildBatch();
        // An empty body, from a queue emptied by withdrawn consent or a failed build, loops back
        // without the pause.
        sentLastPass = !body.empty();
        if (body.empty())
            continue;
        // The options are copied fresh for each batch, so changed timeouts apply from the next
        // request.
        GATransportOptions options;
        options.caFile = WideToUtf8(self->m_endpoint.caFile);
        options.connectTimeoutMs = g_connectTimeoutMs;
        options.totalTimeoutMs = g_totalTimeoutMs;
        DWORD wait = kRetryMs;
        {
            // Each batch uses a new client and session, so no connection is kept between batches.
            CGAHttpCommunicate http(options);
            http.Close();
            if (http.Open(kUserAgent, self->m_szProxy, self->m_szProxyUserName, self->m_szProxyPassword)) {
                const BOOL posted = http.PostString(self->m_requestUrl, body);
                http.CloseRequest();
                http.Close();
                // The pause is 50 ms when a post succeeded and events remain, and 1000 ms
                // otherwise. A failed batch is not queued again.
                if (posted && !self->QueueEmpty())
                    wait = kNextBatchMs;
            } else {
                http.Close();
            }
        }
        Sleep(wait);
    }
}
