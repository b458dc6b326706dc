// The X11 tests' process: its own Xvfb, the layer on the X11 backend, and a second connection of the test's own
// that looks at the display and injects input through XTest as a user would.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "XServer.h"
#include "platform/window/Clock.h"
#include "platform/window/Testing.h"
#include "platform/window/WinUser.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace slwtest {

class X11Env : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Kept until the process ends (the server is told to end with it): the layer's connection stays open to
        // the last moment, and losing it earlier would end the program.
        server_ = new XServer(std::vector<std::string>{"-br"});
        ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", server_->Display().c_str(), 1);
        setenv("SLW_BACKEND", "x11", 1);
        dpy_ = XOpenDisplay(server_->Display().c_str());
        ASSERT_NE(dpy_, nullptr);
    }
    void TearDown() override
    {
        if (dpy_)
            XCloseDisplay(dpy_);
        dpy_ = nullptr;
    }
    static X11Env*& Instance()
    {
        static X11Env* env = nullptr;
        return env;
    }
    Display* Dpy() const { return dpy_; }
    const std::string& Name() const { return server_->Display(); }

private:
    static inline XServer* server_ = nullptr;
    Display* dpy_ = nullptr;
};

inline Display* TestDpy() { return X11Env::Instance()->Dpy(); }

// The test program's one X11Env, made the instance and handed to gtest on first call; each X11 test file calls it
// in a namespace-scope initialiser so the server starts before any test.
inline const X11Env* RegisterX11Env()
{
    static X11Env* env = [] {
        auto* e = new X11Env;
        X11Env::Instance() = e;
        ::testing::AddGlobalTestEnvironment(e);
        return e;
    }();
    return env;
}

// Handles messages until `done` holds, sleeping in GetMessage between them; false after `ms` of real time.
inline bool PumpUntil(const std::function<bool()>& done, unsigned ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    platform::window::testing::PumpMessages();
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // The display can change without a message (an exposure is repainted while the loop idles): look again
        // at least every 50 ms.
        const UINT_PTR t = SetTimer(nullptr, 0, static_cast<UINT>(std::min<long long>(left.count(), 50)), nullptr);
        MSG m;
        if (GetMessageW(&m, nullptr, 0, 0) <= 0) {
            KillTimer(nullptr, t);
            return done();
        }
        KillTimer(nullptr, t);
        TranslateMessage(&m);
        DispatchMessageW(&m);
        platform::window::testing::PumpMessages();
    }
    return true;
}

// The root window's pixel as the display shows it (0xRRGGBB).
inline uint32_t RootPixel(int x, int y)
{
    Display* d = TestDpy();
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return 0xFFFFFFFF;
    const uint32_t p = static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

// A compositing manager redraws on its own time: probes are read again (each a round trip) until they match or
// `ms` have passed. The program's messages are pumped meanwhile: an exposure (a compositor that redirects windows
// after they were drawn) is repainted only from the loop.
inline uint32_t RootPixelWhen(int x, int y, const std::function<bool(uint32_t)>& ok, unsigned ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    uint32_t p = RootPixel(x, y);
    while (!ok(p) && std::chrono::steady_clock::now() < end) {
        platform::window::testing::PumpMessages();
        XSync(TestDpy(), False);
        p = RootPixel(x, y);
    }
    return p;
}

}  // namespace slwtest
