// Shared by the .iwb writer tests: a leaf writer standing for any native shape, a factory that makes it, the
// writers run over a native document given as text, and the outside readers (xmllint, unzip).
#pragma once

#include "board/engine/NativeReaders.h"
#include "board/formats/cff/CFFPackageXml.h"
#include "board/formats/cff/CFFWriterHelpers.h"
#include "board/formats/cff/CFFWriters.h"
#include "platform/base/StrConv.h"
#include "platform/base/testing/TestFiles.h"

#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cfftest {

// Writes the box and rotation of its native item the way the box-shaped writers do, as "svg:rect".
class TestLeafWriter : public CCFFShapeWriter {
  public:
    bool convertFromNative() override
    {
        m_attributes[L"id"] = CFFDocumentOf(*this).nextAnnotationId();
        for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
            m_attributes[key] = native(key);
        }
        m_attributes[L"transform"] = rotateTransformText(native(L"transform"), numberRect(nativeAttributes));
        return true;
    }
    bool generate() override
    {
        return generateElement(L"svg:rect", {L"id", L"x", L"y", L"width", L"height", L"transform"});
    }
};

// Every native leaf kind but "slw:sticker" gets a test leaf writer.
class TestWriterFactory : public CCFFWriterFactory {
  protected:
    std::shared_ptr<CCFFShapeWriter> newShapeWriter(const std::wstring& name) override
    {
        if (name.rfind(L"slw:", 0) == 0 && name != L"slw:sticker") {
            return std::make_shared<TestLeafWriter>();
        }
        return nullptr;
    }
};

inline KEXTree ParseXml(const std::string& utf8)
{
    KEXTree tree;
    std::wistringstream in(Utf8ToWide(utf8));
    boost::property_tree::read_xml(in, tree);
    return tree;
}

// The native document through the native readers and the writers (convertFromNative, generate) with a test
// factory whose converter is `converter` (may be null). The factories stay installed until Clear().
class WriterRun {
  public:
    explicit WriterRun(const std::string& nativeXml, CBaseConverter* converter = nullptr,
                       CCFFWriterFactory* factory = nullptr)
    {
        auto* readers = new CNativeReaderFactory();
        KEXSetReaderFactory(readers);
        CCFFWriterFactory* writers = factory ? factory : new TestWriterFactory();
        writers->m_converter = converter;
        KEXSetWriterFactory(writers);
        reader.reset(readers->createDocumentReader(ParseXml(nativeXml)));
        writer.reset(dynamic_cast<CCFFDocumentWriter*>(writers->createDocumentWriter(reader.get())));
    }
    ~WriterRun() { Clear(); }
    WriterRun(const WriterRun&) = delete;
    WriterRun& operator=(const WriterRun&) = delete;

    bool Convert() { return writer->convertFromNative(); }
    // The package document's text without its declaration.
    std::string Generate()
    {
        writer->generate();
        const std::string text = WideToUtf8(CFFPackageXmlText(writer->m_tree));
        return text.substr(text.find('\n') + 1);
    }
    CCFFPageWriter& Page(size_t i) { return dynamic_cast<CCFFPageWriter&>(*writer->m_pages.at(i)); }
    void Clear()
    {
        writer.reset();
        reader.reset();
        deleteGlobalFactories();
    }

    std::unique_ptr<CXMLDocument> reader;
    std::unique_ptr<CCFFDocumentWriter> writer;
};

// Standard output of a shell command; `status` gets its exit status.
inline std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status) {
            *status = -1;
        }
        return out;
    }
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
        out.append(buf, n);
    }
    const int rc = pclose(pipe);
    if (status) {
        *status = rc;
    }
    return out;
}

inline std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// The result of an XPath 1.0 expression over the file, as xmllint prints it (without the line break it adds).
inline std::string XPath(const std::filesystem::path& file, const std::string& expression)
{
    std::string out = RunCommand("xmllint --xpath " + Quote(expression) + " " + Quote(file.string()) + " 2>/dev/null");
    if (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

// The values of every attribute that xmllint prints for an expression selecting attributes.
inline std::vector<std::string> AttributeValues(const std::filesystem::path& file, const std::string& expression)
{
    const std::string printed = XPath(file, expression);
    std::vector<std::string> values;
    const std::regex value("=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(printed.begin(), printed.end(), value); it != std::sregex_iterator(); ++it) {
        values.push_back((*it)[1]);
    }
    return values;
}

inline std::set<std::string> ZipEntries(const std::filesystem::path& package)
{
    std::set<std::string> entries;
    std::istringstream listing(RunCommand("unzip -Z1 " + Quote(package.string())));
    for (std::string line; std::getline(listing, line);) {
        entries.insert(line);
    }
    return entries;
}

// Unpacks a saved package into `folder` and checks what a namespace-aware reader of the standard relies on: a
// well-formed document, the IWB root with one SVG page set of `pages` pages, `elements` root element entries and
// `groups` group entries in the IWB namespace, every "ref" naming exactly one id, every page starting with its
// background, every picture an entry of the package. Returns the unpacked content.xml.
inline std::filesystem::path CheckIwbPackage(const std::filesystem::path& package, const std::filesystem::path& folder,
                                             int pages, int elements, int groups)
{
    const std::string kIWB = "http://www.imsglobal.org/xsd/iwb_v1p0";
    const std::string kSVG = "http://www.w3.org/2000/svg";
    const std::set<std::string> entries = ZipEntries(package);
    for (const std::string& entry : entries) {
        EXPECT_NE('/', entry.back()) << "folder entry " << entry;
    }
    RunCommand("unzip -q -o " + Quote(package.string()) + " -d " + Quote(folder.string()));
    const std::filesystem::path content = folder / "content.xml";
    int status = -1;
    const std::string lint = RunCommand("xmllint --noout " + Quote(content.string()) + " 2>&1", &status);
    EXPECT_EQ(0, status) << lint;

    const std::string iwb = "namespace-uri()='" + kIWB + "'";
    const std::string svg = "namespace-uri()='" + kSVG + "'";
    EXPECT_EQ(kIWB, XPath(content, "namespace-uri(/*)"));
    EXPECT_EQ("iwb", XPath(content, "local-name(/*)"));
    EXPECT_EQ("1", XPath(content, "count(/*/*[local-name()='svg' and " + svg + "])"));
    const std::string pageSet = "/*/*[local-name()='svg']/*[local-name()='pageset' and " + svg +
                                "]/*[local-name()='page' and " + svg + "]";
    EXPECT_EQ(std::to_string(pages), XPath(content, "count(" + pageSet + ")"));
    EXPECT_EQ(std::to_string(elements), XPath(content, "count(/*/*[local-name()='element' and " + iwb + "])"));
    EXPECT_EQ(std::to_string(groups), XPath(content, "count(/*/*[local-name()='group' and " + iwb + "])"));
    EXPECT_EQ(std::to_string(1 + elements + groups), XPath(content, "count(/*/*)"));

    for (const std::string& ref : AttributeValues(content, "//@ref")) {
        EXPECT_EQ("1", XPath(content, "count(//@id[.='" + ref + "'])")) << ref;
    }
    EXPECT_EQ(std::to_string(pages),
              XPath(content, "count(" + pageSet + "[*[1]/@id = /*/*[local-name()='element'][@background='true']/@ref])"));
    for (const std::string& href : AttributeValues(content, "//*[local-name()='image']/@*[local-name()='href']")) {
        EXPECT_EQ(1u, entries.count(href)) << href;
    }
    return content;
}

} // namespace cfftest
