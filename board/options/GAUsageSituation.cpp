/*
 * Collects counts and mode times over one run and turns them into named usage events for the
 * sender it derives from. Start records device and display facts, starts the mode timer and queues
 * four events. The Enter and Begin methods move the timer between the whiteboard, mouse and
 * annotation modes. ReportOnExit closes the last interval, normalizes the settings, and queues
 * every exit record. AddEvent checks the setting's consent on every call and passes it to the
 * base, so a withdrawn consent empties the queue at the next event. Start must run before any mode
 * switch, because CloseInterval measures from the tick that Start sets.
 */
#include "board/options/GAUsageSituation.h"

#include "board/options/AgentIdentifier.h"
#include "board/services/MgrSettingData.h"
#include "platform/system/SystemInfo.h"
#include "platform/window/Clock.h"

#include <algorithm>
#include <string>

namespace {

constexpr UINT kModeTimeCap = 10800; // three hours

// The entries are indexed by the EventName values, so their order must match those enumerators.
const wchar_t* const kEventNames[CGAUsageSituation::kEventNameCount] = {
    L"DevInfo_OS",
    L"DevInfo_BrandModel",
    L"DevInfo_AppVersion",
    L"UsageStatus",
    L"ActualDeviceUsage",
    L"UsageChange",
    L"ConDev_USB_KEX",
    L"ConDev_Camera",
    L"OperateMode_Num",
    L"OperateMode_Time",
    L"Func_Import_FileExt",
    L"Func_Export_FileExt",
    L"Func_WBPageNum",
    L"Func_WB_Resolution",
    L"Func_Num_Prints",
    L"Func_FullScrn_Capture",
    L"Func_Partial_Capture",
    L"Func_Area_Expand",
    L"Func_Shade",
    L"Func_SpotLight",
    L"Func_KeyBoard",
    L"Func_Paste",
    L"Func_Quick_Tool",
    L"Func_Pen_Tool",
    L"Func_HLighter_Tool",
    L"Func_Shape_Tool",
    L"Func_Eraser",
    L"Func_Text",
    L"Func_Pen_Color",
    L"Func_HLighter_Color",
    L"Func_Shape_Color",
    L"Func_Env_Setting",
    L"Func_Env_Setting2",
    L"Func_Camera",
    L"BG_Type",
};

std::wstring Join(const UINT* values, size_t count)
{
    std::wstring out;
    for (size_t i = 0; i < count; ++i) {
        // For example, {3, 0, 7} gives "3/0/7", and a count of 0 gives an empty string.
        if (i)
            out += L'/';
        out += std::to_wstring(values[i]);
    }
    return out;
}

std::wstring JoinTexts(std::initializer_list<const CString*> texts)
{
    std::wstring out;
    bool first = true;
    // Every pointer in the list is dereferenced, so none may be null.
    for (const CString* t : texts) {
        if (!first)
            out += L'/';
        first = false;
        out += t->Str();
    }
    return out;
}

} // namespace

CGAUsageSituation::CGAUsageSituation(CMgrSettingData* settings)
    : CGAHttpCommunicateControl(L"Ver.5.2.0"), m_strAgentKey(SLW_AGENT_KEY), m_strAgentValue(SLW_AGENT_VALUE),
      m_pSettings(settings)
{
    for (int i = 0; i < kEventNameCount; ++i)
        m_strEventName[i] = kEventNames[i];
    // The client id is set after the base has started its thread, but before any event can be
    // queued.
    SetClientId(ToUtf8(GetAgentIdentifier().Str()));
}

CGAUsageSituation::~CGAUsageSituation() = default;

CString CGAUsageSituation::GetAgentIdentifier()
{
    return CString(::GetAgentIdentifier());
}

std::string CGAUsageSituation::CreateAgentIdentifier(HKEY key)
{
    return ::CreateAgentIdentifier(key);
}

