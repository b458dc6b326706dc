// Internal state of the window system; included only by the layer's own sources.
// One mutex guards all of it. It is never held while a window procedure, hook or callback runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/window/WinUser.h"

namespace platform::window::detail {

struct ThreadQueue;

struct WndClass {
    std::wstring name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cbWndExtra = 0;
    HINSTANCE instance = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    ATOM atom = 0;
};

// Control state of the built-in classes lives behind this, owned by the window.
struct ControlData {
    virtual ~ControlData() = default;
};

struct Wnd {
    HWND h = nullptr;
    std::shared_ptr<WndClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // WS_CHILD windows only
    HWND owner = nullptr;   // top-level windows only
    RECT rc;                // window rectangle: parent client coordinates for children, screen otherwise
    std::wstring text;
    LONG_PTR id = 0;        // control id of a child, menu handle of a top-level window
    HMENU menuBar = nullptr;  // top-level windows: the menu bar shown under the caption (MenuBar.h)
    LONG_PTR userData = 0;
    std::vector<LONG_PTR> extra;  // cbWndExtra, addressed in bytes like the original
    LONG_PTR dlgResult = 0;       // DWLP_MSGRESULT
    LONG_PTR dlgProc = 0;         // DWLP_DLGPROC
    LONG_PTR dlgUser = 0;         // DWLP_USER
    bool isDialog = false;
    std::vector<HWND> children;  // front first
    DWORD tid = 0;
    DWORD pid = 0;
    std::map<std::wstring, HANDLE> props;
    HWND lastActivePopup = nullptr;
    bool destroying = false;
    // dialog modal state
    bool dialogEnded = false;
    bool ownerDisabledByModal = false;  // the modal loop disabled the owner; EndDialog gives it back
    INT_PTR dialogResult = 0;
    // painting: the invalid part of the client area, as its bounding rectangle
    bool invalid = false;
    bool eraseBk = false;
    RECT invalidRc;
    // layered window content pushed by UpdateLayeredWindow: premultiplied BGRA, top row first
    bool hasLayer = false;
    std::vector<uint32_t> layer;
    int layerW = 0;
    int layerH = 0;
    BYTE layerAlpha = 255;
    bool layerPerPixel = false;
    bool layerKeyed = false;
    COLORREF layerKey = 0;
    uint64_t layerSerial = 0;  // counts layer and attribute changes, so a display backend knows to push again
    // SetLayeredWindowAttributes
    bool lwaSet = false;
    DWORD lwaFlags = 0;
    BYTE lwaAlpha = 255;
    COLORREF lwaKey = 0;
    bool trackLeave = false;
    std::unique_ptr<ControlData> control;
};

struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<ThreadQueue> sender;
};

struct HookRec {
    HHOOK handle = nullptr;
    int type = 0;
    HOOKPROC proc = nullptr;
};

struct HookCall {
    std::vector<HookRec> chain;  // snapshot taken when the chain was entered
    size_t index = 0;
};

struct ThreadQueue {
    DWORD tid = 0;
    std::deque<MSG> posted;
    std::deque<MSG> input;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::condition_variable cv;
    bool alive = true;
    bool quit = false;
    int quitCode = 0;
    std::vector<HookRec> hooks;  // newest first
    std::vector<HookCall> hookCalls;
    std::vector<std::shared_ptr<SentMessage>> serving;  // sent messages being handled, innermost last
    DWORD lastTime = 0;
    POINT lastPos;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT period = 0;
    uint64_t due = 0;
    TIMERPROC proc = nullptr;
    DWORD tid = 0;
};

