/*
 * Converts a native board document into an interactive whiteboard package tree through a family of
 * writers made by one global factory. createShape builds one writer per native shape (groups
 * recursively) and copies the native attributes into it through readerToWriter. Then
 * CCFFDocumentWriter::convertFromNative resets the shared annotation counter and element list and
 * converts each page. Each page puts a background writer first, converts its items and registers
 * one root "element" entry with the document. generate then assembles the pages under
 * "svg:pageset", followed by the element and group entries, under a root "iwb". Writers reach
 * their page and document only through m_owner casts, so owners must be set before conversion, and
 * conversion must come before generate.
 */
#include "board/formats/cff/CFFWriters.h"

#include "board/formats/cff/CFFTraced.h"
#include "board/engine/KEXRichText.h"
#include "board/formats/cff/CFFWriterHelpers.h"
#include "platform/base/StrConv.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Namespace URIs written as xmlns attributes on the root entry in CCFFDocumentWriter::generate;
// kIWBNamespace serves both the "iwb" prefix and the default namespace.
const wchar_t* const kIWBNamespace = L"http://www.imsglobal.org/xsd/iwb_v1p0";
const wchar_t* const kSVGNamespace = L"http://www.w3.org/2000/svg";
const wchar_t* const kXLinkNamespace = L"http://www.w3.org/1999/xlink";

namespace {

const wchar_t* const kXSINamespace = L"http://www.w3.org/2001/XMLSchema-instance";
// Rotation angles whose magnitude is at most this, the double machine epsilon, count as no
// rotation, so CCFFGroupWriter::convertFromNative skips the pivot work for them.
constexpr double kZeroAngle = 2.220446049250313e-16;

// Pairs every key with an empty default, keeping the caller's key order, so the attribute list
// handed to mapToAttributes follows that order.
KEXAttributeDefaults EmptyDefaults(const std::vector<std::wstring>& keys)
{
    KEXAttributeDefaults pairs;
    pairs.reserve(keys.size());
    for (const auto& key : keys) {
        pairs.emplace_back(key, L"");
    }
    return pairs;
}

// Looks up without inserting, unlike operator[], so const maps can be read and no empty keys are
// added; a missing key yields an empty string.
std::wstring ValueOf(const KEXAttributeMap& map, const std::wstring& key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::wstring() : it->second;
}

// Stores the value under the tree's "<xmlattr>" child with '.' as the path separator; a key
// containing '.' would become nested nodes, while keys such as "xmlns:xsi" stay one node.
void PutAttribute(KEXTree& tree, const std::wstring& key, const std::wstring& value)
{
    tree.put(KEXTree::path_type(L"<xmlattr>." + key, L'.'), value);
}

// An item's m_owner must be a CCFFPageWriter; any other owner, or null, throws instead of
// returning a reference.
CCFFPageWriter& PageOf(const CXMLPageItem& item)
{
    auto* page = dynamic_cast<CCFFPageWriter*>(item.m_owner);
    if (!page) {
        throw std::runtime_error("page cast error");
    }
    return *page;
}

// A page's m_owner must be a CCFFDocumentWriter, else this throws; CFFDocumentOf chains it after
// PageOf.
CCFFDocumentWriter& DocumentOfPage(const CXMLPage& page)
{
    auto* document = dynamic_cast<CCFFDocumentWriter*>(page.m_owner);
    if (!document) {
        throw std::runtime_error("document cast error");
    }
    return *document;
}

// createShape dispatches on this name; items that are not CXMLShape get an empty name.
std::wstring NativeName(const std::shared_ptr<CXMLPageItem>& item)
{
    auto* shape = dynamic_cast<CXMLShape*>(item.get());
    return shape ? shape->m_elementName : std::wstring();
}

// Vertical tab counts as a break as well as CR and LF, so it also becomes its own "\n" span.
bool IsLineBreak(wchar_t c)
{
    return c == L'\r' || c == L'\n' || c == L'\v';
}

// The spans of the rich-text services (byte-widened UTF-8) as the span writers take them: Unicode texts, and
// every line break (CR LF, CR, LF or vertical tab) a span of its own with the text "\n".
KEXAttributeList SpansForWriters(const KEXAttributeList& split)
{
    KEXAttributeList out;
    for (const KEXAttributeMap& source : split) {
        // Each piece cut from one source span is a copy of it, so every piece keeps the source's
        // other style attributes.
        KEXAttributeMap span = source;
        // Values hold UTF-8 bytes one per wchar_t; narrowing by truncation keeps each byte, and
        // decoding then yields real Unicode text.
        span[L"fontFamily"] = Utf8ToWide(narrowByTruncation(ValueOf(source, L"fontFamily")));
        const std::wstring text = Utf8ToWide(narrowByTruncation(ValueOf(source, L"CDATA")));
        // A span with no text still produces one span with empty CDATA, which the span writer
        // later emits as no element.
        if (text.empty()) {
            span[L"CDATA"].clear();
            out.push_back(span);
            continue;
        }
        std::wstring piece;
        // For the text "ab\r\ncd" the loop yields three spans: "ab", "\n" and "cd"; "\n\n" yields
        // two "\n" spans.
        for (size_t i = 0; i < text.size(); ++i) {
            if (!IsLineBreak(text[i])) {
                piece += text[i];
                continue;
            }
            if (!piece.empty()) {
                span[L"CDATA"] = piece;
                out.push_back(span);
                piece.clear();
            }
            span[L"CDATA"] = L"\n";
            out.push_back(span);
            // CR followed by LF is one break: the LF is skipped so it does not add a second "\n"
            // span.
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
                ++i;
            }
        }
        // Text after the last break, or text with no break at all, is flushed as the final span.
        if (!piece.empty()) {
            span[L"CDATA"] = piece;
            out.push_back(span);
        }
    }
    return out;
}

} // namespace

