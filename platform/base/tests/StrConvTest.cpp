/*
 * Checks the text conversions and the number formatting. UTF-8 and UTF-16 round trips must include
 * characters outside the basic plane. Malformed UTF-8 must become replacement characters. Named
 * code pages convert both ways and throw on failure. Numbers must format and parse with a dot
 * whatever the user's locale is.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "platform/base/NumFormat.h"
#include "platform/base/StrConv.h"
#include "platform/base/testing/CommaLocale.h"

TEST(StrConv, Utf8RoundTripIncludingAstralPlane)
{
    const std::wstring text = L"Gr\u00fc\u00dfe \u4e2d\u6587 \U0001F600";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(Utf16ToWide(WideToUtf16(text)), text);
    const std::string le = WideToUtf16LEBytes(L"A\U0001F600");
    // 6 bytes are three 2-byte UTF-16 units.
    ASSERT_EQ(le.size(), 6u);  // one unit for A, a surrogate pair for the emoji
    EXPECT_EQ(Utf16LEBytesToWide(le.data(), le.size()), L"A\U0001F600");
}

TEST(StrConv, MalformedInputBecomesReplacementCharacters)
{
    struct Case {
        std::string in;
        std::wstring out;
    };
    // Each invalid byte yields one replacement character. That is why the two-byte overlong form
    // gives two and the three-byte encoded surrogate gives three.
    const Case cases[] = {
        {"\xff", L"\ufffd"},
        {"a\xc3", L"a\ufffd"},             // truncated sequence
        {"\xc0\xaf", L"\ufffd\ufffd"},     // overlong
        {"\xed\xa0\x80", L"\ufffd\ufffd\ufffd"},  // encoded surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToWide(c.in), c.out) << c.in;
}

TEST(StrConv, CodePages)
{
    EXPECT_EQ(CodePageToWide("\xb0\xa1", "CP949"), L"\uac00");
    EXPECT_EQ(WideToCodePage(L"\uac00", "CP949"), "\xb0\xa1");
    // An unknown charset and a character the target set cannot encode both throw
    // std::runtime_error.
    EXPECT_THROW(CodePageToWide("x", "NO-SUCH-CHARSET"), std::runtime_error);
    EXPECT_THROW(WideToCodePage(L"\u4e2d", "ISO-8859-1"), std::runtime_error);
}

TEST(NumFormat, IgnoresTheUserLocale)
{
    const slwtest::CommaLocale comma(LC_NUMERIC);
    ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma (scripts/install-deps.sh generates de_DE.UTF-8)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // The probe proves the comma locale really reached the C library. Without it, the assertions
    // below could pass without testing anything.
    ASSERT_STREQ(probe, "1,5") << "the C library does not follow " << comma.Name();

    EXPECT_EQ(FormatDouble(1.5, "%.2f"), "1.50");
    double v = 0;
    EXPECT_TRUE(ParseDouble(std::string_view("2.25"), v));
    EXPECT_DOUBLE_EQ(v, 2.25);
}

TEST(NumFormat, ParseRules)
{
    double v = 0;
    size_t used = 0;
    EXPECT_FALSE(ParseDouble(std::string_view("12px"), v));
    // A trailing "px" fails a strict parse. Passing a used pointer allows a prefix parse and
    // reports the 2 characters consumed.
    EXPECT_TRUE(ParseDouble(std::string_view("12px"), v, &used));
    EXPECT_EQ(used, 2u);
    EXPECT_TRUE(ParseDouble(std::wstring_view(L"-1e3"), v));
    EXPECT_DOUBLE_EQ(v, -1000);
    EXPECT_FALSE(ParseDouble(std::wstring_view(L"\u0661"), v));  // non-ASCII digits are not numbers here
    long long n = 0;
    EXPECT_TRUE(ParseInt(std::wstring_view(L"-42"), n));
    EXPECT_EQ(n, -42);
    // 20 nines overflow long long and are refused, as is empty input.
    EXPECT_FALSE(ParseInt(std::string_view("99999999999999999999"), n));
    EXPECT_FALSE(ParseInt(std::string_view(""), n));
}
