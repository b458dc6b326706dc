/*
 * Tests conversion in both directions between span attribute maps and base64-wrapped RTF, through
 * one CRichTextDoc that each conversion must leave empty. Round trips check which neighbouring
 * spans merge, how each attribute value is normalised, missing keys, non-ASCII text, line breaks,
 * and values that hold no RTF. RTF written elsewhere is read back into spans, and the colour and
 * base64 helpers are checked on their own.
 */
#include "board/engine/KEXRichText.h"
#include "platform/base/StrConv.h"
#include "platform/richtext/RtfReader.h"

#include <gtest/gtest.h>

using richtext::CRichTextDoc;

namespace {

// Span texts travel as byte-widened UTF-8.
std::wstring Widened(const std::wstring& text)
{
    // Each UTF-8 byte becomes one wide character, so U+00FC becomes the two characters 0xC3 and
    // 0xBC.
    return widenBytes(WideToUtf8(text));
}

// Sets five keys; an empty weight reads back as normal, and keys left out read as empty.
KEXAttributeMap Span(const std::wstring& text, const std::wstring& fill = L"#000000", const std::wstring& weight = L"",
                     const std::wstring& size = L"12", const std::wstring& face = L"Sans")
{
    return {{L"CDATA", Widened(text)},
            {L"fill", fill},
            {L"fontFamily", Widened(face)},
            {L"fontSize", size},
            {L"fontWeight", weight}};
}

class RichTextConversion : public testing::Test {
  protected:
    // Converts spans to a value and back, checking after each step that the shared engine holds no
    // characters, so one conversion cannot leak text into the next.
    KEXAttributeList RoundTrip(const KEXAttributeList& spans)
    {
        const std::wstring value = KEXRichTextFromSpans(m_engine, spans, m_defaults);
        EXPECT_FALSE(value.empty());
        EXPECT_EQ(m_engine.GetCharCount(), 0) << "the engine is left empty";
        auto back = KEXRichTextToSpans(m_engine, value);
        EXPECT_EQ(m_engine.GetCharCount(), 0) << "the engine is left empty";
        return back;
    }

    // Decoded RTF, for searching control words directly.
    std::string Rtf(const KEXAttributeList& spans)
    {
        return base64Decode(KEXRichTextFromSpans(m_engine, spans, m_defaults));
    }