CCFFWriterFactory& CFFWriterFactory()
{
    // The globally registered writer factory must be this format's factory; any other factory, or
    // none, throws.
    auto* factory = dynamic_cast<CCFFWriterFactory*>(KEXGetWriterFactory());
    if (!factory) {
        throw std::runtime_error("writer factory cast error");
    }
    return *factory;
}

CCFFDocumentWriter& CFFDocumentOf(const CXMLPageItem& item)
{
    // Resolves item to page to document; the item's m_owner must already be a page attached to a
    // document, or one of the casts throws.
    return DocumentOfPage(PageOf(item));
}

// ---- factory ------------------------------------------------------------------------------------------------------

CXMLDocument* CCFFWriterFactory::newDocumentWriter()
{
    // Each factory method returns a fresh heap object; the callers in this file wrap the result in
    // std::shared_ptr and own it from then on.
    return new CCFFDocumentWriter();
}

CXMLPage* CCFFWriterFactory::newPageWriter()
{
    return new CCFFPageWriter();
}

CCFFElementWriter* CCFFWriterFactory::newElementWriter()
{
    return new CCFFElementWriter();
}

CCFFTspanWriter* CCFFWriterFactory::newTspanWriter()
{
    return new CCFFTspanWriter();
}

CCFFTextAreaItemWriter* CCFFWriterFactory::newTextAreaItemWriter()
{
    return new CCFFTextAreaItemWriter();
}

CCFFBGImageWriter* CCFFWriterFactory::newBGImageWriter()
{
    return new CCFFBGImageWriter();
}

CCFFBGRectWriter* CCFFWriterFactory::newBGRectWriter()
{
    return new CCFFBGRectWriter();
}

CCFFImageItemWriter* CCFFWriterFactory::newImageItemWriter()
{
    return new CCFFImageItemWriter();
}

bool CCFFWriterFactory::hasBackgroundImage(const KEXAttributeMap& pageAttributes)
{
    // A page gets an image background when either a background image or a background type is
    // given; otherwise convertFromNative gives it a plain rectangle.
    return !ValueOf(pageAttributes, L"bg-image").empty() || !ValueOf(pageAttributes, L"bg-type").empty();
}

// Builds the writer for one native item into out and returns true; every failure throws. If
// newShapeWriter returns null, out stays null and nothing is added.
bool CCFFWriterFactory::createShape(CXMLPage* pageWriter, const std::shared_ptr<CXMLPageItem>& source,
                                    std::shared_ptr<CXMLPageItem>& out)
{
    return CFFTraced("CCFFWriterFactory", "createShape", [&] {
        CCFFDocumentWriter& document = DocumentOfPage(*pageWriter);
        const std::wstring name = NativeName(source);
        if (name == L"slw:g") {
            auto group = std::make_shared<CCFFGroupWriter>();
            out = group;
            // The group is registered as a root group entry before its members are built, so a
            // nested group's own recursive call pushes its entry after this one.
            document.groupWriters.push_back(group);
            auto* nativeGroup = dynamic_cast<CXMLGroup*>(source.get());
            if (!nativeGroup) {
                throw std::runtime_error("group cast error");
            }
            group->readGroup(nativeGroup);
            for (const auto& member : nativeGroup->m_members) {
                std::shared_ptr<CXMLPageItem> memberOut;
                if (!createShape(pageWriter, member, memberOut)) {
                    throw std::runtime_error("create group contents error");
                }
                const bool nested = NativeName(member) == L"slw:g";
                if (memberOut) {
                    // Every created member, group or not, joins the group, so leafShapes can reach
                    // it.
                    group->addItem(memberOut);
                    if (!nested) {
                        // Non-group members also join the page's item list, which is how they get
                        // converted and written as page content; nested groups do not.
                        pageWriter->addItem(memberOut);
                    }
                }
                // A nested group stays a member of its parent only: no root entry of its own.
                if (nested && !document.groupWriters.empty() && document.groupWriters.back()) {
                    // The recursive call for a nested group pushed that group last, and its own
                    // nested members popped themselves, so the back is that group. For g1
                    // containing g2, the list goes [g1], then [g1, g2], then back to [g1].
                    document.groupWriters.pop_back();
                }
            }
        } else {
            out = newShapeWriter(name);
        }
        if (out) {
            auto* writer = dynamic_cast<CXMLShape*>(out.get());
            // For a group, readerToWriter does nothing because readGroup already copied the
            // attributes; for other shapes it copies the native attributes, and a non-shape source
            // makes it fail.
            if (!writer || !writer->readerToWriter(source.get())) {
                throw std::runtime_error("shape parse error");
            }
            // Setting the owner to the page lets later conversion reach the document through
            // PageOf and DocumentOfPage.
            out->m_owner = pageWriter;
        }
        return true;
    });
}

