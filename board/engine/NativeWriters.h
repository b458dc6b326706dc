// Writers of the native document XML: build the "slw" tree from a reader-side model, with each element's fixed
// attribute list, the root's defaults, empty values left out and items outside the vocabulary dropped. Each
// writer's tree moves into its parent's (an item's into its page's or group's, a page's into the document's):
// after the document writer is made, only its own tree holds the document.
#pragma once

#include "board/engine/XMLFactory.h"

// The W3C XML Schema instance namespace name that the root's "xmlns:slw" carries by default.
extern const wchar_t* const kXmlSchemaInstanceNamespace;

class CNativeWriterFactory : public CXMLWriterFactory {
  public:
    CXMLDocument* newDocumentWriter() override;
    CXMLPage* newPageWriter() override;
    bool createShape(CXMLPage* pageWriter, const std::shared_ptr<CXMLPageItem>& source,
                     std::shared_ptr<CXMLPageItem>& out) override;

    // Set by a caller that drops the reader side once the document writer is made: item writers then move the
    // source items' attribute texts into their trees instead of copying them (point lists are long).
    bool takeSourceTexts = false;
};

class CNativeDocumentWriter : public CXMLDocument {
  public:
    bool readerToWriter(CXMLDocument* source) override;
};

class CNativePageWriter : public CXMLPage {
  public:
    bool readerToWriter(CXMLPage* source) override;
};

// Base of the item writers: the element's name and attribute list, written from the source item's map.
class CNativeShapeWriter : public CXMLShape {
  public:
    bool readerToWriter(CXMLPageItem* source) override;

    bool takeSourceTexts = false; // readerToWriter empties the source's attribute texts it writes

  protected:
    virtual const wchar_t* elementName() const = 0;
    // The attribute names in the order they are written; `isNative` adds the dash, cap and line-end names.
    virtual const std::vector<std::wstring>& attributeNames(bool isNative) const = 0;
};

#define SLW_NATIVE_WRITER(Class)                                                                                       \
    class Class : public CNativeShapeWriter {                                                                          \
      protected:                                                                                                       \
        const wchar_t* elementName() const override;                                                                   \
        const std::vector<std::wstring>& attributeNames(bool isNative) const override;                                 \
    };

SLW_NATIVE_WRITER(CNativePolyLineWriter)
SLW_NATIVE_WRITER(CNativeLineWriter)
SLW_NATIVE_WRITER(CNativeEllipseWriter)
SLW_NATIVE_WRITER(CNativeRectWriter)
SLW_NATIVE_WRITER(CNativeTriangleWriter)
SLW_NATIVE_WRITER(CNativeImageWriter)
SLW_NATIVE_WRITER(CNativeTextWriter)
SLW_NATIVE_WRITER(CNativeLinkWriter)
SLW_NATIVE_WRITER(CNativeVideoWriter)

#undef SLW_NATIVE_WRITER

class CNativeGroupWriter : public CXMLGroup {
  public:
    bool readerToWriter(CXMLPageItem* source) override;
};
