/*
 * Default behaviour of the conversion model. Document steps and the page's readerToWriter,
 * convertFromNative and generate fail by default, so a format must override them. Page and shape
 * parse and convertToNative, and shape readerToWriter, succeed without doing anything. Each clear
 * resets its own level's fields and then calls the base class's clear. A group converts all its
 * members before renaming itself.
 */
#include "board/engine/XMLModel.h"

#include <stdexcept>

// Destructors run the class's own clear (not an override's), as a destructor would.

CXMLDocument::CXMLDocument() = default;

CXMLDocument::~CXMLDocument()
{
    CXMLDocument::clear();
}

bool CXMLDocument::parse(const KEXTree&)
{
    return false;
}

bool CXMLDocument::readerToWriter(CXMLDocument*)
{
    return false;
}

bool CXMLDocument::convertToNative()
{
    return false;
}

bool CXMLDocument::convertFromNative()
{
    return false;
}

bool CXMLDocument::generate()
{
    return false;
}

void CXMLDocument::clear()
{
    m_attributes.clear();
    m_tree.clear();
    m_pages.clear();
    m_width.clear();
    m_height.clear();
    // Clearing restores the default of one screen, the same as the member initializer.
    m_screenCount = 1;
}

void CXMLDocument::addPage(std::shared_ptr<CXMLPage> page)
{
    m_pages.push_back(std::move(page));
}

CXMLPage::CXMLPage() = default;

CXMLPage::~CXMLPage()
{
    CXMLPage::clear();
}

bool CXMLPage::parse(CXMLDocument*, const KEXTree&)
{
    return true;
}

bool CXMLPage::readerToWriter(CXMLPage*)
{
    return false;
}

bool CXMLPage::convertToNative()
{
    return true;
}

bool CXMLPage::convertFromNative()
{
    return false;
}

bool CXMLPage::generate()
{
    return false;
}

void CXMLPage::clear()
{
    m_attributes.clear();
    m_tree.clear();
    m_items.clear();
    // Dropping the item list releases only the page's shared references; an item that another
    // holder still points to stays alive.
    m_owner = nullptr;
}

void CXMLPage::addItem(std::shared_ptr<CXMLPageItem> item)
{
    m_items.push_back(std::move(item));
}

CXMLPageItem::CXMLPageItem() = default;

CXMLPageItem::~CXMLPageItem() = default;

void CXMLPageItem::clear()
{
    m_owner = nullptr;
}

CXMLShape::CXMLShape() = default;

CXMLShape::~CXMLShape()
{
    CXMLShape::clear();
}

void CXMLShape::clear()
{
    m_attributes.clear();
    m_elementName.clear();
    m_tree.clear();
    // The shape's own fields are cleared first, then the base clear resets the owner.
    CXMLPageItem::clear();
}

bool CXMLShape::parse(CXMLPage*, const KEXElement&)
{
    return true;
}

bool CXMLShape::readerToWriter(CXMLPageItem*)
{
    return true;
}

bool CXMLShape::convertToNative()
{
    return true;
}

bool CXMLShape::convertFromNative()
{
    return false;
}

bool CXMLShape::generate()
{
    return false;
}

CXMLGroup::CXMLGroup() = default;

CXMLGroup::~CXMLGroup()
{
    CXMLGroup::clear();
}

void CXMLGroup::clear()
{
    m_members.clear();
    CXMLShape::clear();
}

bool CXMLGroup::convertToNative()
{
    for (const auto& member : m_members) {
        // A member that is not a CXMLShape gets null from dynamic_cast and is skipped.
        auto* shape = dynamic_cast<CXMLShape*>(member.get());
        if (shape && !shape->convertToNative()) {
            // The first failing member stops the loop, so later members stay unconverted and the
            // group keeps its old name.
            throw std::runtime_error("shape convert error");
        }
    }
    // The group is renamed only after every member has converted.
    m_elementName = L"slw:g";
    return true;
}

void CXMLGroup::addItem(std::shared_ptr<CXMLPageItem> item)
{
    m_members.push_back(std::move(item));
}
