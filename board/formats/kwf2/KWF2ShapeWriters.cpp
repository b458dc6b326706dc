// The shape kinds of the .kwf2 save: each turns one native item into one SVG element of its page file.
#include "board/formats/cff/CFFWriterHelpers.h"
#include "board/formats/kwf2/KWF2WriterHelpers.h"
#include "board/formats/kwf2/KWF2WriterLog.h"
#include "board/formats/kwf2/KWF2Writers.h"
#include "platform/base/SafePath.h"
#include "platform/base/StrConv.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

constexpr double kPi = 3.141592653589793;

// The centre in the key form that matrixFromRotation takes in this file; each shape passes the
// middle of its box, e.g. a box at 10,20 sized 40 by 30 gives 30,35.
KEXNumberMap CenterOf(double x, double y)
{
    return KEXNumberMap{{L"CenterX", x}, {L"CenterY", y}};
}

// The box of a point list ("x,y x,y " or "x1,y1,x2,y2"); missing values count as 0.
KEXNumberMap PointsBox(const std::wstring& points)
{
    // A zero box is the fallback: when pointsBoundingBox reports failure, the caller still gets x,
    // y, width and height of 0 rather than a partly filled map.
    KEXNumberMap box{{L"x", 0}, {L"y", 0}, {L"width", 0}, {L"height", 0}};
    KEXNumberMap found;
    if (pointsBoundingBox(normalizePoints(points), found)) {
        box = found;
    }
    return box;
}

// Adds the group's angle to the element's own: 300 + 90 gives 30, 270 + 90 stays 360.
double TurnedAngle(const std::wstring& ownTransform, double groupAngle)
{
    // matrixToAngle gives the element's angle as text, so it is read back as a number before the
    // group's turn is added.
    double angle = KEXReadNumber(matrixToAngle(ownTransform)) + groupAngle;
    if (angle > 360) {
        angle -= 360;
    }
    return angle;
}

// The summed angle is put in rotate(...) form so that matrixFromRotation can take it in place of
// the item's own transform after a group turn.
std::wstring RotateText(double angle)
{
    return L"rotate(" + KEXNumberText(angle) + L")";
}

KEXNumberMap BoxCenter(KEXNumberMap box)
{
    // The centre is x plus half the width and y plus half the height: a box at 0,0 sized 10 by 4
    // gives 5,2.
    return CenterOf(box[L"x"] + box[L"width"] * 0.5, box[L"y"] + box[L"height"] * 0.5);
}

// The bounds a point-list shape reports to its group: its points' box and its own angle.
KEXAttributeMap BoxBounds(KEXNumberMap box, const std::wstring& transform)
{
    return KEXAttributeMap{{L"x", KEXNumberText(box[L"x"])},
                           {L"y", KEXNumberText(box[L"y"])},
                           {L"width", KEXNumberText(box[L"width"])},
                           {L"height", KEXNumberText(box[L"height"])},
                           {L"transform", matrixToAngle(transform)}};
}

// Turns a "points" shape with its group and re-centres its rotation on the moved points.
void TurnPoints(KEXAttributeMap& attributes, const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    const double g = parseRotateAngle(groupTransform);
    // The angle is read from the old transform before that attribute is overwritten below, and the
    // new rotation centre is the middle of the box of the moved points.
    const double angle = TurnedAngle(attributes[L"transform"], g);
    const std::wstring points = shiftPointsByRotation(g, groupCenter, attributes[L"points"]);
    const KEXNumberMap box = PointsBox(points);
    attributes[L"points"] = points;
    attributes[L"transform"] = matrixFromRotation(RotateText(angle), BoxCenter(box));
}

// A line's two ends as a point list "x1,y1 x2,y2".
std::wstring LinePoints(KEXAttributeMap& attributes)
{
    // The ends are joined as text in the point-list form used for polylines, e.g. x1=0, y1=0,
    // x2=10, y2=4 gives "0,0 10,4".
    return attributes[L"x1"] + L"," + attributes[L"y1"] + L" " + attributes[L"x2"] + L"," + attributes[L"y2"];
}

// "none" stays "none" without a fill rule; anything else is a colour filled "nonzero".
void FillOf(const std::wstring& native, std::wstring& fill, std::wstring& rule)
{
    // Only the exact text "none" skips the colour conversion. Clearing the rule leaves the written
    // fill-rule empty.
    if (native == L"none") {
        fill = native;
        rule.clear();
    } else {
        fill = nativeColorToSvg(native);
        rule = L"nonzero";
    }
}

} // namespace

