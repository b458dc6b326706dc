// Packing and unpacking a document data folder (PNG pictures and XML, about 50 MB, made at start) against
// zlib's own deflate and inflate of the same bytes at the same level: what the zip layer costs on top.
#include "platform/zip/ZipFolder.h"
#include "testsupport/PngBytes.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;
using namespace platform::zip;

namespace {

// The one compression level shared by the zip layer's packing and the raw deflate and inflate, so
// both sides of each comparison do the same work.
constexpr int kLevel = Z_DEFAULT_COMPRESSION;

// A real RGBA PNG: a gradient with noise, as scanned or photographed pictures on a page are.
std::string MakePng(int width, int height, std::mt19937& rng)
{
    std::string raw;
    // Each row is one filter byte followed by width RGBA pixels, so 640 x 480 gives 480 * (640 * 4
    // + 1) = 1,229,280 bytes.
    raw.reserve(static_cast<size_t>(height) * (width * 4 + 1));
    std::uniform_int_distribution<int> noise(0, 63);
    for (int y = 0; y < height; ++y) {
        raw += '\0'; // filter: none
        for (int x = 0; x < width; ++x) {
            // Red follows x and green follows y, each raised by 0 to 63 of noise; the & 0xFF wraps
            // sums past 255, so x = 639 (254) plus noise 63 gives 317 & 0xFF = 61.
            raw += static_cast<char>((x * 255 / width + noise(rng)) & 0xFF);
            raw += static_cast<char>((y * 255 / height + noise(rng)) & 0xFF);
            // Blue is the low byte of x + y mixed with noise by XOR.
            raw += static_cast<char>(((x + y) & 0xFF) ^ noise(rng));
            // Alpha is always fully opaque.
            raw += static_cast<char>(0xFF);
        }
    }
    // compressBound is zlib's worst-case output size, so compress2 at level 6 fits in one call; it
    // rewrites size to the real length, which the resize below trims to.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string idat(size, '\0');
    compress2(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    idat.resize(size);
    // Colour type 6 in the PNG standard is truecolour with alpha, matching the four bytes per
    // pixel written above.
    const char rgba = '\x06';
    return pngbytes::PngFile(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), rgba, idat);
}

// Adds whole pages of 200 polylines with 40 random points each until the text reaches targetBytes,
// so the result can exceed it by up to one page plus the closing tag.
std::string MakeContentXml(size_t targetBytes, std::mt19937& rng)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<slw version=\"1.0\" width=\"1920\" "
                      "height=\"1080\" screen=\"1\">";
    std::uniform_int_distribution<int> coord(0, 1919);
    while (xml.size() < targetBytes) {
        xml += "<slw:page bg-color=\"#FFFFFFFF\">";
        for (int item = 0; item < 200; ++item) {
            xml += "<slw:polyline stroke=\"#FF0000FF\" stroke-width=\"3.000000\" points=\"";
            for (int p = 0; p < 40; ++p) {
                // The same draw range serves y, taken mod 1080; every pair, the last included,
                // ends with a comma.
                xml += std::to_string(coord(rng)) + ".000000," + std::to_string(coord(rng) % 1080) + ".000000,";
            }
            xml += "\" transform=\"\" infinity=\"0\"/>";
        }
        xml += "</slw:page>";
    }
    return xml + "</slw>";
}

void WriteBytes(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete once
    // WriteBytes returns.
    std::ofstream(p, std::ios::binary) << bytes;
}

// The data folder, built once per run, and its files' bytes for the raw zlib comparison.
struct Fixture {
    // The temporary folder holding src/data, packed.slw and every benchmark's output.
    fs::path root;
    // content.xml's bytes first, then each PNG in the order it was written.
    std::vector<std::string> files;
    // The uncompressed size of all files, the byte count each benchmark reports per iteration.
    size_t totalBytes = 0;

