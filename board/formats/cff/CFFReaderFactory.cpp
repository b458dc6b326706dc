/*
 * Builds the CFF reader objects and wires them into pages, groups and links. parseIwb collects the
 * package's element entries and groups on the document reader. parsePageItem then makes a shape
 * reader for each recognised page child, pairs it with the first entry whose ref equals the
 * shape's id, and puts it in the first group listing its grouping id or else directly on the page.
 * Entries and groups therefore have to be parsed before page items for pairing and grouping to
 * find them. The element, group and shape readers keep attributes as string maps, and iwbAttribute
 * reads the paired entry's map.
 */
#include "board/formats/cff/CFFReaderFactory.h"

#include "board/engine/KEXLog.h"
#include "board/formats/cff/CFFDocumentReader.h"
#include "board/formats/cff/CFFLineReaders.h"
#include "board/formats/cff/CFFLinkReaders.h"
#include "board/formats/cff/CFFMediaReaders.h"
#include "board/formats/cff/CFFShapeReaders.h"
#include "board/formats/cff/CFFTextReaders.h"
#include "board/formats/cff/CFFTransforms.h"

#include <boost/format.hpp>
#include <stdexcept>

namespace {

std::string Method(const char* className, const char* method)
{
    return (boost::format("%1%::%2%()") % className % method).str();
}

std::wstring Lookup(const KEXAttributeMap& map, const wchar_t* key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::wstring() : it->second;
}

// The reader of a page child by its exact name; null for names no reader takes.
std::shared_ptr<CCFFShapeReader> NewItemReader(const std::wstring& name)
{
    if (name == L"svg:rect") {
        return std::make_shared<CCFFRectReader>();
    }
    if (name == L"svg:polyline") {
        return std::make_shared<CCFFPolyLineReader>();
    }
    if (name == L"svg:polygon") {
        return std::make_shared<CCFFPolygonReader>();
    }
    // Circles and ellipses share one reader; isCircle records which element it came from.
    if (name == L"svg:circle" || name == L"svg:ellipse") {
        auto reader = std::make_shared<CCFFCircleImageReader>();
        reader->isCircle = name == L"svg:circle";
        return reader;
    }
    if (name == L"svg:video") {
        return std::make_shared<CCFFVideoReader>();
    }
    if (name == L"svg:image") {
        return std::make_shared<CCFFImageReader>();
    }
    if (name == L"svg:line") {
        return std::make_shared<CCFFLineReader>();
    }
    if (name == L"svg:textarea") {
        return std::make_shared<CCFFTextAreaReader>();
    }
    if (name == L"svg:a") {
        return std::make_shared<CCFFLinkReader>();
    }
    // svg:g (with its contents), svg:text, svg:path, svg:switch and anything else: no reader.
    return nullptr;
}

// An item takes the first entry naming its id, however often the id repeats.
std::shared_ptr<CCFFElementReader> PairedEntry(CCFFDocumentReader& document, const std::wstring& id)
{
    // Entries are indexed by the id they name as they come, so pairing does not walk every entry per item.
    if (document.indexedEntries > document.elementReaders.size()) {
        // The entry list is shorter than what was indexed, so the index is rebuilt from the start.
        document.entriesByRef.clear();
        document.indexedEntries = 0;
    }
    // Only entries added since the last call are indexed, e.g. with 5 indexed and 8 present,
    // entries 5 to 7 are added.
    for (; document.indexedEntries < document.elementReaders.size(); ++document.indexedEntries) {
        const auto& entry = document.elementReaders[document.indexedEntries];
        // emplace keeps a key that is already there, so the first entry with a given ref is the
        // one found.
        document.entriesByRef.emplace(Lookup(entry->attributes, L"ref"), entry);
    }
    const auto named = document.entriesByRef.find(id);
    // Null when no entry names the id, which leaves the shape unpaired.
    return named == document.entriesByRef.end() ? nullptr : named->second;
}

} // namespace

// ---- factory --------------------------------------------------------------------------------------------------------

