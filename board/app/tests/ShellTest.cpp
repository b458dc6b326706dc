// The application shell: start-up stops, the hand-over payload and its receiver, the tables the main dialog
// decides by, the window tree, timers and tray of a main dialog built headless, and the small services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/app/SLW300App.h"
#include "board/app/SLW300Dlg.h"
#include "board/app/tests/MainDialogFixture.h"
#include "platform/window/SingleInstance.h"
#include "board/app/StartModeSelectDlg.h"
#include "board/services/UiLanguage.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Resources.h"
#include "platform/window/Clock.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Display.h"
#include "platform/window/OsVersion.h"
#include "platform/window/Screen.h"
#include "platform/window/ShellNotify.h"
#include "platform/window/Testing.h"

// Declared for the posix_spawn calls below, which pass this process's environment to the children.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace wt = platform::window::testing;

// ---- tables --------------------------------------------------------------------------------------------------

TEST(ShellTables, BuildWorkaroundByBuildAndRevision)
{
    // The cases bracket each edge. On major 10, builds 16170 to 19041 expect 1 and build 16169
    // expects 0. Build 19042 expects 1 only with revision 1109 or lower, and 0 with 1110 or an
    // unknown revision (-1). Later builds and major 6 expect 0.
    struct Case {
        DWORD major, build;
        long ubr;
        int expected;
    } cases[] = {
        {10, 16169, -1, 0}, {10, 16170, -1, 1}, {10, 19041, -1, 1}, {10, 19042, 1109, 1},
        {10, 19042, 1110, 0}, {10, 19042, -1, 0}, {10, 19043, -1, 0}, {10, 22000, -1, 0}, {6, 17000, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeBuildWorkaround(c.major, 0, c.build, c.ubr), c.expected) << c.build << " ubr " << c.ubr;
}

// Makes a monitor list in the given order, with each work area equal to its monitor rectangle.
CMonitorInfoArray Monitors(std::vector<RECT> rects)
{
    CMonitorInfoArray list;
    for (const RECT& r : rects) {
        MONITORINFOEXW m{};
        m.rcMonitor = r;
        m.rcWork = r;
        list.Add(m);
    }
    return list;
}

TEST(ShellTables, DisplaySelectionAndItsScreenArea)
{
    const RECT primary{0, 0, 1920, 1080};
    // Setting 0 (side by side) selects 0 only for a pair of equal size, with the union of both as
    // the area; one monitor or a pair of different sizes falls back to 1 and the primary. Setting
    // 2 selects the other monitor unless it reaches above the primary's top. The monitor at 0,0
    // counts as primary whatever its place in the list. Setting 1 or an unknown value gives the
    // primary.
    struct Case {
        const char* name;
        std::vector<RECT> monitors;
        int setting;
        int expected;
        RECT area;
    } cases[] = {
        {"one monitor, side by side asked", {primary}, 0, 1, primary},
        {"equal pair side by side", {primary, {1920, 0, 3840, 1080}}, 0, 0, {0, 0, 3840, 1080}},
        {"pair of different sizes", {primary, {1920, 0, 3200, 1024}}, 0, 1, primary},
        {"second asked and present", {primary, {1920, 0, 3200, 1024}}, 2, 2, {1920, 0, 3200, 1024}},
        {"second above the primary's top", {primary, {1920, -200, 3840, 880}}, 2, 1, primary},
        {"second listed first", {{1920, 0, 3840, 1080}, primary}, 2, 2, {1920, 0, 3840, 1080}},
        {"primary asked", {primary, {1920, 0, 3840, 1080}}, 1, 1, primary},
        {"unknown value", {primary, {1920, 0, 3840, 1080}}, 7, 1, primary},
    };
    for (const Case& c : cases) {
        const CMonitorInfoArray list = Monitors(c.monitors);
        const int selection = ResolveDisplaySelectionOn(c.setting, list);
        EXPECT_EQ(selection, c.expected) << c.name;
        const RECT r = ScreenRectOf(selection, list);
        EXPECT_TRUE(r.left == c.area.left && r.top == c.area.top && r.right == c.area.right &&
                    r.bottom == c.area.bottom)
            << c.name;
    }
}

TEST(ShellTables, ToolBoxStartsCentredAtTheBottomOrAtTheRightEdge)
{
    const RECT screen{0, 0, 1920, 1080};
    // Horizontal: x = (1920 - 600) / 2 = 660 and y = 1080 - 60 - 10 = 1010, leaving a 10-pixel gap
    // to the bottom. Vertical: x = 1920 - 60 - 10 = 1850 and y = (1080 - 600) / 2 = 240.
    const POINT horizontal = InitialToolBoxPosition(screen, SIZE{600, 60}, 0);
    EXPECT_EQ(horizontal.x, 660);
    EXPECT_EQ(horizontal.y, 1010);
    const POINT vertical = InitialToolBoxPosition(screen, SIZE{60, 600}, 1);
    EXPECT_EQ(vertical.x, 1850);
    EXPECT_EQ(vertical.y, 240);
    // On the second monitor the box is centred on that monitor's span.
    const POINT second = InitialToolBoxPosition(RECT{1920, 0, 3200, 1024}, SIZE{600, 60}, 0);
    // (1280 - 600) / 2 = 340 past the second monitor's left edge at 1920.
    EXPECT_EQ(second.x, 1920 + 340);
}

TEST(ShellTables, TrayItemsByState)
{
    // In these four cases, version and settings are enabled only with all three flags off. Exit is
    // disabled when no dialog runs but input is disabled or a capture runs.
    struct Case {
        BOOL dialog, disabled, capture;
        TrayMenuState expected;
    } cases[] = {
        {TRUE, TRUE, TRUE, {FALSE, FALSE, TRUE}},
        {FALSE, TRUE, FALSE, {FALSE, FALSE, FALSE}},
        {FALSE, FALSE, TRUE, {FALSE, FALSE, FALSE}},
        {FALSE, FALSE, FALSE, {TRUE, TRUE, TRUE}},
    };
    for (const Case& c : cases) {
        const TrayMenuState s = ComputeTrayMenuState(c.dialog, c.disabled, c.capture);
        EXPECT_EQ(s.version, c.expected.version);
        EXPECT_EQ(s.settings, c.expected.settings);
        EXPECT_EQ(s.exit, c.expected.exit);
    }
    // A 300-character tip is cut to 127 characters; a short one passes unchanged.
    EXPECT_EQ(TrayTipOf(CString(std::wstring(300, L'x'))).size(), 127u);
    EXPECT_EQ(TrayTipOf(CString(L"Slatewise Ver.5.20")), L"Slatewise Ver.5.20");
}

// Each payload lives in a heap block of exactly its size, so that reading past it is caught under ASan.
TEST(ShellTables, HandOverPayloadCheck)
{
    // The cases accept kind 0 with exactly 522 bytes holding a NUL somewhere: 261 UTF-16 units, a
    // 260-character path and its NUL. They also accept the 2-byte payload that is just the NUL.
    // Empty, one-byte, odd, oversized and NUL-less payloads are refused.
    struct Case {
        const char* name;
        ULONG_PTR kind;
        DWORD bytes;
        int nulAt;  // character index of the NUL, -1 none
        bool accepted;
    } cases[] = {
        {"260 characters", 0, 522, 260, true},
        {"short path, full payload", 0, 522, 5, true},
        {"kind 1", 1, 522, 5, false},
        {"empty", 0, 0, -1, false},
        {"one byte", 0, 1, -1, false},
        {"odd length", 0, 11, 2, false},
        {"600 bytes", 0, 600, 5, false},
        {"no NUL", 0, 522, -1, false},
        {"just the NUL", 0, 2, 0, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<unsigned char[]> block(c.bytes ? new unsigned char[c.bytes] : nullptr);
        // UTF-16LE 'a's, and the NUL character where the case puts it.
        for (DWORD i = 0; i < c.bytes; ++i)
            block[i] = i % 2 == 0 ? 'a' : 0;
        // The high byte of each character is already 0, so clearing the low byte makes the NUL. It
        // is written only where it fits: index 260 takes bytes 520 and 521 of 522, and in the
        // 11-byte case index 2 takes bytes 4 and 5.
        if (c.nulAt >= 0 && static_cast<DWORD>(c.nulAt + 1) * 2 <= c.bytes)
            block[2 * c.nulAt] = 0;
        COPYDATASTRUCT data{};
        data.dwData = c.kind;
        data.cbData = c.bytes;
        // With no bytes, lpData points at the struct itself rather than being null, so the refusal
        // rests on the size alone.
        data.lpData = c.bytes ? block.get() : reinterpret_cast<void*>(&data);
        EXPECT_EQ(IsHandOverPayloadValid(&data) != 0, c.accepted) << c.name;
    }
    EXPECT_FALSE(IsHandOverPayloadValid(nullptr));
}

TEST(ShellTables, HandOverEncodingLimits)
{
    unsigned char payload[kHandOverPayloadBytes];
    EXPECT_FALSE(EncodeHandOverPath(CString(), payload));
    EXPECT_FALSE(EncodeHandOverPath(CString(std::wstring(261, L'p')), payload));
    ASSERT_TRUE(EncodeHandOverPath(CString(std::wstring(260, L'p')), payload));
    // The 260th character's low byte sits at 2 × 259 = 518, and the terminating NUL fills bytes
    // 520 and 521, the last two of the 522.
    EXPECT_EQ(payload[518], 'p');
    EXPECT_EQ(payload[520], 0);
    EXPECT_EQ(payload[521], 0);
}

// ---- the main dialog, headless --------------------------------------------------------------------------------

class TestDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    // Commands, document opens, device refreshes and foreground requests are recorded instead of
    // carried out. ExitProgram is counted and still runs the base.
    void DispatchToolCommand(COMMAND_DATA* command) override { commands.push_back(*command); }
    void ExitProgram() override
    {
        ++exits;
        CSLW300Dlg::ExitProgram();
    }
    void OpenDocument(const CString& path) override { opened.push_back(path.Str()); }
    void RefreshInputDevices() override { ++refreshes; }
    void BringToForeground() override { ++fronts; }
    // Shows the real chooser modeless and, if chooserPng is set, writes a screenshot. It then
    // clicks the centre of the button named by chooserButton and hands back the choice the chooser
    // recorded. If that button is missing, the click lands at 0,0.
    INT_PTR RunStartModeChooser(int* choice) override
    {
        // The chooser itself, modeless, answered by a click on its button.
        CStartModeSelectDlg chooser(this);
        EXPECT_TRUE(chooser.Create(CStartModeSelectDlg::kTemplateId, this));
        chooser.ShowWindow(SW_SHOW);
        wt::PumpMessages();
        if (chooserPng)
            platform::screen::WritePng(chooserPng);
        CWnd* button = chooser.GetDlgItem(chooserButton);
        RECT r{};
        if (button)
            button->GetWindowRect(&r);
        wt::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        wt::PumpMessages();
        *choice = chooser.m_nChoice;
        chooser.DestroyWindow();
        return IDOK;
    }
    std::vector<COMMAND_DATA> commands;
    std::vector<std::wstring> opened;
    int exits = 0;
    int refreshes = 0;
    int fronts = 0;
    // The chooser button that RunStartModeChooser clicks. chooserPng, when set, names the
    // screenshot file and must stay valid while the dialog is created.
    int chooserButton = CStartModeSelectDlg::kDesktopButton;
    const char* chooserPng = nullptr;
};

// Runs the main dialog headless through MainDialogTest, with TestDialog's recording overrides.
class ShellDialogTest : public MainDialogTest<TestDialog> {
protected:
    const char* TempPrefix() const override { return "shell-test"; }
    // The window's owner, not its parent.
    static HWND Owner(CWnd& w) { return ::GetWindow(w.m_hWnd, GW_OWNER); }

};

TEST_F(ShellDialogTest, WindowTreeOwnerChainAndTopmostBand)
{
    TestDialog& d = Start();
    RECT r;
    d.GetWindowRect(&r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right - r.left, 5);
    EXPECT_TRUE(d.GetExStyle() & WS_EX_LAYERED);
    // Each entry pairs a window with the owner it must have. The chain runs from the main dialog
    // through the whiteboard hosts and bars to the camera, slide-show, capture and tool windows.
    const std::pair<CWnd*, CWnd*> chain[] = {
        {&d.m_dlgWhiteboard, &d},
        {&d.m_dlgWhiteboardFull, &d.m_dlgWhiteboard},
        {&d.m_dlgWhiteboardCanvas, &d.m_dlgWhiteboardFull},
        {&d.m_dlgDesktopCanvas, &d.m_dlgWhiteboardFull},
        {&d.m_dlgTitleBar, &d.m_dlgDesktopCanvas},
        {&d.m_dlgSubToolbar, &d.m_dlgTitleBar},
        {&d.m_dlgPageNumber, &d.m_dlgSubToolbar},
        {&d.m_dlgPageCtrl, &d.m_dlgPageNumber},
        {&d.m_dlgToolBox, &d.m_dlgPageCtrl},
        {&d.m_dlgCamera, &d.m_dlgToolBox},
        {&d.m_dlgCameraCanvas, &d.m_dlgCamera},
        {&d.m_dlgSlideShow, &d.m_dlgCameraCanvas},
        {&d.m_dlgCaptureRange, &d.m_dlgCameraCanvas},
        {&d.m_dlgOtherTools, &d.m_dlgToolBox},
        {&d.m_dlgFormatting, &d.m_dlgToolBox},
    };
    int index = 0;
    for (const auto& [window, owner] : chain) {
        // The whiteboard's host windows may not be built yet; the chain is checked from the first that is.
        if (!d.m_dlgWhiteboard.GetSafeHwnd() && index < 4) {
            ++index;
            continue;
        }
        ASSERT_TRUE(window->GetSafeHwnd()) << index;
        EXPECT_EQ(Owner(*window), owner->m_hWnd) << index;
        ++index;
    }
    for (CWnd* w : {static_cast<CWnd*>(&d.m_dlgToolBox), static_cast<CWnd*>(&d.m_dlgDesktopCanvas),
                    static_cast<CWnd*>(&d.m_dlgNotify)})
        EXPECT_TRUE(w->GetExStyle() & WS_EX_TOPMOST);
    EXPECT_EQ(d.m_dlgWhiteboard.m_pCanvas, &d.m_dlgWhiteboardCanvas);
    EXPECT_EQ(d.m_dlgDesktopCanvas.m_backgroundColor, 0x01000000u);
    EXPECT_EQ(GetMainDialog(), &d);
}

TEST_F(ShellDialogTest, TimersRefreshDevicesAndHideTheDialogAfterAWhiteboardStart)
{
    // Launch mode 1 starts the dialog in mode 2, with start-up input blocked.
    m_settings.LaunchMode = 1;
    TestDialog& d = Start();
    EXPECT_EQ(d.GetMode(), 2);
    d.ShowWindow(SW_SHOW);
    wt::PumpMessages();
    EXPECT_TRUE(d.IsWindowVisible());
    EXPECT_EQ(d.m_bInputBlockedStartup, 1);
    wt::AdvanceAndPump(15);
    EXPECT_TRUE(d.IsWindowVisible()) << "not before 16 ms";
    // By 17 ms the start-up step has run: the dialog is hidden and input is no longer blocked.
    wt::AdvanceAndPump(2);
    EXPECT_FALSE(d.IsWindowVisible());
    EXPECT_EQ(d.m_bInputBlockedStartup, 0);
    EXPECT_EQ(d.refreshes, 0);
    // The device refresh comes within the next 500 ms and only once; another second adds none.
    wt::AdvanceAndPump(500);
    EXPECT_EQ(d.refreshes, 1) << "timer 2 runs once";
    wt::AdvanceAndPump(1000);
    EXPECT_EQ(d.refreshes, 1);
}

TEST_F(ShellDialogTest, ForegroundWatcherGivesTheMouseBackWhenTheForegroundProgramCannotBeOpened)
{
    TestDialog& d = Start();
    // A process that has ended.
    pid_t gone = -1;
    char prog[] = "/bin/true";
    char* argv[] = {prog, nullptr};
    // Spawned and reaped at once, so its pid names a process that has ended.
    ASSERT_EQ(posix_spawn(&gone, prog, nullptr, nullptr, argv, environ), 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    // A foreign window of an ended process makes the watcher fall back to mode 1 with mouse state
    // 1. A running process of this user does not, and neither does an ended one while the system
    // cursor is already shown (mouse state 1).
    struct Case {
        const char* name;
        DWORD pid;
        int mouseState;
        bool fallsBack;
    } cases[] = {
        {"an ended process", static_cast<DWORD>(gone), 0, true},
        {"a process of this user", static_cast<DWORD>(::getppid()), 0, false},
        {"the system cursor is shown", static_cast<DWORD>(gone), 1, false},
    };
    for (const Case& c : cases) {
        d.m_nMode = 0;
        d.m_nMouseState = c.mouseState;
        HWND foreign = wt::CreateForeignWindow(L"OtherApp", L"Other", RECT{100, 100, 400, 300}, false, c.pid);
        wt::ActivateForeignApplication(foreign);
        // 500 ms of clock lets the foreground watcher look at the newly active window.
        wt::AdvanceAndPump(500);
        EXPECT_EQ(d.GetMode() == 1 && d.GetMouseState() == 1, c.fallsBack) << c.name;
        if (c.fallsBack) {
            EXPECT_EQ(d.m_dlgToolBox.m_nLayout, 4) << "the mouse-mode layout of the tool box";
        }
        ::DestroyWindow(foreign);
    }
}

TEST_F(ShellDialogTest, ForeignForegroundIsRemembered)
{
    TestDialog& d = Start();
    HWND foreign = wt::CreateForeignWindow(L"OtherApp", L"Other", RECT{100, 100, 400, 300});
    wt::ActivateForeignApplication(foreign);
    // After 300 ms the dialog has recorded the foreign window as the foreground.
    wt::AdvanceAndPump(300);
    EXPECT_EQ(d.m_hForeignForeground, foreign);
    ::DestroyWindow(foreign);
}

TEST_F(ShellDialogTest, TrayIconMenuAndTheThreeCloseRoutes)
{
    TestDialog& d = Start();
    auto icons = wt::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].window, d.m_hWnd);
    EXPECT_EQ(icons[0].id, 1u);
    EXPECT_EQ(icons[0].callbackMessage, static_cast<UINT>(WM_APP + 1));
    EXPECT_EQ(icons[0].tip, GetLangText(m_language, 0).Str());

    // Version is greyed while a dialog command runs, so the pick dismisses the menu; Exit still works.
    d.m_bDialogCommandRunning = 1;
    wt::PushMenuChoice(CSLW300Dlg::kCmdVersion);
    ASSERT_TRUE(wt::ClickTrayIcon(d.m_hWnd, 1, WM_RBUTTONUP));
    wt::PumpMessages();
    EXPECT_EQ(d.exits, 0);
    wt::PushMenuChoice(CSLW300Dlg::kCmdExit);
    ASSERT_TRUE(wt::ClickTrayIcon(d.m_hWnd, 1, WM_LBUTTONUP));
    wt::PumpMessages();
    EXPECT_EQ(d.exits, 1);
    // A press alone opens nothing.
    ASSERT_TRUE(wt::ClickTrayIcon(d.m_hWnd, 1, WM_LBUTTONDOWN));
    wt::PumpMessages();
    // Only the right- and left-button releases opened a menu, two in all; the press added none.
    EXPECT_TRUE(wt::MenuLog().size() == 2u);

    d.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    d.SendMessage(WM_CLOSE, 0, 0);
    // The tray exit, the system close and WM_CLOSE each count one exit, three in all, and the
    // window stays.
    EXPECT_EQ(d.exits, 3);
    EXPECT_TRUE(d.GetSafeHwnd()) << "the close paths end the loop, they do not destroy the window themselves";

    // The tray restarts: the icon comes back.
    wt::RecreateTaskbar();
    // Right after the taskbar is recreated the icon is gone; pumping the dialog's messages adds it
    // again.
    EXPECT_TRUE(wt::TrayIcons().empty());
    wt::PumpMessages();
    EXPECT_EQ(wt::TrayIcons().size(), 1u);

    d.DestroyWindow();
    EXPECT_TRUE(wt::TrayIcons().empty());
}

