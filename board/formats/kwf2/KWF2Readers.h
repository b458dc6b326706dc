// Readers of .kwf2 pages: every child of a page's "svg" element named "polyline", "line", "polygon", "rect",
// "ellipse" or "image" becomes one native item; everything else on a page is passed over. The first page file
// also gives the document's version and page size.
#pragma once

#include "board/engine/FileCreator.h"
#include "board/engine/XMLFactory.h"
#include "board/formats/kwf/KWFReaders.h"

#include <memory>
#include <string>

class CKWF2DocumentReader : public CKWFDocumentReader {
  public:
    // The first page's "width" and "height" without a "pt" suffix (other units stay in the text); false when
    // either is missing or empty.
    bool setPageSize(const KEXTree& svg) override;
};

class CKWF2PageReader : public CXMLPage, public CFileCreatorDelegate {
  public:
    // Every child of the page's "svg" element through the factory's parsePageItem.
    bool parse(CXMLDocument* owner, const KEXTree& source) override;
    // "bg-color" and the items; "bg-image" comes later from the background's file creator.
    bool convertToNative() override;
    void onFileCreated(CFileCreator* creator) override;
};

// Base of the six shape readers: the element's attributes, taken as they are.
class CKWF2ShapeReader : public CXMLShape {
  public:
    void clear() override;
    // False ("attribute not exists" logged) for an element without attributes.
    bool parse(CXMLPage* owner, const KEXElement& element) override;
    bool convertToNative() override { return true; }

    KEXAttributeMap svgAttributes;

  protected:
    // The attribute's value, empty when the element has none.
    std::wstring svg(const wchar_t* name) const;
    // Runs the conversion; an exception is logged and gives false.
    bool guarded(const char* cls, bool (CKWF2ShapeReader::*convert)());
};

class CKWF2PolyLineReader : public CKWF2ShapeReader {
  public:
    bool convertToNative() override;
    bool convert();
};

class CKWF2LineReader : public CKWF2ShapeReader {
  public:
    bool convertToNative() override;
    bool convert();
};

// "polygon": the triangle that fills the points' box; fewer than three points give no item.
class CKWF2TriangleReader : public CKWF2ShapeReader {
  public:
    bool convertToNative() override;
    bool convert();
};

class CKWF2RectReader : public CKWF2ShapeReader {
  public:
    bool convertToNative() override;
    bool convert();
};

class CKWF2CircleReader : public CKWF2ShapeReader {
  public:
    bool convertToNative() override;
    bool convert();
};

// A picture item, or the page background for an id beginning "background".
class CKWF2ImageReader : public CKWF2ShapeReader {
  public:
    bool convertToNative() override;
    bool convert();
};

class CKWF2ReaderFactory : public CXMLReaderFactory {
  public:
    CXMLDocument* newDocumentReader() override;
    CXMLPage* newPageReader() override;
    // A reader for the six element names, compared exactly; nothing for every other child.
    bool createShape(CXMLPage* owner, const KEXElement& element, std::shared_ptr<CXMLPageItem>& out) override;
    // A page background drawn from the package's picture `imagePath`; the item's page is told the file's name.
    void registerFixedImageCreator(CXMLPageItem* item, const std::wstring& imagePath,
                                   const KEXAttributeMap& sizeAttributes, const KEXAttributeMap& placementAttributes);
};
