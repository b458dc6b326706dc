// Saving a 20-page document as .kwf2 beside saving the same data folder as .slw, in the same run. Each page holds
// 2,200 freehand strokes of 20 points and 20 pictures of 128 x 128 pixels (400 picture files). x_slw is the ratio
// of the .kwf2 save to the .slw save (goal: at most 2).
#include "bench/EngineSaveFixture.h"
#include "board/engine/SLWConverter.h"
#include "board/formats/kwf2/KWF2Converter.h"
#include "platform/base/StrConv.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <png.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The document holds 20 × 2,200 = 44,000 polylines of 20 points, and 20 × 20 = 400 picture files.
constexpr int kPages = 20, kStrokes = 2200, kPoints = 20, kPictures = 20, kSide = 128;

// Writes an 8-bit RGB PNG of kSide × kSide pixels whose bytes depend on their position and on
// seed.
void WritePicture(const std::filesystem::path& file, unsigned seed)
{
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        throw std::runtime_error("picture not written");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One scanline: 128 pixels of 3 bytes each, 384 bytes.
    std::vector<png_byte> row(kSide * 3);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide * 3; ++x)
            row[x] = static_cast<png_byte>((x * 7 + y * 13 + seed * 31) ^ (seed >> 2));
        png_write_row(png, row.data());
    }
    // The stream is finished before the libpng structures are freed, and only then is the file
    // closed.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// The native document of the benchmark in the client's data folder.
void WriteDocument(const std::filesystem::path& data)
{
    std::filesystem::create_directories(data / "images");
    // The root declares a 1920 × 1080 screen.
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<slw version=\"1.0\" "
                      "xmlns:slw=\"http://www.w3.org/2001/XMLSchema-instance\" file-type=\"slw-data\" screen=\"1\" "
                      "width=\"1920\" height=\"1080\">";
    char buffer[64];
    for (int p = 0; p < kPages; ++p) {
        xml += "<slw:page bg-color=\"#FFFFFFFF\">";
        for (int s = 0; s < kStrokes; ++s) {
            xml += "<slw:polyline points=\"";
            for (int i = 0; i < kPoints; ++i) {
                // Strokes sit on a grid of 100 per row: the column steps 17 and the row steps 45.
                // For example s = 250, i = 2 gives x = 10 + 50·17 + 6.5 = 866.5 and y = 20 + 2·45
                // + 2·4.5 = 119. A comma goes before every point but the first, so the list runs
                // x,y,x,y.
                std::snprintf(buffer, sizeof buffer, "%s%.6f,%.6f", i ? "," : "", 10.0 + (s % 100) * 17 + i * 3.25,
                              20.0 + (s / 100) * 45 + (i % 5) * 4.5);
                xml += buffer;
            }
            xml += "\" stroke=\"#ff0000ff\" stroke-width=\"3.000000\" stroke-linecap=\"round\" "
                   "transform=\"rotate(0.000000)\" infinity=\"0\" isNative=\"1\"/>";
        }
        for (int i = 0; i < kPictures; ++i) {
            // n runs from 1 to 400 over the whole document, so the files are image0001.png to
            // image0400.png and each picture gets its own seed.
            const int n = p * kPictures + i + 1;
            std::snprintf(buffer, sizeof buffer, "image%04d.png", n);
            WritePicture(data / "images" / buffer, static_cast<unsigned>(n));
            // Pictures step 90 across the page from x = 40 to 40 + 19·90 = 1750 at y = 900. The
            // image path reuses buffer, which still holds the file name.
            xml += "<slw:image x=\"" + std::to_string(40 + i * 90) +
                   "\" y=\"900\" width=\"128\" height=\"128\" "
                   "transform=\"rotate(0.000000)\" infinity=\"0\" image=\"./images/" +
                   buffer + "\"/>";
        }
        xml += "</slw:page>";
    }
    xml += "</slw>";
    // The whole XML is built in memory and written at once; binary mode keeps each newline as a
    // single byte.
    std::ofstream(data / "content.xml", std::ios::binary) << xml;
}

struct Fixture : CEngineSaveFixture {
    // The document is written into the client's data folder once, when the shared fixture is first
    // built, and both saves read that same folder.
    Fixture() : CEngineSaveFixture("bench-kwf2-save-") { WriteDocument(WideToPath(client.getDataPath())); }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

double g_slwSeconds = 0; // the baseline of the run: one .slw save

// With baseline set, the per-save seconds become the reference, so the .slw run itself reports
// x_slw of 1. Otherwise x_slw appears only once a baseline exists.
template <class Converter> void Measure(benchmark::State& state, const char* name, bool baseline)
{
    Fixture& f = Shared();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!f.Save<Converter>(name))
            state.SkipWithError("save failed");
        total += SecondsSince(start);
    }
    const double each = total / static_cast<double>(state.iterations());
    // Only BM_SlwSave passes true, so only the .slw save sets the reference.
    if (baseline)
        g_slwSeconds = each;
    state.counters["pages_per_s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
    if (g_slwSeconds > 0)
        state.counters["x_slw"] = each / g_slwSeconds;
}

void BM_SlwSave(benchmark::State& state)
{
    Measure<CSLWConverter>(state, "doc.slw", true);
}

void BM_Kwf2Save(benchmark::State& state)
{
    Measure<CKWF2Converter>(state, "doc.kwf2", false);
}

} // namespace

// Registered before BM_Kwf2Save, so in the default registration order the .slw baseline exists
// when the .kwf2 save computes x_slw.
BENCHMARK(BM_SlwSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Kwf2Save)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
