// Readers of legacy .kwf pages: every SVG file of a package is a page whose shapes are all "path" elements; the
// kind of shape is inferred from the path's commands, and "image", "pattern" and "g" definitions are reached
// through "use" elements and pattern fills. The readers fill the native element names and attribute maps that the
// native writer factory turns into content.xml.
#pragma once

#include "board/engine/FileCreator.h"
#include "board/engine/XMLFactory.h"
#include "board/formats/kwf/SvgHelpers.h"

#include <memory>
#include <string>
#include <vector>

class CKWFDefImageReader;
class CKWFDefPatternReader;
class CKWFGroupReader;
class CKWFPathReader;
class CKWFPathAttributeReader;

class CKWFDocumentReader : public CXMLDocument {
  public:
    // Checks the root "svg" (attributes with a non-empty "version") and fixes the page size; false on any failure.
    bool parse(const KEXTree& source) override;
    // The native document is always 1280 x 800; `scale` follows the file's own "width" and "height".
    virtual bool setPageSize(const KEXTree& svg);
    // Empties the attributes, converts every page ("page convert error" when one gives false), then
    // setNativeAttributes.
    bool convertToNative() override;
    // Puts the document's own native attributes (for pages converted elsewhere).
    void setNativeAttributes();

    double scale = 0; // stroke widths are multiplied by it
};

class CKWFPageReader : public CXMLPage, public CFileCreatorDelegate {
  public:
    ~CKWFPageReader() override;

    // Reads the first "defs" and the first "g" of one file's "svg" element through the KWF reader factory.
    bool parse(CXMLDocument* owner, const KEXTree& source) override;
    bool convertToNative() override;
    void clear() override;
    void onFileCreated(CFileCreator* creator) override;

    std::vector<std::shared_ptr<CKWFDefImageReader>> imageDefs;
    std::vector<std::shared_ptr<CKWFDefPatternReader>> patternDefs;
    std::vector<std::shared_ptr<CKWFGroupReader>> groupDefs;
    // Copies of the image definitions, pattern ids applied; rebuilt by convertToNative.
    KEXAttributeList imageDefAttributes;
    // The attribute carrier waiting for the page's next shape.
    std::shared_ptr<CKWFPathAttributeReader> pendingCarrier;
};

// A "g" inside "defs": its paths become a native group wherever a "use" names it.
class CKWFGroupReader : public CXMLGroup {
  public:
    void clear() override;
    bool parse(CXMLPage* owner, const KEXElement& element) override;
    bool convertToNative() override;
    // A group of copies of this group's paths, for one "use" of it.
    std::shared_ptr<CKWFGroupReader> copyForUse() const;

    KEXAttributeMap svgAttributes;
    std::wstring groupTransform; // that of the "use" that placed the group
};

// Base of every shape reader: the path's style, first sub-path and transform.
class CKWFPathReader : public CXMLShape {
  public:
    void clear() override;
    bool parse(CXMLPage* owner, const KEXElement& element) override;
    // parse with the path's style already read.
    bool parseWithStyle(CXMLPage* owner, const KEXElement& element, KEXAttributeMap parsedStyle);
    bool convertToNative() override;
    // Moves the converted geometry by an enclosing group's transform about the group's centre.
    virtual bool applyGroupTransform(const std::wstring& groupTransform, KEXAttributeMap& centre);
    // A new reader of the same kind with the same style, geometry and transform.
    virtual std::shared_ptr<CKWFPathReader> clonePath() const = 0;

    // "style" as a map: blanks removed, ";"-separated "key:value" pieces, the first of a key wins.
    static KEXAttributeMap parseStyle(const KEXTree& element);
    // "NumM", "NumL", "NumC", "NumZ", "NumP" of the "d" up to its first "Z"; empty without "d".
    static KEXAttributeMap countPathCommands(const KEXTree& element);
    // The blank-separated number tokens of the first sub-path.
    static KWFTextList parsePathData(const KEXTree& element);
    // The same tokens packed in one list.
    static KWFTokenList parsePathTokens(const KEXTree& element);
    static std::wstring parseTransform(const KEXTree& element);
    // Takes the carrier's fill and stroke values where the shape has none; the fill stays only for "nonzero".
    void mergeCarrierStyle(const KEXAttributeMap& carrierStyle);
    void setBounds(KEXAttributeMap rect) { bounds = std::move(rect); }

    KEXAttributeMap style;
    KWFTokenList pathData;
    std::wstring transform;
    KEXAttributeMap bounds;

  protected:
    // The stroke scale of the page's document (1 outside a KWF document).
    double documentScale() const;
    template <class Reader> std::shared_ptr<CKWFPathReader> cloneAs() const
    {
        auto copy = std::make_shared<Reader>();
        copy->m_owner = m_owner;
        copy->style = style;
        copy->pathData = pathData;
        copy->transform = transform;
        return copy;
    }
};

// A near-invisible path whose geometry, transform and style gaps belong to the next shape.
class CKWFPathAttributeReader : public CKWFPathReader {
  public:
    std::shared_ptr<CKWFPathReader> clonePath() const override { return cloneAs<CKWFPathAttributeReader>(); }
};

