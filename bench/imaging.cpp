// Drawing cost of the 2D layer against cairo used directly: 1,000 smoothed strokes of 100 points each, drawn as
// Bézier paths with a round-capped, round-joined pen, anti-aliased, on a 1920 x 1080 page. The layer draws through
// GraphicsPath and Graphics::DrawPath on the DC of a DIB section, as the canvas does; the reference makes the same
// cairo calls on a surface of its own. The ratio of the two times is the layer's overhead.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Gdiplus.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kStrokes = 1000;
constexpr int kPoints = 100;
constexpr float kPenWidth = 4.0f;

// Control points of each stroke: a smooth random walk through 100 points, turned into cubic segments
// (Catmull-Rom tangents), 3 n - 2 points per stroke.
const std::vector<std::vector<Gdiplus::PointF>>& Strokes()
{
    static const std::vector<std::vector<Gdiplus::PointF>> strokes = [] {
        std::mt19937 rng(20240611);
        std::uniform_real_distribution<float> pos(100, 1800), turn(-0.35f, 0.35f);
        std::vector<std::vector<Gdiplus::PointF>> all;
        for (int s = 0; s < kStrokes; ++s) {
            std::vector<Gdiplus::PointF> pts;
            float x = pos(rng), y = pos(rng) * kHeight / kWidth, angle = turn(rng) * 18;
            for (int i = 0; i < kPoints; ++i) {
                angle += turn(rng);
                x = std::fmin(std::fmax(x + 6 * std::cos(angle), 0.0f), kWidth - 1.0f);
                y = std::fmin(std::fmax(y + 6 * std::sin(angle), 0.0f), kHeight - 1.0f);
                pts.emplace_back(x, y);
            }
            std::vector<Gdiplus::PointF> bez;
            bez.push_back(pts[0]);
            for (int i = 0; i + 1 < kPoints; ++i) {
                const Gdiplus::PointF& p0 = pts[i > 0 ? i - 1 : 0];
                const Gdiplus::PointF& p1 = pts[i];
                const Gdiplus::PointF& p2 = pts[i + 1];
                const Gdiplus::PointF& p3 = pts[i + 2 < kPoints ? i + 2 : kPoints - 1];
                bez.emplace_back(p1.X + (p2.X - p0.X) / 6, p1.Y + (p2.Y - p0.Y) / 6);
                bez.emplace_back(p2.X - (p3.X - p1.X) / 6, p2.Y - (p3.Y - p1.Y) / 6);
                bez.push_back(p2);
            }
            all.push_back(std::move(bez));
        }
        return all;
    }();
    return strokes;
}

void BM_LayerStrokes(benchmark::State& state)
{
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = kWidth;
    bmi.bmiHeader.biHeight = kHeight; // bottom-up, like the canvas layers
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    const auto& strokes = Strokes();
    for (auto _ : state) {
        Gdiplus::Graphics g(dc);
        g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        Gdiplus::Pen pen(Gdiplus::Color(255, 20, 60, 200), kPenWidth);
        pen.SetStartCap(Gdiplus::LineCapRound);
        pen.SetEndCap(Gdiplus::LineCapRound);
        pen.SetLineJoin(Gdiplus::LineJoinRound);
        for (const auto& s : strokes) {
            Gdiplus::GraphicsPath path;
            path.AddBeziers(s.data(), static_cast<INT>(s.size()));
            g.DrawPath(&pen, &path);
        }
        benchmark::DoNotOptimize(bits);
    }
    state.SetItemsProcessed(state.iterations() * kStrokes);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
}

void BM_CairoStrokes(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    const auto& strokes = Strokes();
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgba(cr, 200 / 255.0, 60 / 255.0, 20 / 255.0, 1.0);
        cairo_set_line_width(cr, kPenWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_translate(cr, 0.5, 0.5);
        for (const auto& s : strokes) {
            cairo_move_to(cr, s[0].X, s[0].Y);
            for (size_t i = 1; i + 2 < s.size(); i += 3)
                cairo_curve_to(cr, s[i].X, s[i].Y, s[i + 1].X, s[i + 1].Y, s[i + 2].X, s[i + 2].Y);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.SetItemsProcessed(state.iterations() * kStrokes);
    cairo_surface_destroy(surface);
}

BENCHMARK(BM_CairoStrokes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LayerStrokes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
