// slwboard as a person meets it: the built program on its own X server (and, when asked, under a window manager),
// a private home with its settings seeded through the program's own store, and the person's hands through XTest.
// Each step can be written to a PNG of the whole screen so that someone can look at what the checks passed on.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CMgrSettingData;
struct _XDisplay;  // Xlib's Display

namespace slwe2e {

using XWindow = unsigned long;  // an X window id (0: none)

enum class LaunchMode { Desktop = 0, Whiteboard = 1 };

struct SessionOptions {
    int width = 1920, height = 1080;
    bool windowManager = false;  // openbox manages the windows
    bool twoMonitors = false;    // two monitors of width x height side by side (one RandR screen)
    std::vector<std::string> args;                            // given to Start() before its own
    std::vector<std::pair<std::string, std::string>> env;     // added to the program's environment
    LaunchMode launchMode = LaunchMode::Whiteboard;
    bool firstStart = false;  // nothing seeded: the start questions come up
    // Further settings written with the seeded ones (after launch mode and consent), unless firstStart.
    std::function<void(CMgrSettingData&)> settings;
};

// A rectangle in screen pixels; right and bottom are outside it.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool Empty() const { return right <= left || bottom <= top; }
};

struct Point {
    int x = 0, y = 0;
};

class UserSession {
public:
    explicit UserSession(SessionOptions options = {});
    ~UserSession();
    UserSession(const UserSession&) = delete;
    UserSession& operator=(const UserSession&) = delete;

    // Whether the server (and the window manager, when asked) came up; a fixture asserts it.
    bool Ready() const;

    // Launches slwboard with the options' arguments and these; false when it could not be started.
    bool Start(const std::vector<std::string>& args = {});
    // Ends the program: SIGTERM, then SIGKILL after `ms`. The exit status, 128 + signal when it was killed by
    // one, -1 when none ran.
    int Stop(int ms = 30000);
    // Whether the program is still running (false once it has ended by itself).
    bool Running();
    // The program's exit status once it ended by itself within `ms`, -1 otherwise.
    int WaitForExit(int ms);

    // Hands: the pointer moves, the button is held while moving by relative motion.
    void Move(int x, int y);
    void Click(int x, int y, int button = 1);
    void Drag(int x0, int y0, int x1, int y1, int button = 1);
    void Drag(const std::vector<Point>& path, int button = 1);
    void Wheel(int x, int y, int clicks);  // positive: away from the user (up)
    void Key(const std::string& combo);     // "ctrl+s", "Escape", "shift+Tab"
    void Type(const std::string& utf8);

    // Eyes.
    XWindow WaitForWindow(const std::string& name, int ms = 60000);  // viewable, by _NET_WM_NAME
    XWindow FindWindow(const std::string& name);                     // 0 when no viewable one
    Rect WindowRect(XWindow w);                                      // on the screen, without a frame
    bool WaitUntil(const std::function<bool()>& done, int ms = 20000);
    uint32_t Pixel(int x, int y);  // 0xRRGGBB
    // Pixels of the rectangle that differ from `background` by more than `tolerance` in a channel; with no
    // background given, the rectangle's most common colour is the background.
    int InkIn(const Rect& r);
    int InkIn(const Rect& r, uint32_t background, int tolerance = 24);
    // The whole screen as a PNG under the build tree's e2e-png/<test>/, numbered in order; its path.
    std::filesystem::path Shot(const std::string& step);
    // Top-level windows from bottom to top as X stacks them (frames under a window manager resolved to the
    // client's name); only viewable ones.
    std::vector<std::string> StackingOrder();

    const std::filesystem::path& Home() const;
    const std::string& Display() const;
    pid_t Pid() const;
    // The test's own connection to the display (for probes a scenario needs beyond these).
    ::_XDisplay* Dpy() const;
    // What the program wrote on standard output and error so far.
    std::string ProgramLog() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace slwe2e
