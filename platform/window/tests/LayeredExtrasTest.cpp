// The layered update with a dirty rectangle, the layered fault point, scroll bars and the wait that a stop ends.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>
#include <thread>

#include "platform/gdi/Gdi.h"
#include "platform/window/Clock.h"
#include "platform/window/ClockWait.h"
#include "platform/window/LayeredExtras.h"
#include "platform/window/Screen.h"
#include "platform/window/TestingCounters.h"
#include "platform/window/tests/DibSurface.h"
#include "platform/window/tests/TestWindow.h"

using namespace slwtest;

namespace {

// The surface through UpdateLayeredWindowIndirect, with an optional dirty rectangle.
BOOL PushDirty(DibSurface& layer, HWND hwnd, POINT at, const RECT* dirty)
{
    // The source origin is 0,0 and the size is the whole surface, so every push offers the full
    // layer; a dirty rectangle, when given, narrows what is taken from it.
    POINT src{0, 0};
    SIZE size{layer.w, layer.h};
    // Constant alpha 255 with AC_SRC_ALPHA leaves blending to the surface's own premultiplied
    // per-pixel alpha.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UPDATELAYEREDWINDOWINFO info{};
    info.cbSize = sizeof(info);
    info.pptDst = &at;
    info.psize = &size;
    info.hdcSrc = layer.dc;
    info.pptSrc = &src;
    info.pblend = &bf;
    info.dwFlags = ULW_ALPHA;
    // A null dirty rectangle asks for the whole source, which is how each test makes its first
    // push.
    info.prcDirty = dirty;
    return UpdateLayeredWindowIndirect(hwnd, &info);
}

class LayeredExtrasTest : public WindowTest {};

}  // namespace

