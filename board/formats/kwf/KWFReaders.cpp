/*
 * Reads an SVG-style tree into document, page and shape readers, then turns each shape into a
 * native "slw:" element described by an attribute map. CKWFDocumentReader::parse checks the svg
 * root and derives a scale. Each CKWFPageReader::parse passes its "defs" children to the factory's
 * parseDefsItem, which stores images, patterns and groups on the page. It passes its "g" children
 * to parseGraphicsItem, which builds path readers through createPath or resolves "use" elements
 * against those stored definitions. createPath picks a reader class from the counts of M, L, C and
 * Z in "d". A path with one particular stroke is held as the page's pending carrier, and its
 * style, points and transform go to the next classified path. Conversion runs document, then
 * pages, then shapes, so every parse must finish first.
 */
#include "board/formats/kwf/KWFReaders.h"

#include "board/engine/ConvertHelpers.h"
#include "board/engine/FileCreators.h"
#include "board/engine/KEXLog.h"
#include "platform/base/SafePath.h"

#include <boost/optional.hpp>
#include <stdexcept>

namespace {

// Key under which the tree keeps an element's attributes. Every attribute lookup first finds this
// child, then the named one inside it.
const std::wstring kAttr = L"<xmlattr>";
// Name of the path attribute that holds the command letters and coordinates.
const std::wstring kPathData = L"d";

// Builds the "Class::method()" label that the trace start, trace end and error lines share.
std::string Method(const char* cls, const char* method)
{
    return (boost::format("%1%::%2%()") % cls % method).str();
}

// Logs the exception text under the method's label. Each caller then decides whether to rethrow or
// to return false.
void TraceError(const char* cls, const char* method, const std::exception& e)
{
    KEX_TRACE(boost::format("%1% e:%2%") % Method(cls, method) % e.what());
}

// Gives the first child with the key, or null when there is none. The pointer stays valid only as
// long as the tree does.
const KEXTree* FirstChild(const KEXTree& tree, const std::wstring& key)
{
    const auto it = tree.find(key);
    return it == tree.not_found() ? nullptr : &it->second;
}

// The attribute's node, looked up without building a path text: every path element asks for several.
const KEXTree* AttributeNode(const KEXTree& element, const std::wstring& name)
{
    const KEXTree* attributes = FirstChild(element, kAttr);
    return attributes ? FirstChild(*attributes, name) : nullptr;
}

// Copies the attribute's text. A missing attribute and a missing attribute block both give an
// empty string, so callers cannot tell absent from empty.
std::wstring Attribute(const KEXTree& element, const wchar_t* name)
{
    const KEXTree* value = AttributeNode(element, name);
    return value ? value->data() : std::wstring();
}

// Narrows a generic page to the KWF page or throws, so the caller's catch block traces and
// rethrows. Defs, uses and paths all need the page's definition lists and its pending carrier.
CKWFPageReader* KwfPage(CXMLPage* page)
{
    auto* kwfPage = dynamic_cast<CKWFPageReader*>(page);
    if (!kwfPage) {
        throw std::runtime_error("page type error");
    }
    return kwfPage;
}

// The commands of a path's "d" up to its first "Z", and the "Z"s of all of it.
struct CommandCounts {
    // False only when the element has no "d" at all. This separates "no d" from a "d" that holds
    // no commands.
    bool hasD = false;
    // M, L and C are counted only before the first Z, while Z is counted over the whole text. For
    // example, "M 0 0 L 1 1 Z M 2 2 Z" gives m=1, l=1, c=0, z=2.
    long m = 0, l = 0, c = 0, z = 0;
};

// Counts single characters, not tokens, so every occurrence of a letter in the text adds one.
CommandCounts CountCommands(const KEXTree& element)
{
    CommandCounts counts;
    const KEXTree* d = AttributeNode(element, kPathData);
    if (!d) {
        return counts;
    }
    counts.hasD = true;
    // Counted where it is: "d" holds every point of a stroke.
    std::wstring_view text = d->data();
    counts.z = std::count(text.begin(), text.end(), L'Z');
    if (counts.z > 0) {
        // Keeps only the text before the first Z, so the counts below ignore any later subpaths.
        text = text.substr(0, text.find(L'Z'));
    }
    counts.m = std::count(text.begin(), text.end(), L'M');
    counts.l = std::count(text.begin(), text.end(), L'L');
    counts.c = std::count(text.begin(), text.end(), L'C');
    return counts;
}

} // namespace

// ---- accessors ----------------------------------------------------------------------------------------------------

CKWFReaderFactory* kwfReaderFactory()
{
    // Null when the registered factory is not a KWF factory, so every caller checks the result.
    return dynamic_cast<CKWFReaderFactory*>(KEXGetReaderFactory());
}

CKWFDocumentReader* kwfDocumentReaderOf(CXMLDocument* document)
{
    // Null when the document is missing or is not a KWF document reader.
    return dynamic_cast<CKWFDocumentReader*>(document);
}

// Finds the document through the shape's page and passes its width and height as the image size;
// when there is no owner, both are empty texts. Placement copies only x, y, width and height, and
// any key missing from rect becomes empty. The function returns true even when no KWF factory
// exists and nothing is registered.
bool requestBackgroundImage(CXMLPageItem* shape, const std::wstring& href, const KEXAttributeMap& rect)
{
    CXMLDocument* document = shape->m_owner ? shape->m_owner->m_owner : nullptr;
    const KEXAttributeMap size{{L"imageWidth", document ? document->m_width : std::wstring()},
                               {L"imageHeight", document ? document->m_height : std::wstring()}};
    KEXAttributeMap placement;
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        const auto it = rect.find(key);
        placement[key] = it == rect.end() ? std::wstring() : it->second;
    }
    if (CKWFReaderFactory* factory = kwfReaderFactory()) {
        factory->registerFixedImageCreator(shape, href, size, placement);
    }
    return true;
}

// ---- document -----------------------------------------------------------------------------------------------------

