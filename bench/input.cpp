// A pen move through the main dialog: the report handed to the device table, WM_INPUT read and parsed, the
// contact routed through the device's record to the overlay canvas's ContinueStroke; beside the same points given
// to ContinueStroke directly. The dialog holds 15 device records (the default one, eight pens, six touch
// contacts) and the measured pen's record is the last. Strokes start again every 128 points in both (untimed).
// Measured twice: the move alone (the canvas only invalidates; the paint comes later, untimed) and the move with
// the repaint it causes. x_direct is the ratio routed / direct of each pair (goal: at most 1.5, under 1 ms a move).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "board/app/SLW300Dlg.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Resources.h"
#include "platform/input/Sources.h"
#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/Testing.h"

namespace {

namespace fs = std::filesystem;
namespace pi = platform::input;
namespace wt = platform::window::testing;

constexpr int kStrokePoints = 128;

void NoHold(BOOL* enabled, int* time)
{
    *enabled = FALSE;
    *time = 1000;
}

POINT PointOf(int k)
{
    const int i = k % kStrokePoints;
    return POINT{100 + i * 8, 200 + (i % 2) * 6};
}

struct Fixture {
    Fixture() : dir(MakePrivateTempDir("bench-input-"))
    {
        ::setenv("HOME", (dir / "home").c_str(), 1);
        ::setenv("SLW_MACHINE_REGISTRY", (dir / "machine").c_str(), 1);
        ::unsetenv("SLW_REGISTRY_DIR");
        fs::create_directories(dir / "home");
        platform::clock::UseManualClock(1000);
        std::vector<platform::display::DisplayDesc> displays(1);
        displays[0].rect = displays[0].work = RECT{0, 0, 1280, 800};
        displays[0].primary = true;
        platform::display::SetDisplays(displays);
        platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
        language.LoadDefaultTexts();
        SetUiLanguage(&language);
        settings.LastCheckedPrivacyStatementVersion = 1;
        settings.LastReserachUsageSituationVersion = 1;
        settings.LaunchMode = 0;
        context.settings = &settings;
        context.language = &language;
        dialog = std::make_unique<CSLW300Dlg>(context);
        dialog->m_pfnReadPenHold = &NoHold;
        dialog->m_pfnReadTouchHold = &NoHold;
        if (!dialog->CreateModeless())
            throw std::runtime_error("no main dialog");
        wt::PumpMessages();
        CSLW300Dlg& d = *dialog;
        d.m_bInputBlockedStartup = 0;
        d.m_nMouseState = 0;
        d.m_nMode = 0;
        d.m_nScreen = 0;
        d.m_nDoubleClickTime = 500;
        ::SetCursorPos(640, 400);
        CDlgCanvas& canvas = d.m_dlgDesktopCanvas;
        canvas.ModifyStyleEx(WS_EX_TRANSPARENT, 0);
        canvas.MoveWindow(0, 0, 1280, 800, FALSE);
        canvas.ShowWindow(SW_SHOWNOACTIVATE);
        ::SetWindowPos(canvas.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        wt::PumpMessages();

        // The default record, seven pens, six touch contacts, and last the measured pen.
        const uint16_t products[] = {0x5A21, 0x5A34, 0x5A42, 0x5A43, 0x5A44, 0x5A21, 0x5A34};
        for (uint16_t product : products) {
            HANDLE other = Pen(product);
            pi::FeedPen(other, false, false, 1000, 700);
            wt::PumpMessages();
        }
        pi::DeviceDesc touch;
        touch.kind = pi::DeviceKind::TouchScreen;
        touch.vendor = 0x3A9C;
        touch.product = 0x5A35;
        touch.contacts = 6;
        touch.hasCount = true;
        touch.maxX = 1280;
        touch.maxY = 800;
        HANDLE screen = pi::AddSyntheticDevice(touch);
        wt::PumpMessages();
        std::vector<pi::ContactValues> contacts;
        for (int i = 0; i < 6; ++i)
            contacts.push_back(pi::ContactValues{true, false, 900 + i * 40, 650, i + 1});
        pi::FeedContacts(screen, contacts);
        wt::PumpMessages();
        for (pi::ContactValues& c : contacts)
            c.tip = false;
        pi::FeedContacts(screen, contacts);
        wt::PumpMessages();
        // Before the device refresh recounts the records (the default one then counts as a pen).
        pen = Pen(0x5A21);
        pi::FeedPen(pen, false, false, 50, 50);
        wt::PumpMessages();
        if (d.m_arrDevices.GetSize() != 15) {
            std::string keys;
            for (int i = 0; i < d.m_arrDevices.GetSize(); ++i)
                keys += " " + WideToUtf8(d.m_arrDevices[i]->m_strKey.GetString());
            throw std::runtime_error("not 15 device records:" + keys);
        }
        device = static_cast<int>(d.m_arrDevices.GetSize()) - 1;
        d.m_arrDevices[device]->m_penCurrent = _PEN_INFO{1, 0xFFFF0000, 0, 4};
    }
    ~Fixture()
    {
        dialog->DestroyWindow();
        dialog.reset();
        wt::PumpMessages();
        pi::ResetDevices();
        platform::display::ResetDisplays();
        platform::clock::UseRealClock();
        SetUiLanguage(nullptr);
        RemoveTreeNoFollow(dir);
    }

    static HANDLE Pen(uint16_t product)
    {
        pi::DeviceDesc pen;
        pen.kind = pi::DeviceKind::Pen;
        pen.vendor = 0x3A9C;
        pen.product = product;
        pen.maxX = 1280;  // device units are screen pixels
        pen.maxY = 800;
        return pi::AddSyntheticDevice(pen);
    }

    CDlgCanvas& Canvas() { return dialog->m_dlgDesktopCanvas; }
    size_t StrokePoints() { return Canvas().m_strokes[device] ? Canvas().m_strokes[device]->m_points.size() : 0; }

    // Ends the stroke without keeping it, lets the double-tap time pass, and puts the pen down again.
    void RestartRouted()
    {
        Canvas().DiscardStroke(device);
        const POINT p = PointOf(0);
        pi::FeedPen(pen, false, false, p.x, p.y);
        wt::PumpMessages();
        wt::AdvanceAndPump(1000, 100);
        pi::FeedPen(pen, true, false, p.x, p.y);
        wt::PumpMessages();
    }
    void RestartDirect()
    {
        Canvas().DiscardStroke(device);
        wt::AdvanceAndPump(1000, 100);
        Canvas().BeginStroke(device, PointOf(0), 0);
        wt::PumpMessages();
    }

    fs::path dir;
    CMgrSettingData settings;
    CMgrLanguage language;
    CAppMessageBox box;
    MainDialogContext context;
    std::unique_ptr<CSLW300Dlg> dialog;
    HANDLE pen = nullptr;
    int device = -1;
};

// Made at first use and taken down in main: the window layer's per-thread state is gone by the time static
// objects are destroyed.
std::unique_ptr<Fixture> g_fixture;
Fixture& Shared()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The baselines of the run: one direct move, without and with the repaint.
double g_directSeconds[2] = {0, 0};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Handles the report's WM_INPUT alone; what the move invalidated is painted later, untimed. (A look into an empty
// queue would compose the screen, so there is one look for the one message.)
void DispatchInput()
{
    MSG msg;
    if (::PeekMessageW(&msg, nullptr, WM_INPUT, WM_INPUT, PM_REMOVE))
        ::DispatchMessageW(&msg);
}

// Arg 0: the move alone (the repaint is left for later, untimed); arg 1: with the repaint it causes.
void BM_ContinueStrokeDirect(benchmark::State& state)
{
    Fixture& f = Shared();
    const bool paint = state.range(0) != 0;
    f.RestartDirect();
    double total = 0;
    int k = 0;
    for (auto _ : state) {
        if (++k % kStrokePoints == 0) {
            state.PauseTiming();
            f.RestartDirect();
            ++k;
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        f.Canvas().ContinueStroke(f.device, PointOf(k));
        if (paint)
            wt::PumpMessages();
        total += SecondsSince(start);
    }
    if (f.StrokePoints() < 2)
        state.SkipWithError("the moves drew nothing");
    f.Canvas().DiscardStroke(f.device);
    wt::PumpMessages();
    g_directSeconds[paint] = total / static_cast<double>(state.iterations());
    state.counters["move_us"] = g_directSeconds[paint] * 1e6;
}

void BM_PenMoveThroughRouting(benchmark::State& state)
{
    Fixture& f = Shared();
    const bool paint = state.range(0) != 0;
    f.RestartRouted();
    double total = 0;
    int k = 0;
    for (auto _ : state) {
        if (++k % kStrokePoints == 0) {
            state.PauseTiming();
            f.RestartRouted();
            ++k;
            state.ResumeTiming();
        }
        const POINT p = PointOf(k);
        const auto start = std::chrono::steady_clock::now();
        pi::FeedPen(f.pen, true, false, p.x, p.y);
        if (paint)
            wt::PumpMessages();
        else
            DispatchInput();
        total += SecondsSince(start);
    }
    if (f.StrokePoints() < 2)
        state.SkipWithError("the routed moves drew nothing");
    f.Canvas().DiscardStroke(f.device);
    wt::PumpMessages();
    state.counters["move_us"] = total / static_cast<double>(state.iterations()) * 1e6;
    if (g_directSeconds[paint] > 0)
        state.counters["x_direct"] = total / static_cast<double>(state.iterations()) / g_directSeconds[paint];
}

}  // namespace

BENCHMARK(BM_ContinueStrokeDirect)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PenMoveThroughRouting)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContinueStrokeDirect)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PenMoveThroughRouting)->Arg(1)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
