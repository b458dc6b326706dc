/*
 * Gives the document object model its behaviour on top of pugixml, with each handle pairing a
 * shared pugixml document with a raw node pointer. A file load reads the bytes into a FileText
 * buffer, parses it in place into a scratch document, and checks it with WellFormed. Adopt then
 * moves the result into the shared document and lists its top-level nodes, and the buffer is
 * handed to the BufferedDocument that owns the content. Created nodes sit as unlisted children of
 * the document until appendChild moves them. Print serialises only listed top-level nodes, for
 * both xml() and the save path.
 */
#include "platform/xml/XmlDom.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/AtomicFile.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"

namespace MSXML2 {

namespace {

// Every mutating or reading call goes through here so tests can make the object model fail mid-document.
void CheckCall(const char* what)
{
    // The same fault point name covers every call that invokes CheckCall, so one ScopedFault makes
    // all of them throw at once.
    if (platform::fault::ShouldFail("xml-dom"))
        throw CComError(E_FAIL, std::string("document object model call failed: ") + what);
}

// Wraps a raw pointer without checking it; a null pointer gives an empty pugixml node, whose type
// is node_null.
pugi::xml_node Node(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

// The text of a loaded file. A parsed document points into it, so it lives as long as the document's content.
// Documents run to tens of megabytes: the memory is asked for in huge pages where the system gives them, which
// takes the first touch of a large fresh buffer from thousands of page faults to a few.
class FileText {
public:
    FileText() = default;
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;
    ~FileText() { Free(); }

    // Any earlier buffer is released first. Returns false for an open failure, a non-regular file
    // or a short read, and the object is then left empty.
    bool Read(const std::filesystem::path& file)
    {
        Free();
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        bool ok = false;
        struct stat st {};
        // A directory opens read-only but fails S_ISREG, so loading a folder reports failure
        // instead of reading nothing.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
            const size_t size = static_cast<size_t>(st.st_size);
            ok = Allocate(size) && ReadAll(fd, size);
            if (!ok)
                Free();
        }
        ::close(fd);
        return ok;
    }
    char* data() const { return static_cast<char*>(m_data); }
    size_t size() const { return m_size; }
    void swap(FileText& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_mapped, other.m_mapped);
        std::swap(m_size, other.m_size);
    }

private:
    // Two MiB, the size of a huge page on x86-64.
    static constexpr size_t kHugePage = size_t{2} << 20;

    bool Allocate(size_t size)
    {
        // Rounds up to whole huge pages, for example 5,000,000 bytes maps 3 pages (6 MiB). Size
        // zero still maps one page, so data() is never null after a successful Allocate.
        m_mapped = (std::max<size_t>(size, 1) + kHugePage - 1) / kHugePage * kHugePage;
        void* p = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            m_mapped = 0;
            return false;
        }
        // Smaller files skip the advice, since they cannot fill even one huge page.
        if (size >= kHugePage)
            ::madvise(p, m_mapped, MADV_HUGEPAGE);  // advice only: ordinary pages when refused
        m_data = p;
        m_size = size;
        return true;
    }
    bool ReadAll(int fd, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, data() + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes before size is reached means the file ended early, for instance because
            // it shrank after fstat, and counts as a failed read.
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    void Free()
    {
        // m_mapped, not m_size, is the length to unmap, because the mapping was rounded up.
        if (m_data)
            ::munmap(m_data, m_mapped);
        m_data = nullptr;
        m_mapped = 0;
        m_size = 0;
    }

    // m_size is the file's byte count handed to the parser. m_mapped is the rounded mapping
    // length.
    void* m_data = nullptr;
    size_t m_mapped = 0;
    size_t m_size = 0;
};

// The text is a base so that it goes after the document's own clean-up.
struct TextHolder {
    FileText fileText;
};
struct BufferedDocument : TextHolder, pugi::xml_document {};

// pugixml accepts a few things a conforming parser refuses; refuse them too, so that what loads here loads
// everywhere: a repeated attribute name on one element, and a document without an element.
bool WellFormed(const pugi::xml_document& doc)
{
    // Ruling out a missing document element is what refuses empty input and a lone declaration.
    if (!doc.document_element())
        return false;
    // Elements with few attributes, which is every element the documents have, are checked pair by pair.
    static constexpr size_t kPairwiseAttributes = 32;
    // Returning false from for_each stops the traversal at the first repeat, and ok records the
    // verdict.
    struct Walker : pugi::xml_tree_walker {
        bool ok = true;
        // Holds views into the current element's attribute names. It is cleared for each large
        // element, so views never outlive their node.
        std::unordered_set<std::string_view> names;
        bool for_each(pugi::xml_node& node) override
        {
            if (node.type() != pugi::node_element)
                return true;
            size_t count = 0;
            // Counting stops at 33, so an element with thousands of attributes costs at most 33
            // steps to classify.
            for (pugi::xml_attribute a = node.first_attribute(); a && count <= kPairwiseAttributes;
                 a = a.next_attribute())
                ++count;
            if (count > kPairwiseAttributes) {
                // A document is outside input: comparing every pair of a crafted element's thousands of
                // attributes would keep the load busy for hours.
                names.clear();
                // A hash set makes the check linear. insert returns false for a name already seen.
                for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                    if (!names.insert(std::string_view(a.name())).second) {
                        ok = false;
                        return false;
                    }
                return true;
            }
            // With at most 32 attributes this is at most 496 string comparisons, which is cheaper
            // than building a set.
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute())
                    if (std::strcmp(a.name(), b.name()) == 0) {
                        ok = false;
                        return false;
                    }
            return true;
        }
    } walker;
    // traverse is a non-const member; the walker only reads.
    const_cast<pugi::xml_document&>(doc).traverse(walker);
    return walker.ok;
}