bool CKWFDocumentReader::parse(const KEXTree& source)
{
    KEX_TRACE_START(Method("CKWFDocumentReader", "parse"));
    try {
        // A static empty tree means a missing svg element and an svg element with no children both
        // fail the same emptiness check.
        static const KEXTree kNone;
        const KEXTree* found = FirstChild(source, L"svg");
        const KEXTree& svg = found ? *found : kNone;
        if (svg.empty()) {
            throw std::runtime_error("element not exists");
        }
        // The svg element has no attribute block at all.
        if (!FirstChild(svg, kAttr)) {
            throw std::runtime_error("attribute not exists");
        }
        if (Attribute(svg, L"version").empty()) {
            throw std::runtime_error("version not exists");
        }
        // setPageSize also resets width, height and scale, so this call must come after the checks
        // above for those values to be set.
        if (!setPageSize(svg)) {
            throw std::runtime_error("pagesize error");
        }
        KEX_TRACE_ENDED(Method("CKWFDocumentReader", "parse"), true);
        return true;
    } catch (const std::exception& e) {
        TraceError("CKWFDocumentReader", "parse", e);
        KEX_TRACE_ENDED(Method("CKWFDocumentReader", "parse"), false);
        return false;
    }
}

bool CKWFDocumentReader::setPageSize(const KEXTree& svg)
{
    // The native page size is always set to 1280 by 800 here; only scale follows the svg's own
    // size.
    m_width = L"1280";
    m_height = L"800";
    scale = 1.0;
    if (!FirstChild(svg, kAttr)) {
        return false;
    }
    const double width = KEXReadLenient(removeSuffix(Attribute(svg, L"width"), L"pt"));
    const double height = KEXReadLenient(removeSuffix(Attribute(svg, L"height"), L"pt"));
    // Takes the smaller ratio, so both sides fit. For example, width "2560pt" and height "1200pt"
    // give min(2560/1280, 1200/800) = min(2, 1.5) = 1.5.
    scale = std::min(width / 1280, height / 800);
    return true;
}

// A failing page throws instead of returning false. The document's attributes are rebuilt only
// after every page has converted.
bool CKWFDocumentReader::convertToNative()
{
    // Clearing first keeps a repeated conversion from carrying over stale keys.
    m_attributes.clear();
    for (const auto& page : m_pages) {
        if (!page->convertToNative()) {
            throw std::runtime_error("page convert error");
        }
    }
    setNativeAttributes();
    return true;
}

void CKWFDocumentReader::setNativeAttributes()
{
    // Fixed header values, with an empty date; only width and height come from the reader.
    m_attributes[L"version"] = L"1.0";
    m_attributes[L"date"] = L"";
    m_attributes[L"screen"] = L"1";
    m_attributes[L"width"] = m_width;
    m_attributes[L"height"] = m_height;
}

// ---- page ---------------------------------------------------------------------------------------------------------

CKWFPageReader::~CKWFPageReader()
{
    // Calls this class's clear explicitly, so the definition lists and the pending carrier are
    // released before the base page clear.
    CKWFPageReader::clear();
}

// Defs are read before graphics, so a "use" inside "g" can find the groups and images already
// stored. A failing child is traced and rethrown, which aborts the whole page.
bool CKWFPageReader::parse(CXMLDocument* owner, const KEXTree& source)
{
    try {
        CKWFReaderFactory* factory = kwfReaderFactory();
        if (!factory) {
            throw std::runtime_error("reader factory error");
        }
        // Set before any child is parsed, because shapes created here reach the document through
        // this page.
        m_owner = owner;
        if (const KEXTree* defs = FirstChild(source, L"defs")) {
            for (const auto& child : *defs) {
                if (!factory->parseDefsItem(this, child)) {
                    throw std::runtime_error("defs parse error");
                }
            }
        }
        if (const KEXTree* graphics = FirstChild(source, L"g")) {
            for (const auto& child : *graphics) {
                // The cast selects the page overload of parseGraphicsItem, which also handles
                // "use"; the group overload takes paths only.
                if (!factory->parseGraphicsItem(static_cast<CXMLPage*>(this), child)) {
                    throw std::runtime_error("graphics parse error");
                }
            }
        }
        return true;
    } catch (const std::exception& e) {
        TraceError("CKWFPageReader", "parse", e);
        throw;
    }
}

// Image definitions are copied first, patterns then rename them, and only then are shapes
// converted. This order matters because rectangle fills look up their image among these renamed
// entries.
bool CKWFPageReader::convertToNative()
{
    m_attributes.clear();
    imageDefAttributes.clear();
    // White background by default; onFileCreated later writes into the same map.
    m_attributes[L"bg-color"] = L"#FFFFFFFF";
    for (const auto& image : imageDefs) {
        imageDefAttributes.push_back(image->definition);
    }
    for (const auto& pattern : patternDefs) {
        KEXAttributeMap& p = pattern->pattern;
        for (KEXAttributeMap& entry : imageDefAttributes) {
            // A pattern whose "use" points at an image renames that image entry to the pattern's
            // id and gives it the pattern's transform. For example, pattern "p1" using "#img1"
            // turns entry "img1" into "p1", so a fill of "url(#p1)" finds the image.
            if (p[L"replace_id"] == entry[L"id"]) {
                entry[L"id"] = p[L"id"];
                entry[L"transform"] = p[L"transform"];
            }
        }
    }
    for (const auto& item : m_items) {
        auto* shape = dynamic_cast<CXMLShape*>(item.get());
        // An item that is not a CXMLShape, or that fails to convert, aborts the whole page.
        if (!shape || !shape->convertToNative()) {
            throw std::runtime_error("shape convert error");
        }
    }
    return true;
}

void CKWFPageReader::clear()
{
    imageDefs.clear();
    patternDefs.clear();
    imageDefAttributes.clear();
    // Drops a carrier that no later path consumed.
    pendingCarrier.reset();
    CXMLPage::clear();
}

// Copies each result attribute of the creator into the page; a key that already exists is
// overwritten.
void CKWFPageReader::onFileCreated(CFileCreator* creator)
{
    for (const auto& [key, value] : creator->resultAttributes) {
        m_attributes[key] = value;
    }
}

