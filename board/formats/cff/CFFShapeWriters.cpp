/*
 * Converts native board items into the SVG attributes of an .iwb page and writes their elements.
 * newShapeWriter picks a writer by native name. convertFromNative fills m_attributes from the
 * native texts, takes a new annotation id from the document and may add an iwb:element record or a
 * package file copy; generate then turns chosen keys into m_elementName and m_tree.
 * updateTransform folds a group's rotation into an item by moving its geometry about the group
 * centre and adding the angles, and boundingRect reports the box as number texts. Links and text
 * boxes hand their content to text and image item writers from the factory, which are converted
 * before they are generated.
 */
#include "board/formats/cff/CFFShapeWriters.h"

#include "board/formats/cff/CFFTraced.h"
#include "board/formats/cff/CFFWriterHelpers.h"

#include <stdexcept>

namespace {

// A missing key gives an empty text, and the map is never changed.
std::wstring ValueOf(const KEXAttributeMap& map, const wchar_t* key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::wstring() : it->second;
}

// Own angle plus the group's, less 360 once above 360.
double AddAngles(double own, double group)
{
    // Example: 350 and 20 give 370, which comes back as 10; exactly 360 stays 360, and at most one
    // full turn is taken off.
    const double angle = own + group;
    return angle > 360 ? angle - 360 : angle;
}

KEXNumberMap PointsBox(const std::wstring& points)
{
    KEXNumberMap box;
    pointsBoundingBox(normalizePoints(points), box);
    return box;
}

KEXAttributeMap BoxTexts(const KEXNumberMap& box)
{
    KEXAttributeMap out;
    // Keys the box lacks are written as "0", so the result always has all four.
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        const auto it = box.find(key);
        out[key] = KEXNumberText(it == box.end() ? 0.0 : it->second);
    }
    return out;
}

// The box of four native texts read strictly.
KEXNumberMap StrictBox(const CCFFShapeWriter& writer)
{
    KEXNumberMap box;
    // Every key is inserted by the loop, so callers can use at() on the result without a
    // missing-key throw.
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        box[key] = stodText(writer.native(key));
    }
    return box;
}

// The common turn of writers whose geometry is a point list ("points"): the points move with their box centre,
// the rotation is rebuilt about the moved box.
void TurnPoints(KEXAttributeMap& attributes, const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    // The group's angle is read from its transform text and the item's own angle from its current
    // transform, both before the points are replaced.
    const double g = parseRotateAngle(groupTransform);
    const double own = rotateAngleOfTransform(ValueOf(attributes, L"transform"));
    const std::wstring points = shiftPointsByRotatedCenter(ValueOf(attributes, L"points"), g, groupCenter);
    attributes[L"points"] = points;
    // The new rotation turns about the box of the moved points, so its centre follows the shift.
    attributes[L"transform"] = rotateTransformText(AddAngles(own, g), PointsBox(points));
}

// A copy of the file of the native data folder into the package, under the same relative name.
void RegisterCopy(const std::wstring& path)
{
    CCFFWriterFactory& factory = CFFWriterFactory();
    // When the writer factory has no converter, no copy is made and no error is raised.
    if (factory.m_converter) {
        // The source name and the package name are the same text.
        factory.m_converter->addCopyFile(path, path);
    }
}

// Link and text box fills: "none" when empty or "none", else the colour without alpha and without opacity.
std::wstring FillWithoutOpacity(const std::wstring& fill)
{
    return fill.empty() || fill == L"none" ? std::wstring(L"none") : removeAlphaFromColor(fill);
}

void AppendItem(KEXTree& tree, const CXMLShape& item)
{
    // An item that made no element adds nothing, so a sub-writer with an empty name is left out
    // without any error.
    if (!item.m_elementName.empty()) {
        tree.push_back({item.m_elementName, item.m_tree});
    }
}

