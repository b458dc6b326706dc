/*
 * Checks the SVG helper functions the KWF readers use: strict and lenient number reading, bounding
 * boxes in single precision, pieces of matrix text, moving points and rectangles, colour and width
 * conversion, and triangle orientation. Several tests compare two forms of the same work. The
 * one-pass joined forms (transformPointsJoined, transformTokensJoined, boundingBoxOfTokens) must
 * give the same text, anchor keys, boxes and error messages as transformPoints followed by
 * joinWithComma and boundingBoxOfPoints. The joined forms return a read failure through an
 * exception_ptr and leave the box empty, instead of throwing.
 */
#include "board/engine/ConvertHelpers.h"
#include "board/formats/kwf/SvgHelpers.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Builds a KWFTextList from wide literals so expected lists can be written inline.
KWFTextList L(std::initializer_list<const wchar_t*> items)
{
    KWFTextList out;
    for (const wchar_t* i : items) {
        out.emplace_back(i);
    }
    return out;
}

// The four-key box map that boundingBoxOfPoints and transformRect produce or update.
KEXAttributeMap Rect(const wchar_t* x, const wchar_t* y, const wchar_t* w, const wchar_t* h)
{
    return {{L"x", x}, {L"y", y}, {L"width", w}, {L"height", h}};
}

// Returns the what() text of any std::exception f throws, or an empty string, so error messages
// can be compared directly.
std::string WhatOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(KwfSvgHelpers, NumberReadingStrictAndLenient)
{
    // The lenient read skips leading spaces and stops at trailing text; input it cannot read,
    // including "nan" and hex, gives 0, and "3e" reads as 3.
    EXPECT_DOUBLE_EQ(KEXReadLenient(L"  2.5e1px"), 25.0);
    EXPECT_DOUBLE_EQ(KEXReadLenient(L"abc"), 0.0);
    EXPECT_DOUBLE_EQ(KEXReadLenient(L"nan"), 0.0);
    EXPECT_DOUBLE_EQ(KEXReadLenient(L"0x10"), 0.0);
    EXPECT_DOUBLE_EQ(KEXReadLenient(L"3e"), 3.0);
    // The strict read accepts trailing text after a number, as with ")"; with the second argument
    // true it rounds through float, so 33.3 becomes 33.3f.
    EXPECT_DOUBLE_EQ(KEXReadStrict(L"-1.5)"), -1.5);
    EXPECT_EQ(KEXReadStrict(L"33.3", true), static_cast<double>(33.3f));
    const struct {
        const wchar_t* text;
        bool single;
        const char* error;
    } failures[] = {{L"x", false, "invalid stod argument"},     {L"", true, "invalid stof argument"},
                    {L"inf", false, "invalid stod argument"},   {L"-", false, "invalid stod argument"},
                    {L"1e999", false, "stod argument out of range"}, {L"1e39", true, "stof argument out of range"},
                    {L"1e-999", false, "stod argument out of range"}};
    // The failure texts are the std::stod and std::stof messages; "inf" is refused, and a result
    // too large or too small for the chosen precision reports out of range.
    for (const auto& f : failures) {
        EXPECT_EQ(WhatOf([&] { KEXReadStrict(f.text, f.single); }), f.error) << f.error;
    }
}

TEST(KwfSvgHelpers, BoundingBoxInSinglePrecision)
{
    // Single precision shows in the text: 33.3 prints as 33.299999 and 1234.567 as 1234.567017.
    EXPECT_EQ(boundingBoxOfPoints(L({L"33.3", L"1234.567"})),
              Rect(L"33.299999", L"1234.567017", L"0.000000", L"0.000000"));
    // The trailing unpaired x is never read, not even when it is no number.
    EXPECT_EQ(boundingBoxOfPoints(L({L"0", L"0", L"x"})), Rect(L"0.000000", L"0.000000", L"0.000000", L"0.000000"));
    EXPECT_EQ(boundingBoxOfPoints({}), Rect(L"0.000000", L"0.000000", L"0.000000", L"0.000000"));
    // Pairs (10, 5), (−2, 7), (4, −1): x spans −2..10, so width 12, and y spans −1..7, so height
    // 8.
    EXPECT_EQ(boundingBoxOfPoints(L({L"10", L"5", L"-2", L"7", L"4", L"-1"})),
              Rect(L"-2.000000", L"-1.000000", L"12.000000", L"8.000000"));
    // The y coordinate is read strictly in single precision, so "-" fails with the stof message.
    EXPECT_EQ(WhatOf([] { boundingBoxOfPoints(L({L"1", L"-"})); }), "invalid stof argument");
}

