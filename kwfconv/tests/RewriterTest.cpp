// The three text passes of a page: group and pattern expansion, line rewriting and image ordering.
#include "testsupport/KwfTestUtil.h"
#include "kwfconv/PageConverter.h"
#include "kwfconv/TextFile.h"

#include <gtest/gtest.h>

using namespace kwfconv;
namespace fs = std::filesystem;
using kwftest::FillOnlyPath;
using kwftest::StrokePath;

namespace {

// The background image line that the rewriter writes right after the new root start tag. The tests
// expect it only when the input holds an svg start tag.
const char kBackground[] = R"~(    <image id="background00001" x="0" y="0" width="1920" height="1080" )~"
                           R"~(xlink:href="background.png" transform="matrix(1,0,0,1,0,0)"/>)~";
// Every rewritten header becomes this fixed root start tag: 1920 by 1080 points with a matching
// viewBox and version 1.2, whatever size the input page had.
const char kNewHeader[] = R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~"
                          R"~(width="1920pt" height="1080pt" viewBox="0 0 1920 1080" version="1.2">)~";

// Holds the outcome of one RewriteSvg run: its return code and the writer's text, cut into lines
// at each CRLF.
struct Rewritten {
    int result;
    std::vector<std::string> lines;
};

// Runs RewriteSvg over the given lines with an identity parent matrix. It then splits the written
// text at CRLF, so every written line is expected to end in CRLF, and no piece keeps it.
Rewritten Rewrite(PageConverter& pc, std::vector<std::string> input)
{
    LineReader in(std::move(input));
    LineWriter out;
    Rewritten r;
    r.result = pc.RewriteSvg(&in, &out, IdentityMatrix());
    const std::string& text = out.Text();
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        r.lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return r;
}

// Builds a stroked path of width 2 in black. Width 2 is why the rewriter tests expect stroke-width
// 2.700000: each width up to 20 is scaled by 1.35.
std::string LineAt(const std::string& d, const char* transform = "")
{
    return StrokePath(d, "2", "0%,0%,0%", transform);
}

} // namespace

// Width, height and viewBox are replaced by the fixed 1920 by 1080 values as plain text, while
// other attributes such as id stay where they were.
TEST(RewriteSvgHeader, ReplacesTheSizeValuesLiterally)
{
    const PageConverter pc;
    struct Case {
        std::string header;
        std::string expected;
    };
    const Case cases[] = {
        {kwftest::CairoHeader(1280, 800), kNewHeader},
        // A portrait page: its height is the new width, which must not be replaced a second time.
        {kwftest::CairoHeader(1080, 1920), kNewHeader},
        {kwftest::CairoHeader(800, 800), kNewHeader},
        // Numbers that are no regular expression, and others that only look like one.
        {kwftest::CairoHeader(2000, 1999), kNewHeader},
        {R"~(<svg width="1+1pt" height="(800pt" viewBox="0 0 1+1 (800" version="1.1" id="1x1">)~",
         R"~(<svg width="1920pt" height="1080pt" viewBox="0 0 1920 1080" version="1.2" id="1x1">)~"},
        // A width without a height gets a newly built start tag.
        {R"~(<svg xmlns="x" width="1280pt" viewBox="0 0 1280 800">)~", kNewHeader},
        {"<svg>", kNewHeader},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc.RewriteSvgHeader(c.header), c.expected) << c.header;
}

// The xml declaration and </svg> pass through unchanged. The header is replaced and followed by
// the background line. Lines the rewriter does not handle (defs, rect, the empty line) are
// dropped.
TEST(RewriteSvg, CopiesTheFrameAndDropsUnknownLines)
{
    PageConverter pc;
    const Rewritten r = Rewrite(pc, {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", kwftest::CairoHeader(), "<defs>",
                                     "<rect x=\"0\" y=\"0\" width=\"1280\" height=\"800\"/>", "", "</svg>"});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", kNewHeader, kBackground,
                                                 "</svg>"}));
    // Without a root start tag there is neither header nor background.
    const Rewritten bare = Rewrite(pc, {LineAt("M 1 1 L 2 2 Z ")});
    ASSERT_EQ(bare.lines.size(), 1U);
    // rfind with start position 0 only matches at the front, so this checks that the single line
    // begins with the line element and its first id.
    EXPECT_EQ(bare.lines[0].rfind("    <line id=\"item00001\"", 0), 0U);
}