// A picture or video: a new id, the file copied into the package and named by the href, the native box and
// rotation.
void SetPlacedFile(CCFFShapeWriter& writer, const std::wstring& href)
{
    const std::wstring id = CFFDocumentOf(writer).nextAnnotationId();
    RegisterCopy(href);
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        writer.m_attributes[key] = writer.native(key);
    }
    writer.m_attributes[L"id"] = id;
    writer.m_attributes[L"xlink:href"] = href;
    // The rotation is rebuilt about the box taken from nativeAttributes, the same box whose texts
    // were copied above.
    writer.m_attributes[L"transform"] =
        rotateTransformText(writer.native(L"transform"), numberRect(writer.nativeAttributes));
}

} // namespace

// Names not listed give nullptr, which the caller has to check. Rectangles and triangles share one
// writer, which tells them apart by "triangle-type".
std::shared_ptr<CCFFShapeWriter> CCFFWriterFactory::newShapeWriter(const std::wstring& name)
{
    if (name == L"slw:polyline") {
        return std::make_shared<CCFFPolyLineWriter>();
    }
    if (name == L"slw:image") {
        return std::make_shared<CCFFImageWriter>();
    }
    if (name == L"slw:video") {
        return std::make_shared<CCFFVideoWriter>();
    }
    if (name == L"slw:link") {
        return std::make_shared<CCFFLinkWriter>();
    }
    if (name == L"slw:ellipse") {
        return std::make_shared<CCFFCircleWriter>();
    }
    if (name == L"slw:line") {
        return std::make_shared<CCFFLineWriter>();
    }
    if (name == L"slw:rectangle" || name == L"slw:triangle") {
        return std::make_shared<CCFFPolygonWriter>();
    }
    if (name == L"slw:text") {
        return std::make_shared<CCFFTextAreaWriter>();
    }
    return nullptr;
}

// The corners start at (x, y), run along the top edge, then down and back: x 10, y 20, width 30
// and height 40 give "10,20 40,20 40,60 10,60". The x and y texts are reused as written, and only
// the far corners go through KEXNumberText.
std::wstring rectanglePoints(const KEXAttributeMap& box)
{
    const std::wstring x = ValueOf(box, L"x");
    const std::wstring y = ValueOf(box, L"y");
    const std::wstring x2 = KEXNumberText(stodText(x) + stodText(ValueOf(box, L"width")));
    const std::wstring y2 = KEXNumberText(stodText(y) + stodText(ValueOf(box, L"height")));
    return x + L"," + y + L" " + x2 + L"," + y + L" " + x2 + L"," + y2 + L" " + x + L"," + y2;
}

std::wstring trianglePoints(const KEXAttributeMap& box, const std::wstring& triangleType)
{
    const std::wstring x = ValueOf(box, L"x");
    const std::wstring y = ValueOf(box, L"y");
    const double width = stodText(ValueOf(box, L"width"));
    const std::wstring x2 = KEXNumberText(stodText(x) + width);
    const std::wstring y2 = KEXNumberText(stodText(y) + stodText(ValueOf(box, L"height")));
    const std::wstring xm = KEXNumberText(stodText(x) + width * 0.5);
    // An "upper" triangle has its apex in the middle of the top edge: x 0, y 0, width 10 and
    // height 20 give "5,0 0,20 10,20".
    if (triangleType == L"upper") {
        return xm + L"," + y + L" " + x + L"," + y2 + L" " + x2 + L"," + y2;
    }
    // Any other type puts the base on top and the apex at the bottom middle; the same box gives
    // "0,0 10,0 5,20".
    return x + L"," + y + L" " + x2 + L"," + y + L" " + xm + L"," + y2;
}

// ---- polyline -----------------------------------------------------------------------------------------------------