// ---- polyline --------------------------------------------------------------------------------------------------

bool CKWF2PolyLineWriter::convertFromNative()
{
    // The stroke colour serves as both fill and stroke, and the opacity comes from the stroke's
    // alpha. The box and its centre are taken from the native points before toPointPairs reformats
    // them.
    return KWF2TracedStep("CKWF2PolyLineWriter", "convertFromNative", [&] {
        const std::wstring id = page()->nextItemId();
        const std::wstring points = source(L"points");
        const std::wstring stroke = source(L"stroke");
        const std::wstring width = source(L"stroke-width");
        const std::wstring transform = source(L"transform");
        const std::wstring opacity = alphaToOpacity(stroke);
        const std::wstring colour = nativeColorToSvg(stroke);
        KEXNumberMap box;
        pointsBoundingBox(points, box);
        const KEXNumberMap center = BoxCenter(box);
        m_attributes[L"id"] = id;
        m_attributes[L"fill"] = colour;
        m_attributes[L"stroke"] = colour;
        m_attributes[L"opacity"] = opacity;
        m_attributes[L"stroke-width"] = roundNumberText(width);
        m_attributes[L"stroke-linecap"] = L"round";
        m_attributes[L"stroke-linejoin"] = L"round";
        m_attributes[L"points"] = toPointPairs(points);
        m_attributes[L"transform"] = matrixFromRotation(transform, center);
        return true;
    });
}

bool CKWF2PolyLineWriter::generate()
{
    return KWF2TracedStep("CKWF2PolyLineWriter", "generate", [&] {
        // A divided polyline writes only m_pointCount space-separated pairs, starting at
        // m_firstPoint, with a negative start counting as 0: "0,0 1,1 2,2 3,3" with start 1 and
        // count 2 gives "1,1 2,2". A count of 0 or less never equals the incremented counter, so
        // every pair from the start on is kept. Running out of pairs before the count is reached
        // leaves a trailing space.
        if (m_divided) {
            const std::vector<std::wstring> tokens = splitString(m_attributes[L"points"], L" ");
            std::wstring run;
            std::int32_t taken = 0;
            for (size_t i = static_cast<size_t>(std::max(m_firstPoint, 0)); i < tokens.size(); ++i) {
                run += tokens[i];
                if (++taken == m_pointCount) {
                    break;
                }
                run += L" ";
            }
            m_attributes[L"points"] = run;
        }
        buildElement(L"polyline", {L"id", L"fill", L"opacity", L"stroke", L"stroke-width", L"stroke-linecap",
                                   L"stroke-linejoin", L"points", L"transform"});
        return true;
    });
}

bool CKWF2PolyLineWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    return KWF2TracedStep("CKWF2PolyLineWriter", "updateTransform", [&] {
        TurnPoints(m_attributes, groupTransform, groupCenter);
        return true;
    });
}

KEXAttributeMap CKWF2PolyLineWriter::getBounds()
{
    // The bounds come from the points as they are now, so after updateTransform they describe the
    // moved points.
    const KEXNumberMap box = PointsBox(m_attributes[L"points"]);
    return BoxBounds(box, m_attributes[L"transform"]);
}

// ---- image -----------------------------------------------------------------------------------------------------

namespace {

// "img07.png" -> prefix "img", number "07"; a name without digits has neither.
void SplitImageName(const std::wstring& name, std::wstring& prefix, std::wstring& number)
{
    prefix.clear();
    number.clear();
    const size_t digit = name.find_first_of(L"0123456789");
    if (digit == std::wstring::npos) {
        return;
    }
    prefix = name.substr(0, digit);
    const size_t dot = name.find(L'.', digit);
    number = name.substr(digit, dot == std::wstring::npos ? std::wstring::npos : dot - digit);
}

// Reads the digits at the start of the text and stops at the first other character: "07" gives 7,
// "07a" gives 7, and "" gives 0.
unsigned long long LeadingNumber(const std::wstring& text)
{
    unsigned long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            break;
        }
        if (value > (~0ULL - 9) / 10) {
            break; // a longer run of digits than any name needs: count on from here
        }
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    return value;
}