TEST(KwfSvgHelpers, MatrixPiecesAndRotation)
{
    // Empty text and a matrix with no closing bracket both give the identity pieces.
    EXPECT_EQ(parseMatrix(L""), L({L"1", L"0", L"0", L"1", L"0", L"0"}));
    EXPECT_EQ(parseMatrix(L"matrix(1, 2,,3"), L({L"1", L"0", L"0", L"1", L"0", L"0"}));
    // Any other transform splits on commas as written: spaces and empty pieces are kept, and only
    // the four pieces given are returned.
    EXPECT_EQ(parseMatrix(L"scale(1, 2,,3)"), L({L"1", L" 2", L"", L"3"}));
    const struct {
        const wchar_t* matrix;
        const wchar_t* rotate;
    } rotations[] = {
        {L"", L"rotate(0.000000)"},
        {L"matrix(0,1,-1,0,0,0)", L"rotate(90.000000)"},
        {L"matrix(0,-1,1,0,0,0)", L"rotate(270.000000)"},
        {L"matrix(-1,0,0,1,0,0)", L"rotate(180.000000)"},
        {L"matrix(1,-0,0,1,0,0)", L"rotate(-0.000000)"},
        {L"matrix(1,-1e-20,0,1,0,0)", L"rotate(360.000000)"},
        // Pieces the text lacks are the identity's: translate and space-separated forms never index past the end.
        {L"translate(5)", L"rotate(0.000000)"},
        {L"matrix(0 1 -1 0 0 0)", L"rotate(0.000000)"},
    };
    // The angle comes from the first two pieces: a tiny negative b such as −1e−20 lands at 360
    // once a full turn is added, while −0 is not below zero and prints as "-0.000000".
    for (const auto& r : rotations) {
        EXPECT_EQ(matrixToRotate(r.matrix), r.rotate) << r.matrix;
    }
}

TEST(KwfSvgHelpers, PointsAndRectanglesFollowTheMatrixWithoutTurning)
{
    KEXAttributeMap none;
    // With the identity, points are only reprinted in "%f" form.
    EXPECT_EQ(transformPoints(L"", none, L({L"1", L"2.5"})), L({L"1.000000", L"2.500000"}));
    EXPECT_EQ(transformPoints(L"matrix(1,0,0,1,10,20)", none, L({L"0", L"0", L"5", L"5"})),
              L({L"10.000000", L"20.000000", L"15.000000", L"25.000000"}));
    KEXAttributeMap anchor{{L"x", L"10"}, {L"y", L"10"}};
    // The anchor (10, 10) maps to (−10 + 100, 10) = (90, 10); the points' offsets from it, (0, 0)
    // and (10, 0), are kept unturned, giving (90, 10) and (100, 10).
    EXPECT_EQ(transformPoints(L"matrix(0,1,-1,0,100,0)", anchor, L({L"10", L"10", L"20", L"10"})),
              L({L"90.000000", L"10.000000", L"100.000000", L"10.000000"}));
    // A mirror is a half turn about the anchor; an empty anchor reads as the origin and gains its keys.
    KEXAttributeMap empty;
    EXPECT_EQ(transformPoints(L"matrix(-1,0,0,1,0,0)", empty, L({L"3", L"4"})), L({L"3.000000", L"4.000000"}));
    EXPECT_EQ(empty.size(), 2u);
    // A zero linear part scales every offset to nothing, so all points collapse onto the
    // translation (5, 5).
    EXPECT_EQ(transformPoints(L"matrix(0,0,0,0,5,5)", none, L({L"1", L"2", L"3", L"4"})),
              L({L"5.000000", L"5.000000", L"5.000000", L"5.000000"}));
    // A translate transform has only its first piece: the rest are the identity's, so nothing is read past the end.
    EXPECT_EQ(transformPoints(L"translate(7)", none, L({L"1", L"1"})), L({L"7.000000", L"1.000000"}));

    KEXAttributeMap rect = Rect(L"1", L"1", L"10", L"10");
    transformRect(L"matrix(2,0,0,2,5,5)", none, rect);
    // The rectangle's corner (1, 1) becomes 2 × 1 + 5 = 7 and its size doubles to 20.
    EXPECT_EQ(rect, Rect(L"7.000000", L"7.000000", L"20.000000", L"20.000000"));
    rect = Rect(L"1", L"1", L"10", L"10");
    transformRect(L"matrix(0,0,0,0,5,5)", none, rect);
    EXPECT_EQ(rect, Rect(L"5.000000", L"5.000000", L"0.000000", L"0.000000"));
    // A quarter turn keeps the size and moves the centre (cx, cy) to (-cy, cx).
    KEXAttributeMap centre{{L"x", L"15"}, {L"y", L"25"}};
    rect = Rect(L"10", L"20", L"10", L"10");
    transformRect(L"matrix(0,1,-1,0,0,0)", centre, rect);
    // The rectangle's centre (15, 25) goes to (−25, 15), so x = −25 − 5 = −30 and y = 15 − 5 = 10,
    // with the 10 by 10 size kept.
    EXPECT_EQ(rect, Rect(L"-30.000000", L"10.000000", L"10.000000", L"10.000000"));
}

