// Picture files written by the layer, read back by the layer and by an independent reader; malformed inputs.
#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/gdi/LastError.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using namespace Gdiplus;
namespace fs = std::filesystem;

namespace {

class TempFolder {
  public:
    TempFolder()
    {
        std::string t = testing::TempDir() + "slw-imaging-XXXXXX";
        // mkdtemp replaces the trailing XXXXXX in place, so the string's own writable buffer ends
        // up holding the created directory name. A failure throws, so no test goes on to write
        // into a path that was never created.
        if (!mkdtemp(t.data()))
            throw std::runtime_error("mkdtemp");
        m_path = t;
    }
    ~TempFolder()
    {
        // The error_code overload of remove_all lets the destructor finish without throwing when
        // removal fails.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    fs::path operator/(const char* name) const { return m_path / name; }

  private:
    fs::path m_path;
};

// Looks up the encoder whose MIME type equals mime exactly, case included. It queries the count
// and byte size first, then fills a buffer of that size. out is changed only when a match is
// found, and the function returns false otherwise.
bool FindEncoder(const wchar_t* mime, CLSID& out)
{
    UINT n = 0, size = 0;
    GetImageEncodersSize(&n, &size);
    // The reported size covers the codec records together with the strings they point to. The
    // buffer is therefore sized in bytes and not as n records.
    std::vector<BYTE> buf(size);
    auto* list = reinterpret_cast<ImageCodecInfo*>(buf.data());
    if (GetImageEncoders(n, size, list) != Ok)
        return false;
    for (UINT i = 0; i < n; ++i)
        if (std::wstring(list[i].MimeType) == mime) {
            out = list[i].Clsid;
            return true;
        }
    return false;
}

struct Probe {
    int x, y;
};

// Runs the independent reader: first line "W H", then "A R G B" per probe.
std::vector<std::vector<int>> ReadIndependently(const fs::path& file, const std::vector<Probe>& probes)
{
    // Each probe appends its x and y as two more arguments, so the four probes of the test end the
    // command with eight numbers.
    std::string cmd = "python3 " SLW_SOURCE_DIR "/platform/gdi/tests/data/probe_image.py '" + file.string() + "'";
    for (const Probe& p : probes)
        cmd += " " + std::to_string(p.x) + " " + std::to_string(p.y);
    // Merging stderr into the pipe turns a reader error into extra output lines. The line-count
    // assertion in the test then fails, so the error cannot go unnoticed.
    cmd += " 2>&1";
    std::vector<std::vector<int>> out;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return out;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        // Each output line becomes one vector holding the integers it starts with. A line of text
        // gives an empty or short vector, because extraction stops at the first token that is not
        // a number.
        std::istringstream in(line);
        std::vector<int> v;
        int x;
        while (in >> x)
            v.push_back(x);
        out.push_back(v);
    }
    pclose(pipe);
    return out;
}

// A 64 x 32 picture of four solid quadrants, one of them half transparent.
std::unique_ptr<Bitmap> TestPicture(PixelFormat format)
{
    // The left half is opaque red above y 16 and opaque green below it. The right half is opaque
    // blue above and 0x80204060 below, with alpha 0x80.
    auto bmp = std::make_unique<Bitmap>(64, 32, format);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            ARGB c = x < 32 ? (y < 16 ? 0xFFFF0000u : 0xFF00FF00u) : (y < 16 ? 0xFF0000FFu : 0x80204060u);
            bmp->SetPixel(x, y, Color(c));
        }
    return bmp;
}

// One encoder case: the format drawn into, the format expected after decoding, whether the
// transparent quadrant keeps its alpha, and the allowed difference per channel.
struct CodecCase {
    const wchar_t* mime;
    PixelFormat source;
    PixelFormat readBack;
    bool keepsAlpha;
    int tolerance;
};

class CodecRoundTrip : public ::testing::TestWithParam<CodecCase> {};