TEST_F(ShellDialogTest, SessionEndClosesWithoutAskingAboutUnsavedPages)
{
    TestDialog& d = Start();
    // Both canvases are marked modified, so an ordinary close has unsaved pages to ask about.
    d.m_dlgWhiteboardCanvas.m_contentModified = 1;
    d.m_dlgDesktopCanvas.m_contentModified = 1;
    // The exit command asks about the unsaved pages; cancelled, the program stays.
    wt::ClearMessageBoxLog();
    wt::PushMessageBoxAnswer(IDCANCEL);
    d.SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(wt::MessageBoxLog().size(), 1u);
    EXPECT_FALSE(platform::window::IsDialogEnded(d.m_hWnd));

    // The session's end asks nothing and ends the dialog; the quit ends any dialog's loop open at that moment.
    wt::ClearMessageBoxLog();
    d.SendMessage(WM_ENDSESSION, TRUE, 0);
    EXPECT_TRUE(wt::MessageBoxLog().empty());
    INT_PTR result = 0;
    // The session's end finishes the dialog with IDOK without a single message box, and leaves a
    // WM_QUIT in the queue.
    EXPECT_TRUE(platform::window::IsDialogEnded(d.m_hWnd, &result));
    EXPECT_EQ(result, IDOK);
    MSG quit{};
    EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(ShellDialogTest, HandOverOpensThePathOrIsRefused)
{
    TestDialog& d = Start();
    unsigned char buffer[kHandOverPayloadBytes];
    // A 260-character path, five characters of folder and 255 of name, the longest
    // EncodeHandOverPath accepts.
    const std::wstring path = L"/tmp/" + std::wstring(255, L'd');
    ASSERT_TRUE(EncodeHandOverPath(CString(path), buffer));
    // Kind 0 with the full 522-byte payload.
    COPYDATASTRUCT data{0, 522, buffer};
    auto send = [&] { return d.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)); };

    EXPECT_TRUE(send());
    ASSERT_EQ(d.opened.size(), 1u);
    EXPECT_EQ(d.opened[0], path);
    EXPECT_EQ(d.GetMode(), 2);

    m_box.MessageBoxShowing = 1;
    EXPECT_FALSE(send()) << "refused during a box";
    m_box.MessageBoxShowing = 0;

    // While a dialog runs, the hand-over is refused silently: 200 ms later no message box has
    // appeared.
    d.m_bDialogRunning = 1;
    EXPECT_FALSE(send());
    wt::AdvanceAndPump(200);
    EXPECT_TRUE(wt::MessageBoxLog().empty()) << "no word without a slide show";

    // During a slide show the refusal is followed by a message box with language text 426. It
    // appears between 99 and 101 ms after the refusal, and nothing is opened.
    d.m_bSlideShowRunning = 1;
    EXPECT_FALSE(send());
    wt::AdvanceAndPump(99);
    EXPECT_TRUE(wt::MessageBoxLog().empty());
    wt::AdvanceAndPump(2);
    const auto log = wt::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, GetLangText(m_language, 426).Str());
    EXPECT_EQ(d.opened.size(), 1u);
}