class CKWFPolyLine : public CKWFPathReader {
  public:
    bool convertToNative() override;
    bool applyGroupTransform(const std::wstring& groupTransform, KEXAttributeMap& centre) override;
    std::shared_ptr<CKWFPathReader> clonePath() const override { return cloneAs<CKWFPolyLine>(); }
};

class CKWFLineReader : public CKWFPathReader {
  public:
    // A path with fewer than four numbers gives no item.
    bool convertToNative() override;
    bool applyGroupTransform(const std::wstring& groupTransform, KEXAttributeMap& centre) override;
    std::shared_ptr<CKWFPathReader> clonePath() const override { return cloneAs<CKWFLineReader>(); }
};

class CKWFRectangleAndImageReader : public CKWFPathReader {
  public:
    // A rectangle or square, a picture of a pattern fill, or a page background of a template picture.
    bool convertToNative() override;
    bool applyGroupTransform(const std::wstring& groupTransform, KEXAttributeMap& centre) override;
    std::shared_ptr<CKWFPathReader> clonePath() const override { return cloneAs<CKWFRectangleAndImageReader>(); }

    bool convertToImage(const std::wstring& href, const KEXAttributeMap& rect, const std::wstring& transformText,
                        const std::wstring& infinityText);
    bool hasNativeRect() const;
};

// Shared by the circle and triangle readers.
class CKWFBoxShapeReader : public CKWFPathReader {
  public:
    bool applyGroupTransform(const std::wstring& groupTransform, KEXAttributeMap& centre) override;

  protected:
    struct Colours {
        std::wstring fill, stroke, strokeWidth, strokeLinecap;
    };
    Colours readColours();
    // The path's box moved and scaled by its transform; `rotation` gets the transform's rotate text.
    KEXAttributeMap transformedBox(std::wstring& rotation);
};

class CKWFCircleReader : public CKWFBoxShapeReader {
  public:
    bool convertToNative() override;
    std::shared_ptr<CKWFPathReader> clonePath() const override { return cloneAs<CKWFCircleReader>(); }
};

class CKWFTriangleReader : public CKWFBoxShapeReader {
  public:
    // A path with fewer than six numbers gives no item.
    bool convertToNative() override;
    std::shared_ptr<CKWFPathReader> clonePath() const override { return cloneAs<CKWFTriangleReader>(); }
};

// An "image" of "defs": a picture, a template picture ("cache_" in its name) or a thumbnail (ignored).
class CKWFDefImageReader : public CXMLShape {
  public:
    void clear() override;
    bool parse(CXMLPage* owner, const KEXElement& element) override;
    // Only for a definition that a "use" placed on the page: a page background, no native element.
    bool convertToNative() override;

    KEXAttributeMap definition; // "id", "width", "height", "xlink_href", "template"
};

// A "pattern" of "defs": gives the image definition it uses the pattern's id and transform.
class CKWFDefPatternReader : public CXMLPageItem {
  public:
    void clear() override;
    bool parse(CXMLPage* owner, const KEXElement& element);
    bool readPattern(const KEXTree& tree, const std::wstring& id, const std::wstring& transform);

    KEXAttributeMap pattern; // "replace_id", "id", "transform"
};

// A "use" of the page's graphics: resolves to a group definition (its own copy) or an image definition.
class CKWFUseReader : public CXMLShape {
  public:
    void clear() override;
    bool parse(CXMLPage* owner, const KEXElement& element) override;
    std::shared_ptr<CXMLShape> referencedItem() const { return m_referenced; }

    KEXAttributeMap useAttributes;

  private:
    std::shared_ptr<CXMLShape> m_referenced;
};

class CKWFReaderFactory : public CXMLReaderFactory {
  public:
    CXMLDocument* newDocumentReader() override;
    CXMLPage* newPageReader() override;

    bool parseDefsItem(CXMLPage* page, const KEXElement& element);
    bool parseGraphicsItem(CKWFGroupReader* group, const KEXElement& element);
    bool parseGraphicsItem(CXMLPage* page, const KEXElement& element);
    // Classifies one "path": an attribute carrier (kept as the page's pending carrier), a shape reader, or
    // nothing (no "M", five or more corners, no "d" at all).
    bool createPath(CXMLPage* owner, const KEXElement& element, std::shared_ptr<CKWFPathReader>& out);
    void registerFixedImageCreator(CXMLPageItem* item, const std::wstring& imagePath,
                                   const KEXAttributeMap& sizeAttributes, const KEXAttributeMap& placementAttributes);
};

// The running conversion's reader factory as the KWF factory, or null.
CKWFReaderFactory* kwfReaderFactory();
CKWFDocumentReader* kwfDocumentReaderOf(CXMLDocument* document);
// Registers a page background: the package's picture `href` drawn at `rect` on a page of the document's size.
bool requestBackgroundImage(CXMLPageItem* shape, const std::wstring& href, const KEXAttributeMap& rect);
