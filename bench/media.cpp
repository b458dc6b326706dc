// The camera's per-frame work against a plain memcpy of the same frame in the same run:
// - Orbiscale on a 1920 × 1080 RGB24 frame at zoom 2000 turned by 180 degrees (goal: under 10 ms a frame, a third
//   of a 30 fps frame time);
// - slwsource's FillBuffer of a 1920 × 1080 RGB32 frame from the shared mapping (goal: within 1.5 × the memcpy).
#include "filters/orbiscale/Orbiscale.h"
#include "filters/slwsource/SLWSource.h"
#include "platform/window/Clock.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

void BM_MemcpyRgb24(benchmark::State& state)
{
    std::vector<uint8_t> in(static_cast<size_t>(kW) * kH * 3, 0x5A), out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_MemcpyRgb24)->Unit(benchmark::kMillisecond);

void BM_OrbiscaleRgb24Zoom2000Turned(benchmark::State& state)
{
    std::vector<uint8_t> in(static_cast<size_t>(kW) * kH * 3), out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i * 7);
    OrbiscaleSettings s;
    s.rotationMode = 2;
    s.zoom = 2000;
    s.panX = 100;
    s.panY = -50;
    const long n = static_cast<long>(in.size());
    for (auto _ : state) {
        OrbiscaleFrame(false, kW, kH, s, in.data(), n, n, out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_OrbiscaleRgb24Zoom2000Turned)->Unit(benchmark::kMillisecond);

void BM_MemcpyRgb32(benchmark::State& state)
{
    std::vector<uint8_t> in(static_cast<size_t>(kW) * kH * 4, 0x5A), out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_MemcpyRgb32)->Unit(benchmark::kMillisecond);

void BM_SlwsourceFillBuffer1080p(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(kW) * kH * 4;
    const std::string name = "/slw-bench-source-" + std::to_string(getpid());
    platform::media::SetFrameMappingName(name);
    auto writer = platform::media::CFrameMapping::OpenOrCreate(name, bytes + 64);
    std::vector<uint8_t> frame(bytes, 0x33);
    writer->PublishFrame({0, kW, kH, 333333}, frame.data(), bytes);

    HRESULT hr = S_OK;
    auto filter = std::dynamic_pointer_cast<CSLWSource>(CSLWSource::CreateInstance(nullptr, &hr));
    CSLWStream* stream = filter->Stream();
    CMediaType mt;
    stream->GetMediaType(0, &mt);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat);
    vih->bmiHeader.biWidth = kW;
    vih->bmiHeader.biHeight = kH;
    stream->SetFormat(&mt);
    std::vector<uint8_t> buffer(bytes);
    CMediaSample sample(buffer.data(), static_cast<long>(bytes));
    // On the manual clock with a zero frame step the pacing sleep costs nothing, so only the sample's own work
    // is measured; the first sample opens the mapping.
    platform::clock::UseManualClock(0);
    filter->SetFrameInterval(0);
    stream->OnThreadCreate();
    stream->FillBuffer(&sample);
    for (auto _ : state) {
        stream->FillBuffer(&sample);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    stream->OnThreadDestroy();
    platform::media::SetFrameMappingName("");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SlwsourceFillBuffer1080p)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