// ---- document -----------------------------------------------------------------------------------------------------

CCFFDocumentWriter::CCFFDocumentWriter() = default;

CCFFDocumentWriter::~CCFFDocumentWriter()
{
    CCFFDocumentWriter::clear();
}

bool CCFFDocumentWriter::parse(const KEXTree&)
{
    // This writer only converts from native; parsing and the reverse conversion report failure.
    return false;
}

bool CCFFDocumentWriter::readerToWriter(CXMLDocument* source)
{
    // convertFromNative later reads "width", "height" and "screen" from these attributes.
    documentAttributes = source->m_attributes;
    return true;
}

bool CCFFDocumentWriter::convertToNative()
{
    return false;
}

bool CCFFDocumentWriter::convertFromNative()
{
    return CFFTraced("CCFFDocumentWriter", "convertFromNative", [&] {
        // Reset per conversion run, so annotation ids start again at "annotation.1" and element
        // entries from an earlier run are dropped.
        annotationCounter = 0;
        elementWriters.clear();
        // operator[] inserts an empty value when the key is missing, so a document without a size
        // gets empty width and height text.
        m_width = documentAttributes[L"width"];
        m_height = documentAttributes[L"height"];
        const auto screen = documentAttributes.find(L"screen");
        // A missing "screen" attribute means one screen; background conversion treats a count of 2
        // specially.
        m_screenCount = screen != documentAttributes.end() ? stoiText(screen->second) : 1;
        // Iterates a copy of the page list, so changes to m_pages during a page's conversion
        // cannot disturb the loop.
        const std::vector<std::shared_ptr<CXMLPage>> pages = m_pages;
        for (const auto& page : pages) {
            if (!page->convertFromNative()) {
                throw std::runtime_error("page convert error");
            }
        }
        return true;
    });
}

bool CCFFDocumentWriter::generate()
{
    return CFFTraced("CCFFDocumentWriter", "generate", [&] {
        KEXTree pageset;
        for (const auto& page : m_pages) {
            if (!page->generate()) {
                throw std::runtime_error("page generate error");
            }
            pageset.push_back({L"svg:page", page->m_tree});
        }
        KEXTree svg;
        // The viewbox is built from the text of the width and height; width "1024" and height
        // "768" give "0 0 1024 768".
        PutAttribute(svg, L"viewbox", L"0 0 " + m_width + L" " + m_height);
        svg.push_back({L"svg:pageset", pageset});

        KEXTree iwb;
        PutAttribute(iwb, L"version", L"1.0");
        PutAttribute(iwb, L"xmlns:xsi", kXSINamespace);
        PutAttribute(iwb, L"xmlns:iwb", kIWBNamespace);
        PutAttribute(iwb, L"xmlns:svg", kSVGNamespace);
        PutAttribute(iwb, L"xmlns:xlink", kXLinkNamespace);
        // The unprefixed root entries ("iwb", "element", "group") belong to the standard's namespace.
        PutAttribute(iwb, L"xmlns", kIWBNamespace);
        iwb.push_back({L"svg:svg", svg});
        // Element entries come out in the order pages added them, one per converted page, and
        // before all group entries.
        for (const auto& element : elementWriters) {
            if (!element->generate()) {
                throw std::runtime_error("group generate error");
            }
            iwb.push_back({element->m_elementName, element->m_tree});
        }
        for (const auto& group : groupWriters) {
            // Groups write their root entries through generateElement; their generate does
            // nothing.
            if (!group->generateElement()) {
                throw std::runtime_error("group generate error");
            }
            iwb.push_back({group->m_elementName, group->m_tree});
        }
        KEXTree document;
        document.push_back({L"iwb", iwb});
        // Swapping replaces the previous output tree in one step, and only after every page and
        // entry has generated without throwing.
        m_tree.swap(document);
        return true;
    });
}

void CCFFDocumentWriter::clear()
{
    documentAttributes.clear();
    annotationCounter = 0;
    elementWriters.clear();
    groupWriters.clear();
    // The base clear runs last, after this writer's own state is reset.
    CXMLDocument::clear();
}

void CCFFDocumentWriter::addElement(std::shared_ptr<CCFFElementWriter> element)
{
    elementWriters.push_back(std::move(element));
}

std::wstring CCFFDocumentWriter::nextAnnotationId()
{
    // Pre-increment makes the first id "annotation.1"; the counter is shared by all pages, so ids
    // stay distinct within one conversion run.
    ++annotationCounter;
    return L"annotation." + std::to_wstring(annotationCounter);
}

