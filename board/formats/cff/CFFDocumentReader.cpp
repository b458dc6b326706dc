/*
 * Reads a package's content.xml tree into pages and converts them into the native document. parse
 * checks the iwb root and the viewbox of svg:svg, offers every root child to the installed
 * CCFFReaderFactory as a document entry, and then builds the pages from svg:pageset or, when there
 * is none, from svg:svg itself. Each page's parse grows the document size and hands its children
 * to the factory as items. convertToNative then clamps the size, converts each page and writes the
 * document attributes. The factory is looked up process-wide on each use, so one must be installed
 * before parse.
 */
#include "board/formats/cff/CFFDocumentReader.h"

#include "board/engine/KEXEngine.h"
#include "board/engine/KEXLog.h"
#include "board/engine/XMLFactory.h"
#include "board/formats/cff/CFFReaderFactory.h"
#include "board/formats/cff/CFFShapeReaders.h"
#include "board/formats/cff/CFFTransforms.h"

#include <boost/format.hpp>
#include <cmath>
#include <stdexcept>

namespace {

// The key under which the property tree keeps an element's attributes.
const std::wstring kAttr = L"<xmlattr>";

std::string Method(const char* className, const char* method)
{
    return (boost::format("%1%::%2%()") % className % method).str();
}

CCFFReaderFactory* Factory()
{
    // Throws when no factory is installed, or when the installed one is not the CFF reader
    // factory.
    auto* factory = dynamic_cast<CCFFReaderFactory*>(KEXGetReaderFactory());
    if (!factory) {
        throw std::runtime_error("reader factory error");
    }
    return factory;
}

const KEXTree& Child(const KEXTree& tree, const wchar_t* path)
{
    // "." separates path steps, so "iwb.svg:svg" is the svg:svg child of iwb. A missing child
    // throws, and parse logs and rethrows that.
    return tree.get_child(KEXTree::path_type(path, L'.'));
}

bool IsElementName(const std::wstring& name)
{
    // Empty names and the parser's special keys, which begin with "<", are not elements.
    return !name.empty() && name.front() != L'<';
}

// Half away from zero.
double Round(double value)
{
    return std::round(value);
}

} // namespace

// ---- document -------------------------------------------------------------------------------------------------------

CCFFDocumentReader::CCFFDocumentReader() = default;

CCFFDocumentReader::~CCFFDocumentReader()
{
    groupReaders.clear();
    elementReaders.clear();
}

