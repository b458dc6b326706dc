// Premultiplied "source over" of one 32-bit pixel, as the screen composes layered windows.
#pragma once

#include <cstdint>

namespace platform::window::detail {

// Each channel is s + d * (255 - sa) / 255, rounded to nearest and kept to 255. Composing the screen does this for
// every pixel of every window in the area, so two channels go at once: 16 bits a channel, where d * (255 - sa) + 127
// never carries into the next one and t / 255 is (t + 1 + (t >> 8)) >> 8 for every t that occurs.
inline uint32_t BlendOver(uint32_t src, uint32_t dst)
{
    const uint32_t sa = src >> 24;
    if (sa == 255)
        return src;
    if (sa == 0 && (src & 0xFFFFFF) == 0)
        return dst;
    const uint32_t k = 255 - sa;
    auto lanes = [k](uint32_t d, uint32_t s) {
        uint32_t t = d * k + 0x007F007Fu;
        t = ((t + ((t >> 8) & 0x00FF00FFu) + 0x00010001u) >> 8) & 0x00FF00FFu;
        t += s;  // at most 510 a channel
        const uint32_t over = t & 0x01000100u;  // the channels past 255
        return (t | (over - (over >> 8))) & 0x00FF00FFu;
    };
    const uint32_t blueRed = lanes(dst & 0x00FF00FFu, src & 0x00FF00FFu);
    const uint32_t greenAlpha = lanes((dst >> 8) & 0x00FF00FFu, (src >> 8) & 0x00FF00FFu);
    return blueRed | (greenAlpha << 8);
}

}  // namespace platform::window::detail
