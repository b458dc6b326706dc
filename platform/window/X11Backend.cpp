// The X11 display: every top-level window of the layer is a window on the X server. One connection for the
// process; a reader thread sleeps on it and turns its events into the layer's input, which reaches each window's
// own thread through that thread's queue. Windows are brought in step when a message loop goes idle (Sync).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <langinfo.h>
#include <clocale>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <chrono>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/base/StrConv.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/detail/Codecs.h"
#include "platform/system/Clipboard.h"
#include "platform/window/Backend.h"
#include "platform/window/Cursors.h"
#include "platform/window/DeviceInput.h"
#include "platform/window/Display.h"
#include "platform/window/Testing.h"
#include "platform/window/WindowCore.h"

// Defined beside the hook list; the backend hands every device event to it.
namespace platform::window::devices {
// Handle calls it once for each XInput2 motion, button or touch event, before the same event
// becomes the layer's mouse input; events that arrive through core X input never reach it.
void DeliverDeviceEvent(const DeviceEvent& e);
}

namespace platform::window::detail {
namespace {

namespace wt = platform::window::testing;
namespace dv = platform::window::devices;

// Pixels below this alpha are left out of the visible shape of a layered window without a compositing manager:
// overlays fill their empty area with nearly clear pixels only to catch the pen, and those must not show.
constexpr uint32_t kVisibleAlpha = 16;

// Encodes each wchar_t by its value alone, one sequence per unit: U+00E9 falls in the two-byte
// range and becomes 0xC3 0xA9 (0xC0 | 0xE9 >> 6, then 0x80 | 0xE9 & 0x3F). Values from 0x10000 up
// take the four-byte form. Titles and clipboard format names pass through here before they go to
// the server.
std::string Utf8(const std::wstring& w)
{
    std::string out;
    for (wchar_t wc : w) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The character a keysym types: Latin-1 keysyms are their code points, Unicode keysyms carry theirs, a few keys
// type control characters as on the original system.
uint32_t KeysymChar(KeySym ks)
{
    // Printable Latin-1 keysyms equal their code points, so XK_A (0x41) types 'A' directly; the
    // Unicode range carries the code point in its low 24 bits, so keysym 0x010020AC types U+20AC.
    if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF))
        return static_cast<uint32_t>(ks);
    if ((ks & 0xFF000000) == 0x01000000)
        return static_cast<uint32_t>(ks & 0x00FFFFFF);
    switch (ks) {
    case XK_Return: case XK_KP_Enter: return '\r';
    case XK_BackSpace: return '\b';
    case XK_Tab: return '\t';
    case XK_Escape: return 0x1B;
    case XK_KP_Space: return ' ';
    case XK_EuroSign: return 0x20AC;
    default: break;
    }
    // Keypad digits type their digit: XK_KP_7 gives '0' + 7. A result of 0 means the key types
    // nothing, and the caller then sends no WM_CHAR for it.
    if (ks >= XK_KP_0 && ks <= XK_KP_9)
        return static_cast<uint32_t>('0' + (ks - XK_KP_0));
    return 0;
}

// Maps the unshifted keysym (index 0) to a virtual-key code, so Shift never changes the VK.
// Letters come as lower-case keysyms and become the upper-case ASCII values the VK letter codes
// use: XK_q gives 'Q'. Digits already equal their VK codes; F5 gives VK_F1 + 4. Returns 0 for any
// other key, and the reader may then fall back to the typed letter.
UINT KeysymVk(KeySym ks)
{
    if (ks >= XK_a && ks <= XK_z)
        return static_cast<UINT>('A' + (ks - XK_a));
    if (ks >= XK_A && ks <= XK_Z)
        return static_cast<UINT>(ks);
    if (ks >= XK_0 && ks <= XK_9)
        return static_cast<UINT>(ks);
    if (ks >= XK_F1 && ks <= XK_F24)
        return static_cast<UINT>(VK_F1 + (ks - XK_F1));
    if (ks >= XK_KP_0 && ks <= XK_KP_9)
        return static_cast<UINT>(VK_NUMPAD0 + (ks - XK_KP_0));
    switch (ks) {
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
    case XK_space: return VK_SPACE;
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
    case XK_Next: case XK_KP_Next: return VK_NEXT;
    case XK_Insert: case XK_KP_Insert: return VK_INSERT;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return VK_MENU;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Pause: return VK_PAUSE;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Divide: return VK_DIVIDE;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_minus: return VK_OEM_MINUS;
    // Both keysyms of the key that types '=' unshifted carry the plus VK, since only index 0 is
    // looked up and either may sit there.
    case XK_plus: case XK_equal: return VK_OEM_PLUS;
    case XK_comma: return VK_OEM_COMMA;
    case XK_period: return VK_OEM_PERIOD;
    default: return 0;
    }
}

// Multiplies all four bytes, alpha included, by alpha/255 with rounding, which yields the
// premultiplied form: a channel of 200 at alpha 128 becomes (200*128+127)/255 = 100, and an opaque
// alpha byte 255 becomes 128. Alpha 255 returns the pixel untouched without the loop.
inline uint32_t Scale(uint32_t px, uint32_t alpha)
{
    if (alpha == 255)
        return px;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= (((px >> shift) & 0xFF) * alpha + 127) / 255 << shift;
    return out;
}

// Turns a premultiplied pixel into an opaque straight one, for windows whose visual has no alpha:
// 0x80404040 has a = 128, and each 0x40 becomes (64*255+64)/128 = 128, giving 0xFF808080. Results
// are clamped at 255. Alpha 0 and 255 keep their colour bytes and only get an opaque alpha, so a
// fully clear composed pixel (0) shows black.
inline uint32_t Unpremultiply(uint32_t p)
{
    const uint32_t a = p >> 24;
    if (a == 255 || a == 0)
        return p | 0xFF000000u;
    auto un = [&](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return 0xFF000000u | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

// How a top-level window's pixels become what the display shows.
struct Look {
    // The fields are compared as a whole by operator==; Sync repaints the entire window and resets
    // its shapes whenever any of them changes.
    bool layered = false;
    bool ulw = false;        // content from UpdateLayeredWindow, else the window's surface
    // Set from the window's own per-pixel flag for UpdateLayeredWindow content; when false,
    // Composed treats every source pixel as opaque before the constant alpha applies.
    bool perPixel = false;
    BYTE alpha = 255;
    // Colour keying: a pixel whose RGB equals key is dropped entirely, from the shown pixels and
    // from the input shape.
    bool keyed = false;
    COLORREF key = 0;
    bool transparent = false;  // WS_EX_TRANSPARENT: every click goes through
    bool operator==(const Look&) const = default;
};

// The premultiplied pixel the layer composes for a source pixel.
inline uint32_t Composed(const Look& l, uint32_t px)
{
    // Three cases in order: a plain window is opaque whatever its alpha byte holds; a keyed match
    // gives 0 (fully clear); otherwise the pixel, forced opaque when per-pixel alpha is off, is
    // scaled by the window's constant alpha.
    if (!l.layered)
        return px | 0xFF000000u;
    // RGB packs red into the low byte of a COLORREF while the pixel holds red in bits 16 to 23, so
    // the channels are taken apart and repacked before they are compared with the key.
    if (l.keyed && RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF) == l.key)
        return 0;
    if (!l.perPixel)
        px |= 0xFF000000u;
    return Scale(px, l.alpha);
}

// A copy of one top-level window's state taken while the layer's lock is held, so Sync can then
// talk to the server without holding that lock.
struct Snap {
    HWND h = nullptr;
    RECT rc{};
    DWORD style = 0;
    DWORD ex = 0;
    std::wstring title;
    HICON icon = nullptr;  // WM_SETICON's big icon, else its small one
    HWND owner = nullptr;
    bool visible = false;
    Look look;
    uint64_t serial = 0;
    // True when layer holds the whole UpdateLayeredWindow content to replace the display's copy;
    // otherwise layerDamage alone says what changed, and those pixels were already copied into
    // XWin::layer while the layer lock was held.
    bool copyLayer = false;
    std::vector<uint32_t> layer;
    int lw = 0, lh = 0;
    RECT layerDamage{};  // what changed of a layer the display's copy has the rest of (already copied there)
};

// The display side of one top-level window, kept in wins_ by its handle. Most fields remember what
// was last sent to the server, so Sync only sends what differs from the new snapshot.
struct XWin {
    Window xw = 0;
    XIC ic = nullptr;  // the input method's context for the window's keys
    GC gc = nullptr;
    bool argb = false;
    bool overrideRedirect = false;
    bool mapped = false;
    RECT rc{};
    std::wstring title;
    HICON icon = nullptr;
    // A value no snapshot carries as owner, so the first Sync always finds the owner changed and
    // either sets or deletes the transient hint.
    HWND owner = reinterpret_cast<HWND>(-1);
    Window ownerXw = 0;  // the display window WM_TRANSIENT_FOR names
    bool topmost = false;
    bool resizable = false;
    // (-1, -1) never equals a real size (at least 1 by 1), so the first SetSizeHintsLocked call
    // always writes the hints.
    SIZE hinted{-1, -1};  // the size WM_NORMAL_HINTS last gave
    RECT frame{};  // _NET_FRAME_EXTENTS: what a window manager's frame adds on each side
    Window holder = 0;  // the root's child that holds the window once a manager framed it (0: the window itself)
    unsigned long moveSerial = 0;  // configure notices older than our last move describe a place already left
    // The conversion buffer PushLocked writes into, in shared memory when shmImage is set; iw and
    // ih are its size, and EnsureImageLocked remakes it on any change of size.
    XImage* img = nullptr;
    XShmSegmentInfo shm{};
    bool shmImage = false;
    int iw = 0, ih = 0;
    bool needAll = true;  // the display has none of the pixels yet (new, resized, exposed)
    bool shaped = false;  // bounding or input shape set
    Look look;
    bool lookSet = false;
    // UINT64_MAX makes the first Sync see a new layer serial and push everything.
    uint64_t serial = UINT64_MAX;
    std::vector<uint32_t> layer;  // UpdateLayeredWindow content
    int lw = 0, lh = 0;
    RECT layerDamage{};  // the part of the layer not pushed yet, when not all of it is due
    unsigned long putSerial = 0;  // exposures older than the last put, inside what it put, are painted over
    RECT putRect{};
};

// One valuator of an input device as XIQueryDevice describes it; AxesOfLocked keeps a list per
// device so the query is made once.
struct AxisInfo {
    int number;
    std::string label;
    double min, max;
};

// One event as read from the connection, taken apart while the connection is locked.
struct Ev {
    enum Kind {
        Motion, Down, Up, TouchBegin, TouchUpdate, TouchEnd, KeyDown, KeyUp, Focus, Exposed, Close, Monitors,
        Blur,  // the display's focus or active window went to another program (h: our window that lost it, if any)
        Moved  // a window manager moved or sized a window (rc: where it is now, old: where the layer had it)
    };
    Kind kind = Motion;
    HWND h = nullptr;
    double x = 0, y = 0;
    int button = 0;
    // Set for XInput2 events only; only those go to DeliverDeviceEvent, core pointer events just
    // drive the mouse.
    bool xi = false;
    bool emulatingPointer = false;
    int dev = 0, src = 0;
    uint32_t touch = 0;
    DWORD time = 0;
    std::vector<dv::Axis> axes;
    // -1 when the device reports no pressure axis; otherwise 0 to 1 across the axis range.
    double pressure = -1;
    UINT vk = 0;
    uint32_t ch = 0;
    std::vector<uint32_t> text;  // what the input method typed (a composed character, a whole string)
    RECT rc{};
    RECT old{};
};

// Points at DisplayString of the open connection once Open has run, for the message printed when
// the connection is lost.
const char* g_displayName = "";

// Xlib calls this when the connection breaks. _exit ends the process at once, without atexit
// handlers or static destructors, which could otherwise call into a dead connection.
int OnIoError(Display*)
{
    std::fprintf(stderr, "%s: the connection to the X display \"%s\" was lost; the program ends.\n",
                 program_invocation_short_name, g_displayName);
    std::fflush(stderr);
    _exit(EXIT_FAILURE);
}

// Requests on windows the server has already forgotten (destroyed by a window manager, a focus on a window that
// is not viewable yet) fail harmlessly; they must not end the program.
int g_lastError = 0;
int OnError(Display*, XErrorEvent* e)
{
    g_lastError = e->error_code;
    return 0;
}

// A transfer of our clipboard to another program in parts (INCR), driven by its deletions of the property.
struct Outgoing {
    Window requestor;
    Atom property;
    Atom type;
    std::vector<unsigned char> bytes;
    size_t offset;
};

// What a paste asked another program for, filled in by the reader.
struct Incoming {
    Atom property = 0;
    bool done = false;
    bool ok = false;
    bool incremental = false;
    Atom type = 0;
    std::vector<unsigned char> bytes;
};

// One instance per process, made by MakeX11Backend. Every call that touches d_ holds mx_ through
// Guard, whether it comes from the reader thread or from a window's thread; where the layer's lock
// S().mx is also needed, mx_ is taken first.
class X11 final : public Backend, public platform::ClipboardBridge {
public:
    bool Open();
    void Claimed() override;
    void Refresh() override;
    void Sync() override;
    bool ReadScreen(const RECT& r, uint32_t* out) override;
    void CaptureChanged(HWND capture) override;
    void GrabKeyboard(HWND window) override;
    void WarpPointer(int x, int y) override;
    void CursorShown(bool shown) override;
    void CursorChanged(HCURSOR cursor) override;
    void LoadMonitors(bool notify) override;
    std::shared_ptr<uint8_t> SurfaceMemory(int width, int height) override;
    unsigned long NativeWindow(HWND h) override
    {
        // Returns 0 for a handle that has no display window: one Sync never showed, or one it
        // dropped.
        Guard g(*this);
        auto it = wins_.find(reinterpret_cast<uintptr_t>(h));
        return it == wins_.end() ? 0 : it->second.xw;
    }
    unsigned long ForeignActiveWindow() override;
    bool ForeignWindowProcess(unsigned long window, DWORD* pid) override;
    bool RequestForeignActivation(unsigned long window) override;
    unsigned long FindForeignWindowByClass(const std::string& className) override;
    bool ForeignWindowViewable(unsigned long window) override;
    bool ShowForeignWindow(unsigned long window) override;
    bool CloseForeignWindow(unsigned long window) override;
    std::vector<DisplayWindow> ForeignTopLevelWindows() override;
    void RaiseTopmost() override
    {
        Guard g(*this);
        // Only a flag: the next Sync raises the topmost windows above everything once and clears
        // it.
        raiseTopmost_ = true;
    }
    bool ForeignWindowRect(unsigned long window, RECT* rect) override;

private:
    std::string TextPropertyLocked(Window w, Atom property, Atom type);
    bool DescribeLocked(Window top, DisplayWindow* out);
    // Holds the connection; on release, wakes the reader when a call made under it read events off the socket.
    class Guard {
    public:
        // Takes mx_ for as long as the Guard lives; the mutex is not recursive, so a method
        // holding a Guard must not call another that makes its own.
        explicit Guard(X11& x) : x_(x), lock_(x.mx_) {}
        ~Guard()
        {
            // QueuedAlready looks only at Xlib's own queue without reading the socket. A call such
            // as XSync or XGetWindowProperty may have moved events from the socket into that
            // queue; the socket then no longer polls readable and Reader would sleep over them, so
            // a byte on the wake pipe makes its poll return.
            if (XEventsQueued(x_.d_, QueuedAlready) > 0) {
                const char c = 1;
                (void)!write(x_.wake_[1], &c, 1);
            }
        }

    private:
        X11& x_;
        std::lock_guard<std::mutex> lock_;
    };

    void Reader();
    void ReadEventsLocked(std::vector<Ev>& out);
    void Handle(const Ev& e);
    HWND WindowOfLocked(Window w) const;
    const std::vector<AxisInfo>& AxesOfLocked(int device);
    // Interns without only_if_exists, so the atom is created on the server when it is new.
    Atom A(const char* name) { return XInternAtom(d_, name, False); }
    bool CompositorLocked();
    void MakeWindowLocked(XWin& xw, const Snap& s, bool argb, bool overrideRedirect);
    void DropWindowLocked(XWin& xw);
    void EnsureImageLocked(XWin& xw, int w, int h);
    void PushLocked(XWin& xw, const Snap& s);
    static bool CopyLayerChangesLocked(XWin& xw, const Wnd& w, RECT& changed);
    void ShapeLocked(XWin& xw, const uint32_t* src, int sw, int sh, const RECT& d);
    void PutLocked(XWin& xw, const RECT& d);
    void SetStackLocked(const std::vector<Window>& order);
    void SetIconLocked(const XWin& xw);
    void SetSizeHintsLocked(XWin& xw, const RECT& rc);
    bool TakeConfigureLocked(const XConfigureEvent& c, Ev& e);
    void ReadFrameExtentsLocked(XWin& xw);
    Window HolderLocked(Window w);
    bool HandleSelectionLocked(XEvent& xe);
    void ServeLocked(const XSelectionRequestEvent& r);
    bool ClipboardBytesLocked(Atom target, std::vector<unsigned char>& out, Atom& type);
    bool FetchSelection(Atom target, std::vector<unsigned char>& out);

    void OpenInputMethod();
    XIC ICOfLocked(Window w) const;

    Display* d_ = nullptr;
    XIM im_ = nullptr;
    XIMStyle imStyle_ = 0;
    int screen_ = 0;
    Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 24;
    Visual* argbVisual_ = nullptr;
    Colormap argbColormap_ = 0;
    bool shm_ = false;
    bool shape_ = false;
    bool xfixes_ = false;
    int xiOpcode_ = -1;
    int rrEvent_ = -1;
    // The master pointer for XInput2 grabs: set by XIGetClientPointer in Open, kept at 2 when the
    // server lacks XInput 2.2.
    int vcp_ = 2;  // the master pointer grabs are taken on
    bool raiseTopmost_ = false;
    Atom wmProtocols_ = 0, wmDelete_ = 0, netWmName_ = 0, utf8_ = 0, netWmState_ = 0, netAbove_ = 0, motif_ = 0,
         cmSelection_ = 0, netWmPid_ = 0, netActive_ = 0, netFrameExtents_ = 0, wmState_ = 0, netFullscreen_ = 0;
    // A non-blocking pipe: Guard writes to [1], Reader polls and drains [0].
    int wake_[2] = {-1, -1};
    std::mutex mx_;
    // Keyed by HWND value; byX_ maps each display window back, and DropWindowLocked erases both
    // sides together.
    std::unordered_map<uintptr_t, XWin> wins_;
    std::unordered_map<Window, HWND> byX_;
    // The order last sent by XRestackWindows; cleared when a window gets a new parent so the next
    // Sync sends the order again.
    std::vector<Window> stack_;
    HWND focused_ = nullptr;
    Cursor cursor_ = None;  // on every window of ours
    std::map<unsigned, Cursor> cursors_;
    std::map<uintptr_t, Cursor> pictureCursors_;  // cursors made from the program's pictures, by handle
    Cursor PictureCursorLocked(HCURSOR cursor);
    // The request number of our last XSetInputFocus; FocusIn events up to it come from that
    // request and are not news.
    unsigned long focusSerial_ = 0;
    std::map<int, std::vector<AxisInfo>> axes_;
    XImage* screenImg_ = nullptr;
    XShmSegmentInfo screenShm_{};
    // Window surfaces in shared memory, put straight from where the layer draws. Made and retired without the
    // connection (the screen lock is held then); attached to and detached from the server by Sync.
    struct Segment {
        // Filled by SurfaceMemory when the memory is made; img is made and the segment attached to
        // the server only on first use, by SegmentForLocked.
        XShmSegmentInfo info{};
        XImage* img = nullptr;
        int width = 0, height = 0;
        bool attached = false;
        // Set by the shared_ptr's deleter when the layer lets go of the memory;
        // RetireSegmentsLocked detaches and unmaps it later, once the server cannot be reading it.
        bool retired = false;
    };
    std::mutex segMx_;
    std::map<uintptr_t, Segment> segs_;
    void RetireSegmentsLocked();
    Segment* SegmentForLocked(const uint32_t* bits);
    // clipboard
    Window clipWin_ = 0;
    Atom clipboard_ = 0, targets_ = 0, incr_ = 0, textPlain_ = 0, png_ = 0, clipProp_ = 0;
    // At most 64 KiB, and smaller when the server's request limit (in 4-byte units) minus headroom
    // is less; larger clipboard data goes out with INCR.
    size_t chunk_ = 65536;
    std::vector<Outgoing> outgoing_;
    std::mutex fetchMx_;  // one paste at a time asks other programs
    std::mutex inMx_;
    std::condition_variable inCv_;
    Incoming in_;
};

constexpr UINT kCfUnicodeText = CF_UNICODETEXT;
constexpr UINT kCfBitmap = CF_BITMAP;

// Reads little-endian 16-bit units up to the first zero or the end, joining a high and a low
// surrogate into one code point: D83D DE00 becomes U+1F600. An odd final byte is ignored.
std::string Utf16LeToUtf8(const std::vector<unsigned char>& b)
{
    std::wstring w;
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        uint32_t c = b[i] | (b[i + 1] << 8);
        if (c == 0)
            break;
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < b.size()) {
            const uint32_t lo = b[i + 2] | (b[i + 3] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        w += static_cast<wchar_t>(c);
    }
    return Utf8(w);
}

// UTF-8 (malformed bytes become U+FFFD) to UTF-16LE with its terminating zero, as the text format holds it.
std::vector<unsigned char> Utf8ToUtf16Le(const std::vector<unsigned char>& s)
{
    std::vector<unsigned char> out;
    auto put = [&](uint32_t u) {
        out.push_back(static_cast<unsigned char>(u & 0xFF));
        out.push_back(static_cast<unsigned char>(u >> 8));
    };
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size() && (s[i + 1] & 0xC0) == 0x80) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            n = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size() && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            n = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size() && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80 &&
                   (s[i + 3] & 0xC0) == 0x80) {
            cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            n = 4;
        }
        i += n;
        if (cp == 0)
            break;
        // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D and 0xDC00 + 0x200.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    put(0);
    return out;
}