// Left-pads with zeros to the width and never shortens: 3 at width 2 gives "03", 100 at width 2
// gives "100", and width 0 leaves the digits as they are.
std::wstring PaddedNumber(unsigned long long value, size_t width)
{
    std::wstring text = std::to_wstring(value);
    if (text.size() < width) {
        text.insert(0, width - text.size(), L'0');
    }
    return text;
}

// The scale from pixels to the drawn frame, the frame's centre and what x, y and the centre map become.
struct ImagePlacement {
    std::wstring transform;
    std::wstring x;
    std::wstring y;
};

ImagePlacement PlaceImage(const std::wstring& rotation, double x, double y, double w, double h,
                          const std::wstring& xText, const std::wstring& yText, std::uint32_t pixelWidth,
                          std::uint32_t pixelHeight)
{
    // Worked example: a frame at x=100, y=50 sized 200 by 100 holding a 400 by 200 picture gives
    // the centre 200,100 and a scale of 0.5 on both axes.
    const double cx = x + w * 0.5;
    const double cy = y + h * 0.5;
    const double sx = w / pixelWidth;
    const double sy = h / pixelHeight;
    ImagePlacement placement;
    // When either scale differs from 1, the picture is placed centred on the origin at its pixel
    // size, and the scale and centre are passed as extra arguments. For 400 by 200 pixels, x and y
    // become -200 and -100. The halving is integer division, so an odd width of 401 also gives
    // -200.
    if (std::fabs(sx - 1) > DBL_EPSILON || std::fabs(sy - 1) > DBL_EPSILON) {
        placement.x = KEXNumberText(-static_cast<double>(pixelWidth / 2));
        placement.y = KEXNumberText(-static_cast<double>(pixelHeight / 2));
        placement.transform = matrixFromRotation(rotation, CenterOf(0, 0), sx, sy, cx, cy);
    } else {
        // At scale 1 the frame's own x and y text are kept, and the rotation turns about the frame
        // centre with no extra offset.
        placement.x = xText;
        placement.y = yText;
        placement.transform = matrixFromRotation(rotation, CenterOf(cx, cy), sx, sy, 0, 0);
    }
    return placement;
}

} // namespace

