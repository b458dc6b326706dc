// The writers of a .kwf2 save: the native document becomes at most 20 SVG page files, each with a white
// background picture and at most 2250 ungrouped shapes. A group writes no element: its rotation is pushed into
// its members. Texts, links and videos have no place in a page file.
//
//   slw:polyline  -> polyline (one per piece when a long stroke is cut)
//   slw:image     -> image (the picture copied into the package under a unique name, within the budgets)
//   slw:ellipse   -> ellipse
//   slw:line      -> line
//   slw:rectangle -> rect
//   slw:triangle  -> polygon
//   slw:text      -> nothing (it only takes part in its group's box)
//   slw:g         -> its members
#pragma once

#include "board/engine/FileCreator.h"
#include "board/engine/XMLFactory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKWF2GroupWriter;
class CKWF2BGImageWriter;

class CKWF2DocumentWriter : public CXMLDocument {
  public:
    bool readerToWriter(CXMLDocument* source) override;
    // The size and screen number, then the first 20 pages.
    bool convertFromNative() override;
    // "root" holding one "svg" tree per page.
    bool generate() override;
    void clear() override;

    KEXAttributeMap m_sourceAttributes;
    std::uint64_t m_imagePixelTotal = 0;
    std::uint64_t m_imageByteTotal = 0; // bytes of the picture copies the package takes
    std::vector<std::wstring> m_imageNames; // picture file names given out in the package, in order
};

class CKWF2PageWriter : public CXMLPage {
  public:
    bool readerToWriter(CXMLPage* source) override;
    // Names the page file, puts the background first and converts at most 2250 counted shapes.
    bool convertFromNative() override;
    bool generate() override;

    // "item00001", "item00002", ... in the page's conversion order.
    std::wstring nextItemId();
    std::vector<std::shared_ptr<CKWF2GroupWriter>> getGroupWriters() const { return m_groupWriters; }

    static constexpr int kMaxShapes = 2250;

    KEXAttributeMap m_sourceAttributes;
    std::uint64_t m_imagePixelTotal = 0;
    std::int32_t m_imageCount = 0;
    std::int32_t m_shapeCount = 0; // items counted toward kMaxShapes; dropped items give theirs back
    std::wstring m_fileName;
    std::uint32_t m_itemCounter = 0;
    std::uint32_t m_backgroundCounter = 0;
    std::vector<std::shared_ptr<CKWF2GroupWriter>> m_groupWriters; // groups standing directly on the page

  private:
    size_t m_convertedItems = 0; // the items convertFromNative reached; generate goes no further
};

class CKWF2GroupWriter : public CXMLGroup {
  public:
    bool parse(CXMLPage* owner, const KEXElement& element) override;
    bool readerToWriter(CXMLPageItem* source) override;
    bool convertToNative() override;
    // Nested groups first, then the group's rotation into every shape below it, about the centre of their box.
    bool convertFromNative() override;
    bool generate() override;
    virtual bool setSourceGroup(CXMLGroup* source);

    KEXAttributeMap m_sourceAttributes;
    KEXAttributeMap m_recordedBox; // a nested group's box and transform, for the group around it
};

// Every shape below the group, nested groups replaced by their shapes, in document order.
std::vector<std::shared_ptr<CXMLPageItem>> collectGroupShapes(CXMLGroup* group);

class CKWF2ShapeWriter : public CXMLShape {
  public:
    bool parse(CXMLPage* owner, const KEXElement& element) override;
    bool readerToWriter(CXMLPageItem* source) override;
    bool convertToNative() override;
    bool convertFromNative() override;
    bool generate() override;
    // Pushes an enclosing group's rotation (a rotation text) about its centre ("x", "y") into the element. The
    // base moves an element with x, y, width and height.
    virtual bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter);
    // "x", "y", "width", "height" before the element's own rotation and "transform" its angle in degrees; a kind
    // may add the "circumscribed*" box that holds it with its stroke.
    virtual KEXAttributeMap getBounds();

    KEXAttributeMap m_sourceAttributes;

  protected:
    CKWF2PageWriter* page() const;
    std::wstring source(const wchar_t* key);
    // The element from the output attributes in the given order, empty values left out.
    void buildElement(const wchar_t* name, std::initializer_list<const wchar_t*> keys);
};

class CKWF2BGImageWriter : public CKWF2ShapeWriter, public CFileCreatorDelegate {
  public:
    bool convertFromNative() override;
    bool generate() override;
    void onFileCreated(CFileCreator* creator) override;

    std::wstring m_pageFileName;
};

class CKWF2PolyLineWriter : public CKWF2ShapeWriter {
  public:
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter) override;
    KEXAttributeMap getBounds() override;

    bool m_divided = false;
    std::int32_t m_pieceCount = 0;
    std::int32_t m_firstPoint = 0;
    std::int32_t m_pointCount = 0;
};

class CKWF2ImageWriter : public CKWF2ShapeWriter {
  public:
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter) override;
    KEXAttributeMap getBounds() override;

    static constexpr std::int32_t kMaxPagePictures = 20;
    static constexpr std::uint64_t kMaxPagePixels = 4147200;
    static constexpr std::uint64_t kMaxDocumentPixels = 82944000;
    // Every use of a picture is a copy of its file: the copies' bytes have a budget of their own, as large as the
    // pixel budget's raw pictures, since a small picture's file may carry any amount of other data.
    static constexpr std::uint64_t kMaxDocumentPictureBytes = kMaxDocumentPixels * 4;

    bool m_accepted = false;
    std::uint32_t m_pixelWidth = 0;
    std::uint32_t m_pixelHeight = 0;
    std::wstring m_frameX;
    std::wstring m_frameY;
};

class CKWF2CircleWriter : public CKWF2ShapeWriter {
  public:
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter) override;
    KEXAttributeMap getBounds() override;
};

class CKWF2LineWriter : public CKWF2ShapeWriter {
  public:
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter) override;
    KEXAttributeMap getBounds() override;
};

class CKWF2RectWriter : public CKWF2ShapeWriter {
  public:
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter) override;
};

class CKWF2PolygonWriter : public CKWF2ShapeWriter {
  public:
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter) override;
    KEXAttributeMap getBounds() override;
    // The three corners of the box's isosceles triangle, apex up for exactly "upper", else down.
    std::wstring trianglePoints(const std::wstring& x, const std::wstring& y, const std::wstring& width,
                                const std::wstring& height, const std::wstring& type);
    // The box that holds the triangle with its stroke's mitres (stroke at least 10).
    KEXAttributeMap strokedTriangleBox(const KEXAttributeMap& box, double strokeWidth) const;

    bool isUpper = true;
    KEXAttributeMap strokedBox;
};

// Takes part in its group's box; writes nothing and counts toward nothing.
class CKWF2TextWriter : public CKWF2ShapeWriter {
  public:
    bool convertFromNative() override;
    bool generate() override;
};

class CKWF2WriterFactory : public CXMLWriterFactory {
  public:
    CXMLDocument* newDocumentWriter() override;
    CXMLPage* newPageWriter() override;
    // The writer of a native item by its element name; groups with their members, long strokes as pieces; other
    // names give none.
    bool createShape(CXMLPage* pageWriter, const std::shared_ptr<CXMLPageItem>& source,
                     std::shared_ptr<CXMLPageItem>& out) override;
    virtual CKWF2BGImageWriter* newBGImageWriter();
    // The page's background id into the package's next free "bgInfoPage_NNN".
    void registerIDTextfileCreator(CKWF2BGImageWriter* owner, const std::wstring& idText);
};
