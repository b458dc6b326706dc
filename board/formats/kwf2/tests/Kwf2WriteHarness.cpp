/*
 * Writes the PNG fixtures that the write tests feed to the .kwf2 writers. One is a real one-colour
 * RGB picture encoded with libpng. The other is a header-only file whose size only its header
 * states. Both replace any file already at the given path.
 */
#include "Kwf2WriteHarness.h"
#include "testsupport/PngBytes.h"

#include <cstdio>
#include <fstream>
#include <png.h>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace kwf2write {

void WritePng(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height, std::uint32_t rgb)
{
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        throw std::runtime_error("cannot write " + file.string());
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. The structures and the file are released before
    // the error becomes an exception, so a failed write leaves no handle open.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw std::runtime_error("libpng failed");
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Every row is the same, so one row of width * 3 bytes is filled once and written height
    // times. For example, 0xff0000 gives the bytes ff 00 00 for each pixel.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    for (std::uint32_t x = 0; x < width; ++x) {
        row[x * 3] = static_cast<png_byte>(rgb >> 16);
        row[x * 3 + 1] = static_cast<png_byte>(rgb >> 8);
        row[x * 3 + 2] = static_cast<png_byte>(rgb);
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void WritePngHeader(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the caller reads it back.
    std::ofstream(file, std::ios::binary) << pngbytes::PngFile(width, height, '\x02', ""); // RGB
}

} // namespace kwf2write
