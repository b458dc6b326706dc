// Converting a 100-page legacy package (freehand strokes and shapes, a picture on every tenth page, made at start) into
// its five .kwf2 packages. Reports pages per second and the share of the time spent inside zlib, measured by
// timing every deflate, inflate and CRC call of the run, whichever library makes it (the zip layer, minizip or
// libpng).
#include "kwfconv/PageConverter.h"
#include "platform/base/PrivateDir.h"
#include "platform/zip/ZipWriter.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <random>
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

std::string Stroke(const std::string& d, int width, const char* rgb)
{
    return "<path style=\"fill:none;stroke-width:" + std::to_string(width) +
           ";stroke-linecap:round;stroke-linejoin:round;stroke:rgb(" + rgb +
           ");stroke-opacity:1;stroke-miterlimit:10;\" d=\"" + d + "\"/>\n";
}

// Coordinates as cairo writes them: no trailing zeros.
std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// A page as the legacy program wrote it with cairo: 80 freehand strokes of 30 to 120 points, lines, rectangles
// with fills, an ellipse and, on every tenth page, a picture of its own.
std::string MakePage(std::mt19937& rng, const std::string& picture)
{
    std::uniform_real_distribution<double> step(-6, 6);
    std::uniform_int_distribution<int> points(30, 120), coord(0, 1200), width(1, 12);
    std::string page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                       "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1280pt\" height=\"800pt\" "
                       "viewBox=\"0 0 1280 800\" version=\"1.1\">\n";
    if (!picture.empty()) {
        page += "<defs>\n<image id=\"image5\" width=\"640\" height=\"480\" xlink:href=\"" + picture +
                "\"/>\n<pattern id=\"pattern0\" patternUnits=\"userSpaceOnUse\" width=\"640\" height=\"480\"  "
                "patternTransform=\"matrix(1,0,0,1,100,50)\">\n  <use xlink:href=\"#image5\"/>\n</pattern>\n</defs>\n";
    }
    page += "<g id=\"surface1\">\n";
    if (!picture.empty()) {
        page += "<path style=\" stroke:none;fill-rule:nonzero;fill:url(#pattern0);\" d=\"M 100 50 L 740 50 L 740 530 L "
                "100 530 Z M 100 50 \"/>\n";
    }
    for (int s = 0; s < 80; ++s) {
        double x = coord(rng), y = coord(rng) * 0.6;
        std::string d = "M " + Number(x) + " " + Number(y) + " ";
        for (int p = points(rng); p > 0; --p) {
            x += step(rng);
            y += step(rng);
            d += "L " + Number(x) + " " + Number(y) + " ";
        }
        page += Stroke(d, width(rng), "0%,0%,100%");
    }
    for (int i = 0; i < 10; ++i) {
        const std::string a = std::to_string(coord(rng)), b = std::to_string(coord(rng) / 2);
        page += Stroke("M " + a + " " + b + " L 30 40 Z M " + a + " " + b + " ", 3, "0%,0%,0%");
        page += Stroke("M " + a + " " + b + " L 200 " + b + " L 200 300 L " + a + " 300 Z M " + a + " " + b + " ", 2,
                       "100%,0%,0%");
        page += "<path style=\" stroke:none;fill-rule:nonzero;fill:rgb(0%,100%,0%);fill-opacity:1;\" d=\"M " + a + " " +
                b + " L 200 " + b + " L 200 300 L " + a + " 300 Z M " + a + " " + b + " \"/>\n";
    }
    page += Stroke("M 350 200 C 350 216.570312 327.613281 230 300 230 C 272.386719 230 250 216.570312 250 200 C 250 "
                   "183.429688 272.386719 170 300 170 C 327.613281 170 350 183.429688 350 200 ",
                   2, "0%,100%,0%");
    return page + "</g>\n</svg>\n";
}

std::string MakePicture(std::mt19937& rng)
{
    std::string bytes(200 * 1024, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(rng());
    return bytes; // stands for an already compressed picture: copied, never decoded
}

class Fixture {
  public:
    Fixture() : m_folder(MakePrivateTempDir("bench-kwfconv-"))
    {
        std::mt19937 rng(12345);
        platform::zip::ZipWriter zip;
        zip.Create(Input());
        platform::zip::ZipEntryOptions options;
        options.flagBase = 0;
        for (int i = 1; i <= kPages; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo%03d.png", i);
            const std::string picture = (i % 10 == 1) ? name : "";
            if (!picture.empty()) {
                const std::string bytes = MakePicture(rng);
                zip.AddEntry(picture, options, bytes.data(), bytes.size());
            }
            const std::string page = MakePage(rng, picture);
            std::snprintf(name, sizeof name, "page%03d.svg", i);
            zip.AddEntry(name, options, page.data(), page.size());
            m_pageBytes += page.size();
        }
        zip.Close();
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
