// The configurable display list behind the display and monitor functions.
#include <atomic>
#include <cwchar>
#include <thread>

#include "platform/window/Screen.h"
#include "platform/window/tests/TestWindow.h"

using namespace slwtest;
using platform::display::DisplayDesc;

namespace {

// Builds a display description. By default it is attached, not mirroring, and at 96 dpi.
DisplayDesc Disp(RECT r, bool primary, bool attached = true, bool mirroring = false, int dpi = 96)
{
    DisplayDesc d;
    d.rect = r;
    d.primary = primary;
    d.attached = attached;
    d.mirroring = mirroring;
    d.dpi = dpi;
    return d;
}

class DisplayTest : public WindowTest {};

TEST_F(DisplayTest, AdaptersListEveryDeviceWithItsFlagsAndCurrentMode)
{
    // Four devices: the primary, one left of it, a mirroring device, and a detached one with an
    // empty rectangle.
    platform::display::SetDisplays({Disp({0, 0, 1920, 1080}, true), Disp({-1280, 0, 0, 1024}, false),
                                    Disp({0, 0, 800, 600}, false, true, true), Disp({}, false, false)});
    struct Row {
        DWORD index;
        DWORD flags;
        bool hasMode;
        LONG x, w;
    };
    // The detached device reports no state flags and has no current mode.
    const Row rows[] = {
        {0, DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE, true, 0, 1920},
        {1, DISPLAY_DEVICE_ATTACHED_TO_DESKTOP, true, -1280, 1280},
        {2, DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_MIRRORING_DRIVER, true, 0, 800},
        {3, 0, false, 0, 0},
    };
    for (const auto& row : rows) {
        DISPLAY_DEVICEW dd;
        dd.cb = SLW_DISPLAY_DEVICEW_CB;
        ASSERT_TRUE(EnumDisplayDevicesW(nullptr, row.index, &dd, 0));
        EXPECT_EQ(dd.StateFlags, row.flags) << row.index;
        DEVMODEW dm{};
        dm.dmSize = SLW_DEVMODEW_CB;
        EXPECT_EQ(EnumDisplaySettingsExW(dd.DeviceName, ENUM_CURRENT_SETTINGS, &dm, EDS_RAWMODE) != FALSE,
                  row.hasMode)
            << row.index;
        if (row.hasMode) {
            EXPECT_EQ(dm.dmPosition.x, row.x);
            EXPECT_EQ(static_cast<LONG>(dm.dmPelsWidth), row.w);
        }
    }
    DISPLAY_DEVICEW dd;
    dd.cb = sizeof(dd);
    // Index 4 lies past the four devices, so enumeration stops with FALSE.
    EXPECT_FALSE(EnumDisplayDevicesW(nullptr, 4, &dd, 0));
}

TEST_F(DisplayTest, MonitorsIncludingOneLeftOfThePrimary)
{
    platform::display::SetDisplays({Disp({0, 0, 1920, 1080}, true), Disp({-1280, 0, 0, 1024}, false, true, false, 144)});
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1280);
    // The virtual screen spans -1280 to 1920, which is 3200 pixels. SM_CXSCREEN stays the
    // primary's 1920.
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    struct Case {
        POINT pt;
        DWORD flags;
        // 1 is a usable sentinel because neither monitor has its left edge at 1.
        LONG expectedLeft;  // 1 = no monitor
    };
    const Case cases[] = {
        {{-1, 500}, MONITOR_DEFAULTTONULL, -1280},
        {{0, 0}, MONITOR_DEFAULTTONULL, 0},
        {{1919, 1079}, MONITOR_DEFAULTTONULL, 0},
        {{1920, 10}, MONITOR_DEFAULTTONULL, 1},       // right edge is outside
        {{-100, 1050}, MONITOR_DEFAULTTONULL, 1},     // below the shorter left monitor
        {{-100, 1050}, MONITOR_DEFAULTTONEAREST, -1280},
        {{5000, 5000}, MONITOR_DEFAULTTOPRIMARY, 0},
    };
    for (const auto& c : cases) {
        HMONITOR m = MonitorFromPoint(c.pt, c.flags);
        if (c.expectedLeft == 1) {
            EXPECT_EQ(m, nullptr) << c.pt.x << "," << c.pt.y;
            continue;
        }
        MONITORINFOEXW mi;
        mi.cbSize = SLW_MONITORINFOEXW_CB;
        ASSERT_TRUE(GetMonitorInfoW(m, &mi)) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(mi.rcMonitor.left, c.expectedLeft) << c.pt.x << "," << c.pt.y;
        // The primary flag is set exactly for the monitor whose left edge is 0.
        EXPECT_EQ((mi.dwFlags & MONITORINFOF_PRIMARY) != 0, c.expectedLeft == 0);
        EXPECT_EQ(std::wcsncmp(mi.szDevice, L"\\\\.\\DISPLAY", 11), 0);
    }
    std::vector<RECT> seen;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT r, LPARAM l) -> BOOL {
            reinterpret_cast<std::vector<RECT>*>(l)->push_back(*r);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    ASSERT_EQ(seen.size(), 2u);
    // Enumeration follows the order given to SetDisplays, so the left monitor comes second.
    EXPECT_EQ(seen[1].left, -1280);
    // The left monitor's 144 dpi does not change the screen dpi.
    EXPECT_EQ(platform::display::ScreenDpi(), 96) << "the screen reports the primary display's dpi";
}