// ---- page ---------------------------------------------------------------------------------------------------------

CCFFPageWriter::CCFFPageWriter() = default;

CCFFPageWriter::~CCFFPageWriter()
{
    CCFFPageWriter::clear();
}

bool CCFFPageWriter::parse(CXMLDocument*, const KEXTree&)
{
    // Pages of this writer are filled through readerToWriter, so parsing is a no-op that succeeds.
    return true;
}

bool CCFFPageWriter::readerToWriter(CXMLPage* source)
{
    // Only the attributes are copied; the items come from createShape.
    pageAttributes = source->m_attributes;
    return true;
}

bool CCFFPageWriter::convertToNative()
{
    return true;
}

bool CCFFPageWriter::convertFromNative()
{
    return CFFTraced("CCFFPageWriter", "convertFromNative", [&] {
        CCFFDocumentWriter& document = DocumentOfPage(*this);
        const std::vector<std::shared_ptr<CXMLPage>> pages = document.m_pages;
        for (size_t i = 0; i < pages.size(); ++i) {
            // The page id comes from the page's position in the document: index 0 gives
            // "page0.svg". If the page is not found, pageId keeps its previous value.
            if (pages[i].get() == this) {
                pageId = L"page" + std::to_wstring(i) + L".svg";
                break;
            }
        }
        CCFFWriterFactory& factory = CFFWriterFactory();
        std::shared_ptr<CCFFElementWriter> element(factory.newElementWriter());
        if (!element) {
            throw std::runtime_error("element create error");
        }
        std::wstring ref;
        std::shared_ptr<CCFFShapeWriter> background;
        if (factory.hasBackgroundImage(pageAttributes)) {
            std::shared_ptr<CCFFBGImageWriter> image(factory.newBGImageWriter());
            if (image) {
                image->pageId = pageId;
            }
            background = image;
            // This reference must equal the id CCFFBGImageWriter sets, pageId + "_BG_Image.png",
            // since the element entry points at it.
            ref = pageId + L"_BG_Image.png";
        } else {
            std::shared_ptr<CCFFBGRectWriter> rect(factory.newBGRectWriter());
            if (rect) {
                rect->pageId = pageId;
            }
            background = rect;
            // Likewise equal to the id CCFFBGRectWriter sets, pageId + "_BG_Rect".
            ref = pageId + L"_BG_Rect";
        }
        if (!background) {
            throw std::runtime_error("background create error");
        }
        background->m_owner = this;
        background->nativeAttributes = pageAttributes;
        // The background goes to the front of the items, so it is converted and written first and
        // sits beneath every other page shape.
        m_items.insert(m_items.begin(), background);

        // Iterates a copy, so conversion code that changes m_items cannot disturb the loop.
        const std::vector<std::shared_ptr<CXMLPageItem>> items = m_items;
        for (const auto& item : items) {
            auto* shape = dynamic_cast<CXMLShape*>(item.get());
            if (!shape || !shape->convertFromNative()) {
                throw std::runtime_error("shape convert error");
            }
        }
        element->targetId = ref;
        // The root entry for the page marks its target as the background.
        element->elementAttributes[L"background"] = L"true";
        element->m_owner = this;
        if (!element->convertFromNative()) {
            throw std::runtime_error("element convert error");
        }
        // Each converted page adds exactly one element entry to the document.
        document.addElement(element);
        return true;
    });
}

bool CCFFPageWriter::generate()
{
    return CFFTraced("CCFFPageWriter", "generate", [&] {
        const CCFFDocumentWriter& document = DocumentOfPage(*this);
        KEXTree tree;
        // Width and height come from the document, so every page has the document's size.
        PutAttribute(tree, L"id", pageId);
        PutAttribute(tree, L"width", document.m_width);
        PutAttribute(tree, L"height", document.m_height);
        for (const auto& item : m_items) {
            auto* shape = dynamic_cast<CXMLShape*>(item.get());
            if (!shape || !shape->generate()) {
                throw std::runtime_error("shape generate error");
            }
            // Shapes with no element name, and group writers, add nothing to the page tree; groups
            // appear only as root group entries.
            if (shape->m_elementName.empty() || shape->m_elementName == L"group") {
                continue;
            }
            tree.push_back({shape->m_elementName, shape->m_tree});
        }
        m_tree.swap(tree);
        return true;
    });
}

void CCFFPageWriter::clear()
{
    pageAttributes.clear();
    pageId.clear();
    CXMLPage::clear();
}

// ---- root element entry -------------------------------------------------------------------------------------------

CCFFElementWriter::CCFFElementWriter() = default;

CCFFElementWriter::~CCFFElementWriter()
{
    CCFFElementWriter::clear();
}

void CCFFElementWriter::clear()
{
    targetId.clear();
    elementAttributes.clear();
    CXMLShape::clear();
}

