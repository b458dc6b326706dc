// The adapter list, the desktop area with its device mapping, and the monitor list helpers.
#include <gtest/gtest.h>

#include "board/services/DesktopArea.h"
#include "board/services/MonitorList.h"
#include "platform/window/Clock.h"
#include "platform/window/Testing.h"

namespace {

using platform::display::DisplayDesc;

// Builds a display description from a rectangle and flags. By default the display is attached and
// not mirroring.
DisplayDesc Disp(RECT r, bool primary, bool attached = true, bool mirroring = false)
{
    DisplayDesc d;
    d.rect = r;
    d.primary = primary;
    d.attached = attached;
    d.mirroring = mirroring;
    return d;
}

class DisplayServicesTest : public ::testing::Test {
protected:
    // Clears the installed display layout and the function lookup, so no test sees another test's
    // displays.
    void TearDown() override
    {
        platform::display::ResetDisplays();
        CDisplayDeviceList::SetFunctionLookup(nullptr);
    }
};

TEST_F(DisplayServicesTest, DesktopAreaAndDeviceMappingFollowTheDisplayLayout)
{
    struct Case {
        const char* name;
        std::vector<DisplayDesc> displays;
        RECT desktop;
        RECT primary;
        // Each triple is a device value, a display selection and the x expected from MapDeviceX.
        std::vector<std::tuple<int, int, int>> mapX;  // value, selection, expected x
    };
    // In the last two cases the expected x values are measured from the primary's left edge. The
    // desktop starting at 0 with the primary at 1920 turns value 0 into 0 − 1920 = −1920, and
    // value 65535 with selection 2 into 3840 − 1920 = 1920.
    const std::vector<Case> cases = {
        {"side by side",
         {Disp({0, 0, 1920, 1080}, true), Disp({1920, 0, 3840, 1080}, false)},
         {0, 0, 3840, 1080},
         {0, 0, 1920, 1080},
         {{65535, 0, 1920}, {65535, 1, 1920}, {65535, 2, 3840}, {65535, -1, 3840}, {0, 1, 0}, {32767, 0, 1919}}},
        {"second display left of the primary",
         {Disp({-1280, 0, 0, 1024}, false), Disp({0, 0, 1920, 1080}, true)},
         {-1280, 0, 1920, 1080},
         {0, 0, 1920, 1080},
         {{0, 0, -1280}, {65535, 2, 1920}}},
        {"mirror and detached adapters add nothing",
         {Disp({0, 0, 1920, 1080}, true), Disp({0, 0, 1024, 768}, false, true, true), Disp({}, false, false)},
         {0, 0, 1920, 1080},
         {0, 0, 1920, 1080},
         {{65535, 0, 1920}}},
        {"primary away from the origin",
         {Disp({1920, 0, 3840, 1080}, true), Disp({0, 0, 1920, 1080}, false)},
         {0, 0, 3840, 1080},
         {1920, 0, 3840, 1080},
         {{0, 0, -1920}, {65535, 2, 1920}}},
    };
    // A new layout is installed for each case, and a fresh area reads it in Refresh.
    for (const auto& c : cases) {
        platform::display::SetDisplays(c.displays);
        CDesktopArea area;
        area.Refresh();
        EXPECT_EQ(area.m_rcDesktop, c.desktop) << c.name;
        EXPECT_EQ(area.m_rcPrimary, c.primary) << c.name;
        for (auto [value, selection, expected] : c.mapX)
            EXPECT_EQ(area.MapDeviceX(value, selection), expected) << c.name << " value " << value << " sel " << selection;
    }
}

TEST_F(DisplayServicesTest, AdapterListKeepsDetachedAdaptersWithZeroSize)
{
    // A primary display, a mirroring adapter and a detached adapter with an empty rectangle.
    platform::display::SetDisplays(
        {Disp({0, 0, 1920, 1080}, true), Disp({0, 0, 800, 600}, false, true, true), Disp({}, false, false)});
    CDisplayDeviceList list;
    EXPECT_TRUE(list.Refresh());
    ASSERT_EQ(list.GetCount(), 2) << "the mirroring driver adds no record";
    EXPECT_EQ(list.GetAt(0)->primary, 1);
    EXPECT_EQ(list.GetAt(0)->width, 1920);
    EXPECT_EQ(list.GetAt(1)->primary, 0);
    // The detached adapter keeps its record but reports zero width and height.
    EXPECT_EQ(list.GetAt(1)->width, 0);
    EXPECT_EQ(list.GetAt(1)->height, 0);
    // m_hUser32 is null again once Refresh returns.
    EXPECT_EQ(list.m_hUser32, nullptr) << "the library is let go after each refresh";
    // A second refresh replaces the records, so the count stays at 2 instead of doubling.
    EXPECT_TRUE(list.Refresh());
    EXPECT_EQ(list.GetCount(), 2) << "a refresh replaces the records";
}

TEST_F(DisplayServicesTest, WithoutDisplayFunctionsEverythingMapsToZero)
{
    // A lookup that yields empty DisplayFunctions leaves the area with zero rectangles, so every
    // device value maps to 0. TearDown restores the lookup.
    CDisplayDeviceList::SetFunctionLookup([] { return CDisplayDeviceList::DisplayFunctions{}; });
    CDesktopArea area;
    area.Refresh();
    EXPECT_EQ(area.m_rcDesktop, RECT{});
    EXPECT_EQ(area.m_rcPrimary, RECT{});
    for (int v : {0, 1000, 65535})
        EXPECT_EQ(area.MapDeviceX(v, 0), 0);
}

TEST_F(DisplayServicesTest, MonitorListHelpers)
{
    platform::display::SetDisplays({Disp({0, 0, 1920, 1080}, true), Disp({-1280, 0, 0, 1024}, false)});
    CMonitorInfoArray list;
    // MonitorEnumProc receives the list through the LPARAM and appends one entry per monitor.
    EnumDisplayMonitors(nullptr, nullptr, MonitorEnumProc, reinterpret_cast<LPARAM>(&list));
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0].cbSize, static_cast<DWORD>(SLW_MONITORINFOEXW_CB));
    // A null monitor still returns TRUE, so enumeration goes on, but it adds nothing.
    EXPECT_TRUE(MonitorEnumProc(nullptr, nullptr, nullptr, reinterpret_cast<LPARAM>(&list)));
    EXPECT_EQ(list.GetSize(), 2) << "a null monitor adds nothing";

    struct Case {
        POINT pt;
        int index;
    };
    // Monitor rectangles are half-open. x 1920 lies past the primary's right edge, and y 1024 lies
    // past the left monitor's bottom edge, so both points miss.
    for (const Case& c : {Case{{-1, 10}, 1}, Case{{0, 0}, 0}, Case{{1919, 1079}, 0}, Case{{1920, 0}, -1},
                          Case{{-1280, 1024}, -1}, Case{{-1280, 1023}, 1}}) {
        MONITORINFOEXW out{};
        // 77 is a marker that shows the output is left untouched on a miss.
        out.dwFlags = 77;
        EXPECT_EQ(FindMonitorFromPoint(list, c.pt, out), c.index) << c.pt.x << "," << c.pt.y;
        if (c.index < 0)
            EXPECT_EQ(out.dwFlags, 77u) << "untouched when no monitor holds the point";
        else
            EXPECT_EQ(out.rcMonitor, list[c.index].rcMonitor);
    }

    // The target starts with three entries and ends with two, so the copy replaces the target's
    // contents rather than adding to them.
    CMonitorInfoArray copy;
    copy.Add(list[1]);
    copy.Add(list[1]);
    copy.Add(list[1]);
    EXPECT_TRUE(CopyMonitorList(&list, &copy));
    ASSERT_EQ(copy.GetSize(), 2);
    EXPECT_EQ(copy[1].rcMonitor.left, -1280);
    // A null target is refused with false.
    EXPECT_FALSE(CopyMonitorList(&list, nullptr));
}

