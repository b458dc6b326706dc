// Saving native documents through the .kwf2 writers without a package: the native reader and the .kwf2 writer
// factory are installed for one conversion and removed again on every way out. Also fixture pictures written
// with libpng, and header-only PNG files of any size.
#pragma once

#include "board/engine/KEXLog.h"
#include "board/engine/NativeReaders.h"
#include "board/engine/XMLFactory.h"
#include "board/formats/kwf2/KWF2Converter.h"
#include "board/formats/kwf2/KWF2Writers.h"
#include "platform/base/StrConv.h"

#include <boost/property_tree/xml_parser.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kwf2write {

// content.xml of a document of the given size whose pages hold the given item elements.
inline std::string Content(const std::vector<std::string>& pages, const std::string& size = "width=\"1280\" "
                                                                                            "height=\"720\"")
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<slw version=\"1.0\" "
                       "xmlns:slw=\"http://www.w3.org/2001/XMLSchema-instance\" screen=\"1\" " +
                       size + ">";
    for (const std::string& page : pages) {
        text += "<slw:page bg-color=\"#FFFFFFFF\">" + page + "</slw:page>";
    }
    return text + "</slw>";
}

inline std::string Stroke(const std::string& points, const std::string& more = "")
{
    return "<slw:polyline points=\"" + points + "\" stroke=\"#ff0000ff\" stroke-width=\"2\" " + more + "/>";
}

inline std::string Rect(int x, int y, int w, int h, const std::string& more = "")
{
    return "<slw:rectangle x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" stroke=\"#ff000000\" stroke-width=\"1\" fill=\"none\" " + more + "/>";
}

inline std::string Picture(const std::string& image, const std::string& box = "x=\"0\" y=\"0\" width=\"4\" "
                                                                              "height=\"3\"")
{
    return "<slw:image " + box + " image=\"" + image + "\"/>";
}

// One element of a page file: its name and its attributes in file order.
struct Element {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;

    std::wstring operator[](const std::wstring& key) const
    {
        for (const auto& [k, v] : attributes) {
            if (k == key) {
                return v;
            }
        }
        return L"<missing>";
    }
    std::vector<std::wstring> keys() const
    {
        std::vector<std::wstring> out;
        for (const auto& a : attributes) {
            out.push_back(a.first);
        }
        return out;
    }
};

inline std::vector<std::pair<std::wstring, std::wstring>> AttributesOf(const KEXTree& tree)
{
    std::vector<std::pair<std::wstring, std::wstring>> out;
    if (const auto a = tree.get_child_optional(KEXTree::path_type(L"<xmlattr>", L'\0'))) {
        for (const auto& [k, v] : *a) {
            out.emplace_back(k, v.data());
        }
    }
    return out;
}

inline std::vector<Element> ElementsOf(const KEXTree& svg)
{
    std::vector<Element> out;
    for (const auto& [name, child] : svg) {
        if (name != L"<xmlattr>") {
            out.push_back({name, AttributesOf(child)});
        }
    }
    return out;
}

// One conversion of a native document into page trees.
struct Save {
    CKWF2Converter converter; // collects the copies and file creators
    std::unique_ptr<CXMLDocument> reader;
    std::unique_ptr<CXMLDocument> writer;

    CKWF2DocumentWriter* document() const { return static_cast<CKWF2DocumentWriter*>(writer.get()); }
    CKWF2PageWriter* page(size_t i) const { return static_cast<CKWF2PageWriter*>(writer->m_pages.at(i).get()); }
    // The page trees of the document tree after generate.
    std::vector<KEXTree> svgs() const
    {
        std::vector<KEXTree> out;
        for (const auto& [name, svg] : writer->m_tree.get_child(KEXTree::path_type(L"root", L'\0'))) {
            out.push_back(svg);
        }
        return out;
    }
    std::vector<Element> elements(size_t page) const { return ElementsOf(svgs().at(page)); }
};

// Reads the content, builds the writers, converts them and, unless `stopAfter` says "convert", generates.
// Throws what the writers throw.
inline void Convert(Save& s, const std::string& content, const std::filesystem::path& data = {},
                    const std::string& stopAfter = "")
{
    struct Uninstall {
        ~Uninstall() { deleteGlobalFactories(); }
    } uninstall;
    KEXDisableLogging();
    s.converter.writeSrcPath = PathToWide(data);
    auto* readers = new CNativeReaderFactory();
    readers->m_converter = &s.converter;
    KEXSetReaderFactory(readers);
    auto* writers = new CKWF2WriterFactory();
    writers->m_converter = &s.converter;
    KEXSetWriterFactory(writers);
    std::wistringstream in(Utf8ToWide(content));
    KEXTree tree;
    boost::property_tree::read_xml(in, tree);
    s.reader.reset(readers->createDocumentReader(tree));
    s.writer.reset(writers->createDocumentWriter(s.reader.get()));
    if (stopAfter == "create") {
        return;
    }
    s.writer->convertFromNative();
    if (stopAfter != "convert") {
        s.writer->generate();
    }
}

// An RGB PNG of the given size in one colour, written with libpng.
void WritePng(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height,
              std::uint32_t rgb = 0xff0000);
// A PNG signature, an IHDR of the given size and an empty IDAT: enough for any header reader.
void WritePngHeader(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height);

} // namespace kwf2write
