#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sstream>

#include "platform/base/FaultInjection.h"
#include "platform/base/PrivateDir.h"
#include "platform/xml/XmlDom.h"

using namespace MSXML2;
namespace fs = std::filesystem;

namespace {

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
    const char* bad[] = {"", "<slw>", "<a></b>", "<?xml version='1.0'?>", "<a x='1' x='2'/>", "\xff\xfe<"};
    for (const char* text : bad) {
        auto doc = XmlDocument::Create();
        EXPECT_FALSE(doc->loadXML(text)) << text;
        EXPECT_FALSE(doc->documentElement());
    }
    auto doc = XmlDocument::Create();
    EXPECT_FALSE(doc->load("/nonexistent/content.xml"));
}

TEST(XmlDom, ElementsWithManyAttributesLoadQuicklyAndRepeatsAreStillRefused)
{
    // A crafted document of one element with a hundred thousand attributes must neither hang the load nor hide a
    // repeated name among them (bench_parsers measures the load against pugixml alone).
    const int count = 100000;
    std::string distinct = "<slw";
    for (int i = 0; i < count; ++i)
        distinct += " a" + std::to_string(i) + "=\"1\"";
    const std::string repeated = distinct + " a77777=\"2\"/>";
    distinct += "/>";

    auto doc = XmlDocument::Create();
    EXPECT_TRUE(doc->loadXML(distinct));
    EXPECT_EQ(doc->documentElement().getAttribute(L"a99999").value(), L"1");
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
    EXPECT_EQ(ss.str(), "old");

    doc->save(file);
    auto back = XmlDocument::Create();
    EXPECT_TRUE(back->load(file));

    {
        platform::fault::ScopedFault f("xml-dom");
        XmlNode root = doc->documentElement();
        EXPECT_THROW(root.setAttribute(L"k", L"v"), CComError);
    }
    {
        platform::fault::ScopedFault f("xml-create");
        EXPECT_EQ(XmlDocument::Create(), nullptr);
    }
    RemoveTreeNoFollow(dir);
}
