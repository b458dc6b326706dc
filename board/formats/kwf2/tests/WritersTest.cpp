// The .kwf2 writers on native documents: pages and their limits, groups pushed into their members, every shape
// kind, pictures with their names and budgets, and the writer factory's choice of writers.
#include "Kwf2WriteHarness.h"
#include "board/engine/FileCreators.h"
#include "board/formats/kwf2/KWF2WriterHelpers.h"
#include "testsupport/KwfTestUtil.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <typeinfo>

namespace fs = std::filesystem;
using namespace kwf2write;

namespace {

// The function returns the message of any std::exception thrown by `run`, or an empty string if
// nothing was thrown. This lets a test compare exact error texts.
std::string Error(const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The function collects the element names in order, so a test can check a page's element sequence
// at once.
std::vector<std::wstring> Names(const std::vector<Element>& elements)
{
    std::vector<std::wstring> names;
    for (const Element& e : elements) {
        names.push_back(e.name);
    }
    return names;
}

// ---- document and pages ----------------------------------------------------------------------------------------

TEST(Kwf2Writers, PagesStopAtTwentyAndStartWithTheirBackground)
{
    // Of the 25 pages given, only the first 20 are converted. A height of 720.4 appears as 720 in
    // the root and background, but the pattern creator receives the unrounded text. Ids restart on
    // every page: each page's background is background00001 and its first shape is item00001. Each
    // page registers two file creators, the white pattern first and the id text second, so 20
    // pages give 40. The static casts at indices 0 and 1 depend on that order.
    Save s;
    Convert(s, Content(std::vector<std::string>(25, Rect(0, 0, 10, 10)), "width=\"1280\" height=\"720.4\""));
    const std::vector<KEXTree> svgs = s.svgs();
    ASSERT_EQ(svgs.size(), 20u);
    EXPECT_EQ(s.page(19)->m_fileName, L"page_020.svg");
    const auto root = AttributesOf(svgs[0]);
    EXPECT_EQ(root,
              (std::vector<std::pair<std::wstring, std::wstring>>{{L"xmlns", L"http://www.w3.org/2000/svg"},
                                                                  {L"xmlns:xlink", L"http://www.w3.org/1999/xlink"},
                                                                  {L"width", L"1280pt"},
                                                                  {L"height", L"720pt"},
                                                                  {L"viewBox", L"0 0 1280 720"},
                                                                  {L"version", L"1.2"}}));
    for (size_t page : {0u, 1u}) {
        const std::vector<Element> elements = s.elements(page);
        ASSERT_EQ(elements.size(), 2u);
        EXPECT_EQ(elements[0].name, L"image");
        EXPECT_EQ(elements[0].keys(),
                  (std::vector<std::wstring>{L"id", L"x", L"y", L"width", L"height", L"xlink:href", L"transform"}));
        EXPECT_EQ(elements[0][L"id"], L"background00001");
        EXPECT_EQ(elements[0][L"xlink:href"], page == 0 ? L"page_001.svg_BG_Image.png" : L"page_002.svg_BG_Image.png");
        EXPECT_EQ(elements[0][L"height"], L"720");
        EXPECT_EQ(elements[0][L"transform"], L"matrix(1,0,0,1,0,0)");
        EXPECT_EQ(elements[1][L"id"], L"item00001");
    }
    // One white picture and one id file per converted page, painted from the unrounded size.
    EXPECT_EQ(s.converter.fileCreators().size(), 40u);
    auto* pattern = static_cast<CBGPatternImageCreator*>(s.converter.fileCreators()[0].creator.get());
    EXPECT_EQ(pattern->imageAttributes.at(L"imageHeight"), L"720.4");
    EXPECT_EQ(pattern->patternName, L"white");
    auto* id = static_cast<CBGIDTextfileCreator*>(s.converter.fileCreators()[1].creator.get());
    EXPECT_EQ(id->idText, L"BackgroundId:6");
}

TEST(Kwf2Writers, APageHolds2250ShapesNotCountingWhatItLeavesOut)
{
    // A text and a missing picture are added after the fourth stroke. Neither is written, but only
    // the picture consumes an id.
    std::string page;
    for (int i = 0; i < 2300; ++i) {
        page += Stroke("0,0,1,1");
        if (i == 3) {
            page += "<slw:text x=\"12.5\" y=\"1\" width=\"10\" height=\"10\"/>" + Picture("images/missing.png");
        }
    }
    Save s;
    Convert(s, Content({page}));
    const std::vector<Element> elements = s.elements(0);
    // There are 2,250 shapes plus the background. The remaining 49 strokes are dropped.
    ASSERT_EQ(elements.size(), 2251u);
    EXPECT_EQ(elements[1][L"id"], L"item00001");
    // The missing picture used up item00005; the text used none.
    EXPECT_EQ(elements[4][L"id"], L"item00004");
    EXPECT_EQ(elements[5][L"id"], L"item00006");
    // The last id is 2,251 rather than 2,250 because the skipped picture's id is never reused.
    EXPECT_EQ(elements.back()[L"id"], L"item02251");
    EXPECT_EQ(s.page(0)->m_shapeCount, 2250);
    // `m_items` also holds the background, so index 5 comes after the background and four strokes,
    // which is the text.
    auto* text = dynamic_cast<CKWF2TextWriter*>(s.page(0)->m_items.at(5).get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_attributes[L"x"], L"12.5"); // texts are not rounded
}

TEST(Kwf2Writers, DocumentsWithoutSizeOrWithABadScreenFail)
{
    Save s;
    // The missing width fails in number parsing, and its message reaches the caller unchanged.
    EXPECT_EQ(Error([&] { Convert(s, Content({Rect(0, 0, 1, 1)}, "height=\"720\"")); }), "invalid stod argument");
    std::string content = Content({Rect(0, 0, 1, 1)});
    // Exactly 10 characters are replaced, the length of `screen="1"`, so the screen value becomes
    // text that cannot be parsed as an integer.
    content.replace(content.find("screen=\"1\""), 10, "screen=\"two\"");
    Save t;
    EXPECT_EQ(Error([&] { Convert(t, content); }), "invalid stoi argument");
}

// ---- groups ----------------------------------------------------------------------------------------------------

TEST(Kwf2Writers, RotatedGroupsTurnTheirMembersAboutTheirBox)
{
    // The two rectangles have the union box 0,0,200,50 with centre (100, 25). The first centre
    // (50, 25) is offset (−50, 0) from it. Turning 90° gives (0, −50), which lands at (100, −25),
    // so the new corner is 50,−50. The matrix turns 90° about that new centre: e = 100 − 25 = 75
    // and f = −25 − 100 = −125.
    Save s;
    Convert(s, Content({"<slw:g transform=\"rotate(90)\">" + Rect(0, 0, 100, 50) + Rect(100, 0, 100, 50) +
                        "</slw:g><slw:g transform=\"rotate(0)\">" + Rect(5, 5, 10, 10, "transform=\"rotate(30)\"") +
                        "</slw:g>"}));
    const std::vector<Element> elements = s.elements(0);
    ASSERT_EQ(Names(elements), (std::vector<std::wstring>{L"image", L"rect", L"rect", L"rect"}));
    // The union box is 0,0,200,50: each rectangle's centre turns about (100, 25).
    EXPECT_EQ(elements[1][L"x"], L"50");
    EXPECT_EQ(elements[1][L"y"], L"-50");
    EXPECT_EQ(elements[1][L"width"], L"100");
    EXPECT_EQ(elements[1][L"transform"], L"matrix(0,1,-1,0,75,-125)");
    // The second centre (150, 25) turns to (100, 75), which puts its corner at 50,50.
    EXPECT_EQ(elements[2][L"x"], L"50");
    EXPECT_EQ(elements[2][L"y"], L"50");
    // A group turned by 0 leaves its members as they were.
    EXPECT_EQ(elements[3][L"x"], L"5");
    // The rectangle keeps its own 30° about its centre (10, 10): e = 10 − 8.66025 + 5 = 6.339746
    // and f = 10 − 5 − 8.66025 = −3.660254.
    EXPECT_EQ(elements[3][L"transform"], L"matrix(0.866025,0.500000,-0.500000,0.866025,6.339746,-3.660254)");
}

TEST(Kwf2Writers, NestedGroupsTurnInsideOut)
{
    Save s;
    // The nested groups are placed inside the outer group's member list, not on the page, so the
    // page sees one group.
    Convert(s,
            Content({"<slw:g transform=\"rotate(90)\">" + Rect(0, 0, 100, 50) + "<slw:g transform=\"rotate(90)\">" +
                     Rect(200, 0, 20, 20) + "</slw:g></slw:g>"}),
            {}, "convert");
    auto* page = s.page(0);
    ASSERT_EQ(page->getGroupWriters().size(), 1u);
    auto outer = page->getGroupWriters()[0];
    ASSERT_EQ(outer->m_members.size(), 2u);
    auto* inner = dynamic_cast<CKWF2GroupWriter*>(outer->m_members[1].get());
    ASSERT_NE(inner, nullptr);
    // Only a group that sits inside another group records its box, so the top-level group's box
    // stays empty.
    EXPECT_TRUE(outer->m_recordedBox.empty());
    // The inner group turned its rectangle about its own centre and recorded its box for the outer one.
    ASSERT_EQ(inner->m_recordedBox.size(), 5u);
    EXPECT_EQ(KEXReadNumber(inner->m_recordedBox[L"x"]), 200);
    EXPECT_EQ(KEXReadNumber(inner->m_recordedBox[L"width"]), 20);
    EXPECT_EQ(inner->m_recordedBox[L"transform"], L"rotate(90)");
    // The outer box 0,0,220,50 turns the inner rectangle's centre (210, 10) about (110, 25).
    auto* rect = dynamic_cast<CKWF2ShapeWriter*>(inner->m_members[0].get());
    // The offset (100, −15) from the outer centre turns to (15, 100), giving the centre (125, 125)
    // and the corner 115,115. The inner 90° and outer 90° add to 180°, and 180° about (125, 125)
    // translates by 250 on each axis.
    EXPECT_EQ(rect->m_attributes[L"x"], L"115");
    EXPECT_EQ(rect->m_attributes[L"y"], L"115");
    EXPECT_EQ(rect->m_attributes[L"transform"], L"matrix(-1,0,0,-1,250.000000,250)");
}

// ---- shape writers, one at a time ------------------------------------------------------------------------------

// A page writer with a document of 1280 x 720 for writers built by hand.
struct Bench {
    // The document and page are linked both ways so that hand-built writers can reach the page
    // size.
    Bench()
    {
        document->m_width = L"1280";
        document->m_height = L"720";
        document->addPage(page);
        page->m_owner = document.get();
    }
    // The writer is attached to the bench page and given the native attributes. Nothing is
    // converted until the test calls convertFromNative.
    template <class Writer> std::shared_ptr<Writer> make(const KEXAttributeMap& native)
    {
        auto w = std::make_shared<Writer>();
        w->m_owner = page.get();
        w->m_sourceAttributes = native;
        return w;
    }
    // A triangle over the box 10,20,100,50 with a black stroke; native adds the rest.
    std::shared_ptr<CKWF2PolygonWriter> triangle(KEXAttributeMap native)
    {
        // The map insert never replaces an existing key, so any of these that the caller passed
        // keep the caller's value.
        native.insert(
            {{L"x", L"10"}, {L"y", L"20"}, {L"width", L"100"}, {L"height", L"50"}, {L"stroke", L"#ff000000"}});
        return make<CKWF2PolygonWriter>(native);
    }
    std::shared_ptr<CKWF2DocumentWriter> document = std::make_shared<CKWF2DocumentWriter>();
    std::shared_ptr<CKWF2PageWriter> page = std::make_shared<CKWF2PageWriter>();
};

TEST(Kwf2Writers, BaseUpdateTransformAddsAnglesAndRoundsTheMovedBox)
{
    Bench b;
    const KEXAttributeMap center{{L"x", L"50"}, {L"y", L"25"}};
    auto rect = b.make<CKWF2RectWriter>({});
    rect->m_attributes = {{L"x", L"0"}, {L"y", L"0"}, {L"width", L"100"}, {L"height", L"50"}};
    // (50, 25) is the rectangle's own centre, so the box stays put and only the matrix changes. It
    // turns 90° about (50, 25): e = 50 + 25 = 75 and f = 25 − 50 = −25.
    ASSERT_TRUE(rect->updateTransform(L"rotate(90)", center));
    EXPECT_EQ(rect->m_attributes[L"x"], L"0");
    EXPECT_EQ(rect->m_attributes[L"height"], L"50");
    EXPECT_EQ(rect->m_attributes[L"transform"], L"matrix(0,1,-1,0,75,-25)");

    const KEXNumberMap own{{L"CenterX", 50}, {L"CenterY", 25}};
    // Angles come back from the six-decimal matrix texts, so a sum is exact only up to those decimals.
    const struct {
        const wchar_t* own;
        double turned;
    } sums[] = {{L"rotate(300)", 30}, {L"rotate(270)", 360}, {L"", 90}};
    for (const auto& sum : sums) {
        auto r = b.make<CKWF2RectWriter>({});
        r->m_attributes = {{L"x", L"0"},
                           {L"y", L"0"},
                           {L"width", L"100"},
                           {L"height", L"50"},
                           {L"transform", matrixFromRotation(sum.own, own)}};
        // The rectangle's current matrix is read back as an angle, added to the group's angle, and
        // rebuilt about its own centre.
        r->updateTransform(L"rotate(90)", center);
        if (sum.turned == 360) {
            // 360 stays 360: its matrix text is not the identity's.
            EXPECT_EQ(r->m_attributes[L"transform"], matrixFromRotation(L"rotate(360.000000)", own));
        } else {
            EXPECT_NEAR(KEXReadNumber(matrixToAngle(r->m_attributes[L"transform"])), sum.turned, 1e-4) << sum.own;
        }
    }
    // A 360° matrix is written differently from a 0° one, so the two angles are not
    // interchangeable in the output text.
    EXPECT_NE(matrixFromRotation(L"rotate(360.000000)", own), matrixFromRotation(L"rotate(0)", own));

    // The moved box is rounded half away from zero, so 10.5 becomes 11 and −10.5 becomes −11.
    for (const auto& [x, rounded] :
         std::vector<std::pair<std::wstring, std::wstring>>{{L"10.5", L"11"}, {L"-10.5", L"-11"}}) {
        auto m = b.make<CKWF2RectWriter>({});
        m->m_attributes = {{L"x", x}, {L"y", L"0"}, {L"width", L"1"}, {L"height", L"1"}};
        m->updateTransform(L"rotate(0)", center);
        EXPECT_EQ(m->m_attributes[L"x"], rounded);
    }
}

TEST(Kwf2Writers, StrokesKeepTheirPointsAndTakeOpacityFromAlpha)
{
    Bench b;
    // Alpha 0x80 becomes an opacity of 128 / 255 = 0.501961. The fill copies the stroke colour,
    // the width 2.5 rounds to 3, caps and joins are always round, and the flat list is regrouped
    // into pairs.
    auto p = b.make<CKWF2PolyLineWriter>({{L"points", L"10,20,30,40,50,60"},
                                          {L"stroke", L"#80FF0000"},
                                          {L"stroke-width", L"2.5"},
                                          {L"stroke-linecap", L"butt"},
                                          {L"stroke-linejoin", L"miter"},
                                          {L"transform", L"rotate(0)"}});
    ASSERT_TRUE(p->convertFromNative());
    ASSERT_TRUE(p->generate());
    const auto attributes = AttributesOf(p->m_tree);
    EXPECT_EQ(attributes, (std::vector<std::pair<std::wstring, std::wstring>>{{L"id", L"item00001"},
                                                                              {L"fill", L"rgb(100%,0%,0%)"},
                                                                              {L"opacity", L"0.501961"},
                                                                              {L"stroke", L"rgb(100%,0%,0%)"},
                                                                              {L"stroke-width", L"3"},
                                                                              {L"stroke-linecap", L"round"},
                                                                              {L"stroke-linejoin", L"round"},
                                                                              {L"points", L"10,20 30,40 50,60"},
                                                                              {L"transform", L"matrix(1,0,0,1,0,0)"}}));
    // An odd coordinate count leaves a lone "30" as the last piece. A width of 0.4 rounds to 0.
    // Because a polyline has no box here, its rotation is about (0, 0).
    auto odd = b.make<CKWF2PolyLineWriter>({{L"points", L"10,20,30"},
                                            {L"stroke", L"#ff000000"},
                                            {L"stroke-width", L"0.4"},
                                            {L"transform", L"rotate(90)"}});
    odd->convertFromNative();
    EXPECT_EQ(odd->m_attributes[L"points"], L"10,20 30");
    EXPECT_EQ(odd->m_attributes[L"stroke-width"], L"0");
    EXPECT_EQ(odd->m_attributes[L"transform"], L"matrix(0,1,-1,0,0,0)"); // about (0, 0)

    auto moved =
        b.make<CKWF2PolyLineWriter>({{L"points", L"10,20,30,20"}, {L"stroke", L"#ff000000"}, {L"stroke-width", L"1"}});
    moved->convertFromNative();
    // The points' centre (20, 20) turns 180° about (21, 20) to (22, 20), so both points move +2 in
    // x. The angle is kept as 180 in the bounds.
    moved->updateTransform(L"rotate(180)", {{L"x", L"21"}, {L"y", L"20"}});
    EXPECT_EQ(moved->m_attributes[L"points"], L"12.000000,20.000000 32.000000,20.000000 ");
    EXPECT_EQ(moved->getBounds()[L"transform"], L"180.000000");

    for (const auto& [stroke, width] :
         std::vector<std::pair<std::wstring, std::wstring>>{{L"", L"1"}, {L"#ff000000", L""}}) {
        auto bad =
            b.make<CKWF2PolyLineWriter>({{L"points", L"0,0,1,1"}, {L"stroke", stroke}, {L"stroke-width", width}});
        // An empty stroke or an empty width makes the conversion throw.
        EXPECT_ANY_THROW(bad->convertFromNative());
    }
}

TEST(Kwf2Writers, EllipsesLinesRectanglesAndTriangles)
{
    Bench b;
    // The box 10,20,31,15 has centre (25.5, 27.5) and radii 15.5 and 7.5. The written values are
    // rounded to 26, 28, 16 and 8, but the matrix uses the unrounded centre: e = 25.5 + 27.5 = 53
    // and f = 27.5 − 25.5 = 2. The bounds report twice the rounded radii, 32 by 16.
    auto c = b.make<CKWF2CircleWriter>({{L"x", L"10"},
                                        {L"y", L"20"},
                                        {L"width", L"31"},
                                        {L"height", L"15"},
                                        {L"fill", L"none"},
                                        {L"stroke", L"#80000000"},
                                        {L"stroke-width", L"2"},
                                        {L"transform", L"rotate(90)"}});
    c->convertFromNative();
    c->generate();
    EXPECT_EQ(AttributesOf(c->m_tree), (std::vector<std::pair<std::wstring, std::wstring>>{
                                           {L"id", L"item00001"},
                                           {L"fill", L"none"},
                                           {L"stroke", L"rgb(0%,0%,0%)"},
                                           {L"stroke-width", L"2"},
                                           {L"cx", L"26"},
                                           {L"cy", L"28"},
                                           {L"rx", L"16"},
                                           {L"ry", L"8"},
                                           {L"transform", L"matrix(0,1,-1,0,53,2.000000)"}})); // about (25.5, 27.5)
    EXPECT_EQ(c->getBounds(), (KEXAttributeMap{{L"x", L"10.000000"},
                                               {L"y", L"20.000000"},
                                               {L"width", L"32.000000"},
                                               {L"height", L"16.000000"},
                                               {L"transform", L"90.000000"}}));
    // About the origin, 90° sends the centre (26, 28) to (−28, 26). The two 90° turns add up to
    // 180°.
    c->updateTransform(L"rotate(90)", {{L"x", L"0"}, {L"y", L"0"}});
    EXPECT_EQ(c->m_attributes[L"cx"], L"-28");
    EXPECT_EQ(c->m_attributes[L"cy"], L"26");
    EXPECT_EQ(c->m_attributes[L"rx"], L"16");
    EXPECT_EQ(c->getBounds()[L"transform"], L"180.000000");
    // The match against "none" is case-sensitive. "None" goes through the colour path, gets the
    // black fallback, and adds a nonzero fill rule.
    auto filled = b.make<CKWF2CircleWriter>({{L"fill", L"None"}, {L"stroke", L"#ff000000"}, {L"stroke-width", L"1"}});
    filled->convertFromNative();
    EXPECT_EQ(filled->m_attributes[L"fill"], L"rgb(0,0,0)");
    EXPECT_EQ(filled->m_attributes[L"fill-rule"], L"nonzero");

    // This is the third writer made on this bench page, so it is numbered item00003. Its ends are
    // rounded to 10 and 111, and its fill copies the stroke colour.
    auto line = b.make<CKWF2LineWriter>({{L"x1", L"10.4"},
                                         {L"y1", L"20"},
                                         {L"x2", L"110.6"},
                                         {L"y2", L"20"},
                                         {L"stroke", L"#FF0000FF"},
                                         {L"stroke-width", L"2.5"},
                                         {L"stroke-linecap", L"round"}});
    line->convertFromNative();
    line->generate();
    EXPECT_EQ(AttributesOf(line->m_tree),
              (std::vector<std::pair<std::wstring, std::wstring>>{{L"id", L"item00003"},
                                                                  {L"fill", L"rgb(0%,0%,100%)"},
                                                                  {L"stroke", L"rgb(0%,0%,100%)"},
                                                                  {L"stroke-width", L"3"},
                                                                  {L"stroke-linecap", L"round"},
                                                                  {L"x1", L"10"},
                                                                  {L"y1", L"20"},
                                                                  {L"x2", L"111"},
                                                                  {L"y2", L"20"},
                                                                  {L"transform", L"matrix(1,0,0,1,0,0)"}}));
    auto turned = b.make<CKWF2LineWriter>({{L"x1", L"0"},
                                           {L"y1", L"0"},
                                           {L"x2", L"100"},
                                           {L"y2", L"0"},
                                           {L"stroke", L"#FF0000FF"},
                                           {L"stroke-width", L"1"}});
    turned->convertFromNative();
    // The midpoint (50, 0) turns 90° about (50, 50) to (100, 50), which moves both ends by (+50,
    // +50). The matrix then turns 90° about that new midpoint.
    turned->updateTransform(L"rotate(90)", {{L"x", L"50"}, {L"y", L"50"}});
    EXPECT_EQ(turned->m_attributes[L"x1"] + L"," + turned->m_attributes[L"y1"] + L" " + turned->m_attributes[L"x2"] +
                  L"," + turned->m_attributes[L"y2"],
              L"50,50 150,50");
    EXPECT_EQ(turned->m_attributes[L"transform"], L"matrix(0,1,-1,0,150,-50)"); // about (100, 50)
    turned->generate();
    // Without a native cap, the writer does not emit a cap attribute.
    EXPECT_FALSE(turned->m_tree.get_optional<std::wstring>(L"<xmlattr>.stroke-linecap")); // none, none written

    auto rect = b.make<CKWF2RectWriter>({{L"x", L"-2.5"},
                                         {L"y", L"2.5"},
                                         {L"width", L"10"},
                                         {L"height", L"10"},
                                         {L"fill", L"#80FF0000"},
                                         {L"stroke", L"none"},
                                         {L"stroke-width", L"1"}});
    rect->convertFromNative();
    rect->generate();
    // Rounding is half away from zero, so −2.5 becomes −3 and 2.5 becomes 3. A "none" stroke is
    // written as the black fallback.
    EXPECT_EQ(rect->m_tree.get<std::wstring>(L"<xmlattr>.x"), L"-3");
    EXPECT_EQ(rect->m_tree.get<std::wstring>(L"<xmlattr>.y"), L"3");
    EXPECT_EQ(rect->m_tree.get<std::wstring>(L"<xmlattr>.fill"), L"rgb(100%,0%,0%)");
    EXPECT_EQ(rect->m_tree.get<std::wstring>(L"<xmlattr>.fill-rule"), L"nonzero");
    EXPECT_EQ(rect->m_tree.get<std::wstring>(L"<xmlattr>.stroke"), L"rgb(0,0,0)");
    auto badRect = b.make<CKWF2RectWriter>(
        {{L"x", L"left"}, {L"stroke", L"#ff000000"}, {L"fill", L"none"}, {L"stroke-width", L"1"}});
    // A non-numeric x throws during conversion with the number parser's message.
    EXPECT_EQ(Error([&] { badRect->convertFromNative(); }), "invalid stod argument");

    const struct {
        const wchar_t* type;
        const wchar_t* points;
    } triangles[] = {
        {L"upper", L"10,70.000000 110.000000,70.000000 60.000000,20"},
        {L"lower", L"10,20 110.000000,20 60.000000,70.000000"},
        {L"", L"10,20 110.000000,20 60.000000,70.000000"},
        {L"Upper", L"10,20 110.000000,20 60.000000,70.000000"},
        {L"down", L"10,20 110.000000,20 60.000000,70.000000"},
    };
    // Only the exact text "upper" puts the apex at the top of the box, y = 20. Any other value,
    // including "Upper" and the empty string, puts it at the bottom, y = 70. The join is always
    // round, and an unfilled triangle gets no fill rule.
    for (const auto& t : triangles) {
        auto tri = b.triangle(
            {{L"fill", L"none"}, {L"stroke-width", L"4"}, {L"triangle-type", t.type}, {L"stroke-linejoin", L"miter"}});
        tri->convertFromNative();
        tri->generate();
        EXPECT_EQ(tri->m_tree.get<std::wstring>(L"<xmlattr>.points"), t.points) << t.type;
        EXPECT_EQ(tri->m_tree.get<std::wstring>(L"<xmlattr>.stroke-linejoin"), L"round");
        EXPECT_FALSE(tri->m_tree.get_optional<std::wstring>(L"<xmlattr>.fill-rule"));
    }
    const struct {
        const wchar_t* type;
        const wchar_t* width;
        KEXAttributeMap box;
    } strokedBoxes[] = {
        {L"upper",
         L"4",
         {{L"x", L"-7.071068"}, {L"y", L"7.928932"}, {L"width", L"134.142136"}, {L"height", L"67.071068"}}},
        {L"upper",
         L"12",
         {{L"x", L"-10.485281"}, {L"y", L"5.514719"}, {L"width", L"140.970563"}, {L"height", L"70.485281"}}},
        {L"lower",
         L"4",
         {{L"x", L"-7.071068"}, {L"y", L"15.000000"}, {L"width", L"134.142136"}, {L"height", L"67.071068"}}},
    };
    // The bounds keep the unrounded box as nine entries. `strokedBox` grows with the stroke width,
    // and its y is reported again as circumscribedY. Upper and lower share a size but differ in y.
    for (const auto& sb : strokedBoxes) {
        auto tri = b.triangle({{L"fill", L"#ff00ff00"}, {L"stroke-width", sb.width}, {L"triangle-type", sb.type}});
        tri->convertFromNative();
        const KEXAttributeMap bounds = tri->getBounds();
        EXPECT_EQ(bounds.size(), 9u);
        EXPECT_EQ(bounds.at(L"x"), L"10.000000");
        EXPECT_EQ(bounds.at(L"height"), L"50.000000");
        EXPECT_EQ(tri->strokedBox, sb.box) << sb.type << sb.width;
        EXPECT_EQ(bounds.at(L"circumscribedY"), sb.box.at(L"y"));
    }
    auto tri = b.triangle({{L"fill", L"none"}, {L"stroke-width", L"4"}, {L"triangle-type", L"upper"}});
    tri->convertFromNative();
    // (60, 45) is the triangle's own centre, so its points stay in place. The matrix turns 90°
    // about that centre: e = 60 + 45 = 105 and f = 45 − 60 = −15.
    tri->updateTransform(L"rotate(90)", {{L"x", L"60"}, {L"y", L"45"}});
    EXPECT_EQ(tri->m_attributes[L"points"], L"10.000000,70.000000 110.000000,70.000000 60.000000,20.000000 ");
    EXPECT_EQ(tri->m_attributes[L"transform"], L"matrix(0,1,-1,0,105,-15.000000)");
}

// ---- pictures --------------------------------------------------------------------------------------------------

class Kwf2Pictures : public testing::Test {
  protected:
    // Picture paths in the test documents are resolved against this folder.
    fs::path Data() const { return m_root.path() / "data"; }
    // Parent folders are created first, so that nested names can be written directly.
    void Png(const std::string& name, std::uint32_t w, std::uint32_t h)
    {
        fs::create_directories((Data() / name).parent_path());
        WritePng(Data() / name, w, h);
    }
    kwftest::TempFolder m_root;
};

TEST_F(Kwf2Pictures, PicturesGetUniqueNamesAndAScaleFromTheirPixels)
{
    // The first picture's frame rounds to 10 and 21. The 400×200 file drawn at 200×100 is written
    // at its pixel size, with a 0.5 scale about the frame's centre (100, 50). The corner −200 then
    // maps to 0.5 × (−200) + 100 = 0.
    Png("images/image0001.png", 100, 50);
    Png("images/image0003.png", 400, 200);
    Png("images/img07.png", 4, 3);
    Png("images/img99.png", 4, 3);
    Png("images/1.png", 4, 3);
    Png("images/a.png", 4, 3);
    Save s;
    Convert(s,
            Content({Picture("./images/image0001.png",
                             "x=\"10.4\" y=\"20.5\" width=\"100\" height=\"50\" transform=\"rotate(0)\"") +
                     Picture("images/image0001.png") +
                     Picture("./images/image0003.png",
                             "x=\"0\" y=\"0\" width=\"200\" height=\"100\" transform=\"rotate(0)\"") +
                     Picture("images/img07.png") + Picture("images/img99.png") + Picture("images/img07.png") +
                     Picture("images/1.png") + Picture("images/a.png") + Picture("images/a.png")}),
            Data());
    const std::vector<Element> e = s.elements(0);
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e[1].keys(),
              (std::vector<std::wstring>{L"id", L"x", L"y", L"width", L"height", L"xlink:href", L"transform"}));
    EXPECT_EQ(e[1][L"x"], L"10");
    EXPECT_EQ(e[1][L"y"], L"21");
    EXPECT_EQ(e[1][L"width"], L"100");
    EXPECT_EQ(e[1][L"transform"], L"matrix(1,0,0,1,0,0)");
    EXPECT_EQ(e[3][L"x"], L"-200");
    EXPECT_EQ(e[3][L"y"], L"-100");
    EXPECT_EQ(e[3][L"width"], L"400");
    EXPECT_EQ(e[3][L"transform"], L"matrix(0.500000,0,0,0.500000,100,50)");
    std::vector<std::wstring> hrefs;
    for (size_t i = 1; i < e.size(); ++i) {
        hrefs.push_back(e[i][L"xlink:href"]);
    }
    // A duplicate counts on from the last name given out, past every name already in use.
    EXPECT_EQ(hrefs, (std::vector<std::wstring>{L"image0001.png", L"image0002.png", L"image0003.png", L"img07.png",
                                                L"img99.png", L"img100.png", L"1.png", L"a.png", L"2.png"}));
    EXPECT_EQ(s.converter.copyList(),
              (std::vector<std::pair<std::wstring, std::wstring>>{{L"images/image0001.png", L"image0001.png"},
                                                                  {L"images/image0001.png", L"image0002.png"},
                                                                  {L"images/image0003.png", L"image0003.png"},
                                                                  {L"images/img07.png", L"img07.png"},
                                                                  {L"images/img99.png", L"img99.png"},
                                                                  {L"images/img07.png", L"img100.png"},
                                                                  {L"images/1.png", L"1.png"},
                                                                  {L"images/a.png", L"a.png"},
                                                                  {L"images/a.png", L"2.png"}}));
}

TEST_F(Kwf2Pictures, PicturesOverABudgetOrUnreadableAreLeftOut)
{
    Png("images/small.png", 4, 3);
    Png("images/big.png", 2000, 2000);
    Png("images/tall.png", 200, 1000);
    WritePngHeader(Data() / "images" / "huge.png", 65536, 65536);
    WritePngHeader(Data() / "images" / "flat.png", 100, 0);
    kwftest::WriteFile(Data() / "images" / "text.png", "no picture");
    kwftest::WriteFile(m_root.path() / "secret.png", kwftest::TinyPng());
    std::string first;
    // The first page has 21 copies of the same small picture, and only 20 are written.
    for (int i = 0; i < 21; ++i) {
        first += Picture("images/small.png");
    }
    // The first six pictures on the second page are unreadable or outside the data folder. Each
    // consumes an id without being written.
    const std::string second = Picture("images/flat.png") + Picture("images/text.png") + Picture("../secret.png") +
                               Picture("images/../../secret.png") + Picture("/etc/passwd") +
                               Picture("images/gone.png") + Picture("images/small.png") + Picture("images/big.png") +
                               Picture("images/tall.png") + Picture("images/small.png");
    // 65,536 x 65,536 pixels are no 0 pixels: the picture, and the document's budget, are used up.
    const std::string third = Picture("images/huge.png") + Picture("images/small.png");
    Save s;
    Convert(s, Content({first, second, third, Picture("images/small.png")}), Data());
    EXPECT_EQ(s.elements(0).size(), 21u); // the background and 20 pictures
    const std::vector<Element> e = s.elements(1);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1][L"id"], L"item00007"); // six unreadable pictures used up their ids
    EXPECT_EQ(e[2][L"id"], L"item00008"); // big: 4,000,012 pixels on the page; tall would pass 4,147,200
    EXPECT_EQ(e[2][L"width"], L"2000");
    // The page total includes pictures that are refused. After small and big the total is
    // 4,000,012; tall would raise it to 4,200,012, over the page limit, so tall and the final
    // small are refused but still counted.
    EXPECT_EQ(s.page(1)->m_imagePixelTotal, 12u + 4000000u + 200000u + 12u);
    EXPECT_EQ(s.elements(2).size(), 1u);
    // The huge picture's pixels are counted, so the small picture after it is refused. The fourth
    // page's lone picture is refused as well.
    EXPECT_EQ(s.page(2)->m_imagePixelTotal, 4294967296ULL + 12);
    EXPECT_EQ(s.elements(3).size(), 1u);
    // Only the accepted pictures are copied; nothing from outside the data folder.
    for (const auto& [from, to] : s.converter.copyList()) {
        EXPECT_TRUE(from == L"images/small.png" || from == L"images/big.png") << WideToPath(from);
    }
    // The 20 small copies from the first page, plus one small and one big from the second page.
    EXPECT_EQ(s.converter.copyList().size(), 20u + 2u);
}

