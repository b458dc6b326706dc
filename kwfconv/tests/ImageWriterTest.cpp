// The image element writer: placement, transform, copy names and the cases that write nothing.
#include "testsupport/KwfTestUtil.h"
#include "kwfconv/PageConverter.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kwfconv;
using kwftest::ImageDef;
using kwftest::PatternDef;

// The box is centred on (1296, 729) whatever its size: 976 + 640/2 and 489 + 480/2 here, then 1246
// + 100/2 and 679 + 100/2 below.
TEST(ImageWriter, CentresTheBoxAndCorrectsTheTranslation)
{
    PageConverter pc;
    // The matrix is 1.35 times group x pattern, and its translation is 1.35 times the combined
    // translation minus the combined scale times the box corner: 1.35 x (100 - 976) = -1182.6 and
    // 1.35 x (50 - 489) = -592.65. In the second case, 13.5 - 2.7 x 1246 = -3350.7 and 0 - 2.7 x
    // 679 = -1833.3.
    EXPECT_EQ(pc.WriteImageElement(ImageDef(5, 640, 480, "photo.png"), PatternDef(0, 640, 480, "1,0,0,1,100,50"),
                                   IdentityMatrix()),
              R"~(    <image id="item00001" x="976" y="489" width="640" height="480" xlink:href="photo.png" )~"
              R"~(transform="matrix(1.350000,0.000000,0.000000,1.350000,-1182.600000,-592.650000)"/>)~");
    // The group transform comes first: group x pattern.
    EXPECT_EQ(pc.WriteImageElement(ImageDef(6, 100, 100, "Thumbnail.png"), PatternDef(1, 100, 100, "1,0,0,1,0,0"),
                                   {2, 0, 0, 2, 10, 0}),
              R"~(    <image id="item00002" x="1246" y="679" width="100" height="100" xlink:href="Thumbnail.png" )~"
              R"~(transform="matrix(2.700000,0.000000,0.000000,2.700000,-3350.700000,-1833.300000)"/>)~");
}

TEST(ImageWriter, PatternTransformWithoutSixNumbersIsTheIdentity)
{
    struct Case {
        const char* transform;
        const char* expected;
    };
    // Each case still writes an element. Only its transform is checked, since the box stays the
    // same in every case.
    const Case cases[] = {
        {"matrix(1,0,0,1)", "1,0,0,1,0,0"},
        {"m(1)", "1,0,0,1,0,0"}, // too short to hold six numbers
        {"x", "1,0,0,1,0,0"},
    };
    for (const Case& c : cases) {
        PageConverter pc;
        const std::string pattern =
            std::string(R"~(<pattern id="p" width="640" height="480" patternTransform=")~") + c.transform + R"~(">)~";
        const std::string out = pc.WriteImageElement(ImageDef(1, 640, 480, "a.png"), pattern, IdentityMatrix());
        EXPECT_NE(out.find(std::string("transform=\"matrix(") + c.expected + ")\""), std::string::npos) << out;
    }
}

// The first use of a name is written unchanged. Each later use gets _N inserted before the last
// full stop, with N counting up per name, and imageCopies keeps that count under the original
// name. Thumbnail_1.png is written unchanged both times and never enters imageCopies.
TEST(ImageWriter, NumbersTheCopiesOfAPictureUsedAgain)
{
    PageConverter pc;
    std::vector<std::string> names;
    for (const char* href : {"photo.png", "photo.png", "my.photo.png", "photo.png", "Thumbnail_1.png",
                             "Thumbnail_1.png", "my.photo.png"}) {
        const std::string out =
            pc.WriteImageElement(ImageDef(1, 10, 10, href), PatternDef(1, 10, 10, "1,0,0,1,0,0"), IdentityMatrix());
        names.push_back(GetBetween(out, "xlink:href=\"", "\""));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"photo.png", "photo_1.png", "my.photo.png", "photo_2.png",
                                               "Thumbnail_1.png", "Thumbnail_1.png", "my.photo_1.png"}));
    EXPECT_EQ(pc.imageCopies.at("photo.png"), 2);
    EXPECT_EQ(pc.imageCopies.at("my.photo.png"), 1);
    EXPECT_EQ(pc.imageCopies.count("Thumbnail_1.png"), 0U);
}

// No id is used by the cached name, by the pattern with no patternTransform attribute or by the
// image with no attributes, so itemCounter stays 0. The two non-png names each use one, so the
// next written image is item00003.
TEST(ImageWriter, WritesNothingForCachedIncompleteOrNonPngPictures)
{
    PageConverter pc;
    const std::string pattern = PatternDef(1, 10, 10, "1,0,0,1,0,0");
    // A cached picture and an incomplete pattern use no id.
    EXPECT_EQ(pc.WriteImageElement(ImageDef(1, 10, 10, "cache_12.png"), pattern, IdentityMatrix()), "");
    EXPECT_EQ(
        pc.WriteImageElement(ImageDef(1, 10, 10, "a.png"), R"~(<pattern width="10" height="10">)~", IdentityMatrix()),
        "");
    EXPECT_EQ(pc.WriteImageElement(R"~(<image id="x"/>)~", pattern, IdentityMatrix()), "");
    EXPECT_EQ(pc.itemCounter, 0);
    // Not a .png by its last full-stop piece: nothing written, but the id is used up.
    EXPECT_EQ(pc.WriteImageElement(ImageDef(1, 10, 10, "photo.PNG"), pattern, IdentityMatrix()), "");
    EXPECT_EQ(pc.WriteImageElement(ImageDef(1, 10, 10, "photo"), pattern, IdentityMatrix()), "");
    EXPECT_EQ(pc.itemCounter, 2);
    EXPECT_TRUE(pc.imageCopies.empty());
    const std::string next = pc.WriteImageElement(ImageDef(1, 10, 10, "b.png"), pattern, IdentityMatrix());
    EXPECT_NE(next.find("item00003"), std::string::npos) << next;
}

// A width of -5 reads as unsigned 4294967291, and x = 1296 - 4294967291 / 2 with integer halving =
// 1296 - 2147483645 = -2147482349. The height of 480 gives the usual 489.
TEST(ImageWriter, SizesAreUnsignedInThePlacement)
{
    PageConverter pc;
    const std::string out = pc.WriteImageElement(
        ImageDef(1, 10, 10, "a.png"), R"~(<pattern width="-5" height="480" patternTransform="matrix(1,0,0,1,0,0)">)~",
        IdentityMatrix());
    EXPECT_NE(out.find(R"~(x="-2147482349" y="489" width="4294967291" height="480")~"), std::string::npos) << out;
    // A size that is not a number throws std::invalid_argument and 9999999999 throws
    // std::out_of_range, so a bad size fails the call instead of writing an element.
    EXPECT_THROW(pc.WriteImageElement(ImageDef(1, 10, 10, "a.png"),
                                      R"~(<pattern width="wide" height="1" patternTransform="matrix(1,0,0,1,0,0)">)~",
                                      IdentityMatrix()),
                 std::invalid_argument);
    EXPECT_THROW(
        pc.WriteImageElement(ImageDef(1, 10, 10, "a.png"),
                             R"~(<pattern width="1" height="9999999999" patternTransform="matrix(1,0,0,1,0,0)">)~",
                             IdentityMatrix()),
        std::out_of_range);
}