// The one-pass form that strokes use gives exactly the list form's text and box: every step's "%f" rounding, the
// anchor's added keys, and the box's first failing read.
TEST(KwfSvgHelpers, JoinedPointsMatchTheListForm)
{
    struct Row {
        const wchar_t* matrix;
        KWFTextList points;
    };
    // Rows cover values that round differently under "%f", an unpaired x, a scaled turn, tokens
    // that read leniently but not strictly, an empty list, and values beyond double or single
    // range.
    const Row rows[] = {
        {L"", L({L"1", L"2.5", L"-3.25", L"4e1"})},
        {L"matrix(1,0,0,1,10.3333333,-20)", L({L"0", L"0", L"5.1234567", L"5"})},
        {L"matrix(0,1,-1,0,100,0)", L({L"10", L"10", L"20.0000004", L"10"})},
        {L"matrix(2,0,0,3,1,1)", L({L"0.1234565", L"0.3333333", L"7"})}, // an unpaired x is moved, never boxed
        {L"matrix(1.4142,1.4142,-1.4142,1.4142,5,5)", L({L"1.5", L"2.5", L"100.25", L"-7.75"})},
        {L"matrix(-1,0,0,1,0,0)", L({L"3", L"4"})},
        {L"translate(7)", L({L".", L"-", L"1e", L"12"})},
        {L"", {}},
        {L"", L({L"1e400", L"1"})},         // inf: the box cannot read it back
        {L"matrix(1,0,0,1,0,0)", L({L"1", L"1e39"})}, // beyond single precision
    };
    for (const Row& row : rows) {
        // Each form gets its own copy of the same partial anchor, so any keys the transform adds
        // can be compared afterwards.
        KEXAttributeMap listAnchor{{L"x", L"10"}}, joinedAnchor = listAnchor;
        const KWFTextList list = transformPoints(row.matrix, listAnchor, row.points);
        const std::string listError = WhatOf([&] { boundingBoxOfPoints(list); });
        KEXAttributeMap box;
        std::exception_ptr unreadable;
        // The joined form reports a failed box read through unreadable rather than throwing.
        const std::wstring joined = transformPointsJoined(row.matrix, joinedAnchor, row.points, box, unreadable);
        EXPECT_EQ(joined, joinWithComma(list)) << row.matrix;
        EXPECT_EQ(joinedAnchor, listAnchor) << row.matrix;
        // The list form's first box error decides which outcome the joined form must match.
        if (listError.empty()) {
            EXPECT_FALSE(unreadable) << row.matrix;
            EXPECT_EQ(box, boundingBoxOfPoints(list)) << row.matrix;
        } else {
            ASSERT_TRUE(unreadable) << row.matrix;
            EXPECT_EQ(WhatOf([&] { std::rethrow_exception(unreadable); }), listError) << row.matrix;
            // When a read fails, the joined form leaves the box with no keys.
            EXPECT_TRUE(box.empty());
        }
    }
}

