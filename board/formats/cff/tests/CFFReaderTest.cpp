// The .iwb reader tree from XML text: root and viewbox checks, pages and document size, the size clamp, the
// factory's skip list, pairing items with their entries, groups, and the polyline and line readers.
#include "board/engine/KEXLog.h"
#include "board/engine/tests/EngineTestSupport.h"
#include "board/formats/cff/CFFDocumentReader.h"
#include "board/formats/cff/CFFLineReaders.h"
#include "board/formats/cff/CFFReaderFactory.h"

#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

// The root carries both a version and the svg namespace declaration; the first two
// RootAndViewboxChecks rows fail with either one left out.
const char* const kRoot = "<iwb version=\"1.0\" xmlns:svg=\"http://www.w3.org/2000/svg\" "
                          "xmlns:iwb=\"http://www.becta.org.uk/iwb\">";

// The pages go inside svg:pageset within svg:svg, and the entries (iwb:element and iwb:group)
// follow svg:svg as siblings under the root.
std::string Doc(const std::string& pages, const std::string& entries = "",
                const std::string& viewbox = "0 0 1280 720")
{
    return std::string("<?xml version=\"1.0\"?>") + kRoot + "<svg:svg viewbox=\"" + viewbox + "\"><svg:pageset>" +
           pages + "</svg:pageset></svg:svg>" + entries + "</iwb>";
}

std::string Line(const std::string& id, const std::string& extra = "")
{
    // A line from 0,0 to 1,1; extra is appended raw, so it must begin with a space.
    return "<svg:line id=\"" + id + "\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"" + extra + "/>";
}

// The items of a page by id, groups as g(...).
std::string Layout(const std::vector<std::shared_ptr<CXMLPageItem>>& items)
{
    // Ids are joined by single spaces, and a group's members are laid out recursively inside
    // g(...).
    std::string out;
    for (const auto& item : items) {
        out += out.empty() ? "" : " ";
        if (auto* group = dynamic_cast<CCFFGroupReader*>(item.get())) {
            out += "g(" + Layout(group->m_members) + ")";
        } else if (auto* shape = dynamic_cast<CCFFShapeReader*>(item.get())) {
            out += WideToUtf8(shape->svgAttribute(L"id"));
        }
    }
    return out;
}

class CFFReader : public testing::Test {
  protected:
    void SetUp() override
    {
        KEXDisableLogging();
        // The 1080 height is the platform limit that clampDocumentSize reads;
        // ClampKeepsTheAspectWithinLimits sets its own limit per row.
        m_tools.setDocumentSize(L"1920", L"1080");
        KEXSetTools(&m_tools);
        // The factory is allocated here and freed by deleteGlobalFactories in TearDown.
        KEXSetReaderFactory(new CCFFReaderFactory());
    }
    void TearDown() override
    {
        deleteGlobalFactories();
        KEXSetTools(nullptr);
    }

