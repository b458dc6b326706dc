// The writing side of .iwb packages. The writer factory builds one document writer, one page writer per page
// and one writer per native item; convertFromNative then turns native attributes into package attributes and
// hands out the ids, and generate builds the package document's tree:
//
//   iwb (version, namespaces)
//     svg:svg viewbox          svg:pageset        svg:page id width height: background, then the shapes
//     element ref ...          one per root entry: page backgrounds and the shapes' extra properties
//     group                    one per top-level group: an "element" with "ref" per leaf shape
//
// Shapes are "annotation.N" (counted from 1 across all pages), pages "pageN.svg", backgrounds
// "pageN.svg_BG_Image.png" or "pageN.svg_BG_Rect", text spans "paragraph.N" within their text area.
#pragma once

#include "board/engine/FileCreator.h"
#include "board/engine/XMLFactory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCFFDocumentWriter;
class CCFFPageWriter;
class CCFFElementWriter;
class CCFFGroupWriter;
class CCFFTspanWriter;
class CCFFTextAreaItemWriter;
class CCFFShapeWriter;
class CCFFImageItemWriter;
class CCFFBGImageWriter;
class CCFFBGRectWriter;

// The namespaces of the package document.
extern const wchar_t* const kIWBNamespace;
extern const wchar_t* const kSVGNamespace;
extern const wchar_t* const kXLinkNamespace;

class CCFFWriterFactory : public CXMLWriterFactory {
  public:
    CXMLDocument* newDocumentWriter() override;
    CXMLPage* newPageWriter() override;
    // The writer of a native item chosen by its element name; an unknown name gives none (the item is left
    // out). A group's leaf shapes, however deeply nested, become items of the page before the top-level group.
    bool createShape(CXMLPage* pageWriter, const std::shared_ptr<CXMLPageItem>& source,
                     std::shared_ptr<CXMLPageItem>& out) override;
    // Each returns a new writer in its cleared state; the caller owns it.
    virtual CCFFElementWriter* newElementWriter();
    virtual CCFFTspanWriter* newTspanWriter();
    virtual CCFFTextAreaItemWriter* newTextAreaItemWriter();
    virtual CCFFBGImageWriter* newBGImageWriter();
    virtual CCFFBGRectWriter* newBGRectWriter();
    virtual CCFFImageItemWriter* newImageItemWriter();
    // True when the page has a background picture or a pattern ("bg-image" or "bg-type" not empty).
    virtual bool hasBackgroundImage(const KEXAttributeMap& pageAttributes);

  protected:
    // The writer of one leaf item kind ("slw:polyline", "slw:text", ...), or none for a kind without one.
    virtual std::shared_ptr<CCFFShapeWriter> newShapeWriter(const std::wstring& nativeName);
};

// The running save's writer factory; throws when none is installed or it is not the package's.
CCFFWriterFactory& CFFWriterFactory();
// The document writer that an item's page writer belongs to; throws when the chain is broken.
CCFFDocumentWriter& CFFDocumentOf(const CXMLPageItem& item);

class CCFFDocumentWriter : public CXMLDocument {
  public:
    CCFFDocumentWriter();
    ~CCFFDocumentWriter() override;

    bool parse(const KEXTree& source) override;
    bool readerToWriter(CXMLDocument* source) override;
    bool convertToNative() override;
    bool convertFromNative() override;
    bool generate() override;
    void clear() override;

    void addElement(std::shared_ptr<CCFFElementWriter> element);
    // "annotation." and the next running number (annotation.1 first).
    std::wstring nextAnnotationId();

    KEXAttributeMap documentAttributes;
    std::int32_t annotationCounter = 0;
    std::vector<std::shared_ptr<CCFFElementWriter>> elementWriters;
    std::vector<std::shared_ptr<CCFFGroupWriter>> groupWriters;
};

class CCFFPageWriter : public CXMLPage {
  public:
    CCFFPageWriter();
    ~CCFFPageWriter() override;

    bool parse(CXMLDocument* owner, const KEXTree& source) override;
    bool readerToWriter(CXMLPage* source) override;
    bool convertToNative() override;
    // Gives the page its id, puts the background writer first, converts every item and registers the
    // background's root entry.
    bool convertFromNative() override;
    bool generate() override;
    void clear() override;

    KEXAttributeMap pageAttributes;
    std::wstring pageId;
};

