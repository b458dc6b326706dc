// The text and geometry helpers of the package writers.
#include "board/formats/cff/CFFWriterHelpers.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Builds a number map with the four rect keys for the geometry cases.
KEXNumberMap Rect(double x, double y, double w, double h)
{
    return {{L"x", x}, {L"y", y}, {L"width", w}, {L"height", h}};
}

} // namespace

TEST(CFFWriterHelpers, TextConversions)
{
    struct Case {
        std::wstring (*helper)(const std::wstring&);
        std::wstring in, out;
    };
    // toPointPairs groups a flat comma list into blank-separated pairs and drops one trailing
    // comma. toPackagePath turns backslashes into slashes and removes a leading "./".
    // roundNumberText rounds halves away from zero and prints an integer.
    const Case cases[] = {
        {toPointPairs, L"1,2,3,4", L"1,2 3,4"},
        {toPointPairs, L"1,2,3,4,", L"1,2 3,4"},
        {toPointPairs, L"10,20,30,40,50,60,", L"10,20 30,40 50,60"},
        {toPointPairs, L"", L""},
        {toSlashPath, L".\\images\\sub\\a.png", L"./images/sub/a.png"},
        {toPackagePath, L".\\images\\image0001.png", L"images/image0001.png"},
        {toPackagePath, L"./bg/pic.png", L"bg/pic.png"},
        {toPackagePath, L"images/a.png", L"images/a.png"},
        {roundNumberText, L"2.5", L"3"},
        {roundNumberText, L"-2.5", L"-3"},
        {roundNumberText, L"2.4", L"2"},
        {roundNumberText, L"3.000000", L"3"},
        {roundNumberText, L"2147483647.4", L"2147483647"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, c.helper(c.in)) << c.in;
    }
}

// These helpers read strictly, so empty or non-numeric text throws instead of becoming 0.
TEST(CFFWriterHelpers, NumbersThatCannotBeWrittenFailTheirHelper)
{
    EXPECT_THROW(roundNumberText(L"wide"), std::invalid_argument);
    EXPECT_THROW(roundNumberText(L""), std::invalid_argument);
    // Out of the 32-bit range a width has no whole-number text: the save fails instead.
    for (const wchar_t* big : {L"2147483648", L"-2147483649", L"1e300", L"inf", L"nan"}) {
        EXPECT_THROW(roundNumberText(big), std::out_of_range) << big;
    }
    EXPECT_THROW(stodText(L"1e999"), std::out_of_range);
    // stoiText accepts leading blanks and stops at the decimal point, so "1.000000" gives 1.
    EXPECT_EQ(1, stoiText(L"1.000000"));
    EXPECT_EQ(-2, stoiText(L" -2"));
    EXPECT_THROW(stoiText(L""), std::invalid_argument);
    EXPECT_THROW(stoiText(L"two"), std::invalid_argument);
    EXPECT_THROW(stoiText(L"99999999999"), std::out_of_range);
}

TEST(CFFWriterHelpers, RotationTexts)
{
    // Only the angle of rotate is returned, whatever comes before it; when there is no rotate the
    // angle is 0, but an unreadable angle throws.
    EXPECT_EQ(30, rotateAngleOfTransform(L"translate(0,0) rotate(30.000000,5.000000,5.000000)"));
    EXPECT_EQ(-12.5, rotateAngleOfTransform(L"rotate(-12.5)"));
    EXPECT_EQ(0, rotateAngleOfTransform(L"translate(0,0)"));
    EXPECT_EQ(0, rotateAngleOfTransform(L""));
    EXPECT_THROW(rotateAngleOfTransform(L"rotate(x)"), std::invalid_argument);

    // The pivot is the rect centre, so for Rect(10, 20, 100, 50) it is (10 + 50, 20 + 25) = (60,
    // 45); the angle can be given as a number or as rotate text.
    const std::wstring expected = L"translate(0,0) rotate(30.000000,5.000000,10.000000)";
    EXPECT_EQ(expected, rotateTransformText(30.0, Rect(0, 0, 10, 20)));
    EXPECT_EQ(expected, rotateTransformText(std::wstring(L"rotate(30.000000)"), Rect(0, 0, 10, 20)));
    EXPECT_EQ(L"translate(0,0) rotate(30.000000,60.000000,45.000000)",
              rotateTransformText(std::wstring(L"rotate(30)"), Rect(10, 20, 100, 50)));
    // Empty text and an empty rect give zeros for the angle and the pivot.
    EXPECT_EQ(L"translate(0,0) rotate(0.000000,0.000000,0.000000)", rotateTransformText(std::wstring(), {}));
}

TEST(CFFWriterHelpers, CentresAndRotatedShifts)
{
    KEXAttributeMap center;
    // rectCenter reads each value leniently: "20px" counts as 20 and "junk" as 0, so the centre is
    // (10 + 15, 20 + 0).
    rectCenter({{L"x", L"10"}, {L"y", L"20px"}, {L"width", L"30"}, {L"height", L"junk"}}, center);
    EXPECT_EQ((KEXAttributeMap{{L"x", L"25.000000"}, {L"y", L"20.000000"}}), center);

    struct Case {
        double angle;
        KEXNumberMap rect;
        KEXAttributeMap pivot;
        double x, y;
    };
    // The rect's centre is rotated about the pivot and the rect moves by the difference. For
    // Rect(0,0,2,2) the centre (1,1) goes to (-1,1) at 90° and to (-1,-1) at 180°, giving x and y
    // of (-2,0) and (-2,-2). At 0°, or with the pivot at the centre, nothing moves.
    const Case cases[] = {
        {0, Rect(3, 4, 2, 2), {{L"x", L"100"}, {L"y", L"-7"}}, 3, 4},
        {73, Rect(3, 4, 2, 2), {{L"x", L"4"}, {L"y", L"5"}}, 3, 4}, // pivot at the centre
        {90, Rect(0, 0, 2, 2), {{L"x", L"0"}, {L"y", L"0"}}, -2, 0},
        {180, Rect(0, 0, 2, 2), {{L"x", L"0"}, {L"y", L"0"}}, -2, -2},
    };
    for (const auto& c : cases) {
        const KEXNumberMap moved = shiftRectByRotatedCenter(c.rect, c.angle, c.pivot);
        EXPECT_NEAR(c.x, moved.at(L"x"), 1e-9) << c.angle;
        EXPECT_NEAR(c.y, moved.at(L"y"), 1e-9) << c.angle;
        EXPECT_EQ(c.rect.at(L"width"), moved.at(L"width"));
        EXPECT_EQ(c.rect.at(L"height"), moved.at(L"height"));
    }
    // The pivot is read strictly, so an empty coordinate throws.
    EXPECT_THROW(shiftRectByRotatedCenter(Rect(0, 0, 1, 1), 10, {{L"x", L""}, {L"y", L"0"}}), std::invalid_argument);

    // Points move with their box centre, each pair "%f,%f ".
    EXPECT_EQ(L"-2.000000,0.000000 0.000000,2.000000 ",
              shiftPointsByRotatedCenter(L"0,0 2,2", 90, {{L"x", L"0"}, {L"y", L"0"}}));
    // The same shift applies to a point list, where centre (1,1) rotated 90° gives (-2,0), and an
    // empty list stays empty.
    EXPECT_EQ(L"", shiftPointsByRotatedCenter(L"", 90, {{L"x", L"0"}, {L"y", L"0"}}));
}