struct State {
    std::mutex mx;
    std::unordered_map<uintptr_t, std::unique_ptr<Wnd>> wnds;
    std::vector<HWND> top;  // top-level windows, front first; topmost ones lead
    // The records of `top` as they were last looked up (TopWndsLocked); handles are never reused.
    std::vector<HWND> topSeen;
    std::vector<Wnd*> topWnds;
    std::map<std::wstring, std::shared_ptr<WndClass>> classes;  // key: upper-case name
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::vector<Timer> timers;
    std::map<std::wstring, UINT> registeredMessages;
    UINT nextRegisteredMessage = 0xC000;
    uintptr_t nextHandle = 0x10010;
    UINT_PTR nextThreadTimerId = 0x7F00;
    ATOM nextAtom = 0xC100;
    uintptr_t nextHook = 0x50000;
    HWND desktop = nullptr;
    HWND active = nullptr;
    HWND foreground = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    POINT cursor;
    int cursorCount = 0;
    HCURSOR currentCursor = nullptr;
    UINT foregroundLockTimeout = 200000;
    DWORD processId = 0;
    bool buttons[3] = {false, false, false};
    bool keys[256] = {};
    HWND hover = nullptr;  // window under the mouse, for WM_MOUSELEAVE
};

State& S();
using Lock = std::unique_lock<std::mutex>;

// All of these expect the lock to be held.
Wnd* Find(HWND h);
std::shared_ptr<ThreadQueue> QueueOf(DWORD tid);
std::shared_ptr<ThreadQueue> CurrentQueue();  // creates the calling thread's queue on first use
void Wake(DWORD tid);
void WakeAll();
RECT ScreenRectLocked(const Wnd& w);        // window rectangle in screen coordinates
RECT ClientScreenRectLocked(const Wnd& w);  // client rectangle in screen coordinates
RECT InsetsLocked(const Wnd& w);            // non-client border widths (left, top, right, bottom)
bool IsVisibleLocked(const Wnd& w);          // window and all its parents visible
HWND RootLocked(HWND h);
bool IsChildLocked(HWND parent, HWND h);
HWND RootOwnerLocked(HWND h);
bool IsTopmostLocked(const Wnd& w);
// True when the order changed; `ownsOthers` tells whether windows it owns moved with it.
bool ZOrderTopLevelLocked(HWND h, HWND insertAfter, bool* ownsOthers = nullptr);
std::vector<HWND> OwnedLocked(HWND owner);
const std::vector<Wnd*>& TopWndsLocked();  // the records of `top`, in its order (null for none)
HWND HitTestLocked(POINT pt);  // the window WindowFromPoint reports

// Outside the lock.
LRESULT CallProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CallHooks(int type, int code, WPARAM wp, LPARAM lp);  // 0 = go on
void ActivateWindow(HWND h, int how);  // WA_ACTIVE / WA_CLICKACTIVE; null deactivates
void ActivateNextAfter(HWND gone);
DWORD CurrentTid();
uint64_t NowMs();

// Called by CreateWindowExW on the creating thread for each new window before its first message (the class
// library attaches its object here). Thread-local; empty by default.
using CreationHook = void (*)(HWND h, void* context);
void SetCreationHook(CreationHook hook, void* context);
void RunCreationHook(HWND h);

void RegisterBuiltinClassesLocked();
void AddBuiltinClassLocked(const wchar_t* name, WNDPROC proc, UINT style);
// ProgressBar.cpp: the progress bar control.
void RegisterProgressClassLocked();
// Screen.cpp: drawing-layer hooks, window surfaces and recomposition after visible changes.
void InstallGdiHooks();
void DropSurface(HWND h);
// The pixel a top-level window has drawn at (x, y) of its window rectangle; false when it never drew.
// Takes the screen's own lock: may be called with the window lock held, never the other way round.
bool SurfacePixel(HWND root, int x, int y, uint32_t& px);
void ScreenChanged();
// A change that shows only inside `area` (screen coordinates; empty: nowhere on the composed screen).
void ScreenChangedIn(const RECT& area);
bool ScreenDirty();
// TestingCounters.cpp: one more successful UpdateLayeredWindow of the window.
void CountLayeredPush(HWND window);
// A message loop went idle after a visible change: composes the virtual screen, or brings the display up to date.
void ScreenIdle();

}  // namespace platform::window::detail
