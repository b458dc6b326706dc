/*
 * Checks ReadRtf on RTF written the way different editors write it, on bytes that are not RTF, on
 * extreme nesting and cut-off escapes, and on randomly damaged input. Samples() is the shared
 * table. The first test compares each sample's runs with ExpectRuns from RtfTestSupport.h, and the
 * damage test reuses the same texts as seeds. Every damaged input the reader accepts must survive
 * a write with WriteRtf and a second read without any run changing, so reader and writer are
 * checked against each other.
 */
#include "platform/richtext/RtfReader.h"

#include "RtfTestSupport.h"
#include "platform/richtext/RichTextDoc.h"
#include "platform/richtext/RtfWriter.h"

#include <gtest/gtest.h>
#include <random>

using namespace richtext;

namespace {

// One reader case. name labels failures through SCOPED_TRACE, rtf is the input, and want lists the
// expected runs in order, one entry for each format change.
struct Sample {
    const char* name;
    std::string rtf;
    std::vector<ExpectRun> want;
};

// Hand-written in the forms that editors of different kinds write.
std::vector<Sample> Samples()
{
    // Heights are the \fs value times ten, since \fs counts half-points and runs hold twips: \fs22
    // gives 220, \fs32 gives 320, and text with no \fs is expected at 240. Paragraph ends (\par,
    // \line, or a backslash before a line break) come out as "\r". In the surrogate sample, -10179
    // + 65536 = 0xD83D and -8704 + 65536 = 0xDE00, which pair into U+1F600. \bin5 makes the reader
    // step over the five raw bytes that follow, braces and backslashes included.
    return {
        {"rich edit control: colour table, \\cf, \\b, \\i, paragraphs, generator destination",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}"
         "{\\f1\\fswiss\\fprq2\\fcharset0 Helvetica;}}\r\n"
         "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green77\\blue187;}\r\n"
         "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
         "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Hello \\cf1\\b bold red\\cf0\\b0  and \\i italic\\i0\\par\r\n"
         "\\cf2\\f1\\fs32 Big\\par\r\n}\r\n",
         {{L"Hello ", 0, std::nullopt, 220, L"Calibri"},
          {L"bold red", CFE_BOLD, RGB(255, 0, 0), 220},
          {L" and ", 0, std::nullopt, 220},
          {L"italic", CFE_ITALIC, std::nullopt, 220},
          {L"\r", 0, std::nullopt, 220},
          {L"Big", 0, RGB(0, 77, 187), 320, L"Helvetica"}}},
        {"word processor: style sheet, information, panose, \\'hh in the ANSI page, \\u with fallback",
         "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch0\\deflang1033"
         "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
         "{\\f1\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}Liberation Sans{\\*\\falt Arial};}}"
         "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"
         "{\\stylesheet{\\ql \\li0\\ri0\\widctlpar\\f0\\fs24 \\snext0 Normal;}{\\*\\cs10 \\additive Default Paragraph "
         "Font;}}"
         "{\\*\\rsidtbl \\rsid1}{\\info{\\author Someone}{\\creatim\\yr2024\\mo1\\dy2}}"
         "{\\*\\latentstyles\\lsdstimax376{\\lsdlockedexcept \\lsdqformat1 Normal;}}"
         "\\pard\\plain \\ltrpar\\ql \\rtlch\\fcs1 \\af0\\afs24 \\ltrch\\fcs0 \\f1\\fs24\\insrsid1 Caf\\'e9 "
         "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\b\\cf2\\insrsid1 \\u8364\\'80 na\\'efve}"
         "{\\ul  line}\\par }",
         {{L"Caf\u00e9 ", 0, std::nullopt, 240, L"Liberation Sans"},
          {L"\u20ac na\u00efve", CFE_BOLD, RGB(0, 0, 255), 240},
          {L" line", CFE_UNDERLINE, std::nullopt, 240}}},
        {"Cyrillic font character set and code page",
         "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Sans;}}"
         "\\f0\\fs20 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par}",
         {{L"\u041f\u0440\u0438\u0432\u0435\u0442", 0, std::nullopt, 200, L"Sans"}}},
        {"double-byte Japanese with a face name in \\'hh",
         "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 \\'96\\'be\\'92\\'a9;}}"
         "\\f0\\fs24 \\'82\\'a0\\'82\\'a2\\uc2\\u12358\\'82\\'a4 end\\par}",
         {{L"\u3042\u3044\u3046 end", 0, std::nullopt, 240, L"\u660e\u671d"}}},
        {"document code page for fonts without a character set",
         "{\\rtf1\\ansi\\ansicpg1253{\\fonttbl{\\f0 Sans;}}\\f0 \\'e1\\'e2}",
         {{L"\u03b1\u03b2", 0, std::nullopt, 240, L"Sans"}}},
        {"text editor: font table without entry groups, \\uc0 and an expanded colour table",
         "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2761\r\n\\cocoatextscaling0\\cocoaplatform0"
         "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil\\fcharset0 Menlo-Regular;}\r\n"
         "{\\colortbl;\\red255\\green255\\blue255;\\red251\\green2\\blue7;}\r\n"
         "{\\*\\expandedcolortbl;;\\cssrgb\\c100000\\c14913\\c0;}\r\n"
         "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\r\n"
         "\\pard\\tx566\\tx1133\\pardirnatural\\partightenfactor0\r\n\r\n"
         "\\f0\\fs24 \\cf0 plain \\uc0\\u8364  \\cf2 red\\\r\n"
         "\\f1 mono}",
         {{L"plain \u20ac ", 0, std::nullopt, 240, L"Helvetica"},
          {L"red\r", 0, RGB(251, 2, 7), 240, L"Helvetica"},
          {L"mono", 0, RGB(251, 2, 7), 240, L"Menlo-Regular"}}},
        {"groups restore formats and \\plain resets them",
         "{\\rtf1{\\fonttbl{\\f0 Sans;}{\\f1 Serif;}}{\\colortbl;\\red0\\green128\\blue0;}"
         "\\f1\\fs40\\cf1\\i {\\b\\ul bold}back\\plain  reset}",
         {{L"bold", CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE, RGB(0, 128, 0), 400, L"Serif"},
          {L"back", CFE_ITALIC, RGB(0, 128, 0), 400, L"Serif"},
          {L" reset", 0, std::nullopt, 240, L"Sans"}}},
        {"\\b0, \\ul0, \\ulnone and underline kinds",
         "{\\rtf1 \\b\\i\\uldb a\\b0\\i0 b\\ulnone c\\ulwave d\\ul0 e}",
         {{L"a", CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE},
          {L"b", CFE_UNDERLINE},
          {L"c", 0},
          {L"d", CFE_UNDERLINE},
          {L"e", 0}}},
        {"special characters and symbols",
         "{\\rtf1 a\\tab b\\line c\\~d\\-e\\_f\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet"
         "\\{\\}\\\\}",
         {{L"a\tb\rc\u00a0de\u2011f\u2014\u2013\u2018\u2019\u201c\u201d\u2022{}\\"}}},
        {"surrogate pair through two \\u", "{\\rtf1\\uc1 x\\u-10179?\\u-8704?y}", {{L"x\U0001F600y"}}},
        {"hyperlink field keeps its shown text; binary picture data is stepped over",
         "{\\rtf1{\\colortbl ;\\red0\\green0\\blue255;}"
         "{\\field{\\*\\fldinst{HYPERLINK \"http://example.invalid/\"}}{\\fldrslt{\\ul\\cf1 link}}} "
         "{\\pict\\pngblip\\bin5 {}\\\\x}after}",
         {{L"link", CFE_UNDERLINE, RGB(0, 0, 255)}, {L" after"}}},
        {"list text and headers are skipped",
         "{\\rtf1{\\header head}{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}item\\par"
         "{\\listtext 1.\\tab}second\\par}",
         {{L"item\rsecond"}}},
        {"missing closing braces: what was read is kept",
         "{\\rtf1{\\fonttbl{\\f0 Sans;}}\\f0\\b open {\\i deeper",
         {{L"open ", CFE_BOLD}, {L"deeper", CFE_BOLD | CFE_ITALIC}}},
        {"text after the document group is not part of it", "{\\rtf1 inside}outside", {{L"inside"}}},
        {"undefined colour and font indices fall back to the automatic colour and default font",
         "{\\rtf1\\deff0{\\fonttbl{\\f0 Sans;}}{\\colortbl;\\red1\\green2\\blue3;}\\f7\\cf9 x}",
         {{L"x", 0, std::nullopt, 240, L"Sans"}}},
        {"invalid bytes in a code page are marked, not dropped",
         "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 J;}}\\f0 \\'82}",
         {{L"\ufffd"}}},
    };
}

