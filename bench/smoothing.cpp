// Stroke smoothing and flattening throughput, in input pen points per second. The painter runs both on the live
// points of a stroke at every repaint, so a stroke must smooth far faster than a pen reports points.
#include "board/document/BezierSmoothing.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

// A handwriting-like stroke: points `step` pixels apart on average along loops, with the pen's jitter. A slow pen
// gives points a few pixels apart; a fast sweep spreads them out, and then flattening adds samples between them.
std::vector<bzc::PointT<double>> PenStroke(int count, double step = 1.0)
{
    std::vector<bzc::PointT<double>> pts;
    pts.reserve(static_cast<size_t>(count));
    double x = 100, y = 300;
    for (int i = 0; i < count; ++i) {
        const double t = i * 0.15;
        x += step * (3.0 + 2.5 * std::cos(t));
        y += step * 4.0 * std::sin(t * 1.3) + ((i * 7919) % 5 - 2) * 0.3;
        pts.emplace_back(x, y);
    }
    return pts;
}

void BM_SmoothAndFlatten(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<bzc::PointT<double>> stroke = PenStroke(count, static_cast<double>(state.range(1)));
    std::vector<bzc::PointT<double>> work;
    size_t outPoints = 0;
    for (auto _ : state) {
        work = stroke;
        FitBezierControlPoints(work);
        FlattenBezier(work);
        outPoints = work.size();
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["output_points"] = static_cast<double>(outPoints);
}

void BM_SmoothOnly(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<bzc::PointT<double>> stroke = PenStroke(count);
    std::vector<bzc::PointT<double>> work;
    for (auto _ : state) {
        work = stroke;
        FitBezierControlPoints(work);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

// Arguments: input points, spacing factor (1 slow writing, 8 a fast sweep).
BENCHMARK(BM_SmoothAndFlatten)
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({5000, 1})
    ->Args({10, 8})
    ->Args({100, 8})
    ->Args({5000, 8});
BENCHMARK(BM_SmoothOnly)->Arg(10)->Arg(100)->Arg(5000);
BENCHMARK_MAIN();
