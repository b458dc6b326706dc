// slwboard's start, on a private Xvfb: from the launch of the program to the whiteboard painted on the screen with
// the tool box shown (BM_SlwboardStartToFirstPaint), against the start of a bare X11 program to its full-screen
// window mapped and painted (BM_BareWindowStartToFirstPaint, this program started again with --bare-window). Both
// are seen the same way, in pictures of the root window polled every millisecond; the ratio of the two times is
// the start's cost (goal: at most 5).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "board/services/MgrSettingData.h"
#include "platform/base/PrivateDir.h"
#include "platform/window/tests/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string g_display;
std::string g_self;
constexpr int kW = 1920, kH = 1080;

// The root window's pixel at a point, 0xRRGGBB.
unsigned long RootPixel(Display* d, int x, int y)
{
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return 0;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

struct Seen {
    bool fullScreen = false;  // a viewable window over the whole screen, painted at its centre
    bool panel = false;       // a smaller viewable window (a bar, the tool box), painted at its centre
};

// What the screen shows now: the server's root is black (-br) until a window paints over it.
Seen Look(Display* d)
{
    Seen seen;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return seen;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
            continue;
        const int cx = std::clamp(a.x + a.width / 2, 0, kW - 1), cy = std::clamp(a.y + a.height / 2, 0, kH - 1);
        if (a.width >= kW && a.height >= kH)
            seen.fullScreen = seen.fullScreen || RootPixel(d, cx, cy) != 0;
        else if (a.width >= 40 && a.height >= 40)
            seen.panel = seen.panel || RootPixel(d, cx, cy) != 0;
    }
    if (children)
        XFree(children);
    return seen;
}

// Starts a program, waits until the screen shows what `done` asks for, and ends the program; the seconds from the
// launch to that picture, or a negative number when it did not come within 60 seconds.
template <class Done>
double TimeToPicture(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                     Done done)
{
    Display* d = XOpenDisplay(g_display.c_str());
    if (!d)
        return -1;
    const auto start = Clock::now();
    const pid_t pid = slwtest::Spawn(argv, nullptr, nullptr, env);
    double seconds = -1;
    while (pid > 0 && Clock::now() - start < std::chrono::seconds(60)) {
        if (done(Look(d))) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    // The next run starts on an empty screen.
    for (int i = 0; i < 5000; ++i) {
        const Seen s = Look(d);
        if (!s.fullScreen && !s.panel)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    XCloseDisplay(d);
    return seconds;
}

// A private user whose settings start the whiteboard without the first-start questions.
struct User {
    fs::path dir = MakePrivateTempDir("bench-startup");
    std::vector<std::pair<std::string, std::string>> env;
    User()
    {
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
        env = {{"HOME", (dir / "home").string()},
               {"XDG_RUNTIME_DIR", (dir / "run").string()},
               {"SLW_MACHINE_REGISTRY", (dir / "machine-registry").string()},
               {"SLW_BACKEND", "x11"},
               {"DISPLAY", g_display}};
        for (const auto& [k, v] : env)
            setenv(k.c_str(), v.c_str(), 1);
        unsetenv("SLW_REGISTRY_DIR");
        unsetenv("XDG_CONFIG_HOME");
        CMgrSettingData s;
        s.Load();
        s.LaunchMode = 1;
        s.LastCheckedPrivacyStatementVersion = 1;
        s.LastReserachUsageSituationVersion = 1;
        s.Save();
        if (s.Registry) {
            s.Registry->WriteDWord(L"LastCheckedPrivacyStatementVersion", 1);
            s.Registry->WriteDWord(L"LastReserachUsageSituationVersion", 1);
        }
    }
    ~User() { RemoveTreeNoFollow(dir); }
};

void BM_SlwboardStartToFirstPaint(benchmark::State& state)
{
    static User user;
    for (auto _ : state) {
        const double s = TimeToPicture({SLWBOARD_PROGRAM}, user.env,
                                       [](const Seen& seen) { return seen.fullScreen && seen.panel; });
        if (s < 0) {
            state.SkipWithError("slwboard did not show the whiteboard with its tool box");
            return;
        }
        state.SetIterationTime(s);
    }
}

void BM_BareWindowStartToFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        const double s = TimeToPicture({g_self, "--bare-window"}, {{"DISPLAY", g_display}},
                                       [](const Seen& seen) { return seen.fullScreen; });
        if (s < 0) {
            state.SkipWithError("the bare window did not show");
            return;
        }
        state.SetIterationTime(s);
    }
}

BENCHMARK(BM_BareWindowStartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SlwboardStartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The baseline program: a full-screen window, mapped, painted once it is exposed, kept until it is ended.
int BareWindow()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.event_mask = ExposureMask;
    Window w = XCreateWindow(d, RootWindow(d, screen), 0, 0, kW, kH, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWEventMask, &attrs);
    GC gc = XCreateGC(d, w, 0, nullptr);
    XSetForeground(d, gc, 0xFFFFFF);
    XMapWindow(d, w);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == Expose && e.xexpose.count == 0) {
            XFillRectangle(d, w, gc, 0, 0, kW, kH);
            XSync(d, False);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0)
        return BareWindow();
    g_self = fs::canonical("/proc/self/exe").string();
    slwtest::XServer server({"-br"});
    if (server.Display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    g_display = server.Display();
    // Windows come and go while the screen is looked at.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