// Coordinates are read on a short narrow path when they are plain decimals: every reading must still be the
// engine's, its errors included, for the wide lists and for the packed path tokens alike.
TEST(KwfSvgHelpers, CoordinateReadingIsTheEngines)
{
    // Plain and signed decimals, exponents, bad syntax, values at and past single-precision range,
    // underflow, hex, inf and nan.
    const char* const tokens[] = {
        "0", "-0", "12", "-12.5", "7.", "-7.", ".5", "-.5", "0.1", "1234.567", "16777217", "0.30000000000000004",
        "99999999.99999999", "1e3", "1E3", "-1e-3", "2e", "1e+5", "+3", " 4", "4 ", "  -1.25  ", "", "-", ".", "e",
        "-e.", "abc", "12abc", "1-2", "1.2.3", "--1", "3.4028235e38", "340282356779733661637539395458142568448",
        "340282366920938463463374607431768211456", "1e39", "1e400", "-1e400", "1e-50", "123456789012345678901234567890123",
        "0.000000000000000000000000000000000000000000001", "1.17549435e-38", "0x10", "inf", "nan"};
    for (const char* token : tokens) {
        const std::wstring wide(token, token + std::strlen(token));
        // The strict single-precision read of the token is the reference for every error message
        // and value below.
        const std::string expectedError = WhatOf([&] { KEXReadStrict(wide, true); });
        KWFTokenList packed;
        packed.push_back(wide);
        packed.push_back(L"0");
        // The box reads single precision, strictly.
        const std::string listError = WhatOf([&] { boundingBoxOfPoints(L({wide.c_str(), L"0"})); });
        const std::string tokenError = WhatOf([&] { boundingBoxOfTokens(packed); });
        EXPECT_EQ(listError, expectedError) << token;
        EXPECT_EQ(tokenError, expectedError) << token;
        if (expectedError.empty()) {
            const std::wstring x = KEXNumberText(KEXReadStrict(wide, true));
            EXPECT_EQ(boundingBoxOfPoints(L({wide.c_str(), L"0"}))[L"x"], x) << token;
            EXPECT_EQ(boundingBoxOfTokens(packed)[L"x"], x) << token;
        }
        // The move reads leniently; its box reads the moved text back.
        for (const wchar_t* matrix : {L"", L"matrix(1,0,0,1,0.5,-3)", L"matrix(2,0,0,2,0,0)"}) {
            // Fresh anchors, boxes and error slots for each matrix, so nothing carries over
            // between matrices.
            KEXAttributeMap listAnchor, tokenAnchor, listBox, tokenBox;
            std::exception_ptr listUnreadable, tokenUnreadable;
            const KWFTextList list = transformPoints(matrix, listAnchor, L({wide.c_str(), L"0"}));
            EXPECT_EQ(transformPointsJoined(matrix, listAnchor, L({wide.c_str(), L"0"}), listBox, listUnreadable),
                      joinWithComma(list))
                << token;
            EXPECT_EQ(transformTokensJoined(matrix, tokenAnchor, packed, tokenBox, tokenUnreadable),
                      joinWithComma(list))
                << token;
            // The box of the moved text is read back strictly, so a value that grows beyond float
            // range after moving fails here.
            const std::string boxError = WhatOf([&] { boundingBoxOfPoints(list); });
            EXPECT_EQ(WhatOf([&] {
                          if (tokenUnreadable) {
                              std::rethrow_exception(tokenUnreadable);
                          }
                      }),
                      boxError)
                << token;
            if (boxError.empty()) {
                EXPECT_EQ(tokenBox, boundingBoxOfPoints(list)) << token;
                EXPECT_EQ(listBox, tokenBox) << token;
            }
        }
    }
    // Truncated and empty lists: an unpaired x is moved, never boxed.
    KWFTokenList odd;
    // Empty and single-token lists give the same all-zero box, since an unpaired x is never boxed.
    EXPECT_EQ(boundingBoxOfTokens(odd), boundingBoxOfPoints({}));
    odd.push_back(L"5");
    EXPECT_EQ(boundingBoxOfTokens(odd), boundingBoxOfPoints({}));
    KEXAttributeMap anchor, box;
    std::exception_ptr unreadable;
    // The unpaired 5 is still moved: 5 + 1 gives "6.000000".
    EXPECT_EQ(transformTokensJoined(L"matrix(1,0,0,1,1,1)", anchor, odd, box, unreadable), L"6.000000");
    // The input token list is left unchanged by the move.
    EXPECT_EQ(odd.texts(), L({L"5"}));
}

