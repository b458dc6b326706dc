// The SVG side of the legacy page formats: transform matrices, coordinate lists, percentage colours and stroke
// widths turned into the native forms (unrotated geometry with a separate rotation, "#AARRGGBB" colours, "%f"
// numbers). Every operation is a pure function of texts, lists and maps.
#pragma once

#include "board/engine/KEXTypes.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

using KWFTextList = std::vector<std::wstring>;

// Number tokens of a path (ASCII characters only) kept in one narrow buffer: a stroke's path data holds hundreds of
// coordinates, and a wide text of their own for each would cost an allocation apiece.
class KWFTokenList {
  public:
    size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    std::string_view operator[](size_t i) const
    {
        const size_t begin = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_text).substr(begin, m_ends[i] - begin);
    }
    // Each character must be ASCII; it is stored as its low byte.
    void push_back(std::wstring_view token)
    {
        for (const wchar_t c : token) {
            m_text.push_back(static_cast<char>(c));
        }
        m_ends.push_back(static_cast<std::uint32_t>(m_text.size()));
    }
    void reserve(size_t tokens, size_t characters)
    {
        m_ends.reserve(tokens);
        m_text.reserve(characters);
    }
    void clear()
    {
        m_text.clear();
        m_ends.clear();
    }
    KWFTextList texts() const;
    bool operator==(const KWFTokenList& other) const = default;

  private:
    std::string m_text;
    std::vector<std::uint32_t> m_ends; // where each token ends in m_text
};

// Box of a coordinate list x1, y1, x2, y2, ... in single precision; an unpaired trailing x is never read. Throws the
// strict single-precision errors for a coordinate that is not a number.
KEXAttributeMap boundingBoxOfPoints(const KWFTextList& coordinates);
// The same for path tokens.
KEXAttributeMap boundingBoxOfTokens(const KWFTokenList& coordinates);
// The texts between the parentheses split at ",", unchecked; the identity's six pieces when there are none.
KWFTextList parseMatrix(const std::wstring& transform);
// "rotate(<degrees>)" of the matrix's angle, 0 to 360 (a matrix of b = -0 keeps its sign).
std::wstring matrixToRotate(const std::wstring& matrix);
// The matrix's scale and move applied to the coordinates, its rotation left to matrixToRotate: a turning matrix
// re-anchors the points about `anchor` ("x", "y"; missing keys are added empty and read as 0).
KWFTextList transformPoints(const std::wstring& matrix, KEXAttributeMap& anchor, const KWFTextList& coordinates);
// joinWithComma(transformPoints(...)) without a text per coordinate, with boundingBoxOfPoints of that result in
// `box`; when that would throw, `box` is empty and `unreadable` holds what it would throw.
std::wstring transformPointsJoined(const std::wstring& matrix, KEXAttributeMap& anchor,
                                   const KWFTextList& coordinates, KEXAttributeMap& box, std::exception_ptr& unreadable);
// The same for path tokens.
std::wstring transformTokensJoined(const std::wstring& matrix, KEXAttributeMap& anchor,
                                   const KWFTokenList& coordinates, KEXAttributeMap& box, std::exception_ptr& unreadable);
// The same for a rectangle map, changed in place.
void transformRect(const std::wstring& matrix, KEXAttributeMap& anchor, KEXAttributeMap& rect);
// Turns the points back by the matrix's angle about the anchor.
KWFTextList unrotatePoints(const std::wstring& matrix, KEXAttributeMap& anchor, const KWFTextList& coordinates);

// Building blocks of the above; each replaces the list only when every number could be read.
void translatePoints(double dx, double dy, KWFTextList& coordinates);
void scalePoints(double sx, double sy, KWFTextList& coordinates);
void rotatePoints(double s, double c, KWFTextList& coordinates);
void applyMatrixToPoint(const std::wstring& matrix, double& x, double& y);

// "rgb(r%,g%,b%)" and an opacity to "#AARRGGBB": channels are percentages clamped to 0-100, the opacity is
// clamped to 0-1; another colour form gives black. Alpha "FF" without an opacity.
std::wstring svgColorToNative(const std::wstring& color, const std::wstring& opacity);
// The fill's native colour for the "nonzero" rule and a fill other than "none"; "none" otherwise.
std::wstring fillColorForRule(const std::wstring& fillRule, const std::wstring& fill, const std::wstring& fillOpacity);
// "none" for "none", else the native colour.
std::wstring colorOrNone(const std::wstring& color, const std::wstring& opacity);
// round(number x factor), halves away from zero, as "%f".
std::wstring scaledLength(const std::wstring& number, double factor);
// "lower" when the apex of the triangle x1, y1, x2, y2, x3, y3 lies below its base, else "upper". The list must
// hold at least six numbers (a shorter one gives "upper").
std::wstring triangleTypeOf(const KWFTextList& coordinates);
std::wstring triangleOrientationText(const KWFTextList& coordinates);
