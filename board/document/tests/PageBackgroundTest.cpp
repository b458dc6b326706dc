#include <gtest/gtest.h>

#include "board/document/PageBackground.h"
#include "board/services/DIB.h"

namespace {

// Colour of one pixel of a 32-bit top-down picture as 0xAARRGGBB.
Gdiplus::ARGB Probe(const CDIB& dib, int x, int y)
{
    // Create with a positive height makes a top-down section; the pitch counts pixels.
    const BYTE* p = dib.m_pBits + (static_cast<size_t>(y) * dib.m_nPitch + static_cast<size_t>(x)) * 4;
    return (static_cast<Gdiplus::ARGB>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
}

struct Painted {
    CDIB dib;
    Painted(int w, int h, int kind, int columns, int divisor, Gdiplus::ARGB color = 0xFF123456)
    {
        dib.Create(w, h, 32);
        DrawBackgroundPattern(dib, kind, color, columns, divisor);
    }
};

constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF, kGrey = 0xFFC0C0C0;

}  // namespace

TEST(BackgroundPainter, RuledPaperLinesAndFramePerColumn)
{
    Painted one(1920, 1080, 1, 1, 1);
    EXPECT_EQ(Probe(one.dib, 500, 31), kGrey);
    EXPECT_EQ(Probe(one.dib, 500, 30), kWhite);
    EXPECT_EQ(Probe(one.dib, 500, 32), kWhite);
    EXPECT_EQ(Probe(one.dib, 1000, 1055), kGrey);
    EXPECT_EQ(Probe(one.dib, 0, 500), kGrey);     // frame left edge
    EXPECT_EQ(Probe(one.dib, 1919, 500), kGrey);  // frame right edge at cw - 1
    EXPECT_EQ(Probe(one.dib, 500, 1079), kGrey);  // frame bottom

    Painted two(3840, 1080, 1, 2, 2);
    EXPECT_EQ(Probe(two.dib, 1919, 500), kGrey);
    EXPECT_EQ(Probe(two.dib, 1920, 500), kGrey);
    EXPECT_EQ(Probe(two.dib, 1921, 500), kWhite);
    EXPECT_EQ(Probe(two.dib, 3000, 63), kGrey);
}

TEST(BackgroundPainter, StavesSitWhereTheyShould)
{
    Painted p(1920, 1080, 5, 1, 1);
    constexpr Gdiplus::ARGB line = kGrey;
    for (int y : {155, 176, 197, 218, 239, 355, 439, 755, 839})
        EXPECT_EQ(Probe(p.dib, 1000, y), line) << y;
    EXPECT_EQ(Probe(p.dib, 1000, 955), kWhite);  // s = 1099 is past the page
    EXPECT_EQ(Probe(p.dib, 193, 155), line);     // x1 = 1 + 192
    EXPECT_EQ(Probe(p.dib, 192, 155), kWhite);
    EXPECT_EQ(Probe(p.dib, 1727, 155), line);  // x2 = 1728; whether the end pixel itself is set is the rasteriser's
    EXPECT_EQ(Probe(p.dib, 1730, 155), kWhite);
    EXPECT_EQ(Probe(p.dib, 1919, 1079), kWhite);  // the staves fill the whole target

    Painted low(400, 299, 5, 1, 1);
    for (int y = 0; y < 299; ++y)
        ASSERT_EQ(Probe(low.dib, 200, y), kWhite) << y;
}

TEST(BackgroundPainter, GraphPaperAlternatesDashedAndSolid)
{
    Painted p(400, 300, 9, 1, 1);  // black palette
    constexpr Gdiplus::ARGB line = 0xFF969696, ground = 0xFF333333;
    // Dashed at 31 (4 on, 4 off), solid at 63, dashed at 95; away from the vertical lines.
    int dashedOff = 0, solidOff = 0;
    for (int x = 40; x < 60; ++x) {
        dashedOff += Probe(p.dib, x, 31) == ground;
        solidOff += Probe(p.dib, x, 63) == ground;
    }
    EXPECT_GT(dashedOff, 5);
    EXPECT_EQ(solidOff, 0);
    int verticalOff = 0;
    for (int y = 40; y < 60; ++y)
        verticalOff += Probe(p.dib, 31, y) == ground;
    EXPECT_GT(verticalOff, 5);
    EXPECT_EQ(Probe(p.dib, 63, 50), line);
}

TEST(BackgroundPainter, ColoursAndPictureKinds)
{
    Painted colour(50, 40, 0, 1, 1, 0xFF00FF00);
    EXPECT_EQ(Probe(colour.dib, 49, 39), 0xFF00FF00u);

    Painted white(50, 40, 19, 1, 1);
    EXPECT_EQ(Probe(white.dib, 10, 10), kWhite);
    EXPECT_EQ(Probe(white.dib, 49, 39), 0u);  // the last row and column keep what they held

    for (int kind : {16, 17, 18, 25}) {
        Painted picture(20, 20, kind, 1, 1);
        EXPECT_EQ(Probe(picture.dib, 5, 5), 0u) << kind;
    }
    Painted squared(100, 100, 13, 1, 1);
    EXPECT_EQ(Probe(squared.dib, 50, 15), 0xFF969696u);
    EXPECT_EQ(Probe(squared.dib, 50, 16), 0xFF05300Au);
}

TEST(BackgroundNames, MatchWithoutCase)
{
    EXPECT_EQ(FindBackgroundPattern(L"MUSIC-score-BLACK"), 10);
    EXPECT_EQ(FindBackgroundPattern(L"squared-paper"), 3);
    EXPECT_EQ(FindBackgroundPattern(L"squared-paper-white"), 0);
    EXPECT_EQ(FindBackgroundPattern(L"music-score-"), 0);
    for (int kind = 1; kind <= 15; ++kind)
        EXPECT_EQ(FindBackgroundPattern(GetBackgroundPatternName(kind)), kind);
    EXPECT_EQ(GetBackgroundPatternName(16), nullptr);
}
