/*
 * Keeps the running reader and writer factories in process-wide atomic pointers, and gives the
 * base order in which a conversion's objects are built. A reader factory makes a document reader,
 * parses it, then gives pages and their elements to format-specific readers. A writer factory
 * walks a reader document's pages and items and makes a matching writer for each. The base hooks
 * (newDocumentReader, newPageReader, newDocumentWriter, newPageWriter, createShape) return null or
 * false, so each create step throws unless a format overrides them. Each step logs a failure under
 * its own name and rethrows it unchanged.
 */
#include "board/engine/XMLFactory.h"

#include "board/engine/FileCreator.h"
#include "board/engine/KEXLog.h"

#include <atomic>
#include <stdexcept>

namespace {
// Atomic, so a lookup on one thread never sees a half-written pointer while another thread
// installs a factory.
std::atomic<CXMLReaderFactory*> g_readerFactory{nullptr};
std::atomic<CXMLWriterFactory*> g_writerFactory{nullptr};
} // namespace

CXMLReaderFactory* KEXGetReaderFactory()
{
    return g_readerFactory.load();
}

CXMLWriterFactory* KEXGetWriterFactory()
{
    return g_writerFactory.load();
}

void KEXSetReaderFactory(CXMLReaderFactory* factory)
{
    // exchange swaps in the new factory and hands back the old one in one step, so each old
    // pointer is returned to exactly one caller to delete; deleting null does nothing.
    delete g_readerFactory.exchange(factory);
}

void KEXSetWriterFactory(CXMLWriterFactory* factory)
{
    delete g_writerFactory.exchange(factory);
}

void deleteGlobalFactories()
{
    // Afterwards both getters return null until new factories are installed.
    delete g_readerFactory.exchange(nullptr);
    delete g_writerFactory.exchange(nullptr);
}

// ---- reader factory -----------------------------------------------------------------------------------------------

CXMLReaderFactory::CXMLReaderFactory() : m_drawnFiles(std::make_shared<CDrawnFileMemo>()) {}

CXMLReaderFactory::~CXMLReaderFactory()
{
    // The converter is not owned, so it is only forgotten, never deleted.
    m_converter = nullptr;
}

CXMLDocument* CXMLReaderFactory::createDocumentReader(const KEXTree& source)
{
    try {
        // The unique_ptr frees the reader if parsing fails or throws, so the caller only ever
        // receives a fully parsed document.
        std::unique_ptr<CXMLDocument> document(newDocumentReader());
        if (!document || !document->parse(source)) {
            throw std::runtime_error("document parse error");
        }
        return document.release();
    } catch (const std::exception& e) {
        // Logged with this step's name, then rethrown for the caller to handle.
        KEX_TRACE_ERROR("createDocumentReader", e);
        throw;
    }
}

bool CXMLReaderFactory::parsePage(CXMLDocument* document, const KEXTree& pageTree)
{
    // newParsedPage throws instead of returning null, so reaching addPage means the page parsed.
    document->addPage(newParsedPage(document, pageTree));
    return true;
}

std::shared_ptr<CXMLPage> CXMLReaderFactory::newParsedPage(CXMLDocument* document, const KEXTree& pageTree)
{
    try {
        std::shared_ptr<CXMLPage> page(newPageReader());
        if (!page) {
            throw std::runtime_error("page parse error");
        }
        // The owner is set before parse, so code in the page's parse that reads m_owner already
        // sees the document.
        page->m_owner = document;
        if (!page->parse(document, pageTree)) {
            throw std::runtime_error("page parse error");
        }
        return page;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("parsePage", e);
        throw;
    }
}

bool CXMLReaderFactory::parsePageItem(CXMLGroup* group, const KEXElement& element)
{
    try {
        std::shared_ptr<CXMLPageItem> out;
        // A group's members take the group's page as their owner, not the group.
        if (!createShape(group->m_owner, element, out)) {
            throw std::runtime_error("shape parse error");
        }
        // createShape may succeed with an empty out; the element is then skipped and the call
        // still returns true.
        if (out) {
            group->addItem(out);
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("parsePageItem", e);
        throw;
    }
}

bool CXMLReaderFactory::parsePageItem(CXMLPage* page, const KEXElement& element)
{
    try {
        std::shared_ptr<CXMLPageItem> out;
        if (!createShape(page, element, out)) {
            throw std::runtime_error("shape parse error");
        }
        if (out) {
            page->addItem(out);
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("parsePageItem", e);
        throw;
    }
}

CXMLDocument* CXMLReaderFactory::newDocumentReader()
{
    // With this base version, createDocumentReader always throws "document parse error".
    return nullptr;
}

CXMLPage* CXMLReaderFactory::newPageReader()
{
    return nullptr;
}

bool CXMLReaderFactory::createShape(CXMLPage*, const KEXElement&, std::shared_ptr<CXMLPageItem>&)
{
    // With this base version, every element throws "shape parse error".
    return false;
}

// ---- writer factory -----------------------------------------------------------------------------------------------

CXMLWriterFactory::~CXMLWriterFactory()
{
    m_converter = nullptr;
}

CXMLDocument* CXMLWriterFactory::createDocumentWriter(CXMLDocument* source)
{
    try {
        std::unique_ptr<CXMLDocument> writer(newDocumentWriter());
        if (!writer) {
            throw std::runtime_error("document generate error");
        }
        // The loop works on a local copy of the page list, so changes to source->m_pages during
        // generation do not disturb it.
        const std::vector<std::shared_ptr<CXMLPage>> pages = source->m_pages;
        for (const auto& page : pages) {
            if (!generatePage(writer.get(), page.get())) {
                throw std::runtime_error("page generate error");
            }
        }
        // Document-level copying runs only after every page has been added, so it sees the
        // writer's full page list.
        if (!writer->readerToWriter(source)) {
            throw std::runtime_error("document generate error");
        }
        return writer.release();
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("createDocumentWriter", e);
        throw;
    }
}

bool CXMLWriterFactory::generatePage(CXMLDocument* writer, CXMLPage* source)
{
    try {
        std::shared_ptr<CXMLPage> page(newPageWriter());
        if (!page) {
            throw std::runtime_error("page generate error");
        }
        page->m_owner = writer;
        const std::vector<std::shared_ptr<CXMLPageItem>> items = source->m_items;
        for (const auto& item : items) {
            std::shared_ptr<CXMLPageItem> out;
            if (!createShape(page.get(), item, out)) {
                throw std::runtime_error("shape generate error");
            }
            if (out) {
                page->addItem(out);
            }
        }
        // The base CXMLPage::readerToWriter returns false, so a format's page writer must override
        // it.
        if (!page->readerToWriter(source)) {
            throw std::runtime_error("page generate error");
        }
        // A page is added only once it is complete; if a step throws, the shared_ptr frees it and
        // the writer stays unchanged.
        writer->addPage(page);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("generatePage", e);
        throw;
    }
}

CXMLDocument* CXMLWriterFactory::newDocumentWriter()
{
    return nullptr;
}

CXMLPage* CXMLWriterFactory::newPageWriter()
{
    return nullptr;
}

bool CXMLWriterFactory::createShape(CXMLPage*, const std::shared_ptr<CXMLPageItem>&, std::shared_ptr<CXMLPageItem>&)
{
    return false;
}
