// The .kwf2 writers' text and geometry helpers: colours, matrices and their angles, group rotations moved into
// points and boxes, the plan that cuts long strokes, and PNG sizes.
#include "Kwf2WriteHarness.h"
#include "board/formats/kwf2/KWF2WriterHelpers.h"
#include "testsupport/KwfTestUtil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Native colours are eight hex digits, alpha first. The alpha byte is dropped, and each of the
// other three bytes becomes byte / 255 as a percentage. For example, ff,80,40,00 gives 50.1961%,
// 25.098% and 0%. Input that is not in this form falls back to an unpercented black.
TEST(Kwf2WriterHelpers, ColoursArePercentagesWithoutAlpha)
{
    // Each case pairs a native colour with the exact SVG text expected for it.
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"#FF0000FF", L"rgb(0%,0%,100%)"},
        {L"#80FFFFFF", L"rgb(100%,100%,100%)"},
        {L"#FF00FF00", L"rgb(0%,100%,0%)"},
        {L"#00000000", L"rgb(0%,0%,0%)"},
        {L"#ff804000", L"rgb(50.1961%,25.098%,0%)"},
        {L"#123", L"rgb(0,0,0)"},
        {L"none", L"rgb(0,0,0)"},
    };
    for (const auto& c : cases) {
        // The input is streamed into the failure message so that a failing row names itself.
        EXPECT_EQ(nativeColorToSvg(c.in), c.out) << c.in;
    }
    // 0x80 is 128, and 128 / 255 × 100 is printed with six significant digits. Non-hex digits give
    // 0% rather than an error.
    EXPECT_EQ(hexByteToPercent(L"80"), L"50.1961%");
    EXPECT_EQ(hexByteToPercent(L"zz"), L"0%");
    // Only the empty string throws. Short or named colours such as "#123" and "none" take the
    // black fallback instead.
    EXPECT_THROW(nativeColorToSvg(L""), std::out_of_range);
}

// The arguments are the rotation text, the centre, then scale x, scale y and translation x, y.
// With no rotation and unit scale, the translation is dropped and the result is the identity; a
// scale of 2 keeps it. Rotation about (cx, cy) gives e = cx − cx·cos + cy·sin and f = cy − cx·sin
// − cy·cos. For 30° about (100, 50): e = 100 − 86.6025 + 25 = 38.3975 and f = 50 − 50 − 43.3013.
TEST(Kwf2WriterHelpers, MatricesOfRotationsScalesAndTheirAngles)
{
    const KEXNumberMap center{{L"CenterX", 100}, {L"CenterY", 50}};
    const KEXNumberMap origin{{L"CenterX", 0}, {L"CenterY", 0}};
    EXPECT_EQ(matrixFromRotation(L"", center, 1, 1, 5, 5), L"matrix(1,0,0,1,0,0)");
    EXPECT_EQ(matrixFromRotation(L"", center, 2, 1, 5, 5), L"matrix(2,0,0,1,5,5)");
    EXPECT_EQ(matrixFromRotation(L"rotate(90)", origin), L"matrix(0,1,-1,0,0,0)");
    EXPECT_EQ(matrixFromRotation(L"rotate(30)", center),
              L"matrix(0.866025,0.500000,-0.500000,0.866025,38.397460,-43.301270)");
    // An angle that does not parse as a number throws instead of becoming 0.
    EXPECT_THROW(matrixFromRotation(L"rotate(x)", center), std::invalid_argument);

    // Magnitudes this small print as "0". Whole numbers print without decimals, and other values
    // get six decimals.
    EXPECT_EQ(matrixNumberText(1e-17), L"0");
    EXPECT_EQ(matrixNumberText(0.5), L"0.500000");
    EXPECT_EQ(matrixNumberText(-3), L"-3");
    // Values outside the 32-bit range are still printed whole.
    EXPECT_EQ(matrixNumberText(5e9), L"5000000000"); // not wrapped through 32 bits
    // Infinity and NaN have no matrix text, so both throw.
    EXPECT_THROW(matrixNumberText(INFINITY), std::domain_error);
    EXPECT_THROW(matrixNumberText(NAN), std::domain_error);

    // Each case pairs a matrix text with the angle expected back from it, in degrees within [0,
    // 360).
    const struct {
        const wchar_t* matrix;
        const wchar_t* angle;
    } angles[] = {
        {L"matrix(1,0,0,1,0,0)", L"0.000000"},     {L"matrix(0,-1,1,0,0,0)", L"270.000000"},
        {L"matrix(-1,0,0,-1,0,0)", L"180.000000"}, {L"", L"0.000000"},
        {L"matrix(1,-0,0,1,0,0)", L"0.000000"},
    };
    // With b = −1 and a = 0 the angle is −90, which is reported as 270. A negative zero in b still
    // gives 0, not 360. An empty text also reads as 0.
    for (const auto& a : angles) {
        EXPECT_EQ(matrixToAngle(a.matrix), a.angle) << a.matrix;
    }
}

