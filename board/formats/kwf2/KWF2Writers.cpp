/*
 * Builds the .kwf2 writer objects and turns the native document into one SVG tree per page.
 * CKWF2WriterFactory::createShape maps each source element to a writer; it splits long polylines
 * and flattens group members into the page's item list. Conversion runs document → pages → items
 * in convertFromNative, and generate then moves each item's element tree into its page's "svg"
 * tree and each page tree under a single "root". Groups write no element; when rotated, they push
 * their rotation into the shapes they contain. The document handles at most 20 pages and each page
 * at most kMaxShapes shapes; every failure is traced and rethrown, which fails the whole save.
 */
#include "board/formats/kwf2/KWF2Writers.h"

#include "board/engine/FileCreators.h"
#include "board/formats/cff/CFFWriterHelpers.h"
#include "board/formats/kwf2/KWF2Converter.h"
#include "board/formats/kwf2/KWF2WriterHelpers.h"
#include "board/formats/kwf2/KWF2WriterLog.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// Zero-pads to five digits: ("item", 7) gives "item00007"; larger numbers simply get longer.
std::wstring Numbered(const wchar_t* prefix, std::uint32_t number)
{
    wchar_t digits[16];
    std::swprintf(digits, 16, L"%05u", number);
    return prefix + std::wstring(digits);
}

// Unlike CKWF2ShapeWriter::source, a missing key is not inserted into the map.
std::wstring TextOf(const KEXAttributeMap& map, const wchar_t* key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::wstring() : it->second;
}

} // namespace

// ---- document --------------------------------------------------------------------------------------------------

bool CKWF2DocumentWriter::readerToWriter(CXMLDocument* source)
{
    m_sourceAttributes = source->m_attributes;
    return true;
}

bool CKWF2DocumentWriter::convertFromNative()
{
    return KWF2TracedStep("CKWF2DocumentWriter", "convertFromNative", [&] {
        m_imagePixelTotal = 0;
        m_width = TextOf(m_sourceAttributes, L"width");
        m_height = TextOf(m_sourceAttributes, L"height");
        const auto screen = m_sourceAttributes.find(L"screen");
        // A document without "screen" counts as one screen.
        m_screenCount = screen == m_sourceAttributes.end() ? 1 : stoiText(screen->second);
        // Only the first 20 pages are converted; generate below uses the same limit, so later
        // pages are left out of the output.
        for (size_t i = 0; i < m_pages.size() && i < 20; ++i) {
            if (!m_pages[i]->convertFromNative()) {
                throw std::runtime_error("page convert error");
            }
        }
        return true;
    });
}

bool CKWF2DocumentWriter::generate()
{
    return KWF2TracedStep("CKWF2DocumentWriter", "generate", [&] {
        KEXTree pages;
        for (size_t i = 0; i < m_pages.size() && i < 20; ++i) {
            if (!m_pages[i]->generate()) {
                throw std::runtime_error("page generate error");
            }
            // Each page tree is moved under an "svg" node and then cleared, so the page no longer
            // holds it; pages that produced nothing add no node.
            if (!m_pages[i]->m_tree.empty()) {
                pages.push_back(KEXTree::value_type(L"svg", std::move(m_pages[i]->m_tree)));
                m_pages[i]->m_tree.clear();
            }
        }
        // Clearing first leaves exactly one "root" even when generate runs again.
        m_tree.clear();
        m_tree.push_back(KEXTree::value_type(L"root", std::move(pages)));
        return true;
    });
}

void CKWF2DocumentWriter::clear()
{
    m_sourceAttributes.clear();
    CXMLDocument::clear();
}

// ---- page ------------------------------------------------------------------------------------------------------

bool CKWF2PageWriter::readerToWriter(CXMLPage* source)
{
    m_sourceAttributes = source->m_attributes;
    return true;
}

std::wstring CKWF2PageWriter::nextItemId()
{
    // Pre-increments, so the first id after convertFromNative resets the counter is "item00001".
    return Numbered(L"item", ++m_itemCounter);
}

