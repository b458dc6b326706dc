// Tray icons. The record of icons is the truth the program sees; on X11 a helper thread with a connection of its
// own keeps one docked icon window per record and turns clicks and tray restarts into window messages. All Xlib
// calls on that connection happen under the tray lock, so the user-interface thread and the helper never use it
// at once.
#include "platform/window/ShellNotify.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/window/Backend.h"

namespace {

// One tray entry: the record that callers and tests see, plus the X window docked for it. xwin
// stays 0 headless, before docking and after UndockLocked.
struct Icon {
    platform::window::testing::TrayIconRecord rec;
    Window xwin = 0;
};

// Sent in data.l[1] of the system-tray client message as the opcode that asks the tray owner to
// dock the window given in data.l[2].
constexpr long kRequestDock = 0;
// Side of the square icon window in pixels; Paint's insets are measured from it.
constexpr int kIconSize = 22;

// Shared tray state. mx guards every member below, including every Xlib call on dpy, whether
// Shell_NotifyIconW makes it on the caller's thread or Run makes it on the helper thread.
class Tray {
public:
    std::mutex mx;
    // Records in the order NIM_ADD appended them; NIM_DELETE erases in place, so the remaining
    // records keep their order.
    std::vector<Icon> icons;

    // X11 side; dpy stays null headless.
    Display* dpy = nullptr;
    // Set on the first StartX11Locked call, so a headless or failed start is never tried again.
    bool xTried = false;
    Atom selection = 0, opcode = 0, manager = 0, xembedInfo = 0;
    // Current holder of the tray selection, 0 while no tray runs; DockLocked sends dock requests
    // only while it is set.
    Window owner = 0;
    // Run polls the read end alongside the X connection. Both ends stay -1 if pipe2 fails, and Run
    // then polls the connection alone.
    int wake[2] = {-1, -1};
    std::thread helper;

    // Called with mx held. Opens the helper's own display connection, interns the tray atoms,
    // starts watching the root window and the tray owner, then starts Run, which takes mx before
    // it reads any event.
    void StartX11Locked()
    {
        if (xTried)
            return;
        xTried = true;
        // Headless, dpy stays null, so DockLocked and UndockLocked only touch the records.
        if (!platform::window::detail::ActiveBackend())
            return;
        dpy = XOpenDisplay(nullptr);
        if (!dpy)
            return;
        char name[64];
        // The selection name carries the screen number; for example, screen 0 gives
        // _NET_SYSTEM_TRAY_S0.
        std::snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", DefaultScreen(dpy));
        selection = XInternAtom(dpy, name, False);
        opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
        manager = XInternAtom(dpy, "MANAGER", False);
        xembedInfo = XInternAtom(dpy, "_XEMBED_INFO", False);
        // A new tray announces itself with a MANAGER message to the root window's structure listeners.
        XSelectInput(dpy, DefaultRootWindow(dpy), StructureNotifyMask);
        WatchOwnerLocked();
        XFlush(dpy);
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
            wake[0] = wake[1] = -1;
        // Started after setup, so Run finds dpy and the atoms already set.
        helper = std::thread([this] { Run(); });
        helper.detach();  // lives as long as the process, like the shell's own tray connection
    }

    void WatchOwnerLocked()
    {
        // The server grab keeps the owner from changing between the query and XSelectInput, so the
        // owner's DestroyNotify cannot slip past unseen.
        XGrabServer(dpy);
        owner = XGetSelectionOwner(dpy, selection);
        if (owner)
            XSelectInput(dpy, owner, StructureNotifyMask);
        XUngrabServer(dpy);
    }

    // Creates the icon's window once, while xwin is 0, and asks the current tray owner to embed
    // it. With no owner the window exists but is not docked.
    void DockLocked(Icon& icon)
    {
        if (!dpy)
            return;
        if (!icon.xwin) {
            XSetWindowAttributes a{};
            a.background_pixel = 0x1F4E8C;
            a.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask;
            icon.xwin = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, kIconSize, kIconSize, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
            const unsigned long info[2] = {0, 1};  // XEMBED version 0, mapped
            XChangeProperty(dpy, icon.xwin, xembedInfo, xembedInfo, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(info), 2);
            XSizeHints hints{};
            // Asks the window manager for at least kIconSize by kIconSize.
            hints.flags = PMinSize;
            hints.min_width = hints.min_height = kIconSize;
            XSetWMNormalHints(dpy, icon.xwin, &hints);
        }
        if (owner) {
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = owner;
            ev.xclient.message_type = opcode;
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = CurrentTime;
            ev.xclient.data.l[1] = kRequestDock;
            ev.xclient.data.l[2] = static_cast<long>(icon.xwin);
            // Sent with no event mask, so the event goes to the client that created the owner
            // window.
            XSendEvent(dpy, owner, False, NoEventMask, &ev);
        }
        XFlush(dpy);
    }

