// Free helpers of the .iwb readers: the translate and rotate of an SVG "transform", moving points and boxes so
// that their centre lands where the source puts it, the native rotation and colour texts, fitting a picture
// into the page, and the registration of the pictures the readers have drawn after the conversion.
#pragma once

#include "board/engine/ConvertHelpers.h"

#include <string>

class CFileCreatorDelegate;
class CXMLPageItem;
class CXMLReaderFactory;

// Lenient number: the longest decimal prefix after leading blanks (sign, digits, point, exponent); 0 when there
// is none or it does not fit a double.
double cffNumber(const std::wstring& text);
// Strict number: the same prefix; throws std::invalid_argument "invalid stod argument" without one and
// std::out_of_range "stod argument out of range" when it does not fit a double.
double cffStrictNumber(const std::wstring& text);

// "tx" and "ty" of the first translate of the transform; both 0 without one.
KEXNumberMap parseTranslate(const std::wstring& transform);
// "angle" (degrees) of the first rotate, and "cx" and "cy" as given: both 0 for a rotate with one number or none,
// only "cx" for one with two. Numbers may be separated by commas and/or blanks.
KEXNumberMap parseRotate(const std::wstring& transform);
// "x,y x,y ..." moved by the transform's translation plus the shift that turning the points' box centre about the
// rotation centre gives; every surviving pair printed "%f,%f " (pieces that are no readable pair are dropped).
std::wstring applyTransformToPoints(const std::wstring& transform, const std::wstring& points);
// The same pairs as one comma-separated list "x,y,x,y", as normalizePoints would make of them.
std::wstring transformedPointList(const std::wstring& transform, const std::wstring& points);
// The same list with every number read and printed again, as pairs that move are (tests compare the two).
std::wstring transformedPointListReadingEveryNumber(const std::wstring& transform, const std::wstring& points);
// "x" and "y" moved as for points (about the box centre); "width" and "height" as given.
KEXAttributeMap applyTransformToRect(const std::wstring& transform, const std::wstring& x, const std::wstring& y,
                                     const std::wstring& width, const std::wstring& height);
// "rotate(<angle %f>)"; rotate(0.000000) without a rotate.
std::wstring toNativeRotate(const std::wstring& transform);
// An SVG colour (#rgb, #rrggbb, rgb() with numbers or percentages, a colour name) with an opacity as a native
// "#aarrggbb" text, the opacity clamped to [0, 1]. A missing, "none" or unreadable colour gives "none". Throws as
// cffStrictNumber when the opacity holds no number.
std::wstring colorWithOpacity(const std::wstring& color, const std::wstring& opacity);
// An SVG colour as "#rrggbb" for the renderers; "none" for "none", a missing or an unreadable colour.
std::wstring svgColorToRgbText(const std::wstring& color);
// The picture fitted into the box, centred on the free axis: "width", "height", "x", "y". Empty when the picture
// has no size (zero, negative or unreadable): the caller places it by its own position.
KEXAttributeMap scaleToFitRect(const std::wstring& boxWidth, const std::wstring& boxHeight,
                               const std::wstring& pictureWidth, const std::wstring& pictureHeight);

// Pictures drawn after the conversion, registered with the converter behind the factory. The shape creators
// report to the reader itself; the background creators to the CFF page that owns the reader (no delegate, and a
// failing creator, when the owner is no CFF page).
void registerPolygonImageCreator(CXMLReaderFactory* factory, CFileCreatorDelegate* reader,
                                 const KEXAttributeMap& attributes);
void registerEllipseImageCreator(CXMLReaderFactory* factory, CFileCreatorDelegate* reader,
                                 const KEXAttributeMap& attributes);
void registerRepeatedImageCreator(CXMLReaderFactory* factory, CXMLPageItem* reader, const std::wstring& image,
                                  const KEXAttributeMap& size);
void registerFixedImageCreator(CXMLReaderFactory* factory, CXMLPageItem* reader, const std::wstring& image,
                               const KEXAttributeMap& size, const KEXAttributeMap& placement);
