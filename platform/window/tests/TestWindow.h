// A window class for the window-system tests: records the messages it gets and lets a test answer them.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/Testing.h"
#include "platform/window/WinUser.h"

namespace slwtest {

// One logged message: the window it was for and its message and parameters as TestProc received
// them.
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;

// Function-local statics give the mutex, log and handler map one instance shared by every test and
// built on first use; Mx guards both Log and Handlers.
inline std::mutex& Mx()
{
    static std::mutex m;
    return m;
}
inline std::vector<Seen>& Log()
{
    static std::vector<Seen> v;
    return v;
}
// At most one handler per window; OnMessage replaces any earlier one for the same handle.
inline std::map<HWND, Handler>& Handlers()
{
    static std::map<HWND, Handler> h;
    return h;
}

// Messages worth logging: the ones tests look at, not the creation chatter.
inline bool Interesting(UINT msg)
{
    return msg == WM_TIMER || msg == WM_PAINT || msg == WM_COMMAND || msg == WM_CAPTURECHANGED ||
           (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg >= WM_USER || msg == WM_ACTIVATE ||
           msg == WM_KEYDOWN || msg == WM_NCLBUTTONDOWN || msg == WM_MOUSELEAVE || msg == WM_INITMENUPOPUP ||
           msg == WM_MENUSELECT || msg == WM_DISPLAYCHANGE || msg == WM_HSCROLL;
}

// Window procedure of the test class: logs the message if Interesting, then lets the window's
// handler answer it, else paints or falls back to DefWindowProcW.
inline LRESULT TestProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(Mx());
        if (Interesting(msg))
            Log().push_back({h, msg, wp, lp});
        // The handler is copied out while the lock is held and called after it is released, so a
        // handler that sends messages re-entering TestProc, or calls OnMessage, does not block on
        // the mutex.
        auto it = Handlers().find(h);
        if (it != Handlers().end())
            handler = it->second;
    }
    LRESULT r = 0;
    // A handler returning true has answered the message, and the value it wrote to r is the
    // result; returning false lets the default handling run.
    if (handler && handler(h, msg, wp, lp, r))
        return r;
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint validate the update region, so an unhandled WM_PAINT is not
        // delivered again on the next pump.
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

inline void OnMessage(HWND h, Handler handler)
{
    std::lock_guard<std::mutex> lock(Mx());
    Handlers()[h] = std::move(handler);
}

// Returns a copy taken under the lock, so callers can iterate it while further messages are
// logged.
inline std::vector<Seen> Taken()
{
    std::lock_guard<std::mutex> lock(Mx());
    return Log();
}

inline std::vector<UINT> MessagesOf(HWND h)
{
    std::vector<UINT> out;
    for (const auto& s : Taken())
        if (s.hwnd == h)
            out.push_back(s.msg);
    return out;
}

inline void ClearLog()
{
    std::lock_guard<std::mutex> lock(Mx());
    Log().clear();
}

inline const wchar_t* TestClass()
{
    // The lambda runs once, on the first call; the name returned below is the one FindWindowW and
    // GetClassNameW are checked against.
    static bool registered = [] {
        WNDCLASSEXW wc;
        wc.lpfnWndProc = TestProc;
        wc.lpszClassName = L"SlwTestWindow";
        wc.style = CS_DBLCLKS;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    return L"SlwTestWindow";
}

// Fixture: manual clock, default displays, clean input state; windows made through Make are destroyed after.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock(1000);
        platform::display::ResetDisplays();
        platform::window::testing::ResetInputState();
        ClearLog();
    }
    void TearDown() override
    {
        // Destroyed newest first; IsWindow skips windows the test already destroyed or that went
        // with their owner.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            if (IsWindow(*it))
                DestroyWindow(*it);
        // Messages left by the destruction are handled before the handlers and the log are
        // cleared.
        platform::window::testing::PumpMessages();
        {
            std::lock_guard<std::mutex> lock(Mx());
            Handlers().clear();
        }
        ClearLog();
        platform::window::testing::ResetInputState();
        platform::clock::UseRealClock();
    }
    HWND Make(RECT r, DWORD style = WS_POPUP | WS_VISIBLE, DWORD exStyle = 0, HWND parent = nullptr,
              const wchar_t* title = L"")
    {
        HWND h = CreateWindowExW(exStyle, TestClass(), title, style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, parent, nullptr, nullptr, nullptr);
        // Every handle is recorded, even a null one, since TearDown checks each with IsWindow.
        made_.push_back(h);
        return h;
    }
    std::vector<HWND> made_;
};

}  // namespace slwtest