bool CKWF2PageWriter::convertFromNative()
{
    // Resets every per-page counter, so ids, background numbers and shape counts start fresh for
    // this run.
    return KWF2TracedStep("CKWF2PageWriter", "convertFromNative", [&] {
        m_imagePixelTotal = 0;
        m_imageCount = 0;
        m_shapeCount = 0;
        m_itemCounter = 0;
        m_backgroundCounter = 0;
        m_fileName.clear();
        m_convertedItems = 0;
        // The file name comes from the page's 1-based position in its document. It stays empty
        // when the page has no owner or is not found there.
        if (m_owner) {
            for (size_t i = 0; i < m_owner->m_pages.size(); ++i) {
                if (m_owner->m_pages[i].get() == this) {
                    m_fileName = CKWF2Converter::pageFileName(static_cast<int>(i + 1));
                    break;
                }
            }
        }
        auto* factory = dynamic_cast<CKWF2WriterFactory*>(KEXGetWriterFactory());
        if (!factory) {
            throw std::runtime_error("writer factory error");
        }
        std::shared_ptr<CKWF2BGImageWriter> background(factory->newBGImageWriter());
        background->m_owner = this;
        background->m_pageFileName = m_fileName;
        // The background goes in front of every other item, so it is converted first and written
        // first. SVG paints later elements over earlier ones, which puts it at the bottom.
        m_items.insert(m_items.begin(), background);

        for (size_t i = 0; i < m_items.size(); ++i) {
            // Once kMaxShapes counted shapes are reached, the remaining items are not converted.
            // m_convertedItems tells generate where to stop.
            if (m_shapeCount >= kMaxShapes) {
                break;
            }
            CXMLPageItem* item = m_items[i].get();
            // Groups write no element of their own, so they do not count toward the page's shapes.
            if (item != background.get() && !dynamic_cast<CKWF2GroupWriter*>(item)) {
                ++m_shapeCount;
            }
            auto* shape = dynamic_cast<CXMLShape*>(item);
            // Any item that is not a CXMLShape fails the page with the same error as a failed
            // conversion.
            if (!shape || !shape->convertFromNative()) {
                throw std::runtime_error("shape convert error");
            }
            m_convertedItems = i + 1;
        }
        return true;
    });
}

bool CKWF2PageWriter::generate()
{
    return KWF2TracedStep("CKWF2PageWriter", "generate", [&] {
        const CXMLDocument* document = m_owner;
        // A page without a document gets the rounded form of empty text for both sides.
        const std::wstring w = roundNumberText(document ? document->m_width : std::wstring());
        const std::wstring h = roundNumberText(document ? document->m_height : std::wstring());
        KEXTree attributes;
        attributes.push_back(KEXTree::value_type(L"xmlns", KEXTree(L"http://www.w3.org/2000/svg")));
        attributes.push_back(KEXTree::value_type(L"xmlns:xlink", KEXTree(L"http://www.w3.org/1999/xlink")));
        // The size is given in points and the viewBox uses the same numbers, so one user unit is
        // one point.
        attributes.push_back(KEXTree::value_type(L"width", KEXTree(w + L"pt")));
        attributes.push_back(KEXTree::value_type(L"height", KEXTree(h + L"pt")));
        attributes.push_back(KEXTree::value_type(L"viewBox", KEXTree(L"0 0 " + w + L" " + h)));
        attributes.push_back(KEXTree::value_type(L"version", KEXTree(L"1.2")));
        KEXTree svg;
        svg.push_back(KEXTree::value_type(L"<xmlattr>", std::move(attributes)));

        int counted = 0;
        // Only items that were converted are generated. Elements with an id containing
        // "background" do not count toward kMaxShapes.
        for (size_t i = 0; i < m_convertedItems && i < m_items.size(); ++i) {
            if (counted >= kMaxShapes) {
                break;
            }
            auto* shape = dynamic_cast<CXMLShape*>(m_items[i].get());
            if (!shape || !shape->generate()) {
                throw std::runtime_error("shape generate error");
            }
            // Groups and other writers that leave no element name or no tree are generated but add
            // nothing to the page.
            if (shape->m_elementName.empty() || shape->m_tree.empty()) {
                continue;
            }
            // The id is read before the tree is moved out of the shape.
            const std::wstring id = shape->m_tree.get(KEXTree::path_type(L"<xmlattr>.id"), std::wstring());
            // The element is handed over: the page tree is the only place that needs it from here on.
            svg.push_back(KEXTree::value_type(shape->m_elementName, std::move(shape->m_tree)));
            shape->m_tree.clear();
            if (id.find(L"background") == std::wstring::npos) {
                ++counted;
            }
        }
        m_tree = std::move(svg);
        return true;
    });
}