TEST_F(ShellDialogTest, PrivateMessageDestroysOnlyABarStillListed)
{
    TestDialog& d = Start();
    auto* bar = new CDlgQuickToolBar();
    d.m_arrQuickToolBars.Add(bar);
    // The posted message names the bar only by pointer, so when it arrives the handler has only
    // the list to tell whether the bar still exists.
    d.PostMessage(CSLW300Dlg::kMsgQuickBarClosed, reinterpret_cast<WPARAM>(bar), 0);
    // The bars were closed before the posted message arrived: the bar is gone already.
    d.CloseQuickToolBars(-1);
    EXPECT_EQ(d.m_arrQuickToolBars.GetSize(), 0);
    wt::PumpMessages();  // under ASan a second destruction would be a use after free
    EXPECT_EQ(d.m_arrQuickToolBars.GetSize(), 0);
}

TEST_F(ShellDialogTest, ToolBoxClickReachesTheDispatcherWithIdAndDevice)
{
    TestDialog& d = Start();
    // Annotation mode routes pointer input itself; with the system cursor shown the button takes the mouse.
    d.m_nMouseState = 1;
    // The tool box is placed on screen, so a pointer click can land on its button.
    d.m_dlgToolBox.SetWindowPos(nullptr, 100, 600, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    d.m_dlgToolBox.ShowWindow(SW_SHOWNOACTIVATE);
    wt::PumpMessages();
    CToolBoxButton* button = d.m_dlgToolBox.FindButton(223);
    ASSERT_NE(button, nullptr);
    RECT r;
    button->GetWindowRect(&r);
    wt::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    wt::AdvanceAndPump(10);  // the button posts its command from a timer
    ASSERT_EQ(d.commands.size(), 1u);
    EXPECT_EQ(d.commands[0].nID, 223);
    EXPECT_EQ(d.commands[0].nValue, kCommandValueClick);
    EXPECT_EQ(d.commands[0].nDevice, -1) << "the mouse: the device of the last input";

    // A routed pen's press arrives with its device.
    d.m_dlgToolBox.PostMessage(WM_PANEL_COMMAND, kPanelCommand,
                               reinterpret_cast<LPARAM>(new COMMAND_DATA{223 + kButtonIdOffset, kCommandValueClick, 3}));
    wt::PumpMessages();
    // The posted panel command carries the id offset by kButtonIdOffset and the pen's device 3. It
    // is the second command the dispatcher sees, and the device arrives unchanged.
    ASSERT_EQ(d.commands.size(), 2u);
    EXPECT_EQ(d.commands[1].nDevice, 3);
}

TEST_F(ShellDialogTest, ChooserStoresTheLaunchMode)
{
    // Each pass starts from LaunchMode 2 with a new dialog, so the chooser opens during
    // CreateModeless and its answer is stored.
    for (int button : {CStartModeSelectDlg::kDesktopButton, CStartModeSelectDlg::kWhiteboardButton}) {
        m_settings.LaunchMode = 2;
        // Built on the fixture's context, so the dialog reads and writes the test's m_settings.
        m_dialog = std::make_unique<TestDialog>(m_context);
        m_dialog->chooserButton = button;
        const std::string png = std::string(SLW_TEST_OUTPUT_DIR) + "/start-mode-chooser.png";
        // The pointer refers into png, which lives until the dialog is destroyed at the end of
        // this pass.
        m_dialog->chooserPng = png.c_str();
        ASSERT_TRUE(m_dialog->CreateModeless());
        const bool desktop = button == CStartModeSelectDlg::kDesktopButton;
        // The desktop button stores launch mode 0 and the whiteboard button 1, both in memory and
        // in the stored settings that a fresh object reads back. The dialog's own launch mode
        // becomes 0 or 2.
        EXPECT_EQ(m_settings.LaunchMode, desktop ? 0 : 1);
        EXPECT_EQ(m_dialog->m_nLaunchMode, desktop ? 0 : 2);
        CMgrSettingData stored;
        stored.Load();
        EXPECT_EQ(stored.LaunchMode, desktop ? 0 : 1);
        m_dialog->DestroyWindow();
        m_dialog.reset();
    }
}

TEST_F(ShellDialogTest, StartDocumentKinds)
{
    TestDialog& d = Start();
    EXPECT_EQ(d.GetMode(), 0) << "launch mode 0 starts the desktop annotation";
    EXPECT_EQ(d.m_bInputBlockedStartup, 0);
    // Kind 1 opens the file in the dialog itself and switches to mode 2.
    EXPECT_TRUE(d.StartDocument(1, CString(L"/docs/a.slw"), FALSE));
    EXPECT_EQ(d.GetMode(), 2);
    ASSERT_EQ(d.opened.size(), 1u);
    EXPECT_EQ(d.opened[0], L"/docs/a.slw");
    std::vector<std::wstring> shell;
    // The shell opener is replaced, so a foreign file's path is only recorded.
    d.m_pfnOpenWithShell = [&](const CString& p) {
        shell.push_back(p.Str());
        return TRUE;
    };
    d.m_nScreen = 0;
    EXPECT_TRUE(d.StartDocument(2, CString(L"/docs/b.pdf"), FALSE));
    EXPECT_EQ(d.GetMode(), 1) << "a foreign file is left to its own program, with the mouse";
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(shell[0], L"/docs/b.pdf");
    EXPECT_FALSE(d.StartDocument(3, CString(), FALSE));
}

TEST_F(ShellDialogTest, CommandGuardDropsACommandArrivingInAModalLoop)
{
    TestDialog& d = Start();
    // The first command is begun. The message box's responder tries a second one from inside the
    // box's modal loop, which must be refused. After EndCommand a new command can begin.
    ASSERT_TRUE(d.TryBeginCommand());
    BOOL nested = TRUE;
    wt::SetMessageBoxResponder([&](const wt::MessageBoxRecord&) {
        nested = d.TryBeginCommand();
        return IDOK;
    });
    d.MessageBox(L"busy", MB_OK);
    wt::SetMessageBoxResponder(nullptr);
    EXPECT_FALSE(nested);
    d.EndCommand();
    EXPECT_TRUE(d.TryBeginCommand());
    d.EndCommand();
}

TEST_F(ShellDialogTest, SpotlightAndShadeKeepOneWindow)
{
    TestDialog& d = Start();
    m_settings.SpotlightShape = 5;
    d.ToggleSpotShade(122, &d.m_dlgToolBox, TRUE);
    EXPECT_EQ(m_settings.SpotlightShape, 0) << "an invalid shape is stored back as 0";
    wt::AdvanceAndPump(16);
    CDlgSpotShade* spot = d.m_pSpotlight;
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->m_nKind, 0);
    EXPECT_TRUE(spot->IsWindowVisible());

    d.ToggleSpotShade(122, &d.m_dlgToolBox, TRUE);
    EXPECT_EQ(d.m_pSpotlight, spot) << "a second spotlight leaves it unchanged";
    EXPECT_EQ(d.m_nSpotlightCount, 1);

    d.ToggleSpotShade(123, &d.m_dlgToolBox, TRUE);
    EXPECT_EQ(d.m_pShade, spot) << "the same window becomes the shade";
    EXPECT_EQ(d.m_pSpotlight, nullptr);
    EXPECT_EQ(spot->m_nKind, 2);
    wt::AdvanceAndPump(16);

    // Re-created under another owner: kind and rectangle stay, the counter counts again.
    const RECT rect = spot->m_rect;
    d.ToggleSpotShade(0, &d.m_dlgOtherTools, FALSE);
    wt::AdvanceAndPump(16);
    ASSERT_NE(d.m_pShade, nullptr);
    EXPECT_EQ(d.m_pShade->m_nKind, 2);
    EXPECT_EQ(d.m_pShade->m_rect.left, rect.left);
    EXPECT_EQ(d.m_pShade->m_rect.bottom, rect.bottom);
    EXPECT_EQ(::GetWindow(d.m_pShade->m_hWnd, GW_OWNER), d.m_dlgOtherTools.m_hWnd);
    EXPECT_EQ(d.m_nShadeCount, 2);

    d.DestroyWindow();
    EXPECT_EQ(d.m_pShade, nullptr);
    EXPECT_EQ(d.m_pSpotlight, nullptr);
}

