// The canvas's paint paths against cairo doing the same work in the same run, on a 1920 x 1080 page (headless):
// - full composition: the page's 1,000 strokes of 100 points (width 4) rendered and composed over the page
//   background (RenderObjects + ComposeAll), against cairo stroking the same polylines onto a clear surface and
//   painting it over a background copy;
// - ink per point: the stroke in progress holds about N points, one is added through ContinueStroke and the paint
//   path runs (whiteboard: restore, compose, copy of the dirty part; overlay: the layered update), against cairo
//   restoring the stroke's box from a committed copy, stroking the N points and compositing that box.
// The ratio canvas / cairo of each pair is the figure to read.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "board/canvas/DlgCanvas.h"
#include "board/document/SLWGraphic.h"
#include "board/document/SLWPage.h"
#include "board/panels/DeviceInfo.h"
#include "board/panels/PanelTypes.h"
#include "board/panels/testing/FakeMainDialog.h"
#include "platform/window/Testing.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kStrokes = 1000;
constexpr int kPoints = 100;
constexpr int kPenWidth = 4;

std::vector<Gdiplus::PointF> Walk(std::mt19937& rng, int points)
{
    std::uniform_real_distribution<float> pos(100, 1800), turn(-0.35f, 0.35f);
    std::vector<Gdiplus::PointF> pts;
    float x = pos(rng), y = pos(rng) * kHeight / kWidth, angle = turn(rng) * 18;
    for (int i = 0; i < points; ++i) {
        angle += turn(rng);
        x = std::fmin(std::fmax(x + 6 * std::cos(angle), 0.0f), kWidth - 1.0f);
        y = std::fmin(std::fmax(y + 6 * std::sin(angle), 0.0f), kHeight - 1.0f);
        pts.emplace_back(x, y);
    }
    return pts;
}

const std::vector<std::vector<Gdiplus::PointF>>& Strokes()
{
    static const auto strokes = [] {
        std::mt19937 rng(20240611);
        std::vector<std::vector<Gdiplus::PointF>> all;
        for (int s = 0; s < kStrokes; ++s)
            all.push_back(Walk(rng, kPoints));
        return all;
    }();
    return strokes;
}

// One canvas of a kind over the whole display, through the main dialog's stand-in.
struct Canvas {
    std::unique_ptr<CFakeMainDialog> main;
    std::unique_ptr<CDlgCanvas> canvas;
    explicit Canvas(int kind)
    {
        main = std::make_unique<CFakeMainDialog>();
        main->m_rcScreen = RECT{0, 0, kWidth, kHeight};
        canvas = std::make_unique<CDlgCanvas>(kind, nullptr);
        if (kind != 1) {
            canvas->m_backgroundKind = 2;
            canvas->m_backgroundColor = 0x01000000;
        }
        canvas->Create(kind == 1 ? CDlgCanvas::kTemplateId : IDD_LAYERED_PANEL, nullptr);
        if (kind == 1)
            canvas->ModifyStyleEx(WS_EX_LAYERED | WS_EX_TRANSPARENT, 0);
        canvas->SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        canvas->ShowWindow(SW_SHOWNOACTIVATE);
        platform::window::testing::PumpMessages();
    }
    ~Canvas()
    {
        canvas.reset();
        platform::window::testing::PumpMessages();
        main.reset();
    }
};

CSLWGraphic* Freehand(const std::vector<Gdiplus::PointF>& points, BOOL smoothed)
{
    CSLWGraphic* stroke = CSLWGraphic::CreateForType(1);
    stroke->m_points = points;
    stroke->m_nStrokeWidth = kPenWidth;
    stroke->m_clrStroke = 0xFF143CC8;
    stroke->SetRegular(smoothed);
    return stroke;
}

void BM_CanvasCompose(benchmark::State& state)
{
    Canvas c(1);
    CSLWPage* page = c.canvas->m_pages.GetCurrentPage();
    for (const auto& s : Strokes())
        page->AddGraphic(Freehand(s, TRUE), FALSE);
    for (auto _ : state) {
        c.canvas->RenderObjects();
        c.canvas->ComposeAll();
        benchmark::DoNotOptimize(c.canvas->m_windowLayer.m_pBits);
    }
}

