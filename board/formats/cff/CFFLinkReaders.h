// Links of an .iwb page: svg:a with a text (svg:textarea) or a picture (svg:image) as a native "slw:link".
#pragma once

#include "board/formats/cff/CFFReaderFactory.h"

#include <memory>

class CCFFLinkTextAreaItemReader;

// The picture of a link: its attributes as written; converting it copies the picture from the package.
class CCFFLinkImageItemReader : public CXMLPageItem {
  public:
    void clear() override;
    bool parse(CXMLPage* owner, const KEXElement& element);
    bool convertToNative();

    KEXAttributeMap attributes;
};

class CCFFLinkReader : public CCFFShapeReader {
  public:
    void clear() override;
    // Reads the link's text and picture; an item that cannot be read ends the reading there.
    bool parse(CXMLPage* owner, const KEXElement& element) override;
    // A text link (a text area present), a picture link (only a picture) or an empty link.
    bool convertToNative() override;
    // Groups name a link by its text area's id, else its picture's, else its own.
    std::wstring groupingId() const override;

    std::shared_ptr<CCFFLinkTextAreaItemReader> textAreaItem;
    std::shared_ptr<CCFFLinkImageItemReader> imageItem;
};
