// A whole, valid PNG of a few kilobytes that declares a huge picture: the hostile file of the picture budget
// tests. Header-only; the test links zlib.
#pragma once

#include <cstdint>
#include <string>
#include <zlib.h>

namespace slwtest {

namespace hugepng {

inline void PutBe32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

inline void PutChunk(std::string& out, const char* type, const std::string& body)
{
    PutBe32(out, static_cast<uint32_t>(body.size()));
    const std::string typed = std::string(type, 4) + body;
    out += typed;
    PutBe32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                             static_cast<uInt>(typed.size()))));
}

} // namespace hugepng

// A one-bit grey PNG of w x h black pixels: its rows compress to almost nothing. Empty when zlib fails.
inline std::string TinyHugePng(uint32_t w, uint32_t h)
{
    using namespace hugepng;
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    PutBe32(ihdr, w);
    PutBe32(ihdr, h);
    ihdr += std::string("\x01\x00\x00\x00\x00", 5); // depth 1, grey, deflate, no filter, not interlaced
    PutChunk(png, "IHDR", ihdr);
    const std::string rows(static_cast<size_t>((w + 7) / 8 + 1) * h, '\0');
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
                  static_cast<uLong>(rows.size()), 9) != Z_OK)
        return {};
    packed.resize(size);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    return png;
}

} // namespace slwtest