void StrokePolyline(cairo_t* cr, const std::vector<Gdiplus::PointF>& s)
{
    cairo_move_to(cr, s[0].X, s[0].Y);
    for (size_t i = 1; i < s.size(); ++i)
        cairo_line_to(cr, s[i].X, s[i].Y);
    cairo_stroke(cr);
}

cairo_t* InkContext(cairo_surface_t* surface)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 200 / 255.0, 60 / 255.0, 20 / 255.0, 1.0);
    cairo_set_line_width(cr, kPenWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    return cr;
}

void BM_CairoCompose(benchmark::State& state)
{
    cairo_surface_t* objects = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* background = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    {
        cairo_t* cr = cairo_create(background);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    for (auto _ : state) {
        cairo_t* cr = cairo_create(objects);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_destroy(cr);
        cr = InkContext(objects);
        for (const auto& s : Strokes())
            StrokePolyline(cr, s);
        cairo_destroy(cr);
        cr = cairo_create(window);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, background, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr, objects, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(window));
    }
    cairo_surface_destroy(objects);
    cairo_surface_destroy(background);
    cairo_surface_destroy(window);
}

// The stroke in progress of device 0 holds about N points, drawn through the pen calls; each pass adds one more
// point through ContinueStroke and paints. Every N / 5 passes (paused) the stroke starts again at N - 1 points,
// so the figure is the cost of a point of a stroke of N to 1.2 N points.
void CanvasInk(benchmark::State& state, int kind)
{
    const int n = static_cast<int>(state.range(0));
    const int window = std::max(n / 5, 5);
    Canvas c(kind);
    c.main->m_devices.resize(1);
    c.main->m_devices[0].m_penCurrent = _PEN_INFO{1, 0xFF143CC8, 0, kPenWidth};
    std::mt19937 rng(7);
    const std::vector<Gdiplus::PointF> points = Walk(rng, n + window + 1);
    auto at = [&](int i) { return POINT{static_cast<LONG>(points[i].X), static_cast<LONG>(points[i].Y)}; };
    int next = 0;
    auto restart = [&] {
        c.canvas->DiscardStroke(0);
        c.canvas->OnPaint();
        c.canvas->BeginStroke(0, at(0), 0);
        for (next = 1; next < n - 1; ++next)
            c.canvas->ContinueStroke(0, at(next));
        c.canvas->OnPaint();
    };
    restart();
    for (auto _ : state) {
        if (next >= n - 1 + window) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        c.canvas->ContinueStroke(0, at(next++));
        c.canvas->OnPaint();
    }
}

void BM_CanvasInkWhiteboard(benchmark::State& state) { CanvasInk(state, 1); }
void BM_CanvasInkOverlay(benchmark::State& state) { CanvasInk(state, 0); }

void BM_CairoInk(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(7);
    const std::vector<Gdiplus::PointF> points = Walk(rng, n);
    cairo_surface_t* committed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* objects = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
    for (const auto& p : points) {
        l = std::fmin(l, p.X);
        t = std::fmin(t, p.Y);
        r = std::fmax(r, p.X);
        b = std::fmax(b, p.Y);
    }
    const double x = l - 24, y = t - 24, w = r - l + 48, h = b - t + 48;
    for (auto _ : state) {
        cairo_t* cr = cairo_create(objects);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        cairo_set_source_surface(cr, committed, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cr = InkContext(objects);
        StrokePolyline(cr, points);
        cairo_destroy(cr);
        cr = cairo_create(window);
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        cairo_set_source_surface(cr, objects, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(window));
    }
    cairo_surface_destroy(committed);
    cairo_surface_destroy(objects);
    cairo_surface_destroy(window);
}

BENCHMARK(BM_CairoCompose)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CanvasCompose)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CairoInk)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasInkWhiteboard)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasInkOverlay)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