// Copies the bytes into a new movable global block; returns nullptr when the allocation fails. An
// empty vector gives an empty block.
HGLOBAL BlockOf(const std::vector<unsigned char>& bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!h)
        return nullptr;
    if (void* p = GlobalLock(h)) {
        if (!bytes.empty())
            std::memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(h);
    }
    return h;
}

// A picture on the clipboard (a 32-bit DIB section) as PNG.
bool BitmapToPng(HANDLE h, std::vector<unsigned char>& out)
{
    DIBSECTION ds;
    // Only 32-bit DIB sections with their bits present are encoded; any other picture gives false,
    // and the clipboard then offers no PNG for it.
    if (!h || GetObjectW(h, sizeof(ds), &ds) != sizeof(ds) || !ds.dsBm.bmBits || ds.dsBm.bmBitsPixel != 32)
        return false;
    // Pending drawing into the DIB section is flushed before its bits are read.
    GdiFlush();
    platform::gdi::codec::Picture pic;
    pic.width = ds.dsBm.bmWidth;
    pic.height = ds.dsBm.bmHeight;
    pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height);
    const bool topDown = ds.dsBmih.biHeight < 0;
    bool anyAlpha = false;
    for (int y = 0; y < pic.height; ++y) {
        // Bottom-up DIBs (positive height) store the last row first, so row y of the picture is
        // read from stored row height-1-y.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(ds.dsBm.bmBits) +
                                                            static_cast<ptrdiff_t>(topDown ? y : pic.height - 1 - y) *
                                                                ds.dsBm.bmWidthBytes);
        for (int x = 0; x < pic.width; ++x) {
            pic.pixels[static_cast<size_t>(y) * pic.width + x] = row[x];
            anyAlpha = anyAlpha || (row[x] >> 24) != 0;
        }
    }
    // Pictures drawn without alpha leave it zero: they are opaque.
    if (!anyAlpha)
        for (auto& p : pic.pixels)
            p |= 0xFF000000u;
    pic.hasAlpha = anyAlpha;
    // The alpha flag tells the encoder whether to keep an alpha channel; without any alpha all
    // pixels were already made opaque above.
    return platform::gdi::codec::Encode(platform::gdi::codec::Format::Png, pic, anyAlpha, 0, out);
}

// Decodes PNG into a new top-down 32-bit DIB section (negative height) whose rows are copied
// straight from the picture; nullptr for bad data or an empty picture.
HBITMAP PngToBitmap(const std::vector<unsigned char>& png)
{
    platform::gdi::codec::Picture pic;
    if (!platform::gdi::codec::DecodePng(png.data(), png.size(), pic) || pic.width <= 0 || pic.height <= 0)
        return nullptr;
    struct {
        BITMAPINFO info;
        // Room after the header for colour masks, left zeroed; BI_RGB, the zero compression, uses
        // none.
        RGBQUAD more[2];
    } bix{};
    bix.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bix.info.bmiHeader.biWidth = pic.width;
    bix.info.bmiHeader.biHeight = -pic.height;
    bix.info.bmiHeader.biPlanes = 1;
    bix.info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bix.info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm)
        return nullptr;
    std::memcpy(bits, pic.pixels.data(), pic.pixels.size() * sizeof(uint32_t));
    return bm;
}

bool X11::Open()
{
    // Must come before any other Xlib call, since the reader thread and callers share one
    // connection.
    XInitThreads();
    d_ = XOpenDisplay(nullptr);
    if (!d_)
        return false;
    // Open only ever sets a non-empty name here, so the message printed on connection loss can
    // name the display.
    g_displayName = DisplayString(d_);
    OpenInputMethod();
    XSetIOErrorHandler(OnIoError);
    XSetErrorHandler(OnError);
    screen_ = DefaultScreen(d_);
    root_ = RootWindow(d_, screen_);
    visual_ = DefaultVisual(d_, screen_);
    depth_ = DefaultDepth(d_, screen_);
    XVisualInfo vi;
    // A 32-bit TrueColor visual is what ARGB windows need for a compositing manager to blend them;
    // without one every window is opaque and shaped.
    if (XMatchVisualInfo(d_, screen_, 32, TrueColor, &vi)) {
        argbVisual_ = vi.visual;
        argbColormap_ = XCreateColormap(d_, root_, vi.visual, AllocNone);
    }
    // Shared memory only reaches a server on this machine.
    const std::string name = DisplayString(d_);
    // Names like ":0" mean a local socket; a host prefix such as "host:0" means TCP, where the
    // server cannot map this process's memory.
    shm_ = XShmQueryExtension(d_) && !name.empty() && name[0] == ':';
    int ev, err, op;
    shape_ = XShapeQueryExtension(d_, &ev, &err);
    xfixes_ = XFixesQueryExtension(d_, &ev, &err);
    if (XQueryExtension(d_, "XInputExtension", &op, &ev, &err)) {
        int major = 2, minor = 2;
        // Touch events need XInput 2.2; the query returns the version the server supports, so
        // anything older leaves xiOpcode_ at -1 and only core events are read.
        if (XIQueryVersion(d_, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 2))) {
            xiOpcode_ = op;
            XIGetClientPointer(d_, None, &vcp_);
        }
    }
    // Monitors set or removed through RandR tell the root only through its configure notices.
    // The window manager names the active window in a root property.
    XSelectInput(d_, root_, StructureNotifyMask | PropertyChangeMask);
    if (XRRQueryExtension(d_, &rrEvent_, &err))
        XRRSelectInput(d_, root_, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    else
        rrEvent_ = -1;
    // Interned once here so the reader can compare event atoms without a round trip.
    wmProtocols_ = A("WM_PROTOCOLS");
    wmDelete_ = A("WM_DELETE_WINDOW");
    netWmName_ = A("_NET_WM_NAME");
    utf8_ = A("UTF8_STRING");
    netWmState_ = A("_NET_WM_STATE");
    netAbove_ = A("_NET_WM_STATE_ABOVE");
    motif_ = A("_MOTIF_WM_HINTS");
    netWmPid_ = A("_NET_WM_PID");
    netActive_ = A("_NET_ACTIVE_WINDOW");
    netFrameExtents_ = A("_NET_FRAME_EXTENTS");
    wmState_ = A("WM_STATE");
    netFullscreen_ = A("_NET_WM_STATE_FULLSCREEN");
    // The compositing manager owns the selection named for the screen number; CompositorLocked
    // checks its owner at each Sync.
    cmSelection_ = A(("_NET_WM_CM_S" + std::to_string(screen_)).c_str());
    clipboard_ = A("CLIPBOARD");
    targets_ = A("TARGETS");
    incr_ = A("INCR");
    textPlain_ = A("text/plain;charset=utf-8");
    png_ = A("image/png");
    clipProp_ = A("SLW_SELECTION");
    // Request sizes are in 4-byte units; the chunk is the whole limit in bytes minus 1024 for the
    // request header, never more than the 64 KiB start value.
    const long maxRequest = XExtendedMaxRequestSize(d_) ? XExtendedMaxRequestSize(d_) : XMaxRequestSize(d_);
    chunk_ = std::min<size_t>(chunk_, static_cast<size_t>(maxRequest) * 4 - 1024);
    XSetWindowAttributes ca{};
    ca.event_mask = PropertyChangeMask;
    ca.override_redirect = True;
    // An unmapped 1x1 input-only window that owns our clipboard and receives pasted data;
    // override-redirect keeps any window manager from taking an interest in it.
    clipWin_ = XCreateWindow(d_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                             CWEventMask | CWOverrideRedirect, &ca);
    // Opened before the reader starts: Guard writes to it from the first call on.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // Everything set up so far reaches the server, and its errors are handled, before the reader
    // thread starts reading.
    XSync(d_, False);
    std::thread([this] { Reader(); }).detach();
    return true;
}

// Compose sequences, dead keys and input method servers (XMODIFIERS) turn keys into text. The input method reads
// its tables for the character set of LC_CTYPE: a UTF-8 one is chosen while it opens when the program runs in
// another, since the text reaches WM_CHAR as Unicode whatever the locale.
void X11::OpenInputMethod()
{
    // The locale is read, switched and restored around XOpenIM, so the program's LC_CTYPE is the
    // same afterwards.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (!utf8 && !std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "en_US.UTF-8");
    if (XSupportsLocale()) {
        XSetLocaleModifiers("");
        im_ = XOpenIM(d_, nullptr, nullptr, nullptr);
        if (!im_) {
            // The modifier string selects Xlib's built-in compose handling when no input method
            // server answered.
            XSetLocaleModifiers("@im=none");  // no server: the built-in compose tables
            im_ = XOpenIM(d_, nullptr, nullptr, nullptr);
        }
    }
    if (!utf8)
        std::setlocale(LC_CTYPE, saved.c_str());
    if (!im_)
        return;
    XIMStyles* styles = nullptr;
    if (XGetIMValues(im_, XNQueryInputStyle, &styles, nullptr) == nullptr && styles) {
        // Only styles where the input method draws no pre-edit or status of its own are taken, the
        // first listed preferred; with neither available the input method is closed and keys go
        // through XLookupString.
        for (const XIMStyle want : {XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone})
            for (unsigned short i = 0; i < styles->count_styles && !imStyle_; ++i)
                if (styles->supported_styles[i] == want)
                    imStyle_ = want;
        XFree(styles);
    }
    if (!imStyle_) {
        XCloseIM(im_);
        im_ = nullptr;
    }
}

// nullptr when the window is not ours or has no input context.
XIC X11::ICOfLocked(Window w) const
{
    const HWND h = WindowOfLocked(w);
    auto it = wins_.find(reinterpret_cast<uintptr_t>(h));
    return it == wins_.end() ? nullptr : it->second.ic;
}

// Only with an ARGB visual does a compositing manager help: the visual is required for windows to
// carry alpha.
bool X11::CompositorLocked() { return argbVisual_ && XGetSelectionOwner(d_, cmSelection_) != None; }

HWND X11::WindowOfLocked(Window w) const
{
    auto it = byX_.find(w);
    return it == byX_.end() ? nullptr : it->second;
}

// Returns the cached list, querying the device on first sight; a failed query still caches an
// empty list, so that device is never asked again.
const std::vector<AxisInfo>& X11::AxesOfLocked(int device)
{
    auto it = axes_.find(device);
    if (it != axes_.end())
        return it->second;
    std::vector<AxisInfo> list;
    int n = 0;
    if (XIDeviceInfo* info = XIQueryDevice(d_, device, &n)) {
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < info[i].num_classes; ++c) {
                if (info[i].classes[c]->type != XIValuatorClass)
                    continue;
                auto* v = reinterpret_cast<XIValuatorClassInfo*>(info[i].classes[c]);
                std::string label;
                if (v->label) {
                    if (char* s = XGetAtomName(d_, v->label)) {
                        label = s;
                        XFree(s);
                    }
                }
                list.push_back(AxisInfo{v->number, label, v->min, v->max});
            }
        XIFreeDeviceInfo(info);
    }
    return axes_[device] = std::move(list);
}

// ---- reading events ---------------------------------------------------------------------------------------