TEST_P(CodecRoundTrip, LayerAndIndependentReaderSeeTheSamePixels)
{
    const CodecCase& c = GetParam();
    TempFolder dir;
    const fs::path file = dir / "picture";
    CLSID clsid;
    ASSERT_TRUE(FindEncoder(c.mime, clsid));
    auto bmp = TestPicture(c.source);
    ASSERT_EQ(Ok, bmp->Save(PathToWide(file).c_str(), &clsid));

    // One probe sits in the middle of each quadrant, in the same order as the entries of want.
    const std::vector<Probe> probes = {{8, 8}, {8, 24}, {48, 8}, {48, 24}};
    // Both choices share the colour bytes 0x20, 0x40 and 0x60. Whenever keepsAlpha is false, the
    // expected alpha is replaced by 255 below, so only those colour bytes are compared.
    const ARGB opaqueCorner = c.source == PixelFormat24bppRGB ? 0xFF204060u : 0x80204060u;
    const ARGB want[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, c.keepsAlpha ? 0x80204060u : opaqueCorner};

    std::unique_ptr<Bitmap> back(Bitmap::FromFile(PathToWide(file).c_str()));
    ASSERT_EQ(Ok, back->GetLastStatus());
    EXPECT_EQ(64u, back->GetWidth());
    EXPECT_EQ(32u, back->GetHeight());
    EXPECT_EQ(c.readBack, back->GetPixelFormat());

    const auto indep = ReadIndependently(file, probes);
    // On a count mismatch, the message gives the number of integers on the first line. This helps
    // tell a failing reader apart from a wrong picture size.
    ASSERT_EQ(probes.size() + 1, indep.size()) << (indep.empty() ? "" : std::to_string(indep[0].size()));
    EXPECT_EQ((std::vector<int>{64, 32}), indep[0]);

    for (size_t i = 0; i < probes.size(); ++i) {
        Color got;
        back->GetPixel(probes[i].x, probes[i].y, &got);
        const ARGB w = want[i];
        // Splits w into A, R, G and B, the order used by la and by the reader's output. For
        // example, 0x80204060 gives 128, 32, 64, 96 when alpha is kept, or 255, 32, 64, 96 when it
        // is not.
        const int wantA = c.keepsAlpha ? static_cast<int>(w >> 24) : 255;
        const int wa[4] = {wantA, static_cast<int>((w >> 16) & 0xFF), static_cast<int>((w >> 8) & 0xFF),
                           static_cast<int>(w & 0xFF)};
        const int la[4] = {got.GetA(), got.GetR(), got.GetG(), got.GetB()};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(wa[k], la[k], c.tolerance) << "layer, probe " << i << " channel " << k;
            // The reader line for this probe must hold exactly four numbers before it is indexed.
            ASSERT_EQ(4u, indep[i + 1].size());
            EXPECT_NEAR(wa[k], indep[i + 1][k], c.tolerance) << "independent reader, probe " << i << " channel " << k;
        }
    }
}

// JPEG has no alpha channel and is lossy. That case therefore expects 24bpp RGB back, sets
// keepsAlpha to false and allows a difference of 12 per channel.
INSTANTIATE_TEST_SUITE_P(Formats, CodecRoundTrip,
                         ::testing::Values(CodecCase{L"image/png", PixelFormat32bppARGB, PixelFormat32bppARGB, true, 0},
                                           CodecCase{L"image/png", PixelFormat24bppRGB, PixelFormat24bppRGB, false, 0},
                                           CodecCase{L"image/bmp", PixelFormat32bppARGB, PixelFormat32bppARGB, true, 0},
                                           CodecCase{L"image/bmp", PixelFormat24bppRGB, PixelFormat24bppRGB, false, 0},
                                           CodecCase{L"image/jpeg", PixelFormat32bppARGB, PixelFormat24bppRGB, false,
                                                     12}));

TEST(ImageCodecs, EncoderListOffersTheThreeFormats)
{
    UINT n = 0, size = 0;
    ASSERT_EQ(Ok, GetImageEncodersSize(&n, &size));
    EXPECT_EQ(3u, n);
    // A buffer one byte short of the reported size must be refused, so the size is a hard minimum.
    std::vector<BYTE> small(size - 1);
    EXPECT_NE(Ok, GetImageEncoders(n, size - 1, reinterpret_cast<ImageCodecInfo*>(small.data())));
    CLSID png, jpeg, bmp;
    EXPECT_TRUE(FindEncoder(L"image/png", png));
    EXPECT_TRUE(FindEncoder(L"image/jpeg", jpeg));
    EXPECT_TRUE(FindEncoder(L"image/bmp", bmp));
    EXPECT_FALSE(png == jpeg);
    EXPECT_FALSE(FindEncoder(L"image/gif", png));
}

TEST(ImageCodecs, SaveWithAnUnknownEncoderWritesNothing)
{
    TempFolder dir;
    const fs::path file = dir / "none.png";
    Bitmap bmp(4, 4, PixelFormat32bppARGB);
    // This id matches none of the listed encoders. Save must fail with it and leave no file
    // behind.
    CLSID bogus = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_NE(Ok, bmp.Save(PathToWide(file).c_str(), &bogus));
    EXPECT_FALSE(fs::exists(file));
}

TEST(ImageCodecs, FullDiskDuringSaveReportsWin32ErrorWithDiskFull)
{
    TempFolder dir;
    const fs::path file = dir / "full.png";
    Bitmap bmp(16, 16, PixelFormat32bppARGB);
    CLSID png;
    ASSERT_TRUE(FindEncoder(L"image/png", png));
    // While the fault is in scope, stream writes fail. Save is expected to report Win32Error and
    // to set the layer's last error to disk full.
    platform::fault::ScopedFault fault("stream-write");
    EXPECT_EQ(Win32Error, bmp.Save(PathToWide(file).c_str(), &png));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), platform::gdi::GetLastError());
}

