// Readers of the native document XML: the "slw" tree into the reader side of the conversion object model,
// every attribute verbatim, every element outside the native vocabulary skipped with its subtree.
#pragma once

#include "board/engine/XMLFactory.h"

class CNativeReaderFactory : public CXMLReaderFactory {
  public:
    CXMLDocument* newDocumentReader() override;
    CXMLPage* newPageReader() override;
    bool createShape(CXMLPage* owner, const KEXElement& element, std::shared_ptr<CXMLPageItem>& out) override;
};

class CNativeDocumentReader : public CXMLDocument {
  public:
    // Throws when the tree has no "slw" root.
    bool parse(const KEXTree& source) override;
};

class CNativePageReader : public CXMLPage {
  public:
    bool parse(CXMLDocument* owner, const KEXTree& source) override;
    bool readerToWriter(CXMLPage*) override { return false; }
};

class CNativeShapeReader : public CXMLShape {
  public:
    bool parse(CXMLPage* owner, const KEXElement& element) override;
};

class CNativeGroupReader : public CXMLGroup {
  public:
    bool parse(CXMLPage* owner, const KEXElement& element) override;
};
