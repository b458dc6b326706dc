// Hostile XML against the reader: nesting past the limit, whatever comes before the elements.
#include "board/engine/XmlFile.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/testing/TestFiles.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

std::string Nested(int depth, const std::string& inner = "")
{
    std::string text = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < depth; ++i) {
        text += "<e a=\"x>y\">";
    }
    text += inner;
    for (int i = 0; i < depth; ++i) {
        text += "</e>";
    }
    return text;
}

} // namespace

// The limit holds in the parse itself, whatever comes before the elements: a declaration the parser ends at its
// first ">" while it holds an unclosed "[" used to hide the whole document from a separate count. 20,000 levels
// in under 1 MB end with the error, well inside the test's time limit and without a deep stack.
TEST(XmlFile, NestingDeeperThanTheLimitEndsTheParse)
{
    const auto dir = MakePrivateTempDir("xmlfile");
    const auto file = dir / "content.xml";
    struct Row {
        std::string text;
        bool refused;
    };
    const std::string deep = Nested(20000).substr(21);
    const Row rows[] = {
        {Nested(kMaxXmlFileNesting), false},
        {Nested(kMaxXmlFileNesting + 1), true},
        {Nested(100000), true},
        // Empty elements, comments, CDATA and declarations do not nest.
        {Nested(kMaxXmlFileNesting - 1, "<f/><f /><!-- <g><g> --><![CDATA[<g><g>]]><?pi <g>?>"), false},
        {"<!DOCTYPE e [<!ELEMENT e ANY>]>" + Nested(kMaxXmlFileNesting).substr(21), false},
        {"<!x[>" + deep, true},
        {"<!DOCTYPE e [<!ELEMENT e ANY>]><!x[>" + deep, true},
        {"<?xml version=\"1.0\"?><!x[><!-- [ -->" + deep, true},
        {"<![CDATA[ [ ]]>" + deep, true},
        {"<s:svg>" + deep + "</s:svg>", true},
    };
    for (const Row& row : rows) {
        slwtest::WriteFile(file, row.text);
        KEXTree tree;
        if (!row.refused) {
            EXPECT_NO_THROW(ReadXmlFile(boost::filesystem::path(file.string()), tree)) << row.text.size();
            continue;
        }
        try {
            ReadXmlFile(boost::filesystem::path(file.string()), tree);
            ADD_FAILURE() << row.text.substr(0, 40);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "xml file error") << row.text.substr(0, 40);
        }
    }
    RemoveTreeNoFollow(dir);
}

