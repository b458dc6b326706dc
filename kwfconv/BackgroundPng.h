// The white page background that every converted page names as background.png.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kwfconv {

// Rows top first, each width x 4 bytes of red, green, blue and alpha.
using Raster = std::vector<std::vector<std::uint8_t>>;

// 0, or -1 when the raster has no row or its first row is empty.
int FillWhiteOpaque(Raster& raster);

struct PageSize {
    int width = 0;
    int height = 0;

    // Kind 0 (white, opaque) at 1..1920 x 1..1080 pixels; 0 on success, -1 with no file left behind on failure.
    int WriteBlankBackgroundPng(const std::filesystem::path& path, int kind) const;
    // An 8-bit RGBA PNG through libpng; any failure after the file was opened removes it.
    int WritePngFile(const std::filesystem::path& path, int colorType, int bitDepth, const Raster& raster) const;
};

} // namespace kwfconv
