// The main dialog's links to the world outside its panels, headless: the presentation program's show events and
// the slide-show bar's commands, the projector link's device notices, and the camera command with the session
// and power notices the camera window takes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "board/app/SLW300Dlg.h"
#include "board/app/tests/MainDialogFixture.h"
#include "board/panels/ToolBoxButton.h"
#include "board/slideshow/PresentationEvents.h"
#include "board/slideshow/SlideShowSeams.h"
#include "platform/camera/CameraDevices.h"
#include "platform/hid/DeviceNotify.h"
#include "platform/hid/testing/FakeHidSet.h"
#include "platform/window/Screen.h"
#include "platform/window/SessionNotify.h"

namespace {

namespace wt = platform::window::testing;

// The presentation program's event source: keeps the sink it was given.
struct FakeEventSource : IPresentationEventSource {
    static inline FakeEventSource* current = nullptr;
    IPresentationEvents* sink = nullptr;
    BOOL Advise(IPresentationEvents* s, DWORD* cookie) override
    {
        sink = s;
        *cookie = 7;
        return TRUE;
    }
    void Unadvise(DWORD) override { sink = nullptr; }
    void Release() override {}
};

// slwshow answering as a running presentation program; the worker thread's calls are recorded.
struct FakeShowLibrary : ISlideShowLibrary {
    int GetOfficeVersionCore() override { return 16; }
    int SlideShowControlCore(int command, int, COLORREF) override
    {
        std::lock_guard<std::mutex> lock(mx);
        commands.push_back(command);
        cv.notify_all();
        return 1;
    }
    // The worker disables and enables the bar, which waits for this thread: pumps while it waits (bounded).
    bool WaitForCommands(size_t n)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            platform::window::testing::PumpMessages();
            std::unique_lock<std::mutex> lock(mx);
            if (cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return commands.size() >= n; }))
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
        }
    }
    std::vector<int> Commands()
    {
        std::lock_guard<std::mutex> lock(mx);
        return commands;
    }
    std::mutex mx;
    std::condition_variable cv;
    std::vector<int> commands;
};

struct NoLang : ISlwLang {
    void Ordinal1() override {}
    void Ordinal2() override {}
    void Ordinal4(int) override {}
};

struct KeyLog : IKeyboardInput {
    struct Key {
        WORD vk;
        DWORD flags;
        uint64_t ms;
    };
    UINT SendKey(WORD vk, WORD, DWORD flags) override
    {
        keys.push_back({vk, flags, platform::clock::NowMs()});
        return 1;
    }
    std::vector<Key> keys;
};

// The check messages of a mode change answer at once.
class LinksDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    INT_PTR RunCheckMessage(CDlgDrawingCheckMsg&) override { return IDOK; }
};

class ShellLinksTest : public MainDialogTest<LinksDialog> {
protected:
    const char* TempPrefix() const override { return "shell-links-test"; }
    void SetUp() override
    {
        MainDialogTest::SetUp();
        FakeEventSource::current = &m_source;
        SetPresentationEventSourceFactory([]() -> IPresentationEventSource* { return FakeEventSource::current; });
        SetSlideShowLibrary(&m_library);
        SetSlwLang(&m_lang);
        SetKeyboardInput(&m_keys);
    }
    void TearDown() override
    {
        MainDialogTest::TearDown();
        m_link.Disconnect();
        SetPresentationEventSourceFactory(nullptr);
        FakeEventSource::current = nullptr;
        SetSlideShowLibrary(nullptr);
        SetSlwLang(nullptr);
        SetKeyboardInput(nullptr);
        if (m_show)
            ::DestroyWindow(m_show);
    }
    // The application connects its link before the dialog exists; the dialog points the sink at itself.
    void BeforeCreate(LinksDialog& dialog) override
    {
        ASSERT_TRUE(m_link.Connect(nullptr));
        dialog.m_pPresentationLink = &m_link;
    }
    void PumpUntilIdle(LinksDialog& d)
    {
        while (d.m_dlgSlideShow.m_control.IsBusy())
            wt::PumpMessages();
        wt::PumpMessages();
    }

    FakeEventSource m_source;
    CPowerPointEventLink m_link;
    FakeShowLibrary m_library;
    NoLang m_lang;
    KeyLog m_keys;
    HWND m_show = nullptr;
};