// ---- group -----------------------------------------------------------------------------------------------------

bool CKWF2GroupWriter::parse(CXMLPage*, const KEXElement&)
{
    // The group's stubs for the read direction do nothing, and its generate writes no tree; its
    // member shapes are separate page items and write their own elements.
    return true;
}

bool CKWF2GroupWriter::readerToWriter(CXMLPageItem*)
{
    return true;
}

bool CKWF2GroupWriter::convertToNative()
{
    return true;
}

bool CKWF2GroupWriter::generate()
{
    return true;
}

bool CKWF2GroupWriter::setSourceGroup(CXMLGroup* source)
{
    m_sourceAttributes = source->m_attributes;
    // The name "g" is what collectGroupShapes checks to recurse into a group.
    m_elementName = L"g";
    return true;
}

bool CKWF2GroupWriter::convertFromNative()
{
    return KWF2TracedStep("CKWF2GroupWriter", "convertFromNative", [&] {
        // Nested groups convert first, so their m_recordedBox already exists when this group
        // unions it below.
        for (const auto& member : m_members) {
            if (auto* nested = dynamic_cast<CKWF2GroupWriter*>(member.get())) {
                if (!nested->convertFromNative()) {
                    throw std::runtime_error("shape convert error");
                }
            }
        }
        const std::wstring transform = TextOf(m_sourceAttributes, L"transform");
        const double angle = parseRotateAngle(transform);
        // A group with no rotation leaves its shapes untouched and records no box for its parent.
        if (std::fabs(angle) <= DBL_EPSILON) {
            return true;
        }
        const std::vector<std::shared_ptr<CXMLPageItem>> shapes = collectGroupShapes(this);
        // The box covers the circumscribed rectangle of every shape in the group, however deeply
        // nested, plus the boxes that nested groups recorded.
        KEXAttributeMap box = emptyRect();
        for (const auto& item : shapes) {
            if (auto* shape = dynamic_cast<CKWF2ShapeWriter*>(item.get())) {
                box = unionRect(box, circumscribedRect(shape->getBounds()));
            }
        }
        for (const auto& member : m_members) {
            auto* nested = dynamic_cast<CKWF2GroupWriter*>(member.get());
            if (nested && !nested->m_recordedBox.empty()) {
                box = unionRect(box, circumscribedRect(nested->m_recordedBox));
            }
        }
        bool topLevel = false;
        if (auto* page = dynamic_cast<CKWF2PageWriter*>(m_owner)) {
            // createShape removes nested groups from m_groupWriters once they are built, so only
            // top-level groups remain in that list.
            for (const auto& group : page->m_groupWriters) {
                topLevel = topLevel || group.get() == this;
            }
        }
        if (!topLevel) {
            // Only nested groups record their box and rotation text, which the enclosing group
            // then takes into its own box.
            m_recordedBox = box;
            m_recordedBox[L"transform"] = transform;
        }
        KEXAttributeMap center;
        // The centre of the combined box is the pivot about which every shape's position is
        // turned.
        rectCenter(box, center);
        for (const auto& item : shapes) {
            if (auto* shape = dynamic_cast<CKWF2ShapeWriter*>(item.get())) {
                if (!shape->updateTransform(transform, center)) {
                    throw std::runtime_error("shape convert error");
                }
            }
        }
        return true;
    });
}

// Flattens the group depth first, in member order. Members that are groups named "g" are expanded,
// and every other member is added as it is.
std::vector<std::shared_ptr<CXMLPageItem>> collectGroupShapes(CXMLGroup* group)
{
    std::vector<std::shared_ptr<CXMLPageItem>> shapes;
    for (const auto& member : group->m_members) {
        auto* shape = dynamic_cast<CXMLShape*>(member.get());
        auto* nested = dynamic_cast<CXMLGroup*>(member.get());
        if (nested && shape->m_elementName == L"g") {
            const auto inner = collectGroupShapes(nested);
            shapes.insert(shapes.end(), inner.begin(), inner.end());
        } else {
            shapes.push_back(member);
        }
    }
    return shapes;
}