void X11::Reader()
{
    // Reads everything pending under the lock, handles it with the lock released, then sleeps
    // until the socket or the wake pipe is readable. The first pass reads before polling, so
    // events queued during Open are not missed.
    const int fd = ConnectionNumber(d_);
    std::vector<Ev> evs;
    for (;;) {
        {
            Guard g(*this);
            ReadEventsLocked(evs);
        }
        for (const Ev& e : evs)
            Handle(e);
        evs.clear();
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // A signal interrupting poll only starts another round; any other failure ends the reader
        // thread.
        if (poll(p, 2, -1) < 0 && errno != EINTR)
            break;
        if (p[1].revents & POLLIN) {
            char buf[64];
            // The pipe is non-blocking, so the loop stops once it is empty.
            while (read(wake_[0], buf, sizeof buf) > 0) {
            }
        }
        // A hung-up socket is read once more: Xlib then reports the lost connection.
    }
}

void X11::ReadEventsLocked(std::vector<Ev>& out)
{
    // XPending flushes output and reads what the socket holds, so each call empties both the
    // socket and Xlib's queue.
    while (XPending(d_) > 0) {
        XEvent xe;
        XNextEvent(d_, &xe);
        // Generic events are skipped here because their XInput2 data has not been fetched yet; the
        // input method only cares about core key events.
        if (im_ && xe.type != GenericEvent && XFilterEvent(&xe, None))
            continue;  // a key the input method keeps (part of a compose sequence)
        Ev e;
        // XInput2 events arrive as generic events whose data must be fetched and later freed; each
        // path below frees it before continuing.
        if (xe.type == GenericEvent && xe.xcookie.extension == xiOpcode_) {
            if (!XGetEventData(d_, &xe.xcookie))
                continue;
            auto* de = static_cast<XIDeviceEvent*>(xe.xcookie.data);
            switch (xe.xcookie.evtype) {
            case XI_Motion: e.kind = Ev::Motion; break;
            case XI_ButtonPress: e.kind = Ev::Down; break;
            case XI_ButtonRelease: e.kind = Ev::Up; break;
            case XI_TouchBegin: e.kind = Ev::TouchBegin; break;
            case XI_TouchUpdate: e.kind = Ev::TouchUpdate; break;
            case XI_TouchEnd: e.kind = Ev::TouchEnd; break;
            default: XFreeEventData(d_, &xe.xcookie); continue;
            }
            e.xi = true;
            e.h = WindowOfLocked(de->event);
            // Root coordinates, as doubles that can carry subpixel positions from the device.
            e.x = de->root_x;
            e.y = de->root_y;
            e.dev = de->deviceid;
            e.src = de->sourceid;
            e.time = static_cast<DWORD>(de->time);
            // detail is the button number for presses and releases and the touch id for touches.
            if (e.kind == Ev::Down || e.kind == Ev::Up)
                e.button = de->detail;
            else if (e.kind != Ev::Motion)
                e.touch = static_cast<uint32_t>(de->detail);
            e.emulatingPointer = (de->flags & XITouchEmulatingPointer) != 0;
            // The valuator values array holds only the set axes, in mask order: with bits 0, 1 and
            // 3 set, values[0..2] are axes 0, 1 and 3, which is why value advances only on a set
            // bit.
            const auto& axes = AxesOfLocked(de->sourceid);
            const double* value = de->valuators.values;
            for (int i = 0; i < de->valuators.mask_len * 8; ++i) {
                if (!XIMaskIsSet(de->valuators.mask, i))
                    continue;
                dv::Axis a;
                a.number = i;
                a.value = *value++;
                for (const auto& info : axes)
                    if (info.number == i) {
                        a.label = info.label;
                        a.min = info.min;
                        a.max = info.max;
                    }
                // Pressure is the axis value scaled to its range: min 0, max 65535 and value 32767
                // give about 0.5.
                if (a.label == "Abs Pressure" && a.max > a.min)
                    e.pressure = (a.value - a.min) / (a.max - a.min);
                e.axes.push_back(std::move(a));
            }
            XFreeEventData(d_, &xe.xcookie);
            out.push_back(std::move(e));
            continue;
        }
        // Clipboard traffic is consumed first; it never becomes a layer event.
        if (HandleSelectionLocked(xe))
            continue;
        if (rrEvent_ >= 0 && (xe.type == rrEvent_ + RRScreenChangeNotify || xe.type == rrEvent_ + RRNotify)) {
            // Updates Xlib's notion of the screen size before the monitors are read again.
            XRRUpdateConfiguration(&xe);
            e.kind = Ev::Monitors;
            out.push_back(e);
            continue;
        }
        switch (xe.type) {
        case MotionNotify:
            e.kind = Ev::Motion;
            e.h = WindowOfLocked(xe.xmotion.window);
            e.x = xe.xmotion.x_root;
            e.y = xe.xmotion.y_root;
            e.time = static_cast<DWORD>(xe.xmotion.time);
            break;
        case ButtonPress:
        case ButtonRelease:
            e.kind = xe.type == ButtonPress ? Ev::Down : Ev::Up;
            e.h = WindowOfLocked(xe.xbutton.window);
            e.x = xe.xbutton.x_root;
            e.y = xe.xbutton.y_root;
            e.button = static_cast<int>(xe.xbutton.button);
            e.time = static_cast<DWORD>(xe.xbutton.time);
            break;
        case KeyPress:
        case KeyRelease: {
            e.kind = xe.type == KeyPress ? Ev::KeyDown : Ev::KeyUp;
            e.h = WindowOfLocked(xe.xkey.window);
            // VK from the unshifted keysym; Shift+1 still reports the '1' key.
            e.vk = KeysymVk(XLookupKeysym(&xe.xkey, 0));
            char buf[64];
            KeySym typed = NoSymbol;
            // Ctrl and Alt chords type nothing: Ctrl+C gives only a KeyDown with VK 'C', and the
            // layer forms any control character itself.
            const bool typing = xe.type == KeyPress && !(xe.xkey.state & (ControlMask | Mod1Mask));
            XIC ic = typing ? ICOfLocked(xe.xkey.window) : nullptr;
            if (ic) {
                Status status = 0;
                // 64 bytes first; on XBufferOverflow, n holds the needed length and the lookup is
                // made again with a buffer that large.
                std::string utf8(sizeof buf, '\0');
                int n = Xutf8LookupString(ic, &xe.xkey, utf8.data(), static_cast<int>(utf8.size()), &typed, &status);
                if (status == XBufferOverflow) {
                    utf8.assign(static_cast<size_t>(n), '\0');
                    n = Xutf8LookupString(ic, &xe.xkey, utf8.data(), n, &typed, &status);
                }
                // typed is only meaningful for these two statuses, and the control-character
                // fallback below reads it.
                if (status != XLookupKeySym && status != XLookupBoth)
                    typed = NoSymbol;
                if (status == XLookupChars || status == XLookupBoth) {
                    utf8.resize(static_cast<size_t>(std::max(n, 0)));
                    const std::wstring w = ::Utf8ToWide(utf8);
                    for (size_t i = 0; i < w.size(); ++i) {
                        uint32_t c = static_cast<uint32_t>(w[i]);
                        // Where wchar_t is 16-bit the conversion yields surrogate pairs, joined
                        // here so text always holds code points.
                        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < w.size())
                            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(w[++i]) - 0xDC00);
                        e.text.push_back(c);
                    }
                }
                // Control characters are typed only by the keys that type them (Enter, Tab, Backspace, Esc).
                if (e.text.size() == 1 && (e.text[0] < 0x20 || e.text[0] == 0x7F)) {
                    // KeysymChar gives the control character only for keys it knows (Return, Tab,
                    // BackSpace, Escape), so other keys that produced one type nothing.
                    e.text.clear();
                    e.ch = KeysymChar(typed);
                }
            } else {
                // Without an input context, XLookupString still supplies the keysym; a character
                // is kept only for key presses that are not Ctrl or Alt chords.
                XLookupString(&xe.xkey, buf, sizeof buf, &typed, nullptr);
                if (typing)
                    e.ch = KeysymChar(typed);
            }
            const uint32_t first = e.text.empty() ? e.ch : e.text[0];
            // Only lower-case ASCII letters are promoted: a key whose unshifted keysym maps to no
            // VK but types 'q' reports VK 'Q'.
            if (!e.vk && first >= 'a' && first <= 'z')
                e.vk = first - 'a' + 'A';
            break;
        }
        case FocusIn:
            // The input context follows keyboard focus for real focus changes; pointer and
            // inferior details describe focus that did not move into or out of the window itself.
            if (xe.xfocus.detail != NotifyPointer && xe.xfocus.detail != NotifyInferior)
                if (XIC ic = ICOfLocked(xe.xfocus.window))
                    XSetICFocus(ic);
            // Serials up to focusSerial_ belong to the XSetInputFocus Sync sent, which followed
            // the layer's own activation.
            if (xe.xfocus.mode == NotifyGrab || xe.xfocus.mode == NotifyUngrab || xe.xfocus.detail == NotifyPointer ||
                xe.xfocus.serial <= focusSerial_)
                continue;  // our own focus requests, grabs and pointer-root chatter change nothing
            e.kind = Ev::Focus;
            e.h = WindowOfLocked(xe.xfocus.window);
            break;
        case FocusOut: {
            if (xe.xfocus.detail != NotifyPointer && xe.xfocus.detail != NotifyInferior)
                if (XIC ic = ICOfLocked(xe.xfocus.window))
                    XUnsetICFocus(ic);
            if (xe.xfocus.mode == NotifyGrab || xe.xfocus.mode == NotifyUngrab || xe.xfocus.detail == NotifyPointer ||
                xe.xfocus.detail == NotifyInferior)
                continue;
            // From here only focus that really left a window of ours; XGetInputFocus below is a
            // round trip made under the lock.
            e.h = WindowOfLocked(xe.xfocus.window);
            if (!e.h)
                continue;  // a window of ours that is already gone
            // Focus moving between our own windows is no deactivation; only focus that left the program is.
            Window now = 0;
            int revert = 0;
            XGetInputFocus(d_, &now, &revert);
            if (now != None && now != PointerRoot && WindowOfLocked(now))
                continue;
            e.kind = Ev::Blur;
            break;
        }
        case PropertyNotify: {
            // A window manager set or changed the frame around one of our windows; only the stored
            // extents change, no event goes out.
            if (xe.xproperty.atom == netFrameExtents_ && xe.xproperty.window != root_) {
                if (auto h = WindowOfLocked(xe.xproperty.window))
                    if (auto it = wins_.find(reinterpret_cast<uintptr_t>(h)); it != wins_.end())
                        ReadFrameExtentsLocked(it->second);
                continue;
            }
            // Of the root's property changes only a new active-window value matters.
            if (xe.xproperty.window != root_ || xe.xproperty.atom != netActive_ ||
                xe.xproperty.state != PropertyNewValue)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            Window active = 0;
            // One 32-bit window id; a missing or malformed value counts as no active window.
            if (XGetWindowProperty(d_, root_, netActive_, 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                                   &data) == Success && data && n == 1 && format == 32)
                active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
            if (data)
                XFree(data);
            // An active window that is not ours gives h nullptr and so a Blur, which deactivates
            // whatever of ours was active.
            e.h = active ? WindowOfLocked(active) : nullptr;
            // The manager activated one of ours, or another program's window (or none).
            e.kind = e.h ? Ev::Focus : Ev::Blur;
            break;
        }
        case Expose:
            e.kind = Ev::Exposed;
            e.h = WindowOfLocked(xe.xexpose.window);
            e.rc = RECT{xe.xexpose.x, xe.xexpose.y, xe.xexpose.x + xe.xexpose.width,
                        xe.xexpose.y + xe.xexpose.height};
            // An exposure the last put already covered is ours: ShapeLocked cuts and refills a
            // region, which exposes it, and the put that follows paints it.
            if (auto it = wins_.find(reinterpret_cast<uintptr_t>(e.h)); it != wins_.end()) {
                // A put after the exposure paints only its own rectangle: an uncovered area beyond it (a closed
                // drop-down list over a dialog) still has to be painted.
                RECT inside;
                // Only exposures sent before that put (lower serial) and lying wholly inside its
                // rectangle are dropped: an exposed rect {10,10,20,20} with putRect {0,0,100,100}
                // is dropped, one at {90,90,110,110} is not.
                if (xe.xexpose.serial < it->second.putSerial &&
                    IntersectRect(&inside, &e.rc, &it->second.putRect) && EqualRect(&inside, &e.rc))
                    continue;
                // Any other exposure makes the next push resend the whole window, whatever part
                // was exposed.
                it->second.needAll = true;
            }
            break;
        case ClientMessage:
            // Only WM_DELETE_WINDOW of WM_PROTOCOLS is a close request; other client messages are
            // ignored.
            if (xe.xclient.message_type != wmProtocols_ || static_cast<Atom>(xe.xclient.data.l[0]) != wmDelete_)
                continue;
            e.kind = Ev::Close;
            e.h = WindowOfLocked(xe.xclient.window);
            break;
        case ConfigureNotify:
            // Our windows' notices may become a Moved event; the root's mean the screen size
            // changed.
            if (xe.xconfigure.window != root_) {
                if (!TakeConfigureLocked(xe.xconfigure, e))
                    continue;
                break;
            }
            e.kind = Ev::Monitors;
            break;
        case ReparentNotify: {
            // A manager framed the window (or let it go): the stack is kept with the frame, the root's child.
            HWND h = WindowOfLocked(xe.xreparent.window);
            auto it = wins_.find(reinterpret_cast<uintptr_t>(h));
            if (!h || it == wins_.end())
                continue;
            // The holder is what goes into the stacking order, since a managed window can only be
            // stacked through the frame that is the root's child.
            it->second.holder = HolderLocked(xe.xreparent.window);
            // An empty remembered order differs from any non-empty new one, so the next Sync sends
            // XRestackWindows again.
            stack_.clear();
            e.kind = Ev::Exposed;  // the owning thread syncs again and restacks
            e.h = h;
            break;
        }
        case MappingNotify:
            // Keeps Xlib's keysym lookup in step with layout changes; nothing goes to the layer.
            XRefreshKeyboardMapping(&xe.xmapping);
            continue;
        default:
            continue;
        }
        out.push_back(std::move(e));
    }
}

