// Small text and number routines that every stage of the page conversion shares. Pages are handled as lines of
// narrow text and searched by plain substrings, never parsed as XML.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kwfconv {

// The six numbers a, b, c, d, e, f of an SVG matrix(a,b,c,d,e,f). Other counts are allowed and read as the
// identity wherever a matrix is combined.
using Matrix6 = std::vector<double>;

Matrix6 IdentityMatrix();

// The text between the first occurrence of `begin` and the first occurrence of `end` after it; empty when either
// marker is empty or missing. Only the first `begin` is tried.
std::string GetBetween(std::string_view text, std::string_view begin, std::string_view end);

// Pieces between separators: "" gives none, "a,,b" gives a, "", b; a trailing separator adds no empty piece.
std::vector<std::string> SplitText(std::string_view text, char separator);

// outer x inner: a point is mapped by inner first. Either argument without exactly six numbers gives the identity.
Matrix6 MultiplyMatrix(const Matrix6& outer, const Matrix6& inner);

// Deletes every non-overlapping occurrence of `what`, scanning from the left.
std::string RemoveAll(std::string text, std::string_view what);

std::size_t CountChar(std::string_view text, char c);
bool Contains(std::string_view text, std::string_view what);

// Number reading as the standard library's stod and stoi do it, but always with the C locale's full stop: leading
// white space is skipped and trailing text ignored. No number at the start throws std::invalid_argument, a value
// the type cannot hold throws std::out_of_range.
double ReadDouble(std::string_view text);
int ReadInt(std::string_view text);

// "%f": fixed notation with six decimals and a full stop, whatever the user's locale.
std::string FormatFixed(double value);

// Truncation toward zero to a 32-bit signed integer; a value outside that range (or not a number) throws
// std::out_of_range instead of producing an undefined result.
int TruncateToInt(double value);

// Decimal with at least `digits` digits, zero-padded on the left.
std::string ZeroPadded(long long value, int digits);

} // namespace kwfconv
