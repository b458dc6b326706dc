/*
 * Runs a whole desktop session for end-to-end tests and drives the program inside it as a person
 * would. The constructor creates a private folder and points HOME, the runtime folder and the
 * machine store into it. It then starts Xvfb, optionally starts openbox, and seeds the settings;
 * Ready() reports whether every one of these steps succeeded. Start() launches the program with
 * its output in a log. Input is sent through XTest on the shared Impl connection, and the screen
 * is read back with XGetImage. The destructor undoes everything in reverse: program, window
 * manager, connection, server, environment, folder.
 */
#include "tests/e2e/UserSession.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>
#include <unordered_map>

#include <gtest/gtest.h>

#include "board/options/GAEndpointConfig.h"
#include "board/services/MgrSettingData.h"
#include "board/services/RegistryAccess.h"
#include "platform/base/PrivateDir.h"
#include "platform/gdi/detail/Codecs.h"

// X headers last: their macros (None, Bool, Status) would break the others.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#ifndef SLW_E2E_PROGRAM
#error "SLW_E2E_PROGRAM names the built slwboard"
#endif
#ifndef SLW_E2E_PNG_DIR
#error "SLW_E2E_PNG_DIR names the folder of the step pictures"
#endif

namespace slwe2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Polls a condition until it holds or the time is up; each miss waits a little so the other processes run.
bool PollUntil(const std::function<bool()>& done, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // The condition is tried before the clock, so a limit of zero still gives it one try, and
        // a condition that turns true during the last sleep is still seen.
        if (done())
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Starts a program; its output goes to `logFd` (or nowhere), it ends with this thread, `env` is added to ours.
pid_t Launch(const std::vector<std::string>& argv, int logFd, const std::vector<std::pair<std::string, std::string>>& env,
             int keepFd = -1)
{
    // The pointers refer to strings in `argv`, which stays alive until execvp has copied them;
    // execvp needs the closing null.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The parent's id is taken before fork so the child can tell whether that parent is already
    // gone.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // PR_SET_PDEATHSIG only covers a parent that dies after the call, so a parent that ended
        // between fork and prctl is caught here.
        if (getppid() != parent)
            _exit(127);
        // Standard input always reads from /dev/null; output and errors go to the log when one is
        // given.
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(logFd >= 0 ? logFd : devnull, 1);
        dup2(logFd >= 0 ? logFd : devnull, 2);
        // Clearing close-on-exec lets this one descriptor survive execvp, which is how Xvfb
        // inherits the pipe's write end.
        if (keepFd >= 0)
            fcntl(keepFd, F_SETFD, 0);
        // The extra variables are set in the child after fork, so this process's environment is
        // untouched.
        for (const auto& [k, v] : env)
            setenv(k.c_str(), v.c_str(), 1);
        execvp(args[0], args.data());
        // _exit skips this process's atexit handlers and stdio buffers, which the child inherited
        // but must not run or flush; 127 marks a program that could not be started.
        _exit(127);
    }
    return pid;
}

// Ends a child by its id: SIGTERM, SIGKILL after `ms`. Its status as Stop() reports it.
int EndChild(pid_t& pid, int ms)
{
    // An id of zero or less has no child behind it; -1 is returned without sending a signal.
    if (pid <= 0)
        return -1;
    int status = 0;
    kill(pid, SIGTERM);
    pid_t got = 0;
    // waitpid with WNOHANG returns 0 while the child still runs, so `got` stays 0 until it has
    // ended or the wait fails.
    PollUntil([&] { return (got = waitpid(pid, &status, WNOHANG)) != 0; }, ms);
    // The child ignored SIGTERM for `ms`, so SIGKILL is sent and the call blocks until the child
    // is reaped.
    if (got == 0) {
        kill(pid, SIGKILL);
        got = waitpid(pid, &status, 0);
    }
    // The caller's id is cleared through the reference, so a second EndChild on the same variable
    // returns -1 at once.
    pid = -1;
    if (got < 0)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child ended by a signal reports 128 plus its number; SIGTERM (15) gives 143, the same as a
    // shell reports.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Every character other than a letter, digit, '-', '_' or '.' becomes '_', e.g. "Lesson/x y" gives
// "Lesson_x_y", so the result can be used as a single file name.
std::string Sanitized(std::string s)
{
    for (char& c : s)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            c = '_';
    return s;
}

// The running test's name, for its picture folder.
std::string TestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return "session";
    return Sanitized(std::string(info->test_suite_name()) + "." + info->name());
}