    CRichTextDoc m_engine;
    // 16 px at 96 dpi gives 16 * 72 / 96 = 12 points, the size a span without fontSize reads back
    // as.
    KEXRichTextDefaults m_defaults{L"Serif", 0, 0x12, 16.0f, 96};
};

TEST_F(RichTextConversion, EmptyListGivesAnEmptyTextInTheDefaultFont)
{
    const std::wstring value = KEXRichTextFromSpans(m_engine, {}, m_defaults);
    ASSERT_FALSE(value.empty());
    // The value must be a single line, with no carriage return or line feed inside the base64.
    EXPECT_EQ(value.find_first_of(L"\r\n"), std::wstring::npos);
    const std::string rtf = base64Decode(value);
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
    EXPECT_NE(rtf.find("\\froman\\fprq2\\fcharset0 Serif;"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\fs24"), std::string::npos) << rtf; // 16 px at 96 dpi: 240 twips, 12 points
    EXPECT_NE(rtf.find("{\\colortbl ;\\red0\\green0\\blue0;}"), std::string::npos) << rtf;
    // An empty text converts back to no spans, not to one empty span.
    EXPECT_TRUE(KEXRichTextToSpans(m_engine, value).empty());
}

TEST_F(RichTextConversion, NeighboursOfEqualFormatMergeAndDifferentOnesSplit)
{
    struct Case {
        const char* name;
        KEXAttributeList spans;
        std::vector<std::pair<std::wstring, std::wstring>> want; // text, fill
        std::vector<std::wstring> weights;
    };
    // Equal formats merge even across word pieces, as the three pieces of "all one" show; a change
    // of weight or fill starts a new span, and fills come back in lower case.
    const Case cases[] = {
        {"bold pair then plain",
         {Span(L"ab", L"#000000", L"bold"), Span(L"c")},
         {{L"ab", L"#000000"}, {L"c", L"#000000"}},
         {L"bold", L"normal"}},
        {"coloured word in the middle",
         {Span(L"one "), Span(L"two", L"#00FF00"), Span(L" three")},
         {{L"one ", L"#000000"}, {L"two", L"#00ff00"}, {L" three", L"#000000"}},
         {L"normal", L"normal", L"normal"}},
        {"uniform text given in pieces",
         {Span(L"al"), Span(L"l o"), Span(L"ne")},
         {{L"all one", L"#000000"}},
         {L"normal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto back = RoundTrip(c.spans);
        ASSERT_EQ(back.size(), c.want.size());
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].at(L"CDATA"), Widened(c.want[i].first));
            EXPECT_EQ(back[i].at(L"fill"), c.want[i].second);
            EXPECT_EQ(back[i].at(L"fontWeight"), c.weights[i]);
            EXPECT_EQ(back[i].size(), 9u) << "every span carries all nine keys";
        }
    }
}

TEST_F(RichTextConversion, AttributeValuesAreReadAndWrittenByTheirRules)
{
    // Each row sets one key on a plain span: colour names and short hex fall back to black,
    // oblique reads as italic, 700 as bold, line-through and condensed are lost, end becomes
    // start, and sizes come back with six decimals.
    const struct {
        const wchar_t* key;
        const wchar_t* given;
        const wchar_t* backKey;
        const wchar_t* back;
    } cases[] = {
        {L"fontSize", L"12", L"fontSize", L"12.000000"},
        {L"fontSize", L"10.5", L"fontSize", L"10.500000"},
        {L"fill", L"#FF0000", L"fill", L"#ff0000"},
        {L"fill", L"red", L"fill", L"#000000"},
        {L"fill", L"#FF00", L"fill", L"#000000"},
        {L"fontStyle", L"oblique", L"fontStyle", L"italic"},
        {L"fontStyle", L"normal", L"fontStyle", L"normal"},
        {L"fontWeight", L"700", L"fontWeight", L"bold"},
        {L"textDecoration", L"underline", L"textDecoration", L"underline"},
        {L"textDecoration", L"line-through", L"textDecoration", L""},
        {L"fontStretch", L"condensed", L"fontStretch", L"normal"},
        {L"textAlign", L"end", L"textAlign", L"start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.key, c.key + wcslen(c.key)));
        KEXAttributeMap span = Span(L"x");
        span[c.key] = c.given;
        const auto back = RoundTrip({span});
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].at(c.backKey), c.back);
    }
    EXPECT_NE(Rtf({Span(L"x")}).find("\\fs24"), std::string::npos) << "12 points are 240 twips";
}

TEST_F(RichTextConversion, MissingKeysReadAsEmpty)
{
    // No fill: black; no size: the default height; no style keys: plain; no text: nothing inserted.
    const auto back = RoundTrip({{{L"CDATA", L"t"}}, {{L"fill", L"#0000ff"}}});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].at(L"CDATA"), L"t");
    EXPECT_EQ(back[0].at(L"fill"), L"#000000");
    EXPECT_EQ(back[0].at(L"fontSize"), L"12.000000");
    EXPECT_EQ(back[0].at(L"fontWeight"), L"normal");
    EXPECT_EQ(back[0].at(L"fontFamily"), L"");
}

TEST_F(RichTextConversion, NonAsciiTextAndFacesRoundTripAsWidenedUtf8)
{
    const std::wstring text = L"Gr\u00fc\u00dfe \u041c\u0438\u0440 \u3053\u3093\u306b\u3061\u306f \U0001F600";
    const std::wstring face = L"\u660e\u671d Caf\u00e9";
    const auto back = RoundTrip({Span(text, L"#123456", L"", L"20", face)});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].at(L"CDATA"), Widened(text));
    EXPECT_EQ(back[0].at(L"fontFamily"), Widened(face));
    EXPECT_EQ(back[0].at(L"fill"), L"#123456");
    // Widened UTF-8 keeps every character below 256, even for the emoji outside the Basic
    // Multilingual Plane.
    for (wchar_t c : back[0].at(L"CDATA")) {
        EXPECT_LT(static_cast<unsigned>(c), 256u);
    }
}