// ---- group --------------------------------------------------------------------------------------------------------

void CKWFGroupReader::clear()
{
    svgAttributes.clear();
    groupTransform.clear();
    m_members.clear();
    CXMLShape::clear();
}

// The group's attributes are kept so a "use" can find it by id. Each child goes through the group
// overload, which adds only path children.
bool CKWFGroupReader::parse(CXMLPage* owner, const KEXElement& element)
{
    m_owner = owner;
    const KEXTree& tree = element.second;
    svgAttributes = attributesToMap(tree);
    CKWFReaderFactory* factory = kwfReaderFactory();
    if (!factory) {
        throw std::runtime_error("reader factory error");
    }
    for (const auto& child : tree) {
        if (!factory->parseGraphicsItem(this, child)) {
            throw std::runtime_error("parseGraphicsItem error");
        }
    }
    return true;
}

// Works in two passes. The first converts every member and unions their bounds; the second applies
// the group transform about the centre of that union. Any member that is not a path reader throws.
bool CKWFGroupReader::convertToNative()
{
    KEXAttributeMap box = emptyRect();
    for (const auto& member : m_members) {
        auto* path = dynamic_cast<CKWFPathReader*>(member.get());
        if (!path || !path->convertToNative()) {
            throw std::runtime_error("shape convert error");
        }
        box = unionRect(box, path->bounds);
    }
    // For example, a union box with x=10, y=20, width=100 and height=40 gives the centre (60, 40).
    const double x = KEXReadLenient(box[L"x"]), y = KEXReadLenient(box[L"y"]);
    KEXAttributeMap centre{{L"x", KEXNumberText(x + KEXReadLenient(box[L"width"]) / 2)},
                           {L"y", KEXNumberText(y + KEXReadLenient(box[L"height"]) / 2)}};
    for (const auto& member : m_members) {
        // The first loop already threw on any member that is not a path reader, so this cast only
        // meets path readers.
        static_cast<CKWFPathReader*>(member.get())->applyGroupTransform(groupTransform, centre);
    }
    m_attributes[L"transform"] = matrixToRotate(groupTransform);
    m_elementName = L"slw:g";
    return true;
}

// Makes a deep copy: paths are cloned, so each use converts its own coordinates, and non-path
// members are left out. groupTransform is copied as it stands, so it must be set before this call.
std::shared_ptr<CKWFGroupReader> CKWFGroupReader::copyForUse() const
{
    auto copy = std::make_shared<CKWFGroupReader>();
    copy->m_owner = m_owner;
    copy->svgAttributes = svgAttributes;
    copy->groupTransform = groupTransform;
    for (const auto& member : m_members) {
        if (auto* path = dynamic_cast<const CKWFPathReader*>(member.get())) {
            copy->addItem(path->clonePath());
        }
    }
    return copy;
}

// ---- path base ----------------------------------------------------------------------------------------------------

void CKWFPathReader::clear()
{
    style.clear();
    pathData.clear();
    transform.clear();
    bounds.clear();
    CXMLShape::clear();
}

bool CKWFPathReader::parse(CXMLPage* owner, const KEXElement& element)
{
    // Parses the style from the element itself; createPath instead hands in a style it has already
    // parsed.
    return parseWithStyle(owner, element, parseStyle(element.second));
}

// Takes the style by value, so createPath can move in the map it used for classification. pathData
// stops at the first Z token.
bool CKWFPathReader::parseWithStyle(CXMLPage* owner, const KEXElement& element, KEXAttributeMap parsedStyle)
{
    m_owner = owner;
    style = std::move(parsedStyle);
    pathData = parsePathTokens(element.second);
    transform = parseTransform(element.second);
    return true;
}

bool CKWFPathReader::convertToNative()
{
    // The base reader produces nothing; each shape subclass overrides this.
    return true;
}

bool CKWFPathReader::applyGroupTransform(const std::wstring&, KEXAttributeMap&)
{
    // Does nothing by default; a group calls this on each member after converting it.
    return true;
}

// Removes all spaces, then splits on ';'. A piece with exactly one ':' becomes a key and value;
// pieces with no colon or several colons are dropped. For example, "fill: #fff;
// stroke:none;fill:red" gives fill "#fff" and stroke "none".
KEXAttributeMap CKWFPathReader::parseStyle(const KEXTree& element)
{
    KEXAttributeMap result;
    std::wstring text = Attribute(element, L"style");
    text.erase(std::remove(text.begin(), text.end(), L' '), text.end());
    // Split where it lies: every path has a style.
    const std::wstring_view all(text);
    // Using "<=" lets the piece after the last ';' be read. At pos == size the piece is empty, and
    // pos then passes the end.
    for (size_t pos = 0; pos <= all.size();) {
        const size_t end = std::min(all.find(L';', pos), all.size());
        const std::wstring_view piece = all.substr(pos, end - pos);
        const size_t colon = piece.find(L':');
        if (colon != std::wstring_view::npos && piece.find(L':', colon + 1) == std::wstring_view::npos) {
            result.try_emplace(std::wstring(piece.substr(0, colon)), piece.substr(colon + 1)); // the first wins
        }
        pos = end + 1;
    }
    return result;
}

// Returns the counts as decimal texts, with NumP equal to M plus L. The map is empty when there is
// no "d".
KEXAttributeMap CKWFPathReader::countPathCommands(const KEXTree& element)
{
    const CommandCounts n = CountCommands(element);
    if (!n.hasD) {
        return {};
    }
    return {{L"NumM", std::to_wstring(n.m)},
            {L"NumL", std::to_wstring(n.l)},
            {L"NumC", std::to_wstring(n.c)},
            {L"NumZ", std::to_wstring(n.z)},
            {L"NumP", std::to_wstring(n.m + n.l)}};
}

KWFTextList CKWFPathReader::parsePathData(const KEXTree& element)
{
    // Returns the same numbers as parsePathTokens, as texts.
    return parsePathTokens(element).texts();
}

