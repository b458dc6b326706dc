// The collector on the manual clock, with no endpoint configured: its events stay queued and are read back here.
#include "board/options/AgentIdentifier.h"
#include "board/options/GAUsageSituation.h"
#include "board/options/tests/UsageTestEnv.h"
#include "board/services/MgrSettingData.h"
#include "platform/base/FaultInjection.h"
#include "platform/system/SystemInfo.h"

#include <regex>

namespace usagetest {
namespace {

using Events = std::vector<std::pair<std::wstring, std::wstring>>;

class CollectorTest : public UsageTest {
  protected:
    void SetUp() override
    {
        UsageTest::SetUp();
        // Consent is switched on before any collector is built, because AddEvent checks it on
        // every call and would otherwise drop the events.
        m_settings.ReserachUsageSituation = 1;
    }

    // Pops events in queue order until PopEvent reports none, leaving the queue empty; tests also
    // call it just to discard what was queued before.
    static Events Drain(CGAUsageSituation& usage)
    {
        Events out;
        std::wstring name, value;
        while (usage.PopEvent(name, value))
            out.emplace_back(name, value);
        return out;
    }
    // Returns the first event of that name. "<absent>" stands out in a failure message when the
    // event was never queued.
    static std::wstring ValueOf(const Events& events, const std::wstring& name)
    {
        for (const auto& e : events)
            if (e.first == name)
                return e.second;
        return L"<absent>";
    }