// Compares the three low bytes, one colour channel at a time; 0xF0FFFF is near 0xFFFFFF when the
// tolerance is 15 or more.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

std::vector<uint32_t> DecodeUtf8(const std::string& s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte alone decides the length. For "é" (C3 A9): n is 2, cp = (0xC3 & 0x1F) << 6
        // | (0xA9 & 0x3F) = 0xC0 | 0x29 = 0xE9.
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        // A sequence cut short at the end of the string takes only the bytes that are there; the
        // loop then ends because `i` has passed the size.
        for (int k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

}  // namespace

// Holds the session's processes, its X connection and the environment to restore. Every member of
// UserSession works on this one instance.
struct UserSession::Impl {
    SessionOptions options;
    fs::path dir;   // private: home, runtime folder, machine store, log
    fs::path home;
    pid_t xvfb = -1;
    pid_t wm = -1;
    pid_t program = -1;
    int programStatus = -1;  // once it ended by itself
    std::string display;
    ::Display* dpy = nullptr;
    bool ready = false;
    // Counts the pictures taken so far; it numbers the files in the order Shot is called.
    int shots = 0;
    fs::path shotDir;
    std::vector<std::pair<std::string, std::string>> savedEnv;

    // Looked up once the display is open; NameOf depends on both atoms.
    Atom netWmName = 0, utf8 = 0;

    void SetEnv(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The old value is stored behind a leading '=', so an empty string means "was unset" while
        // a variable that was set to "" is kept as "=".
        savedEnv.emplace_back(name, old ? std::string("=") + old : std::string());
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    void RestoreEnv()
    {
        // Restores in reverse order, so when a name was set twice its first saved value, the one
        // from before the session, is the one that ends up set.
        for (auto it = savedEnv.rbegin(); it != savedEnv.rend(); ++it) {
            if (it->second.empty())
                unsetenv(it->first.c_str());
            else
                setenv(it->first.c_str(), it->second.c_str() + 1, 1);
        }
        savedEnv.clear();
    }

    bool StartServer()
    {
        int fds[2];
        // Xvfb's -displayfd writes the display number and a newline to this pipe once the server
        // accepts connections, which makes the read below a wait for readiness.
        if (pipe(fds) != 0)
            return false;
        // Both ends are close-on-exec so no other child inherits them; Launch lifts this for the
        // write end only, and only in Xvfb's child.
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        fcntl(fds[1], F_SETFD, FD_CLOEXEC);
        // With two monitors the one screen is twice as wide: a width of 1920 gives "3840x1080x24"
        // for a height of 1080.
        const int w = options.twoMonitors ? options.width * 2 : options.width;
        const std::string screen = std::to_string(w) + "x" + std::to_string(options.height) + "x24";
        xvfb = Launch({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                       "-noreset", "+extension", "RANDR", "-br"},
                      -1, {}, fds[1]);
        // The parent closes its write end so the read ends with nothing, rather than blocking, if
        // Xvfb dies before writing.
        close(fds[1]);
        std::string n;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            n += c;
        close(fds[0]);
        if (n.empty())
            return false;
        display = ":" + n;
        dpy = XOpenDisplay(display.c_str());
        if (!dpy)
            return false;
        // The program's windows come and go while this connection looks at them: a vanished one is no error.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
        utf8 = XInternAtom(dpy, "UTF8_STRING", False);
        // A person's hand moves the pointer as far as it moves: no acceleration of relative motion.
        XChangePointerControl(dpy, True, True, 1, 1, 0);
        XSync(dpy, False);
        if (options.twoMonitors && !SplitMonitors())
            return false;
        return true;
    }

    // Splits the double-width screen into two side-by-side RandR monitors of the configured size.
    bool SplitMonitors()
    {
        const int w = options.width, h = options.height;
        // The sizes in millimetres assume 96 dots per inch (25.4 mm per 96 dots). For 1920 x 1080
        // this gives "/508x1080/285", and the geometries become "1920/508x1080/285+0+0" and
        // "…+1920+0".
        const std::string mm = "/" + std::to_string(w * 254 / 960) + "x" + std::to_string(h) + "/" +
                               std::to_string(h * 254 / 960);
        for (const auto& [name, x, output] : {std::tuple{"SLW-1", 0, "screen"}, std::tuple{"SLW-2", w, "none"}}) {
            const std::string geometry = std::to_string(w) + mm + "+" + std::to_string(x) + "+0";
            pid_t p = Launch({"xrandr", "--display", display, "--setmonitor", name, geometry, output}, -1, {});
            int status = 0;
            // Each xrandr call is waited for; a failed start, a signal or a non-zero exit of
            // either call fails the whole split.
            if (p <= 0 || waitpid(p, &status, 0) != p || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return false;
        }
        return true;
    }

    bool StartWindowManager()
    {
        // openbox gets DISPLAY through Launch because this process's DISPLAY is only set once the
        // constructor continues after StartServer.
        wm = Launch({"openbox", "--sm-disable"}, -1, {{"DISPLAY", display}});
        if (wm <= 0)
            return false;
        const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
        // The window manager counts as ready once the root window names a check window in
        // _NET_SUPPORTING_WM_CHECK; it is given up to 30 seconds.
        return PollUntil(
            [&] {
                Atom type;
                int format;
                unsigned long count = 0, after;
                unsigned char* data = nullptr;
                const bool there = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW,
                                                      &type, &format, &count, &after, &data) == Success &&
                                   count == 1;
                if (data)
                    XFree(data);
                return there;
            },
            30000);
    }

    // Writes a settings record so the program starts straight into its normal run: the launch mode
    // from the options, and both start questions marked as answered at version 1. The optional
    // callback can change the record before it is saved.
    void Seed()
    {
        CMgrSettingData s;
        s.Load();
        s.LaunchMode = static_cast<int>(options.launchMode);
        s.LastCheckedPrivacyStatementVersion = 1;
        s.LastReserachUsageSituationVersion = 1;
        if (options.settings)
            options.settings(s);
        s.Save();
        // The answers to the start questions are kept apart from the settings record, as the questions store them.
        if (s.Registry) {
            s.Registry->WriteDWord(L"LastCheckedPrivacyStatementVersion", s.LastCheckedPrivacyStatementVersion);
            s.Registry->WriteDWord(L"LastReserachUsageSituationVersion", s.LastReserachUsageSituationVersion);
            s.Registry->WriteDWord(L"ReserachUsageSituation", s.ReserachUsageSituation);
        }
    }

    std::string NameOf(Window w)
    {
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        std::string name;
        // Reads _NET_WM_NAME as UTF8_STRING, up to 1024 32-bit units. With 8-bit data, `count` is
        // the number of bytes, so the name is exact. A window without that property gives an empty
        // name.
        if (XGetWindowProperty(dpy, w, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            name.assign(reinterpret_cast<char*>(data), count);
        }
        if (data)
            XFree(data);
        return name;
    }

    bool Viewable(Window w)
    {
        XWindowAttributes a{};
        // IsViewable needs the window and all its ancestors mapped, so a mapped child of a hidden
        // window does not count.
        return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
    }

    // The first named window at or below `w` (a window manager's frame holds its client).
    std::string ClientName(Window w, int depth = 0)
    {
        std::string n = NameOf(w);
        // The search stops three levels below the starting window, and at the first window that
        // has a name.
        if (!n.empty() || depth > 3)
            return n;
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
            return {};
        // Children are tried in order, and the first named descendant found, depth-first, wins.
        for (unsigned int i = 0; i < count && n.empty(); ++i)
            n = ClientName(children[i], depth + 1);
        if (children)
            XFree(children);
        return n;
    }

    // Finds the topmost viewable window whose name is `name`, searching up to three levels below
    // `w`; returns 0 when there is none.
    Window Find(Window w, const std::string& name, int depth = 0)
    {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
            return 0;
        Window found = 0;
        // XQueryTree lists children bottom to top, so walking backwards meets the topmost window
        // first.
        for (unsigned int i = count; i-- > 0 && !found;) {  // topmost first
            // A window that is not viewable is skipped together with all of its descendants.
            if (!Viewable(children[i]))
                continue;
            if (NameOf(children[i]) == name)
                found = children[i];
            else if (depth < 3)
                found = Find(children[i], name, depth + 1);
        }
        if (children)
            XFree(children);
        return found;
    }

    XImage* Grab(const Rect& r)
    {
        // XSync first, so every motion, click and key sent before reaches the server ahead of the
        // read. The caller owns the image and must destroy it; null comes back when the server
        // refuses the region.
        XSync(dpy, False);
        return XGetImage(dpy, DefaultRootWindow(dpy), r.left, r.top, static_cast<unsigned>(r.Width()),
                         static_cast<unsigned>(r.Height()), AllPlanes, ZPixmap);
    }

    Rect Screen() const
    {
        // Covers the whole root window, including the second monitor when there is one.
        return {0, 0, options.twoMonitors ? options.width * 2 : options.width, options.height};
    }

    void Flush() { XSync(dpy, False); }
    Point PointerAt()
    {
        Window root, child;
        int x = 0, y = 0, wx, wy;
        unsigned int mask;
        XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &wx, &wy, &mask);
        return {x, y};
    }
    void Motion(int x, int y)
    {
        // Screen -1 means the current screen. Each fake event is flushed at once, so events reach
        // the server in the order they were made.
        XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
        Flush();
    }
    void Button(int button, bool down)
    {
        XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), down ? True : False, CurrentTime);
        Flush();
    }
    void PressKey(unsigned code, bool down)
    {
        XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime);
        Flush();
    }
    // A key code that gives `sym`, remapping a spare code when the keyboard has none; whether shift is needed.
    unsigned CodeFor(KeySym sym, bool* shift)
    {
        *shift = false;
        const ::KeyCode code = XKeysymToKeycode(dpy, sym);
        if (code) {
            *shift = KeySymAt(code, 0) != sym && KeySymAt(code, 1) == sym;
            return code;
        }
        int min = 0, max = 0;
        XDisplayKeycodes(dpy, &min, &max);
        int per = 0;
        KeySym* map = XGetKeyboardMapping(dpy, static_cast<::KeyCode>(min), max - min + 1, &per);
        unsigned spare = 0;
        // Searches from the highest key code downward for one with no symbol in any column.
        for (int c = max; c >= min && !spare; --c) {
            bool empty = true;
            for (int k = 0; k < per; ++k)
                empty = empty && map[(c - min) * per + k] == NoSymbol;
            if (empty)
                spare = static_cast<unsigned>(c);
        }
        XFree(map);
        if (!spare)
            return 0;
        // Both columns of the spare code get the symbol, so it is typed with or without shift. The
        // remapping stays for the rest of the session, and later lookups find it through
        // XKeysymToKeycode.
        KeySym syms[2] = {sym, sym};
        XChangeKeyboardMapping(dpy, static_cast<int>(spare), 2, syms, 1);
        Flush();
        return spare;
    }
    KeySym KeySymAt(::KeyCode code, int index)
    {
        int per = 0;
        KeySym* s = XGetKeyboardMapping(dpy, code, 1, &per);
        // A column past the key's symbols per code reads as NoSymbol.
        const KeySym r = s && index < per ? s[index] : NoSymbol;
        if (s)
            XFree(s);
        return r;
    }
};

