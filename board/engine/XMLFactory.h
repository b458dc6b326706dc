// The factories that drive the conversion object model: a format's reader factory says which reader class
// stands for which page or element of its source tree, its writer factory which writer stands for which item;
// the base classes fix the order in which objects are made, filled and linked.
#pragma once

#include "board/engine/BaseConverter.h"
#include "board/engine/XMLModel.h"

#include <memory>

class CDrawnFileMemo;

class CXMLReaderFactory {
  public:
    CXMLReaderFactory();
    virtual ~CXMLReaderFactory();
    CXMLReaderFactory(const CXMLReaderFactory&) = delete;
    CXMLReaderFactory& operator=(const CXMLReaderFactory&) = delete;

    // New document reader filled from the source tree (the caller owns it); throws "document parse error".
    virtual CXMLDocument* createDocumentReader(const KEXTree& source);
    // A new page reader of the document; throws "page parse error".
    virtual bool parsePage(CXMLDocument* document, const KEXTree& pageTree);
    // parsePage's reader of the page, owned by `document` but not added to it; the same errors.
    std::shared_ptr<CXMLPage> newParsedPage(CXMLDocument* document, const KEXTree& pageTree);
    // One element into a group (the new item's owner is the group's page) or into a page; "shape parse error".
    virtual bool parsePageItem(CXMLGroup* group, const KEXElement& element);
    virtual bool parsePageItem(CXMLPage* page, const KEXElement& element);
    virtual CXMLDocument* newDocumentReader();
    virtual CXMLPage* newPageReader();
    // The reader for one element, or an empty `out` to skip it.
    virtual bool createShape(CXMLPage* owner, const KEXElement& element, std::shared_ptr<CXMLPageItem>& out);

    // Hands a deferred file creator to the running converter; dropped when there is none. The creators of one
    // reader factory share one memo of drawn pictures, so equal pictures of a load are drawn once.
    template <class Creator> void registerFileCreator(std::shared_ptr<Creator> creator)
    {
        if (m_converter) {
            if constexpr (requires { creator->memo = m_drawnFiles; }) {
                creator->memo = m_drawnFiles;
            }
            m_converter->addFileCreator(std::move(creator));
        }
    }

    CBaseConverter* m_converter = nullptr; // not owned

  private:
    // Made with the factory: pages may convert, and register creators, on several threads at once.
    std::shared_ptr<CDrawnFileMemo> m_drawnFiles;
};

class CXMLWriterFactory {
  public:
    CXMLWriterFactory() = default;
    virtual ~CXMLWriterFactory();
    CXMLWriterFactory(const CXMLWriterFactory&) = delete;
    CXMLWriterFactory& operator=(const CXMLWriterFactory&) = delete;

    // New document writer built from the reader side (the caller owns it); throws "page generate error" or
    // "document generate error".
    virtual CXMLDocument* createDocumentWriter(CXMLDocument* source);
    virtual bool generatePage(CXMLDocument* writer, CXMLPage* source);
    virtual CXMLDocument* newDocumentWriter();
    virtual CXMLPage* newPageWriter();
    // The writer for one source item, or an empty `out` to drop it.
    virtual bool createShape(CXMLPage* pageWriter, const std::shared_ptr<CXMLPageItem>& source,
                             std::shared_ptr<CXMLPageItem>& out);

    template <class Creator> void registerFileCreator(std::shared_ptr<Creator> creator)
    {
        if (m_converter) {
            m_converter->addFileCreator(std::move(creator));
        }
    }

    CBaseConverter* m_converter = nullptr; // not owned
};

// The factories of the running conversion step (owned here; null between conversions).
CXMLReaderFactory* KEXGetReaderFactory();
CXMLWriterFactory* KEXGetWriterFactory();
// Installs a factory, deleting the one installed before.
void KEXSetReaderFactory(CXMLReaderFactory* factory);
void KEXSetWriterFactory(CXMLWriterFactory* factory);
// Deletes both factories and clears the pointers.
void deleteGlobalFactories();
