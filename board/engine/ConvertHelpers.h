// Stateless helpers that every format's readers and writers share: number and colour texts, point lists,
// rectangles held in maps, attribute maps and property trees, the XML file check, rotation angles and rotated
// boxes, and the rich-text wrappers around the platform services.
#pragma once

#include "board/engine/KEXTypes.h"

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using KEXTree = boost::property_tree::wptree;
// (attribute name, default value) in the order the attributes are written.
using KEXAttributeDefaults = std::vector<std::pair<std::wstring, std::wstring>>;

// Rich text through the process-wide platform services; empty results when none are installed.
std::wstring KEXToolsCreateRichText(KEXAttributeList spans);
KEXAttributeList KEXToolsSplitRichText(std::wstring text);

// Lower-case hexadecimal, at least two digits: 5 -> "05", 256 -> "100".
std::wstring toHexText(std::uint32_t value);
// Blanks become commas, then one trailing comma is dropped: "10,20 30,40 " -> "10,20,30,40".
std::wstring normalizePoints(std::wstring text);
std::wstring joinWithComma(const std::vector<std::wstring>& items);
// "," splits plainly; any other separator splits into "x,y" pairs and drops pieces that are not pairs.
std::vector<std::wstring> splitPointList(const std::wstring& text, const std::wstring& separator);
// "#AARRGGBB" -> "#RRGGBB". Throws std::out_of_range for the empty text.
std::wstring removeAlphaFromColor(const std::wstring& text);
// The alpha digits of "#AARRGGBB" as an opacity "%f" ("#80FF0000" -> "0.501961"). Throws std::out_of_range for
// the empty text.
std::wstring alphaToOpacity(const std::wstring& text);
// Bounding box of "x1,y1,x2,y2,..." added to `box` as x, y, width, height (existing keys keep their values).
// False, `box` unchanged, for an odd number of values.
bool pointsBoundingBox(const std::wstring& text, KEXNumberMap& box);
// The nearest size of the font-size table (8 .. 72), ties to the smaller, as "%f".
std::wstring snapFontSize(const std::wstring& text);
// Every piece between separators, empty ones included; an empty separator gives the text itself.
std::vector<std::wstring> splitString(const std::wstring& text, const std::wstring& separator);
std::vector<std::string> splitNarrowString(const std::string& text, const std::string& separator);
// Drops prefix.size() leading characters when the first character is any of the prefix's characters.
std::wstring removePrefix(const std::wstring& text, const std::wstring& prefix);
// Drops suffix.size() trailing characters when the last character is any of the suffix's characters.
// Throws std::out_of_range when the text is then shorter than the suffix.
std::wstring removeSuffix(const std::wstring& text, const std::wstring& suffix);

KEXAttributeMap emptyRect();
// True when x, y, width and height all read as zero (a missing key reads as 0).
bool isZeroRect(const KEXAttributeMap& rect);
// The box around both; a zero rectangle yields the other one unchanged.
KEXAttributeMap unionRect(const KEXAttributeMap& a, const KEXAttributeMap& b);
// Source entries with a non-empty key replace or join the destination's.
void mergeAttributes(KEXAttributeMap& destination, const KEXAttributeMap& source);

// Copy of the first direct child named `key` (not split at "."), or an empty tree.
KEXTree getChildTree(const KEXTree& tree, const std::wstring& key);
// The node's XML attributes in document order; a later duplicate replaces an earlier one.
KEXAttributeMap attributesToMap(const KEXTree& tree);
// The same map with the values moved out of the tree (left empty there): for a tree that is read once.
KEXAttributeMap takeAttributesToMap(KEXTree& tree);
// Writes the listed attributes in list order: the map's value when it has the key (even empty), else the
// default; empty values are left out unless `keepEmpty`.
void mapToAttributes(KEXTree& tree, const KEXAttributeDefaults& pairs, const KEXAttributeMap& attributes,
                     bool keepEmpty);

// True when the file's first "<?" ... "?>" holds the blank-separated word "xml". Never throws.
bool checkXmlFile(const std::filesystem::path& path);
// The same test on a file's bytes already read.
bool checkXmlText(const std::string& text);

// SVG number reading: leading white space, then the longest prefix that forms a decimal number (sign, digits,
// point, exponent; no "inf", "nan" or hexadecimal), always with "." as the point.
// Lenient: 0 when the text does not begin with a number; never throws.
double KEXReadLenient(const std::wstring& text);
// Strict: std::invalid_argument "invalid stod argument" when the text does not begin with a number,
// std::out_of_range "stod argument out of range" when the value does not fit; `singlePrecision` rounds to float
// and says "stof" in both texts.
double KEXReadStrict(const std::wstring& text, bool singlePrecision = false);

// Degrees of "rotate(a)" (or a bare number); 0 for the empty text. Throws std::invalid_argument or
// std::out_of_range when no number can be read.
double parseRotateAngle(const std::wstring& text);
// Offset (dx, dy) that turns (x, y) by `angle` degrees about ("CenterX", "CenterY").
void rotateAboutCenter(double x, double y, KEXNumberMap center, double angle, double& dx, double& dy);
// Axis-aligned box of a shape turned by its "transform" (using its "circumscribed*" box when it has one).
KEXAttributeMap circumscribedRect(const KEXAttributeMap& attributes);

// The text in the current C library locale's multibyte encoding (for log texts); empty when it cannot be
// converted. Never throws.
std::string toNarrowString(const std::wstring& text);

// Number helpers with the conventions above: "%f" in the C locale, and strtod-style reading (0 when no number).
std::wstring KEXNumberText(double value);
// KEXNumberText's text appended to `out`.
void KEXAppendNumberText(std::wstring& out, double value);
double KEXReadNumber(const std::wstring& text);
