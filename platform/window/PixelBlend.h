// Premultiplied "source over" of one 32-bit pixel, as the screen composes layered windows.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// BlendOver of `n` source pixels over as many destination pixels, in place; the same result for every pixel.
// Where the processor has 16-bit vector lanes, four pixels go at once: d * (255 - sa) + 127 and its rounding step
// stay within 16 bits, and the byte-saturating add keeps each channel to 255.
inline void BlendRowOver(const uint32_t* src, uint32_t* dst, int n)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    const __m128i half = _mm_set1_epi16(127);
    const __m128i one = _mm_set1_epi16(1);
    auto lanes = [&](__m128i d, __m128i k) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, k), half);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), one), 8);
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        __m128i k = _mm_sub_epi32(full, _mm_srli_epi32(s, 24));
        k = _mm_or_si128(k, _mm_slli_epi32(k, 16));  // 255 - sa in both 16-bit halves of each pixel
        const __m128i lo = lanes(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(k, k));
        const __m128i hi = lanes(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(k, k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_adds_epu8(_mm_packus_epi16(lo, hi), s));
    }
#endif
    for (; x < n; ++x)
        dst[x] = BlendOver(src[x], dst[x]);
}

}  // namespace platform::window::detail