TEST_F(LayeredExtrasTest, DirtyRectangleTakesOnlyThatPartOfTheSource)
{
    platform::screen::SetDesktopColor(RGB(0, 0, 0));
    platform::window::testing::ResetLayeredPushCounts();
    // The 1x1 rectangle does not last: a push gives the window the layer's size, as LayeredTest
    // checks.
    HWND window = Make({0, 0, 1, 1}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
    DibSurface layer(40, 40, 0xFFFF0000);
    // The first full push puts the 40x40 red layer at screen 100..139 on both axes.
    ASSERT_TRUE(PushDirty(layer, window, {100, 100}, nullptr));
    // The whole source turns blue, so only the dirty rectangle decides which screen pixels change.
    for (int i = 0; i < 40 * 40; ++i)
        layer.bits[i] = 0xFF0000FF;
    const RECT dirty{0, 0, 10, 10};
    // Dirty {0,0,10,10} covers source pixels 0..9, which is screen 100..109. Screen (105,105) is
    // source (5,5), inside it; (120,120) is source (20,20), outside it, and must stay red.
    ASSERT_TRUE(PushDirty(layer, window, {100, 100}, &dirty));
    EXPECT_EQ(platform::screen::GetPixel(105, 105), 0xFF0000FFu) << "inside the dirty rectangle";
    EXPECT_EQ(platform::screen::GetPixel(120, 120), 0xFFFF0000u) << "outside it the window keeps its picture";
    // Same dirty rectangle, new position: screen (220,120) is source (20,20), outside the
    // rectangle, yet it must now be blue.
    ASSERT_TRUE(PushDirty(layer, window, {200, 100}, &dirty));
    EXPECT_EQ(platform::screen::GetPixel(220, 120), 0xFF0000FFu) << "a move takes the whole source";
    // Three successful pushes, each counted once. The counts were reset at the start, so pushes
    // from earlier tests do not add to this.
    EXPECT_EQ(platform::window::testing::LayeredPushCount(window), 3);
}

// The screen after changes to parts of windows is what composing every window afresh gives: a dirty layered update,
// drawing through a plain window's DC under a layer, drawing through a DC of a window that shows a layer (nothing
// shows), a window moved over the area, and a hidden window moved and reordered with a shown window it owns.
TEST_F(LayeredExtrasTest, ScreenAfterPartialChangesMatchesAFreshComposition)
{
    // Only the headless backend keeps a composed picture to compare against.
    if (const char* b = std::getenv("SLW_BACKEND"); b && std::strcmp(b, "x11") == 0)
        GTEST_SKIP() << "a display shows what it shows; the headless picture is composed";
    platform::screen::SetDesktopColor(RGB(0, 0, 0));
    HWND plain = Make({50, 50, 250, 250});
    // Topmost keeps the layer above `plain` and above `mover` until `mover` is raised to topmost
    // itself.
    HWND layered = Make({0, 0, 1, 1}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST);
    HWND mover = Make({300, 300, 340, 340});
    HWND hiddenOwner = Make({300, 40, 330, 70}, WS_POPUP);
    Make({130, 130, 170, 170}, WS_POPUP | WS_VISIBLE, 0, hiddenOwner);  // owned while hidden, under `mover` later
    // Premultiplied 0x80008000 is alpha 128 and green 128, half-transparent over the red that
    // `plain` gets below.
    DibSurface layer(80, 80, 0x80008000);  // half-transparent green over the plain window
    ASSERT_TRUE(PushDirty(layer, layered, {100, 100}, nullptr));
    // Fills `r`, in the client coordinates of `h`, through the window's DC. The brush and the DC
    // are freed on each call.
    auto draw = [](HWND h, RECT r, COLORREF c) {
        HDC dc = GetDC(h);
        HBRUSH brush = CreateSolidBrush(c);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        ReleaseDC(h, dc);
    };
    draw(plain, RECT{0, 0, 200, 200}, RGB(255, 0, 0));
    // 40..360 on both axes covers every window the steps touch: `plain` at 50..250, the layer at
    // 100..180, and `mover` and the owned popup at their places.
    const RECT probe{40, 40, 360, 360};
    // Each change has a label, so a failure names the partial change whose screen drifted from the
    // fresh composition.
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"dirty layered update",
         [&] {
             // Opaque blue goes into source rows and columns 10..29, exactly the dirty rectangle
             // below, so only screen 110..129 may change.
             for (int y = 10; y < 30; ++y)
                 for (int x = 10; x < 30; ++x)
                     layer.bits[y * layer.w + x] = 0xFF0000FF;
             const RECT dirty{10, 10, 30, 30};
             ASSERT_TRUE(PushDirty(layer, layered, {100, 100}, &dirty));
         }},
        {"plain window drawn under the layer", [&] { draw(plain, RECT{40, 40, 120, 120}, RGB(255, 255, 0)); }},
        {"layer-showing window drawn through a DC", [&] { draw(layered, RECT{0, 0, 80, 80}, RGB(255, 255, 255)); }},
        {"window moved keeping its z-order",
         [&] { SetWindowPos(mover, nullptr, 230, 230, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }},
        {"window moved over the area",
         [&] { SetWindowPos(mover, HWND_TOPMOST, 120, 120, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE); }},
        {"hidden window moved across the area",
         [&] { SetWindowPos(hiddenOwner, nullptr, 110, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }},
        {"shown window owned by a hidden one brought up with it",
         [&] { SetWindowPos(hiddenOwner, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }},
        {"hidden window shown where it was moved", [&] { ShowWindow(hiddenOwner, SW_SHOWNOACTIVATE); }},
        {"second dirty update after the move",
         [&] {
             // New content for the layer, pushed with a dirty rectangle that covers the whole
             // 80x80 surface.
             layer.Fill(0, 80, 0x40400000);
             const RECT dirty{0, 0, 80, 80};
             ASSERT_TRUE(PushDirty(layer, layered, {100, 100}, &dirty));
         }},
    };
    // The steps run in order and build on each other, so the screen is compared with a fresh
    // composition after every single change, not only at the end.
    for (const Step& step : steps) {
        step.change();
        std::vector<uint32_t> fresh;
        // `fresh` comes back row-major with the probe's width. For example, (41,40) sits at index
        // 0*320 + 1 = 1.
        ASSERT_TRUE(platform::screen::ReadArea(probe, {}, fresh));
        // Counts every mismatched pixel and keeps the first one for the failure message.
        int wrong = 0;
        POINT first{-1, -1};
        for (int y = probe.top; y < probe.bottom; ++y)
            for (int x = probe.left; x < probe.right; ++x)
                if (platform::screen::GetPixel(x, y) !=
                    fresh[static_cast<size_t>(y - probe.top) * (probe.right - probe.left) + (x - probe.left)]) {
                    // The post-increment makes this true only for the first mismatch.
                    if (!wrong++)
                        first = POINT{x, y};
                }
        EXPECT_EQ(wrong, 0) << step.what << ": first at " << first.x << "," << first.y;
    }
    // The layer's new content shows; the DC drawing of the layer-showing window does not.
    EXPECT_EQ(platform::screen::GetPixel(110, 110) & 0xFF000000u, 0xFF000000u);
    // Screen (170,170) is source (70,70), where the white was drawn through the layer-showing
    // window's DC; that drawing must not reach the screen.
    EXPECT_NE(platform::screen::GetPixel(170, 170), 0xFFFFFFFFu);
}

TEST_F(LayeredExtrasTest, FaultPointFailsTheGivenNumberOfUpdates)
{
    platform::window::testing::ResetLayeredPushCounts();
    HWND window = Make({0, 0, 1, 1}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
    DibSurface layer(4, 4, 0xFF00FF00);
    // A count of 2 fails the next two updates. Below, -1 fails every update until the count is set
    // again, and 0 stops the failures.
    platform::window::testing::FailLayeredUpdates(window, 2);
    EXPECT_FALSE(PushDirty(layer, window, {0, 0}, nullptr));
    EXPECT_FALSE(PushDirty(layer, window, {0, 0}, nullptr));
    EXPECT_TRUE(PushDirty(layer, window, {0, 0}, nullptr));
    platform::window::testing::FailLayeredUpdates(window, -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(PushDirty(layer, window, {0, 0}, nullptr));
    platform::window::testing::FailLayeredUpdates(window, 0);
    EXPECT_TRUE(PushDirty(layer, window, {0, 0}, nullptr));
    // Two updates succeeded: the third push and the push after the count was set to 0. The five
    // failed pushes add nothing.
    EXPECT_EQ(platform::window::testing::LayeredPushCount(window), 2) << "failed updates are not counted";
}

TEST_F(LayeredExtrasTest, ScrollBarsKeepTheirValuesAndStyle)
{
    HWND window = Make({0, 0, 200, 200});
    EXPECT_TRUE(ShowScrollBar(window, SB_VERT, TRUE));
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL);
    // Range 0..99 with page 20 puts the last position at 99 - 20 + 1 = 80, so the asked position
    // 200 stops at 80.
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 200, 0};
    EXPECT_EQ(SetScrollInfo(window, SB_VERT, &si, TRUE), 80) << "the position stops at the last page";
    // The return value is the previous position, 80; the new value -5 is clamped up to 0.
    EXPECT_EQ(SetScrollPos(window, SB_VERT, -5, TRUE), 80);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
    SCROLLINFO out{sizeof(out), SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(window, SB_VERT, &out));
    EXPECT_EQ(out.nMax, 99);
    EXPECT_EQ(out.nPage, 20u);
    // SB_BOTH with FALSE clears both scroll style bits, as the check below shows.
    EXPECT_TRUE(ShowScrollBar(window, SB_BOTH, FALSE));
    EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
}

TEST_F(LayeredExtrasTest, WaitEndsAtItsDeadlineOrAtOnceOnStop)
{
    // The manual clock starts at 1000 ms and moves only through Advance.
    platform::clock::UseManualClock(1000);
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::atomic<bool> stopped{false};
    // The worker loops while WaitUntilOrStop returns false, meaning each deadline was reached.
    // Each pass moves the deadline 16 ms on and notifies waiters. A return of true ends the loop.
    std::thread worker([&] {
        uint64_t deadline = 1016;
        while (!platform::clock::WaitUntilOrStop(deadline, stop)) {
            deadline += 16;
            ++passes;
            // Wakes the test thread's WaitUntil below so it looks at `passes` again.
            platform::clock::NotifyWaiters();
        }
        stopped = true;
    });
    // The worker never moves the clock: its passes follow the test's clock only.
    EXPECT_EQ(passes.load(), 0);
    EXPECT_EQ(platform::clock::NowMs(), 1000u);
    platform::clock::Advance(16);
    // Returns once the worker has finished the pass that the advance to 1016 allowed.
    platform::clock::WaitUntil([&](uint64_t, uint64_t& recheck) {
        recheck = UINT64_MAX;
        return passes.load() >= 1;
    });
    // The wait did not move the clock: it is still at 1016.
    EXPECT_EQ(platform::clock::NowMs(), 1016u);
    // The worker is now waiting for 1032, which the clock never reaches; only the stop can end
    // that wait and let it set `stopped`.
    platform::clock::StopWait(stop);
    worker.join();
    EXPECT_TRUE(stopped);
    // Puts the real clock back so later tests do not run on the manual one.
    platform::clock::UseRealClock();
}