CString CGAUsageSituation::GetBrandModel()
{
    const auto brand = platform::sysinfo::GetBrandModel();
    // The result is empty only when both the vendor and the name are missing.
    if (brand.vendor.empty() && brand.name.empty())
        return CString();
    return CString(brand.vendor + L" " + brand.name);
}

void CGAUsageSituation::AddEvent(std::wstring name, std::wstring value)
{
    // Without settings or with the setting off, the event is dropped, and the withdrawn consent
    // empties whatever is already queued.
    if (m_pSettings && m_pSettings->ReserachUsageSituation != 0) {
        SetConsent(true);
        PushEvent(std::move(name), std::move(value));
    } else {
        SetConsent(false);
    }
}

void CGAUsageSituation::ConsentChanged()
{
    SetConsent(m_pSettings && m_pSettings->ReserachUsageSituation != 0);
}

void CGAUsageSituation::ReportPageCount(int pageCount)
{
    AddEvent(m_strEventName[kFuncWBPageNum].Str(), std::to_wstring(pageCount));
}

void CGAUsageSituation::CloseInterval()
{
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays correct when the tick count wraps around. For example, 4000 to
    // 65500 ms adds 61 seconds; the leftover 500 ms is not carried into the next interval.
    const UINT seconds = static_cast<DWORD>(now - m_dwStartTick) / 1000;
    switch (m_nUsageMode) {
    case 0:
        m_nWhiteboardTime += seconds;
        break;
    case 1:
        m_nMouseTime += seconds;
        break;
    // Mode 2 and any other value count as annotation time.
    default:
        m_nAnnotationTime += seconds;
        break;
    }
    m_dwStartTick = now;
}

void CGAUsageSituation::SwitchMode(int mode)
{
    // The time spent so far is credited to the mode being left before the new mode is set.
    CloseInterval();
    m_nUsageMode = mode;
}

void CGAUsageSituation::BeginWhiteboardTime()
{
    SwitchMode(0);
}
void CGAUsageSituation::BeginMouseTime()
{
    SwitchMode(1);
}
void CGAUsageSituation::BeginAnnotationTime()
{
    SwitchMode(2);
}

void CGAUsageSituation::EnterWhiteboardMode()
{
    // The count rises only on a real change, so entering the mode it is already in adds time but
    // no entry.
    if (m_nUsageMode != 0)
        ++m_nWhiteboardCount;
    BeginWhiteboardTime();
}

void CGAUsageSituation::EnterMouseMode()
{
    if (m_nUsageMode != 1)
        ++m_nMouseCount;
    BeginMouseTime();
}

void CGAUsageSituation::EnterAnnotationMode()
{
    if (m_nUsageMode != 2)
        ++m_nAnnotationCount;
    BeginAnnotationTime();
}

void CGAUsageSituation::Start(int width, int height, bool startsInWhiteboard)
{
    platform::sysinfo::KernelVersion kernel;
    // For example, kernel 6.1.0 gives "Linux/6/1/0"; an unreadable version leaves the text empty.
    m_strOSInfo = platform::sysinfo::GetKernelVersion(kernel)
                      ? CString(L"Linux/" + std::to_wstring(kernel.major) + L"/" + std::to_wstring(kernel.minor) +
                                L"/" + std::to_wstring(kernel.patch))
                      : CString();

    m_nWhiteboardTime = m_nAnnotationTime = m_nMouseTime = 0;
    m_dwStartTick = GetTickCount();
    // Mode 2 is set so that starting in the whiteboard counts one whiteboard entry, while starting
    // in annotation counts no entry.
    m_nUsageMode = 2;
    if (startsInWhiteboard)
        EnterWhiteboardMode();
    else
        BeginAnnotationTime();

    m_strBrandModel = GetBrandModel();
    m_strAppInfo = L"Varno Slatewise Ver.5.20(Win)";
    // For example, 1920 by 1080 gives "1920/1080".
    m_strResolution = CString(std::to_wstring(width) + L"/" + std::to_wstring(height));

    AddEvent(m_strEventName[kDevInfoOS].Str(), m_strOSInfo.Str());
    AddEvent(m_strEventName[kDevInfoBrandModel].Str(), m_strBrandModel.Str());
    AddEvent(m_strEventName[kDevInfoAppVersion].Str(), m_strAppInfo.Str());
    AddEvent(m_strEventName[kFuncWBResolution].Str(), m_strResolution.Str());
}

