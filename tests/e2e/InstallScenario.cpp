// slwboard as installed (cmake --install with DESTDIR into the build tree) works the programs beside it and on
// the desktop: the on-screen keyboard, the help page and the privacy statement through the desktop's opener; the
// session's end ends it at once and cleanly.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/e2e/UserSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's macros that collide with names of the test framework.
#undef Bool
#undef None

namespace {

using namespace slwe2e;
namespace fs = std::filesystem;

// Viewable top-level windows (frames of a window manager resolved one level down) whose WM_CLASS class is
// `className`.
int ViewableWindowsOfClass(::Display* dpy, const char* className)
{
    int found = 0;
    auto consider = [&](Window w) {
        XClassHint hint{};
        if (!XGetClassHint(dpy, w, &hint))
            return false;
        const bool match = hint.res_class && std::string(hint.res_class) == className;
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
        XWindowAttributes a{};
        if (match && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable)
            ++found;
        return true;
    };
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n))
        return 0;
    for (unsigned int i = 0; i < n; ++i) {
        if (consider(children[i]))
            continue;
        Window r2 = 0, p2 = 0, *inner = nullptr;
        unsigned int n2 = 0;
        if (XQueryTree(dpy, children[i], &r2, &p2, &inner, &n2)) {
            for (unsigned int j = 0; j < n2; ++j)
                consider(inner[j]);
            if (inner)
                XFree(inner);
        }
    }
    if (children)
        XFree(children);
    return found;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Screen points of the whiteboard's tool box and its Other tools panel on the 1920 x 1080 screen.
constexpr Point kOtherToolsButton{701, 1044};
constexpr Point kKeyboardButton{965, 976};
// The mode menu's arrow, its Mouse item, and in mouse mode the Other tools button and the panel's Help.
constexpr Point kModeMenuButton{561, 1044};
constexpr Point kMouseModeItem{620, 988};
constexpr Point kMouseOtherToolsButton{653, 1044};
constexpr Point kHelpButton{1013, 976};
// The consent dialog's privacy statement link, from the dialog's top left corner.
constexpr Point kPrivacyLinkInDialog{69, 92};

// The Other tools panel is up, its Keyboard icon drawn in full (not fading in).
bool PanelShown(UserSession& s)
{
    return s.InkIn(Rect{950, 960, 980, 985}, 0xF0F0F0, 150) > 40;
}

class InstalledBase {
protected:
    void Prepare()
    {
        ASSERT_TRUE(fs::exists(SLW_E2E_INSTALLED_PROGRAM)) << "no test install";
        m_recorder = fs::path(SLW_E2E_PNG_DIR) / "xdg-open-recorder" /
                     (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                      std::to_string(::getpid()));
        fs::remove_all(m_recorder);
        fs::create_directories(m_recorder);
        m_log = m_recorder / "opened.txt";
        // The desktop's opener, first on PATH: it writes down what it was asked to open, one argument a line.
        std::ofstream script(m_recorder / "xdg-open");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << m_log.string() << "'; done\n";
        script.close();
        fs::permissions(m_recorder / "xdg-open", fs::perms::owner_all);
    }
    void Finish() { fs::remove_all(m_recorder); }

    SessionOptions Options(bool windowManager)
    {
        SessionOptions o;
        o.windowManager = windowManager;
        o.program = SLW_E2E_INSTALLED_PROGRAM;
        const char* path = std::getenv("PATH");
        o.env.emplace_back("PATH", m_recorder.string() + ":" + (path ? path : "/usr/bin:/bin"));
        // The exit is timed: AddressSanitizer's leak check after it scans the whole heap, which takes seconds.
        const char* asan = std::getenv("ASAN_OPTIONS");
        o.env.emplace_back("ASAN_OPTIONS", std::string(asan && *asan ? std::string(asan) + ":" : "") +
                                               "detect_leaks=0");
        return o;
    }
    std::string Opened() const { return ReadFile(m_log); }

    fs::path m_recorder, m_log;
};