TEST_F(ShellLinksTest, TheShowsEventsShowTheBarAndItsCommandsDriveTheShow)
{
    m_settings.UseSlideshowTool = 0;
    LinksDialog& d = Start();
    ASSERT_TRUE(m_source.sink);
    ASSERT_EQ(d.GetScreenKind(), 0);
    const RECT showRect{100, 50, 1100, 650};
    m_show = wt::CreateForeignWindow(L"screenClass", L"Slide Show", showRect);

    // The program's SlideShowBegin arrives through the sink as a posted message.
    m_source.sink->Invoke(CMyPPTEventsHandler::kSlideShowBegin);
    wt::PumpMessages();
    EXPECT_EQ(d.GetSlideShowRunning(), 1);
    EXPECT_TRUE(d.m_dlgSlideShow.IsWindowVisible()) << "the bar is over the show";
    EXPECT_FALSE(d.m_dlgToolBox.IsWindowVisible());
    const RECT bar = [&] {
        RECT r{};
        d.m_dlgSlideShow.GetWindowRect(&r);
        return r;
    }();
    EXPECT_TRUE(bar.left >= showRect.left && bar.right <= showRect.right && bar.top >= showRect.top &&
                bar.bottom <= showRect.bottom);

    // Back and Next reach slwshow through the bar's control, each on a worker of its own.
    struct Case {
        int id;
        int slwshowCommand;
    } cases[] = {{351, 1}, {350, 2}, {351, 1}};
    size_t n = 0;
    for (const Case& c : cases) {
        COMMAND_DATA command{c.id, 0, -1};
        d.DispatchToolCommand(&command);
        ASSERT_TRUE(m_library.WaitForCommands(++n)) << c.id;
        PumpUntilIdle(d);
        EXPECT_EQ(m_library.Commands().back(), c.slwshowCommand) << c.id;
    }

    // End Show: the show's controller ends it; no key is typed into another program.
    COMMAND_DATA end{357, 0, -1};
    d.DispatchToolCommand(&end);
    ASSERT_TRUE(m_library.WaitForCommands(++n));
    PumpUntilIdle(d);
    EXPECT_EQ(m_library.Commands().back(), 6);
    EXPECT_TRUE(m_keys.keys.empty());

    // The show's end hides the bar and brings the tool box back.
    m_source.sink->Invoke(CMyPPTEventsHandler::kSlideShowEnd);
    wt::PumpMessages();
    EXPECT_EQ(d.GetSlideShowRunning(), 0);
    EXPECT_FALSE(d.m_dlgSlideShow.IsWindowVisible());
    EXPECT_TRUE(d.m_dlgToolBox.IsWindowVisible());

    // After the dialog is gone, the sink posts to nobody.
    d.DestroyWindow();
    EXPECT_EQ(m_link.m_pSink->m_hWnd, nullptr);
}

TEST_F(ShellLinksTest, WithoutAShowWindowTheBeginAndTheSlideCommandsDoNothing)
{
    m_settings.UseSlideshowTool = 0;
    LinksDialog& d = Start();
    ::PostMessageW(d.m_hWnd, WM_APP + 612, 0, 0);
    wt::PumpMessages();
    EXPECT_EQ(d.GetSlideShowRunning(), 0);
    EXPECT_FALSE(d.m_dlgSlideShow.IsWindowVisible());
    for (int id : {350, 351, 357}) {
        COMMAND_DATA command{id, 0, -1};
        d.DispatchToolCommand(&command);
    }
    PumpUntilIdle(d);
    EXPECT_TRUE(m_library.Commands().empty());
    EXPECT_TRUE(m_keys.keys.empty());
}

// A whiteboard started while a show runs takes the full screen whatever the display setting says.
TEST_F(ShellLinksTest, AWhiteboardStartedDuringAShowIsFullScreen)
{
    m_settings.WhiteBoardDisplayVariant = 1;  // the framed window
    LinksDialog& d = Start();
    for (bool show : {false, true}) {
        if (show)
            m_show = wt::CreateForeignWindow(L"screenClass", L"Slide Show", RECT{0, 0, 1280, 800});
        d.EnterAnnotationMode(0, 0);
        wt::PumpMessages();
        ASSERT_EQ(d.GetScreenKind(), 0);
        d.StartDocument(1, CString(), FALSE);
        wt::PumpMessages();
        EXPECT_EQ(d.GetScreenKind(), show ? 1 : 2) << (show ? "a show runs" : "no show");
    }
}