bool CKWF2ImageWriter::convertFromNative()
{
    return KWF2TracedStep("CKWF2ImageWriter", "convertFromNative", [&] {
        // Results of an earlier run are reset. A rejected picture then leaves no pixel size
        // behind, and getBounds reloads the frame from the source.
        m_accepted = false;
        m_pixelWidth = 0;
        m_pixelHeight = 0;
        m_frameX.clear();
        m_frameY.clear();
        CKWF2PageWriter* owner = page();
        // The picture names and the byte and pixel totals live on the document writer, so a page
        // whose owner is another writer type ends in an exception.
        auto* document = dynamic_cast<CKWF2DocumentWriter*>(owner->m_owner);
        if (!document) {
            throw std::runtime_error("document cast error");
        }
        const std::wstring id = owner->nextItemId();
        const std::wstring x = source(L"x");
        const std::wstring y = source(L"y");
        const std::wstring width = source(L"width");
        const std::wstring height = source(L"height");
        const std::wstring transform = source(L"transform");
        const std::wstring file = toPackagePath(source(L"image"));
        // 7 is the length of "images/". Names are kept relative to that folder, e.g.
        // "images/a1.png" becomes "a1.png"; a path without that prefix stays whole.
        std::wstring name = file.compare(0, 7, L"images/") == 0 ? file.substr(7) : file;

        // A picture used twice gets a new name; the number counts on until the name is free, so no later copy
        // overwrites an earlier picture.
        std::vector<std::wstring>& names = document->m_imageNames;
        // A found duplicate means names is not empty, so back() is valid. The new number counts on
        // from the last recorded name rather than from the duplicate, and it keeps the duplicate's
        // digit width: with img01.png and img02.png recorded, a second img01.png becomes
        // img03.png. A name without digits gets a bare number, e.g. 1.png when the last name also
        // has none. The extension is always .png.
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            std::wstring prefix, number, lastPrefix, lastNumber;
            SplitImageName(name, prefix, number);
            SplitImageName(names.back(), lastPrefix, lastNumber);
            unsigned long long next = LeadingNumber(lastNumber) + 1;
            do {
                name = prefix + PaddedNumber(next++, number.size()) + L".png";
            } while (std::find(names.begin(), names.end(), name) != names.end());
        }
        // The name is recorded even for a picture that is rejected below.
        names.push_back(name);

        // A picture that is not inside the data folder, or no readable PNG with two sides, is a missing one.
        CBaseConverter* converter = KEXGetWriterFactory() ? KEXGetWriterFactory()->m_converter : nullptr;
        std::filesystem::path picture;
        std::uint64_t pixels = 0;
        std::uint64_t bytes = 0;
        // Without a writer factory there is no converter, pixels stay 0 and the picture is
        // rejected. For the same reason converter is used unchecked further down: acceptance needs
        // more than 0 pixels.
        if (converter && SafeJoin(WideToPath(toSlashPath(converter->writeSrcPath)), file, picture)) {
            pixels = readPngSize(picture, m_pixelWidth, m_pixelHeight);
            std::error_code ec;
            // The file size is read only when there is a pixel count, and a failed size query
            // counts as 0 bytes.
            bytes = pixels > 0 ? std::filesystem::file_size(picture, ec) : 0;
            bytes = ec ? 0 : bytes;
        }

        // The picture count and pixel totals rise before the limits are checked, so a rejected
        // picture still counts toward the page and document limits. Only the byte total grows for
        // accepted pictures alone.
        ++owner->m_imageCount;
        owner->m_imagePixelTotal += pixels;
        document->m_imagePixelTotal += pixels;
        // The byte limit is checked as room left rather than as the total plus the new bytes. In
        // this function the byte total grows only by bytes that passed this check.
        m_accepted = pixels > 0 && bytes > 0 && owner->m_imageCount <= kMaxPagePictures &&
                     owner->m_imagePixelTotal <= kMaxPagePixels && document->m_imagePixelTotal <= kMaxDocumentPixels &&
                     bytes <= kMaxDocumentPictureBytes - document->m_imageByteTotal;
        if (m_accepted) {
            document->m_imageByteTotal += bytes;
        }
        // The id and href are set even for a rejected picture, which keeps its name in the list
        // but gets no copy and no placement.
        m_attributes[L"id"] = id;
        m_attributes[L"xlink:href"] = name;
        if (!m_accepted) {
            // A rejected picture is taken off the page's shape count; generate builds no element
            // for it.
            --owner->m_shapeCount;
            return true;
        }
        const ImagePlacement placement =
            PlaceImage(transform, KEXReadLenient(x), KEXReadLenient(y), KEXReadLenient(width), KEXReadLenient(height),
                       x, y, m_pixelWidth, m_pixelHeight);
        // Queues the package copy from the source path to the name written in xlink:href, which
        // may be a new name after renaming.
        converter->addCopyFile(file, name);
        m_attributes[L"x"] = roundNumberText(placement.x);
        m_attributes[L"y"] = roundNumberText(placement.y);
        // Width and height hold the picture's pixel size; the frame's size reaches the page only
        // through the scale in the transform.
        m_attributes[L"width"] = std::to_wstring(m_pixelWidth);
        m_attributes[L"height"] = std::to_wstring(m_pixelHeight);
        m_attributes[L"transform"] = placement.transform;
        return true;
    });
}

bool CKWF2ImageWriter::generate()
{
    return KWF2TracedStep("CKWF2ImageWriter", "generate", [&] {
        // The element name is set for rejected pictures too, although nothing is built for them.
        m_elementName = L"image";
        if (m_accepted) {
            buildElement(L"image", {L"id", L"x", L"y", L"width", L"height", L"xlink:href", L"transform"});
        }
        return true;
    });
}

KEXAttributeMap CKWF2ImageWriter::getBounds()
{
    // The frame is loaded from the source only while both fields are empty after convertFromNative
    // cleared them. After updateTransform has moved it, later calls report the moved position.
    // Width and height always come from the source.
    if (m_frameX.empty() && m_frameY.empty()) {
        m_frameX = source(L"x");
        m_frameY = source(L"y");
    }
    return KEXAttributeMap{{L"x", m_frameX},
                           {L"y", m_frameY},
                           {L"width", source(L"width")},
                           {L"height", source(L"height")},
                           {L"transform", matrixToAngle(m_attributes[L"transform"])}};
}