// With and without a window manager.
class Installed : public ::testing::TestWithParam<bool>, public InstalledBase {
protected:
    void SetUp() override { Prepare(); }
    void TearDown() override { Finish(); }
    SessionOptions Options() { return InstalledBase::Options(GetParam()); }
};

// Without a window manager only: under openbox the keyboard comes up beneath the full-screen whiteboard, and the
// consent dialog's place differs.
class InstalledBare : public ::testing::Test, public InstalledBase {
protected:
    void SetUp() override { Prepare(); }
    void TearDown() override { Finish(); }
    SessionOptions Options() { return InstalledBase::Options(false); }
};

TEST_F(InstalledBare, KeyboardButtonShowsOnboardAndTheSecondPressClosesIt)
{
    UserSession s(Options());
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());
    ASSERT_NE(s.WaitForWindow("Untitled", 60000), 0u) << s.ProgramLog();
    ASSERT_EQ(ViewableWindowsOfClass(s.Dpy(), "Onboard"), 0);
    s.Click(kOtherToolsButton.x, kOtherToolsButton.y);
    ASSERT_TRUE(s.WaitUntil([&] { return PanelShown(s); }, 10000))
        << "the Other tools panel with its Keyboard button";
    s.Shot("other-tools");
    s.Click(kKeyboardButton.x, kKeyboardButton.y);
    // Onboard takes its time to start.
    ASSERT_TRUE(s.WaitUntil([&] { return ViewableWindowsOfClass(s.Dpy(), "Onboard") > 0; }, 60000))
        << s.ProgramLog();
    // Its keys are drawn (light key caps over the white page).
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(Rect{100, 50, 800, 250}, 0xFFFFFF, 24) > 20000; }, 20000))
        << [&] {
               std::string order;
               for (const std::string& name : s.StackingOrder())
                   order += "[" + name + "] ";
               return order;
           }();
    s.Shot("keyboard-shown");

    s.Click(kOtherToolsButton.x, kOtherToolsButton.y);
    ASSERT_TRUE(s.WaitUntil([&] { return PanelShown(s); }, 10000));
    s.Shot("other-tools-again");
    s.Click(kKeyboardButton.x, kKeyboardButton.y);
    EXPECT_TRUE(s.WaitUntil([&] { return ViewableWindowsOfClass(s.Dpy(), "Onboard") == 0; }, 20000))
        << "the second press closes the keyboard";
    EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(Rect{100, 50, 800, 250}, 0xFFFFFF, 24) < 500; }, 20000))
        << "the page shows again where the keyboard was";
    s.Shot("keyboard-closed");
    EXPECT_TRUE(s.Running());
}

TEST_F(InstalledBare, PrivacyLinkReachesTheOpenerWithTheInstalledStatement)
{
    SessionOptions o = Options();
    o.firstStart = true;
    UserSession s(o);
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());
    // The first start asks for the privacy statement's consent; its link sits at the dialog's top left.
    const XWindow consent = s.WaitForWindow("Privacy Statement", 60000);
    ASSERT_NE(consent, 0u) << s.ProgramLog();
    const Rect r = s.WindowRect(consent);
    const Point link{r.left + kPrivacyLinkInDialog.x, r.top + kPrivacyLinkInDialog.y};
    ASSERT_TRUE(s.WaitUntil([&] { return s.Pixel(link.x + 20, link.y - 4) == 0xFFFFFF; }, 60000)) << s.ProgramLog();
    s.Shot("consent");
    s.Click(link.x, link.y);
    ASSERT_TRUE(s.WaitUntil([&] { return !Opened().empty(); }, 20000)) << s.ProgramLog();
    std::string opened = Opened();
    while (!opened.empty() && opened.back() == '\n')
        opened.pop_back();
    const fs::path statement = fs::path(SLW_E2E_INSTALLED_PROGRAM_DIR) / "Slatewise_PrivacyStatement_en.html";
    EXPECT_TRUE(opened == statement.string() || opened == "file://" + statement.string()) << opened;
    EXPECT_TRUE(fs::exists(statement));
}

