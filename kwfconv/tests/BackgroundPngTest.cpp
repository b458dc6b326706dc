// The white background image, read back with libpng.
#include "kwfconv/BackgroundPng.h"

#include "testsupport/KwfTestUtil.h"
#include "platform/base/FaultInjection.h"

#include <gtest/gtest.h>
#include <png.h>

using namespace kwfconv;
namespace fs = std::filesystem;

namespace {

// The image properties libpng reports. ok stays false when the file cannot be opened or libpng
// fails while reading, and the defaults of -1 mean a value was never read.
struct Decoded {
    bool ok = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colorType = -1;
    int bitDepth = 0;
    int interlace = -1;
    bool allWhite = false;
};

Decoded Decode(const fs::path& file)
{
    Decoded d;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return d;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row;
    // On a read error libpng jumps back here with a non-zero value, which skips the whole block
    // and leaves ok false.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        d.width = png_get_image_width(png, info);
        d.height = png_get_image_height(png, info);
        d.colorType = png_get_color_type(png, info);
        d.bitDepth = png_get_bit_depth(png, info);
        d.interlace = png_get_interlace_type(png, info);
        row.resize(png_get_rowbytes(png, info));
        d.allWhite = true;
        for (png_uint_32 y = 0; y < d.height; ++y) {
            png_read_row(png, row.data(), nullptr);
            // Every byte of every row must be 255, which for 8-bit RGBA means white and fully
            // opaque.
            for (png_byte b : row)
                d.allWhite = d.allWhite && b == 255;
        }
        png_read_end(png, nullptr);
        d.ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return d;
}

} // namespace

TEST(BackgroundPng, FullPageIsWhiteOpaqueRgba)
{
    kwftest::TempFolder dir;
    const fs::path file = dir.path() / "background.png";
    // The old content checks that an existing file is replaced, not kept or appended to.
    kwftest::WriteFile(file, "old content that must be replaced");
    ASSERT_EQ((PageSize{1920, 1080}.WriteBlankBackgroundPng(file, 0)), 0);
    const Decoded d = Decode(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 1920U);
    EXPECT_EQ(d.height, 1080U);
    EXPECT_EQ(d.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(d.bitDepth, 8);
    EXPECT_EQ(d.interlace, PNG_INTERLACE_NONE);
    EXPECT_TRUE(d.allWhite);
}

TEST(BackgroundPng, RefusesSizesAndKindsOutsideTheRangeWithoutAFile)
{
    kwftest::TempFolder dir;
    const fs::path file = dir.path() / "background.png";
    struct Case {
        int width;
        int height;
        int kind;
        int expected;
    };
    // From these cases, any size from 1x1 to 1920x1080 with kind 0 succeeds, and a zero, negative
    // or larger size, or kind 1, gives -1.
    const Case cases[] = {
        {1, 1, 0, 0},        {0, 1080, 0, -1},    {1921, 1080, 0, -1}, {1920, 0, 0, -1},
        {1920, 1081, 0, -1}, {1920, 1080, 1, -1}, {-1, 5, 0, -1},
    };
    for (const Case& c : cases) {
        // Removing the file first makes the existence check reflect only the current call.
        fs::remove(file);
        EXPECT_EQ((PageSize{c.width, c.height}.WriteBlankBackgroundPng(file, c.kind)), c.expected)
            << c.width << "x" << c.height << " kind " << c.kind;
        EXPECT_EQ(fs::exists(file), c.expected == 0);
        if (c.expected == 0) {
            const Decoded d = Decode(file);
            EXPECT_TRUE(d.ok && d.width == 1U && d.height == 1U && d.allWhite);
        }
    }
}

TEST(BackgroundPng, FailedWriteLeavesNoPartialFile)
{
    kwftest::TempFolder dir;
    // A parent folder that does not exist makes the write fail with -1.
    EXPECT_EQ((PageSize{1920, 1080}.WriteBlankBackgroundPng(dir.path() / "missing" / "background.png", 0)), -1);
    const fs::path file = dir.path() / "background.png";
    {
        // While the injected failure is in scope the write fails, and the file it started must not
        // remain afterwards.
        platform::fault::ScopedFault full("kwfconv-png-write", 3);
        EXPECT_EQ((PageSize{1920, 1080}.WriteBlankBackgroundPng(file, 0)), -1);
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST(BackgroundPng, RasterChecks)
{
    Raster empty;
    EXPECT_EQ(FillWhiteOpaque(empty), -1);
    // Two rows that each hold no bytes, which FillWhiteOpaque rejects just as it rejects a raster
    // with no rows.
    Raster emptyRow(2);
    EXPECT_EQ(FillWhiteOpaque(emptyRow), -1);
    kwftest::TempFolder dir;
    // One row of three bytes is too short for a 1x1 8-bit RGBA image, which needs four, so the
    // write fails and creates no file.
    Raster threeBytes(1, std::vector<std::uint8_t>(3, 0));
    EXPECT_EQ((PageSize{1, 1}.WritePngFile(dir.path() / "x.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, threeBytes)), -1);
    EXPECT_FALSE(fs::exists(dir.path() / "x.png"));
}
