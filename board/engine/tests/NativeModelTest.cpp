// The conversion object model's protocols and the native readers and writers over parsed documents.
#include "board/engine/KEXLog.h"
#include "board/engine/KEXTools.h"
#include "board/engine/NativeReaders.h"
#include "board/engine/NativeWriters.h"
#include "board/engine/XmlFile.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/base/testing/TestFiles.h"

#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace {

// Parses wide XML text with the property tree's own reader. Malformed input throws
// xml_parser_error out of the test.
KEXTree Parse(const std::wstring& xml)
{
    std::wistringstream in(xml);
    KEXTree tree;
    boost::property_tree::read_xml(in, tree);
    return tree;
}

// With an indent count of 0 the writer adds no line breaks inside the document. The only newline
// follows the XML declaration, so cutting up to it leaves the whole document on one line, ready
// for exact string comparison.
std::wstring Write(const KEXTree& tree)
{
    std::wostringstream out;
    boost::property_tree::write_xml(out, tree,
                                    boost::property_tree::xml_writer_make_settings<std::wstring>(L' ', 0, L"utf-8"));
    std::wstring text = out.str();
    return text.substr(text.find(L'\n') + 1);
}

// Reads with the native reader factory and writes back with the native writer factory, as an import does.
std::wstring ReadThenWrite(const std::wstring& xml)
{
    // The factories are process-wide. They are released before the writer's tree is serialized,
    // and the fixture's TearDown releases them again if a test installed its own.
    KEXSetReaderFactory(new CNativeReaderFactory());
    KEXSetWriterFactory(new CNativeWriterFactory());
    std::unique_ptr<CXMLDocument> reader(KEXGetReaderFactory()->createDocumentReader(Parse(xml)));
    // The writer document is built from the live reader document, so the reader must outlive this
    // call.
    std::unique_ptr<CXMLDocument> writer(KEXGetWriterFactory()->createDocumentWriter(reader.get()));
    deleteGlobalFactories();
    return Write(writer->m_tree);
}

class NativeModelTest : public testing::Test {
  protected:
    void SetUp() override
    {
        KEXDisableLogging(); // as the engine does; these tests run without one
        // These two values reappear as the root's application and os attributes in the expected
        // outputs.
        m_tools.setApplicationName(L"Slatewise Ver.5.20");
        m_tools.setOsName(L"Linux 64bitOS");
        // Registering the member instance is undone when the fixture is destroyed, because
        // destroying the registered tools clears the pointer.
        KEXSetTools(&m_tools);
    }
    void TearDown() override { deleteGlobalFactories(); }
    CKEXTools m_tools;
};

} // namespace

