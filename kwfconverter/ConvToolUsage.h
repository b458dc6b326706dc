// KWFConverter's usage events: how it was started and how each batch ended, sent with the user's consent by the
// same sender as slwboard's statistics, under the same client id, with KWFConverter's version text.
#pragma once

#include "board/options/GAHttpCommunicate.h"
#include "board/options/GAHttpCommunicateControl.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "platform/registry/Registry.h"

#include <functional>

// KWFConverter's names for the shared sender classes.
using CGAHttpCommunicate_KWF = CGAHttpCommunicate;
using CGAHttpCommunicateControl_KWF = CGAHttpCommunicateControl;

class CConvToolUsage : public CGAHttpCommunicateControl_KWF {
  public:
    // `consent` gives ReserachUsageSituation of KWFConverter's settings; it is asked at every event.
    explicit CConvToolUsage(std::function<int()> consent);
    ~CConvToolUsage();

    // Queues the event while the user allows the usage survey; otherwise drops it (and whatever is still queued).
    void AddEvent(std::wstring name, std::wstring value);
    // The consent dialog calls this after changing the consent, so a withdrawn consent empties the queue at once.
    void ConsentChanged();

    // The batch dialog, at the end of its initialisation: "Menu" when slwboard's menu started the program.
    void RecordStart(bool startedFromMenu);

    // The worker: a batch of `jobCount` files begins (the counters start again from 0) ...
    void BeginBatch(int jobCount);
    // ... each job that ends is counted once ...
    void CountConverted();
    void CountSkipped(); // skipped, or stopped by the user at the password prompt
    void CountFailed(int exitCode);
    // ... and when the batch is over (also after a stop): the job count, then the result counters.
    void RecordConvertNum();
    void RecordResult();

    // The result counter (0-based) of a job that failed with KWFConv's exit code; -1 for the codes that lead to
    // the password prompt and so never fail a job.
    static int FailureCounterIndex(int exitCode);

    CString m_strStartEventName;
    CString m_strCountEventName;
    CString m_strResultEventName;
    CString m_strStartValue;
    int m_nJobCount = 0;
    int m_nResult[12] = {};
    HKEY m_hAgentRoot;
    CString m_strAgentKey;
    CString m_strAgentValue;

  private:
    std::function<int()> m_consent;
};