KWFTokenList CKWFPathReader::parsePathTokens(const KEXTree& element)
{
    // Read in place into one packed list: "d" holds every point of a stroke.
    const KEXTree* d = AttributeNode(element, kPathData);
    const std::wstring_view text = d ? std::wstring_view(d->data()) : std::wstring_view();
    KWFTokenList result;
    // Reserves an upper bound: one token per space plus one, and at most the text's length in
    // characters.
    result.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), L' ')) + 1, text.size());
    // Tokens are split on single spaces. M, L and C are skipped, reading stops at a "Z" token, and
    // only number-shaped pieces are kept. For example, "M 10 20 L 30.5 -4 Z 1 2" gives 10, 20,
    // 30.5, -4.
    for (size_t pos = 0;;) {
        const size_t blank = std::min(text.find(L' ', pos), text.size());
        const std::wstring_view piece = text.substr(pos, blank - pos);
        if (piece == L"Z") {
            break;
        }
        if (!piece.empty() && piece != L"M" && piece != L"L" && piece != L"C") {
            // Digits only, once the first ".", "-" and "e" are taken out.
            bool dot = false, minus = false, e = false, number = true;
            for (const wchar_t c : piece) {
                // Each of '.', '-' and 'e' may appear once anywhere in a piece. So "1e-5" passes,
                // while "1.2.3" and "1e+5" are dropped.
                bool* seen = c == L'.' ? &dot : c == L'-' ? &minus : c == L'e' ? &e : nullptr;
                if (seen && !*seen) {
                    *seen = true;
                } else if (c < L'0' || c > L'9') {
                    number = false;
                    break;
                }
            }
            if (number) {
                result.push_back(piece);
            }
        }
        // When no blank is left, the piece just read was the last one.
        if (blank >= text.size()) {
            break;
        }
        pos = blank + 1;
    }
    return result;
}

std::wstring CKWFPathReader::parseTransform(const KEXTree& element)
{
    // The raw transform text, which is empty when the element has none.
    return Attribute(element, L"transform");
}

// Carrier keys only fill gaps, so the path's own values win. fill-rule is not taken from the
// carrier and must come from the path's own style. The fill survives only when fill-rule is
// "nonzero" and fill is not "none"; otherwise it becomes "none". For example, a path with
// fill-rule "nonzero" and a carrier fill "#f00" keeps "#f00".
void CKWFPathReader::mergeCarrierStyle(const KEXAttributeMap& carrierStyle)
{
    KEXAttributeMap merged = style;
    for (const wchar_t* key :
         {L"fill", L"fill-opacity", L"stroke", L"stroke-width", L"stroke-opacity", L"stroke-linecap"}) {
        if (merged.count(key) == 0) {
            const auto it = carrierStyle.find(key);
            if (it != carrierStyle.end()) {
                merged[key] = it->second;
            }
        }
    }
    const std::wstring fill = merged.count(L"fill") ? merged[L"fill"] : std::wstring();
    const std::wstring rule = merged.count(L"fill-rule") ? merged[L"fill-rule"] : std::wstring();
    const std::wstring opacity = merged.count(L"fill-opacity") ? merged[L"fill-opacity"] : std::wstring();
    if (rule == L"nonzero" && fill != L"none") {
        merged[L"fill"] = fill;
        // A missing fill-opacity is written as an empty text.
        merged[L"fill-opacity"] = opacity;
    } else {
        merged[L"fill"] = L"none";
    }
    style = std::move(merged);
}

double CKWFPathReader::documentScale() const
{
    // Goes from the path to its page to its document, and falls back to 1.0 when any link is
    // missing or the document is not a KWF document.
    CKWFDocumentReader* document = m_owner ? kwfDocumentReaderOf(m_owner->m_owner) : nullptr;
    return document ? document->scale : 1.0;
}

// ---- polyline and line --------------------------------------------------------------------------------------------

namespace {

// The path's coordinates moved and scaled by its transform about the centre of their box.
KWFTextList TransformedCoordinates(const CKWFPathReader& reader)
{
    // The centre comes from the tokens' own bounding box, so the transform scales about the middle
    // of the shape.
    const KEXAttributeMap box = boundingBoxOfTokens(reader.pathData);
    KEXAttributeMap centre{
        {L"x", KEXNumberText(KEXReadLenient(box.at(L"x")) + KEXReadLenient(box.at(L"width")) / 2)},
        {L"y", KEXNumberText(KEXReadLenient(box.at(L"y")) + KEXReadLenient(box.at(L"height")) / 2)}};
    return transformPoints(reader.transform, centre, reader.pathData.texts());
}

// The box must hold x, y, width and height; at() throws std::out_of_range otherwise.
KEXAttributeMap CentreOf(const KEXAttributeMap& box)
{
    return {{L"x", KEXNumberText(KEXReadLenient(box.at(L"x")) + KEXReadLenient(box.at(L"width")) / 2)},
            {L"y", KEXNumberText(KEXReadLenient(box.at(L"y")) + KEXReadLenient(box.at(L"height")) / 2)}};
}

} // namespace

bool CKWFPolyLine::convertToNative()
{
    const std::wstring stroke = style[L"stroke"];
    const std::wstring strokeOpacity = style[L"stroke-opacity"];
    const std::wstring strokeWidth = style[L"stroke-width"];
    // The list goes straight into its one text: a stroke has hundreds of coordinates.
    KEXAttributeMap centre = CentreOf(boundingBoxOfTokens(pathData));
    KEXAttributeMap box;
    std::exception_ptr unreadable;
    // Builds the points text and its box in one pass. An unreadable coordinate is reported through
    // the exception_ptr instead of stopping the join.
    m_attributes[L"points"] = transformTokensJoined(transform, centre, pathData, box, unreadable);
    m_attributes[L"stroke"] = colorOrNone(stroke, strokeOpacity);
    m_attributes[L"stroke-width"] = scaledLength(strokeWidth, documentScale());
    m_attributes[L"transform"] = matrixToRotate(transform);
    m_attributes[L"infinity"] = L"0";
    m_attributes[L"isNative"] = L"1";
    m_elementName = L"slw:polyline";
    // The attributes above are already written when this rethrows, but the bounds are not set.
    if (unreadable) {
        std::rethrow_exception(unreadable);
    }
    setBounds(box);
    return true;
}

