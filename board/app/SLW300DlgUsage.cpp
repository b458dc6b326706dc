// The main dialog's side of the usage survey: what it counts goes into the application's collector, which queues
// events only while the user allows the survey.
#include "board/app/SLW300Dlg.h"
#include "board/options/GAUsageSituation.h"
#include "platform/window/Clock.h"

#include <cwchar>

// The mode count goes up only when the mode changes. For example, two calls with 2 in a row count
// once, but both reset the start time. Local state is updated even with no collector.
void CSLW300Dlg::CountModeUsage(int usageMode)
{
    const DWORD now = ::GetTickCount();
    if (m_nUsageMode != usageMode)
        ++m_nUsageModeCounts[usageMode];
    m_nUsageMode = usageMode;
    m_dwUsageModeStart = now;
    if (!m_ctx.usage)
        return;
    // Only modes 0, 1 and 2 reach the collector. Other values change local state only.
    switch (usageMode) {
    case 0: m_ctx.usage->EnterWhiteboardMode(); break;
    case 1: m_ctx.usage->EnterMouseMode(); break;
    case 2: m_ctx.usage->EnterAnnotationMode(); break;
    default: break;
    }
}

void CSLW300Dlg::BeginWhiteboardTime()
{
    if (m_ctx.usage)
        m_ctx.usage->BeginWhiteboardTime();
}

void CSLW300Dlg::CountCameraCommand(int command)
{
    // The dialog's own counters always go up. The collector's counters go up only when a collector
    // exists. Unknown commands are ignored.
    CGAUsageSituation* usage = m_ctx.usage;
    switch (command) {
    case 400:
        ++m_nCameraRecordCount;
        if (usage)
            ++usage->m_nCameraRecord;
        break;
    case 410:
        ++m_nCameraTimeLapseCount;
        if (usage)
            ++usage->m_nCameraTimeLapse;
        break;
    case 406:
        ++m_nCameraUseImageCount;
        if (usage)
            ++usage->m_nCameraUseImage;
        break;
    default: break;
    }
}

void CSLW300Dlg::SetUsageCameraName(const CString& name)
{
    // The name is kept locally too, so it survives when no collector is attached.
    m_strUsageCameraName = name;
    if (m_ctx.usage)
        m_ctx.usage->m_strCameraName = name;
}

void CSLW300Dlg::CountUsage(LPCWSTR name, const CString& value)
{
    CGAUsageSituation* usage = m_ctx.usage;
    // Nothing is counted without a collector or a name.
    if (!usage || !name)
        return;
    // Names match exactly and case-sensitively. A name matching none of the branches is ignored.
    // value is used only by the export and import events.
    const auto is = [name](const wchar_t* event) { return std::wcscmp(name, event) == 0; };
    if (is(L"UnsavedAnnotation")) {
        usage->m_byAnnotationModified = 1;
    } else if (is(L"UnsavedWhiteboard")) {
        usage->m_byWhiteboardModified = 1;
    } else if (is(L"Func_Export_FileExt")) {
        // A save reports the whiteboard's page count, then the file type.
        usage->ReportPageCount(m_dlgWhiteboardCanvas.m_pages.GetPageCount());
        usage->AddEvent(name, value.Str());
    } else if (is(L"Func_Import_FileExt")) {
        usage->AddEvent(name, value.Str());
    } else if (is(L"Func_Num_Prints")) {
        ++usage->m_nPrints;
    } else if (is(L"Func_FullScrn_Capture")) {
        ++usage->m_nFullScreenCaptures;
    } else if (is(L"Func_Partial_Capture")) {
        ++usage->m_nPartialCaptures;
    } else if (is(L"Func_Paste")) {
        ++usage->m_nPaste;
    } else if (is(L"Func_Camera")) {
        ++usage->m_nCameraOpen;
    }
}