// ASSERT_TRUE ends the whole test at the first sample ReadRtf refuses; ExpectRuns failures carry
// the sample's name from SCOPED_TRACE.
TEST(RtfReader, ParsesSamplesOfRealEditorsIntoRuns)
{
    for (const auto& s : Samples()) {
        SCOPED_TRACE(s.name);
        std::vector<RichTextRun> runs;
        ASSERT_TRUE(ReadRtf(s.rtf, runs));
        ExpectRuns(runs, s.want);
    }
}

TEST(RtfReader, RefusesBytesThatAreNotRtfAndKeepsTheContent)
{
    // Each of these must be refused: empty input, blanks only, plain text, a header cut short, a
    // wrong control word in place of \rtf1, and a header that does not start the input.
    const char* cases[] = {"", "   ", "plain text", "{\\rt", "{\\rtx1 no}", "rtf1{\\rtf1 late}"};
    for (const char* bytes : cases) {
        // Starting from a stale run shows that a refused read still clears the output vector.
        std::vector<RichTextRun> runs{{L"stale", {}}};
        EXPECT_FALSE(ReadRtf(bytes, runs)) << bytes;
        EXPECT_TRUE(runs.empty()) << bytes;
    }
    // The document keeps its old text when SetRtf refuses the input.
    CRichTextDoc doc;
    doc.SetText(L"keep");
    EXPECT_FALSE(doc.SetRtf("not rtf"));
    EXPECT_EQ(doc.GetText(), L"keep");
}

