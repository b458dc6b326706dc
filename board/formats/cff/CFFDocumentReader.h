// The top of the .iwb reader tree: the document (root checks, viewbox, document-level entries, pages, document
// size) and its pages (size, items, page colour and the background pictures drawn for it).
#pragma once

#include "board/engine/FileCreator.h"
#include "board/engine/XMLModel.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CCFFElementReader;
class CCFFGroupReader;

class CCFFDocumentReader : public CXMLDocument {
  public:
    CCFFDocumentReader();
    ~CCFFDocumentReader() override;

    // The whole content.xml tree; true, or throws.
    bool parse(const KEXTree& source) override;
    bool readerToWriter(CXMLDocument*) override { return false; }
    // Clamps the size, converts every page and fills the native document attributes.
    bool convertToNative() override;
    bool convertFromNative() override { return false; }
    bool generate() override { return false; }
    void clear() override {}

    // The root must carry "version" and "xmlns:svg" ("invalid iwb error").
    bool parseIwb(const KEXTree& iwb);
    // The lower-case "viewbox" of svg:svg: four numbers separated by blanks and/or commas.
    bool parseSvgSvg(const KEXTree& svg);
    // Every element inside the page set becomes a page.
    bool parseSvgPageset(const KEXTree& pageset);
    // Raises the width and height texts to the given numbers where those are larger.
    void growDocumentSize(const std::wstring& width, const std::wstring& height);
    // Keeps the document between 9:32 and 1:2; a portrait document no taller than twice the platform's
    // document height (when that is above 0).
    void clampDocumentSize();

    // m_viewBoxWidth and m_viewBoxHeight of the base hold the viewbox's third and fourth field as written.
    std::vector<std::shared_ptr<CCFFElementReader>> elementReaders;
    std::vector<std::shared_ptr<CCFFGroupReader>> groupReaders;
    // The first entry naming each id ("ref"), of the first `indexedEntries` of elementReaders.
    std::map<std::wstring, std::shared_ptr<CCFFElementReader>> entriesByRef;
    size_t indexedEntries = 0;

  private:
    // svg:svg without a page set: its own children form one page of the viewbox size.
    void parseSinglePage(const KEXTree& svg);
};

class CCFFPageReader : public CXMLPage, public CFileCreatorDelegate {
  public:
    CCFFPageReader();
    ~CCFFPageReader() override;

    // Reads the page's "width" and "height" and hands every child to the factory.
    bool parse(CXMLDocument* owner, const KEXTree& source) override;
    bool readerToWriter(CXMLPage*) override { return false; }
    // The native page: "bg-color" #ffffffff, then every item converted (items may change page attributes).
    bool convertToNative() override;
    bool convertFromNative() override { return false; }
    bool generate() override { return false; }

    void setBackgroundColor(const std::wstring& color);
    // Takes over every result attribute of a background picture drawn for this page.
    void onFileCreated(CFileCreator* creator) override;
};
