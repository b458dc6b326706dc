// Text and geometry helpers of the package writers (.iwb here, shared with the .kwf and .kwf2 formats), and the
// registration of the two background-picture creators.
//
// A text rectangle is an attribute map with "x", "y", "width", "height"; a number rectangle a number map with the
// same keys; a pivot an attribute map with "x" and "y". Numbers are written "%f" in the C locale. Where a helper
// reads a number "strictly", a text that does not begin with one throws std::invalid_argument("invalid stod
// argument") and one out of the double range std::out_of_range("stod argument out of range").
#pragma once

#include "board/engine/ConvertHelpers.h"

#include <cstdint>
#include <string>
#include <vector>

class CXMLWriterFactory;
class CFileCreatorDelegate;

// Every second "," becomes " ", then one trailing " " is removed: "1,2,3,4," -> "1,2 3,4".
std::wstring toPointPairs(const std::wstring& text);
// The angle of the first blank-separated piece that begins with "rotate"; 0 for none or an empty text.
// "translate(0,0) rotate(30.000000,5.000000,5.000000)" -> 30. The angle is read strictly.
double rotateAngleOfTransform(const std::wstring& transform);
// "translate(0,0) rotate(a,cx,cy)" with the centre of the rectangle (a missing key counts as 0).
std::wstring rotateTransformText(double angle, const KEXNumberMap& rect);
// The same with the angle of a "rotate(a)" text (empty: 0).
std::wstring rotateTransformText(const std::wstring& angle, const KEXNumberMap& rect);
// target["x"], target["y"] := the centre of the rectangle, read leniently from its texts.
void rectCenter(const KEXAttributeMap& source, KEXAttributeMap& target);
void rectCenterOfValues(const KEXNumberMap& rect, KEXAttributeMap& target);
// Moves the points (blank-separated "x,y" pairs) so that the centre of their box goes where turning it about the
// pivot by `angle` degrees takes it. "%f,%f " per pair; pieces that are not pairs are dropped.
std::wstring shiftPointsByRotatedCenter(const std::wstring& points, double angle, const KEXAttributeMap& pivot);
// The rectangle moved the same way; width and height unchanged.
KEXNumberMap shiftRectByRotatedCenter(const KEXNumberMap& rect, double angle, const KEXAttributeMap& pivot);
// Every "\" replaced by "/".
std::wstring toSlashPath(const std::wstring& text);
// A file reference of the native document in the form a package uses: slashes, one leading "./" removed.
std::wstring toPackagePath(const std::wstring& text);
// The number read strictly, rounded half away from zero, in decimal ("2.5" -> "3", "-2.5" -> "-3"). Throws
// std::out_of_range("roundNumberText argument out of range") for values outside the 32-bit signed range.
std::wstring roundNumberText(const std::wstring& text);

// The colour convention of the writers: "#AARRGGBB" gives "#RRGGBB" and the opacity of its alpha digits ("%f",
// "#80FF0000" -> "#FF0000" and "0.501961"); "none" stays "none" with no opacity. An empty colour throws
// std::out_of_range.
void splitColorText(const std::wstring& native, std::wstring& color, std::wstring& opacity);

// Strict number readings of the writers: leading blanks skipped, the longest leading number taken.
double stodText(const std::wstring& text);
// Leading blanks, an optional sign and decimal digits; throws std::invalid_argument("invalid stoi argument") or
// std::out_of_range("stoi argument out of range"). "1.000000" -> 1.
int stoiText(const std::wstring& text);
// Rectangle of the "x", "y", "width", "height" texts, each read leniently (0 when it is not a number).
KEXNumberMap numberRect(const KEXAttributeMap& attributes);

// A background picture laid out from pictures of the source folder (CBGLineupImagesCreator), or drawn from a
// pattern (CBGPatternImageCreator), named `fileName`, reporting to `owner`; handed to the factory's converter,
// dropped when the factory has none.
void registerLineupImagesCreator(CXMLWriterFactory* factory, CFileCreatorDelegate* owner,
                                 const std::wstring& fileName, const KEXAttributeMap& attributes,
                                 const std::vector<std::wstring>& pictures);
void registerPatternImageCreator(CXMLWriterFactory* factory, CFileCreatorDelegate* owner,
                                 const std::wstring& fileName, const KEXAttributeMap& attributes,
                                 std::int32_t screenCount, const std::wstring& patternName);