// The projector link registers the dialog for device-interface notices, and the dialog hands each WM_DEVICECHANGE
// on: the removal of the projector ends the link at once.
TEST_F(ShellLinksTest, TheProjectorLinkHearsOfDevicesThroughTheDialog)
{
    platform::hid::testing::FakeHidSet hid;
    const std::wstring path =
        hid.Add("hidraw4", 0x3A9C, 0x5A21, platform::hid::testing::FeatureDescriptor(0x50, 64));
    LinksDialog& d = Start();
    EXPECT_EQ(d.m_pjLink.m_notifyWindow, d.m_hWnd);
    EXPECT_NE(d.m_pjLink.m_notifyHandle, nullptr) << "registered for device-interface notices";

    platform::clock::WaitUntil([&](uint64_t, uint64_t&) {
        return d.m_pjLink.WaitsBegun() >= 1 || d.m_pjLink.LastExitCode() != STILL_ACTIVE;
    });
    ASSERT_EQ(d.m_pjLink.LastExitCode(), STILL_ACTIVE) << "the projector was found";
    platform::clock::Advance(2000);
    ASSERT_TRUE(hid.WaitForReports(1));

    // Another device leaving changes nothing; the projector leaving ends the link without another report.
    std::vector<uint8_t> other = platform::hid::BuildInterfaceBroadcast(L"\\\\?\\hid#vid_046d&pid_b01a&hidraw0");
    ::SendMessageW(d.m_hWnd, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(other.data()));
    EXPECT_EQ(d.m_pjLink.LastExitCode(), STILL_ACTIVE);
    std::vector<uint8_t> gone = platform::hid::BuildInterfaceBroadcast(path);
    ::SendMessageW(d.m_hWnd, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(gone.data()));
    platform::clock::WaitUntil([&](uint64_t, uint64_t&) { return d.m_pjLink.LastExitCode() != STILL_ACTIVE; });
    EXPECT_EQ(d.m_pjLink.LastExitCode(), 0);
    EXPECT_EQ(hid.Reports().size(), 1u);

    d.DestroyWindow();
    EXPECT_EQ(d.m_pjLink.m_notifyHandle, nullptr);
}

// The camera command shows the camera window; session and power notices then reach it.
TEST_F(ShellLinksTest, TheCameraCommandShowsTheWindowWhichHearsSessionAndPowerNotices)
{
    platform::camera::ScopedFakeCameraDevices cameras;
    LinksDialog& d = Start();
    ASSERT_TRUE(d.m_dlgCamera.GetSafeHwnd());
    EXPECT_FALSE(d.m_dlgCamera.IsWindowVisible());
    d.m_dlgCamera.m_nCaptureMode = 1;

    COMMAND_DATA camera{118, 0, -1};
    d.DispatchToolCommand(&camera);
    wt::PumpMessages();
    EXPECT_TRUE(d.m_dlgCamera.IsWindowVisible());
    EXPECT_EQ(d.m_dlgCamera.m_nCaptureMode, 0) << "the command shows the window for the live picture";
    EXPECT_EQ(d.m_dlgCamera.m_nDrawingMode, 1);
    EXPECT_TRUE(d.m_dlgCamera.GetExStyle() & WS_EX_TOPMOST);

    // Lock, unlock, suspend and resume as the session and power sources post them. An unlock without a running
    // preview and a resume try the camera again 1000 ms later (timer 14), which classifies the device afresh.
    d.m_dlgCamera.KillTimer(0);
    struct Notice {
        const char* name;
        UINT message;
        WPARAM event;
        bool retries;
    } notices[] = {
        {"lock", WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, false},
        {"unlock", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, true},
        {"resume", 0x0218 /* WM_POWERBROADCAST */, 7 /* PBT_APMRESUMESUSPEND */, true},
    };
    for (const Notice& n : notices) {
        d.m_dlgCamera.m_nModelCode = 5;
        ::PostMessageW(d.m_dlgCamera.m_hWnd, n.message, n.event, 0);
        wt::AdvanceAndPump(999);
        EXPECT_EQ(d.m_dlgCamera.m_nModelCode, 5) << n.name;
        wt::AdvanceAndPump(1);
        EXPECT_EQ(d.m_dlgCamera.m_nModelCode, n.retries ? -1 : 5) << n.name;
    }
    // A suspend takes the preview down, which disables the picture commands.
    d.m_dlgCamera.EnableCommand(400, TRUE);
    ASSERT_TRUE(d.m_dlgCamera.FindCommandButton(400));
    ::PostMessageW(d.m_dlgCamera.m_hWnd, 0x0218, 4 /* PBT_APMSUSPEND */, 0);
    wt::PumpMessages();
    EXPECT_FALSE(d.m_dlgCamera.FindCommandButton(400)->IsWindowEnabled());

    // The window registered itself for the session's notices; its destruction unregisters it.
    const HWND window = d.m_dlgCamera.m_hWnd;
    EXPECT_TRUE(::WTSUnRegisterSessionNotification(window));
    EXPECT_TRUE(::WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION));
    d.DestroyWindow();
    EXPECT_FALSE(::WTSUnRegisterSessionNotification(window));
}

}  // namespace