// Runs on the reader thread with mx_ released, so the layer calls below can take the layer's lock
// freely.
void X11::Handle(const Ev& e)
{
    switch (e.kind) {
    case Ev::Motion:
    case Ev::Down:
    case Ev::Up:
    case Ev::TouchBegin:
    case Ev::TouchUpdate:
    case Ev::TouchEnd: {
        if (e.xi) {
            dv::DeviceEvent de;
            // Indexed by Ev::Kind, so the first six kinds of Ev must keep their order, Motion
            // through TouchEnd.
            static const dv::EventKind kinds[] = {dv::EventKind::Motion,     dv::EventKind::ButtonDown,
                                                  dv::EventKind::ButtonUp,   dv::EventKind::TouchBegin,
                                                  dv::EventKind::TouchUpdate, dv::EventKind::TouchEnd};
            de.kind = kinds[e.kind];
            de.deviceId = e.dev;
            de.sourceId = e.src;
            de.hwnd = e.h;
            de.x = e.x;
            de.y = e.y;
            de.button = e.button;
            de.touchId = e.touch;
            de.pressure = e.pressure;
            de.time = e.time;
            de.axes = e.axes;
            dv::DeliverDeviceEvent(de);
        }
        // floor, not a cast: a position of -0.5 is pixel -1, on a monitor left of the origin.
        const int x = static_cast<int>(std::floor(e.x)), y = static_cast<int>(std::floor(e.y));
        Ev::Kind k = e.kind;
        if (k == Ev::TouchBegin || k == Ev::TouchUpdate || k == Ev::TouchEnd) {
            // The touch that drives the pointer also drives the mouse, as the system does for plain windows.
            if (!e.emulatingPointer)
                return;
            // Touch begin and end become press and release; updates become motion.
            k = k == Ev::TouchBegin ? Ev::Down : k == Ev::TouchEnd ? Ev::Up : Ev::Motion;
        }
        // Decided from the original kind: an emulated touch always drives the left button.
        const int button = e.kind >= Ev::TouchBegin ? 1 : e.button;
        if (k == Ev::Motion) {
            wt::MouseMove(x, y);
        } else if (button >= 4 && button <= 5) {
            // X reports each wheel notch as a press and release of button 4 (up) or 5 (down); only
            // the press sends one WHEEL_DELTA. Buttons 6 and above, horizontal scrolling included,
            // do nothing here.
            if (k == Ev::Down)
                wt::MouseWheel(button == 4 ? WHEEL_DELTA : -WHEEL_DELTA, x, y);
        } else if (button >= 1 && button <= 3) {
            // X numbers the middle button 2 and the right 3.
            const wt::Button b = button == 1 ? wt::Button::Left : button == 2 ? wt::Button::Middle : wt::Button::Right;
            if (k == Ev::Down)
                wt::MouseDown(b, x, y);
            else
                wt::MouseUp(b, x, y);
        }
        return;
    }
    case Ev::KeyDown:
        if (e.vk)
            wt::KeyDown(e.vk);
        // Input method text wins; otherwise the single character from the keysym, where 0 means
        // nothing typed.
        for (const uint32_t ch : e.text.empty() ? std::vector<uint32_t>{e.ch} : e.text) {
            if (!ch)
                continue;
            // Where wchar_t is 16-bit, a character above the BMP is typed as two units: U+1F600
            // gives 0xD83D then 0xDE00.
            if (ch > 0xFFFF && sizeof(wchar_t) == 2) {
                const uint32_t c = ch - 0x10000;
                wt::TypeChar(static_cast<wchar_t>(0xD800 + (c >> 10)));
                wt::TypeChar(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
            } else {
                wt::TypeChar(static_cast<wchar_t>(ch));
            }
        }
        return;
    case Ev::KeyUp:
        if (e.vk)
            wt::KeyUp(e.vk);
        return;
    case Ev::Focus: {
        bool activate = false;
        {
            // The decision is made under the layer's lock and ActivateWindow called after it is
            // released.
            auto& s = S();
            std::lock_guard<std::mutex> lock(s.mx);
            Wnd* w = Find(e.h);
            // A window that never takes activation (a drop-down list, a menu) stays out of it, whatever focus the
            // display gives its window.
            activate = w && s.active != e.h && !(w->style & WS_DISABLED) && !(w->exStyle & WS_EX_NOACTIVATE);
        }
        if (activate)
            ActivateWindow(e.h, WA_ACTIVE);
        return;
    }
    case Ev::Blur: {
        bool deactivate = false;
        {
            auto& s = S();
            std::lock_guard<std::mutex> lock(s.mx);
            // Deactivates only when the window that lost focus is our active one, or when e.h is
            // nullptr (another program's window, or none, became active).
            deactivate = s.active && (!e.h || s.active == e.h);
        }
        if (deactivate)
            wt::ActivateForeignApplication(nullptr);  // WM_ACTIVATE WA_INACTIVE; no foreground window of ours
        return;
    }
    case Ev::Exposed: {
        if (!e.h)
            return;
        // The layer is told the screen changed and the window's thread is woken, so its next idle
        // Sync pushes the whole window, needAll being set while reading.
        ScreenChanged();
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        if (Wnd* w = Find(e.h))
            Wake(w->tid);
        return;
    }
    case Ev::Close:
        // SC_CLOSE, the same as the system menu's Close, so the window's own handling of
        // WM_SYSCOMMAND decides whether it closes.
        if (e.h)
            PostMessageW(e.h, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    case Ev::Monitors:
        LoadMonitors(true);
        return;
    case Ev::Moved: {
        // The layer's rectangle already follows the display (set while reading, so no sync in between could move
        // the window back); the window hears of it as it would of any move.
        if (!e.h)
            return;
        // Both the rectangle left and the rectangle entered are marked changed for the layer.
        RECT both;
        UnionRect(&both, &e.old, &e.rc);
        ScreenChangedIn(both);
        POINT origin{0, 0};
        // WM_MOVE carries the client area's screen position, not the window's.
        ClientToScreen(e.h, &origin);
        PostMessageW(e.h, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        // WM_SIZE and a full repaint only when the size changed; a move alone only posts WM_MOVE.
        if ((e.rc.right - e.rc.left) != (e.old.right - e.old.left) ||
            (e.rc.bottom - e.rc.top) != (e.old.bottom - e.old.top)) {
            RECT client;
            GetClientRect(e.h, &client);
            PostMessageW(e.h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
            InvalidateRect(e.h, nullptr, TRUE);
        }
        return;
    }
    }
}

// A configure notice of one of our windows: real ones count from the parent (the manager's frame once it took the
// window), synthetic ones from the manager are in root coordinates (ICCCM 4.1.5). Where the display has the window
// now becomes the layer's rectangle of it; false when nothing changed.
bool X11::TakeConfigureLocked(const XConfigureEvent& c, Ev& e)
{
    HWND h = WindowOfLocked(c.window);
    auto it = wins_.find(reinterpret_cast<uintptr_t>(h));
    if (!h || it == wins_.end())
        return false;
    XWin& xw = it->second;
    // A notice sent before our last XMoveResizeWindow describes a place the window has since been
    // moved from; override-redirect windows are placed only by this code, so their notices are
    // never taken.
    if (c.serial < xw.moveSerial || xw.overrideRedirect)
        return false;
    int x = c.x, y = c.y;
    // A real notice counts from the parent, which is the frame once a manager reparented the
    // window, so the window's origin is translated to root coordinates instead.
    if (!c.send_event) {
        Window child = 0;
        if (!XTranslateCoordinates(d_, c.window, root_, 0, 0, &x, &y, &child))
            return false;
    }
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(h);
    if (!w || (w->style & WS_CHILD))
        return false;
    RECT now = w->rc;
    // The layer's rectangle moves to the display's position keeping its size: a window at
    // {100,100,400,300} reported at x=120, y=80 becomes {120,80,420,280}.
    OffsetRect(&now, x - now.left, y - now.top);
    // Only windows the user may size take the manager's size; the others keep the size they asked for.
    if ((w->style & WS_THICKFRAME) && !(w->exStyle & WS_EX_LAYERED)) {
        // The manager's size is taken as reported, without frame adjustment, as this is the client
        // window's own size.
        now.right = now.left + c.width;
        now.bottom = now.top + c.height;
    }
    // Nothing changed for the layer: no event, and xw.rc stays as it is.
    if (EqualRect(&now, &w->rc))
        return false;
    e.kind = Ev::Moved;
    e.h = h;
    e.old = w->rc;
    e.rc = now;
    // The layer's rectangle is written here, under both locks, before any Sync could move the
    // window back.
    w->rc = now;
    // The display already shows it there: the next sync has nothing to ask for.
    OffsetRect(&xw.rc, x - xw.rc.left, y - xw.rc.top);
    if ((w->style & WS_THICKFRAME) && !(w->exStyle & WS_EX_LAYERED))
        xw.rc = now;
    return true;
}

Window X11::HolderLocked(Window w)
{
    // Climbs the parent chain until the parent is the root: a window inside frame F (a root child)
    // gives F. A window that is itself a root child gives 0, as does a failed query or a chain
    // deeper than 16.
    Window at = w;
    for (int depth = 0; depth < 16; ++depth) {
        Window rootRet = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d_, at, &rootRet, &parent, &kids, &n))
            return 0;
        if (kids)
            XFree(kids);
        if (parent == root_ || parent == 0)
            return at == w ? 0 : at;
        at = parent;
    }
    return 0;
}

void X11::ReadFrameExtentsLocked(XWin& xw)
{
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // Cleared first, so a missing or malformed property means no frame.
    xw.frame = RECT{};
    if (XGetWindowProperty(d_, xw.xw, netFrameExtents_, 0, 4, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) == Success && data && n == 4 && format == 32) {
        const auto* v = reinterpret_cast<const long*>(data);
        // The property is left, right, top, bottom; RECT is left, top, right, bottom: {2, 2, 24,
        // 2} becomes RECT{2, 24, 2, 2}.
        xw.frame = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[2]), static_cast<LONG>(v[1]),
                        static_cast<LONG>(v[3])};
    }
    if (data)
        XFree(data);
}

// What managers need to keep the window where and as large as the layer has it: the position counts as the
// user's (no placement policy moves it), static gravity puts the window itself, not the frame, at that position,
// and a window the user may not size has it as its only size.
void X11::SetSizeHintsLocked(XWin& xw, const RECT& rc)
{
    const SIZE size{std::max<LONG>(1, rc.right - rc.left), std::max<LONG>(1, rc.bottom - rc.top)};
    // Hints are written only when the size changed; a move to another position alone does not
    // rewrite them.
    if (size.cx == xw.hinted.cx && size.cy == xw.hinted.cy)
        return;
    xw.hinted = size;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    // Both user-given and program-given position and size flags are set.
    hints->flags = USPosition | USSize | PPosition | PSize | PWinGravity;
    hints->x = rc.left;
    hints->y = rc.top;
    hints->width = size.cx;
    hints->height = size.cy;
    hints->win_gravity = StaticGravity;
    // Min equal to max tells managers the window cannot be sized.
    if (!xw.resizable) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = size.cx;
        hints->min_height = hints->max_height = size.cy;
    }
    XSetWMNormalHints(d_, xw.xw, hints);
    XFree(hints);
}

// ---- windows ----------------------------------------------------------------------------------------------

void X11::MakeWindowLocked(XWin& xw, const Snap& s, bool argb, bool overrideRedirect)
{
    XSetWindowAttributes a{};
    // Border pixel and, for ARGB, a colormap must be given for a window whose visual differs from
    // its parent's, or the server refuses the creation.
    unsigned long mask = CWEventMask | CWBackPixmap | CWBorderPixel | CWOverrideRedirect;
    a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | ButtonPressMask |
                   ButtonReleaseMask | PointerMotionMask | StructureNotifyMask | PropertyChangeMask;
    // No background: the server does not clear exposed parts to a colour before the pixels are
    // put, which avoids a flash.
    a.background_pixmap = None;
    a.border_pixel = 0;
    a.override_redirect = overrideRedirect ? True : False;
    Visual* visual = visual_;
    int depth = depth_;
    if (argb) {
        a.colormap = argbColormap_;
        mask |= CWColormap;
        visual = argbVisual_;
        depth = 32;
    }
    // At least 1 by 1, since the server rejects zero-sized windows.
    const int w = std::max<LONG>(1, s.rc.right - s.rc.left), h = std::max<LONG>(1, s.rc.bottom - s.rc.top);
    xw.xw = XCreateWindow(d_, root_, s.rc.left, s.rc.top, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                          depth, InputOutput, visual, mask, &a);
    xw.gc = XCreateGC(d_, xw.xw, 0, nullptr);
    xw.argb = argb;
    xw.overrideRedirect = overrideRedirect;
    xw.rc = s.rc;
    xw.mapped = false;
    xw.needAll = true;
    xw.shaped = false;
    xw.title.clear();
    xw.icon = nullptr;
    xw.owner = reinterpret_cast<HWND>(-1);
    xw.ownerXw = 0;
    xw.topmost = false;
    xw.lookSet = false;
    xw.resizable = (s.style & WS_THICKFRAME) != 0;
    xw.hinted = SIZE{-1, -1};
    xw.frame = RECT{};
    xw.holder = 0;
    xw.moveSerial = 0;
    // Override-redirect windows are placed by the program alone, so they get no size hints.
    if (!overrideRedirect)
        SetSizeHintsLocked(xw, s.rc);
    XSetWMProtocols(d_, xw.xw, &wmDelete_, 1);
    // The layer draws its own frames: window managers are asked for none, so the geometry stays the layer's.
    const long hints[5] = {2, 0, 0, 0, 0};
    // Motif hints: the first long marks the decorations field as given, and the third, zero, asks
    // for no decorations.
    XChangeProperty(d_, xw.xw, motif_, motif_, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(hints), 5);
    // _NET_WM_PID: other programs can tell our windows' process; ForeignWindowProcess reads the
    // same property from other windows.
    const long pid = getpid();
    XChangeProperty(d_, xw.xw, netWmPid_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XClassHint cls{const_cast<char*>("slwboard"), const_cast<char*>("Slatewise")};
    XSetClassHint(d_, xw.xw, &cls);
    // XInput2 pointer and touch events from every master device, in addition to the core masks
    // above.
    if (xiOpcode_ >= 0) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_ButtonPress);
        XISetMask(bits, XI_ButtonRelease);
        XISetMask(bits, XI_Motion);
        XISetMask(bits, XI_TouchBegin);
        XISetMask(bits, XI_TouchUpdate);
        XISetMask(bits, XI_TouchEnd);
        XIEventMask m{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        XISelectEvents(d_, xw.xw, &m, 1);
    }
    // A newly made window gets the cursor already set on the others.
    if (cursor_)
        XDefineCursor(d_, xw.xw, cursor_);
    // Uses the style chosen when the input method opened; the context follows this window for
    // focus and key events.
    xw.ic = im_ ? XCreateIC(im_, XNInputStyle, imStyle_, XNClientWindow, xw.xw, XNFocusWindow, xw.xw, nullptr)
                : nullptr;
    if (xw.ic) {
        long filter = 0;
        // The input method may need more events than were selected; its filter mask is added to
        // them.
        if (XGetICValues(xw.ic, XNFilterEvents, &filter, nullptr) == nullptr && filter)
            XSelectInput(d_, xw.xw, a.event_mask | filter);
    }
    // From here on, events for this display window are mapped back to the handle.
    byX_[xw.xw] = s.h;
}

void X11::DropWindowLocked(XWin& xw)
{
    // A shared image is detached from the server before the image and mapping go.
    if (xw.img) {
        if (xw.shmImage) {
            XShmDetach(d_, &xw.shm);
            XDestroyImage(xw.img);
            shmdt(xw.shm.shmaddr);
        } else {
            XDestroyImage(xw.img);
        }
        xw.img = nullptr;
    }
    if (xw.ic)
        XDestroyIC(xw.ic);
    xw.ic = nullptr;
    if (xw.gc)
        XFreeGC(d_, xw.gc);
    xw.gc = nullptr;
    if (xw.xw) {
        // The map entry is removed first, so nothing read later maps the old id back to this
        // handle.
        byX_.erase(xw.xw);
        XDestroyWindow(d_, xw.xw);
    }
    xw.xw = 0;
}

void X11::EnsureImageLocked(XWin& xw, int w, int h)
{
    // Same size: the existing image, with pixels of the last push, is reused.
    if (xw.img && xw.iw == w && xw.ih == h)
        return;
    if (xw.img) {
        if (xw.shmImage) {
            // The server may still read the segment for a put already sent; XSync waits until it
            // has.
            XSync(d_, False);  // the server is done with the old segment before it goes
            XShmDetach(d_, &xw.shm);
            XDestroyImage(xw.img);
            shmdt(xw.shm.shmaddr);
        } else {
            XDestroyImage(xw.img);
        }
        xw.img = nullptr;
    }
    Visual* visual = xw.argb ? argbVisual_ : visual_;
    const int depth = xw.argb ? 32 : depth_;
    xw.shmImage = false;
    if (shm_) {
        xw.shm = XShmSegmentInfo{};
        XImage* img = XShmCreateImage(d_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &xw.shm,
                                      static_cast<unsigned>(w), static_cast<unsigned>(h));
        if (img) {
            // Sized by the server's stride for this visual, which can exceed width * 4.
            xw.shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(img->bytes_per_line) * h, IPC_CREAT | 0600);
            void* addr = xw.shm.shmid >= 0 ? shmat(xw.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
            if (addr != reinterpret_cast<void*>(-1)) {
                xw.shm.shmaddr = img->data = static_cast<char*>(addr);
                xw.shm.readOnly = False;
                // The error flag is reset so the XSync below shows whether this attach failed.
                g_lastError = 0;
                XShmAttach(d_, &xw.shm);
                XSync(d_, False);
                // Marked for removal right after attach: the segment lives on until both sides
                // have detached, and cannot outlive the process.
                shmctl(xw.shm.shmid, IPC_RMID, nullptr);
                if (g_lastError == 0) {
                    xw.img = img;
                    xw.shmImage = true;
                } else {
                    shmdt(addr);
                    img->data = nullptr;
                    XDestroyImage(img);
                    // One failure disables shared memory for all later images, not just this one.
                    shm_ = false;  // the server cannot map our memory: plain requests from now on
                }
            } else {
                if (xw.shm.shmid >= 0)
                    shmctl(xw.shm.shmid, IPC_RMID, nullptr);
                XDestroyImage(img);
            }
        }
    }
    if (!xw.img) {
        // Zeroed and owned by the image: XDestroyImage frees it. Padding 32 with stride 0 lets
        // Xlib compute width * 4 per row.
        char* data = static_cast<char*>(std::calloc(static_cast<size_t>(w) * h, 4));
        xw.img = XCreateImage(d_, visual, static_cast<unsigned>(depth), ZPixmap, 0, data, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), 32, 0);
    }
    xw.iw = w;
    xw.ih = h;
}

