// The sender against a local HTTPS sink: batching, request shape, failures, stopping, consent and configuration.
#include "board/options/GAUsageSituation.h"
#include "board/options/tests/UsageTestEnv.h"
#include "board/services/MgrSettingData.h"

#include <chrono>

namespace usagetest {
namespace {

class SenderTest : public UsageTest {
  protected:
    void SetUp() override
    {
        UsageTest::SetUp();
        // Consent is switched on for every test here, and each sender holds the address of
        // m_settings, so a test that clears this field later changes what an existing sender sees.
        m_settings.ReserachUsageSituation = 1;
    }

    // Writes the agent identifier as a per-user registry value; the exact-body test shows it
    // coming back as client_id. An ASSERT failing here returns only from this helper, not from the
    // calling test.
    static void PutAgentIdentifier(const std::wstring& id)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\TARSEL VARNO CORPORATION\\Lumenapps", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The value size counts the UTF-16LE bytes of the characters only; no terminating zero is
        // added here.
        const std::string data = WideToUtf16LEBytes(id);
        ASSERT_EQ(RegSetValueExW(key, L"AgentIdentifier", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Queues events named Event<first> to Event<first+count-1>, each with its number as
    // event_action; count 30 from 1 gives Event1 to Event30, which the batching checks compare by
    // name.
    static void AddNumbered(CGAUsageSituation& usage, int count, int first = 1)
    {
        for (int i = first; i < first + count; ++i)
            usage.AddEvent(L"Event" + std::to_wstring(i), std::to_wstring(i));
    }

    CMgrSettingData m_settings;
};

TEST_F(SenderTest, ThirtyOneEventsTravelAsThirtyThenOneFiftyClockMsApart)
{
    HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
    Configure(sink);
    // Holding the first answer keeps the first request in flight, so the test can see what is
    // still queued while it is pending.
    sink.PushAnswer(HttpsSink::kHold);
    CGAUsageSituation usage(&m_settings);
    AddNumbered(usage, 30);
    // At 999 ms after Event1 the gathering window is still open, so Event31 joins the same queue.
    platform::clock::Advance(999);
    usage.AddEvent(L"Event31", L"31"); // an idle sender gathers for 1000 ms from the first event
    EXPECT_EQ(usage.QueuedEventCount(), 31u);
    // The 1000th ms closes the window and the first request leaves at kStartMs + 1000, that is
    // 501000.
    platform::clock::Advance(1);
    ASSERT_TRUE(sink.WaitForRequests(1));
    EXPECT_EQ(usage.QueuedEventCount(), 1u) << "only 30 events are taken for a request";
    // Ending the hold lets the sender post the one event left behind.
    sink.Release();
    ASSERT_TRUE(sink.WaitForRequests(2));

    const auto requests = sink.Requests();
    const auto first = BodyEvents(requests[0].body);
    const auto second = BodyEvents(requests[1].body);
    ASSERT_EQ(first.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(first[i].first, "Event" + std::to_string(i + 1));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].first, "Event31");
    EXPECT_EQ(requests[0].clockMs, kStartMs + 1000);
    // A batch that follows a successful answer leaves 50 ms after the previous one, here 501050.
    EXPECT_EQ(requests[1].clockMs - requests[0].clockMs, 50u);
}

TEST_F(SenderTest, AnswersOtherThan200And204DropTheBatchAndTheNextComesAfterASecond)
{
    // 201 is a 2xx status but still counts as a failure; only 200 and 204 count as success.
    for (int status : {201, 500, 200, 204}) {
        SCOPED_TRACE(status);
        HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
        Configure(sink);
        // Only the first request gets the pushed status; the second gets the sink's default
        // answer.
        sink.PushAnswer(status);
        CGAUsageSituation usage(&m_settings);
        // Each status round restarts the manual clock at kStartMs.
        platform::clock::UseManualClock(kStartMs);
        // Thirty-one events make two requests: 30 in the first and Event31 alone in the second.
        AddNumbered(usage, 31);
        platform::clock::Advance(1000);
        ASSERT_TRUE(sink.WaitForRequests(2));
        const auto requests = sink.Requests();
        const bool success = status == 200 || status == 204;
        // For 500 the second request leaves at kStartMs + 2000, a full second after the failure;
        // after 200 or 204 it leaves 50 ms later.
        EXPECT_EQ(requests[1].clockMs - requests[0].clockMs, success ? 50u : 1000u);
        const auto second = BodyEvents(requests[1].body);
        ASSERT_EQ(second.size(), 1u) << "a failed batch is not sent again";
        EXPECT_EQ(second[0].first, "Event31");
        // Stop has nothing left to send, so the count stays at two.
        usage.Stop();
        EXPECT_EQ(sink.Requests().size(), 2u);
    }
}

TEST_F(SenderTest, RequestShapeAndBodyAreExact)
{
    HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
    Configure(sink);
    PutAgentIdentifier(L"3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    CGAUsageSituation usage(&m_settings);
    // The slash must appear escaped as \/ in the body, as the golden text shows.
    usage.AddEvent(L"Func_WB_Resolution", L"1920/1080");
    // The é travels as raw UTF-8 bytes and the quotes are escaped with backslashes.
    usage.AddEvent(L"ConDev_Camera", L"Caméra \"4K\"");
    platform::clock::Advance(1000);
    ASSERT_TRUE(sink.WaitForRequests(1));
    const SinkRequest r = sink.Requests()[0];

    EXPECT_EQ(r.method, "POST");
    // The query takes api_secret and then measurement_id from the values Configure seeded.
    EXPECT_EQ(r.target, "/mp/collect?api_secret=dummy-secret&measurement_id=G-DUMMY00001");
    EXPECT_EQ(r.Header("User-Agent"), "Slatewise(Win)/1.0");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
    EXPECT_EQ(r.Header("Expect"), "");
    // Compared byte for byte: four-space indents, a trailing newline, and four params per event in
    // the order app_version, os, event_action, lang_area; ja-JP matches the LANG the fixture sets.
    const std::string golden = "{\n"
                               "    \"client_id\": \"3f2504e0-4f89-41d3-9a0c-0305e82c3301\",\n"
                               "    \"events\": [\n"
                               "        {\n"
                               "            \"name\": \"Func_WB_Resolution\",\n"
                               "            \"params\": {\n"
                               "                \"app_version\": \"Ver.5.2.0\",\n"
                               "                \"os\": \"Slatewise for Windows\",\n"
                               "                \"event_action\": \"1920\\/1080\",\n"
                               "                \"lang_area\": \"ja-JP\"\n"
                               "            }\n"
                               "        },\n"
                               "        {\n"
                               "            \"name\": \"ConDev_Camera\",\n"
                               "            \"params\": {\n"
                               "                \"app_version\": \"Ver.5.2.0\",\n"
                               "                \"os\": \"Slatewise for Windows\",\n"
                               "                \"event_action\": \"Cam\xc3\xa9ra \\\"4K\\\"\",\n"
                               "                \"lang_area\": \"ja-JP\"\n"
                               "            }\n"
                               "        }\n"
                               "    ]\n"
                               "}\n";
    EXPECT_EQ(r.body, golden);
}

TEST_F(SenderTest, TestServerFlagSelectsTheTestStream)
{
    HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
    Configure(sink);
    // The setting file in the documents folder selects the test stream, whose secret and
    // measurement id come from Configure; CRLF line endings are accepted.
    WriteSettingFile("[HTTP]\r\nTestServerFlg=1\r\n");
    CGAUsageSituation usage(&m_settings);
    EXPECT_TRUE(usage.IsTestServer());
    usage.AddEvent(L"Func_Paste", L"1");
    platform::clock::Advance(1000);
    ASSERT_TRUE(sink.WaitForRequests(1));
    EXPECT_EQ(sink.Requests()[0].target, "/mp/collect?api_secret=dummy-test-secret&measurement_id=G-DUMMYTEST2");
}

TEST_F(SenderTest, ACertificateFromAnotherAuthorityOrForAnotherHostGetsNoBody)
{
    const Certificates& c = TestCertificates();
    // Each round serves a certificate that the configured CA file must not accept.
    for (const auto& [cert, key] :
         {std::pair{c.otherCaCert, c.otherCaKey}, std::pair{c.otherHostCert, c.otherHostKey}}) {
        SCOPED_TRACE(cert.filename().string());
        HttpsSink sink(cert, key);
        Configure(sink);
        CGAUsageSituation usage(&m_settings);
        // Each round restarts the manual clock so both rounds start at kStartMs.
        platform::clock::UseManualClock(kStartMs);
        usage.AddEvent(L"Func_Paste", L"1");
        platform::clock::Advance(1000);
        // The handshake fails, so the sink counts a refused connection but receives no request;
        // waiting for it proves the attempt was made before Stop.
        ASSERT_TRUE(sink.WaitForRefusedConnections(1));
        usage.Stop();
        EXPECT_TRUE(sink.Requests().empty());
        // A batch lost to a refused handshake is dropped just like one that got a bad answer.
        EXPECT_EQ(usage.QueuedEventCount(), 0u) << "the failed batch is dropped";
    }
}

TEST_F(SenderTest, StopWithAnEmptyQueueEndsAtOnce)
{
    HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
    Configure(sink);
    CGAUsageSituation usage(&m_settings);
    usage.Stop();
    // Stop may be called a second time with nothing to drain.
    usage.Stop();
    // Draining moves the manual clock (see the next test); with an empty queue the clock stays at
    // kStartMs.
    EXPECT_EQ(platform::clock::NowMs(), kStartMs) << "an idle sender never moves the clock";
    EXPECT_EQ(sink.Connections(), 0u);
}

TEST_F(SenderTest, StopDrainsOneRequestPerSecondForFifteenSecondsThenDropsTheRest)
{
    // The second start lies 5 s before the 32-bit tick count wraps.
    for (uint64_t start : {uint64_t{kStartMs}, uint64_t{0xFFFFFFFFull - 5000}}) {
        SCOPED_TRACE(start);
        HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
        Configure(sink);
        // Every answer is 500, so each next batch waits a full second.
        sink.SetDefaultAnswer(500);
        CGAUsageSituation usage(&m_settings);
        platform::clock::UseManualClock(start);
        // 600 events make 20 batches of 30.
        AddNumbered(usage, 600);
        // Stop drives the manual clock itself: sends at start, start + 1000 and so on up to start
        // + 15000 fit in, giving 16 requests and leaving 600 − 480 = 120 events.
        usage.Stop();

        const auto requests = sink.Requests();
        ASSERT_EQ(requests.size(), 16u);
        for (size_t i = 0; i < requests.size(); ++i) {
            // Request i leaves at start + 1000·i and begins with Event(30i + 1); for i = 15 that
            // is start + 15000 and Event451.
            EXPECT_EQ(requests[i].clockMs, start + 1000 * i);
            EXPECT_EQ(BodyEvents(requests[i].body).front().first, "Event" + std::to_string(30 * i + 1));
        }
        EXPECT_EQ(usage.QueuedEventCount(), 600u - 16 * 30) << "left unsent, dropped with the sender";
    }
}

TEST_F(SenderTest, ASinkThatNeverAnswersLetsStopReturnAfterTheTimeLimit)
{
    HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
    Configure(sink);
    // No answer ever comes, so the single request can only end by timing out.
    sink.SetDefaultAnswer(HttpsSink::kHold);
    // Shorter than the fixture's 10000/20000 limits, so Stop gives up well inside the bound
    // checked below.
    CGAUsageSituation::SetTransportTimeouts(4000, 4000);
    CGAUsageSituation usage(&m_settings);
    usage.AddEvent(L"Func_Paste", L"1");
    // Measured with the real steady clock, because a held request spends real time, not
    // manual-clock time.
    const auto before = std::chrono::steady_clock::now();
    usage.Stop();
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(sink.Requests().size(), 1u);
    EXPECT_LT(waited, std::chrono::seconds(15));
    sink.Release();
}

TEST_F(SenderTest, AddEventNeverWaitsForARequestInFlight)
{
    HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
    Configure(sink);
    sink.PushAnswer(HttpsSink::kHold);
    CGAUsageSituation usage(&m_settings);
    usage.AddEvent(L"Func_Paste", L"1");
    platform::clock::Advance(1000);
    ASSERT_TRUE(sink.WaitForRequests(1));
    // All 1000 AddEvent calls return while the first request is still pending, and all of them
    // stay queued.
    AddNumbered(usage, 1000);
    EXPECT_EQ(usage.QueuedEventCount(), 1000u);
    m_settings.ReserachUsageSituation = 0;
    // Withdrawing consent with notice empties the queue at once, even with a request in flight.
    usage.ConsentChanged();
    EXPECT_EQ(usage.QueuedEventCount(), 0u);
    sink.Release();
}

// Nothing reaches the sink without consent or configuration; the counters count all the same.
TEST_F(SenderTest, NoConsentOrNoConfigurationSendsNothing)
{
    struct Case {
        const char* what;
        int consent;
        bool withdraw;
        const wchar_t* url; // null: the sink's
        const wchar_t* secret;
    } cases[] = {
        {"consent 0", 0, false, nullptr, kDummySecret},
        {"consent withdrawn with events queued", 1, true, nullptr, kDummySecret},
        {"no collect URL", 1, false, L"", kDummySecret},
        {"plain http URL", 1, false, L"http://127.0.0.1:9/mp/collect", kDummySecret},
        {"no api secret", 1, false, nullptr, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
        Configure(sink);
        // A null url keeps the sink URL from Configure; an empty one or a plain-http one must stop
        // all sending.
        if (c.url)
            SeedMachine(L"CollectUrl", c.url);
        // An empty api secret must also stop sending.
        SeedMachine(L"ApiSecret", c.secret);
        m_settings.ReserachUsageSituation = c.consent;
        CGAUsageSituation usage(&m_settings);
        platform::clock::UseManualClock(kStartMs);
        // Start queues four start records; the withdrawal case checks that count.
        usage.Start(1920, 1080, false);
        // The print counter is bumped directly; counting must go on without consent or
        // configuration.
        usage.m_nPrints += 2;
        if (c.withdraw) {
            EXPECT_EQ(usage.QueuedEventCount(), 4u);
            m_settings.ReserachUsageSituation = 0;
            usage.ConsentChanged();
        }
        // These 5000 ms between Start and ReportOnExit show up as 5 in m_nAnnotationTime.
        platform::clock::Advance(5000);
        usage.ReportOnExit();
        usage.Stop();
        // Zero connections: not even a handshake is attempted.
        EXPECT_EQ(sink.Connections(), 0u);
        EXPECT_EQ(usage.m_nPrints, 2u);
        EXPECT_EQ(usage.m_nAnnotationTime, 5u);
    }
}

TEST_F(SenderTest, AWithdrawnConsentIsSeenByTheNextEventEvenWithoutNotice)
{
    HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
    Configure(sink);
    CGAUsageSituation usage(&m_settings);
    usage.AddEvent(L"Func_Paste", L"1");
    // Consent is cleared without calling ConsentChanged.
    m_settings.ReserachUsageSituation = 0;
    usage.AddEvent(L"Func_Paste", L"2");
    // The next AddEvent sees the cleared field and drops both its own event and the one queued
    // before it.
    EXPECT_EQ(usage.QueuedEventCount(), 0u);
    platform::clock::Advance(1000);
    usage.Stop();
    EXPECT_EQ(sink.Connections(), 0u);
}

// A run of slwboard as its main dialog drives the collector: the start records, then the exit records, reach the
// sink in that order when the program ends.
TEST_F(SenderTest, ARunPostsItsStartRecordsThenItsExitRecords)
{
    HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
    Configure(sink);
    {
        // The sender is destroyed at the end of this block without an explicit Stop; the exit
        // records still appear in the sink's requests afterwards.
        CGAUsageSituation usage(&m_settings);
        usage.Start(1280, 800, true);
        platform::clock::Advance(1000);
        // The start records go out in the first request, before any exit records are queued.
        ASSERT_TRUE(sink.WaitForRequests(1));
        // Queues the exit records: 26 of them, from UsageStatus first to UsageChange last.
        usage.ReportOnExit();
    }
    const auto requests = sink.Requests();
    std::vector<std::string> names;
    for (const auto& r : requests)
        for (const auto& e : BodyEvents(r.body))
            names.push_back(e.first);
    ASSERT_EQ(names.size(), 4u + 26u);
    EXPECT_EQ(
        std::vector<std::string>(names.begin(), names.begin() + 4),
        (std::vector<std::string>{"DevInfo_OS", "DevInfo_BrandModel", "DevInfo_AppVersion", "Func_WB_Resolution"}));
    EXPECT_EQ(names[4], "UsageStatus");
    EXPECT_EQ(names.back(), "UsageChange");
}

} // namespace
} // namespace usagetest