    CMgrSettingData m_settings;
};

// The OS text the collector is expected to build, "Linux/major/minor/patch", or empty when the
// kernel version cannot be read.
std::wstring ExpectedOsText()
{
    platform::sysinfo::KernelVersion v;
    if (!platform::sysinfo::GetKernelVersion(v))
        return L"";
    return L"Linux/" + std::to_wstring(v.major) + L"/" + std::to_wstring(v.minor) + L"/" + std::to_wstring(v.patch);
}

std::wstring ExpectedBrandModel()
{
    const auto b = platform::sysinfo::GetBrandModel();
    // Vendor and name joined by a space; the text is empty only when both parts are empty.
    return b.vendor.empty() && b.name.empty() ? L"" : b.vendor + L" " + b.name;
}

// The field initialisers show through: pen tool 1, pen colour 0 once, first background once,
// everything else zero. Start queues four records, then the exit records follow with UsageChange
// last. There are no ConDev records because no device or camera name is set, and the times are
// zero because the manual clock never moves.
TEST_F(CollectorTest, AFreshRunReportsTheInitialValuesInOrder)
{
    CGAUsageSituation usage(&m_settings);
    EXPECT_EQ(usage.m_nUsageMode, 0);
    EXPECT_EQ(usage.m_dwStartTick, 0u);
    EXPECT_EQ(usage.m_strEventName[0], CString(L"DevInfo_OS"));
    EXPECT_EQ(usage.m_strEventName[CGAUsageSituation::kBGType], CString(L"BG_Type"));
    usage.Start(1920, 1080, false);
    usage.ReportOnExit();
    const Events expected = {
        {L"DevInfo_OS", ExpectedOsText()},
        {L"DevInfo_BrandModel", ExpectedBrandModel()},
        {L"DevInfo_AppVersion", L"Varno Slatewise Ver.5.20(Win)"},
        {L"Func_WB_Resolution", L"1920/1080"},
        {L"UsageStatus", L"0/0"},
        {L"ActualDeviceUsage", L"0/0/0/0"},
        {L"OperateMode_Num", L"0/0/0"},
        {L"OperateMode_Time", L"0/0/0/0"},
        {L"Func_Num_Prints", L"0"},
        {L"Func_FullScrn_Capture", L"0"},
        {L"Func_Partial_Capture", L"0"},
        {L"Func_Area_Expand", L"0"},
        {L"Func_Shade", L"0"},
        {L"Func_SpotLight", L"0"},
        {L"Func_KeyBoard", L"0"},
        {L"Func_Paste", L"0"},
        {L"Func_Quick_Tool", L"0"},
        {L"Func_Pen_Tool", L"1"},
        {L"Func_HLighter_Tool", L"0"},
        {L"Func_Shape_Tool", L"0"},
        {L"Func_Eraser", L"0"},
        {L"Func_Text", L"0"},
        {L"Func_Pen_Color", L"1/0/0/0/0/0"},
        {L"Func_HLighter_Color", L"0/0/0/0/0/0"},
        {L"Func_Shape_Color", L"0/0/0/0/0/0"},
        {L"Func_Env_Setting", L"Standard/Horizontal/Circle/Don't Use/Open Quick ToolBar/Clear/16:9"},
        {L"Func_Env_Setting2", L"Whiteboard"},
        {L"Func_Camera", L"0/0/0/0"},
        {L"BG_Type", L"1/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0"},
        {L"UsageChange", L"0/0"},
    };
    EXPECT_EQ(Drain(usage), expected);
}

TEST_F(CollectorTest, ExitRecordsCarryWhatTheProgramCounted)
{
    CGAUsageSituation usage(&m_settings);
    usage.Start(1024, 768, false);
    usage.m_byAnnotationModified = 1;
    usage.m_nInputClass1 = 1;
    usage.m_nInputClass0 = 1;
    usage.m_strPenUnitName = L"VARNO_DEVICE_3";
    usage.m_strCameraName = L"Camlo-C";
    usage.m_nPrints = 3;
    usage.m_nText = 2;
    ++usage.m_nShapeColor[5];
    usage.m_nCameraOpen = 4;
    m_settings.LaunchModeChangeMarkA = 1;
    usage.ReportPageCount(7);
    usage.AddEvent(L"Func_Import_FileExt", L".iwb");
    // This Drain discards the start records, the page count and the file type, so only exit
    // records remain.
    Drain(usage);
    usage.ReportOnExit();
    const Events events = Drain(usage);
    ASSERT_GE(events.size(), 6u);
    EXPECT_EQ(events[0], (std::pair<std::wstring, std::wstring>{L"UsageStatus", L"1/0"}));
    // Input classes are listed 1, 2, 3, 0, so classes 1 and 0 give 1/0/0/1.
    EXPECT_EQ(events[1], (std::pair<std::wstring, std::wstring>{L"ActualDeviceUsage", L"1/0/0/1"}));
    EXPECT_EQ(events[2], (std::pair<std::wstring, std::wstring>{L"ConDev_USB_KEX", L"VARNO_DEVICE_3"}));
    EXPECT_EQ(events[3], (std::pair<std::wstring, std::wstring>{L"ConDev_Camera", L"Camlo-C"}));
    EXPECT_EQ(events[4].first, L"OperateMode_Num");
    // 28 is the 26 exit records of a plain run plus the two ConDev records, which appear because
    // both names are set.
    EXPECT_EQ(events.size(), 28u);
    EXPECT_EQ(ValueOf(events, L"Func_Num_Prints"), L"3");
    EXPECT_EQ(ValueOf(events, L"Func_Text"), L"2");
    EXPECT_EQ(ValueOf(events, L"Func_Shape_Color"), L"0/0/0/0/0/1");
    EXPECT_EQ(ValueOf(events, L"Func_Camera"), L"0/0/0/4");
    // LaunchModeChangeMarkA was set on the settings after Start and still shows as the first
    // field, so it is read at exit.
    EXPECT_EQ(ValueOf(events, L"UsageChange"), L"1/0");
}

TEST_F(CollectorTest, PageCountsAndFileTypesAreQueuedWhenTheyHappen)
{
    CGAUsageSituation usage(&m_settings);
    // Without Start, these events are queued at once and in call order.
    usage.ReportPageCount(12);
    usage.AddEvent(L"Func_Export_FileExt", L".kwf2");
    const Events expected = {{L"Func_WBPageNum", L"12"}, {L"Func_Export_FileExt", L".kwf2"}};
    EXPECT_EQ(Drain(usage), expected);
}

TEST_F(CollectorTest, AnnotationStartThenSeventySecondsInMouseMode)
{
    CGAUsageSituation usage(&m_settings);
    // Start(false) runs annotation mode for 20 s, then mouse mode for 70.4 s, which counts as 70
    // whole seconds. Times are whiteboard/annotation/mouse/total, so 0/20/70/90. Entries count
    // only the switch to mouse, not the starting mode.
    usage.Start(1920, 1080, false);
    platform::clock::Advance(20000);
    usage.EnterMouseMode();
    platform::clock::Advance(70400);
    usage.ReportOnExit();
    const Events events = Drain(usage);
    EXPECT_EQ(ValueOf(events, L"OperateMode_Num"), L"0/0/1");
    EXPECT_EQ(ValueOf(events, L"OperateMode_Time"), L"0/20/70/90");
    EXPECT_EQ(usage.m_nMouseTime, 70u);
}

TEST_F(CollectorTest, TotalsOverThreeHoursAreCappedAndKeptCapped)
{
    CGAUsageSituation usage(&m_settings);
    // Four hours, or 14400 s, in whiteboard mode are capped at 10800, and the total is 10800 + 30
    // = 10830. The stored field keeps the capped value. Unlike the annotation start above,
    // starting in whiteboard counts one whiteboard entry.
    usage.Start(1920, 1080, true);
    platform::clock::Advance(4ull * 3600 * 1000);
    usage.EnterAnnotationMode();
    platform::clock::Advance(30000);
    usage.ReportOnExit();
    const Events events = Drain(usage);
    EXPECT_EQ(ValueOf(events, L"OperateMode_Num"), L"1/1/0");
    EXPECT_EQ(ValueOf(events, L"OperateMode_Time"), L"10800/30/0/10830");
    EXPECT_EQ(usage.m_nWhiteboardTime, 10800u);
}

TEST_F(CollectorTest, ReenteringTheRunningModeCountsNothingButRestartsTheInterval)
{
    CGAUsageSituation usage(&m_settings);
    // After 5500 ms the 32-bit tick is 3000, and the unsigned difference is still 5500, or 5 s.
    // Re-entering adds 7 s from 7600 ms for a total of 12, since each interval drops its own
    // fraction (500 ms, then 600 ms). The entry count stays 0.
    platform::clock::UseManualClock(0xFFFFFFFFull - 2500); // the interval spans the tick count's wrap
    usage.Start(1920, 1080, false);
    platform::clock::Advance(5500);
    usage.EnterAnnotationMode();
    EXPECT_EQ(usage.m_dwStartTick, GetTickCount());
    EXPECT_EQ(usage.m_nAnnotationTime, 5u);
    platform::clock::Advance(7600);
    usage.EnterAnnotationMode();
    EXPECT_EQ(usage.m_nAnnotationCount, 0u);
    EXPECT_EQ(usage.m_nAnnotationTime, 12u);
}

TEST_F(CollectorTest, SettingsTextsAndTheirWriteBacks)
{
    struct Case {
        int toolBarSize, orientation, spotlight, slideshow, rightClick, autoClear, camera, launch;
        const wchar_t* env;
        const wchar_t* env2;
        int storedSize, storedOrientation, storedSpotlight;
    } cases[] = {
        {0, 1, 1, 0, 1, 0, 1, 0, L"Small/Vertical/Square/Use/Switch between Pen and Eraser/Don't Clear/4:3",
         L"Annotation", 0, 1, 1},
        {1, 0, 0, 1, 2, 1, 0, 1, L"Standard/Horizontal/Circle/Don't Use/Switch to Mouse Mode/Clear/16:9", L"Whiteboard",
         1, 0, 0},
        {5, 9, -1, 3, 3, 7, 2, 2, L"Standard/Horizontal/Circle/Don't Use/Off/Clear/4:3", L"Whiteboard", 1, 0, 0},
        {1, 0, 0, 1, 4, 1, 0, 2, L"Standard/Horizontal/Circle/Don't Use/Clear Screen/Clear/16:9", L"Whiteboard", 1, 0,
         0},
        {1, 0, 0, 1, 9, 1, 0, 2, L"Standard/Horizontal/Circle/Don't Use/Off/Clear/16:9", L"Whiteboard", 1, 0, 0},
    };
    // Each case builds a fresh collector after setting the options, since ReportOnExit reads them.
    // Case three's out-of-range size 5, orientation 9 and spotlight -1 are reported as
    // Standard/Horizontal/Circle and written back as 1, 0, 0. Right-click values 3 and 9 give
    // "Off", and camera ratio 2 and launch mode 2 read like 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "right click " << c.rightClick << ", size " << c.toolBarSize);
        m_settings.ToolBarSize = c.toolBarSize;
        m_settings.ToolBarOrientation = c.orientation;
        m_settings.SpotlightShape = c.spotlight;
        m_settings.UseSlideshowTool = c.slideshow;
        m_settings.RightClickBehavior = c.rightClick;
        m_settings.AutoClearScreen = c.autoClear;
        m_settings.CameraAspectRatio = c.camera;
        m_settings.LaunchMode = c.launch;
        CGAUsageSituation usage(&m_settings);
        usage.ReportOnExit();
        const Events events = Drain(usage);
        EXPECT_EQ(ValueOf(events, L"Func_Env_Setting"), c.env);
        EXPECT_EQ(ValueOf(events, L"Func_Env_Setting2"), c.env2);
        EXPECT_EQ(m_settings.ToolBarSize, c.storedSize);
        EXPECT_EQ(m_settings.ToolBarOrientation, c.storedOrientation);
        EXPECT_EQ(m_settings.SpotlightShape, c.storedSpotlight);
    }
}

TEST_F(CollectorTest, BackgroundChoicesCountByKindAndColour)
{
    struct Case {
        int kind;
        DWORD color;
        int counter;
    } cases[] = {
        {0, 0xFFFFFFFF, 0}, {0, 0xFF000000, 6}, {0, 0xFF05300A, 12}, {0, 0xFF123456, -1}, {1, 0, 1},
        {5, 0, 5},          {6, 0, 7},          {10, 0, 11},         {11, 0, 13},         {15, 0, 17},
        {16, 0, 18},        {17, 0, 19},        {18, 0, 20},         {19, 0, -1},         {-1, 0, -1},
    };
    CGAUsageSituation usage(&m_settings);
    UINT expected[21] = {1};
    // Kind 0 counts by colour: three colours go to counters 0, 6 and 12, any other to none. Kinds
    // 1 to 5 keep their number, 6 to 10 move up one and 11 to 18 up two, which leaves 6 and 12 to
    // kind 0. Kinds 19 and -1 count nothing. The expected array starts at {1} like the collector,
    // so counter 0 ends at 2.
    for (const Case& c : cases) {
        EXPECT_EQ(CGAUsageSituation::BackgroundCounterIndex(c.kind, c.color), c.counter) << c.kind;
        usage.CountBackground(c.kind, c.color);
        if (c.counter >= 0)
            ++expected[c.counter];
    }
    std::wstring joined;
    for (int i = 0; i < 21; ++i)
        joined += (i ? L"/" : L"") + std::to_wstring(expected[i]);
    usage.ReportOnExit();
    EXPECT_EQ(ValueOf(Drain(usage), L"BG_Type"), joined);
    EXPECT_EQ(joined, L"2/1/0/0/0/1/1/1/0/0/0/1/1/1/0/0/0/1/1/1/1");
}

class AgentIdentifierTest : public CollectorTest {
  protected:
    // Raw bytes of the identifier value, at most 1024 and trimmed to the size the read returns.
    // Returns nullopt when the key is missing, the read fails or the value is not REG_SZ.
    static std::optional<std::string> StoredBytes()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, SLW_AGENT_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        DWORD type = 0, size = 1024;
        std::string data(size, '\0');
        const LONG rc =
            RegQueryValueExW(key, SLW_AGENT_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS || type != REG_SZ)
            return std::nullopt;
        data.resize(size);
        return data;
    }
};

