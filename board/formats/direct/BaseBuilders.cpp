// The native item attribute sets, the points box and the picture copy of the direct page translation.
#include "board/engine/BaseConverter.h"
#include "board/engine/ConvertHelpers.h"
#include "board/engine/KEXEngine.h"
#include "board/engine/KEXLog.h"
#include "board/formats/direct/DirectPictures.h"

#include <boost/filesystem/operations.hpp>
#include <initializer_list>
#include <utility>

namespace {

using Attr = std::pair<const wchar_t*, const std::wstring*>;

// Returns false as soon as any of the values is empty, and true for an empty list. Each builder
// below uses it as a gate and returns before touching `out`.
bool AllGiven(std::initializer_list<const std::wstring*> values)
{
    for (const std::wstring* value : values) {
        if (value->empty()) {
            return false;
        }
    }
    return true;
}

// Adds a name/value child at the end of the tree. The insertion order becomes the attribute order
// of the set.
void Append(KEXTree& attributes, const wchar_t* name, const std::wstring& value)
{
    attributes.push_back(KEXTree::value_type(name, KEXTree(value)));
}

// `out` becomes a tree holding only the attribute set.
void Replace(KEXTree& out, KEXTree attributes)
{
    // The set is built in a fresh tree and swapped in, so whatever `out` held before is dropped
    // whole. The "<xmlattr>" key is also what the image, text and link builders read back with
    // get_child.
    KEXTree fresh;
    fresh.push_back(KEXTree::value_type(L"<xmlattr>", std::move(attributes)));
    out.swap(fresh);
}

// Writes every pair, even empty ones. Callers check their required values with AllGiven first.
void AppendAll(KEXTree& attributes, std::initializer_list<Attr> values)
{
    for (const Attr& value : values) {
        Append(attributes, value.first, *value.second);
    }
}

// Optional line styles: only those given are written.
void AppendGiven(KEXTree& attributes, std::initializer_list<Attr> values)
{
    for (const Attr& value : values) {
        if (!value.second->empty()) {
            Append(attributes, value.first, *value.second);
        }
    }
}

// Every item's set ends with its transform and infinity; `out` then holds only that set.
void Finish(KEXTree& out, KEXTree attributes, const std::wstring& transform, const std::wstring& infinity)
{
    Append(attributes, L"transform", transform);
    Append(attributes, L"infinity", infinity);
    Replace(out, std::move(attributes));
}

} // namespace

// All seven values are required. The namespace and file-type come first with fixed values,
// followed by the given values in parameter order.
bool CBaseConverter::makeDocumentAttributes(KEXTree& out, const std::wstring& version, const std::wstring& application,
                                            const std::wstring& os, const std::wstring& date, const std::wstring& width,
                                            const std::wstring& height, const std::wstring& screen)
{
    if (!AllGiven({&version, &application, &os, &date, &width, &height, &screen})) {
        return false;
    }
    KEXTree a;
    Append(a, L"xmlns:slw", L"http://www.w3.org/2001/XMLSchema-instance");
    Append(a, L"file-type", L"slw-data");
    Append(a, L"version", version);
    Append(a, L"application", application);
    Append(a, L"os", os);
    Append(a, L"date", date);
    Append(a, L"width", width);
    Append(a, L"height", height);
    Append(a, L"screen", screen);
    Replace(out, std::move(a));
    return true;
}

// Fails only when colour, type and images are all empty. A missing colour next to a type or
// picture is written as "none", and only the first two images are used. For example, bgColor ""
// with images {a, b, c} gives bg-color="none", bg-image="a" and bg-image2="b".
bool CBaseConverter::makePageBackgroundAttributes(KEXTree& out, const std::wstring& bgColor, const std::wstring& bgType,
                                                  const std::vector<std::wstring>& images)
{
    if (bgColor.empty() && bgType.empty() && images.empty()) {
        return false;
    }
    KEXTree a;
    Append(a, L"bg-color", bgColor.empty() ? std::wstring(L"none") : bgColor);
    if (!bgType.empty()) {
        Append(a, L"bg-type", bgType);
    }
    if (!images.empty()) {
        Append(a, L"bg-image", images[0]);
    }
    if (images.size() > 1) {
        Append(a, L"bg-image2", images[1]);
    }
    Replace(out, std::move(a));
    return true;
}

