// Native item attribute sets, the points box and the picture copy that every converter inherits.
#include "board/formats/cff/CFFConverter.h"
#include "board/formats/direct/tests/DirectTestSupport.h"
#include "board/formats/kwf/KWFConverter.h"

using namespace directtest;

namespace {

// A tree that a refused build must leave exactly as it was.
KEXTree Untouched()
{
    // The root carries data "old" and one attribute keep=me, so comparing with a fresh Untouched()
    // catches any write, whether to the data or to the attributes, that a refused builder makes
    // before it fails.
    KEXTree tree(L"old");
    tree.put(L"<xmlattr>.keep", L"me");
    return tree;
}

// AttrsOf lists attributes in insertion order, so each expected list here pins both the values and
// the order in which the builder writes them.
TEST(DirectBuilders, DocumentAttributesAreNineWithTheFixedPairFirst)
{
    CKWFConverter c;
    KEXTree out = Untouched();
    // The seven arguments land in call order as version, application, os, date, width, height and
    // screen, after the two fixed pairs.
    ASSERT_TRUE(c.makeDocumentAttributes(out, L"5.0", L"app", L"linux", L"2026/01/02", L"1280", L"800", L"1"));
    EXPECT_EQ(AttrsOf(out), (Attrs{{L"xmlns:slw", L"http://www.w3.org/2001/XMLSchema-instance"},
                                   {L"file-type", L"slw-data"},
                                   {L"version", L"5.0"},
                                   {L"application", L"app"},
                                   {L"os", L"linux"},
                                   {L"date", L"2026/01/02"},
                                   {L"width", L"1280"},
                                   {L"height", L"800"},
                                   {L"screen", L"1"}}));
    // Only the <xmlattr> child is left and the keep attribute is gone, so the builder rebuilds the
    // tree rather than adding to it.
    EXPECT_EQ(out.data(), L"") << "the former tree is replaced as a whole";
    EXPECT_EQ(out.size(), 1u);

    KEXTree refused = Untouched();
    // The fourth value (the date) is empty, which makes the builder refuse; the equality check
    // below shows that none of the values before it were written first.
    EXPECT_FALSE(c.makeDocumentAttributes(refused, L"5.0", L"app", L"linux", L"", L"1280", L"800", L"1"));
    EXPECT_EQ(refused, Untouched());
}

// Case one: an empty colour is written as "none", an empty type is left out, and one image becomes
// bg-image. Case two: of three images only two are written, as bg-image and bg-image2. Case three:
// with no image the build is refused and keep=me survives.
TEST(DirectBuilders, PageBackground)
{
    CKWFConverter c;
    struct Case {
        std::wstring color, type;
        std::vector<std::wstring> images;
        bool built;
        Attrs attrs;
    };
    const Case cases[] = {
        {L"", L"", {L"a.png"}, true, {{L"bg-color", L"none"}, {L"bg-image", L"a.png"}}},
        {L"#FFffffff",
         L"image",
         {L"a.png", L"b.png", L"c.png"},
         true,
         {{L"bg-color", L"#FFffffff"}, {L"bg-type", L"image"}, {L"bg-image", L"a.png"}, {L"bg-image2", L"b.png"}}},
        {L"", L"", {}, false, {{L"keep", L"me"}}},
    };
    // Each case starts from Untouched, so a kept "keep" attribute in the result shows that the
    // tree was left alone.
    for (const Case& k : cases) {
        KEXTree out = Untouched();
        EXPECT_EQ(c.makePageBackgroundAttributes(out, k.color, k.type, k.images), k.built);
        EXPECT_EQ(AttrsOf(out), k.attrs);
    }
}

// With the flag off, the dash, cap and line-end values are all dropped, even though they are not
// empty. With it on, the dash and both line ends are written and the empty cap is skipped. The
// second call reuses the same tree, and its expected list shows that nothing from the first call
// remains.
TEST(DirectBuilders, LineStylesFollowTheFlag)
{
    CKWFConverter c;
    KEXTree out;
    ASSERT_TRUE(c.makePolylineAttributes(out, L"0,0,1,1", L"#FF000000", L"2", L"4,2", L"round", L"arrow", L"",
                                         L"rotate(0)", L"0", false));
    EXPECT_EQ(AttrsOf(out), (Attrs{{L"points", L"0,0,1,1"},
                                   {L"stroke", L"#FF000000"},
                                   {L"stroke-width", L"2"},
                                   {L"transform", L"rotate(0)"},
                                   {L"infinity", L"0"}}));
    ASSERT_TRUE(c.makePolylineAttributes(out, L"0,0,1,1", L"#FF000000", L"2", L"4,2", L"", L"arrow", L"dot",
                                         L"rotate(0)", L"0", true));
    EXPECT_EQ(AttrsOf(out), (Attrs{{L"points", L"0,0,1,1"},
                                   {L"stroke", L"#FF000000"},
                                   {L"stroke-width", L"2"},
                                   {L"stroke-dasharray", L"4,2"},
                                   {L"stroke-lineshape-start", L"arrow"},
                                   {L"stroke-lineshape-end", L"dot"},
                                   {L"transform", L"rotate(0)"},
                                   {L"infinity", L"0"}}));
}

// The coordinates are passed and written as x1, x2, y1, y2, so "1","3","2","4" gives x1=1, x2=3,
// y1=2, y2=4. Empty dash and line-end values are omitted, and "butt" becomes stroke-linecap.
TEST(DirectBuilders, LineTakesAndWritesBothXFirst)
{
    CKWFConverter c;
    KEXTree out;
    ASSERT_TRUE(c.makeLineAttributes(out, L"1", L"3", L"2", L"4", L"#FF000000", L"1", L"", L"butt", L"", L"",
                                     L"rotate(0)", L"0", true));
    EXPECT_EQ(AttrsOf(out), (Attrs{{L"x1", L"1"},
                                   {L"x2", L"3"},
                                   {L"y1", L"2"},
                                   {L"y2", L"4"},
                                   {L"stroke", L"#FF000000"},
                                   {L"stroke-width", L"1"},
                                   {L"stroke-linecap", L"butt"},
                                   {L"transform", L"rotate(0)"},
                                   {L"infinity", L"0"}}));
}

// The rectangle takes its fill and type before the stroke, and the ellipse takes them after the
// stroke. Both write the bounds first, then the stroke and its width, then the fill, the type and
// the one join or cap style, and last the transform and infinity.
TEST(DirectBuilders, ShapesWriteStrokeBeforeFill)
{
    CKWFConverter c;
    KEXTree rect;
    ASSERT_TRUE(c.makeRectangleAttributes(rect, L"1", L"2", L"3", L"4", L"#FFff0000", L"square", L"#FF000000", L"2",
                                          L"", L"", L"miter", L"rotate(0)", L"0", true));
    EXPECT_EQ(AttrsOf(rect), (Attrs{{L"x", L"1"},
                                    {L"y", L"2"},
                                    {L"width", L"3"},
                                    {L"height", L"4"},
                                    {L"stroke", L"#FF000000"},
                                    {L"stroke-width", L"2"},
                                    {L"fill", L"#FFff0000"},
                                    {L"rectangle-type", L"square"},
                                    {L"stroke-linejoin", L"miter"},
                                    {L"transform", L"rotate(0)"},
                                    {L"infinity", L"0"}}));
    KEXTree ellipse;
    ASSERT_TRUE(c.makeEllipseAttributes(ellipse, L"1", L"2", L"3", L"4", L"#FF000000", L"2", L"", L"round", L"none",
                                        L"ellipse", L"rotate(0)", L"0", true));
    EXPECT_EQ(AttrsOf(ellipse), (Attrs{{L"x", L"1"},
                                       {L"y", L"2"},
                                       {L"width", L"3"},
                                       {L"height", L"4"},
                                       {L"stroke", L"#FF000000"},
                                       {L"stroke-width", L"2"},
                                       {L"fill", L"none"},
                                       {L"ellipse-type", L"ellipse"},
                                       {L"stroke-linecap", L"round"},
                                       {L"transform", L"rotate(0)"},
                                       {L"infinity", L"0"}}));
    KEXTree refused = Untouched();
    // This call differs from the accepted one by an empty fill and an empty join; the builder
    // refuses and the tree keeps its old content.
    EXPECT_FALSE(c.makeRectangleAttributes(refused, L"1", L"2", L"3", L"4", L"", L"square", L"#FF000000", L"2", L"",
                                           L"", L"", L"rotate(0)", L"0", true));
    EXPECT_EQ(refused, Untouched());
}

TEST(DirectBuilders, ImageLikeItemsNeedTheirOwnValue)
{
    CKWFConverter c;
    KEXTree image = Untouched();
    // An empty picture path is refused and nothing is written; on success the image value is
    // appended after all the bounds attributes.
    EXPECT_FALSE(c.makeImageAttributes(image, L"1", L"2", L"3", L"4", L"", L"rotate(0)", L"0"));
    EXPECT_EQ(image, Untouched());
    ASSERT_TRUE(c.makeImageAttributes(image, L"1", L"2", L"3", L"4", L"./images/a.png", L"rotate(0)", L"0"));
    EXPECT_EQ(AttrsOf(image), (Attrs{{L"x", L"1"},
                                     {L"y", L"2"},
                                     {L"width", L"3"},
                                     {L"height", L"4"},
                                     {L"transform", L"rotate(0)"},
                                     {L"infinity", L"0"},
                                     {L"image", L"./images/a.png"}}));

    KEXTree text = Untouched();
    // A text item with text and colour but an empty link is refused. The accepted call gives only
    // a link, and its output holds the bounds and the link attribute.
    EXPECT_FALSE(c.makeTextAttributes(text, L"1", L"2", L"3", L"4", L"hello", L"#FF000000", L"", L"rotate(0)", L"0"));
    EXPECT_EQ(text, Untouched());
    ASSERT_TRUE(c.makeTextAttributes(text, L"1", L"2", L"3", L"4", L"", L"", L"http://x", L"rotate(0)", L"0"));
    EXPECT_EQ(AttrsOf(text), (Attrs{{L"x", L"1"},
                                    {L"y", L"2"},
                                    {L"width", L"3"},
                                    {L"height", L"4"},
                                    {L"transform", L"rotate(0)"},
                                    {L"infinity", L"0"},
                                    {L"link", L"http://x"}}));
    KEXTree missingBounds = Untouched();
    // The bounds are checked too: an empty y refuses the link even though its own value is
    // present.
    EXPECT_FALSE(c.makeLinkAttributes(missingBounds, L"1", L"", L"3", L"4", L"http://x", L"rotate(0)", L"0"));
    EXPECT_EQ(missingBounds, Untouched());
}

// A derived converter's bounds builder takes part in the image-like builders.
class WiderBounds : public CKWFConverter {
  public:
    // The width string gets a trailing "0", so "3" becomes "30", which is visible in the output
    // only if the image-like builders call this virtual method.
    bool makeBoundsAttributes(KEXTree& out, const std::wstring& x, const std::wstring& y, const std::wstring& width,
                              const std::wstring& height, const std::wstring& transform,
                              const std::wstring& infinity) override
    {
        return CKWFConverter::makeBoundsAttributes(out, x, y, width + L"0", height, transform, infinity);
    }
};

TEST(DirectBuilders, ImageLikeItemsGoThroughTheBoundsOverride)
{
    WiderBounds c;
    KEXTree out;
    ASSERT_TRUE(c.makeLinkAttributes(out, L"1", L"2", L"3", L"4", L"http://x", L"rotate(0)", L"0"));
    // "30" instead of "3" shows that makeLinkAttributes reached the override through the virtual
    // call.
    EXPECT_EQ(Attr(out, L"width"), L"30");
}

// For "10,20,30,5" the points are (10,20) and (30,5), giving x=min 10, y=min 5, width 30-10=20,
// height 20-5=15. The base converter needs an even count of comma-separated numbers. The CFF
// converter also accepts a space between pairs and reads "10,20," as the single point (10,20) with
// zero size. An empty string is refused by both, and a refusal leaves the map empty.
TEST(DirectBuilders, PointsBoundingBox)
{
    CKWFConverter base;
    CCFFConverter cff;
    struct Case {
        CBaseConverter* converter;
        std::wstring points;
        bool built;
        KEXNumberMap box;
    };
    const KEXNumberMap box{{L"x", 10}, {L"y", 5}, {L"width", 20}, {L"height", 15}};
    const Case cases[] = {
        {&base, L"10,20,30,5", true, box},
        {&base, L"10,20,30", false, {}},
        {&base, L"", false, {}},
        {&cff, L"10,20 30,5", true, box},
        {&cff, L"10,20,", true, {{L"x", 10}, {L"y", 20}, {L"width", 0}, {L"height", 0}}},
        {&cff, L"", false, {}},
    };
    for (const Case& k : cases) {
        KEXNumberMap out;
        EXPECT_EQ(k.converter->makePointsBoundingBox(k.points, out), k.built)
            << std::string(k.points.begin(), k.points.end());
        EXPECT_EQ(out, k.box);
    }
    // An x entry already in the map survives as 99 while the other three are added, so callers
    // must pass an empty map to receive the computed x.
    KEXNumberMap held{{L"x", 99}};
    ASSERT_TRUE(base.makePointsBoundingBox(L"10,20,30,5", held));
    EXPECT_EQ(held, (KEXNumberMap{{L"x", 99}, {L"y", 5}, {L"width", 20}, {L"height", 15}}));
}

// Put writes under work/process1 and Output reads under work/process2. The base converter puts the
// copy under images/ whatever path it is given, while the CFF converter keeps the relative path
// unchanged, so "a.png" stays at the top of process2.
TEST(DirectBuilders, CopyImageToOutput)
{
    Workspace<> w;
    CKWFConverter base;
    CCFFConverter cff;
    w.Put("a.png", "A");
    w.Put("images/b.png", "B");

    EXPECT_TRUE(base.copyImageToOutput(L"a.png"));
    EXPECT_EQ(w.Output("images/a.png"), "A");

    EXPECT_TRUE(cff.copyImageToOutput(L"images/b.png"));
    EXPECT_EQ(w.Output("images/b.png"), "B");
    EXPECT_TRUE(cff.copyImageToOutput(L"a.png"));
    EXPECT_EQ(w.Output("a.png"), "A");

    // With process2 removed, the base converter still creates process2/images before it reports
    // the missing source as a failure.
    std::filesystem::remove_all(w.Work() / "process2");
    EXPECT_FALSE(base.copyImageToOutput(L"missing.png"));
    EXPECT_TRUE(std::filesystem::is_directory(w.Work() / "process2" / "images"));
    EXPECT_FALSE(cff.copyImageToOutput(L"images/missing.png"));
}

} // namespace