TEST_F(AgentIdentifierTest, CreatedOnceThenSharedByTheNextCollector)
{
    // The first collector creates and stores the identifier. The pattern is the version-4 GUID
    // form: the 13th hex digit is 4 and the 17th is 8 to b. The 72 bytes are 36 characters of two
    // UTF-16 bytes each. A second collector reads back the same text.
    std::string first;
    {
        CGAUsageSituation usage(&m_settings);
        first = usage.GetClientId();
    }
    EXPECT_TRUE(
        std::regex_match(first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << first;
    const auto stored = StoredBytes();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 72u) << "36 characters, no terminator";
    EXPECT_EQ(Utf16LEBytesToWide(stored->data(), stored->size()), Utf8ToWide(first));

    CGAUsageSituation again(&m_settings);
    EXPECT_EQ(again.GetClientId(), first);
    EXPECT_EQ(again.GetAgentIdentifier(), CString(Utf8ToWide(first)));
}

TEST_F(AgentIdentifierTest, AnExistingValueIsUsedUnchecked)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SLW_AGENT_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // 10 characters plus the terminator make 22 bytes. The collector returns the text without the
    // terminator, does not check its form and leaves the stored bytes as they were.
    const std::string data = WideToUtf16LEBytes(std::wstring(L"not-a-guid") + L'\0');
    ASSERT_EQ(RegSetValueExW(key, SLW_AGENT_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
    CGAUsageSituation usage(&m_settings);
    EXPECT_EQ(usage.GetClientId(), "not-a-guid");
    EXPECT_EQ(StoredBytes(), data);
}

TEST_F(AgentIdentifierTest, AKeyThatCannotBeCreatedGivesAllZeros)
{
    {
        // With registry writes failing, the identifier falls back to the all-zero GUID form; the
        // fault ends with the scope, before the check that nothing was stored.
        platform::fault::ScopedFault fault("registry-write");
        CGAUsageSituation usage(&m_settings);
        EXPECT_EQ(usage.GetClientId(), "00000000-0000-0000-0000-000000000000");
    }
    EXPECT_FALSE(StoredBytes());
}

} // namespace
} // namespace usagetest