void X11::PutLocked(XWin& xw, const RECT& d)
{
    const int w = d.right - d.left, h = d.bottom - d.top;
    if (w <= 0 || h <= 0 || !xw.img)
        return;
    // The serial and rectangle of this put let ReadEventsLocked drop exposures it paints over
    // anyway.
    xw.putSerial = NextRequest(d_);
    xw.putRect = d;
    if (xw.shmImage)
        XShmPutImage(d_, xw.xw, xw.gc, xw.img, d.left, d.top, d.left, d.top, static_cast<unsigned>(w),
                     static_cast<unsigned>(h), False);
    else
        XPutImage(d_, xw.xw, xw.gc, xw.img, d.left, d.top, d.left, d.top, static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
}

// The visible and the input shape of a layered window over the damaged rectangle: what shows is what the layer
// composes with enough alpha (only without a compositing manager), what takes clicks is what WindowFromPoint hits.
void X11::ShapeLocked(XWin& xw, const uint32_t* src, int sw, int sh, const RECT& d)
{
    if (!shape_)
        return;
    const Look& l = xw.look;
    std::vector<XRectangle> vis, in;
    // Each row becomes runs of 1-pixel-tall rectangles, top to bottom and left to right, which is
    // the order YXBanded promises.
    for (int y = d.top; y < d.bottom; ++y) {
        int visStart = -1, inStart = -1;
        // x runs one past the last column so a run still open at the row's end is closed there.
        for (int x = d.left; x <= d.right; ++x) {
            bool v = false, i = false;
            // Pixels beyond the source are neither visible nor clickable.
            if (x < d.right && x < sw && y < sh) {
                const uint32_t px = src[static_cast<size_t>(y) * sw + x];
                const uint32_t c = Composed(l, px);
                const bool keyedOut = l.keyed && RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF) == l.key;
                // Visible when the composed alpha reaches kVisibleAlpha: with constant alpha 10
                // the whole window drops out of the bounding shape.
                v = (c >> 24) >= kVisibleAlpha;
                // Clickable wherever a pixel is not keyed out and not fully clear in a per-pixel
                // layer, however faint it shows.
                i = !keyedOut && !(l.perPixel && (px >> 24) == 0);
            }
            if (v && visStart < 0)
                visStart = x;
            // A row reading 0 1 1 0 closes a run at x = 3, giving the rectangle x = 1, width 2.
            if (!v && visStart >= 0) {
                vis.push_back(XRectangle{static_cast<short>(visStart), static_cast<short>(y),
                                         static_cast<unsigned short>(x - visStart), 1});
                visStart = -1;
            }
            if (i && inStart < 0)
                inStart = x;
            if (!i && inStart >= 0) {
                in.push_back(XRectangle{static_cast<short>(inStart), static_cast<short>(y),
                                        static_cast<unsigned short>(x - inStart), 1});
                inStart = -1;
            }
        }
    }
    XRectangle whole{static_cast<short>(d.left), static_cast<short>(d.top),
                     static_cast<unsigned short>(d.right - d.left), static_cast<unsigned short>(d.bottom - d.top)};
    // The whole window is set in one request; a part is cut out and filled again, which exposes it: the pixels
    // are put after the shapes, and those exposures are known as our own by their serial.
    const bool entire = d.left == 0 && d.top == 0 && d.right >= sw && d.bottom >= sh;
    // WS_EX_TRANSPARENT: an empty input shape, so every click reaches what lies below.
    if (l.transparent)
        in.clear();
    for (int kind : {ShapeBounding, ShapeInput}) {
        // Only the input shape is set for ARGB windows.
        if (kind == ShapeBounding && xw.argb)
            continue;  // a compositing manager blends by alpha; the window keeps its whole rectangle
        auto& rects = kind == ShapeBounding ? vis : in;
        // For a part, the damaged area is first removed from the shape, then its new runs added
        // back; the rest of the shape stays.
        if (!entire)
            XShapeCombineRectangles(d_, xw.xw, kind, 0, 0, &whole, 1, ShapeSubtract, Unsorted);
        XShapeCombineRectangles(d_, xw.xw, kind, 0, 0, rects.data(), static_cast<int>(rects.size()),
                                entire ? ShapeSet : ShapeUnion, YXBanded);
    }
    xw.shaped = true;
}

// Brings the display's copy of a window's layer up to date by the rows and columns that differ, when it has the
// same size; `changed` is the rectangle they span (empty: nothing differs). False: the whole layer is to be copied.
bool X11::CopyLayerChangesLocked(XWin& xw, const Wnd& w, RECT& changed)
{
    // The display's copy must match the layer in width, height and pixel count; after any resize
    // the whole layer is copied instead.
    const size_t width = static_cast<size_t>(w.layerW);
    if (!xw.xw || xw.lw != w.layerW || xw.lh != w.layerH || xw.layer.size() != w.layer.size() ||
        w.layer.size() != width * static_cast<size_t>(w.layerH))
        return false;
    // Empty means no row differs; Sync then pushes nothing of the layer.
    changed = RECT{};
    for (int y = 0; y < w.layerH; ++y) {
        const uint32_t* from = w.layer.data() + static_cast<size_t>(y) * width;
        uint32_t* to = xw.layer.data() + static_cast<size_t>(y) * width;
        // Identical rows are skipped with one memcmp.
        if (std::memcmp(from, to, width * sizeof(uint32_t)) == 0)
            continue;
        // A row reached here differs somewhere, so both scans stop inside it: a 100-pixel row
        // differing at 40 to 42 gives left 40, right 43.
        int left = 0, right = w.layerW;
        while (from[left] == to[left])
            ++left;
        while (from[right - 1] == to[right - 1])
            --right;
        // Only the differing span is copied, and it widens changed: {40,y,43,y+1} joins the
        // rectangle of earlier rows.
        std::memcpy(to + left, from + left, static_cast<size_t>(right - left) * sizeof(uint32_t));
        const RECT row{left, y, right, y + 1};
        UnionRect(&changed, &changed, &row);
    }
    return true;
}

struct CopyCtx {
    XWin* xw;
    RECT damage;
    bool copied;
    std::vector<uint32_t>* keep;  // layered: the composed source, for the shapes
};

void X11::PushLocked(XWin& xw, const Snap& s)
{
    // The window's size, at least 1 by 1, as MakeWindowLocked and Sync give the display window.
    const int w = std::max<LONG>(1, s.rc.right - s.rc.left), h = std::max<LONG>(1, s.rc.bottom - s.rc.top);
    // needAll is read and cleared at once, so events that set it again during this push cause
    // another full push next time.
    const bool all = xw.needAll;
    xw.needAll = false;
    // The window's own image, made when pixels have to be converted (an opaque surface in shared memory needs none).
    uint32_t* dst = nullptr;
    int stride = 0;
    // Made on first need: a push straight from a shared surface never needs the image.
    auto image = [&] {
        EnsureImageLocked(xw, w, h);
        dst = xw.img ? reinterpret_cast<uint32_t*>(xw.img->data) : nullptr;
        stride = xw.img ? xw.img->bytes_per_line / 4 : 0;
        return dst != nullptr;
    };
    const Look& l = xw.look;
    const bool argb = xw.argb;
    // Writes one source rectangle into the image as the display wants it.
    auto convert = [&](const uint32_t* src, int sw, int sh, const RECT& d) {
        // Rows and columns are clipped to both the window and the source: a 300-wide source in a
        // 200-wide window writes 200.
        if (!dst && !image())
            return;
        for (int y = d.top; y < std::min<int>(d.bottom, std::min(h, sh)); ++y) {
            const uint32_t* in = src + static_cast<size_t>(y) * sw;
            uint32_t* out = dst + static_cast<size_t>(y) * stride;
            const int x1 = std::min<int>(d.right, std::min(w, sw));
            // Plain windows are copied as they are; the display ignores the alpha byte of a
            // depth-24 visual.
            if (!l.layered) {
                std::memcpy(out + d.left, in + d.left, sizeof(uint32_t) * std::max(0, x1 - d.left));
                continue;
            }
            for (int x = d.left; x < x1; ++x) {
                const uint32_t c = Composed(l, in[x]);
                // ARGB windows take premultiplied pixels for the compositing manager; others get
                // them unpremultiplied and opaque, leaving the shape to hide what is clear.
                out[x] = argb ? c : Unpremultiply(c);
            }
        }
    };
    // UpdateLayeredWindow content: the pixels are XWin::layer, kept by Sync, not the window's
    // surface.
    if (l.ulw) {
        RECT changed = xw.layerDamage;
        xw.layerDamage = RECT{};
        // A part: only layerDamage, clipped to window and layer, is converted, reshaped and put.
        if (!all) {
            // The image still holds the rest from the last push.
            const RECT inside{0, 0, std::min(w, xw.lw), std::min(h, xw.lh)};
            // Nothing is sent when the damage misses the window or no image of this size exists
            // yet.
            if (!IntersectRect(&changed, &changed, &inside) || !xw.img || xw.iw != w || xw.ih != h)
                return;
            image();
            convert(xw.layer.data(), xw.lw, xw.lh, changed);
            ShapeLocked(xw, xw.layer.data(), xw.lw, xw.lh, changed);
            PutLocked(xw, changed);
            return;
        }
        // The whole window: the image is cleared first, so space beyond a smaller layer stays
        // clear.
        const RECT d{0, 0, std::min(w, xw.lw), std::min(h, xw.lh)};
        if (!image())
            return;
        std::fill(dst, dst + static_cast<size_t>(stride) * h, 0u);
        convert(xw.layer.data(), xw.lw, xw.lh, d);
        // Shapes are made over the full window, so pixels outside the layer are left out.
        ShapeLocked(xw, xw.layer.data(), xw.lw, xw.lh, RECT{0, 0, w, h});
        PutLocked(xw, RECT{0, 0, w, h});
        return;
    }
    // A captureless lambda converts to the plain function pointer TakeSurfaceDamage takes, so its
    // state travels through this struct as the void pointer.
    struct Ctx {
        decltype(convert)* conv;
        RECT damage{};
        std::vector<uint32_t> keep;
        bool layered;
        X11* self;
        Segment* direct;
    } ctx{&convert, RECT{}, {}, l.layered, this, nullptr};
    // all asks for the whole surface rather than its damage; a false result means the window has
    // no surface to draw from.
    const bool drew = TakeSurfaceDamage(
        s.h, all,
        [](void* p, const uint32_t* bits, int sw, int sh, const RECT& d) {
            auto* c = static_cast<Ctx*>(p);
            // d is the rectangle the callback was given; it decides what is put after the lock is
            // released.
            c->damage = d;
            // An opaque window's surface in shared memory goes to the server as it is.
            if (!c->layered) {
                Segment* sg = c->self->SegmentForLocked(bits);
                // The segment must match the surface size exactly, or the surface is converted as
                // for a layered window.
                if (sg && sg->width == sw && sg->height == sh) {
                    c->direct = sg;
                    return;
                }
            }
            (*c->conv)(bits, sw, sh, d);
            // With a layered window the bits cannot be read again after the screen lock is
            // released, so the damaged rows are copied, at the surface's stride, for ShapeLocked.
            if (c->layered) {
                // The shapes need the pixels after the screen lock is gone.
                c->keep.assign(static_cast<size_t>(sw) * sh, 0);
                // Only the damaged rows are copied; the rest of keep stays zero.
                for (int y = d.top; y < d.bottom; ++y)
                    std::memcpy(&c->keep[static_cast<size_t>(y) * sw + d.left], bits + static_cast<size_t>(y) * sw + d.left,
                                sizeof(uint32_t) * (d.right - d.left));
            }
        },
        &ctx);
    // A window without a surface is painted only when a full push is due.
    if (!drew) {
        if (!all)
            return;
        // Never drawn: the dialog face colour, as on the virtual screen.
        const COLORREF f = GetSysColor(COLOR_BTNFACE);
        // GetSysColor returns a COLORREF with red in the low byte; the pixel wants red in bits 16
        // to 23.
        const uint32_t fill = 0xFF000000u | (GetRValue(f) << 16) | (GetGValue(f) << 8) | GetBValue(f);
        std::vector<uint32_t> face(static_cast<size_t>(w) * h, fill);
        convert(face.data(), w, h, RECT{0, 0, w, h});
        if (l.layered)
            ShapeLocked(xw, face.data(), w, h, RECT{0, 0, w, h});
        PutLocked(xw, RECT{0, 0, w, h});
        return;
    }
    // The surface may still have the window's former size until it paints again.
    const RECT inside{0, 0, w, h};
    // A surface larger than the window is cut to it: damage {0,0,500,400} in a 400x300 window
    // becomes {0,0,400,300}.
    IntersectRect(&ctx.damage, &ctx.damage, &inside);
    if (ctx.direct) {
        const RECT& d = ctx.damage;
        if (!IsRectEmpty(&d)) {
            // Recorded as in PutLocked, so the exposures this put covers are dropped.
            xw.putSerial = NextRequest(d_);
            xw.putRect = d;
            XShmPutImage(d_, xw.xw, xw.gc, ctx.direct->img, d.left, d.top, d.left, d.top,
                         static_cast<unsigned>(d.right - d.left), static_cast<unsigned>(d.bottom - d.top), False);
        }
        return;
    }
    // The shapes are made only for a non-empty damage, from the copy kept in the callback.
    if (l.layered && !IsRectEmpty(&ctx.damage))
        ShapeLocked(xw, ctx.keep.data(), w, h, ctx.damage);
    PutLocked(xw, ctx.damage);
}

void X11::SetStackLocked(const std::vector<Window>& order)
{
    // Unchanged orders send nothing; XRestackWindows puts the first window on top and each next
    // one below the one before.
    if (order == stack_)
        return;
    stack_ = order;
    if (!order.empty())
        XRestackWindows(d_, const_cast<Window*>(order.data()), static_cast<int>(order.size()));
}