bool CCFFElementWriter::convertFromNative()
{
    mergeAttributes(m_attributes, elementAttributes);
    // Assigned after the merge, so "ref" is always the target id whatever elementAttributes held.
    m_attributes[L"ref"] = targetId;
    return true;
}

bool CCFFElementWriter::generate()
{
    m_elementName = L"element";
    KEXTree tree;
    // Only these six keys are written, each with an empty default, in this order.
    mapToAttributes(tree,
                    EmptyDefaults({L"ref", L"background", L"background-posture", L"stroke-lineshape-start",
                                   L"stroke-lineshape-end", L"highlight"}),
                    m_attributes, false);
    m_tree.swap(tree);
    return true;
}

// ---- group --------------------------------------------------------------------------------------------------------

CCFFGroupWriter::CCFFGroupWriter() = default;

CCFFGroupWriter::~CCFFGroupWriter()
{
    CCFFGroupWriter::clear();
}

void CCFFGroupWriter::clear()
{
    nativeAttributes.clear();
    CXMLGroup::clear();
}

bool CCFFGroupWriter::parse(CXMLPage*, const KEXElement&)
{
    // Groups are filled by readGroup and createShape, so parse and readerToWriter are no-ops that
    // succeed.
    return true;
}

bool CCFFGroupWriter::readerToWriter(CXMLPageItem*)
{
    return true;
}

bool CCFFGroupWriter::readGroup(CXMLGroup* nativeGroup)
{
    nativeAttributes = nativeGroup->m_attributes;
    // The name "group" is the mark that leafShapes, convertFromNative and CCFFPageWriter::generate
    // test to tell group writers apart.
    m_elementName = L"group";
    return true;
}

// Flattens nested groups depth-first into their non-group members: g1 holding a, g2 (b, c) and d
// yields a, b, c, d.
std::vector<std::shared_ptr<CXMLPageItem>> CCFFGroupWriter::leafShapes() const
{
    std::vector<std::shared_ptr<CXMLPageItem>> leaves;
    for (const auto& member : m_members) {
        auto* group = dynamic_cast<CCFFGroupWriter*>(member.get());
        if (group && group->m_elementName == L"group") {
            const auto inner = group->leafShapes();
            leaves.insert(leaves.end(), inner.begin(), inner.end());
        } else {
            leaves.push_back(member);
        }
    }
    return leaves;
}

bool CCFFGroupWriter::convertFromNative()
{
    return CFFTraced("CCFFGroupWriter", "convertFromNative", [&] {
        // Nested groups are converted first, so inner rotations are applied before this group
        // rotates their leaves.
        for (const auto& member : m_members) {
            auto* group = dynamic_cast<CCFFGroupWriter*>(member.get());
            if (group && group->m_elementName == L"group" && !group->convertFromNative()) {
                throw std::runtime_error("shape convert error");
            }
        }
        // operator[] inserts an empty transform if none is present.
        const std::wstring transform = nativeAttributes[L"transform"];
        const double angle = parseRotateAngle(transform);
        if (std::fabs(angle) <= kZeroAngle) {
            return true;
        }
        const auto leaves = leafShapes();
        // The box is the union of the bounding rects of all leaves, including those inside nested
        // groups.
        KEXAttributeMap box = emptyRect();
        for (const auto& leaf : leaves) {
            if (auto* shape = dynamic_cast<CCFFShapeWriter*>(leaf.get())) {
                box = unionRect(box, shape->boundingRect());
            }
        }
        KEXAttributeMap pivot;
        // All leaves rotate about one shared pivot, the centre of that union box, so the group
        // turns as a whole.
        rectCenter(box, pivot);
        for (const auto& leaf : leaves) {
            auto* shape = dynamic_cast<CCFFShapeWriter*>(leaf.get());
            if (shape && !shape->updateTransform(transform, pivot)) {
                throw std::runtime_error("shape convert error");
            }
        }
        return true;
    });
}

bool CCFFGroupWriter::generate()
{
    // A group writes nothing as a page shape; its root entry comes from generateElement.
    return true;
}

bool CCFFGroupWriter::generateElement()
{
    KEXTree tree;
    // Writes one "element" child per leaf shape, with "ref" set to the leaf's id; leaves that are
    // not CCFFShapeWriter are skipped. The group entry has no attributes of its own.
    for (const auto& leaf : leafShapes()) {
        if (auto* shape = dynamic_cast<CCFFShapeWriter*>(leaf.get())) {
            KEXTree element;
            PutAttribute(element, L"ref", shape->elementId());
            tree.push_back({L"element", element});
        }
    }
    m_tree.swap(tree);
    return true;
}

// ---- text span ----------------------------------------------------------------------------------------------------

CCFFTspanWriter::CCFFTspanWriter() = default;

CCFFTspanWriter::~CCFFTspanWriter()
{
    CCFFTspanWriter::clear();
}

void CCFFTspanWriter::clear()
{
    spanAttributes.clear();
    text.clear();
    // -1 marks a span with no index assigned yet.
    paragraphIndex = -1;
    CXMLShape::clear();
}

