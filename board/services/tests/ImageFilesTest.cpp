// Picture files into and out of CDIBs, encoder lookup, safe replacement of the user's file, PNG resources.
#include "board/services/ImageFiles.h"

#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Resources.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>

using namespace Gdiplus;
namespace fs = std::filesystem;

namespace {

// Gives each test its own new temporary folder, so the file-count and leftover-file checks see
// only what that test wrote.
class ImageFilesTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string t = testing::TempDir() + "slw-imagefiles-XXXXXX";
        // mkdtemp replaces the trailing XXXXXX inside the string's own buffer and returns null on
        // failure, so after this line t holds the name of the folder it created.
        ASSERT_NE(nullptr, mkdtemp(t.data()));
        m_dir = t;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps teardown from throwing when the folder is already gone or
        // cannot be fully removed.
        fs::remove_all(m_dir, ec);
    }
    // Joins a name, which may contain subfolders, onto the test folder and converts it to the wide
    // path the picture functions take.
    std::wstring Path(const char* name) const { return PathToWide(m_dir / name); }

    // Writes a picture of the given size through the layer; its pixel (1, 1) is `marker`.
    void WritePicture(const char* name, int w, int h, PixelFormat format, const wchar_t* mime, ARGB marker)
    {
        Bitmap bmp(w, h, format);
        Graphics g(&bmp);
        // Every pixel except (1, 1) gets 0xFF336699, so checks away from the marker can expect
        // that exact value after scaling.
        SolidBrush fill(Color(0xFF336699));
        g.FillRectangle(&fill, 0, 0, w, h);
        bmp.SetPixel(1, 1, Color(marker));
        CLSID clsid;
        // The encoder comes from the lookup under test, so a failed lookup stops the helper before
        // any file is written.
        ASSERT_TRUE(GetEncoderClsid(mime, &clsid));
        ASSERT_EQ(Ok, bmp.Save(Path(name).c_str(), &clsid));
    }

    std::string Read(const char* name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        // Reads the whole file as raw bytes. The extra parentheses stop the line from being parsed
        // as a function declaration.
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    size_t FileCount() const
    {
        // Counts only the entries directly in the test folder. Used to prove that a failed save
        // leaves no temporary file behind.
        return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }

    fs::path m_dir;
};

// Assumes rows of exactly m_nWidth * 4 bytes with row 0 stored first, which is the layout of a
// top-down 32-bit DIB. The bytes are copied rather than cast, so the read does not depend on
// alignment.
uint32_t TopDownPixel(const CDIB& d, int x, int y)
{
    uint32_t v;
    std::memcpy(&v, d.m_pBits + (static_cast<size_t>(y) * d.m_nWidth + x) * 4, 4);
    return v;
}

TEST_F(ImageFilesTest, FitShrinksKeepingProportionsAndNeverEnlarges)
{
    WritePicture("wide.png", 2000, 1000, PixelFormat24bppRGB, L"image/png", 0xFF000000u);
    WritePicture("small.png", 640, 480, PixelFormat24bppRGB, L"image/png", 0xFF000000u);
    // Wide 2000x1000 in a 1000x1000 box scales by 0.5 to 1000x500. Small 640x480 already fits and
    // stays as it is, because fitting never enlarges. Without fit the requested 100x50 is used
    // exactly. 640x480 in a 320-wide box scales by 0.5 to 320x240.
    struct Case {
        const char* file;
        BOOL fit;
        int w, h;
        int wantW, wantH;
    } cases[] = {
        {"wide.png", TRUE, 1000, 1000, 1000, 500},
        {"small.png", TRUE, 1000, 1000, 640, 480},
        {"small.png", FALSE, 100, 50, 100, 50},
        {"small.png", TRUE, 320, 1000, 320, 240},
    };
    for (const Case& c : cases) {
        CDIB dib;
        int alpha = 0;
        ASSERT_TRUE(LoadImageFileToDib(Path(c.file).c_str(), dib, c.fit, c.w, c.h, &alpha)) << c.file;
        EXPECT_EQ(c.wantW, dib.m_nWidth) << c.file;
        EXPECT_EQ(c.wantH, dib.m_nHeight) << c.file;
        // A negative biHeight marks a top-down DIB, which is the layout TopDownPixel relies on.
        EXPECT_EQ(-c.wantH, dib.m_bmi.bmiHeader.biHeight); // top-down
        // The centre pixel lies far from the marker at (1, 1), so even after resampling it must
        // keep the exact fill colour.
        EXPECT_EQ(0xFF336699u, TopDownPixel(dib, dib.m_nWidth / 2, dib.m_nHeight / 2));
    }
}

