// The main dialog among other programs on a real X display: the foreground watcher reads another program's active
// window and its process from the window manager's properties (played here by the test's own X client), and the
// main windows carry the application icon for task bars and switchers.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/app/SLW300Dlg.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "platform/gdi/Resources.h"
#include "platform/gdi/detail/Codecs.h"
#include "platform/window/tests/X11Env.h"

#include <X11/Xatom.h>

namespace {

using namespace slwtest;
namespace wt = platform::window::testing;

// The returned pointer is kept only so that the registration runs during static initialisation,
// before any test in this file starts.
const auto* g_env = RegisterX11Env();

// Holds one main dialog for the real display, with its settings and language texts in memory; the
// test creates the window with CreateModeless, and the destructor takes it down again.
struct DialogRun {
    CMgrSettingData settings;
    CMgrLanguage language;
    CAppMessageBox box;
    std::unique_ptr<CSLW300Dlg> dialog;

    DialogRun()
    {
        // The real clock, because these tests wait on events from a real X server.
        platform::clock::UseRealClock();
        platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
        settings.LaunchMode = 0;
        // Both consent questions count as answered, so creating the dialog opens no consent dialog
        // in front of it.
        settings.LastCheckedPrivacyStatementVersion = 1;
        settings.LastReserachUsageSituationVersion = 1;
        language.LoadDefaultTexts();
        MainDialogContext context{&settings, &language, nullptr, &box};
        dialog = std::make_unique<CSLW300Dlg>(context);
    }
    ~DialogRun()
    {
        // Destroyed only if a window exists, since a failed or skipped CreateModeless leaves none.
        if (dialog && dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        dialog.reset();
        // Messages posted while the dialog was destroyed are handled here, before the next test
        // starts.
        wt::PumpMessages();
    }
};

// Replaces the window's named property with one 32-bit CARDINAL. Xlib takes format-32 data as an
// array of long, so the value is passed as a long. There is no XSync here: the XSync in
// SetNetActiveWindow later sends it to the server too, in order.
void SetCardinal(Window w, const char* name, long value)
{
    Display* d = TestDpy();
    XChangeProperty(d, w, XInternAtom(d, name, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

// What a window manager does when it activates a window.
void SetNetActiveWindow(Window w)
{
    Display* d = TestDpy();
    const long value = static_cast<long>(w);
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    // XSync makes the server apply the property before the dialog's watcher reads it. Earlier
    // requests on this connection, such as the pid from SetCardinal, are applied first.
    XSync(d, False);
}

std::vector<unsigned long> ReadIcon(Window w)
{
    Display* d = TestDpy();
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    // Asks for up to 1 << 20 values of type CARDINAL; the length counts 32-bit units. A missing
    // property, another type or another format leaves the result empty.
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL, &type,
                           &format, &n, &after, &data) == Success && data && format == 32) {
        const auto* v = reinterpret_cast<const unsigned long*>(data);
        // With format 32, Xlib returns n items as unsigned long, one per value, whatever the width
        // of long.
        out.assign(v, v + n);
    }
    // Freed whenever Xlib returned data, also when the format check above rejected it.
    if (data)
        XFree(data);
    return out;
}

}  // namespace

// Each case makes another program's window active by writing _NET_ACTIVE_WINDOW and checks the
// foreground handle and its pid. It then fires timer 9 directly. The dialog is expected to fall
// back to mode 1 with mouse state 1 in every case except a running process of this user.
TEST(ShellLinksX11Test, ForegroundWatcherReadsOtherProgramsFromTheWindowManager)
{
    DialogRun run;
    ASSERT_TRUE(run.dialog->CreateModeless());
    CSLW300Dlg& dlg = *run.dialog;
    // The dialog must have its own X window before another window can take the activation from it.
    ASSERT_TRUE(PumpUntil([&] { return wt::DisplayWindowOf(dlg.m_hWnd) != 0; }));

    // A process that has ended, and one of this user that runs.
    pid_t gone = -1;
    char prog[] = "/bin/true";
    char* argv[] = {prog, nullptr};
    ASSERT_EQ(posix_spawn(&gone, prog, nullptr, nullptr, argv, environ), 0);
    // Spawned and reaped at once, so its pid names a process that has ended.
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);