bool CKWFPolyLine::applyGroupTransform(const std::wstring& groupTransform, KEXAttributeMap& centre)
{
    // Re-splits the native points text on commas, so this only works after convertToNative has
    // filled "points".
    const KWFTextList points = transformPoints(groupTransform, centre, splitPointList(m_attributes[L"points"], L","));
    m_attributes[L"points"] = joinWithComma(points);
    return true;
}

bool CKWFLineReader::convertToNative()
{
    // With fewer than four numbers, the element name stays empty and no line is produced. Only the
    // first four numbers are used.
    if (pathData.size() < 4) {
        return true; // nothing to draw a line between: no item
    }
    const std::wstring stroke = style[L"stroke"];
    const std::wstring strokeOpacity = style[L"stroke-opacity"];
    const std::wstring strokeWidth = style[L"stroke-width"];
    const KWFTextList points = TransformedCoordinates(*this);
    m_attributes[L"x1"] = points[0];
    m_attributes[L"y1"] = points[1];
    m_attributes[L"x2"] = points[2];
    m_attributes[L"y2"] = points[3];
    m_attributes[L"stroke"] = colorOrNone(stroke, strokeOpacity);
    m_attributes[L"stroke-width"] = scaledLength(strokeWidth, documentScale());
    m_attributes[L"transform"] = matrixToRotate(transform);
    m_attributes[L"infinity"] = L"0";
    m_attributes[L"isNative"] = L"1";
    m_elementName = L"slw:line";
    setBounds(boundingBoxOfPoints(points));
    return true;
}

bool CKWFLineReader::applyGroupTransform(const std::wstring& groupTransform, KEXAttributeMap& centre)
{
    // An empty element name means convertToNative produced no line, so there are no ends to move.
    if (m_elementName.empty()) {
        return true;
    }
    const KWFTextList ends{m_attributes[L"x1"], m_attributes[L"y1"], m_attributes[L"x2"], m_attributes[L"y2"]};
    const KWFTextList moved = transformPoints(groupTransform, centre, ends);
    m_attributes[L"x1"] = moved[0];
    m_attributes[L"y1"] = moved[1];
    m_attributes[L"x2"] = moved[2];
    m_attributes[L"y2"] = moved[3];
    return true;
}

// ---- rectangle and picture ----------------------------------------------------------------------------------------

bool CKWFRectangleAndImageReader::convertToNative()
{
    const std::wstring fill = style[L"fill"];
    const std::wstring fillRule = style[L"fill-rule"];
    const std::wstring fillOpacity = style[L"fill-opacity"];
    const std::wstring stroke = style[L"stroke"];
    const std::wstring strokeLinecap = style[L"stroke-linecap"];
    const std::wstring strokeOpacity = style[L"stroke-opacity"];
    const std::wstring strokeWidth = style[L"stroke-width"];

    // A fill containing "url" names a pattern or image; any other fill draws a plain rectangle.
    const size_t url = fill.find(L"url");
    if (url == std::wstring::npos) {
        const std::wstring nativeFill = fillColorForRule(fillRule, fill, fillOpacity);
        std::wstring nativeStroke, nativeStrokeWidth;
        // A shape filled with a colour gets a stroke of that same colour at width 1; an unfilled
        // one takes its stroke from the style, scaled to the document.
        if (nativeFill != L"none") {
            nativeStroke = nativeFill;
            nativeStrokeWidth = L"1";
        } else {
            nativeStroke = colorOrNone(stroke, strokeOpacity);
            nativeStrokeWidth = scaledLength(strokeWidth, documentScale());
        }
        KEXAttributeMap rect = boundingBoxOfTokens(pathData);
        KEXAttributeMap centre = CentreOf(rect);
        transformRect(transform, centre, rect);
        m_attributes[L"x"] = rect[L"x"];
        m_attributes[L"y"] = rect[L"y"];
        m_attributes[L"width"] = rect[L"width"];
        m_attributes[L"height"] = rect[L"height"];
        m_attributes[L"fill"] = nativeFill;
        // The texts are compared as written, so "10" and "10.0" count as a rectangle.
        m_attributes[L"rectangle-type"] = rect[L"width"] == rect[L"height"] ? L"square" : L"rectangle";
        m_attributes[L"stroke"] = nativeStroke;
        m_attributes[L"stroke-width"] = nativeStrokeWidth;
        m_attributes[L"stroke-linecap"] = strokeLinecap;
        m_attributes[L"transform"] = matrixToRotate(transform);
        m_attributes[L"infinity"] = L"0";
        m_attributes[L"isNative"] = L"1";
        m_elementName = L"slw:rectangle";
        setBounds(rect);
        return true;
    }

    // "url(#id)": the id lies between the two characters after "url" and the last one.
    std::wstring id = fill.substr(url + 3);
    if (id.size() < 2) {
        return true; // no pattern named: no item
    }
    // For example, "url(#img1)" leaves "(#img1)" after "url". Dropping the first and last
    // characters gives "#img1", and dropping the "#" gives "img1".
    id.erase(0, 1);
    id.pop_back();
    if (!id.empty()) {
        id.erase(0, 1);
    }
    // Only the page's imageDefAttributes are searched; the page's convertToNative fills them
    // before any shape converts.
    auto* page = dynamic_cast<CKWFPageReader*>(m_owner);
    const KEXAttributeMap* match = nullptr;
    if (page && !id.empty()) {
        for (const KEXAttributeMap& entry : page->imageDefAttributes) {
            const auto it = entry.find(L"id");
            if (it != entry.end() && it->second == id) {
                match = &entry;
                break;
            }
        }
    }
    // When no definition matches, the reader returns without writing any attributes.
    if (!match) {
        return true;
    }
    KEXAttributeMap def = *match;
    KEXAttributeMap rect = boundingBoxOfTokens(pathData);
    KEXAttributeMap centre = CentreOf(rect);
    const std::wstring nativeTransform = matrixToRotate(def[L"transform"]);
    bool result = true;
    // Images marked as templates are sent to the factory as fixed image creators placed by the
    // transformed rect, and the shape itself yields no item. Other images become slw:image
    // elements whose corners are unrotated by the definition's transform.
    if (def[L"template"] == L"true") {
        transformRect(transform, centre, rect);
        result = requestBackgroundImage(this, def[L"xlink_href"], rect);
        m_elementName.clear();
    } else {
        const KWFTextList points = unrotatePoints(def[L"transform"], centre, pathData.texts());
        rect = boundingBoxOfPoints(points);
        result = convertToImage(def[L"xlink_href"], rect, nativeTransform, L"0");
    }
    setBounds(rect);
    return result;
}