UserSession::UserSession(SessionOptions options) : m(std::make_unique<Impl>())
{
    m->options = std::move(options);
    m->dir = MakePrivateTempDir("e2e");
    m->home = m->dir / "home";
    fs::create_directories(m->home);
    fs::create_directories(m->dir / "run");
    // The runtime folder is readable only by its owner, as XDG_RUNTIME_DIR requires.
    chmod((m->dir / "run").c_str(), 0700);
    // The program and this process share one view of the user: its home, runtime folder and stores.
    m->SetEnv("HOME", m->home.c_str());
    m->SetEnv("XDG_RUNTIME_DIR", (m->dir / "run").c_str());
    m->SetEnv("SLW_MACHINE_REGISTRY", (m->dir / "machine-registry").c_str());
    // A scenario that agrees to the usage survey must not reach the analytics service: no collect endpoint.
    const char16_t none = 0;
    platform::registry::SeedMachineValue(SLW_USAGE_STATISTICS_KEY, L"CollectUrl", REG_SZ, &none, sizeof none);
    // Unset so that values from the calling environment cannot lead the program outside the
    // private folder.
    for (const char* v : {"SLW_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME"})
        m->SetEnv(v, nullptr);
    // An early return leaves `ready` false; the destructor still cleans up whatever part had
    // started.
    if (!m->StartServer())
        return;
    m->SetEnv("DISPLAY", m->display.c_str());
    m->SetEnv("SLW_BACKEND", "x11");
    if (m->options.windowManager && !m->StartWindowManager())
        return;
    // A first-start scenario skips seeding, so the program meets an empty settings store.
    if (!m->options.firstStart)
        m->Seed();
    m->ready = true;
}

