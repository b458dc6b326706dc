// The transform, colour and fitting helpers of the .iwb readers, as tables.
#include "board/formats/cff/CFFTransforms.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <stdexcept>

namespace {

// cffNumber reads the longest decimal prefix and gives 0 when there is none; "1e" stops before the
// bare exponent, while "inf", a hex prefix and an overflowing "1e999" also come out as 0.
TEST(CFFNumbers, LenientAndStrictReadingTakeTheDecimalPrefix)
{
    struct Row {
        const wchar_t* text;
        double value;
    };
    const Row rows[] = {{L" 12.5px", 12.5}, {L"-.5", -0.5}, {L"5.", 5}, {L"1e2", 100}, {L"1e", 1},
                        {L"abc", 0},       {L"", 0},       {L"inf", 0}, {L"0x10", 0}, {L"1e999", 0}};
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(cffNumber(row.text), row.value) << row.text;
    }
    // The strict reader also takes only the prefix, so the trailing comma is ignored, but it
    // throws with the std::stod messages when no number starts the text or the value overflows.
    EXPECT_DOUBLE_EQ(cffStrictNumber(L"7,"), 7);
    try {
        cffStrictNumber(L"px");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stod argument");
    }
    try {
        cffStrictNumber(L"-1e999");
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stod argument out of range");
    }
}

