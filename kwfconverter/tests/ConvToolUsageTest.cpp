// KWFConverter's usage events: the exit-code table, the batch records, consent, and the shared client id.
#include "kwfconverter/ConvToolUsage.h"

#include "board/options/GAUsageSituation.h"
#include "board/options/tests/UsageTestEnv.h"
#include "board/services/MgrSettingData.h"

namespace usagetest {
namespace {

using Events = std::vector<std::pair<std::wstring, std::wstring>>;

class ConvToolUsageTest : public UsageTest {
  protected:
    // Pops every queued event in order, leaving the queue empty.
    static Events Drain(CConvToolUsage& usage)
    {
        Events out;
        std::wstring name, value;
        while (usage.PopEvent(name, value))
            out.emplace_back(name, value);
        return out;
    }

    // Each test's lambda reads this at every call, so a test can change consent after building the
    // recorder.
    int m_consent = 1;
};

TEST_F(ConvToolUsageTest, ExitCodesFailIntoTheirCounters)
{
    // Each row pairs a counter index with the exit codes that go to it; -1 means the code is not
    // counted as a failure at all, and counter 6 also takes 0 and positive codes.
    struct Row {
        int counter;
        std::vector<int> codes;
    } table[] = {
        {2, {-107, -202, -206, -209, -305}},
        {3, {-105, -201}},
        {4, {-103, -104, -106, -207, -208, -301, -303, -304, -306, -307}},
        {5, {-102, -108, -302}},
        {6, {0, 4, 5, 61, -1, -53, -109, -205, -211, -999}},
        {7, {-50}},
        {8, {-51}},
        {9, {-52}},
        {10, {-10}},
        {11, {-11}},
        {-1, {-203, -204}},
    };
    for (const Row& row : table)
        for (int code : row.codes)
            EXPECT_EQ(CConvToolUsage::FailureCounterIndex(code), row.counter) << code;
}

TEST_F(ConvToolUsageTest, BatchesReportTheirJobCountThenTheirResults)
{
    CConvToolUsage usage([this] { return m_consent; });
    // Converted, a password the user refused, not a zip archive.
    usage.BeginBatch(3);
    usage.CountConverted();
    usage.CountSkipped();
    usage.CountFailed(-204); // the wrong password that led to the prompt is not a failure
    usage.CountFailed(-201);
    // ConvertNum carries the count given to BeginBatch, not the number of counts made.
    usage.RecordConvertNum();
    usage.RecordResult();
    // The next batch is stopped at its first file's password prompt.
    usage.BeginBatch(5);
    usage.CountSkipped();
    usage.RecordConvertNum();
    usage.RecordResult();
    // Twelve slash-separated counters: the conversion at 0, the skip at 1, and -201's counter 3 at
    // 3, while -204 adds nothing; BeginBatch resets the counters, so the second batch shows only
    // its skip.
    const Events expected = {
        {L"ConvTool_ConvertNum", L"3"},
        {L"ConvTool_Result", L"1/1/0/1/0/0/0/0/0/0/0/0"},
        {L"ConvTool_ConvertNum", L"5"},
        {L"ConvTool_Result", L"0/1/0/0/0/0/0/0/0/0/0/0"},
    };
    EXPECT_EQ(Drain(usage), expected);
}

TEST_F(ConvToolUsageTest, StartRecordNamesHowTheProgramWasStarted)
{
    CConvToolUsage usage([this] { return m_consent; });
    // true gives Menu, and false gives StartMenu.
    usage.RecordStart(true);
    usage.RecordStart(false);
    const Events expected = {{L"ConvTool_Start", L"Menu"}, {L"ConvTool_Start", L"StartMenu"}};
    EXPECT_EQ(Drain(usage), expected);
    // m_strStartValue keeps the last start's value.
    EXPECT_EQ(usage.m_strStartValue, CString(L"StartMenu"));
}

TEST_F(ConvToolUsageTest, WithoutConsentNothingIsQueuedButCountersCount)
{
    m_consent = 0;
    CConvToolUsage usage([this] { return m_consent; });
    usage.RecordStart(false);
    usage.BeginBatch(2);
    usage.CountFailed(-50);
    usage.CountConverted();
    usage.RecordConvertNum();
    usage.RecordResult();
    EXPECT_EQ(usage.QueuedEventCount(), 0u);
    // Counting still happens without consent: -50 goes to counter 7, and the conversion to counter
    // 0.
    EXPECT_EQ(usage.m_nResult[7], 1);
    EXPECT_EQ(usage.m_nResult[0], 1);

    m_consent = 1;
    usage.RecordStart(false);
    EXPECT_EQ(usage.QueuedEventCount(), 1u);
    m_consent = 0;
    // Withdrawing consent also drops what was already queued.
    usage.ConsentChanged();
    EXPECT_EQ(usage.QueuedEventCount(), 0u);
}

TEST_F(ConvToolUsageTest, SharesTheAgentIdentifierWithSlwboard)
{
    CMgrSettingData settings;
    std::string fromBoard;
    {
        // Scoped so the board's object is gone before the converter reads the id, which therefore
        // has to come from stored state.
        CGAUsageSituation board(&settings);
        fromBoard = board.GetClientId();
    }
    // An id must exist before the two can be compared.
    ASSERT_EQ(fromBoard.size(), 36u);
    CConvToolUsage converter([this] { return m_consent; });
    EXPECT_EQ(converter.GetClientId(), fromBoard);
}

TEST_F(ConvToolUsageTest, SlwboardFindsTheIdentifierKwfConverterCreated)
{
    std::string fromConverter;
    {
        CConvToolUsage converter([this] { return m_consent; });
        fromConverter = converter.GetClientId();
    }
    CMgrSettingData settings;
    CGAUsageSituation board(&settings);
    // The reverse direction: the id the converter made first is the one the board reads.
    EXPECT_EQ(board.GetClientId(), fromConverter);
}

TEST_F(ConvToolUsageTest, EventsCarryKwfConvertersVersion)
{
    // A local HTTPS sink receives what the recorder sends.
    HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
    Configure(sink);
    {
        // The scope ends before the checks, so the send on destruction has already happened.
        CConvToolUsage usage([this] { return m_consent; });
        usage.RecordStart(true);
    }
    ASSERT_EQ(sink.Requests().size(), 1u) << "what is queued is sent when the program ends";
    const auto tree = ParseBody(sink.Requests()[0].body);
    // Takes the first element of the body's events array.
    const auto& event = tree.get_child("events").front().second;
    EXPECT_EQ(event.get<std::string>("name"), "ConvTool_Start");
    EXPECT_EQ(event.get<std::string>("params.app_version"), "Ver.1.0.3");
    EXPECT_EQ(event.get<std::string>("params.os"), "Slatewise for Windows");
    EXPECT_EQ(event.get<std::string>("params.event_action"), "Menu");
}

} // namespace
} // namespace usagetest
