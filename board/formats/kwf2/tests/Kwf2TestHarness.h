// Reading .kwf2 pages straight from SVG texts through the KWF2 readers, without a package: the factories are
// installed for the conversion and removed again on every way out.
#pragma once

#include "board/engine/KEXLog.h"
#include "board/engine/XMLFactory.h"
#include "board/formats/kwf2/KWF2Converter.h"
#include "board/formats/kwf2/KWF2Readers.h"
#include "platform/base/StrConv.h"

#include <boost/property_tree/xml_parser.hpp>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kwf2harness {

inline KEXTree ParseSvg(const std::string& text)
{
    std::wistringstream in(Utf8ToWide(text));
    KEXTree tree;
    boost::property_tree::read_xml(in, tree);
    return tree;
}

// A page file as the .kwf2 writers make it: declaration, root attributes, the children on one line.
inline std::string Page(const std::string& body, const std::string& size = "width=\"1280pt\" height=\"720pt\"",
                        const std::string& version = "version=\"1.2\"")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
           size + " viewBox=\"0 0 1280 720\" " + version + ">" + body + "</svg>";
}

struct Conversion {
    CKWF2Converter converter; // collects the copy requests and file creators
    std::unique_ptr<CXMLDocument> document;

    CKWF2PageReader* page(size_t i) const { return static_cast<CKWF2PageReader*>(document->m_pages.at(i).get()); }
};

// Parses and converts the pages (the first is also the document file). Throws what the readers throw.
inline void Convert(Conversion& c, const std::vector<std::string>& pages)
{
    struct Uninstall {
        ~Uninstall() { deleteGlobalFactories(); }
    } uninstall;
    KEXDisableLogging();
    auto* factory = new CKWF2ReaderFactory();
    factory->m_converter = &c.converter;
    KEXSetReaderFactory(factory);
    c.document.reset(factory->createDocumentReader(ParseSvg(pages.at(0))));
    for (const std::string& page : pages) {
        factory->parsePage(c.document.get(), ParseSvg(page).get_child(KEXTree::path_type(L"svg", L'\0')));
    }
    c.document->convertToNative();
}

} // namespace kwf2harness