bool CCFFPolyLineWriter::convertFromNative()
{
    return CFFTraced("CCFFPolyLineWriter", "convertFromNative", [&] {
        CCFFDocumentWriter& document = CFFDocumentOf(*this);
        const std::wstring id = document.nextAnnotationId();
        // The native points go through toPointPairs, and that converted text is both written out
        // and used for the rotation box.
        const std::wstring points = toPointPairs(native(L"points"));
        std::wstring stroke, strokeOpacity;
        // splitColorText parts the native colour into the colour and its opacity, which are
        // written as separate SVG attributes.
        splitColorText(native(L"stroke"), stroke, strokeOpacity);
        m_attributes[L"id"] = id;
        m_attributes[L"points"] = points;
        m_attributes[L"stroke"] = stroke;
        m_attributes[L"stroke-opacity"] = strokeOpacity;
        m_attributes[L"stroke-width"] = roundNumberText(native(L"stroke-width"));
        m_attributes[L"stroke-dasharray"] = native(L"stroke-dasharray");
        m_attributes[L"stroke-linecap"] = native(L"stroke-linecap");
        m_attributes[L"transform"] = rotateTransformText(native(L"transform"), PointsBox(points));

        // A polyline always gets an iwb:element record that targets its new id and carries
        // highlight="true"; the line shapes are copied only when they are set.
        std::shared_ptr<CCFFElementWriter> record(CFFWriterFactory().newElementWriter());
        if (!record) {
            throw std::runtime_error("element convert error");
        }
        record->targetId = id;
        for (const wchar_t* key : {L"stroke-lineshape-start", L"stroke-lineshape-end"}) {
            if (!native(key).empty()) {
                record->elementAttributes[key] = native(key);
            }
        }
        record->elementAttributes[L"highlight"] = L"true";
        // The record is given this writer's owner before its own conversion runs, and a failed
        // conversion throws out through CFFTraced.
        record->m_owner = m_owner;
        if (!record->convertFromNative()) {
            throw std::runtime_error("element convert error");
        }
        // The record joins the document only after it has converted.
        document.addElement(record);
        return true;
    });
}

bool CCFFPolyLineWriter::generate()
{
    return generateElement(L"svg:polyline", {L"id", L"points", L"stroke", L"stroke-opacity", L"stroke-width",
                                             L"stroke-dasharray", L"stroke-linecap", L"transform"});
}

bool CCFFPolyLineWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    return CFFTraced("CCFFPolyLineWriter", "updateTransform", [&] {
        TurnPoints(m_attributes, groupTransform, groupCenter);
        return true;
    });
}

KEXAttributeMap CCFFPolyLineWriter::boundingRect()
{
    return BoxTexts(PointsBox(ValueOf(m_attributes, L"points")));
}

// ---- image and video ----------------------------------------------------------------------------------------------

bool CCFFImageWriter::convertFromNative()
{
    return CFFTraced("CCFFImageWriter", "convertFromNative", [&] {
        // The native image path becomes a package path, which both names the copy and becomes the
        // href.
        SetPlacedFile(*this, toPackagePath(native(L"image")));
        return true;
    });
}

bool CCFFImageWriter::generate()
{
    return generateElement(L"svg:image",
                           {L"id", L"x", L"y", L"width", L"height", L"xlink:href", L"transform"});
}

bool CCFFVideoWriter::convertFromNative()
{
    return CFFTraced("CCFFVideoWriter", "convertFromNative", [&] {
        // Kept as written: it may name a file of the document or something else entirely.
        SetPlacedFile(*this, native(L"link"));
        return true;
    });
}

bool CCFFVideoWriter::generate()
{
    return generateElement(L"svg:video",
                           {L"id", L"x", L"y", L"width", L"height", L"xlink:href", L"transform"});
}

// ---- link ---------------------------------------------------------------------------------------------------------

CCFFLinkWriter::~CCFFLinkWriter()
{
    textItemWriter.reset();
    imageItemWriter.reset();
}

void CCFFLinkWriter::clear()
{
    // The item writers are released before the base clear, so a cleared link generates no leftover
    // text or picture.
    textItemWriter.reset();
    imageItemWriter.reset();
    CCFFShapeWriter::clear();
}