TEST(RtfReader, SurvivesDeepNestingAndTruncatedEscapes)
{
    // None of the 100000 opening braces is ever closed, yet the text inside them is kept as one
    // plain run, as in the missing-braces sample.
    std::string deep = "{\\rtf1 ";
    deep += std::string(100000, '{');
    deep += "x";
    std::vector<RichTextRun> runs;
    ASSERT_TRUE(ReadRtf(deep, runs));
    ExpectRuns(runs, {{L"x"}});

    const char* truncated[] = {"{\\rtf1 a\\", "{\\rtf1 a\\'", "{\\rtf1 a\\'4", "{\\rtf1 a\\bin999", "{\\rtf1 a\\u"};
    for (const char* t : truncated) {
        ASSERT_TRUE(ReadRtf(t, runs)) << t;
        ExpectRuns(runs, {{L"a"}});
    }
}

TEST(RtfReader, DamagedInputReadsIntoRunsThatWriteAndReadBackUnchanged)
{
    // Samples with bytes replaced, inserted and cut off: the reader must neither fail under the sanitizers nor
    // produce anything the writer cannot carry.
    std::mt19937 random(20240611);
    const std::string alphabet = "{}\\'*;0123456789abcdefuxbinfsplar -\x80\xff\x82\r\n";
    int parsed = 0;
    for (const auto& sample : Samples()) {
        for (int round = 0; round < 150; ++round) {
            std::string damaged = sample.rtf;
            // One to eight edits per round.
            const int edits = 1 + static_cast<int>(random() % 8);
            for (int e = 0; e < edits && !damaged.empty(); ++e) {
                const size_t at = random() % damaged.size();
                const char c = alphabet[random() % alphabet.size()];
                // Three kinds of edit with equal odds: replace one byte, insert one byte, or cut
                // everything off from that position.
                switch (random() % 3) {
                case 0:
                    damaged[at] = c;
                    break;
                case 1:
                    damaged.insert(damaged.begin() + at, c);
                    break;
                default:
                    // A cut keeps at least six bytes, the length of "{\rtf1", so a cut alone never
                    // shortens the input below its header.
                    damaged.resize(std::max<size_t>(at, 6));
                    break;
                }
            }
            std::vector<RichTextRun> runs;
            // Refused inputs are skipped; only accepted ones count toward parsed.
            if (!ReadRtf(damaged, runs)) {
                continue;
            }
            ++parsed;
            std::vector<RichTextRun> again;
            // Runs written with a default base format must read back as the same number of runs
            // with equal text and formats. So the reader never yields a run the writer cannot
            // carry.
            ASSERT_TRUE(ReadRtf(WriteRtf(runs, RichCharFormat{}), again)) << damaged;
            ASSERT_EQ(again.size(), runs.size()) << damaged;
            for (size_t i = 0; i < runs.size(); ++i) {
                EXPECT_EQ(again[i].text, runs[i].text) << damaged;
                EXPECT_EQ(again[i].format, runs[i].format) << damaged;
            }
        }
    }
    // 16 samples times 150 rounds give 2400 attempts; requiring at least 500 accepted keeps the
    // round-trip check from passing on almost nothing.
    EXPECT_GT(parsed, 500);
}

} // namespace