void X11::Sync()
{
    // The connection stays locked for the whole Sync; the layer's lock is taken inside it, after
    // mx_, the same order the reader keeps.
    Guard g(*this);
    // Retired surfaces leave before anything new is put, and their detach shares this Sync's
    // XSync.
    RetireSegmentsLocked();
    std::vector<Snap> snaps;
    HWND active = nullptr;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        active = s.active;
        // s.top is walked in its order, and the visible windows keep that order as the stacking
        // order below, first on top.
        for (HWND h : s.top) {
            Wnd* w = Find(h);
            // The desktop window has no display window of its own.
            if (!w || h == s.desktop)
                continue;
            Snap sn;
            sn.h = h;
            sn.rc = w->rc;
            sn.style = w->style;
            sn.ex = w->exStyle;
            // The text becomes the display title; of the two icon properties read next, the big
            // one wins when both are set because it is read last.
            sn.title = w->text;
            // WM_SETICON keeps its icons as properties (names kept upper-case, as atoms are).
            for (const wchar_t* name : {L"#SLW.ICON.SMALL", L"#SLW.ICON.BIG"})
                if (auto it = w->props.find(name); it != w->props.end() && it->second)
                    sn.icon = reinterpret_cast<HICON>(it->second);
            sn.owner = w->owner;
            sn.serial = w->layerSerial;
            sn.look.layered = (w->exStyle & WS_EX_LAYERED) != 0;
            // Click-through applies only to layered windows, through the input shape.
            sn.look.transparent = sn.look.layered && (w->exStyle & WS_EX_TRANSPARENT);
            bool content = true;
            if (sn.look.layered) {
                if (w->hasLayer) {
                    sn.look.ulw = true;
                    sn.look.alpha = w->layerAlpha;
                    sn.look.perPixel = w->layerPerPixel;
                    sn.look.keyed = w->layerKeyed;
                    sn.look.key = w->layerKey;
                    // UpdateLayeredWindow content decides the window's size on the display: the
                    // layer's width and height from the window's position.
                    sn.rc = RECT{w->rc.left, w->rc.top, w->rc.left + w->layerW, w->rc.top + w->layerH};
                    auto it = wins_.find(reinterpret_cast<uintptr_t>(h));
                    // A missing display window or a new layer serial means content moved on; an
                    // unchanged serial copies nothing.
                    if (it == wins_.end() || it->second.serial != w->layerSerial) {
                        // A pen stroke changes a few pixels of a screen-sized layer: only what differs from the
                        // display's copy is copied and pushed again.
                        if (it == wins_.end() || !CopyLayerChangesLocked(it->second, *w, sn.layerDamage)) {
                            // A differing size, or no display window yet, sends the whole layer
                            // over.
                            sn.copyLayer = true;
                            sn.layer = w->layer;
                            sn.lw = w->layerW;
                            sn.lh = w->layerH;
                        }
                    }
                } else if (w->lwaSet) {
                    // SetLayeredWindowAttributes without LWA_ALPHA keeps the window opaque.
                    sn.look.alpha = (w->lwaFlags & LWA_ALPHA) ? w->lwaAlpha : 255;
                    sn.look.keyed = (w->lwaFlags & LWA_COLORKEY) != 0;
                    sn.look.key = w->lwaKey;
                } else {
                    content = false;  // a layered window shows nothing until it gets content
                }
            }
            // Shown only when visible, not minimized and, for layered windows, once they have
            // content.
            sn.visible = (w->style & WS_VISIBLE) && !(w->style & WS_MINIMIZE) && content;
            snaps.push_back(std::move(sn));
        }
    }
    // Windows the layer no longer has.
    for (auto it = wins_.begin(); it != wins_.end();) {
        // A handle no longer among the snapshots loses its display window and its entry.
        const bool gone = std::none_of(snaps.begin(), snaps.end(), [&](const Snap& s) {
            return reinterpret_cast<uintptr_t>(s.h) == it->first;
        });
        if (gone) {
            DropWindowLocked(it->second);
            it = wins_.erase(it);
        } else {
            ++it;
        }
    }
    // Asked once per Sync: a compositing manager that starts or stops later changes argb, which
    // remakes the windows below.
    const bool compositor = CompositorLocked();
    // Make every window first, so owners exist when the owned ones name them.
    for (const Snap& s : snaps) {
        XWin& xw = wins_[reinterpret_cast<uintptr_t>(s.h)];
        const bool argb = s.look.layered && compositor;
        // Windows without caption and without sizing frame become override-redirect: no window
        // manager places or frames them.
        const bool frameless = !(s.style & WS_CAPTION) && !(s.style & WS_THICKFRAME);
        // Blending and override-redirect are fixed when a display window is made, so a change of
        // either remakes it.
        if (xw.xw && (xw.argb != argb || xw.overrideRedirect != frameless)) {
            DropWindowLocked(xw);
            // The new window has none of the content, so the serial is reset and everything is
            // pushed again.
            xw.serial = UINT64_MAX;
        }
        if (!xw.xw)
            MakeWindowLocked(xw, s, argb, frameless);
    }
    std::vector<Window> order;
    size_t topmostBand = 0;  // how many windows of the order (from its top) are topmost
    for (const Snap& s : snaps) {
        XWin& xw = wins_[reinterpret_cast<uintptr_t>(s.h)];
        // The title goes to both properties in UTF-8, for managers that read either.
        if (s.title != xw.title) {
            xw.title = s.title;
            const std::string t = Utf8(s.title);
            const auto* bytes = reinterpret_cast<const unsigned char*>(t.data());
            XChangeProperty(d_, xw.xw, netWmName_, utf8_, 8, PropModeReplace, bytes, static_cast<int>(t.size()));
            XChangeProperty(d_, xw.xw, XA_WM_NAME, utf8_, 8, PropModeReplace, bytes, static_cast<int>(t.size()));
        }
        // Any change, to none included, rewrites or deletes _NET_WM_ICON.
        if (s.icon != xw.icon) {
            xw.icon = s.icon;
            SetIconLocked(xw);
        }
        {
            // An owned window is the manager's transient of its owner, so it stays above it; the owner's display
            // window can be made again (a change of frame or blending), which names the new one.
            auto o = wins_.find(reinterpret_cast<uintptr_t>(s.owner));
            // An owner without a display window is treated as no owner: the transient hint is
            // deleted.
            const Window ownerXw = s.owner && o != wins_.end() ? o->second.xw : 0;
            if (s.owner != xw.owner || ownerXw != xw.ownerXw) {
                xw.owner = s.owner;
                xw.ownerXw = ownerXw;
                if (ownerXw)
                    XSetTransientForHint(d_, xw.xw, ownerXw);
                else
                    XDeleteProperty(d_, xw.xw, XA_WM_TRANSIENT_FOR);
            }
        }
        const bool topmost = (s.ex & WS_EX_TOPMOST) != 0;
        if (topmost != xw.topmost) {
            xw.topmost = topmost;
            // Writing the property only takes effect when a window is mapped; once mapped, the
            // manager must be asked by the client message below.
            if (topmost)
                XChangeProperty(d_, xw.xw, netWmState_, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&netAbove_), 1);
            else
                XDeleteProperty(d_, xw.xw, netWmState_);
            if (xw.mapped && !xw.overrideRedirect) {
                // A window manager changes the state of a mapped window only when asked through the root.
                XEvent ce{};
                ce.xclient.type = ClientMessage;
                ce.xclient.window = xw.xw;
                ce.xclient.message_type = netWmState_;
                ce.xclient.format = 32;
                // EWMH _NET_WM_STATE: 1 adds and 0 removes the state named in l[1]; the source
                // indication 1 marks a normal application.
                ce.xclient.data.l[0] = topmost ? 1 : 0;
                ce.xclient.data.l[1] = static_cast<long>(netAbove_);
                ce.xclient.data.l[3] = 1;
                XSendEvent(d_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ce);
            }
        }
        // The layer moved or sized the window; hints come first so a manager keeps the new place
        // and size.
        if (!EqualRect(&s.rc, &xw.rc)) {
            const bool resized = (s.rc.right - s.rc.left) != (xw.rc.right - xw.rc.left) ||
                                 (s.rc.bottom - s.rc.top) != (xw.rc.bottom - xw.rc.top);
            xw.rc = s.rc;
            if (!xw.overrideRedirect)
                SetSizeHintsLocked(xw, s.rc);
            // Configure notices with an older serial are dropped by TakeConfigureLocked, so none
            // of them can move the window back.
            xw.moveSerial = NextRequest(d_);
            XMoveResizeWindow(d_, xw.xw, s.rc.left, s.rc.top, static_cast<unsigned>(std::max<LONG>(1, s.rc.right - s.rc.left)),
                              static_cast<unsigned>(std::max<LONG>(1, s.rc.bottom - s.rc.top)));
            // A resize needs every pixel again; a pure move keeps what the server shows.
            if (resized)
                xw.needAll = true;
        }
        const bool lookChanged = !xw.lookSet || !(xw.look == s.look);
        if (lookChanged) {
            // A window that is no longer layered loses both shapes, setting them back to the whole
            // window.
            if (xw.shaped && !s.look.layered) {
                XShapeCombineMask(d_, xw.xw, ShapeBounding, 0, 0, None, ShapeSet);
                XShapeCombineMask(d_, xw.xw, ShapeInput, 0, 0, None, ShapeSet);
                xw.shaped = false;
            }
            xw.look = s.look;
            xw.lookSet = true;
            xw.needAll = true;
        }
        if (s.copyLayer) {
            xw.layer = s.layer;
            xw.lw = s.lw;
            xw.lh = s.lh;
            xw.needAll = true;
        }
        if (s.serial != xw.serial) {
            xw.serial = s.serial;
            // A changed serial with partial content adds its rectangle to the damage; whole new
            // content or any other window pushes everything.
            if (!s.copyLayer && s.look.ulw)
                UnionRect(&xw.layerDamage, &xw.layerDamage, &s.layerDamage);
            else
                xw.needAll = true;
        }
        if (s.visible) {
            // Mapped, stacked, then painted: the server keeps no pixels of a window that is unmapped or covered,
            // so the pixels come last in the stream of requests, and nothing stale shows in between.
            if (!xw.mapped) {
                // A newly mapped window has no pixels on the server, so all are pushed.
                XMapWindow(d_, xw.xw);
                xw.mapped = true;
                xw.needAll = true;
            }
            // Override-redirect windows stack directly against a managed window's frame.
            order.push_back(xw.holder ? xw.holder : xw.xw);
            // Counts the unbroken run of topmost windows from the front: with A and B topmost,
            // then C, the band is 2; a topmost window after a non-topmost one is not counted.
            if (order.size() == topmostBand + 1 && (s.ex & WS_EX_TOPMOST))
                ++topmostBand;
        } else if (xw.mapped) {
            // Unmapped windows leave the stacking order; when shown again they are pushed in full.
            XUnmapWindow(d_, xw.xw);
            xw.mapped = false;
        }
    }
    SetStackLocked(order);
    // Raising puts the first window above everything, and restacking the band under it keeps the
    // other topmost windows in order below.
    if (raiseTopmost_ && topmostBand > 0) {
        // The topmost band (it leads the order) goes above everything; the rest stays where it is.
        XRaiseWindow(d_, order.front());
        if (topmostBand > 1)
            XRestackWindows(d_, order.data(), static_cast<int>(topmostBand));
    }
    raiseTopmost_ = false;
    // Pixels come after mapping and stacking, and only for shown windows.
    for (const Snap& s : snaps)
        if (s.visible)
            PushLocked(wins_[reinterpret_cast<uintptr_t>(s.h)], s);
    // Focus is asked only when the layer's active window changed and it is mapped; an unmapped one
    // is not asked again until active changes once more.
    if (active != focused_) {
        focused_ = active;
        auto it = wins_.find(reinterpret_cast<uintptr_t>(active));
        if (it != wins_.end() && it->second.mapped) {
            // The serial lets ReadEventsLocked tell the FocusIn this request causes.
            focusSerial_ = NextRequest(d_);
            XSetInputFocus(d_, it->second.xw, RevertToPointerRoot, CurrentTime);
        }
    }
    // Shared-memory pixels are rewritten by the next push: the server has to be done reading them.
    XSync(d_, False);
}