TEST_F(ImageFilesTest, AlphaFlagIsSetForAlphaPicturesAndNeverCleared)
{
    WritePicture("alpha.png", 4, 4, PixelFormat32bppARGB, L"image/png", 0x80204060u);
    WritePicture("plain.jpg", 4, 4, PixelFormat24bppRGB, L"image/jpeg", 0xFF000000u);
    CDIB dib;
    int flag = 0;
    ASSERT_TRUE(LoadImageFileToDib(Path("alpha.png").c_str(), dib, TRUE, 100, 100, &flag));
    EXPECT_EQ(1, flag);
    // The straight alpha of the file arrives in the picture's bytes.
    EXPECT_EQ(0x80204060u, TopDownPixel(dib, 1, 1));
    EXPECT_EQ(0xFF336699u, TopDownPixel(dib, 2, 2));

    flag = 0;
    ASSERT_TRUE(LoadImageFileToDib(Path("plain.jpg").c_str(), dib, TRUE, 100, 100, &flag));
    EXPECT_EQ(0, flag);
    // JPEG stores no alpha, so the loaded fourth byte must be fully opaque.
    EXPECT_EQ(0xFFu, TopDownPixel(dib, 2, 2) >> 24);
    // The flag is set to 1 before an opaque load, showing that the loader only ever sets the flag
    // and never clears it.
    flag = 1;
    ASSERT_TRUE(LoadImageFileToDib(Path("plain.jpg").c_str(), dib, TRUE, 100, 100, &flag));
    EXPECT_EQ(1, flag);
}

TEST_F(ImageFilesTest, OpaquePicturesAtTheirOwnSizeReadAsDrawingThemWould)
{
    // Noisy pixels in every opaque kind the layer writes; each load must equal drawing the decoded picture.
    struct Case {
        const char* file;
        PixelFormat format;
        const wchar_t* mime;
        int w, h;
    } cases[] = {
        {"rgb.png", PixelFormat24bppRGB, L"image/png", 37, 23},
        {"rgbx.png", PixelFormat32bppRGB, L"image/png", 16, 9},
        {"photo.jpg", PixelFormat24bppRGB, L"image/jpeg", 33, 17},
        {"plain.bmp", PixelFormat24bppRGB, L"image/bmp", 5, 7},
        {"one.png", PixelFormat24bppRGB, L"image/png", 1, 1},
    };
    for (const Case& c : cases) {
        {
            Bitmap bmp(c.w, c.h, c.format);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    bmp.SetPixel(x, y, Color(0xFF000000u | ((x * 0x3F1u) ^ (y * 0x10101u) ^ 0x5A3C96u)));
            CLSID clsid;
            ASSERT_TRUE(GetEncoderClsid(c.mime, &clsid));
            ASSERT_EQ(Ok, bmp.Save(Path(c.file).c_str(), &clsid)) << c.file;
        }
        CDIB drawn;
        {
            // The reference is the file decoded by GDI+ and drawn 1:1 into a new 32-bit CDIB. Each
            // load below must match it byte for byte.
            std::unique_ptr<Bitmap> decoded(Bitmap::FromFile(Path(c.file).c_str()));
            ASSERT_EQ(Ok, decoded->GetLastStatus()) << c.file;
            drawn.Create(c.w, c.h, 32);
            Graphics g(drawn.m_hDC);
            g.DrawImage(decoded.get(), Rect(0, 0, c.w, c.h), 0, 0, c.w, c.h, UnitPixel);
        }
        // When the requested size equals the picture's own size, fitting and stretching must both
        // leave the pixels untouched.
        for (BOOL fit : {TRUE, FALSE}) {
            CDIB dib;
            int alpha = 0;
            ASSERT_TRUE(LoadImageFileToDib(Path(c.file).c_str(), dib, fit, c.w, c.h, &alpha)) << c.file;
            EXPECT_EQ(0, alpha) << c.file;
            ASSERT_EQ(c.w, dib.m_nWidth) << c.file;
            ASSERT_EQ(c.h, dib.m_nHeight) << c.file;
            // The rows are compared as one block of w*h*4 bytes, which holds because both DIBs are
            // 32-bit with no row padding.
            EXPECT_EQ(0, std::memcmp(drawn.m_pBits, dib.m_pBits, static_cast<size_t>(c.w) * c.h * 4)) << c.file;
        }
    }
}

TEST_F(ImageFilesTest, UnreadableFileLeavesTheTargetAlone)
{
    CDIB dib;
    dib.Create(3, 3, 32);
    // The known value and the recorded buffer address reveal any write to, or reallocation of, the
    // target during a failed load.
    reinterpret_cast<uint32_t*>(dib.m_pBits)[0] = 0xCAFEBABEu;
    BYTE* before = dib.m_pBits;
    // Plain text under a .png name, so failure must come from decoding and not from the extension.
    std::ofstream(m_dir / "junk.png") << "this is not a picture";
    int flag = 0;
    EXPECT_FALSE(LoadImageFileToDib(Path("junk.png").c_str(), dib, TRUE, 10, 10, &flag));
    EXPECT_FALSE(LoadImageFileToDib(Path("missing.png").c_str(), dib, TRUE, 10, 10, &flag));
    EXPECT_EQ(before, dib.m_pBits);
    EXPECT_EQ(0xCAFEBABEu, reinterpret_cast<uint32_t*>(dib.m_pBits)[0]);
    EXPECT_EQ(0, flag);
}