std::string U8(std::wstring_view w) { return WideToUtf8(w); }

// Null handles come from failed lookups such as selectSingleNode or item out of range. This turns
// their use into E_POINTER.
void RequireNode(pugi::xml_node_struct* n, const char* what)
{
    if (!n)
        throw CComError(E_POINTER, std::string("null node in ") + what);
}

class FileWriter : public pugi::xml_writer {
public:
    explicit FileWriter(FILE* f) : m_file(f) {}
    // After the first error every later chunk is dropped, so the recorded error is the first one.
    // errno falls back to EIO when fwrite fails without setting it.
    void write(const void* data, size_t size) override
    {
        if (m_error)
            return;
        if (platform::fault::ShouldFail("xml-save-disk-full")) {
            m_error = ENOSPC;
            return;
        }
        if (std::fwrite(data, 1, size, m_file) != size)
            m_error = errno ? errno : EIO;
    }
    int error() const { return m_error; }

private:
    FILE* m_file;
    int m_error = 0;
};

// Raw output adds no indentation or newlines, so whitespace appears only where text nodes hold it.
constexpr unsigned kSaveFlags = pugi::format_raw | pugi::format_no_declaration;

}  // namespace

// A loaded `<?xml ...?>` is a declaration node and a created one is a pi node; both report as a
// processing instruction. A null handle reports NODE_INVALID instead of throwing.
DOMNodeType XmlNode::nodeType() const
{
    switch (Node(m_node).type()) {
    case pugi::node_element:
        return NODE_ELEMENT;
    case pugi::node_pcdata:
        return NODE_TEXT;
    case pugi::node_cdata:
        return NODE_CDATA_SECTION;
    case pugi::node_pi:
    case pugi::node_declaration:
        return NODE_PROCESSING_INSTRUCTION;
    case pugi::node_comment:
        return NODE_COMMENT;
    case pugi::node_document:
        return NODE_DOCUMENT;
    default:
        return NODE_INVALID;
    }
}

// Elements, processing instructions and declarations return their stored name; the other kinds
// return the fixed DOM names.
std::wstring XmlNode::nodeName() const
{
    RequireNode(m_node, "nodeName");
    CheckCall("nodeName");
    switch (Node(m_node).type()) {
    case pugi::node_pcdata:
        return L"#text";
    case pugi::node_cdata:
        return L"#cdata-section";
    case pugi::node_comment:
        return L"#comment";
    case pugi::node_document:
        return L"#document";
    default:
        return Utf8ToWide(Node(m_node).name());
    }
}