bool CCFFLinkWriter::convertFromNative()
{
    return CFFTraced("CCFFLinkWriter", "convertFromNative", [&] {
        const std::wstring id = CFFDocumentOf(*this).nextAnnotationId();
        const std::wstring link = native(L"link");
        RegisterCopy(link);
        for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
            m_attributes[key] = native(key);
        }
        m_attributes[L"id"] = id;
        m_attributes[L"fill"] = FillWithoutOpacity(native(L"fill"));
        m_attributes[L"xlink:href"] = link;
        m_attributes[L"transform"] = rotateTransformText(native(L"transform"), numberRect(nativeAttributes));

        CCFFWriterFactory& factory = CFFWriterFactory();
        if (!native(L"text").empty()) {
            // A text item is made only for a non-empty native text, and a picture item only for a
            // non-empty image; a link may get both or neither.
            textItemWriter.reset(factory.newTextAreaItemWriter());
            if (!textItemWriter) {
                throw std::runtime_error("textAreaItem create error");
            }
            textItemWriter->m_owner = m_owner;
            // Each item writer takes the link's SVG attributes as its native ones, so it shares
            // the box, fill and rotation just set.
            textItemWriter->setNativeAttributes(m_attributes);
            textItemWriter->richText = native(L"text");
            if (!textItemWriter->convertFromNative()) {
                throw std::runtime_error("textAreaItem convert error");
            }
        }
        if (!native(L"image").empty()) {
            imageItemWriter.reset(factory.newImageItemWriter());
            if (!imageItemWriter) {
                throw std::runtime_error("imageItem create error");
            }
            imageItemWriter->m_owner = m_owner;
            // The image writer's native attributes are assigned directly, whereas the text writer
            // gets them through setNativeAttributes.
            imageItemWriter->nativeAttributes = m_attributes;
            imageItemWriter->imagePath = native(L"image");
            if (!imageItemWriter->convertFromNative()) {
                throw std::runtime_error("imageItem convert error");
            }
        }
        return true;
    });
}

bool CCFFLinkWriter::generate()
{
    return CFFTraced("CCFFLinkWriter", "generate", [&] {
        // The svg:a element is built first, so the items' elements can be appended into its tree.
        generateElement(L"svg:a",
                        {L"id", L"x", L"y", L"width", L"height", L"fill", L"xlink:href", L"transform"});
        if (textItemWriter) {
            // A failed text generate throws; the picture is appended whenever it has an element
            // name, whatever its generate returned.
            if (!textItemWriter->generate()) {
                throw std::runtime_error("textAreaItem generate error");
            }
            AppendItem(m_tree, *textItemWriter);
        }
        if (imageItemWriter) {
            imageItemWriter->generate();
            AppendItem(m_tree, *imageItemWriter);
        }
        return true;
    });
}

bool CCFFLinkWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    return CFFTraced("CCFFLinkWriter", "updateTransform", [&] {
        // The base turns the link's own attributes, and the new set is then pushed into each item
        // writer and refreshed so its element follows.
        CCFFShapeWriter::updateTransform(groupTransform, groupCenter);
        if (textItemWriter) {
            textItemWriter->setNativeAttributes(m_attributes);
            textItemWriter->refreshAttributes();
        }
        if (imageItemWriter) {
            imageItemWriter->nativeAttributes = m_attributes;
            imageItemWriter->refreshAttributes();
        }
        return true;
    });
}

std::wstring CCFFLinkWriter::elementId()
{
    // The id reported is the text item's when there is one, otherwise the picture's, otherwise the
    // link's own.
    if (textItemWriter) {
        return ValueOf(textItemWriter->m_attributes, L"id");
    }
    if (imageItemWriter) {
        return ValueOf(imageItemWriter->m_attributes, L"id");
    }
    return CCFFShapeWriter::elementId();
}

// ---- circle and ellipse -------------------------------------------------------------------------------------------

