// Panels on a real X display: the test process starts its own Xvfb, runs the window layer on it, and works the
// panels through XTest as a person would. The layer's real clock runs (X events arrive on their own time); the
// tests wait on the events they caused, never for a fixed time.
#pragma once

#include <cstdint>
#include <functional>

#include "board/panels/tests/PanelFixture.h"
#include "platform/window/Screen.h"
// X headers last: their macros (None, Bool, Status) would break the others.
#include "platform/window/tests/X11Env.h"
#include <X11/extensions/XTest.h>

namespace slwtest {

class PanelX11Test : public PanelTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(TestDpy(), nullptr);
        // As the panel tests set up, but on the display's own monitors and the real clock.
        platform::clock::UseRealClock();
        SetUpPanels();
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        platform::clock::UseRealClock();
        Motion(1900, 1060);
    }

    static void Motion(int x, int y)
    {
        XTestFakeMotionEvent(TestDpy(), -1, x, y, CurrentTime);
        XSync(TestDpy(), False);
    }
    static void Button(bool down)
    {
        XTestFakeButtonEvent(TestDpy(), 1, down ? True : False, CurrentTime);
        XSync(TestDpy(), False);
    }
    static void Click(POINT p)
    {
        Motion(p.x, p.y);
        Button(true);
        Button(false);
    }
    // Our windows brought to the display, then the display's pixel (0xRRGGBB).
    static uint32_t ShownPixel(int x, int y)
    {
        platform::screen::Compose();
        return RootPixel(x, y);
    }
    // Handles messages until the pointer the layer knows is at (x, y), a point over one of our windows: every X
    // event sent before the motion there has been handled by then.
    static bool SettleAt(int x, int y)
    {
        platform::screen::Compose();  // our windows where the layer has them
        Motion(x, y);
        return PumpUntil([&] {
            POINT p;
            GetCursorPos(&p);
            return p.x == x && p.y == y;
        });
    }
};

}  // namespace slwtest