    std::unique_ptr<CCFFDocumentReader> Read(const std::string& xml)
    {
        // boost's read_xml with default flags keeps comments as <xmlcomment> nodes and attributes
        // under <xmlattr>, so the reader sees both among an element's children.
        std::wistringstream in(Utf8ToWide(xml));
        KEXTree tree;
        boost::property_tree::read_xml(in, tree);
        CXMLDocument* document = KEXGetReaderFactory()->createDocumentReader(tree);
        // The unique_ptr owns the document, and callers use it as a CCFFDocumentReader.
        return std::unique_ptr<CCFFDocumentReader>(dynamic_cast<CCFFDocumentReader*>(document));
    }
    std::string Error(const std::string& xml)
    {
        // Returns "" when reading succeeds and the exception's message otherwise; a successfully
        // read document is dropped at once.
        try {
            Read(xml);
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    std::string PageLayout(const CCFFDocumentReader& document, size_t page)
    {
        // at() throws when the page does not exist, failing the test instead of reading past the
        // end.
        return Layout(document.m_pages.at(page)->m_items);
    }

    enginetest::FakeTools m_tools;
};

TEST_F(CFFReader, RootAndViewboxChecks)
{
    struct Row {
        std::string xml;
        std::string error;
        // Width and height are only compared for rows without an error.
        const wchar_t* width = L"";
        const wchar_t* height = L"";
    };
    const std::string svg = "<svg:svg viewbox=\"0 0 1280 720\"><svg:pageset/></svg:svg>";
    // An empty version and any svg namespace value pass, so only their presence is checked; the
    // viewbox needs exactly four numbers, "viewBox" spelled with a capital B is rejected, and a
    // missing svg:svg surfaces as boost's own path error.
    const Row rows[] = {
        {"<iwb xmlns:svg=\"x\">" + svg + "</iwb>", "invalid iwb error"},
        {"<iwb version=\"1.0\">" + svg + "</iwb>", "invalid iwb error"},
        {"<iwb version=\"\" xmlns:svg=\"anything\">" + svg + "</iwb>", "", L"1280", L"720"},
        {Doc("", "", "0 0 1280 720"), "", L"1280", L"720"},
        // SVG separates the numbers by commas and/or blanks.
        {Doc("", "", "0,0,1280,720"), "", L"1280", L"720"},
        {Doc("", "", " 0  0, 1024.5 ,768 "), "", L"1024.5", L"768"},
        {Doc("", "", "0 0 1280"), "invalid viewbox error"},
        {Doc("", "", "0 0 1280 720 5"), "invalid viewbox error"},
        {std::string(kRoot) + "<svg:svg viewBox=\"0 0 1 1\"><svg:pageset/></svg:svg></iwb>", "invalid svg:svg error"},
        {std::string(kRoot) + "</iwb>", "No such node (iwb.svg:svg)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        if (!row.error.empty()) {
            EXPECT_EQ(Error(row.xml), row.error);
            continue;
        }
        // The pageset is empty in every passing row, so the size is the viewbox's third and fourth
        // numbers, kept as written (1024.5 stays "1024.5").
        auto document = Read(row.xml);
        EXPECT_EQ(document->m_width, row.width);
        EXPECT_EQ(document->m_height, row.height);
        EXPECT_TRUE(document->m_pages.empty());
    }
}

TEST_F(CFFReader, DocumentSizeIsTheLargestPageSizeOrTheViewbox)
{
    // The largest width is 1280 and the largest height 768, taken over pages that give both sizes;
    // the 5000-wide page without a height still counts as a page but not for the size.
    auto sized = Read(Doc("<svg:page width=\"1280\" height=\"720\"/><svg:page width=\"1024\" height=\"768\"/>"
                          "<svg:page width=\"5000\"/>"));
    // A size taken from the pages is formatted with six decimals, while one taken from the viewbox
    // keeps its text.
    EXPECT_EQ(sized->m_width, L"1280.000000");
    EXPECT_EQ(sized->m_height, L"768.000000");
    EXPECT_EQ(sized->m_pages.size(), 3u);

    // No page gives both sizes here, so the viewbox supplies 800 by 600.
    auto unsized = Read(Doc("<svg:page width=\"5000\"/>", "", "0 0 800 600"));
    EXPECT_EQ(unsized->m_width, L"800");
    EXPECT_EQ(unsized->m_height, L"600");
}

TEST_F(CFFReader, OnlyElementsOfThePageSetArePages)
{
    // The pageset's class attribute and the comment are not pages, but every element child is,
    // whatever its name, so svg:other becomes the second page.
    auto document = Read(std::string(kRoot) +
                         "<svg:svg viewbox=\"0 0 1280 720\"><svg:pageset class=\"set\"><!-- note -->"
                         "<svg:page>" + Line("a") + "</svg:page><svg:other>" + Line("b") + "</svg:other>"
                         "</svg:pageset></svg:svg></iwb>");
    ASSERT_EQ(document->m_pages.size(), 2u);
    EXPECT_EQ(PageLayout(*document, 0), "a");
    EXPECT_EQ(PageLayout(*document, 1), "b");
}

TEST_F(CFFReader, SvgWithoutPageSetIsOnePageOfTheViewboxSize)
{
    // Without a pageset the svg element's own children form one page; svg:text is skipped, and the
    // size comes from the viewbox, not from the width and height attributes.
    auto document = Read(std::string(kRoot) + "<svg:svg viewbox=\"0 0 1000 760\" width=\"10\" height=\"10\">" +
                         Line("a") + "<svg:text>skipped</svg:text>" + Line("b") + "</svg:svg></iwb>");
    ASSERT_EQ(document->m_pages.size(), 1u);
    EXPECT_EQ(PageLayout(*document, 0), "a b");
    EXPECT_EQ(document->m_width, L"1000.000000");
    EXPECT_EQ(document->m_height, L"760.000000");
}

TEST_F(CFFReader, ClampKeepsTheAspectWithinLimits)
{
    struct Row {
        const wchar_t* limit;
        const wchar_t* width;
        const wchar_t* height;
        const wchar_t* clampedWidth;
        const wchar_t* clampedHeight;
    };
    // Traced from the rows: 3200 by 600 gets its height raised to 900; 800 by 2000 gets its width
    // raised to 1000, half the height; 100 by 201 gets 101, so half of 201 rounds up; 800 by 3000
    // under a limit of 1080 ends at 1080 by 2160, twice the limit in height; an empty limit acts
    // like 0.
    const Row rows[] = {
        {L"1080", L"1280", L"720", L"1280.000000", L"720.000000"},
        {L"1080", L"3200", L"600", L"3200.000000", L"900.000000"},
        {L"1080", L"800", L"2000", L"1000.000000", L"2000.000000"},
        {L"1080", L"800", L"3000", L"1080.000000", L"2160.000000"},
        {L"1080", L"100", L"201", L"101.000000", L"201.000000"},
        {L"1080", L"1000", L"1000", L"1000.000000", L"1000.000000"},
        {L"700", L"700", L"1500", L"700.000000", L"1400.000000"},
        // Without a document height from the platform nothing limits the height.
        {L"0", L"800", L"3000", L"1500.000000", L"3000.000000"},
        {L"0", L"1280", L"720", L"1280.000000", L"720.000000"},
        {L"", L"100", L"201", L"101.000000", L"201.000000"},
    };
    for (const Row& row : rows) {
        // Only the height given to setDocumentSize matters to the clamp here.
        m_tools.setDocumentSize(L"0", row.limit);
        // A reader built directly, with its size set by hand, so the clamp runs on those two
        // strings alone.
        CCFFDocumentReader document;
        document.m_width = row.width;
        document.m_height = row.height;
        document.clampDocumentSize();
        EXPECT_EQ(document.m_width, row.clampedWidth) << row.limit << " " << row.width << "x" << row.height;
        EXPECT_EQ(document.m_height, row.clampedHeight) << row.limit << " " << row.width << "x" << row.height;
    }
}

TEST_F(CFFReader, NativeDocumentAndPageAttributes)
{
    // Native conversion adds version 1.0, an empty date and screen 1, and keeps the formatted
    // size; a page without a background entry gets opaque white.
    auto document = Read(Doc("<svg:page width=\"1280\" height=\"720\" id=\"p\">" + Line("a") + "</svg:page>"));
    ASSERT_TRUE(document->convertToNative());
    EXPECT_EQ(document->m_attributes, (KEXAttributeMap{{L"version", L"1.0"},
                                                       {L"date", L""},
                                                       {L"screen", L"1"},
                                                       {L"width", L"1280.000000"},
                                                       {L"height", L"720.000000"}}));
    EXPECT_EQ(document->m_pages[0]->m_attributes, (KEXAttributeMap{{L"bg-color", L"#ffffffff"}}));
    auto* line = dynamic_cast<CCFFShapeReader*>(document->m_pages[0]->m_items[0].get());
    EXPECT_EQ(line->m_elementName, L"slw:line");
}

TEST_F(CFFReader, FactorySkipsWhatNoReaderTakes)
{
    // Only lowercase, svg-prefixed line and polyline elements are read; path, text, g and switch
    // are skipped along with their contents (the lines "inner" and "s" are lost), as are
    // unprefixed or differently cased names and the comment.
    auto document = Read(Doc("<svg:page><!-- c -->" + Line("a") +
                             "<svg:path id=\"p\" d=\"M 0 0\"/><svg:text id=\"t\">x</svg:text>"
                             "<svg:g id=\"g\">" + Line("inner") + "</svg:g><svg:switch>" + Line("s") +
                             "</svg:switch><rect id=\"r\"/><svg:Rect id=\"R\"/><line id=\"l\"/><svg:LINE id=\"L\"/>"
                             "<svg:polyline id=\"b\" points=\"0,0 1,1\"/></svg:page>"));
    EXPECT_EQ(PageLayout(*document, 0), "a b");
}

TEST_F(CFFReader, PairingAndGrouping)
{
    struct Row {
        const char* name;
        std::string pages;
        std::string entries;
        std::vector<std::string> layouts;
    };
    // A group stands in the place of its first member that is found, and each id joins only the
    // first group listing it.
    const Row rows[] = {
        {"third and fifth item in one group at the third place",
         "<svg:page>" + Line("1") + Line("2") + Line("3") + Line("4") + Line("5") + "</svg:page>",
         "<iwb:group><iwb:element ref=\"3\"/><iwb:element ref=\"5\"/></iwb:group>",
         {"1 2 g(3 5) 4"}},
        {"an id listed by two groups goes into the first",
         "<svg:page>" + Line("1") + Line("2") + "</svg:page>",
         "<iwb:group><iwb:element ref=\"2\"/></iwb:group><iwb:group><iwb:element ref=\"1\"/>"
         "<iwb:element ref=\"2\"/></iwb:group>",
         {"g(1) g(2)"}},
        {"a group whose refs match nothing is not placed",
         "<svg:page>" + Line("1") + "</svg:page>", "<iwb:group><iwb:element ref=\"9\"/></iwb:group>", {"1"}},
        {"nested groups add nothing, unprefixed entries count",
         "<svg:page>" + Line("1") + Line("2") + Line("3") + "</svg:page>",
         "<group><element ref=\"1\"/><iwb:group><iwb:element ref=\"2\"/></iwb:group></group>"
         "<iwb:group><element ref=\"3\"/></iwb:group>",
         {"g(1) 2 g(3)"}},
        {"a member on a later page joins the group on the page of its first member",
         "<svg:page>" + Line("1") + Line("2") + "</svg:page><svg:page>" + Line("3") + Line("4") + "</svg:page>",
         "<iwb:group><iwb:element ref=\"1\"/><iwb:element ref=\"3\"/></iwb:group>",
         {"g(1 3) 2", "4"}},
        {"repeated ids all go into the first group listing them",
         "<svg:page>" + Line("1") + Line("2") + "</svg:page><svg:page>" + Line("1") + Line("2") + "</svg:page>",
         "<iwb:group><iwb:element ref=\"1\"/><iwb:element ref=\"2\"/></iwb:group>"
         "<iwb:group><iwb:element ref=\"1\"/><iwb:element ref=\"2\"/></iwb:group>",
         {"g(1 2 1 2)", ""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto document = Read(Doc(row.pages, row.entries));
        // Every page must be listed, even one left empty ("") after its items moved into a group
        // on an earlier page.
        ASSERT_EQ(document->m_pages.size(), row.layouts.size());
        for (size_t p = 0; p < row.layouts.size(); ++p) {
            EXPECT_EQ(PageLayout(*document, p), row.layouts[p]) << p;
        }
    }
}

TEST_F(CFFReader, ItemsPairWithTheFirstEntryNamingThem)
{
    // Three items share id "a" and one line has no id; the entry without ref pairs with that
    // id-less line.
    auto document = Read(Doc("<svg:page>" + Line("a") + Line("a") + Line("a") + "<svg:line x1=\"1\"/></svg:page>",
                             "<iwb:element ref=\"a\" stroke-lineshape-end=\"first\"/>"
                             "<iwb:element stroke-lineshape-end=\"no ref\"/>"
                             "<iwb:element ref=\"a\" stroke-lineshape-end=\"second\"/>"));
    std::vector<std::wstring> ends;
    for (const auto& item : document->m_pages[0]->m_items) {
        // Every item here is a line, so the cast is not checked for null.
        ends.push_back(dynamic_cast<CCFFShapeReader*>(item.get())->iwbAttribute(L"stroke-lineshape-end"));
    }
    // Every "a" takes the first entry naming it; the item without id the entry without ref.
    EXPECT_EQ(ends, (std::vector<std::wstring>{L"first", L"first", L"first", L"no ref"}));
}

TEST_F(CFFReader, PagesRepeatingTheirIdsShareTheFirstEntriesAndGroup)
{
    // The same page, item and background ids on every page, entries listed per page: each item takes the first
    // entry naming it and the first group gathers the members of every page on the first page.
    std::string pages, entries;
    for (const std::string n : {"1", "2", "3"}) {
        // The rectangle with id bg has a per-page fill; its entry marks it as the background, and
        // the checks below expect each page's colour from its own fill with full alpha.
        pages += "<svg:page id=\"0\" width=\"1280\" height=\"720\"><svg:rect id=\"bg\" width=\"1280\" "
                 "height=\"720\" fill=\"#00000" + n + "\"/>" +
                 Line("s1") + "<svg:polyline id=\"s2\" points=\"0,0 " + n + "," + n + "\"/>" + Line("s3") +
                 "</svg:page>";
        entries += "<iwb:element ref=\"bg\" background=\"true\"/>"
                   "<iwb:element ref=\"s1\" stroke-lineshape-end=\"end" + n + "\"/>"
                   "<iwb:element ref=\"s2\" stroke-lineshape-start=\"start" + n + "\"/>"
                   "<iwb:group><iwb:element ref=\"s2\"/><iwb:element ref=\"s3\"/></iwb:group>";
    }
    auto document = Read(Doc(pages, entries));
    ASSERT_TRUE(document->convertToNative());
    ASSERT_EQ(document->m_pages.size(), 3u);
    // The first group collects s2 and s3 from all three pages in page order, while bg and s1 stay
    // on their own pages.
    EXPECT_EQ(PageLayout(*document, 0), "bg s1 g(s2 s3 s2 s3 s2 s3)");
    auto* group = dynamic_cast<CCFFGroupReader*>(document->m_pages[0]->m_items.at(2).get());
    ASSERT_NE(group, nullptr);
    for (size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const std::wstring n = std::to_wstring(p + 1);
        if (p > 0)
            EXPECT_EQ(PageLayout(*document, p), "bg s1");
        // The background rectangle is each page's own; the line end is the first entry's.
        EXPECT_EQ(document->m_pages[p]->m_attributes.at(L"bg-color"), L"#ff00000" + n);
        // After grouping, s1 is the second item on every page.
        auto* line = dynamic_cast<CXMLShape*>(document->m_pages[p]->m_items.at(1).get());
        EXPECT_EQ(line->m_attributes.at(L"stroke-lineshape-end"), L"end1");
        // The group's members alternate s2, s3 by page, so index 2*p is page p's polyline.
        auto* polyline = dynamic_cast<CXMLShape*>(group->m_members.at(2 * p).get());
        EXPECT_EQ(polyline->m_attributes.at(L"stroke-lineshape-start"), L"start1");
        // The points differ per page, which shows each member is that page's own polyline even
        // though its line start comes from the first page's entry.
        EXPECT_EQ(polyline->m_attributes.at(L"points"), L"0.000000,0.000000," + n + L".000000," + n + L".000000");
    }
}

TEST_F(CFFReader, GroupsBecomeUnturnedNativeGroups)
{
    auto document =
        Read(Doc("<svg:page>" + Line("1") + Line("2", " transform=\"rotate(30)\"") + "</svg:page>",
                 "<iwb:group id=\"G\" transform=\"rotate(45)\"><iwb:element ref=\"1\"/><iwb:element ref=\"2\"/>"
                 "</iwb:group>"));
    ASSERT_TRUE(document->convertToNative());
    auto* group = dynamic_cast<CCFFGroupReader*>(document->m_pages[0]->m_items.at(0).get());
    EXPECT_EQ(group->m_elementName, L"slw:g");
    // The group's own rotate(45) is dropped to rotate(0) and it carries no other attribute, while
    // its member keeps its own rotate(30).
    EXPECT_EQ(group->m_attributes, (KEXAttributeMap{{L"transform", L"rotate(0.000000)"}}));
    auto* second = dynamic_cast<CXMLShape*>(group->m_members.at(1).get());
    EXPECT_EQ(second->m_attributes.at(L"transform"), L"rotate(30.000000)");
}

// ---- polyline and line ------------------------------------------------------------------------------------------------

struct ShapeRow {
    const char* name;
    KEXAttributeMap svg;
    // Also the paired entry's attributes, which Convert attaches only when this map is not empty.
    KEXAttributeMap entry; // empty: no paired entry
    KEXAttributeMap expected;
};

KEXAttributeMap Convert(CCFFShapeReader& reader, const ShapeRow& row)
{
    // The attributes are set directly, so these rows test conversion alone, without reading XML.
    reader.svgAttributes = row.svg;
    if (!row.entry.empty()) {
        reader.iwbElement = std::make_shared<CCFFElementReader>();
        reader.iwbElement->attributes = row.entry;
    }
    EXPECT_TRUE(reader.convertToNative());
    return reader.m_attributes;
}

KEXAttributeMap Native(KEXAttributeMap geometry, KEXAttributeMap changes = {})
{
    // Defaults of a native shape that takes nothing from its source: no stroke, empty style
    // values, no turn, not infinite.
    KEXAttributeMap out{{L"stroke", L"none"},           {L"stroke-width", L""},
                        {L"stroke-dasharray", L""},     {L"stroke-linecap", L""},
                        {L"stroke-lineshape-start", L""}, {L"stroke-lineshape-end", L""},
                        {L"transform", L"rotate(0.000000)"}, {L"infinity", L"0"},
                        {L"isNative", L"1"}};
    for (auto& [k, v] : geometry) {
        out[k] = v;
    }
    // changes are applied after geometry, so a key given in both takes the value from changes.
    for (auto& [k, v] : changes) {
        out[k] = v;
    }
    return out;
}

TEST_F(CFFReader, PolylineTable)
{
    // Opacity becomes the colour's alpha: 0.5 times 255 is 127.5, which rounds to 128 = 0x80;
    // without an opacity the alpha is ff. The fill, id, opacity and style attributes are dropped.
    const ShapeRow rows[] = {
        {"plain points",
         {{L"points", L"10,20 30,40"}},
         {},
         Native({{L"points", L"10.000000,20.000000,30.000000,40.000000"}})},
        {"stroke with opacity, style attributes copied, the rest dropped",
         {{L"points", L"0,0 1,1"}, {L"stroke", L"#aabbcc"}, {L"stroke-opacity", L"0.5"}, {L"stroke-width", L"3"},
          {L"stroke-dasharray", L"4,2"}, {L"stroke-linecap", L"round"}, {L"fill", L"red"}, {L"id", L"x"},
          {L"opacity", L"0.1"}, {L"style", L"stroke:red"}, {L"infinity", L"1"}},
         {},
         Native({{L"points", L"0.000000,0.000000,1.000000,1.000000"}},
                {{L"stroke", L"#80aabbcc"}, {L"stroke-width", L"3"}, {L"stroke-dasharray", L"4,2"},
                 {L"stroke-linecap", L"round"}, {L"infinity", L"1"}})},
        {"stroke without opacity, line ends from the entry",
         {{L"points", L"0,0 1,1"}, {L"stroke", L"#aabbcc"}},
         {{L"stroke-lineshape-start", L"arrow"}, {L"stroke-lineshape-end", L"none"}},
         Native({{L"points", L"0.000000,0.000000,1.000000,1.000000"}},
                {{L"stroke", L"#ffaabbcc"}, {L"stroke-lineshape-start", L"arrow"},
                 {L"stroke-lineshape-end", L"none"}})},
        {"an unreadable last pair and non-pairs are dropped",
         {{L"points", L"0,0 1  2,3,4 5,"}},
         {},
         Native({{L"points", L"0.000000,0.000000"}})},
        {"no points", {}, {}, Native({{L"points", L""}})},
        {"rotated",
         {{L"points", L"0,0 10,0"}, {L"transform", L"rotate(90)"}},
         {},
         Native({{L"points", L"-5.000000,5.000000,5.000000,5.000000"}}, {{L"transform", L"rotate(90.000000)"}})},
    };
    for (const ShapeRow& row : rows) {
        CCFFPolyLineReader reader;
        EXPECT_EQ(Convert(reader, row), row.expected) << row.name;
        EXPECT_EQ(reader.m_elementName, L"slw:polyline") << row.name;
    }
}

TEST_F(CFFReader, LineTable)
{
    // The first row is the same turn as the rotated polyline; "10px" reads as 10; translate adds
    // 10,20 to each point; "#f00" and "black" become full colours; an opacity of 7 is clamped to
    // ff.
    const ShapeRow rows[] = {
        {"turned about its middle",
         {{L"x1", L"0"}, {L"y1", L"0"}, {L"x2", L"10"}, {L"y2", L"0"}, {L"transform", L"rotate(90)"},
          {L"stroke", L"black"}},
         {},
         Native({{L"x1", L"-5.000000"}, {L"y1", L"5.000000"}, {L"x2", L"5.000000"}, {L"y2", L"5.000000"}},
                {{L"transform", L"rotate(90.000000)"}, {L"stroke", L"#ff000000"}})},
        {"missing coordinates are 0",
         {{L"y1", L"2"}, {L"x2", L"10px"}},
         {{L"stroke-lineshape-end", L"arrow"}},
         Native({{L"x1", L"0.000000"}, {L"y1", L"2.000000"}, {L"x2", L"10.000000"}, {L"y2", L"0.000000"}},
                {{L"stroke-lineshape-end", L"arrow"}})},
        {"translated, opacity clamped",
         {{L"x1", L"1"}, {L"y1", L"1"}, {L"x2", L"2"}, {L"y2", L"2"}, {L"transform", L"translate(10, 20)"},
          {L"stroke", L"#f00"}, {L"stroke-opacity", L"7"}},
         {},
         Native({{L"x1", L"11.000000"}, {L"y1", L"21.000000"}, {L"x2", L"12.000000"}, {L"y2", L"22.000000"}},
                {{L"stroke", L"#ffff0000"}})},
    };
    for (const ShapeRow& row : rows) {
        CCFFLineReader reader;
        EXPECT_EQ(Convert(reader, row), row.expected) << row.name;
        EXPECT_EQ(reader.m_elementName, L"slw:line") << row.name;
    }
}

TEST_F(CFFReader, UnreadableOpacityFailsTheItemAndLeavesItUntouched)
{
    CCFFLineReader reader;
    reader.svgAttributes = {{L"stroke", L"#000000"}, {L"stroke-opacity", L"half"}};
    // An unreadable opacity fails the conversion before any native attribute or element name is
    // set.
    EXPECT_FALSE(reader.convertToNative());
    EXPECT_TRUE(reader.m_attributes.empty());
    EXPECT_TRUE(reader.m_elementName.empty());
}

} // namespace