bool CCFFCircleWriter::convertFromNative()
{
    return CFFTraced("CCFFCircleWriter", "convertFromNative", [&] {
        const std::wstring id = CFFDocumentOf(*this).nextAnnotationId();
        // Example: a box with x 10, y 20, width 40 and height 40 gives cx 30, cy 40, rx 20 and ry
        // 20.
        const KEXNumberMap box = StrictBox(*this);
        const std::wstring cx = KEXNumberText(box.at(L"x") + box.at(L"width") * 0.5);
        const std::wstring cy = KEXNumberText(box.at(L"y") + box.at(L"height") * 0.5);
        const std::wstring rx = KEXNumberText(box.at(L"width") * 0.5);
        const std::wstring ry = KEXNumberText(box.at(L"height") * 0.5);
        std::wstring fill, fillOpacity, stroke, strokeOpacity;
        splitColorText(native(L"fill"), fill, fillOpacity);
        splitColorText(native(L"stroke"), stroke, strokeOpacity);
        // A stored ellipse-type wins; otherwise the formatted radius texts decide, and only equal
        // texts make a circle.
        std::wstring type = native(L"ellipse-type");
        if (type.empty()) {
            type = rx == ry ? L"circle" : L"ellipse";
        }
        m_attributes[L"id"] = id;
        m_attributes[L"cx"] = cx;
        m_attributes[L"cy"] = cy;
        m_attributes[L"rx"] = rx;
        m_attributes[L"ry"] = ry;
        // r always holds rx, so a circle whose ry differs from rx is written with the horizontal
        // radius.
        m_attributes[L"r"] = rx;
        m_attributes[L"ellipse-type"] = type;
        m_attributes[L"fill"] = fill;
        m_attributes[L"fill-opacity"] = fillOpacity;
        m_attributes[L"stroke"] = stroke;
        m_attributes[L"stroke-opacity"] = strokeOpacity;
        m_attributes[L"stroke-width"] = roundNumberText(native(L"stroke-width"));
        m_attributes[L"stroke-dasharray"] = native(L"stroke-dasharray");
        m_attributes[L"stroke-linecap"] = native(L"stroke-linecap");
        m_attributes[L"transform"] = rotateTransformText(native(L"transform"), box);
        return true;
    });
}

bool CCFFCircleWriter::generate()
{
    // Only "circle" writes svg:circle with r; any other type, even an empty one, writes
    // svg:ellipse with rx and ry.
    if (ValueOf(m_attributes, L"ellipse-type") == L"circle") {
        return generateElement(L"svg:circle", {L"id", L"cx", L"cy", L"r", L"fill", L"fill-opacity", L"stroke",
                                               L"stroke-opacity", L"stroke-width", L"stroke-dasharray",
                                               L"stroke-linecap", L"transform"});
    }
    return generateElement(L"svg:ellipse", {L"id", L"cx", L"cy", L"rx", L"ry", L"fill", L"fill-opacity", L"stroke",
                                            L"stroke-opacity", L"stroke-width", L"stroke-dasharray",
                                            L"stroke-linecap", L"transform"});
}

bool CCFFCircleWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    return CFFTraced("CCFFCircleWriter", "updateTransform", [&] {
        const double cx = stodText(ValueOf(m_attributes, L"cx"));
        const double cy = stodText(ValueOf(m_attributes, L"cy"));
        const double rx = stodText(ValueOf(m_attributes, L"rx"));
        const double ry = stodText(ValueOf(m_attributes, L"ry"));
        // The box is rebuilt from the centre and radii, moved about the group centre, and then
        // turned back into a centre and radii.
        KEXNumberMap box = {{L"x", cx - rx}, {L"y", cy - ry}, {L"width", 2 * rx}, {L"height", 2 * ry}};
        const double g = parseRotateAngle(groupTransform);
        const double own = rotateAngleOfTransform(ValueOf(m_attributes, L"transform"));
        box = shiftRectByRotatedCenter(box, g, groupCenter);
        m_attributes[L"transform"] = rotateTransformText(AddAngles(own, g), box);
        m_attributes[L"cx"] = KEXNumberText(box[L"x"] + box[L"width"] * 0.5);
        m_attributes[L"cy"] = KEXNumberText(box[L"y"] + box[L"height"] * 0.5);
        m_attributes[L"rx"] = KEXNumberText(box[L"width"] * 0.5);
        m_attributes[L"ry"] = KEXNumberText(box[L"height"] * 0.5);
        return true;
    });
}