TEST_F(ShellDialogTest, ShadePixelsAreHits)
{
    TestDialog& d = Start();
    EXPECT_FALSE(d.IsPointOnShade(POINT{10, 10})) << "nothing open";
    m_settings.SpotlightShape = 1;
    d.ToggleSpotShade(122, &d.m_dlgToolBox, TRUE);
    wt::AdvanceAndPump(16);
    CDlgSpotShade* spot = d.m_pSpotlight;
    ASSERT_NE(spot, nullptr);
    // Painted and pumped, so the memory picture read below with GetPixel holds the frame.
    spot->UpdateWindow();
    wt::PumpMessages();
    const RECT hole = spot->m_rect;
    EXPECT_FALSE(d.IsPointOnShade(POINT{(hole.left + hole.right) / 2, (hole.top + hole.bottom) / 2})) << "hole";
    EXPECT_TRUE(d.IsPointOnShade(POINT{2, 2})) << "black surroundings";
    EXPECT_FALSE(d.IsPointOnShade(POINT{-5, -5})) << "outside the picture";
    bool grey = false;
    // Scans the middle row from 12 pixels left of the hole to 2 pixels inside it, for a pixel that
    // is the frame grey and also counts as a hit.
    for (int x = hole.left - 12; x < hole.left + 2 && !grey; ++x)
        grey = ::GetPixel(spot->m_hMemDC, x, (hole.top + hole.bottom) / 2) == CDlgSpotShade::kFrameGrey &&
               d.IsPointOnShade(POINT{x, (hole.top + hole.bottom) / 2});
    EXPECT_TRUE(grey) << "the grey frame";
}