TEST_F(ImageFilesTest, ATargetNoBitmapCanHoldIsAFailure)
{
    // A document's page size decides the size of a stretched background; one beyond any bitmap must not come back
    // as a loaded picture without pixels.
    WritePicture("plain.png", 4, 4, PixelFormat24bppRGB, L"image/png", 0xFF00FF00);
    WritePicture("alpha.png", 4, 4, PixelFormat32bppARGB, L"image/png", 0x8000FF00);
    for (const char* file : {"plain.png", "alpha.png"}) {
        CDIB dib;
        int flag = 0;
        // 40000 x 40000 pixels at 4 bytes each is 6.4 billion bytes, beyond any bitmap. The load
        // must fail and leave no pixel buffer.
        EXPECT_FALSE(LoadImageFileToDib(Path(file).c_str(), dib, FALSE, 40000, 40000, &flag)) << file;
        EXPECT_EQ(dib.m_pBits, nullptr) << file;
        // Reusing the same CDIB shows that the failed load does not block a normal one. Without
        // fit, the width is the requested 40.
        EXPECT_TRUE(LoadImageFileToDib(Path(file).c_str(), dib, FALSE, 40, 30, &flag)) << file;
        ASSERT_NE(dib.m_pBits, nullptr) << file;
        EXPECT_EQ(dib.m_nWidth, 40) << file;
    }
}