void CGAUsageSituation::FillSettingsTexts()
{
    if (!m_pSettings)
        return;
    CMgrSettingData& s = *m_pSettings;
    // Values out of range are put right in the settings themselves, as the options sheet would.
    if (s.ToolBarSize != 0 && s.ToolBarSize != 1)
        s.ToolBarSize = 1;
    m_strToolBarSize = s.ToolBarSize == 0 ? L"Small" : L"Standard";
    // Any value other than 0 or 1 becomes Horizontal (0); the spotlight shape below becomes Circle
    // (0) in the same way.
    if (s.ToolBarOrientation != 0 && s.ToolBarOrientation != 1)
        s.ToolBarOrientation = 0;
    m_strToolBarOrientation = s.ToolBarOrientation == 0 ? L"Horizontal" : L"Vertical";
    if (s.SpotlightShape != 0 && s.SpotlightShape != 1)
        s.SpotlightShape = 0;
    m_strSpotlightShape = s.SpotlightShape == 0 ? L"Circle" : L"Square";
    m_strSlideshowTool = s.UseSlideshowTool == 0 ? L"Use" : L"Don't Use";
    switch (s.RightClickBehavior) {
    case 0:
        m_strRightClickBehavior = L"Open Quick ToolBar";
        break;
    case 1:
        m_strRightClickBehavior = L"Switch between Pen and Eraser";
        break;
    case 2:
        m_strRightClickBehavior = L"Switch to Mouse Mode";
        break;
    case 4:
        m_strRightClickBehavior = L"Clear Screen";
        break;
    // Value 3, and any value not listed, is reported as "Off".
    default:
        m_strRightClickBehavior = L"Off";
        break;
    }
    m_strAutoClearScreen = s.AutoClearScreen == 0 ? L"Don't Clear" : L"Clear";
    m_strCameraAspect = s.CameraAspectRatio == 0 ? L"16:9" : L"4:3";
    m_strLaunchMode = s.LaunchMode == 0 ? L"Annotation" : L"Whiteboard";
}

void CGAUsageSituation::ReportOnExit()
{
    // The interval is closed first so that the time in the current mode is counted, and the texts
    // are filled before they are joined below.
    CloseInterval();
    FillSettingsTexts();
    if (m_pSettings) {
        m_nLaunchModeChangeToWhiteboard = m_pSettings->LaunchModeChangeMarkA;
        m_nLaunchModeChangeToAnnotation = m_pSettings->LaunchModeChangeMarkB;
    }
    BuildExitRecords();
}

