// The shared text routines and the converter's number rules.
#include "kwfconv/TextRoutines.h"

#include "kwfconv/PageConverter.h"
#include "platform/base/testing/CommaLocale.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kwfconv;

TEST(GetBetween, TakesTheTextAfterTheFirstBeginUpToTheNextEnd)
{
    struct Case {
        const char* text;
        const char* begin;
        const char* end;
        const char* expected;
    };
    // The end is searched only after the first begin, so the fourth case runs across the second id
    // up to the next quote. An empty begin or end, a missing begin, or no end after it all give an
    // empty text.
    const Case cases[] = {
        {R"~(<svg width="1280pt" height="800pt">)~", "width=\"", "pt", "1280"},
        {R"~(<svg width="1280pt">)~", "depth=\"", "pt", ""},
        {R"~(<g id="open)~", "id=\"", "\"", ""}, // no closing quote after the first begin
        {R"~(a id="x b id="y")~", "id=\"", "\"", "x b id="},
        {"abc", "", "c", ""},
        {"abc", "a", "", ""},
        {"[]", "[", "]", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetBetween(c.text, c.begin, c.end), c.expected) << c.text;
}

TEST(SplitText, KeepsInnerEmptyPiecesButNoTrailingOne)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitText("", ','), V{});
    EXPECT_EQ(SplitText("abc", ','), V{"abc"});
    EXPECT_EQ(SplitText("a,,b", ','), (V{"a", "", "b"}));
    EXPECT_EQ(SplitText(",a", ','), (V{"", "a"}));
    // One trailing separator gives no piece, so "," leaves only the leading empty piece.
    EXPECT_EQ(SplitText("a,", ','), V{"a"});
    EXPECT_EQ(SplitText(",", ','), V{""});
}

TEST(MultiplyMatrix, OuterTimesInnerOrIdentityForWrongCounts)
{
    EXPECT_EQ(MultiplyMatrix({1, 0, 0, 1, 10, 20}, {2, 0, 0, 2, 5, 5}), (Matrix6{2, 0, 0, 2, 15, 25}));
    // The outer matrix maps the inner translation: (3,4) becomes (0·3 − 1·4, 1·3 + 0·4) = (−4, 3).
    EXPECT_EQ(MultiplyMatrix({0, 1, -1, 0, 0, 0}, {1, 0, 0, 1, 3, 4}), (Matrix6{0, 1, -1, 0, -4, 3}));
    // Either side with a count other than six gives the identity.
    EXPECT_EQ(MultiplyMatrix({1, 0, 0, 1, 10}, {2, 0, 0, 2, 5, 5}), IdentityMatrix());
    EXPECT_EQ(MultiplyMatrix({2, 0, 0, 2, 5, 5}, {}), IdentityMatrix());
}

TEST(ConvertStrokeWidth, ScalesWidthsUpToTwentyAndDefaultsTheRest)
{
    const PageConverter pc;
    // Widths from above 0 up to 20 are scaled by 1.35. Those whose result falls under 1, like 0.5
    // (0.675) and 0.1, come out as 1. Zero, negatives, values above 20, unreadable texts and nan
    // give the default 13.5. Leading blanks are skipped.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "13.500000"},    {"0.5", "1.000000"},  {"3px", "4.050000"},  {"20", "27.000000"},
        {"20.5", "13.500000"}, {"abc", "13.500000"}, {"", "13.500000"},    {"-2", "13.500000"},
        {"  2", "2.700000"},   {"nan", "13.500000"}, {"1e1", "13.500000"}, {"0.1", "1.000000"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(pc.ConvertStrokeWidth(in), out) << in;
    // A width beyond a double is an error of the page, not a default.
    EXPECT_THROW(pc.ConvertStrokeWidth("1e999"), std::out_of_range);
}

TEST(NumberReading, FollowsStodAndStoiRules)
{
    // As with stod, reading stops at the first character that cannot continue the number. Leading
    // whitespace and exponents are accepted.
    EXPECT_EQ(ReadDouble("12px"), 12.0);
    EXPECT_EQ(ReadDouble(" \t-3.25e1x"), -32.5);
    EXPECT_THROW(ReadDouble(""), std::invalid_argument);
    EXPECT_THROW(ReadDouble("a1"), std::invalid_argument);
    EXPECT_THROW(ReadDouble("1e400"), std::out_of_range);
    EXPECT_THROW(ReadDouble("-1e400"), std::out_of_range);
    // An underflow to a tiny nonzero value is out of range as well, but an exact 0e-400 is plain
    // zero.
    EXPECT_THROW(ReadDouble("1e-400"), std::out_of_range);
    EXPECT_TRUE(std::isinf(ReadDouble("inf")));
    EXPECT_EQ(ReadDouble("0e-400"), 0.0);

    // As with stoi, reading stops at the point, so 640.5 gives 640.
    EXPECT_EQ(ReadInt("640.5"), 640);
    EXPECT_EQ(ReadInt(" -5"), -5);
    EXPECT_EQ(ReadInt("+7x"), 7);
    EXPECT_THROW(ReadInt("x7"), std::invalid_argument);
    EXPECT_THROW(ReadInt("-"), std::invalid_argument);
    EXPECT_THROW(ReadInt("2147483648"), std::out_of_range);
    EXPECT_EQ(ReadInt("-2147483648"), INT32_MIN);

    // Truncation goes toward zero. Values outside int, and NaN, throw rather than wrap.
    EXPECT_EQ(TruncateToInt(-4.05), -4);
    EXPECT_THROW(TruncateToInt(3e9), std::out_of_range);
    EXPECT_THROW(TruncateToInt(std::nan("")), std::out_of_range);
    // The width is a minimum: longer numbers are not cut.
    EXPECT_EQ(ZeroPadded(42, 5), "00042");
    EXPECT_EQ(ZeroPadded(123456, 5), "123456");
}

// Pages written under a user's locale with a decimal comma must read and write exactly as under "C".
TEST(NumberReading, IgnoresTheUserLocale)
{
    const slwtest::CommaLocale comma;
    // The guard must be active and the C library must print a decimal comma, or the checks below
    // would prove nothing.
    ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma (scripts/install-deps.sh generates de_DE.UTF-8)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the C library does not follow " << comma.Name();

    const PageConverter pc;
    // 2.5 × 1.35 = 3.375, written with a point despite the comma locale.
    EXPECT_EQ(pc.ConvertStrokeWidth("2.5"), "3.375000");
    EXPECT_EQ(ReadDouble("1.5"), 1.5);
    EXPECT_EQ(FormatFixed(13.5), "13.500000");
    StyleRecord r;
    r.transform = "matrix(1,0,0,1,10.5,20)";
    // 10.5 × 1.35 = 14.175.
    EXPECT_EQ(pc.ComposeTransform(r, IdentityMatrix()), "1.000000,0.000000,0.000000,1.000000,14.175000,27.000000");
}

TEST(LegacyText, ConvertsThroughTheLegacyCodePage)
{
    const PageConverter pc;
    EXPECT_EQ(pc.NarrowToWide("photo.png"), L"photo.png");
    EXPECT_EQ(pc.WideToNarrow(L"pw"), "pw");
    EXPECT_EQ(pc.WideToNarrow(L""), "");
    EXPECT_EQ(pc.NarrowToWide(""), L"");
    // A character the code page cannot hold gives an empty text, never a partial one.
    EXPECT_EQ(pc.WideToNarrow(L"\u4e00"), "");
}