KEXAttributeMap CCFFCircleWriter::boundingRect()
{
    // This is the same box that updateTransform builds, with no rotation applied.
    const double cx = stodText(ValueOf(m_attributes, L"cx"));
    const double cy = stodText(ValueOf(m_attributes, L"cy"));
    const double rx = stodText(ValueOf(m_attributes, L"rx"));
    const double ry = stodText(ValueOf(m_attributes, L"ry"));
    return BoxTexts({{L"x", cx - rx}, {L"y", cy - ry}, {L"width", 2 * rx}, {L"height", 2 * ry}});
}

// ---- line ---------------------------------------------------------------------------------------------------------

bool CCFFLineWriter::convertFromNative()
{
    return CFFTraced("CCFFLineWriter", "convertFromNative", [&] {
        CCFFDocumentWriter& document = CFFDocumentOf(*this);
        const std::wstring id = document.nextAnnotationId();
        std::wstring stroke, strokeOpacity;
        splitColorText(native(L"stroke"), stroke, strokeOpacity);
        // The end points are read with KEXReadNumber into a box that runs from the first point to
        // the second.
        const double x1 = KEXReadNumber(native(L"x1"));
        const double y1 = KEXReadNumber(native(L"y1"));
        // Width and height may be negative: the centre stays the line's midpoint.
        const KEXNumberMap box = {{L"x", x1},
                                  {L"y", y1},
                                  {L"width", KEXReadNumber(native(L"x2")) - x1},
                                  {L"height", KEXReadNumber(native(L"y2")) - y1}};
        m_attributes[L"id"] = id;
        for (const wchar_t* key : {L"x1", L"y1", L"x2", L"y2"}) {
            m_attributes[key] = native(key);
        }
        m_attributes[L"stroke"] = stroke;
        m_attributes[L"stroke-opacity"] = strokeOpacity;
        m_attributes[L"stroke-width"] = roundNumberText(native(L"stroke-width"));
        m_attributes[L"stroke-dasharray"] = native(L"stroke-dasharray");
        m_attributes[L"stroke-linecap"] = native(L"stroke-linecap");
        m_attributes[L"transform"] = rotateTransformText(native(L"transform"), box);

        const std::wstring start = native(L"stroke-lineshape-start");
        const std::wstring end = native(L"stroke-lineshape-end");
        // A record is added only when at least one line shape is set; both keys are then written,
        // the unset one as an empty text, and no highlight is added as it is for polylines.
        if (!start.empty() || !end.empty()) {
            std::shared_ptr<CCFFElementWriter> record(CFFWriterFactory().newElementWriter());
            if (!record) {
                throw std::runtime_error("element convert error");
            }
            record->targetId = id;
            record->elementAttributes[L"stroke-lineshape-start"] = start;
            record->elementAttributes[L"stroke-lineshape-end"] = end;
            record->m_owner = m_owner;
            if (!record->convertFromNative()) {
                throw std::runtime_error("element convert error");
            }
            document.addElement(record);
        }
        return true;
    });
}

bool CCFFLineWriter::generate()
{
    return generateElement(L"svg:line", {L"id", L"x1", L"y1", L"x2", L"y2", L"stroke", L"stroke-opacity",
                                         L"stroke-width", L"stroke-dasharray", L"stroke-linecap", L"transform"});
}