// Walks the subtree depth-first without recursion and appends only text and CDATA values, skipping
// comments and instructions. For `<a>x<b>y</b>z</a>` the walk visits x, b, y, climbs back to b,
// then z, and returns "xyz".
std::wstring XmlNode::text() const
{
    RequireNode(m_node, "text");
    const pugi::xml_node n = Node(m_node);
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
        return Utf8ToWide(n.value());
    std::string all;
    for (pugi::xml_node d = n.first_child(); d;) {
        if (d.type() == pugi::node_pcdata || d.type() == pugi::node_cdata)
            all += d.value();
        if (d.first_child()) {
            d = d.first_child();
            continue;
        }
        // Climbs until an ancestor has a next sibling. Reaching n itself means the subtree is
        // done.
        while (d && !d.next_sibling() && d != n)
            d = d.parent();
        if (!d || d == n)
            break;
        d = d.next_sibling();
    }
    return Utf8ToWide(all);
}

// Each entry holds its own reference to the document, so the list stays usable after the node
// changes. It does not follow later changes.
XmlNodeList XmlNode::childNodes() const
{
    RequireNode(m_node, "childNodes");
    CheckCall("childNodes");
    XmlNodeList list;
    for (pugi::xml_node c = Node(m_node).first_child(); c; c = c.next_sibling())
        list.m_items.push_back(XmlNode(m_doc, c.internal_object()));
    return list;
}

XmlNode XmlNode::firstChild() const
{
    RequireNode(m_node, "firstChild");
    return XmlNode(m_doc, Node(m_node).first_child().internal_object());
}

// Looks at direct children only and compares UTF-8 bytes exactly, so "slw:page" matches only that
// literal name.
XmlNode XmlNode::selectSingleNode(std::wstring_view name) const
{
    RequireNode(m_node, "selectSingleNode");
    CheckCall("selectSingleNode");
    const std::string n = U8(name);
    for (pugi::xml_node c = Node(m_node).first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && n == c.name())
            return XmlNode(m_doc, c.internal_object());
    return XmlNode();
}

XmlNode XmlNode::appendChild(const XmlNode& child)
{
    RequireNode(m_node, "appendChild");
    RequireNode(child.m_node, "appendChild");
    CheckCall("appendChild");
    // Nodes are compared by owning document pointer; a node from another document would otherwise
    // be grafted into a tree that does not own it.
    if (child.m_doc != m_doc)
        throw CComError(E_INVALIDARG, "node belongs to another document");
    // Moves the node from wherever it is, including the document-level holding area, to become the
    // last child. pugixml returns an empty node when it refuses the move.
    pugi::xml_node moved = Node(m_node).append_move(Node(child.m_node));
    if (!moved)
        throw CComError(E_FAIL, "appendChild refused");
    return XmlNode(m_doc, moved.internal_object());
}

void XmlNode::setAttribute(std::wstring_view name, std::wstring_view value)
{
    setAttributeUtf8(name, U8(value));
}

// An existing attribute keeps its position and gets a new value; a new one goes at the end. This
// is why output order is the order of first setting.
void XmlNode::setAttributeUtf8(std::wstring_view name, std::string_view value)
{
    RequireNode(m_node, "setAttribute");
    CheckCall("setAttribute");
    pugi::xml_node n = Node(m_node);
    if (n.type() != pugi::node_element)
        throw CComError(E_FAIL, "setAttribute on a node that is not an element");
    const std::string key = U8(name);
    pugi::xml_attribute a = n.attribute(key.c_str());
    if (!a)
        a = n.append_attribute(key.c_str());
    // Passing the length lets the value be stored from a view that is not null-terminated.
    if (!a || !a.set_value(value.data(), value.size()))
        throw CComError(E_FAIL, "setAttribute refused");
}

std::optional<std::wstring> XmlNode::getAttribute(std::wstring_view name) const
{
    RequireNode(m_node, "getAttribute");
    CheckCall("getAttribute");
    const pugi::xml_attribute a = Node(m_node).attribute(U8(name).c_str());
    if (!a)
        return std::nullopt;
    return Utf8ToWide(a.value());
}

// The view points into the document's own storage, which after a file load is the file's text held
// by FileText.
std::optional<std::string_view> XmlNode::getAttributeUtf8(std::wstring_view name) const
{
    RequireNode(m_node, "getAttribute");
    CheckCall("getAttribute");
    const pugi::xml_attribute a = Node(m_node).attribute(U8(name).c_str());
    if (!a)
        return std::nullopt;
    return std::string_view(a.value());
}

// Removing an absent name does nothing.
void XmlNode::removeAttribute(std::wstring_view name)
{
    RequireNode(m_node, "removeAttribute");
    CheckCall("removeAttribute");
    Node(m_node).remove_attribute(U8(name).c_str());
}

