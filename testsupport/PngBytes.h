// PNG files put together byte by byte, for tests and benchmarks that need a picture file with a chosen header or
// an already deflated body (no libpng in between).
#pragma once

#include <cstdint>
#include <string>
#include <zlib.h>

namespace pngbytes {

inline void PutBig32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xff);
    }
}

// One chunk: length, type, data and the CRC of type and data.
inline void PutChunk(std::string& out, const char* type, const std::string& data)
{
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutBig32(out, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A whole file of 8-bit samples: signature, IHDR with the colour type, one IDAT holding idat, IEND.
inline std::string PngFile(std::uint32_t width, std::uint32_t height, char colourType, const std::string& idat)
{
    std::string ihdr;
    PutBig32(ihdr, width);
    PutBig32(ihdr, height);
    ihdr += std::string{'\x08', colourType, '\x00', '\x00', '\x00'};
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", "");
    return png;
}

} // namespace pngbytes
