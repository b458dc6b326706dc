#include "platform/richtext/RichTextDoc.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace richtext;

namespace {

RichCharFormat Bold()
{
    RichCharFormat f;
    f.effects = CFE_BOLD;
    return f;
}

TEST(RichTextDoc, KeepsParagraphMarksAsCarriageReturnsAndCountsThemTwice)
{
    CRichTextDoc doc;
    doc.SetText(L"one\r\ntwo\nthree\rfour");
    EXPECT_EQ(doc.GetText(), L"one\rtwo\rthree\rfour");
    EXPECT_EQ(doc.GetCharCount(), 18);
    EXPECT_EQ(doc.GetTextLength(), 21);

    doc.SetText(std::wstring(L"cut\0here", 8));
    EXPECT_EQ(doc.GetText(), L"cut");
}

TEST(RichTextDoc, SelectionRangesFollowTheControl)
{
    CRichTextDoc doc;
    doc.SetText(L"abcdef");
    const struct {
        LONG start, end, wantStart, wantEnd;
    } cases[] = {
        {0, -1, 0, 6},                              // select all
        {-1, -1, 6, 6},                             // caret at the end
        {-1, 2, 6, 6},  {2, 4, 2, 4}, {4, 2, 2, 4}, // reversed
        {3, 99, 3, 6},                              // past the end
        {99, 99, 6, 6},
    };
    for (const auto& c : cases) {
        doc.SetSel(c.start, c.end);
        LONG s = -5, e = -5;
        doc.GetSel(s, e);
        EXPECT_EQ(s, c.wantStart) << c.start << "," << c.end;
        EXPECT_EQ(e, c.wantEnd) << c.start << "," << c.end;
    }
    doc.SetSel(1, 3);
    EXPECT_EQ(doc.GetSelText(), L"bc");
    doc.SetSel(6, 7);
    EXPECT_EQ(doc.GetSelText(), L"");
}

TEST(RichTextDoc, ReplacedTextTakesTheFormatAroundTheCaret)
{
    CRichTextDoc doc;
    doc.SetText(L"ab");
    doc.SetSel(0, 2);
    doc.SetSelectionCharFormat(Bold(), CFM_BOLD);

    // Typed at the end: continues the bold text before the caret.
    doc.SetSel(-1, -1);
    doc.ReplaceSel(L"c");
    // A format set on the caret applies to what is typed next, and only there.
    doc.SetSelectionCharFormat(RichCharFormat{}, CFM_BOLD);
    doc.ReplaceSel(L"d");
    // Replacing a range keeps the format of its first character.
    doc.SetSel(0, 1);
    doc.ReplaceSel(L"XY");

    const auto runs = doc.GetRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, L"XYbc");
    EXPECT_TRUE(runs[0].format.Bold());
    EXPECT_EQ(runs[1].text, L"d");
    EXPECT_FALSE(runs[1].format.Bold());
    LONG s, e;
    doc.GetSel(s, e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 2);
}

TEST(RichTextDoc, EmptyDocumentInsertsInTheDefaultFormat)
{
    CRichTextDoc doc;
    RichCharFormat def;
    def.faceName = L"Serif";
    def.height = 320;
    doc.SetDefaultCharFormat(def, CFM_FACE | CFM_SIZE);
    doc.SetText(L"");
    doc.ReplaceSel(L"x");
    const auto runs = doc.GetRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].format.faceName, L"Serif");
    EXPECT_EQ(runs[0].format.height, 320);
}