TEST_F(RichTextConversion, LineBreaksBecomeParagraphMarks)
{
    // The second span differs only in weight, so it stays separate; each line feed comes back as a
    // carriage return.
    const auto back = RoundTrip({Span(L"one\ntwo"), Span(L"\n", L"#000000", L"bold")});
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].at(L"CDATA"), L"one\rtwo");
    EXPECT_EQ(back[1].at(L"CDATA"), L"\r");
}

TEST_F(RichTextConversion, ValuesThatHoldNoRtfGiveNoSpans)
{
    const std::wstring plainTextInBase64 = base64Encode("just text");
    // An empty value, characters outside base64, a length that is not a multiple of four, and
    // valid base64 of text without an RTF header all give nothing.
    for (const std::wstring& value :
         {std::wstring(), std::wstring(L"%%% not base64"), std::wstring(L"Zm9vY"), plainTextInBase64}) {
        EXPECT_TRUE(KEXRichTextToSpans(m_engine, value).empty()) << WideToUtf8(value);
    }
}

TEST_F(RichTextConversion, RtfFromOtherEditorsSplitsIntoSpans)
{
    // Two paragraphs: the control counts each paragraph mark twice in its length, and the positions past the
    // last character add nothing.
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}\\pard\\f0\\fs20 one \\cf1\\b\\'e9t\\'e9\\cf0\\b0\\par\r\ntwo\\par}";
    // \fs20 counts half-points, so the first span reads back as 10 points; each \'e9 is a
    // code-page byte that comes back as widened UTF-8.
    const auto back = KEXRichTextToSpans(m_engine, base64Encode(rtf));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].at(L"CDATA"), L"one ");
    EXPECT_EQ(back[0].at(L"fontSize"), L"10.000000");
    EXPECT_EQ(back[0].at(L"fontFamily"), L"Helvetica");
    EXPECT_EQ(back[1].at(L"CDATA"), Widened(L"\u00e9t\u00e9"));
    EXPECT_EQ(back[1].at(L"fill"), L"#ff0000");
    EXPECT_EQ(back[1].at(L"fontWeight"), L"bold");
    // The first paragraph mark follows \cf0\b0, so it is plain and black and merges with "two";
    // the last mark adds nothing.
    EXPECT_EQ(back[2].at(L"CDATA"), L"\rtwo");
    EXPECT_EQ(back[2].at(L"fill"), L"#000000");
}

// Pins the exact result for each text, malformed ones included, so any change to parsing shows;
// formatting writes lower-case hex after a hash.
TEST(RichTextHelpers, ColourTextsFollowTheirFixedForms)
{
    const struct {
        const wchar_t* text;
        COLORREF color;
    } cases[] = {
        {L"#FF0000", RGB(255, 0, 0)},
        {L"#00ff80", RGB(0, 255, 128)},
        {L"#12#456", RGB(0, 0, 0x12)},
        {L"none", RGB(0, 0, 0)},
        {L"", RGB(0, 0, 0)},
        {L"#FFFFFFFF", RGB(0, 0, 0)},
        {L"123456#", RGB(0x12, 0x34, 0x56)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseColorText(c.text), c.color) << WideToUtf8(c.text);
    }
    EXPECT_EQ(formatColorText(RGB(0xAB, 0x01, 0xEF)), L"#ab01ef");
}

TEST(RichTextHelpers, Base64DecodingStopsAtTheFirstZeroByte)
{
    // The encoded zero byte ends the decoded string, so only "ab" survives.
    EXPECT_EQ(base64Decode(base64Encode(std::string("ab\0cd", 5))), "ab");
    EXPECT_EQ(base64Encode(""), L"");
    EXPECT_EQ(base64Decode(L"not base64!"), "");
}

} // namespace