// The window's icon for task bars and switchers: _NET_WM_ICON holds width, height, then straight ARGB rows.
void X11::SetIconLocked(const XWin& xw)
{
    // _NET_WM_ICON holds 32-bit values, and Xlib passes each as an unsigned long.
    const Atom property = A("_NET_WM_ICON");
    CursorPicture picture;
    // A missing or empty icon deletes the property, so managers fall back to their own.
    if (!xw.icon || !CursorPictureOf(xw.icon, picture) || picture.width <= 0 || picture.height <= 0) {
        XDeleteProperty(d_, xw.xw, property);
        return;
    }
    std::vector<unsigned long> data;
    data.reserve(2 + picture.argb.size());
    data.push_back(static_cast<unsigned long>(picture.width));
    data.push_back(static_cast<unsigned long>(picture.height));
    for (uint32_t p : picture.argb) {
        const uint32_t a = p >> 24;
        // Straight colour is premultiplied colour over alpha: 0x80404040 becomes 0x80808080; alpha
        // 0 gives 0.
        const auto straight = [a](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
        data.push_back((a << 24) | (straight((p >> 16) & 0xFF) << 16) | (straight((p >> 8) & 0xFF) << 8) |
                       straight(p & 0xFF));
    }
    XChangeProperty(d_, xw.xw, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

unsigned long X11::ForeignActiveWindow()
{
    Guard g(*this);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = 0;
    if (XGetWindowProperty(d_, root_, netActive_, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) ==
            Success && data && n == 1 && format == 32)
        active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    // 0 when there is no active window, or when it is one of ours.
    return active && !WindowOfLocked(active) ? active : 0;
}

bool X11::ForeignWindowProcess(unsigned long window, DWORD* pid)
{
    Guard g(*this);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    g_lastError = 0;
    const int status = XGetWindowProperty(d_, static_cast<Window>(window), netWmPid_, 0, 1, False, XA_CARDINAL, &type,
                                          &format, &n, &after, &data);
    DWORD value = 0;
    // A window without the property still counts: *pid becomes 0 and the result is true.
    if (status == Success && data && n == 1 && format == 32)
        value = static_cast<DWORD>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    // An error after XSync means the window no longer exists.
    if (status != Success || g_lastError != 0)
        return false;  // the window is gone
    *pid = value;
    return true;
}

bool X11::RequestForeignActivation(unsigned long window)
{
    // Window 0 is refused before any request.
    if (!window)
        return false;
    {
        Guard g(*this);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = static_cast<Window>(window);
        e.xclient.message_type = netActive_;
        e.xclient.format = 32;
        // Source indication 2: a pager-like request, which window managers grant without focus-stealing prevention.
        e.xclient.data.l[0] = 2;
        // CurrentTime as the request's timestamp.
        e.xclient.data.l[1] = CurrentTime;
        const Status sent = XSendEvent(d_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        // With no window manager to grant the request, the window is raised and given the keyboard here.
        if (XGetSelectionOwner(d_, XInternAtom(d_, ("WM_S" + std::to_string(DefaultScreen(d_))).c_str(), False)) ==
            0) {
            // No WM_S selection owner means no window manager: the window is raised and focused
            // directly, and the result is whether the server accepted both.
            g_lastError = 0;
            XRaiseWindow(d_, static_cast<Window>(window));
            XSetInputFocus(d_, static_cast<Window>(window), RevertToPointerRoot, CurrentTime);
            XSync(d_, False);
            return g_lastError == 0;
        }
        XSync(d_, False);
        // The client message could not be sent: nothing more to wait for.
        if (sent == 0)
            return false;
    }
    // The window manager grants it in its own time; keys sent next must reach the window, so wait (briefly) until
    // it reports the window active.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    // Polls every 10 ms for up to one second; it returns true even if the manager never activated
    // the window. ForeignActiveWindow takes its own Guard, which is why the one above is already
    // released.
    while (ForeignActiveWindow() != window && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

unsigned long X11::FindForeignWindowByClass(const std::string& className)
{
    Guard g(*this);
    g_lastError = 0;
    // Viewable matches win over hidden ones; among equals the larger area wins: a mapped 100x100
    // window beats an unmapped 800x600 one.
    Window best = 0;
    long bestArea = -1;
    bool bestViewable = false;
    // A window manager puts each client window into a frame of its own: the root's children and their children.
    auto consider = [&](Window w) {
        // false (ours, or no class hint) tells the caller to look at the window's children, where
        // a manager's frame holds the client; true ends the search below that window.
        if (WindowOfLocked(w))
            return false;
        XClassHint hint{};
        if (!XGetClassHint(d_, w, &hint))
            return false;
        // Compared with the class name only, not the instance name.
        const bool match = hint.res_class && className == hint.res_class;
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
        if (!match)
            return true;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d_, w, &a))
            return true;
        const bool viewable = a.map_state == IsViewable;
        const long area = static_cast<long>(a.width) * a.height;
        if ((viewable && !bestViewable) || (viewable == bestViewable && area > bestArea)) {
            best = w;
            bestArea = area;
            bestViewable = viewable;
        }
        return true;
    };
    Window rootOut = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Only the root's children and their children are searched: two levels, enough for one frame
    // around a client.
    if (!XQueryTree(d_, root_, &rootOut, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count; ++i) {
        if (consider(children[i]))
            continue;
        Window r2 = 0, p2 = 0, *inner = nullptr;
        unsigned int n2 = 0;
        if (XQueryTree(d_, children[i], &r2, &p2, &inner, &n2)) {
            for (unsigned int j = 0; j < n2; ++j)
                consider(inner[j]);
            if (inner)
                XFree(inner);
        }
    }
    if (children)
        XFree(children);
    return best;
}

bool X11::ForeignWindowViewable(unsigned long window)
{
    Guard g(*this);
    g_lastError = 0;
    XWindowAttributes a{};
    // An error means the window is gone; only a viewable window counts as shown.
    return XGetWindowAttributes(d_, static_cast<Window>(window), &a) && g_lastError == 0 &&
           a.map_state == IsViewable;
}

bool X11::ShowForeignWindow(unsigned long window)
{
    {
        Guard g(*this);
        g_lastError = 0;
        // Maps and raises the client; under a manager this may only raise it inside its frame,
        // hence the restack request below.
        XMapRaised(d_, static_cast<Window>(window));
        // Like a system keyboard, it stays above other windows, our topmost ones included (EWMH: add ABOVE).
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = static_cast<Window>(window);
        e.xclient.message_type = netWmState_;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;
        e.xclient.data.l[1] = static_cast<long>(netAbove_);
        // Source indication 2 again, so the request is treated as from a pager.
        e.xclient.data.l[3] = 2;
        XSendEvent(d_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        // A managed window sits in the window manager's frame, where raising the client raises nothing: the
        // manager is asked to restack it on top (EWMH _NET_RESTACK_WINDOW, source 2, Above).
        XEvent r{};
        r.xclient.type = ClientMessage;
        r.xclient.window = static_cast<Window>(window);
        r.xclient.message_type = A("_NET_RESTACK_WINDOW");
        r.xclient.format = 32;
        r.xclient.data.l[0] = 2;
        r.xclient.data.l[1] = 0;
        // Above with no sibling (l[1] = 0) puts the window on top of all.
        r.xclient.data.l[2] = Above;
        XSendEvent(d_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &r);
        XSync(d_, False);
        if (g_lastError != 0)
            return false;
    }
    // Called after the Guard is released, since it takes its own.
    RequestForeignActivation(window);
    return true;
}

bool X11::CloseForeignWindow(unsigned long window)
{
    Guard g(*this);
    g_lastError = 0;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(window);
    e.xclient.message_type = wmProtocols_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(wmDelete_);
    e.xclient.data.l[1] = CurrentTime;
    // Sent to the window itself, as ICCCM client messages are; true only says it was delivered
    // without error, not that the window closed.
    const Status sent = XSendEvent(d_, static_cast<Window>(window), False, NoEventMask, &e);
    XSync(d_, False);
    return sent != 0 && g_lastError == 0;
}

std::string X11::TextPropertyLocked(Window w, Atom property, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // At most 1024 longs, 4096 bytes, are read; only 8-bit text is kept, anything else gives an
    // empty string.
    if (XGetWindowProperty(d_, w, property, 0, 1024, False, type, &actual, &format, &n, &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), n);
    if (data)
        XFree(data);
    return text;
}

// A shown child of the root window that is not ours, with the client window a window manager's frame holds.
bool X11::DescribeLocked(Window top, DisplayWindow* out)
{
    if (WindowOfLocked(top))
        return false;
    XWindowAttributes a{};
    g_lastError = 0;
    // Hidden and input-only windows are left out, as are windows that vanished during the query.
    if (!XGetWindowAttributes(d_, top, &a) || g_lastError != 0 || a.map_state != IsViewable || a.c_class == InputOnly)
        return false;
    Window client = top;
    if (!a.override_redirect) {
        // Under a reparenting window manager the program's window is a child of the frame, marked by WM_STATE.
        auto hasState = [&](Window w) {
            Atom type = 0;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            // A zero-length read only asks whether the property exists: type None means it does
            // not.
            const bool has = XGetWindowProperty(d_, w, wmState_, 0, 0, False, AnyPropertyType, &type, &format, &n,
                                                &after, &data) == Success && type != None;
            if (data)
                XFree(data);
            return has;
        };
        // A top window without WM_STATE is a frame; the first child with it is the client. Without
        // such a child the frame itself stands for the window.
        if (!hasState(top)) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            Window found = 0;
            if (XQueryTree(d_, top, &root, &parent, &children, &count)) {
                for (unsigned int i = 0; i < count && !found; ++i)
                    if (hasState(children[i]))
                        found = children[i];
                if (children)
                    XFree(children);
            }
            if (found)
                client = found;
        }
    }
    out->id = client;
    out->client = client & ~static_cast<unsigned long>(0x1FFFFF);  // the server's default per-client id range
    XClassHint hint{};
    if (XGetClassHint(d_, client, &hint)) {
        if (hint.res_name)
            out->instance = hint.res_name;
        if (hint.res_class)
            out->klass = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    // _NET_WM_NAME in UTF-8 first, then WM_NAME as a STRING.
    out->title = TextPropertyLocked(client, netWmName_, utf8_);
    if (out->title.empty())
        out->title = TextPropertyLocked(client, XA_WM_NAME, XA_STRING);
    // The rectangle includes the border on both sides: a 200x100 window with border 1 at (10,10)
    // gives {10,10,212,112}.
    out->rect = RECT{a.x, a.y, a.x + a.width + 2 * a.border_width, a.y + a.height + 2 * a.border_width};
    out->overrideRedirect = a.override_redirect != 0;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // Up to 64 states; fullscreen is set if any of them is _NET_WM_STATE_FULLSCREEN.
    if (XGetWindowProperty(d_, client, netWmState_, 0, 64, False, XA_ATOM, &type, &format, &n, &after, &data) ==
            Success && data && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < n; ++i)
            out->fullscreen = out->fullscreen || atoms[i] == netFullscreen_;
    }
    if (data)
        XFree(data);
    // An error during any of the queries drops the window.
    return g_lastError == 0;
}

std::vector<DisplayWindow> X11::ForeignTopLevelWindows()
{
    Guard g(*this);
    std::vector<DisplayWindow> list;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the root's children bottom to top, so the list starts bottom-most.
    if (!XQueryTree(d_, root_, &root, &parent, &children, &count))
        return list;
    for (unsigned int i = 0; i < count; ++i) {
        DisplayWindow w;
        // Ours, hidden and vanished windows are skipped.
        if (DescribeLocked(children[i], &w))
            list.push_back(std::move(w));
    }
    if (children)
        XFree(children);
    // A window manager's stacking list, when there is one, decides which client is in front of which.
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // only_if_exists: without a manager that ever set the list, no atom is made and the tree order
    // stays.
    const Atom stacking = XInternAtom(d_, "_NET_CLIENT_LIST_STACKING", True);
    if (stacking != 0 &&
        XGetWindowProperty(d_, root_, stacking, 0, 4096, False, XA_WINDOW, &type, &format, &n, &after, &data) ==
            Success &&
        data && format == 32 && n > 0) {
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        // A window's place in the manager's list, bottom first; -1 for windows not in it.
        auto rank = [&](const DisplayWindow& w) {
            for (unsigned long i = 0; i < n; ++i)
                if (ids[i] == w.id)
                    return static_cast<long>(i);
            return -1L;
        };
        // Only the managed clients change places among themselves; other windows (menus, tooltips) stay where
        // the tree has them.
        std::vector<size_t> slots;
        std::vector<DisplayWindow> managed;
        // The managed windows' positions are kept and only their contents reordered: [M1, menu,
        // M2] with M2 below M1 in the list becomes [M2, menu, M1].
        for (size_t i = 0; i < list.size(); ++i)
            if (rank(list[i]) >= 0) {
                slots.push_back(i);
                managed.push_back(list[i]);
            }
        std::stable_sort(managed.begin(), managed.end(),
                         [&](const DisplayWindow& a, const DisplayWindow& b) { return rank(a) < rank(b); });
        for (size_t i = 0; i < slots.size(); ++i)
            list[slots[i]] = std::move(managed[i]);
    }
    if (data)
        XFree(data);
    return list;
}

bool X11::ForeignWindowRect(unsigned long window, RECT* rect)
{
    Guard g(*this);
    XWindowAttributes a{};
    g_lastError = 0;
    // Size without border; position translated to root coordinates, so frames do not count.
    if (!XGetWindowAttributes(d_, static_cast<Window>(window), &a) || g_lastError != 0)
        return false;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d_, static_cast<Window>(window), root_, 0, 0, &x, &y, &child) || g_lastError != 0)
        return false;
    *rect = RECT{x, y, x + a.width, y + a.height};
    return true;
}

bool X11::ReadScreen(const RECT& r, uint32_t* out)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return false;
    Guard g(*this);
    XImage* img = nullptr;
    bool viaShm = false;
    // Shared memory only above 4096 pixels (for example 64x64); smaller reads go through one
    // XGetImage.
    if (shm_ && static_cast<long>(w) * h > 4096) {
        // The shared image is kept between reads and remade only when the size changes.
        if (screenImg_ && (screenImg_->width != w || screenImg_->height != h)) {
            XShmDetach(d_, &screenShm_);
            XDestroyImage(screenImg_);
            shmdt(screenShm_.shmaddr);
            screenImg_ = nullptr;
        }
        if (!screenImg_) {
            screenShm_ = XShmSegmentInfo{};
            XImage* im = XShmCreateImage(d_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &screenShm_,
                                         static_cast<unsigned>(w), static_cast<unsigned>(h));
            if (im) {
                screenShm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(im->bytes_per_line) * h, IPC_CREAT | 0600);
                void* addr = screenShm_.shmid >= 0 ? shmat(screenShm_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
                if (addr != reinterpret_cast<void*>(-1)) {
                    screenShm_.shmaddr = im->data = static_cast<char*>(addr);
                    // Unlike EnsureImageLocked, no error check follows the attach; a failed
                    // XShmGetImage below falls back to XGetImage.
                    XShmAttach(d_, &screenShm_);
                    XSync(d_, False);
                    // Marked for removal right away; it stays until both sides detach.
                    shmctl(screenShm_.shmid, IPC_RMID, nullptr);
                    screenImg_ = im;
                } else {
                    if (screenShm_.shmid >= 0)
                        shmctl(screenShm_.shmid, IPC_RMID, nullptr);
                    XDestroyImage(im);
                }
            }
        }
        // Reads the root at the given position in the default visual; an area partly off screen
        // fails and falls back.
        if (screenImg_ && XShmGetImage(d_, root_, screenImg_, r.left, r.top, AllPlanes)) {
            img = screenImg_;
            viaShm = true;
        }
    }
    if (!img)
        img = XGetImage(d_, root_, r.left, r.top, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                        ZPixmap);
    if (!img)
        return false;
    // out must hold w * h pixels; each becomes opaque, since the root has no alpha.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(XGetPixel(img, x, y)) | 0xFF000000u;
    // The shared image is kept for the next read; a plain one is freed here.
    if (!viaShm)
        XDestroyImage(img);
    return true;
}

void X11::CaptureChanged(HWND capture)
{
    Guard g(*this);
    HWND root = nullptr;
    bool pressed = false;
    if (capture) {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        // Grabs go to the top-level window that holds the capturing one, as only top-level windows
        // exist on the display.
        root = RootLocked(capture);
        // Buttons 0 to 2 are left, right and middle as the layer keeps them.
        pressed = s.buttons[0] || s.buttons[1] || s.buttons[2];
    }
    auto it = wins_.find(reinterpret_cast<uintptr_t>(root));
    const Time now = CurrentTime;
    // A capture taken while a button is held needs no grab of ours: the server already keeps the pointer with the
    // pressed window until the release, and a grab on top of a window manager's click grab can leave the pointer
    // frozen for the next click.
    if (pressed && it != wins_.end() && it->second.mapped && !it->second.overrideRedirect)
        return;
    // Capture released, or no shown display window for it: both grab kinds are released, whichever
    // was taken.
    if (it == wins_.end() || !it->second.mapped) {
        if (xiOpcode_ >= 0)
            XIUngrabDevice(d_, vcp_, now);
        XUngrabPointer(d_, now);
        XFlush(d_);
        return;
    }
    // The pointer stays with the capturing window, over other windows and outside ours, until released.
    if (xiOpcode_ >= 0) {
        // The XInput2 grab sends XInput2 events, the same path ReadEventsLocked reads for pointer
        // input.
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_ButtonPress);
        XISetMask(bits, XI_ButtonRelease);
        XISetMask(bits, XI_Motion);
        XIEventMask m{vcp_, static_cast<int>(sizeof bits), bits};
        // Asynchronous modes: events keep flowing during the grab and nothing freezes.
        XIGrabDevice(d_, vcp_, it->second.xw, now, None, XIGrabModeAsync, XIGrabModeAsync, False, &m);
    } else {
        // Without XInput 2.2 a core pointer grab takes the same events.
        XGrabPointer(d_, it->second.xw, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, now);
    }
    XFlush(d_);
}

void X11::GrabKeyboard(HWND window)
{
    Guard g(*this);
    HWND root = nullptr;
    if (window) {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        root = RootLocked(window);
    }
    auto it = wins_.find(reinterpret_cast<uintptr_t>(root));
    // A grab is released when the window has no shown display window, as for a release of capture.
    if (it == wins_.end() || !it->second.mapped)
        XUngrabKeyboard(d_, CurrentTime);
    else
        XGrabKeyboard(d_, it->second.xw, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(d_);
}

void X11::WarpPointer(int x, int y)
{
    Guard g(*this);
    // Absolute root coordinates: no source window, destination the root.
    XWarpPointer(d_, None, root_, 0, 0, 0, 0, x, y);
    XFlush(d_);
}

// An ARGB cursor of the picture a handle from CreateIconIndirect carries; None for any other handle or a server
// without the render extension's cursors.
Cursor X11::PictureCursorLocked(HCURSOR cursor)
{
    // Cached by handle, None results included, so a handle that is no picture is examined only
    // once.
    const auto key = reinterpret_cast<uintptr_t>(cursor);
    if (auto it = pictureCursors_.find(key); it != pictureCursors_.end())
        return it->second;
    CursorPicture pic;
    if (!cursor || !CursorPictureOf(cursor, pic))
        return None;
    int ev = 0, err = 0;
    // Render cursors need the render extension and its standard ARGB format; without them the
    // caller falls back to the font cursors.
    XRenderPictFormat* format = XRenderQueryExtension(d_, &ev, &err) ? XRenderFindStandardFormat(d_, PictStandardARGB32)
                                                                   : nullptr;
    if (!format)
        return None;
    const auto w = static_cast<unsigned>(pic.width), h = static_cast<unsigned>(pic.height);
    // A 32-bit pixmap, uploaded from an image and turned into a render picture the cursor is made
    // from.
    Pixmap pm = XCreatePixmap(d_, root_, w, h, 32);
    GC gc = XCreateGC(d_, pm, 0, nullptr);
    XImage* img = XCreateImage(d_, argbVisual_ ? argbVisual_ : visual_, 32, ZPixmap, 0, nullptr, w, h, 32, 0);
    Cursor made = None;
    if (img) {
        img->data = static_cast<char*>(std::malloc(static_cast<size_t>(img->bytes_per_line) * h));
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                XPutPixel(img, x, y, pic.argb[static_cast<size_t>(y) * pic.width + x]);
        XPutImage(d_, pm, gc, img, 0, 0, 0, 0, w, h);
        XDestroyImage(img);  // frees the pixels too
        ::Picture source = XRenderCreatePicture(d_, pm, format, 0, nullptr);
        // The hot spot comes from the picture: where on the image the pointer's position lies.
        made = XRenderCreateCursor(d_, source, static_cast<unsigned>(pic.hotX), static_cast<unsigned>(pic.hotY));
        XRenderFreePicture(d_, source);
    }
    XFreeGC(d_, gc);
    XFreePixmap(d_, pm);
    // Pixmap and GC are freed; the cursor lives on in the cache for reuse.
    pictureCursors_[key] = made;
    return made;
}

void X11::CursorChanged(HCURSOR cursor)
{
    {
        Guard g(*this);
        // A picture cursor takes priority; the font cursors below are only for other handles.
        if (Cursor own = PictureCursorLocked(cursor)) {
            cursor_ = own;
            for (auto& [h, xw] : wins_)
                if (xw.xw)
                    XDefineCursor(d_, xw.xw, cursor_);
            XFlush(d_);
            return;
        }
    }
    // The system's cursors by their resource id; other cursors show as the arrow.
    static const std::map<unsigned, unsigned> shapes{
        {32512, XC_left_ptr},         {32513, XC_xterm},   {32514, XC_watch},
        {32515, XC_crosshair},        {32516, XC_sb_up_arrow}, {32642, XC_bottom_right_corner},
        {32643, XC_bottom_left_corner}, {32644, XC_sb_h_double_arrow}, {32645, XC_sb_v_double_arrow},
        {32646, XC_fleur},            {32648, XC_X_cursor}, {32649, XC_hand2},
        {32650, XC_watch}};
    // The low 16 bits of the handle give the resource id; ids not in the table show the left
    // arrow.
    const auto id = static_cast<unsigned>(reinterpret_cast<uintptr_t>(cursor) & 0xFFFF);
    auto shape = shapes.find(id);
    const unsigned glyph = shape == shapes.end() ? XC_left_ptr : shape->second;
    Guard g(*this);
    // One font cursor per glyph, made on first use and kept.
    Cursor& c = cursors_[glyph];
    if (!c)
        c = XCreateFontCursor(d_, glyph);
    // A null cursor gives None: the windows then show their parent's cursor, which here is the
    // root's.
    cursor_ = cursor ? c : None;
    for (auto& [h, xw] : wins_)
        if (xw.xw)
            XDefineCursor(d_, xw.xw, cursor_);
    XFlush(d_);
}

void X11::CursorShown(bool shown)
{
    // Without XFixes the cursor cannot be hidden and stays as it is.
    if (!xfixes_)
        return;
    Guard g(*this);
    if (shown)
        XFixesShowCursor(d_, root_);
    else
        XFixesHideCursor(d_, root_);
    XFlush(d_);
}

void X11::LoadMonitors(bool notify)
{
    std::vector<platform::display::DisplayDesc> list;
    {
        Guard g(*this);
        int dpiSetting = 0;
        if (const char* res = XResourceManagerString(d_)) {
            // An Xft.dpi resource, when present, sets every monitor's DPI; "Xft.dpi: 144" gives
            // 144.
            if (const char* p = std::strstr(res, "Xft.dpi:"))
                dpiSetting = static_cast<int>(std::lround(std::strtod(p + 8, nullptr)));
        }
        int n = 0;
        // Active monitors from RandR; none without the extension.
        XRRMonitorInfo* mons = rrEvent_ >= 0 ? XRRGetMonitors(d_, root_, True, &n) : nullptr;
        for (int i = 0; i < n; ++i) {
            platform::display::DisplayDesc dd;
            dd.rect = RECT{mons[i].x, mons[i].y, mons[i].x + mons[i].width, mons[i].y + mons[i].height};
            dd.work = dd.rect;
            dd.primary = mons[i].primary != 0;
            // Otherwise pixels over physical width: 1920 pixels over 508 mm give 1920 * 25.4 / 508
            // = 96; no physical size gives 96.
            dd.dpi = dpiSetting > 0 ? dpiSetting
                     : mons[i].mwidth > 0 ? static_cast<int>(std::lround(mons[i].width * 25.4 / mons[i].mwidth))
                                          : 96;
            list.push_back(dd);
        }
        if (mons)
            XRRFreeMonitors(mons);
        // No RandR or no monitors: the whole screen is one primary monitor.
        if (list.empty()) {
            platform::display::DisplayDesc dd;
            dd.rect = RECT{0, 0, DisplayWidth(d_, screen_), DisplayHeight(d_, screen_)};
            dd.work = dd.rect;
            dd.primary = true;
            const int mm = DisplayWidthMM(d_, screen_);
            dd.dpi = dpiSetting > 0 ? dpiSetting : mm > 0 ? static_cast<int>(std::lround(dd.rect.right * 25.4 / mm)) : 96;
            list.push_back(dd);
        }
        // The primary monitor leads, as the first display of the list.
        std::stable_partition(list.begin(), list.end(), [](const auto& d) { return d.primary; });
    }
    // Handed to the display list after the connection is released; notify tells it to send change
    // notices.
    platform::display::SetDisplays(list, notify);
}



// ---- surfaces in shared memory ----------------------------------------------------------------------------

std::shared_ptr<uint8_t> X11::SurfaceMemory(int width, int height)
{
    // Only for depth 24 with 4 bytes per pixel, so SegmentForLocked can check the server's layout
    // against the layer's.
    if (!shm_ || depth_ != 24 || width <= 0 || height <= 0)
        return nullptr;
    const size_t bytes = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return nullptr;
    void* addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(segMx_);
        // Keyed by address, which is how SegmentForLocked finds it from a surface's bits.
        Segment& sg = segs_[reinterpret_cast<uintptr_t>(addr)];
        sg.info.shmid = id;
        sg.info.shmaddr = static_cast<char*>(addr);
        // The server only reads from these segments.
        sg.info.readOnly = True;
        sg.width = width;
        sg.height = height;
    }
    // The memory stays mapped until the server has let go of it (the next Sync).
    return std::shared_ptr<uint8_t>(static_cast<uint8_t*>(addr), [this](uint8_t* p) {
        std::lock_guard<std::mutex> lock(segMx_);
        auto it = segs_.find(reinterpret_cast<uintptr_t>(p));
        if (it != segs_.end())
            it->second.retired = true;
    });
}

void X11::RetireSegmentsLocked()
{
    // Retired segments are taken out under segMx_ alone, then let go with the connection held by
    // the caller.
    std::vector<Segment> gone;
    {
        std::lock_guard<std::mutex> lock(segMx_);
        for (auto it = segs_.begin(); it != segs_.end();) {
            if (it->second.retired) {
                gone.push_back(it->second);
                it = segs_.erase(it);
            } else {
                ++it;
            }
        }
    }
    bool detached = false;
    for (Segment& sg : gone)
        if (sg.attached) {
            XShmDetach(d_, &sg.info);
            detached = true;
        }
    // XSync ensures the server has detached before the memory is unmapped below.
    if (detached)
        XSync(d_, False);
    for (Segment& sg : gone) {
        if (sg.img) {
            // The pixels belong to the segment, so XDestroyImage must not free them.
            sg.img->data = nullptr;
            XDestroyImage(sg.img);
        }
        // Attached segments were marked for removal at attach time; the others never were.
        if (!sg.attached)
            shmctl(sg.info.shmid, IPC_RMID, nullptr);
        shmdt(sg.info.shmaddr);
    }
}

X11::Segment* X11::SegmentForLocked(const uint32_t* bits)
{
    Segment* sg;
    {
        std::lock_guard<std::mutex> lock(segMx_);
        auto it = segs_.find(reinterpret_cast<uintptr_t>(bits));
        if (it == segs_.end() || it->second.retired)
            return nullptr;
        // The pointer stays valid after segMx_ is released: map nodes do not move, and only
        // RetireSegmentsLocked, which runs with the connection held, erases them.
        sg = &it->second;  // map nodes stay put; only Sync, which holds the connection, erases them
    }
    // Attached on first use, with the connection held.
    if (!sg->attached) {
        g_lastError = 0;
        sg->img = XShmCreateImage(d_, visual_, static_cast<unsigned>(depth_), ZPixmap, sg->info.shmaddr, &sg->info,
                                  static_cast<unsigned>(sg->width), static_cast<unsigned>(sg->height));
        // The server's image must have the surface's layout, 32 bits per pixel and width * 4 per
        // row; otherwise the surface is converted instead.
        if (!sg->img || sg->img->bytes_per_line != sg->width * 4 || sg->img->bits_per_pixel != 32)
            return nullptr;
        XShmAttach(d_, &sg->info);
        XSync(d_, False);
        if (g_lastError != 0)
            return nullptr;
        // Marked for removal once both sides have it; it lasts until the last detach.
        shmctl(sg->info.shmid, IPC_RMID, nullptr);
        sg->attached = true;
    }
    return sg;
}

// ---- clipboard --------------------------------------------------------------------------------------------

void X11::Claimed()
{
    Guard g(*this);
    // clipWin_ becomes the CLIPBOARD owner; other programs' requests then arrive as
    // SelectionRequest events and are answered by the reader thread.
    XSetSelectionOwner(d_, clipboard_, clipWin_, CurrentTime);
    XFlush(d_);
}

bool X11::ClipboardBytesLocked(Atom target, std::vector<unsigned char>& out, Atom& type)
{
    type = target;
    // All three text targets come from the Unicode text format, converted to UTF-8.
    if (target == utf8_ || target == textPlain_ || target == XA_STRING) {
        std::vector<unsigned char> utf16;
        if (!platform::CopyClipboardBytes(kCfUnicodeText, utf16))
            return false;
        const std::string t = Utf16LeToUtf8(utf16);
        out.assign(t.begin(), t.end());
        // STRING is answered with UTF-8 bytes under the UTF8_STRING type rather than Latin-1.
        if (target == XA_STRING)
            type = utf8_;
        return true;
    }
    if (target == png_)
        return BitmapToPng(platform::PeekClipboardHandle(kCfBitmap), out);
    // Our own formats travel under their registered names.
    for (UINT f : platform::ClipboardFormats()) {
        const std::wstring name = platform::ClipboardFormatName(f);
        // A format goes out under its registered name, interned as an atom; an unnamed format
        // cannot be asked for.
        if (!name.empty() && A(Utf8(name).c_str()) == target)
            return platform::CopyClipboardBytes(f, out);
    }
    return false;
}

void X11::ServeLocked(const XSelectionRequestEvent& r)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d_;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = None;
    // Old clients may leave the property None; ICCCM then has the target name the property.
    const Atom prop = r.property != None ? r.property : r.target;
    if (r.selection == clipboard_) {
        // TARGETS lists itself and what the clipboard holds: text under three names, bitmaps as
        // PNG, registered formats by name.
        if (r.target == targets_) {
            std::vector<Atom> list{targets_};
            for (UINT f : platform::ClipboardFormats()) {
                if (f == kCfUnicodeText) {
                    list.push_back(utf8_);
                    list.push_back(textPlain_);
                    list.push_back(XA_STRING);
                } else if (f == kCfBitmap) {
                    list.push_back(png_);
                } else if (const std::wstring name = platform::ClipboardFormatName(f); !name.empty()) {
                    list.push_back(A(Utf8(name).c_str()));
                }
            }
            XChangeProperty(d_, r.requestor, prop, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
            reply.property = prop;
        } else {
            std::vector<unsigned char> bytes;
            Atom type;
            if (ClipboardBytesLocked(r.target, bytes, type)) {
                // Larger than chunk_: the size is announced as INCR, and the parts follow as the
                // requestor deletes the property.
                if (bytes.size() > chunk_) {
                    // Too big for one request: announced as INCR, then sent a part per deletion of the property.
                    XSelectInput(d_, r.requestor, PropertyChangeMask);
                    // INCR's value is a lower bound of the size, given here as the exact byte
                    // count.
                    const long size = static_cast<long>(bytes.size());
                    XChangeProperty(d_, r.requestor, prop, incr_, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&size), 1);
                    // The parts go out from HandleSelectionLocked on each PropertyDelete of this
                    // property on this requestor.
                    outgoing_.push_back(Outgoing{r.requestor, prop, type, std::move(bytes), 0});
                } else {
                    // Anything else goes out as 8-bit data under the type ClipboardBytesLocked
                    // chose.
                    XChangeProperty(d_, r.requestor, prop, type, 8, PropModeReplace, bytes.data(),
                                    static_cast<int>(bytes.size()));
                }
                reply.property = prop;
            }
        }
    }
    // A property of None in the reply refuses the request, as for unknown targets.
    XSendEvent(d_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d_);
}