TEST(RichTextDoc, SelectionFormatReportsOnlySharedAttributes)
{
    CRichTextDoc doc;
    doc.SetText(L"abc");
    RichCharFormat red;
    red.textColor = RGB(255, 0, 0);
    red.effects = CFE_BOLD; // colour set, automatic colour cleared
    doc.SetSel(1, 2);
    doc.SetSelectionCharFormat(red, CFM_COLOR | CFM_BOLD);

    RichCharFormat f;
    doc.SetSel(0, 3);
    const DWORD mixed = doc.GetSelectionCharFormat(f);
    EXPECT_EQ(mixed & (CFM_COLOR | CFM_BOLD), 0u);
    EXPECT_EQ(mixed & (CFM_FACE | CFM_SIZE | CFM_ITALIC | CFM_UNDERLINE | CFM_CHARSET),
              DWORD(CFM_FACE | CFM_SIZE | CFM_ITALIC | CFM_UNDERLINE | CFM_CHARSET));

    doc.SetSel(1, 2);
    EXPECT_EQ(doc.GetSelectionCharFormat(f), kAllFormatMask);
    EXPECT_EQ(f.textColor, RGB(255, 0, 0));
    EXPECT_FALSE(f.AutoColor());
    EXPECT_TRUE(f.Bold());
}

TEST(RichTextDoc, FaceNamesAreCutToTheControlsField)
{
    CRichTextDoc doc;
    doc.SetText(L"a");
    doc.SetSel(0, 1);
    RichCharFormat f;
    f.faceName = std::wstring(40, L'F');
    doc.SetSelectionCharFormat(f, CFM_FACE);
    RichCharFormat got;
    doc.GetSelectionCharFormat(got);
    EXPECT_EQ(got.faceName, std::wstring(kMaxFaceNameLength, L'F'));
}

TEST(RichTextDoc, ManyFormatChangesKeepTheContent)
{
    // Format changes over one long text, far more than the format table keeps before it is compacted.
    CRichTextDoc doc;
    doc.SetText(std::wstring(600, L'x'));
    for (LONG i = 0; i < 600; ++i) {
        RichCharFormat f;
        f.height = 100 + 10 * i;
        doc.SetSel(i, i + 1);
        doc.SetSelectionCharFormat(f, CFM_SIZE);
    }
    const auto runs = doc.GetRuns();
    ASSERT_EQ(runs.size(), 600u);
    EXPECT_EQ(runs[599].format.height, 100 + 10 * 599);
    EXPECT_EQ(doc.GetText(), std::wstring(600, L'x'));
}

TEST(RichTextDoc, PastedRtfWithManyFormatsLoadsWithoutStalling)
{
    // Pasted or stored documents with more formats than the table holds before compaction: some hundreds used over
    // and over, or a new one for every run. Loading must stay linear in the number of runs, not quadratic; a
    // quadratic table took about a minute here (bench_parsers measures it against a one-format document).
    const struct {
        const char* name;
        int distinct;
    } cases[] = {{"cycling", 300}, {"all different", 60000}};
    constexpr int kRuns = 60000;
    for (const auto& c : cases) {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
        for (int i = 0; i < kRuns; ++i) {
            const int k = i % c.distinct;
            rtf += "\\fs" + std::to_string(2 + k / 2) + (k % 2 ? "\\b " : "\\b0 ") + "a";
        }
        rtf += "}";
        CRichTextDoc doc;
        ASSERT_TRUE(doc.SetRtf(rtf)) << c.name;
        const auto runs = doc.GetRuns();
        ASSERT_EQ(runs.size(), static_cast<size_t>(kRuns)) << c.name;
        const int last = (kRuns - 1) % c.distinct;
        EXPECT_EQ(runs.back().format.height, (2 + last / 2) * 10) << c.name;
        EXPECT_EQ(runs.back().format.Bold(), last % 2 == 1) << c.name;
    }
}

TEST(RichTextDocDeathTest, RefusesUseFromAnotherThreadInDebugBuilds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CRichTextDoc doc;
    EXPECT_DEBUG_DEATH(
        {
            std::thread t([&doc] { doc.SetText(L"x"); });
            t.join();
        },
        "thread that created it");
}

} // namespace

namespace {

TEST(RichCharFormat, FontSizeInPixelsBecomesWholeTensOfTwips)
{
    const struct {
        float size;
        int dpi;
        LONG twips;
    } cases[] = {
        {8, 96, 120}, {11, 96, 160}, {12, 96, 180}, {9, 192, 60}, {10, 192, 70}, {8, 192, 60}, {16, 0, 240}, {0, 96, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FontSizeToTwips(c.size, c.dpi), c.twips) << c.size << " at " << c.dpi;
    }
}

} // namespace