TEST_P(Installed, SigtermEndsAtOnceWithoutWorkFolders)
{
    UserSession s(Options());
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());
    ASSERT_NE(s.WaitForWindow("Untitled", 60000), 0u) << s.ProgramLog();
    // Something unsaved: the session's end asks nothing about it.
    s.Drag({{750, 550}, {850, 450}, {950, 650}});
    ASSERT_TRUE(s.WaitUntil([&] { return s.InkIn(Rect{700, 400, 1000, 700}) > 100; }, 30000));
    s.Shot("drawn");
    const fs::path runtime = s.Home().parent_path() / "run" / "slatewise";
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(s.Pid(), SIGTERM), 0);
    EXPECT_EQ(s.WaitForExit(2000), 0) << s.ProgramLog();
    std::printf("ended %lld ms after SIGTERM\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - signalled)
                                           .count()));
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(runtime, ec))
        EXPECT_FALSE(e.is_directory()) << "left behind: " << e.path();
    EXPECT_FALSE(fs::exists(runtime / "slwboard.sock"));
}

TEST_F(InstalledBare, HelpReachesTheOpenerWithTheInstalledEnglishPage)
{
    UserSession s(Options());
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());
    ASSERT_NE(s.WaitForWindow("Untitled", 60000), 0u) << s.ProgramLog();
    // Mouse mode, from the mode menu beside the tool box's first button: its Other tools panel offers Help.
    s.Click(kModeMenuButton.x, kModeMenuButton.y);
    s.Shot("mode-menu");
    ASSERT_TRUE(s.WaitUntil([&] { return s.InkIn(Rect{590, 975, 700, 1000}, 0xDDDDDD, 60) > 30; }, 10000))
        << "the mode menu with Mouse";
    s.Click(kMouseModeItem.x, kMouseModeItem.y);
    ASSERT_TRUE(s.WaitUntil([&] { return s.Pixel(1100, 1044) == 0x000000; }, 20000)) << "the short mouse-mode tool box";
    // The mode's notice above the tool box goes by itself; the tool box takes clicks again after it.
    ASSERT_TRUE(s.WaitUntil([&] { return s.InkIn(Rect{490, 830, 725, 1010}, 0x000000, 60) == 0; }, 20000))
        << s.Shot("notice-stays");
    s.Shot("mouse-mode");
    // The panel's light ground over the black desktop, and its Help icon drawn on it.
    const auto panelUp = [&] {
        return s.InkIn(Rect{700, 780, 1000, 820}, 0x000000, 150) > 6000 &&
               s.InkIn(Rect{1000, 955, 1025, 985}, 0xF0F0F0, 150) > 20;
    };
    s.Click(kMouseOtherToolsButton.x, kMouseOtherToolsButton.y);
    // The first click on the short tool box is sometimes lost after the mode changes; a person clicks again.
    if (!s.WaitUntil(panelUp, 5000)) {
        s.Shot("first-click-lost");
        s.Click(kMouseOtherToolsButton.x, kMouseOtherToolsButton.y);
    }
    ASSERT_TRUE(s.WaitUntil(panelUp, 10000)) << "the Other tools panel with Help" << s.Shot("no-panel");
    s.Shot("other-tools");
    s.Click(kHelpButton.x, kHelpButton.y);
    ASSERT_TRUE(s.WaitUntil([&] { return !Opened().empty(); }, 20000)) << s.ProgramLog();
    std::string opened = Opened();
    while (!opened.empty() && opened.back() == '\n')
        opened.pop_back();
    const fs::path page = fs::path(SLW_E2E_INSTALLED_PROGRAM_DIR) / "HELP" / "EN" / "index.htm";
    EXPECT_EQ(fs::path(opened).lexically_normal(), page.lexically_normal());
    EXPECT_TRUE(fs::is_regular_file(opened)) << opened;
    EXPECT_NE(ReadFile(opened).find("<h2 id=\"toolbox\">The tool box</h2>"), std::string::npos)
        << "the program's own help page";
}

INSTANTIATE_TEST_SUITE_P(, Installed, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "NoWindowManager"; });

}  // namespace