    // Destroying the window takes it out of the tray. xwin is cleared even headless, so a later
    // DockLocked creates a fresh window.
    void UndockLocked(Icon& icon)
    {
        if (dpy && icon.xwin) {
            XDestroyWindow(dpy, icon.xwin);
            XFlush(dpy);
        }
        icon.xwin = 0;
    }

    // Runs on the helper under mx. It draws a white square inset 5 px and a smaller square inset 8
    // px; with kIconSize 22 these are 12×12 at (5,5) and 6×6 at (8,8).
    void Paint(Window w)
    {
        GC gc = XCreateGC(dpy, w, 0, nullptr);
        XSetForeground(dpy, gc, 0xFFFFFF);
        XFillRectangle(dpy, w, gc, 5, 5, kIconSize - 10, kIconSize - 10);
        XSetForeground(dpy, gc, 0x1F4E8C);
        XFillRectangle(dpy, w, gc, 8, 8, kIconSize - 16, kIconSize - 16);
        XFreeGC(dpy, gc);
    }

    // Helper loop: waits for the X connection or the wake pipe, drains every pending event under
    // mx, and collects window messages in posts so that PostMessageW runs only after mx is
    // released.
    void Run()
    {
        for (;;) {
            pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {wake[0], POLLIN, 0}};
            ::poll(fds, wake[0] >= 0 ? 2 : 1, -1);
            std::vector<std::pair<HWND, std::pair<UINT, LPARAM>>> posts;
            bool restarted = false;
            {
                std::lock_guard<std::mutex> lock(mx);
                while (XPending(dpy)) {
                    XEvent ev;
                    XNextEvent(dpy, &ev);
                    // A MANAGER message whose data.l[1] is our selection atom means a new tray has
                    // taken the selection.
                    if (ev.type == ClientMessage && ev.xclient.message_type == manager &&
                        static_cast<Atom>(ev.xclient.data.l[1]) == selection) {
                        // The tray restarted: our icons went with the old one.
                        for (Icon& icon : icons)
                            UndockLocked(icon);
                        // The records go too, so TrayIcons becomes empty and owners must call
                        // NIM_ADD again once TaskbarCreated arrives.
                        icons.clear();
                        WatchOwnerLocked();
                        restarted = true;
                    } else if (ev.type == DestroyNotify && ev.xdestroywindow.window == owner && owner) {
                        // With the owner gone, DockLocked stops sending requests until a MANAGER
                        // message leads to a new owner.
                        owner = 0;
                    } else if (ev.type == Expose && ev.xexpose.count == 0) {
                        // Only the last Expose of a series repaints; Paint draws the whole window
                        // anyway.
                        Paint(ev.xexpose.window);
                    } else if (ev.type == ButtonPress || ev.type == ButtonRelease) {
                        for (const Icon& icon : icons) {
                            if (icon.xwin != ev.xbutton.window || !icon.rec.callbackMessage)
                                continue;
                            // Button3 counts as right; every other button, including the middle
                            // one, counts as left.
                            const bool right = ev.xbutton.button == Button3;
                            const UINT mouse = ev.type == ButtonPress ? (right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN)
                                                                      : (right ? WM_RBUTTONUP : WM_LBUTTONUP);
                            // Posted to the icon's window as its callback message, with wParam 0
                            // and the mouse message in lParam. Icons without a callback message
                            // were skipped above.
                            posts.push_back({icon.rec.window, {icon.rec.callbackMessage, mouse}});
                        }
                    }
                }
                XFlush(dpy);
            }
            // Drains the non-blocking pipe until read returns nothing, so the next poll does not
            // wake at once.
            if (wake[0] >= 0 && (fds[1].revents & POLLIN)) {
                char buf[16];
                while (::read(wake[0], buf, sizeof buf) > 0) {
                }
            }
            for (auto& p : posts)
                ::PostMessageW(p.first, p.second.first, 0, p.second.second);
            // After a restart, every top-level window is told, as RecreateTaskbar does.
            if (restarted)
                ::PostMessageW(HWND_BROADCAST, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
        }
    }
};

Tray& T()
{
    static Tray* t = new Tray;  // never destroyed: the helper thread may still use it at exit
    return *t;
}

// Copies at most 127 characters and stops early at a NUL, so a full 128-wide szTip with no
// terminator keeps its first 127.
void CopyTip(std::wstring& out, const WCHAR* tip)
{
    size_t n = 0;
    while (n < 127 && tip[n])
        ++n;
    out.assign(tip, n);
}

}  // namespace

