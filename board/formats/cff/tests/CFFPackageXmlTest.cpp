// The package document file: CDATA sections that an outside XML reader reads back as the exact span text, and
// span texts from native rich text written through the converter's marker rewrite.
#include "board/engine/KEXToolsWin.h"
#include "board/formats/cff/CFFConverter.h"
#include "board/formats/cff/tests/CFFTestSupport.h"

#include <gtest/gtest.h>

using namespace cfftest;
namespace fs = std::filesystem;

namespace {

// Writes the tree, rewrites the markers as a save does and returns the file.
fs::path WritePackageFile(const slwtest::TempFolder& folder, const KEXTree& tree)
{
    // Every call writes the same content.xml in the folder, so within a loop each case replaces
    // the file of the case before it.
    const fs::path file = folder.path() / "content.xml";
    WriteCFFPackageXml(file, tree);
    CCFFConverter converter;
    // EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions returning
    // void; a failed rewrite still returns the file, so the XPath checks go on to show what it
    // holds.
    EXPECT_TRUE(converter.replaceCDATAElementName(PathToWide(file)));
    return file;
}

// The texts cover entities and quotes, a lone section terminator, blanks only, non-ASCII UTF-8,
// text shaped like the markers, several terminators in a row, a terminator after an extra bracket,
// escaped markup and a whole section; the rich-text test reuses them as typed texts.
const std::string kTexts[] = {
    "A & B 'x'", "]]>", "   ", "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC", "<CDATA></CDATA>", "a]]>b]]>]]>c",
    "]]]>>", "<tag attr=\"v\">&amp;</tag>", "<![CDATA[x]]>",
};

} // namespace

TEST(CFFPackageXml, SpanTextsReadBackUnchangedFromTheirSections)
{
    slwtest::TempFolder folder;
    for (const std::string& text : kTexts) {
        KEXTree root;
        // A '\0' separator keeps "t" one key, while the '.' separator below splits
        // "<xmlattr>.note" into the attribute node and its name.
        KEXTree& t = root.add_child(KEXTree::path_type(L"t", L'\0'), KEXTree());
        t.put(KEXTree::path_type(L"<xmlattr>.note", L'.'), Utf8ToWide(text));
        // push_back appends a child named CDATA under t; the same text is also written as the note
        // attribute, so both escaping paths are checked.
        t.push_back({L"CDATA", KEXTree(Utf8ToWide(text))});
        const fs::path file = WritePackageFile(folder, root);
        int status = 0;
        // xmllint prints nothing with --noout when the file parses and gives a nonzero status when
        // it does not; its stderr is folded into the output.
        RunCommand("xmllint --noout " + Quote(file.string()) + " 2>&1", &status);
        EXPECT_EQ(0, status) << text;
        // string() joins every text node below t, so the check holds however many sections the
        // writer splits one text into.
        EXPECT_EQ(text, XPath(file, "string(/t)")) << slwtest::ReadFile(file);
        EXPECT_EQ(text, XPath(file, "string(/t/@note)")) << slwtest::ReadFile(file);
    }
}

TEST(CFFPackageXml, CharactersThatXmlCannotHoldAreLeftOut)
{
    // The literal is split after each hex escape because \x takes every hex digit that follows, so
    // "\x01b" would become one character; the trailing NUL is appended because the literal
    // constructor stops at it.
    const std::wstring text = std::wstring(L"a\x01" L"b\x1F" L"c\xFFFE" L"d\xD800" L"e\t") + L'\0';
    // Of the characters here only the tab is in XML's allowed range; U+0001, U+001F, U+FFFE, the
    // lone surrogate U+D800 and the NUL are dropped.
    EXPECT_EQ(L"abcde\t", CDATAMarkerText(text));
    KEXTree root;
    KEXTree& t = root.add_child(KEXTree::path_type(L"t", L'\0'), KEXTree());
    // In an attribute a parser would turn a literal tab, LF or CR into a space, so they must come
    // out as the character references the next line expects.
    t.put(KEXTree::path_type(L"<xmlattr>.v", L'.'), text + L"\n\r");
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<t v=\"abcde&#9;&#10;&#13;\"/>",
              WideToUtf8(CFFPackageXmlText(root)));
}

TEST(CFFPackageXml, RichTextSpansWriteTheirTextsAndLineBreaks)
{
    struct Case {
        std::string text;                     // what the user typed (paragraph marks as CR)
        std::vector<std::string> children;    // the text area's children: a text, or "<tbreak>"
    };
    std::vector<Case> cases;
    for (const std::string& text : kTexts) {
        // A text typed without CR becomes exactly one span holding it.
        cases.push_back({text, {text}});
    }
    // One CR between two lines gives span, break, span.
    cases.push_back({"line one\rline two", {"line one", "<tbreak>", "line two"}});
    // A leading CR gives the break first, with no empty span before it.
    cases.push_back({"\rend", {"<tbreak>", "end"}});

    CKEXToolsWin tools;
    // The global tools are set for the rich-text services and cleared again at the end of the
    // test.
    tools.m_richTextWithoutControl = true;
    KEXSetTools(&tools);
    slwtest::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A one-page document, so page 0 owns the text area.
        WriterRun run("<slw width=\"10\" height=\"10\"><slw:page bg-color=\"#FF000000\"/></slw>");
        CCFFTextAreaItemWriter item;
        item.m_owner = &run.Page(0);
        item.setNativeAttributes({{L"x", L"0"}, {L"y", L"0"}, {L"width", L"9"}, {L"height", L"9"}});
        // The rich-text services take and give texts as byte-widened UTF-8.
        item.richText = tools.createRichText({{{L"CDATA", widenBytes(c.text)}, {L"fontFamily", widenBytes("Sans")}}});
        ASSERT_FALSE(item.richText.empty());
        ASSERT_TRUE(item.convertFromNative());
        ASSERT_TRUE(item.generate());
        KEXTree root;
        KEXTree& document = root.add_child(KEXTree::path_type(L"iwb", L'\0'), KEXTree());
        document.put(KEXTree::path_type(L"<xmlattr>.xmlns:svg", L'.'), kSVGNamespace);
        // The area is placed under an iwb root that declares the svg prefix, so the written file
        // parses with its prefixed names.
        document.push_back({item.m_elementName, item.m_tree});
        const fs::path file = WritePackageFile(folder, root);

        // local-name() matches the area and its children whatever prefix the writer gives them.
        const std::string area = "/iwb/*[local-name()='textarea']";
        // The child count must match exactly, so an extra empty span or a stray break fails the
        // case.
        ASSERT_EQ(std::to_string(c.children.size()), XPath(file, "count(" + area + "/*)")) << slwtest::ReadFile(file);
        for (size_t i = 0; i < c.children.size(); ++i) {
            const std::string child = area + "/*[" + std::to_string(i + 1) + "]";
            if (c.children[i] == "<tbreak>") {
                EXPECT_EQ("tbreak", XPath(file, "local-name(" + child + ")"));
                // A break carries no attributes at all.
                EXPECT_EQ("0", XPath(file, "count(" + child + "/@*)"));
            } else {
                EXPECT_EQ("tspan", XPath(file, "local-name(" + child + ")"));
                EXPECT_EQ(c.children[i], XPath(file, "string(" + child + ")"));
                // The font family set on the rich text is written to each span.
                EXPECT_EQ("Sans", XPath(file, "string(" + child + "/@font-family)"));
            }
        }
    }
    KEXSetTools(nullptr);
}
