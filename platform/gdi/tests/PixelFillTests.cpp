// The pixel fill sets every pixel of the run, whatever its length against the first block and its doublings, and
// nothing past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gdi/PixelFill.h"

namespace {

TEST(PixelFill, SetsExactlyTheRunForLengthsAroundEveryBlockBoundary)
{
    const size_t lengths[] = {0, 1, 2, 63, 64, 65, 127, 128, 129, 1000, 4097, 1280 * 800, 1280 * 800 + 3};
    constexpr uint32_t kGuard = 0xDEADBEEFu;
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        std::vector<uint32_t> pixels(n + 2, kGuard);
        platform::gdi::FillPixels(pixels.data() + 1, n, 0x01000000u);
        EXPECT_EQ(pixels.front(), kGuard);
        EXPECT_EQ(pixels.back(), kGuard);
        EXPECT_EQ(static_cast<size_t>(std::count(pixels.begin() + 1, pixels.end() - 1, 0x01000000u)), n);
    }
}

}  // namespace