// A window procedure that passes every message to DefWindowProcW.
LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST_F(DisplayServicesTest, WindowClassSearchIsExactAndCaseSensitive)
{
    WNDCLASSEXW wc;
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = L"OperationStatusWindow";
    RegisterClassExW(&wc);
    HWND a = CreateWindowExW(0, L"OperationStatusWindow", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExW(0, L"OperationStatusWindow", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        const wchar_t* name;
        size_t found;
    };
    // Only the exact, case-matching class name finds the two windows. A lower-case spelling or a
    // prefix finds none.
    for (const Case& c : {Case{L"OperationStatusWindow", 2}, Case{L"operationstatuswindow", 0},
                          Case{L"OperationStatus", 0}}) {
        CArray<HWND, const HWND&> result;
        WINDOW_CLASS_SEARCH request;
        wcsncpy(request.className, c.name, 2047);
        request.result = &result;
        // EnumWindows returns TRUE because the callback never asks it to stop.
        EXPECT_TRUE(EnumWindows(EnumWindowsByClassProc, reinterpret_cast<LPARAM>(&request)));
        EXPECT_EQ(static_cast<size_t>(result.GetSize()), c.found) << c.name;
    }
    WINDOW_CLASS_SEARCH noList;
    // A request without a result list, or no request at all, makes the callback return FALSE.
    EXPECT_FALSE(EnumWindowsByClassProc(a, reinterpret_cast<LPARAM>(&noList)));
    EXPECT_FALSE(EnumWindowsByClassProc(a, 0));
    DestroyWindow(a);
    DestroyWindow(b);
}

}  // namespace