TEST_F(DisplayTest, WindowsAreOnTheMonitorTheyOverlapMost)
{
    platform::display::SetDisplays({Disp({0, 0, 1920, 1080}, true), Disp({1920, 0, 3840, 1080}, false)});
    HWND h = Make({1800, 100, 2100, 200});  // 120 pixels on the primary, 180 on the second
    MONITORINFO mi;
    mi.cbSize = sizeof(mi);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONULL), &mi));
    EXPECT_EQ(mi.rcMonitor.left, 1920);
    // 1040 is 1080 minus 40 pixels kept for a task bar.
    EXPECT_EQ(mi.rcWork.bottom, 1040) << "the default work area leaves room for a task bar";
}

TEST_F(DisplayTest, ChangingTheLayoutPostsDisplayChangeToTopLevelWindows)
{
    HWND h = Make({0, 0, 10, 10});
    // The second argument asks for the layout change to be announced. Pumping then delivers the
    // posted WM_DISPLAYCHANGE, whose lParam carries width and height.
    platform::display::SetDisplays({Disp({0, 0, 1280, 720}, true)}, true);
    platform::window::testing::PumpMessages();
    bool seen = false;
    for (const auto& s : Taken())
        if (s.hwnd == h && s.msg == WM_DISPLAYCHANGE) {
            seen = true;
            EXPECT_EQ(LOWORD(s.lParam), 1280);
            EXPECT_EQ(HIWORD(s.lParam), 720);
        }
    EXPECT_TRUE(seen);
}

TEST_F(DisplayTest, ScreenComposedOnOneThreadWhileAnotherSeesTheDisplayChangeSize)
{
    // Two message loops compose the screen; a display change seen by one retires the drawing layer's screen
    // bitmap that the other is writing.
    const auto Small = [](int width) { return Disp({0, 0, width, 48}, true); };
    platform::display::SetDisplays({Small(64)});
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    std::thread composer([&] {
        started = true;
        while (!stop.load())
            platform::screen::Compose();
    });
    // Spinning until the thread runs makes the two compositions overlap.
    while (!started.load()) {
    }
    for (int i = 0; i < 5000; ++i) {
        // The width alternates between 64 and 65 on every pass, so each call changes the display
        // size while the other thread composes.
        platform::display::SetDisplays({Small(64 + i % 2)});
        platform::screen::Compose();
    }
    stop = true;
    composer.join();
    // Restores the default displays and composes once more with the new layout.
    platform::display::ResetDisplays();
    platform::screen::Compose();
}

}  // namespace