bool CCFFTspanWriter::convertFromNative()
{
    // The id uses the span's index within its text area; the third span gets "paragraph.2".
    const std::wstring id = L"paragraph." + std::to_wstring(paragraphIndex);
    const std::wstring fill = spanAttributes[L"fill"];
    const std::wstring fontFamily = spanAttributes[L"fontFamily"];
    const std::wstring fontSize = spanAttributes[L"fontSize"];
    const std::wstring fontStyle = spanAttributes[L"fontStyle"];
    const std::wstring fontWeight = spanAttributes[L"fontWeight"];
    const std::wstring textAlign = spanAttributes[L"textAlign"];
    const std::wstring textDecoration = spanAttributes[L"textDecoration"];
    text = spanAttributes[L"CDATA"];
    // Empty and line-break spans keep no attributes; generate picks their element from the text
    // alone.
    if (text.empty() || text == L"\n") {
        return true;
    }
    m_attributes[L"fill"] = fill;
    m_attributes[L"id"] = id;
    m_attributes[L"font-weight"] = fontWeight;
    m_attributes[L"font-style"] = fontStyle;
    m_attributes[L"font-family"] = fontFamily;
    m_attributes[L"font-size"] = fontSize;
    // Missing alignment and decoration get the same defaults that generate uses for them.
    m_attributes[L"text-align"] = textAlign.empty() ? L"start" : textAlign;
    m_attributes[L"text-decoration"] = textDecoration.empty() ? L"none" : textDecoration;
    return true;
}

bool CCFFTspanWriter::generate()
{
    KEXTree tree;
    // An empty text clears the element name, and the text area then leaves the span out of its
    // tree.
    if (text.empty()) {
        m_elementName.clear();
    } else if (text == L"\n") {
        // A break becomes an empty "svg:tbreak" element with no attributes.
        m_elementName = L"svg:tbreak";
    } else {
        m_elementName = L"svg:tspan";
        mapToAttributes(tree,
                        {{L"fill", L""},
                         {L"id", L""},
                         {L"font-weight", L""},
                         {L"font-style", L""},
                         {L"font-family", L""},
                         {L"font-size", L""},
                         {L"text-align", L"start"},
                         {L"text-decoration", L"none"}},
                        m_attributes, false);
        // The span's text is its only child, after the attributes.
        tree.push_back({L"CDATA", KEXTree(text)});
    }
    m_tree.swap(tree);
    return true;
}

// ---- text area item -----------------------------------------------------------------------------------------------

CCFFTextAreaItemWriter::CCFFTextAreaItemWriter() = default;

CCFFTextAreaItemWriter::~CCFFTextAreaItemWriter()
{
    CCFFTextAreaItemWriter::clear();
}

void CCFFTextAreaItemWriter::clear()
{
    nativeAttributes.clear();
    richText.clear();
    tspanWriters.clear();
    CXMLShape::clear();
}

bool CCFFTextAreaItemWriter::convertFromNative()
{
    return CFFTraced("CCFFTextAreaItemWriter", "convertFromNative", [&] {
        // The id is drawn before the spans are built, so each text area uses one number from the
        // document counter.
        const std::wstring id = CFFDocumentOf(*this).nextAnnotationId();
        const KEXAttributeList spans = SpansForWriters(KEXToolsSplitRichText(richText));
        CCFFWriterFactory& factory = CFFWriterFactory();
        for (size_t i = 0; i < spans.size(); ++i) {
            std::shared_ptr<CCFFTspanWriter> span(factory.newTspanWriter());
            if (!span) {
                throw std::runtime_error("tspan create error");
            }
            // Spans are owned by the page, not by the text area, so owner-based lookups from a
            // span reach the document.
            span->m_owner = m_owner;
            span->spanAttributes = spans[i];
            span->paragraphIndex = static_cast<std::int32_t>(i);
            if (!span->convertFromNative()) {
                throw std::runtime_error("tspan convert error");
            }
            tspanWriters.push_back(span);
        }
        // Attributes come from the native shape after the spans are built; the annotation id then
        // replaces any native "id".
        m_attributes = nativeAttributes;
        m_attributes[L"id"] = id;
        return true;
    });
}

bool CCFFTextAreaItemWriter::generate()
{
    return CFFTraced("CCFFTextAreaItemWriter", "generate", [&] {
        m_elementName = L"svg:textarea";
        KEXTree tree;
        mapToAttributes(tree,
                        {{L"id", L""}, {L"x", L""}, {L"y", L""}, {L"width", L""}, {L"height", L""}, {L"fill", L"none"}},
                        m_attributes, false);
        // Font family is mapped by a separate call whose last argument is true, unlike the other
        // attribute groups.
        mapToAttributes(tree, {{L"font-family", L""}}, m_attributes, true);
        mapToAttributes(tree,
                        {{L"font-size", L"0.00"},
                         {L"font-stretch", L"normal"},
                         {L"font-style", L"normal"},
                         {L"font-weight", L"normal"},
                         {L"transform", L""}},
                        m_attributes, false);
        // Spans follow the text area attributes in reading order; spans with no element name are
        // left out.
        for (const auto& span : tspanWriters) {
            if (!span->generate()) {
                throw std::runtime_error("tspan generate() error");
            }
            if (!span->m_elementName.empty()) {
                tree.push_back({span->m_elementName, span->m_tree});
            }
        }
        m_tree.swap(tree);
        return true;
    });
}