TEST_F(NativeModelTest, ReaderThenWriterKeepsTheWritersAttributeLists)
{
    // The source mixes attributes each writer keeps with ones it drops, empty values, backslash
    // and forward-slash paths, and an escaped ampersand. It also has nested groups with unknown
    // children, elements whose names differ only in case, a foreign element, and a second page
    // spelled with a capital letter.
    const std::wstring source =
        LR"~(<slw height="1080" width="1920" screen="2" date="2024/01/02 03:04:05" xmlns:slw="urn:x" version="2.0">)~"
        LR"~(<slw:page bg-type="squared-paper" bg-image2="./images/b.png" bg-image=".\images\a.png" bg-color="#FF112233">)~"
        LR"~(<slw:polyline infinity="0" transform="rotate(5.000000)" stroke-linejoin="round" stroke-dasharray="4,2" stroke-width="3.000000" stroke="#FF0000FF" points="1,2,3,4,"/>)~"
        LR"~(<slw:line isNative="" stroke-lineshape-end="arrow" y2="4" y1="3" x2="2" x1="1" stroke="#FF000000"/>)~"
        LR"~(<slw:ellipse ellipse-type="circle" fill="none" height="5" width="5" y="2" x="1" stroke-dasharray="1"/>)~"
        LR"~(<slw:rectangle isNative="yes" stroke-linejoin="miter" stroke-linecap="round" rectangle-type="square" x="1" infinity="1"/>)~"
        LR"~(<slw:triangle triangle-type="upper" stroke-dasharray="2" height="4" x="0"/>)~"
        LR"~(<slw:image image=".\images\image0001.png" infinity="0" transform="" height="2" width="1" y="0" x="0"/>)~"
        LR"~(<slw:text fill="#FFFFFFFF" bg-color="#00000000" text="e1xydGYxfQ==" height="1" width="1" y="0" x="0"/>)~"
        LR"~(<slw:link link="http://a/b?c&amp;d" fill="none" image="" text="t" x="1"/>)~"
        LR"~(<slw:video link="movies\clip.wmv" text="v" x="2"/>)~"
        LR"~(<slw:g infinity="1" transform="rotate(30.000000)" stroke-linecap="flat">)~"
        LR"~(<slw:g transform=""><slw:polyline points="5,6," stroke="#FF00FF00"/><slw:unknown a="1"/></slw:g>)~"
        LR"~(<slw:unknown a="1"/></slw:g>)~"
        LR"~(<slw:Polyline points="1,1,"/><slw:polyline/>)~"
        LR"~(</slw:page><slw:Page bg-color="#FF000000"/><other/></slw>)~";
    // Each element is rewritten with its own fixed attribute order, and attributes outside that
    // list are dropped. For example, the polyline loses stroke-linejoin and stroke-dasharray while
    // the rectangle keeps stroke-linejoin. Empty transform and image values vanish, as do the
    // unknown, foreign and capitalized elements. The root gains application, file-type and os
    // between the namespace and date.
    const std::wstring expected =
        LR"~(<slw version="2.0" xmlns:slw="urn:x" application="Slatewise Ver.5.20" file-type="slw-data" os="Linux 64bitOS" date="2024/01/02 03:04:05" screen="2" width="1920" height="1080">)~"
        LR"~(<slw:page bg-color="#FF112233" bg-image=".\images\a.png">)~"
        LR"~(<slw:polyline points="1,2,3,4," stroke="#FF0000FF" stroke-width="3.000000" transform="rotate(5.000000)" infinity="0"/>)~"
        LR"~(<slw:line x1="1" x2="2" y1="3" y2="4" stroke="#FF000000" stroke-lineshape-end="arrow"/>)~"
        LR"~(<slw:ellipse x="1" y="2" width="5" height="5" fill="none" ellipse-type="circle"/>)~"
        LR"~(<slw:rectangle x="1" rectangle-type="square" stroke-linecap="round" stroke-linejoin="miter" infinity="1"/>)~"
        LR"~(<slw:triangle x="0" height="4" triangle-type="upper"/>)~"
        LR"~(<slw:image x="0" y="0" width="1" height="2" infinity="0" image=".\images\image0001.png"/>)~"
        LR"~(<slw:text x="0" y="0" width="1" height="1" text="e1xydGYxfQ==" bg-color="#00000000"/>)~"
        LR"~(<slw:link x="1" text="t" fill="none" link="http://a/b?c&amp;d"/>)~"
        LR"~(<slw:video x="2" link="movies\clip.wmv"/>)~"
        LR"~(<slw:g transform="rotate(30.000000)"><slw:g><slw:polyline points="5,6," stroke="#FF00FF00"/></slw:g></slw:g>)~"
        LR"~(<slw:polyline/>)~"
        LR"~(</slw:page></slw>)~";
    // An empty polyline survives as a self-closing element, so an element with no attributes is
    // still written.
    EXPECT_EQ(expected, ReadThenWrite(source));
}

TEST_F(NativeModelTest, RootAndPageDefaults)
{
    // A page without bg-color is given "#FFFFFFFF", but an explicitly empty bg-color is omitted. A
    // missing version becomes "1.0", and screen, width and height default to "1", "0" and "0".
    EXPECT_EQ(LR"~(<slw version="1.0" xmlns:slw="http://www.w3.org/2001/XMLSchema-instance" )~"
              LR"~(application="Slatewise Ver.5.20" file-type="slw-data" os="Linux 64bitOS" screen="1" width="0" )~"
              LR"~(height="0"><slw:page bg-color="#FFFFFFFF"/><slw:page/></slw>)~",
              ReadThenWrite(LR"~(<slw><slw:page/><slw:page bg-color=""/></slw>)~"));
    // An empty version attribute suppresses the version entirely rather than taking the default.
    EXPECT_EQ(LR"~(<slw xmlns:slw="http://www.w3.org/2001/XMLSchema-instance" application="Slatewise Ver.5.20" )~"
              LR"~(file-type="slw-data" os="Linux 64bitOS" screen="1" width="0" height="0"/>)~",
              ReadThenWrite(LR"~(<slw version=""/>)~"));
    // With no tools registered, the application and os attributes are left out. SetUp registers
    // the fixture's tools again before the next test.
    KEXSetTools(nullptr);
    EXPECT_EQ(LR"~(<slw version="1.0" xmlns:slw="http://www.w3.org/2001/XMLSchema-instance" file-type="slw-data" )~"
              LR"~(screen="1" width="0" height="0"/>)~",
              ReadThenWrite(LR"~(<slw/>)~"));
}