// ---- shape base and background ---------------------------------------------------------------------------------

bool CKWF2ShapeWriter::parse(CXMLPage*, const KEXElement&)
{
    return true;
}

// Returns false for a source that is not a CXMLShape; createShape turns this into "shape parse
// error".
bool CKWF2ShapeWriter::readerToWriter(CXMLPageItem* source)
{
    auto* shape = dynamic_cast<CXMLShape*>(source);
    if (!shape) {
        return false;
    }
    m_sourceAttributes = shape->m_attributes;
    return true;
}

bool CKWF2ShapeWriter::convertToNative()
{
    return true;
}

bool CKWF2ShapeWriter::convertFromNative()
{
    return true;
}

bool CKWF2ShapeWriter::generate()
{
    return true;
}

// Throws when the owner is not a .kwf2 page, such as an item that has no owner.
CKWF2PageWriter* CKWF2ShapeWriter::page() const
{
    auto* page = dynamic_cast<CKWF2PageWriter*>(m_owner);
    if (!page) {
        throw std::runtime_error("page cast error");
    }
    return page;
}

std::wstring CKWF2ShapeWriter::source(const wchar_t* key)
{
    // operator[] inserts an empty value for a missing key, so a lookup can change the map.
    return m_sourceAttributes[key];
}

void CKWF2ShapeWriter::buildElement(const wchar_t* name, std::initializer_list<const wchar_t*> keys)
{
    m_elementName = name;
    // Every listed key gets an empty default. mapToAttributes receives these keys in order
    // together with m_attributes, and its result replaces m_tree.
    KEXAttributeDefaults defaults;
    defaults.reserve(keys.size());
    for (const wchar_t* key : keys) {
        defaults.emplace_back(key, std::wstring());
    }
    KEXTree tree;
    mapToAttributes(tree, defaults, m_attributes, false);
    m_tree = std::move(tree);
}

bool CKWF2ShapeWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    return KWF2TracedStep("CKWF2ShapeWriter", "updateTransform", [&] {
        KEXNumberMap box;
        for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
            // Missing box keys are inserted empty into m_attributes and read leniently.
            box[key] = KEXReadLenient(m_attributes[key]);
        }
        const double g = parseRotateAngle(groupTransform);
        // The total angle is the shape's own matrix angle plus the group's angle, brought back
        // below 360 once: 300 + 90 = 390 becomes 30, while exactly 360 stays.
        double angle = KEXReadNumber(matrixToAngle(m_attributes[L"transform"])) + g;
        if (angle > 360) {
            angle -= 360;
        }
        // The box keeps its size and moves as its centre turns by the group angle about
        // groupCenter.
        box = shiftRectByRotation(box, g, groupCenter);
        // For a moved box with x 10, y 20, width 40 and height 60, the new rotation turns about
        // (30, 50).
        const KEXNumberMap center{{L"CenterX", box[L"x"] + box[L"width"] * 0.5},
                                  {L"CenterY", box[L"y"] + box[L"height"] * 0.5}};
        m_attributes[L"transform"] = matrixFromRotation(L"rotate(" + KEXNumberText(angle) + L")", center);
        for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
            m_attributes[key] = roundNumberText(KEXNumberText(box[key]));
        }
        return true;
    });
}

KEXAttributeMap CKWF2ShapeWriter::getBounds()
{
    KEXAttributeMap bounds;
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        bounds[key] = m_attributes[key];
    }
    // The transform entry holds the matrix's angle as "%f" degrees, not the matrix itself.
    bounds[L"transform"] = matrixToAngle(m_attributes[L"transform"]);
    return bounds;
}

