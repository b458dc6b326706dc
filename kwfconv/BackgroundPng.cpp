/*
 * Writes PNG files with libpng, the first being a blank white, fully opaque RGBA page background
 * built as a raster of byte rows. That raster goes to a general writer, which copies it into its
 * own row buffers and then makes libpng's calls inside a setjmp frame. Any libpng error, including
 * a failed or fault-injected disk write, comes back as a false return. The caller then releases
 * the libpng structures and the file, and removes the partly written file.
 */
#include "kwfconv/BackgroundPng.h"

#include "platform/base/FaultInjection.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <png.h>

namespace kwfconv {

int FillWhiteOpaque(Raster& raster)
{
    // Only the first row is checked, but every row present is filled, so each RGBA pixel becomes
    // 255, 255, 255, 255.
    if (raster.empty() || raster.front().empty())
        return -1;
    for (auto& row : raster)
        std::fill(row.begin(), row.end(), std::uint8_t{255});
    return 0;
}

int PageSize::WriteBlankBackgroundPng(const std::filesystem::path& path, int kind) const
{
    // The size is checked before allocating: at most 1920 x 1080 pixels at 4 bytes each, which is
    // 8,294,400 bytes of rows.
    if (width < 1 || width > 1920 || height < 1 || height > 1080)
        return -1;
    Raster raster;
    // A failed allocation returns -1 before any file is opened, so nothing is left on disk.
    try {
        raster.assign(static_cast<std::size_t>(height), std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 4));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (kind != 0)
        return -1;
    if (FillWhiteOpaque(raster) != 0)
        return -1;
    return WritePngFile(path, PNG_COLOR_TYPE_RGB_ALPHA, 8, raster);
}

namespace {

// Everything libpng's error path has to release. Plain data only: libpng leaves by longjmp, which must not skip
// C++ destructors.
struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
};

// Reports write errors through libpng's own error path, so that a full disk ends like any libpng error.
void WriteData(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (platform::fault::ShouldFail("kwfconv-png-write") || std::fwrite(data, 1, length, file) != length)
        png_error(png, "write error");
}

void FlushData(png_structp png)
{
    if (std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png))) != 0)
        png_error(png, "flush error");
}

// Returns false when libpng reported an error; the structures and the file stay for the caller to release.
bool WriteRows(PngWrite& w, png_uint_32 width, png_uint_32 height, int bitDepth, int colorType, png_bytepp rows)
{
    // setjmp has to be in this frame, which stays live for every libpng call below. A png_error
    // from WriteData or FlushData jumps back here with a non-zero value, and the function returns
    // false.
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_set_write_fn(w.png, w.file, WriteData, FlushData);
    png_set_IHDR(w.png, w.info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    png_write_image(w.png, rows);
    png_write_end(w.png, nullptr);
    return true;
}

} // namespace

int PageSize::WritePngFile(const std::filesystem::path& path, int colorType, int bitDepth, const Raster& raster) const
{
    // The first row must hold exactly width*4 bytes and there must be at least height rows. Rows
    // past height are never written.
    if (raster.empty() || raster.front().empty() || width < 1 || height < 1 ||
        raster.front().size() != static_cast<std::size_t>(width) * 4 ||
        raster.size() < static_cast<std::size_t>(height))
        return -1;

    // Row buffers of the first row's length, made before libpng may jump.
    const std::size_t rowBytes = raster.front().size();
    std::vector<std::vector<std::uint8_t>> rows;
    std::vector<png_bytep> rowPointers;
    try {
        rows.reserve(static_cast<std::size_t>(height));
        // Each row is copied into a zero-filled buffer of the first row's length, so a shorter row
        // is padded and a longer one cut. With width 2 (8 bytes), a 5-byte row gets 3 zero bytes
        // at its end.
        for (int y = 0; y < height; ++y) {
            std::vector<std::uint8_t> row(rowBytes, 0);
            std::copy_n(raster[static_cast<std::size_t>(y)].begin(),
                        std::min(rowBytes, raster[static_cast<std::size_t>(y)].size()), row.begin());
            rows.push_back(std::move(row));
            rowPointers.push_back(rows.back().data());
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }

    PngWrite w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png)
        return -1;
    w.info = png_create_info_struct(w.png);
    if (!w.info) {
        png_destroy_write_struct(&w.png, nullptr);
        return -1;
    }
    w.file = std::fopen(path.c_str(), "wb");
    if (!w.file) {
        png_destroy_write_struct(&w.png, &w.info);
        return -1;
    }
    bool ok = WriteRows(w, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colorType,
                        rowPointers.data());
    // The structures are destroyed before the file is closed. A failed fclose also counts as
    // failure, since buffered bytes may not have reached the disk.
    png_destroy_write_struct(&w.png, &w.info);
    ok = (std::fclose(w.file) == 0) && ok;
    if (!ok) {
        std::remove(path.c_str());
        return -1;
    }
    return 0;
}

} // namespace kwfconv
