// slwboard beside another program on the same screen: in mouse mode a person's right click over that program's
// window reaches it at the point, and the tool box's page turn on the desktop gives the window in front a Page
// Down. The other program is a small Xlib client of the test with its own connection that writes down the button
// and key presses it gets.
#include <poll.h>

#include <gtest/gtest.h>

#include "tests/e2e/UserSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef Bool  // Xlib's macro would hide the test library's ::testing::Bool

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace slwe2e;

// Where the whiteboard's tool box puts its mode menu and the menu's items on a 1920 x 1080 screen.
constexpr Point kModeMenuButton{561, 1044};
constexpr Point kMouseModeItem{620, 988};
constexpr Point kAnnotationModeItem{640, 947};
// On the desktop with annotation the tool box holds the page turns.
constexpr Point kNextPage{800, 1044};
// The probe's window on the screen.
constexpr Rect kProbe{200, 150, 1000, 650};
constexpr uint32_t kProbeColour = 0x2E7D32;

struct Press {
    int type = 0;         // ButtonPress or KeyPress
    unsigned detail = 0;  // the button, or the key's keysym
    int x = 0, y = 0;     // in the window
};

// Another X client: one window that records what is pressed in it, on its own connection and thread.
class ProbeClient {
public:
    explicit ProbeClient(const std::string& display) : d_(XOpenDisplay(display.c_str()))
    {
        if (!d_)
            return;
        const int screen = DefaultScreen(d_);
        XSetWindowAttributes a{};
        a.background_pixel = kProbeColour;
        a.event_mask = ButtonPressMask | KeyPressMask | ExposureMask | StructureNotifyMask;
        w_ = XCreateWindow(d_, RootWindow(d_, screen), kProbe.left, kProbe.top, kProbe.Width(), kProbe.Height(), 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
        const std::string name = "wiring-probe";
        XStoreName(d_, w_, name.c_str());
        XChangeProperty(d_, w_, XInternAtom(d_, "_NET_WM_NAME", False), XInternAtom(d_, "UTF8_STRING", False), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(name.data()),
                        static_cast<int>(name.size()));
        // The window manager keeps it where it asked to be.
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = kProbe.left;
        hints.y = kProbe.top;
        hints.width = kProbe.Width();
        hints.height = kProbe.Height();
        XSetWMNormalHints(d_, w_, &hints);
        XMapRaised(d_, w_);
        XFlush(d_);
        thread_ = std::thread([this] { Run(); });
    }
    ~ProbeClient()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (d_)
            XCloseDisplay(d_);
    }
    bool Ready() const { return d_ && w_; }
    std::vector<Press> Presses()
    {
        std::lock_guard<std::mutex> lock(mx_);
        return presses_;
    }
    // Brings the window to the front and gives it the keyboard, as a person clicking its title would.
    void Raise()
    {
        std::lock_guard<std::mutex> lock(mx_);
        XRaiseWindow(d_, w_);
        XSetInputFocus(d_, w_, RevertToParent, CurrentTime);
        XFlush(d_);
    }

private:
    void Run()
    {
        const int fd = ConnectionNumber(d_);
        while (!stop_) {
            {
                std::lock_guard<std::mutex> lock(mx_);
                while (XPending(d_)) {
                    XEvent e;
                    XNextEvent(d_, &e);
                    if (e.type == ButtonPress)
                        presses_.push_back({ButtonPress, e.xbutton.button, e.xbutton.x, e.xbutton.y});
                    else if (e.type == KeyPress)
                        presses_.push_back({KeyPress, static_cast<unsigned>(XLookupKeysym(&e.xkey, 0)), e.xkey.x,
                                            e.xkey.y});
                }
            }
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 50);
        }
    }

    Display* d_ = nullptr;
    Window w_ = 0;
    std::mutex mx_;
    std::vector<Press> presses_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

bool Has(const std::vector<Press>& presses, int type, unsigned detail)
{
    for (const Press& p : presses)
        if (p.type == type && p.detail == detail)
            return true;
    return false;
}

// The probe shows on the screen where it asked to be (no slwboard layer above it).
bool ProbeShows(UserSession& s)
{
    return s.Pixel(kProbe.left + 100, kProbe.top + 100) == kProbeColour &&
           s.Pixel(kProbe.right - 100, kProbe.bottom - 100) == kProbeColour;
}

std::vector<uint32_t> Pixels(UserSession& s, const Rect& r)
{
    std::vector<uint32_t> px;
    for (int y = r.top; y < r.bottom; y += 3)
        for (int x = r.left; x < r.right; x += 3)
            px.push_back(s.Pixel(x, y));
    return px;
}

int Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// From the whiteboard, a mode of the tool box's mode menu; the desktop shows once slwboard's page has gone.
void EnterDesktopMode(UserSession& s, Point item, const std::string& name)
{
    const Rect menu{575, 900, 700, 1010};
    const std::vector<uint32_t> before = Pixels(s, menu);
    s.Click(kModeMenuButton.x, kModeMenuButton.y);
    ASSERT_TRUE(s.WaitUntil([&] { return Changed(before, Pixels(s, menu)) > 150; }, 10000))
        << "the mode menu" << s.Shot("no-mode-menu");
    s.Shot("mode-menu");
    s.Click(item.x, item.y);
    ASSERT_TRUE(s.WaitUntil([&] { return s.Pixel(1500, 900) != 0xFFFFFF; }, 20000))
        << name << ": the page stays" << s.Shot("page-stays");
    // The mode's notice above the tool box goes by itself; the tool box takes clicks again after it.
    ASSERT_TRUE(s.WaitUntil([&] { return s.InkIn(Rect{300, 820, 1600, 1012}, 0x000000, 60) == 0; }, 20000))
        << s.Shot("notice-stays");
}

class Wiring : public ::testing::TestWithParam<bool> {
protected:
    SessionOptions Options() const
    {
        SessionOptions o;
        o.windowManager = GetParam();
        return o;
    }
};

TEST_P(Wiring, InMouseModeARightClickReachesTheOtherProgramAtThePoint)
{
    UserSession s(Options());
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());
    ASSERT_NE(s.WaitForWindow("Untitled", 60000), 0u) << s.ProgramLog();
    ProbeClient probe(s.Display());
    ASSERT_TRUE(probe.Ready());
    const XWindow window = s.WaitForWindow("wiring-probe", 20000);
    ASSERT_NE(window, 0u);
    s.Shot("whiteboard");

    EnterDesktopMode(s, kMouseModeItem, "mouse mode");
    probe.Raise();
    ASSERT_TRUE(s.WaitUntil([&] { return ProbeShows(s); }, 20000)) << s.Shot("probe-hidden");
    s.Shot("mouse-mode");

    // Under a window manager the frame stands where the probe asked to be and the window inside it.
    const Rect client = s.WindowRect(window);
    const Point at{client.left + 321, client.top + 123};
    s.Click(at.x, at.y, 3);
    ASSERT_TRUE(s.WaitUntil([&] { return Has(probe.Presses(), ButtonPress, 3); }, 20000))
        << "the right click never reached the other program" << s.Shot("no-right-click");
    for (const Press& p : probe.Presses())
        if (p.type == ButtonPress && p.detail == 3) {
            EXPECT_EQ(p.x, 321);
            EXPECT_EQ(p.y, 123);
        }
    s.Shot("right-clicked");
    EXPECT_TRUE(s.Running());
}

TEST_P(Wiring, ThePageTurnOnTheDesktopGivesTheWindowInFrontPageDown)
{
    UserSession s(Options());
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());
    ASSERT_NE(s.WaitForWindow("Untitled", 60000), 0u) << s.ProgramLog();
    ProbeClient probe(s.Display());
    ASSERT_TRUE(probe.Ready());
    ASSERT_NE(s.WaitForWindow("wiring-probe", 20000), 0u);

    EnterDesktopMode(s, kAnnotationModeItem, "annotation");
    // The probe stays in front of the other programs' windows (there are no others); activating it would take
    // slwboard from annotation back to mouse mode.
    s.Shot("annotation");
    s.Click(kNextPage.x, kNextPage.y);
    // Turning the page on the desktop asks first whether the screen is to be cleared; No keeps the drawing.
    const XWindow question = s.WaitForWindow("Slatewise", 20000);
    ASSERT_NE(question, 0u) << s.Shot("no-clear-question");
    s.Shot("clear-question");
    const Rect q = s.WindowRect(question);
    s.Click(q.right - 193, q.bottom - 28);
    ASSERT_TRUE(s.WaitUntil([&] { return Has(probe.Presses(), KeyPress, XK_Next); }, 20000))
        << "no Page Down in the window in front" << s.Shot("no-page-down") << s.ProgramLog();
    EXPECT_FALSE(Has(probe.Presses(), KeyPress, XK_Prior));
    EXPECT_TRUE(s.WaitUntil([&] { return s.FindWindow("Slatewise") == 0; }, 20000))
        << "the answered question stays on the screen" << s.Shot("question-stays");
    s.Shot("page-down");
    EXPECT_TRUE(s.Running());
}

INSTANTIATE_TEST_SUITE_P(, Wiring, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "NoWindowManager"; });

}  // namespace