bool CCFFLineWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    return CFFTraced("CCFFLineWriter", "updateTransform", [&] {
        // The two ends are joined into a point list so the same shift as for polylines applies,
        // and the result is then split back.
        const std::wstring points = ValueOf(m_attributes, L"x1") + L"," + ValueOf(m_attributes, L"y1") + L" " +
                                    ValueOf(m_attributes, L"x2") + L"," + ValueOf(m_attributes, L"y2");
        const double g = parseRotateAngle(groupTransform);
        const double own = rotateAngleOfTransform(ValueOf(m_attributes, L"transform"));
        const std::wstring moved = shiftPointsByRotatedCenter(points, g, groupCenter);
        const std::vector<std::wstring> ends = splitString(moved, L" ");
        // A shifted text with fewer than two space-separated ends throws here, and an end without
        // a comma throws from at().
        if (ends.size() < 2) {
            throw std::runtime_error("line points error");
        }
        const std::vector<std::wstring> first = splitString(ends[0], L",");
        const std::vector<std::wstring> second = splitString(ends[1], L",");
        m_attributes[L"x1"] = first.at(0);
        m_attributes[L"y1"] = first.at(1);
        m_attributes[L"x2"] = second.at(0);
        m_attributes[L"y2"] = second.at(1);
        m_attributes[L"transform"] = rotateTransformText(AddAngles(own, g), PointsBox(moved));
        return true;
    });
}

KEXAttributeMap CCFFLineWriter::boundingRect()
{
    return BoxTexts(PointsBox(ValueOf(m_attributes, L"x1") + L"," + ValueOf(m_attributes, L"y1") + L" " +
                              ValueOf(m_attributes, L"x2") + L"," + ValueOf(m_attributes, L"y2")));
}

// ---- polygon ------------------------------------------------------------------------------------------------------

bool CCFFPolygonWriter::convertFromNative()
{
    return CFFTraced("CCFFPolygonWriter", "convertFromNative", [&] {
        const std::wstring id = CFFDocumentOf(*this).nextAnnotationId();
        std::wstring fill, fillOpacity, stroke, strokeOpacity;
        splitColorText(native(L"fill"), fill, fillOpacity);
        splitColorText(native(L"stroke"), stroke, strokeOpacity);
        const std::wstring type = native(L"triangle-type");
        // The box keeps the native texts, so the corner points reuse them as written.
        const KEXAttributeMap box = {{L"x", native(L"x")},
                                     {L"y", native(L"y")},
                                     {L"width", native(L"width")},
                                     {L"height", native(L"height")}};
        m_attributes[L"id"] = id;
        // An empty triangle-type makes the four rectangle corners; any type that is set makes a
        // triangle.
        m_attributes[L"points"] = type.empty() ? rectanglePoints(box) : trianglePoints(box, type);
        m_attributes[L"fill"] = fill;
        m_attributes[L"fill-opacity"] = fillOpacity;
        m_attributes[L"stroke"] = stroke;
        m_attributes[L"stroke-opacity"] = strokeOpacity;
        m_attributes[L"stroke-width"] = roundNumberText(native(L"stroke-width"));
        m_attributes[L"stroke-dasharray"] = native(L"stroke-dasharray");
        m_attributes[L"stroke-linecap"] = native(L"stroke-linecap");
        // The rotation turns about the box read through StrictBox, not about the point text.
        m_attributes[L"transform"] = rotateTransformText(native(L"transform"), StrictBox(*this));
        return true;
    });
}

bool CCFFPolygonWriter::generate()
{
    m_elementName = L"svg:polygon";
    KEXTree tree;
    // Each key is listed with a second text; stroke-linejoin, which convertFromNative does not
    // set, is listed with "miter", while every other key has an empty one.
    mapToAttributes(tree,
                    {{L"id", L""},
                     {L"points", L""},
                     {L"fill", L""},
                     {L"fill-opacity", L""},
                     {L"stroke", L""},
                     {L"stroke-opacity", L""},
                     {L"stroke-width", L""},
                     {L"stroke-dasharray", L""},
                     {L"stroke-linecap", L""},
                     {L"stroke-linejoin", L"miter"},
                     {L"transform", L""}},
                    m_attributes, false);
    // The tree is built aside and swapped in, replacing any earlier one.
    m_tree.swap(tree);
    return true;
}