    Display* d = TestDpy();
    struct Case {
        const char* name;
        long pid;  // -1: the window publishes none
        bool destroyed;
        bool fallsBack;
    } cases[] = {
        {"an ended process", gone, false, true},
        {"a running process of this user", ::getppid(), false, false},
        {"no process published", -1, false, true},
        {"the active window is gone", ::getppid(), true, true},
    };
    for (const Case& c : cases) {
        const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 300, 200, 200, 100, 0, 0, 0x808080);
        if (c.pid >= 0)
            SetCardinal(other, "_NET_WM_PID", c.pid);
        XMapWindow(d, other);
        SetNetActiveWindow(other);
        wt::ActivateForeignApplication(nullptr);  // ours lost the activation to it
        if (!c.destroyed) {
            HWND fg = ::GetForegroundWindow();
            ASSERT_NE(fg, nullptr) << c.name;
            EXPECT_FALSE(::IsWindow(fg)) << "another program's window is none of ours";
            // Preset to a value no case expects, so the check shows that GetWindowThreadProcessId
            // wrote the published pid, or 0 when the window publishes none.
            DWORD pid = 12345;
            EXPECT_NE(::GetWindowThreadProcessId(fg, &pid), 0u) << c.name;
            EXPECT_EQ(pid, static_cast<DWORD>(c.pid < 0 ? 0 : c.pid)) << c.name;
        } else {
            // Destroyed before the timer runs, so the watcher reads an active window that no
            // longer exists.
            XDestroyWindow(d, other);
            XSync(d, False);
        }
        // Reset before each case, so a fall-back seen after the timer comes from this case alone.
        dlg.m_nMode = 0;
        dlg.m_nMouseState = 0;
        dlg.OnTimer(9);
        EXPECT_EQ(dlg.GetMode() == 1 && dlg.GetMouseState() == 1, c.fallsBack) << c.name;
        if (!c.destroyed)
            XDestroyWindow(d, other);
    }
    // Our own window active again: the layer's foreground, not a stand-in.
    SetNetActiveWindow(static_cast<Window>(wt::DisplayWindowOf(dlg.m_hWnd)));
    // Once our window is active, the foreground is either null or a window of ours.
    EXPECT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == nullptr || ::IsWindow(::GetForegroundWindow()); }));
    // Cleared, so later tests start with no active window recorded.
    SetNetActiveWindow(0);
}

TEST(ShellLinksX11Test, MainWindowsCarryTheApplicationIcon)
{
    DialogRun run;
    ASSERT_TRUE(run.dialog->CreateModeless());
    CSLW300Dlg& dlg = *run.dialog;
    dlg.ShowWindow(SW_SHOWNOACTIVATE);

    std::vector<uint8_t> bytes;
    // The application artwork, PNG resource 128, decoded to compare with what the window manager
    // reads.
    ASSERT_TRUE(platform::gdi::LoadResourceData(L"PNG", 128, bytes));
    platform::gdi::codec::Picture artwork;
    ASSERT_TRUE(platform::gdi::codec::DecodePng(bytes.data(), bytes.size(), artwork));

    for (CWnd* window : {static_cast<CWnd*>(&dlg), static_cast<CWnd*>(&dlg.m_dlgWhiteboard)}) {
        window->ShowWindow(SW_SHOWNOACTIVATE);
        std::vector<unsigned long> icon;
        ASSERT_TRUE(PumpUntil([&] {
            const unsigned long xw = wt::DisplayWindowOf(window->m_hWnd);
            icon = xw ? ReadIcon(static_cast<Window>(xw)) : std::vector<unsigned long>{};
            return !icon.empty();
        })) << "_NET_WM_ICON on the window";
        // _NET_WM_ICON holds the width, the height, then width times height pixels, so exactly one
        // icon is expected.
        ASSERT_EQ(icon.size(), 2 + artwork.pixels.size());
        EXPECT_EQ(icon[0], static_cast<unsigned long>(artwork.width));
        EXPECT_EQ(icon[1], static_cast<unsigned long>(artwork.height));
        // The artwork's pixels, straight ARGB; colour under faint alpha may differ by the rounding of premultiplying.
        int mismatches = 0;
        // Collects the received pixels as a picture, which is written out below for inspection.
        platform::gdi::codec::Picture shown{artwork.width, artwork.height, true, {}};
        for (size_t i = 0; i < artwork.pixels.size(); ++i) {
            const uint32_t want = artwork.pixels[i];
            const uint32_t got = static_cast<uint32_t>(icon[2 + i]);
            shown.pixels.push_back(got);
            const uint32_t a = want >> 24;
            bool same = (got >> 24) == a;
            for (int shift : {0, 8, 16}) {
                const int w = static_cast<int>((want >> shift) & 0xFF), g = static_cast<int>((got >> shift) & 0xFF);
                // Alpha must match exactly. Each colour channel may differ by up to 255 / a + 1,
                // which is 2 at a = 255 and 26 at a = 10. Any colour is accepted where alpha is 0.
                same = same && (a == 0 || std::abs(w - g) <= static_cast<int>(255 / a + 1));
            }
            mismatches += same ? 0 : 1;
        }
        EXPECT_EQ(mismatches, 0);
        std::vector<uint8_t> png;
        // Written to the test output folder as app-icon-main.png or app-icon-whiteboard.png.
        ASSERT_TRUE(platform::gdi::codec::Encode(platform::gdi::codec::Format::Png, shown, true, 0, png));
        const std::string out = std::string(SLW_TEST_OUTPUT_DIR) + "/app-icon-" +
                                (window == &dlg ? "main" : "whiteboard") + ".png";
        FILE* f = std::fopen(out.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
}
