/*
 * Builds the native tree from a reader-side model. createShape makes a writer for each item,
 * recursing into groups, and each item writer lays the source's attributes into its own tree in
 * its class's fixed order. Page, group and document writers then move their children's finished
 * trees into theirs under the element names. A child's tree must be built before its parent's
 * readerToWriter runs: the move empties it, and a child built later arrives as an empty element.
 * Item writers choose the longer native attribute list when the source map has an "isNative" key,
 * and failures are logged and rethrown.
 */
#include "board/engine/NativeWriters.h"

#include "board/engine/KEXLog.h"
#include "board/engine/KEXTools.h"

#include <stdexcept>

// Defined outside the anonymous namespace because the header declares it extern.
const wchar_t* const kXmlSchemaInstanceNamespace = L"http://www.w3.org/2001/XMLSchema-instance";

namespace {

const std::wstring kAttr = L"<xmlattr>";

// Puts a finished tree under `name` at the end of `node`. The tree is swapped in, not copied (property trees
// have no move), so each element's tree is built once on the way up to the document.
void AppendMoved(KEXTree& node, const std::wstring& name, KEXTree& child)
{
    // The placeholder pushed is empty, so the copy push_back makes is cheap; after the swap
    // `child` is empty.
    node.push_back(KEXTree::value_type(name, KEXTree()))->second.swap(child);
}

// The attributes of a new element in the order of `names`: each name's value from the map, empty values left
// out. The element has no attributes yet and the names are distinct, so each is appended, as a put would.
void PutAttributes(KEXTree& node, const std::vector<std::wstring>& names, KEXAttributeMap& attributes, bool take)
{
    // Created on the first written value, so an element whose listed values are all absent or
    // empty gets no attribute node.
    KEXTree* list = nullptr;
    for (const auto& name : names) {
        const auto it = attributes.find(name);
        // Absent and empty are treated alike: a rectangle with fill "" writes no fill.
        if (it == attributes.end() || it->second.empty()) {
            continue;
        }
        if (!list) {
            list = &node.push_back(KEXTree::value_type(kAttr, KEXTree()))->second;
        }
        // The value goes straight into its node: pushing a filled child would copy it (point lists are long).
        std::wstring& value = list->push_back(KEXTree::value_type(name, KEXTree()))->second.data();
        // The new node's value starts empty, so the swap leaves the source key in place with an
        // empty value.
        if (take) {
            value.swap(it->second);
        } else {
            value = it->second;
        }
    }
}

// Moves every item writer's tree under its element name; the item writers are spent afterwards.
void AppendItemTrees(KEXTree& node, const std::vector<std::shared_ptr<CXMLPageItem>>& items)
{
    for (const auto& item : items) {
        // Groups pass this cast too, since a group is a CXMLShape, so nested groups arrive with
        // their subtrees; other items are skipped.
        if (auto* shape = dynamic_cast<CXMLShape*>(item.get())) {
            AppendMoved(node, shape->m_elementName, shape->m_tree);
        }
    }
}

KEXAttributeMap& AttributesOf(CXMLPageItem* item)
{
    // Returned by reference: a taking writer empties values in the reader-side item itself.
    auto* shape = dynamic_cast<CXMLShape*>(item);
    if (!shape) {
        throw std::runtime_error("shape generate error");
    }
    return shape->m_attributes;
}

} // namespace

CXMLDocument* CNativeWriterFactory::newDocumentWriter()
{
    return new CNativeDocumentWriter();
}

CXMLPage* CNativeWriterFactory::newPageWriter()
{
    return new CNativePageWriter();
}