TEST_F(Kwf2Pictures, TheDocumentBudgetCountsEveryPage)
{
    Png("images/big.png", 2000, 2000);
    std::vector<std::string> pages(20, Picture("images/big.png"));
    pages[0] += Picture("images/big.png");
    Save s;
    // The document total counts refused pictures too. After page 19, twenty big pictures make
    // 80,000,000, and page 20's picture would make 84,000,000. Only that last picture is refused.
    Convert(s, Content(pages), Data());
    // The first page's second picture is over the page budget, yet its pixels count: 84,000,000 by page 20.
    EXPECT_EQ(s.elements(0).size(), 2u);
    EXPECT_EQ(s.elements(18).size(), 2u);
    EXPECT_EQ(s.elements(19).size(), 1u);
    EXPECT_EQ(s.document()->m_imagePixelTotal, 21u * 4000000u);
}

TEST_F(Kwf2Pictures, APictureInARotatedGroupKeepsItsPixelSize)
{
    // The same numbers as the rotated rectangles apply: the picture's corner moves to 50,−50 and
    // keeps its 100-pixel width. The frame keeps the unrounded six-decimal text.
    Png("images/p.png", 100, 50);
    Save s;
    Convert(s,
            Content({"<slw:g transform=\"rotate(90)\">" +
                     Picture("images/p.png", "x=\"0\" y=\"0\" width=\"100\" height=\"50\"") + Rect(100, 0, 100, 50) +
                     "</slw:g>"}),
            Data());
    const std::vector<Element> e = s.elements(0);
    ASSERT_EQ(Names(e), (std::vector<std::wstring>{L"image", L"image", L"rect"}));
    EXPECT_EQ(e[1][L"width"], L"100");
    EXPECT_EQ(e[1][L"x"], L"50");
    EXPECT_EQ(e[1][L"y"], L"-50");
    EXPECT_EQ(e[1][L"transform"], L"matrix(0,1,-1,0,75,-125)");
    auto* picture = dynamic_cast<CKWF2ImageWriter*>(s.page(0)->m_items[1].get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->m_frameX, L"50.000000");
}