bool CKWFRectangleAndImageReader::convertToImage(const std::wstring& href, const KEXAttributeMap& rect,
                                                 const std::wstring& transformText, const std::wstring& infinityText)
{
    // A picture named outside the package cannot be had: no item rather than one that points out of the document.
    if (!IsSafeRelativeName(href)) {
        m_elementName.clear();
        return true;
    }
    // Asks the converter to copy href to "images/href", and points the "image" attribute at
    // "./images/href".
    const std::wstring relative = L"images/" + href;
    CKWFReaderFactory* factory = kwfReaderFactory();
    if (factory && factory->m_converter) {
        factory->m_converter->addCopyFile(href, relative);
    }
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        const auto it = rect.find(key);
        m_attributes[key] = it == rect.end() ? std::wstring() : it->second;
    }
    m_attributes[L"transform"] = transformText;
    m_attributes[L"infinity"] = infinityText;
    m_attributes[L"image"] = L"./" + relative;
    m_elementName = L"slw:image";
    return true;
}

bool CKWFRectangleAndImageReader::hasNativeRect() const
{
    // All four keys must be present. Template and unmatched fills write none of them, so the group
    // transform skips those readers.
    return m_attributes.count(L"x") && m_attributes.count(L"y") && m_attributes.count(L"width") &&
           m_attributes.count(L"height");
}

bool CKWFRectangleAndImageReader::applyGroupTransform(const std::wstring& groupTransform, KEXAttributeMap& centre)
{
    if (!hasNativeRect()) {
        return true;
    }
    KEXAttributeMap rect{{L"x", m_attributes[L"x"]},
                         {L"y", m_attributes[L"y"]},
                         {L"width", m_attributes[L"width"]},
                         {L"height", m_attributes[L"height"]}};
    transformRect(groupTransform, centre, rect);
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        m_attributes[key] = rect[key];
    }
    return true;
}

// ---- circle and triangle ------------------------------------------------------------------------------------------

CKWFBoxShapeReader::Colours CKWFBoxShapeReader::readColours()
{
    const std::wstring fill = style[L"fill"];
    const std::wstring fillRule = style[L"fill-rule"];
    const std::wstring fillOpacity = style[L"fill-opacity"];
    const std::wstring stroke = style[L"stroke"];
    const std::wstring strokeOpacity = style[L"stroke-opacity"];
    const std::wstring strokeWidth = style[L"stroke-width"];
    Colours c;
    c.strokeLinecap = style[L"stroke-linecap"];
    c.fill = fillColorForRule(fillRule, fill, fillOpacity);
    if (c.fill != L"none") {
        c.stroke = c.fill;
        c.strokeWidth = L"1";
    } else {
        c.stroke = colorOrNone(stroke, strokeOpacity);
        c.strokeWidth = scaledLength(strokeWidth, documentScale());
    }
    return c;
}

// Returns the tokens' box moved by the path's transform, and writes the rotation text into the out
// parameter.
KEXAttributeMap CKWFBoxShapeReader::transformedBox(std::wstring& rotation)
{
    KEXAttributeMap box = boundingBoxOfTokens(pathData);
    KEXAttributeMap centre = CentreOf(box);
    transformRect(transform, centre, box);
    rotation = matrixToRotate(transform);
    return box;
}

bool CKWFBoxShapeReader::applyGroupTransform(const std::wstring& groupTransform, KEXAttributeMap& centre)
{
    // An empty element name means no shape was produced, so the box is left alone.
    if (m_elementName.empty()) {
        return true;
    }
    KEXAttributeMap rect{{L"x", m_attributes[L"x"]},
                         {L"y", m_attributes[L"y"]},
                         {L"width", m_attributes[L"width"]},
                         {L"height", m_attributes[L"height"]}};
    transformRect(groupTransform, centre, rect);
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        m_attributes[key] = rect[key];
    }
    return true;
}

// createPath picks this reader for any path with a C command before Z. Its box is the bounding box
// of all the coordinates.
bool CKWFCircleReader::convertToNative()
{
    const Colours c = readColours();
    std::wstring rotation;
    KEXAttributeMap box = transformedBox(rotation);
    m_attributes[L"x"] = box[L"x"];
    m_attributes[L"y"] = box[L"y"];
    m_attributes[L"width"] = box[L"width"];
    m_attributes[L"height"] = box[L"height"];
    m_attributes[L"stroke"] = c.stroke;
    m_attributes[L"stroke-width"] = c.strokeWidth;
    m_attributes[L"stroke-linecap"] = c.strokeLinecap;
    m_attributes[L"fill"] = c.fill;
    // The texts are compared as written: an equal width and height give "circle", anything else
    // gives "ellipse".
    m_attributes[L"ellipse-type"] = box[L"width"] == box[L"height"] ? L"circle" : L"ellipse";
    m_attributes[L"transform"] = rotation;
    m_attributes[L"infinity"] = L"0";
    m_attributes[L"isNative"] = L"1";
    m_elementName = L"slw:ellipse";
    setBounds(box);
    return true;
}