bool CCFFPolygonWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    return CFFTraced("CCFFPolygonWriter", "updateTransform", [&] {
        TurnPoints(m_attributes, groupTransform, groupCenter);
        return true;
    });
}

KEXAttributeMap CCFFPolygonWriter::boundingRect()
{
    return BoxTexts(PointsBox(ValueOf(m_attributes, L"points")));
}

// ---- text box -----------------------------------------------------------------------------------------------------

CCFFTextAreaWriter::~CCFFTextAreaWriter()
{
    textItemWriter.reset();
}

void CCFFTextAreaWriter::clear()
{
    // The text item is released before the base clear, so generate after a clear throws until
    // convertFromNative runs again.
    textItemWriter.reset();
    CCFFShapeWriter::clear();
}

bool CCFFTextAreaWriter::convertFromNative()
{
    return CFFTraced("CCFFTextAreaWriter", "convertFromNative", [&] {
        // The box, fill and rotation go to the text item and not to this writer's m_attributes,
        // which stay as they were.
        KEXAttributeMap item;
        for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
            item[key] = native(key);
        }
        item[L"fill"] = FillWithoutOpacity(native(L"fill"));
        item[L"transform"] = rotateTransformText(native(L"transform"), numberRect(nativeAttributes));
        textItemWriter.reset(CFFWriterFactory().newTextAreaItemWriter());
        if (!textItemWriter) {
            throw std::runtime_error("textAreaItem create error");
        }
        textItemWriter->m_owner = m_owner;
        textItemWriter->setNativeAttributes(item);
        textItemWriter->richText = native(L"text");
        if (!textItemWriter->convertFromNative()) {
            throw std::runtime_error("textAreaItem convert error");
        }
        return true;
    });
}

bool CCFFTextAreaWriter::generate()
{
    return CFFTraced("CCFFTextAreaWriter", "generate", [&] {
        // A text box has no element of its own: it needs a converted text item whose generate
        // succeeds and names an element, and that name and tree become this writer's.
        if (!textItemWriter || !textItemWriter->generate()) {
            throw std::runtime_error("textAreaItem generate error");
        }
        if (textItemWriter->m_elementName.empty()) {
            throw std::runtime_error("textAreaItem invalid error");
        }
        m_elementName = textItemWriter->m_elementName;
        m_tree = textItemWriter->m_tree;
        return true;
    });
}

bool CCFFTextAreaWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    return CFFTraced("CCFFTextAreaWriter", "updateTransform", [&] {
        if (!textItemWriter) {
            throw std::runtime_error("textAreaItem invalid error");
        }
        // The turn works on the text item's native attributes, because this writer holds no
        // geometry of its own; the box is moved about the group centre and the angles are added.
        KEXAttributeMap item = textItemWriter->nativeAttributes;
        KEXNumberMap box = numberRect(item);
        const double g = parseRotateAngle(groupTransform);
        const double own = rotateAngleOfTransform(ValueOf(item, L"transform"));
        box = shiftRectByRotatedCenter(box, g, groupCenter);
        for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
            item[key] = KEXNumberText(box[key]);
        }
        item[L"transform"] = rotateTransformText(AddAngles(own, g), box);
        textItemWriter->setNativeAttributes(item);
        textItemWriter->refreshAttributes();
        return true;
    });
}

KEXAttributeMap CCFFTextAreaWriter::boundingRect()
{
    KEXAttributeMap rect;
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        // Without a text item, all four texts are empty.
        rect[key] = textItemWriter ? ValueOf(textItemWriter->m_attributes, key) : std::wstring();
    }
    return rect;
}

std::wstring CCFFTextAreaWriter::elementId()
{
    // Without a text item there is no id, and the text is empty.
    return textItemWriter ? ValueOf(textItemWriter->m_attributes, L"id") : std::wstring();
}