TEST_F(NativeModelTest, ReadersKeepOwnersOrderAndValues)
{
    KEXSetReaderFactory(new CNativeReaderFactory());
    // The line nested inside the polyline is not read as an item, and the inner line keeps its
    // empty x1 value.
    std::unique_ptr<CXMLDocument> doc(KEXGetReaderFactory()->createDocumentReader(Parse(
        LR"~(<slw a="1"><slw:page n="p1"><slw:g id="outer"><slw:g id="inner"><slw:line id="deep" x1=""/></slw:g>)~"
        LR"~(</slw:g><slw:polyline id="p"><slw:line id="nested-in-item"/></slw:polyline></slw:page></slw>)~")));
    ASSERT_EQ(1u, doc->m_pages.size());
    EXPECT_EQ((KEXAttributeMap{{L"a", L"1"}}), doc->m_attributes);
    CXMLPage* page = doc->m_pages[0].get();
    EXPECT_EQ(doc.get(), page->m_owner);
    ASSERT_EQ(2u, page->m_items.size());
    auto* outer = dynamic_cast<CXMLGroup*>(page->m_items[0].get());
    ASSERT_NE(nullptr, outer);
    auto* inner = dynamic_cast<CXMLGroup*>(outer->m_members.at(0).get());
    ASSERT_NE(nullptr, inner);
    auto* deep = dynamic_cast<CXMLShape*>(inner->m_members.at(0).get());
    ASSERT_NE(nullptr, deep);
    // Ownership is flattened: every item, however deeply it sits in groups, points at its page.
    EXPECT_EQ(page, deep->m_owner); // the page, not the group
    EXPECT_EQ(page, inner->m_owner);
    EXPECT_EQ((KEXAttributeMap{{L"id", L"deep"}, {L"x1", L""}}), deep->m_attributes);
    auto* polyline = dynamic_cast<CXMLShape*>(page->m_items[1].get());
    // The element name keeps its prefix. The polyline's tree is empty, showing that child elements
    // of a non-group item are not kept.
    EXPECT_EQ(L"slw:polyline", polyline->m_elementName);
    EXPECT_TRUE(polyline->m_tree.empty());

    // A group without members converts with the native name; clear resets the document.
    CXMLGroup empty;
    EXPECT_TRUE(empty.convertToNative());
    EXPECT_EQ(L"slw:g", empty.m_elementName);
    doc->m_width = L"5";
    doc->m_screenCount = 2;
    // clear restores the defaults: the width becomes empty, the screen count returns to 1 and the
    // pages go away.
    doc->clear();
    EXPECT_EQ(L"", doc->m_width);
    EXPECT_EQ(1, doc->m_screenCount);
    EXPECT_TRUE(doc->m_pages.empty());
}

TEST_F(NativeModelTest, ProtocolFailures)
{
    KEXSetReaderFactory(new CNativeReaderFactory());
    // A root element other than slw makes the reader throw instead of returning a document.
    EXPECT_ANY_THROW(std::unique_ptr<CXMLDocument>(
        KEXGetReaderFactory()->createDocumentReader(Parse(L"<notslw><slw:page/></notslw>"))));

    // A page writer whose conversion fails: no document writer comes back.
    struct FailingPage : CXMLPage {
        bool readerToWriter(CXMLPage*) override { return false; }
    };
    struct FailingFactory : CNativeWriterFactory {
        CXMLPage* newPageWriter() override { return new FailingPage(); }
    };
    FailingFactory factory;
    CXMLDocument source;
    source.addPage(std::make_shared<CXMLPage>());
    // The failure surfaces as a runtime_error with a fixed message, not as a null writer. The
    // unique_ptr would free a writer if one were wrongly returned.
    try {
        std::unique_ptr<CXMLDocument>(factory.createDocumentWriter(&source));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("page generate error", e.what());
    }

    // A group member that fails to convert stops the group.
    struct Refusing : CXMLShape {
        bool convertToNative() override { return false; }
    };
    CXMLGroup group;
    group.addItem(std::make_shared<Refusing>());
    // The group does not report a failing member with false; the refusal becomes a runtime_error.
    EXPECT_THROW(group.convertToNative(), std::runtime_error);

    // A factory without converter drops file creators silently.
    struct Creator {
        bool create(const std::wstring&, const std::wstring&) { return true; }
    };
    CNativeWriterFactory loose;
    loose.registerFileCreator(std::make_shared<Creator>());
    CBaseConverter converter;
    loose.m_converter = &converter;
    loose.registerFileCreator(std::make_shared<Creator>());
    // Only the registration made after m_converter is set reaches the converter. The earlier
    // creator is not queued and replayed later.
    EXPECT_EQ(1u, converter.fileCreators().size());
}