// The points are not turned. They are moved so that their centre lands where the rotation takes
// it. For example, the centre (5, 0) turned 180° about the origin lands at (−5, 0), so every point
// moves by −10. Each output pair has six decimals and a trailing space.
TEST(Kwf2WriterHelpers, GroupRotationsMoveCentresNotShapes)
{
    EXPECT_EQ(shiftPointsByRotation(180, {{L"x", L"0"}, {L"y", L"0"}}, L"0,0 10,0"),
              L"-10.000000,0.000000 0.000000,0.000000 ");
    // Malformed pieces are dropped.
    EXPECT_EQ(shiftPointsByRotation(0, {{L"x", L"0"}, {L"y", L"0"}}, L"1,2 3 4,5"),
              L"1.000000,2.000000 4.000000,5.000000 ");
    // The box centre is (60, 45), so rotating about that same point by 0 or 180 leaves x and y in
    // place. Width and height are never changed.
    const KEXNumberMap box{{L"x", 10}, {L"y", 20}, {L"width", 100}, {L"height", 50}};
    for (const double angle : {0.0, 180.0}) {
        const KEXNumberMap moved = shiftRectByRotation(box, angle, {{L"x", L"60"}, {L"y", L"45"}});
        EXPECT_NEAR(moved.at(L"x"), 10, 1e-9) << angle;
        EXPECT_NEAR(moved.at(L"y"), 20, 1e-9) << angle;
        EXPECT_EQ(moved.at(L"width"), 100);
    }
    // About the origin, 90° sends (60, 45) to (−45, 60). The new corner is the new centre minus
    // half the unchanged size: x = −45 − 50 = −95 and y = 60 − 25 = 35.
    const KEXNumberMap turned = shiftRectByRotation(box, 90, {{L"x", L"0"}, {L"y", L"0"}});
    EXPECT_NEAR(turned.at(L"x"), -45 - 50, 1e-9); // centre (60, 45) goes to (-45, 60)
    EXPECT_NEAR(turned.at(L"y"), 60 - 25, 1e-9);
    // A centre coordinate that is not a number throws rather than defaulting.
    EXPECT_THROW(shiftRectByRotation(box, 90, {{L"x", L"left"}, {L"y", L"0"}}), std::invalid_argument);

    // Only exact x,y pairs are kept. The word "bad" and the triple "3,4,5" are both skipped, so
    // the second kept point is 6,7.
    const auto points = parsePointMaps(L"1,2 bad 3,4,5 6,7");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].at(L"x"), 6);
    EXPECT_EQ(points[1].at(L"y"), 7);
}

// A straight stroke of `n` points, 10 apart.
std::wstring StraightStroke(int n)
{
    // Native strokes are one flat comma list, for example "0,0,10,0,20,0", with commas between
    // pairs as well as inside them.
    std::wstring points;
    for (int i = 0; i < n; ++i) {
        // Every pair but the first is preceded by a comma.
        points += (i ? L"," : L"") + std::to_wstring(i * 10) + L",0";
    }
    return points;
}