// Points, stroke, stroke-width, transform and infinity are required. The four line styles are
// optional, and when `withLineStyles` is false they are left out even if given.
bool CBaseConverter::makePolylineAttributes(KEXTree& out, const std::wstring& points, const std::wstring& stroke,
                                            const std::wstring& strokeWidth, const std::wstring& dasharray,
                                            const std::wstring& linecap, const std::wstring& lineshapeStart,
                                            const std::wstring& lineshapeEnd, const std::wstring& transform,
                                            const std::wstring& infinity, bool withLineStyles)
{
    if (!AllGiven({&points, &stroke, &strokeWidth, &transform, &infinity})) {
        return false;
    }
    KEXTree a;
    AppendAll(a, {{L"points", &points}, {L"stroke", &stroke}, {L"stroke-width", &strokeWidth}});
    if (withLineStyles) {
        AppendGiven(a, {{L"stroke-dasharray", &dasharray},
                        {L"stroke-linecap", &linecap},
                        {L"stroke-lineshape-start", &lineshapeStart},
                        {L"stroke-lineshape-end", &lineshapeEnd}});
    }
    Finish(out, std::move(a), transform, infinity);
    return true;
}

// This is the shared base of the image, text and link builders. Each of those builds into a local
// tree and swaps it in only on success, so `out` stays unchanged on failure.
bool CBaseConverter::makeBoundsAttributes(KEXTree& out, const std::wstring& x, const std::wstring& y,
                                          const std::wstring& width, const std::wstring& height,
                                          const std::wstring& transform, const std::wstring& infinity)
{
    if (!AllGiven({&x, &y, &width, &height, &transform, &infinity})) {
        return false;
    }
    KEXTree a;
    AppendAll(a, {{L"x", &x}, {L"y", &y}, {L"width", &width}, {L"height", &height}});
    Finish(out, std::move(a), transform, infinity);
    return true;
}

bool CBaseConverter::makeImageAttributes(KEXTree& out, const std::wstring& x, const std::wstring& y,
                                         const std::wstring& width, const std::wstring& height,
                                         const std::wstring& image, const std::wstring& transform,
                                         const std::wstring& infinity)
{
    KEXTree built;
    // The bounds are checked before `image`, and the image attribute is appended after transform
    // and infinity, making it the last attribute of the set.
    if (!makeBoundsAttributes(built, x, y, width, height, transform, infinity) || image.empty()) {
        return false;
    }
    Append(built.get_child(L"<xmlattr>"), L"image", image);
    out.swap(built);
    return true;
}

// Text and fill are optional, but the link is required. They follow infinity in the order text,
// fill, link.
bool CBaseConverter::makeTextAttributes(KEXTree& out, const std::wstring& x, const std::wstring& y,
                                        const std::wstring& width, const std::wstring& height, const std::wstring& text,
                                        const std::wstring& fill, const std::wstring& link,
                                        const std::wstring& transform, const std::wstring& infinity)
{
    KEXTree built;
    if (!makeBoundsAttributes(built, x, y, width, height, transform, infinity) || link.empty()) {
        return false;
    }
    KEXTree& a = built.get_child(L"<xmlattr>");
    if (!text.empty()) {
        Append(a, L"text", text);
    }
    if (!fill.empty()) {
        Append(a, L"fill", fill);
    }
    Append(a, L"link", link);
    out.swap(built);
    return true;
}

// Same as the bounds set with a required link appended last.
bool CBaseConverter::makeLinkAttributes(KEXTree& out, const std::wstring& x, const std::wstring& y,
                                        const std::wstring& width, const std::wstring& height, const std::wstring& link,
                                        const std::wstring& transform, const std::wstring& infinity)
{
    KEXTree built;
    if (!makeBoundsAttributes(built, x, y, width, height, transform, infinity) || link.empty()) {
        return false;
    }
    Append(built.get_child(L"<xmlattr>"), L"link", link);
    out.swap(built);
    return true;
}

// Fill and ellipse-type are required here, unlike the polyline. Stroke and stroke-width are
// written before fill, and only dasharray and linecap are optional line styles.
bool CBaseConverter::makeEllipseAttributes(KEXTree& out, const std::wstring& x, const std::wstring& y,
                                           const std::wstring& width, const std::wstring& height,
                                           const std::wstring& stroke, const std::wstring& strokeWidth,
                                           const std::wstring& dasharray, const std::wstring& linecap,
                                           const std::wstring& fill, const std::wstring& ellipseType,
                                           const std::wstring& transform, const std::wstring& infinity,
                                           bool withLineStyles)
{
    if (!AllGiven({&x, &y, &width, &height, &stroke, &strokeWidth, &fill, &ellipseType, &transform, &infinity})) {
        return false;
    }
    KEXTree a;
    AppendAll(a, {{L"x", &x},
                  {L"y", &y},
                  {L"width", &width},
                  {L"height", &height},
                  {L"stroke", &stroke},
                  {L"stroke-width", &strokeWidth},
                  {L"fill", &fill},
                  {L"ellipse-type", &ellipseType}});
    if (withLineStyles) {
        AppendGiven(a, {{L"stroke-dasharray", &dasharray}, {L"stroke-linecap", &linecap}});
    }
    Finish(out, std::move(a), transform, infinity);
    return true;
}