TEST_F(ShellDialogTest, ToolBoxAtThePrimaryRightEdgeBelongsToTheSecondMonitor)
{
    // Two 1280 by 800 displays side by side, the primary at the origin.
    std::vector<platform::display::DisplayDesc> displays(2);
    displays[0].rect = displays[0].work = RECT{0, 0, 1280, 800};
    displays[0].primary = true;
    displays[1].rect = displays[1].work = RECT{1280, 0, 2560, 800};
    platform::display::SetDisplays(displays);
    m_settings.ScreenEnhanceMode = 0;
    TestDialog& d = Start();
    ASSERT_EQ(d.GetDisplaySelection(), 0);
    // With the tool box's left edge at x 1280, the second display's first column, the box's
    // monitor is 2; at 1279 it is 1.
    d.m_dlgToolBox.SetWindowPos(nullptr, 1280, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(d.GetToolBoxMonitor(), 2);
    CWnd& w = d.m_dlgCamera;
    RECT before;
    w.GetWindowRect(&before);
    const int width = before.right - before.left;
    const int height = before.bottom - before.top;
    EXPECT_TRUE(d.CenterWindowOnToolBoxMonitor(w.m_hWnd));
    RECT r;
    w.GetWindowRect(&r);
    // The camera window is centred on the second display: its left edge at 1280 + (1280 - width) /
    // 2 and its top at (800 - height) / 2.
    EXPECT_EQ(r.left, 1280 + (1280 - width) / 2);
    EXPECT_EQ(r.top, (800 - height) / 2);
    d.m_dlgToolBox.SetWindowPos(nullptr, 1279, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(d.GetToolBoxMonitor(), 1);
    EXPECT_FALSE(d.CenterWindowOnToolBoxMonitor(nullptr));
}

TEST_F(ShellDialogTest, MinimisedWhiteboardHasAnEmptyPageAtItsClientOrigin)
{
    TestDialog& d = Start();
    d.m_dlgWhiteboard.ShowWindow(SW_SHOW);
    d.m_dlgWhiteboard.ShowWindow(SW_MINIMIZE);
    wt::PumpMessages();
    // A minimised whiteboard gives an empty rectangle with both corners at the client origin, in
    // screen coordinates.
    const RECT r = d.GetWhiteboardPageRect();
    POINT origin{0, 0};
    d.m_dlgWhiteboard.ClientToScreen(&origin);
    EXPECT_EQ(r.left, origin.x);
    EXPECT_EQ(r.top, origin.y);
    EXPECT_EQ(r.right, r.left);
    EXPECT_EQ(r.bottom, r.top);
}

TEST_F(ShellDialogTest, TouchRecordAndPressedButtons)
{
    TestDialog& d = Start();
    EXPECT_EQ(d.FindTouchDevice(), 0) << "no touch record";
    for (int i = 0; i < 6; ++i) {
        auto* r = new CShellDeviceInfo;
        r->m_strKey = (i == 3 || i == 5) ? CString(L"WM_TOUCH_DEVICE_0") : CString(L"HID#PEN");
        d.m_arrDevices.Add(r);
    }
    // The index of the first record with the touch key, 3, not the later one at 5; with no records
    // the result was 0.
    EXPECT_EQ(d.FindTouchDevice(), 3);
    // Index 6, one past the six records, and index -1 both give null.
    EXPECT_EQ(d.GetDeviceInfo(6), nullptr);
    EXPECT_EQ(d.GetDeviceInfo(-1), nullptr);
    EXPECT_TRUE(d.IsOwnWindowAt(POINT{-3000, -3000})) << "no window there";
}

TEST_F(ShellDialogTest, SessionLockClearsThePreparedMagnifiers)
{
    TestDialog& d = Start();
    d.m_bMagnifiersPrepared = 1;
    // Event 1 arriving as a message leaves the flag set; event 7 passed straight to
    // OnSessionChange clears it.
    d.SendMessage(WM_WTSSESSION_CHANGE, 1, 0);
    EXPECT_EQ(d.m_bMagnifiersPrepared, 1) << "only lock and disconnect count";
    d.OnSessionChange(7);
    EXPECT_EQ(d.m_bMagnifiersPrepared, 0);
}

// ---- the application object ------------------------------------------------------------------------------------

class ShellAppTest : public ShellDialogTest {
protected:
    // Each app test gets a private runtime folder that only its owner can use. It also gets a
    // program folder holding an empty languageEN.ini and the resource folders. The OS version
    // profile is saved for TearDown to restore.
    void SetUp() override
    {
        ShellDialogTest::SetUp();
        m_version = platform::os::GetVersionProfile();
        m_runtime = m_dir / "run";
        fs::create_directories(m_runtime);
        fs::permissions(m_runtime, fs::perms::owner_all);
        m_program = m_dir / "program";
        fs::create_directories(m_program / "languages");
        fs::create_directories(m_program / "resources" / "png");
        std::ofstream(m_program / "languages" / "languageEN.ini") << "\n";
    }
    void TearDown() override
    {
        platform::os::SetVersionProfile(m_version);
        ShellDialogTest::TearDown();
    }
    // Runs InitInstance with the arguments; `before` drives the dialog of a run that reaches it.
    std::unique_ptr<CSLW300App> Run(std::vector<std::string> args, void (*before)(CSLW300Dlg*) = nullptr)
    {
        // The application object exists before AfxWinMain runs and is returned afterwards, so the
        // test can read its outcome.
        auto app = std::make_unique<CSLW300App>();
        app->m_strProgramFolderOverride = CString(PathToWide(m_program));
        app->m_runtimeFolder = m_runtime;
        app->m_pfnBeforeModal = before;
        // argv[0] is the program name. The argv pointers point into args, which lives until this
        // function returns.
        args.insert(args.begin(), "slwboard");
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        AfxWinMain(static_cast<int>(argv.size()), argv.data());
        return app;
    }
    platform::os::VersionProfile m_version;
    fs::path m_runtime;
    fs::path m_program;
};

TEST_F(ShellAppTest, DebugMessageShowsItsTextEvenWithAFirstInstanceRunning)
{
    // With the lock already held by first, the run still reaches the debug message and shows
    // language text 218 as an error box.
    CSingleInstance first;
    ASSERT_TRUE(first.Acquire(m_runtime));
    auto app = Run({"/DEBUGMSG:218"});
    EXPECT_EQ(app->m_outcome, CSLW300App::Outcome::DebugMessage);
    const auto log = wt::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, GetLangText(m_language, 218).Str());
    EXPECT_TRUE(log[0].type & MB_ICONERROR);
}

TEST_F(ShellAppTest, OldSystemOnX64IsRefusedWithText3)
{
    platform::os::SetVersionProfile({5, 1, 2600, false});
    auto app = Run({});
    EXPECT_EQ(app->m_outcome, CSLW300App::Outcome::Unsupported);
    const auto log = wt::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, GetLangText(m_language, 3).Str());
    EXPECT_TRUE(log[0].type & MB_ICONWARNING);
}