// parseTranslate and parseRotate read only their own function and ignore matrix, scale and skewX,
// which is why those forms leave both maps at zero.
TEST(CFFTransforms, TranslateAndRotateMaps)
{
    struct Row {
        const wchar_t* transform;
        KEXNumberMap translate;
        KEXNumberMap rotate;
    };
    // Only the first translate counts, a missing ty becomes 0, and a rotate with one centre value
    // yields a map without "cy".
    const Row rows[] = {
        {L"", {{L"tx", 0}, {L"ty", 0}}, {{L"angle", 0}, {L"cx", 0}, {L"cy", 0}}},
        {L"translate(10,20)", {{L"tx", 10}, {L"ty", 20}}, {{L"angle", 0}, {L"cx", 0}, {L"cy", 0}}},
        // SVG separates numbers by commas and/or blanks.
        {L"translate(10, 20)", {{L"tx", 10}, {L"ty", 20}}, {{L"angle", 0}, {L"cx", 0}, {L"cy", 0}}},
        {L"translate(10 20)", {{L"tx", 10}, {L"ty", 20}}, {{L"angle", 0}, {L"cx", 0}, {L"cy", 0}}},
        {L"translate(7)", {{L"tx", 7}, {L"ty", 0}}, {{L"angle", 0}, {L"cx", 0}, {L"cy", 0}}},
        {L"translate(1,2) translate(5,5)", {{L"tx", 1}, {L"ty", 2}}, {{L"angle", 0}, {L"cx", 0}, {L"cy", 0}}},
        {L"rotate(90)", {{L"tx", 0}, {L"ty", 0}}, {{L"angle", 90}, {L"cx", 0}, {L"cy", 0}}},
        {L"rotate(90 5 0)", {{L"tx", 0}, {L"ty", 0}}, {{L"angle", 90}, {L"cx", 5}, {L"cy", 0}}},
        {L"rotate( 30 , 1,2 ) translate(3 4)", {{L"tx", 3}, {L"ty", 4}}, {{L"angle", 30}, {L"cx", 1}, {L"cy", 2}}},
        {L"rotate(90,5)", {{L"tx", 0}, {L"ty", 0}}, {{L"angle", 90}, {L"cx", 5}}},
        {L"matrix(1 0 0 1 5 5) scale(2) skewX(3)", {{L"tx", 0}, {L"ty", 0}}, {{L"angle", 0}, {L"cx", 0}, {L"cy", 0}}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(parseTranslate(row.transform), row.translate) << row.transform;
        EXPECT_EQ(parseRotate(row.transform), row.rotate) << row.transform;
    }
}

// applyTransformToPoints moves the whole list by one shift: the box centre is rotated, then
// translated, and the difference is added to each pair.
TEST(CFFTransforms, PointsMoveSoTheirBoxCentreLandsWhereTheSourcePutsIt)
{
    struct Row {
        const wchar_t* transform;
        const wchar_t* points;
        const wchar_t* expected;
    };
    // For "translate(5,7) rotate(90)" on "0,0 10,0" the centre (5,0) rotates about the origin to
    // (0,5) and then moves to (5,12), so both points gain 12 in y. With the pivot at (0,10) the
    // same centre becomes (10,15), a shift of (5,15). Scale is not applied, so "scale(2)
    // translate(3,4)" only translates.
    const Row rows[] = {
        {L"", L"10,20 30,40", L"10.000000,20.000000 30.000000,40.000000 "},
        {L"translate(5,7) rotate(90)", L"0,0 10,0", L"0.000000,12.000000 10.000000,12.000000 "},
        {L"rotate(90,5,0)", L"0,0 10,0", L"0.000000,0.000000 10.000000,0.000000 "},
        {L"rotate(90 5 0)", L"0,0 10,0", L"0.000000,0.000000 10.000000,0.000000 "},
        {L"rotate(90,0,10)", L"0,0 10,0", L"5.000000,15.000000 15.000000,15.000000 "},
        {L"rotate(45)", L"0,0 10,10", L"-5.000000,2.071068 5.000000,12.071068 "},
        {L"rotate(90,5)", L"0,0 10,0", L"0.000000,0.000000 10.000000,0.000000 "},
        {L"scale(2) translate(3,4)", L"1,1", L"4.000000,5.000000 "},
        {L"translate(10, 20)", L"1,1", L"11.000000,21.000000 "},
        {L"translate(1,2) translate(5,5)", L"1,1", L"2.000000,3.000000 "},
        // Pieces that are no pair, or no readable pair, are dropped.
        {L"", L"1,2  3,4 ", L"1.000000,2.000000 3.000000,4.000000 "},
        {L"", L"1,2,3 4,5 6", L"4.000000,5.000000 "},
        {L"", L"0,0 5,", L"0.000000,0.000000 "},
        {L"", L"a,1 2,b 3,4", L"3.000000,4.000000 "},
        {L"rotate(90)", L"1,2 3", L"1.000000,2.000000 "}, // odd count: the box centre is (0, 0)
        {L"", L"", L""},
    };
    // Each output pair prints as "%f,%f" followed by a blank, including the last one.
    for (const Row& row : rows) {
        EXPECT_EQ(applyTransformToPoints(row.transform, row.points), row.expected)
            << row.transform << " / " << row.points;
    }
}

// Unmoved pairs already in the printed form are copied, not read: the list must be what reading every number gives.
TEST(CFFTransforms, CopiedPointListsEqualReadOnes)
{
    struct Row {
        const wchar_t* transform;
        const wchar_t* points;
    };
    // The rows cover signs, padding zeros, exponents, units, nine-digit integer parts, malformed
    // pieces and mixed whitespace, all of which must give the same text on both paths.
    const Row rows[] = {
        {L"", L"10.000000,20.000000 13.250000,22.980039"},
        {L"translate(0,0) rotate(0)", L"1.500000,-2.500000"},
        {L"translate(5,7)", L"1.500000,-2.500000"},
        {L"rotate(90)", L"0.000000,0.000000 10.000000,0.000000"},
        {L"", L"-0.000000,0.000000 0.000000,-0.000000"}, // a negative zero prints without its sign
        {L"", L"007.000000,1.000000 1.0000000,2.000000 1.00000,2.000000 .500000,1.000000"},
        {L"", L"+1.000000,2.000000 1.000000e0,2.000000 1.000000,2.000000px"},
        {L"", L"999999999.999999,-999999999.999999 1234567890.123456,0.000001"},
        {L"", L"1.500000,2.500000,3.000000 4.000000, ,5.000000 6.000000,x"},
        {L"", L"\t1.000000,2.000000\r\n3.000000,4.000000  "},
        {L"", L"1.000000,2.000000\v 0.100000,0.200000"},
        {L"", L""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(transformedPointList(row.transform, row.points),
                  transformedPointListReadingEveryNumber(row.transform, row.points))
            << row.transform << " / " << row.points;
    }
    // This form joins every number with commas rather than blanks, and a negative zero loses its
    // sign.
    EXPECT_EQ(transformedPointList(L"", L"-0.000000,1.000000 2.000000,3.000000"),
              L"0.000000,1.000000,2.000000,3.000000");

    // Printed numbers of every size up to nine integer digits, as strokes hold them.
    std::mt19937_64 random(31);
    // The list is built from KEXNumberText output, so each value has exactly the printed form that
    // can take the copying path.
    std::wstring list;
    for (int i = 0; i < 20000; ++i) {
        // The magnitude is 10 to a power from -1 to 9, so the values span 0.1 up to nine integer
        // digits.
        const double magnitude = std::pow(10.0, static_cast<double>(random() % 11) - 1);
        // A uniform step in [-1, 1] in millionths, scaled, gives values of either sign, including
        // exact zeros.
        const double value = (static_cast<double>(random() % 2000001) / 1000000.0 - 1.0) * magnitude;
        list += KEXNumberText(value);
        // Even indices end with a comma and odd ones with a blank, so the list is a run of "x,y "
        // pairs.
        list += i % 2 ? L' ' : L',';
    }
    EXPECT_EQ(transformedPointList(L"", list), transformedPointListReadingEveryNumber(L"", list));
}

TEST(CFFTransforms, RectanglesMoveByTheirCentreAndRotationsBecomeNativeTexts)
{
    // Without a transform, x and y are rewritten as "%f" text while width and height are passed
    // through as given.
    EXPECT_EQ(applyTransformToRect(L"", L"1", L"2", L"3", L"4"),
              (KEXAttributeMap{{L"x", L"1.000000"}, {L"y", L"2.000000"}, {L"width", L"3"}, {L"height", L"4"}}));
    // The rect centre (5,0) rotates to (0,5) and translates to (2,8), a shift of (-3,8); the "px"
    // height is copied untouched.
    EXPECT_EQ(applyTransformToRect(L"translate(2, 3) rotate(90)", L"0", L"0", L"10", L"0px"),
              (KEXAttributeMap{{L"x", L"-3.000000"}, {L"y", L"8.000000"}, {L"width", L"10"}, {L"height", L"0px"}}));
    // toNativeRotate keeps only the rotate angle and drops the translate and the centre, printing
    // 0 when there is no rotate.
    EXPECT_EQ(toNativeRotate(L""), L"rotate(0.000000)");
    EXPECT_EQ(toNativeRotate(L"translate(5,7) rotate(90)"), L"rotate(90.000000)");
    EXPECT_EQ(toNativeRotate(L"rotate(-30.5 1 2)"), L"rotate(-30.500000)");
}

TEST(CFFColors, SvgColoursWithOpacityBecomeNativeColours)
{
    struct Row {
        const wchar_t* color;
        const wchar_t* opacity;
        const wchar_t* expected;
    };
    // The result is "#AARRGGBB" with alpha from the opacity times 255, for example 0.5 gives 0x80
    // and 0.2 gives 0x33. Short hex, names with blanks and case, and rgb() with numbers or
    // percents are accepted; rgb channels clamp to 0–255, so 50% becomes 0x80. Anything unreadable
    // gives "none".
    const Row rows[] = {
        {L"#ff0000", L"0.5", L"#80ff0000"},
        {L"#ff0000", L"1.0", L"#ffff0000"},
        {L"#aabbcc", L"0.2", L"#33aabbcc"},
        {L"#AABBCC", L"1", L"#ffaabbcc"},
        {L"#f00", L"1", L"#ffff0000"},
        {L"red", L"1", L"#ffff0000"},
        {L" CornflowerBlue ", L"1", L"#ff6495ed"},
        {L"rgb(255,0,0)", L"1", L"#ffff0000"},
        {L"rgb(100%,0%,0%)", L"1", L"#ffff0000"},
        {L"rgb( 0, 128 ,255 )", L"1", L"#ff0080ff"},
        {L"rgb(300,-5,50%)", L"1", L"#ffff0080"},
        {L"none", L"1", L"none"},
        {L"", L"1.0", L"none"},
        {L"bogus", L"1", L"none"},
        {L"#12345", L"1", L"none"},
        {L"rgb(1,2)", L"1", L"none"},
        // The opacity is clamped to [0, 1]: two digits of alpha, always.
        {L"#ff0000", L"1.5", L"#ffff0000"},
        {L"#ff0000", L"-0.5", L"#00ff0000"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(colorWithOpacity(row.color, row.opacity), row.expected) << row.color << " / " << row.opacity;
    }
    // The opacity is read strictly, so a non-numeric opacity throws rather than falling back to a
    // default.
    EXPECT_THROW(colorWithOpacity(L"#ff0000", L"half"), std::invalid_argument);
}

// The arguments are the frame width and height, then the picture width and height.
TEST(CFFFit, PicturesFillOneSideAndCentreOnTheOther)
{
    // The scale is the smaller ratio, min(1000/400, 500/400) = 1.25, so the picture is 500 by 500
    // and is centred across the spare width at (1000 - 500) / 2 = 250. The filled side gets the
    // plain text "0".
    EXPECT_EQ(scaleToFitRect(L"1000", L"500", L"400", L"400"),
              (KEXAttributeMap{
                  {L"width", L"500.000000"}, {L"height", L"500.000000"}, {L"x", L"250.000000"}, {L"y", L"0"}}));
    // Here 1.25 also wins over 5, giving 500 by 250, which is centred vertically at (1000 - 250) /
    // 2 = 375.
    EXPECT_EQ(scaleToFitRect(L"500", L"1000", L"400", L"200"),
              (KEXAttributeMap{
                  {L"width", L"500.000000"}, {L"height", L"250.000000"}, {L"x", L"0"}, {L"y", L"375.000000"}}));
    // Without a picture size there is nothing to scale: the caller places the picture by its position.
    for (const wchar_t* size : {L"0", L"", L"-5", L"auto"}) {
        // A zero, empty, negative or non-numeric picture side gives an empty map.
        EXPECT_TRUE(scaleToFitRect(L"1000", L"500", size, L"400").empty()) << size;
        EXPECT_TRUE(scaleToFitRect(L"1000", L"500", L"400", size).empty()) << size;
    }
}

} // namespace