TEST(RewriteSvg, GroupsComposeTheirTransforms)
{
    PageConverter pc;
    // The transform is read from anywhere on the group line, even after the tag's closing >. This
    // is the form ExpandGroups writes.
    const Rewritten r =
        Rewrite(pc, {"<g transform=\"matrix(1,0,0,1,10,20)\">", "<g id=\"s\">transform=\"matrix(2,0,0,2,5,5)\"",
                     LineAt("M 0 0 L 1 1 Z "), "</g>", LineAt("M 0 0 L 1 1 Z "), "</g>",
                     "<g>transform=\"matrix(1,0,0,1,5)\"", LineAt("M 0 0 L 1 1 Z "), "</g>"});
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.lines.size(), 3U);
    // The outer group is (10,20) and the inner one is scale 2 with (5,5), which compose to
    // {2,0,0,2,15,25}. Only the translation is then scaled by 1.35: 15 → 20.25 and 25 → 33.75.
    EXPECT_NE(r.lines[0].find("matrix(2.000000,0.000000,0.000000,2.000000,20.250000,33.750000)"), std::string::npos);
    // After the inner </g> only the outer group is left: (10,20) × 1.35 gives 13.5 and 27.
    EXPECT_NE(r.lines[1].find("matrix(1.000000,0.000000,0.000000,1.000000,13.500000,27.000000)"), std::string::npos);
    // Five numbers: the identity.
    EXPECT_NE(r.lines[2].find("matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)"), std::string::npos);
}

TEST(RewriteSvg, GroupEndAtPageLevelEndsThePage)
{
    PageConverter pc;
    // With the header seen, a </g> that closes no open group ends the page. Neither the stroke
    // after it nor the </svg> is written.
    const Rewritten r = Rewrite(pc, {kwftest::CairoHeader(), "</g>", LineAt("M 0 0 L 1 1 Z "), "</svg>"});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.lines, (std::vector<std::string>{kNewHeader, kBackground}));
}

TEST(RewriteSvg, FailsThePageForUnreadableGroupsAndFillPaths)
{
    PageConverter pc;
    // A closed path with four L is no shape this converter knows.
    EXPECT_EQ(Rewrite(pc, {LineAt("M 0 0 L 1 0 L 1 1 L 0 1 L 0 0 Z "), "x"}).result, -1);
    // A group matrix that is not a number is not turned into a return of -1. The number reader's
    // invalid_argument passes out of RewriteSvg.
    EXPECT_THROW(Rewrite(pc, {"<g transform=\"matrix(x,0,0,1,0,0)\">", "</g>"}), std::invalid_argument);
    // A matrix value beyond a double likewise passes its out_of_range out of RewriteSvg.
    EXPECT_THROW(Rewrite(pc, {"<g transform=\"matrix(1e999,0,0,1,0,0)\">", "</g>"}), std::out_of_range);
    LineWriter out;
    // With no reader there is nothing to rewrite, and the result is -1.
    EXPECT_EQ(pc.RewriteSvg(nullptr, &out, IdentityMatrix()), -1);
    // Deep nesting is no reason to crash.
    std::vector<std::string> deep(200000, "<g>");
    // Two hundred thousand group starts with no end still return 0.
    EXPECT_EQ(Rewrite(pc, deep).result, 0);
}

TEST(RewriteSvg, FillPathsWaitForTheirPartner)
{
    PageConverter pc;
    const std::string rect = LineAt("M 0 0 L 10 0 L 10 10 L 0 10 Z M 0 0 ");
    const std::string triangle = LineAt("M 0 0 L 10 0 L 5 5 Z M 0 0 ");
    const std::string fill = FillOnlyPath("M 0 0 L 10 0 L 10 10 L 0 10 Z M 0 0 ", "rgb(100%,0%,0%)");
    // Each closed path is held until the next line decides whether that line is its partner. The
    // first rect takes the red fill and paints both stroke and fill with it. The triangle is
    // written alone because a closed path follows it. The second rect is written alone because the
    // url fill is no partner. The last triangle stays held.
    const Rewritten r = Rewrite(pc, {rect, fill, triangle, rect, FillOnlyPath("M 0 0 ", "url(#p)"), triangle});
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.lines.size(), 3U) << "the last triangle waits for a partner that never comes";
    EXPECT_NE(r.lines[0].find(R"~(<rect id="item00001" stroke="rgb(100%,0%,0%)" stroke-width="2.700000" )~"
                              R"~(fill="rgb(100%,0%,0%)" fill-rule="nonzero")~"),
              std::string::npos)
        << r.lines[0];
    // Two closed paths in a row: the second is the partner of the first (no stroke:none) and then waits itself.
    EXPECT_NE(r.lines[1].find(R"~(<polygon id="item00002" stroke="rgb(0%,0%,0%)" stroke-width="2.700000" fill="none" )~"
                              R"~(stroke-linejoin)~"),
              std::string::npos)
        << r.lines[1];
    // A fill with "url" is no partner.
    EXPECT_NE(
        r.lines[2].find(R"~(<rect id="item00003" stroke="rgb(0%,0%,0%)" stroke-width="2.700000" fill="none" x=)~"),
        std::string::npos)
        << r.lines[2];
}

