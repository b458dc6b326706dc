// Text and geometry helpers of the .kwf2 writers: SVG colours of native colours, rotation matrices and their
// angles, group rotations pushed into boxes and point lists, the plan that cuts a long stroke into several
// polylines, and the pixel size of a PNG file. Numbers are written "%f" in the C locale.
#pragma once

#include "board/engine/ConvertHelpers.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Two hexadecimal digits as a percentage of 255 in six significant digits: "80" -> "50.1961%", "ff" -> "100%".
std::wstring hexByteToPercent(const std::wstring& hex);
// "#AARRGGBB" -> "rgb(R%,G%,B%)" without the alpha; a text of another length gives "rgb(0,0,0)". Throws
// std::out_of_range("invalid string position") for the empty text.
std::wstring nativeColorToSvg(const std::wstring& color);
// One matrix value: "%f" with a fraction, else the integer, else "0". Throws std::domain_error for a value that is
// not finite, so that no page file holds "inf" or "nan".
std::wstring matrixNumberText(double value);
// "matrix(a,b,c,d,e,f)" of the rotation text's angle about ("CenterX", "CenterY"); a scale other than 1 is applied
// before the rotation and only then is the translation added.
std::wstring matrixFromRotation(const std::wstring& rotation, const KEXNumberMap& center, double scaleX = 1,
                                double scaleY = 1, double translateX = 0, double translateY = 0);
// The angle of a matrix text in degrees, 0 <= angle < 360, as "%f"; the empty text is the identity.
std::wstring matrixToAngle(const std::wstring& matrix);
// The box or the points moved so that the centre of their box turns by `angle` degrees about the pivot's "x" and
// "y"; sizes and the points' shape stay. Points come back as "%f,%f " per pair.
KEXNumberMap shiftRectByRotation(const KEXNumberMap& rect, double angle, const KEXAttributeMap& pivot);
std::wstring shiftPointsByRotation(double angle, const KEXAttributeMap& pivot, const std::wstring& points);
// "x,y x,y ..." as maps with "x" and "y"; tokens that are not pairs are skipped.
std::vector<KEXNumberMap> parsePointMaps(const std::wstring& text);
// The pieces a stroke ("x1,y1,x2,y2,..." and its width; empty width: 10) is cut into, appended as first point and
// point count; neighbouring pieces share their boundary point. True when there is more than one piece; nothing is
// appended for fewer than three points.
bool planPolylineSplit(const std::wstring& points, const std::wstring& strokeWidth, std::vector<int>& starts,
                       std::vector<int>& counts);
// Width and height of a PNG file from its signature and IHDR (read with libpng), and their product in 64 bits.
// 0, with both sides 0, for a missing or short file, a file that is no PNG, or a side of 0.
std::uint64_t readPngSize(const std::filesystem::path& file, std::uint32_t& width, std::uint32_t& height);