bool CCFFDocumentReader::parse(const KEXTree& source)
{
    try {
        // Reset to "0" so that growDocumentSize starts from nothing and the viewbox fallback below
        // can tell whether any page gave a size.
        m_width = L"0";
        m_height = L"0";
        const KEXTree& iwb = Child(source, L"iwb");
        if (!parseIwb(iwb)) {
            throw std::runtime_error("iwb parse error");
        }
        const KEXTree& svg = Child(source, L"iwb.svg:svg");
        if (!parseSvgSvg(svg)) {
            throw std::runtime_error("iwb.svg:svg parse error");
        }
        // The entries come first, so that the pages' items can be paired with them.
        CCFFReaderFactory* factory = Factory();
        // Every child of the root is offered, including its attributes and svg:svg itself.
        for (const auto& child : iwb) {
            if (!factory->parseIwb(this, child)) {
                throw std::runtime_error(toNarrowString(child.first) + " parse error");
            }
        }
        // Only the first svg:pageset directly under svg:svg is read.
        const auto pageset = svg.find(L"svg:pageset");
        if (pageset != svg.not_found()) {
            if (!parseSvgPageset(pageset->second)) {
                throw std::runtime_error("iwb.svg:svg.svg:pageset parse error");
            }
        } else {
            parseSinglePage(svg);
        }
        // When no page gave both a width and a height, the viewbox texts are used as written.
        if (m_width == L"0") {
            m_width = m_viewBoxWidth;
        }
        if (m_height == L"0") {
            m_height = m_viewBoxHeight;
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFDocumentReader", "parse"), e);
        throw;
    }
}

bool CCFFDocumentReader::parseIwb(const KEXTree& iwb)
{
    try {
        const KEXAttributeMap attributes = attributesToMap(iwb);
        if (!attributes.count(L"version") || !attributes.count(L"xmlns:svg")) {
            throw std::runtime_error("invalid iwb error");
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFDocumentReader", "parseIwb"), e);
        throw;
    }
}

bool CCFFDocumentReader::parseSvgSvg(const KEXTree& svg)
{
    try {
        const KEXAttributeMap attributes = attributesToMap(svg);
        const auto viewbox = attributes.find(L"viewbox");
        if (viewbox == attributes.end()) {
            throw std::runtime_error("invalid svg:svg error");
        }
        // SVG separates the four numbers by blanks and/or commas.
        std::vector<std::wstring> fields;
        std::wstring field;
        // The appended blank flushes the last field, and runs of separators give no empty field.
        // For example, "0, 0 800,600" gives 0, 0, 800 and 600, so the width is 800 and the height
        // 600.
        for (const wchar_t c : viewbox->second + L" ") {
            if (c == L' ' || c == L',' || c == L'\t' || c == L'\r' || c == L'\n') {
                if (!field.empty()) {
                    fields.push_back(field);
                }
                field.clear();
            } else {
                field += c;
            }
        }
        // "0 0 800" or a viewbox with five numbers is refused.
        if (fields.size() != 4) {
            throw std::runtime_error("invalid viewbox error");
        }
        m_viewBoxWidth = fields[2];
        m_viewBoxHeight = fields[3];
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFDocumentReader", "parseSvgSvg"), e);
        throw;
    }
}

bool CCFFDocumentReader::parseSvgPageset(const KEXTree& pageset)
{
    try {
        CCFFReaderFactory* factory = Factory();
        for (const auto& child : pageset) {
            // Comments, text and the page set's own attributes are no pages.
            if (!IsElementName(child.first)) {
                continue;
            }
            if (!factory->parsePage(this, child.second)) {
                throw std::runtime_error("parsePage error");
            }
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFDocumentReader", "parseSvgPageset"), e);
        throw;
    }
}

void CCFFDocumentReader::parseSinglePage(const KEXTree& svg)
{
    // A copy of svg:svg whose own attributes are replaced by the viewbox size. The attributes are
    // put first, ahead of the copied children.
    KEXTree page = svg;
    page.erase(kAttr);
    KEXTree size;
    size.put(L"width", m_viewBoxWidth);
    size.put(L"height", m_viewBoxHeight);
    page.push_front({kAttr, size});
    if (!Factory()->parsePage(this, page)) {
        throw std::runtime_error("parsePage error");
    }
}

void CCFFDocumentReader::growDocumentSize(const std::wstring& width, const std::wstring& height)
{
    // For example, m_width "0" and a page "1024" give "1024"; a later page "800" leaves it
    // unchanged.
    const double w = cffNumber(width), h = cffNumber(height);
    if (w > cffNumber(m_width)) {
        m_width = KEXNumberText(w);
    }
    if (h > cffNumber(m_height)) {
        m_height = KEXNumberText(h);
    }
}

void CCFFDocumentReader::clampDocumentSize()
{
    // For example, with W=3200 and H=600, H becomes round(3200*9/32)=900. With W=1000, H=3000 and
    // D=1080, round(1500)>1000, so H is cut to 2160 and W raised to 1080. W=800 and H=1200 stay as
    // they are.
    double W = cffNumber(m_width), H = cffNumber(m_height);
    const double D = cffNumber(KEXToolsGetDocumentHeight());
    if (W > H) {
        H = std::max(H, Round(W * 0.03125 * 9));
    } else if (Round(H * 0.5) > W) {
        // Without a document height from the platform (0) nothing limits the height.
        if (D > 0 && H > D * 2) {
            H = Round(D * 2);
        }
        W = std::max(W, Round(H * 0.5));
    }
    m_width = KEXNumberText(W);
    m_height = KEXNumberText(H);
}

bool CCFFDocumentReader::convertToNative()
{
    // Whatever the document's attributes held before is dropped; they are filled only after every
    // page converted.
    m_attributes.clear();
    clampDocumentSize();
    for (const auto& page : m_pages) {
        if (!page->convertToNative()) {
            throw std::runtime_error("page convert error");
        }
    }
    m_attributes[L"version"] = L"1.0";
    m_attributes[L"date"] = L"";
    m_attributes[L"screen"] = L"1";
    m_attributes[L"width"] = m_width;
    m_attributes[L"height"] = m_height;
    return true;
}

// ---- page -----------------------------------------------------------------------------------------------------------

CCFFPageReader::CCFFPageReader() = default;

CCFFPageReader::~CCFFPageReader()
{
    CXMLPage::clear();
}

bool CCFFPageReader::parse(CXMLDocument* owner, const KEXTree& source)
{
    // Width and height reach the page attributes only when present.
    const KEXAttributeMap attributes = attributesToMap(source);
    const auto width = attributes.find(L"width");
    const auto height = attributes.find(L"height");
    if (width != attributes.end()) {
        m_attributes[L"width"] = width->second;
    }
    if (height != attributes.end()) {
        m_attributes[L"height"] = height->second;
    }
    auto* document = dynamic_cast<CCFFDocumentReader*>(owner);
    // The document grows only from a page with both sizes, and only when the owner is a CCFF
    // document.
    if (document && width != attributes.end() && height != attributes.end()) {
        document->growDocumentSize(width->second, height->second);
    }
    CCFFReaderFactory* factory = Factory();
    // Every child goes to the factory, the "<xmlattr>" entry included.
    for (const auto& child : source) {
        if (!factory->parsePageItem(this, child)) {
            throw std::runtime_error("parsePageItem error");
        }
    }
    return true;
}

bool CCFFPageReader::convertToNative()
{
    // The width and height taken in parse are dropped here; only the default colour and what the
    // items set remain.
    m_attributes.clear();
    m_attributes[L"bg-color"] = L"#ffffffff";
    // The page colour is settled first: a background picture placed on the page is drawn over it.
    for (const auto& item : m_items) {
        auto* rect = dynamic_cast<CCFFRectReader*>(item.get());
        if (rect && rect->iwbAttribute(L"background") == L"true" && !rect->convertToNative()) {
            throw std::runtime_error("shape convert error");
        }
    }
    for (const auto& item : m_items) {
        // Items that are not shapes are not converted.
        auto* shape = dynamic_cast<CXMLShape*>(item.get());
        if (shape && !shape->convertToNative()) {
            throw std::runtime_error("shape convert error");
        }
    }
    return true;
}

void CCFFPageReader::setBackgroundColor(const std::wstring& color)
{
    m_attributes[L"bg-color"] = color;
}

void CCFFPageReader::onFileCreated(CFileCreator* creator)
{
    // Later keys overwrite earlier ones, so a picture's "bg-color" replaces the default.
    for (const auto& [key, value] : creator->resultAttributes) {
        m_attributes[key] = value;
    }
}