bool CKWFTriangleReader::convertToNative()
{
    // Fewer than six numbers leaves no element, so no triangle is produced.
    if (pathData.size() < 6) {
        return true; // fewer than three corners: no item
    }
    const Colours c = readColours();
    // The orientation is read from the raw coordinates, before any transform is applied.
    const std::wstring type = triangleOrientationText(pathData.texts());
    std::wstring rotation;
    KEXAttributeMap box = transformedBox(rotation);
    m_attributes[L"x"] = box[L"x"];
    m_attributes[L"y"] = box[L"y"];
    m_attributes[L"width"] = box[L"width"];
    m_attributes[L"height"] = box[L"height"];
    m_attributes[L"fill"] = c.fill;
    m_attributes[L"triangle-type"] = type;
    m_attributes[L"stroke"] = c.stroke;
    m_attributes[L"stroke-width"] = c.strokeWidth;
    m_attributes[L"transform"] = rotation;
    m_attributes[L"infinity"] = L"0";
    m_elementName = L"slw:triangle";
    setBounds(box);
    return true;
}

// ---- definitions and uses -----------------------------------------------------------------------------------------

void CKWFDefImageReader::clear()
{
    definition.clear();
    CXMLShape::clear();
}

// An href containing "ThumbnailCache" is skipped and leaves the definition empty. A "cache_"
// marker is stripped with everything before it and marks the image as a template. For example,
// "a/cache_bg.png" becomes "bg.png" with template "true".
bool CKWFDefImageReader::parse(CXMLPage* owner, const KEXElement& element)
{
    m_owner = owner;
    const std::wstring id = Attribute(element.second, L"id");
    const std::wstring width = Attribute(element.second, L"width");
    const std::wstring height = Attribute(element.second, L"height");
    std::wstring href = Attribute(element.second, L"xlink:href");
    if (href.find(L"ThumbnailCache") != std::wstring::npos) {
        return true;
    }
    std::wstring isTemplate = L"false";
    const size_t cache = href.find(L"cache_");
    if (cache != std::wstring::npos) {
        href = href.substr(cache + 6);
        isTemplate = L"true";
    }
    // The key is "xlink_href" with an underscore, which is the name the rectangle reader looks up.
    definition = {{L"id", id}, {L"width", width}, {L"height", height}, {L"xlink_href", href}, {L"template", isTemplate}};
    return true;
}

bool CKWFDefImageReader::convertToNative()
{
    // The image is placed at the origin with its own declared size.
    const KEXAttributeMap placement{
        {L"x", L"0"}, {L"y", L"0"}, {L"width", definition[L"width"]}, {L"height", definition[L"height"]}};
    requestBackgroundImage(this, definition[L"xlink_href"], placement);
    // The definition becomes a background image request, never a drawn item.
    m_elementName.clear();
    return true;
}

void CKWFDefPatternReader::clear()
{
    pattern.clear();
    CXMLPageItem::clear();
}

bool CKWFDefPatternReader::parse(CXMLPage* owner, const KEXElement& element)
{
    m_owner = owner;
    // The pattern's id and patternTransform are read here; readPattern takes the target from its
    // "use" children.
    return readPattern(element.second, Attribute(element.second, L"id"), Attribute(element.second, L"patternTransform"));
}

// The target is the last "use" href that was found, minus its first character, so "#img1" gives
// "img1". With no such href, the target stays empty.
bool CKWFDefPatternReader::readPattern(const KEXTree& tree, const std::wstring& id, const std::wstring& transform)
{
    std::wstring target;
    for (const auto& child : tree) {
        if (child.first != L"use") {
            continue;
        }
        const boost::optional<std::wstring> href =
            child.second.get_optional<std::wstring>(KEXTree::path_type(kAttr + L".xlink:href", L'.'));
        if (href) {
            target = href->empty() ? std::wstring() : href->substr(1);
        }
    }
    pattern[L"replace_id"] = target;
    pattern[L"id"] = id;
    pattern[L"transform"] = transform;
    return true;
}

void CKWFUseReader::clear()
{
    useAttributes.clear();
    m_referenced.reset();
    CXMLShape::clear();
}

// The target id is xlink:href with its "#" removed. Groups are searched first and images second,
// so an image with the same id replaces a matched group copy. KwfPage throws when the owner is not
// a KWF page.
bool CKWFUseReader::parse(CXMLPage* owner, const KEXElement& element)
{
    m_owner = owner;
    CKWFPageReader* page = KwfPage(owner);
    useAttributes = attributesToMap(element.second);
    const std::wstring target = removePrefix(useAttributes[L"xlink:href"], L"#");
    for (const auto& group : page->groupDefs) {
        if (group->svgAttributes[L"id"] == target) {
            // Written onto the stored group before copying, so the copy carries this use's
            // transform; a later use overwrites it.
            group->groupTransform = useAttributes[L"transform"];
            // Every use places its own copy: two uses of one group are two objects in two places.
            m_referenced = group->copyForUse();
            break;
        }
    }
    for (const auto& image : page->imageDefs) {
        if (image->definition[L"id"] == target) {
            // The image reader itself is shared, not copied, so several uses point to one object.
            m_referenced = image;
            break;
        }
    }
    return true;
}

// ---- factory ------------------------------------------------------------------------------------------------------

CXMLDocument* CKWFReaderFactory::newDocumentReader()
{
    return new CKWFDocumentReader();
}

CXMLPage* CKWFReaderFactory::newPageReader()
{
    return new CKWFPageReader();
}

// Only image, pattern and g definitions are stored; any other name is ignored and still returns
// true. Failures are traced and rethrown.
bool CKWFReaderFactory::parseDefsItem(CXMLPage* page, const KEXElement& element)
{
    try {
        CKWFPageReader* kwfPage = KwfPage(page);
        const std::wstring& name = element.first;
        if (name == L"image") {
            auto reader = std::make_shared<CKWFDefImageReader>();
            reader->m_owner = page;
            if (!reader->parse(page, element)) {
                throw std::runtime_error("image parse error");
            }
            kwfPage->imageDefs.push_back(reader);
        } else if (name == L"pattern") {
            auto reader = std::make_shared<CKWFDefPatternReader>();
            reader->m_owner = page;
            if (!reader->parse(page, element)) {
                throw std::runtime_error("pattern parse error");
            }
            kwfPage->patternDefs.push_back(reader);
        } else if (name == L"g") {
            auto reader = std::make_shared<CKWFGroupReader>();
            reader->m_owner = page;
            if (!reader->parse(page, element)) {
                throw std::runtime_error("group parse error");
            }
            kwfPage->groupDefs.push_back(reader);
        }
        return true;
    } catch (const std::exception& e) {
        TraceError("CKWFReaderFactory", "parseDefsItem", e);
        throw;
    }
}