// Keeps the record under mx. When X11 is up, NIM_ADD docks and NIM_DELETE destroys the window,
// while NIM_MODIFY changes only the record. Null data or a null window fails before any state is
// touched.
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data)
{
    if (!data || !data->hWnd)
        return FALSE;
    Tray& t = T();
    std::lock_guard<std::mutex> lock(t.mx);
    // Every call first makes the one-time X11 start attempt.
    t.StartX11Locked();
    auto it = std::find_if(t.icons.begin(), t.icons.end(), [&](const Icon& i) {
        return i.rec.window == data->hWnd && i.rec.id == data->uID;
    });
    switch (message) {
    case NIM_ADD:
    case NIM_MODIFY: {
        // NIM_ADD on an existing icon gives true != false, and NIM_MODIFY on a missing icon gives
        // false != true; either fails without changes.
        if ((message == NIM_ADD) != (it == t.icons.end()))
            return FALSE;
        if (message == NIM_ADD) {
            t.icons.push_back(Icon{});
            // push_back may move the elements, so the iterator is taken again from the end.
            it = t.icons.end() - 1;
            it->rec.window = data->hWnd;
            it->rec.id = data->uID;
        }
        if (data->uFlags & NIF_MESSAGE)
            it->rec.callbackMessage = data->uCallbackMessage;
        // Only whether an icon handle was given is recorded; the X window always shows Paint's
        // drawing.
        if (data->uFlags & NIF_ICON)
            it->rec.hasIcon = data->hIcon != nullptr;
        if (data->uFlags & NIF_TIP)
            CopyTip(it->rec.tip, data->szTip);
        // Docked after the fields are set; NIM_MODIFY leaves an already docked window as it is.
        if (message == NIM_ADD)
            t.DockLocked(*it);
        return TRUE;
    }
    case NIM_DELETE:
        if (it == t.icons.end())
            return FALSE;
        t.UndockLocked(*it);
        t.icons.erase(it);
        return TRUE;
    default:
        return FALSE;
    }
}

namespace platform::window::testing {

// The copy is taken under mx, so the caller gets a snapshot that later calls do not change.
std::vector<TrayIconRecord> TrayIcons()
{
    std::lock_guard<std::mutex> lock(T().mx);
    std::vector<TrayIconRecord> out;
    for (const Icon& i : T().icons)
        out.push_back(i.rec);
    return out;
}

// Looks up the callback under mx but posts after releasing it. Here wParam carries the icon id,
// whereas the helper's X clicks post 0.
bool ClickTrayIcon(HWND window, UINT id, UINT mouseMessage)
{
    UINT callback = 0;
    {
        std::lock_guard<std::mutex> lock(T().mx);
        for (const Icon& i : T().icons)
            if (i.rec.window == window && i.rec.id == id)
                callback = i.rec.callbackMessage;
    }
    return callback && ::PostMessageW(window, callback, id, static_cast<LPARAM>(mouseMessage));
}

// Does what Run does for a tray restart, but posts the broadcast only after the lock is released.
void RecreateTaskbar()
{
    {
        std::lock_guard<std::mutex> lock(T().mx);
        for (Icon& i : T().icons)
            T().UndockLocked(i);
        T().icons.clear();
    }
    ::PostMessageW(HWND_BROADCAST, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
}

}  // namespace platform::window::testing
