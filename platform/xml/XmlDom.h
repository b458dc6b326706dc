// The document object model the native document XML is written against: create a document, processing
// instructions, elements and text nodes; append children; set and get attributes; load, save; walk child nodes.
// Order preserving and namespace unaware ("slw:page" is simply a name). A failing call raises CComError, as the
// object model's smart pointers do; load reports failure by its result.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

namespace pugi {
class xml_document;
class xml_node_struct;
struct xml_parse_result;
}  // namespace pugi

namespace MSXML2 {

enum DOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
};

// HRESULT for a disk that filled up while saving (the Win32 error wrapped as an HRESULT).
constexpr HRESULT kHResultDiskFull = static_cast<HRESULT>(0x80070070L);

class CComError : public std::runtime_error {
public:
    CComError(HRESULT hr, const std::string& what) : std::runtime_error(what), m_hr(hr) {}
    HRESULT Error() const { return m_hr; }

private:
    HRESULT m_hr;
};

class XmlDocument;
class XmlNodeList;

// A handle to one node; cheap to copy, keeps its document alive. A default handle is null.
class XmlNode {
public:
    XmlNode() = default;

    explicit operator bool() const { return m_node != nullptr; }
    bool IsNull() const { return m_node == nullptr; }

    DOMNodeType nodeType() const;
    std::wstring nodeName() const;
    // Text content: the value of a text node, the concatenated text below an element.
    std::wstring text() const;

    XmlNodeList childNodes() const;
    XmlNode firstChild() const;
    // The first child element with this name (exact match), or a null handle.
    XmlNode selectSingleNode(std::wstring_view name) const;

    // Appends `child` (made by the same document) as the last child; returns it.
    XmlNode appendChild(const XmlNode& child);

    void setAttribute(std::wstring_view name, std::wstring_view value);
    // The same with the value already in UTF-8, for long attributes that are built as bytes (point lists).
    void setAttributeUtf8(std::wstring_view name, std::string_view value);
    // Absent attribute: nullopt (the object model's null variant).
    std::optional<std::wstring> getAttribute(std::wstring_view name) const;
    // The UTF-8 value as the document holds it, valid until the attribute or its node changes; nullopt if absent.
    std::optional<std::string_view> getAttributeUtf8(std::wstring_view name) const;
    void removeAttribute(std::wstring_view name);

    friend bool operator==(const XmlNode& a, const XmlNode& b) { return a.m_node == b.m_node; }

private:
    friend class XmlDocument;
    friend class XmlNodeList;
    XmlNode(std::shared_ptr<pugi::xml_document> doc, pugi::xml_node_struct* node)
        : m_doc(std::move(doc)), m_node(node)
    {
    }
    std::shared_ptr<pugi::xml_document> m_doc;
    pugi::xml_node_struct* m_node = nullptr;
};

// A snapshot of a node's children; every child counts, whitespace text nodes included.
class XmlNodeList {
public:
    long length() const { return static_cast<long>(m_items.size()); }
    XmlNode item(long index) const;

private:
    friend class XmlNode;
    friend class XmlDocument;
    std::vector<XmlNode> m_items;
};

class XmlDocument {
public:
    // Null when the object model cannot be created (the fault point "xml-create" simulates that).
    static std::shared_ptr<XmlDocument> Create();

    XmlNode createElement(std::wstring_view name);
    XmlNode createTextNode(std::wstring_view text);
    XmlNode createProcessingInstruction(std::wstring_view target, std::wstring_view data);
    XmlNode appendChild(const XmlNode& child);
    XmlNode documentElement() const;
    XmlNodeList childNodes() const;
    XmlNode selectSingleNode(std::wstring_view name) const;

    // Whitespace-only text is dropped on load unless this is set, as the object model does by default.
    void put_preserveWhiteSpace(bool preserve) { m_preserveWhiteSpace = preserve; }
    // Synchronous load; false when the file is missing or not well-formed (the document is then empty).
    bool load(const std::filesystem::path& file);
    bool loadXML(std::string_view utf8);

    // Writes the document as UTF-8, the declaration as it was created, no added whitespace. The file is
    // replaced only when complete. Raises CComError: kHResultDiskFull when the disk filled up, E_FAIL otherwise.
    // Without `durable` the file is not flushed to disk before it replaces the old one (intermediate files).
    void save(const std::filesystem::path& file, bool durable = true) const;
    std::string xml() const;

private:
    XmlDocument();
    XmlNode Wrap(pugi::xml_node_struct* n) const { return XmlNode(m_doc, n); }
    bool IsTopLevel(pugi::xml_node_struct* n) const;
    unsigned ParseFlags() const;
    bool Adopt(pugi::xml_document& fresh, const pugi::xml_parse_result& result);
    template <class Sink>
    void Print(Sink& sink) const;
    std::shared_ptr<pugi::xml_document> m_doc;
    // Nodes appended to the document itself, in order. Created nodes wait at the document level until they are
    // appended somewhere (pugixml has no free-standing nodes); those not listed here are not part of it.
    std::vector<pugi::xml_node_struct*> m_topLevel;
    bool m_preserveWhiteSpace = false;
};

}  // namespace MSXML2

// The interface names the document code passes elements around by: a handle object, so a pointer to one is a
// pointer to a handle, valid for the call it is passed to.
struct IXMLDOMNode : public MSXML2::XmlNode {
    IXMLDOMNode() = default;
    IXMLDOMNode(const MSXML2::XmlNode& node) : MSXML2::XmlNode(node) {}
};
struct IXMLDOMElement : public IXMLDOMNode {
    IXMLDOMElement() = default;
    IXMLDOMElement(const MSXML2::XmlNode& node) : IXMLDOMNode(node) {}
};