bool CKWF2ImageWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    return KWF2TracedStep("CKWF2ImageWriter", "updateTransform", [&] {
        // The frame starts from m_frameX and m_frameY, which getBounds fills. The moved corner is
        // stored back there, so a further group turn starts from it.
        KEXNumberMap frame{{L"x", KEXReadLenient(m_frameX)},
                           {L"y", KEXReadLenient(m_frameY)},
                           {L"width", KEXReadLenient(source(L"width"))},
                           {L"height", KEXReadLenient(source(L"height"))}};
        const double g = parseRotateAngle(groupTransform);
        const double angle = TurnedAngle(m_attributes[L"transform"], g);
        frame = shiftRectByRotation(frame, g, groupCenter);
        m_frameX = KEXNumberText(frame[L"x"]);
        m_frameY = KEXNumberText(frame[L"y"]);
        // A picture left out has no pixel size to scale by and writes nothing.
        if (!m_accepted) {
            return true;
        }
        const ImagePlacement placement = PlaceImage(RotateText(angle), frame[L"x"], frame[L"y"], frame[L"width"],
                                                    frame[L"height"], m_frameX, m_frameY, m_pixelWidth, m_pixelHeight);
        m_attributes[L"x"] = roundNumberText(placement.x);
        m_attributes[L"y"] = roundNumberText(placement.y);
        m_attributes[L"width"] = std::to_wstring(m_pixelWidth);
        m_attributes[L"height"] = std::to_wstring(m_pixelHeight);
        m_attributes[L"transform"] = placement.transform;
        return true;
    });
}

// ---- circle ----------------------------------------------------------------------------------------------------

bool CKWF2CircleWriter::convertFromNative()
{
    return KWF2TracedStep("CKWF2CircleWriter", "convertFromNative", [&] {
        const std::wstring id = page()->nextItemId();
        const std::wstring stroke = nativeColorToSvg(source(L"stroke"));
        std::wstring fill, rule;
        FillOf(source(L"fill"), fill, rule);
        // Worked example: a box at x=10, y=20 sized 40 by 30 becomes cx=30, cy=35, rx=20 and
        // ry=15, and the rotation centre is 30,35.
        const double x = KEXReadLenient(source(L"x"));
        const double y = KEXReadLenient(source(L"y"));
        const double w = KEXReadLenient(source(L"width"));
        const double h = KEXReadLenient(source(L"height"));
        const double cx = x + w * 0.5;
        const double cy = y + h * 0.5;
        m_attributes[L"id"] = id;
        m_attributes[L"fill"] = fill;
        m_attributes[L"fill-rule"] = rule;
        m_attributes[L"stroke"] = stroke;
        m_attributes[L"stroke-width"] = roundNumberText(source(L"stroke-width"));
        m_attributes[L"cx"] = roundNumberText(KEXNumberText(cx));
        m_attributes[L"cy"] = roundNumberText(KEXNumberText(cy));
        m_attributes[L"rx"] = roundNumberText(KEXNumberText(w * 0.5));
        m_attributes[L"ry"] = roundNumberText(KEXNumberText(h * 0.5));
        m_attributes[L"transform"] = matrixFromRotation(source(L"transform"), CenterOf(cx, cy));
        return true;
    });
}

bool CKWF2CircleWriter::generate()
{
    return KWF2TracedStep("CKWF2CircleWriter", "generate", [&] {
        buildElement(L"ellipse", {L"id", L"fill", L"fill-rule", L"stroke", L"stroke-width", L"cx", L"cy", L"rx", L"ry",
                                  L"transform"});
        return true;
    });
}

KEXAttributeMap CKWF2CircleWriter::getBounds()
{
    // This reverses convertFromNative: cx minus rx, cy minus ry, and twice each radius give back
    // the box.
    const double cx = stodText(m_attributes[L"cx"]);
    const double cy = stodText(m_attributes[L"cy"]);
    const double rx = stodText(m_attributes[L"rx"]);
    const double ry = stodText(m_attributes[L"ry"]);
    return KEXAttributeMap{{L"x", KEXNumberText(cx - rx)},
                           {L"y", KEXNumberText(cy - ry)},
                           {L"width", KEXNumberText(rx * 2)},
                           {L"height", KEXNumberText(ry * 2)},
                           {L"transform", matrixToAngle(m_attributes[L"transform"])}};
}

