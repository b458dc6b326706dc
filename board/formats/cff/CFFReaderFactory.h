// The reader factory of .iwb documents and the readers every item kind shares: the document-level entries
// (iwb:element, iwb:group), the group of a page and the base of every page-item reader.
#pragma once

#include "board/engine/XMLFactory.h"

#include <memory>
#include <string>
#include <vector>

class CCFFDocumentReader;
class CCFFElementReader;
class CCFFTspanReader;
class CCFFLinkReader;

class CCFFReaderFactory : public CXMLReaderFactory {
  public:
    // Makes the reader of one page child, pairs it with its entry and puts it on the page or into its group.
    // Unknown names are skipped; a failed parse throws "shape parse error".
    bool parsePageItem(CXMLPage* page, const KEXElement& element) override;
    using CXMLReaderFactory::parsePageItem;
    CXMLDocument* newDocumentReader() override;
    CXMLPage* newPageReader() override;
    bool createShape(CXMLPage*, const KEXElement&, std::shared_ptr<CXMLPageItem>&) override { return false; }

    // Keeps the document-level iwb:element and iwb:group entries (with or without the prefix); ignores the rest.
    bool parseIwb(CCFFDocumentReader* document, const KEXElement& element);
    // The text area or picture of a link (a later one replaces an earlier one); other names are passed over.
    // A text area that cannot be read throws "textarea parse error".
    bool parseLinkItem(CCFFLinkReader* link, const KEXElement& element);
    // A span reader for svg:tspan and svg:tbreak (out stays as it was for other names); "tspan parse error".
    bool createTspan(CXMLPage* owner, const KEXElement& element, std::shared_ptr<CCFFTspanReader>& out);

    // Set by a caller whose package tree is read once: item readers then move their attribute texts out of it
    // (point lists are most of a page) instead of copying them.
    bool takeSourceTexts = false;
};

// One iwb:element entry: whiteboard properties of the item whose "id" equals its "ref".
class CCFFElementReader : public CXMLPageItem {
  public:
    void clear() override;
    bool parse(CXMLPage* owner, const KEXElement& element);

    KEXAttributeMap attributes;
};

// One iwb:group entry: the refs of its members; placed on the page of its first member read.
class CCFFGroupReader : public CXMLGroup {
  public:
    ~CCFFGroupReader() override;
    void clear() override;
    bool parse(CXMLPage* owner, const KEXElement& element) override;
    bool readerToWriter(CXMLPageItem*) override { return true; }
    // Converts the members; "slw:g" with the rotation text of an unturned item.
    bool convertToNative() override;
    bool convertFromNative() override { return false; }
    bool generate() override { return false; }

    bool hasRef(const std::wstring& id) const;

    std::vector<std::wstring> memberRefs;
};

// Base of every item reader: the item's SVG attributes as written and its paired entry.
class CCFFShapeReader : public CXMLShape {
  public:
    ~CCFFShapeReader() override;
    void clear() override;
    bool parse(CXMLPage* owner, const KEXElement& element) override;
    bool readerToWriter(CXMLPageItem*) override { return true; }
    bool convertToNative() override { return true; }
    bool convertFromNative() override { return false; }
    bool generate() override { return false; }
    // Lets a page-sized item grow the document (rectangles).
    virtual void adjustDocumentSize() {}
    // The id that groups list for this item: its own "id" (a link names it by its content).
    virtual std::wstring groupingId() const;

    // The attribute's value, empty when the item has none.
    std::wstring svgAttribute(const wchar_t* name) const;
    std::wstring iwbAttribute(const wchar_t* name) const;

    KEXAttributeMap svgAttributes;
    std::shared_ptr<CCFFElementReader> iwbElement;
    bool takeSourceTexts = false; // parse moves the attribute texts out of the element
};