// Files are parsed as UTF-8 with each piece widened; the tree is the one the property tree's own reader gives for
// the widened text, its quirks included (numeric references of 128 and more come out as UTF-8 code units).
TEST(XmlFile, ReadTreesAreThoseOfThePropertyTreeReader)
{
    // The rows cover entities, numeric references, CDATA, comments, non-ASCII text, invalid bytes,
    // byte-order marks, text before the root, mismatched tags, an out-of-range reference and a
    // duplicate attribute.
    const std::string rows[] = {
        "<?xml version=\"1.0\"?><slw a=\"1\" b=\"x &lt;&amp;&gt; &quot;y&quot;\"><p>t<q/>u</p><!-- c --></slw>",
        "<Gr\xC3\xBC\xC3\x9F\xC3\xA9 \xE6\x97\xA5=\"\xE6\x9C\xAC \xF0\x9F\x98\x80\">Gr\xC3\xBC\xC3\x9F\xC3\xA9</Gr\xC3\xBC\xC3\x9F\xC3\xA9>",
        "<a x=\"&#65;&#x42;&#32;\">&#67;<![CDATA[<b>&#68;]]></a>",
        "<a x=\"&#233;\">&#x65E5;&#x1F600;</a>", // the wide reader's own way with these
        "<a>&#1\xC4\xB1;</a>",                   // a character after the digits: the wide reader reads its low byte
        "<a x=\"\xC3\">\xFF\xC3<b/>\xE6\x97</a>",  // bytes that are no UTF-8
        "\xEF\xBB\xBF<a/>",
        "\xEF\xBB\xBF\xEF\xBB\xBF<a/>",            // a second byte-order mark
        "\xC3\xA9<a/>",
        "<a><b></a>",
        "<a>&#x110000;</a>",
        "<a>\n\n<b x=\"1\" x=\"2\"/></a>",
    };
    // Each row goes through both readers, and both the errors and the trees must match. An error
    // is compared as its message plus line number, so line counting must agree as well.
    for (const std::string& row : rows) {
        KEXTree expected, read;
        std::string expectedError, readError;
        try {
            // Without the byte-order mark, which the file reader drops first.
            std::wistringstream in(Utf8ToWide(row.compare(0, 3, "\xEF\xBB\xBF") == 0 ? row.substr(3) : row));
            boost::property_tree::read_xml(in, expected);
        } catch (const boost::property_tree::xml_parser_error& e) {
            expectedError = e.message() + " " + std::to_string(e.line());
        }
        try {
            ReadXmlText(row, read);
        } catch (const boost::property_tree::xml_parser_error& e) {
            readError = e.message() + " " + std::to_string(e.line());
        }
        EXPECT_EQ(readError, expectedError) << row;
        // The trees are compared even when both readers fail.
        EXPECT_TRUE(read == expected) << row;
    }
}