bool CKWF2CircleWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    return KWF2TracedStep("CKWF2CircleWriter", "updateTransform", [&] {
        const double cx = stodText(m_attributes[L"cx"]);
        const double cy = stodText(m_attributes[L"cy"]);
        const double rx = stodText(m_attributes[L"rx"]);
        const double ry = stodText(m_attributes[L"ry"]);
        // The ellipse is turned by way of its box. The rebuilt frame is moved by
        // shiftRectByRotation, the centre and radii are read back from it, and the rotation centre
        // follows the new centre.
        KEXNumberMap frame{{L"x", cx - rx}, {L"y", cy - ry}, {L"width", rx * 2}, {L"height", ry * 2}};
        const double g = parseRotateAngle(groupTransform);
        const double angle = TurnedAngle(m_attributes[L"transform"], g);
        frame = shiftRectByRotation(frame, g, groupCenter);
        const double ncx = frame[L"x"] + frame[L"width"] * 0.5;
        const double ncy = frame[L"y"] + frame[L"height"] * 0.5;
        m_attributes[L"transform"] = matrixFromRotation(RotateText(angle), CenterOf(ncx, ncy));
        m_attributes[L"cx"] = roundNumberText(KEXNumberText(ncx));
        m_attributes[L"cy"] = roundNumberText(KEXNumberText(ncy));
        m_attributes[L"rx"] = roundNumberText(KEXNumberText(frame[L"width"] * 0.5));
        m_attributes[L"ry"] = roundNumberText(KEXNumberText(frame[L"height"] * 0.5));
        return true;
    });
}

// ---- line ------------------------------------------------------------------------------------------------------

bool CKWF2LineWriter::convertFromNative()
{
    return KWF2TracedStep("CKWF2LineWriter", "convertFromNative", [&] {
        const std::wstring id = page()->nextItemId();
        const std::wstring colour = nativeColorToSvg(source(L"stroke"));
        const double x1 = KEXReadLenient(source(L"x1"));
        const double y1 = KEXReadLenient(source(L"y1"));
        const double x2 = KEXReadLenient(source(L"x2"));
        const double y2 = KEXReadLenient(source(L"y2"));
        // The midpoint of the two ends, e.g. 0,0 and 10,4 give 5,2.
        const KEXNumberMap center = CenterOf((x2 - x1) * 0.5 + x1, (y2 - y1) * 0.5 + y1);
        m_attributes[L"id"] = id;
        for (const wchar_t* key : {L"x1", L"y1", L"x2", L"y2"}) {
            m_attributes[key] = roundNumberText(source(key));
        }
        m_attributes[L"stroke"] = colour;
        // The stroke colour is also written as the fill. The stroke-linecap is copied as it
        // stands.
        m_attributes[L"fill"] = colour;
        m_attributes[L"stroke-width"] = roundNumberText(source(L"stroke-width"));
        m_attributes[L"stroke-linecap"] = source(L"stroke-linecap");
        m_attributes[L"transform"] = matrixFromRotation(source(L"transform"), center);
        return true;
    });
}

bool CKWF2LineWriter::generate()
{
    return KWF2TracedStep("CKWF2LineWriter", "generate", [&] {
        buildElement(L"line", {L"id", L"fill", L"stroke", L"stroke-width", L"stroke-linecap", L"x1", L"y1", L"x2",
                               L"y2", L"transform"});
        return true;
    });
}

bool CKWF2LineWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    return KWF2TracedStep("CKWF2LineWriter", "updateTransform", [&] {
        // The ends go through the same point-list shift as polylines. The result must split into
        // exactly four numbers, otherwise invalid_argument is thrown before any attribute changes.
        const std::wstring points = LinePoints(m_attributes);
        const double g = parseRotateAngle(groupTransform);
        const double angle = TurnedAngle(m_attributes[L"transform"], g);
        const std::wstring moved = shiftPointsByRotation(g, groupCenter, points);
        std::vector<std::wstring> values;
        for (const std::wstring& pair : splitString(moved, L" ")) {
            const std::vector<std::wstring> xy = splitString(pair, L",");
            if (xy.size() == 2) {
                values.push_back(xy[0]);
                values.push_back(xy[1]);
            }
        }
        if (values.size() != 4) {
            throw std::invalid_argument("invalid stod argument");
        }
        // The box centre of two points is their midpoint, so the rotation still centres on the
        // line's middle, as in convertFromNative.
        m_attributes[L"transform"] = matrixFromRotation(RotateText(angle), BoxCenter(PointsBox(moved)));
        m_attributes[L"x1"] = roundNumberText(values[0]);
        m_attributes[L"y1"] = roundNumberText(values[1]);
        m_attributes[L"x2"] = roundNumberText(values[2]);
        m_attributes[L"y2"] = roundNumberText(values[3]);
        return true;
    });
}