// A root "element" entry: extra properties of the svg element whose id is `targetId`.
class CCFFElementWriter : public CXMLShape {
  public:
    CCFFElementWriter();
    ~CCFFElementWriter() override;

    void clear() override;
    bool convertFromNative() override;
    bool generate() override;

    std::wstring targetId;
    KEXAttributeMap elementAttributes;
};

// A native group: turns its leaf shapes by its rotation and writes the root "group" entry listing them.
class CCFFGroupWriter : public CXMLGroup {
  public:
    CCFFGroupWriter();
    ~CCFFGroupWriter() override;

    void clear() override;
    bool parse(CXMLPage* owner, const KEXElement& element) override;
    bool readerToWriter(CXMLPageItem* source) override;
    // Inner groups first, then every leaf shape turns about the centre of the leaves' united box.
    bool convertFromNative() override;
    bool generate() override;
    virtual bool readGroup(CXMLGroup* nativeGroup);
    virtual bool generateElement();
    // The members in order, nested groups replaced by their own leaves (depth first).
    std::vector<std::shared_ptr<CXMLPageItem>> leafShapes() const;

    KEXAttributeMap nativeAttributes;
};

// One span of a text area: "svg:tspan" with the text, "svg:tbreak" for a line break, nothing for no text.
// Its span map holds Unicode texts.
class CCFFTspanWriter : public CXMLShape {
  public:
    CCFFTspanWriter();
    ~CCFFTspanWriter() override;

    void clear() override;
    bool convertFromNative() override;
    bool generate() override;

    KEXAttributeMap spanAttributes;
    std::int32_t paragraphIndex = -1;
    std::wstring text;
};

// "svg:textarea" with its spans, from a native rich-text value.
class CCFFTextAreaItemWriter : public CXMLShape {
  public:
    CCFFTextAreaItemWriter();
    ~CCFFTextAreaItemWriter() override;

    void clear() override;
    bool convertFromNative() override;
    bool generate() override;
    void setNativeAttributes(const KEXAttributeMap& attributes);
    // The attributes again from `nativeAttributes`, keeping the id.
    void refreshAttributes();

    KEXAttributeMap nativeAttributes;
    std::wstring richText;
    std::vector<std::shared_ptr<CCFFTspanWriter>> tspanWriters;
};

// Base of the writers of native shapes: the native item's attributes, following an enclosing group's rotation,
// the box and id it reports to that group.
class CCFFShapeWriter : public CXMLShape {
  public:
    CCFFShapeWriter();
    ~CCFFShapeWriter() override;

    void clear() override;
    bool parse(CXMLPage* owner, const KEXElement& element) override;
    bool readerToWriter(CXMLPageItem* source) override;
    bool convertToNative() override;
    bool convertFromNative() override;
    bool generate() override;
    // Moves the written box so that its centre turns about the group centre by the group's angle, and adds
    // that angle to the written rotation (less 360 once when the sum exceeds 360).
    virtual bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter);
    // The written "x", "y", "width", "height" (empty where absent).
    virtual KEXAttributeMap boundingRect();
    virtual std::wstring elementId();

    // The native attribute, empty when absent.
    std::wstring native(const std::wstring& key) const;

    KEXAttributeMap nativeAttributes;

  protected:
    // The common end of generate: the element name and the listed attributes, empty ones left out.
    bool generateElement(const wchar_t* elementName, const std::vector<std::wstring>& keys);
};

// The picture of a link.
class CCFFImageItemWriter : public CXMLShape {
  public:
    CCFFImageItemWriter();
    ~CCFFImageItemWriter() override;

    void clear() override;
    bool convertFromNative() override;
    bool generate() override;
    // The attributes again from `nativeAttributes`, keeping the id and the href.
    void refreshAttributes();

    KEXAttributeMap nativeAttributes;
    std::wstring imagePath;
};

// A page background picture: copied, laid out from pictures or drawn from a pattern into images/.
class CCFFBGImageWriter : public CCFFShapeWriter, public CFileCreatorDelegate {
  public:
    CCFFBGImageWriter();
    ~CCFFBGImageWriter() override;

    bool convertFromNative() override;
    bool generate() override;
    void onFileCreated(CFileCreator* creator) override;

    std::wstring pageId;
};

// A plain page background colour.
class CCFFBGRectWriter : public CCFFShapeWriter {
  public:
    CCFFBGRectWriter();
    ~CCFFBGRectWriter() override;

    bool convertFromNative() override;
    bool generate() override;

    std::wstring pageId;
};
