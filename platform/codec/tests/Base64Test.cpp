#include "platform/codec/Base64.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

struct Vector {
    const char* plain;
    const char* encoded;
};

// The standard test vectors: every length modulo three, so each padding form occurs.
const Vector kVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    for (const auto& v : kVectors) {
        const std::string plain = v.plain;
        EXPECT_EQ(Base64Encode(plain.data(), plain.size()), v.encoded) << plain;
        std::wstring wide(v.encoded, v.encoded + std::string(v.encoded).size());
        EXPECT_EQ(Base64EncodeW(plain.data(), plain.size()), wide) << plain;

        std::vector<unsigned char> out{'x'};
        ASSERT_TRUE(Base64Decode(std::string_view(v.encoded), out)) << v.encoded;
        EXPECT_EQ(out, Bytes(plain));
        ASSERT_TRUE(Base64Decode(std::wstring_view(wide), out)) << v.encoded;
        EXPECT_EQ(out, Bytes(plain));
    }
}

TEST(Base64, RoundTripsEveryByteValue)
{
    std::vector<unsigned char> all(256);
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<unsigned char>(i);
    }
    const std::string text = Base64Encode(all.data(), all.size());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    std::vector<unsigned char> back;
    ASSERT_TRUE(Base64Decode(text, back));
    EXPECT_EQ(back, all);
}

TEST(Base64, AcceptsLineBreaksBlanksAndMissingPadding)
{
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        {"Zm9v\r\nYmFy", "foobar"}, {" Zm9v YmE= \n", "fooba"}, {"Zm9vYg", "foob"}, {"Zm8", "fo"}, {"\tZg=\r\n=", "f"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> out;
        ASSERT_TRUE(Base64Decode(std::string_view(c.text), out)) << c.text;
        EXPECT_EQ(out, Bytes(c.plain)) << c.text;
    }
}

TEST(Base64, RejectsUndecodableTextWithNoBytes)
{
    const char* cases[] = {
        "Zm9v!mFy",     // character outside the alphabet
        "Zm9vY",        // a lone sixth-bit symbol at the end
        "Zg==Zg==",     // data after padding
        "Zg===",        // too much padding
        "Zm9v=",        // padding on a whole group
        "Z===",         // padding that leaves six bits
        "Zm-_",         // the URL alphabet is not the standard one
        "{\\rtf1 text}" // plain RTF given where base64 is expected
    };
    for (const char* text : cases) {
        std::vector<unsigned char> out{'x', 'y'};
        EXPECT_FALSE(Base64Decode(std::string_view(text), out)) << text;
        EXPECT_TRUE(out.empty()) << text;
    }
    std::vector<unsigned char> out{'x'};
    EXPECT_FALSE(Base64Decode(std::wstring_view(L"Zm9v\u00e9mFy"), out));
    EXPECT_FALSE(Base64Decode(std::wstring_view(L"Zm9v\u0141mFy"), out)); // low byte is 'A'
    EXPECT_TRUE(out.empty());
}

} // namespace
