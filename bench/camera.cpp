// The live camera's per-frame work, each against a baseline in the same run:
// - ConvertFrameToBgra + PublishFrame of a 1280 × 720 frame against three memcpy of that frame (goal: within
//   1.5 × the memcpy, no allocation per frame);
// - the preview chain: a fake camera's YUY2 frame -> Orbiscale at zoom 2000 -> RGB32 -> grabber copy -> renderer
//   drawing into an 800 × 450 view, in frames per second (goal: at least 80, four times the camera's 20).
#include "board/camera/DlgCamera.h"
#include "board/services/DIB.h"
#include "filters/orbiscale/Orbiscale.h"
#include "platform/camera/PreviewFilters.h"
#include "platform/media/FrameMapping.h"
#include "platform/media/SampleGrabber.h"
#include "platform/media/testing/FakeCapture.h"
#include "platform/window/Clock.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kW = 1280, kH = 720;
constexpr size_t kFrameBytes = static_cast<size_t>(kW) * kH * 4;

void BM_ThreeMemcpyOfAFrame(benchmark::State& state)
{
    std::vector<uint8_t> a(kFrameBytes, 0x5A), b(kFrameBytes), c(kFrameBytes), d(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kFrameBytes);
        std::memcpy(c.data(), b.data(), kFrameBytes);
        std::memcpy(d.data(), c.data(), kFrameBytes);
        benchmark::DoNotOptimize(d.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ThreeMemcpyOfAFrame)->Unit(benchmark::kMillisecond);

void BM_ConvertAndPublishFrame(benchmark::State& state)
{
    platform::clock::UseManualClock(0);
    const std::string name = "/slw-bench-camera-" + std::to_string(getpid());
    platform::media::SetFrameMappingName(name);
    {
        CDlgCamera camera;
        CSampleGrabber grabber;
        camera.m_pGrabber = &grabber;
        camera.m_bGrabberRgb32 = 1;
        camera.m_rcFrame = RECT{0, 0, kW, kH};
        camera.m_nFrameInterval = 500000;
        camera.PrepareFrameBitmap();
        camera.m_pFrameMapping = platform::media::CFrameMapping::OpenOrCreate(name, kFrameBytes + 64);
        std::vector<uint8_t> sample(kFrameBytes, 0x33);
        ConvertFrameToBgra(&camera, nullptr, sample.data(), static_cast<long>(sample.size())); // work bitmap made
        for (auto _ : state) {
            ConvertFrameToBgra(&camera, nullptr, sample.data(), static_cast<long>(sample.size()));
            PublishFrame(&camera);
            benchmark::ClobberMemory();
        }
        camera.m_pFrameMapping.reset();
        camera.m_pGrabber = nullptr;
    }
    platform::media::SetFrameMappingName("");
    platform::clock::UseRealClock();
}
BENCHMARK(BM_ConvertAndPublishFrame)->Unit(benchmark::kMillisecond);

void BM_PreviewChainFps(benchmark::State& state)
{
    platform::media::testing::CFakeCapture camera(kW, kH, MEDIASUBTYPE_YUY2);
    std::vector<uint8_t> yuy2(static_cast<size_t>(camera.FrameBytes()));
    camera.MakeFrame(7, yuy2.data(), static_cast<long>(yuy2.size()));
    std::vector<uint8_t> zoomIn(yuy2), zoomed(yuy2.size()), bgra(kFrameBytes), grabbed(kFrameBytes);
    OrbiscaleSettings zoom;
    zoom.zoom = 2000;
    platform::camera::CVideoRenderer renderer;
    CDIB view;
    view.Create(800, 450, 32);
    const RECT destination{0, 0, 800, 450};
    const long n = static_cast<long>(yuy2.size());
    for (auto _ : state) {
        std::memcpy(zoomIn.data(), yuy2.data(), yuy2.size()); // the camera's delivery into the sample
        OrbiscaleFrame(true, kW, kH, zoom, zoomIn.data(), n, n, zoomed.data(), n);
        platform::camera::Yuy2ToBgra(zoomed.data(), kW, kH, bgra.data());
        std::memcpy(grabbed.data(), bgra.data(), kFrameBytes); // the grabber's buffered copy
        renderer.TakeFrame(grabbed.data(), kW, kH);
        renderer.Draw(view.m_hDC, destination);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PreviewChainFps)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
