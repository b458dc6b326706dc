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
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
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

} // namespace cfftest
