// The conversion object model every format's readers and writers derive from: a document owns pages, a page
// owns items, an item is a shape or a group of items. Lists hold shared pointers (the holder owns what they
// point to); owner pointers lead back to the holder and own nothing.
#pragma once

#include "board/engine/ConvertHelpers.h"
#include "board/engine/KEXTypes.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CXMLPage;
class CXMLPageItem;

// One child element of a tree: (element name, element subtree). The tree's own child type, so that passing a
// child on never copies its subtree.
using KEXElement = KEXTree::value_type;

class CXMLDocument {
  public:
    CXMLDocument();
    virtual ~CXMLDocument();
    CXMLDocument(const CXMLDocument&) = delete;
    CXMLDocument& operator=(const CXMLDocument&) = delete;

    virtual bool parse(const KEXTree& source);
    virtual bool readerToWriter(CXMLDocument* source);
    virtual bool convertToNative();
    virtual bool convertFromNative();
    virtual bool generate();
    virtual void clear();

    void addPage(std::shared_ptr<CXMLPage> page);
    void setHeight(const std::wstring& height) { m_height = height; }

    KEXAttributeMap m_attributes;
    KEXTree m_tree;
    std::vector<std::shared_ptr<CXMLPage>> m_pages;
    std::wstring m_width;
    std::wstring m_height;
    int m_screenCount = 1;
    std::wstring m_viewBoxWidth;
    std::wstring m_viewBoxHeight;
};

class CXMLPage {
  public:
    CXMLPage();
    virtual ~CXMLPage();
    CXMLPage(const CXMLPage&) = delete;
    CXMLPage& operator=(const CXMLPage&) = delete;

    virtual bool parse(CXMLDocument* owner, const KEXTree& source);
    virtual bool readerToWriter(CXMLPage* source);
    virtual bool convertToNative();
    virtual bool convertFromNative();
    virtual bool generate();
    virtual void clear();

    void addItem(std::shared_ptr<CXMLPageItem> item);

    KEXAttributeMap m_attributes;
    KEXTree m_tree;
    CXMLDocument* m_owner = nullptr;
    std::vector<std::shared_ptr<CXMLPageItem>> m_items;
};

class CXMLPageItem {
  public:
    CXMLPageItem();
    virtual ~CXMLPageItem();
    CXMLPageItem(const CXMLPageItem&) = delete;
    CXMLPageItem& operator=(const CXMLPageItem&) = delete;

    virtual void clear();

    CXMLPage* m_owner = nullptr; // the page, also for members of groups at any depth
};

class CXMLShape : public CXMLPageItem {
  public:
    CXMLShape();
    ~CXMLShape() override;

    void clear() override;
    virtual bool parse(CXMLPage* owner, const KEXElement& element);
    virtual bool readerToWriter(CXMLPageItem* source);
    virtual bool convertToNative();
    virtual bool convertFromNative();
    virtual bool generate();

    KEXAttributeMap m_attributes;
    std::wstring m_elementName;
    KEXTree m_tree;
};

class CXMLGroup : public CXMLShape {
  public:
    CXMLGroup();
    ~CXMLGroup() override;

    void clear() override;
    // Converts every member; the first that fails throws "shape convert error". Names the group "slw:g".
    bool convertToNative() override;

    void addItem(std::shared_ptr<CXMLPageItem> item);

    std::vector<std::shared_ptr<CXMLPageItem>> m_members;
};