TEST(KwfSvgHelpers, UnrotatingDropsAnUnpairedXWhileTranslatingKeepsIt)
{
    KEXAttributeMap anchor{{L"x", L"0"}, {L"y", L"0"}};
    // Undoing the quarter turn takes (0, 10) to (10, 0) and drops the unpaired 7.
    EXPECT_EQ(unrotatePoints(L"matrix(0,1,-1,0,0,0)", anchor, L({L"0", L"10", L"7"})),
              L({L"10.000000", L"0.000000"}));
    KWFTextList list = L({L"1", L"2", L"3"});
    // Translation adds dx and dy alternately, so the unpaired 3 still gains 1.
    translatePoints(1, 1, list);
    EXPECT_EQ(list, L({L"2.000000", L"3.000000", L"4.000000"}));
    list = L({L"1", L"oops"});
    EXPECT_THROW(rotatePoints(0, 1, list), std::invalid_argument);
    // After the failed read the list keeps its original text.
    EXPECT_EQ(list, L({L"1", L"oops"}));
}

TEST(KwfSvgHelpers, ColoursWidthsAndTriangles)
{
    const struct {
        const wchar_t* colour;
        const wchar_t* opacity;
        const wchar_t* native;
    } colours[] = {
        {L"rgb(30%,0%,30%)", L"0.040052", L"#0a4d004d"},
        {L"rgb(100%,50%,0%)", L"", L"#FFff8000"},
        {L"rgb(100%,50%,0%)", L"1", L"#ffff8000"},
        {L"#ff0000", L"", L"#FF000000"},
        {L"red", L"", L"#FF000000"},
        {L"rgb(1,2)", L"", L"#FF000000"},
        // Out-of-range channels and opacities are clamped: every group stays two digits.
        {L"rgb(101%,-5%,50%)", L"1.5", L"#ffff0080"},
        {L"rgb(0%,0%,0%)", L"-1", L"#00000000"},
    };
    for (const auto& c : colours) {
        // Each percentage becomes a channel of 255 rounded to two hex digits (50% gives 127.5,
        // "80"); a given opacity becomes a lower-case alpha, a missing one "FF"; colours that are
        // not rgb() with three channels give black.
        EXPECT_EQ(svgColorToNative(c.colour, c.opacity), c.native) << c.colour;
    }
    // A channel that is not a number throws the stod message.
    EXPECT_EQ(WhatOf([] { svgColorToNative(L"rgb(a%,0%,0%)", L""); }), "invalid stod argument");
    // Only the nonzero rule keeps a fill colour; evenodd, or a colour of none, gives "none".
    EXPECT_EQ(fillColorForRule(L"nonzero", L"rgb(0%,100%,0%)", L"1"), L"#ff00ff00");
    EXPECT_EQ(fillColorForRule(L"evenodd", L"rgb(0%,100%,0%)", L"1"), L"none");
    EXPECT_EQ(fillColorForRule(L"nonzero", L"none", L"1"), L"none");
    EXPECT_EQ(colorOrNone(L"none", L"1"), L"none");
    EXPECT_EQ(colorOrNone(L"", L""), L"#FF000000");

    // Length × scale is rounded to a whole number and printed with "%f": 2.5 gives 3, 4 × 0.625 =
    // 2.5 gives 3, and empty text gives 0.
    EXPECT_EQ(scaledLength(L"2.5", 1), L"3.000000");
    EXPECT_EQ(scaledLength(L"2.4", 1), L"2.000000");
    EXPECT_EQ(scaledLength(L"3", 0.5), L"2.000000");
    EXPECT_EQ(scaledLength(L"4", 0.625), L"3.000000");
    EXPECT_EQ(scaledLength(L"", 1), L"0.000000");

    // With y growing downwards, an apex with a smaller y than its base is "upper" and one with a
    // larger y is "lower"; a base that is not quite level does not change this.
    EXPECT_EQ(triangleTypeOf(L({L"0", L"100", L"50", L"0", L"100", L"100"})), L"upper");
    EXPECT_EQ(triangleTypeOf(L({L"0", L"0", L"100", L"0", L"50", L"80"})), L"lower");
    EXPECT_EQ(triangleTypeOf(L({L"0", L"80", L"100", L"80.5", L"50", L"0"})), L"upper");
    EXPECT_EQ(triangleTypeOf(L({L"50", L"90", L"0", L"0", L"100", L"0.5"})), L"lower");
    // A single point still gives a type: "upper".
    EXPECT_EQ(triangleOrientationText(L({L"0", L"0"})), L"upper");
}