// Generated documents of the pieces that steer the parser, well formed or not, each read as the property tree's
// own reader reads it: the same tree, or the same error at the same line.
TEST(XmlFile, GeneratedDocumentsReadAsThePropertyTreeReaderReadsThem)
{
    const char* const pieces[] = {
        "<a>", "<b x=\"1\">", "<c\ny = '&lt;\n&#65;'\n>", "</a>", "</b >", "</c\n>", "</>", "<d/>", "<e\n/>",
        "text", " ", "\n", "&amp;&apos;&quot;&gt;&lt;", "&#x41;&#66;", "&#233;", "&#x1F600;", "&#x110000;", "&#12",
        "&bogus;", "&", "<!-- c\n -->", "<![CDATA[ <x> \n]]>", "<?pi x?>", "<?xml version=\"1.0\"?>",
        "<!DOCTYPE a [<!ELEMENT a ANY>\n]>", "<!x[>", "<!>", "<", ">", "=", "\"", "'", "<f g=\"&#0;\"/>",
        "\xC3\xA9", "\xE6\x97\xA5", "\xFF", "<h i=\"\xC3\xA9\n\">", "</h>", "<-/>", "<j k/>", "<l m=v/>",
    };
    // The fixed seed makes the 3000 documents the same on every run, so a failing row can be
    // reproduced.
    std::mt19937 random(56);
    for (int round = 0; round < 3000; ++round) {
        std::string row;
        // Each document has 1 to 24 pieces. The opening and closing wrappers are chosen
        // independently, so unbalanced documents arise on purpose.
        const int count = 1 + static_cast<int>(random() % 24);
        // Most documents open with an element so that their contents are reached.
        row += random() % 4 ? "<r>" : "";
        for (int i = 0; i < count; ++i) {
            row += pieces[random() % std::size(pieces)];
        }
        row += random() % 4 ? "</r>" : "";
        KEXTree expected, read;
        std::string expectedError, readError;
        try {
            std::wistringstream in(Utf8ToWide(row));
            boost::property_tree::read_xml(in, expected);
        } catch (const boost::property_tree::xml_parser_error& e) {
            expectedError = e.message() + " " + std::to_string(e.line());
        }
        try {
            ReadXmlText(row, read);
        } catch (const boost::property_tree::xml_parser_error& e) {
            readError = e.message() + " " + std::to_string(e.line());
        }
        // ASSERT stops at the first mismatch, so one offending row is reported instead of a flood.
        ASSERT_EQ(readError, expectedError) << row;
        ASSERT_TRUE(read == expected) << row;
    }
}

TEST(XmlFile, WrittenFilesHoldExactlyWhatThePropertyTreeWriterGives)
{
    const auto dir = MakePrivateTempDir("xmlfile");
    const auto file = dir / "content.xml";
    KEXTree tree;
    tree.put(L"slw.<xmlattr>.version", L"1.0");
    // The attribute values cover markup characters and both quote kinds, whitespace only, and
    // characters beyond the basic plane. All must come out exactly as the property tree writer
    // escapes and encodes them.
    tree.put(L"slw.<xmlattr>.quoted", L"a<b>&\"c\" 'd'");
    tree.put(L"slw.<xmlattr>.blanks", L"   ");
    tree.put(L"slw.<xmlattr>.text", L"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600");
    KEXTree& slw = tree.get_child(L"slw");
    slw.add_child(L"slw:page", KEXTree()); // empty: closes itself
    KEXTree page;
    page.put(L"<xmlattr>.bg-color", L"#FFFFFFFF"); // attributes only: closes itself too
    slw.add_child(L"slw:page", page);
    KEXTree text(L"a < b & c");
    text.put(L"<xmlattr>.x", L"1");
    slw.add_child(L"slw:text", text);
    KEXTree mixed(L" lead ");
    mixed.add(L"<xmlcomment>", L" a comment ");
    mixed.add(L"<xmltext>", L"more");
    mixed.add(L"inner.deeper", L"d");
    mixed.add(L"<xmltext>", L" ");
    slw.add_child(L"mixed", mixed);
    // This attribute is added after the child elements. Its written position must still match the
    // reference writer.
    slw.add(L"<xmlattr>.late", L"after children");
    KEXTree root(L"root text"); // the root's own text stands before the document element
    root.add_child(L"slw", slw);
    // Three shapes are written: a tree holding the document element, a root carrying its own text,
    // and a bare page. Each overwrites the same file, so the file must hold only the latest write.
    for (const KEXTree* written : {&tree, &root, &slw.get_child(L"slw:page")}) {
        WriteXmlFile(boost::filesystem::path(file.string()), *written);
        std::wostringstream expected;
        boost::property_tree::write_xml(
            expected, *written, boost::property_tree::xml_writer_make_settings<std::wstring>(L' ', 0, L"utf-8"));
        // The file must equal the UTF-8 form of the wide writer output under the settings Write
        // uses.
        EXPECT_EQ(slwtest::ReadFile(file), WideToUtf8(expected.str()));
    }
    RemoveTreeNoFollow(dir);
}