// An index out of range gives a null handle instead of throwing.
XmlNode XmlNodeList::item(long index) const
{
    if (index < 0 || index >= length())
        return XmlNode();
    return m_items[static_cast<size_t>(index)];
}

XmlDocument::XmlDocument() : m_doc(std::make_shared<BufferedDocument>()) {}

// The constructor is private, so every document lives in a shared_ptr.
std::shared_ptr<XmlDocument> XmlDocument::Create()
{
    if (platform::fault::ShouldFail("xml-create"))
        return nullptr;
    return std::shared_ptr<XmlDocument>(new XmlDocument());
}

XmlNode XmlDocument::createElement(std::wstring_view name)
{
    CheckCall("createElement");
    if (name.empty())
        throw CComError(E_INVALIDARG, "empty element name");
    // New nodes wait in a holding area until appended: pugixml has no free-standing nodes.
    pugi::xml_node n = m_doc->append_child(pugi::node_element);
    // The node is a child of the pugixml document but not listed in m_topLevel, so
    // documentElement, childNodes and Print ignore it until it is appended.
    n.set_name(U8(name).c_str());
    return Wrap(n.internal_object());
}

XmlNode XmlDocument::createTextNode(std::wstring_view text)
{
    CheckCall("createTextNode");
    pugi::xml_node n = m_doc->append_child(pugi::node_pcdata);
    n.set_value(U8(text).c_str());
    return Wrap(n.internal_object());
}

XmlNode XmlDocument::createProcessingInstruction(std::wstring_view target, std::wstring_view data)
{
    CheckCall("createProcessingInstruction");
    pugi::xml_node n = m_doc->append_child(pugi::node_pi);
    n.set_name(U8(target).c_str());
    n.set_value(U8(data).c_str());
    return Wrap(n.internal_object());
}

XmlNode XmlDocument::appendChild(const XmlNode& child)
{
    RequireNode(child.m_node, "appendChild");
    CheckCall("appendChild");
    if (child.m_doc != m_doc)
        throw CComError(E_INVALIDARG, "node belongs to another document");
    // Created nodes already sit at the document level; appending moves them to the end in call order.
    pugi::xml_node moved = m_doc->append_move(Node(child.m_node));
    if (!moved)
        throw CComError(E_FAIL, "appendChild refused");
    // Erasing before pushing keeps one entry per node. Appending [pi, slw]'s pi again gives [slw,
    // pi], matching pugixml's move to the end.
    std::erase(m_topLevel, moved.internal_object());
    m_topLevel.push_back(moved.internal_object());
    return Wrap(moved.internal_object());
}

// The parent test matters for a node that was listed and later moved under an element: it stays in
// m_topLevel but is no longer top level.
bool XmlDocument::IsTopLevel(pugi::xml_node_struct* n) const
{
    return Node(n).parent() == *m_doc && std::find(m_topLevel.begin(), m_topLevel.end(), n) != m_topLevel.end();
}

// Returns the first listed element in tree order, or a null handle when there is none.
XmlNode XmlDocument::documentElement() const
{
    for (pugi::xml_node c = m_doc->first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && IsTopLevel(c.internal_object()))
            return Wrap(c.internal_object());
    return XmlNode();
}

XmlNodeList XmlDocument::childNodes() const
{
    CheckCall("childNodes");
    XmlNodeList list;
    for (pugi::xml_node c = m_doc->first_child(); c; c = c.next_sibling())
        if (IsTopLevel(c.internal_object()))
            list.m_items.push_back(Wrap(c.internal_object()));
    return list;
}

XmlNode XmlDocument::selectSingleNode(std::wstring_view name) const
{
    CheckCall("selectSingleNode");
    const std::string n = U8(name);
    for (pugi::xml_node c = m_doc->first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && n == c.name() && IsTopLevel(c.internal_object()))
            return Wrap(c.internal_object());
    return XmlNode();
}

// Walks pugixml's order, not m_topLevel's; each append also moves the node to the end of the tree,
// so the two orders agree.
template <class Sink>
void XmlDocument::Print(Sink& sink) const
{
    for (pugi::xml_node c = m_doc->first_child(); c; c = c.next_sibling())
        if (IsTopLevel(c.internal_object()))
            c.print(sink, PUGIXML_TEXT(""), kSaveFlags, pugi::encoding_utf8);
}