CXMLDocument* CCFFReaderFactory::newDocumentReader()
{
    return new CCFFDocumentReader();
}

CXMLPage* CCFFReaderFactory::newPageReader()
{
    return new CCFFPageReader();
}

bool CCFFReaderFactory::parseIwb(CCFFDocumentReader* document, const KEXElement& element)
{
    try {
        const std::wstring& name = element.first;
        // Prefixed and unprefixed names are both accepted; other document children are ignored and
        // still give true.
        if (name == L"iwb:element" || name == L"element") {
            auto entry = std::make_shared<CCFFElementReader>();
            // A failing entry is logged and rethrown below, so one bad entry fails the whole call.
            if (!entry->parse(nullptr, element)) {
                throw std::runtime_error("element parse error");
            }
            document->elementReaders.push_back(entry);
        } else if (name == L"iwb:group" || name == L"group") {
            auto group = std::make_shared<CCFFGroupReader>();
            if (!group->parse(nullptr, element)) {
                throw std::runtime_error("group parse error");
            }
            document->groupReaders.push_back(group);
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFReaderFactory", "parseIwb"), e);
        // Rethrown rather than turned into false, so the caller sees the exception itself.
        throw;
    }
}

bool CCFFReaderFactory::parsePageItem(CXMLPage* page, const KEXElement& element)
{
    try {
        std::shared_ptr<CCFFShapeReader> reader = NewItemReader(element.first);
        // Elements with no reader are skipped and reported as success.
        if (!reader) {
            return true;
        }
        // Owner and takeSourceTexts are set before parse, because parse reads takeSourceTexts.
        reader->m_owner = page;
        reader->takeSourceTexts = takeSourceTexts;
        if (!reader->parse(page, element)) {
            throw std::runtime_error("shape parse error");
        }
        // Without a CFF document as the page's owner, the item is neither paired nor grouped and
        // goes straight onto the page.
        auto* document = dynamic_cast<CCFFDocumentReader*>(page->m_owner);
        if (document) {
            // Pairing uses the shape's own id, while grouping below uses groupingId, which a link
            // may take from its nested item.
            reader->iwbElement = PairedEntry(*document, reader->svgAttribute(L"id"));
        }
        if (element.first == L"svg:rect") {
            // Only rectangles adjust the document size, and this runs after pairing, so the paired
            // entry is already set.
            reader->adjustDocumentSize();
        }
        if (document) {
            // The first group listing the item takes it, also from a later page: the group stands on the page of
            // its first member.
            const std::wstring id = reader->groupingId();
            for (const auto& group : document->groupReaders) {
                if (!group->hasRef(id)) {
                    continue;
                }
                // A group is added to a page only once, when its first member arrives; members met
                // on later pages still join it.
                if (!group->m_owner) {
                    page->addItem(group);
                    group->m_owner = page;
                }
                group->addItem(reader);
                // An item joins at most one group and is then not added to the page by itself.
                return true;
            }
        }
        page->addItem(reader);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFReaderFactory", "parsePageItem"), e);
        throw;
    }
}

bool CCFFReaderFactory::parseLinkItem(CCFFLinkReader* link, const KEXElement& element)
{
    try {
        if (element.first == L"svg:textarea") {
            // The item shares the link's owner page; a later text area replaces an earlier one on
            // the same link.
            auto item = std::make_shared<CCFFLinkTextAreaItemReader>();
            item->m_owner = link->m_owner;
            if (!item->parse(link->m_owner, element)) {
                throw std::runtime_error("textarea parse error");
            }
            link->textAreaItem = item;
        } else if (element.first == L"svg:image") {
            auto item = std::make_shared<CCFFLinkImageItemReader>();
            item->m_owner = link->m_owner;
            if (!item->parse(link->m_owner, element)) {
                throw std::runtime_error("image parse error");
            }
            link->imageItem = item;
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFReaderFactory", "parseLinkItem"), e);
        throw;
    }
}

bool CCFFReaderFactory::createTspan(CXMLPage* owner, const KEXElement& element, std::shared_ptr<CCFFTspanReader>& out)
{
    try {
        // svg:tbreak gets the same span reader; any other name leaves out untouched and returns
        // true.
        if (element.first == L"svg:tspan" || element.first == L"svg:tbreak") {
            auto span = std::make_shared<CCFFTspanReader>();
            // out is set before parse, so on a parse error the caller's pointer already holds the
            // span when the exception arrives.
            out = span;
            span->m_owner = owner;
            if (!span->parse(owner, element)) {
                throw std::runtime_error("tspan parse error");
            }
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFReaderFactory", "createTspan"), e);
        throw;
    }
}

// ---- element --------------------------------------------------------------------------------------------------------

void CCFFElementReader::clear()
{
    attributes.clear();
    CXMLPageItem::clear();
}

// Errors are logged and returned as false, unlike the factory methods, which rethrow.
bool CCFFElementReader::parse(CXMLPage*, const KEXElement& element)
{
    try {
        attributes = attributesToMap(element.second);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFElementReader", "parse"), e);
        return false;
    }
}

// ---- group ----------------------------------------------------------------------------------------------------------

CCFFGroupReader::~CCFFGroupReader()
{
    memberRefs.clear();
}

void CCFFGroupReader::clear()
{
    memberRefs.clear();
    CXMLGroup::clear();
}

bool CCFFGroupReader::parse(CXMLPage*, const KEXElement& element)
{
    try {
        // Only element children with a ref are listed; duplicate refs are kept.
        for (const auto& child : element.second) {
            if (child.first != L"iwb:element" && child.first != L"element") {
                continue;
            }
            const KEXAttributeMap attributes = attributesToMap(child.second);
            const auto ref = attributes.find(L"ref");
            if (ref != attributes.end()) {
                memberRefs.push_back(ref->second);
            }
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFGroupReader", "parse"), e);
        return false;
    }
}

// Members that are not shapes are skipped; the first shape that fails to convert stops the loop
// and the group returns false.
bool CCFFGroupReader::convertToNative()
{
    try {
        for (const auto& member : m_members) {
            auto* shape = dynamic_cast<CXMLShape*>(member.get());
            if (shape && !shape->convertToNative()) {
                throw std::runtime_error("shape convert error");
            }
        }
        m_elementName = L"slw:g";
        // The group gets the native rotation of an empty transform.
        m_attributes[L"transform"] = toNativeRotate(L"");
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFGroupReader", "convertToNative"), e);
        return false;
    }
}

bool CCFFGroupReader::hasRef(const std::wstring& id) const
{
    // Linear scan of the member refs, run for every group on each page item.
    for (const auto& ref : memberRefs) {
        if (ref == id) {
            return true;
        }
    }
    return false;
}

// ---- shape ----------------------------------------------------------------------------------------------------------

CCFFShapeReader::~CCFFShapeReader()
{
    // Runs this class's clear, which also releases the paired entry.
    CCFFShapeReader::clear();
}

void CCFFShapeReader::clear()
{
    svgAttributes.clear();
    iwbElement.reset();
    CXMLShape::clear();
}

bool CCFFShapeReader::parse(CXMLPage*, const KEXElement& element)
{
    try {
        // The tree is not const where it was made: its owner has handed it over (see takeSourceTexts).
        svgAttributes = takeSourceTexts ? takeAttributesToMap(const_cast<KEXTree&>(element.second))
                                        : attributesToMap(element.second);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFShapeReader", "parse"), e);
        return false;
    }
}

std::wstring CCFFShapeReader::groupingId() const
{
    // Shapes group by their own id; the link reader overrides this.
    return svgAttribute(L"id");
}

std::wstring CCFFShapeReader::svgAttribute(const wchar_t* name) const
{
    return Lookup(svgAttributes, name);
}

std::wstring CCFFShapeReader::iwbAttribute(const wchar_t* name) const
{
    // Empty when the shape has no paired entry, the same as for a missing attribute.
    return iwbElement ? Lookup(iwbElement->attributes, name) : std::wstring();
}
