/*
 * Records usage events for the converter and sends them through the shared sender base. Each event
 * is queued only when the consent callback returns nonzero; an absent callback or a zero turns
 * consent off instead. BeginBatch clears twelve result slots. CountConverted, CountSkipped and
 * CountFailed then fill slot 0, slot 1 and slots 2 to 11. RecordConvertNum and RecordResult send
 * the job count and the slots.
 */
#include "kwfconverter/ConvToolUsage.h"

#include "board/options/AgentIdentifier.h"

#include <string>

CConvToolUsage::CConvToolUsage(std::function<int()> consent)
    : CGAHttpCommunicateControl_KWF(L"Ver.1.0.3"), m_strStartEventName(L"ConvTool_Start"),
      m_strCountEventName(L"ConvTool_ConvertNum"), m_strResultEventName(L"ConvTool_Result"),
      m_hAgentRoot(HKEY_CURRENT_USER), m_strAgentKey(SLW_AGENT_KEY), m_strAgentValue(SLW_AGENT_VALUE),
      m_consent(std::move(consent))
{
    // The identifier slwboard uses, created here when KWFConverter runs first.
    SetClientId(ToUtf8(GetAgentIdentifier()));
}

CConvToolUsage::~CConvToolUsage() = default;

void CConvToolUsage::AddEvent(std::wstring name, std::wstring value)
{
    // The callback is asked anew for each event, so a changed setting takes effect at the next
    // event.
    if (m_consent && m_consent() != 0) {
        SetConsent(true);
        PushEvent(std::move(name), std::move(value));
    } else {
        SetConsent(false);
    }
}

void CConvToolUsage::ConsentChanged()
{
    SetConsent(m_consent && m_consent() != 0);
}

void CConvToolUsage::RecordStart(bool startedFromMenu)
{
    m_strStartValue = startedFromMenu ? L"Menu" : L"StartMenu";
    AddEvent(m_strStartEventName.Str(), m_strStartValue.Str());
}

void CConvToolUsage::BeginBatch(int jobCount)
{
    m_nJobCount = jobCount;
    for (int& counter : m_nResult)
        counter = 0;
}

void CConvToolUsage::CountConverted()
{
    ++m_nResult[0];
}

void CConvToolUsage::CountSkipped()
{
    ++m_nResult[1];
}

void CConvToolUsage::CountFailed(int exitCode)
{
    // A negative index means the exit code is not counted at all.
    const int index = FailureCounterIndex(exitCode);
    if (index >= 0)
        ++m_nResult[index];
}

int CConvToolUsage::FailureCounterIndex(int exitCode)
{
    switch (exitCode) {
    case -203:
    case -204:
        return -1;
    case -107:
    case -202:
    case -206:
    case -209:
    case -305:
        return 2;
    case -105:
    case -201:
        return 3;
    case -103:
    case -104:
    case -106:
    case -207:
    case -208:
    case -301:
    case -303:
    case -304:
    case -306:
    case -307:
        return 4;
    case -102:
    case -108:
    case -302:
        return 5;
    case -50:
        return 7;
    case -51:
        return 8;
    case -52:
        return 9;
    case -10:
        return 10;
    case -11:
        return 11;
    default:
        return 6; // anything else, also 0 (a failure of KWFConverter itself) and counts of 4 or more
    }
}

void CConvToolUsage::RecordConvertNum()
{
    AddEvent(m_strCountEventName.Str(), std::to_wstring(m_nJobCount));
}

void CConvToolUsage::RecordResult()
{
    std::wstring value;
    // All twelve counters joined by slashes. For example, two converted and one skipped gives
    // "2/1/0/0/0/0/0/0/0/0/0/0".
    for (int i = 0; i < 12; ++i) {
        if (i)
            value += L'/';
        value += std::to_wstring(m_nResult[i]);
    }
    AddEvent(m_strResultEventName.Str(), value);
}