// The function fills `starts` and `counts` and returns whether the stroke must be cut. Two points
// produce no plan at all, while three or more produce at least one piece. Consecutive pieces share
// a point. For 156 points, the pieces are 0–154 (155 points) and 154–155 (2 points). An empty
// width plans the same as 10 here.
TEST(Kwf2WriterHelpers, LongStrokesAreCutWhereTheirCostPasses1900)
{
    const struct {
        int points;
        const wchar_t* width;
        bool cut;
        std::vector<int> starts;
        std::vector<int> counts;
    } cases[] = {
        {2, L"10", false, {}, {}},
        {3, L"10", false, {0}, {3}},
        {155, L"10", false, {0}, {155}},
        {156, L"10", true, {0, 154}, {155, 2}},
        {156, L"", true, {0, 154}, {155, 2}},
        {310, L"4", true, {0, 154, 308}, {155, 155, 2}},
    };
    for (const auto& c : cases) {
        // The vectors are fresh for each case because the plan appends to them.
        std::vector<int> starts, counts;
        EXPECT_EQ(planPolylineSplit(StraightStroke(c.points), c.width, starts, counts), c.cut) << c.points;
        EXPECT_EQ(starts, c.starts) << c.points;
        EXPECT_EQ(counts, c.counts) << c.points;
    }
    // A zigzag of wide strokes costs by its turns: 3 x (9 - 9 + 3) = 9 for every reversal.
    std::wstring zigzag;
    // The x values alternate between 0 and 100, so every segment reverses the one before it.
    for (int i = 0; i < 400; ++i) {
        zigzag += (i ? L"," : L"") + std::to_wstring(i % 2 * 100) + L",0";
    }
    std::vector<int> starts, counts;
    // A width of 40 makes every turn costly enough that the cut comes from the turns alone.
    EXPECT_TRUE(planPolylineSplit(zigzag, L"40", starts, counts));
    EXPECT_EQ(counts.front(), 206); // 63 + 204 x 9 = 1899, the 205th turn passes 1900
    std::vector<int> s2, c2;
    // A width that is not a number throws instead of being planned as a default.
    EXPECT_THROW(planPolylineSplit(StraightStroke(5), L"wide", s2, c2), std::invalid_argument);
}

// `readPngSize` returns the pixel count as 64 bits and writes the width and height. Every rejected
// file returns 0 and zeroes both sizes. This includes a zero height, which zeroes the width too, a
// truncated header, a non-PNG file, a header whose checksum no longer matches, and a missing file.
// 65,536² is 4,294,967,296, one more than the largest 32-bit value.
TEST(Kwf2WriterHelpers, PngSizesComeFromCheckedHeaders)
{
    kwftest::TempFolder root;
    const fs::path dir = root.path();
    kwf2write::WritePng(dir / "photo.png", 640, 480);
    kwf2write::WritePngHeader(dir / "huge.png", 65536, 65536);
    kwf2write::WritePngHeader(dir / "flat.png", 640, 0);
    kwftest::WriteFile(dir / "short.png", kwftest::TinyPng().substr(0, 20));
    kwftest::WriteFile(dir / "text.png", "not a picture at all, but long enough to have a header");
    std::string badCrc = kwftest::TinyPng();
    // In the PNG layout, byte 19 is the lowest byte of the IHDR width.
    badCrc[19] = 5; // the width changes, the checksum does not
    kwftest::WriteFile(dir / "crc.png", badCrc);
    const struct {
        const char* file;
        std::uint64_t pixels;
        std::uint32_t width;
        std::uint32_t height;
    } cases[] = {
        {"photo.png", 307200, 640, 480}, {"huge.png", 4294967296ULL, 65536, 65536},
        {"flat.png", 0, 0, 0},           {"short.png", 0, 0, 0},
        {"text.png", 0, 0, 0},           {"crc.png", 0, 0, 0},
        {"missing.png", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Seeding both sizes with 7 shows that failures overwrite them with 0 rather than leaving
        // them untouched.
        std::uint32_t w = 7, h = 7;
        EXPECT_EQ(readPngSize(dir / c.file, w, h), c.pixels) << c.file;
        EXPECT_EQ(w, c.width) << c.file;
        EXPECT_EQ(h, c.height) << c.file;
    }
}

} // namespace