bool CNativeWriterFactory::createShape(CXMLPage* pageWriter, const std::shared_ptr<CXMLPageItem>& source,
                                       std::shared_ptr<CXMLPageItem>& out)
{
    try {
        auto* sourceShape = dynamic_cast<CXMLShape*>(source.get());
        // A source that is not a shape gets an empty name and is dropped like any unknown name.
        const std::wstring name = sourceShape ? sourceShape->m_elementName : std::wstring();
        if (name == L"slw:g") {
            auto* sourceGroup = dynamic_cast<CXMLGroup*>(source.get());
            if (!sourceGroup) {
                throw std::runtime_error("group cast error");
            }
            auto group = std::make_shared<CNativeGroupWriter>();
            // Members are written first because the group's readerToWriter moves their finished
            // trees into its own.
            for (const auto& member : sourceGroup->m_members) {
                std::shared_ptr<CXMLPageItem> memberOut;
                if (!createShape(pageWriter, member, memberOut)) {
                    throw std::runtime_error("create group contents error");
                }
                // A null member was outside the vocabulary and is left out of the group.
                if (memberOut) {
                    group->addItem(memberOut);
                }
            }
            // Group writers have no takeSourceTexts; only their members receive the flag, through
            // the recursive call.
            group->m_owner = pageWriter;
            if (!group->readerToWriter(source.get())) {
                throw std::runtime_error("shape generate error");
            }
            out = group;
            return true;
        }
        std::shared_ptr<CXMLShape> writer;
        if (name == L"slw:polyline") {
            writer = std::make_shared<CNativePolyLineWriter>();
        } else if (name == L"slw:rectangle") {
            writer = std::make_shared<CNativeRectWriter>();
        } else if (name == L"slw:ellipse") {
            writer = std::make_shared<CNativeEllipseWriter>();
        } else if (name == L"slw:line") {
            writer = std::make_shared<CNativeLineWriter>();
        } else if (name == L"slw:triangle") {
            writer = std::make_shared<CNativeTriangleWriter>();
        } else if (name == L"slw:image") {
            writer = std::make_shared<CNativeImageWriter>();
        } else if (name == L"slw:text") {
            writer = std::make_shared<CNativeTextWriter>();
        } else if (name == L"slw:link") {
            writer = std::make_shared<CNativeLinkWriter>();
        } else if (name == L"slw:video") {
            writer = std::make_shared<CNativeVideoWriter>();
        } else {
            return true; // outside the vocabulary: dropped
        }
        writer->m_owner = pageWriter;
        // Each of the nine item writer classes derives from CNativeShapeWriter; the cast reaches
        // the flag through the CXMLShape pointer.
        if (auto* native = dynamic_cast<CNativeShapeWriter*>(writer.get())) {
            native->takeSourceTexts = takeSourceTexts;
        }
        if (!writer->readerToWriter(source.get())) {
            throw std::runtime_error("shape generate error");
        }
        out = writer;
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE(boost::format("%1%::%2%()") % "CNativeWriterFactory" % "createShape");
        KEX_TRACE_ERROR("CNativeWriterFactory::createShape", e);
        throw;
    }
}

bool CNativeDocumentWriter::readerToWriter(CXMLDocument* source)
{
    try {
        CKEXTools* tools = KEXGetTools();
        // The root's attribute names in written order, with their defaults; without a tools
        // service, application and os default to empty.
        const KEXAttributeDefaults pairs{
            {L"version", L"1.0"},
            {L"xmlns:slw", kXmlSchemaInstanceNamespace},
            {L"application", tools ? tools->getApplicationName() : std::wstring()},
            {L"file-type", L"slw-data"},
            {L"os", tools ? tools->getOsName() : std::wstring()},
            {L"date", L""},
            {L"screen", L"1"},
            {L"width", L"0"},
            {L"height", L"0"},
        };
        KEXTree slw;
        mapToAttributes(slw, pairs, source->m_attributes, false);
        // Pages go in m_pages order, and the move leaves each page writer's tree empty.
        for (const auto& page : m_pages) {
            AppendMoved(slw, L"slw:page", page->m_tree);
        }
        KEXTree root;
        AppendMoved(root, L"slw", slw);
        // m_tree is replaced only once the whole tree is built, so a throw above leaves it as it
        // was.
        m_tree.swap(root);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CNativeDocumentWriter::readerToWriter", e);
        throw;
    }
}

bool CNativePageWriter::readerToWriter(CXMLPage* source)
{
    try {
        KEXTree page;
        // The page's two attribute names with their defaults, written before its items.
        mapToAttributes(page, {{L"bg-color", L"#FFFFFFFF"}, {L"bg-image", L""}}, source->m_attributes, false);
        AppendItemTrees(page, m_items);
        m_tree.swap(page);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CNativePageWriter::readerToWriter", e);
        throw;
    }
}

bool CNativeShapeWriter::readerToWriter(CXMLPageItem* source)
{
    try {
        // Throws for a source that is not a shape, which createShape logs and rethrows.
        KEXAttributeMap& attributes = AttributesOf(source);
        m_elementName = elementName();
        KEXTree node;
        // The key's presence, whatever its value, picks the longer list: a native polyline writes
        // points, stroke and stroke-width, then the four dash, cap and line-end names, then
        // transform and infinity.
        PutAttributes(node, attributeNames(attributes.count(L"isNative") != 0), attributes, takeSourceTexts);
        m_tree.swap(node);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CNativeShapeWriter::readerToWriter", e);
        throw;
    }
}

bool CNativeGroupWriter::readerToWriter(CXMLPageItem* source)
{
    try {
        const KEXAttributeMap& attributes = AttributesOf(source);
        m_elementName = L"slw:g";
        KEXTree node;
        // A group writes only transform, and it comes before the members' elements.
        mapToAttributes(node, {{L"transform", L""}}, attributes, false);
        AppendItemTrees(node, m_members);
        m_tree.swap(node);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CNativeGroupWriter::readerToWriter", e);
        throw;
    }
}