namespace {

RECT WindowRect(CWnd& w)
{
    RECT r{};
    w.GetWindowRect(&r);
    return r;
}

class WhiteboardBarsTest : public MainDialogTest<CSLW300Dlg> {
protected:
    const char* TempPrefix() const override { return "whiteboard-bars-test"; }
};

// The sub toolbar and the page bar are built at size 1 with their buttons, the badge fills the page bar's gap,
// and the whiteboard shows them.
TEST_F(WhiteboardBarsTest, SubToolbarAndPageBarAreSizedAndCarryTheirButtons)
{
    CSLW300Dlg& d = Start();
    const RECT sub = WindowRect(d.m_dlgSubToolbar);
    EXPECT_EQ(sub.right - sub.left, 40);
    EXPECT_EQ(sub.bottom - sub.top, 122);
    const RECT pages = WindowRect(d.m_dlgPageCtrl);
    EXPECT_EQ(pages.right - pages.left, 245);
    EXPECT_EQ(pages.bottom - pages.top, 40);
    const RECT badge = WindowRect(d.m_dlgPageNumber);
    EXPECT_EQ(badge.right - badge.left, 120);
    EXPECT_EQ(badge.bottom - badge.top, 40);
    struct Case {
        CDlgToolBoxBase* bar;
        int id;
        bool enabled;
    } cases[] = {{&d.m_dlgSubToolbar, 125, true}, {&d.m_dlgSubToolbar, 124, true}, {&d.m_dlgSubToolbar, 110, true},
                 {&d.m_dlgPageCtrl, 115, false},   {&d.m_dlgPageCtrl, 116, false},   {&d.m_dlgPageCtrl, 112, true}};
    for (const Case& c : cases) {
        CToolBoxButton* button = c.bar->FindButton(c.id);
        ASSERT_NE(button, nullptr) << c.id;
        EXPECT_EQ(button->IsWindowEnabled() != FALSE, c.enabled) << c.id;
    }

    d.EnterWhiteboardMode(0, 0, 0, 0);
    wt::PumpMessages();
    const std::filesystem::path out = std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "whiteboard-bars.png";
    ASSERT_TRUE(platform::screen::WritePng(out));
    ASSERT_TRUE(d.m_dlgSubToolbar.IsWindowVisible());
    ASSERT_TRUE(d.m_dlgPageCtrl.IsWindowVisible());
    // The badge over the gap between the arrows.
    const RECT bar = WindowRect(d.m_dlgPageCtrl);
    const RECT shownBadge = WindowRect(d.m_dlgPageNumber);
    EXPECT_EQ(shownBadge.left, bar.left + d.m_dlgPageCtrl.m_badgeRect[1].left);
    EXPECT_EQ(shownBadge.top, bar.top + d.m_dlgPageCtrl.m_badgeRect[1].top);
    // Each button's picture is on the screen where the button is: not the white page.
    for (const Case& c : cases) {
        RECT r{};
        c.bar->FindButton(c.id)->GetWindowRect(&r);
        int marked = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                marked += (platform::screen::GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
        EXPECT_GT(marked, (r.right - r.left) * (r.bottom - r.top) / 10) << c.id;
    }
}

}  // namespace