bool X11::HandleSelectionLocked(XEvent& xe)
{
    switch (xe.type) {
    case SelectionRequest:
        ServeLocked(xe.xselectionrequest);
        return true;
    case SelectionClear:
        return true;  // another program copied: the next paste brings its content in
    case SelectionNotify: {
        // Answers to another client's requests are of no interest here but are consumed.
        if (xe.xselection.requestor != clipWin_)
            return true;
        std::lock_guard<std::mutex> lock(inMx_);
        // The owner refused the conversion: the waiting paste ends without data.
        if (xe.xselection.property == None) {
            in_.done = true;
            in_.ok = false;
            inCv_.notify_all();
            return true;
        }
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        // Reading with delete set also tells an INCR sender to send its next part.
        if (XGetWindowProperty(d_, clipWin_, in_.property, 0, 0x7FFFFFFF, True, AnyPropertyType, &type, &format, &n,
                               &after, &data) != Success) {
            in_.done = true;
            inCv_.notify_all();
            return true;
        }
        if (type == incr_) {
            in_.incremental = true;  // the parts follow as new values of the property
        } else {
            // For format 32 Xlib returns each item as a long, so a unit is sizeof(long), not 4
            // bytes.
            const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
            in_.type = type;
            in_.bytes.assign(data, data + n * unit);
            in_.ok = true;
            in_.done = true;
            inCv_.notify_all();
        }
        if (data)
            XFree(data);
        return true;
    }
    case PropertyNotify: {
        const XPropertyEvent& p = xe.xproperty;
        // Each new part of an incoming INCR transfer lands in our property.
        if (p.window == clipWin_ && p.state == PropertyNewValue) {
            std::lock_guard<std::mutex> lock(inMx_);
            // Only during an incremental transfer still going and only for our property.
            if (!in_.incremental || in_.done || p.atom != in_.property)
                return true;
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d_, clipWin_, in_.property, 0, 0x7FFFFFFF, True, AnyPropertyType, &type, &format,
                                   &n, &after, &data) == Success) {
                // An empty part ends the transfer.
                if (n == 0) {
                    in_.ok = true;
                    in_.done = true;
                    inCv_.notify_all();
                } else {
                    in_.type = type;
                    // Parts are appended in order; the last part's type is kept.
                    in_.bytes.insert(in_.bytes.end(), data, data + n * static_cast<size_t>(format / 8));
                }
                if (data)
                    XFree(data);
            }
            return true;
        }
        // The requestor took the last part: the next one is written, at most chunk_ bytes.
        if (p.state == PropertyDelete) {
            for (auto it = outgoing_.begin(); it != outgoing_.end(); ++it) {
                if (it->requestor != p.window || it->property != p.atom)
                    continue;
                // 150000 bytes with a 65536 chunk go out as 65536, 65536, 18928, then 0.
                const size_t n = std::min(chunk_, it->bytes.size() - it->offset);
                XChangeProperty(d_, it->requestor, it->property, it->type, 8, PropModeReplace,
                                it->bytes.data() + it->offset, static_cast<int>(n));
                it->offset += n;
                if (n == 0)  // the empty part ends the transfer
                    outgoing_.erase(it);
                XFlush(d_);
                break;
            }
            return true;
        }
        // Other property changes on clipWin_ are consumed; those of other windows go on to the
        // general handling.
        return p.window == clipWin_;
    }
    default:
        return false;
    }
}

bool X11::FetchSelection(Atom target, std::vector<unsigned char>& out)
{
    {
        // in_ is reset before the request, so leftovers of an earlier paste cannot answer it.
        std::lock_guard<std::mutex> lock(inMx_);
        in_ = Incoming{};
        in_.property = clipProp_;
    }
    {
        Guard g(*this);
        // The property is deleted first, so only a new value can be read as the answer.
        XDeleteProperty(d_, clipWin_, clipProp_);
        XConvertSelection(d_, clipboard_, target, clipProp_, clipWin_, CurrentTime);
        XFlush(d_);
    }
    // Another program answers in its own time: a paste waits a bounded while, then goes without.
    std::unique_lock<std::mutex> lock(inMx_);
    // The reader thread fills in the answer, so waiting on that thread would only run out the
    // three seconds.
    const bool answered = inCv_.wait_for(lock, std::chrono::seconds(3), [&] { return in_.done; });
    const bool ok = answered && in_.ok;
    if (ok)
        out = std::move(in_.bytes);
    in_ = Incoming{};
    return ok;
}

void X11::Refresh()
{
    // fetchMx_ keeps one Refresh at a time, since all share in_ and clipProp_.
    std::lock_guard<std::mutex> one(fetchMx_);
    {
        Guard g(*this);
        const Window owner = XGetSelectionOwner(d_, clipboard_);
        // No owner, or ourselves: the clipboard already holds what there is.
        if (owner == None || owner == clipWin_)
            return;
    }
    std::vector<unsigned char> list;
    if (!FetchSelection(targets_, list))
        return;
    // TARGETS arrives as format 32, which is a long per atom, the size of Atom; any trailing
    // partial atom is dropped.
    std::vector<Atom> offered(list.size() / sizeof(Atom));
    std::memcpy(offered.data(), list.data(), offered.size() * sizeof(Atom));
    auto has = [&](Atom a) { return std::find(offered.begin(), offered.end(), a) != offered.end(); };
    std::vector<std::pair<UINT, HANDLE>> data;
    std::vector<unsigned char> bytes;
    // UTF-8 first, then text/plain as UTF-8; each becomes UTF-16LE with its terminating zero.
    if ((has(utf8_) && FetchSelection(utf8_, bytes)) || (has(textPlain_) && FetchSelection(textPlain_, bytes)))
        if (HGLOBAL h = BlockOf(Utf8ToUtf16Le(bytes)))
            data.emplace_back(kCfUnicodeText, h);
    // Bytes that fail to decode as PNG are skipped, not offered as a bitmap.
    if (has(png_) && FetchSelection(png_, bytes))
        if (HBITMAP bm = PngToBitmap(bytes))
            data.emplace_back(kCfBitmap, bm);
    // Formats of ours another instance copied, under their registered names.
    std::vector<std::pair<Atom, std::string>> names;
    {
        Guard g(*this);
        // Atom names are fetched under the lock, then compared without it.
        for (Atom a : offered) {
            if (a == targets_ || a == utf8_ || a == textPlain_ || a == png_ || a == XA_STRING)
                continue;
            if (char* n = XGetAtomName(d_, a)) {
                names.emplace_back(a, n);
                XFree(n);
            }
        }
    }
    for (const auto& [atom, name] : names) {
        // Only names this program registered: other programs' formats mean nothing to it.
        std::wstring wide;
        for (unsigned char c : name)
            wide += static_cast<wchar_t>(c);
        bool known = false;
        UINT format = 0;
        // Registered formats are taken as numbered from 0xC000 without gaps: the search stops at
        // the first id without a name.
        for (UINT f = 0xC000; f < 0xC000 + 0x400 && !known; ++f) {
            const std::wstring n = platform::ClipboardFormatName(f);
            if (n.empty())
                break;
            // Matched by name, as another instance registered it; the format number here may
            // differ.
            if (Utf8(n) == name) {
                known = true;
                format = f;
            }
        }
        if (known && FetchSelection(atom, bytes))
            if (HGLOBAL h = BlockOf(bytes))
                data.emplace_back(format, h);
    }
    // Only offers something when at least one format came in.
    if (!data.empty())
        platform::ImportClipboardData(data);
}

}  // namespace

Backend* MakeX11Backend()
{
    // nullptr when no display can be opened or the wake pipe fails.
    auto* x = new X11;
    if (!x->Open()) {
        delete x;
        return nullptr;
    }
    // Monitors are loaded before the layer uses the backend; notify is false, so no change notices
    // go out for this first list.
    x->LoadMonitors(false);
    // Pictures the clipboard takes (ours or brought in from other programs) are drawing objects.
    platform::SetClipboardDataReleaser(CF_BITMAP, [](HANDLE h) { DeleteObject(h); });
    // From here, Claimed and Refresh tie the clipboard to the display.
    platform::SetClipboardBridge(x);
    return x;
}

}  // namespace platform::window::detail