    Fixture()
    {
        // mkdtemp replaces the XXXXXX in the string's own buffer, which then names the created
        // folder.
        std::string tmpl = (fs::temp_directory_path() / "slwbench.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            std::abort();
        }
        root = tmpl;
        // A fixed seed gives the same folder contents on every run.
        std::mt19937 rng(1234);
        const fs::path data = root / "src" / "data";
        files.push_back(MakeContentXml(6 * 1024 * 1024, rng));
        WriteBytes(data / "content.xml", files.back());
        // Only PNG sizes are in totalBytes here, so adding the XML's size keeps pictures coming
        // until the whole folder would reach 50 MiB; the XML is added to the total after the loop.
        for (int i = 0; totalBytes + files.front().size() < 50u * 1024 * 1024; ++i) {
            files.push_back(MakePng(640, 480, rng));
            char name[32];
            // Names run image0001.png, image0002.png and on.
            std::snprintf(name, sizeof(name), "image%04d.png", i + 1);
            WriteBytes(data / "images" / name, files.back());
            totalBytes += files.back().size();
        }
        totalBytes += files.front().size();
        // The archive is packed once here, so BM_UnpackFolder has it ready before its timing
        // starts.
        Pack(root / "packed.slw");
    }
    ~Fixture()
    {
        // The error_code form keeps the destructor from throwing during static destruction.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Packs root/src into archive under data/; the folder's error wins over Close's, and Close
    // runs either way.
    int Pack(const fs::path& archive) const
    {
        ZipWriter writer;
        if (writer.Create(archive) != kZipOk) {
            return kZipInternalError;
        }
        const int rc = addFolderToZip(root / "src", "data/", &writer, nullptr, true, kLevel);
        const int closeRc = writer.Close();
        return rc != kZipOk ? rc : closeRc;
    }
};

Fixture& Data()
{
    // Built on first use, outside any timed loop, shared by all four benchmarks and removed at
    // exit.
    static Fixture fixture;
    return fixture;
}

void BM_PackFolder(benchmark::State& state)
{
    const Fixture& f = Data();
    for (auto _ : state) {
        // Every iteration packs to the same out.slw path.
        if (f.Pack(f.root / "out.slw") != kZipOk) {
            state.SkipWithError("packing failed");
            break;
        }
    }
    // Uncompressed input bytes, so this throughput compares directly with BM_RawDeflate's.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}

void BM_RawDeflate(benchmark::State& state)
{
    const Fixture& f = Data();
    std::vector<unsigned char> out;
    for (auto _ : state) {
        for (const std::string& file : f.files) {
            z_stream zs{};
            // A negative window size makes a raw deflate stream with no zlib header or checksum,
            // memory level 8.
            deflateInit2(&zs, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            // deflateBound sizes the buffer for the whole output, so one deflate call with
            // Z_FINISH completes the stream.
            out.resize(deflateBound(&zs, static_cast<uLong>(file.size())));
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data()));
            zs.avail_in = static_cast<uInt>(file.size());
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            deflate(&zs, Z_FINISH);
            benchmark::DoNotOptimize(zs.total_out);
            deflateEnd(&zs);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}

void BM_UnpackFolder(benchmark::State& state)
{
    const Fixture& f = Data();
    for (auto _ : state) {
        const fs::path out = f.root / "unpacked";
        if (unzipToFolder(f.root / "packed.slw", out, nullptr) != kZipOk) {
            state.SkipWithError("unpacking failed");
            break;
        }
        // Removing the unpacked tree is left out of the timing, and each iteration starts without
        // the folder.
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}

void BM_RawInflate(benchmark::State& state)
{
    const Fixture& f = Data();
    // Deflate once outside the timing; inflate the same streams each iteration.
    std::vector<std::vector<unsigned char>> streams;
    for (const std::string& file : f.files) {
        z_stream zs{};
        deflateInit2(&zs, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::vector<unsigned char> out(deflateBound(&zs, static_cast<uLong>(file.size())));
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data()));
        zs.avail_in = static_cast<uInt>(file.size());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        deflate(&zs, Z_FINISH);
        // Trimmed to the real stream length so inflate gets exactly the deflated bytes.
        out.resize(zs.total_out);
        deflateEnd(&zs);
        streams.push_back(std::move(out));
    }
    std::vector<unsigned char> plain;
    for (auto _ : state) {
        for (size_t i = 0; i < streams.size(); ++i) {
            // Sized to the original file so one inflate call with Z_FINISH has room for all of it.
            plain.resize(f.files[i].size());
            z_stream zs{};
            // Raw inflate, matching the raw deflate above.
            inflateInit2(&zs, -MAX_WBITS);
            zs.next_in = streams[i].data();
            zs.avail_in = static_cast<uInt>(streams[i].size());
            zs.next_out = plain.data();
            zs.avail_out = static_cast<uInt>(plain.size());
            inflate(&zs, Z_FINISH);
            benchmark::DoNotOptimize(zs.total_out);
            inflateEnd(&zs);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}

} // namespace

// Wall-clock time, so file reads and writes count as well as CPU work.
BENCHMARK(BM_PackFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawDeflate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpackFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawInflate)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