bool CKWF2BGImageWriter::convertFromNative()
{
    return KWF2TracedStep("CKWF2BGImageWriter", "convertFromNative", [&] {
        // page() throws for an owner that is not a .kwf2 page, and a page without a document
        // throws here.
        CKWF2PageWriter* owner = page();
        CXMLDocument* document = owner->m_owner;
        if (!document) {
            throw std::runtime_error("document cast error");
        }
        auto* factory = dynamic_cast<CKWF2WriterFactory*>(KEXGetWriterFactory());
        // The background file is named after the page file, e.g. the page name followed by
        // "_BG_Image.png".
        const std::wstring file = m_pageFileName + L"_BG_Image.png";
        // Each call takes the page's next background number, so the first is "background00001".
        const std::wstring id = Numbered(L"background", ++owner->m_backgroundCounter);
        const std::wstring width = roundNumberText(document->m_width);
        const std::wstring height = roundNumberText(document->m_height);
        // The background image is the document's size, the document's screen count, and white.
        registerPatternImageCreator(factory, this, file,
                                    {{L"imageWidth", document->m_width}, {L"imageHeight", document->m_height}},
                                    document->m_screenCount, L"white");
        if (factory) {
            // The id text file is registered only when the writer factory is the .kwf2 one.
            factory->registerIDTextfileCreator(this, L"BackgroundId:" + std::to_wstring(6));
        }
        m_attributes[L"id"] = id;
        m_attributes[L"x"] = L"0";
        m_attributes[L"y"] = L"0";
        m_attributes[L"width"] = width;
        m_attributes[L"height"] = height;
        m_attributes[L"xlink:href"] = file;
        // The identity matrix: the background is neither moved nor turned.
        m_attributes[L"transform"] = L"matrix(1,0,0,1,0,0)";
        return true;
    });
}

bool CKWF2BGImageWriter::generate()
{
    // Lists the attributes in the order in which convertFromNative set them.
    buildElement(L"image", {L"id", L"x", L"y", L"width", L"height", L"xlink:href", L"transform"});
    return true;
}

// Nothing needs updating once a file has been written.
void CKWF2BGImageWriter::onFileCreated(CFileCreator*) {}

// ---- factory ---------------------------------------------------------------------------------------------------

CXMLDocument* CKWF2WriterFactory::newDocumentWriter()
{
    // These writers are returned as raw pointers; the caller takes ownership, as the page does by
    // wrapping its background in a shared_ptr.
    return new CKWF2DocumentWriter();
}

CXMLPage* CKWF2WriterFactory::newPageWriter()
{
    return new CKWF2PageWriter();
}

CKWF2BGImageWriter* CKWF2WriterFactory::newBGImageWriter()
{
    return new CKWF2BGImageWriter();
}

void CKWF2WriterFactory::registerIDTextfileCreator(CKWF2BGImageWriter* owner, const std::wstring& idText)
{
    // The creator keeps a raw pointer to the background writer as its delegate and is handed to
    // the factory's list of file creators.
    auto creator = std::make_shared<CBGIDTextfileCreator>();
    creator->idText = idText;
    creator->delegate = owner;
    registerFileCreator(creator);
}