TEST_F(ImageFilesTest, SavedPicturesLoadBackWithTheirPixels)
{
    CDIB dib;
    dib.Create(8, 8, 32);
    for (int i = 0; i < 64; ++i)
        reinterpret_cast<uint32_t*>(dib.m_pBits)[i] = 0xFF102030u;
    // Index 9 is row 1 times 8 columns plus column 1.
    reinterpret_cast<uint32_t*>(dib.m_pBits)[9] = 0x40AABBCCu; // straight alpha, row 1 column 1

    // Saving with alpha keeps the straight fourth byte, so the reload sets the flag and returns
    // 0x40AABBCC unchanged.
    ASSERT_EQ(0, SaveDibAsImage(Path("out.png").c_str(), L"image/png", dib, TRUE));
    CDIB back;
    int flag = 0;
    ASSERT_TRUE(LoadImageFileToDib(Path("out.png").c_str(), back, TRUE, 100, 100, &flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(0x40AABBCCu, TopDownPixel(back, 1, 1));
    EXPECT_EQ(0xFF102030u, TopDownPixel(back, 5, 5));

    ASSERT_EQ(0, SaveDibAsImage(Path("out.bmp").c_str(), L"image/bmp", dib, FALSE));
    ASSERT_TRUE(LoadImageFileToDib(Path("out.bmp").c_str(), back, TRUE, 100, 100, &flag));
    EXPECT_EQ(0xFF102030u, TopDownPixel(back, 5, 5));
    EXPECT_EQ(0xFFAABBCCu, TopDownPixel(back, 1, 1)); // without alpha the fourth byte is not kept

    // A bottom-up picture saved without alpha keeps its orientation.
    CDIB up;
    up.Create(2, -2, 32);
    // GDI's SetPixel at (0, 0) writes the top row as the DC sees it. The reload must show red at
    // top-down (0, 0), so the rows must not be flipped on save.
    SetPixel(up.m_hDC, 0, 0, RGB(255, 0, 0));
    ASSERT_EQ(0, SaveDibAsImage(Path("up.png").c_str(), L"image/png", up, FALSE));
    ASSERT_TRUE(LoadImageFileToDib(Path("up.png").c_str(), back, TRUE, 100, 100, &flag));
    EXPECT_EQ(0xFFFF0000u, TopDownPixel(back, 0, 0));
}

TEST_F(ImageFilesTest, EncoderLookupByMimeType)
{
    CLSID png, upper, jpeg;
    // Lookup ignores case and must match the whole type: "image/pn" is a prefix of a known type
    // and still fails.
    EXPECT_TRUE(GetEncoderClsid(L"image/png", &png));
    EXPECT_TRUE(GetEncoderClsid(L"IMAGE/PNG", &upper));
    EXPECT_TRUE(png == upper);
    EXPECT_TRUE(GetEncoderClsid(L"image/jpeg", &jpeg));
    EXPECT_FALSE(png == jpeg);
    CLSID untouched{};
    EXPECT_FALSE(GetEncoderClsid(L"image/x-unknown", &untouched));
    EXPECT_FALSE(GetEncoderClsid(L"image/pn", &untouched));

    CDIB dib;
    dib.Create(2, 2, 32);
    // An unknown type fails with -1 before any file is created.
    EXPECT_EQ(-1, SaveDibAsImage(Path("never.xyz").c_str(), L"image/x-unknown", dib, FALSE));
    EXPECT_FALSE(fs::exists(m_dir / "never.xyz"));
    EXPECT_EQ(0, SaveDibAsImage(Path("caps.png").c_str(), L"Image/PNG", dib, FALSE));
    EXPECT_TRUE(fs::exists(m_dir / "caps.png"));
}

TEST_F(ImageFilesTest, FailedSavesKeepThePreviousFile)
{
    CDIB dib;
    dib.Create(16, 16, 32);
    // The first successful save sets up the bytes that every failed save below must leave in
    // place.
    ASSERT_EQ(0, SaveDibAsImage(Path("keep.png").c_str(), L"image/png", dib, TRUE));
    const std::string before = Read("keep.png");
    ASSERT_FALSE(before.empty());
    // Turns all 16*16 = 256 pixels white, so any save that gets through would change the file's
    // bytes.
    for (uint32_t* p = reinterpret_cast<uint32_t*>(dib.m_pBits); p != reinterpret_cast<uint32_t*>(dib.m_pBits) + 256;
         ++p)
        *p = 0xFFFFFFFFu;

    struct Case {
        const char* fault;
        int want;
    } cases[] = {{"stream-write", -2}, {"atomic-commit", -1}};
    for (const Case& c : cases) {
        // The named fault is armed for this iteration. The final save at the end of the test
        // expects no fault to be active any more.
        platform::fault::ScopedFault fault(c.fault);
        EXPECT_EQ(c.want, SaveDibAsImage(Path("keep.png").c_str(), L"image/png", dib, TRUE)) << c.fault;
        EXPECT_EQ(before, Read("keep.png")) << c.fault;
        EXPECT_EQ(1u, FileCount()) << c.fault << ": no temporary file may stay behind";
    }
    // A target inside a missing folder fails with -1.
    EXPECT_EQ(-1, SaveDibAsImage(PathToWide(m_dir / "no-such-folder" / "x.png").c_str(), L"image/png", dib, TRUE));
    CDIB empty;
    // A CDIB that was never created has no pixels. Saving it fails and creates no file.
    EXPECT_EQ(-1, SaveDibAsImage(Path("empty.png").c_str(), L"image/png", empty, TRUE));
    EXPECT_FALSE(fs::exists(m_dir / "empty.png"));

    // Once the disk has room again the save replaces the file.
    EXPECT_EQ(0, SaveDibAsImage(Path("keep.png").c_str(), L"image/png", dib, TRUE));
    EXPECT_NE(before, Read("keep.png"));
}

TEST_F(ImageFilesTest, PngResourcesByIdFromTheResourceFolder)
{
    // The resource root is a process-wide setting, so it is saved here and set back at the end of
    // the test.
    const fs::path saved = platform::gdi::GetResourceRoot();
    fs::create_directories(m_dir / "res" / "png");
    platform::gdi::SetResourceRoot(m_dir / "res");
    // The name is joined under the test folder, placing the file at res/png/441.png, where
    // resource id 441 is looked up.
    WritePicture("res/png/441.png", 6, 32, PixelFormat32bppARGB, L"image/png", 0x7F010203u);
    std::ofstream(m_dir / "res" / "png" / "442.png") << "broken";

    Bitmap* bmp = nullptr;
    ASSERT_TRUE(LoadPngResource(441, &bmp));
    std::unique_ptr<Bitmap> own(bmp);
    EXPECT_EQ(6u, bmp->GetWidth());
    EXPECT_EQ(32u, bmp->GetHeight());
    Color c;
    bmp->GetPixel(1, 1, &c);
    EXPECT_EQ(0x7F010203u, c.GetValue());

    // A non-null dummy pointer shows whether the out parameter is written. An unknown or negative
    // id leaves it alone, while a broken file for a known id sets it to null.
    auto* sentinel = reinterpret_cast<Bitmap*>(0x1);
    Bitmap* out = sentinel;
    EXPECT_FALSE(LoadPngResource(999, &out));
    EXPECT_EQ(sentinel, out);
    EXPECT_FALSE(LoadPngResource(-5, &out));
    EXPECT_EQ(sentinel, out);
    EXPECT_FALSE(LoadPngResource(442, &out));
    EXPECT_EQ(nullptr, out);
    platform::gdi::SetResourceRoot(saved);
}

} // namespace