// Any read failure, including a directory or unreadable file, is reported to Adopt as
// file-not-found. The document is then emptied like a parse failure.
bool XmlDocument::load(const std::filesystem::path& file)
{
    // Parsed in place: the names and values stay in the file's text, which the document then keeps.
    FileText text;
    // Declared after text, so it is destroyed first: on failure its nodes still point into the
    // buffer.
    pugi::xml_document fresh;
    pugi::xml_parse_result r;
    if (text.Read(file))
        r = fresh.load_buffer_inplace(text.data(), text.size(), ParseFlags(), pugi::encoding_auto);
    else
        r.status = pugi::status_file_not_found;
    const bool loaded = Adopt(fresh, r);
    // The earlier text goes only now that no content points into it.
    FileText none;
    // On success the new buffer goes in and the old one comes out into `text`, freed at return. On
    // failure the old buffer moves into `none`, because Adopt has already reset the content.
    static_cast<BufferedDocument&>(*m_doc).fileText.swap(loaded ? text : none);
    return loaded;
}

bool XmlDocument::loadXML(std::string_view utf8)
{
    pugi::xml_document fresh;
    // load_buffer copies the bytes, so the caller's view may go away after the call.
    const pugi::xml_parse_result r = fresh.load_buffer(utf8.data(), utf8.size(), ParseFlags(), pugi::encoding_auto);
    const bool loaded = Adopt(fresh, r);
    FileText none;
    static_cast<BufferedDocument&>(*m_doc).fileText.swap(none);  // the content is a copy of its own
    return loaded;
}

unsigned XmlDocument::ParseFlags() const
{
    // parse_default omits parse_ws_pcdata, which is what drops whitespace-only text, and
    // parse_declaration keeps a loaded `<?xml ...?>` as a node.
    unsigned flags = pugi::parse_default | pugi::parse_pi | pugi::parse_declaration | pugi::parse_comments;
    if (m_preserveWhiteSpace)
        flags |= pugi::parse_ws_pcdata;
    return flags;
}

bool XmlDocument::Adopt(pugi::xml_document& fresh, const pugi::xml_parse_result& r)
{
    // A failed parse or check leaves an empty document with no top-level list, never the previous
    // content.
    if (!r || !WellFormed(fresh)) {
        m_doc->reset();
        m_topLevel.clear();
        return false;
    }
    // Moved, not copied: reset(fresh) would copy every node of a document of many megabytes once more.
    *m_doc = std::move(fresh);
    // Every child of a loaded document counts as appended, so all of them print and count as
    // children.
    m_topLevel.clear();
    for (pugi::xml_node c = m_doc->first_child(); c; c = c.next_sibling())
        m_topLevel.push_back(c.internal_object());
    return true;
}

// CheckCall runs before any file is touched, so a simulated failure leaves the target file alone.
void XmlDocument::save(const std::filesystem::path& file, bool durable) const
{
    CheckCall("save");
    std::unique_ptr<CAtomicFile> out;
    try {
        out = std::make_unique<CAtomicFile>(file);
    } catch (const std::exception& e) {
        // Only a full disk maps to kHResultDiskFull; every other failure becomes E_FAIL.
        throw CComError(errno == ENOSPC ? kHResultDiskFull : E_FAIL, e.what());
    }
    FILE* f = std::fopen(out->TempPath().c_str(), "wb");
    if (!f)
        throw CComError(errno == ENOSPC ? kHResultDiskFull : E_FAIL, "cannot write " + file.string());
    FileWriter writer(f);
    // Writes go to the temporary path, never to `file` itself.
    Print(writer);
    int error = writer.error();
    // The first error wins: a writer error is kept even if flush or close also fail.
    if (std::fflush(f) != 0 && !error)
        error = errno;
    if (std::fclose(f) != 0 && !error)
        error = errno;
    if (error) {
        // On error the temporary file is abandoned and the existing file is kept, as the disk-full
        // test checks.
        out->Abandon();
        throw CComError(error == ENOSPC ? kHResultDiskFull : E_FAIL, "cannot write " + file.string());
    }
    if (!out->Commit(durable))
        throw CComError(E_FAIL, "cannot replace " + file.string());
}

// Uses the same serialisation as save, written into a string.
std::string XmlDocument::xml() const
{
    std::ostringstream ss;
    Print(ss);
    return ss.str();
}

}  // namespace MSXML2