// Only path children are handled. createPath gets the group's page, so carriers and page lookups
// work as they do for top-level paths.
bool CKWFReaderFactory::parseGraphicsItem(CKWFGroupReader* group, const KEXElement& element)
{
    try {
        if (element.first == L"path") {
            std::shared_ptr<CKWFPathReader> shape;
            if (!createPath(group->m_owner, element, shape)) {
                throw std::runtime_error("shape parse error");
            }
            if (shape) {
                group->addItem(shape);
            }
        }
        return true;
    } catch (const std::exception& e) {
        TraceError("CKWFReaderFactory", "parseGraphicsItem", e);
        throw;
    }
}

// Handles paths and uses. The use reader is a local object, and only the item it resolved is added
// to the page.
bool CKWFReaderFactory::parseGraphicsItem(CXMLPage* page, const KEXElement& element)
{
    try {
        if (element.first == L"path") {
            std::shared_ptr<CKWFPathReader> shape;
            if (!createPath(page, element, shape)) {
                throw std::runtime_error("shape parse error");
            }
            if (shape) {
                page->addItem(shape);
            }
        } else if (element.first == L"use") {
            CKWFUseReader use;
            use.m_owner = page;
            if (!use.parse(page, element)) {
                throw std::runtime_error("use parse error");
            }
            if (std::shared_ptr<CXMLShape> item = use.referencedItem()) {
                page->addItem(item);
            }
        }
        return true;
    } catch (const std::exception& e) {
        TraceError("CKWFReaderFactory", "parseGraphicsItem", e);
        throw;
    }
}

// Classifies the path by its command counts, then builds and parses the matching reader. The
// result is null when nothing is drawn.
bool CKWFReaderFactory::createPath(CXMLPage* owner, const KEXElement& element, std::shared_ptr<CKWFPathReader>& out)
{
    try {
        out.reset();
        CKWFPageReader* page = KwfPage(owner);
        KEXAttributeMap parsedStyle = CKWFPathReader::parseStyle(element.second);
        const auto styleIs = [&parsedStyle](const wchar_t* key, const wchar_t* value) {
            const auto it = parsedStyle.find(key);
            return it != parsedStyle.end() && it->second == value;
        };
        // A path with exactly this stroke and stroke opacity is not drawn. It becomes the page's
        // pending carrier and replaces any earlier one.
        if (styleIs(L"stroke", L"rgb(30%,0%,30%)") && styleIs(L"stroke-opacity", L"0.040052")) {
            auto carrier = std::make_shared<CKWFPathAttributeReader>();
            carrier->m_owner = owner;
            if (!carrier->parseWithStyle(owner, element, std::move(parsedStyle))) {
                throw std::runtime_error("attr parse error");
            }
            page->pendingCarrier = carrier;
            return true;
        }
        // The counts of countPathCommands, without their texts.
        const CommandCounts counts = CountCommands(element.second);
        if (!counts.hasD) {
            return true; // a path without "d" draws nothing
        }
        const long numM = counts.m;
        const long numC = counts.c;
        const long numZ = counts.z;
        const long numP = counts.m + counts.l;
        std::shared_ptr<CKWFPathReader> reader;
        // The order of tests matters. For example, "M 0 0 L 10 0 L 10 10 L 0 10 Z" gives m=1, l=3,
        // c=0 and z=1, so NumP is 4 and the path becomes a rectangle. No M, or a closed path whose
        // NumP is outside 2 to 4, gives no reader.
        if (numM == 0) {
        } else if (numC > 0) {
            reader = std::make_shared<CKWFCircleReader>();
        } else if (numZ == 0) {
            reader = std::make_shared<CKWFPolyLine>();
        } else if (numP == 2) {
            reader = std::make_shared<CKWFLineReader>();
        } else if (numP == 3) {
            reader = std::make_shared<CKWFTriangleReader>();
        } else if (numP == 4) {
            reader = std::make_shared<CKWFRectangleAndImageReader>();
        }
        if (reader) {
            reader->m_owner = owner;
            if (!reader->parseWithStyle(owner, element, std::move(parsedStyle))) {
                throw std::runtime_error("path parse error");
            }
            // The next classified path consumes the carrier: its style is merged in, and its
            // points and transform replace the path's own. A path with no reader leaves the
            // carrier pending.
            if (page->pendingCarrier) {
                const CKWFPathAttributeReader& carrier = *page->pendingCarrier;
                if (!carrier.style.empty()) {
                    reader->mergeCarrierStyle(carrier.style);
                }
                reader->pathData = carrier.pathData;
                reader->transform = carrier.transform;
                page->pendingCarrier.reset();
            }
        }
        out = reader;
        return true;
    } catch (const std::exception& e) {
        // The out parameter is cleared before rethrowing, so callers never see a partly built
        // reader.
        out.reset();
        TraceError("CKWFReaderFactory", "createPath", e);
        throw;
    }
}

void CKWFReaderFactory::registerFixedImageCreator(CXMLPageItem* item, const std::wstring& imagePath,
                                                  const KEXAttributeMap& sizeAttributes,
                                                  const KEXAttributeMap& placementAttributes)
{
    auto creator = std::make_shared<CBGFixedImageCreator>();
    // The delegate is the item's page when that page is a KWF page, and null otherwise.
    creator->delegate = dynamic_cast<CKWFPageReader*>(item->m_owner);
    creator->sourceImage = imagePath;
    creator->imageAttributes = sizeAttributes;
    creator->placementAttributes = placementAttributes;
    registerFileCreator(creator);
}