namespace {

using Names = std::vector<std::wstring>;

// head is taken by value and extended in place: Join({a, b}, {c}) gives {a, b, c}.
Names Join(Names head, const Names& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Stroke detail that only the open shapes, polyline and line, take in full; ellipse and rectangle
// name their own subsets.
const Names kLineEnds{L"stroke-dasharray", L"stroke-linecap", L"stroke-lineshape-start", L"stroke-lineshape-end"};
// Every list built with Join ends with these two names.
const Names kPlacement{L"transform", L"infinity"};

} // namespace

const wchar_t* CNativePolyLineWriter::elementName() const
{
    return L"slw:polyline";
}
const Names& CNativePolyLineWriter::attributeNames(bool isNative) const
{
    // Made once: every item of a document asks.
    static const Names plain = Join({L"points", L"stroke", L"stroke-width"}, kPlacement);
    static const Names native = Join(Join({L"points", L"stroke", L"stroke-width"}, kLineEnds), kPlacement);
    return isNative ? native : plain;
}

const wchar_t* CNativeLineWriter::elementName() const
{
    return L"slw:line";
}
const Names& CNativeLineWriter::attributeNames(bool isNative) const
{
    // Made once: every item of a document asks.
    static const Names plain = Join({L"x1", L"x2", L"y1", L"y2", L"stroke", L"stroke-width"}, kPlacement);
    static const Names native =
        Join(Join({L"x1", L"x2", L"y1", L"y2", L"stroke", L"stroke-width"}, kLineEnds), kPlacement);
    return isNative ? native : plain;
}

const wchar_t* CNativeEllipseWriter::elementName() const
{
    return L"slw:ellipse";
}
const Names& CNativeEllipseWriter::attributeNames(bool isNative) const
{
    // Made once: every item of a document asks.
    static const Names plain =
        Join({L"x", L"y", L"width", L"height", L"stroke", L"stroke-width", L"fill", L"ellipse-type"}, kPlacement);
    // The native ellipse adds only the dash and cap names, with no line ends.
    static const Names native =
        Join(Join({L"x", L"y", L"width", L"height", L"stroke", L"stroke-width", L"fill", L"ellipse-type"},
                  Names{L"stroke-dasharray", L"stroke-linecap"}),
             kPlacement);
    return isNative ? native : plain;
}

const wchar_t* CNativeRectWriter::elementName() const
{
    return L"slw:rectangle";
}
const Names& CNativeRectWriter::attributeNames(bool isNative) const
{
    // Made once: every item of a document asks.
    static const Names plain =
        Join({L"x", L"y", L"width", L"height", L"stroke", L"stroke-width", L"fill", L"rectangle-type"}, kPlacement);
    // The native rectangle adds the join name as well, still with no line ends.
    static const Names native =
        Join(Join({L"x", L"y", L"width", L"height", L"stroke", L"stroke-width", L"fill", L"rectangle-type"},
                  Names{L"stroke-dasharray", L"stroke-linecap", L"stroke-linejoin"}),
             kPlacement);
    return isNative ? native : plain;
}

const wchar_t* CNativeTriangleWriter::elementName() const
{
    return L"slw:triangle";
}
// The flag is ignored: a triangle writes the same list either way.
const Names& CNativeTriangleWriter::attributeNames(bool) const
{
    static const Names names =
        Join({L"x", L"y", L"width", L"height", L"stroke", L"stroke-width", L"fill", L"triangle-type"}, kPlacement);
    return names;
}

const wchar_t* CNativeImageWriter::elementName() const
{
    return L"slw:image";
}
const Names& CNativeImageWriter::attributeNames(bool) const
{
    // Listed without Join: placement comes before the picture name.
    static const Names names = {L"x", L"y", L"width", L"height", L"transform", L"infinity", L"image"};
    return names;
}

const wchar_t* CNativeTextWriter::elementName() const
{
    return L"slw:text";
}
const Names& CNativeTextWriter::attributeNames(bool) const
{
    static const Names names = {L"x", L"y", L"width", L"height", L"text", L"bg-color", L"transform", L"infinity"};
    return names;
}

const wchar_t* CNativeLinkWriter::elementName() const
{
    return L"slw:link";
}
const Names& CNativeLinkWriter::attributeNames(bool) const
{
    // A link takes text, picture, fill and its target, each left out when empty.
    static const Names names = {L"x",        L"y",    L"width", L"height", L"transform",
                                L"infinity", L"text", L"image", L"fill",   L"link"};
    return names;
}

const wchar_t* CNativeVideoWriter::elementName() const
{
    return L"slw:video";
}
const Names& CNativeVideoWriter::attributeNames(bool) const
{
    static const Names names = {L"x", L"y", L"width", L"height", L"transform", L"infinity", L"link"};
    return names;
}