KEXAttributeMap CKWF2LineWriter::getBounds()
{
    const KEXNumberMap box = PointsBox(LinePoints(m_attributes));
    return BoxBounds(box, m_attributes[L"transform"]);
}

// ---- rectangle -------------------------------------------------------------------------------------------------

bool CKWF2RectWriter::convertFromNative()
{
    return KWF2TracedStep("CKWF2RectWriter", "convertFromNative", [&] {
        const std::wstring id = page()->nextItemId();
        const std::wstring stroke = nativeColorToSvg(source(L"stroke"));
        std::wstring fill, rule;
        FillOf(source(L"fill"), fill, rule);
        const KEXNumberMap center = CenterOf(KEXReadLenient(source(L"x")) + KEXReadLenient(source(L"width")) * 0.5,
                                             KEXReadLenient(source(L"y")) + KEXReadLenient(source(L"height")) * 0.5);
        m_attributes[L"id"] = id;
        m_attributes[L"fill"] = fill;
        m_attributes[L"fill-rule"] = rule;
        m_attributes[L"stroke"] = stroke;
        for (const wchar_t* key : {L"stroke-width", L"x", L"y", L"width", L"height"}) {
            m_attributes[key] = roundNumberText(source(key));
        }
        m_attributes[L"transform"] = matrixFromRotation(source(L"transform"), center);
        return true;
    });
}

bool CKWF2RectWriter::generate()
{
    return KWF2TracedStep("CKWF2RectWriter", "generate", [&] {
        buildElement(L"rect", {L"id", L"fill", L"fill-rule", L"stroke", L"stroke-width", L"x", L"y", L"width",
                               L"height", L"transform"});
        return true;
    });
}

bool CKWF2RectWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    // Rectangles take the base class's group turn unchanged.
    return CKWF2ShapeWriter::updateTransform(groupTransform, groupCenter);
}

// ---- polygon ---------------------------------------------------------------------------------------------------

std::wstring CKWF2PolygonWriter::trianglePoints(const std::wstring& x, const std::wstring& y, const std::wstring& width,
                                                const std::wstring& height, const std::wstring& type)
{
    const double vx = stodText(x);
    const double vy = stodText(y);
    const double w = stodText(width);
    const double h = stodText(height);
    // An upper triangle has its base along the bottom edge and its apex at the middle of the top:
    // x=0, y=0, w=10, h=6 gives "0,6 10,6 5,0". Any other type puts the base at the top: "0,0 10,0
    // 5,6". The given x and y text is reused as written. isUpper records the choice for
    // strokedTriangleBox.
    if (type == L"upper") {
        isUpper = true;
        return x + L"," + KEXNumberText(vy + h) + L" " + KEXNumberText(vx + w) + L"," + KEXNumberText(vy + h) + L" " +
               KEXNumberText(vx + w * 0.5) + L"," + y;
    }
    isUpper = false;
    return x + L"," + y + L" " + KEXNumberText(vx + w) + L"," + y + L" " + KEXNumberText(vx + w * 0.5) + L"," +
           KEXNumberText(vy + h);
}

KEXAttributeMap CKWF2PolygonWriter::strokedTriangleBox(const KEXAttributeMap& box, double strokeWidth) const
{
    const auto value = [&](const wchar_t* key) {
        const auto it = box.find(key);
        return it == box.end() ? 0.0 : KEXReadLenient(it->second);
    };
    const double x = value(L"x");
    const double y = value(L"y");
    const double w = value(L"width");
    const double h = value(L"height");
    // The stroke counts as at least 10 wide. theta is the base angle. corner is half the stroke
    // times tan(90° − θ/2), and apex is half the stroke over cos θ. Worked example with w=20, h=10
    // and stroke 4: s=10, half=5, θ=45°, corner ≈ 12.07 and apex ≈ 7.07, so x moves left by 17.07,
    // the width grows to 54.14 and the height to 27.07.
    const double s = std::max(strokeWidth, 10.0);
    const double half = s * 0.5;
    const double limit = 10 * s;
    const double theta = std::atan2(h, w * 0.5);
    const double degrees = theta * 180 / kPi;
    // At w=0, θ is 90° and apex grows without bound; at h=0, corner does. The limit caps both at
    // 10 times s.
    const double corner = std::min(limit, std::tan((90 - degrees * 0.5) * kPi / 180) * half);
    const double apex = std::min(limit, half / std::cos(theta));
    // Only an upper triangle moves its top edge up by the apex; otherwise the apex room is added
    // below, through the height alone.
    return KEXAttributeMap{{L"x", KEXNumberText(x - corner - half)},
                           {L"y", KEXNumberText(isUpper ? y - half - apex : y - half)},
                           {L"width", KEXNumberText(w + 2 * (corner + half))},
                           {L"height", KEXNumberText(h + 2 * half + apex)}};
}