bool CKWF2WriterFactory::createShape(CXMLPage* parent, const std::shared_ptr<CXMLPageItem>& source,
                                     std::shared_ptr<CXMLPageItem>& out)
{
    try {
        // Every writer is created for a .kwf2 page; any other parent throws.
        auto* page = dynamic_cast<CKWF2PageWriter*>(parent);
        if (!page) {
            throw std::runtime_error("page cast error");
        }
        auto* shape = dynamic_cast<CXMLShape*>(source.get());
        const std::wstring name = shape ? shape->m_elementName : std::wstring();
        if (name == L"slw:g") {
            auto group = std::make_shared<CKWF2GroupWriter>();
            out = group;
            // Groups are listed as they are built; each nested group is removed again after its
            // members are created (see below).
            page->m_groupWriters.push_back(group);
            auto* sourceGroup = dynamic_cast<CXMLGroup*>(shape);
            if (!sourceGroup) {
                throw std::runtime_error("group cast error");
            }
            group->setSourceGroup(sourceGroup);
            // Members are built with the page as parent. Each writer joins the group, and every
            // writer except a nested group's also joins the page's items.
            for (const auto& member : sourceGroup->m_members) {
                std::shared_ptr<CXMLPageItem> writer;
                if (!createShape(parent, member, writer)) {
                    throw std::runtime_error("create group contents error");
                }
                auto* memberShape = dynamic_cast<CXMLShape*>(member.get());
                const std::wstring memberName = memberShape ? memberShape->m_elementName : std::wstring();
                if (writer) {
                    auto* piece = dynamic_cast<CKWF2PolyLineWriter*>(writer.get());
                    // A split polyline returns only its last piece; the recursive call has already
                    // appended the earlier pieces to the page. They are taken from the end of the
                    // page's items backwards, so the group receives them last piece first.
                    if (memberName == L"slw:polyline" && piece && piece->m_divided) {
                        // The earlier pieces already stand at the end of the page's items.
                        const size_t earlier = static_cast<size_t>(piece->m_pieceCount - 1);
                        const auto& items = page->m_items;
                        for (size_t k = 1; k <= earlier && k <= items.size(); ++k) {
                            group->addItem(items[items.size() - k]);
                        }
                    }
                    group->addItem(writer);
                    if (memberName != L"slw:g") {
                        page->addItem(writer);
                    }
                }
                // Removes the nested group just built, so m_groupWriters keeps only top-level
                // groups.
                if (memberName == L"slw:g" && !page->m_groupWriters.empty()) {
                    page->m_groupWriters.pop_back();
                }
            }
        } else if (name == L"slw:polyline") {
            const std::wstring points = TextOf(shape->m_attributes, L"points");
            const std::wstring width = TextOf(shape->m_attributes, L"stroke-width");
            std::vector<int> starts;
            std::vector<int> counts;
            // For a plan of two pieces, piece 0 is read and added to the page here, and piece 1
            // leaves as out for the common step below.
            if (planPolylineSplit(points, width, starts, counts)) {
                const size_t n = starts.size();
                for (size_t i = 0; i < n; ++i) {
                    auto piece = std::make_shared<CKWF2PolyLineWriter>();
                    piece->m_divided = true;
                    piece->m_pieceCount = static_cast<std::int32_t>(n);
                    piece->m_firstPoint = starts[i];
                    piece->m_pointCount = counts[i];
                    out = piece;
                    if (i + 1 == n) {
                        break;
                    }
                    if (!piece->readerToWriter(source.get())) {
                        throw std::runtime_error("shape parse error");
                    }
                    piece->m_owner = parent;
                    parent->addItem(piece);
                }
            } else {
                // A stroke that is not split is written by a single, undivided writer.
                out = std::make_shared<CKWF2PolyLineWriter>();
            }
        } else if (name == L"slw:image") {
            out = std::make_shared<CKWF2ImageWriter>();
        } else if (name == L"slw:ellipse") {
            out = std::make_shared<CKWF2CircleWriter>();
        } else if (name == L"slw:line") {
            out = std::make_shared<CKWF2LineWriter>();
        } else if (name == L"slw:rectangle") {
            out = std::make_shared<CKWF2RectWriter>();
        } else if (name == L"slw:triangle") {
            out = std::make_shared<CKWF2PolygonWriter>();
        } else if (name == L"slw:text") {
            out = std::make_shared<CKWF2TextWriter>();
        } else {
            KEX_TRACE(boost::format("%1%::%2%()") % "CKWF2WriterFactory" % "createShape");
            KEX_TRACE(boost::format("%1% unknown type:%2%") % "CKWF2WriterFactory" % toNarrowString(name));
            // An unknown element is only traced: no writer is made, out is left as it is, and the
            // save continues.
            return true;
        }
        // Shared last step: the returned writer copies the source's attributes and belongs to the
        // page.
        if (out) {
            auto* writer = dynamic_cast<CXMLShape*>(out.get());
            if (!writer || !writer->readerToWriter(source.get())) {
                throw std::runtime_error("shape parse error");
            }
            out->m_owner = parent;
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE(boost::format("%1%::%2%()") % "CKWF2WriterFactory" % "createShape");
        KEX_TRACE(boost::format("%1% e:%2%") % "CKWF2WriterFactory" % e.what());
        // On failure, out holds no half-built writer, and the error propagates to fail the save.
        out.reset();
        throw;
    }
}
