/*
 * Checks the document model from the outside: build order and escaping of saved output, whitespace
 * handling on load, rejection of malformed or cut input, in-place file loads across encodings and
 * sizes, the guard against many attributes, and failures through fault points. Each test builds
 * its own document. Tests that write files use a private temporary folder and remove it at the
 * end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sstream>
#include <string_view>

#include "platform/base/FaultInjection.h"
#include "platform/base/PrivateDir.h"
#include "platform/xml/XmlDom.h"

using namespace MSXML2;
namespace fs = std::filesystem;

namespace {

// The root holds three children, text, page and text. Attributes are set in the order width, b, a
// so that output order can be checked.
std::shared_ptr<XmlDocument> BuildSample()
{
    auto doc = XmlDocument::Create();
    doc->appendChild(doc->createProcessingInstruction(L"xml", L"version='1.0' encoding='UTF-8' standalone='yes'"));
    XmlNode root = doc->appendChild(doc->createElement(L"slw"));
    root.appendChild(doc->createTextNode(L"\n\t"));
    XmlNode page = root.appendChild(doc->createElement(L"slw:page"));
    page.setAttribute(L"width", L"1920.000000");
    page.setAttribute(L"b", L"\u00e9<&>\"");
    page.setAttribute(L"a", L"x");
    root.appendChild(doc->createTextNode(L"\n"));
    doc->createElement(L"orphan");  // created, never appended: not part of the document
    return doc;
}

}  // namespace

TEST(XmlDom, SavesInCreationOrderWithTheDeclarationAsWritten)
{
    auto doc = BuildSample();
    // pugixml escapes <, & and " in attribute values but leaves >; é comes out as its two UTF-8
    // bytes.
    EXPECT_EQ(doc->xml(),
              "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><slw>\n\t<slw:page width=\"1920.000000\" "
              "b=\"\xc3\xa9&lt;&amp;>&quot;\" a=\"x\"/>\n</slw>");
}

TEST(XmlDom, LoadDropsWhitespaceNodesUnlessAskedToKeepThem)
{
    const std::string text = BuildSample()->xml();
    for (bool preserve : {false, true}) {
        auto doc = XmlDocument::Create();
        doc->put_preserveWhiteSpace(preserve);
        ASSERT_TRUE(doc->loadXML(text));
        XmlNode root = doc->selectSingleNode(L"slw");
        ASSERT_TRUE(root);
        // With whitespace kept, the root has "\n\t", the page and "\n"; without it, only the page.
        EXPECT_EQ(root.childNodes().length(), preserve ? 3 : 1);
        XmlNode page = root.selectSingleNode(L"slw:page");
        ASSERT_TRUE(page);
        EXPECT_EQ(page.nodeType(), NODE_ELEMENT);
        EXPECT_EQ(page.nodeName(), L"slw:page");
        EXPECT_EQ(page.getAttribute(L"b").value(), L"\u00e9<&>\"");
        EXPECT_FALSE(page.getAttribute(L"missing").has_value());
    }
}

TEST(XmlDom, MalformedInputFailsToLoad)
{
    // In order: empty input, an unclosed element, a mismatched end tag, a declaration with no
    // element, and a repeated attribute.
    const char* bad[] = {"", "<slw>", "<a></b>", "<?xml version='1.0'?>", "<a x='1' x='2'/>", "\xff\xfe<"};
    for (const char* text : bad) {
        auto doc = XmlDocument::Create();
        EXPECT_FALSE(doc->loadXML(text)) << text;
        EXPECT_FALSE(doc->documentElement());
    }
    auto doc = XmlDocument::Create();
    // A missing file fails through FileText::Read instead of the parser.
    EXPECT_FALSE(doc->load("/nonexistent/content.xml"));
}

TEST(XmlDom, FilesLoadInPlaceAndTheirTextStaysWithTheDocument)
{
    const fs::path dir = MakePrivateTempDir("xmldom-files-");
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    };
    // Puts a zero byte after each ASCII character behind the byte-order mark, giving little-endian
    // UTF-16.
    const auto utf16 = [](std::string_view ascii) {
        std::string out = "\xff\xfe";
        for (char c : ascii)
            out += {c, '\0'};
        return out;
    };
    // Above the size read in huge pages, with the value to find at the very end.
    std::string large = "<slw>";
    // Each entry is at least 32 bytes, so 70000 of them pass 2 MiB and take the madvise path.
    for (int i = 0; i < 70000; ++i)
        large += "<p points=\"" + std::to_string(i) + ".000000,20.500000\"/>";
    large += "<last v=\"end&amp;\"/></slw>";
    // Guards the premise: if the text were smaller, the huge-page path would go untested.
    ASSERT_GT(large.size(), size_t{2} << 20);
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        const wchar_t* lastValue;
    } cases[] = {
        {"plain.xml", "<slw><last v=\"\xc3\xa9\"/></slw>", true, L"\u00e9"},
        {"bom.xml", "\xef\xbb\xbf<slw><last v=\"a\"/></slw>", true, L"a"},
        {"utf16.xml", utf16("<slw><last v='b'/></slw>"), true, L"b"},
        {"large.xml", large, true, L"end&"},
        {"empty.xml", "", false, nullptr},
        {"cut.xml", large.substr(0, large.size() - 3), false, nullptr},
    };
    // cut.xml drops the last three bytes, leaving "</s" where "</slw>" closed the root.
    for (const Case& c : cases) {
        const fs::path file = write(c.name, c.bytes);
        auto doc = XmlDocument::Create();
        ASSERT_EQ(c.loads, doc->load(file)) << c.name;
        fs::remove(file);  // the document keeps what it read
        if (!c.loads) {
            EXPECT_FALSE(doc->documentElement()) << c.name;
            continue;
        }
        XmlNode last = doc->documentElement().selectSingleNode(L"last");
        ASSERT_TRUE(last) << c.name;
        EXPECT_EQ(last.getAttribute(L"v").value(), c.lastValue) << c.name;
    }
    // A second load replaces the first one's text; a failed one leaves an empty document; a folder is no file.
    auto doc = XmlDocument::Create();
    // Loading a second file over a large one must free the first buffer without harming the new
    // content.
    ASSERT_TRUE(doc->load(write("a.xml", large)));
    ASSERT_TRUE(doc->load(write("b.xml", "<slw><last v=\"b\"/></slw>")));
    EXPECT_EQ(doc->documentElement().selectSingleNode(L"last").getAttribute(L"v").value(), L"b");
    // A folder fails S_ISREG and empties the document that a.xml had filled.
    EXPECT_FALSE(doc->load(dir));
    EXPECT_FALSE(doc->documentElement());
    ASSERT_TRUE(doc->load(dir / "a.xml"));
    // loadXML after a file load releases that file's text, since the copied content no longer
    // needs it.
    ASSERT_TRUE(doc->loadXML("<slw><last v=\"c\"/></slw>"));
    EXPECT_EQ(doc->documentElement().selectSingleNode(L"last").getAttribute(L"v").value(), L"c");
    RemoveTreeNoFollow(dir);
}

TEST(XmlDom, ElementsWithManyAttributesLoadQuicklyAndRepeatsAreStillRefused)
{
    // A crafted document of one element with a hundred thousand attributes must neither hang the load nor hide a
    // repeated name among them (bench_parsers measures the load against pugixml alone).
    const int count = 100000;
    std::string distinct = "<slw";
    for (int i = 0; i < count; ++i)
        distinct += " a" + std::to_string(i) + "=\"1\"";
    // The repeat sits at the very end, after every distinct name, so the hash path must scan all
    // of them to find it.
    const std::string repeated = distinct + " a77777=\"2\"/>";
    distinct += "/>";

    auto doc = XmlDocument::Create();
    EXPECT_TRUE(doc->loadXML(distinct));
    EXPECT_EQ(doc->documentElement().getAttribute(L"a99999").value(), L"1");
    // A failed load also discards the distinct document that loaded just before.
    EXPECT_FALSE(doc->loadXML(repeated));
    EXPECT_FALSE(doc->documentElement());
}

TEST(XmlDom, FailingCallsRaiseAndSaveKeepsTheOldFile)
{
    const fs::path dir = MakePrivateTempDir("xml-");
    const fs::path file = dir / "content.xml";
    {
        std::ofstream(file) << "old";
    }
    auto doc = BuildSample();
    {
        // The fault lasts only for this block, so the following save writes normally.
        platform::fault::ScopedFault f("xml-save-disk-full");
        try {
            doc->save(file);
            FAIL() << "save should raise";
        } catch (const CComError& e) {
            EXPECT_EQ(e.Error(), kHResultDiskFull);
        }
    }
    std::stringstream ss;
    ss << std::ifstream(file).rdbuf();
    // The disk-full save left the old contents untouched.
    EXPECT_EQ(ss.str(), "old");

    doc->save(file);
    auto back = XmlDocument::Create();
    EXPECT_TRUE(back->load(file));

    {
        platform::fault::ScopedFault f("xml-dom");
        // documentElement calls no CheckCall, so it works under the fault and only setAttribute
        // throws.
        XmlNode root = doc->documentElement();
        EXPECT_THROW(root.setAttribute(L"k", L"v"), CComError);
    }
    {
        // Create returns null for this fault instead of throwing.
        platform::fault::ScopedFault f("xml-create");
        EXPECT_EQ(XmlDocument::Create(), nullptr);
    }
    RemoveTreeNoFollow(dir);
}