TEST_F(ShellAppTest, MissingFileStopsWithText218OnTop)
{
    // Without the language file the run stops with text 218 as a topmost error, and the lock and
    // socket it had taken are gone.
    fs::remove(m_program / "languages" / "languageEN.ini");
    auto app = Run({});
    EXPECT_EQ(app->m_outcome, CSLW300App::Outcome::MissingFiles);
    const auto log = wt::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, GetLangText(m_language, 218).Str());
    EXPECT_EQ(log[0].type & (MB_ICONERROR | MB_TOPMOST), static_cast<UINT>(MB_ICONERROR | MB_TOPMOST));
    EXPECT_FALSE(fs::exists(m_runtime / "slwboard.sock")) << "the lock and socket went with the refusal";
}


TEST_F(ShellAppTest, PressAndHoldAndTabletModeReaders)
{
    BOOL enabled = FALSE;
    int hold = 0;
    // With no values written, the pen reader reports hold enabled and 1000 ms, and the tablet-mode
    // reader reports off.
    CSLW300App::ReadPenHoldSettings(&enabled, &hold);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(hold, 1000) << "defaults without values";
    EXPECT_FALSE(CSLW300App::IsTabletMode());

    CRegistryAccess(HKEY_CURRENT_USER, L"Software\\Microsoft\\Wisp\\Pen\\SysEventParameters").WriteDWord(L"WaitTime", 500);
    CRegistryAccess touch(HKEY_CURRENT_USER, L"Software\\Microsoft\\Wisp\\Touch");
    // Touch hold is switched off with TouchMode_Hold 0; for the pen, HoldMode is left unwritten.
    touch.WriteDWord(L"TouchMode_Hold", 0);
    touch.WriteDWord(L"TouchModeN_HoldTime_BeforeAnimation", 30);
    CRegistryAccess(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ImmersiveShell")
        .WriteDWord(L"TabletMode", 1);
    CSLW300App::ReadPenHoldSettings(&enabled, &hold);
    EXPECT_TRUE(enabled) << "HoldMode absent";
    EXPECT_EQ(hold, 700);
    CSLW300App::ReadTouchHoldSettings(&enabled, &hold);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(hold, 500);
    EXPECT_TRUE(CSLW300App::IsTabletMode());
}

TEST_F(ShellAppTest, OpenWithShellRunsTheDesktopOpener)
{
    const fs::path bin = m_dir / "bin";
    fs::create_directories(bin);
    const fs::path record = m_dir / "opened.txt";
    {
        // A script named xdg-open, put first on PATH. It appends its first argument and its
        // working folder to opened.txt, and exits 3 for names containing fail.
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$(pwd)\" >> '" << record.string() << "'\n"
               << "case \"$1\" in *fail*) exit 3;; esac\nexit 0\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    CSLW300App app;
    const fs::path docs = m_dir / "docs";
    fs::create_directories(docs);
    // A name with spaces and a semicolon, a video and a failing name; only the failing one returns
    // FALSE.
    EXPECT_TRUE(app.OpenWithShell(CString(PathToWide(docs / "notes; rm -rf x.pdf"))));
    EXPECT_TRUE(app.OpenWithShell(CString(PathToWide(docs / "clip.AVI"))));
    EXPECT_FALSE(app.OpenWithShell(CString(PathToWide(docs / "fail.pdf"))));
    ::setenv("PATH", oldPath.c_str(), 1);
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    // The whole name reached the opener as one argument, and the opener ran in the document's
    // folder.
    EXPECT_EQ(line, (docs / "notes; rm -rf x.pdf").string() + "|" + docs.string()) << "one argument, its folder";
    ASSERT_EQ(app.m_recent.Files.GetSize(), 1) << "neither the video nor the failure is recent";
    EXPECT_EQ(app.m_recent.Files[0], CString(PathToWide(docs / "notes; rm -rf x.pdf")));
}

// ---- single instance across processes -----------------------------------------------------------------------

TEST(ShellProgram, NoDisplayIsOneLineAndStatus2)
{
    const fs::path dir = MakePrivateTempDir("shell-nodisplay");
    // The child runs with only HOME, XDG_RUNTIME_DIR and PATH, so it has no display; its standard
    // error goes into the pipe.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    std::vector<std::string> env{"HOME=" + (dir / "home").string(), "XDG_RUNTIME_DIR=" + dir.string(),
                                 "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char prog[] = SLWBOARD_PROGRAM;
    char* argv[] = {prog, nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, SLWBOARD_PROGRAM, &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string err;
    char buf[256];
    ssize_t n;
    // Read until end of file, which comes once the child exits, since this process closed its own
    // copy of the write end.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        err.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    // Exit status 2 with exactly one line on standard error. Neither a config folder under HOME
    // nor a slatewise lock folder was created.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(fs::exists(dir / "home" / ".config")) << "nothing written";
    EXPECT_FALSE(fs::exists(dir / "slatewise")) << "no lock taken";
    RemoveTreeNoFollow(dir);
}

}  // namespace

namespace {

std::vector<std::string> g_childErr;

// Starts slwboard with the arguments and this process's environment; its standard error is collected.
pid_t SpawnSlwboard(std::vector<std::string> args, int* errFd, const fs::path& folder = {})
{
    args.insert(args.begin(), SLWBOARD_PROGRAM);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    // The optional folder becomes the child's working folder, through
    // posix_spawn_file_actions_addchdir_np.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, SLWBOARD_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    *errFd = fds[0];
    // Returns -1 on a failed spawn. The read end in *errFd is set either way, while a failed pipe
    // returns -1 before setting it.
    return rc == 0 ? pid : -1;
}

// Serves the first instance's side (its listener sends to this thread) until the second ends; its exit status.
int PumpUntilExit(pid_t pid, int errFd, std::string& err)
{
    int status = 0;
    // Polls without blocking and pumps messages meanwhile. The second process waits on the first
    // instance's listener, which delivers to this thread, so blocking in waitpid would leave both
    // waiting.
    while (::waitpid(pid, &status, WNOHANG) == 0)
        wt::PumpMessages();
    char buf[512];
    ssize_t n;
    while ((n = ::read(errFd, buf, sizeof buf)) > 0)
        err.append(buf, static_cast<size_t>(n));
    ::close(errFd);
    // Returns -1 when the child did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ShellDialogTest, SecondProcessHandsItsPathToTheFirst)
{
    // A private runtime folder for this test. The children find it through XDG_RUNTIME_DIR, and
    // the first instance locks its slatewise subfolder.
    const fs::path runtime = m_dir / "xdg";
    fs::create_directories(runtime / "slatewise");
    fs::permissions(runtime, fs::perms::owner_all);
    fs::permissions(runtime / "slatewise", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("SLW_BACKEND", "headless", 1);
    CSingleInstance first;
    ASSERT_TRUE(first.Acquire(runtime / "slatewise"));
    TestDialog& d = Start();
    // The first instance delivers hand-overs to this dialog.
    first.SetTarget(d.m_hWnd);

    const std::string document = (m_dir / "lesson one.slw").string();
    int errFd = -1;
    std::string err;
    const pid_t second = SpawnSlwboard({document}, &errFd);
    ASSERT_GT(second, 0);
    EXPECT_EQ(PumpUntilExit(second, errFd, err), 0) << err;
    ASSERT_EQ(d.opened.size(), 1u) << err;
    EXPECT_EQ(d.opened[0], Utf8ToWide(document));

    // A relative path names the file in the second's folder, not one of the same name in the first's.
    err.clear();
    fs::create_directories(m_dir / "elsewhere");
    // Spawned in elsewhere, so lesson two.slw resolves against that folder.
    const pid_t relative = SpawnSlwboard({"lesson two.slw"}, &errFd, m_dir / "elsewhere");
    ASSERT_GT(relative, 0);
    EXPECT_EQ(PumpUntilExit(relative, errFd, err), 0) << err;
    ASSERT_EQ(d.opened.size(), 2u) << err;
    EXPECT_EQ(d.opened[1], PathToWide(m_dir / "elsewhere" / "lesson two.slw"));

    err.clear();
    const int frontsBefore = d.fronts;
    // Without arguments the second process hands over no path, and the first is brought to the
    // front once.
    const pid_t bare = SpawnSlwboard({}, &errFd);
    EXPECT_EQ(PumpUntilExit(bare, errFd, err), 0) << err;
    EXPECT_EQ(d.fronts, frontsBefore + 1) << "without a path the first comes to the front";
    EXPECT_EQ(d.opened.size(), 2u);
    first.Release();
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace

namespace {

TEST_F(ShellAppTest, ARunEndsThroughTheTrayExit)
{
    {
        CMgrSettingData s;
        s.Load();
        s.LaunchMode = 0;
        ASSERT_TRUE(s.Save());
        // Both questions answered before: the consent dialog does not open.
        ASSERT_TRUE(s.Registry->WriteDWord(L"LastCheckedPrivacyStatementVersion", 1));
        ASSERT_TRUE(s.Registry->WriteDWord(L"LastReserachUsageSituationVersion", 1));
    }
    // Static, because the hook passed to Run is a plain function pointer, so its lambda cannot
    // capture.
    static bool reached;
    static HWND window;
    reached = false;
    window = nullptr;
    auto app = Run({}, [](CSLW300Dlg* dialog) {
        // Wraps the existing window-created hook and calls it first. The tray click then happens
        // once, when the first non-null window exists.
        dialog->m_pfnWindowCreated = [old = dialog->m_pfnWindowCreated](HWND h) {
            if (old)
                old(h);
            if (h && !window) {
                // The modal loop is about to run: the tray's Exit ends it.
                reached = true;
                window = h;
                wt::PushMenuChoice(CSLW300Dlg::kCmdExit);
                wt::ClickTrayIcon(h, 1, WM_RBUTTONUP);
            }
        };
    });
    EXPECT_EQ(app->m_outcome, CSLW300App::Outcome::Ran);
    EXPECT_TRUE(reached);
    // After the run the window is destroyed, the tray icon removed and no message box shown; each
    // logged box fails the test.
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_TRUE(wt::TrayIcons().empty());
    for (auto& m : wt::MessageBoxLog())
        ADD_FAILURE() << WideToUtf8(m.text);
}

}  // namespace
