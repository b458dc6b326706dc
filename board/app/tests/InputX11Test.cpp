// The main dialog's input devices on a real X display: XTest input reaches the per-device state machine as the
// device that names nothing, at screen positions, and a change of the device hierarchy runs the device refresh
// 500 ms later.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/app/SLW300Dlg.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "platform/gdi/Resources.h"
#include "platform/input/Sources.h"
#include "platform/window/Clock.h"
#include "platform/window/tests/X11Env.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace slwtest;
namespace wt = platform::window::testing;

const auto* g_env = RegisterX11Env();

class ContactDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    void RefreshInputDevices() override { ++refreshes; }
    void OnPenDown(int device, POINT point, int, int) override { events.push_back({'d', device, point}); }
    void OnPenMove(int device, POINT point) override { events.push_back({'m', device, point}); }
    void OnPenUp(int device, POINT point) override { events.push_back({'u', device, point}); }
    struct Event {
        char kind;
        int device;
        POINT point;
    };
    std::vector<Event> events;
    int refreshes = 0;
};

UINT DeviceCount()
{
    UINT count = 0;
    GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST));
    return count;
}

// Pumps until the condition holds, at most a few seconds: the source runs on a thread of its own.
bool PumpWhile(const std::function<bool()>& waiting)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waiting()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wt::PumpMessages();
        std::this_thread::yield();
    }
    wt::PumpMessages();
    return true;
}

}  // namespace

TEST(InputX11Test, XTestInputIsTheNullDeviceAndAHierarchyChangeRefreshesTheDevices)
{
    platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
    platform::clock::UseManualClock(1000);
    Display* d = TestDpy();
    CMgrSettingData settings;
    settings.LaunchMode = 0;
    settings.LastCheckedPrivacyStatementVersion = 1;
    settings.LastReserachUsageSituationVersion = 1;
    CMgrLanguage language;
    language.LoadDefaultTexts();
    MainDialogContext context{&settings, &language, nullptr, nullptr};
    auto dialog = std::make_unique<ContactDialog>(context);
    ASSERT_TRUE(dialog->CreateModeless());
    wt::PumpMessages();
    ContactDialog& dlg = *dialog;
    ASSERT_GT(DeviceCount(), 0u) << "the XInput2 source lists the server's devices";
    dlg.m_bInputBlockedStartup = 0;
    dlg.m_nMouseState = 0;
    dlg.m_nMode = 0;
    dlg.m_nScreen = 0;
    dlg.refreshes = 0;
    KillTimer(dlg.m_hWnd, 2);

    auto has = [&](char kind) {
        for (const auto& e : dlg.events)
            if (e.kind == kind)
                return true;
        return false;
    };
    // Each event is read before the next is sent, as a person's come apart.
    XTestFakeMotionEvent(d, -1, 300, 200, CurrentTime);
    XSync(d, False);
    ASSERT_TRUE(PumpWhile([&] { return !has('m'); })) << "the move arrived";
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    ASSERT_TRUE(PumpWhile([&] { return !has('d'); })) << "the press arrived";
    XTestFakeMotionEvent(d, -1, 320, 210, CurrentTime);
    XSync(d, False);
    ASSERT_TRUE(PumpWhile([&] { return dlg.events.back().point.x != 320; })) << "the second move arrived";
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    ASSERT_TRUE(PumpWhile([&] { return !has('u'); })) << "the release arrived";
    std::vector<ContactDialog::Event> presses;
    for (const auto& e : dlg.events)
        if (e.kind != 'm')
            presses.push_back(e);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].kind, 'd');
    EXPECT_EQ(presses[0].point.x, 300);
    EXPECT_EQ(presses[0].point.y, 200);
    EXPECT_EQ(presses[1].point.x, 320);
    EXPECT_EQ(presses[1].point.y, 210);
    ASSERT_GE(presses[0].device, 0);
    EXPECT_EQ(dlg.m_arrDevices[presses[0].device]->m_strKey, CString(kNullDeviceKey));

    // A new master device brings its own pointer: the device list changes and the refresh follows 500 ms later.
    const UINT before = DeviceCount();
    XIAddMasterInfo add{};
    add.type = XIAddMaster;
    add.name = const_cast<char*>("second");
    add.send_core = True;
    add.enable = True;
    XIChangeHierarchy(d, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1);
    XSync(d, False);
    ASSERT_TRUE(PumpWhile([&] { return DeviceCount() <= before; }));
    wt::PumpMessages();
    EXPECT_EQ(dlg.refreshes, 0);
    platform::clock::Advance(499);
    wt::PumpMessages();
    EXPECT_EQ(dlg.refreshes, 0);
    platform::clock::Advance(1);
    wt::PumpMessages();
    EXPECT_GE(dlg.refreshes, 1);

    dialog->DestroyWindow();
    dialog.reset();
    wt::PumpMessages();
    platform::clock::UseRealClock();
}