UserSession::~UserSession()
{
    // The program ends first and the server last. The connection is closed while Xvfb still runs,
    // so Xlib never loses its server under an open connection.
    Stop(10000);
    EndChild(m->wm, 5000);
    if (m->dpy)
        XCloseDisplay(m->dpy);
    EndChild(m->xvfb, 5000);
    m->RestoreEnv();
    RemoveTreeNoFollow(m->dir);
}

bool UserSession::Ready() const { return m->ready; }

bool UserSession::Start(const std::vector<std::string>& args)
{
    // Refuses to start a second program while one runs, and refuses to start at all in a session
    // that is not ready.
    if (!m->ready || m->program > 0)
        return false;
    std::vector<std::string> argv{m->options.program.empty() ? std::string(SLW_E2E_PROGRAM) : m->options.program};
    argv.insert(argv.end(), m->options.args.begin(), m->options.args.end());
    argv.insert(argv.end(), args.begin(), args.end());
    // The log is appended to, so several runs in one session collect in one file. O_CLOEXEC drops
    // only this descriptor at exec; the copies Launch makes on output and errors stay open.
    const int log = open((m->dir / "program.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    m->program = Launch(argv, log, m->options.env);
    if (log >= 0)
        close(log);
    // Clears the status of an earlier run, so Stop and WaitForExit report only this one.
    m->programStatus = -1;
    return m->program > 0;
}

int UserSession::Stop(int ms)
{
    // With no program running, returns the status Running or an earlier Stop recorded, or -1 if
    // none was recorded.
    if (m->program <= 0)
        return m->programStatus;
    return m->programStatus = EndChild(m->program, ms);
}

bool UserSession::Running()
{
    if (m->program <= 0)
        return false;
    int status = 0;
    // Reaps a program that ended by itself and records its status in EndChild's form (exit code,
    // or 128 plus the signal).
    if (waitpid(m->program, &status, WNOHANG) == m->program) {
        m->programStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m->program = -1;
        return false;
    }
    return true;
}

int UserSession::WaitForExit(int ms)
{
    // Returns -1 when the program is still running after `ms`.
    if (!PollUntil([&] { return !Running(); }, ms))
        return -1;
    return m->programStatus;
}

void UserSession::Move(int x, int y) { m->Motion(x, y); }

void UserSession::Click(int x, int y, int button)
{
    // Press and release follow each other at the same point with no pause in between.
    m->Motion(x, y);
    m->Button(button, true);
    m->Button(button, false);
}

void UserSession::Drag(int x0, int y0, int x1, int y1, int button) { Drag({{x0, y0}, {x1, y1}}, button); }

void UserSession::Drag(const std::vector<Point>& path, int button)
{
    if (path.empty())
        return;
    // A hand moves at the pace of its device's reports (a mouse reports every 8 ms): the program reads where
    // the pointer is as each report comes, so input at machine speed would be a pointer no hand can move.
    const auto pace = [] { std::this_thread::sleep_for(std::chrono::milliseconds(8)); };
    m->Motion(path[0].x, path[0].y);
    pace();
    m->Button(button, true);
    pace();
    Point at = path[0];
    for (size_t i = 1; i < path.size(); ++i) {
        const int dx = path[i].x - at.x, dy = path[i].y - at.y;
        // Each leg is cut into steps of about 4 pixels. From (300,400) to (310,379), the first leg
        // of the Lesson wave: max(10,21)/4 = 5 steps; the first aims at (302, 400 + -21/5) =
        // (302,396).
        const int steps = std::max(1, std::max(std::abs(dx), std::abs(dy)) / 4);
        for (int k = 1; k <= steps; ++k) {
            // Each step aims at its point from where the pointer is: the server may scale slow relative motion.
            const Point next{at.x + dx * k / steps, at.y + dy * k / steps};
            // Up to four corrections per step; if the pointer still misses, the drag moves on, and
            // later steps aim from wherever it actually is.
            for (int tries = 0; tries < 4; ++tries) {
                const Point now = m->PointerAt();
                if (now.x == next.x && now.y == next.y)
                    break;
                XTestFakeRelativeMotionEvent(m->dpy, next.x - now.x, next.y - now.y, CurrentTime);
                m->Flush();
            }
            pace();
        }
        at = path[i];
    }
    m->Button(button, false);
}

void UserSession::Wheel(int x, int y, int clicks)
{
    m->Motion(x, y);
    // X reports the wheel as buttons 4 (positive clicks) and 5 (negative); zero clicks only moves
    // the pointer.
    const int button = clicks > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(clicks); ++i) {
        m->Button(button, true);
        m->Button(button, false);
    }
}

void UserSession::Key(const std::string& combo)
{
    std::vector<std::string> parts;
    std::stringstream ss(combo);
    // "ctrl+shift+s" splits at '+'. Every part but the last is a modifier, matched without regard
    // to case; modifiers are pressed in order and released in reverse.
    for (std::string part; std::getline(ss, part, '+');)
        parts.push_back(part);
    if (parts.empty())
        return;
    std::vector<unsigned> held;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string mod = parts[i];
        for (char& c : mod)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        const KeySym sym = mod == "ctrl" || mod == "control" ? XK_Control_L
                           : mod == "shift"                  ? XK_Shift_L
                           : mod == "alt"                    ? XK_Alt_L
                           : mod == "super"                  ? XK_Super_L
                                                             : NoSymbol;
        if (sym == NoSymbol) {
            ADD_FAILURE() << "unknown modifier in key " << combo;
            return;
        }
        const unsigned code = XKeysymToKeycode(m->dpy, sym);
        m->PressKey(code, true);
        held.push_back(code);
    }
    // Names such as "Return" or "Escape" resolve by keysym name; a single character falls back to
    // its byte, which equals its keysym in Latin-1.
    KeySym sym = XStringToKeysym(parts.back().c_str());
    if (sym == NoSymbol && parts.back().size() == 1)
        sym = static_cast<unsigned char>(parts.back()[0]);
    bool shift = false;
    const unsigned code = sym == NoSymbol ? 0 : m->CodeFor(sym, &shift);
    if (!code)
        ADD_FAILURE() << "no key for " << combo;
    else {
        m->PressKey(code, true);
        m->PressKey(code, false);
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        m->PressKey(*it, false);
}

void UserSession::Type(const std::string& utf8)
{
    const unsigned shiftCode = XKeysymToKeycode(m->dpy, XK_Shift_L);
    for (const uint32_t cp : DecodeUtf8(utf8)) {
        // Latin-1 code points are their own keysyms; any other code point uses X's Unicode form,
        // e.g. U+20AC becomes 0x10020AC.
        const KeySym sym = cp == '\n'   ? XK_Return
                           : cp == '\t' ? XK_Tab
                           : cp < 0x100 ? static_cast<KeySym>(cp)
                                        : static_cast<KeySym>(0x1000000 | cp);
        bool shift = false;
        const unsigned code = m->CodeFor(sym, &shift);
        // A character with no key and no spare code is reported and skipped; the rest of the text
        // is still typed.
        if (!code) {
            ADD_FAILURE() << "no key for U+" << std::hex << cp;
            continue;
        }
        // Shift wraps only the key that needs it, so each character is typed on its own.
        if (shift)
            m->PressKey(shiftCode, true);
        m->PressKey(code, true);
        m->PressKey(code, false);
        if (shift)
            m->PressKey(shiftCode, false);
    }
}

XWindow UserSession::FindWindow(const std::string& name)
{
    XSync(m->dpy, False);
    return m->Find(DefaultRootWindow(m->dpy), name);
}

XWindow UserSession::WaitForWindow(const std::string& name, int ms)
{
    XWindow w = 0;
    // Returns 0 when no such window showed within `ms`.
    PollUntil([&] { return (w = FindWindow(name)) != 0; }, ms);
    return w;
}

Rect UserSession::WindowRect(XWindow w)
{
    XWindowAttributes a{};
    // Returns an empty rectangle for 0 or for a window that no longer exists.
    if (!w || !XGetWindowAttributes(m->dpy, w, &a))
        return {};
    int x = 0, y = 0;
    Window child;
    // Converts the window's origin to root coordinates, so the rectangle is in screen pixels
    // whatever its parents are.
    XTranslateCoordinates(m->dpy, w, DefaultRootWindow(m->dpy), 0, 0, &x, &y, &child);
    return {x, y, x + a.width, y + a.height};
}

bool UserSession::WaitUntil(const std::function<bool()>& done, int ms) { return PollUntil(done, ms); }

uint32_t UserSession::Pixel(int x, int y)
{
    XImage* img = m->Grab({x, y, x + 1, y + 1});
    if (!img)
        return 0xFFFFFFFF;
    const uint32_t p = static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

// The background is the most common colour in `r`; ink is everything that differs from it. A 10 x
// 10 area with 90 white and 10 black pixels gives white as the background and 10 ink.
int UserSession::InkIn(const Rect& r)
{
    XImage* img = m->Grab(r);
    if (!img)
        return 0;
    std::unordered_map<uint32_t, int> counts;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            ++counts[static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF];
    XDestroyImage(img);
    uint32_t background = 0;
    int most = -1;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            background = colour;
        }
    return InkIn(r, background);
}

int UserSession::InkIn(const Rect& r, uint32_t background, int tolerance)
{
    XImage* img = m->Grab(r);
    if (!img)
        return 0;
    int ink = 0;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            if (!Near(static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF, background, tolerance))
                ++ink;
    XDestroyImage(img);
    return ink;
}

fs::path UserSession::Shot(const std::string& step)
{
    // The first picture of a session picks a folder named after the running test and empties it,
    // so it holds only this run's pictures.
    if (m->shotDir.empty()) {
        m->shotDir = fs::path(SLW_E2E_PNG_DIR) / TestName();
        std::error_code ec;
        fs::remove_all(m->shotDir, ec);  // the pictures of an earlier run
        fs::create_directories(m->shotDir, ec);
    }
    char number[8];
    // Files are numbered in call order: the third picture, "page-3", is saved as "03-page-3.png".
    std::snprintf(number, sizeof number, "%02d-", ++m->shots);
    const fs::path file = m->shotDir / (number + Sanitized(step) + ".png");
    const Rect screen = m->Screen();
    XImage* img = m->Grab(screen);
    if (!img) {
        ADD_FAILURE() << "no picture of the screen for " << step;
        return {};
    }
    platform::gdi::codec::Picture picture;
    picture.width = screen.Width();
    picture.height = screen.Height();
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels[static_cast<size_t>(y) * picture.width + x] =
                0xFF000000u | (static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF);
    XDestroyImage(img);
    std::vector<uint8_t> bytes;
    if (!platform::gdi::codec::Encode(platform::gdi::codec::Format::Png, picture, false, 0, bytes)) {
        ADD_FAILURE() << "the picture of " << step << " was not encoded";
        return {};
    }
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

// Lists the names of the viewable top-level windows from bottom to top. ClientName looks through
// window manager frames to their clients, and unnamed windows are left out.
std::vector<std::string> UserSession::StackingOrder()
{
    XSync(m->dpy, False);
    std::vector<std::string> order;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m->dpy, DefaultRootWindow(m->dpy), &root, &parent, &children, &count))
        return order;
    for (unsigned int i = 0; i < count; ++i) {
        if (!m->Viewable(children[i]))
            continue;
        const std::string n = m->ClientName(children[i]);
        if (!n.empty())
            order.push_back(n);
    }
    if (children)
        XFree(children);
    return order;
}

const fs::path& UserSession::Home() const { return m->home; }
const std::string& UserSession::Display() const { return m->display; }
// -1 once the program has ended or was never started.
pid_t UserSession::Pid() const { return m->program; }
::_XDisplay* UserSession::Dpy() const { return m->dpy; }

std::string UserSession::ProgramLog() const
{
    // Reads the whole log; the result is empty when nothing was written.
    std::ifstream in(m->dir / "program.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace slwe2e
