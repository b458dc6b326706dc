// Converting a 100-page legacy package (freehand strokes and shapes, a picture on every tenth page, made at start) into
// its five .kwf2 packages. Reports pages per second and the share of the time spent inside zlib, measured by
// timing every deflate, inflate and CRC call of the run, whichever library makes it (the zip layer, minizip or
// libpng).
#include "kwfconv/PageConverter.h"
#include "platform/base/PrivateDir.h"
#include "testsupport/LegacyPackage.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

std::atomic<long long> g_zlibNanos{0};

template <typename Fn> Fn Real(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Times one call of the real zlib function.
template <typename Fn, typename... Args> auto Timed(Fn real, Args... args)
{
    const auto start = std::chrono::steady_clock::now();
    const auto result = real(args...);
    g_zlibNanos +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    return result;
}

} // namespace

// Defined here, these take the place of zlib's own for every caller in the process; each forwards to the one
// found after this program in the lookup order.
extern "C" {
int deflate(z_streamp s, int flush)
{
    static const auto real = Real<int (*)(z_streamp, int)>("deflate");
    return Timed(real, s, flush);
}
int inflate(z_streamp s, int flush)
{
    static const auto real = Real<int (*)(z_streamp, int)>("inflate");
    return Timed(real, s, flush);
}
uLong crc32(uLong crc, const Bytef* buf, uInt len)
{
    static const auto real = Real<uLong (*)(uLong, const Bytef*, uInt)>("crc32");
    return Timed(real, crc, buf, len);
}
int deflateInit2_(z_streamp s, int level, int method, int bits, int mem, int strategy, const char* v, int size)
{
    static const auto real = Real<int (*)(z_streamp, int, int, int, int, int, const char*, int)>("deflateInit2_");
    return Timed(real, s, level, method, bits, mem, strategy, v, size);
}
int inflateInit2_(z_streamp s, int bits, const char* v, int size)
{
    static const auto real = Real<int (*)(z_streamp, int, const char*, int)>("inflateInit2_");
    return Timed(real, s, bits, v, size);
}
int deflateEnd(z_streamp s)
{
    static const auto real = Real<int (*)(z_streamp)>("deflateEnd");
    return Timed(real, s);
}
int inflateEnd(z_streamp s)
{
    static const auto real = Real<int (*)(z_streamp)>("inflateEnd");
    return Timed(real, s);
}
}

namespace {

constexpr int kPages = 100;

class Fixture {
  public:
    Fixture() : m_folder(MakePrivateTempDir("bench-kwfconv-"))
    {
        m_pageBytes = kwftest::WriteLegacyPackage(Input(), kPages);
        fs::create_directories(m_folder / "out");
    }
    ~Fixture() { RemoveTreeNoFollow(m_folder); }

    fs::path Input() const { return m_folder / "doc.kwf"; }
    fs::path Output() const { return m_folder / "out" / "doc.kwf2"; }
    std::size_t PageBytes() const { return m_pageBytes; }

  private:
    fs::path m_folder;
    std::size_t m_pageBytes = 0;
};

void BM_ConvertHundredPages(benchmark::State& state)
{
    static Fixture fixture;
    long long zlibNanos = 0;
    long long totalNanos = 0;
    for (auto _ : state) {
        kwfconv::PageConverter converter;
        g_zlibNanos = 0;
        const auto start = std::chrono::steady_clock::now();
        const int packages = converter.ConvertKwfFile(fixture.Input().wstring(), fixture.Output().wstring(), "");
        totalNanos +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        zlibNanos += g_zlibNanos;
        if (packages != 5) {
            state.SkipWithError(("the conversion failed: " + std::to_string(packages)).c_str());
            return;
        }
    }
    state.counters["pages_per_s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["zlib_share_%"] = totalNanos > 0 ? 100.0 * static_cast<double>(zlibNanos) / totalNanos : 0.0;
    state.counters["page_MB"] = static_cast<double>(fixture.PageBytes()) / 1e6;
}
BENCHMARK(BM_ConvertHundredPages)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