void CGAUsageSituation::BuildExitRecords()
{
    auto add = [this](EventName name, std::wstring value) { AddEvent(m_strEventName[name].Str(), std::move(value)); };

    // Only the value 1 counts as modified, so the text is "1/0", "0/1", "1/1" or "0/0".
    add(kUsageStatus,
        std::wstring(m_byAnnotationModified == 1 ? L"1" : L"0") + L"/" + (m_byWhiteboardModified == 1 ? L"1" : L"0"));
    // The order is class 1, class 2, class 3, then class 0.
    add(kActualDeviceUsage, std::to_wstring(m_nInputClass1) + L"/" + std::to_wstring(m_nInputClass2) + L"/" +
                                std::to_wstring(m_nInputClass3) + L"/" + std::to_wstring(m_nInputClass0));
    if (!m_strPenUnitName.IsEmpty())
        add(kConDevUsbKex, m_strPenUnitName.Str());
    if (!m_strCameraName.IsEmpty())
        add(kConDevCamera, m_strCameraName.Str());
    const UINT counts[] = {m_nWhiteboardCount, m_nAnnotationCount, m_nMouseCount};
    add(kOperateModeNum, Join(counts, 3));

    // Each total is capped, and the cap is kept, before the sum is taken.
    m_nWhiteboardTime = std::min(m_nWhiteboardTime, kModeTimeCap);
    m_nAnnotationTime = std::min(m_nAnnotationTime, kModeTimeCap);
    m_nMouseTime = std::min(m_nMouseTime, kModeTimeCap);
    // For example, totals of 12000, 500 and 0 seconds give "10800/500/0/11300".
    const UINT times[] = {m_nWhiteboardTime, m_nAnnotationTime, m_nMouseTime,
                          m_nWhiteboardTime + m_nAnnotationTime + m_nMouseTime};
    add(kOperateModeTime, Join(times, 4));

    const UINT functions[] = {m_nPrints,          m_nFullScreenCaptures, m_nPartialCaptures, m_nAreaExpand, m_nShade,
                              m_nSpotLight,       m_nKeyBoard,           m_nPaste,           m_nQuickTool,  m_nPenTool,
                              m_nHighlighterTool, m_nShapeTool,          m_nEraser,          m_nText};
    // The cast walks the names from kFuncNumPrints onward, so this array must follow kEventNames
    // from Func_Num_Prints to Func_Text, fourteen entries in all.
    for (int i = 0; i < 14; ++i)
        add(static_cast<EventName>(kFuncNumPrints + i), std::to_wstring(functions[i]));

    add(kFuncPenColor, Join(m_nPenColor, 6));
    add(kFuncHLighterColor, Join(m_nHighlighterColor, 6));
    add(kFuncShapeColor, Join(m_nShapeColor, 6));
    add(kFuncEnvSetting,
        JoinTexts({&m_strToolBarSize, &m_strToolBarOrientation, &m_strSpotlightShape, &m_strSlideshowTool,
                   &m_strRightClickBehavior, &m_strAutoClearScreen, &m_strCameraAspect}));
    add(kFuncEnvSetting2, m_strLaunchMode.Str());
    const UINT camera[] = {m_nCameraRecord, m_nCameraTimeLapse, m_nCameraUseImage, m_nCameraOpen};
    add(kFuncCamera, Join(camera, 4));
    // All 21 counters are sent, so the string always has 21 fields even when most of them are 0.
    add(kBGType, Join(m_nBackground, 21));
    add(kUsageChange,
        std::to_wstring(m_nLaunchModeChangeToWhiteboard) + L"/" + std::to_wstring(m_nLaunchModeChangeToAnnotation));
}

int CGAUsageSituation::BackgroundCounterIndex(int kind, DWORD color)
{
    // Kind 0 is split by color into counters 0, 6 and 12; any other color is not counted.
    if (kind == 0) {
        switch (color) {
        case 0xFFFFFFFF:
            return 0;
        case 0xFF000000:
            return 6;
        case 0xFF05300A:
            return 12;
        default:
            return -1;
        }
    }
    // The ranges skip the color slots. Kind 3 maps to 3, kind 8 maps to 9, kind 13 maps to 15, and
    // kind 18 maps to 20, the last of the 21 counters.
    if (kind >= 1 && kind <= 5)
        return kind;
    if (kind >= 6 && kind <= 10)
        return kind + 1;
    if (kind >= 11 && kind <= 15)
        return kind + 2;
    if (kind >= 16 && kind <= 18)
        return kind + 2;
    return -1;
}

void CGAUsageSituation::CountBackground(int kind, DWORD color)
{
    const int index = BackgroundCounterIndex(kind, color);
    // An unmapped kind or color returns -1 and counts nothing.
    if (index >= 0)
        ++m_nBackground[index];
}