TEST(RewriteSvg, PatternLinesUseTheHeldText)
{
    PageConverter pc;
    // The pattern line is turned into an image using the image definition line held before it.
    // Four input lines give two output lines, so the definition line writes nothing of its own.
    const std::string pattern = kwftest::PatternDef(0, 640, 480, "1,0,0,1,100,50");
    const Rewritten r =
        Rewrite(pc, {kwftest::ImageDef(5, 640, 480, "photo.png"), pattern, "<?xml version=\"1.0\"?>", pattern});
    ASSERT_EQ(r.lines.size(), 2U);
    EXPECT_NE(r.lines[0].find("xlink:href=\"photo.png\""), std::string::npos);
    // A pattern line after another line hands that line to the image writer: no picture in it, nothing written.
    EXPECT_EQ(r.lines[1], "<?xml version=\"1.0\"?>");
}

TEST(RewriteSvg, OpenPathsBecomePolylinesEvenWhenEmpty)
{
    PageConverter pc;
    // The second path carries class="LL". Its two extra capital Ls make the point count disagree
    // with the path tokens, so its polyline text is empty, yet an empty line is still written.
    const Rewritten r = Rewrite(
        pc, {LineAt("M 0 0 L 10 0 L 10 10 "), R"~(<path style="fill:none;" d="M 0 0 L 1 1 L 2 2 " class="LL"/>)~"});
    ASSERT_EQ(r.lines.size(), 2U);
    // Open path points are scaled by 1.35 and truncated: 10 gives 13.5, then 13.
    EXPECT_NE(r.lines[0].find(R"~(points="0,0 13,0 13,13 ")~"), std::string::npos);
    EXPECT_EQ(r.lines[1], "");
}

// Fixture with a temporary folder and one converter. RunExpand writes the page as page001.svg,
// expands it into out.svg and reads the lines back, checking that both steps succeed.
class PassFiles : public ::testing::Test {
  protected:
    std::vector<std::string> RunExpand(const std::string& page)
    {
        kwftest::WriteFile(dir.path() / "page001.svg", page);
        EXPECT_EQ(pc.ExpandGroups(dir.path(), "page001.svg", "out.svg"), 0);
        std::vector<std::string> lines;
        EXPECT_TRUE(ReadTextLines(dir.path() / "out.svg", lines));
        return lines;
    }

    kwftest::TempFolder dir;
    PageConverter pc;
};

TEST_F(PassFiles, ExpansionPutsPatternImagesInPlaceOfTheirFill)
{
    const std::string image = kwftest::ImageDef(5, 640, 480, "photo.png");
    const std::string pattern = kwftest::PatternDef(1, 640, 480, "1,0,0,1,0,0");
    const std::string unused = kwftest::ImageDef(6, 1, 1, "unused.png");
    const std::string thumb = R"~(<image id="t" xlink:href="ThumbnailCache_1.png"/>)~";
    const std::string fill = FillOnlyPath("M 0 0 L 1 0 L 1 1 Z ", "url(#pattern1)");
    // Lines end in plain LF here, and ReadTextLines gives them back without line ends, so they
    // compare directly with the built lines.
    const std::vector<std::string> out = RunExpand("<defs>\n" + image + "\n" + pattern + "\n" + unused + "\n</defs>\n" +
                                                   thumb + "\n" + fill + "\n" + fill + "\n");
    // The defs block is emptied. The first fill using pattern1 is preceded by that pattern's image
    // and pattern lines. The unused image vanishes. The second fill with the same pattern is not
    // written. The thumbnail line passes through where it stood.
    EXPECT_EQ(out, (std::vector<std::string>{"<defs>", "</defs>", thumb, image, pattern, fill}));
}

