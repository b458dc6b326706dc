// Slide shows with LibreOffice Impress as a person meets them: with the slide-show tool chosen, a show begun in
// LibreOffice brings slwboard's slide-show bar over it; Next on the bar moves the show on (read back from
// LibreOffice), End Show ends it and the bar goes; LibreOffice gone mid-show takes the bar away and slwboard keeps
// running; without LibreOffice there is no presentation program and no bar.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "board/services/MgrSettingData.h"
#include "slwshow/SlideShowExports.h"
#include "slwshow/testing/ImpressSession.h"
#include "tests/e2e/UserSession.h"

// Last: Xlib's macros would clash with the test framework's names.
#include <X11/Xlib.h>
#undef Bool

// LibreOffice's bridge library keeps a small per-connection record to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libbinaryurplo.so\n"; }

namespace {

using namespace slwe2e;
using slwshow::testing::ImpressSession;

// The bar's two sizes: the simple bar (Back, Next, menu, End Show) and the full one.
bool IsBarSize(int w, int h) { return h == 40 && (w == 154 || w == 310); }

// slwboard's slide-show bar on the screen: a viewable top-level window of the bar's size (under a window manager
// possibly inside a frame); an empty rectangle when there is none.
Rect FindBar(UserSession& s)
{
    Display* d = s.Dpy();
    XSync(d, False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    Rect found;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        return found;
    for (unsigned int i = 0; i < n && found.Empty(); ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
            continue;
        if (IsBarSize(a.width, a.height)) {
            found = s.WindowRect(children[i]);
            continue;
        }
        Window r2, p2, *inner = nullptr;
        unsigned int m = 0;
        if (XQueryTree(d, children[i], &r2, &p2, &inner, &m)) {
            for (unsigned int j = 0; j < m && found.Empty(); ++j) {
                XWindowAttributes b{};
                if (XGetWindowAttributes(d, inner[j], &b) && b.map_state == IsViewable && IsBarSize(b.width, b.height))
                    found = s.WindowRect(inner[j]);
            }
            if (inner)
                XFree(inner);
        }
    }
    if (children)
        XFree(children);
    return found;
}

class ImpressBar : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (ImpressSession::OfficeProgram().empty())
            GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps.sh installs libreoffice-impress)";
        pipe_ = "slw-e2e-" + std::to_string(getpid());
        setenv("SLWSHOW_OFFICE_PIPE", pipe_.c_str(), 1);
        options_.windowManager = GetParam();
        options_.launchMode = LaunchMode::Desktop;
        options_.env = {{"SLWSHOW_OFFICE_PIPE", pipe_},
                        {"LSAN_OPTIONS", std::string("suppressions=") + SLW_IMPRESS_LSAN_SUPPRESSIONS}};
        // The slide-show tool: during a show the bar stands in for the tool box.
        options_.settings = [](CMgrSettingData& settings) { settings.UseSlideshowTool = 0; };
    }
    void TearDown() override { unsetenv("SLWSHOW_OFFICE_PIPE"); }

    // The session with slwboard started on the desktop and LibreOffice running with a 3-slide presentation.
    void StartBoth(UserSession& s, ImpressSession& office)
    {
        ASSERT_TRUE(s.Ready());
        ASSERT_TRUE(office.Start()) << office.Error();
        ASSERT_TRUE(office.CreatePresentation(3)) << office.Error();
        ASSERT_TRUE(s.Start());
        ASSERT_TRUE(s.WaitUntil([&] { return GetOfficeVersionCore() == 7; }, 30000));
        EXPECT_TRUE(FindBar(s).Empty()) << "no bar before a show";
    }

    std::string pipe_;
    SessionOptions options_;
};

TEST_P(ImpressBar, TheBarFollowsTheShowAndDrivesIt)
{
    UserSession s(options_);
    ImpressSession office(s.Display(), pipe_, (s.Home() / "libreoffice").string());
    StartBoth(s, office);
    s.Shot("before-show");

    ASSERT_TRUE(office.StartShow()) << office.Error();
    Rect bar;
    const bool barShown = s.WaitUntil([&] { return !(bar = FindBar(s)).Empty(); }, 20000);
    s.Shot("show-with-bar");
    ASSERT_TRUE(barShown) << s.ProgramLog();
    s.Shot("show-with-bar");
    EXPECT_EQ(bar.right, 1920) << "the bar starts in the show window's lower right corner";
    EXPECT_EQ(bar.bottom, 1080);
    EXPECT_EQ(office.CurrentSlide(), 0);

    // Next is the bar's second button (at 51, 4, 32 x 32), in both sizes of the bar.
    s.Click(bar.left + 51 + 16, bar.top + 4 + 16);
    EXPECT_TRUE(s.WaitUntil([&] { return office.CurrentSlide() == 1; }, 20000)) << office.CurrentSlide();
    s.Shot("slide-2");

    // End Show follows the menu button: 110 in the simple bar, 266 in the full one (32 x 20).
    // The bar takes no command while the last one still brings the show window forward, so the person clicks
    // again when nothing happened.
    const int endX = bar.Width() == 154 ? 110 : 266;
    bool ended = false;
    for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
        s.Click(bar.left + endX + 16, bar.top + 4 + 10);
        ended = s.WaitUntil([&] { return !office.IsShowRunning(); }, 4000);
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(s.WaitUntil([&] { return FindBar(s).Empty(); }, 20000)) << "the bar goes with the show";
    s.Shot("show-ended");
    EXPECT_TRUE(s.Running()) << s.ProgramLog();
}

TEST_P(ImpressBar, LibreOfficeGoneMidShowTakesTheBarAwayAndNothingHangs)
{
    UserSession s(options_);
    ImpressSession office(s.Display(), pipe_, (s.Home() / "libreoffice").string());
    StartBoth(s, office);
    ASSERT_TRUE(office.StartShow()) << office.Error();
    ASSERT_TRUE(s.WaitUntil([&] { return !FindBar(s).Empty(); }, 20000)) << s.ProgramLog();
    s.Shot("show-with-bar");

    office.Kill();
    EXPECT_TRUE(s.WaitUntil([&] { return FindBar(s).Empty(); }, 20000)) << "the bar goes with LibreOffice";
    s.Shot("office-gone");
    EXPECT_EQ(GetOfficeVersionCore(), 0) << "no presentation program any more";
    EXPECT_TRUE(s.Running()) << s.ProgramLog();
}

TEST_P(ImpressBar, WithoutLibreOfficeThereIsNoPresentationProgramAndNoBar)
{
    UserSession s(options_);
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(GetOfficeVersionCore(), 0);
    EXPECT_FALSE(s.WaitUntil([&] { return !FindBar(s).Empty(); }, 3000));
    s.Shot("no-office");
    EXPECT_TRUE(s.Running()) << s.ProgramLog();
}

INSTANTIATE_TEST_SUITE_P(, ImpressBar, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "NoWindowManager"; });

}  // namespace
