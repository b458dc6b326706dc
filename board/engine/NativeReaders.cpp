/*
 * Turns a parsed native tree into reader objects. The document reader hands each "slw:page" child
 * of the "slw" root to the registered factory, and the page reader passes every one of its
 * children back to that factory. createShape makes a group reader for "slw:g", a shape reader for
 * the native shape names and nothing for any other key; group readers recurse through the same
 * factory. Each reader stores its name and attribute map. Document and page readers log and
 * rethrow, while shape and group readers report false, which createShape turns into an exception.
 */
#include "board/engine/NativeReaders.h"

#include "board/engine/KEXLog.h"

#include <stdexcept>

namespace {

// The readers call back through the engine's registered factory, so this throws when that factory
// is not the native one.
CNativeReaderFactory& Factory()
{
    auto* factory = dynamic_cast<CNativeReaderFactory*>(KEXGetReaderFactory());
    if (!factory) {
        throw std::runtime_error("no native reader factory");
    }
    return *factory;
}

bool IsShapeName(const std::wstring& name)
{
    static const wchar_t* const kNames[] = {L"slw:polyline", L"slw:rectangle", L"slw:ellipse",
                                            L"slw:line",     L"slw:triangle",  L"slw:image",
                                            L"slw:text",     L"slw:link",      L"slw:video"};
    for (const wchar_t* n : kNames) {
        if (name == n) {
            return true;
        }
    }
    return false;
}

} // namespace

CXMLDocument* CNativeReaderFactory::newDocumentReader()
{
    return new CNativeDocumentReader();
}

CXMLPage* CNativeReaderFactory::newPageReader()
{
    return new CNativePageReader();
}

bool CNativeReaderFactory::createShape(CXMLPage* owner, const KEXElement& element, std::shared_ptr<CXMLPageItem>& out)
{
    try {
        std::shared_ptr<CXMLShape> reader;
        if (element.first == L"slw:g") {
            reader = std::make_shared<CNativeGroupReader>();
        } else if (IsShapeName(element.first)) {
            reader = std::make_shared<CNativeShapeReader>();
        } else {
            return true; // "<xmlattr>", a nested page, any other name: skipped with its subtree
        }
        reader->m_owner = owner;
        if (!reader->parse(owner, element)) {
            throw std::runtime_error("shape parse error");
        }
        out = reader;
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE(boost::format("%1%::%2%()") % "CNativeReaderFactory" % "createShape");
        KEX_TRACE_ERROR("CNativeReaderFactory::createShape", e);
        throw;
    }
}

bool CNativeDocumentReader::parse(const KEXTree& source)
{
    try {
        // A null separator keeps the key whole instead of splitting it at dots; a missing root
        // throws.
        const KEXTree& slw = source.get_child(KEXTree::path_type(L"slw", L'\0'));
        for (const auto& child : slw) {
            // Only page children are parsed here; the root's attributes are read after all pages.
            if (child.first == L"slw:page" && !Factory().parsePage(this, child.second)) {
                throw std::runtime_error("parsePage error");
            }
        }
        m_attributes = attributesToMap(slw);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CNativeDocumentReader::parse", e);
        throw;
    }
}

bool CNativePageReader::parse(CXMLDocument*, const KEXTree& source)
{
    for (const auto& child : source) {
        if (!Factory().parsePageItem(static_cast<CXMLPage*>(this), child)) {
            throw std::runtime_error("parsePageItem error");
        }
    }
    m_attributes = attributesToMap(source);
    return true;
}

bool CNativeShapeReader::parse(CXMLPage*, const KEXElement& element)
{
    try {
        m_elementName = element.first;
        m_attributes = attributesToMap(element.second);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CNativeShapeReader::parse", e);
        // Reported as false, not rethrown: createShape throws on its behalf.
        return false;
    }
}

bool CNativeGroupReader::parse(CXMLPage*, const KEXElement& element)
{
    try {
        for (const auto& child : element.second) {
            // A false result from the factory for any member fails the whole group.
            if (!Factory().parsePageItem(static_cast<CXMLGroup*>(this), child)) {
                throw std::runtime_error("parsePageItem error");
            }
        }
        m_elementName = element.first;
        m_attributes = attributesToMap(element.second);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CNativeGroupReader::parse", e);
        return false;
    }
}