TEST(ImageCodecs, StreamsDecodeLikeFiles)
{
    Bitmap src(5, 3, PixelFormat32bppARGB);
    src.SetPixel(4, 2, Color(0x7F102030));
    CLSID png;
    ASSERT_TRUE(FindEncoder(L"image/png", png));
    IStream* out = SHCreateMemStream(nullptr, 0);
    ASSERT_EQ(Ok, src.Save(out, &png));
    // Save leaves the stream position at the end. The stream must be rewound before FromStream
    // decodes from it.
    out->Seek(0, STREAM_SEEK_SET, nullptr);
    std::unique_ptr<Bitmap> back(Bitmap::FromStream(out));
    out->Release();
    ASSERT_EQ(Ok, back->GetLastStatus());
    Color c;
    back->GetPixel(4, 2, &c);
    // An exact match is expected, because PNG is lossless and 32bpp ARGB keeps the 0x7F alpha.
    EXPECT_EQ(0x7F102030u, c.GetValue());
}

// Returns the PNG bytes of a blank 8 x 8 ARGB bitmap, used as a valid file for the malformed cases
// to damage.
std::vector<uint8_t> EncodedPng()
{
    Bitmap src(8, 8, PixelFormat32bppARGB);
    CLSID png;
    FindEncoder(L"image/png", png);
    IStream* out = SHCreateMemStream(nullptr, 0);
    src.Save(out, &png);
    ULONGLONG size = 0;
    out->GetSize(&size);
    std::vector<uint8_t> bytes(size);
    out->Seek(0, STREAM_SEEK_SET, nullptr);
    out->Read(bytes.data(), static_cast<ULONG>(size), nullptr);
    out->Release();
    return bytes;
}

// Builds a 54-byte BMP header, the 14-byte file header plus the 40-byte info header, followed by
// pixelBytes zero bytes. Only the signature, pixel offset, header size, width, height, planes and
// bit depth are filled; every other field stays zero.
std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint16_t bpp, uint32_t offBits, size_t pixelBytes)
{
    std::vector<uint8_t> b(54 + pixelBytes, 0);
    b[0] = 'B';
    b[1] = 'M';
    // Stores v little-endian, as BMP header fields are laid out.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(10, offBits);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<uint8_t>(bpp);
    return b;
}

TEST(ImageCodecs, MalformedInputsAreRefusedCleanly)
{
    const std::vector<uint8_t> png = EncodedPng();
    std::vector<uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
    std::vector<uint8_t> badCrc = png;
    // Byte 40 lies past the 8-byte signature and the 25-byte IHDR chunk. The header still parses,
    // and the damage falls in a later chunk.
    badCrc[40] ^= 0xFF;
    // In the 40000 x 1 case, 24 bpp needs exactly 120000 bytes, so only the width can cause the
    // refusal. In the 16 x 16 case, 768 bytes are needed but only 16 are supplied.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"noise", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"PNG cut in half", truncated},
        {"PNG with a damaged chunk", badCrc},
        {"BMP of absurd size", Bmp(1 << 30, 1 << 30, 24, 54, 16)},
        {"BMP wider than any drawing surface", Bmp(40000, 1, 24, 54, 120000)},
        {"BMP whose pixels lie past the end", Bmp(16, 16, 24, 54, 16)},
        {"BMP with an unknown depth", Bmp(4, 4, 7, 54, 64)},
        {"BMP with a negative width", Bmp(-4, 4, 24, 54, 64)},
        {"JPEG header only", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16}},
    };
    for (const auto& [name, bytes] : cases) {
        IStream* s = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
        std::unique_ptr<Bitmap> b(Bitmap::FromStream(s));
        s->Release();
        // Every malformed input must still yield a bitmap object, with a failing status and width
        // 0. A Graphics built on that bitmap must fail as well.
        EXPECT_NE(Ok, b->GetLastStatus()) << name;
        EXPECT_EQ(0u, b->GetWidth()) << name;
        Graphics g(b.get());
        EXPECT_NE(Ok, g.GetLastStatus()) << name;
    }
}

TEST(ImageCodecs, MissingFileIsAWin32Error)
{
    // FromFile returns an object even for a missing file. The failure shows in the object's status
    // and in the layer's last error.
    std::unique_ptr<Image> img(Image::FromFile(L"/nonexistent/folder/picture.png"));
    ASSERT_NE(nullptr, img);
    EXPECT_EQ(Win32Error, img->GetLastStatus());
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), platform::gdi::GetLastError());
}

} // namespace