TEST_F(PassFiles, ExpansionCopiesAUsedGroupOnce)
{
    const std::string path = LineAt("M 1 2 L 3 4 Z M 1 2 ");
    const std::string use = R"~(<use xlink:href="#surface7" transform="matrix(1,0,0,1,30,40)"/>)~";
    const std::vector<std::string> out =
        RunExpand("<defs>\n<g id=\"surface7\">\n<g id=\"inner\">\n" + path +
                  "\n</g>\n</g>\n</defs>\n<g id=\"surface1\">\n<gx>\n" + use + "\n" + use + "\n</g>\n");
    // Group start lines in the body gain a transform after their tag: identity for the page group,
    // and the use's own matrix where the first use is replaced by the group it names.
    EXPECT_EQ(out, (std::vector<std::string>{"<defs>", "</g>", "</defs>",
                                             R"~(<g id="surface1">transform="matrix(1,0,0,1,0,0)")~", "<gx>",
                                             R"~(<g id="surface7">transform="matrix(1,0,0,1,30,40)")~", use, "</g>"}))
        << "capture ends at the first </g>, the inner group record takes the lines, the second use stays";
}

TEST_F(PassFiles, ExpansionAndOrderingRefuseOtherExtensions)
{
    kwftest::WriteFile(dir.path() / "page.txt", "x\n");
    // An input that does not end in .svg is refused before anything is written.
    EXPECT_EQ(pc.ExpandGroups(dir.path(), "page.txt", "out.svg"), -1);
    EXPECT_EQ(pc.ExpandGroups(dir.path(), "missing.svg", "out.svg"), -1);
    EXPECT_EQ(pc.SortImages(dir.path(), "page.txt", "out.svg"), -1);
    // The wrong extension fails here too, whatever the output folder.
    EXPECT_EQ(pc.ExpandGroups(dir.path(), "page.txt", "no-such-folder/out.svg"), -1);
    kwftest::WriteFile(dir.path() / "a.svg", "x\n");
    // An empty output name writes next to the input under the input's stem plus _expandGroup.svg.
    EXPECT_EQ(pc.ExpandGroups(dir.path(), "a.svg", ""), 0);
    // Written files end each line in CRLF, even where the input used LF.
    EXPECT_EQ(kwftest::ReadFile(dir.path() / "a_expandGroup.svg"), "x\r\n");
    // An output folder that does not exist makes the ordering pass fail.
    EXPECT_EQ(pc.SortImages(dir.path(), "a.svg", "new/out.svg"), -1);
}

TEST_F(PassFiles, OrderingMovesImagesBehindTheLastRootTag)
{
    kwftest::WriteFile(dir.path() / "in.svg",
                       "<?xml?>\r\n<svg a>\r\n<line/>\r\n<image id=\"1\"/>\r\n"
                       "<image xlink:href=\"ThumbnailCache_2.png\"/>\r\n<svg b>\r\n<image id=\"3\"/>\r\n</svg>");
    ASSERT_EQ(pc.SortImages(dir.path(), "in.svg", "out.svg"), 0);
    // Image lines that are not thumbnails are gathered and written, in their order, right after
    // the last svg start tag. Thumbnail images and all other lines stay in place. The last line
    // gains a CRLF.
    EXPECT_EQ(kwftest::ReadFile(dir.path() / "out.svg"),
              "<?xml?>\r\n<svg a>\r\n<line/>\r\n<image xlink:href=\"ThumbnailCache_2.png\"/>\r\n<svg b>\r\n"
              "<image id=\"1\"/>\r\n<image id=\"3\"/>\r\n</svg>\r\n");
    // With no svg start tag the gathered images go to the top of the file. The empty output name
    // gives the _sortImage.svg suffix.
    kwftest::WriteFile(dir.path() / "flat.svg", "<line/>\n<image id=\"1\"/>\n");
    ASSERT_EQ(pc.SortImages(dir.path(), "flat.svg", ""), 0);
    EXPECT_EQ(kwftest::ReadFile(dir.path() / "flat_sortImage.svg"), "<image id=\"1\"/>\r\n<line/>\r\n");
}

TEST(TextFile, StripsOneCarriageReturnBeforeTheLineFeed)
{
    kwftest::TempFolder dir;
    kwftest::WriteFile(dir.path() / "t", "a\r\nb\n\r\r\nc\rd\n\nlast");
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(dir.path() / "t", lines));
    // Lines split at each LF, and only one CR directly before it is removed. So "\r\r\n" leaves
    // "\r", a lone CR inside a line stays, an empty line is kept, and a last line without LF is
    // still returned.
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "\r", "c\rd", "", "last"}));
}
