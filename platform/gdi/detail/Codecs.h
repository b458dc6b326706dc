// Picture file formats: PNG (libpng), JPEG (libjpeg-turbo) and BMP (our own reader and writer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gdi::codec {

// Straight (not premultiplied) pixels as 0xAARRGGBB words, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    // Whether the file carried transparency (an alpha channel, a transparent palette entry or an alpha mask).
    bool hasAlpha = false;
    std::vector<uint32_t> pixels;
};

enum class Format { Png, Jpeg, Bmp };

// Largest picture accepted from a file: a bound on the memory a crafted header can ask for.
inline constexpr long long kMaxPixels = 1LL << 27;

// Recognises the format by its signature and decodes. False for unknown or damaged data.
bool Decode(const uint8_t* data, size_t size, Picture& out);
bool DecodePng(const uint8_t* data, size_t size, Picture& out);
bool DecodeJpeg(const uint8_t* data, size_t size, Picture& out);
bool DecodeBmp(const uint8_t* data, size_t size, Picture& out);

// Encodes; `withAlpha` keeps the alpha channel where the format has one. `quality` is for JPEG (0..100).
bool Encode(Format format, const Picture& picture, bool withAlpha, int quality, std::vector<uint8_t>& out);

} // namespace platform::gdi::codec
