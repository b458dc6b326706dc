// The size a picture file declares, read from its header without decoding: each format as the layer writes it,
// a top-down BMP, and headers cut short or damaged.
#include "platform/gdi/PictureSize.h"
#include "platform/gdi/detail/Codecs.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace platform::gdi;

TEST(PictureSize, EveryFormatDeclaresItsSizeAndCutHeadersDeclareNone)
{
    codec::Picture picture;
    picture.width = 37;
    picture.height = 23;
    picture.pixels.assign(37 * 23, 0xFF336699u);
    for (codec::Format format : {codec::Format::Png, codec::Format::Jpeg, codec::Format::Bmp}) {
        std::vector<uint8_t> file;
        ASSERT_TRUE(codec::Encode(format, picture, false, 90, file));
        int w = 0, h = 0;
        ASSERT_TRUE(DeclaredPictureSize(file.data(), file.size(), w, h)) << static_cast<int>(format);
        EXPECT_EQ(w, 37);
        EXPECT_EQ(h, 23);
        // Cut before the size: no size, whatever the format.
        EXPECT_FALSE(DeclaredPictureSize(file.data(), format == codec::Format::Png ? 20 : 10, w, h));
        if (format == codec::Format::Bmp) {
            // Rows stored top-down have a negative height.
            const int32_t negative = -23;
            std::memcpy(file.data() + 22, &negative, 4);
            ASSERT_TRUE(DeclaredPictureSize(file.data(), file.size(), w, h));
            EXPECT_EQ(h, 23);
        }
    }
    // A JPEG whose segments lead nowhere, and one with a zero length, declare nothing.
    const uint8_t loop[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xD9};
    const uint8_t data[] = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0, 0, 0, 0, 0, 0};
    int w = 0, h = 0;
    EXPECT_FALSE(DeclaredPictureSize(loop, sizeof loop, w, h));
    EXPECT_FALSE(DeclaredPictureSize(data, sizeof data, w, h));
    EXPECT_FALSE(DeclaredPictureSize(nullptr, 0, w, h));
}
