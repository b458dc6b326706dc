// The X11 display under the window layer, on a private Xvfb started by this program.
// Painting: a full 1920 x 1080 window surface pushed to the display through the layer (BM_LayerPushFullSurface)
// against a bare XShmPutImage of as many pixels on a connection of its own (BM_BareShmPut); the ratio of the two
// times is the layer's cost (goal: at most 1.2).
// Input: the time from an XTest motion event to its WM_MOUSEMOVE being dispatched (goal: median under 1 ms).
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/window/Testing.h"
#include "platform/window/WinUser.h"
#include "platform/window/tests/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

namespace {

std::string g_display;
constexpr int kW = 1920, kH = 1080;
int g_moves = 0;

LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_MOUSEMOVE)
        ++g_moves;
    return DefWindowProcW(h, msg, wp, lp);
}

HWND FullWindow()
{
    static HWND h = [] {
        WNDCLASSEXW wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = L"SlwBenchX11";
        RegisterClassExW(&wc);
        HWND w = CreateWindowExW(0, L"SlwBenchX11", L"", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr,
                                 nullptr, nullptr);
        platform::window::testing::PumpMessages();
        return w;
    }();
    return h;
}

void BM_LayerPushFullSurface(benchmark::State& state)
{
    HWND h = FullWindow();
    HDC dc = GetDC(h);
    RECT all{0, 0, kW, kH};
    HBRUSH b = CreateSolidBrush(RGB(30, 120, 200));
    FillRect(dc, &all, b);
    DeleteObject(b);
    ReleaseDC(h, dc);
    platform::window::testing::PumpMessages();
    for (auto _ : state) {
        // A DC over the whole window damages all of it; the idle loop pushes it.
        ReleaseDC(h, GetDC(h));
        platform::window::testing::PumpMessages();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_BareShmPut(benchmark::State& state)
{
    Display* d = XOpenDisplay(g_display.c_str());
    const int screen = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, kW, kH, 0, 0, 0);
    XMapWindow(d, w);
    GC gc = XCreateGC(d, w, 0, nullptr);
    XShmSegmentInfo shm{};
    XImage* img = XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap,
                                  nullptr, &shm, kW, kH);
    shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(img->bytes_per_line) * kH, IPC_CREAT | 0600);
    shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    XShmAttach(d, &shm);
    XSync(d, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    std::fill_n(reinterpret_cast<uint32_t*>(img->data), kW * kH, 0xFF1E78C8u);
    for (auto _ : state) {
        XShmPutImage(d, w, gc, img, 0, 0, 0, 0, kW, kH, False);
        XSync(d, False);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
    XShmDetach(d, &shm);
    XDestroyImage(img);
    shmdt(shm.shmaddr);
    XFreeGC(d, gc);
    XDestroyWindow(d, w);
    XCloseDisplay(d);
}

void BM_MotionToDispatch(benchmark::State& state)
{
    FullWindow();
    Display* d = XOpenDisplay(g_display.c_str());
    std::vector<double> us;
    int x = 100;
    for (auto _ : state) {
        x = x == 100 ? 101 : 100;
        const int before = g_moves;
        const auto t0 = std::chrono::steady_clock::now();
        XTestFakeMotionEvent(d, -1, x, 200, CurrentTime);
        XFlush(d);
        MSG m;
        while (g_moves == before && GetMessageW(&m, nullptr, 0, 0) > 0)
            DispatchMessageW(&m);
        const double t = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        us.push_back(t);
        state.SetIterationTime(t / 1e6);
    }
    std::sort(us.begin(), us.end());
    if (!us.empty())
        state.counters["median_us"] = us[us.size() / 2];
    XCloseDisplay(d);
}

}  // namespace

BENCHMARK(BM_LayerPushFullSurface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareShmPut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionToDispatch)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    slwtest::XServer server;
    if (server.Display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    g_display = server.Display();
    setenv("DISPLAY", g_display.c_str(), 1);
    setenv("SLW_BACKEND", "x11", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The layer's connection stays open until the process ends; the server ends with it.
    std::_Exit(0);
}