void CCFFTextAreaItemWriter::setNativeAttributes(const KEXAttributeMap& attributes)
{
    // Guards against assigning the map to itself.
    if (&attributes != &nativeAttributes) {
        nativeAttributes = attributes;
    }
}

void CCFFTextAreaItemWriter::refreshAttributes()
{
    // Rebuilds the attributes from the native ones but keeps the annotation id set during
    // conversion, so refreshing does not lose it.
    const std::wstring id = ValueOf(m_attributes, L"id");
    m_attributes = nativeAttributes;
    m_attributes[L"id"] = id;
}

// ---- shape base ---------------------------------------------------------------------------------------------------

CCFFShapeWriter::CCFFShapeWriter() = default;

CCFFShapeWriter::~CCFFShapeWriter()
{
    CCFFShapeWriter::clear();
}

void CCFFShapeWriter::clear()
{
    nativeAttributes.clear();
    CXMLShape::clear();
}

bool CCFFShapeWriter::parse(CXMLPage*, const KEXElement&)
{
    return true;
}

bool CCFFShapeWriter::readerToWriter(CXMLPageItem* source)
{
    auto* shape = dynamic_cast<CXMLShape*>(source);
    if (!shape) {
        // A non-shape source fails, which makes createShape throw "shape parse error".
        return false;
    }
    nativeAttributes = shape->m_attributes;
    return true;
}

bool CCFFShapeWriter::convertToNative()
{
    return true;
}

bool CCFFShapeWriter::convertFromNative()
{
    return true;
}

bool CCFFShapeWriter::generate()
{
    return true;
}

std::wstring CCFFShapeWriter::native(const std::wstring& key) const
{
    return ValueOf(nativeAttributes, key);
}

// Combines the group's rotation with the shape's own and rewrites x, y, width, height and
// transform; the rectangle is repositioned for the group angle about groupCenter before the angles
// are added.
bool CCFFShapeWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    return CFFTraced("CCFFShapeWriter", "updateTransform", [&] {
        KEXNumberMap rect = numberRect(m_attributes);
        const double g = parseRotateAngle(groupTransform);
        const double a = rotateAngleOfTransform(ValueOf(m_attributes, L"transform"));
        rect = shiftRectByRotatedCenter(rect, g, groupCenter);
        double angle = a + g;
        // Only one turn is taken off: an own angle of 30 and a group angle of 340 give 370, stored
        // as 10.
        if (angle > 360) {
            angle -= 360;
        }
        for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
            // Position and size are written back as text from the adjusted numbers.
            m_attributes[key] = KEXNumberText(rect[key]);
        }
        m_attributes[L"transform"] = rotateTransformText(angle, rect);
        return true;
    });
}

KEXAttributeMap CCFFShapeWriter::boundingRect()
{
    KEXAttributeMap rect;
    // Returns the unrotated x, y, width and height as text; a missing key gives an empty value.
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        rect[key] = ValueOf(m_attributes, key);
    }
    return rect;
}

std::wstring CCFFShapeWriter::elementId()
{
    // Group entries use this id as their "ref", so a leaf must be converted before its group
    // writes its entry.
    return ValueOf(m_attributes, L"id");
}

bool CCFFShapeWriter::generateElement(const wchar_t* elementName, const std::vector<std::wstring>& keys)
{
    // Shared by the background writers: sets the element name and writes the given keys, in order,
    // with empty defaults.
    m_elementName = elementName;
    KEXTree tree;
    mapToAttributes(tree, EmptyDefaults(keys), m_attributes, false);
    m_tree.swap(tree);
    return true;
}

// ---- picture of a link --------------------------------------------------------------------------------------------

CCFFImageItemWriter::CCFFImageItemWriter() = default;

CCFFImageItemWriter::~CCFFImageItemWriter()
{
    CCFFImageItemWriter::clear();
}

void CCFFImageItemWriter::clear()
{
    nativeAttributes.clear();
    imagePath.clear();
    CXMLShape::clear();
}

bool CCFFImageItemWriter::convertFromNative()
{
    return CFFTraced("CCFFImageItemWriter", "convertFromNative", [&] {
        // Each image draws its own annotation id from the document counter.
        const std::wstring id = CFFDocumentOf(*this).nextAnnotationId();
        const std::wstring path = toPackagePath(imagePath);
        CCFFWriterFactory& factory = CFFWriterFactory();
        // The file is copied only when the factory has a converter, with the package path as both
        // source and destination.
        if (factory.m_converter) {
            factory.m_converter->addCopyFile(path, path);
        }
        m_attributes = nativeAttributes;
        m_attributes[L"id"] = id;
        // The href is the package path, the same path the copy is registered under.
        m_attributes[L"xlink:href"] = path;
        return true;
    });
}