// ---- the writer factory ----------------------------------------------------------------------------------------

TEST(Kwf2Factory, ItemsStandInPageOrderWithGroupsAfterTheirMembers)
{
    // The factory keeps page order, skips unknown elements (including the differently cased
    // "slw:Line"), and places each group after its members. A group nested inside another group is
    // not a page item.
    const std::string triangle = "<slw:triangle x=\"0\" y=\"0\" width=\"10\" height=\"10\" stroke=\"#ff000000\" "
                                 "stroke-width=\"1\" fill=\"none\" triangle-type=\"upper\"/>";
    const std::string line = "<slw:line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\" stroke=\"#ff000000\" stroke-width=\"1\"/>";
    const std::string ellipse = "<slw:ellipse x=\"0\" y=\"0\" width=\"5\" height=\"5\" stroke=\"#ff000000\" "
                                "stroke-width=\"1\" fill=\"none\"/>";
    Save s;
    Convert(s,
            Content({line + "<slw:g>" + Rect(0, 0, 1, 1) + triangle + "</slw:g>" + ellipse +
                     "<slw:link x=\"0\"/><slw:video x=\"0\"/><slw:Line x1=\"0\"/>" + "<slw:g><slw:g>" +
                     Rect(0, 0, 2, 2) + "</slw:g></slw:g>"}),
            {}, "create");
    auto* page = s.page(0);
    std::vector<std::string> kinds;
    for (const auto& item : page->m_items) {
        const CXMLPageItem& object = *item;
        const std::string name = typeid(object).name();
        // The text from "CKWF2" onward is kept, so that any compiler-specific prefix in the type
        // name is dropped.
        kinds.push_back(name.substr(name.find("CKWF2")));
    }
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"CKWF2LineWriter", "CKWF2RectWriter", "CKWF2PolygonWriter", "CKWF2GroupWriter",
                                        "CKWF2CircleWriter", "CKWF2RectWriter", "CKWF2GroupWriter"}));
    const auto groups = page->getGroupWriters();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].get(), page->m_items[3].get());
    EXPECT_EQ(groups[0]->m_members.size(), 2u);
    EXPECT_EQ(groups[1].get(), page->m_items[6].get());
    ASSERT_EQ(groups[1]->m_members.size(), 1u);
    auto* inner = dynamic_cast<CKWF2GroupWriter*>(groups[1]->m_members[0].get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->m_members[0].get(), page->m_items[5].get());
    for (const auto& item : page->m_items) {
        EXPECT_EQ(item->m_owner, page);
    }
}

