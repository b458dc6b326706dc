// Reading legacy pages straight from SVG texts through the KWF readers, without a package: the factories are
// installed for the conversion and removed again on every way out.
#pragma once

#include "board/engine/KEXLog.h"
#include "board/engine/XMLFactory.h"
#include "board/formats/kwf/KWFConverter.h"
#include "board/formats/kwf/KWFReaders.h"
#include "platform/base/StrConv.h"

#include <boost/property_tree/xml_parser.hpp>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kwfharness {

inline KEXTree ParseSvg(const std::string& text)
{
    std::wistringstream in(Utf8ToWide(text));
    KEXTree tree;
    boost::property_tree::read_xml(in, tree);
    return tree;
}

// A page file: root attributes, then the "defs" and "g" contents.
inline std::string Page(const std::string& defs, const std::string& body, const std::string& size =
                                                                               "width=\"1280pt\" height=\"800pt\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
           size + " viewBox=\"0 0 1280 800\" version=\"1.1\">\n<defs>\n" + defs + "</defs>\n<g id=\"surface1\">\n" +
           body + "</g>\n</svg>\n";
}

inline std::string Path(const std::string& style, const std::string& d, const std::string& transform = "")
{
    std::string p = "<path style=\"" + style + "\" d=\"" + d + "\"";
    if (!transform.empty()) {
        p += " transform=\"" + transform + "\"";
    }
    return p + "/>\n";
}

struct Conversion {
    CKWFConverter converter; // collects the copy requests and file creators
    std::unique_ptr<CXMLDocument> document;

    CKWFDocumentReader* doc() const { return static_cast<CKWFDocumentReader*>(document.get()); }
    CKWFPageReader* page(size_t i) const { return static_cast<CKWFPageReader*>(document->m_pages.at(i).get()); }
    CXMLShape* item(size_t i, size_t page = 0) const
    {
        return dynamic_cast<CXMLShape*>(this->page(page)->m_items.at(i).get());
    }
};

// Parses and converts the pages (the first is also the document file). Throws what the readers throw.
inline void Convert(Conversion& c, const std::vector<std::string>& pages)
{
    struct Uninstall {
        ~Uninstall() { deleteGlobalFactories(); }
    } uninstall;
    KEXDisableLogging();
    auto* factory = new CKWFReaderFactory();
    factory->m_converter = &c.converter;
    KEXSetReaderFactory(factory);
    c.document.reset(factory->createDocumentReader(ParseSvg(pages.at(0))));
    for (const std::string& page : pages) {
        factory->parsePage(c.document.get(), ParseSvg(page).get_child(KEXTree::path_type(L"svg", L'\0')));
    }
    c.document->convertToNative();
}

} // namespace kwfharness
