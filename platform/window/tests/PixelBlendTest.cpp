#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/window/PixelBlend.h"

namespace {

// One channel of premultiplied source-over as defined: rounded to nearest, kept to 255.
uint32_t ChannelOver(uint32_t s, uint32_t d, uint32_t sa)
{
    return std::min<uint32_t>(255, s + (d * (255 - sa) + 127) / 255);
}

uint32_t Pixel(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

}  // namespace

// Every source alpha against every channel value over every destination value, the four channels of a pixel each
// different, so that a carry or a stray bit between channels shows. Sources that are not validly premultiplied
// (a channel above alpha) are in it too: they must saturate, not wrap.
TEST(PixelBlend, EveryAlphaAndChannelValueGivesTheRoundedSaturatedBlend)
{
    int wrong = 0;
    for (uint32_t sa = 0; sa < 256; ++sa)
        for (uint32_t s = 0; s < 256; ++s)
            for (uint32_t d = 0; d < 256; ++d) {
                const uint32_t sr = s, sg = (s * 7) & 255, sb = (s * 13 + 5) & 255;
                const uint32_t da = d, dr = (d * 3) & 255, dg = (d * 5 + 1) & 255, db = (d * 11 + 9) & 255;
                const uint32_t src = Pixel(sa, sr, sg, sb), dst = Pixel(da, dr, dg, db);
                uint32_t expected = Pixel(ChannelOver(sa, da, sa), ChannelOver(sr, dr, sa), ChannelOver(sg, dg, sa),
                                          ChannelOver(sb, db, sa));
                // Left as they are: an opaque source, and nothing at all over the destination.
                if (sa == 255)
                    expected = src;
                else if (src == 0)
                    expected = dst;
                const uint32_t got = platform::window::detail::BlendOver(src, dst);
                if (got != expected && ++wrong <= 5)
                    ADD_FAILURE() << std::hex << src << " over " << dst << ": " << got << ", not " << expected;
            }
    EXPECT_EQ(wrong, 0);
}

// The row blend gives each pixel what BlendOver gives it: every source alpha and channel value over every
// destination value, in rows whose lengths leave every remainder after whole groups of four.
TEST(PixelBlend, RowBlendMatchesThePixelBlendForEveryValueAndRowLength)
{
    using platform::window::detail::BlendOver;
    using platform::window::detail::BlendRowOver;
    int wrong = 0;
    std::vector<uint32_t> src, dst, expected;
    for (uint32_t sa = 0; sa < 256; ++sa) {
        src.clear();
        dst.clear();
        for (uint32_t s = 0; s < 256; ++s)
            for (uint32_t d = 0; d < 256; ++d) {
                src.push_back(Pixel(sa, s, (s * 7) & 255, (s * 13 + 5) & 255));
                dst.push_back(Pixel(d, (d * 3) & 255, (d * 5 + 1) & 255, (d * 11 + 9) & 255));
            }
        expected.resize(dst.size());
        for (size_t i = 0; i < dst.size(); ++i)
            expected[i] = BlendOver(src[i], dst[i]);
        // Rows of 1 to 7 pixels, one after another, then the rest in one row.
        size_t at = 0;
        for (int n = 1; n <= 7; ++n) {
            BlendRowOver(src.data() + at, dst.data() + at, n);
            at += static_cast<size_t>(n);
        }
        BlendRowOver(src.data() + at, dst.data() + at, static_cast<int>(dst.size() - at));
        for (size_t i = 0; i < dst.size(); ++i)
            if (dst[i] != expected[i] && ++wrong <= 5)
                ADD_FAILURE() << std::hex << src[i] << " over pixel " << std::dec << i << ": " << std::hex << dst[i]
                              << ", not " << expected[i];
    }
    EXPECT_EQ(wrong, 0);
}