TEST(Kwf2Factory, LongStrokesBecomePiecesAlsoInsideGroups)
{
    // 320 points split into pieces 0–154, 154–308 and 308–319, and each piece starts on the
    // previous piece's last point. The ids run on from piece to piece.
    std::string points;
    for (int i = 0; i < 320; ++i) {
        points += (i ? "," : "") + std::to_string(i) + ",0";
    }
    Save s;
    Convert(s, Content({Stroke(points, "stroke-width=\"10\""),
                        "<slw:g transform=\"rotate(0)\">" + Stroke(points, "stroke-width=\"10\"") + "</slw:g>"}));
    const std::vector<Element> e = s.elements(0);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[1][L"id"], L"item00001");
    EXPECT_EQ(e[3][L"id"], L"item00003");
    const std::vector<std::wstring> first = splitString(e[1][L"points"], L" ");
    const std::vector<std::wstring> second = splitString(e[2][L"points"], L" ");
    const std::vector<std::wstring> third = splitString(e[3][L"points"], L" ");
    EXPECT_EQ(first.size(), 155u);
    EXPECT_EQ(second.front(), first.back());
    EXPECT_EQ(third.front(), second.back());
    EXPECT_EQ(third.back(), L"319,0");
    EXPECT_EQ(e[2][L"stroke"], e[1][L"stroke"]);
    auto* page = s.page(1);
    // Inside a group the pieces become page items and also the group's members, while the group
    // itself follows them.
    ASSERT_EQ(page->m_items.size(), 5u); // background, three pieces, the group
    auto group = page->getGroupWriters().at(0);
    EXPECT_EQ(group->m_members.size(), 3u);
    EXPECT_EQ(s.elements(1).size(), 4u);
}

TEST(Kwf2Factory, AGroupThatIsNoGroupFailsAndFactoriesWithoutConverterRegisterNothing)
{
    CKWF2WriterFactory factory;
    CKWF2PageWriter page;
    auto fake = std::make_shared<CXMLShape>();
    fake->m_elementName = L"slw:g";
    std::shared_ptr<CXMLPageItem> out = std::make_shared<CKWF2RectWriter>();
    // A shape named slw:g that is not a group writer throws, and the output pointer is cleared.
    EXPECT_EQ(Error([&] { factory.createShape(&page, fake, out); }), "group cast error");
    EXPECT_EQ(out, nullptr);
    CKWF2BGImageWriter background;
    // With no converter set, registration does nothing. Once a converter is set, one creator is
    // registered.
    factory.registerIDTextfileCreator(&background, L"BackgroundId:6"); // no converter: nothing to hold it
    CKWF2Converter converter;
    factory.m_converter = &converter;
    factory.registerIDTextfileCreator(&background, L"BackgroundId:6");
    ASSERT_EQ(converter.fileCreators().size(), 1u);
}

} // namespace