bool CCFFImageItemWriter::generate()
{
    m_elementName = L"svg:image";
    KEXTree tree;
    mapToAttributes(tree,
                    EmptyDefaults({L"id", L"x", L"y", L"width", L"height", L"xlink:href", L"transform"}),
                    m_attributes, false);
    m_tree.swap(tree);
    return true;
}

void CCFFImageItemWriter::refreshAttributes()
{
    const std::wstring id = ValueOf(m_attributes, L"id");
    // Keeps both values set during conversion while rebuilding the rest from the native
    // attributes.
    const std::wstring href = ValueOf(m_attributes, L"xlink:href");
    m_attributes = nativeAttributes;
    m_attributes[L"id"] = id;
    m_attributes[L"xlink:href"] = href;
}

// ---- page backgrounds ---------------------------------------------------------------------------------------------

CCFFBGImageWriter::CCFFBGImageWriter() = default;

CCFFBGImageWriter::~CCFFBGImageWriter()
{
    pageId.clear();
}

bool CCFFBGImageWriter::convertFromNative()
{
    return CFFTraced("CCFFBGImageWriter", "convertFromNative", [&] {
        // With pageId "page0.svg" the name is "page0.svg_BG_Image.png" and the href is
        // "images/page0.svg_BG_Image.png", matching the ref the page gave its element entry.
        const std::wstring name = pageId + L"_BG_Image.png";
        const std::wstring href = L"images/" + name;
        const std::wstring type = native(L"bg-type");
        const std::wstring image = toPackagePath(native(L"bg-image"));
        const std::wstring image2 = toPackagePath(native(L"bg-image2"));
        const CCFFDocumentWriter& document = CFFDocumentOf(*this);
        const KEXAttributeMap size = {{L"imageWidth", document.m_width}, {L"imageHeight", document.m_height}};
        CCFFWriterFactory& factory = CFFWriterFactory();
        // Two images are lined up side by side in one generated file at the document size.
        if (!image.empty() && !image2.empty()) {
            registerLineupImagesCreator(&factory, this, name, size, {image, image2});
        } else if (image.empty()) {
            if (type.empty()) {
                throw std::runtime_error("bgimage convert error");
            }
            registerPatternImageCreator(&factory, this, name, size, document.m_screenCount, type);
        } else if (document.m_screenCount == 2) {
            registerLineupImagesCreator(&factory, this, name, size, {image, image});
        } else if (factory.m_converter) {
            factory.m_converter->addCopyFile(image, href);
        }
        // The attributes are set in every branch, even when the image file is made later by a
        // registered creator.
        m_attributes[L"id"] = name;
        m_attributes[L"x"] = L"0";
        m_attributes[L"y"] = L"0";
        m_attributes[L"width"] = document.m_width;
        m_attributes[L"height"] = document.m_height;
        m_attributes[L"xlink:href"] = href;
        return true;
    });
}

bool CCFFBGImageWriter::generate()
{
    return generateElement(L"svg:image", {L"id", L"xlink:href", L"x", L"y", L"width", L"height", L"transform"});
}

void CCFFBGImageWriter::onFileCreated(CFileCreator* creator)
{
    if (creator) {
        // Attributes reported by the file creator are merged over those set during conversion; a
        // null creator changes nothing.
        mergeAttributes(m_attributes, creator->resultAttributes);
    }
}

CCFFBGRectWriter::CCFFBGRectWriter() = default;

CCFFBGRectWriter::~CCFFBGRectWriter()
{
    pageId.clear();
}

bool CCFFBGRectWriter::convertFromNative()
{
    return CFFTraced("CCFFBGRectWriter", "convertFromNative", [&] {
        const CCFFDocumentWriter& document = CFFDocumentOf(*this);
        // A native page without a colour has the native default.
        const std::wstring given = native(L"bg-color");
        const std::wstring color = given.empty() ? L"#FFFFFFFF" : given;
        // This id equals the ref that CCFFPageWriter::convertFromNative gave the page's element
        // entry.
        m_attributes[L"id"] = pageId + L"_BG_Rect";
        m_attributes[L"x"] = L"0";
        m_attributes[L"y"] = L"0";
        m_attributes[L"width"] = document.m_width;
        m_attributes[L"height"] = document.m_height;
        // "none" has no alpha digits to remove.
        m_attributes[L"fill"] = color == L"none" ? color : removeAlphaFromColor(color);
        return true;
    });
}

bool CCFFBGRectWriter::generate()
{
    // Keys missing from the attributes, such as the stroke ones here, are written with empty
    // defaults.
    return generateElement(L"svg:rect", {L"id", L"x", L"y", L"width", L"height", L"fill", L"fill-opacity",
                                         L"stroke", L"stroke-opacity", L"stroke-width", L"stroke-dasharray",
                                         L"stroke-linecap", L"stroke-linejoin", L"transform"});
}