// The parameter order is x1, x2, y1, y2, and the attributes are written in that same order.
bool CBaseConverter::makeLineAttributes(KEXTree& out, const std::wstring& x1, const std::wstring& x2,
                                        const std::wstring& y1, const std::wstring& y2, const std::wstring& stroke,
                                        const std::wstring& strokeWidth, const std::wstring& dasharray,
                                        const std::wstring& linecap, const std::wstring& lineshapeStart,
                                        const std::wstring& lineshapeEnd, const std::wstring& transform,
                                        const std::wstring& infinity, bool withLineStyles)
{
    if (!AllGiven({&x1, &x2, &y1, &y2, &stroke, &strokeWidth, &transform, &infinity})) {
        return false;
    }
    KEXTree a;
    AppendAll(a, {{L"x1", &x1},
                  {L"x2", &x2},
                  {L"y1", &y1},
                  {L"y2", &y2},
                  {L"stroke", &stroke},
                  {L"stroke-width", &strokeWidth}});
    if (withLineStyles) {
        AppendGiven(a, {{L"stroke-dasharray", &dasharray},
                        {L"stroke-linecap", &linecap},
                        {L"stroke-lineshape-start", &lineshapeStart},
                        {L"stroke-lineshape-end", &lineshapeEnd}});
    }
    Finish(out, std::move(a), transform, infinity);
    return true;
}

// Fill and type are taken before stroke, but are written after stroke and stroke-width. Linejoin
// is an optional style only this builder accepts.
bool CBaseConverter::makeRectangleAttributes(KEXTree& out, const std::wstring& x, const std::wstring& y,
                                             const std::wstring& width, const std::wstring& height,
                                             const std::wstring& fill, const std::wstring& rectangleType,
                                             const std::wstring& stroke, const std::wstring& strokeWidth,
                                             const std::wstring& dasharray, const std::wstring& linecap,
                                             const std::wstring& linejoin, const std::wstring& transform,
                                             const std::wstring& infinity, bool withLineStyles)
{
    if (!AllGiven({&x, &y, &width, &height, &fill, &rectangleType, &stroke, &strokeWidth, &transform, &infinity})) {
        return false;
    }
    KEXTree a;
    AppendAll(a, {{L"x", &x},
                  {L"y", &y},
                  {L"width", &width},
                  {L"height", &height},
                  {L"stroke", &stroke},
                  {L"stroke-width", &strokeWidth},
                  {L"fill", &fill},
                  {L"rectangle-type", &rectangleType}});
    if (withLineStyles) {
        AppendGiven(
            a, {{L"stroke-dasharray", &dasharray}, {L"stroke-linecap", &linecap}, {L"stroke-linejoin", &linejoin}});
    }
    Finish(out, std::move(a), transform, infinity);
    return true;
}

// Every value is required here, including the text and the background colour.
bool CBaseConverter::makeTextBoxAttributes(KEXTree& out, const std::wstring& x, const std::wstring& y,
                                           const std::wstring& width, const std::wstring& height,
                                           const std::wstring& text, const std::wstring& bgColor,
                                           const std::wstring& transform, const std::wstring& infinity)
{
    if (!AllGiven({&x, &y, &width, &height, &text, &bgColor, &transform, &infinity})) {
        return false;
    }
    KEXTree a;
    AppendAll(
        a,
        {{L"x", &x}, {L"y", &y}, {L"width", &width}, {L"height", &height}, {L"text", &text}, {L"bg-color", &bgColor}});
    Finish(out, std::move(a), transform, infinity);
    return true;
}

// The result and the filled box come straight from pointsBoundingBox.
bool CBaseConverter::makePointsBoundingBox(const std::wstring& points, KEXNumberMap& box)
{
    return pointsBoundingBox(points, box);
}

// The picture is read from the working folder's "process1" and written under "process2/images".
// Without a working path, or when either join refuses the name, the call is traced and returns
// false before anything is copied.
bool CBaseConverter::copyImageToOutput(const std::wstring& name)
{
    const boost::filesystem::path working = KEXToolsGetWorkingPath();
    boost::filesystem::path source;
    boost::filesystem::path target;
    if (working.empty() || !direct::JoinPicture(working / "process1", name, source) ||
        !direct::JoinPicture(working / "process2" / "images", name, target)) {
        KEX_TRACE(boost::format("copyImageToOutput refuses %1%") % toNarrowString(name));
        return false;
    }
    // The joined target's parent may not exist yet, so it is created before the copy; the return
    // value is whatever CopyPicture reports.
    if (!boost::filesystem::exists(target.parent_path())) {
        boost::filesystem::create_directories(target.parent_path());
    }
    return direct::CopyPicture(*this, source, target);
}