bool CKWF2PolygonWriter::convertFromNative()
{
    return KWF2TracedStep("CKWF2PolygonWriter", "convertFromNative", [&] {
        isUpper = true;
        const std::wstring id = page()->nextItemId();
        const std::wstring x = source(L"x");
        const std::wstring y = source(L"y");
        const std::wstring width = source(L"width");
        const std::wstring height = source(L"height");
        const std::wstring stroke = nativeColorToSvg(source(L"stroke"));
        std::wstring fill, rule;
        FillOf(source(L"fill"), fill, rule);
        const std::wstring points = trianglePoints(x, y, width, height, source(L"triangle-type"));
        const KEXNumberMap center =
            CenterOf(KEXReadLenient(x) + KEXReadLenient(width) * 0.5, KEXReadLenient(y) + KEXReadLenient(height) * 0.5);
        m_attributes[L"id"] = id;
        m_attributes[L"fill"] = fill;
        m_attributes[L"fill-rule"] = rule;
        m_attributes[L"stroke"] = stroke;
        m_attributes[L"stroke-width"] = roundNumberText(source(L"stroke-width"));
        m_attributes[L"stroke-linejoin"] = L"round";
        m_attributes[L"points"] = points;
        m_attributes[L"transform"] = matrixFromRotation(source(L"transform"), center);
        return true;
    });
}

bool CKWF2PolygonWriter::generate()
{
    return KWF2TracedStep("CKWF2PolygonWriter", "generate", [&] {
        buildElement(L"polygon", {L"id", L"fill", L"fill-rule", L"stroke", L"stroke-width", L"stroke-linejoin",
                                  L"points", L"transform"});
        return true;
    });
}

bool CKWF2PolygonWriter::updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter)
{
    return KWF2TracedStep("CKWF2PolygonWriter", "updateTransform", [&] {
        TurnPoints(m_attributes, groupTransform, groupCenter);
        return true;
    });
}

KEXAttributeMap CKWF2PolygonWriter::getBounds()
{
    // The stroked box is cleared and rebuilt from the current points on each call. The group gets
    // the points' box together with the stroked box in the circumscribed keys.
    strokedBox = emptyRect();
    const KEXNumberMap box = PointsBox(m_attributes[L"points"]);
    KEXAttributeMap bounds = BoxBounds(box, m_attributes[L"transform"]);
    strokedBox = strokedTriangleBox(bounds, KEXReadLenient(m_attributes[L"stroke-width"]));
    bounds[L"circumscribedX"] = strokedBox[L"x"];
    bounds[L"circumscribedY"] = strokedBox[L"y"];
    bounds[L"circumscribedWidth"] = strokedBox[L"width"];
    bounds[L"circumscribedHeight"] = strokedBox[L"height"];
    return bounds;
}

// ---- text ------------------------------------------------------------------------------------------------------

bool CKWF2TextWriter::convertFromNative()
{
    return KWF2TracedStep("CKWF2TextWriter", "convertFromNative", [&] {
        const std::wstring x = source(L"x");
        const std::wstring y = source(L"y");
        const std::wstring width = source(L"width");
        const std::wstring height = source(L"height");
        const KEXNumberMap center =
            CenterOf(KEXReadLenient(x) + KEXReadLenient(width) * 0.5, KEXReadLenient(y) + KEXReadLenient(height) * 0.5);
        const std::wstring transform = matrixFromRotation(source(L"transform"), center);
        // Text items are taken off the page's shape count. They still get position, size and a
        // centred transform for grouping, but generate writes no element for them.
        --page()->m_shapeCount;
        m_attributes[L"x"] = x;
        m_attributes[L"y"] = y;
        m_attributes[L"width"] = width;
        m_attributes[L"height"] = height;
        m_attributes[L"transform"] = transform;
        return true;
    });
}

bool CKWF2TextWriter::generate()
{
    return true;
}
