/*
 * Checks that runs written by WriteRtf read back through ReadRtf unchanged. Also checks that a
 * CRichTextDoc survives GetRtf followed by SetRtf into another document, that an empty document
 * still gives a complete RTF header, and that the output contains the control words the expected
 * strings show. Format builds the run formats the cases compare against.
 */
#include "platform/richtext/RichTextDoc.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <gtest/gtest.h>

using namespace richtext;

namespace {

// A colour of nullopt sets CFE_AUTOCOLOR in effects and leaves textColor at its default, so a
// read-back run equals it only if the reader also marks the automatic colour.
RichCharFormat Format(std::wstring face, BYTE charSet, LONG height, std::optional<COLORREF> color, DWORD effects)
{
    RichCharFormat f;
    f.faceName = std::move(face);
    f.charSet = charSet;
    f.height = height;
    f.effects = effects;
    if (color) {
        f.textColor = *color;
    } else {
        f.effects |= CFE_AUTOCOLOR;
    }
    return f;
}

struct RoundTripCase {
    const char* name;
    std::vector<RichTextRun> runs;
};

// Each case stresses one part of writing: format switches between runs, sizes, text outside ASCII
// in several character sets, and the RTF special characters \, { and }. Others cover paragraph
// marks and tabs, face names holding ; and braces, and blanks that follow a control word, where
// the first blank would otherwise be read as the word's delimiter.
std::vector<RoundTripCase> Cases()
{
    const auto plain = Format(L"Sans", 0, 240, std::nullopt, 0);
    return {
        {"bold then plain",
         {{L"ab", Format(L"Sans", 0, 240, RGB(0, 0, 0), CFE_BOLD)}, {L"c", Format(L"Sans", 0, 240, RGB(0, 0, 0), 0)}}},
        {"colour word in the middle",
         {{L"one ", Format(L"Serif", 0, 200, RGB(0, 0, 0), 0)},
          {L"two", Format(L"Serif", 0, 200, RGB(255, 0, 0), 0)},
          {L" three", Format(L"Serif", 0, 200, RGB(0, 0, 0), 0)}}},
        {"sizes, italic and underline",
         {{L"small", Format(L"Sans", 0, 160, std::nullopt, CFE_ITALIC)},
          {L"big", Format(L"Mono", 0, 720, RGB(1, 2, 3), CFE_UNDERLINE | CFE_BOLD)}}},
        {"non-ASCII text in several scripts",
         {{L"caf\u00e9 \u20ac", plain},
          {L"\u041f\u0440\u0438\u0432\u0435\u0442", Format(L"Sans", 204, 240, std::nullopt, 0)},
          {L"\u3042\u3044\u6f22\u5b57", Format(L"Sans", 0, 240, std::nullopt, CFE_BOLD)},
          {L"\U0001F600!", Format(L"Sans", 0, 240, RGB(0, 128, 0), 0)}}},
        {"Japanese in a Japanese font",
         {{L"\u3042\u3044\u6f22\u5b57\uff21", Format(L"\u660e\u671d", 128, 240, std::nullopt, 0)}}},
        {"characters RTF must escape", {{L"a\\b{c}d;e", plain}}},
        {"paragraphs and tabs", {{L"line one\rline\ttwo\r\rlast", plain}}},
        {"paragraph mark at the end", {{L"ends\r", plain}}},
        {"face names with odd characters",
         {{L"x", Format(L"My;Font {1}", 0, 240, std::nullopt, 0)},
          {L"y", Format(L"Caf\u00e9 Sans", 0, 240, std::nullopt, 0)}}},
        {"leading blanks after a format change",
         {{L"a", plain}, {L"  b", Format(L"Sans", 0, 240, std::nullopt, CFE_BOLD)}}},
    };
}

TEST(RtfRoundTrip, WrittenRtfReadsBackIntoTheSameRuns)
{
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string rtf = WriteRtf(c.runs, RichCharFormat{});
        // Every character outside ASCII must leave the writer as an escape, so each output byte is
        // below 0x80.
        for (unsigned char ch : rtf) {
            ASSERT_LT(ch, 0x80) << "RTF output is 7-bit";
        }
        std::vector<RichTextRun> back;
        ASSERT_TRUE(ReadRtf(rtf, back)) << rtf;
        ASSERT_EQ(back.size(), c.runs.size()) << rtf;
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].text, c.runs[i].text) << rtf;
            EXPECT_EQ(back[i].format, c.runs[i].format) << rtf;
        }
    }
}

TEST(RtfRoundTrip, DocumentStreamsOutAndInUnchanged)
{
    CRichTextDoc doc;
    doc.SetText(L"Hello w\u00f6rld\rsecond");
    doc.SetSel(6, 12);
    RichCharFormat f;
    f.textColor = RGB(0, 0, 255);
    f.effects = CFE_BOLD | CFE_ITALIC;
    // The mask names only colour, bold and italic for the range starting at the "w". That range
    // then differs in format from its neighbours, and the copy must reproduce the resulting runs
    // one by one.
    doc.SetSelectionCharFormat(f, CFM_COLOR | CFM_BOLD | CFM_ITALIC);

    CRichTextDoc copy;
    ASSERT_TRUE(copy.SetRtf(doc.GetRtf()));
    EXPECT_EQ(copy.GetText(), doc.GetText());
    const auto a = doc.GetRuns();
    const auto b = copy.GetRuns();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].format, b[i].format);
    }
}

TEST(RtfRoundTrip, EmptyDocumentIsStillAWholeRtfDocument)
{
    CRichTextDoc doc;
    const std::string rtf = doc.GetRtf();
    // rfind from position 0 can only match at the start, so this checks that the output begins
    // with this header and a one-entry font table.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Sans;}}", 0), 0u) << rtf;
    CRichTextDoc copy;
    copy.SetText(L"old");
    // The RTF carries no text, yet SetRtf accepts it and replaces "old" with nothing.
    ASSERT_TRUE(copy.SetRtf(rtf));
    EXPECT_EQ(copy.GetText(), L"");
}

TEST(RtfRoundTrip, WritesTheFormsOtherReadersExpect)
{
    const std::vector<RichTextRun> runs = {
        {L"caf\u00e9", Format(L"Sans", 0, 240, RGB(255, 0, 0), CFE_BOLD)},
        {L"\u3042", Format(L"Sans", 0, 210, std::nullopt, 0)},
    };
    const std::string rtf = WriteRtf(runs, RichCharFormat{});
    EXPECT_NE(rtf.find("{\\colortbl ;\\red255\\green0\\blue0;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\f0\\fs24\\cf1\\b caf\\'e9"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\fs21\\cf0\\b0\\u12354?"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\uc1"), std::string::npos) << rtf;
}

} // namespace
